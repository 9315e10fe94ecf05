// White's lines at the black king: a line White can clear in one move,
// rooks that already cut the king off along a file or rank, and rooks or
// queens that can close in on it.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/white_lines_at_black_king.h"

using namespace core::detail;

namespace {

// First square a1..h8 holding `code`, 255 when none.
uint8_t FirstSquareOf(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == code) return s;
    return 255;
}

// The pieces lifted while the rooks' lines are walked: White's first bishop
// (else its first knight) and Black's first bishop (else first knight), so
// a minor piece standing in the way does not hide a cut.
void MinorPiecesToLift(const TChessboard& b, uint8_t out[2]) {
    const uint8_t* c = b.m_aPieceCounts;
    out[0] = out[1] = 255;
    if (c[PC_WB]) out[0] = b.m_bPieceSquaresTracked ? b.m_aWhiteBishopSquares[0] : FirstSquareOf(b, WHITE_BISHOP);
    else if (c[PC_WN]) out[0] = b.m_bPieceSquaresTracked ? b.m_aWhiteKnightSquares[0] : FirstSquareOf(b, WHITE_KNIGHT);
    if (c[PC_BB]) out[1] = FirstSquareOf(b, BLACK_BISHOP);
    else if (c[PC_BN]) out[1] = FirstSquareOf(b, BLACK_KNIGHT);
}

// The `steps` squares after (file, rank) in direction (df, dr) are empty.
bool AreEmpty(const TChessboard& b, int file, int rank, int df, int dr, int steps) {
    for (int i = 0; i < steps; ++i) {
        file += df, rank += dr;
        if (b.m_aBoard[SquareOf(file, rank)]) return false;
    }
    return true;
}

// The rook on (a, o) — a its coordinate across the line it holds, o along
// it — holds the line next to or through the king at (ka, ko): on the
// king's line the squares up to the king are empty; on a neighbouring line
// it stands level with the king or the squares up to the king's level are.
bool HoldsLine(const TChessboard& b, int a, int o, int ka, int ko, bool alongFile) {
    if (std::abs(a - ka) > 1) return false;
    const int d = SignOf(ko - o);
    const int steps = a == ka ? std::abs(ko - o) - 1 : std::abs(ko - o);
    if (a != ka && o == ko) return true;
    return alongFile ? AreEmpty(b, a, o, 0, d, steps) : AreEmpty(b, o, a, d, 0, steps);
}

// The piece on (a, o) within one line of the king closes in: within two of
// the king's level, or the squares from two beyond it to two short of the
// king's level are empty (the one next to it is not looked at).
bool ApproachesAlong(const TChessboard& b, int a, int o, int ka, int ko, bool alongFile) {
    if (std::abs(a - ka) > 1) return false;
    if (std::abs(o - ko) <= 2) return true;
    const int d = SignOf(ko - o);
    for (int x = o + 2 * d; d * (ko - 2 * d - x) >= 0; x += d)
        if (b.m_aBoard[alongFile ? SquareOf(a, x) : SquareOf(x, a)]) return false;
    return true;
}

// The white pawn on `p` standing on the line from `a` to `c` can step off
// it: it is not frozen by a pin (the freeze test skipped where the pawn's
// move cannot expose its king), and it has a pin-legal move that leaves the
// line: a capture on a file line, any move on a rank line, a push or a
// capture off the diagonal on a diagonal line.
bool CanWhitePawnLeaveLine(const TChessboard& b, int p, int a, int c) {
    const int pf = FileOf(uint8_t(p)), wk = b.WhiteKingSquare(), wkf = b.m_byWhiteKingFile;
    const auto blackAt = [&](int df) { return OnBoard(pf + df, RankOf(uint8_t(p)) + 1) && (b.m_aBoard[p + 8 + df] & COLOUR_BLACK); };
    const bool skipFreeze = (pf == wkf && !b.m_aBoard[p + 8]) || (p == wk + 7 && (wkf == 1 || blackAt(-1))) ||
                            (p == wk + 9 && (wkf == 6 || blackAt(1)));
    if (!skipFreeze && b.IsWhitePieceFrozenByPin(uint8_t(pf), RankOf(uint8_t(p)))) return false;
    const bool fileLine = FileOf(uint8_t(a)) == FileOf(uint8_t(c)), rankLine = RankOf(uint8_t(a)) == RankOf(uint8_t(c));
    if (!fileLine && !b.m_aBoard[p + 8] && IsMovePinLegal<Side::White>(b, p, p + 8)) return true;
    for (int df : {-1, 1}) {
        if (!blackAt(df) || !IsMovePinLegal<Side::White>(b, p, p + 8 + df)) continue;
        // On a diagonal line the capture along that diagonal stays on it.
        const int t = p + 8 + df, lf = SignOf((c & 7) - (a & 7)), lr = SignOf((c >> 3) - (a >> 3));
        const bool staysOnDiagonal = !fileLine && !rankLine && ((t & 7) - (a & 7)) * lr == ((t >> 3) - (a >> 3)) * lf;
        if (!staysOnDiagonal) return true;
    }
    return false;
}

