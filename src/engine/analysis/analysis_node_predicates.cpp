// Node predicates of the white-move analysis: key figure, running pawns,
// pawn-ending class and the ending patterns.
#include "engine/analysis/analysis_node_predicates.h"

#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/black_pawn_escape.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/double_attack.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/predicates/piece_route.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/predicates/returning_checks.h"
#include "engine/predicates/safe_occupation.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/trapped_pieces.h"

using namespace core::detail;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }

// A pawn on an edge file or rank cannot be pinned along a line its king
// does not share on that edge: nothing fits behind it.
bool CanBePinnedAtEdge(int pf, int pr, int kf, int kr) {
    const bool edgePawn = pf == 0 || pf == 7 || pr == 0 || pr == 7;
    if (!edgePawn) return true;
    return ((pf == 0 || pf == 7) && kf == pf) || ((pr == 0 || pr == 7) && kr == pr);
}

bool IsOnLineWith(int f1, int r1, int f2, int r2) {
    return f1 == f2 || r1 == r2 || Abs(f1 - f2) == Abs(r1 - r2);
}

int TrackedOrFirst(const TChessboard& b, uint8_t code, const uint8_t* tracked) {
    if (b.m_bPieceSquaresTracked && tracked && tracked[0] < 64 && b.m_aBoard[tracked[0]] == code) return tracked[0];
    return FirstSquareHolding(b, code);
}

}  // namespace

// ---------------------------------------------------------------- key figure

bool HasWhiteBatteryOnRay(const TChessboard& b, int dx, int dy) {
    const uint8_t wanted = (dx != 0 && dy != 0) ? 0x44 : 0x48;
    int count = 0;
    for (int f = b.m_byBlackKingFile + dx, r = b.m_byBlackKingRank + dy; OnBoard(f, r); f += dx, r += dy)
        if ((b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] & wanted) == wanted) ++count;
    return count >= 2;
}

bool LeavesKeyFigureLine(const TChessboard& b, uint8_t key, const TMove& m) {
    if (key > 63 || m.m_byFrom != key || b.m_pSearchContext == nullptr) return false;
    const int dx = int(b.m_byBlackKingFile) - FileOf(key), dy = int(b.m_byBlackKingRank) - RankOf(key);
    // The figure's kind decides the line, not the line the figure stands on.
    const bool orthogonal = b.m_pSearchContext->m_bKeyWhiteFigureIsRook;
    if (orthogonal ? (dx != 0 && dy != 0) : Abs(dx) != Abs(dy)) return false;
    const int mx = SignOf(FileOf(m.m_byTo) - FileOf(key)), my = SignOf(RankOf(m.m_byTo) - RankOf(key));
    if (mx * SignOf(dy) == my * SignOf(dx)) return false;
    return !HasWhiteBatteryOnRay(b, SignOf(-dx), SignOf(-dy));
}

void FindKeyWhiteFigureLine(TChessboard& b, uint8_t* out) {
    out[0] = NO_SQUARE;
    out[1] = 0;
    if (!b.m_pSearchContext) return;
    const TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t k = ctx.m_byKeyWhiteFigureSquare;
    if (k > 63) return;
    const bool orthogonal = ctx.m_bKeyWhiteFigureIsRook;
    const int bf = b.m_byBlackKingFile, br = b.m_byBlackKingRank, kf = FileOf(k), kr = RankOf(k);
    const bool file = kf == bf && kr != br, rank = kr == br && kf != bf;
    const bool diagonal = kf != bf && Abs(kf - bf) == Abs(kr - br);
    if (file || rank || diagonal) {
        // A line the key figure does not work along gives nothing.
        if (orthogonal != (file || rank)) return;
        const int df = SignOf(kf - bf), dr = SignOf(kr - br);
        const uint8_t blockerA = orthogonal ? BLACK_KNIGHT : BLACK_ROOK;
        const uint8_t blockerB = orthogonal ? BLACK_BISHOP : BLACK_KNIGHT;
        const uint8_t figure = orthogonal ? WHITE_ROOK : WHITE_BISHOP;
        bool blocked = false;
        for (int f = bf + df, r = br + dr; OnBoard(f, r); f += df, r += dr) {
            const uint8_t s = SquareOf(unsigned(f), unsigned(r)), code = b.m_aBoard[s];
            if (!blocked) {
                if (code == NO_PIECE || (code & COLOUR_WHITE)) continue;
                if (code == blockerA || code == blockerB) {
                    blocked = true;
                    continue;
                }
                break;  // another black piece ends the walk
            }
            if (code == figure) {
                out[0] = s;
                return;
            }
        }
        return;
    }
    // A rook on the key square sharing the black king's old line just after
    // the king moved.
    if (orthogonal && b.m_aBoard[k] == WHITE_ROOK && b.m_pParent) {
        const TChessboard& p = *b.m_pParent;
        if (b.m_aBoard[b.m_LastMove.m_byTo] == BLACK_KING && b.m_LastMove.m_byFrom != b.m_LastMove.m_byTo &&
            (kf == p.m_byBlackKingFile || kr == p.m_byBlackKingRank)) {
            TMove moves[kMoveRoom];
            if (ListWhiteMovesWithoutRepetitionReply(b, moves)) {
                out[0] = k;
                out[1] = 1;
            }
        }
    }
}

// ---------------------------------------------------------------- running pawns

uint8_t CountBlackFiguresNextToBlackKing(const TChessboard& b) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((df || dr) && OnBoard(f, r) && IsBlackFigure(b.m_aBoard[SquareOf(unsigned(f), unsigned(r))])) ++n;
        }
    return n;
}

