// The first-move loop and its root dispatch, with doubles for the node, the
// reply ordering, the generator and the full mate search, on real boards.
#include <gtest/gtest.h>

#include <thread>

#include "loop_doubles.h"
#include "engine/forced_mate/run_state.h"

namespace {

using namespace ffm_test;
using ffm::LoopSettings;
using ffm::NodeSettings;

// White: Ka1, Rg1; Black: Kh8. Rg1-h1 checks, Black has Kg8 and Kg7.
constexpr const char* kRookCheck = "7k/8/8/8/8/8/8/K5R1 w";
// Ra1-a8 mates at once.
constexpr const char* kMateInOne = "7k/8/6K1/8/8/8/8/R7 w";
// Qf1-f7 stalemates.
constexpr const char* kStalemate = "7k/8/6K1/8/8/8/8/5Q2 w";
// Qd1xd7+ takes Black's last queen; Black has Kxd7 and Kf8.
constexpr const char* kQueenTaken = "4k3/3q4/8/8/8/5NR1/1B5R/2KQ4 w";

struct Root {
    explicit Root(const char* fen, uint16_t plies = 7) : pos(fen, plies) {
        fake.Attach(pos.Board());
        fake.m_shLookForQuickerMateDepth = -1;
    }
    TChessboard& Board() { return pos.Board(); }
    TSearchContext& Ctx() { return *pos.Board().m_pSearchContext; }
    FakeProblem fake;
    TestPosition pos;
};

// ------------------------------------------------------------ root dispatch

struct DispatchCase {
    const char* name;
    int8_t verify;
    bool preliminary, custom, log;
    int16_t quickerMateDepth;
    uint8_t level;
    LoopSettings expected;
};

TEST(RootDispatch, PicksTheTabledMember) {
    const DispatchCase cases[] = {
        {"VerifyHeuristics 1, automatic, level 0", 1, false, false, false, -1, 0, {0, 1, false, false}},
        {"VerifyHeuristics 0, automatic, level 4", 0, false, false, false, -1, 4, {4, 0, false, false}},
        {"a depth of 0 is a depth the user set", 0, false, false, false, 0, 4, {4, 0, false, true}},
        {"VerifyHeuristics -1, set depth, level 9", -1, false, false, false, 9, 9, {9, -1, false, true}},
        {"-Preliminary runs VerifyHeuristics 1", -1, true, false, false, -1, 7, {7, 1, false, false}},
        {"-Custom runs VerifyHeuristics 1", 0, false, true, false, -1, 3, {3, 1, false, false}},
        {"any other VerifyHeuristics value runs -1", 2, false, false, false, -1, 6, {6, -1, false, false}},
        {"logged, VerifyHeuristics 0, set depth", 0, false, false, true, 12, 8, {8, 0, true, true}},
        {"logged, VerifyHeuristics 1, level 2", 1, false, false, true, -5, 2, {2, 1, true, false}},
        {"logged, VerifyHeuristics -1, level 1", -1, false, false, true, 32767, 1, {1, -1, true, true}},
        {"the most negative depth is automatic", 1, false, false, false, -32768, 5, {5, 1, false, false}},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(kRookCheck);
        root.fake.m_shLookForQuickerMateDepth = c.quickerMateDepth;
        TSearchContext& ctx = root.Ctx();
        ctx.m_chVerifyHeuristics = c.verify;
        ctx.m_bFFMPreliminary = c.preliminary;
        ctx.m_bFFMCustom = c.custom;
        ctx.m_chFFMLevel = int8_t(c.level);
        ctx.m_nAssignedFirstMove = MoveOf("g1h1");
        ScopedScript script;
        EXPECT_EQ(ffm::DispatchFirstMoveLoopT<ScriptedDeps>(root.Board(), c.log), 1);
        ASSERT_EQ(script.generators.size(), 1u);
        EXPECT_EQ(script.generators[0], std::make_pair(int(c.level), c.expected.verify == 1));
        ASSERT_EQ(script.nodes.size(), 2u) << "one node per reply (Kg8, Kg7)";
        EXPECT_TRUE(script.nodes[0] == ffm::ReplyNode(c.expected));
        ASSERT_EQ(script.orders.size(), 1u);
        EXPECT_EQ(script.orders[0], std::make_pair(c.expected.verify == 1, c.expected.log));
    }
}

TEST(RootDispatch, LevelsAboveNineRunNothing) {
    for (int level : {10, 255}) {
        Root root(kRookCheck);
        root.Ctx().m_chFFMLevel = int8_t(level);
        root.Ctx().m_nAssignedFirstMove = MoveOf("g1h1");
        ScopedScript script;
        EXPECT_EQ(ffm::DispatchFirstMoveLoopT<ScriptedDeps>(root.Board(), false), 0);
        EXPECT_EQ(script.generated.load(), 0);
        EXPECT_TRUE(script.nodes.empty());
    }
}

// ------------------------------------------------------------ playing a first move

constexpr LoopSettings kLevel0{0, 1, false, false};
constexpr LoopSettings kLevel1{1, 0, false, false};
constexpr LoopSettings kLevel2Explicit{2, -1, false, true};
constexpr LoopSettings kLevel5{5, 1, false, false};
constexpr LoopSettings kLevel9{9, 0, false, false};
constexpr LoopSettings kLevel8Explicit{8, -1, false, true};

TEST(FirstMoveLoop, AnAssignedMoveTheLevelDoesNotListIsNeverPlayed) {
    RegisterSpy spy;
    Root root(kRookCheck, 11);
    ScopedScript script;
    script.generate = [](TChessboard&, TMove* list, const TMove&) {
        list[0] = MoveOf("g1g8");
        list[1] = MoveOf("a1b1");
        return uint8_t(2);
    };
    EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1h1"), 0);
    EXPECT_TRUE(script.nodes.empty());
    EXPECT_TRUE(spy.s_entries.empty());
}

// A list that holds the assigned move twice plays the second copy once the
// first has failed; the move between them is passed over.
TEST(FirstMoveLoop, ASecondCopyOfTheAssignedMoveIsPlayedAfterTheFirstFailed) {
    Root root(kRookCheck, 11);
    ScopedScript script;
    script.generate = [](TChessboard&, TMove* list, const TMove& assigned) {
        list[0] = assigned;
        list[1] = MoveOf("a1b1");
        list[2] = assigned;
        return uint8_t(3);
    };
    // The first reply's node fails the first time only.
    script.node = [&](TChessboard&, const NodeSettings&) { return uint8_t(script.nodes.size() > 1 ? 1 : 0); };
    EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1h1"), 1);
    EXPECT_EQ(script.nodes.size(), 3u) << "one failed reply, then both replies of the second copy";
}

TEST(FirstMoveLoop, LevelZeroPassesOverAQuietMove) {
    Root root(kRookCheck);
    ScopedScript script;
    EXPECT_EQ(RunLoop<kLevel0>(root.Board(), "g1g2"), 0);
    EXPECT_TRUE(script.nodes.empty());
    // The same move is played at level 1, against all of Black's moves.
    ScopedScript level1;
    EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1g2"), 1);
    EXPECT_EQ(level1.nodes.size(), 1u) << "Kh7, the rook holds the g-file";
}

TEST(FirstMoveLoop, AMateAtOnceIsProvenWithoutANodeAndStored) {
    RegisterSpy spy;
    Root root(kMateInOne, 11);
    ScopedScript script;
    EXPECT_EQ(RunLoop<kLevel0>(root.Board(), "a1a8"), 1);
    EXPECT_TRUE(script.nodes.empty());
    ASSERT_EQ(spy.s_entries.size(), 1u);
    EXPECT_EQ(spy.s_entries[0].squares, std::string(reinterpret_cast<const char*>(root.Board().m_aBoard), 64));
    EXPECT_EQ(spy.s_entries[0].plies, 11);
}

TEST(FirstMoveLoop, AStalemateFailsAtEveryLevelFromOne) {
    Root root(kStalemate);
    ScopedScript s1;
    EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "f1f7"), 0);
    ScopedScript s5;
    EXPECT_EQ(RunLoop<kLevel5>(root.Board(), "f1f7"), 0);
    ScopedScript s9;
    EXPECT_EQ(RunLoop<kLevel9>(root.Board(), "f1f7"), 0);
    EXPECT_TRUE(s9.nodes.empty());
}