// The one man between the ends of a line can get out of the way: an
// undefended black man White can take (one the black king guards only when
// White attacks it), the white king, a white piece not frozen by a pin, or
// a white pawn that can step off the line.
bool IsObstacleClearable(const TChessboard& b, int o, int a, int c) {
    const uint8_t code = b.m_aBoard[o], f = FileOf(uint8_t(o)), r = RankOf(uint8_t(o));
    if (code & COLOUR_BLACK) {
        if (b.IsSquareAttackedByBlackExceptKing(f, r)) return false;
        uint8_t attackers[64];
        return KingDistance(uint8_t(o), b.BlackKingSquare()) != 1 || b.ListWhiteAttackersOfSquareFlagged(f, r, attackers) > 0;
    }
    if (code == WHITE_KING) return true;
    if (code != WHITE_PAWN) return !b.IsWhitePieceFrozenByPin(f, r);
    return CanWhitePawnLeaveLine(b, o, a, c);
}

}  // namespace

bool CanLineBeCleared(const TChessboard& b, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    const int a = SquareOf(fromFile, fromRank), c = SquareOf(toFile, toRank);
    const int df = SignOf(int(toFile) - int(fromFile)), dr = SignOf(int(toRank) - int(fromRank));
    int obstacle = -1;
    for (int s = a + dr * 8 + df; s != c; s += dr * 8 + df) {
        if (!b.m_aBoard[s]) continue;
        if (obstacle >= 0) return false;
        obstacle = s;
    }
    return obstacle < 0 || IsObstacleClearable(b, obstacle, a, c);
}

uint8_t CountWhiteRooksCuttingOffBlackKing(TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    uint8_t lifted[2];
    MinorPiecesToLift(board, lifted);
    uint8_t n = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != WHITE_ROOK) continue;
        const int f = FileOf(s), r = RankOf(s);
        uint8_t held[2];
        for (int i = 0; i < 2; ++i)
            if (lifted[i] < 64) held[i] = board.m_aBoard[lifted[i]], board.m_aBoard[lifted[i]] = NO_PIECE;
        const bool holds = HoldsLine(board, f, r, kf, kr, true) || HoldsLine(board, r, f, kr, kf, false);
        for (int i = 1; i >= 0; --i)
            if (lifted[i] < 64) board.m_aBoard[lifted[i]] = held[i];
        if (!holds || board.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r))) continue;
        if (KingDistance(s, board.BlackKingSquare()) != 1 || board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) ++n;
    }
    return n;
}

bool CanWhiteMajorPieceApproachBlackKing(const TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (uint8_t code : {uint8_t(WHITE_ROOK), uint8_t(WHITE_QUEEN)})
        for (uint8_t s = 0; s < 64; ++s) {
            if (board.m_aBoard[s] != code) continue;
            const int f = FileOf(s), r = RankOf(s);
            if (ApproachesAlong(board, f, r, kf, kr, true) || ApproachesAlong(board, r, f, kr, kf, false)) return true;
        }
    for (uint8_t s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != WHITE_QUEEN) continue;
        if (KingDistance(s, board.BlackKingSquare()) <= 2) return true;
        const int df = kf - FileOf(s), dr = kr - RankOf(s);
        if (std::abs(std::abs(df) - std::abs(dr)) >= 3) continue;
        int f = FileOf(s), r = RankOf(s);
        for (;;) {
            f += SignOf(df), r += SignOf(dr);
            if (!OnBoard(f, r) || board.m_aBoard[SquareOf(f, r)]) break;
            if (KingDistance(uint8_t(SquareOf(f, r)), board.BlackKingSquare()) == 1) return true;
        }
    }
    return false;
}

