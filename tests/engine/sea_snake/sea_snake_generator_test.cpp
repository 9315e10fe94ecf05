// The sea-snake candidate generator: its shortcuts on hand-made sea-snake
// records, the closing fallback, a stop request, and the edge cases of its
// services (pawn phase, king phase, region questions, ordering).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/chess_exception.h"
#include "engine/run/problem_access.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/sea_snake/sea_snake_generator.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

using namespace sea_snake;

namespace {

constexpr uint8_t Sq(const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); }

// A sea-snake record on the position: pendulum piece and squares.
void SetRecord(TChessboard& b, uint8_t piece, uint8_t a, uint8_t bSquare, uint8_t target = NO_SQUARE) {
    TSeaSnakeRecord& rec = b.m_pSearchContext->m_SeaSnake;
    rec = TSeaSnakeRecord{};
    rec.m_byPiece = piece;
    rec.m_bySquare1 = a;
    rec.m_bySquare2 = bSquare;
    rec.m_byKingTarget = target;
    b.m_nHeuristics |= SH_SEASNAKE;
}

// The white-to-move node after Black's move `black` from a root with Black
// to move (plies counted at the root). The record is set on the context
// before the move; the mask is the child's.
TChessboard* AfterBlackMove(TestPosition& pos, const char* black, uint8_t piece, uint8_t a, uint8_t b) {
    SetRecord(pos.Board(), piece, a, b);
    return PlayLine(pos.Board(), {black});
}

