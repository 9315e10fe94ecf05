#include "engine/run/key_proof.h"

#include <algorithm>
#include <chrono>

#include "board/legal_moves.h"
#include "engine/run/run.h"
#include "platform/thread.h"

#include "engine/run/search_context.h"
#include "platform/clock.h"
#include "stores/registers/temporary_register.h"
#include "engine/mate/mate_search.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/solve_root.h"
#include "engine/run/solve_run.h"
#include "engine/run/solve_stages.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/analysis/white_move_analysis_frame.h"
#include "engine/bookkeeping/make_move.h"

TKeyProofTotals g_KeyProofTotals;

namespace {

// The proof's own copy of a root and its context.
struct TProofBoard {
    TChessboard board;
    TProofBoard(const TChessboard& root, TSolveRun* run) : board(root) {
        board.m_pSearchContext = nullptr;
        board.m_pSearchContext = new TSearchContext(&board);
        board.m_pSearchContext->m_pOwnerBoard = &board;
        board.m_pSearchContext->m_pRun = run;
    }
    ~TProofBoard() { FreeSearchContext(board); }
    TProofBoard(const TProofBoard&) = delete;
    TProofBoard& operator=(const TProofBoard&) = delete;
};

bool RegisterIsEmpty(const TChessboard& root) {
    const TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(root);
    return reg == nullptr || reg->GetElementsIn() == 0;
}

// The settings of the last pass on a proof's board: no special heuristics,
// no one-colour play, pass 2, its own register.
void SetUpExact(TChessboard& board, const TSearchContextData& state, uint16_t plies, int16_t worker, uint8_t perSplit,
                TAggregatedTemporaryChessboardRegister* reg) {
    TSearchContext& ctx = *board.m_pSearchContext;
    ctx.ResetPositionData(true);
    solve_root::InheritPassState(ctx, state);
    board.m_nHeuristics = 0;
    board.m_nHeurParams = 0;
    board.m_byPass = 2;
    board.m_byOneColorPlay = static_cast<uint8_t>(board.m_byOneColorPlay & ~3u);
    board.m_shPliesLeft = plies;
    ctx.m_nPassHeuristics = 0;
    ctx.m_nStartHeuristics = 0;
    ctx.m_bySubPassLetterIndex = 0;
    ctx.m_shWorkerId = worker;
    ctx.m_byMaxThreadsPerSplit = perSplit;
    ctx.m_pLineRootBoard = &board;
    ctx.m_llLastProgressTick = platform::GetTickCount64();
    ctx.m_pRegisterOverride = reg;
    ctx.m_bExactProof = true;
}

// The wall time of the proofs: while at least one runs, and the part of it
// during which no first move's own search ran beside them.
struct TProofWall {
    std::mutex mutex;
    int proofs = 0, searches = 0;
    int64_t since = 0;

    void Change(int dProofs, int dSearches) {
        std::lock_guard<std::mutex> lock(mutex);
        const int64_t now = StageClockNs();
        if (proofs > 0) {
            g_KeyProofTotals.m_llWallNs.fetch_add(now - since, std::memory_order_relaxed);
            if (searches == 0) {
                g_KeyProofTotals.m_llAloneNs.fetch_add(now - since, std::memory_order_relaxed);
                AddStageNs(STAGE_PROOFS, now - since);
            }
        }
        since = now;
        proofs += dProofs;
        searches += dSearches;
    }
};
TProofWall g_ProofWall;

struct TProofWallTurn {
    TProofWallTurn() { g_ProofWall.Change(1, 0); }
    ~TProofWallTurn() { g_ProofWall.Change(-1, 0); }
};

constexpr auto kWaitSlice = std::chrono::milliseconds(10);

}  // namespace

TFirstMoveSearchClock::TFirstMoveSearchClock() { g_ProofWall.Change(0, 1); }

void TFirstMoveSearchClock::End() {
    if (!m_bRunning) return;
    m_bRunning = false;
    g_ProofWall.Change(0, -1);
}

