#pragma once
// A piece moved from one square to another for the time of a test, as the
// capture and guard tests play a move without the make-move: what stood on
// the target is taken off, the piece (or what it becomes) is put there with
// SetPiece, and everything is written back when the guard ends. Castling,
// en passant and promotions are not played out beyond the piece placed.
//
// The counts and tracked squares are saved and restored as they were, not
// rebuilt by lifting and placing the piece again: that would leave two
// tracked rooks, bishops or knights in the other order, and the generators
// that read them would then hand out moves in another order.
#include <cstdint>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/lifted_piece.h"

namespace core::detail {

class TTrialPlacement {
public:
    TTrialPlacement(TChessboard& board, uint8_t from, uint8_t to, uint8_t placed)
        : m_Board(board), m_Saved(board), m_byMover(board.m_aBoard[from]), m_byCaptured(board.m_aBoard[to]),
          m_byFrom(from), m_byTo(to) {
        if (m_byCaptured) LiftPiece(board, to);
        LiftPiece(board, from);
        board.SetPiece(to, placed);
    }
    ~TTrialPlacement() {
        m_Board.m_aBoard[m_byTo] = m_byCaptured;
        m_Board.m_aBoard[m_byFrom] = m_byMover;
        if ((m_byMover & KIND_MASK) == KIND_KING) m_Board.SetPiece(m_byFrom, m_byMover);  // its file and rank
        m_Saved.Restore(m_Board);
    }
    TTrialPlacement(const TTrialPlacement&) = delete;
    TTrialPlacement& operator=(const TTrialPlacement&) = delete;

private:
    TChessboard& m_Board;
    TPieceBookkeeping m_Saved;
    uint8_t m_byMover, m_byCaptured, m_byFrom, m_byTo;
};

}  // namespace core::detail
