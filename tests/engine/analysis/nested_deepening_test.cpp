// The nested deepening (known mates, proof trees, run-state requests) and
// the mates proven from the registers without a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/mate/global_register_finders.h"
#include "engine/run/search_context.h"
#include "engine/analysis/nested_deepening.h"
#include "engine/mate/proven_mates.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/one_answer_cache.h"
#include "engine/support/search_test_support.h"
#include "engine/predicates/incremental_generation.h"

namespace {

struct MateCase {
    const char* fen;
    int moves;
    const char* keys;  // space-separated
};

const MateCase kMates[] = {
    {"6Q1/5P2/1K5k/8/8/8/6N1/8 w", 2, "f7f8n"},
    {"8/1P6/2R5/1k6/2N5/2K5/8/8 w", 3, "b7b8n c4a5 c4e5 c6b6"},
    {"8/P7/8/2K5/3B4/1Q6/7k/8 w", 3, "a7a8r b3e3 b3g8"},
};

TEST(NestedDeepening, FindsKnownMatesAtTheirDepthOnly) {
    for (const MateCase& c : kMates) {
        for (bool full : {false, true}) {
            const uint16_t d = uint16_t(2 * c.moves - 1);
            TestPosition p(c.fen, d);
            TMoveTree root;
            TMove key{};
            ASSERT_EQ(NestedSearchWhiteToMove(p.Board(), d, &key, full, &root), 1) << c.fen << " full " << full;
            EXPECT_NE(std::string(c.keys).find(MoveText(key)), std::string::npos) << MoveText(key);
            ASSERT_EQ(root.m_vChildren.size(), 1u);
            EXPECT_TRUE(TMove::IsSameMove(root.m_vChildren[0]->m_Move, key));
            TestPosition shorter(c.fen, uint16_t(d - 2));
            EXPECT_EQ(NestedSearchWhiteToMove(shorter.Board(), uint16_t(d - 2), nullptr, full, nullptr), 0) << c.fen;
        }
    }
}

TEST(NestedDeepening, StalemateFailsTheBlackNodeAndEmptiesItsTree) {
    // After Qc7 Black has no move and is not in check.
    TestPosition p("k7/2Q5/8/8/8/8/8/7K b", 2);
    TMoveTree node;
    node.AddRegisterMarker();
    EXPECT_FALSE(NestedSearchBlackToMove(p.Board(), 2, false, &node));
    EXPECT_TRUE(node.m_vChildren.empty());
}

TEST(NestedDeepening, HonoursStopAndSkipRequests) {
    const MateCase& c = kMates[1];
    const uint16_t d = 5;
    struct Request {
        uint8_t state;
        int16_t level;  // reorder level of a skip
        int8_t expected;
        uint8_t stateAfter;
    } requests[] = {
        {RUNSTATE_STOP, 0, 0, RUNSTATE_STOP},           // stop: no mate
        {RUNSTATE_SKIP, int16_t(d + 1), 0, RUNSTATE_SKIP},  // skip above the node: ends it
        {RUNSTATE_SKIP, int16_t(d), 1, RUNSTATE_RUN},   // at the node: served, search goes on
    };
    for (const Request& r : requests) {
        TestPosition p(c.fen, d);
        FakeProblem problem;
        problem.m_byRunState = r.state;
        problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
        problem.m_shReorderLevel = r.level;
        problem.m_byPrevRunState = RUNSTATE_RUN;
        problem.Attach(p.Board());
        EXPECT_EQ(NestedSearchWhiteToMove(p.Board(), d, nullptr, false, nullptr), r.expected) << int(r.state);
        EXPECT_EQ(problem.m_byRunState.load(), r.stateAfter);
        Detach(p.Board());
    }
}

// A reorder request for the node's own depth that arrives while the node
// serves an earlier one before its first candidate (the fake takes a
// changed pending request as a new one and leaves it posted): the black
// node below the first candidate ends at once (the request is for a
// shallower node there), and the white node serves the request at its
// second candidate. Mode 0 goes on with the second candidate, mode 1 swaps
// the first two, mode 2 moves the first to the end of the list.
TEST(NestedDeepening, ReorderRequestServedAtTheSecondCandidate) {
    const struct {
        const char* fen;
        const char* first;  // the first generated move, a key
    } positions[] = {
        {"8/8/8/8/6Q1/k7/8/2K5 w", "c1c2"},   // the only key
        {"2K5/8/8/8/Q7/R7/8/4k3 w", "a3a2"},  // the second move no key, another key later
        {"7k/5K2/8/8/8/8/8/R7 w", "a1a2"},    // the second move a key too
    };
    for (const auto& pos : positions) {
        TestPosition base(pos.fen, 3);
        TMove list[256];
        const uint8_t n = GenerateWhiteMoveList(base.Board(), list);
        const std::vector<std::string> keys = OracleKeys(base.Board(), 3);
        auto isKey = [&](const TMove& m) { return std::find(keys.begin(), keys.end(), MoveText(m)) != keys.end(); };
        ASSERT_GE(n, 3);
        ASSERT_EQ(MoveText(list[0]), pos.first);
        ASSERT_TRUE(isKey(list[0]));
        for (const uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
            // The order the node goes on in: mode 0 from the second move,
            // mode 1 second, first, third..., mode 2 second, third, ..., first.
            std::vector<TMove> order(list + 1, list + n);
            if (mode == 1) order.insert(order.begin() + 1, list[0]);
            if (mode == 2) order.push_back(list[0]);
            std::string expected;
            for (const TMove& m : order)
                if (expected.empty() && isKey(m)) expected = MoveText(m);
            SCOPED_TRACE(std::string(pos.fen) + " mode " + std::to_string(mode));
            TestPosition p(pos.fen, 3);
            p.Board().m_shPliesTotal = 5;  // below the nested root: the list as generated
            FakeProblem problem;
            problem.m_byRunState = RUNSTATE_SKIP;
            problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
            problem.m_shReorderLevel = 3;
            problem.m_byReorderMode = mode;
            problem.m_byPrevRunState = RUNSTATE_RUN;
            problem.m_shPrevRunStateThread = RUNSTATE_ALL_THREADS;
            int reads = 0;
            problem.m_OnReorderRead = [&reads](FakeProblem& f) {
                if (reads++ == 0) f.m_shPrevRunStateThread = 0;  // the new request
            };
            problem.Attach(p.Board());
            TMove key{};
            const int8_t r = NestedSearchWhiteToMove(p.Board(), 3, &key, false, nullptr);
            EXPECT_GE(reads, 3) << "served before the first candidate, ending the black node, served again";
            EXPECT_EQ(problem.m_byRunState.load(), RUNSTATE_RUN) << "the request was served";
            if (expected.empty()) {
                EXPECT_EQ(r, 0) << "the first move was lost to the request and nothing else mates";
            } else {
                EXPECT_EQ(r, 1);
                EXPECT_EQ(MoveText(key), expected);
            }
            Detach(p.Board());
        }
    }
}

// The cheap mate-in-one probe answers before any move is generated, so it
// names no move: at depth 1, and deeper when the black king is on the edge
// with the white king two squares away on its file or rank.
TEST(NestedDeepening, MateInOneProbeBeforeTheCandidates) {
    const struct {
        const char* fen;
        uint16_t d;
        bool probe;
    } cases[] = {
        {"8/8/8/8/8/K7/7R/k7 w", 1, true},   // Rh1#
        {"8/8/8/8/8/K7/7R/k7 w", 3, true},   // the kings two apart on the a-file
        {"8/8/8/8/8/7R/2K5/k7 w", 3, false},  // Ra3#, the kings on no common line
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, c.d);
        p.Board().m_shPliesTotal = uint16_t(c.d + 2);
        TMove key{};
        ASSERT_EQ(NestedSearchWhiteToMove(p.Board(), c.d, &key, false, nullptr), 1) << c.fen << " d " << c.d;
        EXPECT_EQ(key.m_byFrom == 0 && key.m_byTo == 0, c.probe) << c.fen << " d " << c.d << ": " << MoveText(key);
    }
}

