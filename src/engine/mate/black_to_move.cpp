// The black-to-move nodes of the mate search: one template over the
// multithreading level and the moves log. Level 0 is the solve's own node
// (FindMateBlackToMove), levels 1 and 2 are the loops below the level-1/2
// white nodes; the level-1 loop also serves the best-defence analysis at
// its start position, where it examines every reply, reports and excludes
// the refutations and times each mated reply.
//
// What differs by level: the reply ordering member; the children's cheap
// answers (level 0 always tries the quicker mate, levels 1/2 try nothing
// within two half-moves of the leaves and use the loop members of the
// quicker-mate search); the white node of the replies (level 0 the level-0
// node, levels 1 and 2 the level-2 node without a second register lookup);
// and how a reply that is not mated ends the node.
#include <algorithm>
#include <memory>

#include "board/geometry.h"
#include "board/square_masks.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/mate/mate_threats.h"
#include "engine/predicates/one_colour_play.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_filters.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/move_timing.h"
#include "engine/run/moves_log.h"
#include "engine/mate/node_context.h"
#include "engine/mate/node_members.h"
#include "engine/mate/node_services.h"
#include "engine/mate/node_steps.h"
#include "engine/mate/quicker_mate.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/run/problem_access.h"
#include "stores/registers/temporary_register.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/safe_white_checks.h"

using namespace node_support;

