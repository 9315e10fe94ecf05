#pragma once
// The candidate-move expansion of the white-move analysis: one white
// candidate is played on the next ply, every black reply is tried there and
// each reply position gets a short mate test; the code and the record say
// how close the candidate comes to a forced mate. Also the short mate tests
// that answer from the temporary register under fixed depth keys.
//
// Slots: for a node N with n half-moves left the candidate's position is
// built in ply-stack slot n, each reply position in slot n - 1 and the
// re-run copies below; the node itself is not changed.
#include <cstdint>

#include "engine/mate/candidate_evaluation.h"
#include "engine/predicates/chessboard.h"

// What the evaluation records about one candidate. The core's part
// (TCandidateEvaluation) carries the fields the material-offer test writes,
// under its names: m_pAfterMove (alias m_pNextBoard), m_bMaterialOffered
// (alias m_bLosesMaterial), m_bOfferJustified (alias m_bAssessmentMark),
// m_shLowestZoneScore (alias m_shMinKingZoneScore) and
// m_shLowestZoneScoreOnTarget (alias m_shMinKingZoneScoreOnRecapture).
// An open reply is one that its mate test did not refute.
struct TCandidateMoveInfo : TCandidateEvaluation {
    // Everything zero, the move kept, both king-zone minima 0x7fff.
    explicit TCandidateMoveInfo(const TMove& move) : TCandidateEvaluation(move) {}

    uint8_t m_byCallerData = 0;           // the caller's (the analysis: an uncapturable check exists)
    uint8_t m_byWatchedPawnSquare = 0;    // a white pawn the caller watches; 0xFF none
    int16_t m_shCallerData = 0;           // the caller's (the analysis: the node's king-zone score)
    bool m_bGivesCheck = false;
    bool m_bStalemate = false;            // no legal reply and no check
    bool m_bDiscoveredCheck = false;      // double check or a check by another piece
    bool m_bReplyEscapes = false;         // code + 96
    bool m_bReplyRepeatsOrIsPruned = false;  // code + 48
    bool m_bRepetition = false;           // code 127
    bool m_bPromotionKept = false;
    bool m_bKingReplyAnswered = false;
    TMove m_LastOpenReply{};
    uint8_t m_byLegalReplies = 0;
    uint8_t m_byPromotionReplies = 0;
    uint8_t m_bySafePromotionReplies = 0;
    uint8_t m_byPawnReplies = 0;
    uint8_t m_byKingReplies = 0;
    uint8_t m_byKingToEdgeReplies = 0;
    uint8_t m_byCapturesOfMovedPiece = 0;
    uint8_t m_byFarCapturesOfMovedPiece = 0;
    int16_t m_shRefutationCount = 0;
    uint8_t m_byDLFUPawnReplies = 0;
    uint8_t m_byDLFUFigureEscapes = 0;
    uint8_t m_bySweepingRookTargets = 0;
    uint8_t m_byFiguresEnPriseToRook = 0;
    bool m_bCheckingReplyByFigure = false;
    bool m_bCheckingReply = false;
    bool m_bCheckingReplyUnsafe = false;
    uint8_t m_byActiveFigureReplies = 0;  // a flag, or a count in the list members
    bool m_bPawnMovesRefuted = false;
    bool m_bSingleReplyTest = false;
    TSmallSquareList m_lstBlockedPawnSquares{};
    uint8_t m_byFigureCaptureReplies = 0;
    uint8_t m_byUnpinnedWhiteFigures = 0;
    bool m_bWatchedPawnCaptured = false;
    bool m_bWatchedPawnStopped = false;
    bool m_bCheckingQueenHarassed = false;
    bool m_bReplyMatedInRegister = false;
};

// Evaluation codes (lower is better): -1 refused, 0 every reply mated (or
// none), k open replies, k + 48 a reply repeats or is cut, k + 96 a reply
// escapes, 127 the candidate repeats a position.
constexpr int16_t CANDIDATE_REFUSED = -1;
constexpr int16_t CANDIDATE_REPETITION = 127;
constexpr int16_t CANDIDATE_REPLY_CUT = 48;
constexpr int16_t CANDIDATE_REPLY_ESCAPES = 96;

// The five members of the evaluation, on the node (White to move). bQuick
// picks the quick depth rule and allows the restart with two open replies;
// bCountUnpinned fills m_byUnpinnedWhiteFigures; the fourth argument is
// unused (callers pass 0); bCheckReplySafety fills m_bCheckingReplyUnsafe.
int16_t EvaluateWhiteCandidateMove(TChessboard& node, TCandidateMoveInfo& info, uint8_t bQuick,
                                   bool bCountUnpinned, uint8_t unused, bool bCheckReplySafety);
int16_t EvaluateWhiteCandidateMoveSweepingRook(TChessboard& node, TCandidateMoveInfo& info, uint8_t bQuick,
                                               bool bCountUnpinned, uint8_t unused, bool bCheckReplySafety);
int16_t EvaluateWhiteCandidateMoveInList(TChessboard& node, TCandidateMoveInfo& info, uint8_t bQuick,
                                         bool bCountUnpinned, uint8_t unused, bool bCheckReplySafety);
int16_t EvaluateWhiteCandidateMoveSweepingRookInList(TChessboard& node, TCandidateMoveInfo& info, uint8_t bQuick,
                                                     bool bCountUnpinned, uint8_t unused, bool bCheckReplySafety);
int16_t EvaluateWhiteCandidateMoveForSolve(TChessboard& node, TCandidateMoveInfo& info, uint8_t bQuick,
                                           bool bCountUnpinned, uint8_t unused, bool bCheckReplySafety);

// The position after `pos` repeats a position four, six ... half-moves back
// (reversible moves all the way) with the same side to move, within the
// run's half-moves and not 0 half-moves left.
bool IsEvenDistanceRepetition(const TChessboard& pos);

// White to move: mate within three (five half-moves) or four (seven) moves
// against every reply the reduced ordering keeps; proven answers are stored
// in the temporary register under the depth key 5 or 7.
bool FindMateIn3WithTempRegister(TChessboard& board);
bool FindMateIn4WithTempRegister(TChessboard& board);
// Black to move: every legal reply is mated within three moves (the square
// is unused; the analysis passes the candidate's target).
bool AreAllBlackRepliesMatedWithinThree(TChessboard& board, uint8_t square);
