// Lines and patterns around the black king: screening squares, the key
// diagonal, the queen landing next to the king with support, a corner mating
// net, the black queen's perpetual check, the king's edge side, a score of
// its surroundings, and what a king step to the edge leaves hanging.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "engine/predicates/safe_checks.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// Answers separate questions about the black king's neighbourhood from one position record: what
// stands on the lines, who attacks which square, and which moves led here. The queen test lifts
// the queen only while it asks who takes or guards a square. TryBlackKingMoveTo plays the king
// step on a child record and passes that to GetHangingValueAfterKingStep, which relies on the
// child's last move. ScoreBlackKingZone sums attack lists over the 5x5 box.
constexpr int kListRoom = 40;

// Inner squares: files b-g with square 9..54 (ranks 2-7).
bool IsInnerSquare(int s) { return (s & 7) >= 1 && (s & 7) <= 6 && s >= 9 && s <= 54; }

}  // namespace

// Looks from the square away from the king for the first man behind it. With the king on e8, a
// white rook on e1 and e2-e7 empty, e5 qualifies. What stands on the square itself is not
// examined.
bool IsSquareScreeningBlackKing(const TChessboard& board, uint8_t square) {
    const int s = square, k = board.BlackKingSquare();
    if (!AreSquaresAligned(uint8_t(s), uint8_t(k)) || !IsPathClear(board, s, k)) return false;
    const int df = SignOf((s & 7) - (k & 7)), dr = SignOf((s >> 3) - (k >> 3));
    const int first = FirstOccupied(board, s & 7, s >> 3, df, dr);
    if (first < 0) return false;
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    // Above 0x40 means that the white bit and the slider bit for this line are both set; a black
    // slider or another white man fails.
    return (board.m_aBoard[first] & mask) > 0x40;
}

// Both differences must fit the same diagonal step, 9 or 7. For q = 27 and the pair 18 and 45 they
// are 9 and -18, so the answer is true. Men in between play no part.
bool IsSquareOnKeyDiagonal(const TChessboard&, uint8_t q, const uint8_t pair[2]) {
    const int d1 = int8_t(q - pair[0]), d2 = int8_t(q - pair[1]);
    return (d1 % 9 == 0 && d2 % 9 == 0) || (d1 % 7 == 0 && d2 % 7 == 0);
}

bool CanQueenReachGuardedSquareNextToBlackKing(TChessboard& board, uint8_t square) {
    const int s = square, c = board.m_chWhiteChecker;
    // In double check only the white king may move, so no queen move can answer.
    if (c == SEVERAL_SQUARES) return false;
    uint8_t out;
    // The queen on s reaches n over empty squares, as its pin allows.
    auto reaches = [&](int n) {
        return AreSquaresAligned(uint8_t(s), uint8_t(n)) && IsPathClear(board, s, n) &&
               IsMovePinLegal<Side::White>(board, s, n);
    };
    // With the queen gone from s, Black has no non-king taker of n and
    // another white man guards it.
    auto heldThere = [&](int n) {
        // Black's king is left out as a taker because the guard required below already forbids it
        // to capture.
        if (WithSquareEmptied(board, uint8_t(s), [&] { return board.FindBlackNonKingPieceCapturingOnSquare(FileOf(n), RankOf(n), &out); }))
            return false;
        // The queen is lifted here so that she cannot count as her own guard.
        return WithPieceLifted(board, uint8_t(s), [&] { return board.FindWhitePieceAttackingSquare(FileOf(n), RankOf(n), &out); });
    };
    // In single check the only landing square considered is the checker's own, so the queen has to
    // capture it.
    if (c >= 0) {
        if (!IsNextToBlackKing(board, c) || !reaches(c)) return false;
        return heldThere(c);
    }
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const int n = SquareOf(f, r);
            if ((board.m_aBoard[n] & COLOUR_WHITE) || !reaches(n)) continue;
            if (heldThere(n)) return true;
        }
    return false;
}

bool IsQueenPawnMateNetInCorner(const TChessboard& board) {
    struct Net {
        uint8_t king, queen, pawn, empty, near;
    };
    // The h-side net is king h7, queen f7, pawn g7, g8 empty and the white king within two steps
    // of g6; the other row mirrors it.
    static constexpr Net kNets[2] = {{55, 53, 54, 62, 46}, {48, 50, 49, 57, 41}};  // h-side, a-side
    for (const Net& n : kNets) {
        if (board.m_aBoard[n.king] != BLACK_KING || board.m_aBoard[n.queen] != WHITE_QUEEN || board.m_aBoard[n.pawn] != WHITE_PAWN ||
            board.m_aBoard[n.empty] || KingDistance(board.WhiteKingSquare(), n.near) > 2)
            continue;
        if (!board.IsSquareAttackedByBlackExceptKing(FileOf(n.queen), RankOf(n.queen)) &&
            !board.IsSquareAttackedByBlackExceptKing(FileOf(n.pawn), RankOf(n.pawn)))
            return true;
    }
    return false;
}

