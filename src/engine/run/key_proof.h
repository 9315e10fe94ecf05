#pragma once
// The last guard before a key is reported, counted or stored.
//
// A pass may search under special heuristics, try the forcing lines first,
// play one-colour (a black bishop set aside), or read register entries such
// passes left; any of these may let a search miss a defence. A first move
// such a pass finds mating is searched again exactly, as the last pass
// without heuristics searches it (mask 0, pass 2), on a copy of the root and
// with a register of its own that only these exact searches fill. A move
// that fails that search is no key of the pass; the pass goes on.
//
// A pass needs no proof only when it and every pass before it in the run
// searched without heuristics and the problem's register was empty when the
// first pass started: then its searches can have read nothing inexact.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/predicates/chessboard.h"

class TAggregatedTemporaryChessboardRegister;

// Totals over the process, for the benchmarks.
struct TKeyProofTotals {
    std::atomic<int64_t> m_llProofs{0};     // exact searches of a key run
    std::atomic<int64_t> m_llRefused{0};    // keys that failed them
    std::atomic<int64_t> m_llPositions{0};  // positions they counted (see Prove)
    std::atomic<int64_t> m_llMs{0};         // their time, summed over threads
    std::atomic<int64_t> m_llKnown{0};      // keys proven by an earlier run of the solve
};
extern TKeyProofTotals g_KeyProofTotals;

// The keys a solve's runs have proven, as moves of its start position. The
// mirror pass searches that position mirrored left to right (only where the
// mirror keeps the problem), so the mirror image of a proven key needs no
// search of its own; a run solved again with more threads asks again too.
// Only proofs are kept: a search that found no mate may have been stopped.
class TProvenKeys {
public:
    // The runs from here on search the start position mirrored (or not).
    void SetMirrored(bool mirrored) { m_bMirrored = mirrored; }
    bool Contains(const TMove& move, uint16_t plies) const;
    void Add(const TMove& move, uint16_t plies);

private:
    TMove OnStartBoard(const TMove& move) const;

    bool m_bMirrored = false;
    mutable std::mutex m_mutex;  // the key-move threads prove at once
    std::vector<std::pair<TMove, uint16_t>> m_vKeys;
};

class TKeyProof {
public:
    // `known`: the solve's proven keys, read and added to (null: none).
    explicit TKeyProof(TProvenKeys* known = nullptr);
    ~TKeyProof();
    TKeyProof(const TKeyProof&) = delete;
    TKeyProof& operator=(const TKeyProof&) = delete;

    // Before each pass, with the root's mask and one-colour mode set for it.
    void StartPass(const TChessboard& root);
    // Must the keys of the current pass be proven?
    bool Needed() const { return m_bNeeded; }

    // The exact search of `move` from `root` (a position that owns a search
    // context: the solve's root, or a key-move thread's copy of it), under
    // that context's run-state address and split width. True when it forces
    // mate within `plies` half-moves. Any thread; the proofs of one run share
    // a register.
    bool Prove(const TChessboard& root, const TMove& move, uint16_t plies);

    // Proves `move` when the pass needs it; true for a key that may be reported.
    bool Confirm(const TChessboard& root, const TMove& move, uint16_t plies) {
        return !m_bNeeded || Prove(root, move, plies);
    }

private:
    TAggregatedTemporaryChessboardRegister& Register(const TChessboard& root);

    bool m_bFirstPass = true;
    bool m_bInexactSoFar = false;
    bool m_bNeeded = false;
    TProvenKeys* m_pKnown = nullptr;
    std::mutex m_mutex;  // creates the register once
    std::unique_ptr<TAggregatedTemporaryChessboardRegister> m_pRegister;
};
