#include "search/global_register_link.h"

#include "global_register/register_cache.h"

namespace {

// The register holds what White to move mates in the plain game: a position
// whose squares do not tell everything (castling, en passant, one-colour
// play) or with Black to move has no entry there.
bool IsRegisterPosition(const TChessboard& board) {
    return board.IsWhiteToMove() && board.HasNoCastlingOrEnPassantRights();
}

// A register whose entries are a generation's working marks holds no mate
// lengths yet.
bool HoldsMateLengths(const TGlobalRegister& reg) { return !reg.m_bStatusMap && !reg.m_bGenerating; }

uint16_t MateDepth(TChessboard& board, TGlobalRegister* (*find)(TChessboard&)) {
    if (!IsRegisterPosition(board)) return kNoRegisterAnswer;
    TGlobalRegisterAccessGuard guard(find(board));
    TGlobalRegister* reg = guard.Get();
    if (!reg || !HoldsMateLengths(*reg)) return kNoRegisterAnswer;
    try {
        return reg->IsMateByIndex(board);
    } catch (...) {
        return kNoRegisterAnswer;  // an unreadable entry proves nothing
    }
}

}  // namespace

uint16_t GlobalRegisterMateDepth(TChessboard& board) { return MateDepth(board, FindGlobalRegisterForSearch); }
uint16_t GlobalRegisterMateDepthLoading(TChessboard& board) { return MateDepth(board, FindGlobalRegister); }

bool HasGlobalRegisterForSearch(TChessboard& board) {
    if (!IsRegisterPosition(board)) return false;
    TGlobalRegisterAccessGuard guard(FindGlobalRegisterForSearch(board));
    return guard.Get() && HoldsMateLengths(*guard.Get());
}
