#pragma once
// Pawn predicates of the white-move analysis's main path: the leading white
// pawn, the black pawns White cannot stop, safe promotions, the loose pawns
// of pawn endings, the pawn paths a white figure reaches, the knight against
// a black pawn, and the pawn-structure counts the candidate scoring compares
// before and after a move.
//
// Free functions named after the TChessboard routines they are; positions
// are left as found.
#include <cstdint>

#include "engine/predicates/chessboard.h"

uint8_t FindMostAdvancedFreeWhitePawn(TChessboard& board);
// The first black pawn (lowest rank first) that neither a white pawn nor the
// white king can catch; 255 when none, or when a white queen stands in
// front of one, a white pawn can take one, or Black guards the square in
// front of the runner.
uint8_t FindUnstoppableBlackPawn(TChessboard& board);
// The black king on ranks 1-4 with a black pawn of ranks 1-3 next to it, or
// two steps away on ranks 1-2 where Black guards it or White does not
// attack it.
bool IsBlackKingNearPromotingPawn(const TChessboard& board);
// Non-zero when White cannot stop the black pawn on its way down; `flag`
// set when a single white piece that nothing backs up stops it.
uint8_t TestBlackPawnRun(TChessboard& board, uint8_t file, uint8_t rank, bool* flag);
void ListCapturableBlackPawns(TChessboard& board, TSmallSquareList& accepted, TSmallSquareList& flagged);
void ClassifyCapturableBlackPawns(TChessboard& board, TSmallSquareList& accepted, uint8_t* codes,
                                  TSmallSquareList& flagged);
bool HasSafeWhitePromotion(TChessboard& board);
// A white pawn promotes in time once the piece on `square` is gone.
bool DoesLiftingPieceLetPawnPromote(TChessboard& board, uint8_t square);
// Black to move: every legal reply (one at least) leaves White a safe
// promotion; false at the first reply that stops it or that the make-move
// rules an escape.
bool DoesPromotionThreatSurviveAllBlackReplies(TChessboard& board);
uint8_t FindNearestLoosePawnForWhiteKing(TChessboard& board, TSquareList& list, uint8_t* blackKingCode);
uint8_t FindFarthestLooseWhitePawn(const TChessboard& board, TSquareList& list);
// 0, 1 or 255.
uint8_t AreBlackPawnsFarFromWhiteKing(TChessboard& board, const TSmallSquareList& list);
// The same answer; `route` (null or 64 bytes) is the route search's scratch.
uint8_t AreBlackPawnsFarFromWhiteKingB(TChessboard& board, const TSmallSquareList& list, uint8_t* route);
bool HasBlackPieceNextToBlackKing(const TChessboard& board);
bool CanWhiteFigureReachPawnPath(TChessboard& board, uint8_t pawn);
bool CanRookReachSquareInTime(TChessboard& board, uint8_t from, uint8_t file, uint8_t rank, uint8_t budget);
bool CanBishopReachSquareInTime(TChessboard& board, uint8_t from, uint8_t file, uint8_t rank, uint8_t budget);
uint8_t CanKnightGetAheadOfPawn(const TChessboard& board, uint8_t knight, uint8_t pawn);
// Steps of a king route from `from` to `to` over squares Black does not
// attack (the target always allowed); -1 none. `route` may be null.
int8_t FindShortKingRoute(TChessboard& board, uint8_t from, uint8_t to, uint8_t* route);

// The pawn-structure predicates.
bool HasOtherWhitePawnFreeToAdvance(TChessboard& board, uint8_t square);
void SplitBlackPawnsByPath(TChessboard& board, TSmallSquareList& stopped, TSmallSquareList& free);
bool IsBlackPawnStackGuarded(const TChessboard& board, uint8_t square);
// The first step of the white king's walk from `from` to a square next to
// `target` over squares without white men that Black does not attack (the
// king lifted; `forbidden` squares count as attacked); the target itself
// when the king stands next to it already, 255 when there is no walk.
uint8_t RouteWhiteKingToSquare(TChessboard& board, uint8_t from, uint8_t target, const TSquareList* forbidden);
// The seven counters (all attacked, winnable, loose king distance,
// undefended king distance, attacked low, winnable low, unguardable low)
// and the number of white capturers; `list` null: every black pawn.
struct TAttackedPawnCounts {
    uint8_t nAttackedPawns = 0, nWinnablePawns = 0, nLooseKingDistance = 8, nUndefendedKingDistance = 8;
    uint8_t nAttackedLowPawns = 0, nWinnableLowPawns = 0, nUnguardableLowPawns = 0;
    uint8_t nCapturers = 0;
};
TAttackedPawnCounts CountAttackedBlackPawns(TChessboard& board, const TSmallSquareList* list);
bool DoesCaptureKeepBlackPawnsFromPromoting(TChessboard& board, uint8_t attacker, uint8_t pawn);
uint8_t FindRookFileBetweenBlackPawns(const TChessboard& board, const TSmallSquareList& list);
void ListBlackPawnsToWatch(const TChessboard& board, const TSmallSquareList& in, TSmallSquareList& out);
bool FindRookBarrierFiles(const TChessboard& board, uint8_t* files);
void ListLowestUncapturedBlackPawns(TChessboard& board, TSmallSquareList& out);
uint8_t GetKnightVerdictOnPawns(TChessboard& board, uint8_t knight, uint8_t pawn, const TSmallSquareList& l1,
                                const TSmallSquareList& l2);
bool IsPawnFacingListedBlackPawn(TChessboard& board, uint8_t origin, uint8_t destination);
bool IsBlackPawnRaceUnanswered(TChessboard& board, uint8_t pawn);

// White pieces on the 7th rank: the square of the lone black guard of the
// promotion square that White's pawn counts on, 0 when a promotion square is
// free of guards, 255 when no pawn counts.
uint8_t EvaluateWhitePawnOnSeventh(TChessboard& board);
// Black pawns White's pawns face that Black does not defend and whose loss
// frees that white pawn.
void ListBlockedBlackPawnsFacingWhitePawns(TChessboard& board, TSmallSquareList& out);

// Catching a black pawn with one white piece within n half-moves.
bool CanWhitePieceCatchBlackPawn(TChessboard& board, uint8_t pawn, uint8_t piece, uint8_t n);
bool CanWhiteCatchBothBlackPawns(TChessboard& board, const TSmallSquareList& list);
