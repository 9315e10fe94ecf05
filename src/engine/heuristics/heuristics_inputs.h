#pragma once
// Values the heuristics texts and the parameter word read beside the board
// and its search context: fields of the problem record, which lies above
// this library. Every qualifier of a heuristic lives in the search context,
// so that it reaches the parameter word (and the register keys).
#include <cstdint>

struct THeuristicsInputs {
    // --- fields of TChessProblem
    uint8_t m_byKeyLineFile = 255;       // 0..7 = a..h; 255 none
    uint16_t m_shKeyDiagonal = 0xFFFF;   // low byte first square, high byte second; 64+ none
    bool m_bSafeMode = false;
    // alias m_bSolvingFromCurrentPosition
    bool m_bSearchFromCurrentPosition = false;
};
