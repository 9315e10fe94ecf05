// Differential soundness: on seeded random endgames and on variants of the
// published problems (one man removed or moved elsewhere), the solver's key
// set, every key wanted, equals a brute-force oracle's, under the automatic
// choice of heuristics and under every forced-mate level, on one thread and
// on four. A heuristic may cost a pass its mate; no setting may report a
// move that does not force mate, or lose one that does.
//
// The oracle plays every legal move of both sides through the window's
// make-moves, which refuse nothing for material or heuristic reasons.
//
// This file builds two executables: the quick one runs a small sample (the
// sanitizer builds run it), the slow one (label "slow") a larger one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/published_problems.h"
#include "app/solve_test_support.h"
#include "core/legal_moves.h"
#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "problems/position_text.h"
#include "problems/solving_driver.h"
#include "registers/temporary_register.h"
#include "search/engine_threads.h"
#include "search/solve_run.h"
#include "search/special_heuristics.h"

#ifndef QUORVEL_SOUNDNESS_RANDOM
#define QUORVEL_SOUNDNESS_RANDOM 24  // random endgames per stipulation
#define QUORVEL_SOUNDNESS_VARIANTS 6  // variants of the published problems
#define QUORVEL_SOUNDNESS_SUITE Soundness
#endif

namespace {

// ------------------------------------------------------------ the oracle

bool OracleWhiteMates(TChessboard& b, int plies);

bool OracleBlackLoses(TChessboard& b, int plies) {
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(b, moves);
    if (n == 0) return b.m_chBlackChecker >= 0;
    if (plies <= 0) return false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr || child->MakeBlackMoveForGui(moves[i], true) == MOVE_REFUSED) continue;
        if (!OracleWhiteMates(*child, plies - 1)) return false;
    }
    return true;
}

bool OracleWhiteMates(TChessboard& b, int plies) {
    if (plies <= 0) return false;
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr || child->MakeWhiteMoveForGui(moves[i]) == MOVE_REFUSED) continue;
        if (OracleBlackLoses(*child, plies - 1)) return true;
    }
    return false;
}

// The oracle's keys of a mate in `moves`, as texts on the start board.
std::string OracleKeys(const std::string& fen, int moves) {
    TChessboard board(true);
    TFenRecord record;
    ReadFENOrThrow(&board, fen, record);
    const int plies = 2 * moves - 1;
    board.m_shPliesLeft = board.m_shPliesTotal = uint16_t(plies + 2);
    TMove first[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(board, first);
    std::vector<TMove> keys;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(board);
        TMove m = first[i];
        if (child == nullptr || child->MakeWhiteMoveForGui(m) == MOVE_REFUSED) continue;
        if (OracleBlackLoses(*child, plies - 1)) keys.push_back(first[i]);
    }
    return solve_test::SortedMoveTexts(board, keys);
}

// ------------------------------------------------------------ the solver

struct TSetting {
    const char* name;
    int forcedMate;  // -1 none, else the level of "First run FindForcedMate"
    unsigned threads;
};

int g_nForcedMate = -1;

// As the console's --forced-mate: the level goes on after the choice and at
// every pass start.
void ApplyForcedMate(TChessboard& root) {
    if (g_nForcedMate < 0) return;
    TSearchContext& c = *root.m_pSearchContext;
    c.m_chFFMLevel = c.m_chFFMBaseLevel = int8_t(g_nForcedMate);
    c.m_chFFMLevelLimit = 0;
    root.m_nHeuristics |= SH_FINDFORCEDMATE;
    root.m_nHeurParams = ComputeHeurParams(root);
}
void OnHeuristicsChosen(TChessProblem*, TChessboard& board) { ApplyForcedMate(board); }
void OnPassStarting(TChessProblem* problem) {
    if (problem != nullptr && problem->m_pRootBoard != nullptr) ApplyForcedMate(*problem->m_pRootBoard);
}

