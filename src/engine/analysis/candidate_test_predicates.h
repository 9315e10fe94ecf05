#pragma once
// Predicates of the per-candidate tests and the candidate scoring of the
// white-move analysis's main path: hanging and capturable pieces, the small
// material and flight tests on the position after a candidate, passed white
// pawns and blockades, and the distance keys of the king walks.
//
// Free functions named after the TChessboard routines they are. Positions
// are left as found; trial moves use the ply-stack slots below them.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// ---------------------------------------------------------------- hanging and capturable pieces

// The first white piece Black can win (queens, rooks, then bishops and
// knights); 255 none.
uint8_t FindWhitePieceEnPrise(TChessboard& board);
// Black to move: Black's best chance of a white piece, by the rules of the
// candidate tests (a lone black queen's checks spare White's minor pieces).
uint8_t FindWinnableWhitePiece(TChessboard& board);
bool CanWhiteWinBlackFigure(TChessboard& board);
bool CanWhiteSafelyTakeOnOwnColour(TChessboard& board);
// Black figures White can take, with a flag: the capture wins material.
uint8_t ListCapturableBlackFigures(TChessboard& board, uint8_t* squares, uint8_t* flags);
bool CanBlackReplyCoverFigure(TChessboard& board, uint8_t square);
bool IsSquareGuardedByOtherWhitePiece(const TChessboard& board, uint8_t square, uint8_t excluded);
bool IsFigureOnDLFUSquare(const TChessboard& board, uint8_t square);
// 0, 1, or 2 for a safe square on the rim of the board.
uint8_t RateSafeSquaresInList(TChessboard& board, const TSmallSquareList& list);
bool IsAnyWhiteFigureEnPrise(TChessboard& board);
// Black to move: every reply leaves Black worse off (a figure hanging, a
// white pawn promoting in time); false on a stalemate.
bool AreAllBlackRepliesPunished(TChessboard& board);
// White's queen and rook moves onto `file`, from a1 upward; none when the
// black king stands within one file of it.
uint8_t ListWhiteHeavyPieceMovesToFile(const TChessboard& board, uint8_t file, TMove* out);
// The first black queen checks the white king or can move to a square from
// which it does.
bool CanBlackQueenCheckWhiteKing(TChessboard& board);

// ---------------------------------------------------------------- small material searches

// White wins at least `target` material within n half-moves (n odd: White
// to move) against every defence; with `out` the winning first moves.
uint8_t ListWhiteMovesWinningMaterial(TChessboard& board, uint16_t n, int16_t target, int16_t balance, TMove* out);
bool CanWhiteWinMaterial(TChessboard& board, uint16_t n, int16_t target, int16_t balance, uint8_t edgeLimit);
// As CanWhiteWinMaterial, a white promotion counting its value - 1, where a
// win also needs Black left without figures.
bool CanWhiteWinMaterialLeavingNoFigures(TChessboard& board, uint16_t n, int16_t target, int16_t balance,
                                         uint8_t edgeLimit);
// The promotion race: White's moves that win within n half-moves (n odd)
// by bringing a 7th-rank pawn through or winning material on the way,
// against every defence; `balance` White's material lead so far. With `out`
// the winning first moves (none when a promotion is on the board already),
// without it 1 for a won position.
uint8_t ListWhitePawnRaceMoves(TChessboard& board, uint16_t n, TMove* out, int16_t balance);

// The black piece on the square (not a pawn) can take a white pawn of the
// 7th rank; after that piece's reply a 7th-rank white pawn can promote
// safely (no black guard but the king, which cannot take there).
bool CanBlackPieceTakeSeventhRankPawn(const TChessboard& board, uint8_t square);
bool CanSeventhRankPawnPromoteAfterReply(TChessboard& board, uint8_t square);

// ---------------------------------------------------------------- scoring trials

// Black to move: after every reply White still wins material worth what the
// reply took back plus 2 within `depth` half-moves (edge limit as in
// CanWhiteWinMaterial); a mate counts, a stalemate does not.
bool DoesWhiteKeepMaterialGain(TChessboard& board, uint8_t depth, uint8_t edge);
// The bishop on the square (either colour) can step diagonally onto an inner
// square (files and ranks 2 to 7) free of its own men, pins respected.
bool HasBishopStepToInnerSquare(const TChessboard& board, uint8_t square);
// Some black pawn can push to a square White does not hold (or Black
// covers), or take a white piece, without breaking a pin.
bool HasBlackPawnSafeMove(TChessboard& board);
// Some square of the box (files fileFrom..fileTo, ranks 1..rankTo + 1) that
// only the black king could defend is held by White; next to the black king
// that needs two attackers or the white king's backing.
bool DoesWhiteControlSquareInBox(TChessboard& board, uint8_t fileFrom, uint8_t fileTo, uint8_t rankTo);
// As above with the piece on `square` taken off for the test.
bool DoesWhiteControlSquareInBoxWithout(TChessboard& board, uint8_t fileFrom, uint8_t fileTo, uint8_t rankTo,
                                        uint8_t square);
