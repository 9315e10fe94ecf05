// The reply ordering's frame: the entry and exit bookkeeping, the steps for
// each reply, the score byte, the end of a sweep (check penalty, sort,
// second sweep), the drop of refused replies and the verification of the
// kept ones. One body serves every member; the settings are compile-time.
#include "engine/ordering/reply_ordering.h"
#include "engine/heuristics/pruning_test.h"

#include <algorithm>

#include "engine/analysis/analysis_node_predicates.h"
#include "board/detail/rules.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/king_flight.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_searches.h"
#include "engine/heuristics/special_heuristic.h"
#include "stores/global_register/register_cache.h"
#include "engine/run/moves_log.h"
#include "engine/mate/node_context.h"
#include "engine/mate/node_services.h"
#include "engine/run/run_problem_fields.h"
#include "engine/ordering/reply_ordering_probes.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;
using namespace reply_ordering;
using node_support::Context;

namespace {

struct TOrderingMember {
    bool logging;
    // VerifyHeuristics 1: the pruning test of the heuristics and the
    // short-mate probe on checking promotions; else (0 or -1, read from the
    // context) the forced-mate swap of the mask and the surrounded-king probe.
    bool verify;
    bool reporting;  // refuting replies are reported and the ordering goes on
    // The plain searches' cheap form: quick and short mode always, no rule
    // for the listed figures, no check, register or flight probes, no check
    // penalty and no verification of the kept replies.
    bool reduced = false;
};

constexpr TOrderingMember kOrderBlackReplies{false, true, false};
constexpr TOrderingMember kLogging{true, true, false};
constexpr TOrderingMember kNoVerify{false, false, false};
constexpr TOrderingMember kLoggingNoVerify{true, false, false};
constexpr TOrderingMember kReporting{false, true, true};
constexpr TOrderingMember kLoggingReporting{true, true, true};
constexpr TOrderingMember kReduced{false, false, false, true};
constexpr TOrderingMember kReducedB{false, true, false, true};
constexpr TOrderingMember kReducedLogging{true, true, false, true};
static_assert(!(kReducedLogging.reporting || kReducedB.reporting), "no reduced member reports");

constexpr int8_t kDropped = 127;
constexpr uint32_t kNoSecondSearchMask =
    SH_SEASNAKE | SH_USEBLOCKBLACKPAWNSLEVEL | SH_ZUGZWANGTRIANGLES | SH_ONECOLORPLAYPOSSIBLE | SH_SWEEPINGWHITEROOK;

// The forced-mate parameter word of the members without verification.
uint32_t ForcedMateParams(const TSearchContext& ctx) {
    const int level = 8 * (ctx.m_bApplyDLFUDynamically ? ctx.m_chFFMLevel + 8 : ctx.m_chFFMLevel);
    int word = ctx.m_bFFMCustom ? 2 * level - 18 : 2 * (level + ctx.m_chVerifyHeuristics) - 28;
    if (ctx.m_bFFMPreliminary) ++word;
    return uint32_t(word);
}

// Every exit lowers the nesting counter and gives the node back the mask
// and parameter word a forced-mate swap replaced.
class TOrderingScope {
public:
    TOrderingScope(TChessboard& node, bool verify) : m_Node(node), m_Ctx(Context(node)) {
        m_nMask = node.m_nHeuristics;
        m_nParams = node.m_nHeurParams;
        if (m_Ctx.m_byReplyOrderingNesting++ == 0) m_Ctx.m_pReplyOrderingStartBoard = &node;
        if (!verify && (m_nMask & SH_FINDFORCEDMATE)) {
            m_bSwapped = true;
            node.m_nHeuristics = SH_FINDFORCEDMATE;
            node.m_nHeurParams = ForcedMateParams(m_Ctx);
        }
    }
    ~TOrderingScope() {
        --m_Ctx.m_byReplyOrderingNesting;
        if (m_bSwapped && (m_Node.m_nHeuristics & SH_FINDFORCEDMATE)) {
            m_Node.m_nHeuristics = m_nMask;
            m_Node.m_nHeurParams = m_nParams;
        }
    }
    TOrderingScope(const TOrderingScope&) = delete;
    TOrderingScope& operator=(const TOrderingScope&) = delete;

