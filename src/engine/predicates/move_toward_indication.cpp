// The white move that leads toward a position the user indicated: only when
// the indication is near (at most one piece of each side still off its
// square, no figure the position lacks), the first move in the order toward
// it that reaches it or forces it within a few half-moves.
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/heuristics/indicated_position.h"
#include "engine/predicates/move_toward_indication.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

constexpr int kMoveRoom = 256;

}  // namespace

bool FindWhiteMoveTowardIndicatedPosition(TChessboard& board, const uint8_t* indicated, const TSmallSquareList& pawns,
                                          TIndicatedMoveSet& moves) {
    TSmallSquareList white{}, black{};
    if (ListDisplacedWhitePieces(board, indicated, pawns, white) || ListDisplacedBlackPieces(board, indicated, pawns, black))
        return false;
    if (white.m_byCount >= 2 || black.m_byCount >= 2) return false;

    TMove list[kMoveRoom];
    const uint8_t n = GenerateWhiteMoveList(board, list);
    OrderMovesTowardPosition(board, list, n, indicated, pawns);

    // The first move after which `reached` holds on the position it leads to.
    auto firstMove = [&](auto&& reached) -> int {
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* child = PrepareChild(board);
            if (!child) return -1;
            TMove m = list[i];
            if (!MakeWhiteMove(*child, m)) continue;
            if (reached(*child)) return i;
        }
        return -1;
    };
    auto forcedWithin = [&](uint16_t plies) {
        return [&, plies](TChessboard& after) {
            return CanReachIndicatedPosition(after, plies, indicated, pawns, false, true);
        };
    };
    int chosen;
    if (white.m_byCount || black.m_byCount) {
        chosen = firstMove([&](TChessboard& after) {
            return MatchesIndicatedPosition(after, indicated, pawns) || forcedWithin(2)(after);
        });
        if (chosen < 0) chosen = firstMove(forcedWithin(4));
    } else {
        chosen = firstMove(forcedWithin(4));
    }
    if (chosen < 0) return false;
    const TMove& m = list[chosen];
    moves.insert(TMove{m.m_byFrom, m.m_byTo, m.m_byPromotion, 0}.AsUInt32());
    return true;
}
