#pragma once
// The working values one call of the white-move analysis hands from phase
// to phase, and the phases that live in files of their own: the early
// answers (promotion follow-up, register flag, tablebase), the promotion
// race after a capture, the node features with the automatic white-king
// march, and the march's avoid squares with the queen-line search.
#include <cstdint>

#include "core/chessboard.h"
#include "search/move_hints.h"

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
    // Drops that rest on no proof happen only in pass 1 outside safe mode.
    bool MayDropUnproven() const { return !bSafeMode && board.m_byPass < 2; }
};

// Promotion follow-up, register flag and tablebase answer. Returns true when
// the tablebase answered the node: `answer` then holds the number of
// candidates that mate in time and the frame's count the list to search.
bool RunEarlyAnswers(TAnalysisFrame& frame, int* answer);
// The tablebase and register probes run for this node at all.
bool IsProbeGateOpen(const TChessboard& board);
// After a capture in one of the last two moves with few pieces left: sets
// search flag 0x2 when White has no promotion that settles the position.
void TestPromotionRaceAfterCapture(TChessboard& board);
// Key figure, move number, hints, the march, material and the ending plans.
void ComputeNodeFeatures(TAnalysisFrame& frame);
// Step 5 of the node features may run only as the outermost analysis of
// its context and outside the quicker-mate and short-mate searches.
bool IsMarchSetUpNestingOpen(const TChessboard& board);

}  // namespace white_move_analysis

// The march set-up of the analysis: with White passing once and Black's
// king left a single move, the lines in which White's queen holds the black
// king while White's king walks; the squares from which Black's pieces could
// interfere become the context's avoid list.
void CollectKingMarchAvoidSquares(TChessboard& board);
