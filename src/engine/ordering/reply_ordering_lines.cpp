// Line and attacked-piece questions the black-reply ordering asks to score a
// reply: pins on a rank, black hits near the black king, material at stake,
// white lines through vacated squares, uncovered black figures and white
// pieces on the first rank beyond the white king's reach. Pure reads.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/analysis/square_lines.h"
#include "board/detail/rules.h"
#include "engine/predicates/white_immediate_gains.h"

using namespace core::detail;

namespace {

// King 5, pawn 1, bishop 2, rook 3, queen 4, knight 2.
constexpr uint8_t kSecondScale[32] = {0, 5, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2};

int FirstScale(uint8_t code) { return PieceValueByKind[code & KIND_MASK]; }

bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }

// a and b on one rank, file or diagonal; a square shares every line with itself.
bool ShareLine(uint8_t a, uint8_t b) { return a == b || AreSquaresAligned(a, b); }

// Calls hit(square) for the squares a black piece on s bears on: the pawn's
// two capture squares, the knight's jumps, and along its lines every square
// up to where stop(code) ends the walk (the stopping square itself is not
// passed to hit unless passThrough says so). Answers true at the first hit.
template <class Hit, class Stop>
bool AnyBlackTarget(const TChessboard& b, uint8_t s, Hit&& hit, Stop&& stop) {
    const uint8_t code = b.m_aBoard[s];
    const int f = FileOf(s), r = RankOf(s);
    if (code == BLACK_PAWN) {
        for (const int df : {-1, 1})
            if (OnBoard(f + df, r - 1) && hit(SquareOf(f + df, r - 1))) return true;
        return false;
    }
    if (code == BLACK_KNIGHT) {
        const uint8_t cls = KnightJumpRowIndex[s];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i)
            if (hit(uint8_t(s + KnightJumpRows[cls][i]))) return true;
        return false;
    }
    auto walk = [&](int df, int dr) {
        for (int nf = f + df, nr = r + dr; OnBoard(nf, nr); nf += df, nr += dr) {
            const uint8_t t = SquareOf(nf, nr);
            if (stop(b.m_aBoard[t])) return false;
            if (hit(t)) return true;
        }
        return false;
    };
    if ((code & 0x88) == 0x88 && (walk(-1, 0) || walk(1, 0) || walk(0, -1) || walk(0, 1))) return true;
    if ((code & 0x84) == 0x84 && (walk(-1, -1) || walk(1, -1) || walk(-1, 1) || walk(1, 1))) return true;
    return false;
}

}  // namespace

uint8_t FindPinnedBlackPieceOnRankTowardKing(const TChessboard& board, uint8_t square) {
    const int d = SignOf(board.m_byBlackKingFile - FileOf(square));
    if (d == 0) return 0;
    const int q = FirstOccupied(board, FileOf(square), RankOf(square), d, 0);
    if (q < 0 || !IsBlack(board.m_aBoard[q]) || board.m_aBoard[q] == BLACK_KING) return 0;
    const int df = FileOf(q) - board.m_byBlackKingFile, dr = RankOf(q) - board.m_byBlackKingRank;
    // A rank line does not count: the walk itself runs along the rank.
    if (dr == 0 || (df != 0 && df != dr && df != -dr)) return 0;
    return board.IsPinnedToBlackKing(FileOf(q), RankOf(q)) ? uint8_t(q) : 0;
}

bool DoesBlackPieceAttackWhitePieceNearBlackKing(const TChessboard& board, uint8_t square) {
    const uint8_t bk = board.BlackKingSquare();
    auto hit = [&](uint8_t t) { return IsWhite(board.m_aBoard[t]) && KingDistance(t, bk) <= 2; };
    return AnyBlackTarget(board, square, hit, [](uint8_t c) { return IsBlack(c); });
}

bool HasBlackPieceUsableTarget(const TChessboard& board, uint8_t square) {
    const uint8_t code = board.m_aBoard[square];
    if (code == BLACK_PAWN || code == BLACK_KNIGHT) {
        auto hit = [&](uint8_t t) { return board.m_aBoard[t] != NO_PIECE && board.m_aBoard[t] != WHITE_KING && board.m_aBoard[t] != WHITE_PAWN; };
        return AnyBlackTarget(board, square, hit, [](uint8_t) { return false; });
    }
    // Along the lines: empty squares, the white king and white pawns are
    // passed; a black piece ends the walk; a white figure is a target.
    auto hit = [&](uint8_t t) { return IsWhite(board.m_aBoard[t]) && board.m_aBoard[t] != WHITE_KING && board.m_aBoard[t] != WHITE_PAWN; };
    return AnyBlackTarget(board, square, hit, [](uint8_t c) { return IsBlack(c); });
}