namespace {

// The rook or queen on s is safe at the black king. Black not in check, or
// in check from this piece: not an undefended neighbour of the king, and no
// black man but the king takes it. In check from elsewhere: not next to the
// king, or defended with the king lifted.
bool IsMajorPieceSafe(TChessboard& b, uint8_t s) {
    const bool next = KingDistance(s, b.BlackKingSquare()) == 1;
    const uint8_t f = FileOf(s), r = RankOf(s);
    if (b.m_chBlackChecker < 0 || b.m_chBlackChecker == s) {
        uint8_t taker;
        if (next && !b.IsSquareAttackedByWhite(f, r)) return false;
        return !b.FindBlackNonKingPieceCapturingOnSquare(f, r, &taker);
    }
    return !next || WithSquareEmptied(b, b.BlackKingSquare(), [&] { return b.IsSquareAttackedByWhiteScan(f, r); });
}

// The piece at (a, o) on the line next to the king's (ka, ko) walks along
// it to one step past the king's level (the king's level at the edge) over
// empty squares.
bool ReachesPastKing(const TChessboard& b, int a, int o, int ka, int ko, bool alongFile) {
    if (std::abs(a - ka) != 1) return false;
    const int d = SignOf(ko - o);
    const int end = OnBoard(0, ko + d) ? ko + d : ko;
    if (d == 0) return true;
    for (int x = o + d; x != end; x += d)
        if (b.m_aBoard[alongFile ? SquareOf(a, x) : SquareOf(x, a)]) return false;
    return true;
}

// White's line pieces a pinning walk may bring in: queens, and the bishops
// (diagonal pins) or rooks (straight pins).
struct TPinners {
    uint8_t queens[10], pieces[10];
    uint8_t queenCount = 0, pieceCount = 0;
};

TPinners ScannedPinners(const TChessboard& b, uint8_t lineCode) {
    TPinners p;
    for (uint8_t s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] == WHITE_QUEEN && p.queenCount < 10) p.queens[p.queenCount++] = s;
        if (b.m_aBoard[s] == lineCode && p.pieceCount < 10) p.pieces[p.pieceCount++] = s;
    }
    return p;
}

TPinners TrackedPinners(const TChessboard& b, uint8_t lineCode) {
    TPinners p;
    // A tracked slot holds no square (255) for a man the record does not
    // follow, such as a second queen from a promotion: it pins nothing.
    if (b.m_aPieceCounts[PC_WQ] && b.m_byWhiteQueenSquare < 64) p.queens[p.queenCount++] = b.m_byWhiteQueenSquare;
    const bool diagonal = lineCode == WHITE_BISHOP;
    const uint8_t* tracked = diagonal ? b.m_aWhiteBishopSquares : b.m_aWhiteRookSquares;
    const int n = std::min<int>(b.m_aPieceCounts[diagonal ? PC_WB : PC_WR], 2);
    for (int i = 0; i < n; ++i)
        if (tracked[i] < 64) p.pieces[p.pieceCount++] = tracked[i];
    return p;
}

// The line piece on q moves to s along its own lines over empty squares.
bool Reaches(const TChessboard& b, uint8_t q, uint8_t s, bool diagonalOnly, bool straightOnly) {
    if (q == s || !AreSquaresAligned(q, s)) return false;
    const bool straight = FileOf(q) == FileOf(s) || RankOf(q) == RankOf(s);
    if ((diagonalOnly && straight) || (straightOnly && !straight)) return false;
    return IsPathClear(b, q, s);
}

