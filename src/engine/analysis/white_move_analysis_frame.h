#pragma once
// The working values one call of the white-move analysis hands from phase
// to phase, and the phases that live in files of their own: the early
// answers (promotion follow-up, register flag, tablebase), the promotion
// race after a capture, the node features with the automatic white-king
// march, and the march's avoid squares with the queen-line search.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/analysis/move_hints.h"

namespace white_move_analysis {

struct TAnalysisFrame {
    TChessboard& board;
    uint8_t nCount;
    TMove* pMoves;
    uint8_t* pbyMarkedMoves;
    bool bNearHorizon;
    bool* pbDLFUChosen = nullptr;
    // The tablebase step rewrote the list; the score it gave each index.
    bool bLichessScores = false;
    uint8_t aLichessScores[256] = {};
    uint8_t aKeyFigure[2] = {NO_SQUARE, 0};
    bool bKeyFigureAttacked = false;
    bool bSafeMode = false;
    int16_t shMoveNumber = 0;
    const TMoveHints* pHints = nullptr;
    bool bHintsForMove = false;
    uint8_t byHintLevel = 0;
    bool bHintApplied = false;
    // The white-king march: mode, first step, and a move that opens it.
    bool bKingMarch = false;
    uint8_t byWhiteKingMarch = NO_SQUARE;
    uint8_t byMarchMoveFrom = 0, byMarchMoveTo = 0;
    int nWhiteQueens = 0, nWhiteFigures = 0, nBlackFigures = 0;
    bool bDLFUChosen = false;
    // Ending plans of the node.
    int8_t chQueenEndingState = 0;
    int8_t chPawnEndingClass = 0;
    bool bPawnEndingUnclear = false;
    bool bBishopBarrier = false;
    bool bLoneFigureWin = false;
    bool bRookPawnPattern = false;
    uint8_t chLockedPawns = 255;  // 255 not yet computed

