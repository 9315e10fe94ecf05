#pragma once
// TCaptureExchange: a small static exchange on one square. The user fills
// the first list with the squares of the side that captures first and the
// second with those of the side that recaptures (entries + 64 mark a pinned
// piece, + 128 a piece standing behind the entry before it; neither is
// chosen). Values come from the board the record points to.
#include <cstdint>

struct TCaptureExchange {
    const uint8_t* m_pBoard;
    uint8_t m_aFirst[35];
    uint8_t m_byFirstCount;
    uint8_t m_aSecond[35];
    uint8_t m_bySecondCount;

    // Value of the cheapest usable recapturer, removed from the second list;
    // 0 when there is none or it is the king and the first side still has a
    // piece to take it with.
    uint8_t TakeCheapestSecond();
    // What the first side nets by starting the exchange on a square holding
    // a piece worth `gain`, never below 0.
    uint8_t Evaluate(uint8_t gain);
};