std::vector<std::string> Texts(const TMove* moves, uint8_t n) {
    std::vector<std::string> out;
    for (uint8_t i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

// A problem whose region cache the core reaches through its fields.
struct RegionCacheProblem {
    FakeProblem problem;
    TWhiteKingRegionCache cache;
    RegionCacheProblem() { problem.m_pWhiteKingRegionCache = &cache; }
};

TSeaSnakeResult Generate(TChessboard& b, TMove* moves) {
    TSeaSnakeResult result;
    EXPECT_EQ(GenerateSeaSnakeCandidates(b, &result, moves), &result);
    return result;
}

}  // namespace

// Step 1: with m_byMoveCount 0 and kind 0, five half-moves or fewer give
// every white move and keep the mask; seven go through the steps (here to
// the fallback, which clears the mask and gives every move below 14).
TEST(SeaSnakeGenerator, FewHalfMovesLeftGiveEveryMoveAndKeepTheMask) {
    struct Row {
        uint16_t rootPlies;
        bool keepsMask;
    };
    for (const Row row : {Row{6, true}, Row{8, false}}) {
        SCOPED_TRACE(row.rootPlies);
        TestPosition pos("k7/8/8/8/8/8/8/7K b", row.rootPlies);
        TChessboard* node = AfterBlackMove(pos, "a8b8", BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = Generate(*node, moves);
        EXPECT_EQ(r.m_byMate, 0);
        EXPECT_EQ(r.m_byCount, 3);
        EXPECT_EQ((node->m_nHeuristics & SH_SEASNAKE) != 0, row.keepsMask);
    }
}

// Step 4: the pendulum bishop left A for a square off its line; Black still
// has moves that avoid a mate in two, so the generator answers here instead
// of going on to the fallback: no white move leaves Black only the way back
// or mated replies, so the pattern is over and White's captures of the
// bishop are the candidates.
TEST(SeaSnakeGenerator, PendulumThatLeftItsSquareIsAnsweredAtOnce) {
    // The bishop left d7, the first or the second of its squares.
    for (const bool fromFirst : {true, false}) {
        SCOPED_TRACE(fromFirst);
        TestPosition pos("4k3/3b4/8/8/8/1P6/8/6K1 b", 8);
        TChessboard* node = fromFirst ? AfterBlackMove(pos, "d7a4", BLACK_BISHOP, Sq("d7"), Sq("c8"))
                                      : AfterBlackMove(pos, "d7a4", BLACK_BISHOP, Sq("c8"), Sq("d7"));
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = Generate(*node, moves);
        EXPECT_EQ(r.m_byMate, 0);
        EXPECT_EQ(Texts(moves, r.m_byCount), std::vector<std::string>{"b3a4"});
        EXPECT_EQ(node->m_nHeuristics & SH_SEASNAKE, 0u);
    }
}

// Step 2: in the sea-snake phase a black pawn capture releases the white
// pawn below the capturing pawn's square; the mark bit is cleared always.
TEST(SeaSnakeGenerator, PhaseBookkeepingReleasesThePawnBelowACapture) {
    for (const bool phase : {true, false}) {
        SCOPED_TRACE(phase);
        TestPosition pos("k7/8/8/3p4/3PP3/8/8/7K b", 10);
        pos.Board().m_shSearchFlags = int16_t(pos.Board().m_shSearchFlags | 0x2000 | (phase ? 0x1000 : 0));
        TSearchContext& ctx = *pos.Board().m_pSearchContext;
        TChessboard* node = AfterBlackMove(pos, "d5e4", BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
        ctx.m_ReleasedWhitePawns.Clear();
        TMove moves[NODE_MOVE_LIST_SIZE];
        Generate(*node, moves);
        EXPECT_EQ(ctx.m_ReleasedWhitePawns.Contains(Sq("d4")), phase);
        EXPECT_EQ(node->m_shSearchFlags & 0x2000, 0);
    }
}

// Step 4.1: a mate in one after the pendulum left is reported with its move.
TEST(SeaSnakeGenerator, PendulumGoneWithMateInOneReportsTheMate) {
    TestPosition pos("2b4k/6pp/8/8/8/8/8/4R1K1 b", 8);
    TChessboard* node = AfterBlackMove(pos, "c8f5", BLACK_BISHOP, Sq("c8"), Sq("b7"));
    TMove moves[NODE_MOVE_LIST_SIZE];
    const TSeaSnakeResult r = Generate(*node, moves);
    EXPECT_EQ(r.m_byMate, 1);
    EXPECT_EQ(r.m_byCount, 1);
    EXPECT_EQ(MoveText(moves[0]), "e1e8");
}

// Step 5: both pendulum squares empty on the eighth rank with a white pawn
// below and not covered: two queen promotions; the pattern is over.
TEST(SeaSnakeGenerator, BothEmptyPromotionSquaresGetQueenPromotions) {
    TestPosition pos("8/P1P5/8/8/4k3/8/4q3/7K w", 7);
    TChessboard& b = pos.Board();
    SetRecord(b, BLACK_ROOK, Sq("a8"), Sq("c8"));
    TMove moves[NODE_MOVE_LIST_SIZE];
    const TSeaSnakeResult r = Generate(b, moves);
    EXPECT_EQ(b.m_nHeuristics & SH_SEASNAKE, 0u);
    // The black queen's checks keep White from mating within the probe.
    EXPECT_EQ(r.m_byMate, 0);
    EXPECT_EQ(Texts(moves, r.m_byCount), (std::vector<std::string>{"a7a8q", "c7c8q"}));
}

// Step 7.2: Black's last move left a target square. A capture by a knight
// qualifies at once (phase flag set, S released); one by the king is passed
// over. Either way the captures are the candidates.
TEST(SeaSnakeGenerator, CaptureAfterMoveFromTargetSquare) {
    struct Row {
        const char* fen;
        const char* capture;
        bool qualifies;
    };
    for (const Row row : {Row{"k7/3p4/8/1N6/8/8/8/7K b", "b5d6", true}, Row{"k7/3p4/8/4K3/8/8/8/8 b", "e5d6", false}}) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, 10);
        TSearchContext& ctx = *pos.Board().m_pSearchContext;
        ctx.m_TargetSquares.Clear();
        ctx.m_TargetSquares.AddUnique(Sq("d7"));
        ctx.m_ReleasedWhitePawns.Clear();
        TChessboard* node = AfterBlackMove(pos, "d7d6", BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = Generate(*node, moves);
        EXPECT_EQ(r.m_byMate, 0);
        EXPECT_EQ(Texts(moves, r.m_byCount), std::vector<std::string>{row.capture});
        EXPECT_EQ((node->m_shSearchFlags & 0x1000) != 0, row.qualifies);
        EXPECT_EQ(ctx.m_ReleasedWhitePawns.Contains(Sq("d6")), row.qualifies);
    }
    // Entering the phase empties the released list; inside it the list grows.
    for (const bool inPhase : {false, true}) {
        SCOPED_TRACE(inPhase);
        TestPosition pos("k7/3p4/8/1N6/8/8/8/7K b", 10);
        if (inPhase) pos.Board().m_shSearchFlags = int16_t(pos.Board().m_shSearchFlags | 0x1000);
        TSearchContext& ctx = *pos.Board().m_pSearchContext;
        ctx.m_TargetSquares.Clear();
        ctx.m_TargetSquares.AddUnique(Sq("d7"));
        TChessboard* node = AfterBlackMove(pos, "d7d6", BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
        ctx.m_ReleasedWhitePawns.Clear();
        ctx.m_ReleasedWhitePawns.AddUnique(Sq("h2"));
        TMove moves[NODE_MOVE_LIST_SIZE];
        Generate(*node, moves);
        EXPECT_TRUE(ctx.m_ReleasedWhitePawns.Contains(Sq("d6")));
        EXPECT_EQ(ctx.m_ReleasedWhitePawns.Contains(Sq("h2")), inPhase);
    }
}

// Step 7.2 for a pawn's capture on S (d6, left by the black pawn from the
// target square d7): the file above S held (or a listed black piece or a
// stuck knight beside it) and every black capturer of S frozen or a blocked
// pawn whose file stays closed.
TEST(SeaSnakeGenerator, PawnCaptureAfterMoveFromTargetSquare) {
    struct Row {
        const char* about;
        const char* fen;  // Black to move: d7-d6
        std::vector<const char*> targets, frozen;
        bool qualifies;
    } rows[] = {
        {"file above clear, no capturer of S", "k7/3p4/8/2P5/8/8/8/7K b", {"d7"}, {}, true},
        {"a free rook reaches d8", "k6r/3p4/8/2P5/8/8/8/7K b", {"d7"}, {}, false},
        {"the rook is frozen", "k6r/3p4/8/2P5/8/8/8/7K b", {"d7"}, {"h8"}, true},
        {"a listed black knight up-right", "k6r/3pn3/8/2P5/8/8/8/7K b", {"d7", "e7"}, {}, true},
        {"the knight beside is not listed and can move", "k6r/3pn3/8/2P5/8/8/8/7K b", {"d7"}, {}, false},
        {"the knight beside is pinned", "4k3/3pn3/8/2P5/8/8/4R3/7K b", {"d7"}, {}, true},
        {"a listed bishop beside also takes on S", "k7/3pb3/8/2P5/8/8/8/7K b", {"d7", "e7"}, {}, false},
        {"that bishop frozen", "k7/3pb3/8/2P5/8/8/8/7K b", {"d7", "e7"}, {"e7"}, true},
        {"a capturing pawn blocked by a white pawn", "k7/3pp3/4P3/2P5/8/8/8/7K b", {"d7"}, {}, true},
        // The pawn itself then stands beyond the first square above the
        // white pawn: its file counts as open.
        {"a capturing pawn with a white pawn two below", "k7/3pp3/8/2P1P3/8/8/8/7K b", {"d7"}, {}, false},
        {"a capturing pawn with nothing below", "k7/3pp3/8/2P5/8/8/8/7K b", {"d7"}, {}, false},
        {"the blocked pawn's file is reached by a knight", "k7/3pp1n1/4P3/2P5/8/8/8/7K b", {"d7"}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 10);
        TSearchContext& ctx = *pos.Board().m_pSearchContext;
        ctx.m_TargetSquares.Clear();
        for (const char* t : row.targets) ctx.m_TargetSquares.AddUnique(Sq(t));
        ctx.m_FrozenBlackPieces.Clear();
        for (const char* f : row.frozen) ctx.m_FrozenBlackPieces.AddUnique(Sq(f));
        ctx.m_ReleasedWhitePawns.Clear();
        TChessboard* node = AfterBlackMove(pos, "d7d6", BLACK_QUEEN, NO_SQUARE, NO_SQUARE);
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = Generate(*node, moves);
        EXPECT_EQ(r.m_byMate, 0);
        ASSERT_GE(r.m_byCount, 1);
        EXPECT_EQ(MoveText(moves[0]), "c5d6");
        EXPECT_EQ((node->m_shSearchFlags & 0x1000) != 0, row.qualifies);
        EXPECT_EQ(ctx.m_ReleasedWhitePawns.Contains(Sq("d6")), row.qualifies);
    }
}

// Step 5 after a black promotion drops its queen promotions and goes on to
// step 7.1; there the promoted piece is taken by the king only when Black
// does not cover it, and otherwise, with no move count, nothing is proposed.
TEST(SeaSnakeGenerator, AfterABlackPromotion) {
    struct Row {
        const char* about;
        const char* fen;  // Black to move: e2-e1 promotes
        uint8_t moveCount;
        std::vector<std::string> candidates;
    } rows[] = {
        {"promotion squares are not answered after a promotion", "8/P1P5/7K/8/4k3/8/4p3/8 b", 0, {}},
        {"the king next to a covered piece", "8/8/8/8/8/8/3kp3/5K2 b", 0, {}},
        {"with a move count: the captures on the square", "8/8/8/8/8/8/3kp3/5K2 b", 1, {"f1e1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 12);
        SetRecord(pos.Board(), BLACK_ROOK, Sq("a8"), Sq("c8"));
        pos.Board().m_pSearchContext->m_SeaSnake.m_byMoveCount = row.moveCount;
        TChessboard* node = PlayLine(pos.Board(), {"e2e1q"});
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = Generate(*node, moves);
        EXPECT_EQ(r.m_byMate, 0);
        EXPECT_EQ(Texts(moves, r.m_byCount), row.candidates);
    }
}

// A black piece beyond the first square above, or a free black capturer on
// the file, opens it; the piece on S and frozen pieces do not.
TEST(SeaSnakeGenerator, FileAboveOpenForBlack) {
    struct Row {
        const char* about;
        const char* fen;
        const char* s;
        const char* frozen;
        uint8_t open;
    } rows[] = {
        {"a black pawn beyond the first square", "k7/8/4p3/8/4P3/8/8/K7 w", "a1", nullptr, 1},
        {"the same pawn is S", "k7/8/4p3/8/4P3/8/8/K7 w", "e6", nullptr, 0},
        {"a black pawn on the first square", "k7/8/8/4p3/4P3/8/8/K7 w", "a1", nullptr, 0},
        {"a knight reaches the file", "k7/5n2/8/8/4P3/8/8/K7 w", "a1", nullptr, 1},
        {"the knight is frozen", "k7/5n2/8/8/4P3/8/8/K7 w", "a1", "f7", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 9);
        TSearchContext& ctx = *pos.Board().m_pSearchContext;
        ctx.m_FrozenBlackPieces.Clear();
        if (row.frozen) ctx.m_FrozenBlackPieces.AddUnique(Sq(row.frozen));
        EXPECT_EQ(IsFileAboveOpenForBlack(pos.Board(), 4, 3, Sq(row.s)), row.open);
    }
}

// Step 7.1: Black promoted next to the white king on an uncovered square:
// the king takes the new piece.
TEST(SeaSnakeGenerator, KingTakesAnUncoveredPromotedPiece) {
    TestPosition pos("k7/8/8/8/8/8/4p3/5K2 b", 10);
    TChessboard* node = AfterBlackMove(pos, "e2e1q", BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
    ASSERT_EQ(node->m_chWhiteChecker, int8_t(Sq("e1")));
    TMove moves[NODE_MOVE_LIST_SIZE];
    const TSeaSnakeResult r = Generate(*node, moves);
    EXPECT_EQ(r.m_byMate, 0);
    EXPECT_EQ(Texts(moves, r.m_byCount), std::vector<std::string>{"f1e1"});
}

// Step 12: the black pawns' free steps (a moved pawn staying where it went)
// choose the probe depth; a black piece that escapes a mate in one asks for
// the shortest probe whatever the steps.
TEST(SeaSnakeGenerator, FallbackChoosesTheQuickerMateDepthByFreeSteps) {
    struct Row {
        const char* fen;
        int steps, depth;
    };
    for (const Row row : {Row{"7k/5K1p/8/8/8/8/1p5B/8 w", 5, 13}, Row{"7k/5K1p/8/8/8/8/8/8 w", 6, 15},
                          Row{"7k/5K1p/8/8/8/8/1p6/8 w", 7, 17}, Row{"7k/5K1p/8/8/8/p7/8/8 w", 8, 19},
                          Row{"7k/5K1p/8/7p/8/8/8/8 w", 9, 19}, Row{"7k/7p/8/8/8/8/1p6/K7 w", 7, 13}}) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, 15);
        EXPECT_EQ(CountBlackPawnFreeSteps(pos.Board()), row.steps);
        EXPECT_EQ(ChooseFallbackQuickerMateDepth(pos.Board()), row.depth);
    }
}

// Step 12 with 7 free steps and 15 half-moves: only the 17-half-move probe
// decides; no candidates, and the mask is cleared. Below 14: every move.
TEST(SeaSnakeGenerator, ClosingFallback) {
    {
        TestPosition pos("7k/5K1p/8/8/8/8/1p6/8 w", 15);
        pos.Board().m_nHeuristics |= SH_SEASNAKE;
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = RunClosingFallback(pos.Board(), moves);
        EXPECT_EQ(r.m_byCount, 0);
        EXPECT_EQ(r.m_byMate, 0);
        EXPECT_EQ(pos.Board().m_nHeuristics & SH_SEASNAKE, 0u);
    }
    {
        TestPosition pos("7k/5K1p/8/8/8/8/1p6/8 w", 13);
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = RunClosingFallback(pos.Board(), moves);
        EXPECT_EQ(r.m_byCount, 8);  // every move of the king on f7, legal or not
    }
}

// 11.3.3: a stop for all threads ends the king phase with (0, 0); one
// addressed to another worker does not.
TEST(SeaSnakeGenerator, StopRequestGivesNoCandidates) {
    struct Row {
        int16_t thread;
        bool stops;
    };
    for (const Row row : {Row{RUNSTATE_ALL_THREADS, true}, Row{7, false}, Row{0, true}}) {
        SCOPED_TRACE(row.thread);
        FakeProblem problem;
        problem.m_byRunState = RUNSTATE_STOP;
        problem.m_shRunStateThread = row.thread;
        TestPosition pos("k7/8/8/8/8/8/8/7K w", 9);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_pSearchContext->m_shWorkerId = 0;
        SetRecord(b, BLACK_BISHOP, NO_SQUARE, NO_SQUARE, Sq("g2"));
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = Generate(b, moves);
        EXPECT_EQ(r.m_byMate, 0);
        if (row.stops)
            EXPECT_EQ(r.m_byCount, 0);
        else
            EXPECT_EQ(r.m_byCount, 3);
    }
}

TEST(SeaSnakeGenerator, ClearKeyFigureAndFfmHeuristics) {
    TestPosition pos("k7/8/8/8/8/8/8/7K w", 9);
    TChessboard& b = pos.Board();
    b.m_nHeuristics = SH_KEYWHITEFIGURE | SH_FINDFORCEDMATE | SH_SEASNAKE;
    ClearKeyFigureAndFfmHeuristics(b);
    EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_SEASNAKE));
    ClearKeyFigureAndFfmHeuristics(b);
    EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_SEASNAKE));
}

