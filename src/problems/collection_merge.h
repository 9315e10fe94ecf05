#pragma once
// Commands that apply another problem file to the open collection, and the
// position lookups they share with saving: problems match by the 64 squares
// of their start positions alone (side, castling and stipulation aside).
// Each change can be taken back exactly (the user's No after the summary).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "problems/problem_collection.h"

struct TChessboardId;

// Number of moves of the stipulation, (half-moves + 1) / 2.
int ProblemMoves(const TChessProblem& problem);
bool HaveSamePosition(const TChessProblem& a, const TChessProblem& b);

// "<id>. #<n> <description>" of the first other problem (ascending id) with
// the same start squares as problem `id`, or empty.
std::string FindProblemWithSamePosition(const TProblemCollection& collection, uint32_t id);

// Board part of each start position's FEN -> problem (a later problem with
// the same board part takes the entry over).
std::unordered_map<std::string, const TChessProblem*> BuildCollectionFenIndex(const TProblemCollection& collection);

struct TMergeResult {
    std::set<uint32_t> m_setAppended;  // new ids in the open collection
    std::map<uint32_t, int16_t> m_mapOtherStipulation;  // open id -> moves in the other file
};
// Moves every problem of `other` whose position the open collection lacks
// into it, under the ids after the largest one, in the order of their ids.
// What stays in `other` is left there.
TMergeResult MergeProblems(TProblemCollection& open, TProblemCollection& other);
// Takes the appended problems out again.
void UndoMerge(TProblemCollection& open, const TMergeResult& result);

struct TRemoveResult {
    std::map<uint32_t, TChessProblem> m_mapRemoved;
    bool m_bCurrentProblemMatched = false;
};
// For each problem of `other` (ascending id) takes the first problem of the
// open collection with its position out, unless that is the current one.
TRemoveResult RemoveProblemsPresentIn(TProblemCollection& open, const TProblemCollection& other, uint32_t currentId);
// Puts the removed problems back under their ids.
void UndoRemove(TProblemCollection& open, TRemoveResult& result);

// Tag names of the "//#TAGS" blocks of a problem file's bytes (UTF-8 after a
// first line "UTF-8", Windows-1250 otherwise), in file order.
std::vector<std::wstring> ReadTagNamesFromFileText(std::string_view bytes);

