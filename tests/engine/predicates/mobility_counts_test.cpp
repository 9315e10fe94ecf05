// Mobility counts of both sides: against the legal moves of the rules core, and
// the edge cases of the check handling and the kept-blocked list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/predicates/black_mobility.h"
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/predicates/white_mobility.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Distinct white men with a legal move in the position White would face:
// this one with White to move, after a black pass with Black to move.
int WhiteMenWithLegalMove(TChessboard& b) {
    // With Black to move the count is taken on a child copy after a black pass, so b itself keeps
    // its position. A refused pass, as when Black is in check, gives 0.
    TChessboard* w = &b;
    if (!b.IsWhiteToMove()) {
        w = PrepareChild(b);
        if (!w || !MakeBlackNullMove(*w)) return 0;
    }
    // The set folds the moves of one man into one entry: a rook with ten moves or a pawn with four
    // promotions on one square counts once. The king is a man like the others here.
    std::set<int> from;
    for (const TMove& m : LegalMoves(*w)) from.insert(m.m_byFrom);
    return int(from.size());
}

TEST(ORACLE_SUITE(MobilityOracle), MobileWhitePiecesAreTheMenWithALegalMove) {
    size_t nodes = 0;
    ForEachOracleNode([&](TChessboard& b) {
        // A checker field holds the square of the man checking that side's king and is negative
        // when there is none. Both kinds of check are skipped: with White in check the two counts
        // can differ (0 against 1 in the first row of the WhiteMobility table), and Black in check
        // cannot pass.
        if (b.m_chWhiteChecker >= 0 || b.m_chBlackChecker >= 0) return;
        const int want = WhiteMenWithLegalMove(b);
        uint8_t got = 0, entry = 0;
        AssertUnchangedBy(b, "mobile white pieces", [&] {
            got = CountMobileWhitePiecesNoEvasion(b);
            entry = CountMobileWhitePieces(b);
        });
        ASSERT_EQ(got, want) << NodeText(b);
        ASSERT_EQ(entry, want) << "not in check the entry count is the same " << NodeText(b);
        ++nodes;
    });
    // The floor makes the test fail if the walk or the filter lets almost nothing through and the
    // comparisons hardly run.
    EXPECT_GT(nodes, 100u);
}

// Black's men with a legal move in the position Black would face, pawns
// by all moves or by captures only; figures (the king counted) apart.
struct BlackMobility {
    // A refused pass returns these defaults, so it reads as no mobile man and no mobile figure.
    int all = 0, capturesOnly = 0;
    bool figure = false;
};
BlackMobility BlackMenWithLegalMove(TChessboard& b) {
    TChessboard* p = &b;
    if (b.IsWhiteToMove()) {
        p = PrepareChild(b);
        if (!p || !MakeNullMove(*p)) return {};
    }
    std::set<int> all, captures;
    BlackMobility r;
    for (const TMove& m : LegalMoves(*p)) {
        all.insert(m.m_byFrom);
        const bool pawn = p->m_aBoard[m.m_byFrom] == BLACK_PAWN;
        // The low three bits of a square are its file. A pawn enters the set if its target is
        // occupied or its file changes; the second test is needed for en passant, where e4 takes
        // on d3 although d3 is empty. A push to promotion such as a2-a1 keeps its file and lands
        // on an empty square, so it stays out. Figures enter with whatever move they have.
        if (!pawn || p->m_aBoard[m.m_byTo] || (m.m_byFrom & 7) != (m.m_byTo & 7)) captures.insert(m.m_byFrom);
        r.figure = r.figure || !pawn;
    }
    r.all = int(all.size());
    r.capturesOnly = int(captures.size());
    return r;
}

TEST(ORACLE_SUITE(MobilityOracle), MobileBlackPiecesAreTheMenWithALegalMove) {
    size_t nodes = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (b.m_chWhiteChecker >= 0) return;  // the checker's exemption is in the table below
        const BlackMobility want = BlackMenWithLegalMove(b);
        AssertUnchangedBy(b, "mobile black pieces", [&] {
            // A failed ASSERT returns from this inner lambda alone, so the outer one still runs on
            // to the node count.
            ASSERT_EQ(CountMobileBlackPieces(b, true), want.all) << NodeText(b);
            ASSERT_EQ(CountMobileBlackPiecesWithoutPawnPushes(b), want.capturesOnly) << NodeText(b);
            ASSERT_EQ(HasMobileBlackPiece(b), want.all > 0) << NodeText(b);
            ASSERT_EQ(HasMobileBlackFigure(b), want.figure) << NodeText(b);
        });
        ++nodes;
    });
    EXPECT_GT(nodes, 100u);
}

