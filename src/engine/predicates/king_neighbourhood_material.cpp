/*
 * Judges material near the two kings from the current position by static tests, without a move
 * search of its own. For black pieces near a square, each candidate passes two gates: White must
 * have a way to take it, then Black must have no way to keep it, and the survivors are graded by
 * how much force Black has left. The count beside the black king starts from figures with no
 * defender and spreads looseness to those that depend on them. The pin rating drops a neighbour of
 * the white king at its first failed condition and asks about White's replies last. It depends on
 * the last move and the king squares held in the board being current.
 */
#include "engine/predicates/king_neighbourhood_material.h"

#include <algorithm>

#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/predicates/white_move_attacks.h"

using namespace core::detail;

namespace {

constexpr int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
// Indexed by the kind bits of a piece. The values sit at the single bits 1, 2, 4, 8 and 16 and at
// 12, which is bits 4 and 8 together; other indices give 0.
constexpr uint8_t kMaterial[32] = {0, 10, 1, 0, 3, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 3};

bool IsBlackFigure(uint8_t p) {
    return (p & COLOUR_BLACK) && (p & (KIND_BISHOP | KIND_ROOK | KIND_KNIGHT)) != 0;
}

// Black cannot simply keep the piece on d: no black man but the king takes
// there, and the king only where White does not guard d.
bool IsBlackPieceUndefended(TChessboard& b, uint8_t d) {
    if (KingDistance(b.BlackKingSquare(), d) <= 1 && !b.IsSquareAttackedByWhite(FileOf(d), RankOf(d))) return false;
    uint8_t taker;
    return !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(d), RankOf(d), &taker);
}

bool CanWhiteLinePieceTakeSafely(TChessboard& b, uint8_t file, uint8_t rank, uint8_t piece) {
    const uint8_t* pc = b.m_aPieceCounts;
    // A queen counts for either kind of line, so the capture list is generated only when White has
    // a queen or the asked piece.
    if (pc[PC_WQ] + pc[piece == WHITE_BISHOP ? PC_WB : PC_WR] == 0) return false;
    TMove captures[16];
    const uint8_t target = SquareOf(file, rank);
    const uint8_t n = b.GenerateLegalWhiteCapturesOnSquare(target, captures);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t from = captures[i].m_byFrom, code = b.m_aBoard[from];
        if (code != WHITE_QUEEN && code != piece) continue;
        // The capturer's start square is treated as empty, because leaving it can open a line for
        // a black piece standing behind it.
        if (!CanBlackCaptureOnSquareWithSquareLifted(b, file, rank, from)) return true;
    }
    return false;
}

// A white pawn beside its king that can still move along the pin.
bool PawnMovesAlongPin(const TChessboard& b, uint8_t p) {
    const int wf = b.m_byWhiteKingFile, wr = b.m_byWhiteKingRank, pf = FileOf(p), pr = RankOf(p);
    // On the king's file the pin runs up the board, so the pawn keeps a move exactly when the
    // square ahead is empty.
    if (pf == wf) return p + 8 < 64 && b.m_aBoard[p + 8] == NO_PIECE;
    if (pr != wr + 1) return false;
    const int side = pf - wf;
    // The next square on the diagonal from king through pawn. With the king on e1 and a pawn on f2
    // it is g3, and a black man there can be taken without leaving the line.
    const int af = pf + side, ar = pr + 1;
    const bool blackAhead = OnBoard(af, ar) && (b.m_aBoard[SquareOf(af, ar)] & COLOUR_BLACK);
    // A king on the b or g file with the pawn on the edge beside it has no square beyond the pawn,
    // and that also answers true.
    return wf == (side < 0 ? 1 : 6) || blackAhead;
}

uint8_t PinnedPieceLossNearWhiteKing(TChessboard& b, bool lineKindAsked) {
    const uint8_t last = b.m_LastMove.m_byTo, wk = b.WhiteKingSquare();
    if (last >= 64) return 0;
    uint8_t best = 0, a = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(wk) + df, r = RankOf(wk) + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r)) continue;
            const uint8_t sq = SquareOf(f, r), piece = b.m_aBoard[sq];
            if (!(piece & COLOUR_WHITE)) continue;
            if (piece == WHITE_PAWN && PawnMovesAlongPin(b, sq)) continue;
            uint8_t guard;
            if (!b.IsWhitePieceFrozenByPin(uint8_t(f), uint8_t(r)) || !DoesPieceAttackSquare(b, last, sq) ||
                b.FindWhiteNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &guard))
                continue;
            uint8_t attackers[40];
            const uint8_t c = b.ListBlackPiecesCapturingOnSquareWithXRay(uint8_t(f), uint8_t(r), attackers);
            // The white king stands next to the piece and may take back once, so a single attacker
            // is not enough.
            if (c < 2) continue;
            if (b.FindWhiteNonKingPieceCapturingOnSquare(FileOf(last), RankOf(last), &guard)) continue;
            uint8_t reacher;
            // White's king can remove the last-moved piece itself when it stands beside it and no
            // black piece reaches that square.
            if (KingDistance(wk, last) <= 1 && !b.FindBlackPieceReachingSquare(FileOf(last), RankOf(last), &reacher))
                continue;
            if (lineKindAsked) {
                const uint8_t kind = (f + FileOf(wk)) % 2 ? KIND_BISHOP : KIND_ROOK;
                bool fits = false;
                for (uint8_t i = 0; i < c && !fits; ++i) {
                    // An entry of 64 or more carries a flag above the six square bits. It cannot
                    // index the board as it stands and is left out here, while the loop below
                    // masks the flag off.
                    if (attackers[i] >= 64) continue;
                    const uint8_t p = b.m_aBoard[attackers[i]];
                    fits = p == BLACK_QUEEN || ((p & kind) && !(p & KIND_KNIGHT));
                }
                if (!fits) continue;
            }
            for (uint8_t i = 0; i < c; ++i)
                if ((attackers[i] & 0x3F) != last) a = attackers[i];
            // With two attackers, `a` is the one that did not just move, and White attacking it
            // may break the pair. With three or more, losing one still leaves two, so that test is
            // skipped.
            if ((c > 2 || !b.IsSquareAttackedByWhite(FileOf(a & 0x3F), RankOf(a & 0x3F))) &&
                !HasWhiteMoveAttackingSquare(b, uint8_t(f), uint8_t(r)) && HasWhiteCheckWithUncapturableChecker(b) == 0)
                best = std::max(best, kMaterial[piece & KIND_MASK]);
        }
    return best;
}

}  // namespace

