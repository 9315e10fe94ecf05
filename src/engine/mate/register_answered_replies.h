#pragma once
// Are all black replies to a white first move answered without a search:
// by the temporary register, a short mate, or the global register of
// precalculated mates? Missing knowledge never refutes a reply (it stays
// undecided); only a stored no-mate or an escape does.

#include <cstdint>

#include "board/position.h"

// --- replies answered by stored knowledge ---
// Black to move after a white first move: 1 every reply is answered by
// the temporary register, a short mate or the global register within
// `bound` half-moves (0: m_shPliesLeft - 1); 255 some reply undecided;
// 0 some reply escapes or is refuted by stored knowledge (stalemate 0,
// mate 1).
uint8_t ClassifyBlackRepliesByRegisters(TChessboard& board, uint16_t bound);