// In one-colour play Black may also pass, and the pass needs its answer like
// any reply; without the mode there is no pass.
TEST(FirstMoveLoop, InOneColourPlayThePassIsAReply) {
    for (const uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(mode));
        Root root(kRookCheck, 11);
        root.Board().m_byOneColorPlay = mode;
        ScopedScript script;
        std::vector<std::string> replies;
        script.node = [&](TChessboard& b, const NodeSettings&) {
            replies.push_back(MoveText(b.m_LastMove));
            return uint8_t(1);
        };
        EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1g2"), 1);  // Kh7 is the only move
        const std::vector<std::string> expected =
            mode == 0 ? std::vector<std::string>{"h8h7"} : std::vector<std::string>{"h8h7", "h8h8"};
        EXPECT_EQ(replies, expected);
    }
}

TEST(FirstMoveLoop, TheOrderingDecidesBeforeAnyReply) {
    struct Case {
        const char* name;
        const char* move;
        int answer;
        uint8_t expected;
    };
    const Case cases[] = {
        {"a negative verdict gives the move up", "g1h1", -2, 0},
        {"so does -1", "g1h1", -1, 0},
        {"no reply kept while in check: proven", "g1h1", 0, 1},
        {"no reply kept while not in check: stalemate", "g1g2", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(kRookCheck);
        ScopedScript script;
        script.order = [&](TChessboard&, int, TMove*) { return c.answer; };
        EXPECT_EQ(RunLoop<kLevel1>(root.Board(), c.move), c.expected);
        EXPECT_TRUE(script.nodes.empty());
    }
}

// The progress panel shows the replies the ordering kept, in its order, and
// the index of the one being searched.
TEST(FirstMoveLoop, TheReplySlotShowsTheOrderedList) {
    struct Case {
        const char* name;
        int kept;
        std::vector<std::string> searched;  // "reply count index"
    };
    const Case cases[] = {
        {"one of two kept", 1, {"h8g7 1 0"}},
        {"both kept, reversed", 2, {"h8g7 2 0", "h8g8 2 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(kRookCheck);
        ScopedScript script;
        script.order = [&](TChessboard& d, int count, TMove* replies) {
            EXPECT_EQ(d.FilterLegalBlackMoves(replies, static_cast<uint8_t>(count)), 2);
            if (MoveText(replies[0]) == "h8g8") std::swap(replies[0], replies[1]);
            return c.kept;
        };
        std::vector<std::string> searched;
        script.node = [&](TChessboard& b, const NodeSettings&) {
            const TSearchContext& ctx = *b.m_pSearchContext;
            const uint16_t slot = b.m_pParent->m_shPliesLeft;
            const uint8_t i = ctx.m_aPlyMoveIndex[slot];
            EXPECT_EQ(ctx.m_aPlyMoveIndex2[slot], i);
            EXPECT_TRUE(TMove::IsSameMove(ctx.m_apPlyMoves[slot][i], b.m_LastMove));
            searched.push_back(MoveText(b.m_LastMove) + " " + std::to_string(ctx.m_aPlyMoveCount[slot]) + " " +
                               std::to_string(i));
            return uint8_t(1);
        };
        EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1h1"), 1);
        EXPECT_EQ(searched, c.searched);
    }
}

// Nd1-b2 puts White's last piece beside the black king: Kxb2 leaves king
// against king and pawns, which the make-move rules an escape.
TEST(FirstMoveLoop, AReplyTheMakeMoveRulesAnEscapeRefutesTheMoveAtOnce) {
    struct Case {
        const char* name;
        bool escapeFirst;
        size_t searched;
    };
    const Case cases[] = {
        {"the escape first: no reply searched", true, 0},
        {"the escape second: only the first searched", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root("8/6pp/8/8/8/k7/8/3N3K w");
        ScopedScript script;
        script.order = [&](TChessboard& d, int count, TMove* replies) {
            count = d.FilterLegalBlackMoves(replies, static_cast<uint8_t>(count));
            int escape = -1;
            for (int i = 0; i < count; ++i)
                if (MoveText(replies[i]) == "a3b2") escape = i;
            EXPECT_GE(escape, 0);
            std::swap(replies[escape], replies[c.escapeFirst ? 0 : 1]);
            return count;
        };
        EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "d1b2"), 0);
        EXPECT_EQ(script.nodes.size(), c.searched);
        EXPECT_EQ(script.fullSearches, 0) << "no rescue for an escape";
    }
}

// Qf1-f7 stalemates; the ordering here keeps the king's three steps, which
// the make-move refuses one by one: no reply made, no mate.
TEST(FirstMoveLoop, RepliesAllRefusedByTheMakeMoveAreAStalemate) {
    Root root(kStalemate);
    ScopedScript script;
    script.order = [](TChessboard&, int count, TMove*) { return count; };
    EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "f1f7"), 0);
    ASSERT_EQ(script.orders.size(), 1u) << "the king's steps were listed";
    EXPECT_TRUE(script.nodes.empty());
}

