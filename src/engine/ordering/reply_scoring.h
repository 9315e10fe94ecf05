#pragma once
// The scoring of Black's replies inside the reply ordering: what the
// ordering learns about the node once per call and once per sweep, the
// record of one reply being scored, and the rule groups that add to its two
// accumulators.
//
// A reply's key is 4 x major + minor, clamped to -128..126 (127 marks a
// dropped reply); replies are searched in ascending order, so a rule that
// lowers a score brings the reply forward. Rules never clamp and never end
// the ordering; they read the node board (Black to move, before the reply)
// and the reply board (the ply-stack slot below it, the reply played).
//
// Every rule group is a function of its own so that it can be run alone on
// a reply with the analysis filled in by hand (the tests do so).
#include <cstdint>

#include "engine/predicates/chessboard.h"

// ------------------------------------------------------------ the analysis

struct TReplyAnalysis {
    // --- the member and the modes ---
    bool m_bVerify = true;       // VerifyHeuristics 1 (else 0 or -1)
    bool m_bReduced = false;     // the plain searches' member: no listed-figure rule
    uint32_t m_nEntryMask = 0;   // the node's mask before a forced-mate swap
    bool m_bQuick = false;       // fewer than 8 half-moves left, or nested
    bool m_bShort = false;       // fewer than 14 half-moves left, or nested
    bool m_bNested = false;      // in a short-mate iteration or the white-move analysis

    // --- once per call ---
    uint8_t m_byCapturableFigureCount = 0;
    uint8_t m_aCapturableFigures[16] = {};
    uint8_t m_aCapturableFigureFlags[16] = {};
    uint8_t m_byWhiteFigures = 0;
    uint8_t m_byBlackFigures = 0;
    int8_t m_chStepsToCentre = 6;  // only with SH_KEEPKINGWITHINEXTEDGE outside short mode
    uint8_t m_byPromotablePawn = NO_SQUARE;  // black pawn about to promote, 255 none
    bool m_bPromotablePawnFound = false;
    uint8_t m_byNodeFlights = 0;       // black king's flights on the node (king lifted)
    uint8_t m_byMaxReplyFlights = 0;   // raised by the reply loop
    uint8_t m_byEnPriseFigure = NO_SQUARE;
    uint8_t m_bySingleFigure = NO_SQUARE;
    uint8_t m_bySingleFigureHang = 0;  // 0 safe, 1 attacked, 2 lost
    bool m_bBesideKingCapture = false;
    bool m_bStrictCapture = false;
    TSmallSquareList m_CapturablePawns{};
    uint8_t m_aPawnCodes[23] = {};
    TSmallSquareList m_FlaggedPawns{};
    bool m_bCodesValid = false;
    bool m_bPawnCapture = false;

    // --- once per sweep ---
    uint8_t m_byFreeWhitePawn = NO_SQUARE;
    bool m_bFreePawnAttacked = false;       // B0
    bool m_bFreePawnStepAttacked = false;   // B1
    int8_t m_chKingEdge = 0;
    int m_nWhiteLineFigures = 0;
    uint8_t m_aSquareCaches[3][64] = {};
    // A black line piece's reach from its square on the node (straight,
    // diagonal), counted once for all its replies; a set bit marks a count.
    uint64_t m_aNodeMobilityKnown[2] = {};
    uint8_t m_aNodeMobility[2][64] = {};
    uint8_t m_byWhitePromotionPawn = 0;  // square, 0 none
    uint16_t m_shWhiteWeight = 0;
    uint16_t m_shBlackWeight = 0;
    bool m_bBlackStrength = false;
    uint8_t m_byMainDiagonalSquare = NO_SQUARE;
    uint8_t m_bySingleWhiteFigureBalance = 0;
    uint8_t m_byMaterialReplyCount = 0;
    TMove m_aMaterialReplies[256] = {};
    uint8_t m_byLastWhitePawn = NO_SQUARE;
    uint8_t m_byLastWhitePawnApproach = 0;
    bool m_bLoneHeavyCapturable = false;
    bool m_bUnrefutedBlackCheck = false;

    // --- state of the sweep, written by the rules ---
    bool m_bSecondSweep = false;
    bool m_bPromotablePawnFlag = false;  // set by P2, read by the check penalty
    uint8_t m_byEnPriseMemoSquare = NO_SQUARE;
    bool m_bEnPriseMemoFlag = false;
    uint8_t m_byKingReplies = 0;
};

