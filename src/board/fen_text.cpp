/*
 * Writes 64 squares, stored a1 to h8, as FEN text from rank 8 down, with runs of empty squares as
 * digits.
 */
#include "board/fen_text.h"

#include "board/position.h"

std::string FenBoardText(const uint8_t* squares) {
    std::string s;
    // At most 64 letters and 7 slashes, 71 characters.
    s.reserve(72);
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const uint8_t code = squares[rank * 8 + file];
            if (!code) {
                ++empty;
                continue;
            }
            // A run is written before the next piece or at the rank's end.
            if (empty) s += char('0' + empty), empty = 0;
            const bool markedPawn = (code & KIND_MASK) == KIND_PAWN && code != WHITE_PAWN && code != BLACK_PAWN;
            s += markedPawn ? ' ' : char(LetterByPieceCode[code]);
        }
        if (empty) s += char('0' + empty);
        if (rank) s += '/';
    }
    return s;
}

std::string FenBoardOf(const TChessboard& board) { return FenBoardText(board.m_aBoard); }
