#pragma once
// King-zone and material questions of the black-reply ordering: distances
// in the ordering's own measure, room for either king, lone white heavy
// pieces, black figures beside their king. Pure reads (pieces lifted for a
// test are put back).

#include <cstdint>

#include "board/position.h"

// --- king zone and material of the reply ordering ---
uint8_t BlackKingApproachScore(const TChessboard& board, int8_t file, int8_t rank);
bool CanBlackKingWalk(TChessboard& board, uint8_t steps, int8_t file, int8_t rank);
uint8_t CountListedSquaresNearBlackKing(const TChessboard& board, const TSmallSquareList& list);
bool HasSquareNextToWhiteKingUncoveredByWhite(const TChessboard& board);
bool HasWhiteKingFlightSquareFiltered(TChessboard& board);
bool DidLastMoveTakeWhiteHeavyPiece(const TChessboard& board);
bool CanBlackCaptureLoneWhiteHeavyPiece(TChessboard& board);
bool CanWhiteCaptureFigureBesideBlackKing(TChessboard& board);
bool IsLoneMobileBlackHeavyPieceWithKingBoxed(TChessboard& board);
