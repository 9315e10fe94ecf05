/*
 * Turns a tablebase answer into sets of moves grouped by a signed mate key, then uses those sets
 * to shorten or sort a candidate list. The filters first join the sets of the supporting keys and
 * then compact the list against that union, leaving it untouched when the union is empty. The root
 * filter also notes in a per-thread state that it took moves out. RunWithTablebaseFallback
 * installs that state around a solve and reads it afterwards to decide on a second run, in which
 * the same filter keeps the moves it removed before.
 */
#include "engine/analysis/tablebase_keys.h"

#include <algorithm>

#include "engine/run/solve_run.h"

namespace {

// Keys whose moves a filter keeps: a mate in time, a win of unknown length,
// or a move the answer says nothing about.
bool IsSupportingKey(int16_t key, uint16_t pliesLeft) {
    // The unknown-length win needs its own test because its value, 0x7FFF, normally exceeds the
    // half-moves left. With 5 left, keys 1 to 5 pass, while 7, 0 and the losing distances do not.
    return key == LICHESS_KEY_WIN || key == LICHESS_KEY_NONE || (key >= 1 && key <= int(pliesLeft));
}

const TMove* FindInSet(const TMoveSet& set, const TMove& m) {
    const auto it = set.find(m);
    return it == set.end() ? nullptr : &*it;
}

// The moves of every supporting key.
TMoveSet SupportedMoves(const TChessboard& position, const TLichessMoveMap& map) {
    TMoveSet keep;
    for (const auto& [key, set] : map)
        if (IsSupportingKey(key, position.m_shPliesLeft))
            for (const TMove& m : set) keep.insert(m);
    return keep;
}

// Compacts the list in place and keeps its order. A candidate absent from the set is dropped, even
// if the answer never listed it; with `invert` exactly those candidates stay, and their scores are
// not touched.
uint8_t RemoveUnsupported(TMove* moves, uint8_t count, const TMoveSet& keep, bool rescore, bool invert = false) {
    uint8_t n = 0;
    for (int i = 0; i < count; ++i) {
        const TMove* found = FindInSet(keep, moves[i]);
        if ((found == nullptr) != invert) continue;
        TMove m = moves[i];
        if (rescore && found) m.m_chScore = found->m_chScore;
        moves[n++] = m;
    }
    return n;
}

// The fallback of the runs on this thread: whether the filter took moves
// out, and whether this is the run over those moves.
struct TFallbackRun {
    bool m_bSecond = false;
    bool m_bCut = false;
};
// Null outside RunWithTablebaseFallback; the root filter then still shortens the list but records
// nothing.
thread_local TFallbackRun* t_pFallbackRun = nullptr;

}  // namespace

std::pair<TMoveSet::iterator, bool> InsertMoveIntoSet(TMoveSet& set, const TMove& move) { return set.insert(move); }

// An odd number of half-moves left means White is to move, so the answer describes Black's side
// after the move and its sign is turned round. With Black to move the distance already has White's
// sign and passes unchanged.
int16_t LichessMateKey(uint16_t pliesLeft, int16_t d, int8_t r) {
    const bool whiteToMove = (pliesLeft & 1) != 0;
    // The result is Black's after White's move, White's after Black's.
    if (d == LICHESS_NO_DTM || d == 0) {
        // A result below -1 stands for no verdict, so it must be caught before the win test.
        if (r < -1) return d == 0 ? 0 : LICHESS_KEY_NONE;
        if (r == 0) return 0;
        const bool whiteWins = whiteToMove ? r == -1 : r >= 1;
        return whiteWins ? LICHESS_KEY_WIN : LICHESS_KEY_LOSS;
    }
    if (!whiteToMove) return d;
    int key = -int(d);
    // A mate by the side to move takes an odd number of half-moves, so an even distance is raised
    // by one: d = -4 gives key 5, and d = -5 gives 5 as well.
    if (key >= 1 && key <= 0x7FFE && (key & 1) == 0) ++key;
    return int16_t(key);
}

bool GroupLichessMovesByMateKey(const TLichessAnswer* answer, TLichessMoveMap& map, const TChessboard& position) {
    if (!answer || answer->m_shMoveCount < 0) return false;
    for (const TLichessMoveAnswer& a : answer->m_vMoves) {
        const int16_t key = LichessMateKey(position.m_shPliesLeft, a.m_shDtm, a.m_chResult);
        // The map is not cleared first, so moves join whatever it already holds. The zeroing byte
        // travels in the score field, where FilterMovesByLichessKeys picks it up.
        InsertMoveIntoSet(map[key], TMove{a.m_byFrom, a.m_byTo, a.m_byPromotion, int8_t(a.m_byDtz)});
    }
    return true;
}

