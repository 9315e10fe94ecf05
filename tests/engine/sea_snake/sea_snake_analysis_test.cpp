// Tests of the sea-snake finder itself: the pendulum it finds in a position,
// the tests of single black and white pieces behind its analyses, and the
// finder along a forced line.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/sea_snake/detail/sea_snake_services.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/run/problem_access.h"
#include "engine/sea_snake/sea_snake_analysis.h"
#include "engine/sea_snake/sea_snake_finder.h"
#include "engine/sea_snake/sea_snake_pawns.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/support/fake_problem_access.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/predicates/incremental_generation.h"

namespace {

// The low three bits are the file and the next three the rank: 9 is file 1 and rank 1, so b2.
// Values from 64 on, such as NO_SQUARE, give "-", the mark the case tables use for no square.
std::string SquareName(uint8_t s) {
    if (s >= 64) return "-";
    return std::string{char('a' + (s & 7)), char('1' + (s >> 3))};
}

// The black bishop a1 can only swing to b2 (c3 is guarded by d2); the
// knight a8 moves only onto squares White's pawns take on; the knights f5
// and f6 shut the black king in and every other white man has a safe move.
constexpr const char* kBishopPendulum = "n6k/8/3P1N2/P4N2/8/2P1K3/3P4/b7 w";

TEST(SeaSnakeFinder, PendulumInThePosition) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        const char* pendulum;  // "-" none
        const char* other;
    };
    // The negative cases change one thing each. 13 half-moves are too few for the same position, a
    // rook on h1 gives check along the h-file, a white knight occupies b2, and without the d6 pawn
    // nothing covers c7, so the knight a8 gets a square to go to.
    const Case cases[] = {
        {"a bishop swinging between a1 and b2", kBishopPendulum, 31, "a1", "b2"},
        {"too few half-moves for the pattern", kBishopPendulum, 13, "-", "-"},
        {"Black to move in check", "n6k/8/3P1N2/P4N2/8/2P1K3/3P4/b6R b", 30, "-", "-"},
        {"the other square holds a white man", "n6k/8/3P1N2/P4N2/8/2P1K3/1N1P4/b7 w", 31, "-", "-"},
        {"a knight with a safe square is no tied man", "n6k/8/5N2/P4N2/8/2P1K3/3P4/b7 w", 31, "-", "-"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        t.board.m_shPliesLeft = c.plies;
        TSeaSnakeRecord r{};
        std::vector<TSeaSnakeRoute> routes;
        // The finder gets a writable board, so a full copy from before the call shows that it is
        // left byte for byte as it was.
        const TChessboard before = t.board;
        // The result comes back twice, in the record passed in and as the return value, and both
        // must name the same pendulum.
        const TSeaSnakeRecord returned = FindSeaSnake(t.board, r, routes);
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
        EXPECT_EQ(SquareName(r.m_bySquare1), c.pendulum) << c.name;
        EXPECT_EQ(SquareName(r.m_bySquare2), c.other) << c.name;
        EXPECT_EQ(returned.m_bySquare1, r.m_bySquare1) << c.name;
        // Without a pendulum the routes must be empty too, and the remaining checks would have
        // nothing to look at.
        if (r.m_bySquare1 == NO_SQUARE) {
            EXPECT_TRUE(routes.empty()) << c.name;
            continue;
        }
        // The record reaches the route maps' pendulum lookup.
        EXPECT_EQ(FindSeaSnakePieceSquare(t.board, r), r.m_bySquare1) << c.name;
        EXPECT_EQ(r.m_byPiece, BLACK_BISHOP) << c.name;
        // Without a shutting black rook the approach square is the user's.
        EXPECT_EQ(r.m_byKingTarget, NO_SQUARE) << c.name;
        EXPECT_EQ(r.m_byRookSquare, NO_SQUARE) << c.name;
        EXPECT_FALSE(t.board.m_pSearchContext->m_bSeaSnakeRejected) << c.name;
    }
}

