// One row of the pruning test at a time on the sample problems (#2 and #3):
// a first pass with the row's heuristic finds only stored keys, and the
// pass without heuristics that follows finds exactly the stored keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "problems/problem_file.h"
#include "engine/mate/mate_search.h"
#include "engine/support/pruning_row_bits.h"
#include "engine/bookkeeping/make_move.h"

namespace {

std::string Text(const TMove& m) {
    std::string s{char('a' + (m.m_byFrom & 7)), char('1' + (m.m_byFrom >> 3)), char('a' + (m.m_byTo & 7)),
                  char('1' + (m.m_byTo >> 3))};
    if (m.PromotionKind() != 0) s += "?bnrq"[m.PromotionKind() == KIND_BISHOP  ? 1
                                           : m.PromotionKind() == KIND_KNIGHT ? 2
                                           : m.PromotionKind() == KIND_ROOK   ? 3
                                                                               : 4];
    return s;
}

// The keys a root loop over White's legal moves finds with the black node.
std::set<std::string> SearchedKeys(TChessboard& root) {
    TMove moves[MAX_MOVES];
    const uint8_t count = CollectLegalMoves(root, moves);
    std::set<std::string> keys;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(root);
        TMove move = moves[i];
        if (child == nullptr || MakeWhiteMove(*child, move) == MOVE_REFUSED) continue;
        if (FindMateBlackToMove(*child) == NODE_MATE) keys.insert(Text(moves[i]));
    }
    return keys;
}

TEST(PruningRowSampleKeys, NoSingleRowChangesTheKeysOfTheSampleFile) {
    TProblemCollection collection;
    const auto errors =
        LoadProblemFile(std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp", collection);
    ASSERT_TRUE(errors.empty()) << errors[0].Text();
    int checked = 0;
    for (auto& [id, problem] : collection.m_mapProblems) {
        const int n = (problem.m_shPlies + 1) / 2;
        if (problem.m_byType != PROBLEM_DIRECT_MATE || n < 2 || n > 3) continue;
        SCOPED_TRACE("problem " + std::to_string(id));
        std::set<std::string> stored;
        for (const TMove& m : problem.m_vAnswers) stored.insert(Text(m));
        for (const PruningForm form : kPruningForms)
        for (const PruningRowBit& row : kPruningRowBits) {
            if (!HasForm(row, form)) continue;
            const bool strict = form == PruningForm::Strict;
            SCOPED_TRACE(std::string(row.name) + FormName(form));
            // A board of our own with a search context, on the problem's line.
            TChessboard board{true};
            TSearchContext* context = board.m_pSearchContext;
            board = *problem.GetRootBoard();
            board.m_pSearchContext = context;
            board.m_pProblem = nullptr;
            AttachSolveRun(board);
            SetPruningForm(board, form);
            if (row.bit == SH_DONTLETFIGUREUNBLOCK) ListBlackFiguresNearKing(board, strict);
            board.m_nHeuristics = row.bit;
            board.m_byPass = 1;
            for (const std::string& key : SearchedKeys(board))
                EXPECT_TRUE(stored.count(key)) << key << " is no key; the row invented it";
            board.m_nHeuristics = 0;
            board.m_byPass = 2;
            EXPECT_EQ(SearchedKeys(board), stored);
            FreeSearchContext(board);
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
