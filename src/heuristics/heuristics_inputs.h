#pragma once
// Values the heuristics texts and the parameter word read beside the board
// and its search context: fields of the problem record (which lies above
// this library) and qualifiers the search context does not hold yet.
#include <cstdint>

struct THeuristicsInputs {
    // --- fields of TChessProblem
    uint8_t m_byKeyLineFile = 255;       // 0..7 = a..h; 255 none
    uint16_t m_shKeyDiagonal = 0xFFFF;   // low byte first square, high byte second; 64+ none
    bool m_bSafeMode = false;
    // alias m_bSolvingFromCurrentPosition
    bool m_bSearchFromCurrentPosition = false;

    // --- qualifiers that the search context lacks so far
    // TODO(TSearchContext m_chSeaSnakeCount, m_byExtEdgeC, m_bySaveQueenRookMode,
    // m_ZugzwangTriangle queen and black rook squares): passed in here until
    // the heuristics that set them give the context these fields.
    int8_t m_chSeaSnakeCount = 0;
    uint8_t m_byExtEdgeC = 0;
    uint8_t m_bySaveQueenRookMode = 0;
    uint8_t m_byZugzwangTriangleQueenSquare = 0xFF;
    uint8_t m_byZugzwangTriangleRookSquare = 0xFF;
};
