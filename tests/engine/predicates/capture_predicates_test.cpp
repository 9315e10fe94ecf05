// Safe captures of a square, captures a move makes possible, moves off a
// line, active material and winning captures of a figure.
#include <gtest/gtest.h>

#include <set>

#include "engine/predicates/active_material.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/moves_off_line.h"
#include "engine/predicates/safe_captures.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Runs the capture and move predicates over tables of small positions and compares each answer
// with a hand-worked one. A row becomes a fresh board, any heuristic or tracking flag is set on it
// before the call, and the call usually goes through Unchanged. Where two routines answer related
// questions, both run on the same row, so the table also records where they agree and where they
// part. Squares turns a capture list into a set with the mark bits masked off by 63, so the
// safe-capture table checks who is listed but neither order nor marks.
std::set<int> Squares(const uint8_t* list, int n) {
    std::set<int> s;
    for (int i = 0; i < n; ++i) s.insert(list[i] & 63);
    return s;
}

// The yes/no routine and the list are related but not equivalent. In this table a listed taker
// always goes with occupies = true, while two rows have occupies = true and an empty list, because
// the list names no taker that would land next to the black king.
TEST(SafeCaptures, BothRoutinesOnTheEdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool occupies;
        std::set<int> listed;
    };
    // For en passant the square asked about is that of the captured pawn: e5 takes d5 and lands on
    // d6. With the white king on a5 and a rook on h5 both pawns leave the fifth rank at once,
    // which opens it to the king. In the row with Ne4 taking d6, the knight uncovers Re1 against
    // the king on e8, so the pawn on c7 has no time to retake; a king on e7 could take back
    // itself.
    const Case cases[] = {
        {"a rook attacked only by the king, unguarded: the king takes", "4k3/8/8/3r4/4K3/8/8/8 w", "d5", true,
         {Sq("e4")}},
        {"in check from elsewhere: only the king, which can take here", "4r2k/8/8/8/8/8/R2n4/4K3 w", "d2", true,
         {Sq("e1")}},
        {"in check from elsewhere and the king cannot take", "4r2k/8/8/8/8/2n5/8/2R1K3 w", "c3", false, {}},
        {"en passant lands above the square", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "d5", true, {Sq("e5")}},
        {"en passant that would bare the white king", "4k3/8/8/K2pP2r/8/8/8/8 w - d6", "d5", false, {}},
        {"two takers of a knight guarded only by the king next to it", "4k3/3n4/8/1B6/8/8/8/3RK3 w", "d7", true, {}},
        {"two takers of a knight guarded by a pawn", "7k/8/4p3/3n4/8/1B6/8/3RK3 w", "d5", false, {}},
        {"a knight that uncovers check may take a guarded piece", "4k3/2p5/3b4/8/4N3/8/8/4R1K1 w", "d6", true,
         {Sq("e4")}},
        {"not when the black king stands next to it and nothing else covers", "8/2p1k3/3b4/8/4N3/8/8/4R1K1 w", "d6",
         false, {}},
        // Rd1 stands behind the only taker: the king cannot take back, but
        // the list keeps to its rule that no taker goes next to the king.
        {"a single taker next to the black king, covered from behind", "8/8/4k3/3n4/3R4/8/8/K2R4 w", "d5", true, {}},
        {"en passant that uncovers check may land on a guarded square", "4kb2/8/8/3pP3/8/8/8/K3R3 w - d6", "d5", true,
         {Sq("e5")}},
        {"the same en passant without the rook is retaken", "4kb2/8/8/3pP3/8/8/8/K7 w - d6", "d5", false, {}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        uint8_t out[40];
        const uint8_t n =
            Unchanged(t.board, [&] { return ListWhitePiecesCapturingOnSquareSafely(t.board, F(c.square), R(c.square), out); });
        // One comparison covers both directions: a missing taker and an extra one each fail.
        EXPECT_EQ(Squares(out, n), c.listed) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhiteOccupySquareSafely(t.board, F(c.square), R(c.square)); }),
                  c.occupies)
            << c.name;
    }
}

