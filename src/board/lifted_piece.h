#pragma once
// Scope guards that change a position for the length of a test and put it
// back byte for byte (counts and tracked squares included: SetPiece alone
// may put a tracked pair back in the other order): TLiftedPiece takes one
// piece off the board,
// TTemporaryPieceMove plays one move without any make-move bookkeeping (no
// castling rook, no pawn taken en passant, no last move or check states).
#include <cstdint>

#include "board/position.h"

// Count bookkeeping when the piece `code` leaves `square`: White rook, bishop
// or knight move slot 1 into slot 0 when slot 0 held the square (count > 1,
// tracking on); counts of everything but kings fall by one.
void RemovePieceFromCounts(TChessboard& board, uint8_t code, uint8_t square);

// The piece counts and the tracked white squares of a record, saved before a
// test changes the board and written back after it.
struct TPieceBookkeeping {
    explicit TPieceBookkeeping(const TChessboard& board);
    void Restore(TChessboard& board) const;

    uint8_t m_aCounts[10];
    uint8_t m_aTracked[6];  // rooks, bishops, knights
    uint8_t m_byQueen;
};

class TLiftedPiece {
public:
    TLiftedPiece(TChessboard& board, uint8_t square);
    ~TLiftedPiece();
    TLiftedPiece(const TLiftedPiece&) = delete;
    TLiftedPiece& operator=(const TLiftedPiece&) = delete;

    TChessboard& m_Board;
    TPieceBookkeeping m_Saved;
    uint8_t m_bySquare;
    uint8_t m_byCode;
};

class TTemporaryPieceMove {
public:
    // promotionKind 0 makes a pawn reaching the last rank a queen.
    TTemporaryPieceMove(TChessboard& board, uint8_t from, uint8_t to, uint8_t promotionKind);
    ~TTemporaryPieceMove();
    TTemporaryPieceMove(const TTemporaryPieceMove&) = delete;
    TTemporaryPieceMove& operator=(const TTemporaryPieceMove&) = delete;

    TChessboard& m_Board;
    TPieceBookkeeping m_Saved;
    uint8_t m_byMover;
    uint8_t m_byPlaced;
    uint8_t m_byCaptured;
    uint8_t m_byFrom;
    uint8_t m_byTo;
};