int8_t RateListedPieceStakes(TChessboard& board, uint8_t n, const uint8_t* squares, const uint8_t* flags, uint8_t extra) {
    const uint8_t* pc = board.m_aPieceCounts;
    const bool noHeavyPieces = pc[PC_WR] + pc[PC_WQ] + pc[PC_BR] + pc[PC_BQ] + extra == 0;
    auto value = [&](uint8_t code) {
        const int v = kSecondScale[code & KIND_MASK];
        return v == 2 && noHeavyPieces ? 3 : v;
    };
    int safe = 0, threatened = 0;
    const uint8_t wk = board.WhiteKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t q = squares[i];
        if (q == board.m_LastMove.m_byFrom || board.m_aBoard[q] == NO_PIECE) continue;
        const int v = value(board.m_aBoard[q]);
        const uint8_t f = FileOf(q), r = RankOf(q);
        if (board.m_chWhiteChecker < 0) {
            if (flags[i] == 0) {
                if (board.IsSquareAttackedByBlack(f, r))
                    threatened = std::max(threatened, v);
                else
                    safe = std::max(safe, v);
            } else if (IsSquareCapturableByWhitePawn(board, int8_t(f), int8_t(r))) {
                safe = std::max(safe, v);
            } else if (board.m_aBoard[q] == BLACK_QUEEN) {
                uint8_t entries[32];
                const uint8_t count = board.ListWhiteAttackersOfSquareFlagged(f, r, entries);
                for (uint8_t j = 0; j < count; ++j)
                    if (entries[j] < 64 && FirstScale(board.m_aBoard[entries[j]]) < 6) safe = std::max(safe, 5);
            }
        } else if (KingDistance(q, wk) == 1) {
            uint8_t reacher = NO_SQUARE;
            const bool reached =
                WithSquareEmptied(board, wk, [&] { return board.FindBlackPieceReachingSquare(f, r, &reacher); });
            if (!reached) safe = std::max(safe, v);
        }
    }
    if (safe == 0) return int8_t(-threatened);
    if (threatened > safe) return int8_t(safe - threatened);
    return int8_t(safe);
}

uint8_t ListWhiteLinesThroughVacatedSquares(TChessboard& board, uint8_t* list1, uint8_t* list2) {
    uint8_t n = ListWhiteLinePiecesThroughSquare(board, board.m_LastMove.m_byFrom, list1, list2);
    const uint8_t to = board.m_LastMove.m_byTo;
    const bool enPassant = board.m_pParent && to < 56 && board.m_aBoard[to] == BLACK_PAWN &&
                           FileOf(board.m_LastMove.m_byFrom) != FileOf(to) && board.m_pParent->m_aBoard[to] == NO_PIECE;
    if (enPassant) n += ListWhiteLinePiecesThroughSquare(board, uint8_t(to + 8), list1 + n, list2 + n);
    return n;
}

uint8_t FindBlackFigureUncoveredByLastMove(TChessboard& board) {
    if (board.m_chWhiteChecker >= 0) return NO_SQUARE;
    const uint8_t a = board.m_LastMove.m_byFrom;
    const int af = FileOf(a), ar = RankOf(a);
    const uint8_t wk = board.WhiteKingSquare();
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const int w = FirstOccupied(board, af, ar, df, dr);
            if (w < 0) continue;
            const uint8_t slider = board.m_aBoard[w];
            const uint8_t bit = (df != 0 && dr != 0) ? KIND_BISHOP : KIND_ROOK;
            if (!IsWhite(slider) || !(slider & bit)) continue;
            // A pin holds w only when its line does not run through a.
            if (board.IsPinnedToWhiteKing(FileOf(w), RankOf(w)) && !(IsSquareBetween(a, wk, uint8_t(w)) ||
                                                                IsSquareBetween(uint8_t(w), wk, a) ||
                                                                IsSquareBetween(wk, a, uint8_t(w))))
                continue;
            const int x = FirstOccupied(board, af, ar, -df, -dr);
            if (x < 0 || board.m_aBoard[x] < BLACK_BISHOP) continue;
            if (FirstScale(board.m_aBoard[x]) > FirstScale(slider) ||
                !CanBlackCaptureOnSquareWithSquareLifted(board, FileOf(x), RankOf(x), uint8_t(w)))
                return uint8_t(x);
        }
    }
    return NO_SQUARE;
}

bool IsWhiteFirstRankPieceBeyondKingReach(TChessboard& board, uint8_t square) {
    if (board.m_chWhiteChecker < 0 || square == NO_SQUARE || square >= 16) return false;
    const int f = FileOf(square);
    int b = -1;
    if (!IsWhite(board.m_aBoard[f]))
        b = f;
    else if (f > 0 && IsWhite(board.m_aBoard[f - 1]))
        b = f - 1;
    else if (f < 7 && IsWhite(board.m_aBoard[f + 1]))
        b = f + 1;
    if (b < 0) return false;
    const uint8_t wk = board.WhiteKingSquare(), bb = uint8_t(b);
    if (ShareLine(wk, bb)) return false;
    if (KingDistance(wk, square) == 1 && !board.IsSquareAttackedByBlack(FileOf(square), RankOf(square))) return false;
    const uint8_t t = board.m_LastMove.m_byTo;
    if (!ShareLine(t, bb)) return false;
    if (KingDistance(t, bb) <= 1 &&
        !WithSquareEmptied(board, square, [&] { return board.IsSquareAttackedByBlack(FileOf(bb), RankOf(bb)); }))
        return false;
    if (KingDistance(wk, bb) > 2) return true;
    TSmallSquareList common;
    ListCommonNeighbourSquares(wk, bb, common);
    for (uint8_t i = 0; i < common.m_byCount; ++i)
        if (!board.IsSquareAttackedByBlack(FileOf(common.m_aSquares[i]), RankOf(common.m_aSquares[i]))) return false;
    return true;
}

// No black knight one jump from s can have s as a target here: the knight
// list it asks for answers only for knights an even distance sum from the
// white king, and a knight one jump from s always has an odd one.
bool CanBlackKnightReachSquareNearWhiteKing(const TChessboard&, uint8_t) { return false; }
