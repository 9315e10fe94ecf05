#pragma once
// The short letter-case code put into the names of files built from
// case-sensitive texts, so that names differing only in case stay apart on
// file systems that ignore case. Files on disk carry names made with it: the
// output is reproduced bit for bit.
#include <cstdint>
#include <string>

// `bitCount` bits of `data` (bit k is bit k % 8 of byte k / 8), five per
// character '0'-'9', 'a'-'v'. A group starting at bit 4 of a byte takes only
// that byte's four high bits (the next byte's bit 0 is in no group), as the
// stored names have it. At most 1275 bits.
std::string ToAlphanum5(const uint8_t* data, int16_t bitCount);
// One bit per letter of the text (1 upper case), as ToAlphanum5; empty
// without letters.
std::string LetterCaseToAlphanum5(const std::string& text);
