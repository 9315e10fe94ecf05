#include "search/search_services.h"

#include <atomic>

#include "heuristics/heuristics_params.h"
#include "registers/register_item.h"
#include "registers/temporary_register.h"
#include "search/mate_search.h"
#include "search/problem_link.h"

uint8_t MakeWhiteMoveLight(TChessboard& child, TMove& move) {
    // TODO(MakeWhiteMoveLight): stand-in until the light make-move lands. The
    // full make-move refuses the same moves (its hooks after a capture or a
    // promotion do nothing yet) and only does more bookkeeping.
    return child.MakeWhiteMove(move);
}

uint32_t ComputeHeurParams(const TChessboard& board) {
    if (board.m_nHeuristics == 0) return 0;
    THeuristicsInputs inputs;
    if (board.m_pProblem != nullptr)
        inputs.m_bSearchFromCurrentPosition = ProblemSearchSettings(board.m_pProblem).m_bSolvingFromCurrentPosition;
    return ComputeHeurParams(board, inputs);
}

int OrderBlackReplies(TChessboard& board, uint8_t count, TMove* replies) {
    // TODO(OrderBlackReplies): stand-in until the reply ordering lands: every
    // legal reply, in generation order. The node makes the kept replies
    // without a legality test, so the illegal ones must go here.
    return board.FilterLegalBlackMoves(replies, count);
}

int OrderBlackRepliesReduced(TChessboard&, uint8_t count, TMove*) {
    // TODO(OrderBlackRepliesReduced): stand-in until the reply ordering lands.
    return count;
}

uint8_t AnalyseWhiteMoves(TChessboard&, uint8_t count, TMove*, bool* mateFound, uint8_t* markedCount, bool,
                          bool* retryWithoutDLFU) {
    // TODO(AnalyseWhiteMoves): stand-in until the white-move analysis lands:
    // every candidate, in generation order, nothing proved.
    if (mateFound) *mateFound = false;
    if (markedCount) *markedCount = 0;
    if (retryWithoutDLFU) *retryWithoutDLFU = false;
    return count;
}

void AssignMoveSortKeys(TChessboard&, uint8_t, TMove*) {
    // TODO(AssignMoveSortKeys): stand-in until the move-ordering keys land:
    // the generation order stays.
}

namespace {

std::atomic<const TTemporaryRegisterLink*> g_pTemporaryRegisterLink{nullptr};

// The register key has the 64 squares only: in one-colour play a black
// bishop on the first empty square of s, s + 2, ... (s = mode & 1) keeps
// those positions apart from the same squares searched normally.
class TOneColourMarker {
public:
    explicit TOneColourMarker(TChessboard& board) : m_Board(board) {
        const uint8_t mode = board.m_byOneColorPlay & 3;
        if (mode != 1 && mode != 2) return;
        for (unsigned s = mode & 1u; s < 64; s += 2) {
            if (board.m_aBoard[s] == NO_PIECE) {
                m_bySquare = static_cast<uint8_t>(s);
                board.m_aBoard[s] = BLACK_BISHOP;
                return;
            }
        }
    }
    ~TOneColourMarker() {
        if (m_bySquare != NO_SQUARE) m_Board.m_aBoard[m_bySquare] = NO_PIECE;
    }
    TOneColourMarker(const TOneColourMarker&) = delete;
    TOneColourMarker& operator=(const TOneColourMarker&) = delete;

private:
    TChessboard& m_Board;
    uint8_t m_bySquare = NO_SQUARE;
};

const TTemporaryRegisterLink* Link() { return g_pTemporaryRegisterLink.load(std::memory_order_acquire); }

// Room for one more entry: below the item limit (or no limit); else after a
// cleanup, which another thread may be running already (then store anyway).
bool RoomForStore(TAggregatedTemporaryChessboardRegister& reg) {
    const uint32_t limit = reg.GetItemLimit();
    if (limit == 0 || reg.GetElementsIn() < limit) return true;
    if (!reg.EmptySomeDataWhenRegisterFull(false)) return true;
    return reg.GetElementsIn() < limit;
}

}  // namespace

