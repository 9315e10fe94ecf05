// The recursive mate search of a solve pass: the white-to-move node and the
// black-to-move node, multithreading level 0, without moves log.
//
// The white node is one template over a small settings struct; FindMate and
// FindMateWithoutRegisterLookup are its two members.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "core/geometry.h"
#include "core/special_heuristic.h"
#include "platform/clock.h"
#include "platform/spin_lock.h"
#include "search/mate_search.h"
#include "search/global_register_link.h"
#include "search/move_lists.h"
#include "search/node_context.h"
#include "search/quicker_mate.h"
#include "search/repetition.h"
#include "search/reply_ordering.h"
#include "search/special_heuristics.h"
#include "search/temporary_register_link.h"
#include "search/scheduler.h"
#include "search/thread_split.h"
#include "search/white_move_analysis.h"

using namespace node_support;

namespace {

struct NodeSettings {
    bool registerLookup;      // global and temporary register lookups
    bool oneColourBishopTrial;
    bool recordMateMove;      // m_LastMateMove of the search context
    uint8_t level;            // multithreading level: the split member; the scheduler at level 0 only
};
constexpr NodeSettings kFindMate{true, true, false, 0};
constexpr NodeSettings kWithoutLookup{false, false, true, 0};
constexpr NodeSettings kGeneralLevel2{false, false, true, 2};
constexpr NodeSettings kGeneralLevel1{false, false, true, 1};

// The split member of a node family.
template <const NodeSettings& S>
int8_t SplitMember(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters, bool extraSplit) {
    if constexpr (S.level == 1) return FindMateMultithreadingLevel1(board, count, moves, bProbeRegisters, extraSplit);
    if constexpr (S.level == 2) return FindMateMultithreadingLevel2(board, count, moves, bProbeRegisters, extraSplit);
    return FindMateMultithreadingLevel(board, count, moves, bProbeRegisters, extraSplit);
}

// Heuristic bits that make the candidate generators of special heuristics run.
constexpr uint32_t kRestrictedGenerators =
    SH_ZUGZWANG | SH_SEASNAKE | SH_KEYWHITEFIGURE | SH_ZUGZWANGTRIANGLES | SH_ONECOLORPLAYPOSSIBLE;
// Heuristics that let shallow analysed nodes use the piece-by-piece list.
constexpr uint32_t kKingConfinement =
    SH_ASSERTBLACKKINGSURROUNDED | SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE;

// ---------------------------------------------------------------- stand-ins
// Predicates of the heuristics the black node asks; until they land each
// gives the answer that keeps the search plain: no heuristic state is
// entered and nothing is taken as proven.

// TODO(TZugzwangTrianglePattern): stand-in until the zugzwang-triangle record
// lands in the search context; the comparison with it is
// TChessboard::MatchesQueenRookPattern. No position keeps the pattern
// meanwhile, so the heuristic is dropped.
bool MatchesQueenRookPattern(const TChessboard&) { return false; }
// TODO(HasSafeNonRepeatingMoveOfWhitePiece): stand-in until the heuristics'
// safety tests land: no queen square is recorded.
bool HasSafeNonRepeatingMoveOfWhitePiece(TChessboard&, uint8_t) { return false; }
// The pawn, bishop-square and knight conditions of one-colour play
// (AreWhiteKnightRoutesBlocked is the knights' open-square guard test,
// AreBlackPawnsOffSquareColour the pawn test of both colours).
bool OneColourPlayConditionsHold(TChessboard& child, uint8_t blackBishop, uint8_t colour) {
    if (!child.IsSquareFitForOneColourPlay(blackBishop) || !child.AreWhiteKnightsSoleGuardsOfOpenKingSquares() ||
        !child.ArePawnsFitForOneColourPlay(colour))
        return false;
    const int knights = child.m_aPieceCounts[PC_WN];
    for (int j = 0; j < knights && j < 2; ++j)
        if (SquareColour(child.m_aWhiteKnightSquares[j]) != colour) return false;
    return knights == 0 || child.AreWhiteKnightsSoleGuardsNearBlackKing();
}
// TODO(TChessProblem::AddStoredPositionCost): stand-in until the position
// costs land: a stored answer does not count while costs are recorded.
bool AddStoredPositionCost(const TChessboard&) { return false; }

void RaiseSlotDepth(TSearchContext& ctx, unsigned index, uint16_t value) {
    if (ctx.m_aSlotDepth[index] < value) ctx.m_aSlotDepth[index] = value;
}

// Result of serving a run-state request inside a move loop.
enum class PollResult { Go, Return0, Return1, StepBack };

// Serves a run state addressed to this thread: a stop ends the node, a skip
// above the node ends it too, a skip at or below reorders the list, a pause
// waits. `allowReorder` false only waits and stops.
// A node whose moves come from a split's shared array (sharedList) serves
// a skip without reordering: the other workers take from the same array.
PollResult PollRunState(TChessboard& board, TMove* list, uint8_t& count, uint8_t& i, bool allowReorder,
                        bool whiteNode, bool sharedList = false) {
    TSearchContext& ctx = Context(board);
    TChessProblem* problem = board.m_pProblem;
    const int16_t worker = ctx.m_shWorkerId;
    const int r = board.m_shPliesLeft;
    while (IsRunStateFor(problem, worker)) {
        const uint8_t state = ProblemRunState(problem);
        if (state >= RUNSTATE_STOP) return PollResult::Return0;
        if (state == RUNSTATE_SKIP) {
            const TReorderRequest req = ProblemReorderRequest(problem);
            if (r < req.m_shReorderLevel) {
                if (whiteNode && req.m_shReorderLevel - r == 1) return PollResult::Return1;
                return PollResult::Return0;
            }
            if (!allowReorder) return PollResult::Go;
            PollResult result = PollResult::Go;
            if (req.m_byReorderMode != 0 && i > 0 && !sharedList) {
                if (req.m_byReorderMode == 1) {
                    std::swap(list[i - 1], list[i]);
                } else {
                    const TMove abandoned = list[i - 1];
                    for (uint8_t j = static_cast<uint8_t>(i - 1); j + 1 < count; ++j) list[j] = list[j + 1];
                    list[count - 1] = abandoned;
                }
                --i;
                ctx.m_aPlyMoveCount[r] = count;
                ctx.m_apPlyMoves[r] = list;
                result = PollResult::StepBack;
            }
            while (!ProblemSetRunState(problem, req.m_byPrevRunState, req.m_shPrevRunStateThread)) {
                if (IsStopFor(problem, worker) || LoadPause(ctx) >= 2) return PollResult::Return0;
                platform::YieldThread();
            }
            if (whiteNode && !sharedList) {
                if (req.m_byReorderCount == 0) {
                    for (uint8_t j = static_cast<uint8_t>(i + 1); j < count; ++j) {
                        if (TMove::IsSameMove(list[j], req.m_nReorderMove)) {
                            i = j;
                            result = PollResult::StepBack;
                            break;
                        }
                    }
                } else if (req.m_byReorderCount > 1) {
                    unsigned target = i + req.m_byReorderCount - 1u;
                    if (target > count - 1u) target = count - 1u;
                    i = static_cast<uint8_t>(target);
                    result = PollResult::StepBack;
                }
            }
            return result;
        }
        // A pause: wait and look again.
        platform::SleepMs(100);
    }
    return PollResult::Go;
}

// Repetition of the position after White's move (child, Black to move):
// the depth e of an equal earlier position of the line, or 0.
uint16_t RepeatedDepth(const TChessboard& child, int searchPlies) {
    // Walk back over reversible half-moves only (no pawn move, no capture).
    const TChessboard* pos = &child;
    int reversible = 0;
    while (pos->m_pParent != nullptr && IsReversibleStep(*pos)) {
        ++reversible;
        pos = pos->m_pParent;
        if (reversible >= 4 && (reversible & 1) == 0) {
            const uint16_t e = pos->m_shPliesLeft;
            if (e > 0 && e <= searchPlies && IsSameForRepetition(*pos, child)) return e;
        }
    }
    return 0;
}

// The board E itself repeats a position 4 half-moves before it.
bool RepeatsFourBack(const TChessboard& e, int searchPlies) {
    const TChessboard* pos = &e;
    for (int k = 0; k < 4; ++k) {
        if (pos->m_pParent == nullptr || !IsReversibleStep(*pos)) return false;
        pos = pos->m_pParent;
    }
    return pos->m_shPliesLeft > 0 && pos->m_shPliesLeft <= searchPlies && IsSameForRepetition(*pos, e);
}

// The board with `e` half-moves left on the line of `child`.
const TChessboard* LineBoardWithDepth(const TChessboard& child, uint16_t e) {
    for (const TChessboard* p = &child; p != nullptr; p = p->m_pParent)
        if (p->m_shPliesLeft == e) return p;
    return nullptr;
}

// Is the move that led to `child` cut as a repetition? Raises the node's
// depth entry when it is.
bool CutByRepetition(TChessboard& node, const TChessboard& child, bool pass1, bool quickerMateProbe) {
    TSearchContext& ctx = Context(node);
    const int r = node.m_shPliesLeft;
    const uint16_t e = RepeatedDepth(child, SearchPlies(node));
    if (e == 0) return false;
    bool cut;
    if (pass1) {
        cut = true;
    } else if (r <= 13) {
        cut = false;
    } else if (r > 15 || (e - child.m_shPliesLeft <= 4 && !quickerMateProbe)) {
        cut = true;
    } else {
        const TChessboard* E = LineBoardWithDepth(child, e);
        cut = E != nullptr && RepeatsFourBack(*E, SearchPlies(node));
    }
    if (cut) RaiseSlotDepth(ctx, r + 1, e);
    return cut;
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
    TChessboard* pass = PrepareChild(board);
    if (pass == nullptr) return;
    pass->m_LastMove = BlackPassMove(board);
    --pass->m_shPliesLeft;
    ctx.m_aSlotDepth[pass->m_shPliesLeft + 1] = 0;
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
        child.m_pProblem != nullptr && ProblemSearchSettings(child.m_pProblem).m_bSolvingFromCurrentPosition;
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
    const int setting = child.m_pProblem ? ProblemSearchSettings(child.m_pProblem).m_shLookForQuickerMateDepth : 0;
    if (setting > 3 || setting < 0) return setting;
    const int r = child.m_shPliesLeft;
    if (r <= 13) return 0;
    const int flights = child.CountBlackKingFlightSquaresAround(child.m_byBlackKingFile, child.m_byBlackKingRank);
    if (r < 21 || flights > 1) return setting;
    const int reaching = child.ListWhitePiecesReachingBlackKingZone(nullptr);
    if (reaching < flights + 5) return setting;
    if (child.HasWhiteMateInTwoOrThreat()) return 13;
    return std::min(2 * (reaching - flights) - 3, 13);
}

// Stores a mate of the node (and, after a promoted piece was taken, for
// the other promotion kinds as well).
void StoreMate(TChessboard& board, const TMove& mate) {
    TSearchContext& ctx = Context(board);
    const int r = board.m_shPliesLeft;
    const int x = ctx.m_bQuickerMateByRegister ? 2 * ctx.m_shQuickerMateExtraMoves : 0;
    const TMove& last = board.m_LastMove;
    if (last.PromotionKind() != 0) {
        ctx.m_bPromotedPieceCaptured = mate.m_byTo == last.m_byTo;
        if (ctx.m_bPromotedPieceCaptured && MayStore(board)) {
            const uint8_t saved = board.m_aBoard[last.m_byTo];
            for (uint8_t kind : {KIND_BISHOP, KIND_ROOK, KIND_QUEEN, KIND_KNIGHT}) {
                if (kind == last.PromotionKind()) continue;
                board.m_aBoard[last.m_byTo] = static_cast<uint8_t>(COLOUR_BLACK | kind);
                TemporaryRegisterInsert(board, static_cast<uint16_t>(r + x), true);
            }
            board.m_aBoard[last.m_byTo] = saved;
        }
    }
    if (MayStore(board)) TemporaryRegisterInsert(board, static_cast<uint16_t>(r + x), true);
}

// The per-slot arrays of the context end at slot PLY_STACK_SLOTS - 1; a node
// owns slot r + 1. Only a root board of 599 half-moves can lie past them:
// such a node records nothing and answers doubtful (never a stored no-mate).
bool OutsideSlotArrays(int r) { return r + 1 >= PLY_STACK_SLOTS; }

template <const NodeSettings& S>
int8_t FindMateT(TChessboard& board, bool bProbeRegisters) {
    TSearchContext& ctx = Context(board);
    TChessProblem* problem = board.m_pProblem;
    const int16_t worker = ctx.m_shWorkerId;
    const int r = board.m_shPliesLeft;
    if (OutsideSlotArrays(r)) return NODE_DOUBTFUL;
    const int played = board.m_shPliesTotal - r;
    // Read on entry: only a node that generated its own full list may store
    // a no-mate for the whole position (a split worker's entry node sees a
    // share of the moves).
    const uint8_t handOver = ctx.m_byHandOverState;
    ctx.m_byHandOverState = 0;
    const bool quickerProbe = ctx.m_byQuickerMateNesting != 0;
    const int extra = ctx.m_shQuickerMateExtraMoves;

    // 1. Global register of precalculated mates.
    if constexpr (S.registerLookup) {
        if ((board.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) &&
            !(problem && ProblemSearchSettings(problem).m_bPositionCostMode)) {
            const uint16_t v = GlobalRegisterMateDepth(board);
            if (v == 0) return NODE_NO_MATE;
            if (v != 0xFFFF) {
                if (v <= r) return NODE_MATE;
                if (quickerProbe && extra != 0 && v <= r + 2 * extra) {
                    ctx.m_bQuickerMateByRegister = true;
                    return NODE_MATE;
                }
                return NODE_NO_MATE;
            }
        }
    }

    // 2. Temporary register.
    if constexpr (S.registerLookup) {
        if (bProbeRegisters && MayLookUpTemporaryRegister(board) && CanUseSquaresAsKey(board)) {
            const uint16_t maxPlies = static_cast<uint16_t>(quickerProbe && extra ? r + 2 * extra : r);
            const uint8_t answer = TemporaryRegisterFind(board, static_cast<uint16_t>(r), maxPlies);
            bool counts = answer == REG_NO_MATE || answer == REG_MATE || answer == REG_LONGER_MATE ||
                          (answer == REG_DOUBTFUL && board.m_byPass < 2);
            // With position costs recorded, an answer counts only when its
            // cost is known.
            if (counts && problem && ProblemSearchSettings(problem).m_bPositionCostMode && !quickerProbe)
                counts = AddStoredPositionCost(board);
            if (counts) {
                if (answer == REG_LONGER_MATE) {
                    ctx.m_bQuickerMateByRegister = true;
                    return NODE_MATE;
                }
                return static_cast<int8_t>(answer);
            }
        }
    }

    // 3. Leaves.
    if (r <= 3) CountPosition(board);
    if (r == 1) {
        // TODO(IsMateInOneSweepingRook): the register-free member uses the
        // sweeping-rook test; the plain test answers the same question.
        return IsMateInOne(board) ? NODE_MATE : NODE_NO_MATE;
    }

    // 4. DontLetKingMove first.
    // TODO(FindMateWithDontLetKingMove, IsBlackKingOnEdgeWithoutFlight):
    // stand-in answers no mate until the wrappers land; the full search
    // follows, which answers the same question.

    // 5. Progress and the key-move stop.
    if (r % 16 == 9 && (r == 9 || played >= 9)) {
        // TODO(g_pfnProgressTextCallback): the progress report joins the node
        // once the solve run's callback can be reached without linking the run.
        ctx.m_llLastProgressTick = platform::GetTickCount64();
        if (problem && ProblemIsKeyMoveToStop(problem, ctx.m_LineKeyMove)) {
            while (!ProblemRequestRunState(problem, RUNSTATE_STOP, worker)) {
                if (IsStopFor(problem, worker) || LoadPause(ctx) >= 2) return NODE_NO_MATE;
                platform::YieldThread();
            }
            ctx.m_bClearStopWhenDone = true;
        }
    }

    // 6. One-colour play with knights.
    if constexpr (S.oneColourBishopTrial) {
        // TODO(FindMateWithBlackBishopPlaced): stand-in answers no mate (the
        // search goes on), until the one-colour play lands.
    }

    // 7. Candidate list.
    TMove moves[NODE_MOVE_LIST_SIZE];
    uint8_t count = 0, start = 0, cursor = 0;
    bool generate = false;
    int doubtful = 0, repetitions = 0;
    uint8_t markedCount = 0;  // candidates the move analysis marked
    const uint8_t* pc = board.m_aPieceCounts;
    const uint32_t mask = board.m_nHeuristics;

    // A split worker's entry node takes its moves from the split's array,
    // one index at a time.
    TSplitMoveArray* const shared = handOver == 3 ? ctx.m_pSplitMoveArray : nullptr;
    if (handOver == 3) {
        if (shared == nullptr) return NODE_NO_MATE;
        count = shared->m_byCount;
        std::copy(shared->m_aMoves, shared->m_aMoves + count, moves);
        start = shared->TakeNextMoveIndex();
    } else if (handOver == 1 || handOver == 2) {
        count = ctx.m_byResumeMoveCount;
        for (uint8_t i = 0; i < count; ++i) moves[i] = ctx.m_pResumeMoves[i];
    } else {
        // TODO(GenerateSeaSnakeCandidates, CollectIndicatedMoves, FindKeyWhiteFigureLine):
        // for the other kRestrictedGenerators the general list stands in for
        // the heuristics' own lists; it holds every move, so it is complete.
        (void)kRestrictedGenerators;
        // In one-colour play the position is not the game's (a black bishop
        // is off the board, Black may pass): no answer found here proves a
        // no-mate of the real position.
        if (board.m_byOneColorPlay & 3) doubtful = 1;
        // The zugzwang triangle: only its queen moves, an incomplete list.
        const bool triangle = (mask & SH_ZUGZWANGTRIANGLES) != 0;
        if (triangle) {
            count = board.GetZugzwangTriangleMoves(moves);
            if (count > 0)
                doubtful = 1;
            else
                count = GenerateAllWhiteMoves(board, moves);
        }
        const bool light =
            r == 9 || r == 10 ||
            ((r == 11 || r == 12) && !(board.m_shSearchFlags & 0x20) && pc[PC_WQ] + pc[PC_WR] + pc[PC_BB] < 4) ||
            (r == 13 && (board.m_shSearchFlags & 0x2)) || (r == 7 && pc[PC_WQ] >= 3);
        bool quick = board.m_byPass == 2 && r <= 15;
        const int figures = pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN] +
                            (KingDistance(board.WhiteKingSquare(), board.BlackKingSquare()) <= 3 ? 1 : 0);
        bool incremental = r <= 8 && !(r == 7 && pc[PC_WQ] >= 3);
        if (!incremental && light && (mask & kKingConfinement)) {
            if (r >= 9 && figures >= 4)
                quick = true;
            else
                incremental = true;
        }
        if (!triangle && incremental) {
            generate = GenerateNextWhitePieceMoves(board, moves, count, cursor);
        } else if (!triangle) {
            count = GenerateAllWhiteMoves(board, moves);
            if (!(mask & SH_USEBLOCKBLACKPAWNSLEVEL)) {
                if (quick) {
                    count = board.AssignMoveSortKeys(count, moves);
                } else {
                    bool mateFound = false, retry = false;
                    count = AnalyseWhiteMoves(board, count, moves, &mateFound, &markedCount, light, &retry);
                    if (mateFound) return NODE_MATE;
                }
            }
            if (!light && ctx.m_bZugzwangTrianglePatternSet && MatchesQueenRookPattern(board))
                board.MoveZugzwangTriangleMovesToFront(count, moves);
        }
    }

