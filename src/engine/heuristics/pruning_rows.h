#pragma once
// The rows of the pruning test (engine/heuristics/pruning_test.h) and the frame they
// run in. Each row is one test at the top level of the routine, run in a
// fixed order; a row passes (the next row runs), keeps (the test returns 0
// at once) or cuts with a verdict and the reason the recording twin stores.
#include <algorithm>
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/king_zone_bearing.h"

// What a row hands back to the frame.
struct TRowOutcome {
    enum TKind : uint8_t { Pass, Keep, Cut };
    TKind m_Kind = Pass;
    int8_t m_chVerdict = 0;
    int32_t m_nReason = 0;
    bool m_bRecordsReason = true;  // false: m_nPruneReason keeps its value
};

constexpr TRowOutcome RowPasses() { return {}; }
constexpr TRowOutcome RowKeeps() { return {TRowOutcome::Keep, 0, 0, false}; }
constexpr TRowOutcome DoubtfulCut(int32_t reason) { return {TRowOutcome::Cut, 1, reason, true}; }

// State of one run of the pruning test, shared by its rows.
struct TPruneFrame {
    TChessboard& m_Board;
    TMove* m_pBlackReply;
    // Set when a short mate probe of a row answered "doubtful"; turns the
    // final keep into the uncertain keep.
    bool m_bProbeUncertain = false;

    // Marks the reply with a flag bit (0x20 or 0x80); the promotion kind
    // in the low five bits is never touched.
    void Mark(uint8_t bit) const {
        if (m_pBlackReply != nullptr) m_pBlackReply->m_byPromotion |= uint8_t(bit & 0xE0);
    }
    TSearchContext& Context() const { return *m_Board.m_pSearchContext; }
};

// White's moves left: (half-moves left + 1) / 2.
inline int WhiteMovesLeft(const TChessboard& b) { return (b.m_shPliesLeft + 1) / 2; }
// Bits 3-4 of the board flags: 0 on the edge .. 3 on a centre square.
inline int BlackKingEdgeDistance(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3; }
inline int KingsDistance(const TChessboard& b) {
    const int df = int(b.m_byWhiteKingFile) - b.m_byBlackKingFile, dr = int(b.m_byWhiteKingRank) - b.m_byBlackKingRank;
    return std::max(df < 0 ? -df : df, dr < 0 ? -dr : dr);
}

// The first square, a1 to h8, whose man satisfies `is`; NO_SQUARE when none
// (the piece counts are not trusted to match the board).
template <typename Is>
uint8_t FirstSquareWith(const TChessboard& b, Is&& is) {
    for (uint8_t s = 0; s < 64; ++s)
        if (is(b.m_aBoard[s])) return s;
    return NO_SQUARE;
}

// Where a short probe runs: the position itself when it has at most
// `plies` half-moves left, else a copy in the slot below cut to `plies` (its
// parent the position's own); null when no slot is left.
inline TChessboard* ShortProbeBoard(TChessboard& b, uint16_t plies) {
    if (b.m_shPliesLeft <= plies) return &b;
    TChessboard* copy = PrepareChild(b);
    if (copy == nullptr) return nullptr;
    copy->m_shPliesLeft = plies;
    copy->m_pParent = b.m_pParent;
    return copy;
}

// Plays each of White's checks on the next ply slot; true as soon as `test`
// holds on the position after an accepted check.
template <typename Test>
bool AnyWhiteCheck(TChessboard& b, Test&& test) {
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t count = ffm::GenerateWhiteChecks(b, checks);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        TMove check = checks[i];
        if (MakeWhiteMove(*child, check) != MOVE_REFUSED && test(*child)) return true;
    }
    return false;
}

// FindShortMateForPruningB's answer read as a signed byte: above 0 a mate,
// 0 none, below 0 undecided (doubtful or stopped) (pruning_short_mates.cpp).
int8_t FindShortMateForPruningBAnswer(TChessboard& board, uint16_t n);

