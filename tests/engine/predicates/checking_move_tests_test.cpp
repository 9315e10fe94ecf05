// "Has the side a checking move" against the legal moves that check, and the
// edge cases of the scan.
#include <gtest/gtest.h>

#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// After the move (made on the next slot) the enemy king stands in check;
// directOnly: the moved piece itself attacks it.
bool MoveChecks(TChessboard& b, const TMove& move, bool directOnly) {
    TChessboard* c = PrepareChild(b);
    TMove m = move;
    const bool white = b.IsWhiteToMove();
    if ((white ? MakeWhiteMoveForGui(*c, m) : MakeBlackMoveForGui(*c, m, false)) == MOVE_REFUSED) return false;
    const int checker = white ? c->m_chBlackChecker : c->m_chWhiteChecker;
    if (!directOnly) return checker >= 0;
    const int king = white ? c->BlackKingSquare() : c->WhiteKingSquare();
    return DoesPieceAttackSquare(*c, uint8_t(king), move.m_byTo);
}

bool IsBlackFigure(uint8_t code) { return (code & COLOUR_BLACK) && (code & KIND_MASK) >= KIND_BISHOP; }

TEST(CheckingMoveTestsOracle, AnswersMeetTheLegalChecks) {
    int withCheck = 0, inCheck = 0;
    const auto check = [&](TChessboard& b) {
        SCOPED_TRACE(NodeText(b));
        const bool white = b.IsWhiteToMove();
        bool any = false, figure = false;
        for (const TMove& m : LegalMoves(b)) {
            any |= MoveChecks(b, m, false);
            if (!white && IsBlackFigure(b.m_aBoard[m.m_byFrom])) figure |= MoveChecks(b, m, true);
        }
        withCheck += any;
        const bool checked = white ? b.m_chWhiteChecker >= 0 : b.m_chBlackChecker >= 0;
        inCheck += checked;
        if (white) {
            EXPECT_EQ(Unchanged(b, [&] { return HasWhiteCheckingMove(b); }), any);
        } else {
            EXPECT_EQ(Unchanged(b, [&] { return HasBlackCheckingMove(b); }), any);
            if (!checked) {
                EXPECT_EQ(Unchanged(b, [&] { return HasBlackFigureCheckingMove(b); }), figure);
            }
        }
    };
    ForEachOracleNode(check);
    for (const std::string& fen : RandomBatteryFens(kOracleRandomCount, 2201u)) {
        TestBoard t(fen);
        ForEachTreeNode(t.board, 2, check);
    }
    EXPECT_GT(withCheck, 100);
    EXPECT_GT(inCheck, 20);
}

TEST(CheckingMoveTests, EdgeCases) {
    const NamedCase cases[] = {
        {"bishop taking the one white man between it and the king", "k7/8/8/8/8/2b5/3P4/4K3 b", true},
        {"long castling checks a king on g8 along the rank", "r3k1K1/3ppp2/8/8/8/8/8/8 b", true},
        {"any man on b8 stops the long castling", "rn2k1K1/3ppp2/8/8/8/8/8/8 b", false},
        {"knight promotion checking a king on rank 2", "8/8/8/8/8/k7/5p1K/8 b", true},
        {"en passant landing next to the king", "8/8/8/8/1Pp5/8/2K5/7k b - b3", true},
        {"en passant three files away does not count", "8/8/8/8/P2p4/8/8/1K5k b - a3", false},
        // In check from the pawn that just double-stepped: taking it en
        // passant answers the check.
        {"checked by e4, d4xe3 lands next to the king on f2", "8/8/8/5k2/3pP3/8/5K2/8 b - e3", true},
        {"checked by e4, d4 pinned on its file by Rd1", "8/8/8/3k4/3pP3/8/5K2/3R4 b - e3", false},
        {"checked by e4, d4xe3 opens the d-file for Rd8", "3r4/8/8/5k2/3pP3/8/8/3K4 b - e3", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasBlackCheckingMove(b); });
    // In check, a pawn interposing by a push along the line to the enemy
    // king keeps that line shut.
    const NamedCase evasions[] = {
        {"pawn push interposing on the rook's file", "B3k3/8/3q4/8/4PK2/8/4R3/8 w", false},
    };
    ExpectTable(evasions, [](TChessboard& b, const NamedCase&) { return HasWhiteCheckingMove(b); });
}

TEST(CheckingMoveTests, CastlingNotAfterTheKingLeftAndCameBack) {
    TestBoard t("r3k1K1/3ppp2/8/8/8/8/8/8 b");
    TChessboard* p = PlayLine(t.board, {"Ke8-d8", "Kg8-h8", "Kd8-e8", "Kh8-g8"});
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(HasBlackCheckingMove(*p));
    TestBoard rook("r3k1K1/3ppp2/8/8/8/8/8/8 b");
    p = PlayLine(rook.board, {"Ra8-b8", "Kg8-h8", "Rb8-a8", "Kh8-g8"});
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(HasBlackCheckingMove(*p)) << "the rook left a8 and came back";
}

TEST(CheckingMoveTests, FigureTestSkipsPawnsKingsAndLines) {
    const NamedCase cases[] = {
        {"only pawns and the king", "8/8/8/8/8/3p4/8/3K2k1 b", false},
        {"rook onto the king's rank", "8/8/8/8/8/r7/8/3K2k1 b", true},
        {"a bishop uncovering the rook does not count", "3K4/2P1P3/8/8/3b4/8/8/3r3k b", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasBlackFigureCheckingMove(b); });
}

}  // namespace

namespace {

// An en-passant capture opens a line onto the enemy king only when the line
// is open once both pawns have moved: the taken pawn's square may stand
// behind another piece, and the capturing pawn may land on its own line.
TEST(CheckingMoveTests, EnPassantDiscoveryLooksAlongTheWholeLine) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"d4xe3: Bc6's diagonal through e4 is shut by Nf3", "k7/8/2b5/8/3pP3/5N2/6K1/8 b - e3", false},
        {"d4xe3 lands on e3, still between Bf2 and Kc5", "k7/8/8/2K5/3pP3/3N4/5b2/8 b - e3", false},
        {"d4xe3 opens Rh4's rank to Ka4", "7k/8/8/8/K2pP2r/8/8/8 b - e3", true},
        {"d5xe6: Bc3's diagonal through e5 is shut by Nf6", "8/6k1/5n2/3Pp3/8/2B5/8/K7 w - e6", false},
        {"d5xe6 lands on e6, still between Bf7 and Kc4", "8/5B2/3n4/3Pp3/2k5/8/8/K7 w - e6", false},
        {"d5xe6 opens Rh5's rank to Ka5", "8/8/8/k2Pp2R/8/8/8/7K w - e6", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        bool any = false;
        for (const TMove& m : LegalMoves(t.board)) any |= MoveChecks(t.board, m, false);
        ASSERT_EQ(any, c.expected) << c.name << ": the case itself is wrong";
        const bool white = t.board.IsWhiteToMove();
        EXPECT_EQ(Unchanged(t.board, [&] { return white ? HasWhiteCheckingMove(t.board) : HasBlackCheckingMove(t.board); }),
                  c.expected)
            << c.name;
    }
}

}  // namespace
