// Small counts and tests of the black king's surroundings that only the
// automatic choice's king-confinement rules ask.
#include <algorithm>
#include <cstdlib>

#include "board/geometry.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/heuristics/material_counts.h"
#include "engine/ordering/reply_strength.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/heuristics_patterns.h"

namespace {

// Takes int coordinates so that a step past the edge, down to -1 or up to 8, can be tested before
// it is narrowed to a square.
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
// The empty square is excluded by name, because lacking the black bit does not by itself make a
// code white.
bool IsWhite(uint8_t code) { return code != NO_PIECE && !(code & COLOUR_BLACK); }

// Calls f(file, rank) for each square at king distance `ring` of the black king.
template <class F>
void ForRing(const TChessboard& b, int ring, F f) {
    // The maximum test keeps the rim of the square around the king and drops its inside, and
    // squares off the board are skipped. A king on a1 therefore has 3 squares in ring 1 and 5 in
    // ring 2, against 8 and 16 in the open.
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int df = -ring; df <= ring; ++df)
        for (int dr = -ring; dr <= ring; ++dr)
            if (std::max(std::abs(df), std::abs(dr)) == ring && OnBoard(kf + df, kr + dr)) f(kf + df, kr + dr);
}

}  // namespace

// A square is free when no black man stands on it and White does not attack it. An unguarded white
// man's square counts too, since Black could take there.
uint8_t CountFreeSecondRingSquares(const TChessboard& b) {
    uint8_t n = 0;
    ForRing(b, 2, [&](int f, int r) {
        if (!IsBlack(b.m_aBoard[SquareOf(f, r)]) && !b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) ++n;
    });
    return n;
}

uint8_t CountBlackPawnsAroundBlackKing(const TChessboard& b) {
    uint8_t n = 0;
    ForRing(b, 1, [&](int f, int r) { n += b.m_aBoard[SquareOf(f, r)] == BLACK_PAWN; });
    return n;
}

// Looks outward from each neighbour square, not from the king; what stands on the neighbour square
// itself is not looked at. With the king on e8 and a rook alone on the d-file at d1, both d8 and
// d7 count.
uint8_t CountKingNeighboursOnWhiteRookLines(const TChessboard& b) {
    uint8_t n = 0;
    ForRing(b, 1, [&](int f, int r) {
        static constexpr int kDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        bool seen = false;
        for (const auto& d : kDirs) {
            // The first man met ends the ray whatever it is, so a rook behind another man is not
            // seen. Once one rook is seen the remaining directions are passed over, and a square
            // adds at most 1.
            for (int x = f + d[0], y = r + d[1]; OnBoard(x, y) && !seen; x += d[0], y += d[1]) {
                const uint8_t code = b.m_aBoard[SquareOf(x, y)];
                if (code == NO_PIECE) continue;
                seen = code == WHITE_ROOK;
                break;
            }
        }
        n += seen;
    });
    return n;
}

// Judged by the squares ahead alone: an empty promotion square or a black man to capture is
// enough. Pins and checks are not considered.
uint8_t CountAdvanceableWhitePawnsOnSeventh(const TChessboard& b) {
    uint8_t n = 0;
    for (int f = 0; f < 8; ++f) {
        if (b.m_aBoard[SquareOf(f, 6)] != WHITE_PAWN) continue;
        bool moves = b.m_aBoard[SquareOf(f, 7)] == NO_PIECE;
        for (int df : {-1, 1})
            moves = moves || (OnBoard(f + df, 7) && IsBlack(b.m_aBoard[SquareOf(f + df, 7)]));
        n += moves;
    }
    return n;
}

// The white king counts as a figure here, since only pawns are excluded. Men more than four king
// steps away are left out.
uint8_t CountWhiteFiguresNearBlackKing(const TChessboard& b) {
    uint8_t n = 0;
    for (int ring = 1; ring <= 4; ++ring)
        ForRing(b, ring, [&](int f, int r) {
            const uint8_t code = b.m_aBoard[SquareOf(f, r)];
            n += IsWhite(code) && code != WHITE_PAWN;
        });
    return n;
}

// A king on the edge is answered with false, which also keeps the eight neighbours below on the
// board without a test.
bool IsBlackKingOpenOnOneSide(const TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    if (kf == 0 || kf == 7 || kr == 0 || kr == 7) return false;
    int closed = 0;
    bool sameFile[2] = {true, true}, sameRank[2] = {true, true};  // the open ones all at df / dr = -1, +1
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int f = kf + df, r = kr + dr;
            if (IsBlack(b.m_aBoard[SquareOf(f, r)]) || b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) {
                ++closed;
                continue;
            }
            // Each flag survives only while every open square lies on its side. A king on e5 with
            // d4, d5 and d6 open keeps the df = -1 flag; open squares d5 and f5 clear all four.
            sameFile[0] = sameFile[0] && df == -1;
            sameFile[1] = sameFile[1] && df == 1;
            sameRank[0] = sameRank[0] && dr == -1;
            sameRank[1] = sameRank[1] && dr == 1;
        }
    // At most three neighbours may be open. With all eight closed no flag was cleared, so the
    // answer is then true as well.
    return closed > 4 && (sameFile[0] || sameFile[1] || sameRank[0] || sameRank[1]);
}

bool IsBlackFigureEnPrise(const TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!IsBlack(code) || code == BLACK_KING || code == BLACK_PAWN) continue;
        if (!b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) continue;
        // A king cannot take a guarded man, so a figure next to the white king counts only when
        // Black does not guard it.
        const bool byWhiteKing = KingDistance(s, SquareOf(b.m_byWhiteKingFile, b.m_byWhiteKingRank)) == 1;
        if (!byWhiteKing || !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) return true;
    }
    return false;
}