// --- rows (each in the file named) ------------------------------------------
// Row 1, SH_3MOVESTOMATE (pruning_short_rows.cpp).
TRowOutcome ThreeMovesToMateRow(TPruneFrame& frame);
// Row 12, SH_KEEPKINGNEARCORNER (pruning_short_rows.cpp).
TRowOutcome KeepKingNearCornerRow(TPruneFrame& frame);
// Row 4, SH_SAVEQUEEN/ROOK, immediate or deferred by the context's
// m_bySaveQueenRookMode (pruning_save_piece_rows.cpp).
TRowOutcome SaveQueenRookRow(TPruneFrame& frame);
// White retakes on the reply's square into a position the registers prove
// lost for Black (at most 7 men, 2 or more half-moves left).
bool HasRecaptureMatingByRegisters(TChessboard& board);
// The temporary register holds a mate for the position at its half-moves
// left, under the nodes' lookup rules.
bool IsMateStoredInTemporaryRegister(TChessboard& board);
// Black to move: 1 with one legal move or mated, 2 with two pawn moves and
// the king held on the edge, else 0 (stalemate included).
uint8_t IsBlackNearlyMoveless(TChessboard& board);
// White's retake of a lost rook or queen, its check evasion, or its pass
// (as the position allows) leaves Black nearly moveless: that answer, or 0.
uint8_t CanWhiteLeaveBlackNearlyMoveless(TChessboard& board);
// White's moves to a new queen Black cannot stop, 1..7, 255 none: by its
// pawns (captures one level deep when allowed), or after the white king
// retakes on `target`.
uint8_t EstimateWhitePromotionMoves(TChessboard& board, bool captures);
uint8_t EstimateKingRecaptureThenPromotion(TChessboard& board, uint8_t target);
// White to move, a white pawn on s on the sixth rank: can Black stop each of
// its advances to the seventh?
bool CanBlackStopSixthRankPawn(TChessboard& board, uint8_t s);
// Black to move, a white pawn just arrived on s on the seventh rank.
bool CanBlackStopSeventhRankPawn(TChessboard& board, uint8_t s);
// White to move after a black check: every white answer leaves the pawn on
// s to be taken.
bool DoesEveryWhiteAnswerLosePawn(TChessboard& board, uint8_t s);
// Black to move: a black check after which every white answer leaves a
// black piece able to take on or guard `square`.
bool CanBlackGuardSquareWithTempoCheck(TChessboard& board, uint8_t square);
// Row 5, SH_DONTLETFIGUREUNBLOCK (pruning_unblock_rows.cpp), and its
// TChessboard predicates by name.
TRowOutcome DontLetFigureUnblockRow(TPruneFrame& frame);
// White forces mate by quiet threats: a move leaving the black king no
// flight and Black's rooks and queens no move threatens mate in one, Black
// has one saving reply (or none), and the test holds again after it.
bool CanWhiteForceMateByThreats(TChessboard& board);
// Chains of checks, each leaving Black one reply that escapes a mate in
// one: ...ByChecks from the position (limit 7; a capturable checker is tried
// when White's queens make the capture cost Black), ...Within the same after
// a mate-in-one test, ...Uncapturable never lets Black take the checker.
bool CanWhiteForceMateByChecks(TChessboard& board);
bool CanWhiteForceMateByChecksWithin(TChessboard& board, int limit);
bool HasForcedMateByUncapturableChecks(TChessboard& board, int limit);
// A white rook or queen on the square's file or rank (not both) with at
// most one man between them.
bool IsOnWhiteHeavyPieceLine(const TChessboard& board, uint8_t file, uint8_t rank);
uint8_t CountWhiteQueensBearingOnBlackKing(const TChessboard& board);
// Distinct white pieces that can capture on a neighbour square of the black
// king, occupied or not.
uint8_t CountWhitePiecesCapturingAroundBlackKing(const TChessboard& board);
// Black to move: the given reply is Black's only move apart from quiet moves
// of its rooks, bishops and queens (and pawn double steps); false in check.
bool IsOnlyBlackMoveExceptQuietLineMoves(TChessboard& board, const TMove& reply);
// A white capture on the square mates, or leaves every black reply mated in
// one (stalemate excluded).
bool IsMateInTwoByCaptureOnSquare(TChessboard& board, uint8_t square);
bool CanWhiteSecurePromotionNearSquare(TChessboard& board, uint8_t square);
bool HasRunawayWhitePawnAgainstLoneFigure(TChessboard& board, uint8_t square);
// Rows 6, SH_DONTLETPROMOTEDQUEENMOVE, and 7, SH_DONTLETPROMOTEDFIGUREMOVE
// (pruning_promoted_rows.cpp); a promoted queen's cuts record 0x800 in both.
TRowOutcome PromotedQueenMoveRow(TPruneFrame& frame);
TRowOutcome PromotedFigureMoveRow(TPruneFrame& frame);
// Rows 8 (SH_KEYLINE, then SH_KEYDIAGONAL) and 9,
// SH_DONTLETBLACKQUEENCHECKTWICE (pruning_piece_rows.cpp).
TRowOutcome KeyLineRow(TPruneFrame& frame);
TRowOutcome BlackQueenCheckTwiceRow(TPruneFrame& frame);
bool IsQueenPawnMateNetOnH7(const TChessboard& board);
bool HasBlackQueenCheckedFourTimes(const TChessboard& board);
// Row 10, SH_DONTLOSEANYFIGURES (pruning_material_loss_rows.cpp), and the
// quicker-mate searches it runs with the black king held on the edge.
TRowOutcome DontLoseAnyFiguresRow(TPruneFrame& frame);
bool LookForQuickerMate11OnEdge(TChessboard& board);
bool LookForQuickerMate9OnEdge(TChessboard& board);
// Row 15, SH_ASSERTBLACKKINGSURROUNDED (pruning_surround_rows.cpp).
TRowOutcome AssertBlackKingSurroundedRow(TPruneFrame& frame);
// Row 11, SH_AREKINGSNEAR (pruning_short_rows.cpp).
TRowOutcome AreKingsNearRow(TPruneFrame& frame);
// Row 13, SH_KEEPKINGONTHEEDGE (pruning_edge_rows.cpp).
TRowOutcome KeepKingOnTheEdgeRow(TPruneFrame& frame);
// Row 14, SH_KEEPKINGWITHINEXTEDGE (pruning_edge_rows.cpp).
TRowOutcome KeepKingWithinExtendedEdgeRow(TPruneFrame& frame);
// The blocks the two edge rows share (pruning_edge_rows.cpp):
// the captured-material balance B (black figures lost minus white ones lost
// since the start, with `blackFiguresNow` for Black's figures, pawns both
// ways when `countPawns`); TChessboard::HasRealBlackFigure (a black figure
// that is not the piece Black has just promoted); TChessboard::
// HasAdvancedWhitePawn; the queen net (three heavy pieces, enough of them
// and of the minor pieces bearing on the black king's zone); and the
// recapture exemption (White's last capture answered no capture of Black's,
// with the sea-snake clause when `seaSnakeClause`).
int CapturedMaterialBalance(const TChessboard& board, int blackFiguresNow, bool countPawns);
bool HasRealBlackFigure(const TChessboard& board);
bool HasAdvancedWhitePawn(TChessboard& board);
bool IsQueenNet(const TChessboard& board);
bool IsRecaptureExempt(const TChessboard& p0, bool seaSnakeClause);
// Rows 16, SH_CAPTUREKNIGHT, and 17, SH_KEYWHITEFIGURE
// (pruning_figure_rows.cpp).
TRowOutcome CaptureKnightRow(TPruneFrame& frame);
TRowOutcome KeyWhiteFigureRow(TPruneFrame& frame);
// TChessboard::IsCaptureByLineFigureRefuted: the line figure on `a` taking on
// `to` is refuted (illegal, or Black's retake from `c` leaves no mate in one).
bool IsCaptureByLineFigureRefuted(TChessboard& board, uint8_t a, uint8_t to, uint8_t c);
// TChessboard::HasForcedMateByChecks: checks, each leaving Black one reply
// at most, mate within min(half-moves left, limit).
bool HasForcedMateByChecks(TChessboard& board, int limit);
// Rows 19 to 22: main diagonal, sea-snake, sweeping rook, one-colour play
// (pruning_line_rows.cpp). Row 19 also needs SH_KEEPKINGONTHEEDGE.
TRowOutcome MainDiagonalRow(TPruneFrame& frame);
TRowOutcome SeaSnakeRow(TPruneFrame& frame);
TRowOutcome SweepingRookRow(TPruneFrame& frame);
TRowOutcome OneColourRow(TPruneFrame& frame);
// Row 18, SH_REDUCTIONTOGLOBREGPOS or SH_ZUGZWANGTRIANGLES, and row 23, the
// material tests (pruning_material.cpp).
TRowOutcome ReductionRow(TPruneFrame& frame);
bool HasBlackPawnNextToBlackKing(const TChessboard& board);
TRowOutcome MaterialRow(TPruneFrame& frame);