// Modes and once-per-call quantities of the node (the reply board's slot is
// used as scratch). `entryMask`: the node's mask as the caller gave it.
// `reduced`: quick and short mode whatever the node (the plain searches).
void AnalyseReplyOrderingCall(TChessboard& node, bool verify, uint32_t entryMask, TReplyAnalysis& a,
                              bool reduced = false);
// The once-per-sweep quantities; also clears the sweep's state (second-sweep
// flag excepted).
void AnalyseReplyOrderingSweep(TChessboard& node, TReplyAnalysis& a);

// ------------------------------------------------------------ one reply

struct TReplyScore {
    TChessboard* m_pNode = nullptr;
    TChessboard* m_pReply = nullptr;
    TMove m_Move{};
    uint8_t m_byMoved = 0;          // the node's piece on the from-square
    uint8_t m_byCapturedKind = 0;   // kind on the to-square of the node, 0 none
    uint8_t m_byReplyFlights = 0;   // black king's flights after the reply (king lifted)
    int16_t m_shMajor = 0;
    int16_t m_shMinor = 0;
    // Left for the later phases.
    bool m_bDiscoveredCheck = false;
    bool m_bCentreDistance = false;
    int8_t m_chHeuristicAdjust = 0;
    uint8_t m_byCapturedValue = 0;
};

// Plays the reply on the node's reply board and fills the record (with the
// flights outside quick mode when asked). 0 refused, 1 made, 255 made and
// ruled an escape.
uint8_t BeginReplyScore(TChessboard& node, const TMove& reply, const TReplyAnalysis& a, TReplyScore& s,
                        bool withFlights = true);
// The black king's flights on the reply board, the king lifted.
uint8_t CountReplyFlights(TChessboard& reply);

// The score byte: 4 x major + minor, clamped to -128..126.
int8_t ReplyScoreByte(int16_t major, int16_t minor);

// The first scoring phase in its order (counter-attack and promotable-pawn
// rules, figure, material and queen rules or the check rules, line pins and
// the promotion square, special heuristics and the main diagonal, captures).
void ScoreReplyFirstPhase(TReplyAnalysis& a, TReplyScore& s);

// The rule groups, each alone.
void ScoreCounterAttack(const TReplyAnalysis& a, TReplyScore& s);
void ScorePromotablePawn(TReplyAnalysis& a, TReplyScore& s);   // P1 to P4
void ScoreFigureRules(TReplyAnalysis& a, TReplyScore& s);      // en-prise memo, rescue, escape
void ScoreMaterialRule(const TReplyAnalysis& a, TReplyScore& s);
void ScoreQueenRule(const TReplyAnalysis& a, TReplyScore& s);
void ScoreCheckingReply(const TReplyAnalysis& a, TReplyScore& s);  // C1 to C5
void ScoreLinePins(const TReplyAnalysis& a, TReplyScore& s);       // rules A and B
void ScorePromotionSquare(const TReplyAnalysis& a, TReplyScore& s);
void ScoreSpecialHeuristics(const TReplyAnalysis& a, TReplyScore& s);  // H1 to H5
void ScoreMainDiagonal(const TReplyAnalysis& a, TReplyScore& s);      // H6
void ScoreCaptures(const TReplyAnalysis& a, TReplyScore& s);          // K1 to K6

// Captures of captured value 2 or more: White's queen or last heavy piece
// taken, the material balance after the capture, and the material won when
// no white pawn promotes back at once.
void ScoreHeavyCapture(const TReplyAnalysis& a, TReplyScore& s);

// Where the reply lands, in this order: a capture on a square White cannot
// safely contest beside an edge king, a step beside the own king, the
// promotion (true when it goes on to the check rule, which the ordering
// applies since its probe may settle the node), and for all but king
// replies the running flagged pawn.
void ScoreSafeCaptureSquare(const TReplyAnalysis& a, TReplyScore& s);
void ScoreStepBesideKing(const TReplyAnalysis& a, TReplyScore& s);
bool ScorePromotion(const TReplyAnalysis& a, TReplyScore& s);
// The check rule's case: White in check, at least 13 half-moves left at the
// node, at most two flights for the white king.
bool IsCheckingPromotionProbeCase(const TReplyScore& s);
void ScoreRunningFlaggedPawn(const TReplyAnalysis& a, TReplyScore& s);

