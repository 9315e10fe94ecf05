// Tests the heuristic chooser runs on start and imagined positions: a white
// capture after which every black reply is mated, moving the white king off
// a square where Black has no dangerous check, and a white figure move after
// which no black reply escapes a short mate.
#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/mating_captures.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/predicates/white_captures.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/short_mate_searches.h"

using namespace core::detail;

namespace {

constexpr int kCaptureRoom = 64;

// The capture, made on `after`, cannot simply be taken back.
bool IsCaptureKept(TChessboard& after, uint8_t t) {
    const uint8_t king = after.BlackKingSquare();
    const bool nextToKing = KingDistance(t, king) == 1;
    const int checker = after.m_chBlackChecker;
    if (checker < 0 || checker == t) {
        if (nextToKing && !after.IsSquareAttackedByWhite(FileOf(t), RankOf(t))) return false;
        uint8_t taker;
        return !after.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &taker);
    }
    // Another man checks: only the king could take, and only an unguarded man.
    if (!nextToKing) return true;
    return WithSquareEmptied(after, king, [&] { return after.IsSquareAttackedByWhiteScan(FileOf(t), RankOf(t)); });
}

// Every black reply made on `after` is mated (at least one made), or Black
// has none and is mated now.
bool AreAllRepliesMated(TChessboard& after) {
    const TReplies r = ForEachBlackReply(after, [](TChessboard& reply) { return FindMatePlainDeep(reply); });
    return r == TReplies::AllPass || (r == TReplies::NoneMade && after.m_chBlackChecker >= 0);
}

// The white king steps to a neighbour at least `distance` from s where Black
// has no check White cannot answer by a capture; failing that, to the first
// neighbour tried. False with the position unchanged when none was tried.
bool StepWhiteKingFrom(TChessboard& b, uint8_t file, uint8_t rank, int distance) {
    const uint8_t s = SquareOf(file, rank);
    const uint8_t from = b.WhiteKingSquare();
    if (KingDistance(from, s) >= distance) return true;
    const int8_t checker = b.m_chBlackChecker;
    auto place = [&](uint8_t to) {
        b.m_aBoard[b.WhiteKingSquare()] = NO_PIECE;
        b.m_aBoard[to] = WHITE_KING;
        b.m_byWhiteKingFile = FileOf(to);
        b.m_byWhiteKingRank = RankOf(to);
    };
    uint8_t first = NO_SQUARE;
    const int kf = FileOf(from), kr = RankOf(from);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t to = SquareOf(f, r);
            if (to == s || b.m_aBoard[to] != NO_PIECE || KingDistance(to, s) < distance) continue;
            const bool attacked =
                WithSquareEmptied(b, from, [&] { return b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)); });
            if (attacked) continue;
            place(to);
            b.m_chBlackChecker = int8_t(b.ListWhiteAttackersOfSquare(b.m_byBlackKingFile, b.m_byBlackKingRank, nullptr,
                                                                     nullptr));
            if (!HasBlackCheckNotRefutedByCapture(b)) return true;
            if (first == NO_SQUARE) first = to;
            place(from);
            b.m_chBlackChecker = checker;
        }
    if (first == NO_SQUARE) return false;
    // Every square left Black a check: the first one all the same, its
    // check state recomputed (a king step can uncover a white line piece).
    place(first);
    b.m_chBlackChecker =
        int8_t(b.ListWhiteAttackersOfSquare(b.m_byBlackKingFile, b.m_byBlackKingRank, nullptr, nullptr));
    return true;
}

}  // namespace

bool FindWhiteCaptureForcingMate(TChessboard& board) {
    for (int s = 0; s < 64; ++s) {
        if (!(board.m_aBoard[s] & COLOUR_WHITE)) continue;
        TMove captures[kCaptureRoom];
        const uint8_t n = GenerateWhitePieceCaptures(board, uint8_t(s), captures);
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t result;
            TChessboard* after = PlayOnChild<Side::White>(board, captures[i], result);
            if (!after || !IsCaptureKept(*after, captures[i].m_byTo)) continue;
            if (!AreAllRepliesMated(*after)) continue;
            if (board.m_pSearchContext) board.m_pSearchContext->m_nMateMove = captures[i];
            return true;
        }
    }
    return false;
}

bool StepWhiteKingAwayFromSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    return StepWhiteKingFrom(board, file, rank, 2);
}

bool StepWhiteKingOffSquare(TChessboard& board, uint8_t file, uint8_t rank) { return StepWhiteKingFrom(board, file, rank, 1); }

uint8_t HasWhiteFigureMoveForcingShortMate(TChessboard& board) {
    uint8_t skip = NO_SQUARE;
    if (board.m_nHeuristics & SH_KEYWHITEFIGURE) {
        uint8_t line[2] = {NO_SQUARE, 0};
        FindKeyWhiteFigureLine(board, line);
        skip = line[0];
    }
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!IsWhiteFigure(code) || s == skip) continue;
        TMove moves[kCaptureRoom];
        const uint8_t n = board.GenerateWhitePieceMoves(uint8_t(s), moves);
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t result;
            TChessboard* after = PlayOnChild<Side::White>(board, moves[i], result);
            if (after && HasBlackReplyEscapingShortMate(*after) == 0) return 1;
        }
    }
    return 0;
}

uint8_t HasBlackReplyEscapingShortMate(TChessboard& board) {
    if (!(board.m_nHeuristics & SH_FINDFORCEDMATE)) return ScanBlackRepliesForShortMateEscape(board);
    const uint32_t heuristics = board.m_nHeuristics, params = board.m_nHeurParams;
    board.m_nHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
    board.m_nHeurParams = ComputeHeurParams(board);
    const uint8_t answer = ScanBlackRepliesForShortMateEscape(board);
    board.m_nHeuristics = heuristics;
    board.m_nHeurParams = params;
    return answer;
}

uint8_t ScanBlackRepliesForShortMateEscape(TChessboard& board) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(board, replies[i], result);
        if (!after) continue;
        if (IsEscape(result) || PruneBySpecialHeuristics(*after, nullptr) != 0 ||
            FindShortMateIterative(*after, 2, 2, true) != 0)
            return 1;
    }
    return 0;
}