// Walks back two plies at a time through Black's moves. True needs four black moves in a row that
// left White in check, the latest three made by the queen; repeated positions are not compared.
bool IsBlackQueenGivingPerpetualCheck(const TChessboard& board) {
    if (board.m_chWhiteChecker < 0) return false;
    const TChessboard* p = &board;
    for (int k = 1;;) {
        if (p->m_aBoard[p->m_LastMove.m_byTo] != BLACK_QUEEN) return false;
        const TChessboard* r = p->m_pParent ? p->m_pParent->m_pParent : nullptr;
        if (!r || !r->m_pParent) return false;
        if (r->m_chWhiteChecker < 0) return false;
        // The earlier check must come from the square the queen then left; a double check has no
        // single square to compare and passes.
        if (r->m_chWhiteChecker != SEVERAL_SQUARES && r->m_chWhiteChecker != p->m_LastMove.m_byFrom) return false;
        if (++k == 4) return true;
        p = r;
    }
}

// Also names a side for a king one step in from the edge, so b5 gives 1 like a5. Corners, b2, g2,
// b7, g7 and deeper squares give NO_SQUARE.
uint8_t GetBlackKingEdgeSide(const TChessboard& board) {
    const int f = board.m_byBlackKingFile, r = board.m_byBlackKingRank;
    const int d = (board.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3;
    if (d == 0) {
        if ((f == 0 || f == 7) && (r == 0 || r == 7)) return NO_SQUARE;
        if (f == 0) return 1;
        if (f == 7) return 3;
        return r == 7 ? 2 : 0;
    }
    if (d == 1) {
        if ((f == 1 || f == 6) && (r == 1 || r == 6)) return NO_SQUARE;
        if (f == 1) return 1;
        if (f == 6) return 3;
        return r == 1 ? 0 : 2;
    }
    return NO_SQUARE;
}

int16_t ScoreBlackKingZone(TChessboard& board) {
    int score = CountSafeWhiteChecks(board);
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t zf = uint8_t(f), zr = uint8_t(r);
            uint8_t w[kListRoom], b[kListRoom];
            if (std::max(std::abs(df), std::abs(dr)) == 2) {
                score += board.ListWhitePiecesCapturingOnSquareWithKing(zf, zr, w) - board.ListBlackNonKingPiecesCapturingOnSquare(zf, zr, b);
                continue;
            }
            const uint8_t nw = board.ListWhiteAttackersOfSquareFlagged(zf, zr, w);
            const uint8_t nb = board.ListBlackNonKingCapturersMarkPinned(zf, zr, b);
            // Entries of 64 and up carry a flag and are no board index, so they must be sorted out
            // before the board is read.
            for (int i = 0; i < nw; ++i) score += w[i] >= 64 ? 1 : board.m_aBoard[w[i]] == WHITE_QUEEN ? 3 : 2;
            for (int i = 0; i < nb; ++i) score -= b[i] < 64 ? 2 : 1;
            // A black man beside the king attacked by an unflagged queen and rook, with no black
            // taker, adds 3 + 2 + 1 = 6.
            if ((board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK) && nw >= 2 && nb == 0) ++score;
        }
    return int16_t(score);
}

// Zero means either that the step does not qualify or that it leaves nothing hanging.
uint8_t TryBlackKingMoveTo(TChessboard& board, uint8_t file, uint8_t rank) {
    const int t = SquareOf(file, rank);
    if (IsInnerSquare(t) || !IsNextToBlackKing(board, t) || board.IsSquareAttackedByBlackExceptKing(file, rank)) return 0;
    uint8_t result;
    TChessboard* child = PlayOnChild<Side::Black>(board, TMove{board.BlackKingSquare(), uint8_t(t), 0, 0}, result);
    if (!child || result != MOVE_MADE) return 0;
    return GetHangingValueAfterKingStep(*child);
}

// Finds the dearest black figure that lost the king's guard. After a king step g7-h8, a knight on
// f6 counts if White attacks it and no other black man defends it.
uint8_t GetHangingValueAfterKingStep(const TChessboard& board) {
    const int o = board.m_LastMove.m_byFrom, t = board.m_LastMove.m_byTo;
    if (board.m_aBoard[t] != BLACK_KING || IsInnerSquare(t) || !IsInnerSquare(o)) return 0;
    uint8_t best = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = (o & 7) + df, r = (o >> 3) + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const int s = SquareOf(f, r);
            const uint8_t code = board.m_aBoard[s];
            // Men still next to the king keep its guard; the distance test also drops the king
            // itself, which stands on t.
            if (!(code & COLOUR_BLACK) || code == BLACK_PAWN || KingDistance(uint8_t(s), uint8_t(t)) <= 1) continue;
            if (board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r)) && !board.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r)))
                best = std::max(best, Value(code));
        }
    return best;
}
