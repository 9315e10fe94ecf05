#pragma once
// Two tests of the sea-snake finder: whether Black's checks chase the white
// king wherever it steps, and Black's one reply that keeps the pattern.
#include "engine/predicates/chessboard.h"

namespace core::detail {

// Black to move (and not in check) is taken after a pass; White to move as it
// stands. True when White is in check there or Black has a check White cannot
// answer by taking the checker, and after every white king move Black still
// has such a check. False for Black to move in check.
bool IsWhiteKingExposedToChecks(TChessboard& b);

// Black to move: exactly one black reply escapes mate in one and the short
// mate test without leaving the moved piece en prise; that reply goes to
// `out`. An escape the make-move reports counts as surviving.
bool FindSingleSeaSnakeReply(TChessboard& b, TMove& out);

}  // namespace core::detail