// The last stage, for every reply: the edge rule of the king-confinement
// heuristics; the material at stake (Black's hanging single figure, else far
// from the leaves what White can win); the closing rules (forced-mate
// probes, pinned white pieces, no safe white move, the material search's
// replies; in the second pass the last heavy piece, checks White cannot
// simply take, and pawns running home while White's lone heavy piece hangs).
// A reply by the black king: the last white pawn's approach, the
// confinement heuristics, flights under SH_ASSERTBLACKKINGSURROUNDED, the
// chase of a lone white pawn or else the change of the king-edge value with
// the squares around the king and its distance to the pawns White can win,
// and outside short mode SH_SAVEQUEEN/ROOK, the beside-king capture and the
// second pass's flights.
void ScoreKingReply(const TReplyAnalysis& a, TReplyScore& s);
// Under SH_FINDFORCEDMATE (outside short mode): a king step after which
// White has many safe checks, or one against a king with few flights, goes
// back; one after which White has none comes forward.
void ScoreSafeChecksAfterKingStep(const TReplyAnalysis& a, TReplyScore& s);
// Around the king's new square: loose white pieces and black pawns whose
// fate the step changes; around its old square: black figures it abandons.
// `edgeChange`: what the edge rule added to the minor score, taken back
// when a second-rank pawn is lost.
void ScoreKingNeighbourhood(const TReplyAnalysis& a, TReplyScore& s, int& edgeChange);
// The king's weighted distances to the flagged and the capturable pawns.
void ScoreKingPawnDistances(const TReplyAnalysis& a, TReplyScore& s);
// The capturable black pawns classified again after the reply: the change
// of each capture code, a piece that blocks or frees such a pawn, and one
// that newly guards the promotion square in front of a second-rank pawn.
void ScoreCapturablePawnsAgain(const TReplyAnalysis& a, TReplyScore& s);
// A piece reply (not a pawn): the bonus for standing below a pawn White
// could take, then the rules of black bishops and knights.
void ScorePieceReply(TReplyAnalysis& a, TReplyScore& s);
// A reply by a black pawn: one that can still run to the first rank comes
// forward (blocked, free, on the second rank before a free promotion
// square), then the pawn leaving the king's side, the double step, the long
// diagonal and the answer to a white king move.
void ScorePawnReply(const TReplyAnalysis& a, TReplyScore& s);
// White's lone queen: a reply whose piece attacks it (rook, bishop, knight
// and pawn rows), a check on top, and a line opened onto it.
void ScoreLoneQueenAttacks(const TReplyAnalysis& a, TReplyScore& s);
// The pawn race (search flag 0x8): the most advanced free white pawn taken,
// or Black's hold on its square and the square in front of it.
void ScorePawnRace(const TReplyAnalysis& a, TReplyScore& s);
// White's seventh-rank pawns: a reply that stops the node's promotion comes
// forward, one that lets a pawn promote at once goes back.
void ScorePromotionThreat(const TReplyAnalysis& a, TReplyScore& s);
// (TChessboard::FindSafelyPromotingWhitePawn) The first white pawn of the
// seventh rank that promotes at once by a legal move to a piece Black cannot
// simply take back (the guarded form answers a check by promoting only when
// the black king is near); 255 none. White to move; the board is unchanged.
uint8_t FindSafelyPromotingWhitePawn(TChessboard& board, bool guarded);
void ScoreEdgeRule(const TReplyAnalysis& a, TReplyScore& s);
void ScoreMaterialAtStake(const TReplyAnalysis& a, TReplyScore& s);
void ScoreClosingRules(const TReplyAnalysis& a, TReplyScore& s);

namespace reply_scoring {
// (TChessboard::FindLoneWhiteFigureSquare) White's single queen; without
// queens its single rook; without rooks its single bishop or knight; 255
// otherwise.
uint8_t FindLoneWhiteFigureSquare(const TChessboard& b);
// (TChessboard::CountSliderSquaresNearSquare) The squares within one king
// step of `a` (itself included) that the line piece on `s` covers along the
// lines that lead towards `a`, each line ending at its first man.
uint8_t CountSliderSquaresNearSquare(const TChessboard& b, uint8_t a, uint8_t s);
// (TChessboard::CanWhitePieceMoveLegally) Not in check: the white piece
// on the square has a legal move; in single check: it takes the checker or
// blocks the check legally; in double check: false.
bool CanWhitePieceMoveLegally(TChessboard& b, uint8_t square);
}  // namespace reply_scoring
