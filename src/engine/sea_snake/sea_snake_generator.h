#pragma once
// The white candidates of a node under SH_SEASNAKE: Black has a pendulum
// piece that only swings between two squares (A and B of the context's
// sea-snake record) and White wins by a king walk that loses a tempo while
// the black pawns decide where the king may go.
//
// The generator follows the pendulum piece, answers special positions at
// once (promotion squares, a black promotion, captures of the pendulum,
// quicker-mate probes), proposes pawn captures and advances (the pawn
// phase) and king moves toward the manoeuvre squares (the king phase), and
// orders them. When the pattern no longer fits it clears SH_SEASNAKE in the
// node's mask, so that the node and its subtree are searched without it.
//
// The lists are heuristic: a node that takes them treats its list as
// incomplete. A reported mate is always one of the exact probes' mates.
#include <cstdint>
#include <map>

#include "engine/predicates/chessboard.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/special_heuristics.h"

struct TWhiteKingRegionEntry;

// Byte 0: moves written; byte 1: 1 when the position was proven a mate
// inside the generator (the caller then takes the node as mated).
struct TSeaSnakeResult {
    uint8_t m_byCount = 0;
    uint8_t m_byMate = 0;
};

// White to move; `moves` has room for NODE_MOVE_LIST_SIZE moves. Returns
// `result`, filled.
TSeaSnakeResult* GenerateSeaSnakeCandidates(TChessboard& board, TSeaSnakeResult* result, TMove* moves);

// Clears SH_KEYWHITEFIGURE and then SH_FINDFORCEDMATE, recomputing the
// parameter word after each bit that was set.
void ClearKeyFigureAndFfmHeuristics(TChessboard& board);

