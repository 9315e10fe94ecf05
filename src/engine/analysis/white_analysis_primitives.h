#pragma once
// Position tests that the white-move analysis asks of the position
// analysis: black king flights after every reply, pins, the blocked-figure
// list's neighbourhood, pawn files and paths, a heavy piece behind a line
// piece, the bishops-against-rook-pawns ending, the white major pieces and
// the single-reply test under SH_DONTLETFIGUREUNBLOCK.
//
// Each is the TChessboard routine of the same name, written as a free
// function on the position. None changes the position (a king lifted for a
// count is put back at once).
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Black to move: the largest number of black king flights (counted with the
// king lifted) after any legal black reply, the pass of one-colour play
// included; 9 at once when a reply escapes the search. 0 without replies.
uint8_t MaxBlackKingFlightsAfterReplies(TChessboard& board);
// Under SH_DONTLETFIGUREUNBLOCK: `square` is within one king step of one of
// the position's listed squares.
bool IsNearDLFUSquare(const TChessboard& board, uint8_t square);
// Black has exactly one figure more than the list holds, and every unlisted
// black figure is a rook next to the black king.
bool AreBlackFiguresListedExceptRookByKing(const TChessboard& board);
// White's last move captured, ended within three king steps of the black
// king, and Black cannot take back on its square.
bool IsLastWhiteCaptureSafeNearKing(TChessboard& board);
// Every square below `square` on its file is empty and not attacked by White.
bool IsFileBelowEmptyAndUnguarded(const TChessboard& board, uint8_t square);
// A white pawn stands on (file, rank - 1) with no white piece beside it, and
// no black piece stands beside (file, rank).
bool IsIsolatedWhitePawnBelow(const TChessboard& board, uint8_t file, uint8_t rank);
// A black pawn stands on the file above `rank`, up to rank index 6.
bool HasBlackPawnAboveOnFile(const TChessboard& board, uint8_t file, uint8_t rank);
// Black attacks a square of the file from rank index 6 down to rank + 1.
bool IsPawnPathAttackedByBlack(const TChessboard& board, uint8_t file, uint8_t rank);
// (file, rank) lies within one file (rank) of the black king on another
// rank (file), the squares from it to the king's line are empty, and the
// first piece on the other side of it is a white rook or queen.
bool HasWhiteHeavyPieceBehindOnLine(const TChessboard& board, uint8_t file, uint8_t rank);
// White has king and two or more bishops on one square colour only; Black
// has king and pawns only, all on one rook file (at least one pawn).
bool IsBishopsVersusRookPawnsEnding(const TChessboard& board);
// The white queens and rooks, counted (the candidate evaluation asks for two).
uint8_t EvaluateWhiteMajorPieces(const TChessboard& board);
// White to move after a black reply to a quiet white move: under
// SH_DONTLETFIGUREUNBLOCK, when the reply did not land on the white move's
// square and White could safely occupy the square of every black figure,
// whether a black pawn stands in front of the square the white piece left.
bool TestReplyUnderDontLetFigureUnblock(TChessboard& board);
// Puts the squares of the black pieces (not the king) next to the black
// king into `list`, which is cleared first: the context's m_lstAuxSquares,
// filled when the special heuristics of a solve are settled.
void ListBlackPiecesNextToBlackKing(const TChessboard& board, TSmallSquareList& list);
