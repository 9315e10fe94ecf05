// The routines that claim a mate, checked against a brute-force search on
// random positions: wherever they claim one, the mate is real.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/predicates/capture_tests.h"
#include "engine/heuristics/indicated_position.h"
#include "engine/run/search_context.h"
#include "engine/mate/single_queen_search.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_king_targets.h"
#include "engine/support/position_oracle.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The count is the number of positions asked for before filtering, so the result may be shorter.
// The test matches the last two characters, so a FEN with further fields after the side to move is
// dropped as well.
std::vector<std::string> WhiteToMoveFens(int count, unsigned seed, int men) {
    std::vector<std::string> out;
    // The size test must come first: size() is unsigned, so for a one-character string size() - 2
    // would wrap and compare would throw.
    for (const std::string& fen : RandomLegalFens(count, seed, men))
        if (fen.size() > 2 && fen.compare(fen.size() - 2, 2, " w") == 0) out.push_back(fen);
    return out;
}

// One-sided check: a position where the search claims nothing is skipped, so a missed mate does
// not fail here. Each move of a claim must stand up to the brute-force search on its own.
TEST(PatternSearchOracle, SingleQueenMatesAreMates) {
    int positions = 0, claims = 0;
    for (const std::string& fen : WhiteToMoveFens(4000, 1801u, 5)) {
        TestBoard t(fen, 3);
        if (t.board.m_aPieceCounts[PC_WQ] != 1) continue;
        ++positions;
        // Targets: the black king's square and its neighbours on the file.
        TSearchContext& ctx = *t.board.m_pSearchContext;
        const uint8_t k = t.board.BlackKingSquare();
        uint32_t squares = 0xFFFFFF00u | k;
        // The lowest byte holds the king's square, the next one the square a rank below, and
        // unused bytes stay 0xFF. A king on e8 (60) gives 0xFFFFFF3C, then 0xFFFF343C with e7
        // (52). On the first rank there is no square below, so the second byte stays 0xFF.
        if (k >= 8) squares = (squares & 0xFFFF00FFu) | (uint32_t(k - 8) << 8);
        ctx.m_chSingleQueenMode = 0;
        ctx.m_nSingleQueenMateSquares = squares;
        ctx.m_SingleQueenMateMoves.m_vMoves.clear();
        t.board.m_nHeuristics = SH_SINGLEQUEENMATE;
        TMoveList found;
        if (!FindSingleQueenMateMoves(t.board, found)) continue;
        ++claims;
        SCOPED_TRACE(fen);
        ASSERT_FALSE(found.m_vMoves.empty());
        for (const TMove& m : found.m_vMoves) {
            TChessboard* child = PrepareChild(t.board);
            // The move is made from a copy on a child board, so t.board is still the searched
            // position for the next move and m is still as found for the failure text.
            TMove made = m;
            ASSERT_TRUE(MakeWhiteMove(*child, made));
            EXPECT_TRUE(BruteBlackLoses(*child, 2)) << MovesAsText(&m, 1);
        }
    }
    // Without these minimums the test would pass with nothing checked if the filter left no
    // positions or the search never claimed a mate.
    EXPECT_GT(positions, 20);
    EXPECT_GT(claims, 3);
}

TEST(PatternSearchOracle, IndicatedPositionMatesAreMates) {
    // An indication the kings never match: budget 1 answers true only for
    // a mate in one, or a move after which every reply is mated at once.
    int claims = 0, positions = 0;
    for (const std::string& fen : WhiteToMoveFens(3000, 1802u, 5)) {
        TestBoard t(fen, 3);
        ++positions;
        uint8_t impossible[64] = {};
        TSmallSquareList none{};
        if (!CanReachIndicatedPosition(t.board, 1, impossible, none, false, false)) {
            // A refusal is tested too, but only against a mate in one; a longer mate may exist.
            EXPECT_FALSE(BruteWhiteMates(t.board, 1)) << fen;
            continue;
        }
        ++claims;
        // Move, reply and mate are three half-moves, the longest win that a budget of 1 may claim.
        EXPECT_TRUE(BruteWhiteMates(t.board, 3)) << fen;
    }
    EXPECT_GT(positions, 50);
    EXPECT_GT(claims, 3);
}

TEST(PatternSearchOracle, KingSquaresForMatingMoveGiveMates) {
    int claims = 0;
    for (const std::string& fen : WhiteToMoveFens(120, 1803u, 4)) {
        TestBoard t(fen, 3);
        TMove moves[256];
        uint8_t n = 0;
        // All moves of the white men except the king go into one array, appended at moves + n. The
        // counter is a byte, so the total must stay below 256; with so few men it does, as a queen
        // has at most 27 moves.
        for (int s = 0; s < 64; ++s)
            if ((t.board.m_aBoard[s] & COLOUR_WHITE) && t.board.m_aBoard[s] != WHITE_KING)
                n += t.board.GenerateWhitePieceMoves(uint8_t(s), moves + n);
        for (uint8_t i = 0; i < n; ++i) {
            TSquareList squares{};
            ListWhiteKingSquaresForMatingMove(t.board, squares, moves[i]);
            // Read before the king is moved below, because this square is needed to put it back.
            const uint8_t wk = t.board.WhiteKingSquare();
            for (int j = 0; j < squares.m_byCount; ++j) {
                ++claims;
                const uint8_t k = squares.m_aSquares[j];
                LiftPiece(t.board, wk);
                t.board.SetPiece(k, WHITE_KING);
                TChessboard* child = PrepareChild(t.board);
                TMove made = moves[i];
                const bool made_ = MakeWhiteMove(*child, made);
                // A move that is refused with the king on the listed square counts as a false
                // claim, and the && then skips the brute-force search on that child.
                EXPECT_TRUE(made_ && BruteBlackLoses(*child, 2)) << fen << " king " << int(k) << " "
                                                                  << MovesAsText(&moves[i], 1);
                // The king goes back before the next listed square is tried, since the list and
                // the moves were made for the original placement.
                LiftPiece(t.board, k);
                t.board.SetPiece(wk, WHITE_KING);
            }
        }
    }
    EXPECT_GT(claims, 10);
}

}  // namespace
