#pragma once
// The deep path's score chain: the node features it reads (computed once
// per call) and the score of one evaluated candidate.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/analysis/white_move_analysis_frame.h"

namespace white_move_analysis {

struct TDeepPathFeatures {
    uint8_t nUnpinnedWhiteFigures = 0;  // the unpinned white rooks, bishops and knights
    uint8_t byFirstBlackPawnSquare = NO_SQUARE, byFirstBlackPawnRank = 8;
    bool bParentMoveMarked = false;
    uint8_t byPromotionPawnSquare = NO_SQUARE;
    bool bLastBlackFigureUnprotected = false;
    bool bLoneWhiteBishop = false;
    uint8_t byKingZoneCaptures = 0;
    uint8_t byDiagonalSquare = NO_SQUARE, byDiagonalRoom = 0;
    uint16_t wRookShuttle = 0;
    int8_t byRookLiftSquare = 0;  // signed: minus a pawn the rook takes now, plus one it attacks next
    bool bVulnerableBlackFigure = false;
    uint8_t byKingRouteLength = NO_SQUARE;
    bool bTwoRooksEnding = false;
    uint8_t byRookCutRank = NO_SQUARE, byRookCutFile = NO_SQUARE, byRookCutCode = 0;
    uint8_t byKingBoxScore = 0;
    uint8_t byBlackKingFlights = 0;
    int nWhiteMaterial = 0, nBlackMaterial = 0;
    int16_t shKingZoneScore = 0;
    // The key-square search (only with a target and a black rook).
    bool bKeySearch = false;
    int16_t shThreatDepth = 0, shKeySquareDepth = 0;
    TMove ThreatMove{}, KeySquareMove{};
};

// Fills the features on the node (White to move). `promotionPawn` is the
// promotion scan's square, computed by the caller. Sets or clears the
// board-flag bit 0x200 for the two-rooks ending.
void ComputeDeepPathFeatures(TAnalysisFrame& frame, TDeepPathFeatures& features, uint8_t promotionPawn);

// How the chain ended: with a score for the final step, with a key of its
// own (no final step), or asking the loop to start again because a
// candidate reached the two-rooks ending (the feature is on afterwards).
enum class TDeepScoreEnd { Score, Key, Restart };

// The chain for one candidate whose evaluation code is `R` (not refused) and
// whose record is `info`; `marked` tells whether the marking step marked it.
// Writes the score to `score`, or the key to `key`.
TDeepScoreEnd ScoreDeepPathCandidate(TAnalysisFrame& frame, TDeepPathFeatures& features, TCandidateMoveInfo& info,
                                     int16_t R, bool marked, int16_t& score, uint8_t& key);

}  // namespace white_move_analysis
