// Probes of each reply of the reply ordering, and the surrounded-king probe
// that stands for SH_ASSERTBLACKKINGSURROUNDED in the members without
// heuristic verification.
#include "engine/ordering/reply_ordering_probes.h"

#include <algorithm>
#include <cstdlib>

#include "board/detail/rules.h"
#include "engine/predicates/check_answers.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/listed_figure_tests.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_searches.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/mate/repetition.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/temporary_register_link.h"

using namespace core::detail;
using node_support::Context;

namespace reply_ordering {

namespace {

// Steps from x to its parent over the half-move that led to x, when that
// move keeps the line repeatable.
bool StepBack(const TChessboard*& x) {
    if (x->m_pParent == nullptr || !node_support::IsReversibleStep(*x)) return false;
    x = x->m_pParent;
    return true;
}

// The first earlier board of the line equal to `start` (four half-moves
// back, then every second one, over reversible moves only); null none.
const TChessboard* FindRepeatedBoard(const TChessboard& start) {
    const TChessboard* x = &start;
    for (int i = 0; i < 4; ++i)
        if (!StepBack(x)) return nullptr;
    for (;;) {
        if (node_support::IsSameForRepetition(*x, start)) return x;
        if (!StepBack(x) || !StepBack(x)) return nullptr;
    }
}

// A match counts when it has the start's side to move, some half-move left
// and no more than the run's search.
bool Counts(const TChessboard& match, const TChessboard& start) {
    const int m = match.m_shPliesLeft;
    return m != 0 && ((m ^ start.m_shPliesLeft) & 1) == 0 && m <= node_support::SearchPlies(start);
}

// The board of the line with `plies` half-moves left: the ply stack's board
// when it is that one, else found up the line from `node`.
const TChessboard* LineBoard(const TChessboard& node, uint16_t plies) {
    const TSearchContext& ctx = Context(node);
    if (plies > 13 && plies + 1 < PLY_STACK_SLOTS && ctx.m_pPlyStack[plies + 1].m_shPliesLeft == plies)
        return &ctx.m_pPlyStack[plies + 1];
    for (const TChessboard* p = &node; p != nullptr; p = p->m_pParent)
        if (p->m_shPliesLeft == plies) return p;
    return nullptr;
}

// A black pawn on the checker's square that has just double-stepped, taken
// en passant by a white pawn beside it.
bool CanTakeCheckingPawnEnPassant(const TChessboard& r, uint8_t c) {
    if (r.m_aBoard[c] != BLACK_PAWN || RankOf(c) != 4 || r.m_LastMove.m_byTo != c || r.m_LastMove.m_byFrom != c + 16)
        return false;
    for (const int side : {-1, 1}) {
        const int f = FileOf(c) + side;
        if (!OnBoard(f, 4) || r.m_aBoard[SquareOf(f, 4)] != WHITE_PAWN) continue;
        if (!r.DoesWhiteMoveExposeKing(TMove{SquareOf(f, 4), uint8_t(c + 8), 0, 0})) return true;
    }
    return false;
}

}  // namespace

TRepetition ProbeRepetition(TChessboard& node, TChessboard& reply, TRepetitionSweep& sweep) {
    TSearchContext& ctx = Context(node);
    // The verdict at once belongs to the first pass outside safe mode,
    // whatever its heuristics; later passes and safe mode decide by the
    // repetition's distance.
    bool laterPass = node.m_byPass >= 2;
    if (!laterPass) {
        // The settings are a copy of many problem fields: read once a sweep.
        if (sweep.m_chSafeMode < 0) sweep.m_chSafeMode = node_support::SafeMode(node) ? 1 : 0;
        laterPass = sweep.m_chSafeMode != 0;
    }
    if (laterPass && node.m_shPliesLeft <= 13) return TRepetition::None;
    const TChessboard* match = FindRepeatedBoard(reply);
    if (match == nullptr || !Counts(*match, reply)) return TRepetition::None;
    const uint16_t m = match->m_shPliesLeft;
    // The quicker-mate search shortens the line: the distance is then
    // counted in boards of the line.
    const bool quickerMate = ctx.m_byQuickerMateNesting > 0;
    int distance = m - reply.m_shPliesLeft;
    if (quickerMate) {
        distance = -1;
        int steps = 0;
        for (const TChessboard* p = &reply; p != nullptr; p = p->m_pParent, ++steps)
            if (p->m_shPliesLeft == m) {
                distance = steps;
                break;
            }
    }
    if (!laterPass) {
        const uint16_t slot = reply.m_shPliesLeft + 1;
        ctx.m_aSlotDepth[slot] = std::max(ctx.m_aSlotDepth[slot], m);
        return TRepetition::Verdict;
    }
    const bool decides = (distance <= 4 && !quickerMate) || node.m_shPliesLeft > 15;
    if (!decides) {
        const TChessboard* earlier = LineBoard(node, m);
        if (earlier == nullptr) return TRepetition::None;
        const TChessboard* confirmation = FindRepeatedBoard(*earlier);
        if (confirmation == nullptr || !Counts(*confirmation, *earlier)) return TRepetition::None;
    }
    if (distance > 4) return TRepetition::ScoreFirst;
    sweep.m_bSeen = true;
    sweep.m_shCandidate = std::min(sweep.m_shCandidate, m);
    return TRepetition::Marked;
}

unsigned ProbeCheck(TChessboard& node, TChessboard& reply, bool captured, bool allSites) {
    unsigned sites = 0;
    if (!CanWhiteEscapeCheck(reply)) {
        sites |= 1u << 2;
        if (!allSites) return sites;
    }
    if (node.m_shPliesLeft < 17) return sites;
    const int checker = reply.m_chWhiteChecker;
    const bool doubleCheck = checker == 64;
    const uint8_t wk = reply.WhiteKingSquare();
    const bool nearQueen = !doubleCheck && reply.m_aBoard[checker] == BLACK_QUEEN && KingDistance(uint8_t(checker), wk) <= 2;
    if (!doubleCheck && !nearQueen && CountWhiteKingFlights(node) > 3) return sites;
    if (!doubleCheck && !captured) {
        const uint8_t c = uint8_t(checker), cf = FileOf(c), cr = RankOf(c);
        uint8_t taker;
        const bool kingTakes = KingDistance(c, wk) == 1 &&
                               !WithSquareEmptied(reply, wk, [&] { return reply.IsSquareAttackedByBlack(cf, cr); });
        if (kingTakes || reply.FindWhiteNonKingPieceCapturingOnSquare(cf, cr, &taker) ||
            CanTakeCheckingPawnEnPassant(reply, c))
            return sites;
    }
    if (!HasWhiteMoveWithoutDangerousBlackCheck(reply)) return sites | 1u << 3;
    if (node.m_shPliesLeft >= 29 && CountWhiteKingFlights(node) <= 2 && !HasWhiteMoveAvoidingBlackShortMate(reply))
        sites |= 1u << 4;
    return sites;
}

int ProbeRegister(TChessboard& node, TChessboard& reply) {
    if (!MayLookUpTemporaryRegister(reply) || !CanUseSquaresAsKey(reply)) return 0;
    const uint8_t answer = TemporaryRegisterFind(reply, reply.m_shPliesLeft, reply.m_shPliesLeft);
    if (answer == REG_NO_MATE) return -2;
    // A doubtful answer stands only under the heuristics of a first pass,
    // as in the black node's own probe.
    if (answer == REG_DOUBTFUL && node.m_byPass < 2) return -1;
    return 0;
}

bool ProbeSurroundedKing(TChessboard& reply, const TMove& move, uint32_t entryMask, uint32_t entryParams,
                         bool recordReason) {
    const uint32_t ownParams = reply.m_nHeurParams;
    reply.m_nHeuristics = entryMask;
    reply.m_nHeurParams = entryParams;
    const uint8_t index = FindListedDontLetFigureUnblockIndex(reply, move.m_byFrom);
    if (index < 8) reply.m_aDLFUBoardSquares[index] = move.m_byTo;
    const bool cut = recordReason ? PruneByAssertBlackKingSurroundedRecordingReason(reply)
                                  : PruneByAssertBlackKingSurrounded(reply);
    reply.m_nHeuristics = SH_FINDFORCEDMATE;
    reply.m_nHeurParams = ownParams;
    return cut;
}

}  // namespace reply_ordering

