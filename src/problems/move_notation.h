#pragma once
// Moves as the window writes and reads them, judged on a position: the short
// notation of a played move (SAN-like disambiguation: Nbd2, N1d2, Nb1-d2;
// pawn captures ed5, e:d5), typed full notation with its legality checks,
// short notation expanded to full notation, and the replay of move texts.
// Qt-free: the window, the console and the tests share it.
//
// Every operation that plays a move writes the new position into the next
// ply slot of the board's search context (PrepareChild); the board itself is
// never changed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"

// Plays `move` when the piece on its from square belongs to the side to move
// and the move is one of the side's legal moves; returns the new position
// (the next ply slot) or null.
TChessboard* TryGeneratedMove(const TChessboard& board, TMove move);

// Squares of other pieces of the same kind that could have made the board's
// last move (judged on its parent); the count.
uint8_t FindOtherMoversToLastTarget(const TChessboard& board, TSmallSquareList& list);

// The board's last move in short notation ("" without a parent).
std::string FormatLastMove(const TChessboard& board);

// Reads a typed move in full notation and checks it on the board; throws
// ChessException ("Empty string", "Improper move description", "Short
// notation not supported.", "Illegal move", and those of
// TMove::ParseFullDescription).
TMove ParseMoveNotation(const TChessboard& board, const std::string& text);

// The from square of the one piece of `piece`'s kind (colour of the side to
// move when the code has none) that reaches `target`; hint is a file letter,
// a rank digit or ' '. The hint keeps only the pieces on its file or rank;
// among several left, a piece pinned off its line drops out. Throws
// std::string "Error in FindPosFrom()".
uint8_t FindPosFrom(const TChessboard& board, uint8_t piece, uint8_t target, char hint);

// Short notation to full notation ("Nf3" -> "Ng1-f3", "exd5" -> "e4-d5",
// "Nbxd2" -> "Nb1-d2"); empty when the text is left as it is (it holds '-',
// or ':' other than as its second character or as the third after a piece
// letter, or the pawn form finds no capture). Throws what FindPosFrom and
// FigureLetterToCode throw.
std::string ExpandShortMoveNotation(const TChessboard& board, const std::string& text);

// Plays a move given as text (full or short notation, or castling); the new
// position, or null when the text cannot be played. Never throws. The
// callback, when given, receives the move after it was played.
using TMovePlayed = std::function<void(const TMove&)>;
TChessboard* MakeMove(const TChessboard& board, const std::string& text, const TMovePlayed& played = {});

// A quick check of a stored move and its text on `board`: both squares on
// the board, the piece on the from square of the side to move and of the
// kind the text names (a bishop or rook letter also fits a queen; castling
// texts name the king), no own piece on the to square, no pinned piece
// leaving its pin line, and a clear path for everything but a knight.
bool IsStoredMovePlayable(const TChessboard& board, const TMove& move, const std::string& text);

// Plays "1. e4 e5 2. Nf3 Nc6" from `board`; the last position reached, or
// null after a failure, with every ply slot it used put back.
TChessboard* PlayMoveList(const TChessboard& board, const std::string& text, const TMovePlayed& played = {});

// Key moves as the result texts show them, joined by ", ": each move's text
// on `board` and a mark for what it does: "x" mate, "++" double check, "+"
// check, "=" stalemate. No moves: "no solution" when asked, else "".
std::string FormatSolutionMoves(const TChessboard& board, const std::vector<TMove>& moves, bool showNoSolution);
