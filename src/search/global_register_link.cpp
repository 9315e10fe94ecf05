#include "search/global_register_link.h"

#include "core/global_register_finders.h"

uint16_t GlobalRegisterMateDepth(TChessboard& board) {
    TGlobalRegisterUse reg(FindGlobalRegisterForSearch(board));
    if (!reg) return 0xFFFF;
    return GlobalRegisterFinders()->IsMateByIndex(*reg.get(), board);
}

bool HasGlobalRegisterForSearch(TChessboard& board) {
    TGlobalRegisterUse reg(FindGlobalRegisterForSearch(board));
    return static_cast<bool>(reg);
}
