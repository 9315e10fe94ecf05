/*
 * Derives a short code from the upper and lower case pattern of a text: LetterCaseToAlphanum5
 * packs one bit per letter and ToAlphanum5 turns the bits into characters, lowest bit first.
 */
#include "board/letter_case_code.h"

#include <cctype>
#include <vector>

std::string ToAlphanum5(const uint8_t* data, int16_t bitCount) {
    std::string text;
    for (int i = 0; 5 * i < bitCount && i < 255; ++i) {
        const int o = 5 * i, p = o / 8, s = o % 8;
        unsigned v;
        // A group from bit 5 on spans two bytes: at s = 6, two bits come from this byte and three
        // from the next, shifted left by 2.
        if (s <= 4)
            v = (data[p] >> s) & 0x1F;
        else
            v = (data[p] >> s) + ((data[p + 1] & (15u >> (7 - s))) << (8 - s));
        if (v >= 32) throw std::string("Error in ToAlphanum5");
        text += static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10);
    }
    return text;
}

std::string LetterCaseToAlphanum5(const std::string& text) {
    std::vector<uint8_t> bits;
    int16_t count = 0;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalpha(u)) continue;
        if (count >= 1275) break;
        if (count % 8 == 0) bits.push_back(0);
        if (std::isupper(u)) bits[count / 8] = static_cast<uint8_t>(bits[count / 8] | (1u << (count % 8)));
        ++count;
    }
    if (count == 0) return {};
    bits.push_back(0);  // the s > 4 groups read one byte ahead
    return ToAlphanum5(bits.data(), count);
}
