// Small read-only tests of the heuristic choice, the pruning test and the
// search: the surrounded-king choice, white men held by black pawns, pawn
// captures, the vacated queen diagonal, a few neighbour and rectangle tests,
// black reach through pawn chains and White's safe capture of a square.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/safe_moves.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

// The listing calls receive just a pointer and no length, so a buffer of this size must hold the
// longest list they can write.
constexpr int kListRoom = 40;

bool IsCorner(int s) { return s == 0 || s == 7 || s == 56 || s == 63; }

// The black piece on `from`, capturing on T, and the pieces it lifts: does
// a black piece other than the king retake on `landing`?
bool BlackRetakes(TChessboard& b, int landing) {
    // The square written to `out` is dropped; the yes or no is enough. The board is read as it
    // stands, so callers lift the capturing man first, and for en passant the taken pawn too, to
    // open the lines those men were closing.
    uint8_t out;
    return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(landing), RankOf(landing), &out);
}

}  // namespace

// A chain of vetoes, with the costlier flight count left to the end: only a position that passes
// them all is judged by whether the black king has at most two flight squares.
bool ShouldAssertBlackKingSurrounded(TChessboard& board) {
    const int bk = board.BlackKingSquare(), wk = board.WhiteKingSquare();
    const int bkf = bk & 7, bkr = bk >> 3, wkf = wk & 7, wkr = wk >> 3;
    const bool onEdge = IsBlackKingOnEdge(board);
    // A key white rook on the same edge file or rank as the black king vetoes the choice. With the
    // king on a5 and the rook on a1, both files are 0, so the answer is false. The `k < 64` test
    // must come before the board is indexed.
    if ((board.m_nHeuristics & SH_KEYWHITEFIGURE) && onEdge && board.m_pSearchContext) {
        const uint8_t k = board.m_pSearchContext->m_byKeyWhiteFigureSquare;
        if (k < 64 && board.m_aBoard[k] == WHITE_ROOK) {
            if (bkf == (k & 7) && (bkf == 0 || bkf == 7)) return false;
            if (bkr == (k >> 3) && (bkr == 0 || bkr == 7)) return false;
        }
    }
    // `f` records a white queen helped by at least one bishop or knight. It is withdrawn when
    // Black's only figure is a rook standing next to its king. The vetoes below let some positions
    // through only while it holds.
    bool f = board.m_aPieceCounts[PC_WQ] && (board.m_aPieceCounts[PC_WB] + board.m_aPieceCounts[PC_WN]) >= 1;
    if (Figures(board, 1) == 1 && board.m_aPieceCounts[PC_BR] == 1) {
        for (int s = 0; s < 64; ++s)
            if (board.m_aBoard[s] == BLACK_ROOK && IsNextToBlackKing(board, s)) f = false;
    }
    if ((board.m_shSearchFlags & 0x2) && !f) return false;
    if (Figures(board, 0) <= 2) {
        if (!f) return false;
        if (onEdge) {
            // Only neighbours on files and ranks 1 to 6 count as inner. A king on a4 has b3, b4
            // and b5, a king on a1 just b2. If black men fill all of them, the answer is no.
            bool innerFree = false;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int nf = bkf + df, nr = bkr + dr;
                    if ((!df && !dr) || nf < 1 || nf > 6 || nr < 1 || nr > 6) continue;
                    if (!(board.m_aBoard[SquareOf(nf, nr)] & COLOUR_BLACK)) innerFree = true;
                }
            if (!innerFree) return false;
            if (KingDistance(uint8_t(bk), uint8_t(wk)) == 2 && board.m_aPieceCounts[PC_BQ]) {
                if (IsCorner(bk)) return false;
                // At king distance 2 the file and rank differences add up to 2, 3 or 4, so this
                // leaves out only the pure diagonal case. Black king a4 and white king c5 give 2 +
                // 1 = 3, and file 2 then counts as facing. Corners have already returned, so the
                // king touches exactly one edge and the order of the branches does not matter.
                if (std::abs(bkf - wkf) + std::abs(bkr - wkr) <= 3) {
                    // The white king on the third line facing the black king's edge.
                    bool facing;
                    if (bkf == 0) facing = wkf == 2;
                    else if (bkf == 7) facing = wkf == 5;
                    else if (bkr == 0) facing = wkr == 2;
                    else facing = wkr == 5;
                    if (facing) return false;
                }
            }
        }
    }
    if (board.m_aPieceCounts[PC_WQ] + board.m_aPieceCounts[PC_WR] >= 2 && Material(board, 1) < Material(board, 0)) return false;
    if (IsCorner(bk) && Figures(board, 0) >= 4 && CanBlackCaptureWhiteRookOrQueen(board)) return false;
    // The king's own square is emptied for the count, so that a white line running through the
    // king also reaches the squares behind it.
    const uint8_t flights = WithSquareEmptied(board, uint8_t(bk), [&] { return CountBlackKingFlightSquares(board); });
    return flights <= 2;
}