// --- the pendulum and the white pawns ---

TEST(SeaSnakePawnPhase, MayWhitePieceCapturePendulum) {
    struct Row {
        const char* fen;
        const char* pendulum;
        const char* attacker;
        bool bound;
        uint8_t expected;
    };
    for (const Row row : {
             Row{"8/8/8/8/8/2k5/2b5/2K5 w", "c2", "c1", false, 0},   // next to the black king
             Row{"k7/8/8/8/8/8/2b5/2K5 w", "c2", "c1", false, 1},    // the king takes an uncovered piece
             Row{"k7/8/8/8/8/1p6/2b5/2K5 w", "c2", "c1", false, 0},  // covered by a pawn
             Row{"k7/8/8/8/8/8/R1b5/2K5 w", "c2", "a2", false, 1},   // a free rook
             Row{"4k3/8/8/8/8/4b3/8/4R2K w", "e3", "e1", true, 1},   // a bound rook on the king's file
             Row{"4k3/8/8/4n3/8/4b3/8/4R2K w", "e3", "e1", true, 0}, // ... with two black pieces between
             Row{"k7/8/8/8/8/8/R1b5/2K5 w", "c2", "a2", true, 0},    // a bound rook off the king's lines
         }) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, 9);
        SetRecord(pos.Board(), BLACK_BISHOP, Sq(row.pendulum), NO_SQUARE);
        TSmallSquareList& bound = pos.Board().m_pSearchContext->m_BoundWhitePieces;
        bound.Clear();
        if (row.bound) bound.AddUnique(Sq(row.attacker));
        EXPECT_EQ(MayWhitePieceCapturePendulum(pos.Board(), Sq(row.pendulum), Sq(row.attacker)), row.expected);
    }
}

TEST(SeaSnakePawnPhase, GeneratePendulumCaptures) {
    struct Row {
        const char* about;
        const char* fen;
        const char* black;  // nullptr: the fen is the node
        const char* a;
        std::vector<std::string> captures;
    } rows[] = {
        {"the rook and the king may take it", "k7/8/8/8/8/8/1Rb5/2K5 w", nullptr, "c2", {"b2c2", "c1c2"}},
        {"in check from another piece", "k7/8/8/8/8/8/1Rb5/2K4r w", nullptr, "c2", {}},
        {"the pendulum has just left its square", "k7/8/8/8/4b3/8/1R6/2K5 b", "e4c2", "e4", {"b2c2", "c1c2"}},
        {"another bishop moved", "k7/8/8/8/4b3/8/1R6/2K5 b", "e4c2", "h8", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 10);
        SetRecord(pos.Board(), BLACK_BISHOP, Sq(row.a), NO_SQUARE);
        TChessboard* b = row.black ? PlayLine(pos.Board(), {row.black}) : &pos.Board();
        TMove moves[NODE_MOVE_LIST_SIZE];
        std::vector<std::string> got = Texts(moves, GeneratePendulumCaptures(*b, moves));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, row.captures);
    }
}