    // A child's answer (move-loop step 7): kGoOn, or the node's own answer.
    constexpr int kGoOn = 1000;
    auto onChildAnswer = [&](int c, const TMove& move) -> int {
        if (c == NODE_NO_MATE || c == NODE_PASSED) return kGoOn;
        if (c == NODE_DOUBTFUL) {
            ++doubtful;
            return kGoOn;
        }
        if (c == NODE_REPETITION && IsStopFor(problem, worker)) {
            ctx.m_aSlotDepth[r + 1] = board.m_shPliesTotal;
            return NODE_REPETITION;
        }
        if (c <= NODE_REPETITION) {
            RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
            ++repetitions;
            return kGoOn;
        }
        StoreMate(board, move);
        if constexpr (S.recordMateMove) ctx.m_LastMateMove = move;
        return NODE_MATE;
    };

    // The scheduler of this node (level 0 only), registered in the context
    // under r while the node runs.
    std::unique_ptr<TScheduler> scheduler;
    struct TSchedulerRegistration {
        TSearchContext& ctx;
        uint16_t r;
        std::unique_ptr<TScheduler>& scheduler;
        void Drop() {
            if (!scheduler) return;
            {
                std::lock_guard<platform::CriticalSection> guard(ctx.Lock());
                ctx.m_mapSchedulers.erase(r);
            }
            scheduler.reset();  // abandons the slots still busy and joins their threads
        }
        ~TSchedulerRegistration() { Drop(); }
    } registration{ctx, static_cast<uint16_t>(r), scheduler};
    // Collects scheduler slots from `slot` on: after a quantum the time goes
    // to a finished slot, or (unless `more`) to the busy slot with the least
    // run time; kGoOn once no slot is to be waited for.
    auto collectSlots = [&](int slot, bool more) -> int {
        while (slot >= 0) {
            const int a = scheduler->WaitForSlot(slot);
            if (a == SLOT_TIME_HANDED_OVER) {
                if (scheduler->IsStopRequested()) return NODE_NO_MATE;
                slot = scheduler->PickNextSlot(more);
                continue;
            }
            if (a < NODE_PASSED) ctx.m_aSlotDepth[r] = YieldWhileBusy(*scheduler, slot);
            const int result = onChildAnswer(a, scheduler->SlotMove(slot));
            if (result != kGoOn) return result;
            slot = scheduler->PickNextSlot(more);
        }
        return kGoOn;
    };

