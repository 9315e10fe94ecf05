// Whether Black still has a usable move: the test the squeeze and threat
// filters ask before they count a quiet white move as leaving Black nothing.
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/legal_moves.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/usable_black_moves.h"

using namespace core::detail;

namespace {

// Black to move on `b`. `anyLegal`: the position came from a white pass out
// of check, where White's answers mean nothing and any legal move counts.
bool HasUsableBlackMove(TChessboard& b, bool anyLegal) {
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalBlackMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (!child) return false;
        TMove move = moves[i];
        const uint8_t made = MakeBlackMove(*child, move, true);
        if (made == MOVE_REFUSED) continue;
        if (anyLegal || IsEscape(made)) return true;
        if (child->m_shPliesLeft > 0 && IsMateInOne(*child)) continue;
        if (CanSideToMoveWinLastMovedPiece(*child)) continue;
        if (TestBlackQueenOnVacatedDiagonal(*child)) continue;
        return true;
    }
    return false;
}

}  // namespace

bool HasLegalBlackMove(TChessboard& b) {
    if (!b.IsWhiteToMove()) {
        const bool afterPassInCheck = b.m_pParent && b.m_LastMove.m_byFrom == b.m_LastMove.m_byTo &&
                                      b.m_LastMove.m_byTo == b.WhiteKingSquare() && b.m_pParent->m_chWhiteChecker >= 0;
        return HasUsableBlackMove(b, afterPassInCheck);
    }
    TChessboard* pass = PrepareChild(b);
    if (!pass || !MakeNullMove(*pass)) return false;
    return HasUsableBlackMove(*pass, b.m_chWhiteChecker >= 0);
}