uint8_t analysis::CountWhitePawnsNearBlackKing(const TChessboard& b) {
    uint8_t n = 0;
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && KingDistance(uint8_t(s), b.BlackKingSquare()) <= 2) ++n;
    return n;
}

bool HasBlackPawnAheadOfWhitePawn(const TChessboard& b, uint8_t square) {
    const int f = FileOf(square);
    for (int r = RankOf(square) + 1; r <= 6; ++r)
        for (int ff = f - 1; ff <= f + 1; ++ff)
            if (OnBoard(ff, r) && b.m_aBoard[SquareOf(unsigned(ff), unsigned(r))] == BLACK_PAWN) return true;
    return false;
}

bool analysis::HasMobileBlackFigure(TChessboard& b) {
    for (int s = 0; s < 64; ++s)
        if (IsBlackFigure(b.m_aBoard[s]) && CanBlackPieceOnSquareMoveLegally(b, FileOf(s), RankOf(s))) return true;
    return false;
}

uint8_t FindAdvancingBlackPawn(TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = FileOf(s), r = RankOf(s);
        if (r > 3) break;
        if (IsOnLineWith(f, r, kf, kr) && f != kf && CanBePinnedAtEdge(f, r, kf, kr) &&
            b.IsPinnedToBlackKing(uint8_t(f), uint8_t(r)))
            continue;
        if (r > 0 && AreWhiteFiguresBelowSquareUntrapped(b, uint8_t(f), uint8_t(r - 1))) return uint8_t(s);
        for (const int side : {-1, 1}) {
            const int cf = f + side;
            if (r == 0 || !OnBoard(cf, r - 1)) continue;
            const uint8_t c = SquareOf(unsigned(cf), unsigned(r - 1));
            if (b.m_aBoard[c] == WHITE_PAWN && AreWhiteFiguresBelowSquareUntrapped(b, uint8_t(cf), uint8_t(r - 1)) &&
                !b.IsSquareAttackedByWhite(uint8_t(cf), uint8_t(r - 1)))
                return uint8_t(s);
        }
    }
    return NO_SQUARE;
}

uint8_t FindMostValuableDLFUPiece(const TChessboard& b) {
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !b.m_pSearchContext) return NO_SQUARE;
    const uint8_t n = b.m_pSearchContext->m_byDLFUCount;
    uint8_t best = NO_SQUARE, bestValue = 0;
    for (int i = 0; i < n && i < 8; ++i) {
        const uint8_t s = b.m_aDLFUBoardSquares[i];
        if (s & 0x80) continue;
        const uint8_t v = Value(b.m_aBoard[s & 63]);
        if (best == NO_SQUARE || v > bestValue) best = uint8_t(s & 63), bestValue = v;
    }
    return best;
}

// ---------------------------------------------------------------- pawn ending

uint8_t ClassifyPawnEnding(TChessboard& b, uint8_t /*unused*/) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BP] == 0 || c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 0) return 0;
    const int W = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    if (W > 2 || (W == 2 && c[PC_WQ] + c[PC_WR] > 0)) return 0;
    bool runner = false;
    for (int s = 8; s < 56 && !runner; ++s)
        runner = b.m_aBoard[s] == WHITE_PAWN && !HasBlackPawnAheadOfWhitePawn(b, uint8_t(s)) &&
                 7 - RankOf(s) <= b.m_shPliesLeft / 2 + 1;
    const int bf = b.m_byBlackKingFile, br = b.m_byBlackKingRank;
    int L = 0;
    if (c[PC_WQ]) L = 1;
    if (c[PC_WP] >= 3 && analysis::CountWhitePawnsNearBlackKing(b) >= 3) L = 1;
    if (W == 2 && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) == 2) {
        bool pawnInBox = false;
        for (int f = bf - 1; f <= bf + 1; ++f)
            for (int r = br - 2; r <= br - 1; ++r)
                if (OnBoard(f, r) && b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] == WHITE_PAWN) pawnInBox = true;
        if (pawnInBox && CountWhiteFiguresReachingBlackKingZone(b) > 1) L = 1;
    }
    int n = 0;
    for (int df = -1; df <= 1 && n <= L; ++df)
        for (int dr = -1; dr <= 1 && n <= L; ++dr) {
            const int f = bf + df, r = br + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            if (b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] & COLOUR_BLACK) continue;
            if (!b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) ++n;
        }
    const auto advancing = [&] { return int8_t(FindAdvancingBlackPawn(b)) >= 8; };
    if (runner) return (n > L && advancing()) ? 255 : 0;
    const bool offEdge = (b.m_shBoardFlags & BF_EDGE_DISTANCE) != 0;
    if (n > L || (c[PC_WP] == 0 && W == 1 && offEdge)) return advancing() ? 1 : 0;
    return 0;
}

bool IsBishopBarrierWin(TChessboard& b) {
    if (analysis::HasMobileBlackFigure(b)) return false;
    const int queen = WhiteQueenSquareOf(b);
    if (queen < 0) return false;
    const int qf = FileOf(uint8_t(queen)), wkf = b.m_byWhiteKingFile;
    int accepted[8], nAccepted = 0;
    for (int f = 0; f < 8; ++f) {
        int s = -1;
        for (int r = 1; r <= 6 && s < 0; ++r)
            if (b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] == BLACK_PAWN) s = SquareOf(unsigned(f), unsigned(r));
        if (s < 0) continue;
        for (int i = 0; i < nAccepted; ++i)
            if (Abs(accepted[i] - f) == 1) return false;
        const uint8_t below = b.m_aBoard[s - 8];
        if ((below & COLOUR_BLACK) || below == WHITE_KING) continue;
        const int d = Abs(f - qf);
        if (d < 2 || Abs(f - wkf) == 1 || RankOf(uint8_t(s)) < 7 - d) return false;
        accepted[nAccepted++] = f;
    }
    return true;
}

