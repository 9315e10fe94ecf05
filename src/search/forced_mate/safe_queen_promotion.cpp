/*
 * Decides whether White can force mate or a queen promotion that Black cannot answer by taking the
 * queen. A node succeeds at once on either; otherwise one White move must succeed against every
 * legal black reply, searched a level deeper. The entry points only set the starting level, so
 * Level1 looks up to four White moves ahead and Level4 one.
 */
#include "search/forced_mate/safe_queen_promotion.h"

#include "core/geometry.h"
#include "core/search_context.h"
#include "search/mate_search.h"
#include "search/move_lists.h"

using namespace node_support;

namespace {

constexpr int kLastLevel = 4;

// The queen just promoted on `to` (position c, Black to move) cannot be
// taken at once.
bool IsNewQueenSafe(TChessboard& c, uint8_t to) {
    const uint8_t k = c.BlackKingSquare(), f = FileOf(to), r = RankOf(to);
    const bool nextToKing = KingDistance(k, to) <= 1;
    // When another piece gives check, taking the new queen with a non-king piece would not end
    // that check, so only the king matters below.
    if (c.m_chBlackChecker < 0 || c.m_chBlackChecker == int8_t(to)) {
        uint8_t capturer = NO_SQUARE;
        return (!nextToKing || c.IsSquareAttackedByWhite(f, r)) && !c.FindBlackNonKingPieceCapturingOnSquare(f, r, &capturer);
    }
    if (!nextToKing) return true;
    // The king would block a line through its own square: with a rook on e1, king on e7 and queen
    // on e8, the rook guards e8 only once the king is lifted. It must be put back before
    // returning.
    c.m_aBoard[k] = NO_PIECE;
    const bool covered = c.IsSquareAttackedByWhiteScan(f, r);
    c.m_aBoard[k] = BLACK_KING;
    return covered;
}

template <int Level>
bool FindMateOrSafeQueenPromotionT(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;
    if (IsMateInOne(b)) return true;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        TMove move = moves[i];
        if (!c->MakeWhiteMove(move)) continue;
        if (moves[i].PromotionKind() == KIND_QUEEN && IsNewQueenSafe(*c, moves[i].m_byTo)) return true;
        if constexpr (Level < kLastLevel) {
            if (b.m_shPliesLeft < 2) continue;
            TMove replies[NODE_MOVE_LIST_SIZE];
            const uint8_t m = GenerateBlackReplies(*c, replies);
            bool played = false, refuted = false;
            for (uint8_t j = 0; j < m && !refuted; ++j) {
                TChessboard* g = PrepareChild(*c);
                if (g == nullptr) return false;
                const uint8_t made = g->MakeBlackMove(replies[j], false);
                if (made == MOVE_REFUSED) continue;
                played = true;
                refuted = made != MOVE_MADE || !FindMateOrSafeQueenPromotionT<Level + 1>(*g);
            }
            // With no legal reply, only a check makes this a win; otherwise it is stalemate.
            if (!refuted && (played || c->m_chBlackChecker >= 0)) return true;
        }
    }
    return false;
}

}  // namespace

bool FindMateOrSafeQueenPromotionLevel1(TChessboard& board) { return FindMateOrSafeQueenPromotionT<1>(board); }
bool FindMateOrSafeQueenPromotionLevel2(TChessboard& board) { return FindMateOrSafeQueenPromotionT<2>(board); }
bool FindMateOrSafeQueenPromotionLevel3(TChessboard& board) { return FindMateOrSafeQueenPromotionT<3>(board); }
bool FindMateOrSafeQueenPromotionLevel4(TChessboard& board) { return FindMateOrSafeQueenPromotionT<4>(board); }