// A bishop pendulum's swing squares, walked from a1 and b2 over squares
// without a black man that no white pawn takes on: spread over three files
// and three ranks the bishop is not confined; within two files it is, and
// more than three squares make the swing wide.
TEST(SeaSnakeFinder, BishopSwingSquares) {
    // In the first case the walk goes from b2 to a1, c1 and a3 and is stopped by the pawns b4, c3
    // and d2: files a to c and ranks 1 to 3, so not confined. In the second, b4 is reached through
    // a3 and the men on a5, c5, c3 and c1 stop the rest, which leaves four squares on two files. A
    // pawn on b4 cuts that to three, one too few for wide.
    const struct {
        const char* name;
        const char* fen;
        bool confined;
        std::vector<const char*> squares;
        bool wide;
    } kCases[] = {
        {"c1 and a3 make three files and three ranks", "7k/8/8/8/1p6/2p5/3p4/b6K w", false, {}, false},
        {"a strip of two files", "7k/8/8/p1p5/8/2p5/8/b1n4K w", true, {"a1", "b2", "a3", "b4"}, true},
        {"three squares", "7k/8/8/8/1p6/2p5/8/b1n4K w", true, {"a1", "b2", "a3"}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, 31);
        TSeaSnakeRecord r{};
        // The record is filled by hand with the two swing squares and the piece, the part of a
        // found pendulum this walk starts from.
        r.m_bySquare1 = SquareOf(0, 0);
        r.m_bySquare2 = SquareOf(1, 1);
        r.m_byPiece = BLACK_BISHOP;
        EXPECT_EQ(core::detail::CollectSwingSquares(t.board, r), c.confined);
        std::vector<std::string> got;
        // Only the first m_byCount entries of the list are in use.
        for (uint8_t i = 0; i < r.m_SnakeSquares.m_byCount; ++i) got.push_back(SquareName(r.m_SnakeSquares.m_aSquares[i]));
        // The order counts as well: the two pendulum squares come first, then the squares in the
        // order the walk reached them. An unconfined bishop leaves the list empty.
        EXPECT_EQ(got, std::vector<std::string>(c.squares.begin(), c.squares.end()));
        EXPECT_EQ(r.m_bUseSnakeSquareList, c.wide);
    }
}

// The found pattern leaves the problem a guard map: per white piece, each
// black figure it holds and the squares of the figure's moves it covers
// (a8's knight: b6 under the a5 pawn, c7 under the d6 pawn; the bishop's
// capture on c3 under the d2 pawn).
TEST(SeaSnakeFinder, GuardMapOfTheFoundPattern) {
    FakeProblemRecord problem;
    TSeaSnakeGuardMap& guards = problem.m_mapSeaSnakeGuards;
    TestBoard t(kBishopPendulum, 31);
    // The guard map belongs to the problem and not to the record, so the problem has to be
    // attached before the finder runs.
    t.board.m_pProblem = problem.AsProblem();
    TSeaSnakeRecord r{};
    std::vector<TSeaSnakeRoute> routes;
    FindSeaSnake(t.board, r, routes);
    ASSERT_EQ(SquareName(r.m_bySquare1), "a1");
    // The outer key is the white piece's square, the inner key the square of the black figure it
    // holds, and the value lists the covered squares. The loop tests the meaning of all entries
    // found; the checks after it name those that must be there.
    for (const auto& [w, held] : guards) {
        EXPECT_NE(t.board.m_aBoard[w], WHITE_KING);
        for (const auto& [f, squares] : held)
            for (uint8_t i = 0; i < squares.m_byCount; ++i)
                EXPECT_TRUE(DoesPieceAttackSquare(t.board, squares.m_aSquares[i], w))
                    << SquareName(w) << " " << SquareName(f) << " " << SquareName(squares.m_aSquares[i]);
    }
    // The count calls come first because the map's bracket operator would insert an empty entry
    // for a key that is not there.
    ASSERT_TRUE(guards.count(Sq("a5")) && guards[Sq("a5")].count(Sq("a8")));
    EXPECT_TRUE(guards[Sq("a5")][Sq("a8")].Contains(Sq("b6")));
    ASSERT_TRUE(guards.count(Sq("d6")) && guards[Sq("d6")].count(Sq("a8")));
    EXPECT_TRUE(guards[Sq("d6")][Sq("a8")].Contains(Sq("c7")));
    ASSERT_TRUE(guards.count(Sq("d2")) && guards[Sq("d2")].count(Sq("a1")));
    EXPECT_TRUE(guards[Sq("d2")][Sq("a1")].Contains(Sq("c3")));
    EXPECT_FALSE(guards.count(Sq("e3"))) << "the king keeps no guard entry";
    t.board.m_pProblem = nullptr;
}