bool CanWhiteWinLoneBlackFigure(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 1) return false;
    const int RQ = c[PC_WR] + c[PC_WQ], BN = c[PC_WB] + c[PC_WN];
    if (!((RQ == 1 && BN == 0) || (RQ == 0 && BN == 2))) return false;
    int figure = -1;
    for (int s = 0; s < 64 && figure < 0; ++s)
        if (b.m_aBoard[s] >= 0x84) figure = s;
    if (figure < 0) return false;
    uint8_t list[64];
    const uint8_t n = FindWhitePieceToOccupySquareSafelyB(b, FileOf(uint8_t(figure)), RankOf(uint8_t(figure)), list);
    for (int i = 0; i < n; ++i) {
        const uint8_t d = list[i];
        TMove m{d, uint8_t(figure), 0, 0};
        if (b.m_aBoard[d] == WHITE_PAWN) {
            if (RankOf(d) == 7) continue;
            if (RankOf(d) == RankOf(uint8_t(figure))) m.m_byTo = uint8_t(figure + 8);
            else if (RankOf(uint8_t(figure)) == 7) m.m_byPromotion = KIND_QUEEN;
        }
        uint8_t made;
        TChessboard* after = PlayOnChild<Side::White>(b, m, made);
        if (after && ClassifyPawnEnding(*after, NO_SQUARE) == 1) return true;
    }
    return false;
}

bool IsRookAndPawnAgainstPawnsPattern(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WR] != 1 || c[PC_WP] != 1 || c[PC_WQ] + c[PC_WB] + c[PC_WN] != 0) return false;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 0) return false;
    const int rook = TrackedOrFirst(b, WHITE_ROOK, b.m_aWhiteRookSquares);
    if (rook < 0 || RankOf(uint8_t(rook)) != 0) return false;
    const int rf = FileOf(uint8_t(rook)), kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (const int side : {-1, 1}) {
        const int pf = rf + side;
        if (!OnBoard(pf, 1) || b.m_aBoard[SquareOf(unsigned(pf), 1)] != BLACK_PAWN) continue;
        // The capture leaves the pawn's line to its king: only a pin holds it.
        const bool pinned = IsOnLineWith(pf, 1, kf, kr) && CanBePinnedAtEdge(pf, 1, kf, kr) &&
                            b.IsPinnedToBlackKing(uint8_t(pf), 1);
        if (!pinned) return false;
    }
    if (KingDistance(uint8_t(rook), b.BlackKingSquare()) <= 1) return false;
    int pawns[48], n = 0;
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN) pawns[n++] = s;
    if (n < 2) return false;
    int low = 0;
    for (int i = 0; i < n; ++i) low += pawns[i] < 17;
    if (low < 2) return false;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (Abs(FileOf(uint8_t(pawns[i])) - FileOf(uint8_t(pawns[j]))) == 1) return false;
    return true;
}

bool IsLockedPawnFortress(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BP] == 0 || c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] != 0) return false;
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const uint8_t front = b.m_aBoard[s + 8];
        if (front == NO_PIECE || front == WHITE_KING) return false;
        const int f = FileOf(uint8_t(s));
        if ((f > 0 && (b.m_aBoard[s + 7] & COLOUR_BLACK)) || (f < 7 && (b.m_aBoard[s + 9] & COLOUR_BLACK))) return false;
    }
    auto pawnAboveOnFile = [&](int s) {
        for (int t = s + 8; t < 64; t += 8) {
            const uint8_t code = b.m_aBoard[t];
            if (code == BLACK_PAWN) return true;
            if (code != NO_PIECE && code != WHITE_KING) return false;
        }
        return false;
    };
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        const int f = FileOf(uint8_t(s)), r = RankOf(uint8_t(s));
        if (code == WHITE_KNIGHT || code == BLACK_KNIGHT) {
            const int8_t* row = KnightJumpRows[KnightJumpRowIndex[s]];
            bool closed = true;
            for (int i = 0; i < KnightJumpCounts[KnightJumpRowIndex[s]]; ++i) {
                const uint8_t t = b.m_aBoard[s + row[i]];
                closed = closed && (code == WHITE_KNIGHT ? t == WHITE_PAWN : ((t & COLOUR_BLACK) && t != BLACK_KING));
            }
            if (!closed && (code == BLACK_KNIGHT || !pawnAboveOnFile(s))) return false;
        } else if (code == WHITE_BISHOP || code == BLACK_BISHOP) {
            bool closed = true;
            for (const int df : {-1, 1})
                for (const int dr : {-1, 1}) {
                    if (!OnBoard(f + df, r + dr)) continue;
                    const uint8_t t = b.m_aBoard[SquareOf(unsigned(f + df), unsigned(r + dr))];
                    closed = closed && (code == WHITE_BISHOP ? t == WHITE_PAWN : ((t & COLOUR_BLACK) && t != BLACK_KING));
                }
            if (!closed && (code == BLACK_BISHOP || !pawnAboveOnFile(s))) return false;
        }
    }
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    if (KingDistance(wk, bk) == 2) {
        TSmallSquareList common;
        ListCommonNeighbourSquares(wk, bk, common);
        for (int i = 0; i < common.m_byCount; ++i) {
            const uint8_t s = common.m_aSquares[i];
            uint8_t capturer;
            if (!(b.m_aBoard[s] & COLOUR_BLACK) &&
                !b.FindWhiteNonKingPieceCapturingOnSquareAlt(FileOf(s), RankOf(s), &capturer))
                return false;
        }
    }
    int free = -1, nFree = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t s = SquareOf(unsigned(f), unsigned(r));
            if ((b.m_aBoard[s] & COLOUR_BLACK) || b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) continue;
            free = s, ++nFree;
        }
    if (nFree != 1) return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(uint8_t(free)) + df, r = RankOf(uint8_t(free)) + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t s = SquareOf(unsigned(f), unsigned(r));
            if (s == bk || (b.m_aBoard[s] & COLOUR_BLACK)) continue;
            if (!b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) return false;
        }
    return HasWhiteKingUnattackedNeighbour(b);
}

