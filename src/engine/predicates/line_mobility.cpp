// Small board scans that score or filter moves: how far a line piece
// reaches, the material on the board, where White's heavy pieces are,
// whether one already cuts the black king off, and the pressure White's men
// put on the black king's surroundings.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/line_mobility.h"
#include "engine/predicates/king_zone_reach.h"

using namespace core::detail;

namespace {

// Each pair is a file step and a rank step. The order matters to FindWhitePieceOnDiagonals, which
// returns the first hit: lower files come before higher ones, and down before up.
constexpr int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
// Along the rank to the lower file, to the higher file, then the file down, up.
constexpr int kStraights[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// Squares reached from s along the rays: every empty square, and the first
// occupied one when it holds a man of the other colour.
uint8_t CountReach(const TChessboard& b, int s, const int (&rays)[4][2], uint8_t enemy) {
    // For a rook on a1 with an enemy on d1 and a friend on a4, the rank gives b1, c1 and d1, the
    // file gives a2 and a3, and the friend adds nothing: 5 in all. Rays that leave the board at
    // once add 0.
    uint8_t n = 0;
    for (const auto& d : rays)
        for (int f = (s & 7) + d[0], r = (s >> 3) + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t code = b.m_aBoard[SquareOf(f, r)];
            if (!code) {
                ++n;
                continue;
            }
            n += (code & enemy) != 0;
            break;
        }
    return n;
}

// The pressure of a line along the rays: per square reached (the first
// occupied one included) 1 when it holds no man of the scorer's colour, and
// 1 more when it stands next to the black king.
uint16_t ScoreLines(const TChessboard& b, int s, const int (&rays)[4][2], uint8_t own) {
    // The king is the black one whichever side is scored. An empty square beside him is worth 2,
    // one holding the scorer's own man 1, and an own man further off 0. His own square is at
    // distance 0 and gets no bonus for nearness.
    const uint8_t k = b.BlackKingSquare();
    uint16_t score = 0;
    for (const auto& d : rays)
        for (int f = (s & 7) + d[0], r = (s >> 3) + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t x = SquareOf(f, r), code = b.m_aBoard[x];
            score = uint16_t(score + !(code & own) + (KingDistance(x, k) == 1));
            if (code) break;
        }
    return score;
}

// Visits the white queen first, then the rooks. The tracked fields have room for one queen and two
// rooks, and the counts decide which of them are read; the scan takes every queen and rook it
// finds. The visitor cannot stop the walk, so it must ignore later calls itself.
template <class Visit>
void ForEachTrackedOrScanned(const TChessboard& b, Visit&& visit) {
    if (b.m_bPieceSquaresTracked) {
        if (b.m_aPieceCounts[PC_WQ]) visit(int(b.m_byWhiteQueenSquare));
        for (int i = 0; i < b.m_aPieceCounts[PC_WR] && i < 2; ++i) visit(int(b.m_aWhiteRookSquares[i]));
        return;
    }
    for (const uint8_t code : {WHITE_QUEEN, WHITE_ROOK})
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == code) visit(s);
}

}  // namespace

// The colour handed on is the one that may be captured, so it is the opposite of the side in the
// name.
uint8_t CountDiagonalMobilityForWhite(const TChessboard& b, uint8_t square) {
    return CountReach(b, square, kDiagonals, COLOUR_BLACK);
}
uint8_t CountDiagonalMobilityForBlack(const TChessboard& board, uint8_t square) {
    return CountReach(board, square, kDiagonals, COLOUR_WHITE);
}
uint8_t CountOrthogonalMobilityForWhite(const TChessboard& board, uint8_t square) {
    return CountReach(board, square, kStraights, COLOUR_BLACK);
}
uint8_t CountOrthogonalMobilityForBlack(const TChessboard& board, uint8_t square) {
    return CountReach(board, square, kStraights, COLOUR_WHITE);
}

uint8_t FindWhitePieceOnDiagonals(const TChessboard& board, uint8_t square) {
    // Nothing breaks the ray at a black man, so the result is the nearest white man on the first
    // ray that has one, not a proof of a clear line.
    for (const auto& d : kDiagonals)
        for (int f = (square & 7) + d[0], r = (square >> 3) + d[1]; OnBoard(f, r); f += d[0], r += d[1])
            if (board.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE) return SquareOf(f, r);
    return NO_SQUARE;
}

uint8_t FindWhiteQueenOrRookSquare(const TChessboard& board) {
    // A queen goes before a rook: rooks are looked for when the queen count is zero. Without
    // tracking, the lowest-numbered square wins.
    if (board.m_bPieceSquaresTracked) {
        if (board.m_aPieceCounts[PC_WQ]) return board.m_byWhiteQueenSquare;
        return board.m_aPieceCounts[PC_WR] ? board.m_aWhiteRookSquares[0] : NO_SQUARE;
    }
    for (const uint8_t code : {WHITE_QUEEN, WHITE_ROOK}) {
        if (!board.m_aPieceCounts[code == WHITE_QUEEN ? PC_WQ : PC_WR]) continue;
        for (int s = 0; s < 64; ++s)
            if (board.m_aBoard[s] == code) return uint8_t(s);
        return NO_SQUARE;  // counted but not found
    }
    return NO_SQUARE;
}