// ------------------------------------------------------------ the surrounded-king probe

namespace {

// The black king's flights on the board with the king lifted.
uint8_t LiftedKingFlights(TChessboard& b) {
    return WithSquareEmptied(b, b.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(b); });
}

// White, to move, mates within two moves (one with a single half-move left).
bool HasShortWhiteMate(TChessboard& board) {
    const int left = board.m_shPliesLeft;
    if (left == 1) return IsMateInOne(board);
    if (left <= 3) return FindMateIn2WithTempRegister(board);
    TChessboard* copy = PrepareChild(board);
    if (copy == nullptr) return true;  // no slot: claim a mate, so nothing is cut
    copy->m_shPliesLeft = 3;
    copy->m_pParent = board.m_pParent;
    return FindMateIn2WithTempRegister(*copy);
}

bool SurroundedKingCut(TChessboard& board) {
    TSearchContext& ctx = Context(board);
    ++ctx.m_byPruningNesting;
    bool cut = false;
    if ((board.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED) && board.m_pParent && LiftedKingFlights(board) >= 5 &&
        LiftedKingFlights(*board.m_pParent) >= 5)
        cut = !HasShortWhiteMate(board);
    --ctx.m_byPruningNesting;
    return cut;
}

}  // namespace

bool PruneByAssertBlackKingSurrounded(TChessboard& board) { return SurroundedKingCut(board); }

bool PruneByAssertBlackKingSurroundedRecordingReason(TChessboard& board) {
    const bool cut = SurroundedKingCut(board);
    if (cut) Context(board).m_nDoubtfulReason = int32_t(SH_ASSERTBLACKKINGSURROUNDED);
    return cut;
}
