#pragma once
// Problems from FEN text and key sets as texts, for the solve tests and the
// benchmarks that share their cases (no test framework needed).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "problems/chess_problem.h"
#include "problems/position_text.h"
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

}  // namespace solve_test
