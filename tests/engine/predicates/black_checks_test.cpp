// Black's checking moves (the oracle of the legal checks is in
// mobility_and_offers_test.cpp), the moves off the white king's line, and
// the white pawn's checks by promotion or discovery.
#include <gtest/gtest.h>

#include "engine/predicates/black_checks.h"
#include "engine/predicates/pawn_move_checks.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"

namespace {

// The listed moves of the piece on `from` (all pieces for nullptr), sorted.
std::string ChecksFrom(TChessboard& b, const char* from) {
    // The generator returns its count as a uint8_t, so it can report at most 255 moves and 256
    // slots hold whatever it announces.
    TMove moves[256];
    const uint8_t n = Unchanged(b, [&] { return GenerateBlackChecks(b, moves); });
    // Filtering copies entries one by one and drops no duplicates. A move the generator writes
    // twice therefore stays twice in the text, and the expected strings below rely on that.
    TMove kept[256];
    unsigned k = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (!from || moves[i].m_byFrom == Sq(from)) kept[k++] = moves[i];
    // Because the text comes out sorted, the expected strings are in text order, and a change in
    // the order of generation does not break a case.
    return MovesAsText(kept, k);
}

// Several rows pin down which duplicates the generator writes. With the knight on e5 between the
// rook on e8 and the king on e1, its eight jumps all uncover the rook, and d3 and f3 also attack
// e1 directly, so ten entries are expected. The bishop on e5 has twelve moves and gives check
// itself from c3 and g3, which makes fourteen.
TEST(BlackChecks, EdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* expected;
    };
    // The rows vary the way a check arises. In the en passant row with the rook on a4, the capture
    // takes both d4 and e4 off the fourth rank, so the rook sees h4. In the row with the pawn on
    // f2, the knight checks d3 from e1 while the bishop and the queen check it from f1, hence
    // three different promotions.
    const Case cases[] = {
        {"short castling checks a king on the f-file", "4k2r/8/8/8/8/5K2/8/8 b", "e8", "e8-g8"},
        {"no castling through g8 attacked by a bishop", "4k2r/8/8/8/2B5/5K2/8/8 b", "e8", ""},
        {"b2 promotes with check on the b-file as queen and rook, not as knight", "4k3/8/8/1K6/8/8/1p6/8 b", "b2",
         "b2-b1Q b2-b1R"},
        {"a knight between the king and a rook: every jump, the direct checks twice",
         "k3r3/8/8/4n3/8/8/8/4K3 b", "e5",
         "e5-c4 e5-c6 e5-d3 e5-d3 e5-d7 e5-f3 e5-f3 e5-f7 e5-g4 e5-g6"},
        {"a rook between the king and a queen on a rank uncovers nothing, it takes the man before the king",
         "k7/8/8/8/8/8/8/K1Nr3q b", "d1", "d1-c1"},
        {"a pawn push next to the king two ranks below", "k7/8/8/3p4/8/2K5/8/8 b", "d5", "d5-d4"},
        {"en passant that opens the rank onto the king", "k7/8/8/8/r2pP2K/8/8/8 b - e3", "d4", "d4-e3"},
        {"en passant onto the square diagonally above the king", "k7/8/8/8/3pP3/8/5K2/8 b - e3", "d4", "d4-e3"},
        {"a double step next to the king's file", "k7/2p5/8/8/1K6/8/8/8 b", "c7", "c7-c5"},
        {"a bishop moves to the square seeing the king", "k7/8/8/8/8/8/2b5/5K2 b", "c2", "c2-d3"},
        {"a bishop on the other colour gives no direct check", "k7/8/8/8/8/8/1b6/5K2 b", "b2", ""},
        {"a rook reaches either corner", "k7/8/8/8/8/8/1r6/5K2 b", "b2", "b2-b1 b2-f2"},
        {"long castling checks a king on the d-file", "r3k3/8/8/8/8/3K4/8/8 b", "e8", "e8-c8"},
        {"a bishop between the king and a rook on a file: its checks, then all its moves",
         "4r2k/8/8/4b3/8/8/8/4K3 b", "e5",
         "e5-a1 e5-b2 e5-b8 e5-c3 e5-c3 e5-c7 e5-d4 e5-d6 e5-f4 e5-f6 e5-g3 e5-g3 e5-g7 e5-h2"},
        {"promotions by push and by capture, each as the piece that checks", "k7/8/8/8/8/3K4/5p2/4N3 b", "f2",
         "f2-e1N f2-f1B f2-f1Q"},
        {"a pawn on the king's file takes either side", "k7/8/8/8/3p4/2N1N3/3K4/8 b", "d4", "d4-c3 d4-e3"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(ChecksFrom(t.board, c.from), c.expected) << c.name;
    }
}

// These routines are asked about one piece, and what they write is wider than the legal checks.
// The king on e4 may "step" to d3, d4 or d5 although the rook on d1 attacks them, while e3 and e5
// are absent because they keep the king between its own rook and e1.
TEST(BlackChecks, MovesOffTheWhiteKingsLineAndKnightChecks) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        // Any letter other than K or P falls into the default branch below and runs the knight
        // routine.
        char routine;  // K king, P pawn, N knight checks
        const char* expected;
    };
    // Leaving the line is enough for a pawn move to be listed. In the last row d4-d3 is expected
    // although the pawn on e4 still shuts the rank between h4 and a4; d4-e3 removes both men. For
    // the knight rows, a check takes two jumps from the start square to the king, so that square
    // must have the king's colour: e3 matches e1, e4 does not.
    const Case cases[] = {
        {"a king step onto an attacked square is written; steps along the file are not",
         "4r3/8/8/8/4k3/8/8/3RK3 b", "e4", 'K', "e4-d3 e4-d4 e4-d5 e4-f3 e4-f4 e4-f5"},
        {"a pawn on the king's file: captures only", "k7/4r3/8/4p3/3N1N2/8/8/4K3 b", "e5", 'P', "e5-d4 e5-f4"},
        {"a pawn on the king's diagonal: the push and the capture off it", "k7/3b4/8/5p2/4N3/7K/8/8 b", "f5", 'P',
         "f5-e4 f5-f4"},
        {"a pawn on the second rank promotes four ways", "k7/8/8/8/8/8/r5pK/8 b", "g2", 'P',
         "g2-g1B g2-g1N g2-g1Q g2-g1R"},
        {"knight checks from a square an even distance from the king", "k7/8/8/8/8/4n3/8/4K3 b", "e3", 'N',
         "e3-c2 e3-g2"},
        {"no knight checks from an odd distance", "k7/8/8/8/4n3/8/8/4K3 b", "e4", 'N', ""},
        {"kings on one rank: steps off it, and castling along it", "K3k2r/8/8/8/8/8/8/8 b", "e8", 'K',
         "e8-d7 e8-e7 e8-f7 e8-g8"},
        {"a pawn off the king's rank by en passant", "k7/8/8/8/K2pP2r/8/8/8 b - e3", "d4", 'P', "d4-d3 d4-e3"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove moves[64];
        const uint8_t f = F(c.square), r = R(c.square);
        const uint8_t n = Unchanged(t.board, [&] {
            // The lambda's return type is deduced, so the three routines must return the same
            // type. A routine with another return type would need a cast here.
            switch (c.routine) {
            case 'K': return GenerateBlackKingMovesOffWhiteKingLine(t.board, f, r, moves);
            case 'P': return GenerateBlackPawnMovesOffWhiteKingLine(t.board, f, r, moves);
            default: return GenerateBlackKnightChecksFromSquare(t.board, f, r, moves);
            }
        });
        EXPECT_EQ(MovesAsText(moves, n), c.expected) << c.name;
    }
}