    for (;;) {
        // 8. Thread split.
        if ((r >= 13 || ((r == 11 || r == 12) && (board.m_shSearchFlags & 0x20))) && !quickerProbe &&
            ctx.m_byShortMateNesting == 0 && r != board.m_shPliesTotal && handOver == 0 && count > 1 && !generate &&
            ctx.m_shAdditionalMovesPly == -1 && !(mask & SH_ZUGZWANGTRIANGLES) && ctx.m_byReplyOrderingNesting == 0 &&
            ctx.m_byTrialSearchLevel == 0) {
            const TProblemSearchSettings settings = ProblemSearchSettings(problem);
            const int m = played / 2;
            const int levels = settings.m_byThreadLevels;
            const bool fromCurrent = settings.m_bSolvingFromCurrentPosition;
            // An extra split one level below the multithreading levels
            // (admitted by the split only while a processor is free).
            const bool extra = m == levels && !fromCurrent && settings.m_bExtraSplitAllowed;
            if (!settings.m_bPositionCostMode && (m <= (fromCurrent ? levels : levels - 1) || extra)) {
                const int8_t split = SplitMember<S>(board, count, moves, bProbeRegisters, extra);
                if (split != SPLIT_NOT_SPLIT) {
                    if (split == NODE_REPETITION) RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
                    return split;
                }
            }
        }

        // 9. Scheduler (level 0): the moves of the scheduler levels go to slots.
        if constexpr (S.level == 0) {
            const TProblemSearchSettings settings = ProblemSearchSettings(problem);
            const int sched = settings.m_bySchedulerLevelsInUse;
            const int levels = settings.m_byThreadLevels;
            if (!scheduler && sched > 0 && count > 1 && !generate &&
                (r >= 17 || ((r == 15 || r == 16) && !(board.m_shSearchFlags & 0x2))) && played > 2 * levels - 2 &&
                (played <= 2 * (sched + levels) - 2 || (settings.m_bCustomScheduler && markedCount > 1)) &&
                !quickerProbe && settings.m_bySchedulerBlock == 0 && ctx.m_bySchedulerBlock == 0 &&
                static_cast<int8_t>(ctx.m_byTriangleQueenSquare) < 0 &&
                !((mask & SH_SINGLEQUEENMATE) && board.m_byPass < 2 && !SafeMode(board))) {
                // Wait while this thread is paused.
                for (;;) {
                    const uint8_t pause = LoadPause(ctx);
                    if (pause > 1 || IsStopFor(problem, worker)) return NODE_NO_MATE;
                    const bool forMe = IsRunStateFor(problem, worker);
                    if (forMe && ProblemRunState(problem) == RUNSTATE_SKIP &&
                        r < ProblemReorderRequest(problem).m_shReorderLevel)
                        return NODE_NO_MATE;
                    if (pause == 0 && !(forMe && ProblemRunState(problem) == RUNSTATE_PAUSE)) break;
                    platform::SleepMs(10);
                }
                std::lock_guard<platform::CriticalSection> guard(ctx.Lock());
                if (ctx.m_mapSchedulers.size() < 12) {
                    TScheduler* parent = nullptr;
                    const auto below = ctx.m_mapSchedulers.find(static_cast<uint16_t>(r - 2));
                    if (below != ctx.m_mapSchedulers.end())
                        parent = below->second;
                    else if (r != board.m_shPliesTotal - 2 * levels)
                        parent = ctx.FindScheduler(static_cast<uint16_t>(r));
                    if (played > 2 * (sched + levels) - 2 && markedCount > 1)
                        scheduler = TScheduler::TSchedulerWithLimit(board, parent, markedCount, markedCount);
                    else
                        scheduler = std::make_unique<TScheduler>(board, parent, markedCount);
                    ctx.m_mapSchedulers[static_cast<uint16_t>(r)] = scheduler.get();
                }
            }
        }

        // Move loop; a split worker takes its next index from the split's array.
        ctx.m_aPlyMoveCount[r] = count;
        ctx.m_apPlyMoves[r] = moves;
        for (uint8_t i = start; i < count; i = shared ? shared->TakeNextMoveIndex() : static_cast<uint8_t>(i + 1)) {
            if (IsRunStateFor(problem, worker)) {
                const PollResult p = PollRunState(board, moves, count, i, true, true, shared != nullptr);
                if (p == PollResult::Return0) return NODE_NO_MATE;
                if (p == PollResult::Return1) return NODE_MATE;
            }
            TMove move = moves[i];
            if ((mask & SH_DONTRECEDEBLACKKING) && board.m_byPass < 2 &&
                board.m_aBoard[move.m_byFrom] == WHITE_KING && board.m_aBoard[move.m_byTo] == NO_PIECE &&
                KingDistance(move.m_byTo, board.BlackKingSquare()) >
                    KingDistance(move.m_byFrom, board.BlackKingSquare())) {
                ++doubtful;
                continue;
            }
            TChessboard* child = PrepareChild(board);
            if (child == nullptr) break;
            if (!child->MakeWhiteMove(move)) continue;
            const bool pass1 = board.m_byPass < 2 && !SafeMode(board);
            if (CutByRepetition(board, *child, pass1, quickerProbe)) {
                ++repetitions;
                continue;
            }
            // TODO(move filters of the white node): the pass-1 filters of the
            // special heuristics cut nothing until the heuristics land.
            if ((child->m_nHeuristics & SH_DONTLOSEANYFIGURES) && board.m_pParent != nullptr) {
                const uint8_t taken = board.m_pParent->m_aBoard[board.m_LastMove.m_byTo];
                const uint8_t kind = taken & KIND_MASK;
                if ((taken & COLOUR_WHITE) && kind != KIND_PAWN && kind != KIND_KING) child->m_shBoardFlags |= 0x2000;
            }
            ctx.m_aPlyMoveIndex[r] = i;
            ctx.m_aPlyMoveIndex2[r] = i;

            const bool dontLetKingMoveFirst = r >= 17 && played <= 9 && board.m_byPass <= 1 &&
                                              !((mask & SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict) &&
                                              (child->m_shBoardFlags & BF_EDGE_DISTANCE) == 0 &&
                                              WasBlackKingDrivenToEdge(*child);
            if (scheduler) {
                const int free = scheduler->FindFreeSlot();
                ctx.m_aPlyMoveIndex2[r] = free >= 0 ? static_cast<uint8_t>(free) : i;
                const int started = scheduler->StartMoveInSlot(*child, i, count, dontLetKingMoveFirst);
                if (started != 0) {
                    const TProblemSearchSettings settings = ProblemSearchSettings(problem);
                    const bool blocked = i == 0 && (settings.m_bySchedulerBlock != 0 || ctx.m_bySchedulerBlock != 0);
                    const int result = collectSlots(started - 1, !blocked && i + 1 < count);
                    if (result != kGoOn) return result;
                    if (blocked) registration.Drop();
                    continue;
                }
                if (scheduler->IsStopRequested()) return NODE_NO_MATE;
                if (scheduler->RunsAnySlot() && !shared) {
                    // No slot thread to be had: one running slot is collected
                    // and this move tried again.
                    const int result = collectSlots(scheduler->PickNextSlot(false), true);
                    if (result != kGoOn) return result;
                    i = static_cast<uint8_t>(i - 1);
                    continue;
                }
                // Nothing runs: the move is searched in this thread.
            }
            const int8_t c = dontLetKingMoveFirst ? FindMateBlackToMoveDontLetKingMoveFirst(*child)
                                                  : FindMateBlackToMove(*child);
            const int result = onChildAnswer(c, move);
            if (result != kGoOn) return result;
        }
        if (scheduler) {
            const int result = collectSlots(scheduler->PickNextSlot(false), false);
            if (result != kGoOn) return result;
        }
        // Piece by piece: the next white piece's moves (a false answer hands
        // out nothing more).
        if (!generate) break;
        generate = GenerateNextWhitePieceMoves(board, moves, count, cursor);
        start = 0;
        if (!generate) break;
    }

    // End of the node.
    if (IsSkipOrStopForThread(problem, worker) || LoadPause(ctx) > 1) return NODE_NO_MATE;
    const bool mayStore = handOver <= 1;
    if (board.m_byPass < 2 && !SafeMode(board)) {
        int8_t result = NODE_NO_MATE;
        if (repetitions) {
            ++doubtful;
            RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
            result = NODE_REPETITION;
        } else if (doubtful) {
            result = NODE_DOUBTFUL;
        }
        if (mayStore && MayStore(board)) {
            if (doubtful)
                TemporaryRegisterInsertDoubtful(board, static_cast<uint16_t>(r));
            else
                TemporaryRegisterInsert(board, static_cast<uint16_t>(r), false);
        }
        // TODO(AnalyseWhiteMoves): the retry without SH_DONTLETFIGUREUNBLOCK
        // is never asked for by the stand-in analysis.
        return result;
    }
    const uint16_t d = ctx.m_aSlotDepth[r + 1];
    if (d > r) {
        RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
        return NODE_REPETITION;
    }
    if (d == 0 && doubtful == 0) {
        if (mayStore && MayStore(board)) TemporaryRegisterInsert(board, static_cast<uint16_t>(r), false);
        return NODE_NO_MATE;
    }
    if (mayStore && MayStore(board)) {
        if (mask != 0)
            TemporaryRegisterInsertDoubtful(board, static_cast<uint16_t>(r));
        else if (doubtful == 0)
            TemporaryRegisterInsert(board, static_cast<uint16_t>(r), false);
    }
    return (doubtful || mask) ? NODE_DOUBTFUL : NODE_NO_MATE;
}

}  // namespace