TEST(VacatedSquareCaptures, LinePiecesWinThroughTheSquare) {
    // Rook a1 and knight a8 face each other along the a-file with a4 empty between them; the black
    // king on e8 is too far away to guard a8.
    TestBoard t("n3k3/8/8/8/8/8/8/R3K3 w");
    // Parallel arrays: the man on attackers[i] takes the one on targets[i].
    uint8_t targets[16], attackers[16];
    const uint8_t n = Unchanged(t.board, [&] { return ListWhiteCapturesThroughVacatedSquare(t.board, Sq("a4"), targets, attackers); });
    // Must stop the test on a wrong count, because the next lines read entry 0, which is
    // uninitialized if nothing was written.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(targets[0], Sq("a8"));
    EXPECT_EQ(attackers[0], Sq("a1"));
    // The same on the untracked path.
    t.board.m_bPieceSquaresTracked = false;
    EXPECT_EQ(ListWhiteCapturesThroughVacatedSquare(t.board, Sq("a4"), targets, attackers), 1);
    EXPECT_EQ(attackers[0], Sq("a1"));
    // A knight next to its king is not won; an occupied square gives nothing.
    TestBoard defended("n7/1k6/8/8/8/8/8/R3K3 w");
    // The king on b7 touches a8, so the rook would be lost for the knight.
    EXPECT_EQ(ListWhiteCapturesThroughVacatedSquare(defended.board, Sq("a4"), targets, attackers), 0);
    // The board t still has tracking switched off here, so the occupied square is tested on that
    // path.
    EXPECT_EQ(ListWhiteCapturesThroughVacatedSquare(t.board, Sq("a1"), targets, attackers), 0);

    struct Case {
        const char* name;
        const char* fen;
        const char* vacated;
        bool sweepingRook;
        uint8_t expected;
    };
    // Compare rows with the same position: the queen on a1 and the bishop on h1 each win the
    // knight on a8, 1, but give 0 once the sweeping-rook flag is set, while a rook keeps its 1.
    // The first row shows that a guard matters only for a target worth no more than the taker:
    // rook for queen pays even when the king on b7 retakes.
    const Case cases[] = {
        {"a queen worth more than the rook is won though the king guards it", "q7/1k6/8/8/8/8/8/R3K3 w", "a4", false, 1},
        {"a black pawn is no target", "4k3/p7/8/8/8/8/8/R3K3 w", "a4", false, 0},
        {"a queen wins the loose knight", "n3k3/8/8/8/8/8/8/Q3K3 w", "a4", false, 1},
        {"a bishop wins it along the diagonal", "n3k3/8/8/8/8/8/8/4K2B w", "d5", false, 1},
        {"the sweeping rook: no queen may take", "n3k3/8/8/8/8/8/8/Q3K3 w", "a4", true, 0},
        {"the sweeping rook: no bishop may take", "n3k3/8/8/8/8/8/8/4K2B w", "d5", true, 0},
        {"the sweeping rook takes itself", "n3k3/8/8/8/8/8/8/R3K3 w", "a4", true, 1},
    };
    for (const Case& c : cases) {
        // Each row runs with tracked squares and with a board scan, and both must give the same
        // count. The board is rebuilt for each run, so no flag carries over.
        for (bool tracked : {true, false}) {
            TestBoard b(c.fen);
            // Or-ing the bit in keeps any other heuristic flags the board already has.
            if (c.sweepingRook) b.board.m_nHeuristics |= SH_SWEEPINGWHITEROOK;
            b.board.m_bPieceSquaresTracked = tracked;
            EXPECT_EQ(Unchanged(b.board, [&] { return ListWhiteCapturesThroughVacatedSquare(b.board, Sq(c.vacated), targets, attackers); }),
                      c.expected)
                << c.name << (tracked ? " (tracked)" : " (board scan)");
        }
    }
}

