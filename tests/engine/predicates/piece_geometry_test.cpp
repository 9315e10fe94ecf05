// Piece geometry: attack patterns, moves by the movement rules, pins that
// freeze a black piece, the count of Black's pawn moves and the step pin
// rule; edge cases, and differential tests against the generators.
#include <gtest/gtest.h>

#include <set>

#include "engine/predicates/piece_geometry.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"

namespace {

struct AttackCase {
    const char* fen;
    const char* from;
    const char* target;
    bool expected;
};

TEST(PieceGeometry, DoesPieceAttackSquare) {
    const AttackCase cases[] = {
        // A piece "attacks" its own square when nothing can lie between.
        {"4k3/8/8/8/3Q4/8/8/4K3 w", "d4", "d4", true},
        {"4k3/8/8/8/3R4/8/8/4K3 w", "d4", "d4", true},
        {"4k3/8/8/8/3B4/8/8/4K3 w", "d4", "d4", true},
        {"4k3/8/8/8/8/8/8/4K3 w", "e1", "e1", true},
        {"4k3/8/8/8/3N4/8/8/4K3 w", "d4", "d4", false},
        {"4k3/8/8/8/3P4/8/8/4K3 w", "d4", "d4", false},
        // Pawns by colour, line pieces over empty squares only.
        {"4k3/8/8/8/3P4/8/8/4K3 w", "d4", "e5", true},
        {"4k3/8/8/8/3P4/8/8/4K3 w", "d4", "e3", false},
        {"4k3/8/8/8/3p4/8/8/4K3 w", "d4", "e3", true},
        {"4k3/8/8/8/1B6/2n5/8/4K3 w", "b4", "d2", false},
        {"4k3/8/8/8/1B6/8/8/4K3 w", "b4", "d2", true},
        {"4k3/8/8/8/3N4/8/8/4K3 w", "d4", "e6", true},
        {"4k3/8/8/8/8/8/8/4K3 w", "d4", "d5", false},  // empty square
    };
    for (const AttackCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesPieceAttackSquare(t.board, Sq(c.target), Sq(c.from)); }),
                  c.expected)
            << c.fen << " " << c.from << "-" << c.target;
    }
    TestBoard t("4k3/8/8/8/1B6/2n5/8/4K3 w");
    EXPECT_TRUE(Unchanged(t.board, [&] { return DoesPieceAttackSquareWithSquareLifted(t.board, Sq("d2"), Sq("b4"), Sq("c3")); }));
    EXPECT_FALSE(Unchanged(t.board, [&] { return DoesPieceAttackSquareWithSquareLifted(t.board, Sq("d2"), Sq("b4"), Sq("b4")); }));
}

struct MoveCase {
    const char* fen;
    const char* move;  // from-to squares
    bool expected;
};

TMove MoveOf(const char* text) { return TMove{Sq(text), Sq(text + 3), 0, 0}; }

TEST(PieceGeometry, CanPieceMakeMove) {
    const MoveCase cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5-d6", true},   // en passant after d7-d5
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5-f6", false},  // onto an empty square
        {"4k3/8/8/3pP3/8/8/8/4K3 w", "e5-d6", false},       // no double step happened
        {"4k3/8/8/8/8/4n3/4P3/4K3 w", "e2-e4", false},      // the square passed over is taken
        {"4k3/8/8/8/8/8/4P3/4K3 w", "e2-e4", true},
        {"4k3/8/8/8/8/8/8/4K1NR w", "e1-g1", false},        // g1 occupied
        {"4k3/8/8/8/8/8/4r3/4K2R w", "e1-g1", true},        // in check: not looked at
        {"4k3/8/8/8/8/8/8/R3K3 w", "e1-c1", true},
        {"4k3/8/8/8/8/8/8/RN2K3 w", "e1-c1", false},        // b1 must be empty too
        {"r3k3/8/8/8/8/8/8/4K3 b", "e8-c8", true},
        {"4k3/8/8/8/8/8/8/4K3 w", "e1-e1", false},          // a pass needs one-colour play
        {"4k3/8/8/8/8/8/8/4K3 w", "e1-f2", true},
        {"4k3/8/8/8/3Q4/8/8/4K3 w", "d4-h8", true},
        {"4k3/8/5p2/8/3Q4/8/8/4K3 w", "d4-h8", false},
        {"4k3/8/8/8/3N4/8/8/4K3 w", "d4-f5", true},
        {"4k3/8/8/8/8/3p4/8/4K3 b", "d3-d1", false},        // black pawns double-step from the 7th only
        {"4k3/8/8/8/8/8/8/3K3R w", "d1-f1", false},         // castling starts on the e-file only
    };
    for (const MoveCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanPieceMakeMove(t.board, MoveOf(c.move)); }), c.expected)
            << c.fen << " " << c.move;
    }
    TestBoard t("4k3/8/8/8/8/8/8/4K3 w");
    t.board.m_byOneColorPlay = 1;
    EXPECT_TRUE(CanPieceMakeMove(t.board, MoveOf("e1-e1")));
    // A pawn on its first or last rank (set by hand: no position has one)
    // makes no move.
    t.board.m_aBoard[Sq("b1")] = WHITE_PAWN;
    EXPECT_FALSE(CanPieceMakeMove(t.board, MoveOf("b1-b2")));
    t.board.m_aBoard[Sq("g8")] = BLACK_PAWN;
    EXPECT_FALSE(CanPieceMakeMove(t.board, MoveOf("g8-g7")));
}

