#include "problems/solved_answers.h"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "board/chess_exception.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "problems/sort_indications.h"
#include "stores/registers/solved_problems_db.h"
#include "engine/mate/mate_search.h"
#include "problems/solving_driver.h"
#include "engine/run/solve_run.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Word of the start record: settings fingerprint in the high half, bit 8
// "all solutions", the number of keys in the low byte.
constexpr uint32_t kAllSolutionsBit = 0x100;

uint32_t StartWord(const TChessProblem& problem, size_t keyCount) {
    return (uint32_t(SolveSettingsFingerprint(problem)) << 16) |
           (ProblemWantsAllSolutions(&problem) ? kAllSolutionsBit : 0) | uint32_t(keyCount);
}

// Word of a key's record: the move and its place in the list of keys.
uint32_t KeyWord(const TMove& key, size_t index) {
    return uint32_t(key.m_byFrom) | (uint32_t(key.m_byTo) << 8) | (uint32_t(key.m_byPromotion & KIND_MASK) << 16) |
           (uint32_t(index) << 24);
}

struct TFnv {
    uint32_t h = 2166136261u;
    void Bytes(const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 16777619u;
    }
    template <class T>
    void Value(const T& v) { Bytes(&v, sizeof v); }
    void Text(const std::string& s) {
        Value(s.size());
        Bytes(s.data(), s.size());
    }
    void Moves(const std::vector<TMove>& moves) {
        Value(moves.size());
        for (const TMove& m : moves) Value(KeyWord(m, 0));
    }
};

// The database open for the start position with its files read.
TSolvedProblemsRegister* OpenDatabase(TChessProblem& problem) {
    const TChessboard& root = *problem.m_pRootBoard;
    if (!root.HasNoCastlingOrEnPassantRights()) return nullptr;
    TSolvedProblemsRegister& db = problem.SolvedProblemsRegister();
    try {
        db.OpenForPosition(root, nullptr);
    } catch (const std::string&) {
        return nullptr;  // a square the position id cannot write
    }
    if (problem.m_bySolvedRegisterLoadFiles) {
        db.LoadFiles();
        problem.m_bySolvedRegisterLoadFiles = 0;
    }
    return &db;
}

// The position after White's move from the root, in the root's ply stack.
TChessboard* PlayFromRoot(TChessboard& root, TMove move) {
    TChessboard* child = PrepareChild(root);
    if (!child || MakeWhiteMove(*child, move) == MOVE_REFUSED) return nullptr;
    return child;
}

void FillRecordFromFileTime(const TSolvedProblemsRegister& db, TDbRecord& rec) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(db.CspdbPath(), ec);
    const auto when = ec ? std::chrono::system_clock::now()
                         : std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written));
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    rec.m_nDate = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    rec.m_nTime = local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
    rec.m_nVersion = kSolvedRecordTag;  // the records carry no program version
    rec.m_nValue4 = 0;
}

}  // namespace

uint16_t SolveSettingsFingerprint(const TChessProblem& problem) {
    TFnv f;
    f.Value(problem.m_shPlies);
    f.Value(problem.m_nOptions);
    f.Value(problem.m_bySolutionMode);
    f.Value(problem.m_bySearchMode);
    f.Value(problem.m_byHybridPhase);
    f.Value(problem.m_bBruteForcePhase);
    f.Value(problem.m_bBruteForceRun.load());
    f.Value(problem.m_bSafeMode);
    f.Value(problem.m_shLookForQuickerMateDepth);
    f.Value(problem.m_bLookForQuickerMate);
    f.Value(problem.m_bQuickerMateCapInLoops);
    f.Value(problem.m_byCastlingDenied);
    f.Value(problem.m_byStartEnPassantSquare);
    f.Text(problem.m_sInitialHeuristics);
    f.Text(SortIndicationsToText(problem.m_mapSortIndications));
    for (const auto& [name, value] : problem.m_mapHeuristicClauses) {
        f.Text(name);
        f.Text(value);
    }
    for (const std::string& s : problem.m_vHeuristicsOverrides) f.Text(s);
    for (uint32_t m : problem.m_setSelectedFirstMoves) f.Value(m);
    f.Moves(problem.m_vExpectedSortWhiteMoves);
    f.Moves(problem.m_vExcludedRootMoves);
    return uint16_t(f.h ^ (f.h >> 16));
}

