// Quicker-mate candidates: the white moves the quicker-mate driver tries
// against every black reply once its deepening has found nothing, and the
// test that runs them. A claimed mate comes only from the capped quicker-mate
// search after every reply, so the candidates may be many or few without
// changing what is proved.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/mate/quicker_mate_candidates.h"
#include "engine/mate/quicker_mate.h"
#include "engine/mate/threat_tests.h"

using namespace core::detail;

bool IsWhiteMoveForcingMateInAllReplies(TChessboard& board, const TMove& move) {
    uint8_t result;
    TChessboard* c = PlayOnChild<Side::White>(board, move, result);
    if (!c) return false;
    const TReplies replies = ForEachBlackReply(*c, [](TChessboard& reply) { return LookForQuickerMate13(reply); });
    if (replies == TReplies::NoneMade) return c->m_chBlackChecker >= 0;  // mate, not stalemate
    return replies == TReplies::AllPass;
}

uint8_t FindSquareBetweenOpposedKings(const TChessboard& board) {
    const int wf = board.m_byWhiteKingFile, wr = board.m_byWhiteKingRank, bf = board.m_byBlackKingFile, br = board.m_byBlackKingRank;
    if (wf == bf && std::abs(wr - br) == 2) return SquareOf(wf, (wr + br) / 2);
    if (wr == br && std::abs(wf - bf) == 2) return SquareOf((wf + bf) / 2, wr);
    return 0;  // no square between two kings can be a1
}

bool HasWhiteKingOppositionMoveForcingMate(TChessboard& board) {
    const uint8_t wk = board.WhiteKingSquare(), bk = board.BlackKingSquare();
    if (KingDistance(wk, bk) > 3) return false;
    TMove moves[kMoveRoom];
    const uint8_t n = board.GenerateWhitePieceMoves(wk, moves);
    const int bf = board.m_byBlackKingFile, br = board.m_byBlackKingRank;
    for (uint8_t i = 0; i < n; ++i) {
        const int tf = FileOf(moves[i].m_byTo), tr = RankOf(moves[i].m_byTo);
        const bool opposed = tf == bf ? std::abs(tr - br) == 2 : tr == br && std::abs(tf - bf) == 2;
        if (opposed && IsWhiteMoveForcingMateInAllReplies(board, moves[i])) return true;
    }
    return false;
}

uint8_t AppendWhiteCapturesWithMateThreat(TChessboard& board, uint8_t square, uint8_t count, TMove* list) {
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != square) return count;
    const uint8_t sf = FileOf(square), sr = RankOf(square);
    uint8_t capturers[32];
    const uint8_t found = board.ListWhitePiecesCapturingOnSquareWithKing(sf, sr, capturers);
    const uint8_t given = count;
    for (uint8_t i = 0; i < found; ++i) {
        if (capturers[i] >= 64) continue;  // pinned off the line
        const uint8_t a = capturers[i], piece = board.m_aBoard[a];
        const uint8_t promotion = piece == WHITE_PAWN && square >= 56 ? KIND_QUEEN : 0;
        const TMove move{a, square, promotion, 0};
        bool listed = false;
        for (uint8_t j = 0; j < given && !listed; ++j)
            listed = list[j].m_byFrom == a && list[j].m_byTo == square && list[j].PromotionKind() == promotion;
        if (listed) continue;
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(board, move, result);
        if (!c) continue;
        if (piece > WHITE_PAWN) {  // a figure; pawn and king captures stay
            // Black must not simply take the figure back.
            const int checker = c->m_chBlackChecker;
            const uint8_t bk = c->BlackKingSquare();
            uint8_t taker;
            if (checker >= 0 && checker != square) {
                if (KingDistance(bk, square) == 1 &&
                    !WithSquareEmptied(*c, bk, [&] { return c->IsSquareAttackedByWhiteScan(sf, sr); }))
                    continue;
            } else if ((KingDistance(bk, square) == 1 && !c->IsSquareAttackedByWhite(sf, sr)) ||
                       c->FindBlackNonKingPieceCapturingOnSquare(sf, sr, &taker)) {
                continue;
            }
        }
        if (HasWhiteShortMateThreat(*c)) list[count++] = move;
    }
    return count;
}
