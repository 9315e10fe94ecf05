// The single-queen mate search: its move orderings, its black node, the
// pawn lock and the driver that reports the mating first moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/brute_mate.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/mate/single_queen_search.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/fake_problem_access.h"
#include "engine/support/board_cases.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The second argument of ParseFullDescription is true for a White move, so this helper suits
// White's moves only; Black's replies in these tests come from the generator or from Play.
TMove M(const char* text) {
    TMove m{};
    m.ParseFullDescription(text, true);
    return m;
}

TEST(SingleQueenOrdering, WithoutAQueen) {
    TestBoard bare("k7/8/8/8/8/8/8/K6R w");
    TMove moves[2] = {M("Rh1-h2"), M("Rh1-g1")};
    // The value 55 is a marker: without a queen and without a pawn move the ordering has to leave
    // both the order and this score alone, so any scoring pass would show.
    moves[0].m_chScore = moves[1].m_chScore = 55;
    EXPECT_FALSE(OrderSingleQueenWhiteMoves(bare.board, 2, moves, NO_SQUARE));
    EXPECT_EQ(MoveOrder(moves, 2), "h1-h2 h1-g1");  // untouched, scores too
    EXPECT_EQ(moves[0].m_chScore, 55);
    TestBoard pawns("k7/8/8/8/8/8/4P3/K6R w");
    TMove list[3] = {M("Rh1-h2"), M("e2-e4"), M("e2-e3")};
    // The answer is false here although the list does get sorted, so the return value alone does
    // not tell whether an ordering took place.
    EXPECT_FALSE(OrderSingleQueenWhiteMoves(pawns.board, 3, list, NO_SQUARE));
    EXPECT_EQ(MoveOrder(list, 3), "e2-e4 e2-e3 h1-h2");  // 0, 1, 32
}

TEST(SingleQueenOrdering, TowardTheCorner) {
    // No target: the open corner nearest the black king is a1 (a8 is Black's).
    TestBoard t("k7/8/2K5/8/3Q4/8/8/8 w");
    t.board.m_pSearchContext->m_chSingleQueenMode = 1;
    TMove moves[4] = {M("Kc6-b7"), M("Qd4-a7"), M("Qd4-d1"), M("Qd4-b6")};
    EXPECT_FALSE(OrderSingleQueenWhiteMoves(t.board, 4, moves, NO_SQUARE));
    EXPECT_EQ(MoveOrder(moves, 4), "d4-b6 d4-d1 d4-a7 c6-b7");
    // The scores are listed in sorted order. Kc6-b7 would stand next to the black king and gets
    // 127, the mark of a refused move. Qd4-a7 puts the queen beside the king on a square Kc6 does
    // not guard, so it can be taken and gets 126, behind every other playable move in the list.
    const int8_t scores[4] = {-128, 8, 126, 127};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(moves[i].m_chScore, scores[i]) << i;
}