// The moves that pin the black man on p to its king, walking the line
// beyond it: a white man in the way steps off to unmask a line piece behind
// it, a pawn promotes onto it, or a queen or line piece moves onto it.
template <bool Tracked>
uint8_t PinningMovesT(const TChessboard& b, TMove* out, uint8_t file, uint8_t rank) {
    const uint8_t p = SquareOf(file, rank), k = b.BlackKingSquare(), code = b.m_aBoard[p];
    if (!(code & COLOUR_BLACK) || code == BLACK_KING || p == k || !AreSquaresAligned(p, k) || !IsPathClear(b, k, p))
        return 0;
    const int df = SignOf(int(file) - int(FileOf(k))), dr = SignOf(int(rank) - int(RankOf(k)));
    const bool diagonal = df != 0 && dr != 0;
    const uint8_t* c = b.m_aPieceCounts;
    if (diagonal) {
        if ((code & KIND_BISHOP) || c[PC_WB] + c[PC_WQ] == 0) return 0;
    } else {
        if ((code & KIND_ROOK) || c[PC_WR] + c[PC_WQ] == 0) return 0;
        // A pawn on the king's file is pinned only when it is already blocked.
        if (code == BLACK_PAWN && df == 0 &&
            (rank == 0 || !b.m_aBoard[p - 8] || (file > 0 && (b.m_aBoard[p - 9] & COLOUR_WHITE)) ||
             (file < 7 && (b.m_aBoard[p - 7] & COLOUR_WHITE))))
            return 0;
    }
    const uint8_t lineCode = diagonal ? WHITE_BISHOP : WHITE_ROOK, promotion = diagonal ? KIND_BISHOP : KIND_ROOK;
    const TPinners pinners = Tracked ? TrackedPinners(b, lineCode) : ScannedPinners(b, lineCode);
    const auto onLine = [&](uint8_t a, uint8_t t) {
        return AreSquaresAligned(a, t) && (diagonal ? FileOf(a) != FileOf(t) && RankOf(a) != RankOf(t)
                                                    : FileOf(a) == FileOf(t) || RankOf(a) == RankOf(t));
    };
    uint8_t n = 0;
    for (int f = file + df, r = rank + dr; OnBoard(f, r); f += df, r += dr) {
        const uint8_t s = SquareOf(f, r), there = b.m_aBoard[s];
        if (there & COLOUR_WHITE) {
            int bf = f + df, br = r + dr;
            while (OnBoard(bf, br) && !b.m_aBoard[SquareOf(bf, br)]) bf += df, br += dr;
            if (OnBoard(bf, br)) {
                const uint8_t behind = SquareOf(bf, br), piece = b.m_aBoard[behind];
                if (piece == lineCode || piece == WHITE_QUEEN) {
                    TMove moves[32];
                    const uint8_t m = b.GenerateWhitePieceMoves(s, moves);
                    for (int i = 0; i < m; ++i)
                        if (!onLine(k, moves[i].m_byTo) || !onLine(behind, moves[i].m_byTo)) out[n++] = moves[i];
                }
            }
            break;
        }
        if (r == 7 && !there && b.m_aBoard[s - 8] == WHITE_PAWN) {
            out[n++] = TMove{uint8_t(s - 8), s, KIND_QUEEN, 0};
            out[n++] = TMove{uint8_t(s - 8), s, promotion, 0};
        }
        for (int i = 0; i < pinners.queenCount; ++i)
            if (Reaches(b, pinners.queens[i], s, false, false)) out[n++] = TMove{pinners.queens[i], s, 0, 0};
        for (int i = 0; i < pinners.pieceCount; ++i)
            if (Reaches(b, pinners.pieces[i], s, diagonal, !diagonal)) out[n++] = TMove{pinners.pieces[i], s, 0, 0};
        if (there & COLOUR_BLACK) break;
    }
    return n;
}

}  // namespace

bool HasSafeWhiteRookOrQueenCuttingOffBlackKing(TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (uint8_t code : {uint8_t(WHITE_ROOK), uint8_t(WHITE_QUEEN)})
        for (uint8_t s = 0; s < 64; ++s) {
            if (board.m_aBoard[s] != code) continue;
            const int f = FileOf(s), r = RankOf(s);
            const bool safe = IsMajorPieceSafe(board, s);
            if (KingDistance(s, board.BlackKingSquare()) == 1) {
                if (!board.IsWhiteToMove() && !safe) continue;
                if (f == kf || r == kr) return true;
            }
            if (safe && (ReachesPastKing(board, f, r, kf, kr, true) || ReachesPastKing(board, r, f, kr, kf, false)))
                return true;
        }
    return false;
}

uint8_t GenerateWhiteMovesPinningBlackPiece(const TChessboard& board, TMove* moves, uint8_t file, uint8_t rank) {
    return PinningMovesT<false>(board, moves, file, rank);
}

uint8_t GenerateWhiteMovesPinningBlackPieceTracked(const TChessboard& board, TMove* moves, uint8_t file, uint8_t rank) {
    return PinningMovesT<true>(board, moves, file, rank);
}
