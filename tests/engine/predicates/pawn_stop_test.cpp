// Stopping a black pawn on the second rank, and the answers to a double
// attack by the white king.
#include <gtest/gtest.h>

#include <vector>

#include <cstring>

#include "engine/predicates/king_fork_answers.h"
#include "engine/predicates/pawn_stop.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/run/search_context.h"
#include "engine/support/test_boards.h"

namespace {

TEST(PawnStop, KingUnmaskingMoves) {
    const struct {
        const char* name;
        const char* fen;
        const char* target;
        const char* moves;
    } cases[] = {
        {"a rook behind the king", "k7/8/8/8/8/8/4K3/4R3 w", "e5", "e2-d1 e2-d2 e2-d3 e2-f1 e2-f2 e2-f3"},
        {"the d-file covered by Black", "k2r4/8/8/8/8/8/4K3/4R3 w", "e5", "e2-f1 e2-f2 e2-f3"},
        {"a bishop behind the king on a file", "k7/8/8/8/8/8/4K3/4B3 w", "e5", ""},
        {"the line to the target blocked", "k7/8/8/8/4p3/8/4K3/4R3 w", "e5", ""},
        {"no common line", "k7/8/8/8/8/8/4K3/4R3 w", "f5", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TMove out[16];
        const uint8_t s = Sq(c.target);
        const uint8_t n = ListWhiteKingUnmaskingMoves(t.board, int8_t(s & 7), int8_t(s >> 3), out);
        EXPECT_EQ(MoveOrder(out, n), c.moves) << c.name;
    }
}

TEST(PawnStop, MovePinsPieceOnSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        const char *a, *b;
        bool expected;
    } cases[] = {
        {"a bishop pins the pawn off its file", "8/8/8/k7/7B/8/3p4/7K w", "Bh4-e1", "d2", "d1", true},
        {"the pin runs along the pawn's file to its target", "4k3/8/8/8/8/8/4p3/R6K w", "Ra1-e1", "e2", "e1", false},
        {"a knight never pins", "8/8/8/k7/8/8/3p4/4N2K w", "Ne1-g2", "d2", "d1", false},
        {"a piece between the bishop and the pawn", "8/8/8/k7/7B/8/3p4/4n2K w", "Bh4-f2", "d2", "d1", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        TMove m{};
        m.ParseFullDescription(c.move, true);
        EXPECT_EQ(DoesWhiteMovePinPieceOnSquare(t.board, m, Sq(c.a), Sq(c.b)), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(before.m_aBoard, t.board.m_aBoard, 64), 0) << c.name;
        EXPECT_EQ(std::memcmp(before.m_aPieceCounts, t.board.m_aPieceCounts, 10), 0) << c.name;
    }
}

TEST(PawnStop, StopMoveRefuted) {
    // After White's move the king on c2 can step to c1 (next to b1) where the
    // knight on h1 has no stopping move, so the stop fails.
    const char* fen = "7K/8/8/8/8/8/1pk5/7N w";
    TMove quiet{};
    quiet.ParseFullDescription("Kh8-g8", true);
    TestBoard deep(fen, 15);
    EXPECT_TRUE(IsWhiteStopMoveRefuted(deep.board, quiet, Sq("b2"), Sq("b1")));
    TestBoard shallow(fen, 13);
    EXPECT_FALSE(IsWhiteStopMoveRefuted(shallow.board, quiet, Sq("b2"), Sq("b1")));
    // The target two steps from the black king.
    EXPECT_FALSE(IsWhiteStopMoveRefuted(deep.board, quiet, Sq("b2"), Sq("a1")));
    // A move the make-move refuses: the rook leaves the bishop's line.
    TestBoard pinned("7K/6R1/8/4b3/8/8/1pk5/8 w", 15);
    TMove illegal{};
    illegal.ParseFullDescription("Rg7-a7", true);
    EXPECT_TRUE(IsWhiteStopMoveRefuted(pinned.board, illegal, Sq("b2"), Sq("b1")));
}

// A stop that brings back the position of four half-moves before (king
// moves only in between) is refuted as a repetition. Otherwise this one
// stands: the black king keeps a single flight (a1) after it.
TEST(PawnStop, StopMoveRepeatingThePositionIsRefuted) {
    const char* fen = "8/8/8/8/1K6/8/kp1N4/8 w";
    TMove stop{};
    stop.ParseFullDescription("Kb4-a4", true);
    const struct {
        const char* name;
        std::vector<const char*> line;
        bool expected;
    } cases[] = {
        {"no line before the stop", {}, false},
        {"Ka4 Ka1 Kb4 Ka2, then Ka4 again", {"Kb4-a4", "Ka2-a1", "Ka4-b4", "Ka1-a2"}, true},
        {"Kb5 Ka1 Kb4 Ka2, then Ka4: nothing repeats", {"Kb4-b5", "Ka2-a1", "Kb5-b4", "Ka1-a2"}, false},
    };
    for (const auto& c : cases) {
        TestBoard t(fen, 19);
        TChessboard* p = &t.board;
        for (const char* move : c.line) {
            p = Play(*p, move);
            ASSERT_NE(p, nullptr) << c.name << ": " << move;
        }
        EXPECT_EQ(IsWhiteStopMoveRefuted(*p, stop, Sq("b2"), Sq("b1")), c.expected) << c.name;
    }
}

// An en-passant stop (e5:d6 e.p.) is looked at for a discovered check by its
// own move. Here the capture bares the white king on the fifth rank, so the
// make-move refuses it: refuted, unless the capture checks by discovery
// first. The bishop b7 sees h1 through d5 only when g2 is empty.
TEST(PawnStop, EnPassantStopLooksBetweenTheTakenPawnAndTheKing) {
    const struct {
        const char* name;
        const char* fen;
        const char *a, *b;
        bool expected;
    } cases[] = {
        {"the diagonal to the king blocked on g2: no discovered check", "8/1B6/8/K2pP2r/8/8/6p1/7k w - d6", "g2",
         "g1", true},
        {"the diagonal open: a discovered check, not refuted", "8/1B6/8/K2pP2r/8/8/7p/7k w - d6", "h2", "g1", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 15);
        TMove ep{};
        ep.ParseFullDescription("e5:d6", true);
        EXPECT_EQ(IsWhiteStopMoveRefuted(t.board, ep, Sq(c.a), Sq(c.b)), c.expected) << c.name;
    }
}

TEST(PawnStop, StoppingMoves) {
    // Pawn b2, target b1. key: the move's key in the list, -1 not listed.
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        int key;
    } cases[] = {
        {"a rook takes the pawn", "k7/1R6/8/8/8/8/1p6/7K w", "Rb7:b2", 0},
        {"a rook covers the target through the pawn's square", "k7/1R6/8/8/8/8/1p6/7K w", "Rb7-b3", 0},
        {"a rook move that neither stops nor checks", "k7/1R6/8/8/8/8/1p6/7K w", "Rb7-h7", -1},
        {"a check that stops nothing", "k7/1R6/8/8/8/8/1p6/7K w", "Rb7-a7", 2},
        {"a check that covers, taken by the king", "k7/1R6/8/8/8/8/1p6/7K w", "Rb7-b8", 1},
        {"a rook blocks the push", "k7/8/8/8/8/8/1p6/R6K w", "Ra1-b1", 0},
        {"a cover the black rook takes for nothing", "k2r4/8/8/8/8/8/1p6/4R2K w", "Re1-d1", 1},
        {"a cover the pawn itself takes", "k2r4/8/8/8/8/8/1p6/4R2K w", "Re1-c1", 1},
        {"a cover on a safe square", "k2r4/8/8/8/8/8/1p6/4R2K w", "Re1-f1", 0},
        {"the same cover lost while Black's material is weak", "k2r4/8/8/8/8/8/1p6/4R1BK w", "Re1-d1", 0},
        {"a knight far away", "k7/8/8/8/8/8/1p6/6NK w", "Ng1-f3", -1},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        TMove out[256];
        const uint8_t n = ListWhiteMovesStoppingPawn(t.board, 1, 1, 1, 0, out);
        TMove m{};
        m.ParseFullDescription(c.move, true);
        int key = -1;
        for (uint8_t i = 0; i < n; ++i) {
            if (TMove::IsSameMove(out[i], m)) key = out[i].m_chScore;
            if (i > 0) {
                EXPECT_LE(out[i - 1].m_chScore, out[i].m_chScore) << c.name << ": sorted by key";
            }
        }
        EXPECT_EQ(key, c.key) << c.name;
        EXPECT_EQ(std::memcmp(before.m_aBoard, t.board.m_aBoard, 64), 0) << c.name;
        EXPECT_EQ(std::memcmp(before.m_aPieceCounts, t.board.m_aPieceCounts, 10), 0) << c.name;
    }
}

TEST(PawnStop, StoppingMovesInCheck) {
    // Only the king's answers: Kc2 covers b1; the interpositions of the rook
    // and the other king steps are not listed.
    TestBoard t("k7/8/8/8/6b1/8/1p3R2/3K4 w");
    TMove out[256];
    const uint8_t n = ListWhiteMovesStoppingPawn(t.board, 1, 1, 1, 0, out);
    EXPECT_EQ(MoveOrder(out, n), "d1-c2");
    // A king step that opens the rook behind it onto the target.
    TestBoard u("k1r5/8/8/8/8/8/1p6/2K4R w");
    const uint8_t m = ListWhiteMovesStoppingPawn(u.board, 1, 1, 1, 0, out);
    EXPECT_NE(MoveOrder(out, m).find("c1-d2"), std::string::npos) << MoveOrder(out, m);
}

TEST(PawnStop, PromotionVerdict) {
    const struct {
        const char* name;
        const char* fen;
        char file;
        int8_t flag;
        uint8_t expected;
    } cases[] = {
        {"flag 0", "k7/8/8/8/8/8/1p6/7K w", 'b', 0, 1},
        {"no pawn on the file", "k7/8/8/8/8/8/1p6/7K w", 'c', 1, 1},
        {"a free pawn no move is known to stop", "k7/8/8/8/8/8/1p6/7K w", 'b', 1, 0},
        {"a rook already on the promotion rank", "k7/8/8/8/8/8/1p6/R6K w", 'b', 1, 1},
        {"only a cover Black takes, and checks", "k7/7R/8/8/8/8/1p6/7K w", 'b', 1, 2},
        {"a pawn pinned along the rank has no promotion", "7K/8/8/8/8/8/kp5R/8 w", 'b', 1, 1},
        {"a white piece Black takes on the promotion square", "7K/8/8/8/8/8/2k5/1N6 w", 'b', 1, 255},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(EvaluateBlackPawnPromotionOnFile(t.board, int8_t(c.file - 'a'), c.flag), c.expected) << c.name;
    }
}

TEST(KingFork, MoveOpensBlackLine) {
    // The pawn on e5 screens the rook on e8 from e2.
    TestBoard t("k3r3/8/8/4p3/3P4/8/8/K7 b");
    TMove push{}, take{};
    push.ParseFullDescription("e5-e4", false);
    take.ParseFullDescription("e5:d4", false);
    EXPECT_FALSE(DoesMoveOpenBlackLineToSquare(t.board, push, Sq("e2")));
    EXPECT_TRUE(DoesMoveOpenBlackLineToSquare(t.board, take, Sq("e2")));
    EXPECT_FALSE(DoesMoveOpenBlackLineToSquare(t.board, take, Sq("d2")));  // no common line
}

TEST(KingFork, BlackMoveGuardsSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        const char* a;
        bool expected;
    } cases[] = {
        {"a queen unmasking the rook behind it", "k3r3/8/8/4q3/8/8/8/K7 b", "Qe5-b5", "e1", false},
        {"a queen reaching the square itself", "k3r3/8/8/4q3/8/8/8/K7 b", "Qe5-c3", "e1", true},
        {"a rook sliding away along the file", "k7/8/8/8/4r3/8/8/K7 b", "Re4-e6", "e2", false},
        {"a rook sliding toward the square", "k7/8/8/8/4r3/8/8/K7 b", "Re4-e3", "e2", true},
        {"a bishop opening the rook's file", "k3r3/8/8/4b3/8/8/8/K7 b", "Be5-c3", "e1", true},
        {"a king step next to the square", "8/8/8/8/4k3/8/8/K7 b", "Ke4-d3", "d2", true},
        {"a pawn step that attacks the square", "k7/8/8/4p3/8/8/8/K7 b", "e5-e4", "d3", true},
        {"a knight jump", "k7/8/8/8/8/8/8/K5n1 b", "Ng1-f3", "d2", true},
        {"a move onto the square itself", "k7/8/8/8/8/8/8/K5n1 b", "Ng1-e2", "e2", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TMove m{};
        m.ParseFullDescription(c.move, false);
        EXPECT_EQ(DoesBlackMoveGuardSquare(t.board, Sq(c.a), m), c.expected) << c.name;
    }
}

TEST(KingFork, GuardSquarePair) {
    const struct {
        const char* name;
        const char* fen;
        uint8_t n;
        const char* squares[3];
        bool expected;
    } cases[] = {
        {"one square", "8/2PK4/4n3/8/8/8/8/7k w", 1, {"e6"}, false},
        {"three squares", "8/2PK4/4n3/8/8/8/8/7k w", 3, {"e6", "c8", "h1"}, false},
        {"two promotion squares", "8/2PP4/3K4/8/8/8/8/7k w", 2, {"c8", "d8"}, false},
        // Nf8+ checks the king on d7 from a square White cannot take.
        {"the knight checks safely", "8/2PK4/4n3/8/8/8/8/7k w", 2, {"e6", "c8"}, true},
        {"both checking squares covered", "8/2PK4/4n3/8/1B6/7k/8/5R2 w", 2, {"e6", "c8"}, false},
        // A rook on e6: its own checks from e7 and d6 land next to the king.
        {"a rook without help", "8/2PK4/4r3/8/8/8/8/7k w", 2, {"e6", "c8"}, false},
        {"the rook leaves Bg4's diagonal: a discovered check", "8/2PK4/4r3/8/6b1/8/8/7k w", 2, {"e6", "c8"}, true},
        {"Na8xc7 takes the pawn and guards e6, Rc1 takes too", "n7/2PK4/4r3/8/8/8/8/2r4k w", 2, {"e6", "c8"}, true},
        {"Na8 alone may not take beside the white king", "n7/2PK4/4r3/8/8/8/8/7k w", 2, {"e6", "c8"}, false},
        // The figure's own check: a bishop where its diagonals cross the
        // king's (f5, c6), a rook round the corner (f7, d4).
        {"the bishop checks from f5, where nothing takes it", "8/2PK4/8/8/4b3/8/8/7k w", 2, {"e4", "c8"}, true},
        {"f5 covered by a rook, c6 by the king", "8/2PK4/8/8/4b3/8/5R2/7k w", 2, {"e4", "c8"}, false},
        {"the rook checks from f7", "8/2PK4/8/8/5r2/8/8/7k w", 2, {"f4", "c8"}, true},
        {"f7 covered by a bishop, d4 by a knight", "8/2PK4/8/7B/5r2/1N6/8/7k w", 2, {"f4", "c8"}, false},
        // Two figures: one steps to guard the other.
        {"Ne6-d4 guards the knight on c6", "8/3K4/2n1n3/8/8/8/8/7k w", 2, {"e6", "c6"}, true},
        {"d4 covered by a rook, d8 by a bishop", "8/3K4/2n1n3/B7/8/7k/8/3R4 w", 2, {"e6", "c6"}, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        uint8_t squares[3];
        for (int i = 0; i < c.n; ++i) squares[i] = Sq(c.squares[i]);
        EXPECT_EQ(CanBlackGuardSquarePair(t.board, c.n, squares), c.expected) << c.name;
    }
}

TEST(KingFork, PairAfterWhiteMoveRestoresThePosition) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        bool expected;
    } cases[] = {
        {"the king steps next to both targets", "8/2P5/3Kn3/8/8/8/8/7k w", "Kd6-d7", true},
        {"the king's step uncovers a check on the black king", "8/8/8/8/R1K4k/8/8/8 w", "Kc4-c5", false},
        // Two tracked rooks keep their order (a1 before h1) after a rook's trial.
        {"a rook's move with two rooks tracked", "6k1/2P5/3Kn3/8/8/8/8/R6R w", "Ra1-a2", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        TMove m{};
        m.ParseFullDescription(c.move, true);
        const uint8_t squares[2] = {Sq("e6"), Sq("c8")};
        EXPECT_EQ(TestSquarePairAfterWhiteMove(t.board, 2, squares, m), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
    }
}

// A free white-king square counts only when the king would fork from it:
// three loose knights around e4, or just one.
TEST(KingFork, FilteredFlightNeedsAFork) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"three loose knights around the free square", "7k/8/8/3n1n2/8/3K1n2/8/8 w", true},
        {"one knight only", "7k/8/8/5n2/8/3K4/8/8 w", false},
        {"the knights defended by their king", "8/8/4k3/3n1n2/8/3K1n2/8/8 w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        EXPECT_EQ(HasWhiteKingFlightSquareFiltered(t.board), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
    }
}

}  // namespace
