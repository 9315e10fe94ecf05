#include "engine/mate/global_register_link.h"

#include "engine/mate/global_register_finders.h"

// The search asks the register store through the core's finders, which the
// store installs (and tests replace with a fake cache).

namespace {

// The register holds what White to move mates in the plain game: a position
// whose squares do not tell everything (castling, en passant, one-colour
// play) or with Black to move has no entry there.
bool IsRegisterPosition(const TChessboard& board) {
    return board.IsWhiteToMove() && board.HasNoCastlingOrEnPassantRights();
}

uint16_t MateDepth(TChessboard& board, bool loading) {
    if (!IsRegisterPosition(board)) return 0xFFFF;
    TGlobalRegisterUse use(loading ? core_registers::FindGlobalRegister(board)
                                   : core_registers::FindGlobalRegisterForSearch(board));
    if (!use) return 0xFFFF;
    // The store answers 0xFFFF for an entry not generated or unreadable and
    // for a register that holds a generation's working marks.
    return GlobalRegisterFinders()->IsMateByIndex(*use.get(), board);
}

}  // namespace

uint16_t GlobalRegisterMateDepth(TChessboard& board) { return MateDepth(board, false); }
uint16_t GlobalRegisterMateDepthLoading(TChessboard& board) { return MateDepth(board, true); }

bool HasGlobalRegisterForSearch(TChessboard& board) {
    if (!IsRegisterPosition(board)) return false;
    TGlobalRegisterUse use(core_registers::FindGlobalRegisterForSearch(board));
    return static_cast<bool>(use);
}
