// The window's searches of a shown position without the window: the depth
// set, the grouped solution texts, the mate search from a position (by the
// engine and from the global register), Black's best defence with its
// texts and stops, and the engine's move in a game problem.
#include "gui/window_searches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/run/search_context.h"
#include "platform/clock.h"
#include "platform/temp_folder.h"
#include "problems/problem_file.h"
#include "problems/solving_driver.h"
#include "gui/oracle_register.h"
#include "problems/board_fixture.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"
#include "stores/registers/temporary_register.h"
#include "engine/bookkeeping/make_move.h"

namespace {

std::string Depths(const std::set<uint16_t>& s) {
    std::string out;
    for (uint16_t d : s) out += (out.empty() ? "" : " ") + std::to_string(d);
    return out;
}

TEST(DepthSet, DepthsByHalfMovesLeftSnapshotAndFlags) {
    struct Row {
        uint16_t q;
        int16_t stored;
        bool snapshot;
        uint16_t boardFlags;
        uint32_t heuristics;
        const char* expected;
    } rows[] = {
        {1, -1, false, 0, 0, "1"},
        {3, -1, false, 0, 0, "1 3"},
        {5, -1, false, 0, 0, "1 3 5"},
        {7, 5, false, 0, 0, "1 3 5 7"},
        {9, -1, false, 0, 0, "1 3 5 9"},
        {11, -1, false, 0, 0, "1 3 5 7 11"},
        {13, 3, false, 0, 0, "1 3 5 7 9 13"},
        {15, -1, false, 0, 0, "1 3 5 7 9 11 15"},
        {17, -1, false, 0, 0, "1 3 5 7 9 11 13 17"},
        {17, 15, true, 0, 0, "1 3 5 7 9 11 15 17"},   // a snapshot with a known mate: no 13
        {17, 15, false, 0, 0, "1 3 5 7 9 11 13 15 17"},
        {17, -1, false, 0x4, 0, "1 3 5 7 9 11 17"},   // a constructed position
        {17, -1, false, 0, 0x10, "1 3 5 7 9 11 17"},  // the zugzwang triangles
        {21, 25, false, 0, 0, "1 3 5 7 9 11 13 21"},  // a stored mate longer than Q is no depth
    };
    TChessboard board(false);
    for (const Row& r : rows) {
        board.m_shPliesLeft = r.q;
        board.m_shBoardFlags = r.boardFlags;
        board.m_nHeuristics = r.heuristics;
        EXPECT_EQ(Depths(BuildDepthSet(board, r.stored, r.snapshot)), r.expected) << r.q << " " << r.stored;
    }
}

TEST(DepthSet, TheQueenAndRookPatternKeepsThirteenOut) {
    TBoardFixture f("6k1/8/8/8/8/2Q5/8/K1r5 w");
    f.board.m_shPliesLeft = 17;
    f.board.m_shBoardFlags = 0;
    f.board.m_nHeuristics = 0;
    TSearchContext& ctx = *f.board.m_pSearchContext;
    TZugzwangTrianglePattern& pattern = ctx.m_ZugzwangTriangle;
    pattern.m_aZugzwangTriangle[0] = SquareOf(2, 2);     // c3
    pattern.m_aZugzwangRookSquares[0] = SquareOf(2, 0);  // c1
    std::copy(f.board.m_aBoard, f.board.m_aBoard + 64, pattern.m_aZugzwangBoard);
    EXPECT_EQ(Depths(BuildDepthSet(f.board, -1, false)), "1 3 5 7 9 11 13 17") << "a pattern not set counts for nothing";
    ctx.m_bZugzwangTrianglePatternSet = true;
    EXPECT_EQ(Depths(BuildDepthSet(f.board, -1, false)), "1 3 5 7 9 11 17");
    pattern.m_aZugzwangBoard[63] = WHITE_QUEEN;  // the stored position differs
    EXPECT_EQ(Depths(BuildDepthSet(f.board, -1, false)), "1 3 5 7 9 11 13 17");
}

TEST(DepthSet, GroupedSolutionTexts) {
    EXPECT_EQ(StripMoveSuffix("Qh5-f7x model mate"), "Qh5-f7");
    EXPECT_EQ(StripMoveSuffix("Rd1-d8+"), "Rd1-d8");
    EXPECT_EQ(StripMoveSuffix("Kc6-c7="), "Kc6-c7");
    TSolutionTextMap texts{{3, {"Ra1-a6", "Rh1-h6"}}, {5, {"Kb1-c2"}}};
    EXPECT_EQ(BuildGroupedSolutionText(texts, false), "Ra1-a6, Rh1-h6 (#2)  | Kb1-c2");
    EXPECT_EQ(BuildGroupedSolutionText(texts, true), "Ra1-a6, Rh1-h6 | Kb1-c2");
    RemoveSolutionText(texts, "Rh1-h6+", 3);
    EXPECT_EQ(BuildGroupedSolutionText(texts, false), "Ra1-a6 (#2)  | Kb1-c2");
    // A key found first at 9 half-moves and later at 5 is listed once, at 5.
    TDepthMap depths;
    depths[MoveOf("a1", "a6")] = 9;
    depths[MoveOf("h1", "h6")] = 3;
    depths[MoveOf("a1", "a6")] = 5;
    TMoveList list;
    RebuildSolutionList(list, depths);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(TMove::IsSameMove(list.m_vMoves[0], MoveOf("h1", "h6")));
}

// A problem whose shown position is a fixture board.
struct ShownPosition {
    TChessProblem problem;
    TBoardFixture f;
    ShownPosition(const char* fen, uint16_t plies, uint16_t stipulation) : f(fen) {
        f.board.m_shPliesLeft = f.board.m_shPliesTotal = plies;
        f.board.m_pProblem = &problem;
        AttachSolveRun(f.board);
        problem.m_shPlies = stipulation;
        problem.m_shSearchPlies = stipulation;
    }
    ~ShownPosition() {
        f.board.m_pProblem = nullptr;
        AttachSolveRun(f.board);
    }
};

TEST(CurrentPositionSearch, FindsTheKeyOfAMateInTwo) {
    ShownPosition s("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 3, 3);
    const TRunOutcome out = RunCurrentPositionSearch(s.problem, s.f.board, 1);
    ASSERT_EQ(out.m_vMoves.size(), 1u);
    EXPECT_TRUE(TMove::IsSameMove(out.m_vMoves[0], MoveOf("a1", "a6")));
    EXPECT_EQ(out.m_sStatus.rfind("Ra1-a6 (", 0), 0u) << out.m_sStatus;
    EXPECT_NE(out.m_sStatus.find(" sec.)"), std::string::npos);
    EXPECT_TRUE(out.m_bPlay);
    EXPECT_EQ(s.f.board.m_shPliesLeft, 3) << "the position goes back to its place in the line";
}

// At the last depth, with no special heuristics narrowing the search, every
// key is listed even when one solution is asked for.
TEST(CurrentPositionSearch, TheLastDepthListsEveryKey) {
    ShownPosition s("k7/8/1K6/8/8/8/8/6RR w - - 0 1", 1, 1);
    const TRunOutcome out = RunCurrentPositionSearch(s.problem, s.f.board, 1);
    ASSERT_EQ(out.m_vMoves.size(), 2u) << out.m_sStatus;
    EXPECT_NE(out.m_sStatus.find("Rg1-g8"), std::string::npos) << out.m_sStatus;
    EXPECT_NE(out.m_sStatus.find("Rh1-h8"), std::string::npos) << out.m_sStatus;
}

// The time shown leaves out what the heuristics dialog took during the run.
TEST(CurrentPositionSearch, TimeLeavesOutTheHeuristicsDialog) {
    struct Row {
        uint64_t runMs, dialogMs;
        const char* time;
    } rows[] = {{1500, 1000, " (0.500 sec.)"}, {14340, 2000, " (12.34 sec.)"}, {1500, 0, " (1.50 sec.)"}};
    for (const Row& r : rows) {
        platform::ManualClock clock(1000);
        ShownPosition s("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 3, 3);
        int calls = 0;
        // Read at the start and at the end: the run's time passes between.
        const auto dialog = [&]() -> uint64_t {
            if (calls++ == 0) {
                clock.Advance(r.runMs);
                return 5000;
            }
            return 5000 + r.dialogMs;
        };
        const TRunOutcome out = RunCurrentPositionSearch(s.problem, s.f.board, 1, dialog);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(out.m_nElapsedMs, r.runMs - r.dialogMs);
        EXPECT_EQ(out.m_sStatus, std::string("Ra1-a6") + r.time) << out.m_sStatus;
    }
}

// Without a key the box says so, and names a pass without heuristics that
// the user switched off in the heuristics dialog of the run.
int g_nPromptsForPass2 = 0;
int SwitchPass2Off(TChessboard* root, uint8_t, void*) {
    ++g_nPromptsForPass2;
    root->m_pSearchContext->m_bRunPass2 = false;
    return 1;
}

TEST(CurrentPositionSearch, NoSolutionGivesTheBox) {
    const std::pair<bool, const char*> cases[] = {
        {false, "No solution found"},
        {true, "No solution found ( NOTE: Pass without heuristics is currently switched off (see heuristics selection "
               "dialog box))"},
    };
    for (const auto& [dialog, box] : cases) {
        SCOPED_TRACE(dialog ? "pass 2 switched off" : "no dialog");
        ShownPosition s("8/8/8/4k3/8/8/8/K6R w - - 0 1", 3, 3);  // far from a mate in two
        g_nPromptsForPass2 = 0;
        if (dialog) {
            s.problem.m_pfnHeuristicsPrompt = &SwitchPass2Off;
            HeuristicsDialogFirst = true;
        }
        const TRunOutcome out = RunCurrentPositionSearch(s.problem, s.f.board, 1);
        HeuristicsDialogFirst = false;
        EXPECT_EQ(g_nPromptsForPass2 > 0, dialog);
        EXPECT_TRUE(out.m_vMoves.empty());
        EXPECT_EQ(out.m_sBox, box);
        EXPECT_FALSE(out.m_bPlay);
    }
}

// The heuristics dialog asked for by the user reaches every depth of the
// search (each later depth takes the choice of the first), not only the
// first one; without the request no depth asks.
int g_nHeuristicsPrompts = 0;
int CountHeuristicsPrompt(TChessboard*, uint8_t, void*) {
    ++g_nHeuristicsPrompts;
    return 1;
}

TEST(CurrentPositionSearch, TheAskedDialogReachesEveryDepth) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        ShownPosition s("8/8/8/4k3/8/8/8/K6R w - - 0 1", 5, 5);  // no mate in three: every depth runs
        g_nHeuristicsPrompts = 0;
        s.problem.m_pfnHeuristicsPrompt = &CountHeuristicsPrompt;
        HeuristicsDialogFirst = asked;
        const TRunOutcome out = RunCurrentPositionSearch(s.problem, s.f.board, 1);
        HeuristicsDialogFirst = false;
        EXPECT_TRUE(out.m_vMoves.empty());
        if (asked) {
            EXPECT_GE(g_nHeuristicsPrompts, 2) << "the depths after the first ask too";
        } else {
            EXPECT_EQ(g_nHeuristicsPrompts, 0);
        }
    }
}

TEST(CurrentPositionSearch, ReadFromTheGlobalRegister) {
    OracleRegister registers;
    ShownPosition s("k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, 3);
    const TRunOutcome out = RunCurrentPositionSearch(s.problem, s.f.board, 1);
    ASSERT_FALSE(out.m_vMoves.empty());
    EXPECT_TRUE(TMove::IsSameMove(out.m_vMoves[0], MoveOf("h1", "h8"))) << "the shortest mate first";
    EXPECT_EQ(out.m_sStatus.rfind("Rh1-h8x", 0), 0u) << out.m_sStatus;
    EXPECT_NE(out.m_sStatus.find(" | "), std::string::npos) << "the mates in two follow as a group";
    EXPECT_NE(out.m_sStatus.find(" (from register)"), std::string::npos) << out.m_sStatus;
    EXPECT_EQ(registers.m_nUses, 0);
}

// Black: Kh8, h7, b5; White: Kf7, h5, Ra1. b5-b4 allows Ra8 mate, h7-h6
// refutes the mate in one.
const char* const kRefutable = "7k/5K1p/8/1p5P/8/8/8/R7 b - - 0 1";

TEST(BestDefence, TheOnlyReplyTexts) {
    ShownPosition only("7k/5K2/8/8/8/8/8/6R1 b - - 0 1", 4, 5);
    TRunOutcome out = RunBlackDefence(only.problem, only.f.board, true, false, 1, {});
    EXPECT_EQ(out.m_sStatus, "The only reply: Kh8-h7");
    ASSERT_EQ(out.m_vMoves.size(), 1u);
    EXPECT_TRUE(out.m_bPlay);

    ShownPosition shortMate(kRefutable, 2, 3);
    out = RunBlackDefence(shortMate.problem, shortMate.f.board, true, false, 1, {});
    EXPECT_EQ(out.m_sStatus, "The only reply that prevents short mate: h7-h6");
}

// The only-reply texts: with one reply, or one that escapes the short
// mates, the quick answer needs no search; the "not a defence" forms come
// from a mate the problem's register holds after the reply, or from the
// search that Solve-all runs when it holds none.
TEST(BestDefence, OnlyReplyTextsByRegisterAndMode) {
    struct Row {
        const char* fen;
        const char* from;
        const char* to;
        bool quick, stored;
        const char* status;
    } rows[] = {
        {"7k/5K2/8/8/8/8/8/6R1 b - - 0 1", "h8", "h7", true, false, "The only reply: Kh8-h7"},
        {"7k/5K2/8/8/8/8/8/6R1 b - - 0 1", "h8", "h7", true, true, "The only reply (not a defence against mate) : Kh8-h7"},
        {"7k/5K2/8/8/8/8/8/6R1 b - - 0 1", "h8", "h7", false, false, "The only reply (not a defence against mate) : Kh8-h7"},
        {"7k/5K2/8/8/8/8/8/6R1 b - - 0 1", "h8", "h7", false, true, "The only reply (not a defence against mate) : Kh8-h7"},
        // b5-b4 allows Ra8 mate at once; after h7-h6, Kg6 mates in two.
        {kRefutable, "h7", "h6", true, false, "The only reply that prevents short mate: h7-h6"},
        {kRefutable, "h7", "h6", false, false,
         "The only reply that prevents short mate (not a defence against mate) : h7-h6"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.status) + (r.stored ? " stored" : "") + (r.quick ? " quick" : " all"));
        ShownPosition s(r.fen, 4, 5);
        s.problem.TemporaryRegister().SetBucketCount(0x4000, false);
        if (r.stored) {
            TChessboard* slot = PrepareChild(s.f.board);
            TMove m = MoveOf(r.from, r.to);
            ASSERT_EQ(MakeBlackMove(*slot, m, false), MOVE_MADE);
            s.problem.TemporaryRegister().InsertSquares(3, slot->m_aBoard, true, 1, false);
        }
        const TRunOutcome out = RunBlackDefence(s.problem, s.f.board, r.quick, false, 1, {});
        EXPECT_EQ(out.m_sStatus, r.status);
        ASSERT_EQ(out.m_vMoves.size(), 1u);
        EXPECT_TRUE(TMove::IsSameMove(out.m_vMoves[0], MoveOf(r.from, r.to)));
        EXPECT_TRUE(out.m_bPlay);
        EXPECT_EQ(s.problem.m_shSearchPlies, 5) << "the plies copy is put back";
    }
}

// The texts when more than one reply is legal: a refutation, or every reply
// mated (the presented defence then comes from the register's elimination or
// from the global register); with every reply wanted, the global register's
// other replies follow as equivalent moves.
TEST(BestDefence, DefenceTextsAndEquivalentMoves) {
    // Both Kh8-h7 and a6-a5 are mated by Rh1.
    const char* const kBothMated = "7k/5K2/p7/8/8/8/8/6R1 b - - 0 1";
    // Against Ra8 the h-pawn frees h7 and four knight moves block the a-file
    // or guard the eighth rank.
    const char* const kKnightDefends = "7k/5K1p/8/1n6/8/8/8/R7 b - - 0 1";
    struct Row {
        const char* fen;
        bool quick, global;
        const char* status;
    } rows[] = {
        {kRefutable, false, false, "Mate in the requested stipulation was refuted with: h7-h6"},
        {kBothMated, false, false, "Not found any defence against mate. The best looks: Kh8-h7"},
        {kBothMated, true, false, "Not found any defence against mate. The best looks: Kh8-h7"},
        // The global register chooses the longest mate (the last reply of
        // the longest length) and lists no mated reply as equivalent.
        {kBothMated, false, true, "Not found any defence against mate. The best looks: a6-a5"},
        {kBothMated, true, true, "Not found any defence against mate. The best looks: a6-a5"},
        {kRefutable, false, true, "Mate in the requested stipulation was refuted with: h7-h6"},
        {kKnightDefends, false, true,
         "Mate in the requested stipulation was refuted with: h7-h5\n"
         "Equivalent moves: Nb5-a3, Nb5-a7, Nb5-c7, Nb5-d6, h7-h6"},
        {kKnightDefends, true, true, "Mate in the requested stipulation was refuted with: h7-h5"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + (r.global ? " global" : "") + (r.quick ? " quick" : " all"));
        std::unique_ptr<OracleRegister> registers;
        if (r.global) registers = std::make_unique<OracleRegister>();
        ShownPosition s(r.fen, 2, 3);
        const TRunOutcome out = RunBlackDefence(s.problem, s.f.board, r.quick, false, 1, {});
        EXPECT_EQ(out.m_sStatus, r.status);
        EXPECT_TRUE(out.m_bPlay);
        EXPECT_EQ(out.m_vMoves.size(), 1u);
    }
}

// The best-looking defences as equivalent moves: each move once, the ones
// whose only solution is the threat behind a bar.
TEST(BestDefence, EquivalentDefencesListedOnceWithTheThreatBehindABar) {
    const TDefenceRecord a{MoveOf("h7", "h6"), "h7-h6", false}, b{MoveOf("h7", "h5"), "h7-h5", false},
        c{MoveOf("b5", "b4"), "b5-b4", true}, d{MoveOf("g7", "g6"), "g7-g6", true};
    struct Row {
        std::vector<TDefenceRecord> records;
        size_t unflagged;
        const char* text;
    } rows[] = {
        {{a}, 1, ""},
        {{a, b}, 2, "\nEquivalent moves: h7-h5"},
        {{a, b, a, b}, 2, "\nEquivalent moves: h7-h5"},  // a later pass found them again
        {{a, b, c, d}, 2, "\nEquivalent moves: h7-h5 | b5-b4, g7-g6"},
        {{a, c, d}, 1, "\nEquivalent moves: b5-b4, g7-g6"},  // the bar would stand first: none
        {{a, a, c}, 1, "\nEquivalent moves: b5-b4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        size_t unflagged = 99;
        const std::vector<TMoveText> listed = ListEquivalentDefences(r.records, unflagged);
        EXPECT_EQ(unflagged, r.unflagged);
        EXPECT_EQ(EquivalentMovesText(listed, unflagged, 1), r.text);
    }
}

// The defence shown stands first, in the moves and among the equivalent
// ones, and no move is named twice.
TEST(BestDefence, TheShownDefenceStandsFirstOnce) {
    const TMove a = MoveOf("f3", "g2"), b = MoveOf("f3", "g3"), c = MoveOf("f3", "e3");
    const auto texts = [](const std::vector<TMove>& moves) {
        std::string out;
        for (const TMove& m : moves) out += (out.empty() ? "" : " ") + std::to_string(m.m_byFrom) + "-" + std::to_string(m.m_byTo);
        return out;
    };
    struct Row {
        const char* name;
        std::vector<TMove> moves, equivalent;
        TMove defence;
        std::vector<TMove> movesAfter, equivalentAfter;
    } rows[] = {
        {"a register's first defence, another one presented", {a, b}, {a, b}, b, {b}, {b, a}},
        {"already first", {b, c}, {b, a, c}, b, {b, c}, {b, a, c}},
        {"a refutation found later presented", {a, c, b}, {a, c, b}, b, {b, c}, {b, a, c}},
        {"not among the equivalent ones", {a}, {a, c}, b, {b}, {a, c}},
        {"no refutation listed", {}, {}, b, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<TMove> moves = r.moves;
        std::vector<TMoveText> equivalent;
        for (const TMove& m : r.equivalent) equivalent.push_back({m, ""});
        ShowDefenceFirst(moves, equivalent, r.defence);
        EXPECT_EQ(texts(moves), texts(r.movesAfter));
        std::vector<TMove> listed;
        for (const TMoveText& e : equivalent) listed.push_back(e.m_Move);
        EXPECT_EQ(texts(listed), texts(r.equivalentAfter));
    }
}

// Every reply mated: the search leaves each reply's positions in the
// problem's result map, which the choice among best-looking defences reads.
TEST(BestDefence, TheSearchLeavesEachMatedReplysPositions) {
    ShownPosition s("7k/5K2/p7/8/8/8/8/6R1 b - - 0 1", 2, 3);
    const TRunOutcome out = RunBlackDefence(s.problem, s.f.board, false, false, 1, {});
    const auto results = s.problem.MoveResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.count(MoveOf("h8", "h7").AsUInt32()), 1u);
    EXPECT_EQ(results.count(MoveOf("a6", "a5").AsUInt32()), 1u);
    ASSERT_EQ(out.m_vMoves.size(), 1u);
}

TEST(BestDefence, ARefutationFound) {
    ShownPosition s(kRefutable, 2, 3);
    const TRunOutcome out = RunBlackDefence(s.problem, s.f.board, false, false, 1, {});
    EXPECT_EQ(out.m_sStatus, "Mate in the requested stipulation was refuted with: h7-h6");
    ASSERT_EQ(out.m_vMoves.size(), 1u);
    EXPECT_TRUE(TMove::IsSameMove(out.m_vMoves[0], MoveOf("h7", "h6")));
    EXPECT_FALSE(s.problem.m_bRefutationsMode) << "put back at the end";
}

TChessProblem* g_pStopAfterRefutation = nullptr;
void StopAfterRefutation(uint32_t, const char*, uint32_t, const std::wstring&) { g_pStopAfterRefutation->StopAllThreads(); }

TEST(BestDefence, StoppedWithAndWithoutRefutations) {
    ShownPosition before(kRefutable, 2, 3);
    before.problem.StopAllThreads();
    TRunOutcome out = RunBlackDefence(before.problem, before.f.board, false, false, 1, {});
    EXPECT_EQ(out.m_sStatus, "Analysis stopped by user");
    EXPECT_TRUE(out.m_vMoves.empty());
    EXPECT_FALSE(out.m_bPlay);
    EXPECT_EQ(before.problem.GetRunState(), RUN_STATE_RUNNING) << "nothing reported: the stop is not kept";

    ShownPosition after(kRefutable, 2, 3);
    g_pStopAfterRefutation = &after.problem;
    after.problem.m_pfnRefutationFound = &StopAfterRefutation;
    out = RunBlackDefence(after.problem, after.f.board, false, false, 1, {});
    EXPECT_EQ(out.m_sStatus, "Mate in the requested stipulation was refuted with: h7-h6 (stopped by user)");
    EXPECT_TRUE(out.m_bPlay);
    EXPECT_NE(after.problem.GetRunState(), RUN_STATE_RUNNING) << "the stop stays with the refutations reported";
}

TEST(BestDefence, NoHalfMoveLeftEndsQuietly) {
    ShownPosition s(kRefutable, 0, 3);
    const TRunOutcome out = RunBlackDefence(s.problem, s.f.board, true, false, 1, {});
    EXPECT_TRUE(out.m_sStatus.empty());
    EXPECT_TRUE(out.m_sBox.empty());
    EXPECT_FALSE(out.m_bPlay);
}

TEST(GameMove, TheEngineAnswers) {
    TBoardFixture f("3r2k1/8/8/8/8/8/8/3Q2K1 w - - 0 1");
    f.board.m_shPliesLeft = f.board.m_shPliesTotal = 255;
    const TRunOutcome out = RunGameMove(f.board);
    ASSERT_TRUE(out.m_bPlay);
    EXPECT_EQ(out.m_sStatus, "Qd1:d8");
}

// ------------------------------------------------------------ the regression's main-variant check

// After 1.Bg1-h2 Black has a5-a4 only (f3, h7 and the king are blocked), and
// 2.Bh2-e5 is White's only mate.
const char* const kForcedLine = "7k/5K1p/7P/p7/8/5p2/5P2/6B1 w - - 0 1";

TEST(MainVariantCheck, TheFirstDifferenceIsLogged) {
    struct Row {
        const char* options;
        const char* variant;
        const char* log;
    } rows[] = {
        {"GUICHECK GUICHECKMOVES 2", "Bg1-h2 a5-a4 Bh2-e5", ""},
        {"GUICHECK GUICHECKMOVES 2", "Bg1-h2 h7-h5 Bh2-d6",
         "Failed: Error in best defence:\n\nexpected h7-h5\nfound a5-a4\n"},
        {"GUICHECK GUICHECKMOVES 2", "Bg1-h2 a5-a4 Bh2-d6", "Failed: Error in auxMate:\n\nexpected Bh2-d6\nfound Bh2-e5\n"},
        {"GUICHECKBESTDEFENCE GUICHECKMOVES 2", "Bg1-h2 a5-a4 Bh2-d6", ""},  // White's moves are not checked
        {"GUICHECK GUICHECKMOVES 1", "Bg1-h2 a5-a4 Bh2-d6", ""},             // one move: Black's reply only
        {"GUICHECKMOVES 2", "Bg1-h2 h7-h5 Bh2-d6", ""},                      // no check asked
    };
    platform_test::TempFolder dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const Row& r : rows) {
        std::filesystem::remove("RegressionTest.log");
        TProblemCollection c;
        const std::string text = std::string("UTF-8\n1 #2 ") + r.options + "\n//!VARIANTS\n//!{Main variant}" + r.variant +
                                 "\n//!ENDVARIANTS\n{Forced}\n" + kForcedLine + "\n";
        for (const auto& e : ReadProblemFileText(text, c)) ADD_FAILURE() << e.Text();
        TChessProblem& p = c.m_mapProblems.at(1);
        CheckMainVariantInRegression(p, 0, {MoveOf("g1", "h2")}, 1, [] { return true; });
        std::ifstream in("RegressionTest.log");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), r.log) << r.options << " / " << r.variant;
    }
    std::filesystem::current_path(previous);
}

