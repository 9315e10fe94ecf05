#pragma once
// The move record TMove, move sets and sorting, and the make-move results.

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>

#include "board/squares.h"

struct TMove {
    uint8_t m_byFrom;
    uint8_t m_byTo;
    // Low five bits: promotion kind (4, 8, 12, 16; 0 none). High bits are
    // flags of list owners: 0x20 deferral mark on Black moves, 0x40/0x80
    // root-list flags, 0x80 on a White move clears no board flag 0x4.
    uint8_t m_byPromotion;
    int8_t m_chScore;  // sort key; 127 = dropped; make-moves write 1 (e.p.) or 0

    uint8_t PromotionKind() const { return m_byPromotion & KIND_MASK; }
    bool IsPass() const { return m_byFrom == m_byTo; }

    // Writes at most six characters and the terminator into buffer[7].
    // pieceCode: the moving piece (only its kind is used); capture: whether
    // the move takes something (e.p. included).
    void Format(char* buffer, uint8_t pieceCode, bool capture) const;
    std::string ToText(uint8_t pieceCode, bool capture) const;

    // Reads "e2-e4", "e4:d5", "Ng1-f3", "e7:d8N", "0-0", "0-0-0".
    // white selects the castling squares. Throws ChessException
    // ("Empty string", "Improper string length", "Improper full description
    // of move"), or the std::string of FigureLetterToCode for a bad final
    // letter. Squares off the board are refused as an improper description.
    void ParseFullDescription(const char* text, bool white);

    static bool IsSameMove(const TMove& a, const TMove& b) {
        return a.m_byFrom == b.m_byFrom && a.m_byTo == b.m_byTo &&
               ((a.m_byPromotion ^ b.m_byPromotion) & KIND_MASK) == 0;
    }

    // The four bytes as one little-endian 32-bit value (callbacks, keys).
    uint32_t AsUInt32() const {
        return uint32_t(m_byFrom) | (uint32_t(m_byTo) << 8) | (uint32_t(m_byPromotion) << 16) |
               (uint32_t(uint8_t(m_chScore)) << 24);
    }
    static TMove FromUInt32(uint32_t v) {
        return TMove{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), int8_t(uint8_t(v >> 24))};
    }
};
static_assert(sizeof(TMove) == 4);
static_assert(std::is_trivially_copyable_v<TMove>);

// Moves (as TMove::AsUInt32) ordered by from-square, to-square, promotion
// kind; the score byte does not tell two moves apart.
struct TIndicatedMoveOrder {
    bool operator()(uint32_t a, uint32_t b) const {
        const TMove x = TMove::FromUInt32(a), y = TMove::FromUInt32(b);
        if (x.m_byFrom != y.m_byFrom) return x.m_byFrom < y.m_byFrom;
        if (x.m_byTo != y.m_byTo) return x.m_byTo < y.m_byTo;
        return x.PromotionKind() < y.PromotionKind();
    }
};
using TIndicatedMoveSet = std::set<uint32_t, TIndicatedMoveOrder>;

// qsort-style comparators over TMove arrays (ascending score).
int CompareMoveScoresUnsigned(const void* a, const void* b);
int CompareMoveScoresSigned(const void* a, const void* b);
// Sorts moves ascending by the signed key, in place and without allocating
// (insertion sort: equal keys keep their order, so runs are reproducible).
void SortMovesBySignedScore(TMove* moves, unsigned count);
// The same by the key read unsigned (255, the refused mark, goes last).
void SortMovesByUnsignedScore(TMove* moves, unsigned count);

// The 4 bytes of the move followed by one byte, written to `destination`
// (5 bytes); returns it.
uint8_t* PackMoveAndByte(uint8_t* destination, const TMove* move, const uint8_t* byte);

// Check state / attacker result: 255 (-1 as the signed field) none, 0..63
// the single attacker, 64 two or more.
constexpr uint8_t NO_ATTACKER = 0xFF;

// Make-move results (Black's are read as a signed byte).
constexpr uint8_t MOVE_REFUSED = 0;
constexpr uint8_t MOVE_MADE = 1;
constexpr uint8_t MOVE_MADE_BLACK_ESCAPES = 255;
