#include "engine/run/search_context.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/run/observed_context.h"
#include "platform/spin_lock.h"

std::atomic<void (*)(TSearchContext*, TSearchContext*)> ContextReleaseHook{nullptr};

std::mutex& MovesLogMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {
// Closes the moves log when this context opened it (a clone's inherited
// handle stays with its owner), so that its buffered lines reach the file.
void CloseOwnedMovesLog(TSearchContextData& data) {
    if (data.m_pMovesLog != nullptr && data.m_bOwnsMovesLog) {
        std::lock_guard<std::mutex> lock(MovesLogMutex());
        std::fclose(data.m_pMovesLog);
    }
    data.m_pMovesLog = nullptr;
    data.m_bOwnsMovesLog = false;
}
}  // namespace

void TSearchContextData::ClearPlyArrays() {
    std::memset(m_aPlyMoveCount, 0, sizeof m_aPlyMoveCount);
    for (TMove*& p : m_apPlyMoves) p = nullptr;
    std::memset(m_aPlyMoveIndex, 0xFF, sizeof m_aPlyMoveIndex);
    std::memset(m_aPlyMoveIndex2, 0xFF, sizeof m_aPlyMoveIndex2);
    m_vReplyValues.clear();
    m_vReplyResults.clear();
    m_vReplyStates.clear();
}

void TSearchContextData::ResetPositionData(bool keepBoards) {
    // Fields the reset leaves alone: the owner links (when kept), the run,
    // the moves log's worker id and the doubtful reason.
    TChessboard* const owner = m_pOwnerBoard;
    TSolveRun* const run = m_pRun;
    TChessboard* const lineRoot = m_pLineRootBoard;
    const int32_t logWorker = m_nMovesLogWorkerId;
    const int32_t doubtfulReason = m_nDoubtfulReason;
    // The handle is forgotten (the next move line opens the file again); a
    // log this context opened is closed first, so none of its lines is lost.
    CloseOwnedMovesLog(*this);
    *this = TSearchContextData();
    ClearPlyArrays();
    m_nMovesLogWorkerId = logWorker;
    m_nDoubtfulReason = doubtfulReason;
    m_pRun = run;
    if (keepBoards) {
        m_pOwnerBoard = owner;
        m_pLineRootBoard = lineRoot;
    }
}

void InitDataCopy(TSearchContextData& copy, const TSearchContextData& src) { copy = src; }

void CopyDataFrom(TSearchContextData& dst, const TSearchContextData& src) {
    if (&dst != &src) dst = src;
}

TSearchContext::TSearchContext(TChessboard* board) : m_pLock(std::make_unique<platform::CriticalSection>()) {
    ResetPositionData(false);
    m_pLineRootBoard = board;
    m_pPlyStack = static_cast<TChessboard*>(std::calloc(PLY_STACK_SLOTS, sizeof(TChessboard)));
    if (!m_pPlyStack) throw std::runtime_error("Cannot allocate memory");
}

TChessboard::TChessboard(bool ownContext) : TChessboard() {
    if (ownContext) {
        m_pSearchContext = new TSearchContext(this);
        m_pSearchContext->m_pOwnerBoard = this;
    }
}

void FreeSearchContext(TChessboard& board) {
    if (!board.m_pSearchContext) return;
    delete board.m_pSearchContext;
    board.m_pSearchContext = nullptr;
}

TSearchContext::~TSearchContext() {
    DestroyData();
    std::free(m_pPlyStack);
    m_pPlyStack = nullptr;
}

TSearchContext* TSearchContext::Clone(TChessboard* newOwner) const {
    auto clone = std::make_unique<TSearchContext>(newOwner);
    std::memcpy(static_cast<void*>(clone->m_pPlyStack), m_pPlyStack, sizeof(TChessboard) * PLY_STACK_SLOTS);
    for (int i = 0; i < PLY_STACK_SLOTS; ++i) clone->m_pPlyStack[i].m_pSearchContext = clone.get();
    CopyDataFrom(*clone, *this);
    clone->m_pOwnerBoard = newOwner;
    clone->m_pLineRootBoard = newOwner;
    // The log file stays with the context that opened it.
    clone->m_bOwnsMovesLog = false;
    return clone.release();
}

void TSearchContext::DestroyData() {
    if (auto hook = ContextReleaseHook.load()) hook(this, nullptr);
    ReleaseObservedSearchContext(this);
    CloseOwnedMovesLog(*this);
    m_mapSchedulers.clear();
    m_SingleQueenMateMoves.m_vMoves.clear();
    m_vSeaSnakeRoute.clear();
    m_vContextMoves.clear();
    m_vReplyValues.clear();
    m_vReplyResults.clear();
    m_vReplyStates.clear();
}

TScheduler* TSearchContext::FindScheduler(uint16_t r) {
    std::lock_guard<platform::CriticalSection> guard(*m_pLock);
    auto it = m_mapSchedulers.upper_bound(r);
    return it == m_mapSchedulers.end() ? nullptr : it->second;
}

TChessboard* PrepareChild(const TChessboard& parent) {
    TSearchContext* context = parent.m_pSearchContext;
    const unsigned slot = parent.m_shPliesLeft;
    // A position with no half-move left has no next slot (the u16 would wrap
    // far outside the stack); the top slot is the root's successor at most.
    if (!context || slot == 0 || slot >= PLY_STACK_SLOTS) return nullptr;
    TChessboard* child = &context->m_pPlyStack[slot];
    if (child != &parent) std::memcpy(static_cast<void*>(child), &parent, sizeof(TChessboard));
    child->m_pParent = const_cast<TChessboard*>(&parent);
    return child;
}

TChessboard* PrepareCappedCopy(const TChessboard& board, uint16_t plies, TChessboard* parent) {
    // The copy's children take slot `plies` and below: at the board's own
    // half-moves or more they would overwrite the copy or the line above it
    // (a copy that is its own parent sends every walk up the line round in
    // a circle). Such a cap cuts nothing: search the board itself.
    if (plies >= board.m_shPliesLeft) return nullptr;
    TChessboard* copy = PrepareChild(board);
    if (copy == nullptr) return nullptr;
    copy->m_shPliesLeft = plies;
    copy->m_pParent = parent;
    return copy;
}

TChessboard* PrepareCappedCopy(const TChessboard& board, uint16_t plies) {
    return PrepareCappedCopy(board, plies, board.m_pParent);
}
