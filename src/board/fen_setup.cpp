/*
 * Turns the leading fields of a FEN text into squares, a side and an en-passant square, and
 * rejects malformed text before the board is written. The side and en-passant square are only
 * returned; they are in the form SetSideToMove and SetUpEnPassantParent take, and the latter needs
 * the squares already placed.
 */
#include "board/fen_setup.h"

#include <string>

#include "board/chess_exception.h"

namespace {

[[noreturn]] void Improper() { throw ChessException("Improper FEN"); }

// Splits off the next blank-separated field.
std::string_view NextField(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Without a further blank the field runs to the end of the text; a used-up text gives an empty
    // field, which passes for a missing one.
    size_t end = text.find(' ');
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

}  // namespace

TFenSetup SetUpFromFenBoard(TChessboard& board, std::string_view fen) {
    std::string_view rest = fen;
    const std::string_view placement = NextField(rest);
    if (placement.empty()) Improper();
    uint8_t squares[64] = {};
    int rank = 7, file = 0;
    for (char ch : placement) {
        if (ch == '/') {
            // A rank must hold exactly eight files before the slash, and none may follow rank 1.
            if (file != 8 || rank == 0) Improper();
            --rank;
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            if (file > 8) Improper();
        } else {
            const uint8_t code = PieceCodeByLetter[static_cast<unsigned char>(ch)];
            if (code == 0 || file > 7) Improper();
            squares[rank * 8 + file] = code;
            ++file;
        }
    }
    if (rank != 0 || file != 8) Improper();

    TFenSetup result;
    const std::string_view side = NextField(rest);
    if (side == "b") result.m_bWhiteToMove = false;
    else if (!side.empty() && side != "w") Improper();
    NextField(rest);  // castling: follows from the pieces and the line
    const std::string_view ep = NextField(rest);
    if (!ep.empty() && ep != "-") {
        if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6')) Improper();
        // "e3" gives file 4 and rank 2, square 20.
        result.m_byEnPassantSquare = SquareOf(static_cast<unsigned>(ep[0] - 'a'), static_cast<unsigned>(ep[1] - '1'));
    }

    std::memcpy(board.m_aBoard, squares, sizeof squares);
    board.ValidatePosition(true);
    return result;
}

bool SetUpEnPassantParent(TChessboard& board, TChessboard& parent, uint8_t epSquare) {
    if (epSquare > 63) return false;
    const int rank = RankOf(epSquare);
    int pawnSquare, startSquare;
    uint8_t pawn;
    if (rank == 2) {  // White just double-stepped
        pawn = WHITE_PAWN;
        // For e3 (20) the pawn stands on e4 (28) and came from e2 (12).
        pawnSquare = epSquare + 8;
        startSquare = epSquare - 8;
    } else if (rank == 5) {
        pawn = BLACK_PAWN;
        pawnSquare = epSquare - 8;
        startSquare = epSquare + 8;
    } else {
        return false;
    }
    // Tested before the first write, so a refusal leaves both records as they were.
    if (board.m_aBoard[pawnSquare] != pawn || board.m_aBoard[epSquare] || board.m_aBoard[startSquare]) return false;
    parent = board;
    parent.m_aBoard[pawnSquare] = 0;
    parent.m_aBoard[startSquare] = pawn;
    parent.m_pParent = nullptr;
    // The board keeps a bare pointer, so `parent` must outlive its use as the board's parent.
    board.m_pParent = &parent;
    board.m_LastMove = TMove{static_cast<uint8_t>(startSquare), static_cast<uint8_t>(pawnSquare), 0, 0};
    return true;
}

void SetSideToMove(TChessboard& board, bool whiteToMove, uint16_t minPlies) {
    uint16_t plies = minPlies < 1 ? 1 : minPlies;
    if (((plies & 1) != 0) != whiteToMove) ++plies;
    // Taking off two keeps the parity: a minPlies of MAX_PLIES with the wrong parity ends at
    // MAX_PLIES - 1.
    if (plies > MAX_PLIES) plies = static_cast<uint16_t>(plies - 2);
    board.m_shPliesLeft = plies;
    board.m_shPliesTotal = plies;
}
