// The pawn phase's position tests: White's strong answer after a black
// reply, the king's step off the first rank, the mate probe after a taken
// promotion and the black figure followed over a line. Every mate claimed
// is checked against the brute-force oracle; the position and the mask are
// given back unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <random>
#include <vector>

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/sea_snake/sea_snake_generator.h"
#include "engine/support/search_test_support.h"

using namespace sea_snake;

namespace {

constexpr uint8_t Sq(const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); }

// Runs `test` on the position and checks that the board and the mask are as
// they were; a claimed mate must be one the oracle confirms.
template <class Test>
auto Checked(TChessboard& b, Test&& test) {
    const TChessboard before = b;
    const auto answer = test(b);
    EXPECT_EQ(std::memcmp(b.m_aBoard, before.m_aBoard, 64), 0);
    EXPECT_EQ(b.m_nHeuristics, before.m_nHeuristics);
    EXPECT_EQ(b.m_nHeurParams, before.m_nHeurParams);
    return answer;
}

}  // namespace

TEST(SeaSnakePawnPhase, HasWhiteStrongAnswer) {
    struct Row {
        const char* name;
        const char* fen;
        bool expected;
    };
    for (const Row row : {
             Row{"a mate in one", "k7/8/1K6/8/8/8/8/7R w", true},
             Row{"a queen promotion nobody takes", "7k/P7/8/8/8/8/8/K7 w", true},
             Row{"the new queen falls to a bishop", "7k/P7/8/8/4b3/8/8/K7 w", false},
             Row{"the pawn is blocked", "r6k/P7/8/8/8/8/8/K7 w", false},
             Row{"nothing at all", "7k/8/8/8/8/8/8/K7 w", false},
         }) {
        SCOPED_TRACE(row.name);
        TestPosition pos(row.fen, 3);
        pos.Board().m_nHeuristics = SH_SEASNAKE;
        EXPECT_EQ(Checked(pos.Board(), [](TChessboard& b) { return HasWhiteStrongAnswer(b); }), row.expected);
    }
}

TEST(SeaSnakePawnPhase, CanWhiteKingStepUpForMate) {
    struct Row {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    };
    for (const Row row : {
             // Kf2 takes g1 and g2 from the king; Rb1 mates after any pawn move.
             Row{"Kf2 and Rb1 mate", "8/p7/8/8/8/1R6/7p/5K1k w", 3, true},
             Row{"a mate in three after the step", "8/p7/8/8/8/5R2/7p/4K2k w", 5, true},
             Row{"... not within three half-moves", "8/p7/8/8/8/5R2/7p/4K2k w", 3, false},
             Row{"a mate in three, but no step up wins", "8/p7/8/8/8/8/5R1p/5K1k w", 5, false},
             Row{"the king is not on the first rank", "8/p7/8/8/8/1R6/5K1p/7k w", 3, false},
             // Kf1 would win, but along the first rank; the second is blocked.
             Row{"only a step along the first rank wins", "8/p7/8/8/8/1R6/3PPP1p/4K2k w", 3, false},
             Row{"the step stalemates", "8/8/8/8/8/1R6/7p/5K1k w", 3, false},
         }) {
        SCOPED_TRACE(row.name);
        TestPosition pos(row.fen, row.plies);
        TChessboard& b = pos.Board();
        b.m_nHeuristics = SH_SEASNAKE;
        const bool claimed = Checked(b, [](TChessboard& x) { return CanWhiteKingStepUpForMate(x); });
        EXPECT_EQ(claimed, row.expected);
        if (claimed) {
            EXPECT_TRUE(OracleWhiteMates(b, b.m_shPliesLeft));
        }
    }
}