TEST(SeaSnakePawnPhase, PawnMoveThatLetsThePendulumCheck) {
    // After a pawn move the bishop a5 checks the king a1 from c3, which lies
    // diagonally in front of d2 but not of h2.
    const char* fen = "4k3/8/8/b7/8/8/3P3P/K7 w";
    struct Row {
        const char* about;
        const char* from;
        const char* to;
        const char* pendulum;
        uint8_t x;
        uint8_t answer, flag;
    } rows[] = {
        {"a check from the square in front of the pawn", "d2", "d3", "a5", NO_SQUARE, 1, 1},
        {"that square excluded", "d2", "d3", "a5", Sq("c3"), 0, 0},
        {"a check, but not in front of the pawn", "h2", "h3", "a5", NO_SQUARE, 0, 1},
        {"no pendulum square", "d2", "d3", "-", NO_SQUARE, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(fen, 9);
        TChessboard& b = pos.Board();
        const uint8_t p = row.pendulum[0] == '-' ? NO_SQUARE : Sq(row.pendulum);
        SetRecord(b, BLACK_BISHOP, p, NO_SQUARE);
        b.m_pSearchContext->m_bPendulumCheckSeen = false;
        uint8_t flag = 7;
        const uint8_t from = Sq(row.from), to = Sq(row.to);
        EXPECT_EQ(DoesPawnCaptureAllowPendulumCheck(b, FileOf(from), RankOf(from), FileOf(to), RankOf(to), p, &flag,
                                                    nullptr, row.x),
                  row.answer);
        EXPECT_EQ(flag, row.flag);
        EXPECT_EQ(b.m_pSearchContext->m_bPendulumCheckSeen, row.flag == 1);
    }
}

TEST(SeaSnakePawnPhase, AddCapturingWhitePawn) {
    // The white pawn e4 after Black's move; the mirror file is 2 * e minus
    // the file Black's move landed on.
    struct Row {
        const char* about;
        const char* fen;
        const char* black;
        bool bound, added;
    } rows[] = {
        {"nothing in the way", "k7/1p6/5p2/8/4P3/8/8/K7 b", "b7b6", false, true},
        {"a bound pawn", "k7/1p6/5p2/8/4P3/8/8/K7 b", "b7b6", true, false},
        {"a black pawn above on its file", "k7/3p4/4p3/8/4P3/8/8/K7 b", "d7d6", false, false},
        {"over the white king to a black pawn", "k7/3p4/4p3/4K3/4P3/8/8/8 b", "d7d6", false, false},
        {"a white piece above first", "k7/3p4/4p3/4N3/4P3/8/8/K7 b", "d7d6", false, true},
        {"a black pawn on the mirror file", "k7/3p4/5p2/8/4P3/8/8/K7 b", "d7d6", false, false},
        {"the mirror file's pawn faces a supporting white pawn", "k7/3p4/5p2/8/4P3/8/6P1/K7 b", "d7d6", false, true},
        {"a white piece below the mirror file's pawn", "k7/3p4/5p2/8/4P3/5N2/8/K7 b", "d7d6", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 10);
        TChessboard* b = PlayLine(pos.Board(), {row.black});
        TSearchContext& ctx = *b->m_pSearchContext;
        ctx.m_BoundWhitePieces.Clear();
        if (row.bound) ctx.m_BoundWhitePieces.AddUnique(Sq("e4"));
        TSmallSquareList list;
        list.Clear();
        AddCapturingWhitePawn(*b, list, 4, 3);
        EXPECT_EQ(list.Contains(Sq("e4")), row.added);
    }
}

TEST(SeaSnakePawnPhase, PawnOnSeventhRankWritesFourPromotions) {
    TestPosition pos("k7/6P1/8/8/8/8/8/K7 w", 9);
    TChessboard& b = pos.Board();
    SetRecord(b, BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
    TSmallSquareList list{};
    list.Clear();
    list.AddUnique(Sq("g7"));
    TMove moves[16];
    const uint8_t n = AppendWhitePawnAdvanceCandidates(b, list, NO_SQUARE, moves, nullptr, NO_SQUARE);
    EXPECT_EQ(Texts(moves, n), (std::vector<std::string>{"g7g8q", "g7g8r", "g7g8b", "g7g8n"}));
}

TEST(SeaSnakePawnPhase, CaptureOntoThePendulumSquareNeverChecks) {
    TestPosition pos("k7/8/8/8/8/2b5/1P6/7K w", 9);
    TChessboard& b = pos.Board();
    SetRecord(b, BLACK_BISHOP, Sq("c3"), NO_SQUARE);
    uint8_t flag = 7;
    EXPECT_EQ(DoesPawnCaptureAllowPendulumCheck(b, 1, 1, 2, 2, Sq("c3"), &flag, nullptr, NO_SQUARE), 0);
    EXPECT_EQ(flag, 0);
}

// The white pawn d4 takes on e5. With a black pawn in front (d5) the walk
// down the d-file rates it; otherwise Black's recapture from d6/f6 does.
TEST(SeaSnakePawnPhase, RateWhitePawnCapture) {
    struct Row {
        const char* about;
        const char* fen;
        const char* forbidden;
        uint8_t rating;
    } rows[] = {
        {"Black has no pawns", "k7/8/8/4n3/3P4/8/8/7K w", nullptr, 1},
        {"no recapturer", "k7/p7/8/4n3/3P4/8/8/7K w", nullptr, 1},
        {"a recapturer on a forbidden square", "k7/8/5p2/4n3/3P4/8/8/7K w", "f6", 0},
        {"a white pawn below the capturer", "k7/8/5p2/4n3/3P4/8/3P4/7K w", nullptr, 255},
        {"another black pawn on the recapturer's file", "k7/5p2/5p2/4n3/3P4/8/8/7K w", nullptr, 0},
        {"the white pawn below counts first", "k7/5p2/5p2/4n3/3P4/8/3P4/7K w", nullptr, 255},
        {"a lone recapturer", "k7/8/5p2/4n3/3P4/8/8/7K w", nullptr, 255},
        {"blocked in front, nothing below", "k7/8/8/3pn3/3P4/8/8/7K w", nullptr, 0},
        {"blocked in front, a white pawn below", "k7/8/8/3pn3/3P4/8/3P4/7K w", nullptr, 255},
        {"blocked in front, a pawn can take onto d3 from c2", "k7/8/8/3pn3/3P4/8/2P5/7K w", nullptr, 255},
        {"the same from e2 with a recapturer: passed over", "k7/8/5p2/3pn3/3P4/8/4P3/7K w", nullptr, 0},
        {"from e2 without a recapturer", "k7/8/8/3pn3/3P4/8/4P3/7K w", nullptr, 255},
        {"two pawns can take onto d3", "k7/8/5p2/3pn3/3P4/8/2P1P3/7K w", nullptr, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 9);
        TSearchContext& ctx = *pos.Board().m_pSearchContext;
        ctx.m_ForbiddenCaptureSquares.Clear();
        if (row.forbidden) ctx.m_ForbiddenCaptureSquares.AddUnique(Sq(row.forbidden));
        EXPECT_EQ(RateWhitePawnCapture(pos.Board(), 3, 3, 4, 4), row.rating);
    }
    // b4xa5 with b5 blocked and a recapturer on b6: one pawn that can take
    // onto b3 from the a-file would be passed over, two never are.
    TestPosition two("k7/8/1p6/pp6/1P6/8/P1P5/7K w", 9);
    EXPECT_EQ(RateWhitePawnCapture(two.Board(), 1, 3, 0, 4), 255);
    TestPosition one("k7/8/1p6/pp6/1P6/8/P7/7K w", 9);
    EXPECT_EQ(RateWhitePawnCapture(one.Board(), 1, 3, 0, 4), 0);
}

// The black-rook route at the root: the record of the white king's square
// is the first that matches; the next record (flag 1) names the square a
// white bishop goes to, and near the route's end a short mate is probed.
TEST(SeaSnakePawnPhase, BlackRookRoute) {
    using TStep = TSearchContext::TSeaSnakeRouteStep;
    struct Row {
        const char* about;
        const char* fen;
        const char* rook;
        std::vector<TStep> route;
        bool ended;
        uint8_t count, mate;
        const char* move;
    } rows[] = {
        {"the bishop to the next record's square", "r6k/8/8/8/8/8/8/2B4K w", "a8",
         {{Sq("h1"), 0, 0}, {0, Sq("e3"), 1}}, true, 1, 0, "c1e3"},
        {"the next record without its flag", "r6k/8/8/8/8/8/8/2B4K w", "a8",
         {{Sq("h1"), 0, 0}, {0, Sq("e3"), 0}}, false, 0, 0, nullptr},
        {"a white piece on the square", "r6k/8/8/8/8/4P3/8/2B4K w", "a8",
         {{Sq("h1"), 0, 0}, {0, Sq("e3"), 1}}, false, 0, 0, nullptr},
        {"no black rook on the record's square", "r6k/8/8/8/8/8/8/2B4K w", "b8",
         {{Sq("h1"), 0, 0}, {0, Sq("e3"), 1}}, false, 0, 0, nullptr},
        {"the first matching record, then the one after it", "r6k/8/8/8/8/8/8/2B4K w", "a8",
         {{Sq("h1"), 0, 0}, {Sq("h1"), Sq("d2"), 1}, {0, Sq("e3"), 1}}, true, 1, 0, "c1d2"},
        {"records of other king squares are passed over", "r6k/8/8/8/8/8/8/2B4K w", "a8",
         {{Sq("g1"), 0, 0}, {Sq("a2"), Sq("d2"), 1}, {Sq("h1"), 0, 0}, {0, Sq("e3"), 1}}, true, 1, 0, "c1e3"},
        // Rh8 mates: probed (13 half-moves) from the second record on, within
        // three of the end.
        {"near the end a mate is probed", "k7/8/1K6/8/8/8/8/r6R w", "a1",
         {{Sq("c6"), 0, 0}, {Sq("b6"), 0, 0}, {0, 0, 0}}, true, 0, 1, nullptr},
        {"no probe at the first record", "k7/8/1K6/8/8/8/8/r6R w", "a1",
         {{Sq("b6"), 0, 0}, {0, 0, 0}, {0, 0, 0}}, false, 0, 0, nullptr},
        {"no probe far from the end", "k7/8/1K6/8/8/8/8/r6R w", "a1",
         {{Sq("c6"), 0, 0}, {Sq("b6"), 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false, 0, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 13);
        TChessboard& b = pos.Board();
        SetRecord(b, BLACK_QUEEN, NO_SQUARE, NO_SQUARE);
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_SeaSnake.m_byRookSquare = Sq(row.rook);
        ctx.m_vSeaSnakeRoute = row.route;
        TMove moves[NODE_MOVE_LIST_SIZE];
        TSavedLists saved;
        const TPhaseEnd end = RunPawnPhase(b, NO_SQUARE, moves, saved);
        EXPECT_EQ(end.m_bEnded, row.ended);
        if (!end.m_bEnded) continue;
        EXPECT_EQ(end.m_Result.m_byCount, row.count);
        EXPECT_EQ(end.m_Result.m_byMate, row.mate);
        if (row.move != nullptr) {
            EXPECT_EQ(MoveText(moves[0]), row.move);
        }
    }
}

TEST(SeaSnakePawnPhase, CanPendulumPieceCheckWhiteKing) {
    struct Row {
        const char* fen;
        const char* pendulum;
        uint8_t expected;
    };
    for (const Row row : {
             Row{"k7/8/8/8/8/3q4/P7/KN6 w", "d3", 0},   // a queen is looked at on files and ranks only
             Row{"k7/8/8/8/8/8/5r2/K7 w", "f2", 1},     // the rook reaches the king's rank
             Row{"k7/8/8/8/8/8/1P3r2/K1N5 w", "f2", 0}, // ... both ways blocked by white pieces
             Row{"k7/8/8/8/8/8/8/KN3r2 w", "f1", 1},    // one white piece between: a discovered line
             Row{"k7/8/8/8/8/8/8/K2b4 w", "d1", 0},     // a bishop on the other colour
             Row{"k7/8/8/2b5/8/8/8/K7 w", "c5", 1},     // a bishop meets the king's diagonal
         }) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, 9);
        EXPECT_EQ(CanPendulumPieceCheckWhiteKing(pos.Board(), Sq(row.pendulum)), row.expected);
    }
}

TEST(SeaSnakePawnPhase, SortWhitePawnCandidatesPutsUnrecapturableCapturesFirst) {
    // b4xc5 has no recapturer and open files (-15); e4xd5 is recaptured by
    // c6 (0); the king move keeps 0.
    TestPosition pos("k7/8/2p5/2pp4/1P2P3/8/8/7K w", 9);
    TChessboard& b = pos.Board();
    SetRecord(b, BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
    TMove moves[3] = {TMove{Sq("h1"), Sq("g1"), 0, 0}, TMove{Sq("e4"), Sq("d5"), 0, 0},
                      TMove{Sq("b4"), Sq("c5"), 0, 0}};
    SortWhitePawnCandidates(b, moves, 3);
    EXPECT_EQ(MoveText(moves[0]), "b4c5");
    EXPECT_LT(moves[0].m_chScore, moves[1].m_chScore);
}

// 8.7: White's checking piece goes back where it came from, score byte 1.
TEST(SeaSnakePawnPhase, ReturnOfACheckingPieceIsTheOnlyCandidate) {
    TestPosition pos("1k6/8/8/1p6/8/8/8/1R5K w", 9);
    TChessboard& root = pos.Board();
    SetRecord(root, BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
    root.m_pSearchContext->m_ListedWhitePawns.Clear();
    TChessboard* node = PlayLine(root, {"b1b5", "b8a8"});
    ASSERT_NE(node, nullptr);
    TMove moves[NODE_MOVE_LIST_SIZE];
    TSavedLists saved;
    const TPhaseEnd end = RunPawnPhase(*node, NO_SQUARE, moves, saved);
    ASSERT_TRUE(end.m_bEnded);
    EXPECT_EQ(end.m_Result.m_byCount, 1);
    EXPECT_EQ(MoveText(moves[0]), "b5b1");
    EXPECT_EQ(moves[0].m_chScore, 1);
    EXPECT_NE(node->m_shSearchFlags & 0x2000, 0);
}

// --- the king phase's services ---

TEST(SeaSnakeKingPhase, ShortMateByDepthRestoresTheMask) {
    TestPosition pos("6k1/5ppp/8/8/8/8/8/R5K1 w", 5);
    TChessboard& b = pos.Board();
    b.m_nHeuristics = SH_SEASNAKE;
    const uint32_t params = b.m_nHeurParams;
    EXPECT_EQ(HasShortMateByDepth(b), 1);
    EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_SEASNAKE));
    EXPECT_EQ(b.m_nHeurParams, params);
}

TEST(SeaSnakeKingPhase, PendulumSecondSquareUncovered) {
    struct Row {
        const char* fen;
        uint8_t expected;
    };
    // A = c8 holds the bishop; B = d7. Lifted, the bishop does not count.
    for (const Row row : {Row{"2b5/8/8/8/8/8/8/k6K w", 1}, Row{"2b5/8/5n2/8/8/8/8/k6K w", 0}}) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, 9);
        SetRecord(pos.Board(), BLACK_BISHOP, Sq("c8"), Sq("d7"));
        EXPECT_EQ(IsPendulumSecondSquareUncovered(pos.Board()), row.expected);
    }
}

