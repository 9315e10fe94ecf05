#pragma once
// The published problems of tests/data/published.tsv, a copy of the
// project's collection of 95 published orthodox #2-#6 problems (composer,
// source and complete key sets established by exhaustive search). Columns:
// id, fen, moves_n, keys (coordinate moves such as e2e4, e7e8q, e1g1 for
// 0-0; "-" when no first move forces mate), author, source, notes. The FEN's
// castling field grants a right wherever king and rook stand at home; its
// en-passant field is set only where retro analysis proves Black's double
// step.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"

namespace published {

struct PublishedProblem {
    std::string id, fen;
    int moves = 0;
    std::vector<TMove> keys;  // empty: no solution
};

inline void PrintTo(const PublishedProblem& p, std::ostream* os) { *os << p.id; }

inline std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// "e2e4", "e7e8q", "e1g1" (castling as the king's move) into a move.
inline bool ParseCoordinateMove(const std::string& text, TMove& move) {
    if (text.size() != 4 && text.size() != 5) return false;
    std::string full = text.substr(0, 2) + "-" + text.substr(2, 2);
    if (text.size() == 5) full += char(std::toupper(static_cast<unsigned char>(text[4])));
    try {
        move.ParseFullDescription(full.c_str(), true);
    } catch (...) {
        return false;
    }
    return true;
}

// The problems of the file, or none when it is missing or a row is not
// well formed (`error` tells which).
inline std::vector<PublishedProblem> ReadPublished(std::string* error = nullptr) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return std::vector<PublishedProblem>{};
    };
    const std::filesystem::path path = std::filesystem::path(QUORVEL_SOURCE_DIR) / "tests/data/published.tsv";
    std::ifstream in(path);
    if (!in) return fail("cannot read " + path.string());
    std::string line;
    std::getline(in, line);
    if (line.rfind("id\tfen\tmoves_n\tkeys\t", 0) != 0) return fail("unexpected header: " + line);
    std::vector<PublishedProblem> problems;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 7) return fail("not 7 columns: " + line);
        PublishedProblem p;
        p.id = f[0];
        p.fen = f[1];
        p.moves = std::atoi(f[2].c_str());
        if (p.moves < 2 || p.moves > 6) return fail(p.id + ": bad moves_n " + f[2]);
        if (f[3] != "-") {
            std::stringstream keys(f[3]);
            for (std::string k; keys >> k;) {
                TMove move{};
                if (!ParseCoordinateMove(k, move)) return fail(p.id + ": bad key " + k);
                p.keys.push_back(move);
            }
        }
        problems.push_back(p);
    }
    return problems;
}

}  // namespace published
