#pragma once
// The window's lookups in the registers for a shown position: the bounds the
// problem's temporary register stores, the global register's mate length,
// and the black bishop that stands in for the removed one of one-colour play
// while a position is looked up.
#include <cstdint>

#include "core/chessboard.h"

// While it lives, a black bishop byte stands on the first empty square from
// b1 (one-colour mode 1) or a1 (mode 2) in steps of two, as the registers
// store such positions; nothing happens outside one-colour play.
class TOneColourBishopMarker {
public:
    explicit TOneColourBishopMarker(TChessboard& board);
    ~TOneColourBishopMarker();
    TOneColourBishopMarker(const TOneColourBishopMarker&) = delete;
    TOneColourBishopMarker& operator=(const TOneColourBishopMarker&) = delete;

private:
    TChessboard& m_board;
    uint8_t m_bySquare = NO_SQUARE;
};

// The main table's bounds of the position in its problem's temporary
// register (MovesMate, MovesNoMate); false when nothing is stored.
bool ReadTemporaryRegisterBounds(const TChessboard& position, uint16_t* mate, uint16_t* noMate);

// LookUpGlobalRegisterMate: 2k - 1 for a mate in k, 0 no mate, 0xFFFF when
// no register answers; the register is released at once.
uint16_t LookUpGlobalRegisterMate(TChessboard& board);