TEST(SeaSnakeKingPhase, CheckingPawnCaptures) {
    struct Row {
        const char* fen;
        const char* capture;  // nullptr: not appended
    };
    for (const Row row : {
             // Rxh7 mates.
             Row{"7k/7p/6K1/8/2B5/8/8/7R w", "h1h7"},
             // Rxh7+ is answered only by Kxh7.
             Row{"7k/7p/8/8/2B5/8/8/K6R w", nullptr},
         }) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, 9);
        SetRecord(pos.Board(), BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
        TMove moves[NODE_MOVE_LIST_SIZE];
        const uint8_t n = AppendCheckingPawnCaptures(pos.Board(), 0, moves);
        if (row.capture)
            EXPECT_EQ(Texts(moves, n), std::vector<std::string>{row.capture});
        else
            EXPECT_EQ(n, 0);
    }
}

// With 13 half-moves left and White in check from a black piece that now
// stands pinned: Rxa5 mates, a winning evasion; with the white king on d8
// the black king walks out and no evasion wins. The node is left as it was.
TEST(SeaSnakeKingPhase, ShortMateByDepthTriesTheEvasionsOfAPinnedChecker) {
    struct Row {
        const char* fen;
        uint8_t expected;
    };
    for (const Row row : {Row{"k7/2K5/8/8/1b6/8/8/1R6 w", 1}, Row{"k2K4/8/8/8/1b6/8/8/1R6 w", 0}}) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, 15);
        SetRecord(pos.Board(), BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
        TChessboard* node = PlayLine(pos.Board(), {"b1a1", "b4a5"});
        ASSERT_NE(node, nullptr);
        ASSERT_GE(node->m_chWhiteChecker, 0);
        const TChessboard before = *node;
        EXPECT_EQ(HasShortMateByDepth(*node), row.expected);
        EXPECT_EQ(std::memcmp(&before, node, sizeof before), 0);
        if (row.expected) {
            EXPECT_TRUE(OracleWhiteMates(before, 1));
        }
    }
}

// Black to move after a white move: does Black keep a reply that holds?
// Stalemate holds; a mate does not; taking Black's last move back is no
// defence. The plain form judges the replies against the sea-snake plan: a
// reply met by a quick mate is answered, a free rook's move is not. The
// position is given back unchanged.
TEST(SeaSnakeKingPhase, BlackReplyAfterWhiteEvasion) {
    struct Row {
        const char* name;
        const char* fen;
        std::vector<const char*> line;  // played from the fen
        TMove blackMove;
        uint8_t evasion, recapture;
    };
    const TMove none{NO_SQUARE, NO_SQUARE, 0, 0};
    const Row rows[] = {
        {"stalemate holds", "k7/2Q5/1K6/8/8/8/8/8 b", {}, none, 1, 1},
        {"mated", "k7/8/1K6/8/8/8/8/7R w", {"h1h8"}, none, 0, 0},
        {"every knight move meets Rh8 mate", "k7/8/1K6/8/8/8/8/6nR b", {}, none, 0, 1},
        {"the way back does not count", "k7/8/1K6/8/8/8/8/6nR b", {}, TMove{Sq("h3"), Sq("g1"), 0, 0}, 0, 0},
        {"a free rook is no pendulum", "k7/8/1K6/8/8/8/r7/7R b", {}, none, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition pos(row.fen, 12);
        SetRecord(pos.Board(), BLACK_BISHOP, Sq("c7"), Sq("d6"));
        TChessboard* node = PlayLine(pos.Board(), row.line);
        ASSERT_NE(node, nullptr);
        const TChessboard before = *node;
        EXPECT_EQ(HasBlackReplyAfterEvasion(*node), row.evasion);
        EXPECT_EQ(HasBlackReplyAfterRecapture(*node, row.blackMove), row.recapture);
        EXPECT_EQ(std::memcmp(&before, node, sizeof before), 0);
    }
}

// Seeded random positions: a "White wins" answer of the recapture form
// means every black reply but the way back meets a mate within two moves.
TEST(SeaSnakeKingPhase, BlackReplyAfterRecaptureAgreesWithTheOracle) {
    std::mt19937 rng(2425);
    TestPosition pos;
    int tested = 0, claims = 0;
    while (tested < 3000) {
        if (!pos.Randomize(rng, 6, 7)) continue;
        TChessboard& root = pos.Board();
        std::vector<TMove> white = LegalMoves(root);
        if (white.empty()) continue;
        TChessboard* node = PrepareChild(root);
        TMove first = white[std::uniform_int_distribution<size_t>(0, white.size() - 1)(rng)];
        if (!MakeWhiteMove(*node, first)) continue;
        ++tested;
        node->m_pSearchContext->m_SeaSnake = TSeaSnakeRecord{};
        if (HasBlackReplyAfterRecapture(*node, TMove{NO_SQUARE, NO_SQUARE, 0, 0}) != 0) continue;
        ++claims;
        for (TMove reply : LegalMoves(*node)) {
            TChessboard* after = PrepareChild(*node);
            ASSERT_EQ(MakeBlackMove(*after, reply, false), MOVE_MADE) << pos.Fen();
            EXPECT_TRUE(OracleWhiteMates(*after, 3)) << pos.Fen() << " " << MoveText(first) << " " << MoveText(reply);
        }
    }
    std::printf("reply after recapture: positions %d, White wins %d\n", tested, claims);
    EXPECT_GT(claims, 5);
}

// --- the white king's region ---

TEST(SeaSnakeRegion, LiftPendulumPieceOnlyLiftsAFigureUnderThePattern) {
    struct Row {
        uint32_t mask;
        uint8_t piece;
        bool lifted;
    };
    for (const Row row : {Row{SH_SEASNAKE, BLACK_BISHOP, true}, Row{0, BLACK_BISHOP, false},
                          Row{SH_SEASNAKE, BLACK_PAWN, false}}) {
        TestPosition pos("k7/8/8/8/8/8/2b5/7K w", 9);
        TChessboard& b = pos.Board();
        b.m_pSearchContext->m_SeaSnake.m_byPiece = row.piece;
        b.m_pSearchContext->m_SeaSnake.m_bySquare1 = row.piece == BLACK_PAWN ? NO_SQUARE : Sq("c2");
        b.m_pSearchContext->m_SeaSnake.m_bySquare2 = NO_SQUARE;
        b.m_nHeuristics = row.mask;
        const uint16_t out = LiftPendulumPiece(b);
        EXPECT_EQ(out != NO_SQUARE, row.lifted);
        EXPECT_EQ(b.m_aBoard[Sq("c2")] == NO_PIECE, row.lifted);
        EXPECT_EQ(b.m_aPieceCounts[PC_BB], row.lifted ? 0 : 1);
    }
}

TEST(SeaSnakeRegion, KingOnAnAttackedSquareIsCaught) {
    TestPosition pos("k7/8/8/3p4/8/8/8/7K w", 9);
    TChessboard& b = pos.Board();
    SetRecord(b, BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
    const std::string before(reinterpret_cast<const char*>(b.m_aBoard), 64);
    EXPECT_EQ(CanWhiteKingBeCaughtInRegion(b, 2, 3), 1);  // c4, next to d5
    EXPECT_EQ(CanWhiteKingBeCaughtInRegion(b, 6, 5), 0);  // g6, free
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.m_aBoard), 64), before);
    EXPECT_THROW(CanWhiteKingBeCaughtInRegion(b, 7, 0), ChessException);  // the white king's own square
}

TEST(SeaSnakeRegion, FindNearestReachableBlackPawn) {
    // The white king d4 in a region of the whole board; the pendulum bishop
    // h8 is off the region's key.
    struct Row {
        const char* about;
        const char* fen;
        const char* pawn;  // nullptr: none found
        uint8_t steps;     // 255: the depth-first path's length is not asked
    } rows[] = {
        {"the first box before the second", "k6b/8/3p4/4p3/3K4/8/8/8 w", "e5", 1},
        {"the lowest file first", "k6b/8/5p2/1p6/3K4/8/8/8 w", "b5", 2},
        {"then the lowest rank", "k6b/8/1p6/8/3K4/8/1p6/8 w", "b2", 255},
        {"a white piece below the pawn", "k6b/8/3p4/4p3/3KN3/8/8/8 w", "d6", 2},
        {"the white king right below", "k6b/8/8/3p4/3K4/8/8/8 w", "d5", 1},
        {"nothing within five squares", "k6b/7p/8/8/8/8/8/K7 w", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        RegionCacheProblem withCache;
        TestPosition pos(row.fen, 9);
        TChessboard& b = pos.Board();
        withCache.problem.Attach(b);
        SetRecord(b, BLACK_BISHOP, Sq("h8"), NO_SQUARE);
        int8_t allowed[64];
        std::fill(allowed, allowed + 64, int8_t(1));
        withCache.cache.Update(b, allowed, Sq("h8"), NO_SQUARE, NO_SQUARE, nullptr);
        const uint16_t found = FindNearestReachableBlackPawn(b, FileOf(b.WhiteKingSquare()), RankOf(b.WhiteKingSquare()));
        if (row.pawn == nullptr) {
            EXPECT_EQ(found, 0x7FFF);
        } else {
            EXPECT_EQ(found & 0xFF, Sq(row.pawn));
            if (row.steps != 255) {
                EXPECT_EQ(found >> 8, row.steps);
            }
        }
    }
}

TEST(SeaSnakeRegion, CanWhiteKingTakePawnAfterPendulumMove) {
    // The white king e4 and the black pawn e5; the pendulum bishop swings
    // from A to B.
    struct Row {
        const char* about;
        const char* fen;
        const char* a;
        const char* b;
        uint8_t piece;
        uint8_t answer;
    } rows[] = {
        {"no pendulum piece on the board", "k7/8/8/4p3/4K3/8/8/8 w", "g7", "h6", BLACK_ROOK, 1},
        {"after the swing the bishop covers the pawn", "k7/8/8/4p3/4K3/8/8/b7 w", "a1", "b2", BLACK_BISHOP, 0},
        {"after the swing no bishop move covers the pawn", "7k/1b6/8/4p3/4K3/8/8/8 w", "b7", "a8", BLACK_BISHOP, 1},
        {"after the swing the bishop can cover it again", "k7/6b1/8/4p3/4K3/8/8/8 w", "g7", "h6", BLACK_BISHOP, 0},
        {"the swing square is taken", "k7/1b6/8/4p3/4K3/8/8/8 w", "b7", "a8", BLACK_BISHOP, 1},
        {"the way between the squares is blocked", "7k/1b6/2p5/4p3/4K3/8/8/8 w", "b7", "d5", BLACK_BISHOP, 1},
        {"the pinned bishop cannot swing", "k7/1b6/8/4p3/5K2/8/8/7B w", "b7", "a6", BLACK_BISHOP, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 9);
        TChessboard& b = pos.Board();
        SetRecord(b, row.piece, Sq(row.a), Sq(row.b));
        const std::string before(reinterpret_cast<const char*>(b.m_aBoard), 64);
        EXPECT_EQ(CanWhiteKingTakePawnAfterPendulumMove(b, 4, 4), row.answer);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.m_aBoard), 64), before);
    }
}