TEST(SeaSnakeFinder, BlackPieceAnalysis) {
    TestBoard t(kBishopPendulum, 31);
    TSquareList figures{};
    TSmallSquareList busy{}, second{}, pawnTests{}, moved{}, figureTests{};
    int8_t count = 0;
    TSeaSnakeRecord r{};
    // Besides the pendulum in the record, the call fills several lists that the later steps read,
    // such as the white guards in the second list and the men that still have moves.
    AnalyseSeaSnakeBlackPieces(t.board, r, 9, busy, figures, second, pawnTests, moved, figureTests, count, false);
    EXPECT_EQ(SquareName(r.m_bySquare1), "a1");
    EXPECT_EQ(SquareName(r.m_bySquare2), "b2");
    // The c3 pawn stands on the bishop's diagonal, and d2 is what makes taking it a loss for
    // Black. If d2 moved away, the swing between a1 and b2 would no longer be the bishop's only
    // choice.
    EXPECT_TRUE(second.Contains(Sq("d2"))) << "the guard of c3";
    // Its squares b6 and c7 are covered by white pawns but not blocked, so it is listed as a man
    // with moves.
    EXPECT_TRUE(moved.Contains(Sq("a8"))) << "the knight can still move";

    // Black to move: the analysis runs after a black pass and finds the same.
    TestBoard b("n6k/8/3P1N2/P4N2/8/2P1K3/3P4/b7 b", 30);
    TSeaSnakeRecord rb{};
    // New lists for the second run, since entries left from the first could hide something the
    // analysis failed to find.
    TSquareList figures2{};
    TSmallSquareList busy2{}, second2{}, pawnTests2{}, moved2{}, figureTests2{};
    AnalyseSeaSnakeBlackPieces(b.board, rb, 9, busy2, figures2, second2, pawnTests2, moved2, figureTests2, count,
                                       false);
    EXPECT_EQ(SquareName(rb.m_bySquare1), "a1");

    // The bishop walk from a1 keeps b2 and stops at the guarded pawn c3.
    // White's d6-d7 threatens mate wherever the bishop stands: a threat the
    // try did not open (not onto b2 or a1) closes no square.
    TSmallSquareList walk{};
    TSmallSquareList busy3{}, second3{};
    TSquareList figures3{};
    // The two zeros are the file and the rank of a1.
    EXPECT_TRUE(AnalyseSeaSnakeBishop(t.board, 0, 0, walk, busy3, second3, figures3));
    EXPECT_EQ(walk.m_byCount, 2);
    EXPECT_TRUE(walk.Contains(Sq("b2")));
}

// A black pawn the analysis has to test again with the pendulum known: held,
// the record keeps the pendulum and marks the guard test as run (the byte the
// generator reads as its move count and the reply test as the march length);
// not held, the pendulum goes. A pawn with nothing to test leaves the byte 0.
TEST(SeaSnakeFinder, BlackPawnGuardTestMarksTheRecord) {
    const struct {
        const char* name;
        const char* fen;
        const char* pendulum;
        // Expected in both fields checked below, since the march length and the move count share
        // one byte.
        uint8_t march;
    } cases[] = {
        {"no black pawn", kBishopPendulum, "a1", 0},
        {"a held pawn on d7", "n6k/3p4/3P1N2/P4N2/8/2P1K3/3P4/b7 w", "a1", 1},
        {"a held pawn on c5", "n6k/8/3P1N2/P1p2N2/8/2P1K3/3P4/b7 w", "a1", 1},
        {"a pawn on f7 needs no test", "n6k/5p2/3P1N2/P4N2/8/2P1K3/3P4/b7 w", "a1", 0},
        {"a pawn on d3 is not held", "n6k/8/3P1N2/P4N2/8/2PpK3/3P4/b7 w", "-", 0},
    };
    // The five positions differ only in the added black pawn. The pendulum and the byte have to be
    // read together: a byte of 0 comes with a pendulum when there was nothing to test, and without
    // one when the pawn on d3 is not held.
    for (const auto& c : cases) {
        TestBoard t(c.fen, 31);
        TSquareList figures{};
        TSmallSquareList busy{}, second{}, pawnTests{}, moved{}, figureTests{};
        int8_t count = 0;
        TSeaSnakeRecord r{};
        AnalyseSeaSnakeBlackPieces(t.board, r, 9, busy, figures, second, pawnTests, moved, figureTests, count, false);
        EXPECT_EQ(SquareName(r.m_bySquare1), c.pendulum) << c.name;
        EXPECT_EQ(r.m_bySnakeMarchLength, c.march) << c.name;
        EXPECT_EQ(r.m_byMoveCount, c.march) << c.name;
    }
}