// ---------------------------------------------------------------- bishops

bool IsWhitePawnBlocked(const TChessboard& b, uint8_t s) {
    // A closed square for a white bishop: a white pawn that cannot advance
    // and has nothing to take, or a square a black pawn guards.
    if (b.m_aBoard[s] == WHITE_PAWN) {
        if (s > 55 || b.m_aBoard[s + 8] == NO_PIECE) return false;
        const int f = FileOf(s);
        return !(f > 0 && (b.m_aBoard[s + 7] & COLOUR_BLACK)) && !(f < 7 && (b.m_aBoard[s + 9] & COLOUR_BLACK));
    }
    const int f = FileOf(s), r = RankOf(s);
    if (r > 5) return false;
    return (f > 0 && b.m_aBoard[s + 7] == BLACK_PAWN) || (f < 7 && b.m_aBoard[s + 9] == BLACK_PAWN);
}

namespace {

bool IsDiagonalClear(const TChessboard& b, int f, int r, int df, int dr, int n) {
    for (int i = 1; i <= n; ++i) {
        const int ff = f + i * df, rr = r + i * dr;
        if (!OnBoard(ff, rr) || b.m_aBoard[SquareOf(unsigned(ff), unsigned(rr))] != NO_PIECE) return false;
    }
    return true;
}

}  // namespace

bool IsDiagonalClearUpRight(const TChessboard& b, int f, int r, int n) { return IsDiagonalClear(b, f, r, 1, 1, n); }
bool IsDiagonalClearDownRight(const TChessboard& b, int f, int r, int n) { return IsDiagonalClear(b, f, r, 1, -1, n); }
bool IsDiagonalClearUpLeft(const TChessboard& b, int f, int r, int n) { return IsDiagonalClear(b, f, r, -1, 1, n); }
bool IsDiagonalClearDownLeft(const TChessboard& b, int f, int r, int n) { return IsDiagonalClear(b, f, r, -1, -1, n); }

namespace {

// `depth` bounds the walk along the edge: a bishop can bounce between two
// edge squares (b1 and a2) for ever; one that went round that long counts
// as free.
bool IsBishopTrappedAfterCaptures(TChessboard& b, uint8_t s, int depth) {
    if (depth > 16) return false;
    const int sf = FileOf(s), sr = RankOf(s);
    static constexpr int kDirs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : kDirs) {
        const int nf = sf + d[0], nr = sr + d[1];
        if (!OnBoard(nf, nr)) continue;
        const uint8_t n = SquareOf(unsigned(nf), unsigned(nr));
        if (IsWhitePawnBlocked(b, n)) {
            for (int f = nf + d[0], r = nr + d[1];; f += d[0], r += d[1]) {
                if (!OnBoard(f, r)) break;
                const uint8_t t = SquareOf(unsigned(f), unsigned(r)), code = b.m_aBoard[t];
                if (code == NO_PIECE) continue;
                if (IsWhitePawnBlocked(b, t)) continue;
                if ((code & COLOUR_WHITE) && !CanWhitePieceOnSquareMove(b, uint8_t(f), uint8_t(r))) continue;
                return false;
            }
            continue;
        }
        const bool edge = nf == 0 || nf == 7 || nr == 0 || nr == 7;
        if (!edge) return false;
        const int xf = (nr == 0 || nr == 7) ? nf + d[0] : nf, xr = (nr == 0 || nr == 7) ? nr : nr + d[1];
        if (OnBoard(xf, xr)) {
            const uint8_t x = SquareOf(unsigned(xf), unsigned(xr));
            const bool xEdge = xf == 0 || xf == 7 || xr == 0 || xr == 7;
            if (!IsWhitePawnBlocked(b, x) && !xEdge) return false;
        }
        // The bishop takes its way to n: is it shut in there too?
        if (b.m_aBoard[n] & COLOUR_WHITE) return false;
        // The record is copied whole and written back: the lifts and the
        // recursion leave every count and tracked square exactly as before.
        const TChessboard saved = b;
        LiftPiece(b, n);
        LiftPiece(b, s);
        b.SetPiece(n, WHITE_BISHOP);
        const bool trapped = IsBishopTrappedAfterCaptures(b, n, depth + 1);
        b = saved;
        if (!trapped) return false;
    }
    return true;
}

}  // namespace

bool IsWhiteBishopTrappedAfterCaptures(TChessboard& b, uint8_t s) { return IsBishopTrappedAfterCaptures(b, s, 0); }