TEST(SeaSnakeRegion, CountKingStepsInRegion) {
    TestPosition pos("k7/8/8/8/8/8/8/K7 w", 9);
    int8_t region[64];
    std::fill(region, region + 64, int8_t(1));
    EXPECT_EQ(CountKingStepsInRegion(pos.Board(), 0, 0, 4, 0, region), 4);
    // A wall on the b-file with one gap at b8 ... the king next to a8 is attacked.
    for (int r = 0; r < 7; ++r) region[Sq("b1") + 8 * r] = 0;
    EXPECT_EQ(CountKingStepsInRegion(pos.Board(), 0, 0, 4, 0, region), 255);
}

// --- ordering ---

TEST(SeaSnakeOrdering, SingleMoveListIsReturnedAsItIs) {
    TestPosition pos("k7/8/8/8/8/8/8/7K w", 9);
    TChessboard& b = pos.Board();
    SetRecord(b, BLACK_BISHOP, NO_SQUARE, NO_SQUARE, Sq("g2"));
    int8_t region[64];
    std::fill(region, region + 64, int8_t(1));
    TMove moves[1] = {TMove{Sq("h1"), Sq("g1"), 0, 0}};
    EXPECT_EQ(ScoreSeaSnakeCandidatesCovered(b, 1, moves, Sq("g2"), Sq("g2"), NO_SQUARE, region), 1);
    EXPECT_EQ(MoveText(moves[0]), "h1g1");
}

TEST(SeaSnakeOrdering, PawnCaptureByAPieceComesFirst) {
    int8_t region[64];
    std::fill(region, region + 64, int8_t(1));
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered);
        TestPosition pos("k7/8/8/8/8/8/Rp6/7K w", 9);
        TChessboard& b = pos.Board();
        SetRecord(b, BLACK_BISHOP, NO_SQUARE, NO_SQUARE, Sq("g2"));
        // The king steps toward its target g2 score lowest but the rook's
        // capture of the pawn.
        TMove list[3] = {TMove{Sq("h1"), Sq("g2"), 0, 0}, TMove{Sq("h1"), Sq("g1"), 0, 0},
                         TMove{Sq("a2"), Sq("b2"), 0, 0}};
        if (covered)
            ScoreSeaSnakeCandidatesCovered(b, 3, list, Sq("g2"), Sq("g2"), NO_SQUARE, region);
        else
            ScoreSeaSnakeCandidates(b, 3, list, Sq("g2"), Sq("g2"), NO_SQUARE, region);
        EXPECT_EQ(Texts(list, 3), (std::vector<std::string>{"a2b2", "h1g2", "h1g1"}));
    }
}

// The capturing pawns follow the listed squares: a moved pawn is found on
// its new square, a captured one drops out. A capture rated 1 and free of
// pendulum checks is returned with the king's captures and no advances.
TEST(SeaSnakePawnPhase, ListedPawnsAndAPlainCapture) {
    struct Row {
        const char* fen;
        uint16_t plies;
        std::vector<const char*> line;
        const char* listed;
        std::vector<std::string> expected;  // empty: the phase goes on
    };
    const Row rows[] = {
        {"7b/8/8/4p3/3P4/R7/8/1K4k1 b", 10, {"g1g2"}, "d4", {"d4e5"}},
        {"7b/8/8/4p3/8/R7/3P4/1K4k1 w", 11, {"d2d4", "g1g2"}, "d2", {"d4e5"}},
        {"7b/8/8/4p3/3P4/R7/8/1K4k1 b", 10, {"e5d4"}, "d4", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, row.plies);
        TChessboard& root = pos.Board();
        SetRecord(root, BLACK_BISHOP, Sq("h8"), Sq("g7"));
        TSearchContext& ctx = *root.m_pSearchContext;
        ctx.m_ListedWhitePawns.Clear();
        ctx.m_ListedWhitePawns.AddUnique(Sq(row.listed));
        TChessboard* node = PlayLine(root, row.line);
        TMove moves[NODE_MOVE_LIST_SIZE];
        TSavedLists saved;
        const TPhaseEnd end = RunPawnPhase(*node, Sq("h8"), moves, saved);
        EXPECT_EQ(end.m_bEnded, !row.expected.empty());
        if (end.m_bEnded) {
            EXPECT_EQ(Texts(moves, end.m_Result.m_byCount), row.expected);
        }
    }
}

TEST(SeaSnakePawnPhase, CanWhiteLinePieceMoveTo) {
    struct Row {
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    };
    for (const Row row : {Row{"k7/8/8/8/8/8/8/R6K w", "a1", "a7", true}, Row{"k7/8/8/8/8/8/8/R6K w", "a1", "b2", false},
                          Row{"k7/8/8/8/8/8/8/Q6K w", "a1", "f6", true}, Row{"k7/8/8/8/8/8/P7/R6K w", "a1", "a7", false},
                          Row{"k7/8/8/8/8/8/8/N6K w", "a1", "b3", false}}) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.from + row.to);
        TestPosition pos(row.fen, 9);
        EXPECT_EQ(CanWhiteLinePieceMoveTo(pos.Board(), Sq(row.from), Sq(row.to)), row.expected);
    }
}

