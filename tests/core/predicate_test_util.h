#pragma once
// Helpers of the predicate tests: a check that a call left the record as it
// was, and squares by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/chessboard.h"
#include "test_boards.h"

// Runs fn() and fails when the record differs afterwards in any byte.
template <class Fn>
auto Unchanged(TChessboard& b, Fn&& fn, const std::string& what = "") {
    const TChessboard before = b;
    auto result = fn();
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << "the record changed: " << what;
    return result;
}

inline uint8_t F(const char* square) { return FileOf(Sq(square)); }
inline uint8_t R(const char* square) { return RankOf(Sq(square)); }