// The solver's keys: every key, or (allKeys false) the first one.
std::string SolverKeys(const std::string& fen, int moves, const TSetting& setting, bool allKeys = true) {
    auto problem = solve_test::ProblemFromFen(fen, uint16_t(moves));
    problem->m_nOptions |= OPT_NOMIRROR;
    if (allKeys) problem->m_nOptions |= OPT_ALLSOLUTIONS;
    ApplyRunThreadSettings(*problem,
                           setting.threads == 1 ? TThreadLayout{1, 1} : ProcessorThreadRule(setting.threads, setting.threads),
                           true);
    g_nForcedMate = setting.forcedMate;
    TChessboard& root = *problem->m_pRootBoard;
    EnsureRootContext(root);
    problem->m_pfnHeuristicsChosen = OnHeuristicsChosen;
    problem->m_pfnPassStarting = OnPassStarting;
    bool timeLimitHit = false;
    const std::vector<TMove> keys = solve_test::SolveForKeys(*problem, timeLimitHit);
    g_nForcedMate = -1;
    return solve_test::SortedMoveTexts(root, keys);
}

// ------------------------------------------------------------ positions

struct TCase {
    std::string fen;
    int moves;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << "#" << c.moves << " " << c.fen; }

// A position the rules accept with White to move (Black not in check).
bool Acceptable(const std::string& fen) {
    TChessboard board(true);
    TFenRecord record;
    try {
        ReadFENOrThrow(&board, fen, record);
    } catch (...) {
        return false;
    }
    return !board.IsSquareAttackedByWhite(board.m_byBlackKingFile, board.m_byBlackKingRank);
}

std::string PlacementFen(const char (&squares)[64]) {
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = squares[r * 8 + f];
            if (c == 0) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (r) fen += '/';
    }
    return fen + " w - - 0 1";
}

// White: the king, one to three pieces and up to three pawns; Black: the
// king, up to two pieces and up to four pawns. With `bishops`, each side has
// a bishop among its pieces (the material the one-colour rules look at).
std::vector<TCase> RandomEndgames(int count, int moves, unsigned seed, bool bishops = false) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<TCase> cases;
    while (int(cases.size()) < count) {
        char sq[64] = {};
        auto place = [&](char piece, bool pawn) {
            for (;;) {
                const int s = pawn ? 8 + pick(48) : pick(64);
                if (sq[s] == 0) {
                    sq[s] = piece;
                    return;
                }
            }
        };
        place('K', false);
        place('k', false);
        const char white[] = "QRRBBNN", black[] = "qrbn";
        if (bishops) {
            place('B', false);
            place('b', false);
        }
        for (int i = 0, n = (bishops ? 0 : 1) + pick(bishops ? 2 : 3); i < n; ++i) place(white[pick(7)], false);
        for (int i = 0, n = pick(4); i < n; ++i) place('P', true);
        for (int i = 0, n = pick(bishops ? 2 : 3); i < n; ++i) place(black[pick(4)], false);
        for (int i = 0, n = pick(5); i < n; ++i) place('p', true);
        const std::string fen = PlacementFen(sq);
        if (Acceptable(fen)) cases.push_back({fen, moves});
    }
    return cases;
}

// A published problem with one man (not a king) removed or moved to another
// square, for each stipulation asked.
std::vector<TCase> PublishedVariants(int count, const std::vector<int>& stipulations, unsigned seed) {
    std::mt19937 rng(seed);
    const std::vector<published::PublishedProblem> all = published::ReadPublished();
    std::vector<TCase> cases;
    if (all.empty()) return cases;
    for (int made = 0; made < count;) {
        const published::PublishedProblem& p = all[rng() % all.size()];
        TChessboard board(true);
        TFenRecord record;
        ReadFENOrThrow(&board, p.fen, record);
        char sq[64] = {};
        std::vector<int> men;
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = board.m_aBoard[s];
            if (code == NO_PIECE) continue;
            const char* letters = " kp b   r   q   n";
            char c = letters[code & KIND_MASK];
            if (code & COLOUR_WHITE) c = char(c - 'a' + 'A');
            sq[s] = c;
            if (c != 'K' && c != 'k') men.push_back(s);
        }
        if (men.empty()) continue;
        const int from = men[rng() % men.size()];
        const char man = sq[from];
        sq[from] = 0;
        if (rng() % 2) {
            const bool pawn = man == 'P' || man == 'p';
            int to;
            do to = pawn ? 8 + int(rng() % 48) : int(rng() % 64);
            while (sq[to] != 0 || to == from);
            sq[to] = man;
        }
        const std::string fen = PlacementFen(sq);
        if (!Acceptable(fen)) continue;
        for (int moves : stipulations) cases.push_back({fen, moves});
        ++made;
    }
    return cases;
}