    uint32_t EntryMask() const { return m_nMask; }
    uint32_t EntryParams() const { return m_nParams; }
    bool Swapped() const { return m_bSwapped; }

private:
    TChessboard& m_Node;
    TSearchContext& m_Ctx;
    uint32_t m_nMask = 0, m_nParams = 0;
    bool m_bSwapped = false;
};

// The depth of a repetition found below the reply slot goes with the node.
void CarryRepetitionDepth(TChessboard& node) {
    TSearchContext& ctx = Context(node);
    const int left = node.m_shPliesLeft;
    ctx.m_aSlotDepth[left + 1] = ctx.m_aSlotDepth[left];
}

// The report step: the reply goes into the problem's excluded-root-move
// list and, with its text, to the report callback.
void ReportRefutingReply(TChessboard& node, const TMove& move) {
    char text[16];
    move.Format(text, node.m_aBoard[move.m_byFrom], node.m_aBoard[move.m_byTo] != NO_PIECE);
    ReportRefutingMove(node, move, text);
}

// Verdicts decided without special heuristics are reported by the
// reporting members (the gate): a second pass or an empty mask.
bool ReportGate(const TChessboard& node) { return node.m_byPass >= 2 || node.m_nHeuristics == 0; }

// A refuting reply: the plain members end the ordering with the verdict
// (after the reply's move line in the log); the reporting members report it
// when the gate holds and go on (0).
template <const TOrderingMember& M>
int Refutation(TChessboard& node, TChessboard& reply, const TMove& move, int verdict) {
    if constexpr (M.reporting) {
        if (ReportGate(node)) ReportRefutingReply(node, move);
        if constexpr (M.logging) LogMoveToMovesLogger(reply, &move, true);
        return 0;
    } else {
        if constexpr (M.logging) LogMoveToMovesLogger(reply, &move, true);
        return verdict;
    }
}

// A skip or reorder request for this worker, below the short-mate entry.
bool IsReorderPending(const TChessboard& node) {
    const TSearchContext& ctx = Context(node);
    const TSolveRun* run = RunOf(node);
    if (run == nullptr || run->RunState() != RUNSTATE_SKIP) return false;
    const TReorderRequest request = run->ReorderRequest();
    const int16_t thread = run->RunStateThread();

    if (thread != RUNSTATE_ALL_THREADS && thread != ctx.m_shWorkerId) return false;
    const TChessboard* entry = ctx.m_pShortMateStartBoard;
    return entry != nullptr && entry->m_shPliesLeft < request.m_shReorderLevel;
}

}  // namespace

// ------------------------------------------------------------ verification