bool OpenSolvedProblemsDatabase(TChessProblem& problem) {
    return problem.m_pRootBoard && OpenDatabase(problem) != nullptr;
}

bool LookUpSolvedAnswer(TChessProblem& problem, std::vector<TMove>& keys, TDbRecord& rec) {
    keys.clear();
    if (!problem.m_pRootBoard || !problem.m_pRootBoard->m_pSearchContext) return false;
    TSolvedProblemsRegister* db = OpenDatabase(problem);
    if (!db) return false;
    TChessboard& root = *problem.m_pRootBoard;
    const uint16_t n = problem.m_shPlies;
    uint32_t word = 0;
    const uint8_t stored = db->FindExact(n, root.m_aBoard, &word);
    if (stored == kSolvedNothing || (word & ~0xFFu) != (StartWord(problem, 0) & ~0xFFu)) return false;
    const size_t count = word & 0xFF;
    if ((stored == kSolvedNo) != (count == 0)) return false;

    // Every legal first move whose position is recorded as lost for Black.
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t total = CollectLegalWhiteMoves(root, moves);
    std::vector<std::pair<uint32_t, TMove>> found;
    for (uint8_t i = 0; i < total; ++i) {
        const TChessboard* child = PlayFromRoot(root, moves[i]);
        if (!child || !child->HasNoCastlingOrEnPassantRights()) continue;
        uint32_t keyWord = 0;
        if (db->Find(uint16_t(n - 1), child->m_aBoard, &keyWord) == kSolvedNo)
            found.emplace_back(keyWord >> 24, moves[i]);
    }
    if (found.size() != count) return false;
    // The order of the solve that stored them, when the places fit together.
    std::vector<TMove> ordered(count);
    std::vector<bool> placed(count, false);
    bool inOrder = true;
    for (const auto& [place, move] : found) {
        if (place >= count || placed[place]) {
            inOrder = false;
            break;
        }
        placed[place] = true;
        ordered[place] = move;
    }
    if (inOrder)
        keys = ordered;
    else
        for (const auto& entry : found) keys.push_back(entry.second);
    for (TMove& k : keys) k.m_chScore = 0;
    FillRecordFromFileTime(*db, rec);
    return true;
}

void RecordSolvedAnswer(TChessProblem& problem, const std::vector<TMove>& keys) {
    if (!problem.m_pRootBoard || !problem.m_pRootBoard->m_pSearchContext || keys.size() > 0xFF) return;
    TSolvedProblemsRegister* db = OpenDatabase(problem);
    if (!db) return;
    TChessboard& root = *problem.m_pRootBoard;
    const uint16_t n = problem.m_shPlies;
    try {
        for (size_t i = 0; i < keys.size(); ++i) {
            const TChessboard* child = PlayFromRoot(root, keys[i]);
            // A key that cannot be recorded leaves the answer unrecorded: a
            // lookup must find every key again.
            if (!child || !child->HasNoCastlingOrEnPassantRights()) return;
            const uint32_t w = KeyWord(keys[i], i);
            db->InsertDefence(uint16_t(n - 1), child->m_aBoard, false, &w, false);
        }
        const uint32_t start = StartWord(problem, keys.size());
        db->Insert(n, root.m_aBoard, !keys.empty(), &start, true);
    } catch (const ChessException&) {
        // The database holds a contrary result (from a run under other
        // settings): it keeps it, and this answer is not recorded.
    }
}