TEST(SeaSnakeFinder, WhitePieceAnalysis) {
    TestBoard t(kBishopPendulum, 31);
    TSeaSnakeRecord r{};
    // The pendulum and the guard d2 are entered by hand, as the black analysis finds them in this
    // position, so the white analysis is tested without depending on it.
    r.m_bySquare1 = Sq("a1");
    r.m_bySquare2 = Sq("b2");
    r.m_byPiece = BLACK_BISHOP;
    TSmallSquareList busy{}, second{}, fixedPawns{};
    second.AddUnique(Sq("d2"));
    std::map<uint8_t, TSmallSquareList> targets;
    std::vector<TSeaSnakeRoute> routes;
    EXPECT_TRUE(AnalyseSeaSnakeWhitePieces(t.board, r, busy, second, fixedPawns, targets, routes));
    EXPECT_TRUE(routes.empty());
    // Pawns, the knights near the black king and the guard d2 have no job
    // of their own to keep.
    EXPECT_TRUE(targets.empty());
    EXPECT_EQ(r.m_byRoutedWhiteSquare, NO_SQUARE);

    // A free rook keeps the squares it can go to safely.
    TestBoard rook("n6k/8/3P1N2/P4N2/8/2P1K3/3P4/b5R1 w", 31);
    // The record and the lists are used again from the call above. That call left the target map
    // empty, so the single entry afterwards comes from the rook on g1.
    EXPECT_TRUE(AnalyseSeaSnakeWhitePieces(rook.board, r, busy, second, fixedPawns, targets, routes));
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets.count(Sq("g1")));
    // g4 lies on the open g-file and no black man attacks it.
    EXPECT_TRUE(targets[Sq("g1")].Contains(Sq("g4")));
}

TEST(SeaSnakeWhitePieceTests, BlackRookAndBishopRoute) {
    TSeaSnakeRecord r{};
    r.m_bySquare1 = Sq("a1");
    r.m_bySquare2 = Sq("b2");
    r.m_byPiece = BLACK_BISHOP;
    struct Case {
        const char* name;
        const char* fen;
        bool withPendulum;
    };
    // Each case takes away a different condition: the rook itself, the pendulum in the record, or
    // the pin. In the last one the rook stands on g7 next to the king on h8, but no white piece
    // looks through it at the king.
    const Case cases[] = {
        {"no black rook", kBishopPendulum, true},
        {"no pendulum square", "n6k/6r1/3P1N2/P4B2/8/2P1K3/3P4/b7 w", false},
        {"a black rook that is not pinned", "n6k/6r1/3P4/P7/8/2P1K3/3P4/b7 w", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 31);
        const TSeaSnakeRecord record = c.withPendulum ? r : TSeaSnakeRecord{};
        EXPECT_EQ(FindSeaSnakeBlackRook(t.board, record), 0) << c.name;
    }
    // Only a white bishop is routed; the route vector is emptied first.
    TestBoard t(kBishopPendulum, 31);
    // Three old entries, so that the check afterwards can tell a vector that was emptied from one
    // that was not touched.
    std::vector<TSeaSnakeRoute> routes(3);
    // c3 holds a pawn, so no route is built. The vector is cleared all the same, or a caller would
    // read the routes of an earlier search as if they belonged to this piece.
    EXPECT_FALSE(FindSeaSnakeBishopRoute(t.board, Sq("c3"), Sq("g7"), r, routes));
    EXPECT_TRUE(routes.empty());
}