// The material tests' own judgement, before the frame weighs it: 0 none,
// 1 doubtful, 2 "no mate"; *code gets the negative reason code of a cut.
// Every verdict here is an estimate (tests compare it with a plain search).
int8_t EstimateMaterialVerdict(TChessboard& board, int32_t* code);

// Helpers of the rows, TChessboard methods by name.
// TChessboard::AreBlackFiguresHemmedIn (pruning_material.cpp).
bool AreBlackFiguresHemmedIn(const TChessboard& board);
// TChessboard::HasWhitePawnPromotingNow (pruning_short_rows.cpp).
// A white pawn on the seventh rank promotes now onto a square Black does not
// hold (or, capturing, one a second white pawn backs up).
bool HasWhitePawnPromotingNow(TChessboard& board);
// TChessboard::HasWhitePawnPromotingNow for the pawn on the square alone.
bool CanWhitePawnPromoteNow(TChessboard& board, uint8_t square);
// The pin rule of the promotion tests: the white pawn on `from` may go to
// `to` without exposing its king.
bool IsWhitePawnMoveFreeOfPin(const TChessboard& board, uint8_t from, uint8_t to);
// The three-step probe ladder: mate in one, FindMateIn2WithTempRegister
// (on a copy cut to three half-moves when more are left).
bool ThreeStepProbe(TChessboard& board);

