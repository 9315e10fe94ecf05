/*
 * Packs blocks of byte or 16-bit symbols into variable-width LZW codes and unpacks them again. A
 * Build function fills an initial dictionary, from which both sides restart at every block.
 * TLZWEncoder turns it into a hash table of (entry, next symbol) steps, while DecodeBlock rebuilds
 * the strings in a working TLZWDictionary. No dictionary travels with the stream, so the growth
 * rule in Add and its copy in EncodeBlock must stay the same, or the two sides number entries and
 * choose code widths differently.
 */
#include "stores/global_register/lzw_coder.h"

#include <algorithm>
#include <cstring>

namespace RandomAccessLZWBuffer {

namespace {

// String order: bytes as unsigned values; 16-bit symbols by the sign of
// their difference taken as a signed 16-bit value (0xFFFF sorts first).
template <typename T>
int CompareSymbols(T a, T b) {
    if constexpr (sizeof(T) == 1) {
        return int(a) - int(b);
    } else {
        // The cast wraps the difference to 16 bits: 0xFFFF against 0 gives -1 and against 1023
        // gives -1024, so runs of 0xFFFF come before the values 0..1023.
        return int(int16_t(uint16_t(a - b)));
    }
}

template <typename T>
int CompareStrings(const T* a, uint32_t la, const T* b, uint32_t lb) {
    const uint32_t n = std::min(la, lb);
    for (uint32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return CompareSymbols(a[i], b[i]);
    return la < lb ? -1 : la > lb ? 1 : 0;
}

// Writes `width` bits of `code` at bit `p`, least significant first.
void PutBits(uint8_t* out, uint64_t p, uint32_t code, uint32_t width) {
    while (width > 0) {
        const uint32_t shift = uint32_t(p & 7);
        const uint32_t take = std::min(width, 8 - shift);
        // Bits are ORed in, so the target bits must be zero beforehand. A 9-bit code at p = 4 puts
        // its low 4 bits in the top of byte 0 and the other 5 in the bottom of byte 1.
        out[p >> 3] |= uint8_t((code & ((1u << take) - 1)) << shift);
        code >>= take;
        width -= take;
        p += take;
    }
}

uint32_t GetBits(const uint8_t* in, uint64_t p, uint32_t width) {
    uint32_t code = 0, done = 0;
    while (done < width) {
        const uint32_t shift = uint32_t(p & 7);
        const uint32_t take = std::min(width - done, 8 - shift);
        code |= uint32_t((in[p >> 3] >> shift) & ((1u << take) - 1)) << done;
        done += take;
        p += take;
    }
    return code;
}

}  // namespace

template <typename T>
TLZWDictionary<T>::TLZWDictionary(uint32_t maxCodesIn, uint32_t storageUnitsIn)
    : offsets(maxCodesIn), storage(storageUnitsIn), maxCodes(maxCodesIn), storageUnits(storageUnitsIn) {}

template <typename T>
uint32_t TLZWDictionary<T>::Code(uint32_t offset) const {
    if constexpr (sizeof(T) == 1) {
        return uint32_t(storage[offset + 1]) | (uint32_t(storage[offset + 2]) << 8);
    } else {
        return storage[offset + 1];
    }
}

// Binary search over `offsets`, so it needs them in string order. The initial dictionaries have
// that order; one that DecodeBlock has appended to does not.
template <typename T>
bool TLZWDictionary<T>::Find(const T* string, uint32_t length, uint32_t& place, uint32_t low) const {
    uint32_t lo = low, hi = count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const uint32_t o = offsets[mid];
        const int c = CompareStrings(Symbols(o), Length(o), string, length);
        if (c == 0) {
            place = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    place = lo;
    return false;
}

template <typename T>
bool TLZWDictionary<T>::Add(const T* string, uint32_t length, uint32_t place) {
    if (count >= maxCodes || count >= offsets.size()) return false;
    // Header and string together must leave at least one storage unit unused. EncodeBlock tests
    // the same limits with its own counters.
    if (uint64_t(used) + length >= uint64_t(storageUnits) - kHeaderUnits) return false;
    if (sizeof(T) == 1 && length > 255) return false;
    const uint32_t o = used;
    storage[o] = T(length);
    if constexpr (sizeof(T) == 1) {
        storage[o + 1] = T(count & 0xFF);
        storage[o + 2] = T(count >> 8);
    } else {
        storage[o + 1] = T(count);
    }
    // The string may lie in the storage itself (the decoder's previous entry);
    // it lies below `used`, so a forward copy is safe.
    std::memmove(storage.data() + o + kHeaderUnits, string, length * sizeof(T));
    used += kHeaderUnits + length;
    if (place < count) std::memmove(&offsets[place + 1], &offsets[place], (count - place) * sizeof(uint32_t));
    offsets[place] = o;
    ++count;
    // Keeps width at the bit count of `count`: the first entry gives width 1, the second 2, the
    // fourth 3, and 256 entries give width 9 with threshold 512.
    if (count == threshold) {
        ++width;
        threshold = 1u << width;
    }
    return true;
}

// The limits maxCodes and storageUnits are not copied, so this dictionary must be created with the
// same ones as `initial`. Whatever lies past `count` and `used` is stale until Add overwrites it.
template <typename T>
void TLZWDictionary<T>::ResetFrom(const TLZWDictionary& initial) {
    count = initial.count;
    std::copy(initial.offsets.begin(), initial.offsets.begin() + initial.count, offsets.begin());
    std::copy(initial.storage.begin(), initial.storage.begin() + initial.used, storage.begin());
    used = initial.used;
    width = initial.width;
    threshold = initial.threshold;
}

template <typename T>
void BuildPlainDictionary(TLZWDictionary<T>& d, uint32_t lastSymbol) {
    for (uint32_t v = 0; v <= lastSymbol; ++v) {
        const T s = T(v);
        d.Add(&s, 1, d.count);
    }
}

template <typename T>
void BuildSeededDictionary(TLZWDictionary<T>& d, T fill) {
    // Appended in string order, so that every entry's code is its place.
    std::vector<T> run(128, fill);
    const uint32_t last = sizeof(T) == 1 ? 255 : 1023;
    // The fill 0xFFFF sorts first, so its runs take codes 0..127 and the value 0 gets code 128.
    // For bytes the fill 255 sorts last, so its runs follow the singles.
    if constexpr (sizeof(T) != 1) {
        for (uint32_t L = 1; L <= 128; ++L) d.Add(run.data(), L, d.count);
    }
    for (uint32_t v = 0; v <= last; ++v) {
        const T single[2] = {T(v), fill};
        d.Add(single, 1, d.count);
        if (v >= 1 && v <= 20) d.Add(single, 2, d.count);
    }
    // Length 1 is already in as the single 255, so the runs start at 2. The byte dictionary ends
    // with 256 + 20 + 127 = 403 entries.
    if constexpr (sizeof(T) == 1) {
        for (uint32_t L = 2; L <= 128; ++L) d.Add(run.data(), L, d.count);
    }
}

namespace {
constexpr uint32_t kPermanent = 0xFFFFFFFF;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr size_t kSlots = 1 << 14;  // more than twice the entries a block can have
uint64_t SlotKey(uint32_t entry, uint32_t symbol) { return ((uint64_t(entry) << 16) | symbol) + 1; }
size_t SlotOf(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 50) & (kSlots - 1); }
}  // namespace

// Keeps a reference to `initial`, which must be filled beforehand, outlive the encoder and stay
// unchanged.
template <typename T>
TLZWEncoder<T>::TLZWEncoder(const TLZWDictionary<T>& initial)
    : m_initial(initial),
      m_vSingle(sizeof(T) == 1 ? 256 : 65536, -1),
      m_vSlotKey(kSlots, 0),
      m_vSlotCode(kSlots, 0),
      m_vSlotStamp(kSlots, 0),
      m_vLength(initial.maxCodes + 1, 0) {
    // Codes by entry; the longer initial entries hang under their prefix.
    for (uint32_t place = 0; place < initial.count; ++place) {
        const uint32_t o = initial.offsets[place];
        const uint32_t length = initial.Length(o), code = initial.Code(o);
        if (code < m_vLength.size()) m_vLength[code] = uint16_t(length);
        if (length == 1) m_vSingle[initial.Symbols(o)[0]] = int32_t(code);
    }
    // The initial entries go in under stamp 1 and are made permanent below. No block entry exists
    // yet, so their probe chains run through initial entries alone and stay whole when a later
    // stamp frees the rest.
    m_nStamp = 1;
    for (uint32_t place = 0; place < initial.count; ++place) {
        const uint32_t o = initial.offsets[place];
        const uint32_t length = initial.Length(o);
        if (length < 2) continue;
        uint32_t prefixPlace;
        if (initial.Find(initial.Symbols(o), length - 1, prefixPlace))
            AddChild(initial.Code(initial.offsets[prefixPlace]), initial.Symbols(o)[length - 1], initial.Code(o));
    }
    // The initial entries stay through every block.
    for (size_t i = 0; i < kSlots; ++i)
        if (m_vSlotKey[i] != 0 && m_vSlotStamp[i] == 1) m_vSlotStamp[i] = kPermanent;
}

// Linear probing that ends at a slot neither permanent nor of this block. Such a slot counts as
// empty although its old key may still be there, so the stamp is checked before the key. AddChild
// follows the same path and does not look for duplicates.
template <typename T>
uint32_t TLZWEncoder<T>::Child(uint32_t entry, T symbol) const {
    const uint64_t key = SlotKey(entry, symbol);
    for (size_t i = SlotOf(key);; i = (i + 1) & (kSlots - 1)) {
        const uint32_t stamp = m_vSlotStamp[i];
        if (stamp != kPermanent && stamp != m_nStamp) return kNoEntry;
        if (m_vSlotKey[i] == key) return m_vSlotCode[i];
    }
}

template <typename T>
void TLZWEncoder<T>::AddChild(uint32_t entry, T symbol, uint32_t code) {
    const uint64_t key = SlotKey(entry, symbol);
    for (size_t i = SlotOf(key);; i = (i + 1) & (kSlots - 1)) {
        const uint32_t stamp = m_vSlotStamp[i];
        if (stamp == kPermanent || stamp == m_nStamp) continue;
        m_vSlotKey[i] = key;
        m_vSlotCode[i] = code;
        m_vSlotStamp[i] = m_nStamp;
        return;
    }
}

template <typename T>
size_t TLZWEncoder<T>::EncodeBlock(uint8_t* out, size_t room, const T* symbols, uint32_t n) {
    // A new stamp frees every entry the previous block added.
    if (++m_nStamp == kPermanent) {
        // The stamp has reached the value reserved for initial entries. Old block stamps are
        // cleared to 0, so that restarting at 1 cannot revive them.
        for (size_t i = 0; i < kSlots; ++i)
            if (m_vSlotStamp[i] != kPermanent) m_vSlotStamp[i] = 0;
        m_nStamp = 1;
    }
    m_nCount = m_initial.count;
    m_nWidth = m_initial.width;
    m_nThreshold = m_initial.threshold;
    m_nUsed = m_initial.used;
    constexpr uint32_t H = TLZWDictionary<T>::kHeaderUnits;
    const uint64_t limit = std::min<uint64_t>(uint64_t(room) * 8, 0xFFFFFFFEull);
    uint64_t p = 0;
    auto emit = [&](uint32_t code) {
        if (p + m_nWidth > limit) return false;
        PutBits(out, p, code, m_nWidth);
        p += m_nWidth;
        return true;
    };
    // An empty block still yields one code, because a return of 0 means failure.
    if (n == 0) return emit(m_initial.Code(m_initial.offsets[0])) ? size_t((p + 7) / 8) : 0;
    int32_t first = m_vSingle[symbols[0]];
    if (first < 0) return 0;
    uint32_t match = uint32_t(first), length = 1;
    for (uint32_t i = 1; i < n; ++i) {
        const T c = symbols[i];
        const uint32_t next = Child(match, c);
        if (next != kNoEntry) {
            match = next;
            ++length;
            continue;
        }
        // With the plain byte dictionary, the symbols 65 65 65 65 emit 65 and add 256 = [65, 65],
        // then emit 256 and add 257, then emit 65 after the loop. Three 9-bit codes are 27 bits,
        // returned as 4 bytes.
        if (!emit(match)) return 0;
        // The match and the next symbol become an entry, as the growth rule allows.
        const uint32_t L = length + 1;
        if (m_nCount < m_initial.maxCodes && uint64_t(m_nUsed) + L < uint64_t(m_initial.storageUnits) - H &&
            !(sizeof(T) == 1 && L > 255)) {
            AddChild(match, c, m_nCount);
            m_vLength[m_nCount] = uint16_t(L);
            m_nUsed += H + L;
            ++m_nCount;
            if (m_nCount == m_nThreshold) {
                ++m_nWidth;
                m_nThreshold = 1u << m_nWidth;
            }
        }
        first = m_vSingle[c];
        if (first < 0) return 0;
        match = uint32_t(first);
        length = 1;
    }
    if (!emit(match)) return 0;
    return size_t((p + 7) / 8);
}

template <typename T>
uint32_t DecodeBlock(uint32_t target, const uint8_t* stream, size_t streamBytes, T* block, uint32_t blockElements,
                     TLZWDictionary<T>& d, const TLZWDictionary<T>& initial) {
    d.ResetFrom(initial);
    const uint64_t bits = uint64_t(streamBytes) * 8;
    uint64_t p = 0;
    uint32_t produced = 0;
    bool havePrevious = false;
    uint32_t previous = 0;  // storage offset of the previous entry
    target = std::min(target, blockElements);
    while (produced < target) {
        uint32_t w = d.width;
        // The encoder adds an entry right after emitting a code; the decoder needs the next code
        // to complete that entry and lags by one. With count 511 and threshold 512 the encoder
        // already holds 512 entries, so the next code has 10 bits.
        if (havePrevious && d.count + 1 == d.threshold) w = d.width + 1;
        if (w == 0 || w > 16 || p + w > bits) break;
        const uint32_t c = GetBits(stream, p, w);
        p += w;
        if (!havePrevious) {
            if (c >= d.count) break;
        } else {
            // A code equal to count names the entry about to be added. Its last symbol is then the
            // first symbol of the previous string: codes 65, 256 give [65], then [65, 65].
            if (c > d.count) break;
            const uint32_t prevLength = d.Length(previous);
            // The new entry: the previous string and one more symbol.
            T extra = c < d.count ? d.Symbols(d.offsets[c])[0] : d.Symbols(previous)[0];
            const uint32_t added = d.count;
            bool ok = false;
            if (prevLength < 4096) {
                T string[4097];
                std::memcpy(string, d.Symbols(previous), prevLength * sizeof(T));
                string[prevLength] = extra;
                // Appended at count, so offsets[c] is the entry of code c without a search. Once
                // the dictionary is full a refusal is normal, and the existing codes remain
                // usable.
                ok = d.Add(string, prevLength + 1, d.count);
            }
            if (c == added && !ok) break;  // the code names an entry that cannot exist
        }
        const uint32_t o = d.offsets[c];
        const uint32_t len = d.Length(o);
        // An entry is copied whole, so `produced` can pass the target but not blockElements.
        if (len == 0 || uint64_t(produced) + len > blockElements) break;
        std::memcpy(block + produced, d.Symbols(o), len * sizeof(T));
        produced += len;
        previous = o;
        havePrevious = true;
    }
    return produced;
}

// The template bodies are defined here and not in the header, so other sources can link just these
// two instances.
#define QUORVEL_LZW_INSTANCES(T)                                                                                  \
    template struct TLZWDictionary<T>;                                                                            \
    template void BuildPlainDictionary<T>(TLZWDictionary<T>&, uint32_t);                                          \
    template void BuildSeededDictionary<T>(TLZWDictionary<T>&, T);                                                \
    template class TLZWEncoder<T>;                                                                                \
    template uint32_t DecodeBlock<T>(uint32_t, const uint8_t*, size_t, T*, uint32_t, TLZWDictionary<T>&,          \
                                     const TLZWDictionary<T>&);
QUORVEL_LZW_INSTANCES(uint8_t)
QUORVEL_LZW_INSTANCES(uint16_t)
#undef QUORVEL_LZW_INSTANCES

}  // namespace RandomAccessLZWBuffer
