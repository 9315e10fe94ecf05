// Candidate filters of the sea-snake generator: the white moves that leave
// Black no useful reply, the quiet mate threats of one white piece, and the
// white king steps that force mate. Trial moves go to the next ply slots;
// the position itself is left as it was.
#include <cstring>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/en_passant.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/detail/repetition.h"
#include "board/geometry.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/quicker_mate_candidates.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/sea_snake/sea_snake_candidate_filters.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/quicker_mate.h"
#include "engine/heuristics/special_heuristics.h"

using namespace core::detail;

uint8_t* PackMoveAndByte(uint8_t* destination, const TMove* move, const uint8_t* byte) {
    std::memcpy(destination, move, 4);
    destination[4] = *byte;
    return destination;
}

namespace {

// The mate test behind each black reply, the only difference between the
// two list builders.
enum class TReplyMateTest { Short, Quicker };

template <TReplyMateTest T>
bool IsReplyMated(TChessboard& afterReply) {
    if constexpr (T == TReplyMateTest::Short) return IsShortMateAhead(afterReply);
    else return LookForQuickerMate(afterReply);
}

// Black's reply R (already made on `afterReply`) to the white move: does it
// leave the white move standing? `last` is Black's move before the white
// move.
template <TReplyMateTest T>
bool IsReplyAnswered(TChessboard& afterReply, const TMove& reply, const TMove& last) {
    if (reply.m_byFrom == last.m_byTo && reply.m_byTo == last.m_byFrom) return !RepeatsEarlierPosition(afterReply);
    const bool mustMate = reply.m_byTo != last.m_byFrom || afterReply.m_shPliesLeft <= 1 ||
                          ((afterReply.m_nHeuristics & SH_SEASNAKE) ? CountBlackPiecesWithMoveAvoidingMateInTwo(afterReply)
                                                                    : CountBlackPiecesWithMoveAvoidingMateInOne(afterReply)) != 0;
    return !mustMate || IsReplyMated<T>(afterReply);
}

template <TReplyMateTest T>
uint8_t ListWhiteMovesAllRepliesMated(TChessboard& b, TMove* out) {
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(b, moves);
    const TMove last = b.m_LastMove;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* afterWhite = PlayOnChild<Side::White>(b, moves[i], result);
        if (!afterWhite) continue;
        TMove replies[kMoveRoom];
        const uint8_t m = GenerateBlackMoveList(*afterWhite, replies);
        bool fails = false;
        for (uint8_t j = 0; j < m && !fails; ++j) {
            TChessboard* afterReply = PlayOnChild<Side::Black>(*afterWhite, replies[j], result);
            if (!afterReply) continue;
            fails = IsEscape(result) || !IsReplyAnswered<T>(*afterReply, replies[j], last);
        }
        if (!fails) out[kept++] = moves[i];
    }
    return kept;
}

bool IsSameMove(const TMove& a, const TMove& b) {
    return a.m_byFrom == b.m_byFrom && a.m_byTo == b.m_byTo && (a.m_byPromotion & KIND_MASK) == (b.m_byPromotion & KIND_MASK);
}

}  // namespace

uint8_t ListWhiteMovesWithAllRepliesMated(TChessboard& board, TMove* out) {
    return ListWhiteMovesAllRepliesMated<TReplyMateTest::Short>(board, out);
}

uint8_t ListWhiteMovesWithAllRepliesMatedDeep(TChessboard& board, TMove* out) {
    return ListWhiteMovesAllRepliesMated<TReplyMateTest::Quicker>(board, out);
}

uint8_t AppendSafeMateThreatsOfWhitePiece(TChessboard& board, uint8_t square, uint8_t count, TMove* list) {
    TMove moves[kMoveRoom];
    const uint8_t n = board.GenerateWhitePieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(board, m, result);
        if (!after || after->m_chBlackChecker >= 0) continue;
        const uint8_t gf = FileOf(m.m_byTo), gr = RankOf(m.m_byTo);
        const bool besideKing = KingDistance(m.m_byTo, after->BlackKingSquare()) <= 1;
        if (besideKing && !after->IsSquareAttackedByWhite(gf, gr)) continue;
        uint8_t capturer;
        if (after->FindBlackNonKingPieceCapturingOnSquare(gf, gr, &capturer)) continue;
        if (IsDoubleStepOpenToEnPassant(*after, m)) continue;
        TChessboard* pass = PlayBlackPass(*after);
        if (!pass || !(IsMateInOne(*pass) || IsShortMateAhead(*pass))) continue;
        bool listed = false;
        for (uint8_t k = 0; k < count && !listed; ++k) listed = IsSameMove(list[k], m);
        if (!listed) list[count++] = TMove{m.m_byFrom, m.m_byTo, m.m_byPromotion, 0};
    }
    return count;
}

bool HasWhiteKingStepForcingMate(TChessboard& board) {
    // The steps are judged as plain play: the sea-snake heuristic would
    // narrow the quicker-mate search behind them.
    const uint32_t heuristics = board.m_nHeuristics, params = board.m_nHeurParams;
    if (board.m_nHeuristics & SH_SEASNAKE) {
        board.m_nHeuristics &= ~uint32_t(SH_SEASNAKE);
        board.m_nHeurParams = ComputeHeurParams(board);
    }
    TMove steps[kMoveRoom];
    const uint8_t n = board.GenerateWhiteKingMoves(board.m_byWhiteKingFile, board.m_byWhiteKingRank, steps);
    bool forcing = false;
    for (uint8_t i = 0; i < n && !forcing; ++i)
        forcing = RankOf(steps[i].m_byTo) > 0 && IsWhiteMoveForcingMateInAllReplies(board, steps[i]);
    board.m_nHeuristics = heuristics;
    board.m_nHeurParams = params;
    return forcing;
}