bool CanBishopReachBlackKingBox(const TChessboard& b, uint8_t bishop, uint8_t king) {
    const int bf = FileOf(bishop), br = RankOf(bishop), kf = FileOf(king), kr = RankOf(king);
    const int L = kf - 3 < 0 ? 0 : kf - 3, R = kf + 3 > 7 ? 7 : kf + 3;
    const int B = kr - 3 < 0 ? 0 : kr - 3, T = kr + 3 > 7 ? 7 : kr + 3;
    if (bf >= L && bf <= R && br >= B && br <= T) return true;
    const int dfile = bf < L ? L - bf : bf > R ? bf - R : 0, drank = br < B ? B - br : br > T ? br - T : 0;
    const int r = dfile > drank ? dfile : drank;
    if (r <= 1) return true;
    using Walk = bool (*)(const TChessboard&, int, int, int);
    auto walk = [&](Walk w, int fo, int ro) { return Abs(Abs(fo) - Abs(ro)) <= 3 && w(b, bf, br, r - 1); };
    if (bf <= L + 1) {
        if (br <= B + 1) return walk(IsDiagonalClearUpRight, bf - L, br - B);
        if (br >= T - 1) return walk(IsDiagonalClearDownRight, bf - L, br - T);
        return walk(IsDiagonalClearUpRight, bf - L, br - T) || walk(IsDiagonalClearDownRight, bf - L, br - B);
    }
    if (bf >= R - 1) {
        if (br <= B + 1) return walk(IsDiagonalClearUpLeft, bf - R, br - B);
        if (br >= T - 1) return walk(IsDiagonalClearDownLeft, bf - R, br - T);
        return walk(IsDiagonalClearUpLeft, bf - R, br - T) || walk(IsDiagonalClearDownLeft, bf - R, br - B);
    }
    if (br >= T - 1) return walk(IsDiagonalClearDownRight, bf - R, br - T) || walk(IsDiagonalClearDownLeft, bf - L, br - T);
    return walk(IsDiagonalClearUpRight, bf - R, br - B) || walk(IsDiagonalClearUpLeft, bf - L, br - B);
}

bool HasBishopStepToCentreOrKing(const TChessboard& b, uint8_t s) {
    const uint8_t code = b.m_aBoard[s];
    const bool white = (code & COLOUR_WHITE) != 0;
    const uint8_t colour = white ? COLOUR_WHITE : COLOUR_BLACK;
    const int sf = FileOf(s), sr = RankOf(s);
    const int kf = white ? b.m_byWhiteKingFile : b.m_byBlackKingFile, kr = white ? b.m_byWhiteKingRank : b.m_byBlackKingRank;
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1}) {
            const int f = sf + df, r = sr + dr;
            if (!OnBoard(f, r)) continue;
            const uint8_t n = SquareOf(unsigned(f), unsigned(r));
            if (KingDistance(n, b.BlackKingSquare()) == 1) return true;
            if (EdgeDistanceTable[f] < 2 || EdgeDistanceTable[r] < 2 || (b.m_aBoard[n] & colour)) continue;
            if (!IsOnLineWith(sf, sr, kf, kr)) return true;
            const bool alongPin = (SignOf(kf - sf) == -df || SignOf(kf - sf) == df) && Abs(kf - sf) == Abs(kr - sr) &&
                                  SignOf(kf - sf) * dr == SignOf(kr - sr) * df;
            if (alongPin || !CanBePinnedAtEdge(sf, sr, kf, kr)) return true;
            const bool pinned = white ? b.IsPinnedToWhiteKing(uint8_t(sf), uint8_t(sr))
                                      : b.IsPinnedToBlackKing(uint8_t(sf), uint8_t(sr));
            if (!pinned) return true;
        }
    return false;
}

// ---------------------------------------------------------------- stalemate and lines

bool IsBlackStalemated(TChessboard& b) {
    if (b.m_chBlackChecker >= 0) return false;
    if (HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank)) return false;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (code == BLACK_PAWN) {
            if (CanBlackPawnMoveLegally(b, uint8_t(s))) return false;
        } else if (IsBlackFigure(code)) {
            if (CanBlackPieceOnSquareMoveLegally(b, FileOf(s), RankOf(s))) return false;
        }
    }
    return true;
}

bool AreAllWhiteMovesToSquareStalemating(TChessboard& b, uint8_t square) {
    TMove moves[kMoveRoom];
    const uint8_t n = GenerateLegalWhiteMovesToSquare(b, square, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t made;
        TChessboard* after = PlayOnChild<Side::White>(b, moves[i], made);
        if (after && !IsBlackStalemated(*after)) return false;
    }
    return true;
}

bool IsPromotionSquareCoveredByOneBlackPiece(TChessboard& b, uint8_t s) {
    if (s < 56 || s > 63 || b.m_aBoard[s - 8] != WHITE_PAWN || b.m_aBoard[s] != NO_PIECE) return false;
    const uint8_t pawn = uint8_t(s - 8);
    bool whiteGuard;
    {
        TLiftedPiece lifted(b, pawn);
        uint8_t out;
        whiteGuard = b.FindWhiteNonKingPieceCapturingOnSquare(FileOf(s), RankOf(s), &out);
    }
    if (whiteGuard) return false;
    return WithSquareEmptied(b, pawn, [&] {
        uint8_t list[24];
        return b.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(s), RankOf(s), list) == 1;
    });
}

