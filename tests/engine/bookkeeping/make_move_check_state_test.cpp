// The check state a make-move leaves for the side to move next, when the
// other side's previous move opened a line onto its own king: a man leaves
// the line, then an enemy slider checks along it. Two-ply lines played on
// the ply stack must agree with the same position set up from its FEN.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/chess_exception.h"
#include "engine/predicates/chessboard.h"
#include "board/fen_text.h"
#include "board/legal_moves.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

struct LineCase {
    const char* fen;
    const char* first;   // the move that leaves (or keeps) the line
    const char* second;  // the reply; null when the first is refused
    int checker;         // -1 none, 64 double; for a refused first move unused
    unsigned legal;      // legal moves of the side then to move (of the root when
                         // the first move is refused); 0 = not checked
};

// Checker of the side to move in `b`.
int CheckerOfSideToMove(const TChessboard& b) {
    return b.IsWhiteToMove() ? b.m_chWhiteChecker : b.m_chBlackChecker;
}

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.fen << " " << c.first << " " << (c.second ? c.second : "");
}

class OpenedLineCheck : public ::testing::TestWithParam<LineCase> {};

TEST_P(OpenedLineCheck, CheckerAndLegalMovesAfterTwoPlies) {
    const LineCase& c = GetParam();
    TestBoard t(c.fen);
    TChessboard* after = Play(t.board, c.first);
    if (c.second == nullptr) {
        // A pinned man: neither the generator lists its move nor does the
        // make-move play it, so a line through it never gets a second ply.
        EXPECT_EQ(after, nullptr);
        TMove moves[MAX_MOVES];
        const unsigned n = CollectLegalMoves(t.board, moves);
        const std::string listed = " " + MovesAsText(moves, n) + " ";
        TMove pinned{};
        pinned.ParseFullDescription(c.first, t.board.IsWhiteToMove());
        EXPECT_EQ(listed.find(" " + MovesAsText(&pinned, 1) + " "), std::string::npos) << listed;
        if (c.legal) {
            EXPECT_EQ(n, c.legal) << listed;
        }
        return;
    }
    ASSERT_NE(after, nullptr);
    TChessboard* reply = Play(*after, c.second);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(CheckerOfSideToMove(*reply), c.checker);
    TMove moves[MAX_MOVES];
    const unsigned n = CollectLegalMoves(*reply, moves);
    if (c.legal) {
        EXPECT_EQ(n, c.legal) << MovesAsText(moves, n);
    }
}

const LineCase kWhiteKingLines[] = {
    // A pinned man may not leave the line at all.
    {"4k3/8/8/b7/8/8/3P3P/4K3 w", "d2-d3", nullptr, 0, 6},  // four king steps, two h-pawn moves
    {"4k3/8/8/b7/8/8/3N3P/4K3 w", "Nd2-f3", nullptr, 0, 6},
    {"k7/4r3/8/8/8/8/4N3/4K3 w", "Ne2-c3", nullptr, 0, 0},
    {"4k3/8/8/b7/8/8/3P3P/4K3 w", "h2-h3", "Ba5-b4", -1, 0},  // the pawn still shields
    // The line opened, then a slider steps onto it.
    {"4k3/8/8/8/8/b7/3P3P/4K3 w", "d2-d3", "Ba3-b4", Sq("b4"), 4},   // pawn push
    {"4k3/8/8/8/8/b7/3P3P/4K3 w", "d2-d4", "Ba3-b4", Sq("b4"), 4},   // double step
    {"4k3/8/8/8/8/8/3N3P/b3K3 w", "Nd2-f3", "Ba1-c3", Sq("c3"), 0},  // knight; the bishop comes from the corner
    {"4k3/8/8/8/8/b4p2/3N4/4K3 w", "Nd2xf3", "Ba3-b4", Sq("b4"), 0}, // a capture opens it
    {"4k3/8/8/8/8/q7/3P4/4K3 w", "d2-d3", "Qa3-b4", Sq("b4"), 0},   // queen on the diagonal
    {"k7/7r/8/8/8/8/4N3/4K3 w", "Ne2-c3", "Rh7-e7", Sq("e7"), 0},    // rook on the file
    {"k7/7q/8/8/8/8/4B3/4K3 w", "Be2-d3", "Qh7-e7", Sq("e7"), 0},    // queen on the file
    {"4k2r/8/8/8/K1B5/8/8/8 w", "Bc4-d3", "Rh8-h4", Sq("h4"), 0},    // rook on the rank
    {"7r/8/8/K2Pp3/8/8/8/7k w - e6", "d5-e6", "Rh8-h5", Sq("h5"), 0},  // en passant empties the rank
    // Moving along the line keeps it shut.
    {"4k3/8/8/8/8/b7/3B4/4K3 w", "Bd2-c3", "Ba3-b4", -1, 0},
    {"k7/7r/8/8/8/8/4R3/4K3 w", "Re2-e5", "Rh7-e7", -1, 0},
    // Black takes the shielding man or uncovers its own slider.
    {"4k3/8/8/b7/8/2N5/7P/4K3 w", "h2-h3", "Ba5xc3", Sq("c3"), 0},
    {"4k3/8/8/b7/1n6/8/7P/4K3 w", "h2-h3", "Nb4-c6", Sq("a5"), 0},
    {"4k3/8/8/b7/1n6/8/8/4K3 w", "e1-f1", "Nb4-d3", -1, 0},           // the king left the line
    {"4k3/8/8/b7/1n6/8/7P/4K3 w", "h2-h3", "Nb4-d3", 64, 0},          // the knight checks too
};