namespace {

// The reply ordering of each family.
template <uint8_t Level, bool Log>
int OrderReplies(TChessboard& board, uint8_t count, TMove* replies) {
    if constexpr (Level == 0) return Log ? OrderBlackRepliesLogging(board, count, replies)
                                         : OrderBlackReplies(board, count, replies);
    if constexpr (Level == 1) return Log ? OrderBlackRepliesLoggingReporting(board, count, replies)
                                         : OrderBlackRepliesReporting(board, count, replies);
    return Log ? OrderBlackRepliesReducedLogging(board, count, replies) : OrderBlackRepliesReducedB(board, count, replies);
}

// The pawn, bishop-square and knight conditions of one-colour play
// (AreWhiteKnightRoutesBlocked is the knights' open-square guard test,
// AreBlackPawnsOffSquareColour the pawn test of both colours).
bool OneColourPlayConditionsHold(TChessboard& child, uint8_t blackBishop, uint8_t colour) {
    if (!IsSquareFitForOneColourPlay(child, blackBishop) || !AreWhiteKnightsSoleGuardsOfOpenKingSquares(child) ||
        !ArePawnsFitForOneColourPlay(child, colour))
        return false;
    const int knights = child.m_aPieceCounts[PC_WN];
    for (int j = 0; j < knights && j < 2; ++j)
        if (SquareColour(child.m_aWhiteKnightSquares[j]) != colour) return false;
    return knights == 0 || AreWhiteKnightsSoleGuardsNearBlackKing(child);
}

// Queen against rook at the first black ply: White's key put its only
// figure, a queen, three squares diagonally from the black king, pinning
// Black's only figure, a rook, on the square next to the king (the square
// beyond it empty). When the queen keeps a safe move even after a black
// pass, its square is recorded for the zugzwang-triangle search.
void NoteQueenAgainstRook(TChessboard& board) {
    TSearchContext& ctx = Context(board);
    const uint8_t bk = board.BlackKingSquare();
    if (KingDistance(bk, board.WhiteKingSquare()) != 2 || board.m_chBlackChecker >= 0) return;
    if ((board.m_nHeuristics & SH_USEBLOCKBLACKPAWNSLEVEL) || static_cast<int8_t>(ctx.m_byTriangleQueenSquare) >= 0)
        return;
    const uint8_t q = board.m_LastMove.m_byTo;
    if (q > 63 || board.m_aBoard[q] != WHITE_QUEEN) return;
    const int df = FileOf(q) - FileOf(bk), dr = RankOf(q) - RankOf(bk);
    if ((df != 3 && df != -3) || (dr != 3 && dr != -3)) return;
    const uint8_t* pc = board.m_aPieceCounts;
    if (pc[PC_WQ] != 1 || pc[PC_WR] + pc[PC_WB] + pc[PC_WN] != 0) return;
    if (pc[PC_BR] != 1 || pc[PC_BQ] + pc[PC_BB] + pc[PC_BN] != 0) return;
    const int sf = df / 3, sr = dr / 3;
    const uint8_t next = SquareOf(FileOf(bk) + sf, RankOf(bk) + sr);
    const uint8_t beyond = SquareOf(FileOf(bk) + 2 * sf, RankOf(bk) + 2 * sr);
    if (board.m_aBoard[next] != BLACK_ROOK || board.m_aBoard[beyond] != NO_PIECE) return;
    uint8_t capturer = NO_SQUARE;
    if (board.FindBlackNonKingPieceCapturingOnSquare(FileOf(q), RankOf(q), &capturer)) return;
    // Black passes: the copy in the next slot, one half-move less.
    TChessboard* pass = MakeBlackPassOnCopy(board);
    if (pass == nullptr) return;
    if (HasSafeNonRepeatingMoveOfWhitePiece(*pass, q)) ctx.m_byTriangleQueenSquare = q;
}

// One-colour play: with one bishop each on squares of opposite colours, no
// rooks or queens and no black knight, and every white man bound to the
// white bishop's colour, the black bishop can never take part; the child is
// searched without it, Black being allowed to pass.
void EnterOneColourPlay(TChessboard& child) {
    if (!(child.m_nHeuristics & SH_ONECOLORPLAYPOSSIBLE) || !child.m_bPieceSquaresTracked) return;
    if (child.m_byOneColorPlay & 3) return;
    const TSearchContext& ctx = Context(child);
    const bool fromCurrent =
        child.m_pProblem != nullptr && SolvingFromCurrentPositionOf(child);
    if (&child == ctx.m_pLineRootBoard && !fromCurrent) return;
    if (child.m_shPliesLeft <= 12 || child.m_chWhiteChecker >= 0) return;
    const uint8_t* pc = child.m_aPieceCounts;
    if (pc[PC_BN] + pc[PC_BR] + pc[PC_BQ] + pc[PC_WR] + pc[PC_WQ] != 0) return;
    if (pc[PC_WB] != 1 || pc[PC_BB] != 1) return;
    uint8_t blackBishop = NO_SQUARE;
    for (uint8_t sq = 0; sq < 64 && blackBishop == NO_SQUARE; ++sq)
        if (child.m_aBoard[sq] == BLACK_BISHOP) blackBishop = sq;
    const uint8_t colour = SquareColour(child.m_aWhiteBishopSquares[0]);
    if (blackBishop == NO_SQUARE || SquareColour(blackBishop) == colour) return;
    if (child.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)
        for (uint8_t listed : child.m_aDLFUBoardSquares)
            if (listed == blackBishop) return;
    if (pc[PC_BP] != 0) {
        TMove moves[32];
        if (child.GenerateBlackBishopMoves(blackBishop, moves) < 5) return;
    }
    if (SquareColour(child.WhiteKingSquare()) != colour) return;
    if (!OneColourPlayConditionsHold(child, blackBishop, colour)) return;
    child.m_byOneColorPlay = static_cast<uint8_t>((child.m_byOneColorPlay & ~3u) | (colour == 0 ? 2u : 1u));
    child.m_nHeurParams = ComputeHeurParams(child);
    child.m_aBoard[blackBishop] = NO_PIECE;
    --child.m_aPieceCounts[PC_BB];
}

// The quicker-mate depth of a reply in pass 2 and later: the problem's
// setting when it is above 3 or negative; nothing close to the leaves; the
// setting again while the line is short or the black king is loose; else a
// depth from how many white pieces bear on the king's zone beyond its
// flights (13 when a mate in two or a mate threat is at hand).
int LaterPassQuickerMateDepth(TChessboard& child) {
    const int setting = child.m_pProblem ? LookForQuickerMateDepthOf(child) : 0;
    if (setting > 3 || setting < 0) return setting;
    const int r = child.m_shPliesLeft;
    if (r <= 13) return 0;
    const int flights = CountBlackKingFlightSquaresAround(child, child.m_byBlackKingFile, child.m_byBlackKingRank);
    if (r < 21 || flights > 1) return setting;
    const int reaching = ListWhitePiecesReachingBlackKingZone(child, nullptr);
    if (reaching < flights + 5) return setting;
    if (HasWhiteMateInTwoOrThreat(child)) return 13;
    return std::min(2 * (reaching - flights) - 3, 13);
}


// The quicker-mate step on a reply's position: the driver and its capped
// members at level 0, the loop members at levels 1 and 2.
template <uint8_t Level>
bool QuickerMateOnChild(TChessboard& child, uint8_t pass) {
    if (pass < 2) return Level == 0 ? LookForQuickerMate(child) : LookForQuickerMateInLoopAuto(child);
    const int u = LaterPassQuickerMateDepth(child);
    if (u == -1) return Level == 0 ? LookForQuickerMate(child) : LookForQuickerMateInLoopAuto(child);
    if (u < 1 || u > 18) return false;
    const int cap = (u & 1) ? u : u - 1;
    if constexpr (Level == 0) return LookForQuickerMateCapped(child, cap);
    switch (cap) {
    case 1: return LookForQuickerMateInLoop1(child);
    case 3: return LookForQuickerMateInLoop3(child);
    case 5: return LookForQuickerMateInLoop5(child);
    case 7: return LookForQuickerMateInLoop7(child);
    case 9: return LookForQuickerMateInLoop9(child);
    case 11: return LookForQuickerMateInLoop11(child);
    case 13: return LookForQuickerMateInLoop13(child);
    case 15: return LookForQuickerMateInLoop15(child);
    default: return LookForQuickerMateInLoop17(child);
    }
}

// The quicker-mate answer of a reply's position, unless the reply keeps
// the zugzwang triangles or the global register answers it.
template <uint8_t Level>
bool QuickerMateOnReply(TChessboard& child, uint8_t pass) {
    if (child.m_nHeuristics & SH_ZUGZWANGTRIANGLES) return false;
    const bool registerAtHand = (child.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) &&
                                child.HasNoCastlingOrEnPassantRights() && HasGlobalRegisterForSearch(child);
    return !registerAtHand && QuickerMateOnChild<Level>(child, pass);
}

// The level-1 loop at the start of the best-defence analysis: the root-move
// list of the call, handed to the problem on every exit.
struct TDefenceRecords {
    const TChessboard& board;
    TRootMoveList list;
    explicit TDefenceRecords(const TChessboard& b) : board(b) { list.m_pProblem = b.m_pProblem; }
    ~TDefenceRecords() { StoreRootMoveResults(board, list); }
    TDefenceRecords(const TDefenceRecords&) = delete;
    TDefenceRecords& operator=(const TDefenceRecords&) = delete;
};

void DropEntries(TRootMoveList& list) {
    list.m_vEntries.clear();
    list.m_bDropped = true;
}

// A refutation of the level-1 loop goes to the problem: the reply is
// excluded from later analysis and shown to the user.
void ReportRefutation(TChessboard& board, const TMove& reply) {
    SetRootMoveExclusion(board, reply, 0);
    const TSolutionReporting report = ProblemSolutionReporting(board);
    if (report.m_pfnSolutionFound == nullptr) return;
    const uint8_t piece = board.m_aBoard[reply.m_byFrom & 63];
    const bool capture = board.m_aBoard[reply.m_byTo & 63] != NO_PIECE && !reply.IsPass();
    char text[8] = {};
    reply.Format(text, piece, capture);
    static const std::wstring kNoDescription;
    report.m_pfnSolutionFound(reply.AsUInt32(), text, report.m_nId,
                              report.m_pDescription ? *report.m_pDescription : kNoDescription);
}

// How a reply's position was settled before (or by) the search.
enum class ChildOutcome { RegisterAnswer, MatedByRegister, MatedByQuickerMate, Searched };

template <uint8_t Level, bool Log>
int8_t FindMateBlackT(TChessboard& board) {
    // The white node of the replies: the level-0 node below level 0, the
    // level-2 node below levels 1 and 2.
    using ReplyFamily = TNodeFamily<(Level == 0 ? 0 : 2), Log>;
    TSearchContext& ctx = Context(board);
    TChessProblem* problem = board.m_pProblem;
    TSolveRun* const solveRun = RunOf(board);
    const int16_t worker = ctx.m_shWorkerId;
    const int r = board.m_shPliesLeft;
    if (OutsideSlotArrays(r)) return NODE_DOUBTFUL;

    // 1. Parked by the scheduler: wait until it lets this search run again
    // (or gives it up; both change the byte).
    for (uint8_t pause = LoadPause(ctx); pause != 0; pause = LoadPause(ctx)) {
        if (pause > 1 || IsStopFor(solveRun, worker)) return NODE_NO_MATE;
        ctx.m_byPause.WaitWhile(pause);
    }
    // 2. No half-move left: mate or not.
    if (r == 0) return board.m_chBlackChecker >= 0 && !board.CanBlackEscapeCheck() ? NODE_MATE : NODE_NO_MATE;

    // The best-defence analysis: records of the level-1 loop, and its start
    // position, where every reply is examined.
    std::unique_ptr<TDefenceRecords> records;
    const bool defenceRoot = Level == 1 && r == ctx.m_shRootMovePlies;
    if constexpr (Level == 1) {
        records = std::make_unique<TDefenceRecords>(board);
        records->list.m_bDefenceRoot = defenceRoot;
    }
    bool refutationFound = false, doubtfulSeen = false, repetitionSeen = false;

    // 3. Full mode orders all replies; incremental mode (little depth, free
    // king) tries one black piece at a time so that an escape ends it early.
    const bool inCheck = board.m_chBlackChecker >= 0;
    // The flights are counted with the king lifted off its square.
    const bool fullMode =
        !(r < 4 || (r == 4 && board.m_nHeuristics == 0 &&
                    CountBlackKingFlightSquaresAround(board, board.m_byBlackKingFile, board.m_byBlackKingRank) >= 4));

    TMove replies[NODE_MOVE_LIST_SIZE];
    uint8_t count = 0;
    unsigned cursor = 0;
    bool more = false;
    auto nextBatch = [&]() -> bool {
        // One black piece's moves from the cursor on; false when none is left.
        // The black men come from a mask of the squares, not a walk of all 64.
        if (cursor >= 64) return false;
        for (uint64_t men = board_masks::MenOfColour(board, COLOUR_BLACK) & (~uint64_t(0) << cursor); men != 0;
             men &= men - 1) {
            const unsigned square = unsigned(__builtin_ctzll(men));
            const uint8_t n = board.GenerateBlackPieceMoves(static_cast<uint8_t>(square), replies);
            if (n > 0) {
                count = n;
                cursor = square + 1;
                return true;
            }
        }
        cursor = 64;
        return false;
    };

    if (fullMode) {
        count = GenerateBlackReplies(board, replies, false);
        const int k = OrderReplies<Level, Log>(board, count, replies);
        if (k < 0) {
            if (IsRunStateFor(solveRun, worker) && RunStateOf(solveRun) == RUNSTATE_SKIP) {
                const TChessboard* shortBoard = ctx.m_pShortMateStartBoard;
                if (shortBoard != nullptr && shortBoard->m_shPliesLeft < ReorderRequestOf(solveRun).m_shReorderLevel)
                    return NODE_NO_MATE;
            }
            ctx.m_aPlyMoveCount[r] = 0;
            if (k <= -3) {
                if (r < ctx.m_aSlotDepth[r]) {
                    RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
                    return static_cast<int8_t>(k);
                }
                return NODE_DOUBTFUL;
            }
            if constexpr (Log) LogResultToMovesLogger(board, k == -2 ? LOG_NO_MATE : LOG_DOUBTFUL);
            return k == -2 ? NODE_NO_MATE : NODE_DOUBTFUL;
        }
        count = static_cast<uint8_t>(k);
        if (r == board.m_shPliesTotal - 1) NoteQueenAgainstRook(board);
    } else if (inCheck) {
        count = board.GenerateBlackCheckEvasions(replies);
    } else {
        more = nextBatch();
        if (!more) count = 0;
    }

    bool legal = false;
    for (;;) {
        if ((board.m_byOneColorPlay & 3) && !inCheck && !more) replies[count++] = BlackPassMove(board);
        ctx.m_aPlyMoveCount[r] = count;
        ctx.m_apPlyMoves[r] = replies;
        for (uint8_t i = 0; i < count; ++i) {
            // a. Run state.
            if (IsRunStateFor(solveRun, worker)) {
                const PollResult p = PollRunState(board, replies, count, i, true, false);
                if (p == PollResult::Return0 || p == PollResult::Return1) return NODE_NO_MATE;
            }
            TMove reply = replies[i];
            // b. At the start of the best-defence analysis a reply excluded
            // before is passed over unless it is due for one more analysis.
            if (defenceRoot && IsExcludedRootMove(board, reply) && !TakeRootMoveForReanalysis(board, reply)) {
                refutationFound = true;
                continue;
            }
            // c. Play the reply.
            TChessboard* child = PrepareChild(board);
            if (child == nullptr) return NODE_NO_MATE;
            const uint8_t made = MakeBlackMove(*child, reply, fullMode && !reply.IsPass());
            if (made == MOVE_REFUSED) continue;
            legal = true;
            ctx.m_aPlyMoveIndex[r] = i;
            ctx.m_aPlyMoveIndex2[r] = i;
            if constexpr (Log) LogMoveToMovesLogger(*child, &reply, made != MOVE_MADE_BLACK_ESCAPES);
            std::unique_ptr<TMoveTiming> timing;
            if constexpr (Level == 1) timing = OpenMoveTiming(reply, solveRun, &records->list);
            // d. A heuristic rules the reply an escape.
            if (made != MOVE_MADE) {
                if constexpr (Level == 1) {
                    // Examined all the same at the start of the analysis.
                    SetRootMoveExclusion(board, reply, 0);
                    refutationFound = true;
                    DropEntries(records->list);
                    timing->m_bDone = true;
                    if (!defenceRoot) return NODE_NO_MATE;
                } else {
                    return NODE_NO_MATE;
                }
            }

            // e. The child: its heuristics first.
            if ((board.m_nHeuristics & SH_ZUGZWANGTRIANGLES) && !MatchesQueenRookPattern(*child)) {
                child->m_nHeuristics &= ~uint32_t(SH_ZUGZWANGTRIANGLES);
                child->m_nHeurParams = ComputeHeurParams(*child);
            }
            if (board.m_byPass < 2) EnterOneColourPlay(*child);

            // Then the cheap answers: the temporary register, the global
            // register, the quicker mate (levels 1 and 2: none near the leaves).
            ChildOutcome outcome = ChildOutcome::Searched;
            int8_t answer = 0;
            const bool cheapAnswers = Level == 0 || r > 2;
            const bool costMode = problem && PositionCostModeOf(board);
            if (cheapAnswers && r > 2 && MayLookUpTemporaryRegister(*child) && CanUseSquaresAsKey(*child)) {
                const uint8_t found = TemporaryRegisterFind(*child, child->m_shPliesLeft, child->m_shPliesLeft);
                const bool counts = found == REG_NO_MATE || found == REG_MATE ||
                                    (found == REG_DOUBTFUL && board.m_byPass < 2);
                if (counts && found != REG_MATE) {
                    outcome = ChildOutcome::RegisterAnswer;
                    answer = static_cast<int8_t>(found);
                } else if (counts) {
                    outcome = ChildOutcome::MatedByRegister;
                    const uint32_t mask = child->m_nHeuristics, params = child->m_nHeurParams;
                    if constexpr (Level == 1) {
                        if (costMode) {
                            // A short stored mate makes the reply a quick one.
                            const int c = child->m_shPliesLeft;
                            int m = static_cast<int8_t>(TemporaryRegisterFind(*child, uint16_t(c), uint16_t(c)));
                            if (m >= 1 && c != 1) {
                                TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(*child);
                                const int shortest = reg ? reg->FindShortestMate(uint16_t(c - 2), *child, mask, params) : 0;
                                m = shortest >= 1 ? shortest : c;
                            }
                            if (m <= ((board.m_shSearchFlags & 0x20) ? 13 : 11))
                                timing->m_bQuick = true;
                            else if (!(mask & SH_ZUGZWANGTRIANGLES) && (child->m_byOneColorPlay & 3) == 0 &&
                                     LookForQuickerMateInLoopAuto(*child))
                                outcome = ChildOutcome::Searched;
                        }
                    }
                    // While position costs are measured, a stored mate counts
                    // only when its cost is known.
                    if (outcome == ChildOutcome::MatedByRegister && costMode && ctx.m_byQuickerMateNesting == 0 &&
                        !(Level == 0 ? AddStoredPositionCost(*child, mask, params)
                                     : AddStoredPositionCostB(*child, mask, params)))
                        outcome = ChildOutcome::Searched;
                }
            }
            if (outcome == ChildOutcome::Searched && cheapAnswers && QuickerMateOnReply<Level>(*child, board.m_byPass))
                outcome = ChildOutcome::MatedByQuickerMate;
            if (outcome == ChildOutcome::RegisterAnswer) {
                if constexpr (Log) {
                    ctx.m_nDoubtfulReason = answer == NODE_NO_MATE ? 0 : -1;
                    LogResultToMovesLogger(*child, static_cast<uint8_t>(answer));
                }
                if constexpr (Level == 1) RecordMoveTiming(std::move(timing));
                return answer;
            }
            if (outcome == ChildOutcome::MatedByRegister) {
                if constexpr (Log) LogMessageToMovesLogger(*child, "Mate found (pos.in temp.reg.)");
                if constexpr (Level == 1) RecordMoveTiming(std::move(timing));
                continue;
            }
            if (outcome == ChildOutcome::MatedByQuickerMate) {
                if constexpr (Log)
                    if (ctx.m_bQuickerMateByRegister)
                        LogMessageToMovesLogger(*child,
                                                "QuickerMate with AdditionalMoves found (with glob.reg./Nalimov lookup)");
                if constexpr (Level == 1) timing->m_bQuick = true;
            } else {
                // f. The child search; just after the relaxation dropped
                // SH_DONTLETFIGUREUNBLOCK, the first plies try it once more
                // where the listed figures are still blocked.
                const bool probe = Level == 0;
                int8_t v;
                if (r >= 17 && board.m_shPliesTotal - r <= 6 && ctx.m_bDLFUJustRelaxed &&
                    AreListedBlackFiguresStillBlocked(*child)) {
                    const uint32_t mask = child->m_nHeuristics, params = child->m_nHeurParams;
                    child->m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
                    child->m_nHeurParams = ComputeHeurParams(*child);
                    v = ReplyFamily::White(*child, probe);
                    child->m_nHeuristics = mask;
                    child->m_nHeurParams = params;
                    if (v <= 0) v = ReplyFamily::White(*child, probe);
                } else {
                    v = ReplyFamily::White(*child, probe);
                }
                if constexpr (Log) {
                    const bool line = Level == 1 ? v <= 0 : (v == NODE_NO_MATE || v == NODE_DOUBTFUL || v == NODE_PASSED);
                    if (line) LogResultToMovesLogger(*child, static_cast<uint8_t>(v));
                }
                if constexpr (Level == 1) {
                    if (v <= 0) {
                        // Not trusted while a request for all threads is pending.
                        const bool trusted = !(RunStateOf(solveRun) != RUNSTATE_RUN &&
                                               RunStateThreadOf(solveRun) == RUNSTATE_ALL_THREADS);
                        if (v == NODE_NO_MATE) {
                            if (trusted) {
                                ReportRefutation(board, reply);
                                refutationFound = true;
                                DropEntries(records->list);
                                timing->m_bDone = true;
                            }
                        } else {
                            if (board.m_byPass >= 2 || board.m_nHeuristics == 0) ReportRefutation(board, reply);
                            DropEntries(records->list);
                            timing->m_bDone = true;
                            (v == NODE_REPETITION ? repetitionSeen : doubtfulSeen) = true;
                        }
                        if (!defenceRoot) {
                            RecordMoveTiming(std::move(timing));
                            return v;
                        }
                    }
                } else {
                    if (v == NODE_NO_MATE) return NODE_NO_MATE;
                    if (v == NODE_DOUBTFUL || v == NODE_PASSED) return v;
                    if (v <= NODE_REPETITION) {
                        if (r >= ctx.m_aSlotDepth[r]) return board.m_byPass < 2 ? NODE_DOUBTFUL : NODE_NO_MATE;
                        ctx.m_aSlotDepth[r + 1] = ctx.m_aSlotDepth[r];
                        return v;
                    }
                }
            }
            // g. A promotion refuted by taking the new piece: the other
            // promotions of the same pawn move were stored with that mate.
            if (reply.PromotionKind() != 0 && ctx.m_bPromotedPieceCaptured) {
                ctx.m_bPromotedPieceCaptured = false;
                uint8_t j = static_cast<uint8_t>(i + 1);
                while (j < count && replies[j].m_byFrom == reply.m_byFrom && replies[j].m_byTo == reply.m_byTo) ++j;
                // Levels 1 and 2 search them when nothing else follows them.
                if (Level == 0 || j < count) {
                    i = static_cast<uint8_t>(j - 1);
                    uint8_t w = j;
                    for (uint8_t q = j; q < count; ++q) {
                        if (replies[q].m_byFrom == reply.m_byFrom && replies[q].m_byTo == reply.m_byTo &&
                            replies[q].PromotionKind() != 0)
                            continue;
                        replies[w++] = replies[q];
                    }
                    count = w;
                    if constexpr (Level == 0) ctx.m_aPlyMoveCount[r] = count;
                }
            }
            if constexpr (Level == 1) RecordMoveTiming(std::move(timing));
            // h. The run state again, without reordering.
            if (IsRunStateFor(solveRun, worker)) {
                uint8_t dummy = i;
                const PollResult p = PollRunState(board, replies, count, dummy, false, false);
                if (p == PollResult::Return0 || p == PollResult::Return1) return NODE_NO_MATE;
            }
        }
        if (!more) break;
        more = nextBatch();
        if (!more) {
            // After the last piece only the pass of one-colour play is left.
            if (!(board.m_byOneColorPlay & 3) || inCheck) break;
            count = 0;
        }
    }
    if (defenceRoot) {
        if (refutationFound) return NODE_NO_MATE;
        if (doubtfulSeen) return NODE_DOUBTFUL;
        if (repetitionSeen) return NODE_REPETITION;
    }
    return (legal || inCheck) ? NODE_MATE : NODE_NO_MATE;
}

// The black node run first with the black king kept on the edge
// (SH_KEEPKINGONTHEEDGE strict), then, unless that proved a mate, as it is.
template <uint8_t Level, bool Log>
int8_t DontLetKingMoveFirstT(TChessboard& board) {
    int8_t first;
    {
        const TKingKeptOnEdge kept(board, 0);
        first = TNodeFamily<Level, Log>::Black(board);
    }
    if (first > 0) return first;
    return TNodeFamily<Level, Log>::Black(board);
}

}  // namespace