TEST(BlackMobility, EdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        // The first value counts pawn pushes, the second does not, and the squares in listed
        // belong to the second. The third is 0 or 1 and is compared with a bool; the king alone is
        // enough to make it 1.
        int all, capturesOnly, figure;
        std::vector<const char*> listed;
    };
    // In the first row Kc1 and the pawn's a2-a1 give 2, but without pushes only c1 is left, so 1.
    // In the third row the g2 pawn is blocked by Rg1 and has nothing to take on f1, yet it counts
    // as the checker of h1. In the last row Qf7 takes g8, g7 and h7 from the king, so the a6
    // pawn's push is the single move and the list stays empty.
    const Case cases[] = {
        {"a pawn whose only move is a push to promotion", "8/8/8/8/8/7K/p7/2k5 b", 2, 1, 1, {"c1"}},
        {"White in check by a rook: asked after its pass", "8/8/8/8/8/7k/8/r6K w", 2, 2, 1, {"a1", "h3"}},
        {"a checking pawn with no move counts untested after the pass", "k7/8/8/8/8/8/6p1/6RK w", 2, 2, 1,
         {"a8", "g2"}},
        {"White in double check: asked after its pass", "8/8/8/8/8/5b1k/8/r6K w", 3, 3, 1, {"a1", "f3", "h3"}},
        {"only the king can move", "8/8/8/8/8/8/8/K1k5 b", 1, 1, 1, {"c1"}},
        {"only a pawn can move", "7k/5Q2/p7/8/8/8/8/K7 b", 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CountMobileBlackPieces(t.board, true); }), c.all) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return HasMobileBlackPiece(t.board); }), c.all > 0) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return HasMobileBlackFigure(t.board); }), c.figure) << c.name;
        // The list must start zeroed, since its count is checked afterwards. The expected squares
        // are distinct, so an equal count together with every one of them being found leaves no
        // room for an extra or repeated entry.
        TSmallSquareList list{};
        EXPECT_EQ(Unchanged(t.board, [&] { return ListMobileBlackPiecesWithoutPawnPushes(t.board, &list); }),
                  c.capturesOnly)
            << c.name;
        EXPECT_EQ(list.m_byCount, c.listed.size()) << c.name;
        for (const char* s : c.listed) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
    }
}

