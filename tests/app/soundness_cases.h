#pragma once
// The pieces of the differential soundness checks (tests/app/soundness_test
// and bench/soundness_bench): a brute-force mate oracle that plays every
// legal move of both sides through the window's make-moves, which refuse
// nothing for material or heuristic reasons; the solver's key set under a
// setting (threads, forced-mate level); seeded random endgames and variants
// of the published problems.
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/published_problems.h"
#include "app/solve_cases.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "problems/position_text.h"
#include "problems/solving_driver.h"
#include "engine/run/engine_threads.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

namespace soundness {


// ------------------------------------------------------------ the oracle

inline bool OracleWhiteMates(TChessboard& b, int plies);

inline bool OracleBlackLoses(TChessboard& b, int plies) {
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(b, moves);
    if (n == 0) return b.m_chBlackChecker >= 0;
    if (plies <= 0) return false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr || MakeBlackMoveForGui(*child, moves[i], true) == MOVE_REFUSED) continue;
        if (!OracleWhiteMates(*child, plies - 1)) return false;
    }
    return true;
}

inline bool OracleWhiteMates(TChessboard& b, int plies) {
    if (plies <= 0) return false;
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr || MakeWhiteMoveForGui(*child, moves[i]) == MOVE_REFUSED) continue;
        if (OracleBlackLoses(*child, plies - 1)) return true;
    }
    return false;
}

// A board with a search context of its own, freed with the board (the
// record's destructor leaves the context to its owner).
struct TOwnedBoard : TChessboard {
    TOwnedBoard() : TChessboard(true) {}
    ~TOwnedBoard() { FreeSearchContext(*this); }
    TOwnedBoard(const TOwnedBoard&) = delete;
    TOwnedBoard& operator=(const TOwnedBoard&) = delete;
};

// The oracle's keys of a mate in `moves`, as texts on the start board.
inline std::string OracleKeys(const std::string& fen, int moves) {
    TOwnedBoard board;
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
        if (child == nullptr || MakeWhiteMoveForGui(*child, m) == MOVE_REFUSED) continue;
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

inline int g_nForcedMate = -1;

// As the console's --forced-mate: the level goes on after the choice and at
// every pass start.
inline void ApplyForcedMate(TChessboard& root) {
    if (g_nForcedMate < 0) return;
    TSearchContext& c = *root.m_pSearchContext;
    c.m_chFFMLevel = c.m_chFFMBaseLevel = int8_t(g_nForcedMate);
    c.m_chFFMLevelLimit = 0;
    root.m_nHeuristics |= SH_FINDFORCEDMATE;
    root.m_nHeurParams = ComputeHeurParams(root);
}
inline void OnHeuristicsChosen(TChessProblem*, TChessboard& board) { ApplyForcedMate(board); }
inline void OnPassStarting(TChessProblem* problem) {
    if (problem != nullptr && problem->m_pRootBoard != nullptr) ApplyForcedMate(*problem->m_pRootBoard);
}

// The solver's keys: every key, or (allKeys false) the first one.
inline std::string SolverKeys(const std::string& fen, int moves, const TSetting& setting, bool allKeys = true) {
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
    TMoveList found;
    uint64_t elapsed = 0, promptMs = 0;
    TDbRecord rec;
    bool timeLimitHit = false;
    SolveProblem(*problem, found, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
    const std::vector<TMove>& keys = found.m_vMoves;
    g_nForcedMate = -1;
    return solve_test::SortedMoveTexts(root, keys);
}

// ------------------------------------------------------------ positions

struct TCase {
    std::string fen;
    int moves;
};

inline void PrintTo(const TCase& c, std::ostream* os) { *os << "#" << c.moves << " " << c.fen; }

// A position the rules accept with White to move (Black not in check).
inline bool Acceptable(const std::string& fen) {
    TOwnedBoard board;
    TFenRecord record;
    try {
        ReadFENOrThrow(&board, fen, record);
    } catch (...) {
        return false;
    }
    return !board.IsSquareAttackedByWhite(board.m_byBlackKingFile, board.m_byBlackKingRank);
}

inline std::string PlacementFen(const char (&squares)[64]) {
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
// The black king stands on or next to an edge more often than not and the
// white king near it, and a position without a key is kept only one time in
// eight: the sample is mostly positions the solver has something to find in.
inline std::vector<TCase> RandomEndgames(int count, int moves, unsigned seed, bool bishops = false) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<TCase> cases;
    while (int(cases.size()) < count) {
        char sq[64] = {};
        auto place = [&](char piece, int s) {
            if (s < 0 || s > 63 || sq[s] != 0) return false;
            sq[s] = piece;
            return true;
        };
        auto placeAnywhere = [&](char piece, bool pawn) {
            while (!place(piece, pawn ? 8 + pick(48) : pick(64))) {
            }
        };
        int bk;
        if (pick(4) != 0) {
            // On an edge, or one square in from it.
            const int depth = pick(2), along = pick(8);
            switch (pick(4)) {
            case 0: bk = 8 * depth + along; break;
            case 1: bk = 8 * (7 - depth) + along; break;
            case 2: bk = 8 * along + depth; break;
            default: bk = 8 * along + 7 - depth; break;
            }
        } else {
            bk = pick(64);
        }
        place('k', bk);
        if (pick(2) == 0) {
            const int f = (bk & 7) + pick(5) - 2, r = (bk >> 3) + pick(5) - 2;
            if (f < 0 || f > 7 || r < 0 || r > 7 || std::abs(f - (bk & 7)) + std::abs(r - (bk >> 3)) < 2 ||
                (std::abs(f - (bk & 7)) <= 1 && std::abs(r - (bk >> 3)) <= 1) || !place('K', 8 * r + f))
                placeAnywhere('K', false);
        } else {
            placeAnywhere('K', false);
        }
        const char white[] = "QRRBBNN", black[] = "qrbn";
        if (bishops) {
            placeAnywhere('B', false);
            placeAnywhere('b', false);
        }
        for (int i = 0, n = (bishops ? 0 : 1) + pick(bishops ? 2 : 3); i < n; ++i) placeAnywhere(white[pick(7)], false);
        for (int i = 0, n = pick(4); i < n; ++i) placeAnywhere('P', true);
        for (int i = 0, n = pick(bishops ? 2 : 3); i < n; ++i) placeAnywhere(black[pick(4)], false);
        for (int i = 0, n = pick(5); i < n; ++i) placeAnywhere('p', true);
        const std::string fen = PlacementFen(sq);
        if (!Acceptable(fen)) continue;
        if (OracleKeys(fen, moves) == "no solution" && pick(8) != 0) continue;
        cases.push_back({fen, moves});
    }
    return cases;
}

// A published problem with one man (not a king) removed or moved to another
// square, for each stipulation asked.
inline std::vector<TCase> PublishedVariants(int count, const std::vector<int>& stipulations, unsigned seed) {
    std::mt19937 rng(seed);
    const std::vector<published::PublishedProblem> all = published::ReadPublished();
    std::vector<TCase> cases;
    if (all.empty()) return cases;
    for (int made = 0; made < count;) {
        const published::PublishedProblem& p = all[rng() % all.size()];
        TOwnedBoard board;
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

}  // namespace soundness