int8_t FindMate(TChessboard& board, bool bProbeRegisters) { return FindMateT<kFindMate>(board, bProbeRegisters); }

int8_t FindMateWithoutRegisterLookup(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kWithoutLookup>(board, bProbeRegisters);
}

// TODO(FindMateBlackToMoveLevel1, FindMateBlackToMoveLevel2): the general
// nodes of levels 1 and 2 search Black's replies with the level-0 black node
// until the black loops of those levels land (same answers).
int8_t FindMateGeneral(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kGeneralLevel2>(board, bProbeRegisters);
}
int8_t FindMateGeneralB(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kGeneralLevel1>(board, bProbeRegisters);
}

// TODO(FindMateLogging, FindMateLevel1, FindMateLevel1Logging, FindMateLevel2,
// FindMateLevel2Logging): stand-ins until the moves log and the nodes of
// multithreading levels 1 and 2 land: the level-0 node answers the same
// question (without log lines, cost records or the level's black loops).
int8_t FindMateLogging(TChessboard& board, bool bProbeRegisters) { return FindMate(board, bProbeRegisters); }
int8_t FindMateLevel1(TChessboard& board, bool bProbeRegisters) { return FindMate(board, bProbeRegisters); }
int8_t FindMateLevel1Logging(TChessboard& board, bool bProbeRegisters) { return FindMate(board, bProbeRegisters); }
int8_t FindMateLevel2(TChessboard& board, bool bProbeRegisters) { return FindMate(board, bProbeRegisters); }
int8_t FindMateLevel2Logging(TChessboard& board, bool bProbeRegisters) { return FindMate(board, bProbeRegisters); }

