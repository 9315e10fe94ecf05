// Sort indications matched against the line of play, the board patterns,
// and the expected-order check of regression runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "problems/chess_problem.h"
#include "problems/sort_indication_matching.h"
#include "problems/sort_indications.h"
#include "board_fixture.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Plays "e2e4"-style moves from `from` into the ply stack; the last position.
TChessboard* Play(TChessboard& from, const std::vector<const char*>& moves) {
    TChessboard* at = &from;
    for (const char* text : moves) {
        TChessboard* child = PrepareChild(*at);
        TMove move = MoveOf(text, text + 2);
        if (text[4]) move.m_byPromotion = FigureLetterToCode(char(text[4] - 'a' + 'A'));
        const uint8_t made = at->IsWhiteToMove() ? MakeWhiteMove(*child, move) : MakeBlackMove(*child, move, false);
        EXPECT_NE(made, MOVE_REFUSED) << text;
        at = child;
    }
    return at;
}

TEST(SortIndicationMatching, OneIndicationAgainstTheMoveThatLedHere) {
    const struct {
        const char* fen;
        std::vector<const char*> line;  // the last move is the one matched
        const char* indication;
        bool expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/R3K3 w", {"a1a7"}, "Ra1-a7", true},
        {"4k3/8/8/8/8/8/4P3/R3K3 w", {"a1a7"}, "Ra7", true},
        {"4k3/8/8/8/8/8/4P3/R3K3 w", {"a1a7"}, "Qa1-a7", false},
        {"4k3/8/8/8/8/8/4P3/R3K3 w", {"a1a7"}, "a2a7", false},
        {"4k3/8/8/8/8/8/4P3/R3K3 w", {"a1a7"}, "Rxa7", false},
        {"4k3/8/8/8/8/8/4P3/R3K3 w", {"a1a8"}, "Ra8+", true},
        {"4k3/8/8/8/8/8/4P3/R3K3 w", {"a1a7"}, "Ra7+", false},
        // An en-passant capture counts as a capture although the target was empty.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", {"e5d6"}, "e5xd6", true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", {"e5d6"}, "e5-d6", false},
        {"4k3/1P6/8/8/8/8/8/4K3 w", {"b7b8n"}, "b8=N", true},
        {"4k3/1P6/8/8/8/8/8/4K3 w", {"b7b8n"}, "b8=Q", false},
        // The safe mark: the black knight on c6 would take the rook on b8.
        {"4k3/8/2n5/8/8/8/8/1R2K3 w", {"b1b8"}, "Rb8*", false},
        {"4k3/8/2n5/8/8/8/8/1R2K3 w", {"b1b7"}, "Rb7*", true},
    };
    for (const auto& c : cases) {
        TBoardFixture f(c.fen);
        if (std::string(c.fen).find(" d6") != std::string::npos) {
            // The double step d7-d5 just played.
            static TChessboard before(false);
            before = f.board;
            before.m_aBoard[35] = NO_PIECE;
            before.m_aBoard[51] = BLACK_PAWN;
            before.m_shPliesLeft = static_cast<uint16_t>(f.board.m_shPliesLeft + 1);
            f.board.m_pParent = &before;
            f.board.m_LastMove = TMove{51, 35, 0, 0};
        }
        TChessboard* x = Play(f.board, c.line);
        TMoveIndications map;
        TSortIndication s;
        try {
            s = ParseSortIndications(c.indication);
        } catch (const std::string& e) {
            ADD_FAILURE() << e;
            continue;
        }
        EXPECT_EQ(DoesIndicationMatch(map, 1, s, *x), c.expected) << c.fen << " " << c.indication;
        f.board.m_pParent = nullptr;
    }
}

