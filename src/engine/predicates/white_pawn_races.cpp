// White pawn races of the white-move analysis: the unstoppable passed pawn,
// the race after a pawn move, and the black bishop that may stop a pawn.
#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_defence.h"
#include "engine/predicates/black_guards.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/reach_and_region.h"

using namespace core::detail;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }

// The pawn's path from fromRank + 1 up: no black piece or white pawn on its
// file, no black pawn on a neighbouring file.
bool IsPawnPathClear(const TChessboard& b, int file, int fromRank) {
    // Ranks count from 0, so a pawn on rank 4 has ranks 5 to 7 tested. Black pawns level with it
    // or behind it are left out, since they can no longer guard its path.
    for (int r = fromRank + 1; r <= 7; ++r) {
        const uint8_t code = b.m_aBoard[SquareOf(unsigned(file), unsigned(r))];
        if ((code & COLOUR_BLACK) || code == WHITE_PAWN) return false;
        for (const int side : {-1, 1})
            if (OnBoard(file + side, r) && b.m_aBoard[SquareOf(unsigned(file + side), unsigned(r))] == BLACK_PAWN)
                return false;
    }
    return true;
}

int BlackFigureCount(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
}

}  // namespace

// Breadth-first search over bishop moves: table[s] becomes the fewest moves from start to s. The
// caller must fill the table with 0xFF, the mark of a square not reached; the target keeps it when
// the bishop cannot get there. The search ends once the target has a number, so other squares may
// stay unfilled.
void FillBishopDistances(TChessboard& b, uint8_t* table, uint8_t start, uint8_t target) {
    uint8_t frontier[64], next[64], takers[24];
    int n = 0;
    frontier[n++] = start;
    table[start] = 0;
    for (uint8_t d = 1; n > 0 && table[target] == 0xFF; ++d) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const uint8_t q = frontier[i];
            for (const int df : {-1, 1})
                for (const int dr : {-1, 1})
                    for (int f = FileOf(q) + df, r = RankOf(q) + dr; OnBoard(f, r); f += df, r += dr) {
                        const uint8_t s = SquareOf(unsigned(f), unsigned(r));
                        const uint8_t code = b.m_aBoard[s];
                        // The target is numbered before the blocker tests, so it counts as reached
                        // even with a black man on it.
                        if (s == target && table[s] == 0xFF) table[s] = d;
                        if (code & COLOUR_BLACK) break;
                        if (code & COLOUR_WHITE) {  // taken, not passed
                            if (table[s] == 0xFF) table[s] = d;
                            break;
                        }
                        // A square numbered earlier is not queued again, which keeps the queues
                        // within 64 entries, but the slide goes on behind it.
                        if (table[s] != 0xFF) continue;
                        table[s] = d;
                        // Entered, not passed: White takes the bishop there.
                        const bool taken =
                            (KingDistance(s, b.WhiteKingSquare()) == 1 &&
                             !b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) ||
                            b.ListWhitePiecesCapturingOnSquare(uint8_t(f), uint8_t(r), takers) > 0;
                        if (!taken) next[m++] = s;
                    }
        }
        for (int i = 0; i < m; ++i) frontier[i] = next[i];
        n = m;
    }
}

// True means the bishop, or another black guard, may hold the pawn. With White to move, a pawn on
// rank 5 or 6 is settled by captures and control of the promotion square; otherwise the bishop's
// move count is set against the pawn's.
bool CanBlackBishopStopPawn(TChessboard& b, uint8_t bishop, uint8_t file, uint8_t rank) {
    const bool whiteToMove = b.IsWhiteToMove();
    const uint8_t promotion = SquareOf(file, 7);
    if (whiteToMove) {
        for (const int side : {-1, 1}) {
            const int f = file + side, r = rank + 1;
            if (!OnBoard(f, r)) continue;
            const uint8_t s = SquareOf(unsigned(f), unsigned(r));
            if (!(b.m_aBoard[s] & COLOUR_BLACK) || b.m_aBoard[s] == BLACK_KING) continue;
            if (IsPinnedOffLine<Side::White>(b, file, rank, side, 1)) continue;
            // A capture on an unguarded square takes the pawn off this file, so the bishop's hold
            // on the file no longer matters.
            if (!b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) return false;
        }
        if (rank == 6) {
            if (b.m_aBoard[promotion] != NO_PIECE || b.IsSquareAttackedByBlack(file, 7)) return true;
            const int bf = FileOf(bishop), br = RankOf(bishop);
            if (Abs(bf - file) != Abs(br - 7) || !IsPathClear(b, bishop, promotion)) return false;
            const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
            // A pin needs the bishop on a line with its king, so the pin test runs only then; a
            // pinned bishop does not count as a stopper.
            const bool onLine = bf == kf || br == kr || Abs(bf - kf) == Abs(br - kr);
            return !(onLine && b.IsPinnedToBlackKing(uint8_t(bf), uint8_t(br)));
        }
        if (rank == 5) {
            const uint8_t front = SquareOf(file, 6);
            if (b.m_aBoard[front] != NO_PIECE || b.m_aBoard[promotion] != NO_PIECE) return true;
            if (promotion == b.BlackKingSquare() || b.IsSquareAttackedByBlackExceptKing(file, 7)) return true;
            if (KingDistance(promotion, b.BlackKingSquare()) == 1 && !b.IsSquareAttackedByWhite(file, 7)) return true;
            return HasOtherBlackPieceToGuardSquare(b, file, 7);
        }
    }
    if (FileOf(bishop) == file && RankOf(bishop) > rank) return true;
    // c picks whichever of the file's last two squares has the bishop's colour. Bishop on file 2,
    // rank 7 and pawn on file 4: 2 + 7 + 4 + 6 = 19, so c is 1 and the target is on rank 7.
    const uint8_t c = uint8_t((FileOf(bishop) + RankOf(bishop) + file + 6) & 1);
    const uint8_t target = SquareOf(file, unsigned(6 + c));
    if (target > 63) return false;
    uint8_t d = 0;
    if (bishop != target) {
        uint8_t table[64];
        for (uint8_t& t : table) t = 0xFF;
        FillBishopDistances(b, table, bishop, target);
        d = table[target];
    }
    // The bishop may still arrive in reply to the pawn's own arrival and take it there. Pawn on
    // rank 3 and c = 1: 4 bishop moves are allowed with White to move, 5 with Black to move.
    const int limit = whiteToMove ? 6 + c - rank : 7 + c - rank;
    return d != 0xFF && int(d) <= limit;
}