bool DoesMoveInterceptTwoBlackLines(const TChessboard& b, TMove m) {
    const uint8_t t = m.m_byTo;
    if (b.m_aBoard[t] & COLOUR_BLACK) return false;
    const int tf = FileOf(t), tr = RankOf(t);
    int rec[8][2], n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int s = FirstOccupied(b, tf, tr, df, dr);
            if (s < 0) continue;
            const uint8_t code = b.m_aBoard[s];
            const bool diagonal = df && dr;
            const bool slides = (code & COLOUR_BLACK) && ((diagonal && (code & 0x84) == 0x84) || (!diagonal && (code & 0x88) == 0x88));
            if (slides && OnBoard(tf - df, tr - dr)) rec[n][0] = tf - df, rec[n][1] = tr - dr, ++n;
        }
    if (n < 2) return false;
    if (n >= 3) return true;
    const int f0 = rec[0][0], r0 = rec[0][1], f1 = rec[1][0], r1 = rec[1][1];
    if (f0 == tf && f1 == tf) return false;
    if (r0 == tr && r1 == tr) return false;
    // Opposite diagonal neighbours of t: the two pieces share one diagonal.
    if (f0 - tf == tf - f1 && r0 - tr == tr - r1 && f0 != tf && r0 != tr) return false;
    return true;
}

uint8_t CountDLFUSquaresHoldingBlackPawns(const TChessboard& b) {
    if (!b.m_pSearchContext) return 0;
    const TSearchContext& ctx = *b.m_pSearchContext;
    const TChessboard* board = b.m_shPliesLeft == b.m_shPliesTotal ? &b : ctx.m_pLineRootBoard;
    if (!board || ctx.m_byDLFUCount == 0) return 0;
    uint8_t n = 0;
    for (int i = 0; i < ctx.m_byDLFUCount && i < 8; ++i) {
        const uint8_t s = ctx.m_aDLFUSquares[i];
        if (s < 64 && board->m_aBoard[s] == BLACK_PAWN) ++n;
    }
    return n;
}

// ---------------------------------------------------------------- the black king's neighbourhood

namespace {

// Square s against the black king along its edge: 255 no edge, else whether
// the distance along the edge exceeds `limit`.
uint8_t CompareAlongBlackKingEdge(const TChessboard& b, uint8_t s, int limit) {
    const uint8_t edge = GetBlackKingEdgeSide(b);
    if (edge == NO_SQUARE) return NO_SQUARE;
    const int d = (edge & 1) ? Abs(int(RankOf(s)) - b.m_byBlackKingRank) : Abs(int(FileOf(s)) - b.m_byBlackKingFile);
    return d > limit ? 1 : 0;
}

// The diagonal walk of CanWhitePieceReachBlackKingZone.
bool DiagonalReachesBlackKingZone(const TChessboard& b, int f, int r) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int df = Abs(f - kf), dr = Abs(r - kr);
    if (df == 0) return dr <= 2;
    if (dr == 0) return df <= 2;
    if (Abs(df - dr) > 2) return false;
    if (df < 3 && dr < 3) return true;
    const int sf = SignOf(kf - f), sr = SignOf(kr - r);
    for (int x = f + sf, y = r + sr; OnBoard(x, y); x += sf, y += sr) {
        if (Abs(x - kf) <= 1 && Abs(y - kr) <= 1) return true;
        if (b.m_aBoard[SquareOf(unsigned(x), unsigned(y))] != NO_PIECE) return false;
    }
    return false;
}

// The straight walk: along the piece's file (or rank) towards the king's
// rank (or file), true once within one line of the king.
bool StraightReachesBlackKingZone(const TChessboard& b, int f, int r) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int df = Abs(f - kf), dr = Abs(r - kr);
    if (df <= 1) {
        if (dr <= 1) return true;
        const int step = SignOf(kr - r);
        for (int y = r + step; y >= 0 && y < 8; y += step) {
            if (Abs(y - kr) <= 1) return true;
            if (b.m_aBoard[SquareOf(unsigned(f), unsigned(y))] != NO_PIECE) return false;
        }
        return false;
    }
    if (dr <= 1) {
        const int step = SignOf(kf - f);
        for (int x = f + step; x >= 0 && x < 8; x += step) {
            if (Abs(x - kf) <= 1) return true;
            if (b.m_aBoard[SquareOf(unsigned(x), unsigned(r))] != NO_PIECE) return false;
        }
    }
    return false;
}

}  // namespace

uint8_t CountWhiteCapturesAroundBlackKing(const TChessboard& b) {
    return SumAroundBlackKing(b, 1, [&](uint8_t f, uint8_t r) {
        uint8_t list[40];
        return b.ListWhitePiecesCapturingOnSquareWithXRay(f, r, list);
    });
}

uint8_t CountWhiteAttackersAroundBlackKing(const TChessboard& b) {
    return SumAroundBlackKing(b, 1, [&](uint8_t f, uint8_t r) {
        uint8_t list[40];
        return b.ListWhiteAttackersOfSquareFlagged(f, r, list);
    });
}

bool HasVulnerableBlackFigure(const TChessboard& b) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (code < BLACK_BISHOP) continue;
        const uint8_t f = FileOf(uint8_t(s)), r = RankOf(uint8_t(s));
        if (b.IsSquareAttackedByBlack(f, r)) {
            if (IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(r))) return true;
            if (code == BLACK_QUEEN) {
                uint8_t attackers[40];
                const uint8_t n = b.ListWhiteAttackersOfSquareFlagged(f, r, attackers);
                for (int i = 0; i < n; ++i)
                    if (attackers[i] < 64 && Value(b.m_aBoard[attackers[i]]) < 6) return true;
            }
        } else {
            uint8_t reaching;
            if (FindWhitePieceReachingSquare(b, f, r, &reaching)) return true;
        }
    }
    return false;
}