TEST(QueenCaptures, PiecesNearTheKingTheQueenWins) {
    struct Case {
        const char* name;
        const char* fen;
        const char* expected;  // square or "-"
    };
    // In the second row the pawn on f7 covers e6, so the queen would be lost for the rook. In the
    // double check the queen on d1 could take the knight on f3, but the rook on e8 would still
    // give check. In the last row Rd1 checks along the first rank, and taking on e6 does not
    // answer that.
    const Case cases[] = {
        {"the rook in front of the king is won", "4k3/8/Q3r3/8/8/8/8/7K w", "e6"},
        {"not when a pawn guards it", "4k3/5p2/Q3r3/8/8/8/8/7K w", "-"},
        {"double check: none", "4r2k/8/8/8/8/5n2/8/3QK3 w", "-"},
        {"in check the pieces by the king do not count", "4k3/8/Q3r3/8/8/8/8/3r3K w", "-"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // The dash is translated before Sq sees it, since it names no square.
        const uint8_t want = c.expected[0] == '-' ? NO_SQUARE : Sq(c.expected);
        EXPECT_EQ(Unchanged(t.board, [&] { return FindBlackPieceWonByWhiteQueen(t.board); }), want) << c.name;
        // The second variant is held to the same expected square as the first, so the two cannot
        // drift apart unnoticed.
        EXPECT_EQ(Unchanged(t.board, [&] { return FindBlackPieceWonByTrackedWhiteQueen(t.board); }), want) << c.name;
    }
}

TEST(DiscoveredCaptures, UncoveredAttacksSafeSquaresAndPawnRuns) {
    // The target e7 is on the rook's file. With one knight on e3 any jump clears the file; with a
    // bishop on d4 and the king on f2 the knight is held on that diagonal; with a pawn on e4 as
    // well, one move cannot clear the way.
    const SquareCase discover[] = {
        {"a rook behind a knight that can jump", "4k3/8/8/8/8/4N3/8/4RK2 w", "e7", true},
        {"the knight is pinned", "4k3/8/8/8/3b4/4N3/5K2/4R3 w", "e7", false},
        {"two men between", "4k3/8/8/8/4P3/4N3/8/4RK2 w", "e7", false},
    };
    ExpectTable(discover, [](TChessboard& b, const SquareCase& c) { return CanWhiteDiscoverAttackOnSquare(b, Sq(c.square)); });

    // The last two rows differ only in the knight on d7. It adds a guard to b8, the empty square
    // between the rook on a8 and the knight on c8, and that turns the answer to true although the
    // king on b7 touches b8.
    const SquareCase rays[] = {
        {"an open rook has a safe square", "4k3/8/8/8/8/8/8/R3K3 w", "a1", true},
        {"a rook shut in by its own men", "4k3/8/8/8/8/8/PP6/RN2K3 w", "a1", false},
        {"a black queen on a ray counts at once", "4k3/8/8/8/8/8/P7/R1q1K3 w", "a1", true},
        {"the squares beside the black king have one white guard each", "R1n5/Pk6/8/8/8/8/8/4K3 w", "a8", false},
        {"a second guard makes the square beside the king safe", "R1n5/Pk1N4/8/8/8/8/8/4K3 w", "a8", true},
    };
    ExpectTable(rays, [](TChessboard& b, const SquareCase& c) { return HasWhitePieceSafeSquareOnRays(b, Sq(c.square)); });

    // The result has three values, not two, so expected is a number: 0, 1 or 255.
    struct PawnCase {
        const char* name;
        const char* fen;
        const char* square;
        uint8_t expected;
    };
    // 1 means the black pawn gets through, 0 that White stops or wins it. 255 appears where
    // White's only figure takes and is lost: Na5 takes b3, c4 retakes. Without the pawn on c4, or
    // with a bishop on h2 as a second figure, the same capture gives 0. With Black to move, b2
    // takes a loose rook on a1 and promotes; a knight on c2 guards that rook, which also covers
    // b1, and the answer drops to 0.
    const PawnCase pawns[] = {
        {"nothing of White reaches b1 or b2", "k6K/8/8/8/8/8/1p6/8 w", "b2", 1},
        {"the white king takes the undefended pawn", "k7/8/8/8/8/2pK4/8/8 w", "c3", 0},
        {"a rook on the path's file stops it", "k6K/8/8/8/8/8/1p6/1R6 w", "b2", 0},
        {"Black to move takes a loose rook while promoting", "k7/8/8/8/8/8/1p6/R3K3 b", "b2", 1},
        {"Black to move, the rook is guarded and covers the promotion square", "k7/8/8/8/8/8/1pN5/R3K3 b", "b2", 0},
        {"the lone knight takes, a pawn retakes", "7k/8/8/N7/2p5/1p6/8/7K w", "b3", 255},
        {"the lone knight takes and keeps the pawn", "7k/8/8/N7/8/1p6/8/7K w", "b3", 0},
        {"with a second figure the knight's capture settles it", "7k/8/8/N7/2p5/1p6/7B/7K w", "b3", 0},
    };
    for (const PawnCase& c : pawns) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return EvaluateWhiteCaptureOnSquare(t.board, F(c.square), R(c.square)); }),
                  c.expected)
            << c.name;
    }
}