TEST(SingleQueenOrdering, TowardTheTarget) {
    // Target c3, king d4: the square behind the king is e5.
    const struct {
        const char* name;
        const char* fen;
        const char* order;
        int8_t behindScore;
    } cases[] = {
        {"e5 uncovered scores 30", "8/8/8/7Q/3k4/8/8/7K w", "h5-h8 h5-e5", 30},
        {"e5 covered by a knight scores 0 and comes first", "8/8/8/7Q/2Nk4/8/8/7K w", "h5-e5 h5-h8", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        t.board.m_pSearchContext->m_chSingleQueenMode = 0;
        // Qh5-e5 is handed in first, so the uncovered case has to swap the two moves while the
        // knight case has to keep them as they are.
        TMove moves[2] = {M("Qh5-e5"), M("Qh5-h8")};
        EXPECT_FALSE(OrderSingleQueenWhiteMoves(t.board, 2, moves, Sq("c3"))) << c.name;
        EXPECT_EQ(MoveOrder(moves, 2), c.order) << c.name;
        // The sort may have moved Qh5-e5 to either place, so it is looked up by its to-square
        // before its score is compared.
        const TMove& behind = moves[0].m_byTo == Sq("e5") ? moves[0] : moves[1];
        EXPECT_EQ(behind.m_chScore, c.behindScore) << c.name;
    }
    // The king on the target with a mate in one: true, the list untouched.
    TestBoard mate("k7/8/1K6/8/8/8/8/7Q w");
    mate.board.m_pSearchContext->m_chSingleQueenMode = 0;
    TMove moves[2] = {M("Qh1-h2"), M("Qh1-g1")};
    // Neither listed move mates, while Qh1-h8 would, so the true answer cannot come from scoring
    // the list itself.
    EXPECT_TRUE(OrderSingleQueenWhiteMoves(mate.board, 2, moves, Sq("a8")));
    EXPECT_EQ(MoveOrder(moves, 2), "h1-h2 h1-g1");
}

// Sets the mode before ordering and returns only the verdict: the number of replies kept, or -1
// when the node is given up. The ordered list is local and lost, so a test that needs the order
// has to repeat these steps itself.
int32_t OrderReplies(TChessboard& b, int8_t mode, uint8_t target) {
    b.m_pSearchContext->m_chSingleQueenMode = mode;
    TMove replies[64];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    return OrderSingleQueenBlackReplies(b, n, replies, target);
}

TEST(SingleQueenOrdering, BlackReplies) {
    const struct {
        const char* name;
        const char* fen;
        int8_t mode;
        // The 4 of the mode 1 pawn case is Ka8-b8, Ka8-b7, a7-a6 and a7-a5. The generator also
        // lists king moves into check, which is why a7 can be refused in the first case.
        int32_t expected;
    } cases[] = {
        {"king moves only: a7 is refused", "k7/8/8/8/8/8/8/K5Q1 b", 0, 2},
        {"a rook reply gives up, mode 0", "kr6/8/8/8/8/8/8/K5Q1 b", 0, -1},
        {"a rook reply gives up, mode 1", "kr6/8/8/8/8/8/8/K5Q1 b", 1, -1},
        {"a pawn reply gives up in mode 0", "k7/p7/8/8/8/8/8/K5Q1 b", 0, -1},
        {"a pawn reply counts in mode 1", "k7/p7/8/8/8/8/8/K5Q1 b", 1, 4},
        {"no queen and no pawn", "k7/8/8/8/8/8/8/K5R1 b", 1, -1},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(OrderReplies(t.board, c.mode, Sq("h1")), c.expected) << c.name;
    }
    // Refused replies (score 255) sort last, the furthest from the target first.
    TestBoard t("k7/8/8/8/8/8/8/K5Q1 b");
    t.board.m_pSearchContext->m_chSingleQueenMode = 0;
    TMove replies[64];
    const uint8_t n = GenerateBlackMoveList(t.board, replies);
    ASSERT_EQ(OrderSingleQueenBlackReplies(t.board, n, replies, Sq("h1")), 2);
    // The count is 2, yet three entries are read, because the refused a8-a7 stays in the array
    // behind the kept ones. Seen from h1, b8 and b7 are equally many files away, but b8 is seven
    // ranks off and b7 six, so b8 leads.
    EXPECT_EQ(MoveOrder(replies, 3), "a8-b8 a8-b7 a8-a7");
}

TEST(SingleQueenOrdering, RepetitionGivesTheNodeUp) {
    TestBoard t("k7/8/8/8/8/8/8/K5Q1 w");
    // Each Play call returns the board after the move, and the next move is played on that board,
    // so the line's history stays available to the repetition test.
    TChessboard* p = Play(t.board, "Qg1-g2");
    ASSERT_NE(p, nullptr);
    p = Play(*p, "Ka8-b8");
    ASSERT_NE(p, nullptr);
    p = Play(*p, "Qg2-g1");
    ASSERT_NE(p, nullptr);
    // Kb8-a8 would bring back the start position.
    EXPECT_EQ(OrderReplies(*p, 0, Sq("h1")), -1);
    // The same squares and side to move, but with no moves played before. A positive count here
    // shows that the -1 above comes from the history and not from the position.
    TestBoard fresh("1k6/8/8/8/8/8/8/K5Q1 b");
    EXPECT_GT(OrderReplies(fresh.board, 0, Sq("h1")), 0);
}

TEST(SingleQueenSearch, BlackNode) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        int8_t expected;
    } cases[] = {
        {"mated: 1", "k7/1Q6/1K6/8/8/8/8/8 b", 2, 1},
        {"stalemated: 0", "k7/2Q5/1K6/8/8/8/8/8 b", 2, 0},
        // The target h1 is out of the king's reach in one move.
        {"out of reach", "k7/8/8/8/8/8/8/K5Q1 b", 4, -1},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, c.plies);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_chSingleQueenMode = 0;
        // The targets are packed one per byte, the lowest byte first, and 0xFF marks a free byte.
        // This word therefore holds the single target h1.
        ctx.m_nSingleQueenMateSquares = 0xFFFFFF00u | Sq("h1");
        EXPECT_EQ(SearchSingleQueenBlackReplies(t.board, 0), c.expected) << c.name;
    }
    // Fewer than 4 half-moves: every generated reply, rook moves included.
    TestBoard rook("kr6/8/8/8/8/8/8/K5Q1 b", 2);
    TSearchContext& ctx = *rook.board.m_pSearchContext;
    ctx.m_chSingleQueenMode = 1;
    TMove all[64];
    const uint8_t generated = GenerateBlackMoveList(rook.board, all);
    SearchSingleQueenBlackReplies(rook.board, 0);
    // The search's result is ignored; only the move count stored for this depth matters. The
    // ordering gives up on this same position in mode 1 because of the rook, so a full count shows
    // that its filter was not applied.
    EXPECT_EQ(ctx.m_aPlyMoveCount[rook.board.m_shPliesLeft], generated);
}