bool CanWhitePieceReachBlackKingZone(const TChessboard& b, uint8_t file, uint8_t rank) {
    const uint8_t code = b.m_aBoard[SquareOf(file, rank)];
    if (!(code & COLOUR_WHITE)) return false;
    const int df = Abs(int(file) - b.m_byBlackKingFile), dr = Abs(int(rank) - b.m_byBlackKingRank);
    if (code == WHITE_KNIGHT) return std::max(df, dr) <= 3 && df + dr <= 5;
    if ((code & KIND_MASK) == KIND_KING || code == WHITE_PAWN) return false;
    if ((code & KIND_ROOK) && StraightReachesBlackKingZone(b, file, rank)) return true;
    if (code == WHITE_ROOK) return false;
    return (code & KIND_BISHOP) && DiagonalReachesBlackKingZone(b, file, rank);
}

uint8_t IsSquareAwayFromBlackKingAlongEdge(const TChessboard& b, uint8_t square) { return CompareAlongBlackKingEdge(b, square, 1); }
uint8_t IsSquareFarFromBlackKingAlongEdge(const TChessboard& b, uint8_t square) { return CompareAlongBlackKingEdge(b, square, 2); }

uint8_t FindSquareUnattackedByBlackInBox(const TChessboard& b, uint8_t a, uint8_t c) {
    int f0 = std::min(FileOf(a), FileOf(c)), f1 = std::max(FileOf(a), FileOf(c));
    int r0 = std::min(RankOf(a), RankOf(c)), r1 = std::max(RankOf(a), RankOf(c));
    if (f0 == f1) f0 = std::max(0, f0 - 1), f1 = std::min(7, f1 + 1);
    if (r0 == r1) r0 = std::max(0, r0 - 1), r1 = std::min(7, r1 + 1);
    for (int f = f0; f <= f1; ++f)
        for (int r = r0; r <= r1; ++r) {
            const uint8_t s = SquareOf(unsigned(f), unsigned(r));
            if (s != a && s != c && !b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) return s;
        }
    return NO_SQUARE;
}

// ---------------------------------------------------------------- king march

int FindKingRouteOverMap(uint8_t from, uint8_t to, const bool* allowed, int limit, uint8_t* route) {
    // A breadth-first king walk: the shortest route within the limit.
    int8_t prev[64];
    int8_t dist[64];
    for (int i = 0; i < 64; ++i) prev[i] = -1, dist[i] = -1;
    uint8_t queue[64];
    int head = 0, tail = 0;
    queue[tail++] = from;
    dist[from] = 0;
    while (head < tail) {
        const uint8_t q = queue[head++];
        if (q == to) break;
        if (dist[q] >= limit) continue;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(q) + df, r = RankOf(q) + dr;
                if ((!df && !dr) || !OnBoard(f, r)) continue;
                const uint8_t n = SquareOf(unsigned(f), unsigned(r));
                if (dist[n] >= 0 || (n != to && !allowed[n])) continue;
                dist[n] = int8_t(dist[q] + 1);
                prev[n] = int8_t(q);
                queue[tail++] = n;
            }
    }
    if (dist[to] < 0) return 0;
    const int length = dist[to] + 1;
    for (int s = to, i = length - 1; i >= 0; s = prev[s], --i) route[i] = uint8_t(s);
    return length;
}

namespace {

// The allowed map of the march: strict leaves out every square a black
// piece can still come to guard; relaxed lets a 7th-rank pawn pay for it.
uint8_t MeasureMarch(TChessboard& b, bool strict) {
    const TSearchContext* ctx = b.m_pSearchContext;
    const uint8_t bk = b.BlackKingSquare();
    bool allowed[64];
    for (int s = 0; s < 64; ++s) {
        allowed[s] = false;
        const uint8_t code = b.m_aBoard[s];
        if ((code & COLOUR_WHITE) && code != WHITE_KING) continue;
        if (s != bk) {
            bool avoided = false;
            for (int i = 0; ctx && i < ctx->m_byWhiteKingAvoidCount; ++i) avoided = avoided || ctx->m_aWhiteKingAvoidSquares[i] == s;
            if (avoided) continue;
            if (b.IsSquareAttackedByBlackExceptKing(FileOf(s), RankOf(s)) && !IsPromotionSquareCoveredByOneBlackPiece(b, uint8_t(s)))
                continue;
        }
        TMove guards[kMoveRoom];
        uint8_t n = s == bk ? 0 : ListBlackMovesToGuardSquare(b, FileOf(s), RankOf(s), guards);
        n = RemoveMovesNearSquare(guards, n, bk, bk);
        if (n == 0) {
            allowed[s] = true;
            continue;
        }
        if (strict) continue;
        bool pawn = false, ok = true;
        for (int i = 0; i < n && ok; ++i) {
            bool some = false;
            for (int p = 48; p < 56 && !some; ++p)
                if (b.m_aBoard[p] == WHITE_PAWN) pawn = true, some = DoesBlackMoveAllowPawnPromotion(b, guards[i], uint8_t(p));
            ok = some;
        }
        allowed[s] = pawn && ok;
    }
    uint8_t map[64], route[64];
    for (int s = 0; s < 64; ++s) map[s] = allowed[s] ? 1 : 0;
    const uint8_t wk = b.WhiteKingSquare();
    const int length = FindPieceRoute(b, FileOf(wk), RankOf(wk), FileOf(bk), RankOf(bk), map, route, 0, nullptr, -1);
    return length > 1 ? route[1] : NO_SQUARE;
}

}  // namespace