// En passant takes two men off the board from two different squares, so looking at the capturing
// pawn's pin alone misses cases. With the king on d4 and the rook on h4, the pawns on e4 and f4
// shield the king together, and f4:e3 removes both at once.
TEST(EnPassantExposure, CapturesThatBareTheKing) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        bool exposes;  // DoesBlackMoveExposeKing (White's twin for a white move)
    };
    // The rows come in open and closed pairs where possible: an extra man on g4 or c3 turns the
    // same capture from exposing to harmless. In the row with the queen on h6, the pawn goes from
    // f4 to e3, both on the diagonal from h6 to d2, so it still shields its king.
    const Case cases[] = {
        {"both pawns leave the king's rank to a rook", "8/8/8/8/3kPp1R/8/8/K7 b - e3", "f4:e3", true},
        {"a black man on g4 keeps the rank closed", "8/8/8/8/3kPpbR/8/8/K7 b - e3", "f4:e3", false},
        {"the taken pawn opens the diagonal to a bishop", "8/8/8/k7/1Pp5/8/3B4/7K b - b3", "c4:b3", true},
        {"a man on c3 keeps the diagonal closed", "8/8/8/k7/1Pp5/2N5/3B4/7K b - b3", "c4:b3", false},
        {"an h-file pawn, the king on the first rank: no pin on the edge", "8/8/8/8/6Pp/8/8/4k2K b - g3", "h4:g3",
         false},
        {"the capturing pawn pinned on its file", "5R2/8/8/8/4Pp2/8/8/K4k2 b - e3", "f4:e3", true},
        {"a capture along the pin line stays legal", "K7/8/7Q/8/4Pp2/8/3k4/8 b - e3", "f4:e3", false},
        {"White's twin: the rank opens onto the white king", "8/8/8/K2pP2r/8/8/8/7k w - d6", "e5:d6", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // The side to move in the FEN decides both how the move text is parsed and whose king is
        // asked about, so a new row needs no extra field for the colour.
        const bool white = t.board.IsWhiteToMove();
        const TMove m = ParsedMove(c.move, white);
        EXPECT_EQ(Unchanged(t.board, [&] {
                      return white ? t.board.DoesWhiteMoveExposeKing(m) : t.board.DoesBlackMoveExposeKing(m);
                  }),
                  c.exposes)
            << c.name;
    }
}

