#pragma once
// The material code of a position: the global register's key for a position
// of at most five men besides the kings. Only the piece counts go into it,
// so it belongs with the position record.
#include <cstdint>

#include "board/position.h"

// 0 with more than five men besides the kings; otherwise, per man in the
// order WQ WR WB WN WP BQ BR BB BN BP, code * 16 + its kind value (WQ 1 ..
// BP 10), and the whole times 2 (material codes are even).
uint64_t GetMaterialCode(const TChessboard& board);