bool IsWhitePassedPawnUnstoppable(TChessboard& b, uint8_t file, uint8_t rank) {
    const int figures = BlackFigureCount(b);
    if (figures > 1) return false;
    if (figures == 1) {
        if (b.m_aPieceCounts[PC_BB] != 1) return false;
        const int bishop = FirstSquareHolding(b, BLACK_BISHOP);
        if (bishop < 0 || CanBlackBishopStopPawn(b, uint8_t(bishop), file, rank)) return false;
    }
    const int e = 7 - rank;
    // A king farther off than the pawn has moves left is too late: on rank 4 the pawn needs 3, so
    // k = 4 passes. A nearer king passes only if it is at least two files away and its region has
    // no square on the pawn's file.
    const int k = KingDistance(b.BlackKingSquare(), SquareOf(file, 7));
    if (k <= e) {
        if (Abs(int(b.m_byBlackKingFile) - int(file)) <= 1) return false;
        TSquareList region;
        ListBlackKingRegion(b, region);
        for (int i = 0; i < region.m_byCount; ++i)
            if (FileOf(region.m_aSquares[i]) == file) return false;
    }
    return IsPawnPathClear(b, file, rank);
}

bool IsWhitePawnRaceWon(TChessboard& b, uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] > 0) {
        if (c[PC_BQ] + c[PC_BR] + c[PC_BN] != 0 || c[PC_BB] != 1) return false;
        const int bishop = FirstSquareHolding(b, BLACK_BISHOP);
        if (bishop < 0 || CanBlackBishopStopPawn(b, uint8_t(bishop), toFile, toRank)) return false;
    } else if (c[PC_BN] > 0) {
        if (toRank >= 7) return false;
        const uint8_t front = SquareOf(toFile, toRank + 1u);
        if (b.m_aBoard[front] != NO_PIECE) return false;
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == BLACK_KNIGHT && CanBlackPieceReachSquareInTime(b, uint8_t(s), front)) return false;
    }
    const bool doubleStep = toRank - fromRank == 2;
    // g is one more than the pawn moves left after this move: from rank 1 to 3 it is |1 + 1 - 7| =
    // 5, with 4 left. Black replies first, so a king at distance g can still take on the promotion
    // square.
    const int g = Abs(fromRank + (doubleStep ? 1 : 0) - 7);
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int h = Abs(kr - 7);
    const int k = Abs(toFile - kf) > h ? Abs(toFile - kf) : h;
    if (g >= k) {
        if (h == Abs(toFile - kf) && h != 0) {
            const int df = SignOf(toFile - kf), dr = SignOf(7 - kr);
            int s = 0;
            // Each black man between king and promotion square is counted as one lost king move: k
            // = 3 with one man against g = 5 gives 4 < 5, and the race is refused.
            for (int f = kf + df, r = kr + dr; OnBoard(f, r) && !(f == toFile && r == 7); f += df, r += dr)
                s += (b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] & COLOUR_BLACK) != 0;
            if (k + s < g) return false;
            if (s == 1 && k + s == g) {
                for (int f = kf + df, r = kr + dr; OnBoard(f, r) && r < 7; f += df, r += dr) {
                    if (b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] != BLACK_PAWN) continue;
                    const uint8_t below = r > 0 ? b.m_aBoard[SquareOf(unsigned(f), unsigned(r - 1))] : uint8_t(NO_PIECE);
                    if (below & COLOUR_BLACK) return false;  // the race counts as lost
                    // The black pawn in the king's way could step down to rank 4 and open the
                    // diagonal. That is discounted only if a white pawn can take it there and rank
                    // 5 is either backed by a black pawn on rank 6 or not attacked by White.
                    const bool saved = r == 5 && IsSquareCapturableByWhitePawn(b, int8_t(f), 4) &&
                                       (b.m_aBoard[SquareOf(unsigned(f), 6u)] == BLACK_PAWN ||
                                        !b.IsSquareAttackedByWhite(uint8_t(f), 5));
                    if (!saved) return false;
                    break;
                }
            }
        } else {
            // Against a king in time and off the diagonal White needs heavy pieces: a queen if the
            // king is within two files, a queen or rook if it is farther away.
            const bool near = Abs(kf - toFile) <= 2;
            if (near && c[PC_WQ] == 0) return false;
            if (!near && c[PC_WQ] + c[PC_WR] == 0) return false;
        }
    }
    return IsPawnPathClear(b, toFile, toRank);
}