TEST(PieceGeometry, CanWhitePieceMoveToSquare) {
    const MoveCase cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w", "a1-a8", true},
        {"4k3/8/8/8/8/8/8/R3K1B1 w", "a1-g1", false},  // through the king
        {"4k3/8/8/8/8/8/P7/R3K3 w", "a1-a2", false},   // own man there
        {"4k3/4r3/8/8/8/8/4R3/4K3 w", "e2-e7", true},  // along the pin line
        {"4k3/4r3/8/8/8/8/4R3/4K3 w", "e2-d2", false}, // off it
        {"4k3/8/8/b7/8/8/3N4/4K3 w", "d2-f3", false},  // pinned knight
        {"4k3/8/8/8/8/8/3N4/4K3 w", "d2-f3", true},
        {"4k3/8/8/8/8/8/3P4/4K3 w", "d2-d3", false},   // not a figure
    };
    for (const MoveCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhitePieceMoveToSquare(t.board, Sq(c.move), Sq(c.move + 3)); }),
                  c.expected)
            << c.fen << " " << c.move;
    }
}

struct SquareCase {
    const char* fen;
    const char* square;
    bool expected;
};

TEST(PieceGeometry, IsBlackPieceFrozenByPin) {
    const SquareCase cases[] = {
        {"8/8/8/8/3k4/4n3/8/K5B1 b", "e3", true},    // knight on the king's diagonal
        {"8/8/8/8/3k4/4b3/8/K5B1 b", "e3", false},   // a bishop moves along it
        {"8/8/8/8/3k4/4n3/8/K5R1 b", "e3", false},   // a rook does not pin on a diagonal
        {"3k4/3p4/8/8/8/8/8/3R2K1 b", "d7", false}, // a pawn with a free square below
        {"3k4/3p4/3N4/8/8/8/8/3R2K1 b", "d7", false},  // the knight stands between: no pin
        {"3k4/3r4/8/8/8/8/8/3R2K1 b", "d7", false}, // a rook moves along the file
        {"3k4/3b4/8/8/8/8/8/3R2K1 b", "d7", true},
        {"8/8/8/k1n4Q/8/8/8/6K1 b", "c5", true},    // on the rank
        {"8/8/8/k1n5/8/8/8/6K1 b", "c5", false},    // nothing behind
    };
    for (const SquareCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return t.board.IsBlackPieceFrozenByPin(F(c.square), R(c.square)); }),
                  c.expected)
            << c.fen << " " << c.square;
    }
}

TEST(PieceGeometry, BlackPawnMoveCounts) {
    struct Case {
        const char* fen;
        const char* square;  // "" for the whole count
        int expected;
    };
    const Case cases[] = {
        {"4k3/2p5/8/8/8/8/8/4K3 b", "c7", 2},
        {"4k3/2p5/1N6/8/8/8/8/4K3 b", "c7", 3},     // two pushes and a capture
        {"4k3/2p5/2N5/8/8/8/8/4K3 b", "c7", 0},
        {"4k3/8/8/8/8/8/2p5/1N2K3 b", "c2", 8},     // four promotions by push, four by capture
        {"8/8/8/8/k1p4R/8/8/4K3 b", "c4", 0},       // pinned on the rank
        {"8/8/8/1k6/2p5/8/4B3/4K3 b", "c4", 0},     // pinned on a diagonal: no push
        {"8/8/8/1k6/2p5/3B4/8/4K3 b", "c4", 1},     // the pinner itself can be taken
        {"4k3/p7/8/1B6/8/8/8/4R1K1 b", "", 0},      // double check
        {"4k3/2p5/8/1B6/8/8/8/6K1 b", "", 1},       // single check: c7-c6 blocks, c7-c5 does not
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const int got = *c.square ? Unchanged(t.board, [&] { return int(CountLegalBlackPawnMovesFrom(t.board, F(c.square), R(c.square))); })
                                  : Unchanged(t.board, [&] { return int(CountLegalBlackPawnMoves(t.board)); });
        EXPECT_EQ(got, c.expected) << c.fen << " " << c.square;
    }
}

