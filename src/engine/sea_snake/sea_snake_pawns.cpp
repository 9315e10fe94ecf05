// Black pawn tests of the sea-snake position: whether a pawn move gives
// Black play against a white figure or a pin on a white piece, and how many
// black pawns can still move or promote.
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "engine/sea_snake/pawn_pin_rule.h"
#include "engine/sea_snake/sea_snake_pawns.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/square_lines.h"

namespace {

// The comparison relies on the numeric order of the piece codes: a white code must rank above
// WHITE_PAWN, so pawns are excluded.
bool IsWhiteFigure(uint8_t piece) { return (piece & COLOUR_WHITE) && piece > WHITE_PAWN; }

}  // namespace

uint8_t CountMobileBlackPawnsExcept(const TChessboard& board, uint8_t except) {
    // Without the heuristic flag or a search context the pointer stays null, and then no push
    // square is ruled out below.
    const TSeaSnakeRecord* pattern =
        (board.m_nHeuristics & SH_SEASNAKE) && board.m_pSearchContext ? &board.m_pSearchContext->m_SeaSnake : nullptr;
    uint8_t count = 0;
    // Starting at 8 keeps s - 8 on the board, since black pawns move towards lower indices.
    for (uint8_t s = 8; s < 64; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN || s == except) continue;
        const uint8_t ahead = uint8_t(s - 8);
        // The two recorded squares rule out only pushes; a capture landing on one of them still
        // counts.
        const bool push = board.m_aBoard[ahead] == NO_PIECE && !IsBlackPawnPinnedForMove(board, s, ahead) &&
                          !(pattern && (ahead == pattern->m_bySquare1 || ahead == pattern->m_bySquare2));
        auto takes = [&](int side) {
            const uint8_t t = uint8_t(s - 8 + side);
            return (board.m_aBoard[t] & COLOUR_WHITE) && !IsBlackPawnPinnedForMove(board, s, t);
        };
        // The file tests must come before takes(), because s - 9 from file 0 or s - 7 from file 7
        // would land on the opposite edge or, for s = 8, at index -1.
        if (push || (FileOf(s) > 0 && takes(-1)) || (FileOf(s) < 7 && takes(1))) ++count;
    }
    return count;
}

uint8_t CountBlackPawnsAbleToPromote(const uint8_t* squares) {
    uint8_t count = 0;
    // Works on bare squares, so pins are not considered here, unlike in
    // CountMobileBlackPawnsExcept.
    for (uint8_t s = 8; s < 16; ++s) {
        if (squares[s] != BLACK_PAWN) continue;
        const bool push = squares[s - 8] == NO_PIECE;
        const bool left = s > 8 && (squares[s - 9] & COLOUR_WHITE);
        const bool right = s < 15 && (squares[s - 7] & COLOUR_WHITE);
        if (push || left || right) ++count;
    }
    return count;
}

bool DoesBlackPawnMoveThreatenWhiteFigure(TChessboard& board) {
    const uint8_t t = board.m_LastMove.m_byTo & 63;
    if (board.m_aBoard[t] != BLACK_PAWN) return false;
    const int f = FileOf(t);
    if ((f > 0 && IsWhiteFigure(board.m_aBoard[t - 9])) || (f < 7 && IsWhiteFigure(board.m_aBoard[t - 7]))) return true;
    const uint8_t ahead = uint8_t(t - 8);
    // The later look at t - 17 and t - 15 needs two ranks below the pawn, so ranks 0 and 1 stop
    // here.
    if (board.m_aBoard[ahead] != NO_PIECE || RankOf(t) < 2) return false;
    const uint8_t wk = board.WhiteKingSquare();
    // The white king stops the pawn on the square ahead, or (two steps away)
    // through a square no black piece reaches while Black has pawn moves to
    // spare.
    if (!board.IsSquareAttackedByBlack(FileOf(ahead), RankOf(ahead))) {
        // At distance 0 or 1 the king occupies or touches the unattacked square ahead, so the
        // advance is not counted as a threat.
        const int distance = KingDistance(ahead, wk);
        if (distance <= 1) return false;
        if (distance == 2) {
            TSmallSquareList between{};
            ListCommonNeighbourSquares(ahead, wk, between);
            for (int i = 0; i < between.m_byCount; ++i) {
                const uint8_t q = between.m_aSquares[i];
                uint8_t reacher;
                if (board.FindBlackPieceReachingSquare(FileOf(q), RankOf(q), &reacher)) continue;
                // The count does not depend on q, so the first square Black cannot reach settles
                // the matter: another mobile pawn means no threat, otherwise the search ends. The
                // pawn on t is left out because its own advance is the threat being tested.
                if (CountMobileBlackPawnsExcept(board, t) != 0) return false;
                break;
            }
        }
    }
    // These are the squares attacked after one more step: from 25 the pawn goes to 17 and then
    // hits 8 and 10.
    return (f > 0 && IsWhiteFigure(board.m_aBoard[t - 17])) || (f < 7 && IsWhiteFigure(board.m_aBoard[t - 15]));
}

