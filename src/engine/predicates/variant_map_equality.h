#pragma once
// Equality of two maps keyed by wide strings (the problem's variants by
// name): same size, keys equal as UTF-16 code units in key order (exact and
// case-sensitive), values equal by their IsEqual.
#include <cstdint>
#include <string>

namespace core::detail {

// The next UTF-16 code unit of `text` from position k (a code point above
// 0xFFFF gives its two surrogates, `low` holding the second); -1 at the end.
inline int64_t NextUtf16Unit(const std::wstring& text, size_t& k, int64_t& low) {
    if (low >= 0) {
        const int64_t unit = low;
        low = -1;
        return unit;
    }
    if (k == text.size()) return -1;
    const uint32_t c = static_cast<uint32_t>(text[k++]);
    if (c < 0x10000 || c > 0x10FFFF) return c;
    low = 0xDC00 + ((c - 0x10000) & 0x3FF);
    return 0xD800 + ((c - 0x10000) >> 10);
}

}  // namespace core::detail

// wchar_t is 32 bits here: a key read as surrogate pairs and the same key
// read as code points are the same UTF-16 text and compare equal.
inline bool AreUtf16CodeUnitsEqual(const std::wstring& a, const std::wstring& b) {
    size_t i = 0, j = 0;
    int64_t lowA = -1, lowB = -1;
    for (;;) {
        const int64_t x = core::detail::NextUtf16Unit(a, i, lowA), y = core::detail::NextUtf16Unit(b, j, lowB);
        if (x != y) return false;
        if (x < 0) return true;
    }
}

// Map: an ordered map from std::wstring to a type with bool IsEqual(const T&).
template <class Map>
bool AreWstringKeyedMapsEqual(const Map& a, const Map& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!AreUtf16CodeUnitsEqual(i->first, j->first) || !i->second.IsEqual(j->second)) return false;
    return true;
}
