#pragma once
// The candidate lists of the forced-mate search. A node of level L asks for
// candidate type L (or L + 1, L + 2 after a repetition that cost Black only a
// pawn); the generator of a type runs the stages
//   S1 checks (types 0-2)  S2 6th-rank pawns (few king flights)  S3 evasions
//   S4 the type's forcing stages  S5 captures of the black queen (two white
//   queens)  S6 captures near the black king (types 5-9, on request)
//   S7 7th-rank pawns (little white material)  S8 the indicated move
// Types 9 to 12 share one generator; 13 and above give nothing. The flag
// (non-zero) adds the threat adder of types 1 and 2 only.
//
// The ordering generators of a level run the same stages first-found: the
// cheap stages return as soon as they found something, and the forcing,
// capture and threat stages stop at their first passing move.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/forced_mate/indication_source.h"

class TChessProblem;

// ---- by type (room for kCandidateListRoom moves)
uint8_t GenerateFFMCandidatesNoVerify(TChessboard& b, uint8_t type, TMove* list, uint8_t flag);
// The twin for VerifyHeuristics 1.
uint8_t GenerateFFMCandidates(TChessboard& b, uint8_t type, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType0(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType1NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType1(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType2NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType2(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType3NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType3(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType4NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType4(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType5NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType5(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType6NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType6(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType7NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType7(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType8NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType8(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType9NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMCandidatesType9(TChessboard& b, TMove* list, uint8_t flag);

// ---- by level, first-found: the member of the context's m_chFFMLevel,
// VerifyHeuristics 1 when m_chVerifyHeuristics is 1 or m_bFFMCustom is set.
uint8_t GenerateFFMOrderingCandidates(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel0(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel1(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel1NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel2(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel2NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel3(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel3NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel4(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel4NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel5(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel5NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel6(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel6NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel7(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel7NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel8(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel8NoVerify(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel9(TChessboard& b, TMove* list, uint8_t flag);
uint8_t GenerateFFMOrderingCandidatesLevel9NoVerify(TChessboard& b, TMove* list, uint8_t flag);

// ---- the indicated move (S8)
uint8_t AppendIndicatedMove(TChessboard& b, uint8_t n, TMove* list);

// ---- small services of the forced-mate search
// Ascending by the signed score byte (127, a dropped move, sorts last).
void SortMoveRecords(TMove* first, TMove* last);
// The line came back to an earlier position of itself but for one black
// pawn that White took next to the black king or low on the board.
bool IsRepetitionExceptCapturedBlackPawn(const TChessboard& b);
// Black figures on b2..g7 not held by the SH_DONTLETFIGUREUNBLOCK list.
uint8_t CountInnerBlackFiguresOutsideDlfuList(const TChessboard& b);
// The last move took a black figure and Black's remaining figures are all
// walled in (or none is left).
bool DidCaptureLeaveBlackFiguresImmobile(TChessboard& b);
// Black has a bishop, rook, queen or knight with a first step free of its
// own men; pins do not count (the full mate search after an open reply
// wants the figure truly stuck, not merely pinned for now).
bool HasBlackFigureThatCanMove(TChessboard& b);
// Adds the inner squares (b2..g7) holding exactly `code`, once each.
void CollectInnerSquaresOfPieceCode(const uint8_t* squares, TSquareList& list, uint8_t code);
// Every black bishop, rook, queen and knight has all its one-step targets
// on the board held by black men other than the king, and (but knights) no
// neighbour that could move away and release it.
bool AreAllBlackFiguresWalledIn(TChessboard& b);

// --- FindForcedMate candidates by level (defined with the generators, engine/forced_mate/ffm_generators.cpp) ---
// engine/forced_mate/ffm_generators.cpp) ---
// The type generator of the context's m_chFFMLevel (0 to 9; above: none),
// its verifying member when m_chVerifyHeuristics is 1 or m_bFFMCustom is
// set; the count written.
uint8_t GenerateFFMCandidatesForLevel(TChessboard& board, TMove* list, uint8_t flag);