TEST(SeaSnakePawnPhase, ProbeMateAfterPromotion) {
    struct Row {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint8_t depth;
        bool expected;
    };
    for (const Row row : {
             Row{"a mate in one", "8/p7/8/8/8/1R6/5K1p/7k w", 7, 7, true},
             Row{"a mate in three within seven", "8/p7/8/8/8/5R2/7p/4K2k w", 7, 7, true},
             Row{"the probe's depth caps the search", "8/p7/8/8/8/5R2/7p/4K2k w", 7, 3, false},
             Row{"the half-moves left cap it", "8/p7/8/8/8/5R2/7p/4K2k w", 3, 7, false},
             Row{"no mate", "8/8/8/8/8/1R6/7p/5K1k w", 7, 7, false},
         }) {
        SCOPED_TRACE(row.name);
        TestPosition pos(row.fen, row.plies);
        TChessboard& b = pos.Board();
        b.m_nHeuristics = SH_SEASNAKE;
        // The figure's squares only order the moves: the answer is the same.
        for (const auto& figure : {std::pair{NO_SQUARE, NO_SQUARE}, std::pair{Sq("b1"), Sq("b3")}}) {
            const bool claimed = Checked(b, [&](TChessboard& x) {
                return ProbeMateAfterPromotion(x, row.depth, figure.first, figure.second);
            });
            EXPECT_EQ(claimed, row.expected);
            if (claimed) {
                EXPECT_TRUE(OracleWhiteMates(b, b.m_shPliesLeft));
            }
        }
    }
}

// Seeded random positions: the king's step and the probe never claim a mate
// the oracle does not find.
TEST(SeaSnakePawnPhase, ClaimedMatesAreReal) {
    std::mt19937 rng(2407);
    TestPosition pos;
    int tested = 0, onFirstRank = 0, stepUps = 0, probes = 0;
    while (onFirstRank < 150) {
        if (!pos.Randomize(rng, 3, 5)) continue;
        TChessboard& b = pos.Board();
        b.m_nHeuristics = SH_SEASNAKE;
        ++tested;
        std::uniform_int_distribution<int> square(0, 63);
        const uint8_t s = uint8_t(square(rng)), o = uint8_t(square(rng));
        bool stepUp = false;
        if (RankOf(b.WhiteKingSquare()) == 0) {
            ++onFirstRank;
            stepUp = Checked(b, [](TChessboard& x) { return CanWhiteKingStepUpForMate(x); });
        }
        const bool probe = tested % 4 == 0 && Checked(b, [&](TChessboard& x) { return ProbeMateAfterPromotion(x, 7, s, o); });
        if (!stepUp && !probe) continue;
        EXPECT_TRUE(OracleWhiteMates(b, 5)) << pos.Fen();
        stepUps += stepUp;
        probes += probe;
    }
    std::printf("pawn phase probes: positions %d, king on the first rank %d, step-up mates %d, probe mates %d\n",
                tested, onFirstRank, stepUps, probes);
    EXPECT_GT(stepUps, 0);
    EXPECT_GT(probes, 0);
}

