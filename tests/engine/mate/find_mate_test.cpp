// The mate search nodes: known problems by a root loop, agreement with a
// brute-force minimax search, and stopping through the problem's run state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/find_mate_problems.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// ---------------------------------------------------------------- problems

class KnownProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(KnownProblems, RootLoopFindsExactlyTheKeys) {
    const ProblemCase& c = GetParam();
    SCOPED_TRACE(std::string(c.fen) + "  #" + std::to_string(c.moves) + "  " + c.about);
    for (uint8_t pass : {uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        TestPosition pos(c.fen, static_cast<uint16_t>(2 * c.moves - 1));
        pos.Board().m_byPass = pass;
        if (pass == 1) {
            ASSERT_EQ(Join(OracleKeys(pos.Board(), 2 * c.moves - 1)), c.keys) << "table entry is wrong";
        }
        EXPECT_EQ(Join(SearchKeys(pos.Board())), c.keys);
    }
}

// The same positions through the node itself and the fixed-horizon searches.
TEST_P(KnownProblems, NodeAndPlainSearchesGiveTheVerdict) {
    const ProblemCase& c = GetParam();
    SCOPED_TRACE(std::string(c.fen) + "  #" + std::to_string(c.moves));
    const bool mate = c.keys[0] != '\0';
    const uint16_t plies = static_cast<uint16_t>(2 * c.moves - 1);
    TestPosition pos(c.fen, plies);
    pos.Board().m_byPass = 2;
    EXPECT_EQ(FindMate(pos.Board(), true), mate ? NODE_MATE : NODE_NO_MATE);
    EXPECT_EQ(FindMateWithoutRegisterLookup(pos.Board(), true), mate ? NODE_MATE : NODE_NO_MATE);
    // The general nodes of levels 2 and 1 answer as the node without lookup.
    EXPECT_EQ(FindMateGeneral(pos.Board(), true), mate ? NODE_MATE : NODE_NO_MATE);
    EXPECT_EQ(FindMateGeneralB(pos.Board(), true), mate ? NODE_MATE : NODE_NO_MATE);
    if (plies <= 5) {
        EXPECT_EQ(FindMatePlain(pos.Board()), mate);
    }
    EXPECT_EQ(FindMatePlainDeep(pos.Board()), mate);
}

INSTANTIATE_TEST_SUITE_P(Table, KnownProblems, ::testing::ValuesIn(kProblems));

// ---------------------------------------------------------------- brute force

// FindMate at 3 half-moves, IsMateInTwo and the plain search against the
// oracle on random positions with few men.
TEST(FindMate, MateInTwoAgreesWithBruteForce) {
    std::mt19937 rng(777);
    TestPosition pos;
    int tested = 0, mates = 0;
    while (tested < 12000) {
        if (!pos.Randomize(rng, 4, 3)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        const bool oracle = OracleWhiteMates(b, 3);
        mates += oracle;
        b.m_byPass = static_cast<uint8_t>(1 + tested % 2);
        ASSERT_EQ(FindMate(b, true) == NODE_MATE, oracle) << pos.Fen();
        ASSERT_EQ(IsMateInTwo(b), oracle) << pos.Fen();
        ASSERT_EQ(FindMatePlain(b), oracle) << pos.Fen();
        ASSERT_EQ(IsMateInTwoCompact(b, 6), oracle ? REG_MATE : REG_NOTHING) << pos.Fen();
        ASSERT_EQ(FindMateWithoutRegisterLookup(b, true) == NODE_MATE, oracle) << pos.Fen();
        // The thorough test proves a mate in one or a checking mate in two.
        const bool thorough = IsMateInOneThorough(b);
        if (thorough) {
            ASSERT_TRUE(oracle) << pos.Fen();
        }
        b.m_pSearchContext->m_nMateMove = TMove{0, 0, 0, 0};
        ASSERT_EQ(IsMateInOneThoroughSweepingRook(b), thorough) << pos.Fen();
        if (thorough) {
            // The move handed back starts a mate in two.
            TChessboard* child = PrepareChild(b);
            TMove first = b.m_pSearchContext->m_nMateMove;
            ASSERT_TRUE(MakeWhiteMove(*child, first)) << pos.Fen();
            ASSERT_TRUE(OracleBlackLoses(*child, 2)) << pos.Fen();
        } else {
            ASSERT_EQ(b.m_pSearchContext->m_nMateMove.AsUInt32(), 0u) << "left unchanged";
        }
    }
    std::printf("mate in two: positions %d, mates %d\n", tested, mates);
    EXPECT_GT(mates, 250);
}

TEST(FindMate, MateInThreeAgreesWithBruteForce) {
    std::mt19937 rng(31337);
    TestPosition pos;
    int tested = 0, mates = 0;
    while (tested < 1200) {
        if (!pos.Randomize(rng, 3, 5)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        const bool oracle = OracleWhiteMates(b, 5);
        mates += oracle;
        ASSERT_EQ(FindMate(b, true) == NODE_MATE, oracle) << pos.Fen();
        ASSERT_EQ(FindMatePlain(b), oracle) << pos.Fen();
    }
    std::printf("mate in three: positions %d, mates %d\n", tested, mates);
    EXPECT_GT(mates, 10);
}

// With the problem's register attached and a search deep enough to store,
// every verdict still agrees with the brute force, also when it comes back
// from the register.
TEST(FindMate, RegisterBackedSearchAgreesWithBruteForce) {
    std::mt19937 rng(4711);
    FakeProblem problem;
    TAggregatedTemporaryChessboardRegister& reg = problem.EnableRegister();
    TestPosition pos;
    int tested = 0, mates = 0, answeredFromRegister = 0;
    while (tested < 400) {
        if (!pos.Randomize(rng, 3, 5)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        b.m_shPliesTotal = 11;  // a search of more than 9 half-moves stores
        problem.Attach(b);
        const bool oracle = OracleWhiteMates(b, 5);
        mates += oracle;
        const uint8_t pass = static_cast<uint8_t>(1 + tested % 2);
        b.m_byPass = pass;
        ASSERT_EQ(FindMate(b, true) == NODE_MATE, oracle) << pos.Fen();
        const int64_t before = problem.m_llPositionCount;
        ASSERT_EQ(FindMate(b, true) == NODE_MATE, oracle) << "second search: " << pos.Fen();
        if (problem.m_llPositionCount == before) ++answeredFromRegister;
        Detach(b);
    }
    std::printf("register-backed: positions %d, mates %d, answered from the register %d, entries %u\n", tested,
                mates, answeredFromRegister, reg.GetElementsIn());
    EXPECT_GT(mates, 10);
    EXPECT_GT(answeredFromRegister, tested / 2);
}

TEST(FindMateBlackToMove, LeafAnswers) {
    // r = 0: mated answers 1, merely in check or free answers 0.
    TestPosition mated("R5k1/5ppp/8/8/8/8/8/6K1 b", 2);
    mated.Board().m_shPliesLeft = 0;
    EXPECT_EQ(FindMateBlackToMove(mated.Board()), NODE_MATE);
    TestPosition free("6k1/5ppp/8/8/8/8/8/R5K1 b", 2);
    free.Board().m_shPliesLeft = 0;
    EXPECT_EQ(FindMateBlackToMove(free.Board()), NODE_NO_MATE);
    // Black without a legal move and not in check: stalemate is no mate.
    TestPosition stalemate("k7/2Q5/8/8/8/8/8/7K b", 2);
    EXPECT_EQ(FindMateBlackToMove(stalemate.Board()), NODE_NO_MATE);
}

// ---------------------------------------------------------------- stop

struct StoreSpy {
    static inline int s_nInsertsAfterStop = 0;
    static inline int s_nInserts = 0;
    static inline FakeProblem* s_pProblem = nullptr;
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard&, uint16_t, bool) { Count(); }
    static void InsertDoubtful(TChessboard&, uint16_t) { Count(); }
    static void Count() {
        ++s_nInserts;
        if (s_pProblem && s_pProblem->m_byRunState.load() == RUNSTATE_STOP) ++s_nInsertsAfterStop;
    }
};

// What the plain searches ask of and leave in the register, for the board
// they are given (the mate tests below it keep their own entries): the
// horizon as key whatever the half-moves left, nothing in a search of nine
// half-moves or fewer, nothing where en passant is open, and a stored answer
// taken without a search.
struct PlainRegisterSpy {
    static inline const TChessboard* s_pRoot = nullptr;
    static inline uint8_t s_byAnswer = REG_NOTHING;
    static inline std::vector<uint16_t> s_Probes;
    static inline std::vector<std::pair<uint16_t, bool>> s_Stores;
    static uint8_t Find(TChessboard& b, uint16_t plies, uint16_t) {
        if (&b != s_pRoot) return REG_NOTHING;
        s_Probes.push_back(plies);
        return s_byAnswer;
    }
    static void Insert(TChessboard& b, uint16_t plies, bool mate) {
        if (&b == s_pRoot) s_Stores.emplace_back(plies, mate);
    }
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

TEST(FindMatePlain, RegisterProbeAndStoreUseTheHorizon) {
    const TTemporaryRegisterLink spy{&PlainRegisterSpy::Find, &PlainRegisterSpy::Insert,
                                     &PlainRegisterSpy::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    struct Row {
        const char* name;
        const char* fen;
        std::vector<const char*> line;
        uint16_t plies, total;
        bool deep;
        uint8_t answer;
        bool expected;
        std::vector<uint16_t> probes;
        std::vector<std::pair<uint16_t, bool>> stores;
    };
    constexpr const char* kKings = "k7/8/8/8/8/8/8/K7 w";
    const Row rows[] = {
        {"no mate searched and stored under 5", kKings, {}, 5, 11, false, REG_NOTHING, false, {5}, {{5, false}}},
        {"7 left: still the key 5", kKings, {}, 7, 11, false, REG_NOTHING, false, {5}, {{5, false}}},
        {"a stored mate answers without a search", kKings, {}, 7, 11, false, REG_MATE, true, {5}, {}},
        {"a stored no-mate answers", "k7/8/1K6/8/8/8/8/7R w", {}, 5, 11, false, REG_NO_MATE, false, {5}, {}},
        {"the deep search keys 7", kKings, {}, 9, 11, true, REG_NOTHING, false, {7}, {{7, false}}},
        {"the deep search below 7 is the plain one", kKings, {}, 5, 11, true, REG_NOTHING, false, {5}, {{5, false}}},
        {"a mate found is stored", "k7/8/1K6/8/8/8/8/7R w", {}, 5, 11, false, REG_NOTHING, true, {5}, {{5, true}}},
        {"nine half-moves in all: no register", kKings, {}, 5, 9, false, REG_MATE, false, {}, {}},
        {"en passant open: no register", "k7/3p4/8/4P3/8/8/8/K7 b", {"d7d5"}, 6, 11, false, REG_MATE, false, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition pos(row.fen, 12);
        TChessboard* b = PlayLine(pos.Board(), row.line);
        ASSERT_NE(b, nullptr);
        b->m_shPliesLeft = row.line.empty() ? row.plies : uint16_t(row.plies - 1);
        b->m_shPliesTotal = row.total;
        PlainRegisterSpy::s_pRoot = b;
        PlainRegisterSpy::s_byAnswer = row.answer;
        PlainRegisterSpy::s_Probes.clear();
        PlainRegisterSpy::s_Stores.clear();
        EXPECT_EQ(row.deep ? FindMatePlainDeep(*b) : FindMatePlain(*b), row.expected);
        EXPECT_EQ(PlainRegisterSpy::s_Probes, row.probes);
        EXPECT_EQ(PlainRegisterSpy::s_Stores, row.stores);
    }
    SetTemporaryRegisterLink(nullptr);
}

TEST(FindMate, StopThroughTheRunStateEndsTheSearchAndStoresNothing) {
    const TTemporaryRegisterLink spy{&StoreSpy::Find, &StoreSpy::Insert, &StoreSpy::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    for (const int16_t target : {int16_t(RUNSTATE_ALL_THREADS), int16_t(0)}) {
        SCOPED_TRACE("stop for thread " + std::to_string(target));
        FakeProblem problem;
        StoreSpy::s_pProblem = &problem;
        StoreSpy::s_nInserts = StoreSpy::s_nInsertsAfterStop = 0;
        int64_t countedAtStop = -1;
        problem.m_OnPositionCounted = [&](FakeProblem& p) {
            if (p.m_llPositionCount == 20000) {
                p.m_shRunStateThread = target;
                p.m_byRunState = RUNSTATE_STOP;
                countedAtStop = p.m_llPositionCount;
            }
        };
        problem.WatchPositionCounts();
        // A mate in six that a plain search cannot finish in this test's time:
        // the stop must end it.
        TestPosition pos("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w", 11);
        problem.Attach(pos.Board());
        pos.Board().m_byPass = 2;
        const int8_t answer = FindMate(pos.Board(), true);
        EXPECT_EQ(answer, NODE_NO_MATE);
        ASSERT_GE(countedAtStop, 0) << "the search ended before the stop was posted";
        EXPECT_LT(problem.m_llPositionCount - countedAtStop, 2000) << "the stop must end the search promptly";
        EXPECT_EQ(StoreSpy::s_nInsertsAfterStop, 0);
    }
    SetTemporaryRegisterLink(nullptr);
}

// ---------------------------------------------------------------- soundness edges

// What a node stores, by kind.
struct KindSpy {
    static inline int s_nNoMate = 0, s_nMate = 0, s_nDoubtful = 0;
    static void Reset() { s_nNoMate = s_nMate = s_nDoubtful = 0; }
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard&, uint16_t, bool mate) { ++(mate ? s_nMate : s_nNoMate); }
    static void InsertDoubtful(TChessboard&, uint16_t) { ++s_nDoubtful; }
};

// In one-colour play the searched position is not the game's: a node that
// finds no mate there answers doubtful and never stores a proven no-mate,
// in pass 1 and in pass 2 alike.
TEST(FindMate, OneColourPlayNeverProvesANoMate) {
    const TTemporaryRegisterLink spy{&KindSpy::Find, &KindSpy::Insert, &KindSpy::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    for (uint8_t pass : {uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        KindSpy::Reset();
        TestPosition pos("4k3/8/8/8/8/8/8/4K3 w", 5);
        pos.Board().m_shPliesTotal = 11;  // deep enough in the line to store
        pos.Board().m_byPass = pass;
        pos.Board().m_byOneColorPlay = 1;
        EXPECT_EQ(FindMate(pos.Board(), true), NODE_DOUBTFUL);
        EXPECT_EQ(KindSpy::s_nNoMate, 0);
        EXPECT_EQ(KindSpy::s_nMate, 0);
        if (pass == 1) {
            EXPECT_GT(KindSpy::s_nDoubtful, 0);
        }
        // The same position played normally is a proven no-mate.
        KindSpy::Reset();
        pos.Board().m_byOneColorPlay = 0;
        EXPECT_EQ(FindMate(pos.Board(), true), NODE_NO_MATE);
        EXPECT_GT(KindSpy::s_nNoMate, 0);
    }
    SetTemporaryRegisterLink(nullptr);
}

// A node owns the per-slot entry r + 1: a root of the longest stipulation
// (599 half-moves) lies past the arrays and answers doubtful, storing
// nothing, instead of writing beyond them.
TEST(FindMate, ARootOfTheLongestStipulationAnswersDoubtful) {
    const TTemporaryRegisterLink spy{&KindSpy::Find, &KindSpy::Insert, &KindSpy::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    KindSpy::Reset();
    TestPosition pos("kbK5/pp6/1P6/8/8/8/8/R7 w", MAX_PLIES);
    ASSERT_EQ(pos.Board().m_shPliesLeft, MAX_PLIES);
    EXPECT_EQ(FindMate(pos.Board(), true), NODE_DOUBTFUL);
    EXPECT_EQ(FindMateWithoutRegisterLookup(pos.Board(), true), NODE_DOUBTFUL);
    EXPECT_EQ(KindSpy::s_nNoMate + KindSpy::s_nMate + KindSpy::s_nDoubtful, 0);
    SetTemporaryRegisterLink(nullptr);
}

}  // namespace
