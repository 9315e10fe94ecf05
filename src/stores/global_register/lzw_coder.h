#pragma once
// The LZW coder of the random-access packed buffers: each block is coded on
// its own with variable-width codes written least significant bit first (as
// in GIF), without clear or end codes. The dictionary restarts from an
// initial form at every block, grows to a quarter of the block size, and its
// code width is always the bit count of the number of entries.
//
// Two initial forms: the plain one (every single symbol: bytes, or the
// 16-bit values 0..1023) and a seeded one that also holds the pairs
// [v, fill] for v = 1..20 and runs of the fill symbol (255 or 0xFFFF) up to
// 128 long, in which register data with long "not generated" runs packs well.
//
// A dictionary belongs to one decode slot and one thread at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace RandomAccessLZWBuffer {

template <typename T>
struct TLZWDictionary {
    // An entry is its length, its code and its symbols, stored one after
    // another: a byte length and a two-byte code for byte symbols, one unit
    // each for 16-bit symbols.
    static constexpr uint32_t kHeaderUnits = sizeof(T) == 1 ? 3 : 2;

    TLZWDictionary(uint32_t maxCodes, uint32_t storageUnits);

    uint32_t count = 0;         // entries; the code the next entry gets
    std::vector<uint32_t> offsets;  // string order (encoder) or code order (decoder)
    std::vector<T> storage;
    uint32_t used = 0;          // storage units in use
    uint32_t width = 0;         // code width in bits
    uint32_t threshold = 1;     // count at which the width grows

    uint32_t Length(uint32_t offset) const { return storage[offset]; }
    uint32_t Code(uint32_t offset) const;
    const T* Symbols(uint32_t offset) const { return storage.data() + offset + kHeaderUnits; }

    // Whether the string is an entry, and its place in string order (or the
    // place it would take). The search starts at place `low`.
    bool Find(const T* string, uint32_t length, uint32_t& place, uint32_t low = 0) const;
    // Adds the string with code `count` if the growth rule allows (room for
    // codes and storage; byte strings at most 255 long); its offset goes to
    // `place`, shifting the later ones (pass count to append). Then the width
    // rule. False when nothing was added.
    bool Add(const T* string, uint32_t length, uint32_t place);
    // Copies the used part of `initial`.
    void ResetFrom(const TLZWDictionary& initial);

    uint32_t maxCodes;
    uint32_t storageUnits;
};

// Builds into an empty dictionary.
template <typename T>
void BuildPlainDictionary(TLZWDictionary<T>& d, uint32_t lastSymbol);
template <typename T>
void BuildSeededDictionary(TLZWDictionary<T>& d, T fill);

// The encoder's dictionary: every entry is an earlier entry and one more
// symbol (the initial ones too), so the longest entry at a position is found
// by stepping from entry to entry through a table of (entry, next symbol) ->
// entry, which gives the stream that searching the strings would. Only the
// growth rule's bookkeeping (count, width, storage used) is kept besides.
template <typename T>
class TLZWEncoder {
public:
    explicit TLZWEncoder(const TLZWDictionary<T>& initial);

    // Codes n symbols into `out` (which must be zeroed: codes are ORed in).
    // Returns the stream length in bytes, 0 when `room` bytes are too few or
    // a symbol is no single entry of the initial dictionary. The dictionary
    // restarts from the initial one.
    size_t EncodeBlock(uint8_t* out, size_t room, const T* symbols, uint32_t n);

    uint32_t Count() const { return m_nCount; }  // entries after the last block
    uint32_t Width() const { return m_nWidth; }

private:
    uint32_t Child(uint32_t entry, T symbol) const;
    void AddChild(uint32_t entry, T symbol, uint32_t code);

    const TLZWDictionary<T>& m_initial;
    std::vector<int32_t> m_vSingle;      // symbol -> code of its one-symbol entry, -1 none
    std::vector<uint64_t> m_vSlotKey;    // (entry << 16 | symbol) + 1; 0 empty
    std::vector<uint32_t> m_vSlotCode;
    std::vector<uint32_t> m_vSlotStamp;  // kPermanent: an initial entry; else the block that added it
    std::vector<uint16_t> m_vLength;     // entry length by code
    uint32_t m_nStamp = 0;
    uint32_t m_nCount = 0, m_nWidth = 0, m_nThreshold = 1, m_nUsed = 0;
};

template <typename T>
size_t EncodeBlock(uint8_t* out, size_t room, const T* symbols, uint32_t n, TLZWEncoder<T>& encoder) {
    return encoder.EncodeBlock(out, room, symbols, n);
}

// Decodes from a stream of `streamBytes` bytes into block[0..blockElements)
// until at least `target` symbols are produced. Returns the symbols produced;
// fewer than `target` means a corrupt or short stream (decoding stops there
// without reading or writing out of bounds).
template <typename T>
uint32_t DecodeBlock(uint32_t target, const uint8_t* stream, size_t streamBytes, T* block, uint32_t blockElements,
                     TLZWDictionary<T>& work, const TLZWDictionary<T>& initial);

}  // namespace RandomAccessLZWBuffer
