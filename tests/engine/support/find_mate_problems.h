#pragma once
// The known mate problems of the search tests (find_mate_problems.inc): each
// position's key set is confirmed by the brute force in the node tests.
struct ProblemCase {
    const char* fen;
    int moves;         // mate in n
    const char* keys;  // every key, sorted, "" for none
    const char* about;
};

inline const ProblemCase kProblems[] = {
#include "find_mate_problems.inc"
};