namespace {
std::atomic<TProblemRegisterAccessor> g_pfnProblemRegisterAccessor{nullptr};
}  // namespace

void SetProblemRegisterAccessor(TProblemRegisterAccessor accessor) {
    g_pfnProblemRegisterAccessor.store(accessor, std::memory_order_release);
}

TAggregatedTemporaryChessboardRegister* ProblemTemporaryRegister(TChessProblem* problem) {
    const TProblemRegisterAccessor accessor = g_pfnProblemRegisterAccessor.load(std::memory_order_acquire);
    return problem != nullptr && accessor != nullptr ? accessor(problem) : nullptr;
}

void SetTemporaryRegisterLink(const TTemporaryRegisterLink* link) {
    g_pTemporaryRegisterLink.store(link, std::memory_order_release);
}

uint8_t TemporaryRegisterFind(TChessboard& board, uint16_t pliesLeft, uint16_t maxPlies) {
    if (const TTemporaryRegisterLink* link = Link()) return link->m_pfnFind(board, pliesLeft, maxPlies);
    TAggregatedTemporaryChessboardRegister* reg = ProblemTemporaryRegister(board.m_pProblem);
    if (reg == nullptr) return REG_NOTHING;
    TOneColourMarker marker(board);
    if (maxPlies > pliesLeft)
        return reg->FindWithLongerMate(pliesLeft, maxPlies, board, board.m_nHeuristics, board.m_nHeurParams);
    return reg->Find(pliesLeft, board, board.m_nHeuristics, board.m_nHeurParams);
}

uint8_t TemporaryRegisterFindMain(TChessboard& board, uint16_t plies) {
    if (const TTemporaryRegisterLink* link = Link()) {
        const uint8_t answer = link->m_pfnFind(board, plies, plies);
        return answer == REG_MATE || answer == REG_NO_MATE ? answer : uint8_t{REG_NOTHING};
    }
    TAggregatedTemporaryChessboardRegister* reg = ProblemTemporaryRegister(board.m_pProblem);
    if (reg == nullptr) return REG_NOTHING;
    TOneColourMarker marker(board);
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(board.m_aBoard);
    return reg->FindEntry(plies, key, key.GetHash());
}

void TemporaryRegisterInsert(TChessboard& board, uint16_t plies, bool mate) {
    if (const TTemporaryRegisterLink* link = Link()) return link->m_pfnInsert(board, plies, mate);
    TAggregatedTemporaryChessboardRegister* reg = ProblemTemporaryRegister(board.m_pProblem);
    if (reg == nullptr) return;
    TOneColourMarker marker(board);
    if (RoomForStore(*reg)) reg->Insert(plies, board, mate);
}

void TemporaryRegisterInsertDoubtful(TChessboard& board, uint16_t plies) {
    if (const TTemporaryRegisterLink* link = Link()) return link->m_pfnInsertDoubtful(board, plies);
    TAggregatedTemporaryChessboardRegister* reg = ProblemTemporaryRegister(board.m_pProblem);
    if (reg == nullptr) return;
    TOneColourMarker marker(board);
    if (RoomForStore(*reg)) reg->InsertDoubtful(plies, board, board.m_nHeuristics, board.m_nHeurParams);
}

uint16_t GlobalRegisterMateDepth(TChessboard&) {
    // TODO(FindGlobalRegisterForSearch): stand-in until the global register
    // lands: nothing known.
    return 0xFFFF;
}

int8_t FindMateMultithreadingLevel(TChessboard&, uint8_t, TMove*, bool, bool) {
    // TODO(FindMateMultithreadingLevel): stand-in until the thread split
    // lands: the node searches alone.
    return SPLIT_NOT_SPLIT;
}