TEST(PawnMoveChecks, PromotionAndDiscovery) {
    // A promotion has to be judged with the pawn's old square empty. After f7:e8B the bishop
    // reaches h5 through f7 and g6, so a test that still saw the pawn on f7 would miss the check.
    // The discovery rows keep the move and change the man behind the pawn: on b2 a white bishop
    // uncovers h8, a white knight or a black bishop does not.
    const MoveCase cases[] = {
        {"a knight promotion a jump from the king", "8/4P3/8/3k4/8/8/8/K7 w", "e7-e8N", false},
        {"a knight promotion that checks", "8/4P3/5k2/8/8/8/8/K7 w", "e7-e8N", true},
        {"a bishop promotion whose diagonal runs through the pawn's own square", "4r3/5P2/8/7k/8/8/8/K7 w", "f7:e8B",
         true},
        {"the same as a knight gives nothing", "4r3/5P2/8/7k/8/8/8/K7 w", "f7:e8N", false},
        {"a rook promotion along the rank", "7k/1P6/8/8/8/8/8/K7 w", "b7-b8R", true},
        {"a rook promotion off the king's lines", "8/1P5k/8/8/8/8/8/K7 w", "b7-b8R", false},
        {"a queen promotion along the file", "8/1P6/8/8/8/1k6/8/4K3 w", "b7-b8Q", true},
        {"a push straight up the king's file uncovers nothing", "4k3/8/8/8/8/4P3/8/4R1K1 w", "e3-e4", false},
        {"a push off a diagonal uncovers the bishop", "7k/8/8/8/8/2P5/1B6/4K3 w", "c3-c4", true},
        {"a capture off the diagonal uncovers it", "7k/8/8/8/1n6/2P5/1B6/4K3 w", "c3:b4", true},
        {"a white knight behind the pawn gives no check", "7k/8/8/8/8/2P5/1N6/4K3 w", "c3-c4", false},
        {"a black bishop behind the pawn gives no check", "7k/8/8/8/8/2P5/1b6/4K3 w", "c3-c4", false},
        {"en passant opening the rank", "8/8/8/k2pP2R/8/8/8/4K3 w - d6", "e5-d6", true},
        {"en passant with the rank closed", "8/8/8/k1npP2R/8/8/8/4K3 w - d6", "e5-d6", false},
    };
    for (const MoveCase& c : cases) {
        TestBoard t(c.fen);
        // No colour is passed here, unlike in the exposure test, since each row of this table is a
        // white move.
        const TMove m = ParsedMove(c.move);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesWhitePawnMoveCheckByPromotionOrDiscovery(t.board, m); }),
                  c.expected)
            << c.name;
    }
}

}  // namespace