TEST(PieceGeometry, FirstBlackPieceOnLongDiagonal) {
    TestBoard t("4k3/8/5b2/8/3P4/8/6n1/4K3 w");
    EXPECT_EQ(FindFirstBlackPieceOnLongDiagonal(t.board.m_aBoard, Sq("h8")), Sq("f6"));
    EXPECT_EQ(FindFirstBlackPieceOnLongDiagonal(t.board.m_aBoard, Sq("c6")), Sq("g2")) << "h1-a8 side";
    TestBoard empty("4k3/8/8/8/8/8/8/4K3 w");
    EXPECT_EQ(FindFirstBlackPieceOnLongDiagonal(empty.board.m_aBoard, Sq("a1")), NO_SQUARE);
}

TEST(PieceGeometry, StepPinRule) {
    // A man on the a-file with its king on the e-file cannot be pinned: no
    // square lies beyond it. With the king on a8 it is tested.
    TestBoard diagonal("4k3/8/8/8/n7/8/8/4K3 b");
    EXPECT_FALSE(IsBlackStepBlockedByPin(diagonal.board, Sq("a4"), 1, -1));
    TestBoard file("k7/8/8/n7/8/8/8/R3K3 b");
    EXPECT_TRUE(IsBlackStepBlockedByPin(file.board, Sq("a5"), 1, 0));
    EXPECT_FALSE(IsBlackStepBlockedByPin(file.board, Sq("a5"), 0, -1)) << "along the pin line";
    TestBoard white("3k4/8/8/8/8/8/4R3/4K2r w");
    EXPECT_FALSE(IsWhiteStepBlockedByPin(white.board, Sq("e2"), 1, 0)) << "not on a line with its pinner";
    TestBoard pinned("4r1k1/8/8/8/8/8/4R3/4K3 w");
    EXPECT_TRUE(IsWhiteStepBlockedByPin(pinned.board, Sq("e2"), 1, 0));
    EXPECT_FALSE(IsWhiteStepBlockedByPin(pinned.board, Sq("e2"), 0, 1));
}

bool IsEnPassant(const TChessboard& b, const TMove& m) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo) &&
           b.m_aBoard[m.m_byTo] == 0;
}

TEST(PieceGeometryOracle, BlackPawnMoveCountMatchesTheLegalMoves) {
    ForEachOracleNode([](TChessboard& b) {
        if (b.IsWhiteToMove()) return;
        int expected = 0;
        for (const TMove& m : LegalMoves(b))
            if (b.m_aBoard[m.m_byFrom] == BLACK_PAWN && (b.m_chBlackChecker >= 0 || !IsEnPassant(b, m))) ++expected;
        SCOPED_TRACE(NodeText(b));
        ASSERT_EQ(Unchanged(b, [&] { return int(CountLegalBlackPawnMoves(b)); }), expected);
    });
}

TEST(PieceGeometryOracle, CanPieceMakeMoveMatchesTheGenerators) {
    ForEachOracleNode([](TChessboard& b) {
        const bool white = b.IsWhiteToMove();
        if ((white ? b.m_chWhiteChecker : b.m_chBlackChecker) >= 0) return;  // the white pawn answers checks then
        const uint8_t own = white ? COLOUR_WHITE : COLOUR_BLACK;
        const TChessboard before = b;
        for (int a = 0; a < 64; ++a) {
            if (!(b.m_aBoard[a] & own)) continue;
            TMove moves[64];
            const uint8_t n = white ? b.GenerateWhitePieceMoves(uint8_t(a), moves) : b.GenerateBlackPieceMoves(uint8_t(a), moves);
            std::set<int> generated;
            for (int i = 0; i < n; ++i) generated.insert(moves[i].m_byTo);
            const bool king = (b.m_aBoard[a] & KIND_MASK) == KIND_KING;
            for (int c = 0; c < 64; ++c) {
                if (c == a || (b.m_aBoard[c] & own)) continue;
                const bool castling = king && std::abs((c & 7) - (a & 7)) == 2;
                const bool can = CanPieceMakeMove(b, TMove{uint8_t(a), uint8_t(c), 0, 0});
                if (castling) {
                    // The generator adds rights and safety to the squares.
                    if (generated.count(c)) {
                        ASSERT_TRUE(can) << NodeText(b) << " " << a << "-" << c;
                    }
                } else {
                    ASSERT_EQ(can, generated.count(c) == 1) << NodeText(b) << " " << a << "-" << c;
                }
            }
        }
        ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0) << NodeText(b);
    });
}

}  // namespace