TEST(SeaSnakeBlackPieceTests, FigureStepAndPromotingPawn) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool step;
    };
    // A step is a move to an empty square or onto a white man. The knight on a8 has b6 and c7:
    // with black men on both it has no step, and with a white pawn on b6 it has one by capture.
    // Rook, bishop and queen need only one open neighbour on a line they move along, so a bishop
    // on a8 gets past a pawn on a7 but not past one on b7.
    const Case steps[] = {
        {"a knight whose squares hold black men", "n6k/2p5/1p6/8/8/8/8/K7 b", "a8", false},
        {"a knight that can take", "n6k/2p5/1P6/8/8/8/8/K7 b", "a8", true},
        {"a rook walled in by its own men", "rb5k/p7/8/8/8/8/8/K7 b", "a8", false},
        {"a rook with a free neighbour", "r6k/p7/8/8/8/8/8/K7 b", "a8", true},
        {"a bishop with a free diagonal neighbour", "b6k/p7/8/8/8/8/8/K7 b", "a8", true},
        {"a bishop walled in diagonally", "b6k/1p6/8/8/8/8/8/K7 b", "a8", false},
        {"a queen walled in on both kinds of line", "qb5k/pp6/8/8/8/8/8/K7 b", "a8", false},
    };
    for (const Case& c : steps) {
        TestBoard t(c.fen);
        EXPECT_EQ(HasBlackFigureStep(t.board, Sq(c.square)), c.step) << c.name;
    }

    struct PawnCase {
        const char* name;
        const char* fen;
        const char* bishop;
        const char* pawn;  // "" none
    };
    // The pawn on d7 is blocked by the bishop on d8 and promotes there once it leaves. A pawn on
    // c7 stands on the same square colour as d8 and is not reported, and a bishop on d6 is too far
    // down the board for the test.
    const PawnCase pawns[] = {
        {"the pawn below the bishop promotes on its square", "3b3k/3P4/8/8/8/8/8/K7 w", "d8", "d7"},
        {"a black man diagonally ahead on the last rank stops it", "2rb3k/3P4/8/8/8/8/8/K7 w", "d8", ""},
        {"a pawn on the bishop's colour does not count", "3b3k/2P5/8/8/8/8/8/K7 w", "d8", ""},
        {"a bishop below the seventh rank", "8/3P3k/3b4/8/8/8/8/K7 w", "d6", ""},
        {"no white pawn on the last two ranks", "3b3k/8/3P4/8/8/8/8/K7 w", "d8", ""},
    };
    for (const PawnCase& c : pawns) {
        TestBoard t(c.fen);
        // 0 stands for no pawn. It is also the index of a1, but a white pawn cannot stand on the
        // first rank, so the two do not clash.
        const uint8_t expected = *c.pawn ? Sq(c.pawn) : 0;
        EXPECT_EQ(FindPromotingWhitePawnNearBishop(t.board, Sq(c.bishop)), expected) << c.name;
    }
}