// The twin lines of the black king.
const LineCase kBlackKingLines[] = {
    {"4k3/3p4/8/8/B7/8/8/4K3 b", "d7-d6", nullptr, 0, 0},
    {"7K/8/8/8/k1b4R/8/8/8 b", "Bc4-d5", nullptr, 0, 0},
    {"4k3/3p3p/B7/8/8/8/8/4K3 b", "d7-d6", "Ba6-b5", Sq("b5"), 0},
    {"4k3/3p3p/B7/8/8/8/8/4K3 b", "d7-d5", "Ba6-b5", Sq("b5"), 0},
    {"4k3/4n3/8/8/8/8/R7/K7 b", "Ne7-c6", "Ra2-e2", Sq("e2"), 0},
    {"4k3/4b3/8/8/8/8/Q7/K7 b", "Be7-d6", "Qa2-e2", Sq("e2"), 0},
    {"7K/8/8/8/k1b5/8/8/7R b", "Bc4-d5", "Rh1-h4", Sq("h4"), 0},
    {"7K/8/8/8/k2pP3/8/8/7R b - e3", "d4-e3", "Rh1-h4", Sq("h4"), 0},
    {"4k3/3b4/8/8/B7/8/8/4K3 b", "Bd7-c6", "Ba4-b5", -1, 0},
    {"4k3/7p/2N5/8/B7/8/8/4K3 b", "h7-h6", "Nc6-d4", Sq("a4"), 0},  // White uncovers its bishop
};

INSTANTIATE_TEST_SUITE_P(WhiteKing, OpenedLineCheck, ::testing::ValuesIn(kWhiteKingLines));
INSTANTIATE_TEST_SUITE_P(BlackKing, OpenedLineCheck, ::testing::ValuesIn(kBlackKingLines));

// A random position with both kings and up to `men` further men; the side
// to move is drawn too. Empty when the drawn position is illegal.
std::string RandomFen(std::mt19937& rng, int men, bool whiteToMove) {
    std::uniform_int_distribution<int> square(0, 63), count(0, men);
    static constexpr char kMen[] = "PPPNBRQppnbrq";
    std::uniform_int_distribution<int> man(0, int(sizeof kMen) - 2);
    char board[64];
    std::fill(std::begin(board), std::end(board), '.');
    board[square(rng)] = 'K';
    for (;;) {
        const int s = square(rng);
        if (board[s] == '.') {
            board[s] = 'k';
            break;
        }
    }
    for (int i = count(rng); i > 0; --i) {
        const int s = square(rng);
        const char c = kMen[man(rng)];
        if (board[s] != '.' || ((c == 'P' || c == 'p') && (s < 8 || s >= 56))) continue;
        board[s] = c;
    }
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = board[r * 8 + f];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (r) fen += '/';
    }
    return fen + (whiteToMove ? " w" : " b");
}