TEST(BlackMobilityAfterPass, CountsByClassAndUse) {
    struct Case {
        const char* name;
        const char* fen;
        // The first count takes in the king but no pawns, the second leaves out the king as well,
        // and the third covers all men and is the one whose squares are listed. A lone mobile king
        // beside a pawn on a3 therefore gives 1, 0, 2.
        int mateFreePieces, legalFigures, mateFreeAll;
        std::vector<const char*> listed;
    };
    const Case cases[] = {
        {"White passes; the rook and the king decide", "7k/8/8/8/8/8/r7/6K1 w", 2, 1, 2, {"a2", "h8"}},
        // Only the pawn's promotion keeps the rook from mating: pawns are
        // not among the pieces.
        {"only a pawn avoids the mate", "7k/5K2/8/8/8/8/p7/6R1 b", 0, 0, 1, {"a2"}},
        {"a pawn counts only among all men", "7k/8/8/8/8/p7/8/6K1 w", 1, 0, 2, {"a3", "h8"}},
        {"White in check: the checker counts at once", "7k/8/8/8/8/8/8/r5K1 w", 2, 1, 2, {"a1", "h8"}},
        {"the king's only flights are mated", "7k/5K2/8/8/8/8/8/6R1 b", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        EXPECT_EQ(Unchanged(b, [&] { return CountBlackPiecesWithMateFreeMove(b); }), c.mateFreePieces) << c.name;
        // This one is expected to answer 1 however many pieces qualify: the first row has two such
        // pieces and still wants 1, hence the cap.
        EXPECT_EQ(Unchanged(b, [&] { return CountBlackPiecesWithMoveAvoidingMateInOne(b); }),
                  std::min(c.mateFreePieces, 1))
            << c.name;
        EXPECT_EQ(Unchanged(b, [&] { return CountLegallyMobileBlackFigures(b); }), c.legalFigures) << c.name;
        TSmallSquareList list{};
        EXPECT_EQ(Unchanged(b, [&] { return ListBlackPiecesWithMateFreeMove(b, &list); }), c.mateFreeAll) << c.name;
        EXPECT_EQ(list.m_byCount, c.listed.size()) << c.name;
        for (const char* s : c.listed) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
    }
    // Bishop a1 and rook a8 make the 2; the king on h8 is not counted.
    TestBoard two("r6k/8/8/8/8/8/8/b5K1 w");
    EXPECT_EQ(CountAndNoteLegallyMobileBlackFigures(two.board), 2);
    // The square is a side effect of the count just made, so the two lines must stay in this
    // order. The field has room for one square and keeps a8, not a1.
    EXPECT_EQ(two.board.m_pSearchContext->m_byMobileBlackFigureSquare, Sq("a8")) << "the last square counted";
    EXPECT_EQ(HasBlackFigureEscapingDeepMate(two.board), 1);
}

TEST(BlackMobilityAfterPass, SingleDefence) {
    TMove out{};
    // Kh8-h7 is legal here but runs into Rg1-h1 mate, so it is no defence and the answer is false,
    // just as it is when there are too many defences.
    TestBoard mated("7k/5K2/8/8/8/8/8/6R1 b");
    EXPECT_FALSE(Unchanged(mated.board, [&] { return FindSingleBlackDefence(mated.board, out); })) << "no reply at all";
    TestBoard many("4k3/8/8/8/8/8/8/4K3 b");
    EXPECT_FALSE(Unchanged(many.board, [&] { return FindSingleBlackDefence(many.board, out); })) << "several replies";
    // Kc7 covers b7 and b8, which leaves a7 as the king's one square.
    TestBoard one("k7/2K5/8/8/8/8/8/8 b");
    EXPECT_TRUE(Unchanged(one.board, [&] { return FindSingleBlackDefence(one.board, out); })) << "Ka8-a7 only";
    // The move is read only after a true answer; the two false cases above check nothing about it.
    EXPECT_EQ(MovesAsText(&out, 1), "a8-a7");
}

// A figure whose only move puts itself en prise is the first "might keep
// it" piece: passed over; a second such figure counts.
TEST(BlackMobilityAfterPass, NonLosingMovesAndWonPieces) {
    // The c6 pawn holds the bishop to b7, where Rb1 takes it. The king on h8 has free steps and
    // the answer is still 0, so king moves do not count.
    TestBoard one("b6k/8/2p5/8/8/8/8/1R2K3 w");
    EXPECT_EQ(Unchanged(one.board, [&] { return HasBlackFigureWithNonLosingMove(one.board); }), 0);
    TestBoard two("b6k/8/2p5/8/8/5P2/8/1R2K1Rb w");
    EXPECT_EQ(Unchanged(two.board, [&] { return HasBlackFigureWithNonLosingMove(two.board); }), 1);

    struct Case {
        const char* name;
        const char* fen;
        // The last move of the line is the one judged. It may be White's or Black's, so the last
        // row asks about a white rook: Ra2 sees along the empty second rank to h2, and Ke1 does
        // not reach that square.
        const char* line;
        bool expected;
    };
    const Case cases[] = {
        {"a bishop onto a square the rook takes", "b6k/8/2p5/8/8/8/8/1R2K3 b", "Ba8-b7", true},
        {"the same square defended by a knight", "b2n3k/8/8/8/8/8/8/1R2K3 b", "Ba8-b7", false},
        {"a capture is never won", "b6k/1P6/2p5/8/8/8/8/1R2K3 b", "Ba8:b7", false},
        {"a king's move is never won", "7k/8/8/8/8/8/8/6RK b", "Kh8-h7", false},
        {"a white piece Black attacks and White does not defend", "7k/8/8/8/8/8/r7/4K2R w", "Rh1-h2", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(CanLastMovedPieceBeWon(*p), c.expected) << c.name;
    }
}

TEST(WhiteMobility, ChecksAndTheKeptBlockedList) {
    struct Case {
        const char* name;
        const char* fen;
        const char* listed;  // a square for the SH_DONTLETFIGUREUNBLOCK list, or null
        // The entry count gives 0 when White is in check and its king has no step, even if another
        // man can meet the check; the count without evasion still includes that man.
        int mobile, mobileNoEvasion;
    };
    // In the first row Qd4 can take on a1 or block, which makes 1 without the evasion rule and 0
    // with it. In the second the rook has legal moves along the third rank, but the d6 entry drops
    // it, so 2 becomes 1. With entries in the list the count can thus fall below the number of men
    // with a legal move. The last row gives 0 although White's men could move, because the pass is
    // refused.
    const Case cases[] = {
        {"in check with no king step: 0, though the queen takes the checker", "k7/8/8/8/3Q4/8/6PP/r6K w", nullptr,
         0, 1},
        {"a rook in front of a black pawn a listed knight reaches", "4k3/8/3n4/8/4p3/4R3/8/K7 w", "d6", 1, 1},
        {"the same rook with the list empty", "4k3/8/3n4/8/4p3/4R3/8/K7 w", nullptr, 2, 2},
        {"a bishop whose only move takes a listed, stuck, defended rook", "7k/8/8/8/8/1pp5/nrp5/Bn5K w", "b2", 1, 1},
        {"the same bishop with the heuristic clear", "7k/8/8/8/8/1pp5/nrp5/Bn5K w", nullptr, 2, 2},
        {"Black to move: counted after its pass", "7k/8/8/8/8/1pp5/nrp5/Bn5K b", nullptr, 2, 2},
        {"Black in check cannot pass", "7k/8/8/8/8/8/8/K6R b", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        if (c.listed) {
            // The entry has to be in place before either count runs; 255 is the answer that means
            // it was not added.
            ASSERT_NE(AddDontLetFigureUnblockSquare(t.board, Sq(c.listed)), 255) << c.name;
        }
        EXPECT_EQ(Unchanged(t.board, [&] { return CountMobileWhitePieces(t.board); }), c.mobile) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CountMobileWhitePiecesNoEvasion(t.board); }), c.mobileNoEvasion)
            << c.name;
    }
}

