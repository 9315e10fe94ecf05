/*
 * Walks a text line by line, tries to read a FEN board part at the start of each word, and asks a
 * callback whether the position is known. The parser only measures and validates, so the scanner
 * passes on the exact characters it matched. For a collection, the callback looks them up in an
 * index built once before the scan.
 */
#include "problems/fen_list_check.h"

#include <cctype>

#include "problems/collection_merge.h"

namespace {
constexpr size_t kLinePiece = 2047;  // what one read of a line takes
}

size_t FenBoardPartLength(std::string_view text, size_t pos) {
    size_t i = pos;
    int whiteKings = 0, blackKings = 0;
    for (int rank = 0; rank < 8; ++rank) {
        if (rank > 0) {
            if (i >= text.size() || text[i] != '/') return 0;
            ++i;
        }
        int squares = 0;
        while (i < text.size() && squares < 8) {
            const char c = text[i];
            // A digit may overshoot the rank: after 7 squares a 5 makes 12, which ends the loop
            // and fails the test for exactly 8.
            if (c >= '1' && c <= '8') squares += c - '0';
            else if (std::string_view("KQRBNPkqrbnp").find(c) != std::string_view::npos) {
                ++squares;
                whiteKings += c == 'K';
                blackKings += c == 'k';
            } else
                break;
            ++i;
        }
        if (squares != 8) return 0;
    }
    // A line end read in binary mode may keep its carriage return.
    if (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r') return 0;
    return whiteKings == 1 && blackKings == 1 ? i - pos : 0;
}

TFenListResult ScanFenList(std::string_view text, const std::function<bool(std::string_view)>& isPresent) {
    TFenListResult result;
    try {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            end = end == std::string_view::npos ? text.size() : end + 1;
            if (end - start > kLinePiece) end = start + kLinePiece;
            const std::string_view line = text.substr(start, end - start);
            start = end;
            size_t pos = 0;
            while (pos < line.size()) {
                if (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\n' || line[pos] == '\r') {
                    ++pos;
                    continue;
                }
                if (const size_t n = FenBoardPartLength(line, pos)) {
                    // Counted before the lookup, so a part whose lookup throws is still in the
                    // total.
                    ++result.m_nFound;
                    if (!isPresent(line.substr(pos, n))) result.m_vMissing.emplace_back(line);
                }
                // Passes the tried character and the letters, digits and slashes behind it, so no
                // match is attempted in the middle of a word.
                ++pos;
                while (pos < line.size() && (std::isalnum(static_cast<unsigned char>(line[pos])) || line[pos] == '/'))
                    ++pos;
            }
        }
    } catch (...) {
        result.m_bExceptionCaught = true;
    }
    return result;
}

TFenListResult CheckFenList(std::string_view text, const TProblemCollection& collection) {
    // The index must outlive the scan, because the lambda holds it by reference.
    const auto index = BuildCollectionFenIndex(collection);
    return ScanFenList(text, [&](std::string_view fen) { return index.count(std::string(fen)) != 0; });
}

std::string FenListOutputPath(const std::string& inputPath) { return inputPath + ".FENNotFound.txt"; }