// ------------------------------------------------------------ black node

int8_t FindMateBlackToMove(TChessboard& board) {
    TSearchContext& ctx = Context(board);
    TChessProblem* problem = board.m_pProblem;
    const int16_t worker = ctx.m_shWorkerId;
    const int r = board.m_shPliesLeft;
    if (OutsideSlotArrays(r)) return NODE_DOUBTFUL;

    // 1. Parked by the scheduler: wait until it lets this search run again
    // (or gives it up; both change the byte).
    for (uint8_t pause = LoadPause(ctx); pause != 0; pause = LoadPause(ctx)) {
        if (pause > 1 || IsStopFor(problem, worker)) return NODE_NO_MATE;
        ctx.m_byPause.WaitWhile(pause);
    }
    // 2. No half-move left: mate or not.
    if (r == 0) return board.m_chBlackChecker >= 0 && !board.CanBlackEscapeCheck() ? NODE_MATE : NODE_NO_MATE;

    // 3. Full mode orders all replies; incremental mode (little depth, free
    // king) tries one black piece at a time so that an escape ends it early.
    const bool inCheck = board.m_chBlackChecker >= 0;
    // The flights are counted with the king lifted off its square.
    const bool fullMode =
        !(r < 4 || (r == 4 && board.m_nHeuristics == 0 &&
                    board.CountBlackKingFlightSquaresAround(board.m_byBlackKingFile, board.m_byBlackKingRank) >= 4));

    TMove replies[NODE_MOVE_LIST_SIZE];
    uint8_t count = 0;
    unsigned cursor = 0;
    bool more = false;
    auto nextBatch = [&]() -> bool {
        // One black piece's moves from the cursor on; false when none is left.
        for (; cursor < 64; ++cursor) {
            if ((board.m_aBoard[cursor] & COLOUR_BLACK) == 0) continue;
            const uint8_t n = board.GenerateBlackPieceMoves(static_cast<uint8_t>(cursor), replies);
            if (n > 0) {
                count = n;
                ++cursor;
                return true;
            }
        }
        return false;
    };

    if (fullMode) {
        count = GenerateBlackReplies(board, replies, false);
        const int k = OrderBlackReplies(board, count, replies);
        if (k < 0) {
            if (IsRunStateFor(problem, worker) && ProblemRunState(problem) == RUNSTATE_SKIP) {
                const TChessboard* shortBoard = ctx.m_pShortMateStartBoard;
                if (shortBoard != nullptr && shortBoard->m_shPliesLeft < ProblemReorderRequest(problem).m_shReorderLevel)
                    return NODE_NO_MATE;
            }
            if (k <= -3) {
                if (r < ctx.m_aSlotDepth[r]) {
                    RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
                    return NODE_REPETITION;
                }
                return NODE_DOUBTFUL;
            }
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
            if (IsRunStateFor(problem, worker)) {
                const PollResult p = PollRunState(board, replies, count, i, true, false);
                if (p == PollResult::Return0 || p == PollResult::Return1) return NODE_NO_MATE;
            }
            // b. Play the reply.
            TChessboard* child = PrepareChild(board);
            if (child == nullptr) return NODE_NO_MATE;
            TMove reply = replies[i];
            const uint8_t made = child->MakeBlackMove(reply, fullMode && !reply.IsPass());
            if (made == MOVE_REFUSED) continue;
            legal = true;
            ctx.m_aPlyMoveIndex[r] = i;
            ctx.m_aPlyMoveIndex2[r] = i;
            if (made != MOVE_MADE) return NODE_NO_MATE;  // a heuristic rules an escape
            // c. The zugzwang-triangle heuristic holds while the pattern does.
            if ((board.m_nHeuristics & SH_ZUGZWANGTRIANGLES) && !MatchesQueenRookPattern(*child)) {
                child->m_nHeuristics &= ~uint32_t(SH_ZUGZWANGTRIANGLES);
                child->m_nHeurParams = ComputeHeurParams(*child);
            }
            // d. One-colour play (pass 1 only).
            if (board.m_byPass < 2) EnterOneColourPlay(*child);

            bool refuted = false;
            // e. Register probe of the child.
            if (r > 2 && MayLookUpTemporaryRegister(*child) && CanUseSquaresAsKey(*child)) {
                const uint8_t answer = TemporaryRegisterFind(*child, child->m_shPliesLeft, child->m_shPliesLeft);
                const bool counts = answer == REG_NO_MATE || answer == REG_MATE ||
                                    (answer == REG_DOUBTFUL && board.m_byPass < 2);
                if (counts && answer != REG_MATE) return static_cast<int8_t>(answer);
                // With position costs recorded (and no quicker-mate probe
                // running) a stored mate refutes only when its cost is known.
                if (counts) {
                    const bool costMode = problem && ProblemSearchSettings(problem).m_bPositionCostMode &&
                                          ctx.m_byQuickerMateNesting == 0;
                    refuted = !costMode || AddStoredPositionCost(*child);
                }
            }
            // f. Quicker mate, unless the global register answers the child.
            bool registerAtHand = false;
            if (!refuted && !(child->m_nHeuristics & SH_ZUGZWANGTRIANGLES) &&
                (child->m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) && child->HasNoCastlingOrEnPassantRights())
                registerAtHand = HasGlobalRegisterForSearch(*child);
            if (!refuted && !registerAtHand && !(child->m_nHeuristics & SH_ZUGZWANGTRIANGLES)) {
                if (board.m_byPass < 2) {
                    refuted = LookForQuickerMate(*child);
                } else {
                    const int u = LaterPassQuickerMateDepth(*child);
                    if (u == -1)
                        refuted = LookForQuickerMate(*child);
                    else if (u >= 1 && u <= 18)
                        refuted = LookForQuickerMateCapped(*child, (u & 1) ? u : u - 1);
                }
            }
            // g. The child search; just after the relaxation dropped
            // SH_DONTLETFIGUREUNBLOCK, the first plies try it once more where
            // the listed figures are still blocked.
            if (!refuted) {
                int8_t c;
                if (r >= 17 && board.m_shPliesTotal - r <= 6 && ctx.m_bDLFUJustRelaxed &&
                    child->AreListedBlackFiguresStillBlocked()) {
                    const uint32_t mask = child->m_nHeuristics, params = child->m_nHeurParams;
                    child->m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
                    child->m_nHeurParams = ComputeHeurParams(*child);
                    c = FindMate(*child, true);
                    child->m_nHeuristics = mask;
                    child->m_nHeurParams = params;
                    if (c <= 0) c = FindMate(*child, true);
                } else {
                    c = FindMate(*child, true);
                }
                if (c == NODE_NO_MATE) return NODE_NO_MATE;
                if (c == NODE_DOUBTFUL || c == NODE_PASSED) return c;
                if (c <= NODE_REPETITION) {
                    if (r >= ctx.m_aSlotDepth[r]) return board.m_byPass < 2 ? NODE_DOUBTFUL : NODE_NO_MATE;
                    ctx.m_aSlotDepth[r + 1] = ctx.m_aSlotDepth[r];
                    return c;
                }
            }
            // h. A promotion refuted by taking the new piece: the other
            // promotions of the same pawn move were stored with that mate.
            if (reply.PromotionKind() != 0 && ctx.m_bPromotedPieceCaptured) {
                ctx.m_bPromotedPieceCaptured = false;
                uint8_t j = static_cast<uint8_t>(i + 1);
                while (j < count && replies[j].m_byFrom == reply.m_byFrom && replies[j].m_byTo == reply.m_byTo) ++j;
                i = static_cast<uint8_t>(j - 1);
                uint8_t w = j;
                for (uint8_t q = j; q < count; ++q) {
                    if (replies[q].m_byFrom == reply.m_byFrom && replies[q].m_byTo == reply.m_byTo &&
                        replies[q].PromotionKind() != 0)
                        continue;
                    replies[w++] = replies[q];
                }
                count = w;
                ctx.m_aPlyMoveCount[r] = count;
            }
            // i. The run state again, without reordering.
            if (IsRunStateFor(problem, worker)) {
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
    return (legal || inCheck) ? NODE_MATE : NODE_NO_MATE;
}

int8_t FindMateBlackToMoveDontLetKingMoveFirst(TChessboard& board) {
    TSearchContext& ctx = Context(board);
    const uint32_t savedMask = board.m_nHeuristics, savedParams = board.m_nHeurParams;
    const bool savedStrict = ctx.m_bKeepKingOnEdgeStrict;
    ++ctx.m_byDontLetKingMoveRuns;
    board.m_nHeuristics |= SH_KEEPKINGONTHEEDGE;
    ctx.m_bKeepKingOnEdgeStrict = true;
    board.m_nHeurParams = ComputeHeurParams(board);
    const int8_t first = FindMateBlackToMove(board);
    --ctx.m_byDontLetKingMoveRuns;
    board.m_nHeuristics = savedMask;
    board.m_nHeurParams = savedParams;
    ctx.m_bKeepKingOnEdgeStrict = savedStrict;
    if (first > 0) return first;
    return FindMateBlackToMove(board);
}

bool WasBlackKingDrivenToEdge(TChessboard& x) {
    const TChessboard* n = x.m_pParent;
    if (n == nullptr || n->m_pParent == nullptr || !Context(x).m_bHeuristicsFallback) return false;
    const TMove& blackMove = n->m_LastMove;
    const uint8_t bk = x.BlackKingSquare();
    if (bk != blackMove.m_byTo) return false;
    const int bf = blackMove.m_byFrom & 7, br = blackMove.m_byFrom >> 3;
    if (bf < 1 || bf > 6 || br < 1 || br > 6) return false;

    const TMove& whiteMove = x.m_LastMove;
    const uint8_t wk = x.WhiteKingSquare();
    if (whiteMove.m_byTo == wk && (wk >> 3) == 0 && x.m_aBoard[wk + 8] == BLACK_PAWN && KingDistance(wk, bk) == 2 &&
        KingDistance(n->WhiteKingSquare(), n->BlackKingSquare()) > 2 &&
        !x.HasBlackKingFlightFromSquare(x.m_byBlackKingFile, x.m_byBlackKingRank))
        return true;

    const uint8_t* pc = x.m_aPieceCounts;
    if (pc[PC_WR] + pc[PC_BR] + pc[PC_WQ] + pc[PC_BQ] > 0) return false;
    const int tf = blackMove.m_byTo & 7, tr = blackMove.m_byTo >> 3;
    if (tf >= 1 && tf <= 6 && tr >= 1 && tr <= 6) return false;
    const bool oneBishop = pc[PC_BB] == 1 && pc[PC_BN] == 0;
    const bool oneColour = pc[PC_BB] == 0 && pc[PC_BN] == 0 && (x.m_nHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
                           (x.m_byOneColorPlay & 3);
    if (!oneBishop && !oneColour) return false;
    if (pc[PC_WB] >= 2 || !x.m_bPieceSquaresTracked) return false;
    if (pc[PC_BB] == 1 && pc[PC_WB] == 1) {
        uint8_t blackBishop = NO_SQUARE;
        for (uint8_t s = 0; s < 64; ++s)
            if (x.m_aBoard[s] == BLACK_BISHOP) blackBishop = s;
        if (blackBishop != NO_SQUARE && SquareColour(blackBishop) == SquareColour(x.m_aWhiteBishopSquares[0]))
            return false;
    }
    return !x.HasBlackKingFlightFromSquare(x.m_byBlackKingFile, x.m_byBlackKingRank);
}
