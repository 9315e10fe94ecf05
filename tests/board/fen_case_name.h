#pragma once
// Test names of the FEN-parameterised suites: the index and the board part
// of the FEN with every non-alphanumeric character written as '_'.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

template <class Case>
std::string FenCaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.fen; *p && *p != ' '; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return std::to_string(info.index) + "_" + name;
}
