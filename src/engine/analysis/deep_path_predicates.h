#pragma once
// Small position predicates that the deep path of the white-move analysis
// scores its candidates with: lines at the black king, a white rook that
// shuttles, the last black figure moved, blocked and entombed black pieces,
// a move replayed in an earlier position, two-step queen routes and the
// two-rooks-against-a-minor-piece ending.
//
// Each is the TChessboard routine of the same name, written as a free
// function on the position. None changes the position (a piece lifted for a
// test is put back exactly).
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Empty squares from `square` (left out) towards the black king and away
// from it, each walk stopping at the first occupied square or the edge.
uint8_t CountEmptySquaresOnBlackKingLine(const TChessboard& board, uint8_t square);
// White's last two moves went back and forth with one rook: the earlier
// move's to square in bits 8-15, the later one's in bits 0-7; 0 none. Needs
// three earlier positions on the line.
uint16_t FindWhiteRookShuttle(const TChessboard& board);
// The square of the last black figure Black moved within the search (at most
// nine black moves back) when it still stands there; 0xFF otherwise.
uint8_t FindLastMovedBlackFigureSquare(const TChessboard& board);
// A black pawn of the file stands on an occupied square with no white piece
// diagonally below it. Files off the board give false.
bool HasBlockedBlackPawnOnFile(const TChessboard& board, int file);
// Rank of the first pawn (either colour) below (file, rank); 0 none (also
// for a pawn on rank index 0, which callers never ask about). `between` is
// set when another piece stands on the way.
uint8_t FindPawnBelowOnFile(const TChessboard& board, int file, int rank, bool* between);
// A black bishop or rook that its own blocked pawns shut in: 0 no, 1 yes,
// 2 a bishop shut in on White's king's rank with a black pawn towards it.
uint8_t IsBlackFigureEntombed(TChessboard& board, uint8_t square);
// White's move could be played in `position` (no own piece on the target,
// the line free, the king's target not attacked, the piece not pinned).
bool IsWhiteMovePlayableInPosition(const TChessboard& position, const TMove& move);
// From `from` (on the black king's file or rank) a square across the line
// lies on a diagonal with the black king and on a free diagonal with `to`.
bool HasTwoStepRouteViaKingDiagonal(const TChessboard& board, uint8_t from, uint8_t to);
// Two rooks and a minor piece against a minor piece with the black king in
// a corner zone and a rook holding it.
bool IsTwoRooksVersusMinorEnding(TChessboard& board);
// The rank (file) a white rook cuts the black king off on: 0 or 7, the
// king's own line when Black's minor piece stands on it, 0xFF none. `rook`
// (in/out, 0xFF none) is a rook already used for the other line.
uint8_t FindRookCutRank(TChessboard& board, uint8_t* rook);
uint8_t FindRookCutFile(TChessboard& board, uint8_t* rook);
// How many of the two cut lines (file fileCode, rank rankCode) White's
// bishop or knight reaches in one move: 0, 1 or 2.
uint8_t CountCutLinesReachedByMinorPiece(const TChessboard& board, uint8_t fileCode, uint8_t rankCode);
// TChessboard::CanWhiteKeepBlackKingOffInnerSquares: a short forced search
// over `depth` White moves. White to move: the black king on the rim (with
// `kingsTwoApart` also the kings exactly two squares apart) holds at once;
// else a legal White move without check must lead to a Black position that
// holds one level deeper, a capture of a black rook or queen that leaves
// White's queen safe holding at once. Black to move: holds unless Black has
// a check White cannot answer by a capture, or a legal black king step off
// the rim escapes.
bool CanWhiteKeepBlackKingOffInnerSquares(TChessboard& board, int depth, bool kingsTwoApart);
