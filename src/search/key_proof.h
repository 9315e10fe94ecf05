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

#include "core/chessboard.h"

class TAggregatedTemporaryChessboardRegister;

// Totals over the process, for the benchmarks.
struct TKeyProofTotals {
    std::atomic<int64_t> m_llProofs{0};     // exact searches of a key run
    std::atomic<int64_t> m_llRefused{0};    // keys that failed them
    std::atomic<int64_t> m_llPositions{0};  // positions they counted (see Prove)
    std::atomic<int64_t> m_llMs{0};         // their time, summed over threads
};
extern TKeyProofTotals g_KeyProofTotals;

class TKeyProof {
public:
    TKeyProof();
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
    std::mutex m_mutex;  // creates the register once
    std::unique_ptr<TAggregatedTemporaryChessboardRegister> m_pRegister;
};
