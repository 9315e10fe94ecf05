// Whether Black escapes a short mate: the last rungs of the white king's
// square evaluation and of the sea-snake generator. A "short mate" is a mate
// in one with one half-move left, else a mate in two on a copy cut to three
// half-moves. The tested position itself is never changed: every trial move
// goes to the next ply slot.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/escape_count.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/move_chain.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/sea_snake/sea_snake_pawns.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

bool IsFigureKind(uint8_t code) { return (code & KIND_MASK) > 3; }

bool HasLegalBlackReply(TChessboard& b) {
    TMove moves[kMoveRoom];
    return b.FilterLegalBlackMoves(moves, GenerateBlackMoveList(b, moves)) > 0;
}

}  // namespace

bool IsShortMateAhead(TChessboard& board) {
    const uint16_t p = board.m_shPliesLeft;
    if (p == 0) return false;
    if (p == 1) return IsMateInOne(board);
    TChessboard* copy = p > 3 ? PrepareCappedCopy(board, 3) : &board;
    return copy != nullptr && IsMateInTwo(*copy);
}

uint8_t FindSeaSnakePieceSquare(const TChessboard& board, const TSeaSnakeRecord& record) {
    if (record.m_bySquare1 > 63) return NO_SQUARE;
    if (board.m_aBoard[record.m_bySquare1] == record.m_byPiece) return record.m_bySquare1;
    if (record.m_bySquare2 < 64 && board.m_aBoard[record.m_bySquare2] == record.m_byPiece) return record.m_bySquare2;
    return FindAdjacentPieceOfCode(board, record);
}

uint8_t CountBlackPiecesWithMoveAvoidingMateInOne(TChessboard& board) {
    if (board.IsWhiteToMove()) {
        TChessboard* pass = PrepareChild(board);
        // White in check cannot pass: Black is granted a defence, the answer
        // that never lets a caller claim a mate.
        if (!pass || !MakeWhiteNullMove(*pass)) return 1;
        return CountBlackPiecesWithMoveAvoidingMateInOne(*pass);
    }
    return CountBlackPiecesEscaping(board, TCheckerRule::CountsAtOnce,
                                    [](TChessboard& after) { return after.m_shPliesLeft > 0 && IsMateInOne(after); });
}

bool AreOtherBlackRepliesMated(TChessboard& b, const TSeaSnakeRecord* state) {
    uint8_t x = NO_SQUARE;
    if (b.m_nHeuristics & SH_SEASNAKE) {
        // An unset square A does not end the look here: B may hold the piece.
        const TSeaSnakeRecord& r = b.m_pSearchContext->m_SeaSnake;
        if (r.m_bySquare1 < 64 && b.m_aBoard[r.m_bySquare1] == r.m_byPiece) x = r.m_bySquare1;
        else if (r.m_bySquare2 < 64 && b.m_aBoard[r.m_bySquare2] == r.m_byPiece) x = r.m_bySquare2;
        else x = FindAdjacentPieceOfCode(b, r);
    } else if (state) {
        x = state->m_bySquare1;
        if (x > 63 || !(b.m_aBoard[x] & COLOUR_BLACK)) x = state->m_bySquare2;
    }
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& r = replies[i];
        const uint8_t target = b.m_aBoard[r.m_byTo];
        // The excluded piece's quiet moves are its pendulum swing; its
        // captures are tested like any other reply.
        if (r.m_byFrom == x && target == NO_PIECE) continue;
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(b, r, result);
        if (!after) continue;
        if (IsEscape(result)) return false;
        const bool quietPawnMove = b.m_aBoard[r.m_byFrom] == BLACK_PAWN &&
                                   (target == NO_PIECE || r.m_byFrom == r.m_byTo) && r.m_byPromotion == 0;
        if (quietPawnMove) {
            // A pawn push in front of a white piece of its file is harmless
            // unless it threatens a white figure.
            const uint8_t file = FileOf(r.m_byTo);
            bool whiteBelow = false;
            for (uint8_t rank = 0; rank < RankOf(r.m_byTo) && !whiteBelow; ++rank)
                whiteBelow = (b.m_aBoard[SquareOf(file, rank)] & COLOUR_WHITE) != 0;
            if (whiteBelow && !DoesBlackPawnMoveThreatenWhiteFigure(*after)) continue;
        }
        if (!IsShortMateAhead(*after)) return false;
    }
    return true;
}

bool HasBlackReplyAvoidingShortMate(TChessboard& board, TMove blackMove) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& r = replies[i];
        if (r.m_byFrom == blackMove.m_byTo && r.m_byTo == blackMove.m_byFrom) continue;  // taken back
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(board, r, result);
        if (!after) continue;
        if (IsEscape(result) || after->m_shPliesLeft == 0) return true;
        if (IsMateInOne(*after)) continue;
        if (after->m_chWhiteChecker < 0) return true;
        if (IsShortMateAhead(*after)) continue;
        if (r.m_byTo != blackMove.m_byFrom || after->m_shPliesLeft == 1) return true;
        // Back where Black's piece came from: a defence only when some black
        // piece still has a move that avoids the mate.
        const uint8_t avoiding = after->m_shPliesLeft == 3 ? CountBlackPiecesWithMoveAvoidingMateInOne(*after)
                                                            : CountBlackPiecesWithMoveAvoidingMateInTwo(*after);
        if (avoiding != 0) return true;
    }
    return false;
}

bool HasWhiteShortForcedMate(TChessboard& board, TMove blackMove, TSmallSquareList* kingSquares, const TSeaSnakeRecord* state) {
    if (IsShortMateAhead(board)) return true;
    if (board.m_pParent && board.m_LastMove.m_byFrom != board.m_LastMove.m_byTo && board.m_pParent->m_aBoard[board.m_LastMove.m_byTo] != NO_PIECE)
        return false;
    const uint8_t king = board.WhiteKingSquare();
    bool success = false;
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const uint8_t taken = board.m_aBoard[m.m_byTo];
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(board, m, result);
        if (!after) continue;
        // A move that leaves Black without a move and out of check is
        // stalemate, not mate: the reply tests below would find nothing to
        // refute it.
        if (after->m_chBlackChecker < 0 && !HasLegalBlackReply(*after)) continue;
        if ((taken & COLOUR_BLACK) && IsFigureKind(taken) && AreOtherBlackRepliesMated(*after, state)) return true;
        if (HasBlackReplyAvoidingShortMate(*after, blackMove)) continue;
        if (!kingSquares) return true;
        success = true;
        if (m.m_byFrom == king) kingSquares->AddUnique(m.m_byTo);
    }
    return success;
}
