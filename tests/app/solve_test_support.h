#pragma once
// Helpers of the solve-run and driver tests: problems from FEN text or from
// .cp text, and a fresh current directory per test (the regression log is
// written there).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "problems/chess_problem.h"
#include "problems/position_text.h"
#include "problems/problem_file.h"
#include "problems/solving_driver.h"

namespace solve_test {

// A direct-mate problem in `moves` from a FEN (White to move).
inline std::unique_ptr<TChessProblem> ProblemFromFen(const std::string& fen, uint16_t moves, uint32_t id = 1) {
    auto problem = std::make_unique<TChessProblem>();
    problem->m_nId = id;
    problem->SetDirectMateLength(moves);
    TChessboard board(false);
    TFenRecord record;
    ReadFENOrThrow(&board, fen, record);
    const uint8_t denied = record.m_bCastlingGiven
                               ? static_cast<uint8_t>(PositionalCastlingRights(record.m_aBoard) & ~record.m_byCastling)
                               : uint8_t(0);
    problem->SetStartPosition(board, denied, record.m_byEnPassant);
    return problem;
}

// The moves' texts on `board`, sorted and joined by ", "; "no solution" for
// none. Key sets compare as these texts, whatever order they were found in.
inline std::string SortedMoveTexts(const TChessboard& board, const std::vector<TMove>& moves) {
    std::set<std::string> texts;
    for (const TMove& m : moves) texts.insert(FormatMoveListText(board, {m}));
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
    return out.empty() ? "no solution" : out;
}

// SolveProblem as the console runs it, without a regression log: the keys
// as moves of the start board.
inline std::vector<TMove> SolveForKeys(TChessProblem& problem, bool& timeLimitHit) {
    TMoveList keys;
    uint64_t elapsed = 0, promptMs = 0;
    TDbRecord rec;
    SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
    return keys.m_vMoves;
}

inline TProblemCollection CollectionFromText(const std::string& text) {
    TProblemCollection collection;
    for (const auto& e : ReadProblemFileText(text, collection)) ADD_FAILURE() << e.Text();
    return collection;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the test in a new empty folder as the current directory.
class InTempDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-solve-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        std::filesystem::current_path(m_folder);
    }
    void TearDown() override {
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::filesystem::path m_previous, m_folder;
};

// The long search of the stop and time-limit tests: an open middle game
// without a mate in 5, whose search runs for minutes.
inline const char* const LongSearchFen = "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1";
inline constexpr uint16_t LongSearchMoves = 5;

}  // namespace solve_test