TEST(MovesOffLine, BlackPiecesAndTheWhiteKnight) {
    // dx and dy give the direction of the line the piece has to leave, and both ways along it are
    // excluded. For a king on e5 and the line (1, 0) neither d5 nor f5 is allowed.
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        int8_t dx, dy;
        bool can;
        const char* moves;
    };
    // Two restrictions combine here: moves along the given line are dropped, and a pinned piece
    // keeps to its pin line. The queen on e5 pinned by Re1 therefore moves only on the e-file,
    // from e1 to e7. The pawn on c5, pinned by a bishop on d4 against a7, may take d4; with the
    // bishop back on e3 there is nothing to take on d4 and it has no move at all.
    const Case cases[] = {
        {"a pawn on its king's file: captures only", "4k3/8/8/4p3/3N4/8/8/4K3 b", "e5", 0, 1, true, "e5-d4"},
        {"the same pawn with nothing to take", "4k3/8/8/4p3/8/8/8/4K3 b", "e5", 0, 1, false, ""},
        {"a rook on a diagonal line: any straight step", "4k3/8/8/4b3/8/2r5/8/K7 b", "c3", 1, 1, true,
         "c3-a3 c3-b3 c3-c1 c3-c2 c3-c4 c3-c5 c3-c6 c3-c7 c3-c8 c3-d3 c3-e3 c3-f3 c3-g3 c3-h3"},
        {"a queen pinned on its file, the line a rank: only its file moves", "4k3/8/8/4q3/8/8/8/4R1K1 b", "e5", 1, 0,
         true, "e5-e1 e5-e2 e5-e3 e5-e4 e5-e6 e5-e7"},
        {"a king beside the line: no step along it", "8/8/8/4k3/8/8/8/K7 b", "e5", 1, 0, true,
         "e5-d4 e5-d6 e5-e4 e5-e6 e5-f4 e5-f6"},
        {"a pinned knight", "4k3/8/4n3/8/8/8/8/4R1K1 b", "e6", 1, 0, false, ""},
        {"a pawn on a rank line: the push and the capture", "4k3/8/8/8/8/4p3/3N4/K7 b", "e3", 1, 0, true, "e3-d2 e3-e2"},
        {"a pawn's capture along the excluded diagonal is skipped", "4k3/8/8/8/8/4p3/3N4/K7 b", "e3", 1, 1, true,
         "e3-e2"},
        {"a king step onto a covered square is skipped", "8/8/8/4k3/8/8/8/K4R2 b", "e5", 1, 0, true, "e5-d4 e5-d6 e5-e4 e5-e6"},
        {"a push onto the first rank is a plain move", "4k3/8/8/8/8/8/4p3/K7 b", "e2", 1, 0, true, "e2-e1"},
        {"a pawn pinned on a diagonal takes along it, never pushes", "8/k7/8/2p5/3B4/8/8/K7 b", "c5", 1, 0, true,
         "c5-d4"},
        {"the same pinned pawn with nothing to take", "8/k7/8/2p5/8/4B3/8/K7 b", "c5", 1, 0, false, ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove out[64];
        // In each row the yes/no answer is true exactly when the collected list is not empty, so a
        // new row should keep the two columns in step.
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackPieceMoveOffLine(t.board, F(c.square), R(c.square), c.dx, c.dy); }),
                  c.can)
            << c.name;
        const uint8_t n = Unchanged(t.board, [&] {
            return CollectBlackPieceMovesOffLine(t.board, F(c.square), R(c.square), c.dx, c.dy, out);
        });
        // The move texts in the table are written in alphabetical order, not in the order of
        // collection, which is checked on its own below.
        EXPECT_EQ(MovesAsText(out, n), c.moves) << c.name;
    }
    // The collector's order: bishop (-1,-1), (-1,+1), (+1,-1), (+1,+1), each
    // direction outward until a man.
    TestBoard bishop("4k3/8/8/8/8/2b5/8/7K b");
    TMove out[64];
    // The line (0, 1) is a file, which a bishop never moves along, so nothing is dropped and all
    // four diagonals show up in the result.
    const uint8_t n = CollectBlackPieceMovesOffLine(bishop.board, F("c3"), R("c3"), 0, 1, out);
    EXPECT_EQ(MoveOrder(out, n), "c3-b2 c3-a1 c3-b4 c3-a5 c3-d2 c3-e1 c3-d4 c3-e5 c3-f6 c3-g7 c3-h8");

    // From a1 a knight has only b3 and c2, so two white pawns there leave it without a move. The
    // knight on e2 has free squares but is pinned by Re4 to the king on e1.
    const SquareCase knights[] = {
        {"a free white knight", "4k3/8/8/8/8/8/8/N3K3 w", "a1", true},
        {"every jump onto a white man", "4k3/8/8/8/8/1P6/2P5/N3K3 w", "a1", false},
        {"a pinned white knight", "4k3/8/8/8/4r3/8/4N3/4K3 w", "e2", false},
    };
    ExpectTable(knights, [](TChessboard& b, const SquareCase& c) { return CanWhiteKnightMoveLegally(b, F(c.square), R(c.square)); });
}