TEST(FirstMoveLoop, TheOrderingNeedsTwoRepliesAndFourHalfMoves) {
    Root shallow(kRookCheck, 3);
    ScopedScript s3;
    EXPECT_EQ(RunLoop<kLevel1>(shallow.Board(), "g1h1"), 1);
    EXPECT_TRUE(s3.orders.empty()) << "three half-moves left at the root";
    Root deep(kRookCheck, 5);
    ScopedScript s5;
    EXPECT_EQ(RunLoop<kLevel1>(deep.Board(), "g1h1"), 1);
    EXPECT_EQ(s5.orders.size(), 1u);
    // Black's bishop and pawns are walled in: Kg7 is the one move generated.
    Root single("6bk/5p1p/5R1R/8/8/8/8/K7 w", 5);
    ScopedScript s1;
    EXPECT_EQ(RunLoop<kLevel1>(single.Board(), "a1a2"), 1);
    EXPECT_EQ(s1.nodes.size(), 1u);
    EXPECT_TRUE(s1.orders.empty()) << "a single reply";
}

// Only a list of two or more replies is ordered, and only with four or more
// half-moves left.
TEST(FirstMoveLoop, OneReplyIsNeverOrdered) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        int replies;
        bool ordered;
    };
    const Case cases[] = {
        {"one reply", "6rk/6p1/8/8/8/8/8/K5R1 w", 5, 1, false},
        {"two replies", "7k/6p1/8/8/8/8/8/K5R1 w", 5, 2, true},
        {"two replies, three half-moves left", "7k/6p1/8/8/8/8/8/K5R1 w", 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(c.fen, c.plies);
        {
            TChessboard* d = PlayLine(root.Board(), {"g1h1"});
            TMove replies[NODE_MOVE_LIST_SIZE];
            ASSERT_EQ(ffm::detail::BlackRepliesOrNone(*d, replies), c.replies);
        }
        ScopedScript script;
        RunLoop<kLevel1>(root.Board(), "g1h1");
        EXPECT_EQ(script.orders.size(), c.ordered ? 1u : 0u);
    }
}

