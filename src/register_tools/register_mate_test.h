#pragma once
// The generator's mate test: one position of the type being generated is
// decided for one level from what the registers hold already. It looks one
// move ahead (two for en passant); the depth lies in the levels, which the
// generator runs in increasing order.
//
// Levels count half-moves: at an odd level a White is to move and mates
// within a half-moves (a mate in a / 2 + 1 moves); at an even level Black is
// to move and is mated when every reply leads to a White mate within a - 1.
// The position's m_shPliesLeft has a's parity; successors are built in its
// context's ply stack (which must hold two slots below it, four with en
// passant).
//
// Same-type successors are read from the marks earlier levels left in the
// register being generated; a capture, a promotion or an en-passant capture
// leads to another type, whose complete register comes from the cache (and
// is released at once). The register can hold no en-passant right, so en
// passant is tried here.
//
// A value a register does not know (0xFFFF) never proves a mate.
// Errors are thrown as std::string (a missing register, a level that the
// position cannot hold).
#include <cstdint>
#include <set>

#include "engine/predicates/chessboard.h"

class TGlobalRegister;

// How the register being generated holds its marks: the 2-bit status map
// (bit 0 White mates, bit 1 Black is lost), one byte per index in a plain
// array (bits 0-6 White's length, 0x7F undecided; bit 7 Black is lost) or
// the same bytes in a packed buffer (which takes no writes).
enum class TGenerationMarks : uint8_t { StatusMap, Packed, Plain };

// The twelve members: side to move, index scheme, marks. `index` is the
// position's index in `reg` (the main loop's decoded index).
template <bool White, bool Pawns, TGenerationMarks K>
bool FindMateByGlobalRegister(TChessboard& board, TGlobalRegister& reg, int16_t a, uint64_t index);

// Black to move after a change of material: every reply is looked up in the
// register of its own type. `a` is the position's half-moves left.
template <bool Pawns>
bool FindMateByGlobalRegisterAfterCapture(TChessboard& board, int16_t a);
// The variant by the men on the board (pawns of either side or none).
bool FindMateByGlobalRegisterAfterCapture(TChessboard& board, int16_t a);

// The index of the position after a quiet move of the man on `from`, by the
// index weights of `reg`, or UINT64_MAX when no shortcut applies (a man of a
// repeated letter, a king move that needs folding, a board not folded).
// `before` is the position before the move; `index` its index.
uint64_t ShortcutSuccessorIndex(const TGlobalRegister& reg, const TChessboard& before, uint64_t index,
                                const TMove& move);

// Custom types (men on fixed squares never move; a fixed man is taken only
// on a capturable square). n counts White's moves; the position has 2n - 1
// half-moves left. Every position after a Black reply is looked up in the
// register of its own type: `own` (the custom register being generated,
// read directly) while the reply keeps its men, else the cache's.
bool FindMateByGlobalRegister(TChessboard& board, int16_t n, const std::set<uint8_t>& fixedSquares,
                              const std::set<uint8_t>& capturableSquares, const TGlobalRegister* own = nullptr);
// Its Black half: Black to move after White's move, 2n - 2 half-moves left.
bool FindMateByGlobalRegisterBlackHalf(TChessboard& board, int16_t n, const std::set<uint8_t>& fixedSquares,
                                       const std::set<uint8_t>& capturableSquares,
                                       const TGlobalRegister* own = nullptr);