TEST(ActiveMaterial, SumsAndWinningCaptures) {
    // Rook a5 free (5), bishop e6 pinned on the file, knight a8 with no
    // move, pawns b6, c7 and the blocked h7 (1 each).
    TestBoard material("n3k3/2p4p/1p2b2P/r7/8/8/8/4R1K1 b");
    EXPECT_EQ(Unchanged(material.board, [&] { return SumActiveBlackMaterial(material.board); }), 8);
    // The figure sum leaves the pawns out, so only the rook's 5 remains.
    EXPECT_EQ(Unchanged(material.board, [&] { return SumActiveBlackFigureMaterial(material.board); }), 5);

    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool sweeping;
        bool expected;
    };
    // An attack alone is not enough: the king on b7 guards c6 and spoils the knight's capture, and
    // pins on a file or a diagonal rule the taker out. A rook taking a queen needs no such check
    // of the defence. The sweeping-rook flag stops the queen but neither the rook nor the king.
    // The edge-file pawns have a single capture square each, b5 from a4 and g5 from h4, which
    // guards against stepping over the board's edge.
    const Case cases[] = {
        {"a knight wins an undefended bishop, the king far", "7k/8/2b5/8/3N4/8/8/4K3 w", "d4", false, true},
        {"not with the black king next to the bishop", "8/1k6/2b5/8/3N4/8/8/4K3 w", "d4", false, false},
        {"not by a knight pinned to its king", "3r3k/8/2b5/8/3N4/8/8/3K4 w", "d4", false, false},
        {"a rook wins a queen at once, defended or not", "4k3/3q4/8/8/8/8/8/3RK3 w", "d1", false, true},
        {"a queen wins an undefended rook", "7k/3r4/8/8/8/8/8/3QK3 w", "d1", false, true},
        {"under the sweeping rook only a rook wins: not the queen", "7k/3r4/8/8/8/8/8/3QK3 w", "d1", true, false},
        {"under the sweeping rook a rook wins", "7k/3r4/8/8/8/8/8/3RK3 w", "d1", true, true},
        {"an a-file pawn takes up-right", "7k/8/8/1n6/P7/8/8/4K3 w", "a4", false, true},
        {"an h-file pawn takes up-left", "7k/8/8/6n1/7P/8/8/4K3 w", "h4", false, true},
        {"a pinned pawn does not take off its pin line", "7k/8/8/6b1/3n4/4P3/3K4/8 w", "e3", false, false},
        {"the king takes a loose knight beside it", "7k/8/8/8/8/8/3n4/4K3 w", "e1", false, true},
        {"not a knight that Black covers", "7k/8/8/8/8/4p3/3n4/4K3 w", "e1", false, false},
        {"the king under the sweeping rook still takes", "7k/8/8/8/8/8/3n4/4K3 w", "e1", true, true},
        {"a rook pinned on a diagonal takes nothing", "7k/8/8/b7/8/8/n2R4/4K3 w", "d2", false, false},
        {"a bishop does not take a figure behind another piece", "7k/8/5b2/4P3/8/8/1B6/4K3 w", "b2", false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // Set before the call, since the routine reads the restriction from the board and not from
        // a parameter.
        if (c.sweeping) t.board.m_nHeuristics |= SH_SWEEPINGWHITEROOK;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhitePieceCaptureBlackFigure(t.board, Sq(c.square)); }), c.expected)
            << c.name;
    }

    // From d3 the files c to e count, so the pawn on e6 and the king on c4 are found and the pawn
    // on f4 is not. In the last row the white king on e8 is ahead on the next file, yet the answer
    // from d7 is false.
    const SquareCase ahead[] = {
        {"a black pawn ahead on the next file", "7k/8/4p3/8/8/8/8/4K3 w", "d3", true},
        {"nothing ahead", "7k/8/8/8/8/8/8/4K3 w", "d3", false},
        {"the white king ahead", "7k/8/8/8/2K5/8/8/8 w", "d3", true},
        {"a white pawn two files off does not count", "7k/8/8/8/5P2/8/8/4K3 w", "d3", false},
        {"from the seventh rank nothing is looked at", "4K2k/8/8/8/8/8/8/8 w", "d7", false},
    };
    ExpectTable(ahead, [](TChessboard& b, const SquareCase& c) {
        return HasPawnOrWhiteKingAheadOnNearbyFiles(b, F(c.square), R(c.square));
    });
    TestBoard any("4k3/8/8/8/8/8/8/4K3 w");
    EXPECT_TRUE(AlwaysTrue(any.board));
}

}  // namespace
