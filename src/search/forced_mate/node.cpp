#include "search/forced_mate/node.h"

#include "core/search_context.h"

namespace ffm {

// TODO(FindForcedMate): stand-in until the node's body lands: a cell of the
// grid proves nothing, so a forced-mate pass finds only what its loop and
// the full mate search after a failed reply prove.
uint8_t NodeStandIn(TChessboard& board, uint16_t, const NodeSettings&) {
    board.m_pSearchContext->m_byHandOverState = 0;
    return 0;
}

// TODO(FindForcedMateLevel2Then3): stand-in until the node's body lands: the
// prelude of levels 7 to 9 proves nothing and the loop goes on.
template <int8_t V, bool Explicit>
uint8_t FindForcedMateLevel2Then3(TChessboard& board, uint16_t) {
    board.m_pSearchContext->m_byHandOverState = 0;
    return 0;
}

template uint8_t FindForcedMateLevel2Then3<1, false>(TChessboard&, uint16_t);
template uint8_t FindForcedMateLevel2Then3<1, true>(TChessboard&, uint16_t);
template uint8_t FindForcedMateLevel2Then3<0, false>(TChessboard&, uint16_t);
template uint8_t FindForcedMateLevel2Then3<0, true>(TChessboard&, uint16_t);
template uint8_t FindForcedMateLevel2Then3<-1, false>(TChessboard&, uint16_t);
template uint8_t FindForcedMateLevel2Then3<-1, true>(TChessboard&, uint16_t);

}  // namespace ffm