// The guard map: an empty map adds nothing; a white piece's move that lets a
// listed square of a black piece's moves go unguarded is left out; an entry
// whose black piece has moved never rejects.
// The released white piece (listed on f6, a knight boxing in the black
// king): its moves that leave Black no more mobile moves than a pass, or
// that take a black piece on a target square; a piece that moved on since
// is followed while the line stays in the phase.
TEST(SeaSnakeKingPhase, ReleasedPieceCandidates) {
    struct Row {
        const char* about;
        std::vector<const char*> line;
        std::vector<const char*> targets, frozen;
        bool phaseAtRoot, phaseAfterLastWhiteMove;
        std::vector<std::string> moves;  // empty: every move of the piece counted by `count`
        int count;
    } rows[] = {
        {"every move frees the king", {}, {}, {}, true, true, {}, 0},
        {"a capture on a target square is taken at once", {}, {"d7"}, {}, true, true, {"f6d7"}, 1},
        {"a frozen king: no move gives Black more", {}, {}, {"h8"}, true, true, {}, 8},
        {"moved on to e4 inside the phase", {"f6e4", "h8g8"}, {}, {"g8"}, true, true, {}, 7},
        {"taken by Black after it moved", {"f6h7", "h8h7"}, {}, {"h7"}, true, true, {}, 0},
        {"moved before the phase began", {"f6e4", "h8g8"}, {}, {"g8"}, false, false, {}, 0},
        {"moved behind a position outside the phase", {"f6e4", "h8g8", "a1a2", "g8h8"}, {}, {"h8"}, false, true, {}, 0},
        {"the same line inside the phase", {"f6e4", "h8g8", "a1a2", "g8h8"}, {}, {"h8"}, true, true, {}, 7},
        // Another white piece stands on the square where Black took it.
        {"taken, and a rook came to its square", {"f6h7", "h8h7", "g1h1", "h7g8", "h1h7", "g8f8"}, {}, {"f8"}, true,
         true, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        const bool withRook = row.line.size() > 4;
        TestPosition pos(withRook ? "7k/3p4/3P1N2/8/8/8/8/K5R1 w" : "7k/3p4/3P1N2/8/8/8/8/K7 w", 11);
        if (row.phaseAtRoot) pos.Board().m_shSearchFlags = int16_t(pos.Board().m_shSearchFlags | 0x1000);
        TChessboard* node = PlayLine(pos.Board(), row.line);
        if (row.phaseAfterLastWhiteMove && node->m_pParent != nullptr)
            node->m_pParent->m_shSearchFlags = int16_t(node->m_pParent->m_shSearchFlags | 0x1000);
        TSearchContext& ctx = *node->m_pSearchContext;
        ctx.m_ReleasedWhitePawns.Clear();
        ctx.m_ReleasedWhitePawns.AddUnique(Sq("f6"));
        ctx.m_ListedWhitePawns.Clear();
        ctx.m_TargetSquares.Clear();
        for (const char* t : row.targets) ctx.m_TargetSquares.AddUnique(Sq(t));
        ctx.m_FrozenBlackPieces.Clear();
        for (const char* f : row.frozen) ctx.m_FrozenBlackPieces.AddUnique(Sq(f));
        TMove moves[NODE_MOVE_LIST_SIZE];
        const uint8_t n = AppendBlackPawnSquareCandidates(*node, moves);
        if (!row.moves.empty()) {
            EXPECT_EQ(Texts(moves, n), row.moves);
        } else {
            EXPECT_EQ(n, row.count);
        }
    }
}

TEST(SeaSnakeKingPhase, GuardMapCandidates) {
    // The white rook on a1 guards a5, where the black knight on b7 could go.
    TestPosition pos("7k/1n6/8/8/8/8/8/R6K w", 15);
    TChessboard& b = pos.Board();
    SetRecord(b, BLACK_BISHOP, NO_SQUARE, NO_SQUARE);
    TMove moves[NODE_MOVE_LIST_SIZE];
    TSeaSnakeGuardMap guards;
    EXPECT_EQ(AppendGuardMapCandidates(b, 0, moves, &guards, false), 0);
    TSmallSquareList squares{};
    squares.Clear();
    squares.AddUnique(Sq("a5"));
    guards[Sq("a1")][Sq("b7")] = squares;
    const uint8_t n = AppendGuardMapCandidates(b, 0, moves, &guards, false);
    const std::vector<std::string> kept = Texts(moves, n);
    // The rook's moves on the a-file but onto a5 itself (the knight takes it).
    EXPECT_EQ(kept, (std::vector<std::string>{"a1a2", "a1a3", "a1a4", "a1a6", "a1a7", "a1a8"}));
    guards.clear();
    guards[Sq("a1")][Sq("c7")] = squares;  // no black piece there: nothing to guard
    EXPECT_EQ(AppendGuardMapCandidates(b, 0, moves, &guards, false), 13);
}

// Random positions under a random pattern record, two half-moves into a
// line: every candidate is one of White's moves, and a reported mate is a
// mate the brute force finds. (A heuristic list may leave moves out, never
// invent a mate.)
TEST(SeaSnakeGenerator, CandidatesAreWhiteMovesAndMatesAreReal) {
    // Every other position belongs to a problem with a region cache, so that
    // the king phase builds and reads regions.
    RegionCacheProblem withCache;
    TWhiteKingRegionCache& cache = withCache.cache;
    FakeProblem& problem = withCache.problem;
    std::mt19937 rng(2424);
    TestPosition pos;
    int tested = 0, mates = 0, lists = 0;
    while (tested < 150) {
        // Mostly short lines (the oracle checks every claimed mate), some
        // long enough for the fallback's deeper probes.
        if (!pos.Randomize(rng, 4, tested % 5 == 4 ? 17 : 9)) continue;
        TChessboard& root = pos.Board();
        std::vector<TMove> white = LegalMoves(root);
        if (white.empty()) continue;
        std::uniform_int_distribution<size_t> pick(0, white.size() - 1);
        TChessboard* afterWhite = PrepareChild(root);
        TMove first = white[pick(rng)];
        if (!MakeWhiteMove(*afterWhite, first)) continue;
        std::vector<TMove> black = LegalMoves(*afterWhite);
        if (black.empty()) continue;
        std::uniform_int_distribution<size_t> pickBlack(0, black.size() - 1);
        TChessboard* node = PrepareChild(*afterWhite);
        TMove reply = black[pickBlack(rng)];
        if (int8_t(MakeBlackMove(*node, reply, false)) <= 0) continue;
        ++tested;
        // The record: a black figure's square as A, a neighbour as B.
        uint8_t a = NO_SQUARE;
        for (uint8_t s = 0; s < 64 && a == NO_SQUARE; ++s)
            if (node->m_aBoard[s] >= BLACK_BISHOP && (node->m_aBoard[s] & COLOUR_BLACK)) a = s;
        std::uniform_int_distribution<int> square(0, 63);
        const uint8_t bSquare = a < 64 ? uint8_t(a < 56 ? a + 8 : a - 8) : uint8_t(square(rng));
        TSearchContext& ctx = *node->m_pSearchContext;
        ctx.m_SeaSnake = TSeaSnakeRecord{};
        ctx.m_SeaSnake.m_byPiece = a < 64 ? node->m_aBoard[a] : uint8_t(BLACK_BISHOP);
        ctx.m_SeaSnake.m_bySquare1 = a < 64 ? a : uint8_t(square(rng));
        ctx.m_SeaSnake.m_bySquare2 = bSquare;
        ctx.m_SeaSnake.m_byKingTarget = uint8_t(square(rng));
        ctx.m_ListedWhitePawns.Clear();
        for (uint8_t s = 8; s < 56; ++s)
            if (node->m_aBoard[s] == WHITE_PAWN) ctx.m_ListedWhitePawns.AddUnique(s);
        ctx.m_TargetSquares.Clear();
        ctx.m_TargetSquares.AddUnique(tested % 5 == 0 ? reply.m_byFrom : uint8_t(square(rng)));
        ctx.m_ReleasedWhitePawns.Clear();
        node->m_nHeuristics = SH_SEASNAKE;
        if (tested % 2)
            problem.Attach(*node);
        else
            Detach(*node);
        cache.Clear();
        node->m_shSearchFlags = int16_t(node->m_shSearchFlags & ~0x3000);
        const TChessboard before = *node;
        TMove moves[NODE_MOVE_LIST_SIZE];
        const TSeaSnakeResult r = Generate(*node, moves);
        EXPECT_EQ(std::memcmp(node->m_aBoard, before.m_aBoard, 64), 0) << pos.Fen();
        if (r.m_byMate) {
            ++mates;
            if (before.m_shPliesLeft <= 7) {
                EXPECT_TRUE(OracleWhiteMates(before, before.m_shPliesLeft)) << pos.Fen();
            }
            continue;
        }
        lists += r.m_byCount > 0;
        TMove all[NODE_MOVE_LIST_SIZE];
        const uint8_t n = GenerateAllWhiteMovesOf(before, all);
        for (uint8_t i = 0; i < r.m_byCount; ++i) {
            bool listed = false;
            for (uint8_t j = 0; j < n && !listed; ++j) listed = TMove::IsSameMove(all[j], moves[i]);
            EXPECT_TRUE(listed) << pos.Fen() << " " << MoveText(moves[i]);
        }
    }
    std::printf("sea-snake generator: positions %d, mates %d, lists %d\n", tested, mates, lists);
    EXPECT_GT(lists, 30);
}

// The king phase: the route map is refreshed after a black pawn's move, never
// at the root; T1 is T0 when the route step is T0 itself.
TEST(SeaSnakeKingPhase, RouteMapRefreshAndKingTarget) {
    RegionCacheProblem withCache;
    TWhiteKingRegionCache& cache = withCache.cache;
    FakeProblem& problem = withCache.problem;
    struct Row {
        const char* fen;
        std::vector<const char*> line;
        bool refreshed;
        uint8_t guard = NO_SQUARE;  // the guard map's one white piece
        bool intro = false;
        uint16_t plies = 16;
    };
    // White's last move by a piece of the guard map refreshes it; after an
    // introductory line the piece is followed back to the line's second
    // position only.
    const Row rows[] = {
        {"7k/8/8/8/8/8/8/K7 w", {}, false},
        {"7k/p7/8/8/8/8/8/K7 b", {"a7a6"}, true},
        // White's last move made by a pawn, a promotion too.
        {"7k/8/8/8/8/8/P7/K7 w", {"a2a3", "h8g8"}, true, NO_SQUARE, false, 10},
        {"7k/P7/8/8/8/8/8/K7 w", {"a7a8q", "h8g7"}, true, NO_SQUARE, false, 10},
        {"7k/8/8/8/8/8/8/KR6 w", {"b1b2", "h8g8"}, false, NO_SQUARE, false, 10},
        {"7k/8/8/8/8/8/8/KR6 w", {"b1b2", "h8g8"}, true, Sq("b1"), false, 10},
        {"7k/8/8/8/8/8/8/KR6 w", {"b1b2", "h8g8"}, false, Sq("b1"), true, 10},
        {"7k/8/8/8/8/8/8/KR6 w", {"b1b2", "h8g8"}, true, Sq("b2"), true, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen + std::to_string(row.guard) + (row.intro ? " intro" : ""));
        problem.m_mapSeaSnakeGuards.clear();
        if (row.guard < 64) problem.m_mapSeaSnakeGuards[row.guard][Sq("g8")] = TSmallSquareList{};
        problem.m_mapSeaSnakeIntro.clear();
        if (row.intro) problem.m_mapSeaSnakeIntro[0] = 0;
        cache.Clear();
        TestPosition pos(row.fen, row.plies);
        TChessboard& root = pos.Board();
        problem.Attach(root);
        SetRecord(root, BLACK_BISHOP, NO_SQUARE, NO_SQUARE, Sq("d4"));
        root.m_pSearchContext->m_SeaSnake.m_byKingTarget2 = Sq("d4");
        TChessboard* node = PlayLine(root, row.line);
        TMove moves[NODE_MOVE_LIST_SIZE];
        Generate(*node, moves);
        EXPECT_EQ(cache.Size() > 0, row.refreshed);
        if (row.line.empty()) {
            EXPECT_EQ(node->m_pSearchContext->m_aKingTargetByMove[node->m_shPliesLeft / 2], Sq("d4"));
        }
    }
}

// Equal best scores: the move after which Black has a check goes behind.
// The twins' fixed scores, one move at a time (region: the whole board,
// targets g3, triangle square g2, pendulum's second square g1).
TEST(SeaSnakeOrdering, FixedScoresOfTheTwins) {
    struct Row {
        const char* about;
        const char* fen;
        std::vector<const char*> line;
        const char* move;
        int uncovered, covered;
    } rows[] = {
        {"a pawn move", "k7/8/8/8/8/8/P7/7K w", {}, "a2a3", -127, -128},
        {"the king takes a pawn with the file below open", "k7/8/8/8/8/8/6p1/7K w", {}, "h1g2", -127, -128},
        {"the piece White moved last moves again", "k7/8/8/8/8/8/8/1N5K w", {"b1c3", "a8b8"}, "c3d5", -124, -125},
        // dist(f3, g3) + 8 x dist(f3, g3) - 20: no fixed score.
        {"another piece moves", "k7/8/8/8/8/8/8/1N4NK w", {"b1c3", "a8b8"}, "g1f3", -11, -11},
        {"the king onto the triangle square", "k7/8/8/8/8/8/8/7K w", {}, "h1g2", -127, -128},
        // Only the covered twin gives a piece the manoeuvre score; for the
        // other the square is no triangle square: 1 + 8 - 20.
        {"a rook onto the triangle square", "k7/8/8/8/8/8/R7/7K w", {}, "a2g2", -11, -128},
    };
    int8_t region[64];
    std::fill(region, region + 64, int8_t(1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        for (const bool covered : {false, true}) {
            SCOPED_TRACE(covered);
            TestPosition pos(row.fen, 11);
            SetRecord(pos.Board(), BLACK_BISHOP, NO_SQUARE, Sq("g1"), Sq("g3"));
            TChessboard* b = PlayLine(pos.Board(), row.line);
            TMove list[1] = {TMove{Sq(row.move), Sq(row.move + 2), 0, 0}};
            if (covered)
                ScoreSeaSnakeCandidatesCovered(*b, 1, list, Sq("g3"), Sq("g3"), Sq("g2"), region);
            else
                ScoreSeaSnakeCandidates(*b, 1, list, Sq("g3"), Sq("g3"), Sq("g2"), region);
            EXPECT_EQ(list[0].m_chScore, covered ? row.covered : row.uncovered);
        }
    }
}

TEST(SeaSnakeOrdering, TieBreakPutsMovesAllowingChecksBehind) {
    int8_t region[64];
    std::fill(region, region + 64, int8_t(1));
    for (const bool covered : {false, true}) {
        SCOPED_TRACE(covered);
        // After Kh2 the knight checks from g4; after Kg1 it cannot.
        TestPosition pos("k7/8/7n/8/8/8/8/7K w", 9);
        TChessboard& b = pos.Board();
        SetRecord(b, BLACK_BISHOP, NO_SQUARE, NO_SQUARE, Sq("g2"));
        TMove list[2] = {TMove{Sq("h1"), Sq("h2"), 0, 0}, TMove{Sq("h1"), Sq("g1"), 0, 0}};
        if (covered)
            ScoreSeaSnakeCandidatesCovered(b, 2, list, Sq("g2"), Sq("g2"), NO_SQUARE, region);
        else
            ScoreSeaSnakeCandidates(b, 2, list, Sq("g2"), Sq("g2"), NO_SQUARE, region);
        EXPECT_EQ(Texts(list, 2), (std::vector<std::string>{"h1g1", "h1h2"}));
        EXPECT_EQ(list[1].m_chScore, list[0].m_chScore + 1);
    }
}

namespace {

// The region cache of a problem filled from real positions: each listed
// board is stored through the cache with every square allowed but the
// listed closed ones, the region and path lengths computed by the cache.
void StoreRegion(TWhiteKingRegionCache& cache, TChessboard& b, const std::vector<const char*>& closed = {}) {
    int8_t allowed[64];
    std::fill(allowed, allowed + 64, int8_t(1));
    for (const char* s : closed) allowed[Sq(s)] = 0;
    const TSeaSnakeRecord& rec = b.m_pSearchContext->m_SeaSnake;
    cache.Update(b, allowed, rec.m_bySquare1, rec.m_bySquare2, rec.m_byKingTarget, nullptr);
}

// The board with the black pawn on s moved one square down (the square
// below gets a pawn only when empty, as the route test simulates it).
TChessboard Advanced(const TChessboard& b, uint8_t s) {
    TChessboard copy = b;
    if (copy.m_aBoard[s - 8] == NO_PIECE) copy.m_aBoard[s - 8] = BLACK_PAWN;
    copy.m_aBoard[s] = NO_PIECE;
    return copy;
}

}  // namespace

// The king from a1 to the pawn's square in the region of the position, then
// from there to h1 in the region after the pawn's advance: the two routes'
// squares plus twice the steps to the target's neighbourhood (one here).
TEST(SeaSnakeRegion, CountKingRouteViaPawnSquare) {
    const std::vector<const char*> open;
    const std::vector<const char*> dFile{"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"};
    const std::vector<const char*> fFile{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8"};
    struct Row {
        const char* about;
        const char* fen;
        const char* pawn;
        bool storeFirst, storeAfter;  // the regions held by the cache
        std::vector<const char*> closedFirst, closedAfter;
        int expected;
    } rows[] = {
        {"routes of 5 and 4 squares", "k6b/8/8/8/4p3/8/8/K7 w", "e4", true, true, open, open, 7},
        {"the first region's detour", "k6b/8/8/8/4p3/8/8/K7 w", "e4", true, true, {"d2", "d3", "d4", "d5"}, open,
         9},
        {"the second region's detour", "k6b/8/8/8/4p3/8/8/K7 w", "e4", true, true, open, {"f3", "g2"}, 8},
        {"no region of the position", "k6b/8/8/8/4p3/8/8/K7 w", "e4", false, true, open, open, 255},
        {"the pawn cut off from the king", "k6b/8/8/8/4p3/8/8/K7 w", "e4", true, true, dFile, open, 255},
        {"the target cut off after the advance", "k6b/8/8/8/4p3/8/8/K7 w", "e4", true, true, open, fFile, 255},
        {"a second-rank pawn with the square below empty", "k6b/8/8/8/8/8/4p3/K7 w", "e2", true, true, open, open,
         255},
        {"a second-rank pawn over a white knight is taken off", "k6b/8/8/8/8/8/4p3/K3N3 w", "e2", true, true, open,
         open, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        RegionCacheProblem withCache;
        TestPosition pos(row.fen, 15);  // routes of up to 8 squares
        TChessboard& b = pos.Board();
        withCache.problem.Attach(b);
        SetRecord(b, BLACK_BISHOP, Sq("h8"), NO_SQUARE, Sq("h1"));
        if (row.storeFirst) StoreRegion(withCache.cache, b, row.closedFirst);
        TChessboard after = Advanced(b, Sq(row.pawn));
        if (row.storeAfter) StoreRegion(withCache.cache, after, row.closedAfter);
        const TChessboard before = b;
        EXPECT_EQ(CountKingRouteViaPawnSquare(b, Sq("a1"), Sq(row.pawn), Sq("h1")), row.expected);
        EXPECT_EQ(std::memcmp(b.m_aBoard, before.m_aBoard, 64), 0);
    }
}

// Every black pawn with the square below empty is advanced; the king's route
// from a1 to the square beside the target h1 in that position's region counts
// one less than its squares; the longest wins, and a pawn that cuts the king
// off once a count is held reads as -2.
TEST(SeaSnakeRegion, LongestKingRouteAfterPawnAdvance) {
    const std::vector<const char*> open;
    // The king goes up to a3 and round (9 squares), or up to a5 (11, more
    // than the half-moves left allow: cut off).
    const std::vector<const char*> detour{"b1", "b2", "b3"};
    const std::vector<const char*> farDetour{"b1", "b2", "b3", "b4", "b5"};
    struct Advance {
        const char* pawn;
        bool stored;
        std::vector<const char*> closed;
    };
    struct Row {
        const char* about;
        const char* fen;
        std::vector<Advance> advances;
        int expected;  // as a signed byte
    } rows[] = {
        {"one pawn: a1 to g1", "k6b/8/8/8/4p3/8/8/K7 w", {{"e4", true, open}}, 6},
        {"the advanced position has no region", "k6b/8/8/8/4p3/8/8/K7 w", {{"e4", false, open}}, -1},
        {"the square below is held", "k6b/8/8/8/4p3/4N3/8/K7 w", {{"e4", true, open}}, -1},
        {"the longer of two routes", "k6b/8/8/8/4p3/8/2p5/K7 w", {{"c2", true, open}, {"e4", true, detour}}, 8},
        {"the longer first", "k6b/8/8/8/4p3/8/2p5/K7 w", {{"c2", true, detour}, {"e4", true, open}}, 8},
        {"cut off after a count", "k6b/8/8/8/4p3/8/2p5/K7 w", {{"c2", true, open}, {"e4", true, farDetour}}, -2},
        {"cut off before a count", "k6b/8/8/8/4p3/8/2p5/K7 w", {{"c2", true, farDetour}, {"e4", true, open}}, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        RegionCacheProblem withCache;
        TestPosition pos(row.fen, 17);  // routes of up to 9 squares
        TChessboard& b = pos.Board();
        withCache.problem.Attach(b);
        SetRecord(b, BLACK_BISHOP, Sq("h8"), NO_SQUARE, Sq("h1"));
        for (const Advance& a : row.advances) {
            TChessboard after = Advanced(b, Sq(a.pawn));
            if (a.stored) StoreRegion(withCache.cache, after, a.closed);
        }
        const TChessboard before = b;
        EXPECT_EQ(int8_t(LongestKingRouteAfterPawnAdvance(b, Sq("a1"))), row.expected);
        EXPECT_EQ(std::memcmp(b.m_aBoard, before.m_aBoard, 64), 0);
    }
}
