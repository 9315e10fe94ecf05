#pragma once
// Test helpers of the mate search: positions from FEN text, a fake problem
// record behind the run's problem fields, random legal positions and a
// brute-force mate oracle that plays every move through the core's
// generators and make-moves.
#include <array>
#include <atomic>
#include <cstring>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "platform/spin_lock.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/run.h"
#include "engine/mate/temporary_register_link.h"

// The problem record as the nodes see it: the run its boards serve (run
// state, counters, worker ids) and the problem's fields the run points at.
// Its settings start as those of a position of no problem, save that the
// run's fields are there.
struct FakeProblem : TSolveRun, TRunProblemFields {
    FakeProblem();
    ~FakeProblem();
    std::array<uint64_t, 256> m_aRelaxationStepTicks{};
    // The problem's heuristic clauses as the automatic choice applies them.
    std::function<void(TChessboard&)> m_ApplyClauses;
    // The setting that lets the choice apply the built-in texts.
    bool m_bUsePredefinedIndications = false;
    // The start board's previous thread count, as the run hands it out.
    uint32_t m_nPrevThreadCount = 0;
    // Called after each counted position (a test can post a request there),
    // once WatchPositionCounts has installed the search's hook.
    std::function<void(FakeProblem&)> m_OnPositionCounted;
    void WatchPositionCounts();
    // Called each time a search reads the pending skip/reorder request,
    // after the read (what it posts comes in while the read one is served).
    std::function<void(FakeProblem&)> m_OnReorderRead;
    // The problem's temporary register, when the test gives it one.
    std::unique_ptr<TAggregatedTemporaryChessboardRegister> m_pRegister;
    // Gives the problem a register, reached through its fields as the
    // problem record's is.
    TAggregatedTemporaryChessboardRegister& EnableRegister() {
        m_pRegister = std::make_unique<TAggregatedTemporaryChessboardRegister>();
        m_pRegister->SetBucketCount(0x4000, false);
        m_Calls.m_pfnTemporaryRegister = &RegisterOf;
        return *m_pRegister;
    }
    static TAggregatedTemporaryChessboardRegister* RegisterOf(TRunProblemFields& fields);

    TChessProblem* AsProblem() { return reinterpret_cast<TChessProblem*>(this); }
    // The worker ids of the live split workers, read under their flag.
    std::set<int16_t> LiveWorkerIds() const {
        platform::SpinLockByte(m_byWorkerIdsLock);
        std::set<int16_t> ids = m_setWorkerIds;
        platform::SpinUnlockByte(m_byWorkerIdsLock);
        return ids;
    }
    // Makes `board` a position of this problem: its searches serve this run.
    void Attach(TChessboard& board) {
        board.m_pProblem = AsProblem();
        if (board.m_pSearchContext != nullptr) board.m_pSearchContext->m_pRun = this;
    }
};
// Makes `board` a position of no problem again.
inline void Detach(TChessboard& board) {
    board.m_pProblem = nullptr;
    if (board.m_pSearchContext != nullptr) board.m_pSearchContext->m_pRun = nullptr;
}

// A root position owning its search context. Not movable: the context
// points back at the board.
class TestPosition {
public:
    // `fen`: board and side fields (an en-passant field is honoured).
    // `plies`: half-moves left, raised by one when the side needs it.
    TestPosition(std::string_view fen, uint16_t plies);
    TestPosition();  // empty board, for the random positions
    ~TestPosition();
    TestPosition(const TestPosition&) = delete;
    TestPosition& operator=(const TestPosition&) = delete;

    TChessboard& Board() { return m_Board; }

    // Random legal position, White to move, Black not in check, with up to
    // `men` further men; castling and en-passant chances are built in.
    // Returns false when the drawn position was illegal (draw again).
    bool Randomize(std::mt19937& rng, int men, uint16_t plies);

    std::string Fen() const;

private:
    TChessboard m_Board{true};
    TChessboard m_EnPassantParent{false};
};

// Legal moves of the side to move, by generator and make-move. The position
// oracle's LegalMoves (position_oracle.h) links into the same executables:
// the inline namespace keeps the two symbols apart, callers name neither.
inline namespace search_support {
std::vector<TMove> LegalMoves(TChessboard& board);
}

// Brute force: White (to move) mates within `depth` half-moves (odd).
bool OracleWhiteMates(const TChessboard& board, int depth);
// Brute force: Black (to move) is mated within `depth` half-moves (even;
// 0 = mated now). Stalemate is no mate.
bool OracleBlackLoses(const TChessboard& board, int depth);

// White's first moves that mate within `depth` half-moves: by the oracle, or
// by a root loop over the legal moves running FindMateBlackToMove.
std::vector<std::string> OracleKeys(TChessboard& board, int depth);
std::vector<std::string> SearchKeys(TChessboard& board);

// Every wait of the tests that run threads has this deadline: long enough
// for any machine, reached only when something is broken.
inline constexpr std::chrono::seconds kTestDeadline{120};
// Waits for `done` to turn true; false at the deadline.
bool WaitFor(const std::function<bool()>& done);

// "e7e8n" style text of a move.
std::string MoveText(const TMove& move);

// Plays the legal moves given as MoveText writes them into the ply stack
// (a move that is not legal fails the test); returns the last position.
TChessboard* PlayLine(TChessboard& from, const std::vector<const char*>& moves);

// A temporary-register link that records the calls made for one watched
// position and finds nothing (SetTemporaryRegisterLink with its members).
struct WatchedCalls {
    static inline const uint8_t* s_pWatched = nullptr;
    static inline int s_nFinds = 0, s_nStores = 0;
    static bool Watched(const TChessboard& b) { return std::memcmp(b.m_aBoard, s_pWatched, 64) == 0; }
    static uint8_t Find(TChessboard& b, uint16_t, uint16_t) {
        if (Watched(b)) ++s_nFinds;
        return REG_NOTHING;
    }
    static void Insert(TChessboard& b, uint16_t, bool) {
        if (Watched(b)) ++s_nStores;
    }
    static void InsertDoubtful(TChessboard& b, uint16_t p) { Insert(b, p, false); }
};