namespace reply_ordering {

bool IsVerificationCandidate(TChessboard& node, TChessboard& reply, const TMove& move, bool light) {
    if (light || move.PromotionKind()) return true;
    const uint8_t captured = node.m_aBoard[move.m_byTo];
    if ((captured & KIND_MASK) >= KIND_BISHOP && (captured & COLOUR_WHITE)) return true;
    if (IsLastMoveToListedSquare(reply)) return true;
    const uint8_t moved = node.m_aBoard[move.m_byFrom];
    if (moved == BLACK_PAWN && EvaluateWhiteCaptureOnSquare(reply, FileOf(move.m_byTo), RankOf(move.m_byTo)) != 0) return true;
    return moved == BLACK_KING && (node.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED) &&
           CanBlackKingWalk(reply, 2, int8_t(reply.m_byBlackKingFile), int8_t(reply.m_byBlackKingRank));
}

namespace {

// The previous black reply that led to `after` captured what counts: a
// figure, or in the pawn-aware mode any piece but a pawn, or a pawn near a
// king with room.
bool BlackCaptureCounts(TChessboard& after, bool pawnAware) {
    if (after.m_pParent == nullptr) return false;
    const TMove& m = after.m_LastMove;
    const uint8_t captured = after.m_pParent->m_aBoard[m.m_byTo];
    if (captured == NO_PIECE || m.IsPass()) return false;
    if (!pawnAware) return (captured & KIND_MASK) >= KIND_BISHOP;
    if ((captured & KIND_MASK) != KIND_PAWN) return true;
    const int cf = FileOf(m.m_byTo), cr = RankOf(m.m_byTo);
    if (after.IsWhiteToMove()) {
        const int kf = after.m_byBlackKingFile, kr = after.m_byBlackKingRank;
        return std::abs(kf - cf) <= 2 && std::abs(kr - (cr + 1)) <= 1 &&
               HasBlackKingFlightFromSquare(after, uint8_t(kf), uint8_t(kr));
    }
    const int kf = after.m_byWhiteKingFile, kr = after.m_byWhiteKingRank;
    return std::abs(kf - cf) <= 2 && std::abs(kr - (cr - 1)) <= 1 && HasWhiteKingUnattackedNeighbour(after);
}

}  // namespace

bool IsLightMaterialLine(TChessboard& node, bool pawnAware) {
    const uint8_t* pc = node.m_aPieceCounts;
    const int heavyBlack = pc[PC_BQ] + pc[PC_BR];
    const int minors = pc[PC_WB] + pc[PC_WN] + pc[PC_BB] + pc[PC_BN];
    if (node.m_shPliesTotal - node.m_shPliesLeft <= 8 && pc[PC_WQ] == 0 && pc[PC_WR] == 0 &&
        (heavyBlack == 0 || (heavyBlack == 1 && minors < 7)))
        return true;
    TChessboard* parent = node.m_pParent;
    if (parent == nullptr) return false;
    if (BlackCaptureCounts(*parent, pawnAware) || parent->m_LastMove.PromotionKind()) return true;
    TChessboard* grand = parent->m_pParent;
    TChessboard* great = grand ? grand->m_pParent : nullptr;
    return great != nullptr && BlackCaptureCounts(*great, pawnAware) && grand->m_chBlackChecker >= 0;
}

bool IsRecentMaterialChange(const TChessboard& node) {
    const uint8_t* pc = node.m_aPieceCounts;
    if (pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN] + pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN] > 1) return false;
    const TChessboard* p = &node;
    for (int i = 0; i < 9 && p->m_pParent; ++i, p = p->m_pParent) {
        const TMove& m = p->m_LastMove;
        if (m.PromotionKind() || (!m.IsPass() && (p->m_pParent->m_aBoard[m.m_byTo] & KIND_MASK) >= KIND_BISHOP))
            return true;
    }
    return false;
}

}  // namespace reply_ordering