// One proof while it runs: the move, and once its replies are out what the
// helpers need to search them as the proving thread does.
struct TKeyProof::TFlight {
    TMove move{};
    uint16_t plies = 0;
    bool done = false, mate = false;
    bool clean = false;  // the verdict holds for any asker: no stop ended a search of it

    std::unique_ptr<TChessboard> start;  // the prover's root, without its context
    TSearchContextData state;            // that root's pass state
    TSolveRun* run = nullptr;
    int16_t worker = -1;  // the proving thread's id
    uint8_t perSplit = 1;
    TAggregatedTemporaryChessboardRegister* reg = nullptr;
    std::vector<TMove> replies;
    size_t next = 0;          // the next reply to hand out
    bool open = false;        // replies may be handed out
    bool failed = false;      // a reply was not mated (or its search stopped)
    bool clearStop = false;   // a helper's search met a stop meant for its thread only
    unsigned helpers = 0;     // helpers searching now
    std::vector<TSearchContext*> searching;  // the contexts searching its replies

    // Under the proof's lock: every search of the replies gives up.
    void Fail() {
        if (failed) return;
        failed = true;
        for (TSearchContext* c : searching) c->m_byPause = 2;
    }
};

TMove TProvenKeys::OnStartBoard(const TMove& move) const {
    TMove m = move;
    if (m_bMirrored) {
        auto mirror = [](uint8_t sq) { return sq > 63 ? sq : uint8_t((sq & 0x38) + 7 - (sq & 7)); };
        m.m_byFrom = mirror(m.m_byFrom);
        m.m_byTo = mirror(m.m_byTo);
    }
    return m;
}

bool TProvenKeys::Contains(const TMove& move, uint16_t plies) const {
    const TMove m = OnStartBoard(move);
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_vKeys.begin(), m_vKeys.end(),
                       [&](const auto& k) { return k.second == plies && TMove::IsSameMove(k.first, m); });
}

void TProvenKeys::Add(const TMove& move, uint16_t plies) {
    if (Contains(move, plies)) return;
    const TMove m = OnStartBoard(move);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vKeys.emplace_back(m, plies);
}

TKeyProof::TKeyProof(TProvenKeys* known) : m_pKnown(known) {}
TKeyProof::~TKeyProof() = default;

void TKeyProof::StartPass(const TChessboard& root) {
    // Entries already in the register when the first pass starts (a resumed
    // run, a solve before this one, the known mates the choice seeded, the
    // trial searches of the choice and the analysis) may rest on heuristics.
    if (m_bFirstPass && !RegisterIsEmpty(root)) m_bInexactSoFar = true;
    m_bFirstPass = false;
    if (root.m_nHeuristics != 0 || (root.m_byOneColorPlay & 3) != 0) m_bInexactSoFar = true;
    // A pass that may read the tablebase's answers takes them on trust.
    if (root.m_byPass < 2 && white_move_analysis::AreTablebaseAnswersInUse(root)) m_bInexactSoFar = true;
    m_bNeeded = m_bInexactSoFar;
}

TAggregatedTemporaryChessboardRegister& TKeyProof::Register(const TChessboard& root) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pRegister) {
        // The set-up counts under the registers, not under the pass that
        // asked for the first proof.
        TStageClock clock(STAGE_REGISTER);
        const int64_t start = StageClockNs();
        struct TOutOfPass {
            int64_t start;
            ~TOutOfPass() { AddStageNs(STAGE_PASSES, start - StageClockNs()); }
        } outOfPass{start};
        auto reg = std::make_unique<TAggregatedTemporaryChessboardRegister>();
        const TAggregatedTemporaryChessboardRegister* main = ProblemTemporaryRegister(root);
        // The register stores nothing below ten half-moves: a short proof
        // needs no room, and a large table costs its clearing at every run.
        uint32_t buckets = 0x400;
        if (root.m_shPliesTotal > 9 && main != nullptr && main->GetBucketCountSetting() != 0)
            buckets = std::min<uint32_t>(main->GetBucketCountSetting(), 0x80000);
        reg->SetBucketCount(buckets, false);
        // A quarter of the main register's room: the proofs search one first
        // move each, and the run's own register keeps its budget.
        if (main != nullptr && main->GetItemLimit() != 0)
            reg->SetMemoryLimit(uint64_t(main->GetItemLimit()) * 96 / 4 * 100 / 73, UINT64_MAX);
        m_pRegister = std::move(reg);
    }
    return *m_pRegister;
}