TEST(SeaSnakeBlackPieceTests, PinsAndFlankedLinePieces) {
    struct PinCase {
        const char* name;
        const char* fen;
        const char* piece;
        const char* liner;
        bool pinned;
    };
    // A pawn is treated differently from the other men: moving straight ahead it stays on the
    // file, so it counts as pinned by the rook only if it has a capture, here of the bishop on d6.
    // In the last case the pawn on e4 can take the bishop on d3 and so remove the pinning piece,
    // and it is not pinned.
    const PinCase pins[] = {
        {"a knight on the rook's file", "4k3/4n3/8/8/8/8/8/K3R3 w", "e7", "e1", true},
        {"a man between rook and knight", "4k3/4n3/8/8/4P3/8/8/K3R3 w", "e7", "e1", false},
        {"a bishop cannot pin along a file", "4k3/4n3/8/8/8/8/8/K3B3 w", "e7", "e1", false},
        {"a pawn on the file with nothing to take", "4k3/4p3/8/8/8/8/8/K3R3 w", "e7", "e1", false},
        {"a pawn on the file that could take", "4k3/4p3/3B4/8/8/8/8/K3R3 w", "e7", "e1", true},
        {"a pawn diagonally above the pinner takes it", "8/8/8/5k2/4p3/3B4/8/K7 w", "e4", "d3", false},
    };
    for (const PinCase& c : pins) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.piece), w = Sq(c.liner);
        // Squares are passed as file and rank, first the black man and then the white piece.
        EXPECT_EQ(IsPinnedToBlackKingBy(t.board, s & 7, s >> 3, w & 7, w >> 3), c.pinned) << c.name;
    }

    struct FlankCase {
        const char* name;
        const char* fen;
        const char* piece;
        const char* target;
        bool flanked;
    };
    // The two squares beside the rook are taken across the line to the target: for d4 to d8 they
    // are c4 and e4, for d4 to h4 they are d3 and d5. Both must hold a white man or lie off the
    // board, as to the left of a1. With e4 empty the rook is not flanked.
    const FlankCase flanks[] = {
        {"a rook on the file with white men beside it", "7k/8/8/8/2NRN3/8/8/K7 w", "d4", "d8", true},
        {"an empty square beside the rook", "7k/8/8/8/2NR4/8/8/K7 w", "d4", "d8", false},
        {"a rook on the rank: men below and above", "7k/8/8/3N4/3R3p/3N4/8/K7 w", "d4", "h4", true},
        {"the board's edge counts as covered", "7k/8/8/8/8/8/8/RN5K w", "a1", "a8", true},
        {"a rook on neither line", "7k/8/8/8/3R4/8/8/K7 w", "d4", "e8", false},
        {"a knight is never flanked", "7k/8/8/8/2NNN3/8/8/K7 w", "d4", "d8", false},
    };
    for (const FlankCase& c : flanks) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.piece), q = Sq(c.target);
        EXPECT_EQ(IsWhiteLinePieceFlanked(t.board, s & 7, s >> 3, q & 7, q >> 3), c.flanked) << c.name;
    }
}

TEST(SeaSnakeWhitePieceTests, PawnProgressAndStalemate) {
    struct Case {
        const char* name;
        const char* fen;
        const char* pawn;
        bool progress;
        uint8_t flag;
    };
    // A capture on d5 or a free way ahead is progress. The black pawn on e7 stops the pawn on e4
    // although three steps up the file lie between them, so the whole file above counts and not
    // just the next square.
    const Case cases[] = {
        {"a black man to take", "7k/8/8/3n4/4P3/8/8/K7 w", "e4", true, 0},
        {"a free pawn", "7k/8/8/8/4P3/8/8/K7 w", "e4", true, 0},
        {"a black pawn anywhere above on its file", "7k/4p3/8/8/4P3/8/8/K7 w", "e4", false, 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // Starts at 7 so that the check sees the function write the flag. Left untouched it would
        // still be 7 where 0 is expected.
        uint8_t flag = 7;
        EXPECT_EQ(CanWhitePawnProgress(t.board, Sq(c.pawn), flag), c.progress) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }

    struct StalemateCase {
        const char* name;
        const char* fen;
        const char* square;
        bool stalemated;
    };
    // Without the bishop the king on a8 has only b8 and b7, both next to the white king, and the
    // pawn on a7 is blocked by a6, so Black has no move. A knight on g1 has moves of its own and
    // breaks the stalemate.
    const StalemateCase stalemates[] = {
        {"the bishop was Black's only mobile man", "kbK5/p7/P7/8/8/8/8/8 w", "b8", true},
        {"a knight still moves", "kbK5/p7/P7/8/8/8/8/6n1 w", "b8", false},
        {"Black to move: tested on the position itself", "kbK5/p7/P7/8/8/8/8/8 b", "b8", true},
    };
    for (const StalemateCase& c : stalemates) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsBlackStalematedWithoutPiece(t.board, Sq(c.square)); }, c.name),
                  c.stalemated)
            << c.name;
    }
}

TEST(SeaSnakeForcedLine, NothingWithoutRoomOrMinorMen) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
    };
    // The first position has a knight and a bishop, so only the 13 half-moves rule it out. The
    // second has 31 half-moves and fails for want of a minor man.
    const Case cases[] = {
        {"13 half-moves left", "7k/4N1pp/6PP/5p2/2p5/2P1KP2/3P4/b7 w", 13},
        {"only kings, queens and rooks", "7k/6rr/8/8/8/8/8/QR4K1 w", 31},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        t.board.m_shPliesLeft = c.plies;
        // The list's length comes back as one byte, so 256 entries are enough for whatever count
        // it reports.
        TMove moves[256];
        // The finder works on White's moves in this very position, so the list is generated after
        // the half-move count has been set.
        const uint8_t n = GenerateWhiteMoveList(t.board, moves);
        EXPECT_FALSE(FindSeaSnakeAlongForcedLine(t.board, n, moves)) << c.name;
    }
}