// ------------------------------------------------------------ settings text

// Each line of the running analysis's settings follows its own fields.
TEST(AnalysisSettings, EachLineFollowsItsFields) {
    struct Case {
        const char* name;
        std::function<void(TChessProblem&)> set;
        const char* line;  // a line the text must hold
        const char* absent;  // a part it must not hold (null: none)
    };
    const Case cases[] = {
        {"single solution", [](TChessProblem& p) { p.m_bySearchMode = 1; }, "* Search for single solution\n", "all solutions"},
        {"all", [](TChessProblem& p) { p.m_bySearchMode = 2; }, "* Search for all solutions\n", nullptr},
        {"dual", [](TChessProblem& p) { p.m_bySearchMode = 2; p.m_nOptions = OPT_STOPONDUAL | OPT_STOPON3SOL; },
         "* Search for no more than 2 solutions\n", nullptr},
        {"three", [](TChessProblem& p) { p.m_bySearchMode = 2; p.m_nOptions = OPT_STOPON3SOL | OPT_STOPON4SOL; },
         "* Search for no more than 3 solutions\n", nullptr},
        {"four", [](TChessProblem& p) { p.m_bySearchMode = 2; p.m_nOptions = OPT_STOPON4SOL; },
         "* Search for no more than 4 solutions\n", nullptr},
        {"hybrid first phase", [](TChessProblem& p) { p.m_byHybridPhase = 1; },
         "  - now running the first (heuristical) phase of hybrid brute force (no solution found yet)\n",
         "Search for single"},
        {"hybrid second phase", [](TChessProblem& p) { p.m_byHybridPhase = 2; },
         "  - now running the second (brute force) phase", nullptr},
        {"safe mode", [](TChessProblem& p) { p.m_bSafeMode = true; },
         "* Safe mode is on (implicit quick mode heuristics is off)\n", "Quick mode"},
        {"quick mode", [](TChessProblem& p) { p.m_bSafeMode = false; }, "* Quick mode implicit heuristics is on", nullptr},
        {"short-mate depth", [](TChessProblem& p) { p.m_shLookForQuickerMateDepth = 8; },
         "* Custom depth of search for short mate: #5\n", nullptr},
        {"default short-mate depth", [](TChessProblem& p) { p.m_shLookForQuickerMateDepth = 0; },
         "* Default depth of search for short mate", nullptr},
        {"threads forced", [](TChessProblem& p) { p.m_byThreadCount = 4; p.m_byEngineThreads = 8; },
         "* Threads = 4 (but forced by engine to 8)\n", nullptr},
        {"threads as chosen", [](TChessProblem& p) { p.m_byThreadCount = 8; p.m_byEngineThreads = 8; },
         "* Threads = 8\n", "forced"},
        {"effective threads", [](TChessProblem& p) { p.m_byThreadCount = 4; p.m_byEngineThreads = 8; p.m_byThreadLevels = 2; },
         "* Effective number of main threads = 32\n", nullptr},
        {"effective threads in brute force",
         [](TChessProblem& p) { p.m_byThreadCount = 4; p.m_byEngineThreads = 8; p.m_byThreadLevels = 3; p.m_bBruteForcePhase = true; },
         "* Effective number of main threads = 32\n", nullptr},
        {"one level", [](TChessProblem& p) { p.m_byThreadLevels = 1; }, "* Multithreading levels = 1\n", "Effective"},
        {"scheduler", [](TChessProblem& p) { p.m_byThreadLevels = 2; p.m_byRunSchedulerLevels = 3; p.m_bRunCustomScheduler = true; },
         "* Scheduler is on: moves from 3 to 5 are 'juggled' by scheduler\n* Custom scheduler is on\n", nullptr},
        {"plain scheduler", [](TChessProblem& p) { p.m_byRunSchedulerLevels = 1; p.m_bRunCustomScheduler = false; },
         "* Custom scheduler is off\n", nullptr},
        {"no scheduler", [](TChessProblem& p) { p.m_byRunSchedulerLevels = 0; }, "* Scheduler is off\n", "Custom"},
        {"heuristics", [](TChessProblem& p) { p.m_sInitialHeuristics = "KeepKingOnEdge"; },
         "* Initial set of heuristics: KeepKingOnEdge", nullptr},
        {"no heuristics", [](TChessProblem& p) { p.m_sInitialHeuristics.clear(); }, "* Initial set of heuristics: none", nullptr},
    };
    for (const Case& c : cases) {
        TChessProblem p;
        p.m_byThreadCount = 1;
        p.m_byEngineThreads = 1;
        p.m_byThreadLevels = 1;
        c.set(p);
        const std::string text = AnalysisSettingsText(p);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.name << "\n" << text;
        if (c.absent != nullptr) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << c.name << "\n" << text;
        }
    }
}

}  // namespace
