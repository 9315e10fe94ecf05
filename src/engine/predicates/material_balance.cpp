// A small exhaustive search over a few half-moves: can Black win material up
// to a threshold against every White answer, once White's immediate
// counter-threats and a White mate in one are allowed for? The reply
// ordering searches first the replies that can.
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/material_balance.h"
#include "engine/predicates/material_probes.h"
#include "engine/run/search_context.h"
#include "engine/predicates/white_immediate_gains.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

namespace {

constexpr int kMoveRoom = 256;

int Value(uint8_t code) { return PieceValueByKind[code & KIND_MASK]; }

// The largest gain of a white pawn of the seventh rank promoting next move.
int WhitePromotionThreat(TChessboard& b) {
    int best = 0;
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const uint8_t f = uint8_t(s & 7);
        int d = 0;
        uint8_t flag = 0, gain = 0;
        for (const int side : {-1, 1}) {
            const int t = s + 8 + side;
            if ((side < 0 && f == 0) || (side > 0 && f == 7) || !(b.m_aBoard[t] & COLOUR_BLACK)) continue;
            EvaluateWhitePromotionMove(b, &flag, &gain, f, 6, uint8_t(f + side), 7);
            if (flag) d = std::max(d, gain + Value(b.m_aBoard[t]));
        }
        if (b.m_aBoard[s + 8] == NO_PIECE && d < 8) {
            EvaluateWhitePromotionMove(b, &flag, &gain, f, 6, f, 7);
            if (flag) d = std::max<int>(d, gain);
        }
        best = std::max(best, d);
    }
    return best;
}

}  // namespace

uint8_t SearchMaterialBalance(TChessboard& board, uint8_t halfMoves, int16_t threshold, int16_t balance, TMove* out) {
    TMove moves[kMoveRoom];
    if ((halfMoves & 1) == 0) {
        // White to move: Black must succeed against every White move.
        const uint8_t n = GenerateWhiteMoveList(board, moves);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* child = PrepareChild(board);
            if (!child) return 0;  // no room: nothing proven for Black
            TMove move = moves[i];
            if (!MakeWhiteMove(*child, move)) continue;
            int gain = Value(board.m_aBoard[move.m_byTo]);
            if (move.PromotionKind()) gain += Value(move.PromotionKind()) - 1;
            if (SearchMaterialBalance(*child, uint8_t(halfMoves - 1), threshold, int16_t(balance - gain), nullptr) == 0)
                return 0;
        }
        return 1;
    }
    const uint8_t n = GenerateBlackMoveList(board, moves);
    bool made = false;
    uint8_t successes = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(board);
        if (!child) return 0;
        const TMove reply = moves[i];
        TMove played = reply;
        const uint8_t result = MakeBlackMove(*child, played, false);
        if (result == MOVE_REFUSED) continue;
        made = true;
        if (static_cast<int8_t>(result) < 0) {
            if (out) out[0] = reply;
            return 1;
        }
        int gain = Value(board.m_aBoard[reply.m_byTo]);
        // A black promotion counts its piece less 2 (White's counts less 1).
        if (reply.PromotionKind()) gain += Value(reply.PromotionKind()) - 2;
        bool success = false;
        if (balance + gain >= threshold) {
            const int counter =
                std::max(WhitePromotionThreat(*child), int(GetWhiteImmediateCaptureValue(*child)));
            success = balance + gain - counter >= threshold && !IsMateInOneThorough(*child);
        }
        if (!success && halfMoves > 1)
            success =
                SearchMaterialBalance(*child, uint8_t(halfMoves - 1), threshold, int16_t(balance + gain), nullptr) != 0;
        if (!success) continue;
        if (!out) return 1;
        out[successes++] = reply;
    }
    if (!made) return board.m_chBlackChecker >= 0 ? 0 : 1;
    return successes;
}

bool IsBlackKingZoneOverwhelmed(TChessboard* position) {
    return CountWhiteFiguresReachingBlackKingZone(*position) > 2 &&
           !HasLegallyMobileBlackFigure(*position);
}

bool HasWhiteGainWithBlackKingZoneOverwhelmed(TChessboard& board) {
    if (board.m_shPliesLeft < 5 || !board.m_pSearchContext) return false;
    auto& test = board.m_pSearchContext->m_pfnPositionTest;
    const auto saved = test;
    test = &IsBlackKingZoneOverwhelmed;
    const bool gain = SearchWhiteMaterialGainWithTest(board, 3, 0) != 0;
    test = saved;
    return gain;
}