void CountFiguresAndPawns(const TChessboard& board, uint8_t& figures, uint8_t& pawns, uint8_t& whiteFigures,
                          uint8_t& whitePawns) {
    // The outputs are cleared first and counted up in place, so they must be four separate
    // variables. The first two cover both colours; Black's share is the total less White's.
    figures = pawns = whiteFigures = whitePawns = 0;
    for (const uint8_t code : board.m_aBoard) {
        if (!code) continue;
        const bool pawn = (code & KIND_MASK) == KIND_PAWN, white = (code & COLOUR_WHITE) != 0;
        ++(pawn ? pawns : figures);
        if (white) ++(pawn ? whitePawns : whiteFigures);
    }
}

uint8_t WhiteFigureMaterial(const TChessboard& board) {
    const uint8_t* c = board.m_aPieceCounts;
    // Kings and pawns add nothing. A full set gives 9 + 10 + 6 + 6 = 31, and even nine queens with
    // the other pieces make 103, which fits the byte.
    return uint8_t(9 * c[PC_WQ] + 5 * c[PC_WR] + 3 * c[PC_WB] + 3 * c[PC_WN]);
}
uint8_t BlackFigureMaterial(const TChessboard& board) {
    const uint8_t* c = board.m_aPieceCounts;
    return uint8_t(9 * c[PC_BQ] + 5 * c[PC_BR] + 3 * c[PC_BB] + 3 * c[PC_BN]);
}

bool HasWhiteHeavyPieceTwoLinesFromBlackKing(const TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    bool found = false;
    ForEachTrackedOrScanned(board, [&](int s) {
        // Skips the rest once a piece has been found, and rejects 255, the mark for no square,
        // before it can index the board.
        if (found || s > 63) return;
        const int pf = s & 7, pr = s >> 3;
        // With the king on e8 and a rook on g1 the files differ by 2, so the way from g1 to g8
        // must be clear. A piece already on the king's rank has no way to go. The rank distance is
        // looked at when the file distance is not 2.
        if (std::abs(pf - kf) == 2)
            found = pr == kr || IsPathClear(board, s, SquareOf(pf, kr));
        else if (std::abs(pr - kr) == 2)
            found = pf == kf || IsPathClear(board, s, SquareOf(kf, pr));
    });
    return found;
}

uint16_t ScoreWhiteOrthogonalLines(const TChessboard& board, uint8_t file, uint8_t rank) {
    return ScoreLines(board, SquareOf(file, rank), kStraights, COLOUR_WHITE);
}
uint16_t ScoreWhiteDiagonalLines(const TChessboard& board, uint8_t file, uint8_t rank) {
    return ScoreLines(board, SquareOf(file, rank), kDiagonals, COLOUR_WHITE);
}
uint16_t ScoreBlackOrthogonalLines(const TChessboard& board, uint8_t file, uint8_t rank) {
    return ScoreLines(board, SquareOf(file, rank), kStraights, COLOUR_BLACK);
}
uint16_t ScoreBlackDiagonalLines(const TChessboard& board, uint8_t file, uint8_t rank) {
    return ScoreLines(board, SquareOf(file, rank), kDiagonals, COLOUR_BLACK);
}

uint16_t ScoreWhitePressureOnBlackKing(const TChessboard& board) {
    const uint8_t k = board.BlackKingSquare();
    uint16_t score = 0;
    // Reads the board and not the tracked squares, so promoted men count too. Pawns are left to
    // the helper called at the end.
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s], f = FileOf(s), r = RankOf(s);
        switch (code) {
        // A nearer king scores more: 5 at distance 2, 0 at distance 7.
        case WHITE_KING: score = uint16_t(score + 7 - KingDistance(uint8_t(s), k)); break;
        case WHITE_BISHOP: score = uint16_t(score + ScoreWhiteDiagonalLines(board, f, r)); break;
        case WHITE_ROOK: score = uint16_t(score + ScoreWhiteOrthogonalLines(board, f, r)); break;
        case WHITE_QUEEN: score = uint16_t(score + ScoreWhiteDiagonalLines(board, f, r) + ScoreWhiteOrthogonalLines(board, f, r)); break;
        case WHITE_KNIGHT: {
            const uint8_t cls = KnightJumpRowIndex[s];
            // The count for the square's class bounds the loop, so each entry read is a jump that
            // stays on the board. Jumps are scored like line squares: 1 if no white man is there,
            // 1 more beside the black king.
            for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
                const uint8_t t = uint8_t(s + KnightJumpRows[cls][i]);
                score = uint16_t(score + !(board.m_aBoard[t] & COLOUR_WHITE) + (KingDistance(t, k) == 1));
            }
            break;
        }
        default: break;
        }
    }
    return uint16_t(score + CountWhitePawnsNearBlackKing(board));
}
