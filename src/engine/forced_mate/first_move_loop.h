#pragma once
// The first-move loop of a forced-mate pass and its root dispatch.
//
// A pass whose mask holds SH_FINDFORCEDMATE searches each key move this way:
// the solve run puts the key move into the context's m_nAssignedFirstMove
// and calls a root dispatcher on the root board; the dispatcher picks the
// member of FindForcedMateFirstMoves for the context's level, its
// VerifyHeuristics group, the moves log and the quicker-mate class. The loop
// takes the level's first moves and plays only the assigned one, if the
// level admits it, against every Black reply, each answered by the level's
// node (levels 0 to 2 retry a failed reply at level 3 after a checking
// knight tour; levels 7 to 9 first try the level-2-then-3 node after White
// took a black queen). A proven move stores the root in the temporary
// register and the loop returns 1; otherwise 0.
//
// Results of the dispatchers: 1 mate, 0 none (also a level above 9, a stop,
// an abandon). A 1 that a skip request produced, here or in a split worker
// below, leaves the context's m_bResultCutBySkip set: it proves nothing
// (TakeResultCutBySkip).
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/forced_mate/generators.h"
#include "engine/forced_mate/node.h"
#include "engine/forced_mate/services.h"
#include "engine/forced_mate/settings.h"
#include "engine/mate/mate_search.h"
#include "engine/ordering/reply_ordering.h"

namespace ffm {

// The routines the loop calls. Tests derive from it and hide the members
// they replace with doubles.
struct LoopDeps {
    template <int L, bool Verify>
    static uint8_t GenerateFirstMoves(TChessboard& b, TMove* list, const TMove& assigned, bool knightTour) {
        return FirstMoveGenerator(L, Verify)(b, list, assigned, knightTour);
    }
    template <NodeSettings S>
    static uint8_t Node(TChessboard& b, uint16_t bound) {
        return FindForcedMate<S>(b, bound);
    }
    template <int8_t V, bool Explicit>
    static uint8_t Level2Then3(TChessboard& b, uint16_t bound) {
        return FindForcedMateLevel2Then3<V, Explicit>(b, bound);
    }
    template <bool Verify, bool Log>
    static int OrderReplies(TChessboard& b, int count, TMove* replies) {
        if constexpr (Verify && Log) return OrderBlackRepliesLogging(b, count, replies);
        else if constexpr (Verify) return OrderBlackReplies(b, static_cast<uint8_t>(count), replies);
        else if constexpr (Log) return OrderBlackRepliesLoggingNoVerify(b, count, replies);
        else return OrderBlackRepliesNoVerify(b, count, replies);
    }
    static int8_t FullMateSearch(TChessboard& b, bool log) { return log ? FindMateLogging(b, true) : FindMate(b, true); }
    static bool KnightTourRepetition(const TChessboard& b) { return IsCheckingKnightTourRepetition(b, kKnightTourPairs); }
    static bool PromotedBlackPawn(const TChessboard& b, uint8_t square) { return IsPieceFromPromotedBlackPawn(b, square); }
    static void LogMove(TChessboard& b, const TMove& move) { LogMoveToMovesLogger(b, move, true); }
    static void LogResult(TChessboard& b, uint8_t result) { LogResultToMovesLogger(b, result); }
};

// One member of the loop (detail/first_move_loop_body.h holds the body).
template <LoopSettings L, class Deps = LoopDeps>
uint8_t FindForcedMateFirstMoves(TChessboard& root, uint16_t bound);

using TLoopMember = uint8_t (*)(TChessboard&, uint16_t);
// The member of the real loop for settings L (a table of all 120).
TLoopMember LoopMember(const LoopSettings& l);

// Picks the member for the root's context (level) and problem (class) and
// runs it with the bound 0x7fff; a level byte above 9 returns 0 at once.
uint8_t FindForcedMateAtRoot(TChessboard& root, int8_t verify, bool log);

inline uint8_t FindForcedMateAtRootVerify1(TChessboard& b) { return FindForcedMateAtRoot(b, 1, false); }
inline uint8_t FindForcedMateAtRootVerify0(TChessboard& b) { return FindForcedMateAtRoot(b, 0, false); }
inline uint8_t FindForcedMateAtRootVerifyMinus1(TChessboard& b) { return FindForcedMateAtRoot(b, -1, false); }
inline uint8_t FindForcedMateAtRootLoggedVerify1(TChessboard& b) { return FindForcedMateAtRoot(b, 1, true); }
inline uint8_t FindForcedMateAtRootLoggedVerify0(TChessboard& b) { return FindForcedMateAtRoot(b, 0, true); }
inline uint8_t FindForcedMateAtRootLoggedVerifyMinus1(TChessboard& b) { return FindForcedMateAtRoot(b, -1, true); }

// The dispatcher chosen by the context's VerifyHeuristics group (the solve
// entries' DispatchFirstMoveLoopSilent and DispatchFirstMoveLoopLogging).
uint8_t DispatchFirstMoveLoop(TChessboard& root, bool log);
inline uint8_t DispatchFirstMoveLoopSilent(TChessboard& b) { return DispatchFirstMoveLoop(b, false); }
inline uint8_t DispatchFirstMoveLoopLogging(TChessboard& b) { return DispatchFirstMoveLoop(b, true); }
// The logging root routine of the single-thread solve with moves logging.
inline uint8_t FindForcedMateAtRootLogged(TChessboard& b) { return DispatchFirstMoveLoopLogging(b); }

// The solve run's step for one key move of a pass with SH_FINDFORCEDMATE:
// the assigned move set, the silent dispatch run (the logging one when the
// run logs its moves); true only for a mate the loop proved (a result a skip
// request cut short does not count).
bool ForcedMateProvesKeyMove(TChessboard& root, const TMove& keyMove, bool logMoves = false);

}  // namespace ffm