// The probes of the confinement rows and the services under them
// (pruning_edge_probes.cpp), TChessboard methods by name.
// The nine-step ladder: mate in one, in two, IsMateInTwoFast, then
// FindMateInTwoQuick (on a copy cut to nine half-moves when more are left).
bool NineStepProbe(TChessboard& board);
// White to move: a white pawn promoting now to a queen Black cannot take
// gives check or threatens mate in one.
bool HasCheckingWhitePromotion(TChessboard& board);
// The black king on the eighth rank above a white pawn, without flights, and
// a black man beside it White attacks and can keep (pawn lifted in both).
bool IsEighthRankTrap(TChessboard& board);
// No black man attacks (file, eighth rank) with x-ray, or White can take the
// only one; the second form with `square` emptied meanwhile.
bool CanWhiteRemoveLoneAttackerOfBackRankSquare(TChessboard& board, uint8_t file);
bool CanWhiteRemoveLoneAttackerOfBackRankSquareWithSquareLifted(TChessboard& board, uint8_t file, uint8_t square);
// The only legal white check, after which the black king has at most one
// flight (onto no white man) and flights plus pawn interpositions number at
// most one.
bool FindCheckWithSingleReply(TChessboard& board, TMove* out);
// That check, Black's one reply, then a mate in two (one with one half-move).
bool IsMateAfterCheckWithSingleReply(TChessboard& board);
// Black to move: every legal reply is mated within two moves (stalemate is
// no mate; an escape by the make-move refutes).
bool AreAllBlackRepliesMatedShortly(TChessboard& board);
// The black reply was a straight pawn push that White can stop or that
// leaves a quick mate.
bool IsExceptionalBlackPawnPush(TChessboard& board);
// King steps from `from` to `to` over allowed squares (the target too);
// 255 when it cannot be reached.
uint8_t GetKingRouteLength(uint8_t from, uint8_t to, const bool* allowed);
// An empty square a white man can move onto, or a black man White can take.
bool CanWhiteOccupyOrCaptureOnSquare(TChessboard& board, uint8_t square);
// A white check every legal black reply to which repeats an earlier
// position of the line.
bool FindCheckForcingRepetition(TChessboard& board, TMove* out);
// White's lone queen wins the black figure on the square: by taking it, or
// by a check that attacks it too.
bool CanLoneWhiteQueenWinBlackFigure(TChessboard& board, uint8_t square);

// White to move: a white double check after which the black king has fewer
// than three flights (pruning_surround_rows.cpp). Only double checks count,
// so trying every white check finds the same ones as trying the moves of the
// pieces that stand between a white line piece and the king.
bool HasConfiningDoubleCheck(TChessboard& board);

// The mate-in-two ladder: a mate in one with one half-move left, in two with
// three, else in two on a copy cut to three half-moves.
bool IsMateInTwoLadder(TChessboard& board);
// GetWhitePawnPromotionDistance: White's fewest pawn moves to promote, 2
// more behind a black pawn on the file that no neighbouring black pawn can
// clear; 0xFFFF without a white pawn.
uint16_t GetWhitePawnPromotionDistance(const TChessboard& board);
