// Useful moves of both sides and the free figures the heuristics chooser
// looks at.
#include <gtest/gtest.h>

#include <vector>

#include "engine/predicates/black_mobility.h"
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/useful_moves.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(UsefulMoves, BlackPieces) {
    struct Case {
        const char* name;
        const char* fen;
        bool any;
        std::vector<const char*> counted;
    };
    const Case cases[] = {
        // The pawn on g2 checked White before its pass: counted though its
        // only capture loses it; the king then counts by a legal move.
        {"the checker of a pass in check", "k7/8/8/8/8/8/6p1/6RK w", true, {"a8", "g2"}},
        {"a knight whose every square loses it", "8/2R5/8/3k4/8/8/P7/n6K w", false, {"d5"}},
        {"a pawn counts by its captures alone", "8/8/8/3k4/8/p7/8/7K w", true, {"d5"}},
        {"the same pawn with a capture", "8/8/8/3k4/8/p7/1N6/7K w", true, {"a3", "d5"}},
        {"a lone king is not asked about by the Has member", "8/8/8/3k4/8/8/8/7K w", false, {"d5"}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        EXPECT_EQ(Unchanged(b, [&] { return HasBlackPieceWithUsefulMove(b); }), c.any) << c.name;
        TSmallSquareList list{};
        EXPECT_EQ(Unchanged(b, [&] { return CountBlackPiecesWithUsefulMove(b, &list); }), c.counted.size()) << c.name;
        EXPECT_EQ(list.m_byCount, c.counted.size()) << c.name;
        for (const char* s : c.counted) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
    }
    // A single piece, captures only: a quiet knight move does not count.
    TestBoard knight("8/8/8/3k4/8/8/8/n6K b");
    EXPECT_TRUE(HasUsefulBlackPieceMove(knight.board, Sq("a1"), false));
    EXPECT_FALSE(HasUsefulBlackPieceMove(knight.board, Sq("a1"), true));
}

TEST(UsefulMoves, BlackFiguresAvoidingMateInOne) {
    struct Case {
        const char* name;
        const char* fen;
        int count;
    };
    const Case cases[] = {
        {"every knight move allows Ra8 mate", "7k/6pp/8/8/8/8/8/R1K4n w", 0},
        {"a knight that can cover the last rank", "7k/6pp/8/4n3/8/8/8/R1K5 w", 1},
        {"and a free bishop beside it", "7k/6pp/8/4n3/8/8/8/R1K2b2 w", 2},
        {"the rook that checked before the pass counts", "7k/6pp/8/8/8/8/8/r1K5 w", 1},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        EXPECT_EQ(Unchanged(b, [&] { return CountBlackFiguresWithMoveAvoidingMateInOne(b); }), c.count) << c.name;
        EXPECT_EQ(Unchanged(b, [&] { return HasBlackFigureWithMoveAvoidingMateInOne(b); }), c.count > 0) << c.name;
    }
}

TEST(UsefulMoves, WhitePieces) {
    struct Case {
        const char* name;
        const char* fen;
        std::vector<const char*> counted;
    };
    const Case cases[] = {
        {"a pawn step under a pawn another pawn defends", "7k/8/3p4/4p3/8/4P3/8/K7 w", {"a1"}},
        {"the same step with a black piece to take", "7k/8/3p4/3np3/8/4P3/8/K7 w", {"a1", "e3"}},
        {"a blocking pawn White attacks and Black does not hold", "7k/8/8/R3p3/8/4P3/8/K7 w", {"a1", "a5", "e3"}},
        {"a blocking pawn White does not attack", "7k/8/8/4p3/8/4P3/8/K7 w", {"a1"}},
        // Every rook move along the first rank frees b8 or b7.
        {"a rook whose moves give the king its first flight", "k7/p7/8/8/8/8/8/1R5K w", {"b1", "h1"}},
        {"a knight whose every jump gives the king g8", "7k/4N1pp/8/8/8/8/8/K7 w", {"a1"}},
        {"Black to move: after its pass", "7k/8/3p4/4p3/8/4P3/8/K7 b", {"a1"}},
        {"Black to move in check cannot pass", "7k/8/8/8/8/8/8/K6R b", {}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        TSquareList list{};
        EXPECT_EQ(Unchanged(b, [&] { return CountWhitePiecesWithUsefulMove(b, &list); }), c.counted.size()) << c.name;
        EXPECT_EQ(list.m_byCount, c.counted.size()) << c.name;
        for (const char* s : c.counted) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
    }

    // The d6 pawn, pinned along the sixth rank, cannot retake on e5, and
    // White attacks e5: the step e3-e4 under it counts.
    {
        TestBoard t("8/8/k2p3R/4p3/8/4PN2/8/7K w");
        TSquareList list{};
        Unchanged(t.board, [&] { return CountWhitePiecesWithUsefulMove(t.board, &list); });
        EXPECT_TRUE(list.Contains(Sq("e3"))) << "a pinned pawn holds nothing";
    }

    // With the SH_DONTLETFIGUREUNBLOCK list: a piece under a black pawn a
    // listed figure can step next to, and a piece whose one move takes a
    // listed figure that cannot move and is defended, are left out.
    struct ListedCase {
        const char* name;
        const char* fen;
        const char* listed;
        std::vector<const char*> counted;
    };
    const ListedCase listedCases[] = {
        {"under a pawn the listed bishop steps next to", "7k/8/8/3b4/4p3/4R3/8/K7 w", "d5", {"a1"}},
        {"the same with another square listed", "7k/8/8/3b4/4p3/4R3/8/K7 w", "h8", {"a1", "e3"}},
        {"its one move takes a pinned, defended listed knight", "3k4/8/2p5/3np3/4P3/8/8/3R3K w", "d5", {"d1", "h1"}},
        {"the same knight undefended", "3k4/8/8/3np3/4P3/8/8/3R3K w", "d5", {"d1", "e4", "h1"}},
    };
    for (const ListedCase& c : listedCases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        ListFigures(b, {c.listed});
        TSquareList list{};
        EXPECT_EQ(Unchanged(b, [&] { return CountWhitePiecesWithUsefulMove(b, &list); }), c.counted.size()) << c.name;
        for (const char* s : c.counted) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
    }
}

TEST(UsefulMoves, FreeAndUntrappedFigures) {
    struct Case {
        const char* name;
        const char* fen;
        std::vector<const char*> freeBlack, untrappedWhite;
    };
    const Case cases[] = {
        {"queens before rooks", "3qk3/8/8/8/8/8/8/Q3K2r w", {"d8"}, {"a1"}},
        {"rooks before the minor pieces", "r3k3/8/8/8/8/8/8/R2BK2b w", {"a8"}, {"a1"}},
        {"bishops and knights together", "n3k3/8/8/8/8/8/8/N2BK2b w", {"a8", "h1"}, {"a1", "d1"}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        TSquareList list{};
        list.AddUnique(Sq("e4"));  // cleared first
        Unchanged(b, [&] { ListFreeBlackFigures(b, list); return 0; }, c.name);
        EXPECT_EQ(list.m_byCount, c.freeBlack.size()) << c.name;
        for (const char* s : c.freeBlack) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
        Unchanged(b, [&] { ListUntrappedWhiteFigures(b, list); return 0; }, c.name);
        EXPECT_EQ(list.m_byCount, c.untrappedWhite.size()) << c.name;
        for (const char* s : c.untrappedWhite) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
    }
}

// A tracked slot that holds no square (a man the record does not follow)
// names no figure: the tracked rook on b1 is listed, nothing beyond the board.
TEST(UsefulMoves, UntrappedWhiteFiguresSkipEmptyTrackedSlots) {
    TestBoard t("4k3/8/8/8/8/8/8/1R2K3 w");
    TChessboard& b = t.board;
    ASSERT_TRUE(b.m_bPieceSquaresTracked);
    b.m_aPieceCounts[PC_WQ] = 1;
    b.m_byWhiteQueenSquare = NO_SQUARE;
    TSquareList list{};
    ListUntrappedWhiteFigures(b, list);
    ASSERT_EQ(list.m_byCount, 1);
    EXPECT_EQ(list.m_aSquares[0], Sq("b1"));
}

}  // namespace