TEST(FirstMoveLoop, AWhiteMoveRepeatingThePositionIsDropped) {
    // Nf3 Nf6 Ng1 Ng8, then Nf3 again stands where the first Nf3 stood.
    Root root("6nk/8/8/8/8/8/8/K5N1 w", 11);
    TChessboard* start = PlayLine(root.Board(), {"g1f3", "g8f6", "f3g1", "f6g8"});
    ScopedScript script;
    EXPECT_EQ(RunLoop<kLevel1>(*start, "g1f3"), 0);
    EXPECT_TRUE(script.orders.empty()) << "no reply of the repeating move is looked at";
    EXPECT_TRUE(script.nodes.empty());
    // Another knight move is searched as usual.
    ScopedScript other;
    EXPECT_EQ(RunLoop<kLevel1>(*start, "g1h3"), 1);
    EXPECT_FALSE(other.nodes.empty());
}

TEST(FirstMoveLoop, AReplyRepeatingThePositionRefutesTheMove) {
    // Nf3 Nf6 then Ng1 Ng8 restores the position four half-moves back.
    Root root("6nk/8/8/8/8/8/8/K5N1 w", 11);
    TChessboard* start = PlayLine(root.Board(), {"g1f3", "g8f6"});
    ScopedScript script;
    script.order = [](TChessboard& d, int count, TMove* replies) {
        count = d.FilterLegalBlackMoves(replies, uint8_t(count));
        // Black's knight goes home first.
        for (int i = 0; i < count; ++i)
            if (MoveText(replies[i]) == "f6g8") std::swap(replies[0], replies[i]);
        return count;
    };
    EXPECT_EQ(RunLoop<kLevel1>(*start, "f3g1"), 0);
    EXPECT_TRUE(script.nodes.empty()) << "no node searched the repeating reply";
}

// A reply the make-move rules an escape (Black's king takes White's last
// piece) refutes the move even when the node answers every other reply;
// replies the make-move refuses only drop out.
TEST(FirstMoveLoop, AReplyRuledAnEscapeRefutesTheMove) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t expected;
    };
    const Case cases[] = {
        {"Ka8xb7 leaves the bare kings", "k7/7p/8/8/8/8/1R6/K7 w", 0},
        {"the rook on b7 is guarded: Kxb7 is refused", "k7/7p/8/3B4/8/8/1R6/K7 w", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(c.fen, 11);
        ScopedScript script;
        script.order = [](TChessboard&, int count, TMove* replies) {
            // The replies as generated, the capture last, after the pawn moves the node answers.
            for (int i = 0; i + 1 < count; ++i)
                if (MoveText(replies[i]) == "a8b7") std::swap(replies[i], replies[count - 1]);
            return count;
        };
        EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "b2b7"), c.expected);
        EXPECT_EQ(script.nodes.size(), 2u) << "h7-h6 and h7-h5 answered";
    }
}

TEST(FirstMoveLoop, AFullSearchProvesItsReplyAlone) {
    // The node leaves both replies to Qxd7+ open; the full mate search
    // proves the first. The move stands only if it proves the second too.
    for (bool secondProven : {false, true}) {
        SCOPED_TRACE(secondProven ? "both proven" : "second open");
        RegisterSpy spy;
        Root root(kQueenTaken, 11);
        ScopedScript script;
        script.node = [](TChessboard&, const NodeSettings&) { return uint8_t(0); };
        int calls = 0;
        script.fullSearch = [&](TChessboard& reply) {
            EXPECT_EQ(reply.m_nHeuristics & SH_FINDFORCEDMATE, 0u);
            return int8_t(++calls == 1 || secondProven ? 1 : 0);
        };
        EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "d1d7"), secondProven ? 1 : 0);
        EXPECT_EQ(script.fullSearches, 2) << "the second reply is searched as well";
        EXPECT_EQ(spy.s_entries.size(), secondProven ? 1u : 0u);
    }
}

TEST(FirstMoveLoop, TheFullSearchNeedsTheQueenTaken) {
    Root root(kRookCheck);
    ScopedScript script;
    script.node = [](TChessboard&, const NodeSettings&) { return uint8_t(0); };
    script.fullSearch = [](TChessboard&) { return int8_t(1); };
    EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1h1"), 0);
    EXPECT_EQ(script.fullSearches, 0);
}

