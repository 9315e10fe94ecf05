// White's moves handed out one piece at a time, Black's move list in the
// order the short searches build it, and White's captures onto one square.
#include "core/chess_exception.h"
#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"

using namespace core::detail;

bool TChessboard::GenerateNextWhitePieceMoves(TMove* moves, uint8_t& count, uint8_t& cursor) const {
    if (m_chWhiteChecker >= 0) {
        count = static_cast<uint8_t>(count + GenerateWhiteCheckEvasions(moves));
        return false;
    }
    for (int s = cursor; s < 64; ++s) {
        if (!(m_aBoard[s] & COLOUR_WHITE)) continue;
        const uint8_t n = GenerateWhitePieceMoves(static_cast<uint8_t>(s), moves);
        if (n) {
            count = n;
            cursor = static_cast<uint8_t>(s + 1);
            return true;
        }
    }
    return false;
}

uint8_t TChessboard::GenerateBlackMoveList(TMove* moves) const {
    if (m_chBlackChecker >= 0) return GenerateBlackCheckEvasions(moves);
    unsigned n = 0;
    for (int s = 0; s < 64; ++s)
        if (m_aBoard[s] & COLOUR_BLACK) n += GenerateBlackPieceMoves(static_cast<uint8_t>(s), moves + n);
    if (m_byOneColorPlay & 3) {
        const uint8_t k = BlackKingSquare();
        // The pass; its score byte is the list owner's.
        moves[n].m_byFrom = k;
        moves[n].m_byTo = k;
        moves[n].m_byPromotion = 0;
        ++n;
    }
    return static_cast<uint8_t>(n);
}

uint8_t TChessboard::GenerateWhiteMoveList(TMove* moves) const {
    if (m_chWhiteChecker >= 0) return GenerateWhiteCheckEvasions(moves);
    unsigned n = 0;
    for (int s = 0; s < 64; ++s) {
        if (!(m_aBoard[s] & COLOUR_WHITE)) continue;
        // Room for one more piece's moves in a list of 256 (see kTooManyMovesText).
        if (n + 32 > 256) throw ChessException(kTooManyMovesText);
        n += GenerateWhitePieceMoves(static_cast<uint8_t>(s), moves + n);
    }
    return static_cast<uint8_t>(n);
}

uint8_t TChessboard::GenerateLegalBlackMoves(TMove* moves) {
    return FilterLegalBlackMoves(moves, GenerateBlackMoveList(moves));
}

bool TChessboard::CanBlackPieceOnSquareMoveLegally(uint8_t file, uint8_t rank) {
    TMove moves[64];
    const uint8_t n = GenerateBlackPieceMoves(SquareOf(file, rank), moves);
    return FilterLegalBlackMoves(moves, n) > 0;
}

uint8_t TChessboard::GenerateWhiteCapturesOnSquare(TMove* moves, uint8_t square) const {
    uint8_t n = 0;
    auto add = [&](int from, uint8_t promotion) {
        moves[n++] = TMove{static_cast<uint8_t>(from), square, promotion, 0};
    };
    uint8_t entries[40];
    const uint8_t count = ListWhitePiecesCapturingOnSquareWithKing(FileOf(square), RankOf(square), entries);
    for (int i = 0; i < count; ++i) {
        const int from = entries[i];
        if (m_aBoard[from] == WHITE_PAWN && square >= 56) {
            for (const uint8_t kind : {KIND_QUEEN, KIND_KNIGHT, KIND_ROOK, KIND_BISHOP}) add(from, kind);
        } else {
            add(from, 0);
        }
    }
    return n;
}

uint8_t TChessboard::GenerateWhiteCapturesOnSquareTracked(TMove* moves, uint8_t square) const {
    // The capturer scan reads White's knights from the tracked squares
    // while they are valid, so one body serves both names.
    return GenerateWhiteCapturesOnSquare(moves, square);
}
