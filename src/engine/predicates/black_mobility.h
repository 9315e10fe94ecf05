#pragma once
// How many black pieces have a legal move in the position Black would face
// (White passes first when it is to move, even in check): all moves, or
// pawns by their captures only; counted, listed, or the first one found.
// Trials and the pass go to the next ply slots; the asking record is left
// as it was.

#include <cstdint>

#include "board/position.h"

// A black figure with a legal move, White passing first when it is to
// move (analysis::HasMobileBlackFigure asks the position as it stands).
uint8_t HasMobileBlackFigure(TChessboard& board);

// --- mobile black pieces ---
// Black pieces (the king included) with a legal move, asked after a
// white pass when White is to move (in check too; the piece that checked
// then counts untested). Pawns count by their captures only unless
// pawnPushes is set; the list (may be null) gets the counted squares.
// The Has members answer 1 at the first mobile man (figures: pawns left
// out, the king counted), else 0.
uint8_t CountMobileBlackPieces(TChessboard& board, bool pawnPushes);
uint8_t CountMobileBlackPiecesWithoutPawnPushes(TChessboard& board);
uint8_t ListMobileBlackPiecesWithoutPawnPushes(TChessboard& board, TSmallSquareList* list);
uint8_t HasMobileBlackPiece(TChessboard& board);

// --- black pieces with a safe move ---
// Safe: a move after which White neither wins the moved man nor mates at
// once (a pawn push also wants its square held: no white pawn on it,
// fewer than two white takers, or a black defender). Relaxed: losing the
// man only matters when White could then confine the black king. An
// escape ruled by a special heuristic is safe. The counts answer after a
// white pass when White is to move, as the mobile-piece counts do.
bool HasBlackPieceSafeMove(TChessboard& board, uint8_t square, bool pawnCapturesOnly);
bool HasBlackPieceSafeMoveRelaxed(TChessboard& board, uint8_t square, bool pawnCapturesOnly);
uint8_t ListBlackPiecesWithSafeMove(TChessboard& board, TSmallSquareList* list);
uint8_t CountBlackPiecesWithSafeMoveRelaxed(TChessboard& board);
// White to move: the fewest relaxed-safe black pieces over White's quiet
// moves (checks and stalemates left out); 0 when some move leaves Black
// only unsafe moves; Black's figures plus one when no move counts.
uint8_t MinBlackPiecesWithSafeMoveAfterWhiteMove(TChessboard& board);
// White to move after a black move: no White move (but one the
// classification rules out) takes the black king's last flight or its
// last move that avoids a mate in one.
bool CanNoWhiteMoveConfineBlackKing(TChessboard& board);

// --- useful moves and free figures ---
// Useful black move: as a safe one (pushes not judged apart), the moved
// man also not left hanging; with the flag only captures (a pawn's en
// passant included). The Has/Count members answer after a white pass
// when White is to move (the checker of a pass in check counts, the
// others then by a legal move); Has leaves the king out, Count takes it
// and judges pawns by their captures.
bool HasUsefulBlackPieceMove(TChessboard& board, uint8_t square, bool pawnCapturesOnly);
bool HasBlackPieceWithUsefulMove(TChessboard& board);
uint8_t CountBlackPiecesWithUsefulMove(TChessboard& board, TSmallSquareList* list);