TEST(SortIndicationMatching, BoardPatterns) {
    TBoardFixture f("4k3/pp6/8/8/8/8/8/R3K3 w");
    const struct {
        const char* pattern;
        bool expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3", true},  // a digit covers black pawns too
        {"4k3/pp6/8/8/8/8/8/R3K3", true},
        {"4k3/8/8/8/8/8/8/4K3", false},  // a digit never covers a white piece
        {"4q3/8/8/8/8/8/8/R3K3", false},
        {"4k3/..6/8/8/8/8/8/R3K3", false},  // other characters need an empty square
        {"4k3/8/8/8/8/8/8", false},         // too short
    };
    for (const auto& c : cases) EXPECT_EQ(DoesBoardRowMatchPattern(f.board.m_aBoard, c.pattern), c.expected) << c.pattern;
    TBoardFixture empty("4k3/8/8/8/8/8/8/4K3 w");
    EXPECT_TRUE(DoesBoardRowMatchPattern(empty.board.m_aBoard, "4k3 8 8 8 8 8 8 4K3"));
}

TEST(SortIndicationMatching, EarlierMoveNumbersMustMatchTheLine) {
    // White's moves 1.Ra1-a7 and 2.Ra7-b7 (Black's king steps between them).
    TBoardFixture f("4k3/8/8/8/8/8/8/R3K3 w");
    TChessboard* afterTwo = Play(f.board, {"a1a7", "e8f8", "a7b7"});
    TMoveIndications map;
    SetSortIndicationsFromText(map, "2.Rb7");
    EXPECT_TRUE(MatchStoredIndication(map, 2, *afterTwo)) << "no smaller key: true at once";
    SetSortIndicationsFromText(map, "1.Ra7, 2.Rb7");
    EXPECT_TRUE(MatchStoredIndication(map, 2, *afterTwo));
    SetSortIndicationsFromText(map, "1.Ra6, 2.Rb7");
    EXPECT_FALSE(MatchStoredIndication(map, 2, *afterTwo));
    // An indication for any move number rescues the first move.
    SetSortIndicationsFromText(map, "1.Ra6, Ra7, 2.Rb7");
    EXPECT_TRUE(MatchStoredIndication(map, 2, *afterTwo));
    EXPECT_EQ(FindMoveHintsForDepth(map, 1)->size(), 1u);
    EXPECT_EQ(FindMoveHintsForDepth(map, 3), nullptr);
    EXPECT_FALSE(IsTreeEmpty(map));
}

TEST(SortIndicationMatching, TheProblemsIndicatedMoves) {
    TChessProblem problem;
    SetProblemSortIndications(problem, "1.Ra1-a7, 2.Ke1-e1");
    EXPECT_TRUE(problem.HasSortIndicationMove(TMove{0, 48, 0, 9}));
    EXPECT_FALSE(problem.HasSortIndicationMove(TMove{0, 56, 0, 0}));
    EXPECT_TRUE(problem.HasPassIndication());
    SetProblemSortIndications(problem, "1.Ra1-a7");
    EXPECT_FALSE(problem.HasPassIndication());
}

TEST(SortIndicationMatching, ExpectedOrderMarksTheFirstDifferenceAndStops) {
    const TMove a = MoveOf("a1", "a7"), b = MoveOf("b1", "b7"), c = MoveOf("c1", "c7");
    const struct {
        std::vector<TMove> engine;
        uint32_t options;
        int marked;  // index of the marked expected move, -1 none
        bool stopped;
    } cases[] = {
        {{a, b, c}, 0, -1, false},
        {{a, c, b}, 0, 1, true},
        {{a}, 0, 1, true},  // the engine's list ends early
        {{a, b, c}, 0x400, -1, true},
    };
    for (const auto& k : cases) {
        TChessProblem problem;
        problem.m_nOptions = k.options;
        problem.m_vExpectedSortWhiteMoves = {a, b, c};
        problem.CheckExpectedSortWhiteMoves(k.engine.data(), uint8_t(k.engine.size()), nullptr);
        for (int i = 0; i < 3; ++i) {
            const bool marked = problem.m_vExpectedSortWhiteMoves[size_t(i)].m_byFrom >= 0x40;
            EXPECT_EQ(marked, i == k.marked) << "only the first difference is marked";
        }
        EXPECT_EQ(problem.GetRunState() == RUN_STATE_STOP, k.stopped);
    }
}

}  // namespace
