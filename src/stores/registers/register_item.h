#pragma once
// The key of every register (the 64 squares of a position), its hash and
// order, and the fixed-size records the registers store under it.
#include <algorithm>
#include <cstdint>
#include <cstring>

// The 64 squares of a position, a1 = 0 ... h8 = 63, one piece byte each.
// Side to move, castling, en passant, heuristics and counts are not part of
// the key: a register that needs them keeps them beside it.
struct TChessboardRegisterItem {
    uint8_t m_aBoard[64];

    // Word k is rank k+1 read little-endian. Records of 68 bytes are not
    // 8-aligned, so the words are read with memcpy.
    int64_t GetWord(int k) const {
        int64_t w;
        std::memcpy(&w, m_aBoard + 8 * k, 8);
        return w;
    }

    // Sum of byte_i * (i+1)^2; at most 144 * 89,440, so it never wraps.
    // No mixing: the bucket counts use only the low bits.
    static uint32_t GetHash(const uint8_t* squares) {
        uint32_t h = 0;
        for (uint32_t i = 0; i < 64; ++i) h += uint32_t(squares[i]) * (i + 1) * (i + 1);
        return h;
    }
    uint32_t GetHash() const { return GetHash(m_aBoard); }

    // The first differing word decides, compared as signed 64-bit integers
    // (so a black piece on the top byte of a rank makes that word negative).
    static bool IsLess(const TChessboardRegisterItem& a, const TChessboardRegisterItem& b) {
        for (int k = 0; k < 8; ++k) {
            const int64_t wa = a.GetWord(k), wb = b.GetWord(k);
            if (wa != wb) return wa < wb;
        }
        return false;
    }
    static bool IsEqual(const TChessboardRegisterItem& a, const TChessboardRegisterItem& b) {
        return std::memcmp(a.m_aBoard, b.m_aBoard, 64) == 0;
    }
    static TChessboardRegisterItem FromSquares(const uint8_t* squares) {
        TChessboardRegisterItem k;
        std::memcpy(k.m_aBoard, squares, 64);
        return k;
    }
    friend bool operator==(const TChessboardRegisterItem& a, const TChessboardRegisterItem& b) {
        return IsEqual(a, b);
    }
};
static_assert(sizeof(TChessboardRegisterItem) == 64);

// Order object for sorted containers keyed by position.
struct TChessboardRegisterItemLess {
    bool operator()(const TChessboardRegisterItem& a, const TChessboardRegisterItem& b) const {
        return TChessboardRegisterItem::IsLess(a, b);
    }
};

// Record of the temporary register and of its file. Bounds are half-move
// counts: a mate found with k left holds for every larger count, a no-mate
// proven for k holds for every smaller one; 0 means none. When both are set,
// MovesNoMate < MovesMate (kept by the stores).
#pragma pack(push, 1)
struct TTemporaryRegisterEntry {
    TChessboardRegisterItem m_Key;
    uint16_t MovesMate;
    uint16_t MovesNoMate;

    // The two bounds as one word: low half MovesMate, high half MovesNoMate.
    uint32_t GetValues() const { return uint32_t(MovesMate) | (uint32_t(MovesNoMate) << 16); }
    void SetValues(uint32_t v) {
        MovesMate = uint16_t(v);
        MovesNoMate = uint16_t(v >> 16);
    }
    static uint32_t MateValues(uint16_t n) { return n; }
    static uint32_t NoMateValues(uint16_t n) { return uint32_t(n) << 16; }
};
#pragma pack(pop)
static_assert(sizeof(TTemporaryRegisterEntry) == 68);

// Items of a .tmpReg file, little-endian: a section header is the u32
// 0xFFFFFFFF and the u64 key of the register its records belong to; a record
// is the two u16 bounds followed by the 64 squares (the opposite order to the
// record in memory).
constexpr size_t kRegisterFileHeaderBytes = 12;
constexpr size_t kRegisterFileRecordBytes = 68;
inline void EncodeRegisterFileHeader(uint8_t* out, uint64_t key) {
    for (int i = 0; i < 4; ++i) out[i] = 0xFF;
    for (int i = 0; i < 8; ++i) out[4 + i] = uint8_t(key >> (8 * i));
}
inline void EncodeRegisterFileRecord(uint8_t* out, uint16_t first, uint16_t second, const uint8_t* squares) {
    out[0] = uint8_t(first);
    out[1] = uint8_t(first >> 8);
    out[2] = uint8_t(second);
    out[3] = uint8_t(second >> 8);
    std::memcpy(out + 4, squares, 64);
}

// Lower bound / find in an array sorted by IsLess on the keys.
inline const TTemporaryRegisterEntry* RegisterLowerBound(const TTemporaryRegisterEntry* first, const TTemporaryRegisterEntry* last,
                                                         const TChessboardRegisterItem& key) {
    return std::lower_bound(first, last, key, [](const TTemporaryRegisterEntry& e, const TChessboardRegisterItem& k) {
        return TChessboardRegisterItem::IsLess(e.m_Key, k);
    });
}
// First record whose key is greater than the searched key.
inline const TTemporaryRegisterEntry* RegisterUpperBound(const TTemporaryRegisterEntry* first, const TTemporaryRegisterEntry* last,
                                                         const TChessboardRegisterItem& key) {
    return std::upper_bound(first, last, key, [](const TChessboardRegisterItem& k, const TTemporaryRegisterEntry& e) {
        return TChessboardRegisterItem::IsLess(k, e.m_Key);
    });
}
inline const TTemporaryRegisterEntry* RegisterFind(const TTemporaryRegisterEntry* first, const TTemporaryRegisterEntry* last,
                                                   const TChessboardRegisterItem& key) {
    const TTemporaryRegisterEntry* p = RegisterLowerBound(first, last, key);
    if (p != last && !TChessboardRegisterItem::IsLess(key, p->m_Key)) return p;
    return last;
}

// Value of the solved-problems database.
template <class T>
struct TSubproblemRegisterInfo {
    uint16_t moves = 0;
    uint16_t tag = 991;
    uint32_t heuristics = 0;
    T result{};
};
