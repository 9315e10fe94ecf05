#pragma once
// Position predicates of the white-move analysis that need no mate search:
// the key figure's line, running black pawns, the pawn-ending class and the
// ending patterns the analysis plans for, the white bishop's mobility, the
// stalemate and promotion-square tests, the white king's march route, and
// the white pawn races.
//
// Each is the TChessboard routine of the same name, written as a free
// function on the position. Unless a comment says otherwise the position is
// left as it was found (pieces lifted for a test are put back exactly) and
// trial moves go to the ply-stack slots below it.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// ---------------------------------------------------------------- the node

// Square (255 none) and flag of the key white figure of SH_KEYWHITEFIGURE:
// the rook or bishop standing behind one black knight or bishop on the line
// from the black king towards the context's key square.
void FindKeyWhiteFigureLine(TChessboard& board, uint8_t* out);
// Some move of the context's saved candidate list (m_pAnalysisSavedMoves)
// checks with a piece Black cannot take (after a black pass when Black is to
// move). A king step counts only when it uncovers a line piece's check.
// Defined with White's other uncapturable checks (engine/predicates/uncapturable_checks.cpp).
bool HasCandidateCheckWithUncapturableChecker(TChessboard& board);
// Two or more white line pieces of the ray's kind on the ray from the black
// king (alias HasTwoWhiteLinePiecesOnRay).
bool HasWhiteBatteryOnRay(const TChessboard& board, int fileStep, int rankStep);
// The move takes the key white figure on `key` off its line to the black
// king (a line of the figure's kind), and no second white line piece of
// that kind stands on the ray from the king through it.
bool LeavesKeyFigureLine(const TChessboard& board, uint8_t key, const TMove& move);
// A black pawn of ranks 1 to 3 that can run to promotion; 255 none.
uint8_t FindAdvancingBlackPawn(TChessboard& board);
// The listed SH_DONTLETFIGUREUNBLOCK square with the most valuable piece.
uint8_t FindMostValuableDLFUPiece(const TChessboard& board);
// 1, 0, or 255 (read as negative: unclear).
uint8_t ClassifyPawnEnding(TChessboard& board, uint8_t unused);
bool IsBishopBarrierWin(TChessboard& board);
bool CanWhiteWinLoneBlackFigure(TChessboard& board);
bool IsRookAndPawnAgainstPawnsPattern(const TChessboard& board);
bool IsLockedPawnFortress(TChessboard& board);
// Black pieces other than pawns in the 3 x 3 box around the black king.
uint8_t CountBlackFiguresNextToBlackKing(const TChessboard& board);
// White pawns within two king steps of the black king (the record has its
// own count of that name over another box).
namespace analysis {
uint8_t CountWhitePawnsNearBlackKing(const TChessboard& board);
}  // namespace analysis
// No black pawn on the pawn's file or the neighbouring files between the
// rank in front of it and rank 7 (false: the pawn is passed).
bool HasBlackPawnAheadOfWhitePawn(const TChessboard& board, uint8_t square);
// Black has a piece other than a pawn with a legal move, the position as it
// stands (the record's test of that name lets White pass first).
namespace analysis {
bool HasMobileBlackFigure(TChessboard& board);
}  // namespace analysis

// ---------------------------------------------------------------- the black king's neighbourhood

// Sums count(file, rank) over the squares within `radius` king steps of the
// black king (its own square left out, squares off the board skipped), in a
// byte.
template <class Count>
uint8_t SumAroundBlackKing(const TChessboard& board, int radius, Count&& count) {
    uint8_t sum = 0;
    for (int df = -radius; df <= radius; ++df)
        for (int dr = -radius; dr <= radius; ++dr) {
            const int f = board.m_byBlackKingFile + df, r = board.m_byBlackKingRank + dr;
            if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) sum = uint8_t(sum + count(uint8_t(f), uint8_t(r)));
        }
    return sum;
}