using core::detail::Side;

bool HasBlackPinOnWhitePiece(const TChessboard& board) {
    const int wk = board.WhiteKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            // Straight rays and diagonal rays look for different slider bits, and both bits of the
            // mask must be set in the piece code.
            const uint8_t slider = (df == 0 || dr == 0) ? 0x88 : 0x84;
            bool screened = false;
            for (int f = (wk & 7) + df, r = (wk >> 3) + dr; core::detail::OnBoard(f, r); f += df, r += dr) {
                const uint8_t code = board.m_aBoard[SquareOf(f, r)];
                if (!code) continue;
                // The first white piece on the ray becomes the screen. A second white piece, or a
                // black piece met before any screen, ends the ray without a pin.
                if (!screened && (code & COLOUR_WHITE)) {
                    screened = true;
                    continue;
                }
                if (screened && (code & slider) == slider) return true;
                break;
            }
        }
    return false;
}

bool HasWhitePieceDiagonallyBelowFreeToCapture(TChessboard& board, uint8_t square) {
    // For a square on rank 0 this gives r = -1, and the board test then rejects both sides.
    const int f = FileOf(square), r = RankOf(square) - 1;
    for (int side : {-1, 1}) {
        if (!core::detail::OnBoard(f + side, r)) continue;
        const uint8_t from = SquareOf(f + side, r);
        const uint8_t code = board.m_aBoard[from];
        if ((code & COLOUR_WHITE) && code != WHITE_KING && !core::detail::DoesWhiteMoveUncoverLine(board, from, square))
            return true;
    }
    return false;
}

bool DoesMoveAllowBlackPin(TChessboard& board, const TMove& move) {
    uint8_t result;
    TChessboard* after = board.IsWhiteToMove() ? core::detail::PlayOnChild<Side::White>(board, move, result)
                                         : core::detail::PlayOnChild<Side::Black>(board, move, result);
    if (!after) return false;
    // An escape counts as allowing the pin, without looking at the resulting position.
    if (core::detail::IsEscape(result)) return true;
    if (!after->IsWhiteToMove()) return HasBlackPinOnWhitePiece(*after);
    // A negative checker means White is not in check, so the pins are looked for after a white
    // pass.
    if (after->m_chWhiteChecker < 0) {
        TChessboard* pass = core::detail::PlayWhitePass(*after);
        return pass && HasBlackPinOnWhitePiece(*pass);
    }
    const int checker = after->m_chWhiteChecker;
    // The comparison with 64 must come first, as that value is past the last board index. A check
    // that no white pawn can answer by capture is reported as allowing the pin.
    if (checker == 64 || after->m_aBoard[checker] != BLACK_PAWN ||
        !IsSquareCapturableByWhitePawn(*after, int8_t(FileOf(checker)), int8_t(RankOf(checker))))
        return true;
    // The pawn that takes the checker stands on the other square diagonally
    // below it.
    const int pf = 2 * FileOf(checker) - after->m_byWhiteKingFile, pr = after->m_byWhiteKingRank;
    if (!core::detail::OnBoard(pf, pr)) return true;
    // The capturing pawn shares the king's rank, two files away, so on an edge file there is no
    // square behind it for a pinning piece.
    const bool edgeLineLeavesBoard = (pf == 0 || pf == 7);
    if (!edgeLineLeavesBoard && after->IsPinnedToWhiteKing(uint8_t(pf), uint8_t(pr))) return true;
    TChessboard* taken = core::detail::PlayOnChild<Side::White>(
        *after, TMove{SquareOf(pf, pr), uint8_t(checker), 0, 0}, result);
    return taken && HasBlackPinOnWhitePiece(*taken);
}
