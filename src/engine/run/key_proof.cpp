#include "engine/run/key_proof.h"

#include <algorithm>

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

// The proof's own copy of the root and its context.
struct TProofBoard {
    TChessboard board;
    explicit TProofBoard(const TChessboard& root) : board(root) {
        board.m_pSearchContext = nullptr;
        board.m_pSearchContext = new TSearchContext(&board);
        board.m_pSearchContext->m_pOwnerBoard = &board;
        board.m_pSearchContext->m_pRun = RunOf(root);
    }
    ~TProofBoard() { FreeSearchContext(board); }
    TProofBoard(const TProofBoard&) = delete;
    TProofBoard& operator=(const TProofBoard&) = delete;
};

bool RegisterIsEmpty(const TChessboard& root) {
    const TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(root);
    return reg == nullptr || reg->GetElementsIn() == 0;
}

}  // namespace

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
        TStageClock clock(STAGE_REGISTER);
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
    TAggregatedTemporaryChessboardRegister& reg = Register(root);
    const uint64_t start = platform::GetTickCount64();
    TStageClock clock(STAGE_PROOFS);
    const int64_t positionsBefore = PositionCountOf(RunOf(root));

    TProofBoard proof(root);
    TChessboard& board = proof.board;
    TSearchContext& ctx = *board.m_pSearchContext;
    ctx.ResetPositionData(true);
    solve_root::InheritPassState(ctx, *rootContext);
    // The settings of the last pass: no special heuristics, no one-colour
    // play, pass 2.
    board.m_nHeuristics = 0;
    board.m_nHeurParams = 0;
    board.m_byPass = 2;
    board.m_byOneColorPlay = static_cast<uint8_t>(board.m_byOneColorPlay & ~3u);
    board.m_shPliesLeft = plies;
    ctx.m_nPassHeuristics = 0;
    ctx.m_nStartHeuristics = 0;
    ctx.m_bySubPassLetterIndex = 0;
    ctx.m_shWorkerId = rootContext->m_shWorkerId;
    ctx.m_byMaxThreadsPerSplit = rootContext->m_byMaxThreadsPerSplit;
    ctx.m_pLineRootBoard = &board;
    ctx.m_llLastProgressTick = start;
    ctx.m_pRegisterOverride = &reg;
    ctx.m_bExactProof = true;

    bool mate = false;
    TChessboard* child = PrepareChild(board);
    TMove played = move;
    if (child != nullptr && MakeWhiteMove(*child, played) != MOVE_REFUSED) {
        ctx.m_LineKeyMove = move;
        AddPositionCountTo(RunOf(root), 1);
        const int8_t answer =
            plies == 1 ? int8_t(solve_root::IsMateAfterWhiteMove(*child) ? NODE_MATE : NODE_NO_MATE) : FindMateBlackToMove(*child);
        mate = answer == NODE_MATE;
        if (ctx.m_bClearStopWhenDone) {
            // A node stopped this search for this thread only.
            ClearRunStateOf(RunOf(root));
            ctx.m_bClearStopWhenDone = false;
        }
    }

    if (mate && m_pKnown != nullptr) m_pKnown->Add(move, plies);
    g_KeyProofTotals.m_llProofs.fetch_add(1, std::memory_order_relaxed);
    if (!mate) g_KeyProofTotals.m_llRefused.fetch_add(1, std::memory_order_relaxed);
    // Other threads count into the same problem meanwhile: at one thread
    // the figure is the proof's own.
    g_KeyProofTotals.m_llPositions.fetch_add(PositionCountOf(RunOf(root)) - positionsBefore,
                                             std::memory_order_relaxed);
    g_KeyProofTotals.m_llMs.fetch_add(int64_t(platform::GetTickCount64() - start), std::memory_order_relaxed);
    return mate;
}
