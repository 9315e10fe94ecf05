// The stored answers of sample_problems.cp against the brute-force oracle:
// each problem is a mate in exactly n and its answers are all its keys.
// The fast test takes #2 and #3, the slow one #4 to #7; the long mates (#8
// and more) take minutes by brute force and are run by hand with
// QUORVEL_SAMPLE_MAX_MOVES=99 (QUORVEL_SAMPLE_MIN_MOVES likewise).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "mate_oracle.h"
#include "problems/problem_file.h"

#ifndef QUORVEL_SAMPLE_MIN_MOVES
#define QUORVEL_SAMPLE_MIN_MOVES 2
#endif
#ifndef QUORVEL_SAMPLE_MAX_MOVES
#define QUORVEL_SAMPLE_MAX_MOVES 3
#endif
// The two executables need test names of their own.
#ifndef QUORVEL_SAMPLE_SUITE
#define QUORVEL_SAMPLE_SUITE SampleProblems
#endif

namespace {

std::string MoveSetText(const TChessboard& board, const std::vector<TMove>& moves) {
    std::set<std::string> texts;
    for (const TMove& m : moves) {
        const uint8_t piece = board.m_aBoard[m.m_byFrom];
        const bool capture = board.m_aBoard[m.m_byTo] != 0 ||
                             ((piece & KIND_MASK) == KIND_PAWN && (m.m_byFrom & 7) != (m.m_byTo & 7));
        texts.insert(m.ToText(piece, capture));
    }
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
    return out;
}

TEST(QUORVEL_SAMPLE_SUITE, StoredAnswersAreExactlyTheKeys) {
    // QUORVEL_SAMPLE_FILE checks another file (used when choosing problems).
    const char* other = std::getenv("QUORVEL_SAMPLE_FILE");
    TProblemCollection collection;
    const auto errors = LoadProblemFile(
        other ? std::filesystem::path(other) : std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp",
        collection);
    ASSERT_TRUE(errors.empty()) << errors[0].Text();
    const char* minText = std::getenv("QUORVEL_SAMPLE_MIN_MOVES");
    const char* maxText = std::getenv("QUORVEL_SAMPLE_MAX_MOVES");
    const int minMoves = minText ? std::atoi(minText) : QUORVEL_SAMPLE_MIN_MOVES;
    const int maxMoves = maxText ? std::atoi(maxText) : QUORVEL_SAMPLE_MAX_MOVES;
    int checked = 0;
    for (auto& [id, problem] : collection.m_mapProblems) {
        const int n = (problem.m_shPlies + 1) / 2;
        if (problem.m_byType != PROBLEM_DIRECT_MATE || n < minMoves || n > maxMoves)
            continue;
        SCOPED_TRACE("problem " + std::to_string(id));
        const TChessboard& start = *problem.GetRootBoard();
        // A board of our own with a search context, on the problem's line
        // (the parent records carry castling and en-passant history).
        TChessboard root(true);
        TSearchContext* context = root.m_pSearchContext;
        root = start;
        root.m_pSearchContext = context;
        root.m_pProblem = nullptr;
        TMateOracle oracle;
        const auto keys = oracle.KeyMoves(root, n);
        EXPECT_EQ(MoveSetText(start, keys), MoveSetText(start, problem.m_vAnswers));
        bool shorterMate = false;
        if (n > 1) {
            TMateOracle shorter;
            shorterMate = !shorter.KeyMoves(root, n - 1).empty();
            EXPECT_FALSE(shorterMate) << "mates in fewer moves";
        }
        if (std::getenv("QUORVEL_PRINT_KEYS"))
            std::printf("%u #%d: %s%s (%llu nodes)\n", id, n, MoveSetText(start, keys).c_str(),
                        shorterMate ? " SHORTER" : "", static_cast<unsigned long long>(oracle.Nodes()));
        root.FreeSearchContext();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
