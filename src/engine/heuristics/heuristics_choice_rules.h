#pragma once
// The pattern rules of the automatic choice of special heuristics: the
// working values the rules share for one choice, the rule groups in the
// order the choice runs them, and the tests only these rules ask.
//
// Every rule only adds or removes bits of the start position's mask and
// sets qualifiers; a bit that could cut the solution away is kept only when
// a trial search under it succeeds. A pass under the chosen mask may miss a
// mate, and a key it finds is proved again without heuristics before it is
// reported; the relaxation takes the mask down to 0 for the passes after.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/heuristics/heuristics_choice.h"

// The black king stands on a1, h1, a8 or h8.
inline bool IsBlackKingInCorner(const TChessboard& b) {
    return (b.m_byBlackKingFile == 0 || b.m_byBlackKingFile == 7) && (b.m_byBlackKingRank == 0 || b.m_byBlackKingRank == 7);
}

// Working values of one choice (names as the rules use them).
struct TChoiceState {
    TTrialCache m_TrialCache;
    // The choice's one-byte trial results (kTrialNotRun until computed):
    // extended edge, strict edge, strict and almost strict edge, plain edge.
    uint8_t m_byTrialX = kTrialNotRun, m_byTrialS = kTrialNotRun, m_byTrialSA = kTrialNotRun,
            m_byTrialN = kTrialNotRun;
    int m_nWQ = 0;      // white queens, one fewer when the white queen is trapped (WQ')
    int m_nF = 0;       // white figures, likewise (F')
    int m_nHeavy = 0;   // WQ' + WR
    int m_nK = 0;       // the black king's flights with the king lifted
    bool m_bP = false;  // the promotion threat at the start
    int m_nWhiteMaterial = 0, m_nBlackMaterial = 0;
    int m_nBlackMen = 0;  // Black's men, king included
    bool m_bM = false;    // the material classes ran (larger positions)
    bool m_bS1 = false;   // the black king has few own neighbours
    bool m_bE = true;     // no pattern set the edge
    bool m_bG = false;    // the surround analysis applies
    bool m_bS2 = false;   // the pawn guard holds
    bool m_bT = false;    // the king is open on one side only
    bool m_bQ1 = false;   // a single queen's mating square is far from the white king
    bool m_bFound = false;  // a sea snake along a forced line was found
    // The main-diagonal test: black pieces with a safe move and the one
    // square when there is exactly one.
    uint8_t m_bySafeMoveCount = 0xFF;
    uint8_t m_bySafeMoveSquare = 0xFF;
};

// Fills the counts of the state from the start position (steps 2 to 6 of
// the choice) and notes the promotion threat.
void InitChoiceState(TChessboard& board, TChoiceState& state);

// ------------------------------------------------------------ rule groups
// The main diagonal: a bishop or queen in the corner's diagonal that White
// takes only by a bishop between it and the king.
void ChooseMainDiagonal(TChessboard& board, TChoiceState& state);
// q1: a lone queen's (or promoting pawn's) mating square is far from the
// white king.
void ChooseQueenDistanceFlag(TChessboard& board, TChoiceState& state);
// The few-men steps (at most seven men) before the choice returns: the
// material-class word.
uint16_t ApplyFewMenRules(TChessboard& board, TChoiceState& state);
// Larger positions: the material classes where the material allows them;
// returns s1 (the black king has few own neighbours; false when they did
// not run).
bool ClassifyLargerMaterial(TChessboard& board, TChoiceState& state, uint8_t figures, uint8_t whiteFigures,
                            uint8_t pawns, uint8_t whitePawns);
// Then the unblock list, the forced-mate level, the material decisions,
// king confinement phases A to D and the key figure's list.
void ApplyLargerMaterialRules(TChessboard& board, TChoiceState& state);
// After the caller's move map: phase F of the king confinement, the sea
// snake along a forced line, the promoted pieces and their trial.
void ApplyAfterMoveMapRules(TChessboard& board, TChoiceState& state);
// Closing steps that rest on these rules, before the choice's own closing
// patterns (17.1, 17.2, 17.5) and after them (17.8 to 17.21).
void ApplyEarlyClosingRules(TChessboard& board, TChoiceState& state);
void ApplyLateClosingRules(TChessboard& board, TChoiceState& state);

