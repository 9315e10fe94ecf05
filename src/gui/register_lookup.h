#pragma once
// The window's lookups in the registers for a shown position: the bounds the
// problem's temporary register stores, the global register's mate length,
// and the black bishop that stands in for the removed one of one-colour play
// while a position is looked up.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/mate/temporary_register_link.h"

// The registers' one-colour marker (see TOneColourMarker).
using TOneColourBishopMarker = TOneColourMarker;

// The main table's bounds of the position in its problem's temporary
// register (MovesMate, MovesNoMate); false when nothing is stored.
bool ReadTemporaryRegisterBounds(const TChessboard& position, uint16_t* mate, uint16_t* noMate);

// LookUpGlobalRegisterMate: 2k - 1 for a mate in k, 0 no mate, 0xFFFF when
// no register answers; the register is released at once.
uint16_t LookUpGlobalRegisterMate(TChessboard& board);
