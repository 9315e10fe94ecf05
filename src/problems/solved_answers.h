#pragma once
// Answers of earlier solves, kept in the problem's solved-problems database,
// so that a problem solved once is answered at once the next time.
//
// A solve is recorded as results the database can hold: for each key move,
// "White mates within n - 1 against every defence" for the position after
// it (word: the key and its place in the list), and for the start position
// "mate within n" or "no mate" with a word that fingerprints the settings of
// the run and counts its keys. An answer is taken back only for the same
// squares, stipulation and settings, when every key is found again and the
// count agrees; anything else is a miss and the problem is solved. Positions
// whose castling or en-passant rights the squares do not show are neither
// recorded nor looked up, since the database knows the squares alone.
#include <cstdint>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "problems/chess_problem.h"
#include "problems/solving_driver.h"

// Opens the database for the problem's start position and reads its files
// (unless files are off for the problem); false when the position is one the
// database does not keep. The window does it when it shows a problem, so
// that what earlier sessions solved is known before anything is searched.
bool OpenSolvedProblemsDatabase(TChessProblem& problem);
// The keys stored for the problem's start position under its current
// settings: true with `keys` (in the order first found) and `rec` filled.
bool LookUpSolvedAnswer(TChessProblem& problem, std::vector<TMove>& keys, TDbRecord& rec);
// Stores the keys of a finished solve (one that was not stopped) and saves
// the database file. Failures leave the database as it was: it is a cache.
void RecordSolvedAnswer(TChessProblem& problem, const std::vector<TMove>& keys);
// The 16-bit fingerprint of what decides a solve's keys besides the squares.
uint16_t SolveSettingsFingerprint(const TChessProblem& problem);
