#pragma once
// The mate search of a solve pass: the white-to-move node FindMate, the
// black-to-move node, and the short tests at its leaves (mate in one, mate in
// two, the plain searches).
//
// Depth is counted in half-moves left (m_shPliesLeft = r): odd r means White
// to move, a mate in n is r = 2n - 1. A position with r left sits in ply-stack
// slot r + 1 of its context (or is a root board outside the stack); its
// children are built in slot r. Nothing is allocated per node.
//
// Node answers (one signed byte):
//    1  White mates within r half-moves
//    0  no mate (proved, or the search was told to stop)
//   -1  (255) doubtful: no mate found, but moves were cut by heuristics
//   -2  (254) passed through from a register or a thread split; ignored
//   -3  (253) cut by a repetition reaching above the node, or stopped with a
//       recorded depth (the context's m_aSlotDepth entry tells the depth)
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Node answers.
enum : int8_t {
    NODE_MATE = 1,
    NODE_NO_MATE = 0,
    NODE_DOUBTFUL = -1,
    NODE_PASSED = -2,
    NODE_REPETITION = -3,
};

// Room of a node's move list.
constexpr int NODE_MOVE_LIST_SIZE = 256;

// ------------------------------------------------------------ nodes

// White to move: does White force mate within m_shPliesLeft half-moves?
// bProbeRegisters false skips the temporary-register lookup (callers that
// have just looked the position up).
int8_t FindMate(TChessboard& board, bool bProbeRegisters);
// The same node without any register lookup (stores still happen); the mate
// move it proves is left in the search context's m_LastMateMove.
int8_t FindMateWithoutRegisterLookup(TChessboard& board, bool bProbeRegisters);
// The general white-to-move node of multithreading level 2 (FindMateGeneral)
// and level 1 (FindMateGeneralB), used by the additional-moves replays of
// those levels in place of FindMateWithoutRegisterLookup: no register
// lookup, no scheduler, the mate move left in m_LastMateMove, splits by the
// level's own member.
int8_t FindMateGeneral(TChessboard& board, bool bProbeRegisters);
int8_t FindMateGeneralB(TChessboard& board, bool bProbeRegisters);
// The white-to-move nodes of the other (level, moves-log) families, which
// the thread split's workers and the loop members run.
int8_t FindMateLogging(TChessboard& board, bool bProbeRegisters);
int8_t FindMateLevel1(TChessboard& board, bool bProbeRegisters);
int8_t FindMateLevel1Logging(TChessboard& board, bool bProbeRegisters);
int8_t FindMateLevel2(TChessboard& board, bool bProbeRegisters);
int8_t FindMateLevel2Logging(TChessboard& board, bool bProbeRegisters);
// Black to move: is every black reply met by a white mate within r - 1?
int8_t FindMateBlackToMove(TChessboard& board);
// The cheap answer FindMateBlackToMove tries on a reply's position (White
// to move) before it searches it: true when the quicker-mate search of pass
// `pass` mates it.
bool IsReplyMatedQuickly(TChessboard& child, uint8_t pass);
// Runs FindMateBlackToMove first with the black king kept on the edge, then
// normally; a positive first answer is a proven mate.
int8_t FindMateBlackToMoveDontLetKingMoveFirst(TChessboard& board);
// Called on the position after a white move (Black to move): did that move
// drive the black king onto the edge without a flight?
bool WasBlackKingDrivenToEdge(TChessboard& board);

// ------------------------------------------------------------ leaves

bool IsMateInOne(TChessboard& board);
// The same test for the SH_SWEEPINGWHITEROOK flavour: on a mate the mating
// move is left in the search context's m_LastMateMove.
bool IsMateInOneSweepingRook(TChessboard& board);
// Free squares around the black king (approximate, see the definition);
// preconditions: king on b2..g7, piece squares tracked.
uint8_t ClassifyBlackKingFlights(const TChessboard& board, bool* pbTwoOnDiagonal, bool* pbThreeOnRank);
// Mate in one, or a check answered only by replies that allow a mate in
// one (with two or more half-moves left); every candidate is made in full.
bool IsMateInOneThorough(TChessboard& board);
// The same test that also leaves the succeeding move in the search context's
// m_nMateMove (alias m_FoundMateMove; unchanged when it answers false).
bool IsMateInOneThoroughSweepingRook(TChessboard& board);

bool IsMateInTwo(TChessboard& board);
// 1 mate, 0 no mate proved by the register, 254 undecided.
uint8_t IsMateInTwoCompact(TChessboard& board, uint16_t budget);

// Fixed-horizon searches: 5 half-moves (plain), 7 (deep).
bool FindMatePlain(TChessboard& board);
bool FindMatePlainDeep(TChessboard& board);
// The 7-half-move member of the sea-snake generator (with fewer left, the
// plain search): 1 when White mates, the mating move in the context's
// m_nMateMove; no register lookup first, the verdict stored.
uint8_t FindMateWithReducedReplyOrdering(TChessboard& board);

// ------------------------------------------------------------ move tests
// White to move, Black not in check. True when the move is accepted, checks
// and leaves Black no escape.

bool TestFileRankMoveOnCopy(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
bool TestMoveOnCopy(TChessboard& board, uint8_t from, uint8_t to);
bool TestPromotionOnCopy(TChessboard& board, uint8_t from, uint8_t to, uint8_t promotionKind);
bool TestWhiteKingMoveOnCopy(TChessboard& board, uint8_t, uint8_t, uint8_t targetSquare);
// Quiet checking moves are tested in place (the board is restored), captures
// on the copy. The move must give check.
bool TestRookMoveMate(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
bool TestBishopMoveMate(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
bool TestKnightMoveMate(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
bool TestQueenMoveMate(TChessboard& board, uint8_t from, uint8_t to);
// Candidate moves of a white pawn for the discovered checks: moves that stay
// on the black king's line are left out.
uint8_t GenerateWhitePawnMovesFrom(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);

// Names of the same tests used by the mate-in-one callers.
inline bool TestMoveBetweenSquaresOnCopy(TChessboard& b, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return TestFileRankMoveOnCopy(b, ff, fr, tf, tr);
}
inline bool TestRookCheckingMove(TChessboard& b, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return TestRookMoveMate(b, ff, fr, tf, tr);
}
inline bool TestBishopCheckingMove(TChessboard& b, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return TestBishopMoveMate(b, ff, fr, tf, tr);
}
inline bool TestCaptureOnCopy(TChessboard& b, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return TestKnightMoveMate(b, ff, fr, tf, tr);
}

// ------------------------------------------------------------ small services

// Black's null move of one-colour play: from = to = the black king's square.
inline TMove BlackPassMove(const TChessboard& board) {
    const uint8_t k = board.BlackKingSquare();
    return TMove{k, k, 0, 0};
}