bool AreWhitePiecesBlockedByBlackPawns(const TChessboard& board) {
    // Without a queen in the piece counts white pawns are passed over, since one of them may be
    // the coming queen. The white king is not exempt: it too needs a black pawn in front of it.
    const bool hasQueen = board.m_aPieceCounts[PC_WQ] != 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_WHITE) || code == WHITE_QUEEN || (code == WHITE_PAWN && !hasQueen)) continue;
        // From square 48 upward the man in front would stand on the last rank, where no black pawn
        // can be, or off the board. Testing this first also keeps `s + 8` inside the array.
        if (s >= 48 || board.m_aBoard[s + 8] != BLACK_PAWN) return false;
        const int p = s + 8;
        uint8_t defenders[kListRoom];
        const uint8_t n = board.ListBlackPiecesCapturingOnSquare(FileOf(p), RankOf(p), defenders);
        bool defended = false;
        for (int i = 0; i < n && !defended; ++i) {
            const int d = defenders[i] & 63;
            if (board.m_aBoard[d] == BLACK_KING) continue;
            // A figure defends by itself. A pawn counts only when a figure backs it, directly or
            // through further pawns, so a chain of pawns resting on nothing but the king does not
            // qualify.
            defended = board.m_aBoard[d] != BLACK_PAWN || IsSquareReachableByBlackFigure(board, FileOf(d), RankOf(d));
        }
        if (!defended) return false;
    }
    return true;
}

bool CanWhitePawnLegallyCaptureOn(const TChessboard& board, uint8_t square) {
    const int s = square, f = s & 7, r = s >> 3;
    // No white pawn can take on the first two ranks, and the bound keeps `s - 9` from going
    // negative. While White is in check, only a capture of the checker itself is considered.
    if (s < 16 || (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != s)) return false;
    if (f > 0 && board.m_aBoard[s - 9] == WHITE_PAWN && !IsWhiteStepBlockedByPin(board, uint8_t(s - 9), 1, 1)) return true;
    if (f < 7 && board.m_aBoard[s - 7] == WHITE_PAWN && !IsWhiteStepBlockedByPin(board, uint8_t(s - 7), -1, 1)) return true;
    if (board.m_aBoard[s] != BLACK_PAWN || r != 4 || !board.m_pParent || board.m_LastMove.m_byTo != s || board.m_LastMove.m_byFrom != s + 16)
        return false;
    // En passant: the pawn starts beside the square and lands above it, not on it. After d7-d5 (51
    // to 35), a white pawn on c5 (34) steps by (1, 1) to d6 (43), and the pin test is asked about
    // that step.
    if (f > 0 && board.m_aBoard[s - 1] == WHITE_PAWN && !IsWhiteStepBlockedByPin(board, uint8_t(s - 1), 1, 1)) return true;
    if (f < 7 && board.m_aBoard[s + 1] == WHITE_PAWN && !IsWhiteStepBlockedByPin(board, uint8_t(s + 1), -1, 1)) return true;
    return false;
}

bool TestBlackQueenOnVacatedDiagonal(TChessboard& board) {
    if (board.m_aPieceCounts[PC_BQ] != 1) return false;
    const uint8_t* q = std::find(board.m_aBoard, board.m_aBoard + 64, BLACK_QUEEN);
    if (q == board.m_aBoard + 64) return false;
    const int s = int(q - board.m_aBoard), v = board.m_LastMove.m_byFrom;
    // Equal file and rank distances put the queen on a diagonal of the square the last move left:
    // queen d8 and vacated e7 give 1 and 1. This is geometry only; whether White can really take
    // the queen is settled by the call below.
    if (std::abs((s & 7) - (v & 7)) != std::abs((s >> 3) - (v >> 3))) return false;
    return CanWhiteOccupySquareSafely(board, FileOf(s), RankOf(s));
}