uint8_t FilterMovesByLichessKeys(const TChessboard& position, TMove* moves, uint8_t count, const TLichessMoveMap& map) {
    const TMoveSet keep = SupportedMoves(position, map);
    if (keep.empty()) return count;
    return RemoveUnsupported(moves, count, keep, true);
}

bool HasExactLichessMateKey(const TLichessMoveMap& map) {
    for (const auto& entry : map) {
        const int16_t key = entry.first;
        if (key != 0 && key != LICHESS_KEY_WIN && key != LICHESS_KEY_NONE && key != LICHESS_KEY_LOSS) return true;
    }
    return false;
}

uint8_t SelectLichessWinningMoves(const TChessboard& position, TMove* moves, uint8_t count, const TLichessMoveMap& map,
                                  uint8_t* winning) {
    // Each candidate's key, 0 for one that does not mate in time.
    int16_t keys[256] = {};
    for (const auto& [key, set] : map)
        if (key >= 1 && key <= int(position.m_shPliesLeft))
            for (int i = 0; i < count; ++i)
                if (FindInSet(set, moves[i])) keys[i] = key;
    uint8_t order[256];
    for (int i = 0; i < count; ++i) order[i] = uint8_t(i);
    // Indices are sorted, not moves, so that `keys` still matches the original positions. Key 0
    // counts as 0x7FFF and goes last: keys 0, 5, 3 with 5 half-moves left give the order 3, 5, 0
    // and two winning moves.
    std::stable_sort(order, order + count, [&](uint8_t a, uint8_t b) {
        const int ka = keys[a] ? keys[a] : 0x7FFF, kb = keys[b] ? keys[b] : 0x7FFF;
        return ka < kb;
    });
    TMove sorted[256];
    uint8_t n = 0;
    for (int i = 0; i < count; ++i) {
        sorted[i] = moves[order[i]];
        n += keys[order[i]] != 0;
    }
    std::copy(sorted, sorted + count, moves);
    if (winning) *winning = n;
    return count;
}

uint8_t FilterRootMovesByLichessKeys(const TChessboard& position, TMove* moves, uint8_t count, const TLichessMoveMap& map) {
    const TMoveSet keep = SupportedMoves(position, map);
    if (keep.empty()) return count;
    return RemoveUnsupported(moves, count, keep, false);
}

uint8_t ApplyRootTablebaseFilter(const TChessboard& position, TMove* moves, uint8_t count, const TLichessMoveMap& map) {
    const TMoveSet keep = SupportedMoves(position, map);
    if (keep.empty()) return count;
    TFallbackRun* const run = t_pFallbackRun;
    // The second run needs the complement of the same union, so both runs together cover the whole
    // list.
    if (run != nullptr && run->m_bSecond) return RemoveUnsupported(moves, count, keep, false, true);
    const uint8_t kept = RemoveUnsupported(moves, count, keep, false);
    if (run != nullptr && kept < count) run->m_bCut = true;
    return kept;
}

bool IsTablebaseFallbackRun() { return t_pFallbackRun != nullptr && t_pFallbackRun->m_bSecond; }

int RunWithTablebaseFallback(const TSolveArgs& args, const std::function<int(const TSolveArgs&)>& run) {
    TFallbackRun state;
    struct TScope {
        // The previous state is put back on every way out, so nested calls on one thread do not
        // disturb each other.
        TFallbackRun* saved;
        explicit TScope(TFallbackRun* now) : saved(t_pFallbackRun) { t_pFallbackRun = now; }
        ~TScope() { t_pFallbackRun = saved; }
    } scope(&state);
    // The flags of the first run decide; the caller's pointers get the last run's.
    bool hit = false, stopped = false;
    uint8_t requested = 0;
    TSolveArgs own = args;
    // Local flags let the decision below work even when the caller passed null pointers, and keep
    // it free of values set before the call.
    own.m_pbTimeLimitHit = &hit;
    own.m_pbStopped = &stopped;
    if (args.m_pbyRequestedThreads) own.m_pbyRequestedThreads = &requested;
    int result = run(own);
    // A second run is worthwhile only after a complete search without a mate: a stop, a time limit
    // or a thread request means the first run may have ended early.
    if (result == 0 && state.m_bCut && !hit && !stopped && requested == 0) {
        state.m_bSecond = true;
        result = run(own);
    }
    if (args.m_pbTimeLimitHit) *args.m_pbTimeLimitHit = hit;
    if (args.m_pbStopped) *args.m_pbStopped = stopped;
    if (args.m_pbyRequestedThreads) *args.m_pbyRequestedThreads = requested;
    return result;
}