std::vector<TCase> Cases() {
    std::vector<TCase> cases = RandomEndgames(QUORVEL_SOUNDNESS_RANDOM, 2, 1047);
    for (const TCase& c : RandomEndgames(QUORVEL_SOUNDNESS_RANDOM / 2, 3, 2047)) cases.push_back(c);
    for (const TCase& c : RandomEndgames(QUORVEL_SOUNDNESS_RANDOM / 2, 2, 4047, true)) cases.push_back(c);
    for (const TCase& c : RandomEndgames(QUORVEL_SOUNDNESS_RANDOM / 4, 3, 5047, true)) cases.push_back(c);
    for (const TCase& c : PublishedVariants(QUORVEL_SOUNDNESS_VARIANTS, {2, 3}, 3047)) cases.push_back(c);
    return cases;
}

const TSetting kSettings[] = {
    {"default", -1, 1}, {"ffm0", 0, 1}, {"ffm1", 1, 1}, {"ffm2", 2, 1}, {"ffm3", 3, 1},
    {"ffm4", 4, 1},     {"ffm5", 5, 1}, {"ffm6", 6, 1}, {"ffm7", 7, 1}, {"ffm8", 8, 1},
    {"ffm9", 9, 1},     {"default4", -1, 4}, {"ffm0x4", 0, 4}, {"ffm3x4", 3, 4}, {"ffm9x4", 9, 4},
};

class QUORVEL_SOUNDNESS_SUITE : public ::testing::TestWithParam<TCase> {
protected:
    static void SetUpTestSuite() { g_pConsoleProgressStream = nullptr; }
};

TEST_P(QUORVEL_SOUNDNESS_SUITE, EverySettingGivesTheOraclesKeys) {
    const TCase& c = GetParam();
    const std::string expected = OracleKeys(c.fen, c.moves);
    for (const TSetting& setting : kSettings) {
        EXPECT_EQ(SolverKeys(c.fen, c.moves, setting), expected)
            << setting.name << ": #" << c.moves << " " << c.fen;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, QUORVEL_SOUNDNESS_SUITE, ::testing::ValuesIn(Cases()));

// The position where a review saw a wrong key: a black bishop set aside by
// one-colour play made Rh8+ a key, which Bxh8 refutes. Every key, or the
// first one, on one thread and on sixteen.
TEST(SoundnessFixtures, TheSeparatedBishopIsNotForgotten) {
    const char* fen = "3k4/4p1b1/1K2Pp2/5Pp1/6P1/8/8/7R w - - 0 1";
    const struct {
        int moves;
        std::set<std::string> keys;
    } cases[] = {{2, {"Rh1-a1"}}, {3, {"Kb6-b7", "Rh1-a1", "Rh1-c1"}}};
    for (const auto& c : cases) {
        std::string all;
        for (const std::string& k : c.keys) all += (all.empty() ? "" : ", ") + k;
        for (unsigned threads : {1u, 16u}) {
            const TSetting setting{"default", -1, threads};
            EXPECT_EQ(SolverKeys(fen, c.moves, setting), all) << "#" << c.moves << ", " << threads << " threads";
            const std::string first = SolverKeys(fen, c.moves, setting, false);
            EXPECT_EQ(c.keys.count(first), 1u) << first << ": #" << c.moves << ", " << threads << " threads";
        }
    }
}

}  // namespace