uint8_t FindWhiteKingMarchStepStrict(TChessboard& b) { return MeasureMarch(b, true); }

bool DoesBlackMoveAllowPawnPromotion(TChessboard& b, const TMove& m, uint8_t pawn) {
    if (pawn < 48 || pawn > 55 || b.m_aBoard[pawn] != WHITE_PAWN) return false;
    const uint8_t q = uint8_t(pawn + 8), from = m.m_byFrom, to = m.m_byTo;
    if (to == q || b.m_aBoard[q] != NO_PIECE) return false;
    const uint8_t mover = b.m_aBoard[from], onTo = b.m_aBoard[to];
    b.m_aBoard[from] = NO_PIECE;
    b.m_aBoard[to] = NO_PIECE;
    uint8_t guard;
    bool allows = !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(q), RankOf(q), &guard);
    if (allows) {
        const uint8_t king = mover == BLACK_KING ? to : b.BlackKingSquare();
        allows = KingDistance(king, q) > 1 || b.IsSquareAttackedByWhite(FileOf(q), RankOf(q));
    }
    b.m_aBoard[to] = onTo;
    b.m_aBoard[from] = mover;
    return allows;
}

uint8_t* FindWhiteKingRoute(TChessboard& b, uint8_t* out) {
    out[0] = out[1] = NO_SQUARE;
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    bool allowed[64];
    WithSquareEmptied(b, wk, [&] {
        for (int s = 0; s < 64; ++s) {
            const uint8_t code = b.m_aBoard[s];
            allowed[s] = !((code & COLOUR_WHITE) && s != wk) &&
                         !(s != bk && b.IsSquareAttackedByBlackExceptKing(FileOf(s), RankOf(s)));
        }
        return 0;
    });
    for (int s = 0; s < 64; ++s)
        if (allowed[s] && KingDistance(uint8_t(s), bk) > 1 && DoesBlackPawnEscapeKingOnSquare(b, uint8_t(s))) allowed[s] = false;
    const uint8_t mode = (b.m_nHeuristics & SH_ONECOLORPLAYPOSSIBLE) ? uint8_t(b.m_byOneColorPlay & 3) : uint8_t(0);
    if (mode == 1 || mode == 2)
        for (int s = 0; s < 64; ++s)
            if (((FileOf(s) + RankOf(s)) & 1) == (mode == 1 ? 0 : 1)) allowed[s] = false;
    // Keeping the king strictly on the edge: the white king must not stand
    // on a diagonal square of a bishop of its own colour of play from which
    // it would hand the black king a flight.
    if ((mode == 1 || mode == 2) && b.m_aPieceCounts[PC_WB] && (b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) &&
        b.m_pSearchContext && b.m_pSearchContext->m_bKeepKingOnEdgeStrict) {
        const int played = mode == 1 ? 1 : 0;
        for (int s = 0; s < 64; ++s) {
            if (b.m_aBoard[s] != WHITE_BISHOP || ((FileOf(s) + RankOf(s)) & 1) != played) continue;
            if (!CanWhitePieceReachBlackKingZone(b, FileOf(s), RankOf(s))) break;
            for (int t = 0; t < 64; ++t) {
                if (!allowed[t] || b.m_aBoard[t] != NO_PIECE || t == s ||
                    Abs(FileOf(t) - FileOf(s)) != Abs(RankOf(t) - RankOf(s)))
                    continue;
                const uint8_t wf = b.m_byWhiteKingFile, wr = b.m_byWhiteKingRank;
                b.m_aBoard[wk] = NO_PIECE;
                b.m_aBoard[t] = WHITE_KING;
                b.m_byWhiteKingFile = FileOf(t), b.m_byWhiteKingRank = RankOf(t);
                const bool flight = HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank);
                b.m_aBoard[t] = NO_PIECE;
                b.m_aBoard[wk] = WHITE_KING;
                b.m_byWhiteKingFile = wf, b.m_byWhiteKingRank = wr;
                if (flight) allowed[t] = false;
            }
        }
    }
    uint8_t route[64];
    const int n = FindKingRouteOverMap(wk, bk, allowed, b.m_shPliesLeft / 2 + 1, route);
    if (n >= 2) out[0] = route[1], out[1] = uint8_t(n - 1);
    return out;
}

uint8_t MeasureWhiteKingMarch(TChessboard& b) {
    const uint8_t strict = FindWhiteKingMarchStepStrict(b);
    if (strict < 128) return strict;
    return MeasureMarch(b, false);
}

bool IsWhiteKingMarchThroughSquare(TChessboard& b, uint8_t square) {
    if (b.m_aBoard[square] == NO_PIECE || b.m_aBoard[square] == WHITE_KING || b.m_aBoard[square] == BLACK_KING) return false;
    TLiftedPiece lifted(b, square);
    return MeasureWhiteKingMarch(b) == square;
}

bool FindWhiteMoveOpeningKingMarch(TChessboard& b, uint8_t square, TMove* out) {
    if (!(b.m_aBoard[square] & COLOUR_WHITE)) return false;
    TMove moves[kMoveRoom];
    const uint8_t n = b.GenerateWhitePieceMoves(square, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t made;
        TChessboard* after = PlayOnChild<Side::White>(b, moves[i], made);
        if (after && MeasureWhiteKingMarch(*after) < 128) {
            *out = moves[i];
            return true;
        }
    }
    return false;
}