bool HasBlackBishopDiagonallyAdjacent(const TChessboard& board, uint8_t file, uint8_t rank) {
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1})
            if (OnBoard(file + df, rank + dr) && board.m_aBoard[SquareOf(file + df, rank + dr)] == BLACK_BISHOP) return true;
    return false;
}

bool IsBlackMoveToSquareSafe(const TChessboard& board, uint8_t from, uint8_t to) {
    const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
    if (IsBlackStepBlockedByPin(board, from, int8_t(df), int8_t(dr))) return false;
    uint8_t list[kListRoom];
    if (board.ListWhitePiecesCapturingOnSquare(FileOf(to), RankOf(to), list) == 0) return true;
    // The white list is no longer needed, so its buffer is reused. The moving piece is still on
    // `from` and may be listed as its own guard, hence the loop looks for a different square.
    const uint8_t n = board.ListBlackNonKingPiecesCapturingOnSquare(FileOf(to), RankOf(to), list);
    for (int i = 0; i < n; ++i)
        if ((list[i] & 63) != from) return true;
    return false;
}

bool IsWhitePawnBelowWithOpenSides(const TChessboard& board, uint8_t file, uint8_t rank) {
    if (rank == 0 || board.m_aBoard[SquareOf(file, rank - 1)] != WHITE_PAWN) return false;
    // Beside the pawn there may be no white man, and beside the square in front of it no black
    // man, which the pawn could take. For e4 that means a pawn on e3, no white man on d3 or f3 and
    // no black man on d4 or f4. On an edge file only one side is tested.
    for (const int df : {-1, 1}) {
        const int f = file + df;
        if (f < 0 || f > 7) continue;
        if (board.m_aBoard[SquareOf(f, rank - 1)] & COLOUR_WHITE) return false;
        if (board.m_aBoard[SquareOf(f, rank)] & COLOUR_BLACK) return false;
    }
    return true;
}

bool HasWhitePawnInRectangle(const TChessboard& board, uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2) {
    if (board.m_aPieceCounts[PC_WP] == 0) return false;
    // Both corners are inclusive and the lower one must come first; swapped bounds give an empty
    // rectangle and the answer false.
    auto inside = [&](int s) { return (s & 7) >= f1 && (s & 7) <= f2 && (s >> 3) >= r1 && (s >> 3) <= r2; };
    if (board.m_aPieceCounts[PC_WP] == 1) {
        const uint8_t* p = std::find(board.m_aBoard, board.m_aBoard + 64, WHITE_PAWN);
        return p != board.m_aBoard + 64 && inside(int(p - board.m_aBoard));
    }
    for (int r = r1; r <= r2 && r < 8; ++r)
        for (int f = f1; f <= f2 && f < 8; ++f)
            if (board.m_aBoard[SquareOf(f, r)] == WHITE_PAWN) return true;
    return false;
}

bool HasBlackPawnOnRanksInRange(const TChessboard& board, uint8_t f1, uint8_t r1, uint8_t f2) {
    for (int r = r1; r <= 6; ++r)
        for (int f = f1; f <= f2 && f < 8; ++f)
            if (board.m_aBoard[SquareOf(f, r)] == BLACK_PAWN) return true;
    return false;
}

// Follows pawn chains upward until a figure is found. For d4 with black pawns on c5 and b6 and a
// knight on a8, c5 covers d4, b6 covers c5 and the knight covers b6, so the answer is true. The
// king never counts.
bool IsSquareReachableByBlackFigure(const TChessboard& board, uint8_t file, uint8_t rank) {
    uint8_t list[kListRoom];
    const uint8_t n = board.ListBlackPiecesCapturingOnSquare(file, rank, list);
    for (int i = 0; i < n; ++i) {
        const int s = list[i] & 63;
        const uint8_t code = board.m_aBoard[s];
        if (code == BLACK_KING) continue;
        if (code != BLACK_PAWN) return true;
        // The pawn's square one rank up: the recursion ends at the top.
        if (IsSquareReachableByBlackFigure(board, FileOf(s), RankOf(s))) return true;
    }
    return false;
}

