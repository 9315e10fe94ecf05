#pragma once
// Which positions of a text file (a list kept elsewhere) the open collection
// lacks: every FEN board part found in the text is looked up among the
// start positions; the lines with a missing one are collected for the file
// beside the input ("<input>.FENNotFound.txt").
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "problems/problem_collection.h"

// Length of the FEN board part that starts at `pos` (8 ranks of 8 squares,
// "/" between them, one K and one k, ended by the end of the text, a blank,
// a tab or a line feed), 0 when there is none.
size_t FenBoardPartLength(std::string_view text, size_t pos);

struct TFenListResult {
    uint64_t m_nFound = 0;                 // board parts found
    std::vector<std::string> m_vMissing;   // lines to write, as read (once per missing position)
    bool m_bExceptionCaught = false;       // the scan stopped there; the rest holds what it had found
};

// Scans `text` line by line (lines longer than 2,047 characters in pieces),
// asking `isPresent` for each board part found. An exception ends the scan
// with what it has found so far.
TFenListResult ScanFenList(std::string_view text, const std::function<bool(std::string_view)>& isPresent);

// ScanFenList over the start positions of `collection`.
TFenListResult CheckFenList(std::string_view text, const TProblemCollection& collection);

std::string FenListOutputPath(const std::string& inputPath);