TEST(SeaSnakePawnReplies, PinsOnWhitePieces) {
    struct Case {
        const char* name;
        const char* fen;
        bool pin;
    };
    // A pin needs exactly one white man between the king and a black piece that moves along that
    // line. With the king on e1 and a rook on e8, a knight on e2 is pinned, a bishop added on e3
    // lifts the pin, and a black knight on e4 blocks it. From a5 the line to e1 is a diagonal,
    // which serves a bishop but not a rook.
    const Case cases[] = {
        {"a rook pins the knight to the king", "k3r3/8/8/8/8/8/4N3/4K3 w", true},
        {"two white men between: no pin", "k3r3/8/8/8/8/4B3/4N3/4K3 w", false},
        {"a bishop pins on the diagonal", "k7/8/8/b7/8/8/3P4/4K3 w", true},
        {"a rook on the diagonal does not pin", "k7/8/8/r7/8/8/3P4/4K3 w", false},
        {"a black man in front of the white one", "k3r3/8/8/8/4n3/8/4N3/4K3 w", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(HasBlackPinOnWhitePiece(t.board), c.pin) << c.name;
    }

    struct BelowCase {
        const char* name;
        const char* fen;
        const char* square;
        bool free;
    };
    // The squares below e5 are d4 and f4. What counts is the man standing there, not how it moves:
    // a knight on d4 is accepted, the king is not. In the third case the man on d4 stands between
    // the rook on a4 and the black king on h4, so it is not free to leave the rank.
    const BelowCase below[] = {
        {"a knight diagonally below", "7k/8/8/8/3N4/8/8/K7 w", "e5", true},
        {"only the white king below", "7k/8/8/8/3K4/8/8/8 w", "e5", false},
        {"the capture would uncover the rook on the black king", "8/8/8/8/R2N3k/8/8/K7 w", "e5", false},
        {"nothing below", "7k/8/8/8/8/8/8/K7 w", "e5", false},
    };
    for (const BelowCase& c : below) {
        TestBoard t(c.fen);
        EXPECT_EQ(HasWhitePieceDiagonallyBelowFreeToCapture(t.board, Sq(c.square)), c.free) << c.name;
    }

    struct MoveCase {
        const char* name;
        const char* fen;
        const char* move;
        bool allows;
    };
    // A quiet move is judged by the position after it: a8-e8 puts the rook in line with the knight
    // on e2 and the king on e1, a8-b8 does not. A knight's check on f3 counts without any pin.
    // After d5-d4 the pawn checks the king on e3: if the pawn on c3 can take it the answer is no,
    // but with a rook on a3 that pawn is itself pinned along the rank and the answer is yes.
    const MoveCase moves[] = {
        {"the rook steps onto the knight's file", "r6k/8/8/8/8/8/4N3/4K3 b", "a8-e8", true},
        {"a rook step that pins nothing", "r6k/8/8/8/8/8/4N3/4K3 b", "a8-b8", false},
        {"a double check: at once", "4r2k/8/8/8/4n3/8/8/4K3 b", "e4-f3", true},
        {"a knight's check: at once", "7k/8/8/8/3n4/8/8/4K3 b", "d4-f3", true},
        {"no check: White passes, no pin", "7k/8/8/8/3n4/8/8/4K3 b", "d4-b5", false},
        {"a pawn's check the other white pawn takes, no pin after it", "7k/8/8/3p4/8/2P1K3/8/8 b", "d5-d4", false},
        {"the pawn that would take it is pinned", "7k/8/8/3p4/8/r1P1K3/8/8 b", "d5-d4", true},
    };
    for (const MoveCase& c : moves) {
        TestBoard t(c.fen);
        const std::string text = c.move;
        // The text is two squares with a dash between them, so the target starts at character 3:
        // "a8-e8" gives a8 and e8.
        const TMove m{Sq(text.substr(0, 2).c_str()), Sq(text.substr(3, 2).c_str()), 0, 0};
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesMoveAllowBlackPin(t.board, m); }, c.name), c.allows) << c.name;
    }
}

}  // namespace