bool TKeyProof::Prove(const TChessboard& root, const TMove& move, uint16_t plies) {
    const TSearchContext* rootContext = root.m_pSearchContext;
    if (rootContext == nullptr || plies == 0) return false;
    if (m_pKnown != nullptr && m_pKnown->Contains(move, plies)) {
        g_KeyProofTotals.m_llKnown.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    std::shared_ptr<TFlight> flight;
    {
        std::unique_lock<std::mutex> lock(m_FlightMutex);
        for (const auto& f : m_lFlights)
            if (!f->done && f->plies == plies && TMove::IsSameMove(f->move, move)) flight = f;
        if (flight != nullptr) {
            // Another thread proves the move: its verdict is this one's.
            const TSolveRun* run = RunOf(root);
            const int16_t worker = rootContext->m_shWorkerId;
            while (!flight->done) {
                if (IsStopForThread(run, worker)) return false;
                if (flight->open && !flight->failed && flight->next < flight->replies.size()) {
                    lock.unlock();
                    HelpFlight(flight);
                    lock.lock();
                    continue;
                }
                m_FlightChanged.wait_for(lock, kWaitSlice);
            }
            if (flight->mate || flight->clean) {
                g_KeyProofTotals.m_llShared.fetch_add(1, std::memory_order_relaxed);
                return flight->mate;
            }
            // A stop ended that proof short: this one searches for itself.
        }
        flight = std::make_shared<TFlight>();
        flight->move = move;
        flight->plies = plies;
        m_lFlights.push_back(flight);
    }
    bool mate = false;
    try {
        mate = RunProof(root, move, plies, *flight);
    } catch (...) {
        // The askers waiting for it search for themselves.
        {
            std::lock_guard<std::mutex> lock(m_FlightMutex);
            flight->done = true;
            flight->clean = false;
            m_lFlights.remove(flight);
        }
        m_FlightChanged.notify_all();
        throw;
    }
    {
        std::lock_guard<std::mutex> lock(m_FlightMutex);
        flight->mate = mate;
        flight->done = true;
        flight->open = false;
        m_lFlights.remove(flight);
    }
    m_FlightChanged.notify_all();
    return mate;
}

bool TKeyProof::RunProof(const TChessboard& root, const TMove& move, uint16_t plies, TFlight& flight) {
    const TSearchContext* rootContext = root.m_pSearchContext;
    TSolveRun* const run = RunOf(root);
    TAggregatedTemporaryChessboardRegister& reg = Register(root);
    const uint64_t start = platform::GetTickCount64();
    const int64_t cpuStart = platform::ThreadCpuTimeNs();
    const TProofWallTurn wall;
    const int64_t positionsBefore = PositionCountOf(run);

    TProofBoard proof(root, run);
    TChessboard& board = proof.board;
    TSearchContext& ctx = *board.m_pSearchContext;
    const int16_t worker = rootContext->m_shWorkerId;
    SetUpExact(board, *rootContext, plies, worker, rootContext->m_byMaxThreadsPerSplit, &reg);
    ctx.m_llLastProgressTick = start;

    bool mate = false;
    bool stopped = false;
    TChessboard* child = PrepareChild(board);
    TMove played = move;
    if (child != nullptr && MakeWhiteMove(*child, played) != MOVE_REFUSED) {
        ctx.m_LineKeyMove = move;
        AddPositionCountTo(run, 1);
        TMove replies[MAX_MOVES];
        const uint8_t n = m_bSharing && plies >= 3 ? CollectLegalBlackMoves(*child, replies) : uint8_t(0);
        if (plies == 1) {
            mate = solve_root::IsMateAfterWhiteMove(*child);
        } else if (n == 0) {
            // One search of the black node (and no reply: mate or stalemate).
            mate = FindMateBlackToMove(*child) == NODE_MATE;
        } else {
            {
                std::lock_guard<std::mutex> lock(m_FlightMutex);
                flight.start = std::make_unique<TChessboard>(root);
                flight.start->m_pSearchContext = nullptr;
                flight.state = *rootContext;
                flight.run = run;
                flight.worker = worker;
                flight.perSplit = rootContext->m_byMaxThreadsPerSplit;
                flight.reg = &reg;
                flight.replies.assign(replies, replies + n);
                flight.searching.push_back(&ctx);
                flight.open = true;
            }
            m_FlightChanged.notify_all();
            if (m_fnWake) m_fnWake();
            // The helpers end with their replies (a stop for this thread
            // reaches them through their contexts) before this context goes:
            // also when this thread's search throws.
            auto endHelpers = [&](bool give) {
                std::unique_lock<std::mutex> lock(m_FlightMutex);
                flight.open = false;
                if (give) flight.Fail();
                while (flight.helpers > 0) {
                    if (IsStopForThread(run, worker)) flight.Fail();
                    m_FlightChanged.wait_for(lock, kWaitSlice);
                }
                std::erase(flight.searching, &ctx);
            };
            try {
                if (m_pfnRepliesOut != nullptr) m_pfnRepliesOut(*this);
                SearchReplies(flight, *child, ctx, false);
            } catch (...) {
                endHelpers(true);
                throw;
            }
            endHelpers(false);
            mate = !flight.failed;
            stopped = flight.clearStop;
        }
        stopped = stopped || ctx.m_bClearStopWhenDone || IsStopForThread(run, worker);
        if (ctx.m_bClearStopWhenDone || flight.clearStop) {
            // A node stopped this search for this thread only.
            ClearRunStateOf(run);
            ctx.m_bClearStopWhenDone = false;
        }
    }
    flight.clean = !stopped;

    if (mate && m_pKnown != nullptr) m_pKnown->Add(move, plies);
    g_KeyProofTotals.m_llProofs.fetch_add(1, std::memory_order_relaxed);
    if (!mate) g_KeyProofTotals.m_llRefused.fetch_add(1, std::memory_order_relaxed);
    // Other threads count into the same problem meanwhile: at one thread
    // the figure is the proof's own.
    g_KeyProofTotals.m_llPositions.fetch_add(PositionCountOf(run) - positionsBefore, std::memory_order_relaxed);
    g_KeyProofTotals.m_llMs.fetch_add(int64_t(platform::GetTickCount64() - start), std::memory_order_relaxed);
    g_KeyProofTotals.m_llCpuNs.fetch_add(platform::ThreadCpuTimeNs() - cpuStart, std::memory_order_relaxed);
    return mate;
}

void TKeyProof::SearchReplies(TFlight& flight, TChessboard& child, TSearchContext& ctx, bool helper) {
    const int r = child.m_shPliesLeft;
    bool first = true;
    for (;;) {
        size_t i;
        {
            std::lock_guard<std::mutex> lock(m_FlightMutex);
            if (flight.failed || flight.next >= flight.replies.size()) return;
            i = flight.next++;
        }
        if (helper && first && m_pfnHelperHoldsReply != nullptr) m_pfnHelperHoldsReply(*this);
        first = false;
        int8_t answer = NODE_NO_MATE;
        // A pause for the proving thread holds its helpers too; a stop for
        // it or for this thread ends the proof without a mate.
        if (solve_root::WaitWhilePaused(flight.run, flight.worker) && !IsStopForThread(flight.run, ctx.m_shWorkerId)) {
            TChessboard* next = PrepareChild(child);
            TMove reply = flight.replies[i];
            // A legal reply the board refuses proves nothing: no mate.
            if (next != nullptr && MakeBlackMove(*next, reply, true) != MOVE_REFUSED) {
                ctx.m_aPlyMoveCount[r] = static_cast<uint8_t>(flight.replies.size());
                ctx.m_apPlyMoves[r] = flight.replies.data();
                ctx.m_aPlyMoveIndex[r] = static_cast<uint8_t>(i);
                ctx.m_aPlyMoveIndex2[r] = static_cast<uint8_t>(i);
                // As the black node searches a reply: its cheap answer first.
                answer = IsReplyMatedQuickly(*next, child.m_byPass) ? int8_t(NODE_MATE) : FindMate(*next, true);
            }
        }
        if (answer != NODE_MATE) {
            std::lock_guard<std::mutex> lock(m_FlightMutex);
            flight.Fail();
            return;
        }
    }
}

bool TKeyProof::HelpFlight(const std::shared_ptr<TFlight>& flight) {
    {
        std::lock_guard<std::mutex> lock(m_FlightMutex);
        if (!flight->open || flight->failed || flight->next >= flight->replies.size()) return false;
        ++flight->helpers;
    }
    g_KeyProofTotals.m_llHelps.fetch_add(1, std::memory_order_relaxed);
    // Once the helper's board is gone (also when its search throws), the
    // proving thread may end the proof.
    struct TGone {
        TKeyProof& proof;
        TFlight& flight;
        int16_t id;
        int64_t cpuStart;
        ~TGone() {
            if (id >= 0) ReleaseWorkerIdOf(flight.run, id);
            g_KeyProofTotals.m_llCpuNs.fetch_add(platform::ThreadCpuTimeNs() - cpuStart, std::memory_order_relaxed);
            {
                std::lock_guard<std::mutex> lock(proof.m_FlightMutex);
                --flight.helpers;
            }
            proof.m_FlightChanged.notify_all();
        }
    } gone{*this, *flight, AllocateWorkerIdOf(flight->run, flight->worker, flight->plies), platform::ThreadCpuTimeNs()};
    if (gone.id < 0) return true;
    TProofBoard proof(*flight->start, flight->run);
    TChessboard& board = proof.board;
    TSearchContext& ctx = *board.m_pSearchContext;
    SetUpExact(board, flight->state, flight->plies, gone.id, flight->perSplit, flight->reg);
    {
        std::lock_guard<std::mutex> lock(m_FlightMutex);
        if (flight->failed) return true;
        flight->searching.push_back(&ctx);
    }
    // Leaves the proof, given up when the search threw.
    auto leave = [&](bool give) {
        std::lock_guard<std::mutex> lock(m_FlightMutex);
        std::erase(flight->searching, &ctx);
        if (give) flight->Fail();
        if (ctx.m_bClearStopWhenDone) flight->clearStop = true;
    };
    try {
        TChessboard* child = PrepareChild(board);
        TMove played = flight->move;
        if (child != nullptr && MakeWhiteMove(*child, played) != MOVE_REFUSED) {
            ctx.m_LineKeyMove = flight->move;
            SearchReplies(*flight, *child, ctx, true);
        }
    } catch (...) {
        leave(true);
        throw;
    }
    leave(false);
    return true;
}

bool TKeyProof::Help() {
    std::shared_ptr<TFlight> flight;
    {
        std::lock_guard<std::mutex> lock(m_FlightMutex);
        for (const auto& f : m_lFlights)
            if (f->open && !f->failed && f->next < f->replies.size()) {
                flight = f;
                break;
            }
    }
    return flight != nullptr && HelpFlight(flight);
}

size_t TKeyProof::RepliesToHandOut() const {
    std::lock_guard<std::mutex> lock(m_FlightMutex);
    size_t n = 0;
    for (const auto& f : m_lFlights)
        if (f->open && !f->failed) n += f->replies.size() - std::min(f->next, f->replies.size());
    return n;
}

bool TKeyProof::AnyRunning() const {
    std::lock_guard<std::mutex> lock(m_FlightMutex);
    return !m_lFlights.empty();
}

void TKeyProof::WaitForWork(int ms) {
    std::unique_lock<std::mutex> lock(m_FlightMutex);
    if (std::any_of(m_lFlights.begin(), m_lFlights.end(),
                    [](const auto& f) { return f->open && !f->failed && f->next < f->replies.size(); }))
        return;
    // One wait: any change (a proof's replies out, a first move's end) is
    // for the caller to look at.
    m_FlightChanged.wait_for(lock, std::chrono::milliseconds(ms));
}
