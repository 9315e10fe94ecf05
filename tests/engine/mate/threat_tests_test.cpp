// The tests of one white move played on a copy: who can take the moved or
// captured piece, which threat test a move deserves, the confinement test,
// and the pass-then-mate test.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mate/threat_tests.h"
#include "engine/support/search_test_support.h"

namespace {

uint8_t Sq(const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); }

TEST(CaptureOfPieceOnSquare, BlackToMove) {
    struct Case {
        const char* about;
        const char* fen;    // White to move; `move` leads to the tested position
        const char* move;   // nullptr: the fen itself, Black to move
        const char* square;
        bool capturable;
    };
    const Case cases[] = {
        {"the king takes an unguarded neighbour", "k7/1N6/8/8/8/8/8/7K b", nullptr, "b7", true},
        {"the neighbour is guarded", "k7/1N6/2K5/8/8/8/8/8 b", nullptr, "b7", false},
        {"a rook takes", "k7/8/8/8/3N4/8/7K/3r4 b", nullptr, "d4", true},
        {"no black piece reaches", "k7/8/8/8/3N4/8/7K/4r3 b", nullptr, "d4", false},
        {"in check from elsewhere: the rook may not", "k6R/8/8/8/3N4/8/7K/3r4 b", nullptr, "d4", false},
        {"in check from elsewhere: the king takes a free neighbour", "k6R/1N6/8/8/8/8/7K/8 b", nullptr, "b7", true},
        {"in check from elsewhere: the lifted king uncovers the square", "Nk5R/8/8/8/8/8/7K/8 b", nullptr, "a8", false},
        {"the checker itself is taken by a rook", "k6R/8/8/8/8/8/6K1/7r b", nullptr, "h8", true},
        {"double check: only a king capture counts", "k7/8/1N6/8/8/8/7K/Rr6 b", nullptr, "b6", false},
        {"en passant from the left", "4k3/8/8/8/3p4/8/4P3/4K3 w", "e2e4", "e4", true},
        {"en passant from the right", "4k3/8/8/8/5p2/8/4P3/4K3 w", "e2e4", "e4", true},
        {"en passant that exposes the king", "8/8/8/8/k2p3R/8/4P3/4K3 w", "e2e4", "e4", false},
        {"a single step gives no en passant", "4k3/8/8/8/3p4/4P3/8/4K3 w", "e3e4", "e4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        TChessboard* b = c.move ? PlayLine(pos.Board(), {c.move}) : &pos.Board();
        uint8_t before[64];
        std::copy(b->m_aBoard, b->m_aBoard + 64, before);
        EXPECT_EQ(CanBlackCapturePieceOnSquare(*b, Sq(c.square)), c.capturable);
        EXPECT_TRUE(std::equal(before, before + 64, b->m_aBoard)) << "the lifted king is put back";
    }
}

TEST(CaptureOfPieceOnSquare, EnPassantOnlyWithEvenHalfMovesLeft) {
    TestPosition pos("4k3/8/8/8/3p4/8/4P3/4K3 w", 7);
    TChessboard* c = PlayLine(pos.Board(), {"e2e4"});
    ASSERT_EQ(c->m_shPliesLeft % 2, 0);
    EXPECT_TRUE(CanBlackCapturePieceOnSquare(*c, Sq("e4")));
    c->m_shPliesLeft = uint16_t(c->m_shPliesLeft - 1);
    EXPECT_FALSE(CanBlackCapturePieceOnSquare(*c, Sq("e4")));
}

TEST(CaptureOfPieceOnSquare, WhiteEnPassantOnlyWithOddHalfMovesLeft) {
    TestPosition pos("4k3/8/8/3pP3/8/8/8/4K3 w - d6", 7);
    TChessboard& b = pos.Board();
    ASSERT_EQ(b.m_shPliesLeft % 2, 1);
    EXPECT_TRUE(CanWhiteCapturePieceOnSquare(b, Sq("d5")));
    b.m_shPliesLeft = uint16_t(b.m_shPliesLeft - 1);
    EXPECT_FALSE(CanWhiteCapturePieceOnSquare(b, Sq("d5")));
}

TEST(CaptureOfPieceOnSquare, WhiteToMove) {
    struct Case {
        const char* about;
        const char* fen;
        const char* square;
        bool capturable;
    };
    const Case cases[] = {
        {"the king takes an unguarded neighbour", "7k/8/8/8/8/8/1n6/K7 w", "b2", true},
        {"the neighbour is guarded by a pawn", "7k/8/8/8/8/2p5/1n6/K7 w", "b2", false},
        {"in check from elsewhere: the lifted king uncovers the square", "7k/8/8/8/8/8/8/nK5r w", "a1", false},
        {"a rook takes", "7k/8/8/3n4/8/8/8/K2R4 w", "d5", true},
        {"no white piece reaches", "7k/8/8/3n4/8/8/8/K3R3 w", "d5", false},
        {"in check from elsewhere: the rook may not", "r6k/8/8/3n4/8/8/8/K2R4 w", "d5", false},
        {"en passant after the double step", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "d5", true},
        {"en passant that exposes the king", "8/8/8/K2pP2r/8/8/8/7k w - d6", "d5", false},
        {"no double step before", "4k3/8/8/3pP3/8/8/8/4K3 w", "d5", false},
        {"in check from elsewhere: the king takes a free neighbour", "7k/8/8/8/8/8/1n6/K6r w", "b2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        EXPECT_EQ(CanWhiteCapturePieceOnSquare(pos.Board(), Sq(c.square)), c.capturable);
        EXPECT_EQ(pos.Board().m_aBoard[pos.Board().WhiteKingSquare()], WHITE_KING);
    }
}

// Which of the two tests the threat choice ran.
int g_nRan = 0;
bool Quick(TChessboard&) {
    g_nRan = 1;
    return false;
}
bool Full(TChessboard&) {
    g_nRan = 2;
    return true;
}

TEST(ThreatChoice, RunsOneTestByTheMove) {
    struct Case {
        const char* about;
        const char* fen;
        const char* move;
        int ran;  // 1 quick, 2 full
    };
    const Case cases[] = {
        {"no capture", "k7/8/1K6/8/8/8/8/6R1 w", "g1g2", 1},
        {"White has neither rook nor queen", "k7/8/1K6/8/3p4/4B3/P7/8 w", "e3d4", 1},
        {"a capture with a rook on the board", "k7/8/1K6/8/3p4/4B3/8/7R w", "e3d4", 2},
        {"a capture with a queen on the board", "k7/8/1K6/8/3p4/4B3/7Q/8 w", "e3d4", 2},
        {"five black figures", "kb4nn/6rr/1K6/8/3p4/4B3/8/7R w", "e3d4", 1},
        {"four black figures", "kb4nn/7r/1K6/8/3p4/4B3/8/7R w", "e3d4", 2},
        {"a pawn taken while the knight could take the queen", "k7/8/4q3/2N5/3p4/8/8/3R2K1 w", "d1d4", 1},
        {"a bishop taken while the knight could take the queen", "k7/8/4q3/2N5/3b4/8/8/3R3K w", "d1d4", 1},
        {"a pawn taken, the queen out of reach", "k7/8/4q3/8/2Np4/8/8/3R2K1 w", "d1d4", 2},
        {"a rook taken while the knight could take the queen", "k7/8/4q3/2N5/3r4/8/8/3R2K1 w", "d1d4", 2},
        {"a knight taken that a pawn retakes", "k7/8/2p5/3n4/8/8/6B1/3R2K1 w", "g2d5", 1},
        {"a knight taken that nothing retakes", "k7/8/8/3n4/8/8/6B1/3R2K1 w", "g2d5", 2},
        {"a knight taken next to the black king", "k7/1n6/8/8/8/8/6B1/3R2K1 w", "g2b7", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        TChessboard* after = PlayLine(pos.Board(), {c.move});
        g_nRan = 0;
        EXPECT_EQ(RunThreatChoice(&Quick, &Full, *after), c.ran == 2);
        EXPECT_EQ(g_nRan, c.ran);
    }
}

TEST(ConfiningMove, Table) {
    struct Case {
        const char* about;
        const char* fen;
        const char* move;
        bool confines;
    };
    const Case cases[] = {
        {"no flight and no move", "k7/7R/2K5/8/8/8/8/8 w", "h7b7", true},
        {"no flight, but a pawn can move", "k7/7R/2K5/8/8/8/p7/8 w", "h7b7", false},
        // Legal moves are not enough: each of the knight's loses it.
        {"no flight, and the knight's only moves lose it", "k7/7R/2K5/8/8/8/8/4B2n w", "h7b7", true},
        {"no flight, and the knight has a square White does not reach", "k7/7R/2K5/8/8/8/8/3B3n w", "h7b7", false},
        {"stalemate with equal material", "k7/P7/2K5/8/7p/7p/7P/8 w", "c6b6", false},
        {"stalemate with White ahead", "k7/P7/2K5/8/7p/7p/3P3P/8 w", "c6b6", true},
        {"one flight after a quiet move", "k7/8/2K5/8/8/8/8/1R6 w", "b1b2", false},
        {"one flight after winning a knight", "k7/8/2K5/8/8/8/1n6/1R6 w", "b1b2", true},
        {"the square behind the checked king counts as covered", "1k6/8/1K6/8/8/8/8/7R w", "h1h8", true},
        // Rxb5 takes a pawn: it counts like a figure only when the rook is
        // then the one guard of the b2 pawn's promotion square.
        {"one flight after taking a pawn, the rook the only guard of b1", "k7/8/2K5/1p2R3/8/8/1p6/8 w", "e5b5", true},
        {"one flight after taking a pawn, b1 guarded twice", "k7/8/2K5/1p2R3/8/3B4/1p6/8 w", "e5b5", false},
        {"one flight after taking a pawn, no pawn to promote", "k7/8/2K5/1p2R3/8/8/8/8 w", "e5b5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        TChessboard* after = PlayLine(pos.Board(), {c.move});
        EXPECT_EQ(IsConfiningWhiteMove(*after), c.confines);
        EXPECT_EQ(after->m_aBoard[after->BlackKingSquare()], BLACK_KING);
    }
    // With two half-moves left after the move nothing counts as confining.
    TestPosition shortLine("k7/7R/2K5/8/8/8/8/8 w", 3);
    EXPECT_FALSE(IsConfiningWhiteMove(*PlayLine(shortLine.Board(), {"h7b7"})));
}

// The two forms of the rule differ only in how Black's remaining moves are
// judged: usable moves, or safe ones.
TEST(ConfiningMove, UsableAgainstSafeBlackMoves) {
    struct Case {
        const char* about;
        const char* fen;
        const char* move;
        bool byUsableMoves, bySafeMoves;
    };
    // After b4c2 every knight jump checks: the single checks lose the a1
    // bishop to Nc2, the double checks (Nd5, Ne4) leave the knight where no
    // black man guards it; Bb2 loses the bishop to Nd3.
    const char* lost = "7k/5B1p/5K1P/8/1N6/2nN4/8/b7 w";
    const Case cases[] = {
        {"no flight and no move", "k7/7R/2K5/8/8/8/8/8 w", "h7b7", true, true},
        {"no flight, but a pawn can move", "k7/7R/2K5/8/8/8/p7/8 w", "h7b7", false, false},
        {"no flight, every move loses a piece, a double check far from the king", lost, "b4c2", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        TChessboard* after = PlayLine(pos.Board(), {c.move});
        EXPECT_EQ(IsConfiningWhiteMove(*after), c.byUsableMoves);
        EXPECT_EQ(IsConfiningWhiteMoveBySafeMoves(*after), c.bySafeMoves);
    }
}

TEST(ThreatAfterPass, CheckAnswersNoAndTheDepthIsWhatIsLeft) {
    // Rg2 keeps Kb6 and Rg8 mate in hand: a mate in two after a pass, none
    // in one.
    const char* fen = "k7/8/2K5/8/8/8/8/6R1 w";
    struct Case {
        uint16_t plies;  // before the move
        bool withinDepth, mateInOne;
    } cases[] = {{3, false, false}, {5, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plies);
        TestPosition pos(fen, c.plies);
        TChessboard* after = PlayLine(pos.Board(), {"g1g2"});
        EXPECT_EQ(ThreatensMateWithinDepth(*after), c.withinDepth);
        EXPECT_EQ(HasWhiteMateInOneThreat(*after), c.mateInOne);
    }
    // Black in check: no test runs, whatever White holds in hand.
    TestPosition pos("k7/8/1K6/8/8/8/8/6R1 w", 7);
    TChessboard* check = PlayLine(pos.Board(), {"g1g8"});
    ASSERT_GE(check->m_chBlackChecker, 0);
    for (TThreatTest t : {&HasWhiteMateInOneThreat, &ThreatensMateInOneThorough, &HasWhiteShortMateThreat,
                          &ThreatensMateCapped, &ThreatensQuickerMate, &ThreatensMatePlain, &ThreatensMateWithinDepth})
        EXPECT_FALSE(t(*check));
}

}  // namespace