namespace sea_snake {

// A phase either ends the routine with its result or lets it go on.
struct TPhaseEnd {
    bool m_bEnded = false;
    TSeaSnakeResult m_Result{};
};

// The pawn phase's findings the king phase appends to its own list.
struct TSavedLists {
    TMove m_aCaptures[64];
    uint8_t m_byCaptures = 0;
    TMove m_aAdvances[64];
    uint8_t m_byAdvances = 0;
    TMove m_aFigureCaptures[32];
    uint8_t m_byFigureCaptures = 0;
    TMove m_RookMove{};
    bool m_bRookMove = false;
};

// --- shared helpers (sea_snake_generator.cpp) ---
inline bool IsBlackPiece(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
inline bool IsWhitePiece(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
// 1 when, on the file above the rank, a black piece stands beyond the first
// square or a black piece outside the frozen list (other than the one on s)
// can capture on one of its squares.
uint8_t IsFileAboveOpenForBlack(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t s);
// Every white move: the evasions in check, else every piece a1..h8.
uint8_t GenerateAllWhiteMovesOf(const TChessboard& board, TMove* out);
// White's captures on the square (the tracked form when the board tracks
// its piece squares).
uint8_t GenerateWhiteCapturesOn(const TChessboard& board, uint8_t square, TMove* out);
// Where the pendulum piece stands: A, B, else a square it stepped to; 255.
uint8_t FindPendulumSquare(const TChessboard& board);
// Clears SH_SEASNAKE for good (the node's subtree follows).
void ClearSeaSnake(TChessboard& board);
// Runs `probe(board)` with the mask changed (bits cleared, bits set), then
// puts the mask and parameter word back.
template <class Probe>
bool ProbeWithMask(TChessboard& board, uint32_t clear, uint32_t set, Probe&& probe) {
    const uint32_t heuristics = board.m_nHeuristics, params = board.m_nHeurParams;
    board.m_nHeuristics = (heuristics & ~clear) | set;
    board.m_nHeurParams = ComputeHeurParams(board);
    const bool found = probe(board);
    board.m_nHeuristics = heuristics;
    board.m_nHeurParams = params;
    return found;
}
// The pin rule of the pawn phase: a white piece on `from` may go to `to`
// without uncovering its king (a piece off its king's lines is free; one on
// a line may move along it).
bool PassesWhitePinTest(const TChessboard& board, uint8_t from, uint8_t to);
bool PassesBlackPinTest(const TChessboard& board, uint8_t from, uint8_t to);
// The position two, three ... plies back (1 = the parent); null.
const TChessboard* Ancestor(const TChessboard& board, int plies);
bool IsStopRequested(const TChessboard& board);

// --- the pendulum and the white pawns (sea_snake_pawn_phase.cpp) ---
uint8_t MayWhitePieceCapturePendulum(const TChessboard& board, uint8_t pendulum, uint8_t attacker);
uint8_t GeneratePendulumCaptures(TChessboard& board, TMove* moves);
uint8_t DoesPawnCaptureAllowPendulumCheck(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr,
                                          uint8_t pendulum, uint8_t* outFlag, const TWhiteKingRegionEntry* region,
                                          uint8_t excluded);
void AddCapturingWhitePawn(const TChessboard& board, TSmallSquareList& list, uint8_t file, uint8_t rank);
uint8_t RateWhitePawnCapture(const TChessboard& board, uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr);
uint8_t AppendWhitePawnAdvanceCandidates(TChessboard& board, const TSmallSquareList& list, uint8_t pendulum,
                                         TMove* out, const TWhiteKingRegionEntry* region, uint8_t excluded);
void SortWhitePawnCandidates(TChessboard& board, TMove* moves, uint8_t count);
uint8_t CanPendulumPieceCheckWhiteKing(const TChessboard& board, uint8_t pendulum);
// A white rook, bishop or queen on `from` goes along a clear line of its
// kind to `to` (not held by White) and stays clear of pins.
bool CanWhiteLinePieceMoveTo(const TChessboard& board, uint8_t from, uint8_t to);
// White to move after a black reply: White mates in one or promotes to a
// queen Black cannot take at once.
bool HasWhiteStrongAnswer(TChessboard& board);
// The white king on the first rank has a step onto the second after which
// every black reply is mated (within seven half-moves and those left),
// searched with SH_SEASNAKE off.
bool CanWhiteKingStepUpForMate(TChessboard& board);
// White mates within `depth` half-moves (and those left) by the plain
// search; the moves onto `square` (a black figure that moved) and onto its
// `origin` are tried first (255: none).
bool ProbeMateAfterPromotion(TChessboard& board, uint8_t depth, uint8_t square, uint8_t origin);
// Follows the black figures over the last `moves` moves of the line up to
// the board: square | origin << 8 of the only one that ends away from where
// it started, 0xFFFF for none or several (a figure White took is dropped).
uint16_t FindSingleMovedBlackFigure(const TChessboard& board, int moves);
// Steps 8 to 10: the white pawn phase (only with a parent), the black-rook
// route and the promotion follow-ups.
TPhaseEnd RunPawnPhase(TChessboard& board, uint8_t pendulum, TMove* moves, TSavedLists& saved);

// --- the king phase (sea_snake_king_phase.cpp) ---
uint8_t HasShortMateByDepth(TChessboard& board);
// Black to move after White evaded the check Black's move `blackMove` gave:
// 1 when Black has a reply that holds (stalemate holds), 0 when White wins.
// The recapture form is asked when the evasion took on blackMove's target;
// the other form judges the replies against the sea-snake plan
// (TChessboard::HasBlackReplyEscapingSeaSnake, Black's last move read from
// the parent).
uint8_t HasBlackReplyAfterRecapture(TChessboard& board, const TMove& blackMove);
uint8_t HasBlackReplyAfterEvasion(TChessboard& board);
uint8_t IsPendulumSecondSquareUncovered(TChessboard& board);
uint8_t AppendCheckingPawnCaptures(TChessboard& board, uint8_t count, TMove* moves);
uint8_t AppendBlackPawnSquareCandidates(TChessboard& board, TMove* moves);
// Appends the moves of the guard map's white pieces after which every
// listed square a black piece could move to stays attacked by White; the
// squares are followed from the pattern's position (from its second move
// after an introductory line).
uint8_t AppendGuardMapCandidates(TChessboard& board, uint8_t count, TMove* moves, const TSeaSnakeGuardMap* guards,
                                 bool intro);
// Step 11: the ordered candidates, or (not ended) the closing fallback.
TPhaseEnd RunKingPhase(TChessboard& board, uint8_t pendulum, TMove* moves, const TSavedLists& saved);

// --- the white king's region (sea_snake_ordering.cpp) ---
// Removes the pendulum piece (only a black figure, under SH_SEASNAKE);
// square | code << 8, or 255 when nothing was removed.
uint16_t LiftPendulumPiece(TChessboard& board);
// The white king placed on (f, r) (empty or a black pawn) is attacked, or a
// black pawn advance on its file cuts it off its target. Throws
// ChessException for any other square.
uint8_t CanWhiteKingBeCaughtInRegion(TChessboard& board, uint8_t f, uint8_t r);
uint8_t CanWhiteKingTakePawnAfterPendulumMove(TChessboard& board, uint8_t f, uint8_t r);
// A depth-first king walk from `from` (path[0]) over squares Black does not
// attack to a square beside `to`, written to path[depth] on; `to` is written
// after the last step. `attacked` memoises the attack test per square (255
// untested, 1 attacked, 0 free; preset squares are never entered), `marks`
// holds 255 for the squares not yet visited. 1 found, 0 none or stopped.
uint8_t FindKingPathAvoidingAttacks(TChessboard& board, uint8_t depth, uint8_t* path, uint8_t from, uint8_t to,
                                    uint8_t* attacked, uint8_t* marks);
// King steps from (kf, kr) to (tf, tr) over the region's squares (above 0)
// that Black does not attack: the first path found, not always the shortest;
// 255 none.
uint8_t CountKingStepsInRegion(TChessboard& board, uint8_t kf, uint8_t kr, uint8_t tf, uint8_t tr,
                               const int8_t* region);
uint8_t CountKingRouteViaPawnSquare(TChessboard& board, uint8_t k, uint8_t s, uint8_t t);
uint8_t LongestKingRouteAfterPawnAdvance(TChessboard& board, uint8_t k);
// Pawn square | king steps << 8, or 0x7FFF.
uint16_t FindNearestReachableBlackPawn(TChessboard& board, uint8_t kf, uint8_t kr);

// --- ordering (sea_snake_ordering.cpp) ---
uint8_t ScoreSeaSnakeCandidates(TChessboard& board, uint8_t count, TMove* moves, uint8_t t1, uint8_t t0,
                                uint8_t t2, const int8_t* region);
uint8_t ScoreSeaSnakeCandidatesCovered(TChessboard& board, uint8_t count, TMove* moves, uint8_t t1, uint8_t t0,
                                       uint8_t t2, const int8_t* region);

// Step 12: the black pawns' free steps choose the quicker-mate depth.
uint8_t CountBlackPawnFreeSteps(const TChessboard& board);
// 13, 15, 17 or 19: few free steps, or a black piece that escapes a mate in
// one, ask for the shortest probe; each further step for a longer one.
int ChooseFallbackQuickerMateDepth(TChessboard& board);
TSeaSnakeResult RunClosingFallback(TChessboard& board, TMove* moves);

}  // namespace sea_snake
