/*
 * Changes a board in place for the lifetime of a guard object and undoes it in the destructor.
 * Both guards first copy the counts and tracked squares through TPieceBookkeeping, then edit the
 * board, and at the end write back the squares and that copy, so nothing has to be recomputed.
 * They hold a reference to the board, which must outlive them, and nested guards must end in
 * reverse order.
 */
#include "board/lifted_piece.h"

#include <cstddef>
#include <cstring>

namespace {

// Points the king fields of the king `code` at `square`; the board array is
// left to the caller.
void SetKingFields(TChessboard& board, uint8_t code, uint8_t square) {
    if (code == WHITE_KING) {
        board.m_byWhiteKingFile = FileOf(square);
        board.m_byWhiteKingRank = RankOf(square);
    } else {
        board.m_byBlackKingFile = FileOf(square);
        board.m_byBlackKingRank = RankOf(square);
    }
}

}  // namespace

void RemovePieceFromCounts(TChessboard& board, uint8_t code, uint8_t square) {
    if (code == 0 || (code & KIND_MASK) == KIND_KING) return;
    const uint8_t index = PieceCountIndexOfKind(code & KIND_MASK);
    if (index == 0xFF) return;
    const bool black = (code & COLOUR_BLACK) != 0;
    // Black's counter sits right after White's of the same kind, hence index + 1.
    uint8_t& count = board.m_aPieceCounts[index + (black ? 1 : 0)];
    if (!black) {
        uint8_t* pair = nullptr;
        if (code == WHITE_ROOK) pair = board.m_aWhiteRookSquares;
        else if (code == WHITE_BISHOP) pair = board.m_aWhiteBishopSquares;
        else if (code == WHITE_KNIGHT) pair = board.m_aWhiteKnightSquares;
        // With rooks tracked on 0 and 7, removing the one on 0 leaves 7 in slot 0; removing the
        // one on 7 needs no shift, since the lower count already puts slot 1 out of use.
        if (pair && count > 1 && board.m_bPieceSquaresTracked && pair[0] == square) pair[0] = pair[1];
    }
    if (count) --count;
}

TPieceBookkeeping::TPieceBookkeeping(const TChessboard& board) : m_byQueen(board.m_byWhiteQueenSquare) {
    static_assert(offsetof(TChessboard, m_aWhiteKnightSquares) - offsetof(TChessboard, m_aWhiteRookSquares) == 4,
                  "the three tracked pairs lie side by side");
    std::memcpy(m_aCounts, board.m_aPieceCounts, sizeof m_aCounts);
    // One copy of six bytes runs from the rook pair over the bishop and knight pairs, so it relies
    // on the three lying in a row.
    std::memcpy(m_aTracked, board.m_aWhiteRookSquares, sizeof m_aTracked);
}

void TPieceBookkeeping::Restore(TChessboard& board) const {
    std::memcpy(board.m_aPieceCounts, m_aCounts, sizeof m_aCounts);
    std::memcpy(board.m_aWhiteRookSquares, m_aTracked, sizeof m_aTracked);
    board.m_byWhiteQueenSquare = m_byQueen;
}

TLiftedPiece::TLiftedPiece(TChessboard& board, uint8_t square)
    : m_Board(board), m_Saved(board), m_bySquare(square), m_byCode(board.m_aBoard[square]) {
    board.m_aBoard[square] = 0;
    RemovePieceFromCounts(board, m_byCode, square);
}

TLiftedPiece::~TLiftedPiece() {
    m_Board.m_aBoard[m_bySquare] = m_byCode;
    m_Saved.Restore(m_Board);
}

TTemporaryPieceMove::TTemporaryPieceMove(TChessboard& board, uint8_t from, uint8_t to, uint8_t promotionKind)
    : m_Board(board), m_Saved(board), m_byMover(board.m_aBoard[from]), m_byPlaced(board.m_aBoard[from]),
      m_byCaptured(board.m_aBoard[to]), m_byFrom(from), m_byTo(to) {
    board.m_aBoard[from] = 0;
    // Kings have no counter, so a king move adjusts the king fields instead; a captured man still
    // leaves the counts.
    if ((m_byMover & KIND_MASK) == KIND_KING) {
        if (m_byCaptured) {
            board.m_aBoard[to] = 0;
            RemovePieceFromCounts(board, m_byCaptured, to);
        }
        board.m_aBoard[to] = m_byMover;
        SetKingFields(board, m_byMover, to);
        return;
    }
    // Mover and victim leave the counts before SetPiece puts down m_byPlaced, which for a
    // promotion is the new piece and not the pawn.
    RemovePieceFromCounts(board, m_byMover, from);
    RemovePieceFromCounts(board, m_byCaptured, to);
    board.m_aBoard[to] = 0;
    if (m_byMover == WHITE_PAWN && RankOf(to) == 7)
        m_byPlaced = promotionKind ? uint8_t(promotionKind | COLOUR_WHITE) : uint8_t(WHITE_QUEEN);
    else if (m_byMover == BLACK_PAWN && RankOf(to) == 0)
        m_byPlaced = promotionKind ? uint8_t(promotionKind | COLOUR_BLACK) : uint8_t(BLACK_QUEEN);
    board.SetPiece(to, m_byPlaced);
}

TTemporaryPieceMove::~TTemporaryPieceMove() {
    TChessboard& board = m_Board;
    if ((m_byMover & KIND_MASK) == KIND_KING) {
        board.m_aBoard[m_byTo] = m_byCaptured;
        board.m_aBoard[m_byFrom] = m_byMover;
        SetKingFields(board, m_byMover, m_byFrom);
        m_Saved.Restore(board);
        return;
    }
    board.m_aBoard[m_byTo] = m_byCaptured;
    board.m_aBoard[m_byFrom] = m_byMover;
    m_Saved.Restore(board);
}
