// Walks on the board that other code turns into heuristics: a depth-first
// white-king walk to a square over safe squares, the first step of the
// white king's shortest march to the black king over squares Black cannot
// come to defend, and the number of moves a black bishop needs to each
// square over squares White does not cover. Only the caller's buffers are
// written; a piece lifted for a test is put back at once.
#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/king_march_paths.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/piece_route.h"
#include "engine/predicates/run_queries.h"
#include "engine/run/search_context.h"
#include "engine/analysis/square_lines.h"

using namespace core::detail;

namespace {

constexpr uint8_t kNotComputed = 255;

bool IsWhitePiece(uint8_t code) { return (code & COLOUR_WHITE) != 0; }

// Black attacks the square once the piece on `lifted` is off the board.
bool IsAttackedByBlackWithout(TChessboard& b, uint8_t lifted, uint8_t square) {
    if (b.m_aBoard[lifted] == NO_PIECE) return b.IsSquareAttackedByBlack(FileOf(square), RankOf(square));
    TLiftedPiece off(b, lifted);
    return b.IsSquareAttackedByBlack(FileOf(square), RankOf(square));
}

}  // namespace

bool DoesSquareShortcutKingPath(const TChessboard& board, const uint8_t* path, uint8_t n, uint8_t s) {
    for (uint8_t i = 0; i < n; ++i)
        if (KingDistance(path[i], s) <= 1) return true;
    // Two steps from an earlier path square with a usable square between:
    // the walk could have cut the corner.
    for (uint8_t i = 0; i + 1 < n; ++i) {
        if (KingDistance(path[i], s) != 2) continue;
        TSmallSquareList between{};
        ListCommonNeighbourSquares(path[i], s, between);
        for (uint8_t k = 0; k < between.m_byCount; ++k) {
            const uint8_t c = between.m_aSquares[k];
            if (!IsWhitePiece(board.m_aBoard[c]) && !board.IsSquareAttackedByBlack(FileOf(c), RankOf(c))) return true;
        }
    }
    return false;
}

bool FindWhiteKingPathToSquare(TChessboard& board, uint8_t depth, uint8_t* path, uint8_t a, uint8_t b, uint8_t* attackCache,
                               uint8_t* deadEnds) {
    if (ShouldLongSearchGiveUp(board)) return false;
    const uint8_t wk = board.WhiteKingSquare();
    TSmallSquareList candidates{};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(a) + df, r = RankOf(a) + dr;
            if ((!df && !dr) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t n = SquareOf(unsigned(f), unsigned(r));
            if (IsWhitePiece(board.m_aBoard[n])) continue;
            if (attackCache[n] == kNotComputed) attackCache[n] = IsAttackedByBlackWithout(board, wk, n) ? 1 : 0;
            if (attackCache[n] != 0) continue;
            bool onPath = false;
            for (uint8_t i = 0; i < depth && !onPath; ++i) onPath = path[i] == n;
            if (onPath || DoesSquareShortcutKingPath(board, path, uint8_t(depth - 1), n)) continue;
            candidates.AddUnique(n);
        }
    SortSquaresByDistance(candidates, b);
    for (uint8_t k = 0; k < candidates.m_byCount; ++k) {
        const uint8_t c = candidates.m_aSquares[k];
        path[depth] = c;
        if (KingDistance(c, b) <= 1) {
            path[depth + 1] = b;
            return true;
        }
        if (deadEnds[c] == 0) continue;
        if (FindWhiteKingPathToSquare(board, uint8_t(depth + 1), path, c, b, attackCache, deadEnds)) {
            deadEnds[c] = 1;
            return true;
        }
        deadEnds[c] = 0;
    }
    return false;
}

uint8_t ListBlackMovesToCoverSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    const uint8_t t = SquareOf(file, rank), k = board.BlackKingSquare();
    const int kf = FileOf(k);
    uint8_t n = 0;
    for (uint8_t p = 0; p < 64; ++p) {
        const uint8_t code = board.m_aBoard[p];
        if (!(code & COLOUR_BLACK) || p == t) continue;
        if (code != BLACK_KING) {
            // A pawn beside or in front of its own king, shielded by the board
            // edge or a white piece, cannot be pinned: no test is made.
            const bool pawnFree =
                code == BLACK_PAWN &&
                ((FileOf(p) == kf && board.m_aBoard[p - 8] == NO_PIECE) ||
                 (kf > 0 && p + 9 == k && (kf == 1 || IsWhitePiece(board.m_aBoard[p - 9]))) ||
                 (kf < 7 && p + 7 == k && (kf == 6 || IsWhitePiece(board.m_aBoard[p - 7]))));
            if (!pawnFree && board.IsBlackPieceFrozenByPin(FileOf(p), RankOf(p))) continue;
        }
        if (DoesPieceAttackSquare(board, t, p)) continue;
        n = uint8_t(n + GenerateBlackPieceMovesToGuardSquare(board, p, t, out + n));
    }
    return n;
}

uint8_t FindWhiteKingFirstStepTowardsBlackKing(TChessboard& board) {
    const uint8_t bk = board.BlackKingSquare(), wk = board.WhiteKingSquare();
    const TSquareList* barred = board.m_pSearchContext ? &board.m_pSearchContext->m_KingMarchBarredSquares : nullptr;
    uint8_t map[64];
    for (uint8_t s = 0; s < 64; ++s) {
        map[s] = 1;
        if (s == bk) continue;
        const uint8_t code = board.m_aBoard[s];
        if (IsWhitePiece(code) && code != WHITE_KING) {
            map[s] = 0;
            continue;
        }
        if ((barred && barred->Contains(s)) ||
            (board.IsSquareAttackedByBlackExceptKing(FileOf(s), RankOf(s)) && !IsPromotionSquareCoveredByOneBlackPiece(board, s))) {
            map[s] = 0;
            continue;
        }
        // A square some black piece can still come to cover is closed; the
        // black king's own steps next to it do not count.
        TMove covers[kMoveRoom];
        uint8_t n = ListBlackMovesToCoverSquare(board, FileOf(s), RankOf(s), covers);
        n = RemoveMovesNearSquare(covers, n, bk, s);
        if (n > 0) map[s] = 0;
    }
    uint8_t route[64];
    const int8_t length = FindPieceRoute(board, FileOf(wk), RankOf(wk), FileOf(bk), RankOf(bk), map, route, 0, nullptr, -1);
    return length > 1 ? route[1] : NO_SQUARE;
}

void BuildBlackBishopDistanceMap(TChessboard& board, int8_t* distance, TSquareList& frontier, uint8_t a) {
    static constexpr int kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const uint8_t wk = board.WhiteKingSquare();
    const int checker = board.m_chWhiteChecker;
    auto covered = [&](uint8_t x) {
        if (x == a) return false;
        const bool kingNext = KingDistance(wk, x) == 1;
        if (checker < 0 || checker == x) {
            if (kingNext && !IsAttackedByBlackWithout(board, wk, x)) return true;
            uint8_t capturer;
            if (board.FindWhiteNonKingPieceCapturingOnSquare(FileOf(x), RankOf(x), &capturer)) return true;
        } else if (kingNext && !IsAttackedByBlackWithout(board, wk, x)) {
            return true;
        }
        return kingNext && !IsAttackedByBlackWithout(board, a, x);
    };
    while (frontier.m_byCount > 0) {
        TSquareList next{};
        for (uint8_t i = 0; i < frontier.m_byCount; ++i) {
            const uint8_t d = frontier.m_aSquares[i];
            for (const auto& dir : kDiagonals) {
                for (int f = FileOf(d) + dir[0], r = RankOf(d) + dir[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
                     f += dir[0], r += dir[1]) {
                    const uint8_t x = SquareOf(unsigned(f), unsigned(r));
                    const uint8_t code = board.m_aBoard[x];
                    if ((code & COLOUR_BLACK) && x != a) break;
                    if (distance[x] < 0) {
                        distance[x] = int8_t(distance[d] + 1);
                        if (!covered(x)) next.AddUnique(x);
                    }
                    if (code != NO_PIECE && code != WHITE_KING) break;
                }
            }
        }
        frontier = next;
    }
}
