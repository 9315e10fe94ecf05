/*
 * Decides whether a position may be keyed by its 64 squares, and carries the nodes' lookups and
 * stores to the register in force. Each lookup or store first asks for an installed link, which
 * then handles the call alone; otherwise the register is resolved and called while the one-colour
 * marker stands on the board. These functions do not test the conditions themselves, so callers
 * ask MayStore, or MayLookUpTemporaryRegister and CanUseSquaresAsKey, beforehand.
 */
#include "engine/mate/temporary_register_link.h"

#include <atomic>

#include "engine/run/search_context.h"
#include "stores/registers/register_item.h"
#include "stores/registers/temporary_register.h"
#include "engine/mate/node_context.h"
#include "engine/mate/repetition.h"
#include "engine/run/run_problem_fields.h"

using namespace node_support;

// ------------------------------------------------------------ conditions

bool CanUseSquaresAsKey(const TChessboard& b) {
    // A position without a parent has no last move to inspect and passes at once, before the
    // castling test below.
    if (b.m_pParent == nullptr) return true;
    const TMove& last = b.m_LastMove;
    const uint8_t to = last.m_byTo, f = to & 7;
    auto pawnBeside = [&](uint8_t pawn) {
        return (f > 0 && b.m_aBoard[to - 1] == pawn) || (f < 7 && b.m_aBoard[to + 1] == pawn);
    };
    if (b.IsWhiteToMove()) {
        // Black's double step e7-e5 goes from 52 to 36, and 52 = 36 + 16; a white pawn on 35 or 37
        // then rules the key out. A check by a piece other than the pawn that just moved lifts the
        // bar. Pins are not looked at, so a pawn that could not legally capture still costs the
        // key.
        if (to >= 32 && to <= 39 && last.m_byFrom == to + 16 && b.m_aBoard[to] == BLACK_PAWN &&
            (b.m_chWhiteChecker == -1 || b.m_chWhiteChecker == int8_t(to)) && pawnBeside(WHITE_PAWN))
            return false;
    } else {
        if (to >= 24 && to <= 31 && last.m_byFrom + 16 == to && b.m_aBoard[to] == WHITE_PAWN &&
            (b.m_chBlackChecker == -1 || b.m_chBlackChecker == int8_t(to)) && pawnBeside(BLACK_PAWN))
            return false;
    }
    return CastlingTold(b, true) && CastlingTold(b, false);
}

bool MayStore(const TChessboard& board) {
    const TSearchContext& ctx = Context(board);
    if (board.m_shPliesTotal <= 9 || board.m_shPliesLeft < 3) return false;
    if (IsSkipOrStopForThread(RunOf(board), ctx.m_shWorkerId)) return false;
    if (ctx.m_byPause.load() > 1) return false;
    if (ctx.m_byAbandonCount != 0) return false;
    return CanUseSquaresAsKey(board);
}

bool MayLookUpTemporaryRegister(const TChessboard& board) {
    const TSearchContext& ctx = Context(board);
    // With 2 half-moves left a quicker-mate search may still look up, although MayStore refuses to
    // store there.
    return board.m_shPliesTotal > 9 &&
           (board.m_shPliesLeft >= 3 || (ctx.m_byQuickerMateNesting != 0 && ctx.m_shQuickerMateExtraMoves != 0));
}

// ------------------------------------------------------------ the link

namespace {

// Release on store and acquire on load make the link's function pointers visible to the thread
// that finds it. The link is not owned and must outlive its use.
std::atomic<const TTemporaryRegisterLink*> g_pTemporaryRegisterLink{nullptr};
// Kept per thread, so a thread started inside a scope does not inherit the scope's register.
thread_local TAggregatedTemporaryChessboardRegister* t_pScopedRegister = nullptr;

// The register key has the 64 squares only: in one-colour play a black
// bishop on the first empty square of s, s + 2, ... (s = mode & 1) keeps
// those positions apart from the same squares searched normally.
const TTemporaryRegisterLink* Link() { return g_pTemporaryRegisterLink.load(std::memory_order_acquire); }

}  // namespace

TOneColourMarker::TOneColourMarker(TChessboard& board) : m_Board(board) {
    const uint8_t mode = board.m_byOneColorPlay & 3;
    if (mode != 1 && mode != 2) return;
    // Mode 1 tries squares 1, 3, 5 and so on, mode 2 squares 0, 2, 4. Only the board byte changes,
    // not the piece counts, so the board is fit for keying alone while the marker stands.
    for (unsigned s = mode & 1u; s < 64; s += 2) {
        if (board.m_aBoard[s] == NO_PIECE) {
            m_bySquare = static_cast<uint8_t>(s);
            board.m_aBoard[s] = BLACK_BISHOP;
            return;
        }
    }
    m_bBlocked = true;
}