// ------------------------------------------------------------ king confinement
void ChooseKingConfinementAtoD(TChessboard& board, TChoiceState& state);
void ChooseKingConfinementF(TChessboard& board, TChoiceState& state);
void ChooseKingConfinementH(TChessboard& board, const TChoiceState& state);

// White's men move far more freely than Black's, or White has heavy pieces
// to spare against none.
bool IsWhiteMobilityDominant(TChessboard& board);
// The promoted-queen test: White dominates in mobility, or still mates
// without the black pawn that would promote.
bool PassesPromotedQueenTest(TChessboard& board);

// ------------------------------------------------------------ material classes
// Sets a large share of the mask from material classes; returns the
// material-class word. `final` for positions of at most seven men.
uint16_t ClassifyMaterialForHeuristics(TChessboard& board, bool final, bool globalRegister, TTrialCache* cache);
// White's material is light (the search flag 0x0100).
bool HasLightWhiteMaterial(TChessboard& board);
// The black men next to the black king are few for where it stands.
bool IsBlackKingLooselySurrounded(const TChessboard& board);

// ------------------------------------------------------------ tests of the rules
// A white piece on `square` can with one move attack a square next to the
// black king.
bool CanWhitePieceAttackBlackKingNeighbour(TChessboard& board, uint8_t square);
// The position after White wins Black's only free top figure and Black wins
// back White's only vulnerable one (a ply slot below `board`), or null.
TChessboard* FindForcedExchangePosition(TChessboard& board);
// The black king's flights (king lifted) in that position; 0xFF none.
uint8_t CountFlightsAfterForcedExchange(TChessboard& board);
// Keeps SH_DONTLETBLACKQUEENCHECKTWICE only when a small mate search that
// ignores repeated queen checks does not prove a mate.
bool ConfirmQueenCheckTwiceHeuristic(TChessboard& board);

// A short forced line under the surrounded-king assertion (`depth` White
// moves); at the top, true when the white-move analysis listed unblock
// squares on it. The board comes back as it was.
bool ProbeSurroundedKingForcedLine(TChessboard& board, uint16_t depth, bool top);

// Small counts of the king-confinement rules.
uint8_t CountFreeSecondRingSquares(const TChessboard& board);
uint8_t CountBlackPawnsAroundBlackKing(const TChessboard& board);
uint8_t CountKingNeighboursOnWhiteRookLines(const TChessboard& board);
uint8_t CountAdvanceableWhitePawnsOnSeventh(const TChessboard& board);
uint8_t CountWhiteFiguresNearBlackKing(const TChessboard& board);
bool IsBlackKingOpenOnOneSide(const TChessboard& board);
bool IsBlackFigureEnPrise(const TChessboard& board);
bool IsWhiteMinorBlockedOnBackRank(const TChessboard& board);
bool IsLoneBlackDefenderHeavy(TChessboard& board);
// Neighbour squares of the black king that exactly one white piece covers
// and Black can take that piece; their count.
uint8_t ListCapturableSoleGuards(TChessboard& board, TSmallSquareList& out);
// Black figures not on the SH_DONTLETFIGUREUNBLOCK list.
uint8_t CountFreeBlackFigures(TChessboard& board);
// White pieces other than pawns (only bishops, rooks and queens with
// `linePiecesOnly`) that attack a square next to the black king, x-ray ones
// included.
void ListWhiteGuardsOfKingNeighbours(TChessboard& board, TSmallSquareList& out, bool linePiecesOnly);
// A listed white piece Black can take with a piece other than its king, or
// one next to the black king that White does not guard.
bool IsAnyListedPieceCapturable(TChessboard& board, const TSmallSquareList& list);
// The black king on ranks 1 to 4 with a black pawn of ranks 1 to 3 beside
// it, or two away on rank 1 or 2 and protected or not attacked.
bool HasBlackPawnShieldLow(const TChessboard& board);
