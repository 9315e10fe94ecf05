#pragma once
// Black's useful moves in a position with White to move, asked after a
// white pass: per class of black men, what makes a move count (it exists;
// it avoids a mate in one, or a deep mate; it does not lose the piece) and
// where the count stops. And the test that Black has exactly one defence.
// Trials go to the next ply slots; the asking record is left as it was.

#include <cstdint>

#include "board/position.h"

// --- useful moves and free figures ---
// Black figures with a legal move after which White does not mate at
// once (or that a heuristic rules an escape); after a white pass when
// White is to move. The count stops at 127, the Has member at 1.
uint8_t CountBlackFiguresWithMoveAvoidingMateInOne(TChessboard& board);
uint8_t HasBlackFigureWithMoveAvoidingMateInOne(TChessboard& board);

// --- Black's useful moves after a white pass ---
// With White to move White passes first (in check too; the checker and
// every piece with a legal move then count). Pieces (the king in, pawns
// out), figures (king and pawns out) or all men; a piece counts by a
// move that avoids a mate in one (or a deep mate), that merely exists,
// or that does not lose it (the first piece that only might keep it is
// passed over); each count stops at its cap (2, 127, 1, 3 as named).
uint8_t CountBlackPiecesWithMateFreeMove(TChessboard& board);     // pieces, cap 2
uint8_t CountAllBlackPiecesWithMateFreeMove(TChessboard& board);  // pieces, cap 127
uint8_t CountLegallyMobileBlackFigures(TChessboard& board);       // figures, cap 2
// The same, each counted square noted in m_byMobileBlackFigureSquare.
uint8_t CountAndNoteLegallyMobileBlackFigures(TChessboard& board);
// All men, moves not pre-filtered, no cap; squares appended (list may be null).
uint8_t ListBlackPiecesWithMateFreeMove(TChessboard& board, TSmallSquareList* list);
uint8_t HasBlackFigureEscapingDeepMate(TChessboard& board);
uint8_t HasBlackFigureWithNonLosingMove(TChessboard& board);
uint8_t CountBlackPiecesWithNonLosingMateFreeMove(TChessboard& board);    // cap 3
uint8_t CountBlackFiguresWithNonLosingMateFreeMove(TChessboard& board);  // also no forced promotion after it
// Black to move: exactly one reply is neither refused, nor mated within
// the half-moves left (at most a mate in three), nor hanging; it goes to
// out. An escape answers false at once.
bool FindSingleBlackDefence(TChessboard& board, TMove& out);
// White can win the piece that made the last move (never a king's move
// or a capture): taken and not defended by a man other than the king;
// in check from elsewhere, White takes the checker and keeps it.
bool CanLastMovedPieceBeWon(const TChessboard& board);