uint16_t CountWhiteFiguresNextToBlackKing(const TChessboard& b) {
    uint8_t figures[8];
    uint8_t j = 0;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (const auto& n : kNeighbours) {
        const int f = kf + n[0], r = kr + n[1];
        // The mask keeps bits 64, 16, 8 and 4, and passing 67 takes bit 64 plus at least one of
        // the others: 64 + 4 = 68 passes, while 64 alone or 16 + 8 + 4 = 28 does not.
        if (OnBoard(f, r) && (b.m_aBoard[SquareOf(f, r)] & 0x5C) > 67) figures[j++] = SquareOf(f, r);
    }
    if (j < 2) return j;
    uint8_t defenders[8][40], counts[8];
    bool loose[8] = {};
    int looseCount = 0;
    for (uint8_t i = 0; i < j; ++i) {
        counts[i] = b.ListWhiteAttackersOfSquarePinFlagged(FileOf(figures[i]), RankOf(figures[i]), defenders[i]);
        if (counts[i] == 0) loose[i] = true, ++looseCount;
    }
    // A figure whose only defender hangs hangs as well.
    for (bool grown = looseCount > 0 && looseCount < j; grown;) {
        grown = false;
        for (uint8_t i = 0; i < j; ++i) {
            if (loose[i] || counts[i] != 1) continue;
            for (uint8_t k = 0; k < j; ++k)
                if (loose[k] && defenders[i][0] == figures[k]) {
                    loose[i] = grown = true;
                    ++looseCount;
                    break;
                }
        }
    }
    // The low byte holds the figures and the high byte the loose ones: three figures with one
    // loose give 256 + 3 = 259.
    return uint16_t(256 * looseCount + j);
}

bool CanWhiteBishopOrQueenTakeSafely(TChessboard& b, uint8_t file, uint8_t rank) {
    return CanWhiteLinePieceTakeSafely(b, file, rank, WHITE_BISHOP);
}
bool CanWhiteRookOrQueenTakeSafely(TChessboard& b, uint8_t file, uint8_t rank) {
    return CanWhiteLinePieceTakeSafely(b, file, rank, WHITE_ROOK);
}

uint8_t RateWinnableBlackPiecesNearSquare(TChessboard& b, uint8_t square) {
    // Eight jumps and five lines add at most 13 entries.
    uint8_t listed[16];
    uint8_t n = 0;
    static constexpr int kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    for (const auto& j : kJumps) {
        const int f = FileOf(square) + j[0], r = RankOf(square) + j[1];
        if (!OnBoard(f, r)) continue;
        const uint8_t d = SquareOf(f, r);
        if (!IsBlackFigure(b.m_aBoard[d]) || !b.CanWhiteKnightReachSquare(uint8_t(f), uint8_t(r))) continue;
        // While White is in check, a knight capture counts only if it takes the checking piece.
        if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != int8_t(d)) continue;
        if (IsBlackPieceUndefended(b, d)) listed[n++] = d;
    }
    static constexpr int kLines[5][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto& l : kLines) {
        const int e = FirstOccupied(b, FileOf(square), RankOf(square), l[0], l[1]);
        // Unlike the knight jumps, the lines also accept a black man that is not a figure; such
        // entries alone leave the rating at 1.
        if (e < 0 || !(b.m_aBoard[e] & COLOUR_BLACK)) continue;
        const uint8_t ef = FileOf(e), er = RankOf(e);
        const bool diagonal = l[0] != 0 && l[1] != 0;
        bool wins = diagonal ? CanWhiteBishopOrQueenTakeSafely(b, ef, er) : CanWhiteRookOrQueenTakeSafely(b, ef, er);
        if (!wins && KingDistance(uint8_t(e), square) == 1 && KingDistance(b.WhiteKingSquare(), uint8_t(e)) == 1 &&
            !b.IsSquareAttackedByBlack(FileOf(square), RankOf(square)))
            wins = !WithSquareEmptied(b, b.WhiteKingSquare(), [&] { return b.IsSquareAttackedByBlack(ef, er); });
        if (wins && IsBlackPieceUndefended(b, uint8_t(e))) listed[n++] = uint8_t(e);
    }
    if (n == 0) return 0;
    const uint8_t* pc = b.m_aPieceCounts;
    uint8_t rating = 1;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t p = b.m_aBoard[listed[i]];
        if (!IsBlackFigure(p)) continue;
        // If Black has one rook and one knight, winning the rook returns 3, as it is the only
        // heavy piece, while winning the knight gives 2.
        if (pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN] == 1 || (pc[PC_BR] + pc[PC_BQ] == 1 && (p & KIND_ROOK)))
            return 3;
        rating = 2;
    }
    return rating;
}

uint8_t PinnedPieceLossNearWhiteKingA(TChessboard& b) { return PinnedPieceLossNearWhiteKing(b, false); }
uint8_t PinnedPieceLossNearWhiteKingB(TChessboard& b) { return PinnedPieceLossNearWhiteKing(b, true); }
