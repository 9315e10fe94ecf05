#pragma once
// Does a white move simply win: the queen stays safe, the black king is
// boxed in, Black's last rook falls, or every black reply to a queen move to
// a key square is answered. The queen searches of the white-move analysis
// apply these after each white move; all positions have Black to move unless
// said otherwise.

#include <cstdint>

#include "board/position.h"

// --- queen wins and key squares; Black to move ---
bool IsLastCaptureSafeNearBlackKing(TChessboard& board, uint8_t unused);
bool IsBlackPieceLostAfterEveryReply(TChessboard& board, uint8_t square);
bool TestSafeQueenOrConfinedBlackKing(TChessboard& board);
bool AreBlackRepliesToKeySquareMoveAnswered(TChessboard& board);
bool CanBlackPawnAttackSquareNextMove(const TChessboard& board, uint8_t square);
bool CanBlackPawnContestQueenKeySquare(TChessboard& board);
bool AreAllBlackRepliesAnsweredByQueen(TChessboard& board, uint16_t depth);
// Every legal black reply (one at least) is a king move after which
// White mates in one, or a rook or queen move to a square White can
// occupy safely; an escape by the make-move's rules answers false.
bool AreAllBlackRepliesCornered(TChessboard& board);
// Every legal black reply (one at least) is a rook or queen move to a
// square no other black piece but the king covers (the mover lifted),
// attacked by two white pieces when it is next to the black king.
bool AreAllBlackRepliesHeavyMovesToSafeSquares(TChessboard& board);
// White to move: the first depth up to maxDepth at which the queen wins
// (its move to *out), 0 none.
uint16_t FindQueenWinIterative(TChessboard& board, TMove* out, uint16_t maxDepth);
