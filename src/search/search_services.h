#pragma once
// Services that the mate search nodes call in other subsystems, each behind
// one small function. Where the subsystem is not built yet the function is a
// neutral stand-in that keeps the search exact (only slower): every reply
// and candidate is kept, the global register answers "nothing known", no
// thread split. The temporary register is the problem's own (through the
// problem link) unless a test puts a spy in its place.
#include <cstdint>

#include "core/chessboard.h"
#include "search/quicker_mate.h"

// ---------------------------------------------------------------- make-moves

// White's make-move without the search bookkeeping, for the mate-in-one tests.
uint8_t MakeWhiteMoveLight(TChessboard& child, TMove& move);

// ---------------------------------------------------------------- heuristics

// The parameter word of the position's special-heuristics mask (0 for 0),
// with the problem's fields read through the problem link.
uint32_t ComputeHeurParams(const TChessboard& board);

// ---------------------------------------------------------------- ordering

// Black's replies, best defence first. k >= 0: the first k replies are to be
// searched; -1 doubtful, -2 no mate, -3 or below a repetition depth.
int OrderBlackReplies(TChessboard& board, uint8_t count, TMove* replies);
// The reduced ordering of the plain searches: negative = no verdict.
int OrderBlackRepliesReduced(TChessboard& board, uint8_t count, TMove* replies);

// White's candidates at a deep node: may drop and reorder them, or prove a
// mate (mateFound). Returns the new count.
uint8_t AnalyseWhiteMoves(TChessboard& board, uint8_t count, TMove* moves, bool* mateFound, uint8_t* markedCount,
                          bool light, bool* retryWithoutDLFU);
// Sort keys for the quick ordering of pass 2.
void AssignMoveSortKeys(TChessboard& board, uint8_t count, TMove* moves);

// ---------------------------------------------------------------- registers

// Answers of the temporary register to the nodes.
enum : uint8_t {
    REG_NO_MATE = 0,
    REG_MATE = 1,
    REG_LONGER_MATE = 2,  // a mate within the quicker-mate allowance
    REG_NOTHING = 254,
    REG_DOUBTFUL = 255,
};
// Temporary register lookup for `pliesLeft` (maxPlies > pliesLeft asks for
// a longer mate within the allowance), main table and the sub-register of
// the board's heuristics key. The one-colour marker is placed meanwhile.
uint8_t TemporaryRegisterFind(TChessboard& board, uint16_t pliesLeft, uint16_t maxPlies);
// Lookup in the main table only (the short searches): 1, 0 or 254.
uint8_t TemporaryRegisterFindMain(TChessboard& board, uint16_t plies);
// Proven result (mate or no mate) for `plies`.
void TemporaryRegisterInsert(TChessboard& board, uint16_t plies, bool mate);
// Doubtful result, kept apart by the heuristics key.
void TemporaryRegisterInsertDoubtful(TChessboard& board, uint16_t plies);

// The register behind the functions above. Null restores the problem's own
// register (ProblemTemporaryRegister); tests put a spy here.
struct TTemporaryRegisterLink {
    uint8_t (*m_pfnFind)(TChessboard& board, uint16_t pliesLeft, uint16_t maxPlies);
    void (*m_pfnInsert)(TChessboard& board, uint16_t plies, bool mate);
    void (*m_pfnInsertDoubtful)(TChessboard& board, uint16_t plies);
};
void SetTemporaryRegisterLink(const TTemporaryRegisterLink* link);

// Global register of precalculated mates: 0 no mate, 1..0xFFFE mate in that
// many half-moves, 0xFFFF nothing known.
uint16_t GlobalRegisterMateDepth(TChessboard& board);

// ---------------------------------------------------------------- searches

// The quicker-mate members (LookForQuickerMate, LookForQuickerMateCapped)
// are declared in search/quicker_mate.h.
// Thread split of a node: SPLIT_NOT_SPLIT when the caller must search alone.
int8_t FindMateMultithreadingLevel(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters,
                                   bool extraSplit);