    TAnalysisFrame(TChessboard& b, uint8_t count, TMove* moves, uint8_t* marked, bool nearHorizon)
        : board(b), nCount(count), pMoves(moves), pbyMarkedMoves(marked), bNearHorizon(nearHorizon) {}
    void Mark() {
        if (pbyMarkedMoves) ++*pbyMarkedMoves;
    }
    bool AtRoot() const { return board.m_shPliesLeft == board.m_shPliesTotal; }
};

// Node features of the main path that the per-candidate tests read (255:
// none, for squares).
struct TMainPathFeatures {
    uint8_t byRunnerPawn = NO_SQUARE;
    bool bRunnerUnguarded = false;
    uint8_t byRunawayStopSquare = NO_SQUARE;
    bool bQueenWinsRunawayPawn = false;
    uint8_t byBlackMinorSquare = NO_SQUARE;
    bool bBlackMinorUndefended = false;
    bool bBlackKingInCorner = false;
    uint8_t nBlackKingEdgeDistance = 0;
    uint8_t byLeadingWhitePawn = NO_SQUARE;
    bool bTwoKnightsEnding = false;
    TSmallSquareList CapturableBlackPawns{}, FlaggedBlackPawns{}, AllListedBlackPawns{};
    // The black pawns to watch in a pawn ending, and whether White's single
    // figure catches both of two such pawns.
    TSmallSquareList PawnsToWatch{};
    bool bCatchBothPawns = false;
    // Per square, non-zero where White's single figure catches the black
    // pawn there in time (the square is settled); per white knight square,
    // the knight's verdict on the black pawns.
    uint8_t aPawnKnightVerdict[64] = {};
    uint8_t aKnightPawnVerdict[64] = {};
    uint8_t byAdvancingBlackPawn = NO_SQUARE;
    int8_t chAdvancingPawnFile = -1, chAdvancingPawnRank = -1;
    bool bAdvancingPawnRunsFree = false;
    bool bNoFigureStopsPawn = false;
    bool bAdvancingPawnHeld = false;
    bool bAdvancingPawnAttacked = false;
    bool bWhitePromotionThreat = false;
    bool bWhitePawnPromotes = false;
    bool bPromotionOrMinorWin = false;
    bool bPawnEnding = false;
    bool bPawnEndingPromotion = false;
    TSquareList PawnEndingTargetsNear{}, PawnEndingTargetsFar{};
    uint8_t nPawnEndingA = 127, nPawnEndingBase = 0, nPawnEndingB = 255;
    int8_t chLeadingPawnRank = -1;
    uint8_t byLeadingPawnFile = NO_SQUARE;
    bool bOtherPawnCanAdvance = false;
    bool bBlackGuardsPromotionSquare = false, bWhiteGuardsPromotionSquare = false;
    uint8_t PromotionSquareGuards[24] = {};
    bool bLeadingPawnDefended = false, bLeadingPawnAttacked = false, bLeadingPawnBlockedByOwn = false;
    bool bBlackKingLonely = false;
    bool bBlackPawnsFar = false;
    uint8_t chRookFileBetweenPawns = 0;
    bool bRookVsPawns = false;
    uint8_t aRookVsPawnsFiles[2] = {0, 0};
    uint8_t byBlackKnightSquare = NO_SQUARE;
    bool bBlackKnightDefended = false;
    uint8_t byRookAttackSquare = NO_SQUARE;
    bool bShortMateFound = false;
    TMove ShortMateKeyMove{};
    uint8_t chCheckingPiece = 0;
    int8_t chCheckingPieceFile = -1, chCheckingPieceRank = -1;
    uint8_t aOriginDiagonalMobility[64] = {};
    bool bLoopRestarted = false;
    uint8_t byWhitePieceEnPrise = NO_SQUARE;
    uint8_t chEnPriseValue = 0;
    uint8_t nBlackPiecesNearWhiteKing = 0;
    int nKingsDistance = 0, nKingsManhattan = 0;
    int8_t chKingsNearValue = -1;
    uint8_t nPawnRaceMoves = 0, nBigGainMoves = 0, nAnyGainMoves = 0;
    TMove PawnRaceMoves[64] = {}, BigGainMoves[64] = {}, AnyGainMoves[64] = {};
    uint8_t chAfterPromotionGain = 3;
    uint8_t byPromotionGuard = NO_SQUARE;
    TSmallSquareList BlockedBlackPawns{};
    // The locked-pawn plan: black pawns whose path is held or free, the
    // guarded stacks among them, and the white king's first step (and
    // detour step) towards each (255 none).
    TSmallSquareList StoppedBlackPawns{}, FreeBlackPawns{}, GuardedPawnStacks{};
    uint8_t aWhiteKingStepToPawn[64] = {}, aWhiteKingDetourStepToPawn[64] = {};
    uint8_t nTrappedWhiteFigures = 0;
    uint8_t chBishopTrapBefore = 255;
    uint8_t nWhiteKingStepsBefore = NO_SQUARE;
    uint8_t nBlackKingRegionWidth = 0;
    bool bQueenChase = false, bScoreKingSteps = false, bWhitePawnTakesListedPawn = false;
    bool bWhiteWinsBlackFigure = false;
    uint8_t byPromotingPawn = 0;
    bool bOwnColourTake = false;
    bool bKingPawnTest = false;
    uint8_t byKeySquare = NO_SQUARE;
    int8_t chKeySquareFile = -1, chKeySquareRank = -1;
    int nKeySquareKingDistance = 0;
    bool bKeySquareDefended = false, bKeySquareAttacked = false;
    uint8_t chKeySquarePiece = 0;
};

// The main path's node features (once per call) and the key of one
// candidate made on `after`. `restart` is set when the loop must start again
// from its first candidate (once per call).
void ComputeMainPathFeatures(TAnalysisFrame& frame, TMainPathFeatures& features);
int8_t ScoreMainPathCandidate(TAnalysisFrame& frame, TMainPathFeatures& features, int index, const TMove& move,
                              TChessboard& after, bool& restart);

// Promotion follow-up, register flag and tablebase answer. Returns true when
// the tablebase answered the node: `answer` then holds the number of
// candidates that mate in time and the frame's count the list to search.
bool RunEarlyAnswers(TAnalysisFrame& frame, int* answer);
// The tablebase and register probes run for this node at all.
bool IsProbeGateOpen(const TChessboard& board);
// The program's or the problem's settings let a search of `board`'s run read
// the tablebase's answers at all.
bool AreTablebaseAnswersInUse(const TChessboard& board);
// The global register's reach for the position: sets search flag 0x800 when
// a register of its material answers (found for the search, or loaded in
// memory) and returns false; true when the node must find its answer itself
// (no register, one read from disk with few half-moves left, only kings).
// Without `mayProbe` no register is looked for, only the loaded ones.
bool IsGlobalRegisterOutOfReach(TChessboard& board, bool mayProbe);
// After a capture in one of the last two moves with few pieces left: sets
// search flag 0x2 when White has no promotion that settles the position.
void TestPromotionRaceAfterCapture(TChessboard& board);
// Black to move after a white pawn move to `square`: every black capture on
// it leaves White a promotion that settles the position.
bool DoesRecaptureLeavePromotion(TChessboard& board, uint8_t square);
// Black to move, in check: every legal evasion is a king move, and each one
// that does not go nearer the edge allows a mate within four moves.
bool IsCheckedKingDrivenToEdge(TChessboard& board);
// Black to move after White's candidate in the rook-and-pawn pattern: with
// the white rook and the black pawns taken off, the longest mate the no-move
// table gives after Black's replies; 0 when it proves none in time (or is
// missing), 1 when no reply was looked at. The board comes back unchanged.
uint16_t ProbeNoMoveTable(TChessboard& board);
// Key figure, move number, hints, the march, material and the ending plans.
void ComputeNodeFeatures(TAnalysisFrame& frame);
// Fewest bishop moves from the black bishop on `bishop` to a free square of
// its colour next to the black king, the white piece on `lifted` (if any)
// taken off; 255 none. The walk avoids the squares where White would win
// the bishop.
uint8_t GetBishopDistanceToBlackKing(TChessboard& board, uint8_t bishop, uint8_t lifted);
// The path decision after the node features: true for the deep path. May
// clear search flag 0x4 (the retry after a black heavy promotion) and fills
// `chLockedPawns` when its rules get that far.
bool ChooseDeepPath(TAnalysisFrame& frame);
// Step 5 of the node features may run only as the outermost analysis of
// its context and outside the quicker-mate and short-mate searches.
bool IsMarchSetUpNestingOpen(const TChessboard& board);

}  // namespace white_move_analysis

// The march set-up of the analysis: with White passing once and Black's
// king left a single move, the lines in which White's queen holds the black
// king while White's king walks; the squares from which Black's pieces could
// interfere become the context's avoid list.
void CollectKingMarchAvoidSquares(TChessboard& board);