TEST(WhiteMobility, TheCheckerOfAPassMadeInCheckCounts) {
    // Ne4 checks Kf6 and is pinned by the e8 rook: no legal move. After a
    // pass Black made in check (written by hand: the pass routines refuse
    // it) the checker counts untested, beside the king.
    TestBoard t("4r3/8/5k2/8/4N3/8/8/4K3 b");
    ASSERT_EQ(t.board.m_chBlackChecker, int8_t(Sq("e4")));
    TChessboard* pass = PrepareChild(t.board);
    ASSERT_NE(pass, nullptr);
    const uint8_t k = t.board.BlackKingSquare();
    // These two writes leave what a pass leaves on a child: the king moving to its own square, and
    // one ply fewer than the parent.
    pass->m_LastMove = TMove{k, k, 0, 0};
    --pass->m_shPliesLeft;
    // Legal moves alone would give 1, the king. The pinned knight on e4 makes it 2 because it is
    // the checker.
    EXPECT_EQ(CountMobileWhitePiecesNoEvasion(*pass), 2);
    TSquareList list{};
    EXPECT_EQ(ListWhiteFiguresWithTempoMoveNoEvasion(*pass, &list), 2);
    EXPECT_TRUE(list.Contains(Sq("e4")));
}

TEST(WhiteMobility, WaitingMoves) {
    struct Case {
        const char* name;
        const char* fen;
        int count;
        std::vector<const char*> listed;
    };
    // In the first row the knight's squares are b3, hit by the a4 pawn, and c2, hit by the d3
    // pawn, so only the king is listed. Without the a4 pawn b3 is safe and a1 joins it. In the
    // third row the king is listed on e1, where it stood before its step.
    const Case cases[] = {
        {"a knight whose every move leaves it en prise", "7k/8/8/8/p7/3p4/8/N5K1 w", 1, {"g1"}},
        {"the knight with a safe square", "7k/8/8/8/8/3p4/8/N5K1 w", 2, {"a1", "g1"}},
        {"after the king's step out of check the king's old square", "4r2k/8/8/8/8/8/8/R3K3 w", 2, {"a1", "e1"}},
        {"in check with no king step", "k7/8/8/8/3Q4/8/6PP/r6K w", 0, {}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSquareList list{};
        EXPECT_EQ(Unchanged(t.board, [&] { return ListWhiteFiguresWithTempoMove(t.board, &list); }), c.count) << c.name;
        EXPECT_EQ(list.m_byCount, c.listed.size()) << c.name;
        for (const char* s : c.listed) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
        // The list is optional: a null pointer must give the same count.
        EXPECT_EQ(ListWhiteFiguresWithTempoMove(t.board, nullptr), c.count) << c.name << ": without a list";
    }
}

}  // namespace
