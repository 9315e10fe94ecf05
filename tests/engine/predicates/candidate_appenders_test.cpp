// The white candidate appenders and the tests behind the candidate filters.
#include <gtest/gtest.h>

#include "board/legal_moves.h"
#include "engine/predicates/candidate_appenders.h"
#include "engine/predicates/candidate_filter_tests.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"

namespace {

struct AppendCase {
    const char* name;
    const char* fen;
    const char* expected;  // MoveOrder of the appended moves
};

template <class Append>
void RunAppendTable(const AppendCase* cases, size_t n, Append&& append) {
    for (size_t i = 0; i < n; ++i) {
        const AppendCase& c = cases[i];
        TestBoard t(c.fen);
        TMove moves[256];
        moves[0] = ParsedMove("Ke1-e1");  // a move of the caller's list, never appended again
        const uint8_t count = Unchanged(t.board, [&] { return append(t.board, moves); }, c.name);
        EXPECT_EQ(MoveOrder(moves + 1, count - 1u), c.expected) << c.name;
    }
}

TEST(CandidateAppenders, SeventhRankPromotions) {
    const AppendCase cases[] = {
        {"h-pawn: the push and the capture toward g8", "6n1/7P/8/8/8/8/8/k3K3 w", "h7-h8Q h7-g8Q"},
        {"a-pawn: the push and the capture toward b8", "1n6/P7/8/8/8/8/8/k3K3 w", "a7-a8Q a7-b8Q"},
        {"a queen with two moves covers g8 and f8: only h8 stays", "k4n1q/6Pp/8/8/8/8/8/K7 w", "g7-h8Q"},
        // g8, f8 and the capture on g7 make three: the queen may take on g8.
        {"a queen with three moves does not stop the push", "k3n2q/6Pp/8/8/8/8/8/1K6 w", "g7-g8Q g7-h8Q"},
        {"pinned on the rank", "8/KP5r/8/8/8/8/8/4k3 w", ""},
        // In single check: the capture of the checker, or a block on the
        // eighth rank between a checker there and the king there.
        {"in check: only the capture of the checker", "4k1b1/7P/8/8/8/8/K7/8 w", "h7-g8Q"},
        {"in check along the eighth rank: the push blocks", "K6r/4P3/8/8/8/8/8/4k3 w", "e7-e8Q"},
        {"in check from elsewhere: no push", "4k3/4P3/8/8/8/8/8/r6K w", ""},
        // The bishop on h8 checks along the long diagonal: e8 lies between
        // the files of checker and king but blocks nothing.
        {"a checker on the eighth rank, the king below", "7b/4P3/2k5/8/8/8/8/K7 w", ""},
    };
    RunAppendTable(cases, std::size(cases), [](TChessboard& b, TMove* m) { return AppendWhitePawnMovesFromSeventhRank(b, 1, m); });
    TestBoard twice("7k/P7/8/8/8/8/8/4K3 w");
    TMove moves[8] = {ParsedMove("a7-a8Q")};
    EXPECT_EQ(AppendWhitePawnMovesFromSeventhRank(twice.board, 1, moves), 1) << "already listed";
    TestBoard doubleCheck("4k3/P7/8/8/1b6/8/8/4K2r w");
    EXPECT_EQ(AppendWhitePawnMovesFromSeventhRank(doubleCheck.board, 0, moves), 0);
}

TEST(CandidateAppenders, BatteryRearPieceEscapes) {
    const AppendCase cases[] = {
        {"escapes beyond the rear piece only", "k7/8/3b4/Np6/8/R7/8/7K w", "a3-a2 a3-a1"},
        {"rear piece not attacked: nothing", "k7/8/8/Np6/8/R7/8/7K w", ""},
        {"two men between: no battery", "k7/8/3b4/Np6/N7/R7/8/7K w", ""},
        {"a black front piece: no battery", "k7/8/3b4/np6/8/R7/8/7K w", ""},
        {"White in check: nothing", "k7/8/3b4/Np6/8/R5n1/8/7K w", ""},
        // The walk runs from the front piece away from the king, over the
        // queen's own square: d5 between them counts, c6's far side never.
        {"a queen behind a knight on the diagonal", "k3r3/8/2N5/8/4Q3/8/8/7K w", "e4-d5 e4-f3 e4-g2"},
    };
    RunAppendTable(cases, std::size(cases), [](TChessboard& b, TMove* m) { return AppendWhiteBatteryRearPieceEscapes(b, 1, m); });
}

TEST(CandidateAppenders, EvasionsWithCheckOrPromotionThreat) {
    const AppendCase cases[] = {
        {"the block that checks", "4k3/8/8/3b4/8/8/8/1Q5K w", "b1-e4"},
        {"king steps that keep b7-b8 with a safe check", "4k3/1P6/8/8/8/8/8/r6K w", "h1-h2 h1-g2"},
    };
    RunAppendTable(cases, std::size(cases),
                   [](TChessboard& b, TMove* m) { return AppendWhiteEvasionsWithCheckOrPromotionThreat(b, 1, m); });
    TestBoard listed("4k3/8/8/3b4/8/8/8/1Q5K w");
    TMove moves[8] = {ParsedMove("Qb1-e4")};
    EXPECT_EQ(AppendWhiteEvasionsWithCheckOrPromotionThreat(listed.board, 1, moves), 1) << "already in the caller's list";
}

TEST(CandidateAppenders, SixthRankPawnSteps) {
    const AppendCase cases[] = {
        {"e6-e7 threatens e8 with check along the rank", "7k/8/4P3/8/8/8/8/4K3 w", "e6-e7"},
        {"the captured man's square counts as empty", "8/4n3/3P4/8/4k3/8/8/K7 w", "d6-e7"},
        {"king next to the promotion square, White covers it", "3k4/8/2P5/8/8/8/8/K1R5 w", "c6-c7"},
        {"king next to the promotion square, uncovered", "3k4/8/2P5/B7/8/8/8/K7 w", ""},
        {"in check: no push, only the capture of the checker", "7k/8/3nP3/8/8/8/8/4K3 w", ""},
        {"a black bishop takes on e7", "3b3k/8/4P3/8/8/8/8/4K3 w", ""},
        {"a free pawn whose promotion checks on the diagonal", "b7/8/4P3/7k/8/1K6/8/8 w", "e6-e7"},
        {"the same pawn pinned on the diagonal", "6b1/8/4P3/7k/8/1K6/8/8 w", ""},
    };
    RunAppendTable(cases, std::size(cases), [](TChessboard& b, TMove* m) { return AppendWhitePawnMovesFromSixthRank(b, 1, m); });
    TestBoard listed("7k/8/4P3/8/8/8/8/4K3 w");
    TMove moves[8] = {ParsedMove("e6-e7")};
    EXPECT_EQ(AppendWhitePawnMovesFromSixthRank(listed.board, 1, moves), 1) << "already in the caller's list";
}

TEST(CandidateFilters, CanBlackTakeLastMovedWhitePiece) {
    const MoveCase cases[] = {
        {"a knight that took a pawn next to the king", "4k3/p2p4/8/4N3/8/8/8/4K3 w", "Ne5:d7", false},
        {"the same knight stepping there quietly", "4k3/8/8/4N3/8/8/8/4K3 w", "Ne5-d7", true},
        {"guarded by White", "4k3/8/8/4N3/8/8/8/3RK3 w", "Ne5-d7", false},
        {"a black knight takes it", "4k3/8/8/4N3/1n6/8/8/4K3 w", "Ne5-d3", true},
        {"a pawn move", "4k3/8/8/8/8/8/4P3/4K3 w", "e2-e4", false},
        {"much white material", "4k3/8/8/8/8/8/2n5/QQRRNK2 w", "Nd1-e3", false},
        {"two rooks and a knight are not much", "4k3/8/8/4N3/8/8/8/RR2K3 w", "Ne5-d7", true},
        {"two rooks and two knights are", "4k3/8/8/4N3/8/8/8/RR1NK3 w", "Ne5-d7", false},
        {"a pawn next to the king, unguarded", "4k3/8/3P4/8/8/8/8/4K3 w", "d6-d7", false},
        {"a knight that took a figure", "4k3/1p6/2b5/4N3/8/8/8/4K3 w", "Ne5:c6", false},
        // Black in check from elsewhere (the rook e1 uncovered): only the
        // king may take, and the bishop b5 guards d7.
        {"a discovered check, the piece guarded", "4k3/8/8/1B2N3/8/8/8/3rR1K1 w", "Ne5-d7", false},
        {"a discovered check, the king takes", "4k3/8/8/4N3/8/8/8/3rR1K1 w", "Ne5-d7", true},
    };
    ExpectTableAfterMove(cases, [](TChessboard& p) { return CanBlackTakeLastMovedWhitePiece(p); });
}

TEST(CandidateFilters, PromotionGuard) {
    const SquareCase cases[] = {
        {"the rook guards a1 through the pawn's square", "R7/8/8/7k/8/8/p7/4K3 w", "a8", true},
        {"a knight reaches a1 too", "R7/8/8/7k/8/8/p1N5/4K3 w", "a8", false},
        {"a black piece takes on a1", "R6b/8/8/7k/8/8/p7/4K3 w", "a8", false},
        {"the piece does not attack a1", "1R6/8/8/7k/8/8/p7/4K3 w", "b8", false},
        // Two targets: c1 guarded by the rook alone, the other target d1
        // attacked by White and taken by no black piece.
        {"the other target held by White", "2R5/8/8/8/8/8/2p1K3/3N3k w", "c8", true},
        {"the other target taken by a black rook", "2R5/8/8/8/8/8/2p1K2k/3N3r w", "c8", false},
        {"the other target not attacked by White", "2R5/8/8/K7/8/8/2p5/3N3k w", "c8", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return TestBlackPromotionsAgainstWhitePiece(b, Sq(c.square)); });
}

TEST(CandidateFilters, ExactlyOneLegalMove) {
    struct Case {
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"7k/8/6QK/8/8/8/8/8 b", false},   // stalemate
        {"k7/8/1K6/8/8/8/8/1R6 b", true},   // the king's one free square
        {"k7/p7/1K6/8/8/8/8/1R6 b", false}, // a king and a pawn that can move
        {"7k/8/6QK/8/8/p7/8/8 b", true},    // the king is shut in, the pawn has one step
        {"7k/8/6QK/8/8/8/p7/8 b", false},   // four promotions
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasBlackExactlyOneLegalMove(t.board); }), c.expected) << c.fen;
    }
}

TEST(CandidateFiltersOracle, ExactlyOneLegalMoveMatchesTheLegalCount) {
    int ones = 0;
    auto check = [&](TChessboard& b) {
        if (b.IsWhiteToMove() || b.m_chBlackChecker >= 0) return;
        const bool one = LegalMoves(b).size() == 1;
        ones += one;
        SCOPED_TRACE(NodeText(b));
        ASSERT_EQ(Unchanged(b, [&] { return HasBlackExactlyOneLegalMove(b); }), one);
    };
    ForEachOracleNode(check);
    for (const std::string& fen : RandomLegalFens(kOracleRandomCount * 4, 4242u, 3)) {
        TestBoard t(fen);
        ForEachTreeNode(t.board, 1, check);
    }
    EXPECT_GT(ones, 0) << "the walk met positions with a single move";
}

}  // namespace
