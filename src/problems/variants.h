#pragma once
// Variants of a problem: the main variant of the UI language, how far the
// line shown on the board follows a variant, the variant made of the moves
// played, storing, renaming and removing, and the variants as text.
//
// TVariant::FormatAsText writes the moves separated by one blank. With move
// numbers a White move reads "2.Qd4", a Black move that opens the text or
// follows a comment "2. ...Kd4"; a comment follows its move in "(" ")" with
// numbers and in "[" "]" without. Given a start position the moves are
// played on a copy and each gets "x" when it mates, "++"/"+" for a double or
// single check, "=" after a White move that stalemates; short notation is
// then written from the positions reached. nameFlag 255 writes no name,
// otherwise "{name}" leads (flag 1: a main variant under its Polish or
// Ukrainian name is headed "{Main variant}"). Given references, the leading
// moves that agree with either reference's move at the same place (from, to,
// promotion kind) are left out; a Black move that then opens the text gets
// its "n. ..." number.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "problems/problem_types.h"

class TChessProblem;

// Moves taken back on the board, the next one to replay at the back.
using TTakenBackList = std::vector<std::pair<TMove, std::string>>;

// The main-variant name of `language` (0 Polish, 2 Ukrainian, else English).
const wchar_t* MainVariantName(int language);
// A name under which some language keeps its main variant.
bool IsMainVariantName(const std::wstring& name);

// The variant stored under the main-variant name of `language` (the UI
// language when -1), or null.
const TVariant* GetMainVariant(const TChessProblem& problem, int language = -1);
bool HasMainVariant(const TChessProblem& problem, int language = -1);

// The moves of the line that leads from the start position to `board`
// (its half-moves played), then the taken-back moves in replay order.
std::vector<TMove> CollectLineMoves(const TChessboard& board, const TTakenBackList& takenBack);
// How many leading moves of that line agree with the variant (from, to,
// promotion kind).
uint16_t CountVariantMovesPlayed(const TVariant& variant, const TChessboard& board, const TTakenBackList& takenBack);
// The same for the main variant; 0 without one.
uint16_t CountMainVariantMovesPlayed(const TChessProblem& problem, const TChessboard& board,
                                     const TTakenBackList& takenBack);
// The variant (main one included) with the largest count, the first in map
// order among equals; out is left alone when there is none with a count.
uint16_t FindVariantContainingLine(const TChessProblem& problem, const TChessboard& board,
                                   const TTakenBackList& takenBack, const TVariant** out);

// Text of the last move of `board` as TMove::Format writes it, the piece
// taken from the parent position and the capture mark set for a capture or
// en passant.
std::string LastMoveFullText(const TChessboard& board);

// Fills `variant` (its name set) with the moves played to reach `board`,
// each with the comment of the main variant's move at that place, else the
// comment of the variant the line follows furthest.
void CollectMadeMovesIntoVariant(const TChessProblem& problem, const TChessboard& board,
                                 const TTakenBackList& takenBack, TVariant& variant);

// The text of the variants for the clipboard, one per line: the main variant
// first in full; the others grouped by how long they follow the main
// variant (longest first, by name inside a group), each written against the
// main variant and the one written before it. Without a main variant every
// variant in name order against the one before it.
std::string FormatVariantsAsText(const TChessProblem& problem, bool withComments, const TChessboard* startPosition,
                                 bool shortNotation);

// The name typed in the variant-name box: braces removed (unless keepBraces),
// blanks trimmed at both ends.
std::wstring CleanVariantName(const std::wstring& typed, bool keepBraces);
