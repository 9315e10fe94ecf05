#pragma once
// The exhaustive search for a mate or a safe queen promotion, one recursive
// body per level (White to move): a position is won when White mates in one,
// or promotes to a queen Black cannot take at once, or has a move after which
// every legal black reply leads to a won position of the next level (an
// escape ruled by the make-move refutes the move; no reply at all wins only
// when Black is in check). The last level knows mate in one and safe
// promotions only. Each level stops expanding replies with fewer than two
// half-moves left.
#include "engine/predicates/chessboard.h"

bool FindMateOrSafeQueenPromotionLevel1(TChessboard& board);
bool FindMateOrSafeQueenPromotionLevel2(TChessboard& board);
bool FindMateOrSafeQueenPromotionLevel3(TChessboard& board);
bool FindMateOrSafeQueenPromotionLevel4(TChessboard& board);