// What the white node stores and for which depth.
struct NestedStoreSpy {
    static inline std::vector<std::tuple<uint16_t, bool, bool>> s_vStores;  // plies, mate, doubtful
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard&, uint16_t plies, bool mate) { s_vStores.emplace_back(plies, mate, false); }
    static void InsertDoubtful(TChessboard&, uint16_t plies) { s_vStores.emplace_back(plies, false, true); }
};

TEST(NestedDeepening, StoreConditionsAndDepths) {
    const TTemporaryRegisterLink spy{&NestedStoreSpy::Find, &NestedStoreSpy::Insert, &NestedStoreSpy::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    const struct {
        const char* name;
        uint16_t total, left, d, horizon;
        bool mate, extra;
        int stored;  // -1 nothing, else the plies stored
        bool doubtful;
    } cases[] = {
        {"a mate: the half-moves left", 11, 5, 5, 0, true, false, 5, false},
        {"a mate found with the extra moves", 11, 5, 5, 0, true, true, 9, false},
        {"no mate at the iteration's horizon: the half-moves left", 11, 7, 3, 4, false, false, 7, true},
        {"no mate above the horizon: the depth searched", 11, 7, 3, 2, false, false, 3, true},
        {"a search of fewer than ten half-moves", 9, 5, 5, 0, true, false, -1, false},
        {"two half-moves left", 11, 2, 1, 0, true, false, -1, false},
    };
    for (const auto& c : cases) {
        TestPosition p("7k/8/8/8/8/8/8/K7 w", c.left);
        TChessboard& b = p.Board();
        b.m_shPliesTotal = c.total;
        b.m_shPliesLeft = c.left;
        b.m_pSearchContext->m_shNestedHorizon = int16_t(c.horizon);
        b.m_pSearchContext->m_bMateUsedExtraMoves = c.extra;
        b.m_pSearchContext->m_shQuickerMateExtraMoves = 2;
        NestedStoreSpy::s_vStores.clear();
        StoreNestedSearchResult(b, c.d, c.mate);
        if (c.stored < 0) {
            EXPECT_TRUE(NestedStoreSpy::s_vStores.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(NestedStoreSpy::s_vStores.size(), 1u) << c.name;
        EXPECT_EQ(std::get<0>(NestedStoreSpy::s_vStores[0]), c.stored) << c.name;
        EXPECT_EQ(std::get<1>(NestedStoreSpy::s_vStores[0]), c.mate) << c.name;
        EXPECT_EQ(std::get<2>(NestedStoreSpy::s_vStores[0]), c.doubtful) << c.name;
    }
    // Nothing when the position may not be keyed by its squares, when the
    // context refuses stores, on a pause, or on a stop for this thread.
    auto storesNothing = [](TChessboard& b, const char* name) {
        NestedStoreSpy::s_vStores.clear();
        StoreNestedSearchResult(b, 5, true);
        EXPECT_TRUE(NestedStoreSpy::s_vStores.empty()) << name;
    };
    TestPosition ep("4k3/8/8/8/3pP3/8/8/4K3 b - e3", 6);
    ep.Board().m_shPliesTotal = 11;
    storesNothing(ep.Board(), "an en-passant capture open");
    TestPosition refused("7k/8/8/8/8/8/8/K7 w", 5);
    refused.Board().m_shPliesTotal = 11;
    refused.Board().m_pSearchContext->m_bNoTemporaryRegisterStore = true;
    storesNothing(refused.Board(), "the context refuses stores");
    refused.Board().m_pSearchContext->m_bNoTemporaryRegisterStore = false;
    refused.Board().m_pSearchContext->m_byPause = 2;
    storesNothing(refused.Board(), "a pause");
    refused.Board().m_pSearchContext->m_byPause = 0;
    FakeProblem problem;
    problem.m_byRunState = RUNSTATE_STOP;
    problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
    problem.Attach(refused.Board());
    storesNothing(refused.Board(), "a stop for all threads");
    Detach(refused.Board());
    SetTemporaryRegisterLink(nullptr);
}

// Below the nested root a loaded global register answers for the position:
// a mate within the half-moves left proves it (a register marker goes into
// the tree), a longer one or none refutes it; "not generated" proves
// nothing either way and the node searches as without a register.
TEST(NestedDeepening, GlobalRegisterAnswersBelowTheRoot) {
    OneAnswerCache cache;
    SetGlobalRegisterFinders(&cache);
    const struct {
        uint16_t value;
        int8_t expected;
        bool marker;
    } rows[] = {
        {3, 1, true},       // a mate in three half-moves, three left
        {5, 0, false},      // too long
        {0, 0, false},      // no mate
        {0xFFFF, 1, false}, // not generated: the search finds Rh1-h8
    };
    for (const auto& r : rows) {
        TestPosition p("k7/8/1K6/8/8/8/8/7R w", 3);
        p.Board().m_shPliesTotal = 5;
        p.Board().m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
        cache.answer = r.value;
        TMoveTree node;
        EXPECT_EQ(NestedSearchWhiteToMove(p.Board(), 3, nullptr, false, &node), r.expected) << r.value;
        const bool marker = !node.m_vChildren.empty() && TMoveTree::IsRegisterMarker(node.m_vChildren[0]->m_Move);
        EXPECT_EQ(marker, r.marker) << r.value;
        EXPECT_EQ(cache.uses, 0) << "every register found is released";
    }
    // At the nested root the register does not answer for the root itself:
    // Rh1-h8 mates whatever it says of the positions below.
    TestPosition root("k7/8/1K6/8/8/8/8/7R w", 3);
    root.Board().m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
    cache.answer = 0;
    EXPECT_EQ(NestedSearchWhiteToMove(root.Board(), 3, nullptr, false, nullptr), 1);
    SetGlobalRegisterFinders(nullptr);
}

// Below the nested root the temporary register answers unless it knows
// nothing, or only a doubtful entry while the pass is the second one; it is
// asked only in searches of ten half-moves or more with three or more left.
struct NestedFindSpy {
    static inline uint8_t s_byAnswer = REG_NOTHING;
    static inline int s_nAsked = 0;
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) {
        ++s_nAsked;
        return s_byAnswer;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

TEST(NestedDeepening, TemporaryRegisterAnswersBelowTheRoot) {
    const TTemporaryRegisterLink spy{&NestedFindSpy::Find, &NestedFindSpy::Insert, &NestedFindSpy::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    const struct {
        const char* name;
        uint8_t answer, pass;
        uint16_t total, left;
        int8_t expected;  // Ra1-a8 mates
        bool asked;
    } rows[] = {
        {"a stored mate", REG_MATE, 1, 11, 5, 1, true},
        {"a stored no-mate hides the mate", 0, 1, 11, 5, 0, true},
        {"a doubtful entry is passed on", REG_DOUBTFUL, 1, 11, 5, int8_t(REG_DOUBTFUL), true},
        {"a doubtful entry in the second pass: searched", REG_DOUBTFUL, 2, 11, 5, 1, true},
        {"nothing stored: searched", REG_NOTHING, 1, 11, 5, 1, true},
        {"a search of nine half-moves does not ask", 0, 1, 9, 5, 1, false},
        {"one half-move left does not ask", 0, 1, 11, 1, 1, false},
    };
    for (const auto& r : rows) {
        TestPosition p("7k/8/6K1/8/8/8/8/R7 w", r.left);
        p.Board().m_shPliesTotal = r.total;
        p.Board().m_byPass = r.pass;
        NestedFindSpy::s_byAnswer = r.answer;
        NestedFindSpy::s_nAsked = 0;
        EXPECT_EQ(NestedSearchWhiteToMove(p.Board(), r.left, nullptr, false, nullptr), r.expected) << r.name;
        EXPECT_EQ(NestedFindSpy::s_nAsked > 0, r.asked) << r.name;
    }
    SetTemporaryRegisterLink(nullptr);
}

// Outside full mode, taking a black knight that no pawn retakes and that
// Black cannot win back counts as the mate when the black king has no
// flight, even with one half-move, where no reply is searched.
TEST(NestedDeepening, WinningTheBlackKnightWithTheKingBoxedIn) {
    const struct {
        const char* name;
        const char* fen;
        int8_t expected;
    } rows[] = {
        {"Bd1xa4, Kh8 has no flight", "7k/5K1p/8/8/n7/8/8/3B4 w", 1},
        {"b5 pawn retakes on a4, though Ra1 defends it", "7k/5K1p/8/1p6/n7/8/8/R2B4 w", 0},
        {"Ra8 wins a4 back, nothing defends it", "r6k/5K1p/8/8/n7/8/8/3B4 w", 0},
        {"Ra8 attacks a4, Ra1 defends it", "r6k/5K1p/8/8/n7/8/8/R2B4 w", 1},
        {"the king has g8", "7k/4K2p/8/8/n7/8/8/3B4 w", 0},
    };
    for (const auto& r : rows) {
        TestPosition p(r.fen, 1);
        TMove key{};
        EXPECT_EQ(NestedSearchWhiteToMove(p.Board(), 1, &key, false, nullptr), r.expected) << r.name;
        if (r.expected == 1) {
            EXPECT_EQ(key.m_byTo, 24) << r.name;
        }
    }
}

TEST(ProvenMates, GlobalRegisterValuesDecideTheReplies) {
    // Black to move, no mate in one after any reply: each position after a
    // reply is settled by the register's value alone.
    struct Row {
        uint16_t value;
        uint8_t expected;
    } rows[] = {
        {0xFFFF, PROVEN_UNSETTLED},  // not generated: proves nothing
        {5, PROVEN_ALL_MATED},       // a mate within the 7 half-moves left
        {9, PROVEN_REFUTED},         // too long
        {0, PROVEN_REFUTED},         // no mate
    };
    OneAnswerCache cache;
    SetGlobalRegisterFinders(&cache);
    for (const Row& r : rows) {
        TestPosition p("k7/8/8/8/8/8/7Q/4K3 b", 8);
        p.Board().m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
        cache.answer = r.value;
        EXPECT_EQ(AreAllBlackRepliesProvenMated(p.Board(), 0), r.expected) << r.value;
    }
    SetGlobalRegisterFinders(nullptr);
    EXPECT_EQ(cache.uses, 0) << "every register found is released";
}

TEST(ProvenMates, WithoutTheSearchFlagTheRegisterIsLoadedOnlyForADeepOrderingOfFewMen) {
    // No reply allows a mate in one; the register's 5 settles each reply
    // once it is asked.
    struct Row {
        const char* name;
        const char* fen;
        uint8_t nesting;
        uint16_t startPlies;
        uint8_t expected;
    } rows[] = {
        {"a reply ordering begun 16 half-moves out", "k7/8/8/8/8/8/7Q/4K3 b", 1, 16, PROVEN_ALL_MATED},
        {"begun 14 half-moves out", "k7/8/8/8/8/8/7Q/4K3 b", 1, 14, PROVEN_UNSETTLED},
        {"no reply ordering running", "k7/8/8/8/8/8/7Q/4K3 b", 0, 16, PROVEN_UNSETTLED},
        {"seven men on the board", "k7/8/8/8/8/8/PPPP3Q/4K3 b", 1, 16, PROVEN_UNSETTLED},
    };
    OneAnswerCache cache;
    cache.answer = 5;
    SetGlobalRegisterFinders(&cache);
    for (const Row& r : rows) {
        TestPosition p(r.fen, 8);
        TChessboard start = p.Board();
        start.m_shPliesLeft = r.startPlies;
        TSearchContext& ctx = *p.Board().m_pSearchContext;
        ctx.m_byReplyOrderingNesting = r.nesting;
        ctx.m_pReplyOrderingStartBoard = &start;
        EXPECT_EQ(AreAllBlackRepliesProvenMated(p.Board(), 0), r.expected) << r.name;
        ctx.m_byReplyOrderingNesting = 0;
        ctx.m_pReplyOrderingStartBoard = nullptr;
    }
    SetGlobalRegisterFinders(nullptr);
    EXPECT_EQ(cache.uses, 0) << "every register found is released";
}

TEST(ProvenMates, ShortCountsAcceptImmediateMatesOnly) {
    // With two half-moves a mate in one is proven; nothing longer is tried,
    // whatever n - 2 would have wrapped to.
    OneAnswerCache cache;
    cache.answer = 1;
    SetGlobalRegisterFinders(&cache);
    TestPosition p("7k/8/5K2/8/8/8/8/6R1 w", 11);
    p.Board().m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
    TMove found{};
    FindProvenWhiteMatingMove(p.Board(), &found, 2);
    EXPECT_TRUE(found.IsPass()) << "no mate in one on the board: " << MoveText(found);
    TestPosition mate("6k1/8/6K1/8/8/8/8/R7 w", 11);
    FindProvenWhiteMatingMove(mate.Board(), &found, 2);
    EXPECT_EQ(MoveText(found), "a1a8");
    SetGlobalRegisterFinders(nullptr);
}

// The spy above gives one answer to every lookup.
struct ProvenFindSpy {
    static void Use(uint8_t answer) {
        NestedFindSpy::s_byAnswer = answer;
        NestedFindSpy::s_nAsked = 0;
    }
    static int Asked() { return NestedFindSpy::s_nAsked; }
};

class ProvenMatesFromTheTemporaryRegister : public testing::Test {
protected:
    void SetUp() override { SetTemporaryRegisterLink(&m_Spy); }
    void TearDown() override { SetTemporaryRegisterLink(nullptr); }
    const TTemporaryRegisterLink m_Spy{&NestedFindSpy::Find, &NestedFindSpy::Insert, &NestedFindSpy::InsertDoubtful};
};

TEST_F(ProvenMatesFromTheTemporaryRegister, EachStoredAnswerDecidesAReply) {
    // Black to move; no reply allows a mate in one and no global register
    // answers, so the temporary register alone decides.
    const struct {
        const char* name;
        uint8_t answer;
        uint16_t total, left;
        bool quickerMate;
        uint8_t expected;
        bool asked;
    } rows[] = {
        {"a stored mate", REG_MATE, 11, 8, false, PROVEN_ALL_MATED, true},
        {"a stored no-mate refutes", REG_NO_MATE, 11, 8, false, PROVEN_REFUTED, true},
        {"a doubtful entry refutes like a no-mate", REG_DOUBTFUL, 11, 8, false, PROVEN_REFUTED, true},
        {"nothing stored: unsettled", REG_NOTHING, 11, 8, false, PROVEN_UNSETTLED, true},
        {"253: unsettled", 253, 11, 8, false, PROVEN_UNSETTLED, true},
        {"a search of nine half-moves: not asked", REG_MATE, 9, 8, false, PROVEN_UNSETTLED, false},
        {"one half-move left after the reply: not asked", REG_MATE, 11, 2, false, PROVEN_UNSETTLED, false},
        {"... asked inside a quicker-mate search", REG_MATE, 11, 2, true, PROVEN_ALL_MATED, true},
    };
    for (const auto& r : rows) {
        TestPosition p("k7/8/8/8/8/8/7Q/4K3 b", r.left);
        ASSERT_EQ(p.Board().m_shPliesLeft, r.left) << r.name;
        p.Board().m_shPliesTotal = r.total;
        TSearchContext& ctx = *p.Board().m_pSearchContext;
        ctx.m_byQuickerMateNesting = r.quickerMate ? 1 : 0;
        ctx.m_shQuickerMateExtraMoves = r.quickerMate ? 2 : 0;
        ProvenFindSpy::Use(r.answer);
        EXPECT_EQ(AreAllBlackRepliesProvenMated(p.Board(), 0), r.expected) << r.name;
        EXPECT_EQ(ProvenFindSpy::Asked() > 0, r.asked) << r.name;
    }
}

TEST_F(ProvenMatesFromTheTemporaryRegister, MateAndStalemateNeedNoRegister) {
    ProvenFindSpy::Use(REG_NO_MATE);
    TestPosition mate("k7/1Q6/1K6/8/8/8/8/8 b", 8);
    EXPECT_EQ(AreAllBlackRepliesProvenMated(mate.Board(), 0), PROVEN_ALL_MATED);
    TestPosition stalemate("k7/2Q5/1K6/8/8/8/8/8 b", 8);
    EXPECT_EQ(AreAllBlackRepliesProvenMated(stalemate.Board(), 0), PROVEN_REFUTED);
}

TEST_F(ProvenMatesFromTheTemporaryRegister, PositionsWithAnUnfaithfulKeyProveNothing) {
    ProvenFindSpy::Use(REG_MATE);
    // The same squares are proven when nothing beyond them matters.
    TestPosition plain("7k/8/8/3pP3/8/8/8/R5K1 w", 11);
    plain.Board().m_shPliesTotal = 11;
    EXPECT_FALSE(FindProvenWhiteMatingMove(plain.Board(), nullptr, 0).IsPass());
    // White could take en passant.
    TestPosition enPassant("7k/8/8/3pP3/8/8/8/R5K1 w - d6", 11);
    enPassant.Board().m_shPliesTotal = 11;
    EXPECT_TRUE(FindProvenWhiteMatingMove(enPassant.Board(), nullptr, 0).IsPass());
    // King on e1 and rook on h1, but the line began without the rook there.
    TestPosition fresh("3k4/8/8/8/8/8/8/4K2R w", 11);
    fresh.Board().m_shPliesTotal = 11;
    EXPECT_FALSE(FindProvenWhiteMatingMove(fresh.Board(), nullptr, 0).IsPass());
    TestPosition root("4k3/8/8/8/8/8/8/4K1R1 w", 13);
    root.Board().m_shPliesTotal = 13;
    TChessboard* line = PlayLine(root.Board(), {"g1h1", "e8d8"});
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(FindProvenWhiteMatingMove(*line, nullptr, 0).IsPass());
}

TEST_F(ProvenMatesFromTheTemporaryRegister, ListOfProvenMovesNeedsAStoredMateForTheRoot) {
    const TMove sentinel{1, 2, 0, 0};
    ProvenFindSpy::Use(REG_MATE);
    TestPosition p("7k/8/8/8/8/8/8/R5K1 w", 11);
    p.Board().m_shPliesTotal = 11;
    TMove list[256];
    uint8_t count = 0;
    TMove first = sentinel;
    ListProvenWhiteMatingMoves(p.Board(), &first, list, &count);
    // Every move is proven: each reply's position holds a stored mate.
    EXPECT_EQ(count, LegalMoves(p.Board()).size());
    EXPECT_EQ(MoveText(first), MoveText(list[0]));
    TMove alone = sentinel;
    EXPECT_EQ(MoveText(ListProvenWhiteMatingMoves(p.Board(), &alone, nullptr, nullptr)), MoveText(list[0]));
    EXPECT_EQ(MoveText(alone), MoveText(list[0]));

    // A no-mate stored for the root lists nothing and leaves the first move.
    ProvenFindSpy::Use(REG_NO_MATE);
    first = sentinel;
    count = 99;
    ListProvenWhiteMatingMoves(p.Board(), &first, list, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(MoveText(first), MoveText(sentinel));
    // ... and without a list gives the empty move.
    alone = sentinel;
    EXPECT_TRUE(ListProvenWhiteMatingMoves(p.Board(), &alone, nullptr, nullptr).IsPass());
    EXPECT_TRUE(alone.IsPass());
}

}  // namespace