namespace {

// The short mate searches after the kept replies (members with heuristic
// verification). Returns n, or the verdict of a search.
template <const TOrderingMember& M>
int VerifyKeptReplies(TChessboard& node, int n, TMove* replies) {
    TSearchContext& ctx = Context(node);
    const uint32_t mask = node.m_nHeuristics;
    const int left = node.m_shPliesLeft;
    const bool shortMode = left < 14 || ctx.m_byShortMateNesting > 0 || ctx.m_byWhiteMoveAnalysisNesting > 0;
    if (node.m_byPass > 1 || mask == 0) return n;
    if (shortMode && (left < 12 || (node.m_shPliesTotal - left > 9 && !IsRecentMaterialChange(node)))) return n;
    const bool quickerMate = ctx.m_byQuickerMateNesting > 0;
    const int budget = (left < 21 || (mask & SH_FINDFORCEDMATE)) ? 6 : 8;

    // A code ends the ordering; the reporting members carry a repetition's
    // depth and go on.
    auto verdict = [&](TChessboard& reply, const TMove& move, uint8_t code, bool first) -> int {
        if constexpr (M.logging) LogMoveToMovesLogger(reply, &move, true);
        if (code == 3) {
            if (first && IsReorderPending(node)) return -3;
            CarryRepetitionDepth(node);
        }
        if constexpr (M.reporting) return 0;
        return -int(code);
    };

    // The short-mate extension after every kept reply but the first.
    const bool oneColourOk = !(mask & SH_ONECOLORPLAYPOSSIBLE) || (node.m_byOneColorPlay & 3) == 0 ||
                             (node.m_byOneColorPlay & 3) == 3;
    if (node.m_shPliesTotal <= 11 || left <= 9 || quickerMate || ctx.m_byShortMateNesting > 0 || !oneColourOk)
        return n;
    ctx.m_shShortMateDepth = 0;
    for (int i = 1; i < n; ++i) {
        TChessboard* reply = PrepareChild(node);
        if (reply == nullptr) return n;
        TMove move = replies[i];
        if (MakeBlackMove(*reply, move, false) != MOVE_MADE) continue;
        const uint8_t code = TryShortMateExtension(*reply);
        if (code == 0) continue;
        if (const int v = verdict(*reply, replies[i], code, true)) return v;
    }

    // The iterative short-mate search on the replies that change the
    // material or the line.
    const uint8_t* pc = node.m_aPieceCounts;
    const bool pawnAware = pc[PC_WQ] == 0 && pc[PC_WR] == 0 && pc[PC_WB] + pc[PC_WN] <= 2 &&
                           (mask & SH_ASSERTBLACKKINGSURROUNDED);
    const bool ffmAllows = !(mask & SH_FINDFORCEDMATE) || ctx.m_bFFMPreliminary || ctx.m_chVerifyHeuristics > 0 ||
                           ctx.m_bFFMCustom;
    if (left <= 13 || ctx.m_byWhiteMoveAnalysisNesting > 0 || (mask & kNoSecondSearchMask) || !ffmAllows) return n;
    const bool light = IsLightMaterialLine(node, pawnAware);
    const int start = ctx.m_shShortMateDepth + 2;
    if (start > budget) return n;
    for (int i = start == budget ? 1 : 0; i < n; ++i) {
        TChessboard* reply = PrepareChild(node);
        if (reply == nullptr) return n;
        TMove move = replies[i];
        if (MakeBlackMove(*reply, move, false) != MOVE_MADE) continue;
        if (!IsVerificationCandidate(node, *reply, replies[i], light) || FindLoadedPositionType(*reply) != nullptr)
            continue;
        const uint8_t code = FindShortMateIterative(*reply, uint16_t(start), uint16_t(budget), true);
        if (code == 0) continue;
        if (const int v = verdict(*reply, replies[i], code, false)) return v;
    }
    return n;
}

// ------------------------------------------------------------ the frame

template <const TOrderingMember& M>
int OrderBlackRepliesT(TChessboard& node, int count, TMove* replies) {
    // A position without a reply slot cannot be ordered: the legal replies
    // in their order.
    if (node.m_pSearchContext == nullptr || node.m_shPliesLeft == 0 || node.m_shPliesLeft >= PLY_STACK_SLOTS - 1)
        return node.FilterLegalBlackMoves(replies, uint8_t(count));
    TSearchContext& ctx = Context(node);
    TOrderingScope scope(node, M.verify);
    const int left = node.m_shPliesLeft;

    // The key white figure's line.
    uint8_t keyLine[2] = {NO_SQUARE, 0};
    if (node.m_nHeuristics & SH_KEYWHITEFIGURE) FindKeyWhiteFigureLine(node, keyLine);
    if (ctx.m_byKeyWhiteFigureSquare < 128) ctx.m_byKeyWhiteFigureLineSquare = keyLine[0];

    TReplyAnalysis a;
    AnalyseReplyOrderingCall(node, M.verify, scope.EntryMask(), a, M.reduced);
    // The surrounded-king probe of the forced-mate members.
    const bool surroundProbe = !M.verify && scope.Swapped() && ctx.m_chVerifyHeuristics == -1 && !ctx.m_bFFMCustom;

    for (;;) {
        TRepetitionSweep repetition;
        AnalyseReplyOrderingSweep(node, a);
        for (int i = 0; i < count; ++i) {
            TReplyScore s;
            const uint8_t made = BeginReplyScore(node, replies[i], a, s, false);
            if (made == MOVE_REFUSED) {
                replies[i].m_chScore = kDropped;
                continue;
            }
            TChessboard& reply = *s.m_pReply;
            if (made != MOVE_MADE) {
                replies[0] = replies[i];
                return 1;
            }
            // Repetition.
            const TRepetition rep = ProbeRepetition(node, reply, repetition);
            if constexpr (M.reporting) {
                if ((rep == TRepetition::Marked || rep == TRepetition::Verdict) && ReportGate(node))
                    ReportRefutingReply(node, replies[i]);
            }
            if (rep == TRepetition::Verdict) return -3;
            if (rep == TRepetition::ScoreFirst) {
                replies[i].m_chScore = -128;
                continue;
            }
            if (rep == TRepetition::Marked) continue;
            // A check that settles the node.
            if (reply.m_chWhiteChecker >= 0 && !a.m_bShort) {
                const unsigned sites = ProbeCheck(node, reply, s.m_byCapturedKind != 0, M.reporting);
                for (unsigned site = 2; site <= 4; ++site)
                    if (sites & (1u << site))
                        if (const int v = Refutation<M>(node, reply, replies[i], -2)) return v;
            }
            // The register, then the reply's flights.
            if (!a.m_bQuick) {
                if (!a.m_bShort) {
                    if (const int v = ProbeRegister(node, reply)) {
                        if constexpr (M.reporting) MoveRootMoveToFront(node, replies[i]);
                        return v;
                    }
                }
                s.m_byReplyFlights = CountReplyFlights(reply);
                a.m_byMaxReplyFlights = std::max(a.m_byMaxReplyFlights, s.m_byReplyFlights);
            }
            // The pruning probe of the first pass.
            int8_t pruned = 0;
            if (node.m_byPass <= 1) {
                if constexpr (M.verify) {
                    pruned = M.logging ? ::PruneBySpecialHeuristicsRecordingReason(reply, &replies[i])
                                       : ::PruneBySpecialHeuristics(reply, &replies[i]);
                    if (pruned > 0) {
                        if constexpr (M.reporting) {
                            if (ReportGate(node)) ReportRefutingReply(node, replies[i]);
                            if constexpr (M.logging) LogMoveToMovesLogger(reply, &replies[i], true);
                            if (pruned == 3) CarryRepetitionDepth(node);
                        } else {
                            if constexpr (M.logging) LogMoveToMovesLogger(reply, &replies[i], true);
                            if (pruned == 3) CarryRepetitionDepth(node);
                            return -pruned;
                        }
                    }
                } else if (surroundProbe) {
                    if (ProbeSurroundedKing(reply, replies[i], scope.EntryMask(), scope.EntryParams(), M.logging)) {
                        if constexpr (M.logging) LogMoveToMovesLogger(reply, &replies[i], true);
                        return -1;
                    }
                }
            }
            if (repetition.m_bSeen) continue;
            // The score.
            if constexpr (M.verify) {
                if (pruned < 0) s.m_shMajor = s.m_shMinor = -2;
            }
            ScoreReplyFirstPhase(a, s);
            ScoreHeavyCapture(a, s);
            ScoreSafeCaptureSquare(a, s);
            ScoreStepBesideKing(a, s);
            if (ScorePromotion(a, s) && IsCheckingPromotionProbeCase(s)) {
                // A checking promotion against a boxed-in white king: with
                // the pruning test, a short mate search first decides
                // whether the promotion refutes.
                uint8_t c = 0;
                if constexpr (M.verify) {
                    if (node.m_byPass < 2) c = FindShortMateIterative(reply, 2, 2, true);
                }
                if (c != 0) {
                    if constexpr (M.reporting) {
                        if (ReportGate(node)) ReportRefutingReply(node, replies[i]);
                        if (c == 3) CarryRepetitionDepth(node);
                    } else {
                        if (c == 3) CarryRepetitionDepth(node);
                        return -int(c);
                    }
                }
                s.m_shMinor -= 2;
            }
            ScoreKingReply(a, s);
            ScoreRunningFlaggedPawn(a, s);
            ScoreCapturablePawnsAgain(a, s);
            ScorePawnReply(a, s);
            ScorePieceReply(a, s);
            ScoreLoneQueenAttacks(a, s);
            ScorePawnRace(a, s);
            ScorePromotionThreat(a, s);
            ScoreEdgeRule(a, s);
            ScoreMaterialAtStake(a, s);
            ScoreClosingRules(a, s);
            // The king rules count the king's replies of the sweep.
            if (s.m_byMoved == BLACK_KING) ++a.m_byKingReplies;
            replies[i].m_chScore = ReplyScoreByte(s.m_shMajor, s.m_shMinor);
        }

        // End of the sweep.
        if (repetition.m_bSeen) {
            uint16_t& depth = ctx.m_aSlotDepth[left];
            depth = std::max(depth, repetition.m_shCandidate);
            return -3;
        }
        // A check whose replies all keep the black king boxed in: replies
        // after which Black still avoids an uncapturable check come first.
        if (!a.m_bShort && left >= 17 && !a.m_bPromotablePawnFlag && ctx.m_byShortMateNesting == 0 &&
            node.m_chBlackChecker >= 0 && a.m_byNodeFlights > 1 && a.m_byMaxReplyFlights < 2) {
            for (int i = 0; i < count; ++i) {
                if (replies[i].m_chScore == kDropped) continue;
                TChessboard* reply = PrepareChild(node);
                if (reply == nullptr) break;
                TMove move = replies[i];
                if (MakeBlackMove(*reply, move, false) == MOVE_MADE && CanBlackAvoidUncapturableCheck(*reply, 3))
                    replies[i].m_chScore = int8_t(std::max(-128, replies[i].m_chScore - 5));
            }
        }
        // Equal keys keep their list order (the sort is stable), so runs
        // are reproducible.
        SortMovesBySignedScore(replies, unsigned(count));
        bool rookStep = false;
        if (!a.m_bSecondSweep && a.m_byKingReplies == 0 && node.m_chBlackChecker < 0 && count > 0 &&
            AreAllListedMovesByOnePiece(node, replies, uint8_t(count))) {
            const uint8_t from = replies[0].m_byFrom;
            if (KingDistance(from, node.BlackKingSquare()) != 1 || node.IsSquareAttackedByWhite(FileOf(from), RankOf(from))) {
                a.m_bSecondSweep = true;
                continue;
            }
            rookStep = true;
        } else if (a.m_bSecondSweep) {
            rookStep = true;
        }
        if (rookStep && left >= 12 && count > 0 && node.m_aBoard[replies[0].m_byFrom] == BLACK_ROOK)
            FavourMovesNextToWhiteKing(node, replies, count);
        break;
    }

    int n = count;
    while (n > 0 && replies[n - 1].m_chScore == kDropped) --n;
    if (n == 0) return 0;
    if constexpr (M.verify && !M.reduced) return VerifyKeptReplies<M>(node, n, replies);
    return n;
}

}  // namespace

int OrderBlackReplies(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kOrderBlackReplies>(board, count, replies);
}
int OrderBlackRepliesLogging(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kLogging>(board, count, replies);
}
int OrderBlackRepliesNoVerify(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kNoVerify>(board, count, replies);
}
int OrderBlackRepliesLoggingNoVerify(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kLoggingNoVerify>(board, count, replies);
}
int OrderBlackRepliesReporting(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kReporting>(board, count, replies);
}
int OrderBlackRepliesLoggingReporting(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kLoggingReporting>(board, count, replies);
}

int OrderBlackRepliesReduced(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kReduced>(board, count, replies);
}
int OrderBlackRepliesReducedB(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kReducedB>(board, count, replies);
}
int OrderBlackRepliesReducedLogging(TChessboard& board, int count, TMove* replies) {
    return OrderBlackRepliesT<kReducedLogging>(board, count, replies);
}