TEST(SingleQueenSearch, BlackPawnsLocked) {
    // A pawn counts as unlocked as soon as it can step or capture: the d6 pawn stopped by d5 is
    // free again when a white pawn on e5 can be taken. With no black pawns the answer is true.
    const BoardCase cases[] = {
        {"no black pawns", "k7/8/8/8/8/8/8/K5Q1 w", true},
        {"a seventh-rank pawn with an empty square below", "k7/p7/8/8/8/8/8/K5Q1 w", false},
        {"blocked, a white knight diagonally below", "k7/8/3p4/3P1N2/8/8/8/K5Q1 w", true},
        {"blocked, a white pawn diagonally below", "k7/8/3p4/3PP3/8/8/8/K5Q1 w", false},
        {"blocked on the second rank", "k7/8/8/8/8/8/3p4/K2N2Q1 w", true},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return AreBlackPawnsLocked(b); });
}

// The solution callback is a plain function pointer without a context argument, so the reports
// have to go through a global, which a test must clear before it runs the driver.
std::vector<std::string> g_reported;
void RecordSolution(uint32_t move, const char* text, uint32_t id, const std::wstring& description) {
    // The fields are joined as text/to-square/id/description, the to-square as a number. Copying
    // the wide description character by character suits plain ASCII such as "fake" only.
    g_reported.push_back(std::string(text) + "/" + std::to_string(TMove::FromUInt32(move).m_byTo) + "/" +
                         std::to_string(id) + "/" + std::string(description.begin(), description.end()));
}