bool CanBlackCaptureWhiteRookOrQueen(TChessboard& board) {
    auto takes = [&](int s) { return CanBlackCaptureOnSquare(board, FileOf(s), RankOf(s)); };
    // Tracked squares spare the board scan. Entries of 64 or more are no squares and are skipped
    // before the board is asked.
    if (board.m_bPieceSquaresTracked) {
        if (board.m_aPieceCounts[PC_WQ] && board.m_byWhiteQueenSquare < 64 && takes(board.m_byWhiteQueenSquare)) return true;
        for (int i = 0; i < std::min<int>(board.m_aPieceCounts[PC_WR], 2); ++i)
            if (board.m_aWhiteRookSquares[i] < 64 && takes(board.m_aWhiteRookSquares[i])) return true;
        return false;
    }
    for (int s = 0; s < 64; ++s)
        if ((board.m_aBoard[s] == WHITE_ROOK || board.m_aBoard[s] == WHITE_QUEEN) && takes(s)) return true;
    return false;
}

bool CanWhiteOccupySquareSafely(TChessboard& board, uint8_t file, uint8_t rank) {
    const int t = SquareOf(file, rank), wk = board.WhiteKingSquare();
    // The king is lifted for this test because it could shield the square from a line piece: with
    // the king on e2 and a black rook on e8, e1 looks covered only while the king stands there.
    // This comes before the check test, since a king move can itself answer a check.
    if (KingDistance(uint8_t(t), uint8_t(wk)) <= 1 &&
        !WithSquareEmptied(board, uint8_t(wk), [&] { return board.IsSquareAttackedByBlack(file, rank); }))
        return true;
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != t) return false;
    uint8_t candidates[kListRoom];
    const uint8_t n = board.ListWhitePiecesCapturingOnSquare(file, rank, candidates);

    // En-passant candidates: they land on L above T.
    if (board.m_aBoard[t] == BLACK_PAWN && rank == 4 && board.m_pParent && board.m_LastMove.m_byTo == t &&
        board.m_LastMove.m_byFrom == t + 16 && board.IsWhiteToMove()) {
        const int l = t + 8;
        for (const int side : {-1, 1}) {
            const int c = t + side;
            if (file + side < 0 || file + side > 7 || board.m_aBoard[c] != WHITE_PAWN) continue;
            const TMove ep{uint8_t(c), uint8_t(l), 0, 0};
            if (board.DoesWhiteMoveExposeKing(ep)) continue;
            bool good = DoesWhiteMoveDiscoverCheck(board, ep);
            // A discovered check is accepted without asking about a retake. Otherwise both pawns
            // are lifted, as both leave their squares, and the retake is asked on `l`, where the
            // capturer lands.
            if (!good) {
                TLiftedPiece pawn(board, uint8_t(c));
                TLiftedPiece taken(board, uint8_t(t));
                good = !BlackRetakes(board, l);
            }
            if (!good) continue;
            if (!IsNextToBlackKing(board, l)) return true;
            const uint8_t bk = board.BlackKingSquare();
            // The black king could take on `l`, so White must cover it. The capturer and the taken
            // pawn are gone by then, and the king is lifted so that a white line passing through
            // it still counts.
            const bool covered = WithSquareEmptied(board, uint8_t(c), [&] {
                return WithSquareEmptied(board, bk, [&] {
                    return WithSquareEmptied(board, uint8_t(t), [&] { return board.IsSquareAttackedByWhiteScan(FileOf(l), RankOf(l)); });
                });
            });
            if (covered) return true;
        }
    }
    // This has to wait until the en passant candidates are tried, because they are found from the
    // board and not from this list.
    if (n == 0) return false;
    for (int i = 0; i < n; ++i) {
        const int c = candidates[i] & 63;
        const bool good = DoesWhiteMoveUncoverLine(board, c, t) ||
                          WithPieceLifted(board, uint8_t(c), [&] { return !BlackRetakes(board, t); });
        if (!good) continue;
        // With several takers, another one is counted as cover against the king's retake, so a
        // good capture is enough.
        if (n > 1 || !IsNextToBlackKing(board, t)) return true;
        // A single taker next to the black king: the king takes back unless
        // White covers T once the taker has left its square.
        if (WithSquareEmptied(board, uint8_t(c), [&] { return board.IsSquareAttackedByWhiteScan(file, rank); })) return true;
    }
    return false;
}

bool IsDrawablePieceCode(uint8_t code) {
    if (code == 0 || code == 0xA2) return true;
    // The top three bits must equal one colour exactly, so a code carrying both colours or a
    // further bit there is refused before its kind is looked at.
    const uint8_t colour = code & 0xE0, kind = code & KIND_MASK;
    if (colour != COLOUR_WHITE && colour != COLOUR_BLACK) return false;
    return kind == KIND_KING || kind == KIND_PAWN || kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN ||
           kind == KIND_KNIGHT;
}

