// The rule steps of a move with nothing added, and the piece counts and
// tracked squares of a promotion that every make-move keeps.
#include "board/make_move.h"

#include "board/detail/make_move_rules.h"

using namespace core::detail;

uint8_t MakeWhiteMoveByRules(TChessboard& child, TMove& move) {
    return MakeMoveByRules<Side::White, TNoSteps>(child, move, false);
}

uint8_t MakeBlackMoveByRules(TChessboard& child, TMove& move, bool legalityKnown) {
    return MakeMoveByRules<Side::Black, TNoSteps>(child, move, legalityKnown);
}

// Trades the pawn for the new piece in the counts and keeps the tracked squares in step; once a
// piece has no slot to go to, m_bPieceSquaresTracked goes false and the slots are no longer
// written here.
void TChessboard::AddWhitePromotedPiece(const TMove& move) {
    const uint8_t t = move.m_byTo;
    if (m_aPieceCounts[PC_WP]) --m_aPieceCounts[PC_WP];
    switch (move.m_byPromotion & KIND_MASK) {
    // A second bishop gets slot 1 when it stands on the other square colour: with one on f1, a
    // promotion on a8 has the same colour and ends the tracking.
    case KIND_BISHOP:
        if (m_bPieceSquaresTracked && m_aPieceCounts[PC_WB] == 0) m_aWhiteBishopSquares[0] = t;
        else if (m_bPieceSquaresTracked && m_aPieceCounts[PC_WB] == 1 &&
                 SquareColour(t) != SquareColour(m_aWhiteBishopSquares[0]))
            m_aWhiteBishopSquares[1] = t;
        else m_bPieceSquaresTracked = false;
        ++m_aPieceCounts[PC_WB];
        break;
    case KIND_ROOK:
    case KIND_KNIGHT: {
        const bool rook = (move.m_byPromotion & KIND_MASK) == KIND_ROOK;
        uint8_t& count = m_aPieceCounts[rook ? PC_WR : PC_WN];
        uint8_t* pair = rook ? m_aWhiteRookSquares : m_aWhiteKnightSquares;
        // The count before the increment is the free slot: 0 or 1 fits, a third piece ends the
        // tracking.
        if (m_bPieceSquaresTracked && count <= 1) pair[count] = t;
        else m_bPieceSquaresTracked = false;
        ++count;
        break;
    }
    case KIND_QUEEN:
        ++m_aPieceCounts[PC_WQ];
        if (m_bPieceSquaresTracked) {
            if (m_aPieceCounts[PC_WQ] == 1) m_byWhiteQueenSquare = t;
            else m_bPieceSquaresTracked = false;
        }
        break;
    default: break;
    }
}

void TChessboard::AddBlackPromotedPiece(const TMove& move) {
    if (m_aPieceCounts[PC_BP]) --m_aPieceCounts[PC_BP];
    const uint8_t idx = PieceCountIndexOfKind(move.m_byPromotion & KIND_MASK);
    // No squares are tracked for Black here; idx is White's counter and idx + 1 Black's.
    if (idx != 0xFF && idx != PC_WP) ++m_aPieceCounts[idx + 1];
}
