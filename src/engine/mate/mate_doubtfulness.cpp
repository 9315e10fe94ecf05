#include "engine/mate/move_filters.h"

bool IsMateDoubtful(const TChessboard& position) {
    if (position.m_pParent == nullptr || position.m_pSearchContext == nullptr || position.IsWhiteToMove()) return false;
    // The filters may narrow the mask of the position they judge: a copy
    // keeps the shown position as it is.
    TChessboard copy = position;
    TChessboard parent = *position.m_pParent;
    copy.m_pParent = &parent;
    return FilterWhiteMove(parent, copy, true) != 0;
}
