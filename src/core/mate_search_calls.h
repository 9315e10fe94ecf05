#pragma once
// The short mate searches that core's position tests call. They belong to
// the mate search (src/search, declared there in search/mate_search.h,
// search/quicker_mate.h and search/special_heuristics.h with these same
// signatures) and are defined by it: a program or test that uses the tests
// calling them links quorvel_search.
#include <cstdint>

#include "core/chessboard.h"

// White to move: White has a move that mates at once. Works on the next ply
// slot of the position's context; the position is unchanged.
bool IsMateInOne(TChessboard& board);
// The same for the SH_SWEEPINGWHITEROOK flavour; the mating move is left in
// the context's m_LastMateMove.
bool IsMateInOneSweepingRook(TChessboard& board);
// The same, every white move made in full (checks answered only by replies
// that allow a mate in one count with two or more half-moves left).
bool IsMateInOneThorough(TChessboard& board);
// White to move with 2 or 3 half-moves left: White mates within two moves.
bool IsMateInTwo(TChessboard& board);
// White to move with at most 3 half-moves left: White mates within them by
// a check, the temporary register probed first and a mate found stored
// (search/mate_probes.h); a false proves nothing.
bool FindMateIn2WithTempRegister(TChessboard& board);
// The recursive mate search within m_shPliesLeft half-moves: 1 mate, 0 none,
// other values when stopped or doubtful.
int8_t FindMate(TChessboard& board, bool bProbeRegisters);
// The compact mate search with a budget of half-moves (search/compact_mate_search.h):
// 0 not refuted, 1 refuted, 2 refuted for certain, 3 repetition or stop.
uint8_t FindMateFromStart(TChessboard& board, uint16_t budget);
// 1 when White mates by the short tests with a piece moved by hand from one
// square to the other (search/forced_mate/gathered_services.h); the
// record is put back.
uint8_t TestMateAfterRelocatingPiece(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile,
                                     uint8_t toRank);
// The quicker-mate search from the position with its own depth rules.
bool LookForQuickerMate(TChessboard& board);
// The quicker-mate search capped at 13 half-moves.
bool LookForQuickerMate13(TChessboard& board);
// The short mate solvers of the forced-mate search
// (search/forced_mate/quick_mate_solvers.h); each success leaves its first
// move in the context's m_nFoundFirstMove.
bool IsMateInTwoExhaustive(TChessboard& board);
bool FindMateInThreeByChecks(TChessboard& board);
bool FindMateInThreeByChecksAndCaptures(TChessboard& board);
bool FindMateInFourByChecksAndCaptures(TChessboard& board);
// The same solvers behind a probe of the register (at most 5 and 9
// half-moves), and the solver ladder by the half-moves left.
bool IsMateInTwoFast(TChessboard& board);
bool FindMateInTwoQuick(TChessboard& board);
bool MateTestByLadder(TChessboard& board);
// Mate within four moves against the replies the reduced ordering keeps
// (search/candidate_expansion.h).
bool FindMateIn4WithTempRegister(TChessboard& board);
// TChessboard::PruneBySpecialHeuristics (search/pruning_test.h): non-zero
// when a special heuristic cuts the black reply that led to the position.
int8_t PruneBySpecialHeuristics(TChessboard& board, TMove* pBlackReply);
// TChessboard::ComputeHeurParams: the parameter word of the position's mask.
uint32_t ComputeHeurParams(const TChessboard& board);

// The single-queen mate search (search/single_queen_mate.h): its entry node
// for the context's current target and its white-to-move node below the
// black node of core (alias FindMateForSingleQueenInner). A flag of 0 lets
// the node take its flag from the target square.
int8_t FindMateForSingleQueen(TChessboard& board, uint8_t flag);
int8_t FindMateForMoveOrdering(TChessboard& board, uint8_t flag);

// Short searches and candidate appenders of the search that the position
// predicates ask (search/mate_search.h, search/mate_probes.h,
// search/threat_tests.h, search/forcing_appenders.h).
// The plain mate search within the half-moves left (search/mate_search.h).
bool FindMatePlain(TChessboard& board);
// Fixed-horizon mate search of 7 half-moves.
bool FindMatePlainDeep(TChessboard& board);
// The captures of black men by the white piece on the square, en passant
// included (core/white_captures.h; TChessboard::GenerateWhitePieceCaptures).
// Mostly pseudo-legal: the caller plays each with MakeWhiteMove.
uint8_t GenerateWhitePieceCaptures(const TChessboard& board, uint8_t square, TMove* out);
// A white pawn's moves for the discovered checks (those staying on the black
// king's line left out).
uint8_t GenerateWhitePawnMovesFrom(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
// White's forcing moves appended behind the first n of the list (room for
// 256 records): checks, single replies, line openings, threats, confinement.
uint8_t AppendForcingWhiteMoves(TChessboard& p, uint8_t n, TMove* list);
// The white piece on (file, rank) has a legal move leaving the line of
// direction (dx, dy) (the white-move tests of the search).
bool CanWhitePieceMoveOffLine(TChessboard& board, uint8_t file, uint8_t rank, int8_t dx, int8_t dy);
// Black to move, not in check: after a black pass White mates in one, or
// (the short member) in one or two.
bool HasWhiteMateInOneThreat(TChessboard& board);
bool HasWhiteShortMateThreat(TChessboard& board);
// White mates within three moves (5 half-moves at most), the temporary
// register consulted and filled.
bool FindMateIn2Or3WithTempRegisterAllMoves(TChessboard& board);
