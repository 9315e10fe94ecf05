// How many black pieces have a legal move in the position Black would face
// (White passes first when it is to move, even in check): all moves, or
// pawns by their captures only; counted, listed, or the first one found.
// Trials and the pass go to the next ply slots; the asking record is left
// as it was.
#include "core/chessboard.h"
#include "core/detail/probes.h"

using namespace core::detail;

namespace {

enum class TPawns : bool { CapturesOnly, AllMoves };
enum class TMen : bool { All, FiguresOnly };

// The black piece that checked before White's pass counts untested (it
// could take the white king): its square, or 255 (none in double check).
uint8_t ExemptCheckerSquare(const TChessboard& b) {
    const TChessboard* parent = b.m_pParent;
    if (!parent || b.m_LastMove.m_byFrom != b.m_LastMove.m_byTo) return NO_SQUARE;
    const int checker = parent->m_chWhiteChecker;
    return checker >= 0 && checker < 64 ? uint8_t(checker) : NO_SQUARE;
}

// A pawn's push (its file kept onto an empty square) is not a capture.
bool IsPawnPush(const TChessboard& b, const TMove& m) {
    return b.m_aBoard[m.m_byFrom] == BLACK_PAWN && !b.m_aBoard[m.m_byTo] && (m.m_byFrom & 7) == (m.m_byTo & 7);
}

// The count (StopAtFirst: 1 at the first mobile piece), squares appended to
// the list when given.
template <TPawns P, TMen M, bool StopAtFirst>
uint8_t MobileBlackT(TChessboard& b, TSmallSquareList* list) {
    if (b.IsWhiteToMove()) {
        TChessboard* pass = PlayWhitePass(b);
        return pass ? MobileBlackT<P, M, StopAtFirst>(*pass, list) : 0;
    }
    const uint8_t exempt = ExemptCheckerSquare(b);
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_BLACK) || (M == TMen::FiguresOnly && code == BLACK_PAWN)) continue;
        bool mobile = s == exempt;
        if (!mobile) {
            TMove moves[32];
            uint8_t n = b.GenerateBlackPieceMoves(uint8_t(s), moves);
            if (P == TPawns::CapturesOnly && code == BLACK_PAWN) {
                uint8_t kept = 0;
                for (int i = 0; i < n; ++i)
                    if (!IsPawnPush(b, moves[i])) moves[kept++] = moves[i];
                n = kept;
            }
            mobile = n && b.FilterLegalBlackMoves(moves, n) > 0;
        }
        if (!mobile) continue;
        if (StopAtFirst) return 1;
        ++count;
        if (list) list->AddUnique(uint8_t(s));
    }
    return count;
}

}  // namespace

uint8_t TChessboard::CountMobileBlackPieces(bool pawnPushes) {
    return pawnPushes ? MobileBlackT<TPawns::AllMoves, TMen::All, false>(*this, nullptr)
                      : MobileBlackT<TPawns::CapturesOnly, TMen::All, false>(*this, nullptr);
}

uint8_t TChessboard::CountMobileBlackPiecesWithoutPawnPushes() { return CountMobileBlackPieces(false); }

uint8_t TChessboard::ListMobileBlackPiecesWithoutPawnPushes(TSmallSquareList* list) {
    return MobileBlackT<TPawns::CapturesOnly, TMen::All, false>(*this, list);
}

uint8_t TChessboard::HasMobileBlackFigure() { return MobileBlackT<TPawns::AllMoves, TMen::FiguresOnly, true>(*this, nullptr); }

uint8_t TChessboard::HasMobileBlackPiece() { return MobileBlackT<TPawns::AllMoves, TMen::All, true>(*this, nullptr); }