TEST(FirstMoveLoop, TheLevelThreeRetryNeedsTheKnightTourFlag) {
    for (bool knightTour : {false, true}) {
        SCOPED_TRACE(knightTour ? "flag set" : "flag clear");
        Root root(kRookCheck);
        root.Ctx().m_chFFMLevel = 2;
        // Under the forced-mate heuristic the parameter word carries the level.
        root.Board().m_nHeuristics = SH_FINDFORCEDMATE;
        root.Board().m_nHeurParams = ComputeHeurParams(root.Board());
        const uint32_t level2Params = root.Board().m_nHeurParams;
        ScopedScript script;
        script.knightTour = knightTour;
        // The level-2 node fails; the level-3 node proves, on the word of level 3.
        std::vector<uint32_t> params;
        script.node = [&](TChessboard& b, const NodeSettings& s) {
            params.push_back(b.m_nHeurParams);
            if (s.level == 3) {
                EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
            }
            return uint8_t(s.level == 3 ? 1 : 0);
        };
        EXPECT_EQ(RunLoop<kLevel2Explicit>(root.Board(), "g1h1"), knightTour ? 1 : 0);
        EXPECT_EQ(script.knightFlags, std::vector<bool>{knightTour}) << "the flag goes to the generator";
        if (knightTour) {
            ASSERT_EQ(script.nodes.size(), 4u);
            EXPECT_TRUE(script.nodes[0] == ffm::ReplyNode(kLevel2Explicit));
            EXPECT_TRUE(script.nodes[1] == ffm::RetryNode(kLevel2Explicit));
            EXPECT_EQ(script.nodes[1].qmDepth, ffm::kExplicitDepth);
            EXPECT_EQ(script.levelAtNode, (std::vector<int>{2, 3, 2, 3}));
            EXPECT_EQ(params[0], level2Params);
            EXPECT_NE(params[1], level2Params) << "the retry's word is that of level 3";
        } else {
            EXPECT_EQ(script.nodes.size(), 1u);
        }
        EXPECT_EQ(root.Ctx().m_chFFMLevel, 2) << "the level byte is restored";
    }
}