// The same position as `b` set up afresh: its FEN board, the side to move
// and, after a double step, the en-passant square.
std::string FenOf(const TChessboard& b) {
    std::string fen = FenBoardOf(b) + (b.IsWhiteToMove() ? " w - " : " b - ");
    const TMove& last = b.m_LastMove;
    const uint8_t moved = b.m_aBoard[last.m_byTo] & KIND_MASK;
    const int step = int(last.m_byTo) - int(last.m_byFrom);
    if (moved == KIND_PAWN && (step == 16 || step == -16)) {
        const int ep = (last.m_byFrom + last.m_byTo) / 2;
        fen += char('a' + (ep & 7));
        fen += char('1' + (ep >> 3));
    } else {
        fen += '-';
    }
    return fen;
}

TEST(OpenedLineCheck, TwoPlyLinesAgreeWithFreshSetUp) {
    std::mt19937 rng(20261219);
    int positions = 0, lines = 0;
    while (positions < 600) {
        const bool whiteFirst = positions % 2 == 0;
        const std::string fen = RandomFen(rng, 9, whiteFirst);
        std::unique_ptr<TestBoard> root;
        try {
            root = std::make_unique<TestBoard>(fen);
        } catch (const ChessException&) {
            continue;  // impossible position: draw again
        }
        TChessboard& r = root->board;
        const bool otherInCheck = r.IsWhiteToMove()
                                      ? r.IsSquareAttackedByWhite(r.m_byBlackKingFile, r.m_byBlackKingRank)
                                      : r.IsSquareAttackedByBlack(r.m_byWhiteKingFile, r.m_byWhiteKingRank);
        if (otherInCheck) continue;                                              // not a position of play
        if (CheckerOfSideToMove(r) >= 0 && positions % 3 != 0) continue;  // few roots in check
        ++positions;
        TMove first[MAX_MOVES];
        const unsigned n1 = CollectLegalMoves(root->board, first);
        for (unsigned i = 0; i < n1; ++i) {
            TChessboard* after = PrepareChild(root->board);
            ASSERT_NE(after, nullptr);
            TMove m1 = first[i];
            const bool white = root->board.IsWhiteToMove();
            if ((white ? MakeWhiteMove(*after, m1) : MakeBlackMove(*after, m1, false)) != MOVE_MADE) continue;
            TMove second[MAX_MOVES];
            const unsigned n2 = CollectLegalMoves(*after, second);
            for (unsigned j = 0; j < n2; ++j) {
                TChessboard* reply = PrepareChild(*after);
                ASSERT_NE(reply, nullptr);
                TMove m2 = second[j];
                const uint8_t r = white ? MakeBlackMove(*reply, m2, false) : MakeWhiteMove(*reply, m2);
                // The search's material cuts refuse some legal captures, and
                // a verdict ends Black's make-move before the position is done.
                if (r != MOVE_MADE) continue;
                ++lines;
                const std::string line = fen + ": " + MovesAsText(&first[i], 1) + " " + MovesAsText(&second[j], 1);
                const std::string fresh = FenOf(*reply);
                std::unique_ptr<TestBoard> setPtr;
                try {
                    setPtr = std::make_unique<TestBoard>(fresh);
                } catch (const ChessException& e) {
                    ADD_FAILURE() << line << " = " << fresh << ": " << e.what();
                    continue;
                }
                TestBoard& set = *setPtr;
                ASSERT_EQ(CheckerOfSideToMove(*reply), CheckerOfSideToMove(set.board)) << line << " = " << fresh;
                TMove played[MAX_MOVES], setUp[MAX_MOVES];
                const unsigned a = CollectLegalMoves(*reply, played), b = CollectLegalMoves(set.board, setUp);
                ASSERT_EQ(MovesAsText(played, a), MovesAsText(setUp, b)) << line << " = " << fresh;
            }
        }
    }
    EXPECT_GT(lines, 1000);  // the draw gives real lines, not only stalemates
}

}  // namespace