TEST(SeaSnakePawnPhase, FindSingleMovedBlackFigure) {
    struct Row {
        const char* name;
        std::vector<const char*> line;
        int moves;
        const char* square;  // nullptr: none or several
        const char* origin;
    };
    const Row rows[] = {
        {"a rook's two moves end far from its origin", {"a8a5", "e1d1", "a5h5"}, 3, "h5", "a8"},
        {"only the last moves count", {"a8a5", "e1d1", "a5h5"}, 1, "h5", "a5"},
        {"White took the figure", {"a8a5", "h1h5", "e8d8", "h5a5"}, 4, nullptr, nullptr},
        {"the figure came back", {"a8a5", "e1d1", "a5a8"}, 3, nullptr, nullptr},
        {"two figures moved", {"a8a5", "e1d1", "c6e5"}, 3, nullptr, nullptr},
        {"a king move is not followed", {"e8d8", "e1d1"}, 2, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition pos("r3k3/8/2n5/8/8/8/8/4K2R b", 9);
        TChessboard* b = PlayLine(pos.Board(), row.line);
        const uint16_t found = FindSingleMovedBlackFigure(*b, row.moves);
        if (row.square == nullptr) {
            EXPECT_EQ(found, 0xFFFF);
        } else {
            EXPECT_EQ(found & 0xFF, Sq(row.square));
            EXPECT_EQ(found >> 8, Sq(row.origin));
        }
    }
}

// Captures of a black figure that has just moved, with an unstoppable white
// pawn pair: a capture is kept only when every black reply leaves White a
// mate in one or a safe queen promotion.
TEST(SeaSnakePawnPhase, FigureCapturesNeedAStrongAnswerToEveryReply) {
    struct Row {
        const char* name;
        const char* fen;  // Black to move: the knight goes g4-e5, the rook takes
        bool pawnPair;
        uint8_t expected;
    };
    for (const Row row : {
             Row{"c8=Q answers every reply", "7k/2P5/8/8/6n1/8/8/K3R3 b", true, 1},
             Row{"the bishop keeps c8 covered after a king move", "7k/2P5/8/8/6n1/7b/8/K3R3 b", true, 0},
             Row{"without the pair only mated replies count", "7k/2P5/8/8/6n1/8/8/K3R3 b", false, 0},
         }) {
        SCOPED_TRACE(row.name);
        TestPosition pos(row.fen, 9);
        TSeaSnakeRecord& rec = pos.Board().m_pSearchContext->m_SeaSnake;
        rec = TSeaSnakeRecord{};
        rec.m_byPiece = BLACK_ROOK;
        rec.m_bUnstoppablePawnPair = row.pawnPair;
        pos.Board().m_nHeuristics = SH_SEASNAKE;
        TChessboard* node = PlayLine(pos.Board(), {"g4e5"});
        TMove moves[NODE_MOVE_LIST_SIZE];
        TSavedLists saved;
        const TPhaseEnd end = Checked(*node, [&](TChessboard& b) { return RunPawnPhase(b, NO_SQUARE, moves, saved); });
        EXPECT_FALSE(end.m_bEnded);
        EXPECT_EQ(saved.m_byFigureCaptures, row.expected);
        if (saved.m_byFigureCaptures > 0) {
            EXPECT_EQ(MoveText(saved.m_aFigureCaptures[0]), "e1e5");
        }
    }
}

// The follow-ups of a promoted piece White took three half-moves back: with
// the king back on the second rank beside the return square and a black
// pawn about to promote, the probe's mate ends the phase as a mate.
TEST(SeaSnakePawnPhase, ProbeAfterAnEarlierTakenPromotion) {
    struct Row {
        const char* name;
        const char* fen;  // Black to move: b1=Q+, Kxb1, a6, Kc2, a5
        const char* returnSquare;
        bool mate;
    };
    for (const Row row : {
             Row{"the king beside the return square", "7k/p7/8/5Q2/8/8/1pK3p1/3R4 b", "d1", true},
             Row{"the return square two files away", "7k/p7/8/5Q2/8/8/1pK3p1/4R3 b", "e1", false},
             Row{"no black pawn about to promote", "7k/p7/8/5Q2/8/6p1/1pK5/3R4 b", "d1", false},
         }) {
        SCOPED_TRACE(row.name);
        TestPosition pos(row.fen, 15);
        TSeaSnakeRecord& rec = pos.Board().m_pSearchContext->m_SeaSnake;
        rec = TSeaSnakeRecord{};
        rec.m_byPiece = BLACK_BISHOP;
        rec.m_byMoveCount = 1;
        rec.m_byReturnSquare = Sq(row.returnSquare);
        rec.m_byReturnPiece = WHITE_ROOK;
        pos.Board().m_nHeuristics = SH_SEASNAKE;
        TChessboard* node = PlayLine(pos.Board(), {"b2b1q", "c2b1", "a7a6", "b1c2", "a6a5"});
        TMove moves[NODE_MOVE_LIST_SIZE];
        TSavedLists saved;
        const TPhaseEnd end = Checked(*node, [&](TChessboard& b) { return RunPawnPhase(b, NO_SQUARE, moves, saved); });
        EXPECT_EQ(end.m_bEnded && end.m_Result.m_byMate == 1, row.mate);
        if (row.mate) {
            EXPECT_EQ(end.m_Result.m_byCount, 0);
            EXPECT_TRUE(OracleWhiteMates(*node, 5));
        }
    }
}
