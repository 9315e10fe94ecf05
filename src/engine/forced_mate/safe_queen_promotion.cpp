/*
 * Searches White's moves to a bounded depth for a mate or a new queen that survives Black's next
 * move. One template body calls itself through Black's replies, raising the level each time. The
 * four exported functions only choose the starting level, so starting at 4 gives the shallowest
 * search.
 */
#include "engine/forced_mate/safe_queen_promotion.h"

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/forced_mate/trial_moves.h"

using namespace forced_mate;

namespace {

constexpr int kLastLevel = 4;

// The queen just promoted on `to` (position c, Black to move) cannot be
// taken at once.
bool IsNewQueenSafe(TChessboard& c, uint8_t to) {
    const uint8_t k = c.BlackKingSquare(), f = FileOf(to), r = RankOf(to);
    const bool nextToKing = KingDistance(k, to) <= 1;
    if (c.m_chBlackChecker < 0 || c.m_chBlackChecker == int8_t(to)) {
        uint8_t capturer = NO_SQUARE;
        return (!nextToKing || c.IsSquareAttackedByWhite(f, r)) && !c.FindBlackNonKingPieceCapturingOnSquare(f, r, &capturer);
    }
    // Another piece gives the check, so taking the queen with a non-king piece would not end it.
    // Only the king's capture matters, tested with the king lifted so that it cannot shield the
    // square.
    return !nextToKing || IsCoveredByWhiteWithBlackKingLifted(c, to);
}

template <int Level>
bool FindMateOrSafeQueenPromotionT(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;
    if (IsMateInOne(b)) return true;
    bool won = false;
    PlayEachWhiteMove(b, [&](const TMove& move, TChessboard& c, uint8_t) {
        won = move.PromotionKind() == KIND_QUEEN && IsNewQueenSafe(c, move.m_byTo);
        if constexpr (Level < kLastLevel) {
            // From 5 half-moves left at level 1, level 2 starts with 3 and level 3 with 1, where
            // replies are no longer tried.
            if (!won && b.m_shPliesLeft >= 2) {
                bool played = false;
                const bool held = PlayEachBlackReply(
                    c,
                    [](const TMove&, TChessboard& g, uint8_t made) {
                        return made == MOVE_MADE && FindMateOrSafeQueenPromotionT<Level + 1>(g);
                    },
                    &played);
                won = held && (played || c.m_chBlackChecker >= 0);
            }
        }
        // Stopping on success matters because `won` is overwritten for each move.
        return !won;
    });
    return won;
}

}  // namespace

bool FindMateOrSafeQueenPromotionLevel1(TChessboard& board) { return FindMateOrSafeQueenPromotionT<1>(board); }
bool FindMateOrSafeQueenPromotionLevel2(TChessboard& board) { return FindMateOrSafeQueenPromotionT<2>(board); }
bool FindMateOrSafeQueenPromotionLevel3(TChessboard& board) { return FindMateOrSafeQueenPromotionT<3>(board); }
bool FindMateOrSafeQueenPromotionLevel4(TChessboard& board) { return FindMateOrSafeQueenPromotionT<4>(board); }
