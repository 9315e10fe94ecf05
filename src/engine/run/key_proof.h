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
//
// With several key-move threads a move is proven once at a time (a pass and
// its searches ahead for later passes find the same keys), and a proof's
// black replies go one by one to whichever threads have no first move left:
// the key is proven when every reply is mated, as the black node decides.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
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
    std::atomic<int64_t> m_llShared{0};     // askers that took the verdict of a proof another thread ran
    std::atomic<int64_t> m_llHelps{0};      // threads that searched replies of another thread's proof
    std::atomic<int64_t> m_llCpuNs{0};      // the CPU time of the proofs, their helpers' included
    std::atomic<int64_t> m_llWallNs{0};     // wall time during which at least one proof ran
    std::atomic<int64_t> m_llAloneNs{0};    // of that, the time no first-move search ran beside it
};
extern TKeyProofTotals g_KeyProofTotals;

// A first move's own search (its proof not included) runs on this thread
// while the object lives: with the proofs it tells the time during which
// the run did nothing but prove keys (the stage "proofs").
class TFirstMoveSearchClock {
public:
    TFirstMoveSearchClock();
    ~TFirstMoveSearchClock() { End(); }
    TFirstMoveSearchClock(const TFirstMoveSearchClock&) = delete;
    TFirstMoveSearchClock& operator=(const TFirstMoveSearchClock&) = delete;
    void End();

private:
    bool m_bRunning = true;
};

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

    // Several key-move threads prove at once (the multi-threaded run). A
    // proof of a move another thread is proving waits for that proof's
    // verdict, helping it meanwhile. With sharing on, a proof hands its
    // black replies out, one at a time, to the threads that call Help; the
    // proving thread takes them too, so that with no helper it searches
    // every reply itself. One thread (sharing off) searches the key's
    // black node as one search, as the passes do.
    void SetSharing(bool on) { m_bSharing = on; }
    // Called once a proof's replies are out: the run wakes threads it has
    // not yet started for the pass to help (null: none).
    void SetWake(std::function<void()> wake) { m_fnWake = std::move(wake); }
    // The replies of the running proofs not yet handed out.
    size_t RepliesToHandOut() const;
    // Searches replies of a running proof that has some left to hand out;
    // false at once when none has.
    bool Help();
    // A proof is running.
    bool AnyRunning() const;
    // Waits until a proof hands out replies, Nudge is called or `ms` have
    // passed (whichever comes first).
    void WaitForWork(int ms);
    // Wakes the threads in WaitForWork: the pass they wait in may be over.
    void Nudge() { m_FlightChanged.notify_all(); }
    // Tests: called by a proof once its replies are out, before it searches
    // the first of them; and by a helper once it holds its first reply.
    void (*m_pfnRepliesOut)(TKeyProof& proof) = nullptr;
    void (*m_pfnHelperHoldsReply)(TKeyProof& proof) = nullptr;

private:
    struct TFlight;
    TAggregatedTemporaryChessboardRegister& Register(const TChessboard& root);
    bool RunProof(const TChessboard& root, const TMove& move, uint16_t plies, TFlight& flight);
    void SearchReplies(TFlight& flight, TChessboard& child, TSearchContext& ctx, bool helper);
    bool HelpFlight(const std::shared_ptr<TFlight>& flight);

    bool m_bSharing = false;
    std::function<void()> m_fnWake;
    mutable std::mutex m_FlightMutex;
    std::condition_variable m_FlightChanged;  // a verdict, a reply handed out or a helper gone
    std::list<std::shared_ptr<TFlight>> m_lFlights;  // the proofs running now

    bool m_bFirstPass = true;
    bool m_bInexactSoFar = false;
    bool m_bNeeded = false;
    TProvenKeys* m_pKnown = nullptr;
    std::mutex m_mutex;  // creates the register once
    std::unique_ptr<TAggregatedTemporaryChessboardRegister> m_pRegister;
};