// Wants a white minor piece on its first rank, a black pawn directly in front of it and a black
// rook or queen as the next man up the file. Bishop c1, pawn c2 and rook c8 on an otherwise empty
// file qualify.
bool IsWhiteMinorBlockedOnBackRank(const TChessboard& b) {
    for (int f = 0; f < 8; ++f) {
        const uint8_t code = b.m_aBoard[SquareOf(f, 0)];
        if (code != WHITE_KNIGHT && code != WHITE_BISHOP) continue;
        if (b.m_aBoard[SquareOf(f, 1)] != BLACK_PAWN) continue;
        // A black pawn on the third rank of a neighbouring file guards the blocking pawn, as b3
        // guards c2; such a pair is passed over.
        bool supported = false;
        for (int df : {-1, 1}) supported = supported || (OnBoard(f + df, 2) && b.m_aBoard[SquareOf(f + df, 2)] == BLACK_PAWN);
        if (supported) continue;
        for (int r = 2; r < 8; ++r) {
            const uint8_t up = b.m_aBoard[SquareOf(f, r)];
            if (up == NO_PIECE) continue;
            if (up == BLACK_ROOK || up == BLACK_QUEEN) return true;
            break;
        }
    }
    return false;
}

// The returned count and the list must both say one before the first entry is read. The king must
// also have no flight, so that the rook or queen is Black's one mobile man.
bool IsLoneBlackDefenderHeavy(TChessboard& b) {
    TSmallSquareList mobile{};
    if (ListMobileBlackPieces(b, &mobile) != 1 || mobile.m_byCount != 1) return false;
    const uint8_t code = b.m_aBoard[mobile.m_aSquares[0] & 63];
    if (code != BLACK_ROOK && code != BLACK_QUEEN) return false;
    return !HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank);
}

// The list receives the king's neighbour squares, not the squares of their guards. A square enters
// when exactly one white man covers it and Black can capture that man.
uint8_t ListCapturableSoleGuards(TChessboard& b, TSmallSquareList& out) {
    out.Clear();
    ForRing(b, 1, [&](int f, int r) {
        uint8_t guards[32];
        if (b.ListWhitePiecesCapturingOnSquareWithKing(uint8_t(f), uint8_t(r), guards) != 1) return;
        const uint8_t g = guards[0] & 63;
        uint8_t taker = 0;
        if (b.FindBlackPieceCapturingOnSquare(FileOf(g), RankOf(g), &taker)) out.AddUnique(SquareOf(f, r));
    });
    return out.m_byCount;
}

// Figures on the unblock list are taken off the count while that heuristic is set; pawns, the king
// and emptied squares on the list take nothing off. Three figures with two of them listed give 1,
// and the result is held at 0 or above.
uint8_t CountFreeBlackFigures(TChessboard& b) {
    int listed = 0;
    if (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        const TSearchContext& ctx = *b.m_pSearchContext;
        for (int i = 0; i < ctx.m_byDLFUCount && i < 8; ++i) {
            const uint8_t s = ctx.m_aDLFUSquares[i];
            if (s < 64 && IsBlack(b.m_aBoard[s]) && b.m_aBoard[s] != BLACK_PAWN && b.m_aBoard[s] != BLACK_KING) ++listed;
        }
    }
    return uint8_t(std::max(0, material::BlackFigures(b) - listed));
}

// Guards include those acting through another man. A figure covering several neighbour squares is
// entered once, and pawns are left out.
void ListWhiteGuardsOfKingNeighbours(TChessboard& b, TSmallSquareList& out, bool linePiecesOnly) {
    out.Clear();
    ForRing(b, 1, [&](int f, int r) {
        uint8_t guards[32];
        const uint8_t n = b.ListWhitePiecesCapturingOnSquareWithXRay(uint8_t(f), uint8_t(r), guards);
        for (int i = 0; i < n && i < 32; ++i) {
            const uint8_t s = guards[i] & 63;
            const uint8_t code = b.m_aBoard[s];
            if (code == WHITE_PAWN || code == NO_PIECE) continue;
            if (linePiecesOnly && code != WHITE_BISHOP && code != WHITE_ROOK && code != WHITE_QUEEN) continue;
            // Stops adding at 23 entries; further guards are dropped silently.
            if (out.m_byCount < 23) out.AddUnique(s);
        }
    });
}

bool IsAnyListedPieceCapturable(TChessboard& b, const TSmallSquareList& list) {
    for (int i = 0; i < list.m_byCount; ++i) {
        const uint8_t s = list.m_aSquares[i] & 63;
        uint8_t takers[32];
        if (b.ListBlackNonKingPiecesCapturingOnSquare(FileOf(s), RankOf(s), takers) > 0) return true;
        // The king is asked apart from the other black men, because he may take only a neighbour
        // that White does not guard.
        if (KingDistance(s, b.BlackKingSquare()) == 1 && !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return true;
    }
    return false;
}

// Needs the king on one of the four lowest ranks and looks for pawns on the first 24 squares. A
// pawn next to him is enough by itself.
bool HasBlackPawnShieldLow(const TChessboard& b) {
    if (b.m_byBlackKingRank > 3) return false;
    const uint8_t k = b.BlackKingSquare();
    for (uint8_t s = 0; s < 24; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int d = KingDistance(s, k);
        if (d <= 1) return true;
        // A pawn two steps away must stand on the lowest two ranks and be guarded by Black or
        // unattacked by White. With the king on e4, a pawn on e3 counts at once but one on e2 must
        // pass this test.
        if (d == 2 && RankOf(s) <= 1 &&
            (b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) || !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))))
            return true;
    }
    return false;
}