// Over the black king's neighbours: White's captures (x-ray included) and
// White's attackers (flagged entries included), summed in a byte.
uint8_t CountWhiteCapturesAroundBlackKing(const TChessboard& board);
uint8_t CountWhiteAttackersAroundBlackKing(const TChessboard& board);
// A black figure White can win: a defended one a white pawn takes (or a
// defended queen a cheaper direct attacker takes), or an undefended one a
// white piece reaches.
bool HasVulnerableBlackFigure(const TChessboard& board);
// The white piece on the square reaches a square next to the black king in
// one move (knight by distance, line pieces along free lines).
bool CanWhitePieceReachBlackKingZone(const TChessboard& board, uint8_t file, uint8_t rank);
// Along the black king's edge the square is more than one (two) lines from
// the king: 1 or 0; 255 when the king has no edge (a corner zone or the
// middle of the board).
uint8_t IsSquareAwayFromBlackKingAlongEdge(const TChessboard& board, uint8_t square);
uint8_t IsSquareFarFromBlackKingAlongEdge(const TChessboard& board, uint8_t square);

// ---------------------------------------------------------------- bishops

// A white bishop cannot pass the square: a white pawn that is stuck stands
// there, or a black pawn guards it.
bool IsWhitePawnBlocked(const TChessboard& board, uint8_t square);
bool IsWhiteBishopTrappedAfterCaptures(TChessboard& board, uint8_t square);
bool CanBishopReachBlackKingBox(const TChessboard& board, uint8_t bishop, uint8_t blackKing);
bool HasBishopStepToCentreOrKing(const TChessboard& board, uint8_t square);
// The next n squares from (file, rank) in that diagonal direction are on
// the board and empty.
bool IsDiagonalClearUpRight(const TChessboard& board, int file, int rank, int n);
bool IsDiagonalClearDownRight(const TChessboard& board, int file, int rank, int n);
bool IsDiagonalClearUpLeft(const TChessboard& board, int file, int rank, int n);
bool IsDiagonalClearDownLeft(const TChessboard& board, int file, int rank, int n);

// ---------------------------------------------------------------- stalemate and lines

bool IsBlackStalemated(TChessboard& board);
bool AreAllWhiteMovesToSquareStalemating(TChessboard& board, uint8_t square);
// Alias CanWhitePawnPromoteOnSquare.
bool IsPromotionSquareCoveredByOneBlackPiece(TChessboard& board, uint8_t square);
bool DoesMoveInterceptTwoBlackLines(const TChessboard& board, TMove move);
// Alias CountListedBlackPawns.
uint8_t CountDLFUSquaresHoldingBlackPawns(const TChessboard& board);

// ---------------------------------------------------------------- king march

// The first square (file by file, rank by rank) of the box the two squares
// span, widened by one line on each side along a shared file or rank, other
// than the two, that Black does not attack; 255 none.
uint8_t FindSquareUnattackedByBlackInBox(const TChessboard& board, uint8_t a, uint8_t b);
// First step of the white king's route to the black king over safe squares
// (strict map first, then the relaxed one); 255 none.
uint8_t MeasureWhiteKingMarch(TChessboard& board);
uint8_t FindWhiteKingMarchStepStrict(TChessboard& board);
// The black move takes its piece off the only guard of the promotion
// square in front of the 7th-rank white pawn: with the mover lifted that
// square is empty, no other black piece but the king covers it, and the
// black king (on its new square when it moved) cannot take there.
bool DoesBlackMoveAllowPawnPromotion(TChessboard& board, const TMove& move, uint8_t pawn);
bool IsWhiteKingMarchThroughSquare(TChessboard& board, uint8_t square);
bool FindWhiteMoveOpeningKingMarch(TChessboard& board, uint8_t square, TMove* out);
// King-step route from `from` to `to` over the allowed squares within
// `limit` steps: the number of squares of the route (from and to included)
// written to `route`, 0 when there is none.
int FindKingRouteOverMap(uint8_t from, uint8_t to, const bool* allowed, int limit, uint8_t* route);

// The white king's route to the black king over the squares it may use
// (one-colour play and the strict edge rule honoured): out[0] the first
// step, out[1] the length; both 255 when there is none.
uint8_t* FindWhiteKingRoute(TChessboard& board, uint8_t* out);

// ---------------------------------------------------------------- white pawn races

bool IsWhitePassedPawnUnstoppable(TChessboard& board, uint8_t file, uint8_t rank);
bool IsWhitePawnRaceWon(TChessboard& board, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
bool CanBlackBishopStopPawn(TChessboard& board, uint8_t bishop, uint8_t file, uint8_t rank);
// Bishop moves from the start square to each square (0xFF unreached), over
// squares free of black pieces; squares White holds are entered, not passed.
void FillBishopDistances(TChessboard& board, uint8_t* table, uint8_t start, uint8_t target);