// ------------------------------------------------------------ members

int8_t FindMateBlackToMove(TChessboard& board) { return FindMateBlackT<0, false>(board); }
bool IsReplyMatedQuickly(TChessboard& child, uint8_t pass) { return QuickerMateOnReply<0>(child, pass); }
int8_t FindMateBlackToMoveLogging(TChessboard& board) { return FindMateBlackT<0, true>(board); }
int8_t FindMateBlackToMoveLevel1(TChessboard& board) { return FindMateBlackT<1, false>(board); }
int8_t FindMateBlackToMoveLevel1Logging(TChessboard& board) { return FindMateBlackT<1, true>(board); }
int8_t FindMateBlackToMoveLevel2(TChessboard& board) { return FindMateBlackT<2, false>(board); }
int8_t FindMateBlackToMoveLevel2Logging(TChessboard& board) { return FindMateBlackT<2, true>(board); }

int8_t FindMateBlackToMoveDontLetKingMoveFirst(TChessboard& board) { return DontLetKingMoveFirstT<0, false>(board); }
int8_t FindMateBlackToMoveDontLetKingMoveFirstLogging(TChessboard& board) {
    return DontLetKingMoveFirstT<0, true>(board);
}
int8_t FindMateBlackToMoveLevel1DontLetKingMoveFirst(TChessboard& board) {
    return DontLetKingMoveFirstT<1, false>(board);
}
int8_t FindMateBlackToMoveLevel1DontLetKingMoveFirstLogging(TChessboard& board) {
    return DontLetKingMoveFirstT<1, true>(board);
}
int8_t FindMateBlackToMoveLevel2DontLetKingMoveFirst(TChessboard& board) {
    return DontLetKingMoveFirstT<2, false>(board);
}
int8_t FindMateBlackToMoveLevel2DontLetKingMoveFirstLogging(TChessboard& board) {
    return DontLetKingMoveFirstT<2, true>(board);
}
