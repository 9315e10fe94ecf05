#pragma once
// Short looks ahead with the real make-moves on the ply stack: a mate in two
// or a quiet move threatening an unanswerable mate, winning the black rooks
// with the queen kept, loose black heavy-piece moves, and the gain of a
// black promotion White cannot answer.

#include <cstdint>

#include "board/position.h"

// --- mate threats and short forcing tests ---
bool HasWhiteMateInTwoOrThreat(TChessboard& board);  // White to move
// White to move, n White moves: the black rooks fall and a queen stays.
bool CanWhiteWinBlackRooksKeepingQueen(TChessboard& board, uint8_t n);
// The same; a success of this level's move loop notes the move in the
// context's m_nFoundFirstMove.
bool CanWhiteWinBlackRooksKeepingQueenNotingMove(TChessboard& board, uint8_t n);
// Black to move: every reply leads to the rooks' loss within n - 1.
bool DoAllBlackRepliesLoseRooksToQueen(TChessboard& board, uint8_t n);
bool AreAllBlackMovesLooseHeavyPieceMoves(TChessboard& board);
bool DoesEveryBlackMoveLoseHeavyPieceOrMate(TChessboard& board);
// The best gain (taken piece + 8, or 8 for a push) of a black promotion
// White cannot answer by taking; also named EvaluateBlackPromotionThreat
// and GetBestBlackPromotionGain.
uint8_t BestBlackPromotionGain(TChessboard& board);
// out[0] 1 when the black pawn's move to the first rank is not answered
// by a capture, out[1] the gain (8 or 0).
void CanBlackPawnPromoteUnanswered(TChessboard& board, uint8_t* out, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
