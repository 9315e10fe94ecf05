// The key white figure of SH_KEYWHITEFIGURE: a white rook or bishop whose
// line to the black king is blocked by exactly one black minor piece that
// cannot leave it safely.
#include <cstdlib>

#include "board/geometry.h"
#include "engine/predicates/black_occupation.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// Every square strictly between a and b (on one line) is empty.
bool IsLegClear(const TChessboard& b, uint8_t a, uint8_t c) {
    const int df = SignOf(FileOf(c) - FileOf(a)), dr = SignOf(RankOf(c) - RankOf(a));
    for (int f = FileOf(a) + df, r = RankOf(a) + dr; f != FileOf(c) || r != RankOf(c); f += df, r += dr)
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
    return true;
}

// The black blocker of the line from `from` to the black king: empty
// squares and the white king pass, one white knight may stand between;
// 0xFF when anything else or a second blocker stands there.
uint8_t FindLineBlocker(const TChessboard& b, uint8_t from, uint8_t kindA, uint8_t kindB) {
    const int df = SignOf(int(b.m_byBlackKingFile) - FileOf(from)), dr = SignOf(int(b.m_byBlackKingRank) - RankOf(from));
    uint8_t blocker = NO_SQUARE;
    bool knightPassed = false;
    for (int f = FileOf(from) + df, r = RankOf(from) + dr; f != b.m_byBlackKingFile || r != b.m_byBlackKingRank;
         f += df, r += dr) {
        const uint8_t s = SquareOf(f, r), code = b.m_aBoard[s];
        if (code == NO_PIECE || code == WHITE_KING) continue;
        if (code == WHITE_KNIGHT && !knightPassed) {
            knightPassed = true;
            continue;
        }
        if ((code == kindA || code == kindB) && blocker == NO_SQUARE) {
            blocker = s;
            continue;
        }
        return NO_SQUARE;
    }
    return blocker;
}

// Black holds the square by a piece that is not pinned along a diagonal.
bool IsSquareCoveredByBlack(const TChessboard& b, uint8_t file, uint8_t rank) {
    uint8_t list[32];
    const uint8_t n = b.ListBlackNonKingCapturersMarkPinned(file, rank, list);
    if (n == 0) return false;
    bool diagonalPin = false;
    for (int i = 0; i < n; ++i) {
        if (list[i] < 64) return true;
        const uint8_t s = uint8_t(list[i] - 64);
        if (std::abs(FileOf(s) - int(b.m_byBlackKingFile)) == std::abs(RankOf(s) - int(b.m_byBlackKingRank)))
            diagonalPin = true;
    }
    return !diagonalPin;
}

uint8_t FreeBlackPieces(const TChessboard& b, uint8_t code, uint8_t count) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* list = ctx.m_bDLFUPerBoard ? b.m_aDLFUBoardSquares : ctx.m_aDLFUSquares;
    for (int i = 0; i < ctx.m_byDLFUCount && i < 8; ++i)
        if (list[i] < 0x80 && list[i] < 64 && b.m_aBoard[list[i]] == code && count > 0) --count;
    return count;
}

}  // namespace

bool CanTwoWhiteHeavyPiecesReachSquare(TChessboard& b, uint8_t file, uint8_t rank) {
    const uint8_t t = SquareOf(file, rank);
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WR] == 0) return n[PC_WQ] > 1;
    int rooks = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != WHITE_ROOK || s == t) continue;
        if (FileOf(s) == file || RankOf(s) == rank) {
            if (IsLegClear(b, s, t)) ++rooks;
            continue;
        }
        for (const uint8_t corner : {SquareOf(FileOf(s), rank), SquareOf(file, RankOf(s))}) {
            if ((b.m_aBoard[corner] & COLOUR_WHITE) || !IsLegClear(b, s, corner) || !IsLegClear(b, corner, t) ||
                b.IsSquareAttackedByBlack(FileOf(corner), RankOf(corner)))
                continue;
            ++rooks;
            break;
        }
    }
    return n[PC_WQ] + rooks > 1;
}

