#pragma once
// Judging a white move that leaves material to be taken: is it an offer,
// and is there a reason why taking it does not help Black (a hidden mate
// behind a screened line, a check whose checker cannot be taken after every
// capture, a recapture after which no black figure can move)?

#include <cstdint>

#include "board/position.h"

struct TCandidateEvaluation;  // engine/mate/candidate_evaluation.h

// --- a white move that offers material ---
void AssessMaterialOffer(TChessboard& board, TCandidateEvaluation& evaluation, const TMove& move, TChessboard& after);
uint8_t TestBlackCaptureAgainstHiddenMate(TChessboard& board, uint8_t to, uint8_t from);  // 0, 1, 2
bool DoAllBlackCapturesAllowSafeCheck(TChessboard& board, uint8_t square);
bool DoesRecaptureFreezeBlackFigures(TChessboard& board, uint8_t square);