// White attacks some square of the box, the piece on `square` taken off.
bool IsBoxAttackedByWhite(TChessboard& board, uint8_t fileFrom, uint8_t fileTo, uint8_t rankTo, uint8_t square);
// A white pawn on the 7th rank can step to an empty, unattacked square that
// no black piece can come to guard, standing unattacked itself.
bool HasUnguardedWhitePromotionStep(TChessboard& board);
// With the white king two squares from the move's destination: from some
// common neighbour Black does not attack (the black king back on the move's
// origin) the listed black pawns are out of the white king's reach.
bool ArePawnsFarViaNeighbour(TChessboard& board, const TSmallSquareList& pawns, const TMove& move);
// Black pawns on the 2nd rank that can advance or capture to the 1st rank.
uint8_t CountBlackPawnsAboutToPromote(const TChessboard& board);
// Black to move after White's move: the black king's counterplay, the value
// of the most valuable white piece the king can take at once (a neighbour
// that White does not attack once the king has left its square; in check as
// out of it, since a king capture is an evasion only on such a square); 0
// when the king takes nothing. The material searches subtract it, with the
// pawns about to promote, from White's gain. Only its contract is given
// (the counterplay "from the black king's escapes and the check state"):
// taking back a piece is the counterplay those escapes can win at once.
uint8_t TestBlackKingAfterMove(TChessboard& board);

// ---------------------------------------------------------------- flights and after-move tests

bool HasBlackKingInnerFlight(const TChessboard& board);
bool HasBlackKingCentralFlight(const TChessboard& board);
bool CanBlackWinPieceWithin(TChessboard& board, uint8_t square, uint8_t n);
bool CanWhiteTakeLoneBlackFigureInstead(TChessboard& board, const TMove& move);
bool CanBlackKingLeaveEdgeOrCapture(TChessboard& board);
bool IsUnstoppablePawnBelowSquare(TChessboard& board, uint8_t file, uint8_t rank);
bool DidMoveFreeWhitePawnPath(TChessboard& board);
// Some white pawn (from a1 upward) promotes by CanWhitePawnPromote.
bool HasUnstoppableWhitePawn(TChessboard& board);
// Black attacks the square with `ignored` emptied for the test.
bool IsSquareAttackedByBlackIgnoringSquare(TChessboard& board, uint8_t square, uint8_t ignored);

// ---------------------------------------------------------------- scoring measures

// The change of the white king's step count (255 no route): 0, +6 lost, -6
// found, else after - before.
int8_t WhiteKingStepsChange(uint8_t after, uint8_t before);
// 16 x king distance + file distance + rank distance: the least over the
// list (127 empty) and the greatest (255 empty).
uint8_t KingDistanceKeyMin(uint8_t file, uint8_t rank, const TSquareList& list);
uint8_t KingDistanceKeyMax(uint8_t file, uint8_t rank, const TSquareList& list);
bool DoesBlockadeStalemate(TChessboard& board, uint8_t file, uint8_t rank, const uint8_t* capturers, uint8_t n);
bool DoesSingleBlockadeStalemate(TChessboard& board, uint8_t file, uint8_t rank, uint8_t capturer);
// 1 next to a black figure, else -1.
int8_t IsNextToBlackFigure(const TChessboard& board, uint8_t file, uint8_t rank);
void IncrementIfNoSafeCommonNeighbour(const TChessboard& board, int& counter, uint8_t f1, uint8_t r1, uint8_t f2,
                                      uint8_t r2);
uint8_t FindWhiteCheckerOfBlackKing(const TChessboard& board);
uint8_t GetBlackCheckerSquare(const TChessboard& board);
bool IsFileEmptyBelow(const TChessboard& board, uint8_t square);
bool IsFileBelowAttackedByWhite(TChessboard& board, uint8_t square);
bool CanBlackKingReachSquare(TChessboard& board, uint8_t square);
bool HasPassedWhitePawnBelow(const TChessboard& board, uint8_t square);
bool HasUnstoppablePawnAbove(TChessboard& board, uint8_t square);
bool HasFartherUnstoppablePawnOnRank(TChessboard& board, uint8_t square);