bool IsKeyFigureLineSecure(TChessboard& b, uint8_t key, uint8_t blocker) {
    const uint8_t* n = b.m_aPieceCounts;
    const bool sameRank = RankOf(key) == RankOf(blocker), sameFile = FileOf(key) == FileOf(blocker);
    if ((sameRank || sameFile) && n[PC_WQ] + n[PC_WR] >= 2) {
        // The squares beside the line next to the king: one that Black does
        // not hold and two heavy white pieces reach breaks the line.
        for (int d : {-1, 1}) {
            const int f = sameRank ? b.m_byBlackKingFile : FileOf(key) + d;
            const int r = sameRank ? RankOf(key) + d : b.m_byBlackKingRank;
            if (!OnBoard(f, r)) continue;
            if (!IsSquareCoveredByBlack(b, uint8_t(f), uint8_t(r)) &&
                CanTwoWhiteHeavyPiecesReachSquare(b, uint8_t(f), uint8_t(r)))
                return false;
        }
    }
    return !CanBlackOccupySquareSafely(b, FileOf(key), RankOf(key));
}

bool ChooseKeyWhiteFigure(TChessboard& b) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    const uint8_t freeQueens = FreeBlackPieces(b, BLACK_QUEEN, n[PC_BQ]);
    const uint8_t freeRooks = FreeBlackPieces(b, BLACK_ROOK, n[PC_BR]);
    const bool pawnNear = HasBlackPawnShieldLow(b);
    if (!pawnNear && (n[PC_WQ] > 0 || freeQueens > 0)) return false;

    const uint8_t bk = b.BlackKingSquare();
    uint8_t key = NO_SQUARE, blocker = NO_SQUARE, fallbackKey = NO_SQUARE, fallbackBlocker = NO_SQUARE;
    for (uint8_t s = 0; s < 64 && key == NO_SQUARE; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (KingDistance(s, bk) < 2) continue;
        if (code == WHITE_ROOK) {
            if (!pawnNear && !(freeRooks == 0 && n[PC_WR] == 1)) continue;
            if (FileOf(s) != b.m_byBlackKingFile && RankOf(s) != b.m_byBlackKingRank) continue;
            const uint8_t bl = FindLineBlocker(b, s, BLACK_BISHOP, BLACK_KNIGHT);
            if (bl == NO_SQUARE || !IsKeyFigureLineSecure(b, s, bl)) continue;
            // A bishop on the back rank shut in by its own pawns is kept
            // only when nothing better turns up.
            const auto shut = [&](int f) { return !OnBoard(f, 1) || b.m_aBoard[SquareOf(f, 1)] == BLACK_PAWN; };
            if (b.m_aBoard[bl] == BLACK_BISHOP && RankOf(bl) == 0 && shut(FileOf(bl) - 1) && shut(FileOf(bl) + 1)) {
                fallbackKey = s;
                fallbackBlocker = bl;
                continue;
            }
            key = s;
            blocker = bl;
        } else if (code == WHITE_BISHOP) {
            if (std::abs(FileOf(s) - int(b.m_byBlackKingFile)) != std::abs(RankOf(s) - int(b.m_byBlackKingRank))) continue;
            const uint8_t bl = FindLineBlocker(b, s, BLACK_KNIGHT, BLACK_ROOK);
            if (bl == NO_SQUARE || !IsKeyFigureLineSecure(b, s, bl)) continue;
            if (b.m_aBoard[bl] == BLACK_KNIGHT && freeRooks > 0) continue;
            key = s;
            blocker = bl;
        }
    }
    if (key == NO_SQUARE) {
        key = fallbackKey;
        blocker = fallbackBlocker;
    }
    if (key == NO_SQUARE) return false;
    ctx.m_byKeyWhiteFigureSquare = key;
    ctx.m_byKeyPinnedSquare = blocker;  // the blocker's square
    ctx.m_bKeyWhiteFigureIsRook = b.m_aBoard[key] == WHITE_ROOK;
    // The parameter word carries the key square.
    b.m_nHeuristics |= SH_KEYWHITEFIGURE;
    b.m_nHeurParams = ComputeHeurParams(b);
    return true;
}
