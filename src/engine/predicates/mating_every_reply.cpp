// A white move after which every black reply is met by a short mate: the
// test of the rook blockade in front of a black pawn.
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/mating_every_reply.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

// White (to move on `b`) mates within its half-moves left: mate in one,
// then mate in two, then the deeper plain search.
bool IsShortMate(TChessboard& b) {
    const uint16_t plies = b.m_shPliesLeft;
    if (plies == 1) return IsMateInOne(b);
    b.m_shPliesLeft = plies < 3 ? plies : 3;
    const bool inTwo = IsMateInTwo(b);
    b.m_shPliesLeft = plies;
    return inTwo || (plies > 3 && FindMatePlainDeep(b));
}

}  // namespace

bool FindWhiteMoveMatingEveryReply(TChessboard& board, TMove& out) {
    if (board.m_shPliesLeft < 1) return false;
    // Black's previous move: its take-back is left to the repetition rules,
    // and a return to its square only matters while some black piece can
    // still avoid a mate in one.
    const bool hasPrevious = board.m_pParent != nullptr && !board.m_LastMove.IsPass();
    const TMove previous = board.m_LastMove;
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(board, moves[i], result);
        if (after == nullptr) continue;
        if (after->m_shPliesLeft == 0) {
            // No half-move is left for a reply: the move itself must mate.
            TMove legal[kMoveRoom];
            if (after->m_chBlackChecker >= 0 && GenerateLegalBlackMoves(*after, legal) == 0) {
                out = moves[i];
                return true;
            }
            continue;
        }
        int mateFree = -1;  // counted once, when first needed
        TMove replies[kMoveRoom];
        const uint8_t k = GenerateBlackMoveList(*after, replies);
        bool refuted = false, made = false;
        for (uint8_t j = 0; j < k && !refuted; ++j) {
            const TMove& r = replies[j];
            if (hasPrevious && r.m_byTo == previous.m_byFrom) {
                if (r.m_byFrom == previous.m_byTo) continue;
                if (mateFree < 0) mateFree = CountBlackPiecesWithMateFreeMove(*after);
                if (mateFree == 0) continue;
            }
            TChessboard* next = PlayOnChild<Side::Black>(*after, r, result);
            if (next == nullptr) continue;
            if (IsEscape(result)) {
                refuted = true;
                break;
            }
            made = true;
            refuted = !IsShortMate(*next);
        }
        // No reply at all is a mate only when Black is in check, never a
        // stalemate.
        if (!refuted && (made || after->m_chBlackChecker >= 0)) {
            out = moves[i];
            return true;
        }
    }
    return false;
}
