#include "search/global_register_link.h"

uint16_t GlobalRegisterMateDepth(TChessboard&) {
    // TODO(FindGlobalRegisterForSearch): stand-in until the global register
    // lands: nothing known.
    return 0xFFFF;
}

bool HasGlobalRegisterForSearch(TChessboard&) {
    // TODO(FindGlobalRegisterForSearch): stand-in until the global register
    // lands: none at hand.
    return false;
}