TEST(SingleQueenSearch, DriverReportsTheMatingFirstMoves) {
    // Mate in two with the queen alone; the king is mated on a8 or b8.
    FakeProblemRecord problem;
    problem.m_bySolutionMode = 2;
    problem.m_bStopRelaxOnFirstSolution = true;
    problem.m_pfnSolutionFound = &RecordSolution;
    problem.m_nId = 42;
    problem.m_wsDescription = L"fake";
    // Three half-moves are White, Black, White: just enough for a mate in two.
    TestBoard t("k7/8/1K6/8/8/8/8/6Q1 w", 3);
    t.board.m_pProblem = problem.AsProblem();
    TSearchContext& ctx = *t.board.m_pSearchContext;
    ctx.m_chSingleQueenMode = 0;
    // With a8 = 56 = 0x38 and b8 = 57 = 0x39 the word becomes 0xFFFF3938: a8 is the first target,
    // b8 the second, and the two upper bytes are free.
    ctx.m_nSingleQueenMateSquares = 0xFFFF0000u | (uint32_t(Sq("b8")) << 8) | Sq("a8");
    t.board.m_nHeuristics = SH_SINGLEQUEENMATE | SH_KEEPKINGONTHEEDGE;
    g_reported.clear();
    TMoveList found;
    found.m_bUnique = true;
    ASSERT_TRUE(FindSingleQueenMateMoves(t.board, found));
    // On success the single-queen bit is the one that stays and the other heuristic is dropped. A
    // search that fails does the opposite, as the next test shows.
    EXPECT_EQ(t.board.m_nHeuristics, uint32_t(SH_SINGLEQUEENMATE));
    EXPECT_TRUE(problem.m_bStopRelaxHeuristics.load());
    ASSERT_FALSE(found.m_vMoves.empty());
    // One report is expected for each move found. This has to be an ASSERT, since the loop below
    // uses the same index for both lists.
    ASSERT_EQ(g_reported.size(), found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const TMove m = found.m_vMoves[i];
        TChessboard* child = PrepareChild(t.board);
        // MakeWhiteMove takes its move by non-const reference, so a copy is played and m stays
        // unchanged for the failure message.
        TMove made = m;
        ASSERT_TRUE(MakeWhiteMove(*child, made));
        // An independent brute-force check: the first move uses one of the three half-moves, so
        // Black has to be lost within the remaining two.
        EXPECT_TRUE(BruteBlackLoses(*child, 2)) << MovesAsText(&m, 1);
        EXPECT_EQ(g_reported[i].substr(0, 1), "Q");
        EXPECT_NE(g_reported[i].find("/42/fake"), std::string::npos) << g_reported[i];
    }
    // Qg1-g8 mates at once, the king on a8 (the first target) is among them.
    bool mateInOne = false;
    for (const TMove& m : found.m_vMoves) mateInOne |= m.m_byTo == Sq("g8");
    EXPECT_TRUE(mateInOne);
}

TEST(SingleQueenSearch, DriverWithoutAMate) {
    const struct {
        const char* name;
        uint32_t mask;
        int16_t searchFlags;
        int8_t mode;
        uint32_t squares;
        bool expected;
        // When the driver does not search, as in the first two cases, the mask stays as it was.
        // After a search without a mate only SH_SINGLEQUEENMATE is cleared, so the other
        // heuristics remain in force.
        uint32_t maskAfter;
        uint8_t phaseAfter;
    } cases[] = {
        {"the heuristic is not set", SH_KEEPKINGONTHEEDGE, 0, 0, 0xFFFFFF00u | 7, false, SH_KEEPKINGONTHEEDGE, 9},
        {"answered from the global register", SH_SINGLEQUEENMATE, SF_GLOBAL_REGISTER_AT_HAND, 0, 0xFFFFFF07u, false,
         SH_SINGLEQUEENMATE, 9},
        // Mode 0 stops at the first free byte: targets h1 and g1 are tried.
        {"mode 0 tries the known targets", SH_SINGLEQUEENMATE | SH_KEEPKINGONTHEEDGE, 0, 0, 0xFFFF0607u, false,
         SH_KEEPKINGONTHEEDGE, 1},
        // Mode 1 tries once, whatever the bytes hold.
        {"mode 1 tries once", SH_SINGLEQUEENMATE, 0, 1, 0x05060708u, false, 0, 0},
    };
    for (const auto& c : cases) {
        // A rook for Black: no lone-queen mate here.
        TestBoard t("kr6/8/8/8/8/8/8/K5Q1 w", 3);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        t.board.m_nHeuristics = c.mask;
        t.board.m_shSearchFlags = c.searchFlags;
        ctx.m_chSingleQueenMode = c.mode;
        ctx.m_nSingleQueenMateSquares = c.squares;
        // The 9 is a marker no target index here reaches: finding it afterwards shows that no
        // target was tried. With targets h1 and g1 the phase ends at 1, the index of the second.
        ctx.m_bySingleQueenMatePhase = 9;
        TMoveList found;
        EXPECT_EQ(FindSingleQueenMateMoves(t.board, found), c.expected) << c.name;
        EXPECT_EQ(t.board.m_nHeuristics, c.maskAfter) << c.name;
        // The phase is compared in mode 0 only, so the 0 in the mode 1 row is not checked.
        if (c.mode == 0) {
            EXPECT_EQ(ctx.m_bySingleQueenMatePhase, c.phaseAfter) << c.name;
        }
        EXPECT_TRUE(found.m_vMoves.empty()) << c.name;
    }
}

}  // namespace
