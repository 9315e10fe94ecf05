// One row of the pruning test at a time on the mate-search table: a first
// pass with the row's heuristic may lose a key but never finds one that is
// not a key, and the following pass without heuristics, on the same
// temporary register, finds exactly the keys.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/run/search_context.h"
#include "engine/support/find_mate_problems.h"
#include "engine/support/pruning_row_bits.h"
#include "engine/support/search_test_support.h"

namespace {

std::set<std::string> KeySet(const char* keys) {
    std::set<std::string> out;
    std::string word;
    for (const char* p = keys;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty()) out.insert(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return out;
}

TEST(PruningRowKeys, NoSingleRowChangesTheKeysOfTheMateSearchTable) {
    for (const PruningForm form : kPruningForms)
    for (const PruningRowBit& row : kPruningRowBits) {
        if (!HasForm(row, form)) continue;
        const bool strict = form == PruningForm::Strict;
        SCOPED_TRACE(std::string(row.name) + FormName(form));
        for (const ProblemCase& c : kProblems) {
            SCOPED_TRACE(std::string(c.fen) + "  #" + std::to_string(c.moves));
            const std::set<std::string> expected = KeySet(c.keys);
            FakeProblem problem;
            problem.EnableRegister();
            TestPosition pos(c.fen, static_cast<uint16_t>(2 * c.moves - 1));
            TChessboard& b = pos.Board();
            problem.Attach(b);
            SetPruningForm(b, form);
            if (row.bit == SH_DONTLETFIGUREUNBLOCK) ListBlackFiguresNearKing(b, strict);
            b.m_nHeuristics = row.bit;
            b.m_byPass = 1;
            for (const std::string& key : SearchKeys(b))
                EXPECT_TRUE(expected.count(key)) << key << " is no key; the row invented it";
            b.m_nHeuristics = 0;
            b.m_byPass = 2;
            const std::vector<std::string> found = SearchKeys(b);
            EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
        }
    }
}

}  // namespace