TEST(FirstMoveLoop, LevelsSevenToNineTryTheLevel2Then3NodeAfterAQueenCapture) {
    struct Case {
        const char* name;
        const char* fen;
        bool deep;  // two more half-moves before the capture
        bool fallback;
        bool promoted;
        uint8_t prelude;
        int calls;
        uint8_t expected;
        int generated;
    };
    constexpr const char* kQueen = "7k/8/8/3q4/8/8/8/K2Q2R1 w";
    const Case cases[] = {
        {"the prelude proves: no first move is generated", kQueen, false, true, false, 1, 1, 1, 0},
        {"the prelude proves nothing: the loop goes on", kQueen, false, true, false, 0, 1, 1, 1},
        {"no heuristics fallback: no prelude", kQueen, false, false, false, 1, 0, 1, 1},
        {"two half-moves in: a promoted pawn's queen counts", kQueen, false, true, true, 1, 1, 1, 0},
        {"deeper: a promoted pawn's queen does not count", kQueen, true, true, true, 1, 0, 1, 1},
        {"deeper: a queen from the start counts", kQueen, true, true, false, 1, 1, 1, 0},
        {"a rook taken", "7k/8/8/3r4/8/8/8/K2Q2R1 w", false, true, false, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Black's queen stood on d5; White took it, Black replied.
        Root root(c.fen, 11);
        root.Ctx().m_bHeuristicsFallback = c.fallback;
        TChessboard* start = c.deep ? PlayLine(root.Board(), {"a1b1", "h8h7", "d1d5", "h7h8"})
                                    : PlayLine(root.Board(), {"d1d5", "h8h7"});
        ASSERT_NE(start, nullptr);
        ScopedScript script;
        script.promotedPawn = c.promoted;
        script.level2Then3 = c.prelude;
        EXPECT_EQ(RunLoop<kLevel8Explicit>(*start, "g1h1"), c.expected);
        EXPECT_EQ(script.level2Then3Calls, c.calls);
        EXPECT_EQ(script.generated.load(), c.generated);
    }
    // Without a previous queen capture (the usual root) nothing is tried.
    Root plain(kRookCheck);
    ScopedScript script;
    script.level2Then3 = 1;
    EXPECT_EQ(RunLoop<kLevel9>(plain.Board(), "g1h1"), 1);
    EXPECT_EQ(script.level2Then3Calls, 0);
}

TEST(FirstMoveLoop, TheLoggedMemberWritesItsLines) {
    constexpr LoopSettings kLogged{1, -1, true, false};
    Root root(kRookCheck, 7);
    ScopedScript script;
    EXPECT_EQ(RunLoop<kLogged>(root.Board(), "g1h1"), 1);
    ASSERT_EQ(script.log.size(), 4u);
    EXPECT_EQ(script.log[0], "move g1h1 6");
    EXPECT_EQ(script.log[1].substr(0, 7), "move h8") << "one line per reply";
    EXPECT_EQ(script.log[2].substr(0, 7), "move h8");
    EXPECT_EQ(script.log[3], "result 1 6") << "the mate line of the position after the move";

    ScopedScript empty;
    empty.generate = [](TChessboard&, TMove*, const TMove&) { return uint8_t(0); };
    EXPECT_EQ(RunLoop<kLogged>(root.Board(), "g1h1"), 0);
    EXPECT_EQ(empty.log, (std::vector<std::string>{"result 255 7"}));
    EXPECT_EQ(root.Ctx().m_nDoubtfulReason, int32_t(SH_FINDFORCEDMATE));

    ScopedScript quiet;  // level 0 passes a quiet move over without a line
    constexpr LoopSettings kLoggedLevel0{0, 0, true, false};
    root.Ctx().m_nDoubtfulReason = 0x40;
    EXPECT_EQ(RunLoop<kLoggedLevel0>(root.Board(), "g1g2"), 0);
    EXPECT_EQ(quiet.log, (std::vector<std::string>{"result 255 7"}));
    EXPECT_EQ(root.Ctx().m_nDoubtfulReason, 0x40) << "the end of the list sets no reason";
}

TEST(FirstMoveLoop, TheProgressEntriesDoNotOutliveTheLoop) {
    Root root(kRookCheck, 7);
    ScopedScript script;
    const uint16_t slot = root.Board().m_shPliesLeft - 1;
    script.node = [&](TChessboard& b, const NodeSettings&) {
        EXPECT_NE(b.m_pSearchContext->m_apPlyMoves[slot], nullptr) << "the replies are shown while searched";
        return uint8_t(1);
    };
    EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1h1"), 1);
    EXPECT_EQ(root.Ctx().m_apPlyMoves[slot], nullptr);
}

// ------------------------------------------------------------ run state from another thread

class RunStateFromAnotherThread : public ::testing::Test {
protected:
    // Starts the loop on a thread of its own; it stops at the gate while the
    // run state holds it.
    void Start(const char* move = "g1h1") {
        m_thread = std::thread([this, move] { m_nResult = RunLoop<kLevel1>(m_root.Board(), move); });
    }
    int Join() {
        m_thread.join();
        return m_nResult;
    }
    // The loop has generated its list, so it stands at the gate (or beyond).
    bool AtTheGate() { return WaitUntil([&] { return m_script.generated.load() > 0; }); }
    FakeProblem& Fake() { return m_root.fake; }

    Root m_root{kRookCheck};
    ScopedScript m_script;
    std::thread m_thread;
    int m_nResult = -1;
};

TEST_F(RunStateFromAnotherThread, APauseHoldsTheMoveAndAStopEndsTheLoop) {
    Fake().m_shRunStateThread = -1;
    Fake().m_byRunState = RUNSTATE_PAUSE;
    Start();
    ASSERT_TRUE(AtTheGate());
    EXPECT_EQ(m_script.nodeCount.load(), 0) << "held before the move is played";
    Fake().m_byRunState = RUNSTATE_STOP;
    EXPECT_EQ(Join(), 0);
    EXPECT_EQ(m_script.nodeCount.load(), 0);
}

TEST_F(RunStateFromAnotherThread, AResumedPauseLetsTheMoveBePlayed) {
    Fake().m_shRunStateThread = 0;
    Fake().m_byRunState = RUNSTATE_PAUSE;
    Start();
    ASSERT_TRUE(AtTheGate());
    EXPECT_EQ(m_script.nodeCount.load(), 0);
    Fake().m_byRunState = RUNSTATE_RUN;
    EXPECT_EQ(Join(), 1);
    EXPECT_EQ(m_script.nodeCount.load(), 2);
}

TEST_F(RunStateFromAnotherThread, ThePauseByteHoldsAtOneAndAbandonsAtTwo) {
    auto& pause = m_root.Ctx().m_byPause;
    pause = 1;
    Start();
    ASSERT_TRUE(AtTheGate());
    EXPECT_EQ(m_script.nodeCount.load(), 0);
    pause = 2;
    EXPECT_EQ(Join(), 0);
}

TEST_F(RunStateFromAnotherThread, AStopForAnotherThreadDoesNotHoldTheLoop) {
    Fake().m_shRunStateThread = 5;
    Fake().m_byRunState = RUNSTATE_STOP;
    Start();
    EXPECT_EQ(Join(), 1);
}

TEST_F(RunStateFromAnotherThread, ARestoreRefusedByAnotherThreadsStopIsRetried) {
    // A reorder request for this thread at the root's level; while it is
    // served, a stop for thread 4 comes in and refuses the restore.
    Fake().m_shReorderLevel = int16_t(m_root.Board().m_shPliesLeft);
    Fake().m_byPrevRunState = RUNSTATE_RUN;
    Fake().m_shPrevRunStateThread = -1;
    Fake().m_shRunStateThread = 0;
    Fake().m_byRunState = RUNSTATE_SKIP;
    std::atomic<bool> stopPosted{false};
    Fake().m_OnReorderRead = [&](FakeProblem& f) {
        if (stopPosted.exchange(true)) return;
        f.m_shRunStateThread = 4;
        f.m_byRunState = RUNSTATE_STOP;
    };
    Start();
    ASSERT_TRUE(WaitUntil([&] { return stopPosted.load(); }));
    EXPECT_EQ(m_script.nodeCount.load(), 0);
    EXPECT_EQ(Fake().m_byRunState.load(), RUNSTATE_STOP) << "the restore is refused meanwhile";
    Fake().m_byRunState = RUNSTATE_RUN;  // the other thread's stop is lowered
    EXPECT_EQ(Join(), 1);
    EXPECT_EQ(Fake().m_shRunStateThread.load(), -1) << "the saved state is back";
}

// While another thread's stop refuses the restore, the retry ends with 0 on
// a stop readdressed to this thread or a pause byte of 2, and plays the move
// once the stop is lowered.
TEST(RunStateWhileRestoring, TheRetryEndsOnAStopForThisThreadOrAnAbandon) {
    struct Case {
        const char* name;
        int16_t stopThread;  // the stop's thread once the test acts; 0 is this thread
        uint8_t stopState;
        uint8_t pause;
        int expected;
    };
    const Case cases[] = {
        {"the other thread's stop is lowered", 4, RUNSTATE_RUN, 0, 1},
        {"the stop now names this thread", 0, RUNSTATE_STOP, 0, 0},
        {"the scheduler abandons the search", 4, RUNSTATE_STOP, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(kRookCheck);
        FakeProblem& fake = root.fake;
        ScopedScript script;
        fake.m_shReorderLevel = int16_t(root.Board().m_shPliesLeft);
        fake.m_byPrevRunState = RUNSTATE_RUN;
        fake.m_shPrevRunStateThread = -1;
        fake.m_shRunStateThread = 0;
        fake.m_byRunState = RUNSTATE_SKIP;
        std::atomic<bool> stopPosted{false};
        fake.m_OnReorderRead = [&](FakeProblem& f) {
            if (stopPosted.exchange(true)) return;
            f.m_shRunStateThread = 4;
            f.m_byRunState = RUNSTATE_STOP;
        };
        int result = -1;
        std::thread loop([&] { result = RunLoop<kLevel1>(root.Board(), "g1h1"); });
        ASSERT_TRUE(WaitUntil([&] { return stopPosted.load(); }));
        root.Ctx().m_byPause = c.pause;
        fake.m_shRunStateThread = c.stopThread;
        fake.m_byRunState = c.stopState;
        loop.join();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(script.nodeCount.load(), c.expected == 1 ? 2 : 0);
    }
}

// ------------------------------------------------------------ skip and reorder requests

struct SkipCase {
    const char* name;
    int levelAboveRoot;  // the request's level minus the root's half-moves left
    uint8_t expected;
    bool cut;
};

TEST(FirstMoveLoopRequests, ASkipAboveTheRootEndsTheLoop) {
    const SkipCase cases[] = {
        {"one level above: the move counts as answered, unproven", 1, 1, true},
        {"two levels above: no mate", 2, 0, false},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterSpy spy;
        Root root(kRookCheck, 11);
        root.fake.m_shReorderLevel = int16_t(root.Board().m_shPliesLeft + c.levelAboveRoot);
        root.fake.m_shRunStateThread = -1;
        root.fake.m_byRunState = RUNSTATE_SKIP;
        ScopedScript script;
        EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1h1"), c.expected);
        EXPECT_TRUE(script.nodes.empty());
        EXPECT_EQ(root.fake.m_byRunState.load(), RUNSTATE_SKIP) << "the request stays for its level";
        EXPECT_EQ(ffm::TakeResultCutBySkip(root.Ctx()), c.cut);
        EXPECT_TRUE(spy.s_entries.empty());
    }
}

TEST(FirstMoveLoopRequests, AReorderAtTheRootMovesTheEntryBefore) {
    struct Case {
        const char* name;
        uint8_t mode;
        std::vector<std::string> published;
    };
    const Case cases[] = {
        {"mode 1 swaps it with the current move", 1, {"g1h1", "a1b1", "g1g8"}},
        {"mode 2 puts it last", 2, {"g1h1", "g1g8", "a1b1"}},
        {"mode 0 skips: the list stays", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(kRookCheck, 7);
        root.fake.m_shReorderLevel = int16_t(root.Board().m_shPliesLeft);
        root.fake.m_byReorderMode = c.mode;
        root.fake.m_byPrevRunState = RUNSTATE_RUN;
        root.fake.m_shPrevRunStateThread = 0;
        root.fake.m_shRunStateThread = 0;
        root.fake.m_byRunState = RUNSTATE_SKIP;
        ScopedScript script;
        std::vector<std::string> published;
        const uint16_t slot = root.Board().m_shPliesLeft;
        script.generate = [](TChessboard&, TMove* list, const TMove& assigned) {
            list[0] = MoveOf("a1b1");
            list[1] = assigned;
            list[2] = MoveOf("g1g8");
            return uint8_t(3);
        };
        script.node = [&](TChessboard& b, const NodeSettings&) {
            const TSearchContext& ctx = *b.m_pSearchContext;
            published.clear();
            for (int i = 0; ctx.m_apPlyMoves[slot] != nullptr && i < ctx.m_aPlyMoveCount[slot]; ++i)
                published.push_back(MoveText(ctx.m_apPlyMoves[slot][i]));
            return uint8_t(1);
        };
        EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1h1"), 1);
        EXPECT_EQ(root.fake.m_byRunState.load(), RUNSTATE_RUN) << "the saved state is back";
        EXPECT_EQ(published, c.published);
        EXPECT_FALSE(ffm::TakeResultCutBySkip(root.Ctx()));
    }
}

// Stands in the table for a worker id that thread 3 (this context) handed
// out below the position, taken from the run's worker record.
constexpr int16_t kWorkerBelow = -7;

// After a reply's search the loop (and the node) withdraws a skip that was
// served below it: only a skip, only one addressed to this thread, all, or
// a worker of this thread's subtree, only one meant for a level below this
// position.
TEST(FirstMoveLoopRequests, OnlyASkipServedBelowIsWithdrawn) {
    struct Case {
        const char* name;
        uint8_t state;
        int16_t thread;  // 3 is this context's worker id
        int levelAbove;  // the request's level minus the position's half-moves left
        bool withdrawn;
    };
    const Case cases[] = {
        {"a skip for all threads, one level below", RUNSTATE_SKIP, -1, -1, true},
        {"a skip for this thread, two levels below", RUNSTATE_SKIP, 3, -2, true},
        {"a skip for another thread", RUNSTATE_SKIP, 4, -1, false},
        {"a skip for a worker of this thread's subtree", RUNSTATE_SKIP, kWorkerBelow, -1, true},
        {"a skip at this position's own level", RUNSTATE_SKIP, -1, 0, false},
        {"a skip for a level above", RUNSTATE_SKIP, -1, 1, false},
        {"a pause", RUNSTATE_PAUSE, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(kRookCheck, 11);
        root.Ctx().m_shWorkerId = 3;
        root.Ctx().m_bResultCutBySkip = false;
        root.fake.m_byPrevRunState = RUNSTATE_RUN;
        root.fake.m_shPrevRunStateThread = 0;
        root.fake.m_shReorderLevel = int16_t(root.Board().m_shPliesLeft + c.levelAbove);
        const int16_t worker = root.fake.AllocateWorkerId(3, uint16_t(root.Board().m_shPliesLeft - 2));
        root.fake.m_shRunStateThread = c.thread == kWorkerBelow ? worker : c.thread;
        root.fake.m_byRunState = c.state;
        ffm::WithdrawServedRequest(root.Board());
        EXPECT_EQ(root.fake.m_byRunState.load(), c.withdrawn ? uint8_t(RUNSTATE_RUN) : c.state);
        EXPECT_EQ(ffm::TakeResultCutBySkip(root.Ctx()), c.withdrawn) << "what the searches below answered proves nothing";
    }
}

TEST(FirstMoveLoopRequests, ARequestServedBelowIsWithdrawnAndProvesNothing) {
    RegisterSpy spy;
    Root root(kRookCheck, 11);
    root.fake.m_byPrevRunState = RUNSTATE_RUN;
    root.fake.m_shPrevRunStateThread = 0;
    ScopedScript script;
    // While the first reply is searched, the user skips at the level below
    // the root; the node below returns 1 for it, as a node does.
    script.node = [&](TChessboard& b, const NodeSettings&) {
        if (script.nodes.size() == 1) {
            root.fake.m_shReorderLevel = int16_t(b.m_shPliesLeft + 1);
            root.fake.m_shRunStateThread = -1;
            root.fake.m_byRunState = RUNSTATE_SKIP;
        }
        return uint8_t(1);
    };
    EXPECT_EQ(RunLoop<kLevel1>(root.Board(), "g1h1"), 1);
    EXPECT_EQ(root.fake.m_byRunState.load(), RUNSTATE_RUN) << "withdrawn after the reply";
    EXPECT_EQ(script.nodes.size(), 2u) << "the next reply follows";
    EXPECT_TRUE(spy.s_entries.empty()) << "a line a skip cut short is not stored";
    EXPECT_TRUE(ffm::TakeResultCutBySkip(root.Ctx()));
}

}  // namespace