TOneColourMarker::~TOneColourMarker() {
    if (m_bySquare != NO_SQUARE) m_Board.m_aBoard[m_bySquare] = NO_PIECE;
}

// Scopes nest by remembering the previous register, so they must end in reverse order on the
// thread that opened them.
TScopedTemporaryRegister::TScopedTemporaryRegister(TAggregatedTemporaryChessboardRegister& reg)
    : m_pPrevious(t_pScopedRegister) {
    t_pScopedRegister = &reg;
}

TScopedTemporaryRegister::~TScopedTemporaryRegister() { t_pScopedRegister = m_pPrevious; }

TAggregatedTemporaryChessboardRegister* ProblemTemporaryRegister(const TChessboard& board) {
    if (t_pScopedRegister != nullptr) return t_pScopedRegister;
    TRunProblemFields* fields = ProblemFieldsOf(board);
    return fields != nullptr && fields->m_Calls.m_pfnTemporaryRegister != nullptr
               ? fields->m_Calls.m_pfnTemporaryRegister(*fields)
               : nullptr;
}

TAggregatedTemporaryChessboardRegister* TemporaryRegisterOf(const TChessboard& board) {
    // The context's override wins even over this thread's scoped register.
    if (board.m_pSearchContext != nullptr && board.m_pSearchContext->m_pRegisterOverride != nullptr)
        return board.m_pSearchContext->m_pRegisterOverride;
    return ProblemTemporaryRegister(board);
}

void SetTemporaryRegisterLink(const TTemporaryRegisterLink* link) {
    g_pTemporaryRegisterLink.store(link, std::memory_order_release);
}

uint8_t TemporaryRegisterFind(TChessboard& board, uint16_t pliesLeft, uint16_t maxPlies) {
    if (const TTemporaryRegisterLink* link = Link()) return link->m_pfnFind(board, pliesLeft, maxPlies);
    TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(board);
    if (reg == nullptr) return REG_NOTHING;
    TOneColourMarker marker(board);
    if (marker.Blocked()) return REG_NOTHING;
    // 5 left with maxPlies 7 takes the longer-mate lookup; 5 and 5 take the plain one.
    if (maxPlies > pliesLeft)
        return reg->FindWithLongerMate(pliesLeft, maxPlies, board, board.m_nHeuristics, board.m_nHeurParams);
    return reg->Find(pliesLeft, board, board.m_nHeuristics, board.m_nHeurParams);
}

uint8_t TemporaryRegisterFindMain(TChessboard& board, uint16_t plies) {
    if (const TTemporaryRegisterLink* link = Link()) {
        const uint8_t answer = link->m_pfnFind(board, plies, plies);
        // A link has no separate main-table lookup, so its longer-mate and doubtful answers become
        // REG_NOTHING here.
        return answer == REG_MATE || answer == REG_NO_MATE ? answer : uint8_t{REG_NOTHING};
    }
    TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(board);
    if (reg == nullptr) return REG_NOTHING;
    TOneColourMarker marker(board);
    if (marker.Blocked()) return REG_NOTHING;
    // Built after the marker is placed, so that the key includes the bishop.
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(board.m_aBoard);
    return reg->FindEntry(plies, key, key.GetHash());
}

void TemporaryRegisterInsert(TChessboard& board, uint16_t plies, bool mate) {
    if (const TTemporaryRegisterLink* link = Link()) return link->m_pfnInsert(board, plies, mate);
    TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(board);
    if (reg == nullptr) return;
    TOneColourMarker marker(board);
    // The store protocol runs only for a position that can be keyed; when it answers false the
    // result is dropped.
    if (!marker.Blocked() && reg->RunStoreProtocol()) reg->Insert(plies, board, mate);
}

void TemporaryRegisterInsertDoubtful(TChessboard& board, uint16_t plies) {
    if (const TTemporaryRegisterLink* link = Link()) return link->m_pfnInsertDoubtful(board, plies);
    TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(board);
    if (reg == nullptr) return;
    TOneColourMarker marker(board);
    if (!marker.Blocked() && reg->RunStoreProtocol()) reg->InsertDoubtful(plies, board, board.m_nHeuristics, board.m_nHeurParams);
}
