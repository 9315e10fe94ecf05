// King and edge pattern tests of the automatic choice of special heuristics.
#include <algorithm>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/heuristics/material_counts.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "engine/predicates/only_defence.h"
#include "engine/predicates/safe_black_moves.h"
#include "engine/run/search_context.h"
#include "engine/predicates/square_control.h"
#include "engine/predicates/trapped_pieces.h"
#include "engine/predicates/unstoppable_pawn.h"
#include "engine/forced_mate/forced_mate_analysis.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Recognises patterns around the black king, at the board's edge and among tied or trapped pieces,
// and answers with a flag, a count or a distance. The tests start from the piece counts, the edge
// distance held in the board flags and scans of the squares, and lean on shared predicates for
// flights, attacks and mobility. Some lift the black king for a moment or play moves on a child
// board, and so take the board as non-const; the position itself is left as it was. The last
// function writes its verdict into the search context instead of returning it.
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
uint8_t EdgeDistance(const TChessboard& b) { return uint8_t((b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3); }
bool IsBlackMan(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
uint8_t FirstSquareHolding(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == code) return s;
    return NO_SQUARE;
}
// Pieces strictly between `from` and the black king, walking the line (the
// two must be aligned); the last one seen goes to `blocker`.
int PiecesBetweenAndKing(const TChessboard& b, uint8_t from, uint8_t& blocker) {
    const int df = SignOf(int(b.m_byBlackKingFile) - FileOf(from)), dr = SignOf(int(b.m_byBlackKingRank) - RankOf(from));
    int f = FileOf(from) + df, r = RankOf(from) + dr, count = 0;
    // The blocker is written only when a man is met, so it keeps the caller's value if the line is
    // empty; with several men it ends as the one nearest the king.
    while (f != b.m_byBlackKingFile || r != b.m_byBlackKingRank) {
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) {
            blocker = b.m_aBoard[SquareOf(f, r)];
            ++count;
        }
        f += df;
        r += dr;
    }
    return count;
}

// The orthogonal neighbour squares a black rook on `square` could step to:
// empty, or holding a white man to take.
uint8_t CountRookEscapeSquares(const TChessboard& b, uint8_t square) {
    static constexpr int kDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    uint8_t n = 0;
    for (const auto& d : kDirs) {
        const int f = FileOf(square) + d[0], r = RankOf(square) + d[1];
        // Only the first step in each direction counts, from 0 to 4 squares, and a square White
        // guards counts as well.
        if (OnBoard(f, r) && !IsBlackMan(b.m_aBoard[SquareOf(f, r)])) ++n;
    }
    return n;
}
// White's legal moves (none from `excluded`) after which Black cannot take
// the moved piece.
uint8_t ListSafeWhiteMoves(TChessboard& b, TMove* out, uint8_t excluded) {
    TMove legal[256];
    const uint8_t count = CollectLegalWhiteMoves(b, legal);
    uint8_t n = 0;
    for (int i = 0; i < count; ++i) {
        // Passing 255 excludes nothing, since no move starts there.
        if (legal[i].m_byFrom == excluded) continue;
        // Each candidate is played on a freshly prepared child, so no move sees the effects of the
        // one before.
        TChessboard* child = PrepareChild(b);
        TMove m = legal[i];
        if (!child || MakeWhiteMove(*child, m) == MOVE_REFUSED) continue;
        // The attack is judged after the move, when captured men are gone and lines opened or
        // closed by the move count. The move stored is the untouched entry from the legal list.
        if (!child->IsSquareAttackedByBlack(FileOf(m.m_byTo), RankOf(m.m_byTo))) out[n++] = legal[i];
    }
    return n;
}

}  // namespace

uint8_t CountLiftedBlackKingFlights(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    const uint8_t king = b.m_aBoard[k];
    // With the king off its square, a white slider sees through to the squares behind it, so the
    // king cannot seem to escape by backing away along the same line. The saved code must go back
    // before returning.
    b.m_aBoard[k] = NO_PIECE;
    const uint8_t n = CountBlackKingFlightSquares(b);
    b.m_aBoard[k] = king;
    return n;
}

bool IsWhiteDiagonalPieceOnBlackKingDiagonal(const TChessboard& b) {
    uint8_t squares[12];
    int n = 0;
    if (b.m_bPieceSquaresTracked) {
        if (b.m_aPieceCounts[PC_WQ] > 0) squares[n++] = b.m_byWhiteQueenSquare;
        // Just two bishop squares are tracked, so the cap keeps the read inside the array even if
        // the count is higher.
        for (int i = 0; i < b.m_aPieceCounts[PC_WB] && i < 2; ++i) squares[n++] = b.m_aWhiteBishopSquares[i];
    } else {
        for (uint8_t code : {uint8_t(WHITE_QUEEN), uint8_t(WHITE_BISHOP)})
            for (uint8_t s = 0; s < 64 && n < 12; ++s)
                if (b.m_aBoard[s] == code) squares[n++] = s;
    }
    for (int i = 0; i < n; ++i) {
        if (squares[i] >= 64) continue;
        // Equal file and rank distances mean a shared diagonal: king e8 and bishop b5 are 3 and 3
        // apart. Men in between are not considered.
        if (std::abs(FileOf(squares[i]) - int(b.m_byBlackKingFile)) ==
            std::abs(RankOf(squares[i]) - int(b.m_byBlackKingRank)))
            return true;
    }
    return false;
}

uint8_t CountWhiteAttackedNeighbours(const TChessboard& b, uint8_t file, uint8_t rank) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            // Occupied neighbours count too, so this is a measure of White's control and not of
            // flights; the result runs from 0 to 8.
            if ((df || dr) && OnBoard(f, r) && b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) ++n;
        }
    return n;
}

bool DoesWhitePieceFreezeBlackPiece(const TChessboard& b, uint8_t s) {
    const uint8_t code = b.m_aBoard[s];
    const int dx = std::abs(FileOf(s) - int(b.m_byBlackKingFile)), dy = std::abs(RankOf(s) - int(b.m_byBlackKingRank));
    uint8_t blocker = NO_PIECE;
    // A rook or knight pinned on a diagonal has no move along it, so it is truly frozen. A bishop,
    // queen or pawn there might still move on the line or take the pinning piece, and does not
    // count.
    if ((code & 0x44) == 0x44 && dx == dy && dx > 0)
        return PiecesBetweenAndKing(b, s, blocker) == 1 && (blocker == BLACK_ROOK || blocker == BLACK_KNIGHT);
    // Exactly one distance is zero, which means a shared file or rank. Here the frozen men are a
    // bishop or a knight, neither of which can move along such a line.
    if ((code & 0x48) == 0x48 && (dx == 0) != (dy == 0))
        return PiecesBetweenAndKing(b, s, blocker) == 1 && (blocker == BLACK_BISHOP || blocker == BLACK_KNIGHT);
    return false;
}

bool IsSweepingWhiteRookApplicable(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    // Any white pawn must be blocked, and at least 14 plies in total are required.
    if (b.m_shPliesTotal < 14 || (n[PC_WP] > 0 && CountUnblockedWhitePawns(b) != 0)) return false;
    const bool loneRook = n[PC_WR] == 1 && n[PC_WQ] + n[PC_WB] + n[PC_WN] == 0;
    if (!loneRook) {
        if (n[PC_WR] == 0) return false;
        // Every line piece but one must be pinning a black piece; that one
        // is the rook that sweeps, with a free way down to the first rank.
        int free = 0;
        uint8_t freeSquare = NO_SQUARE;
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t c = b.m_aBoard[s];
            if (c != WHITE_BISHOP && c != WHITE_ROOK && c != WHITE_QUEEN) continue;
            if (!DoesWhitePieceFreezeBlackPiece(b, s)) {
                ++free;
                freeSquare = s;
            }
        }
        // No free line piece at all is accepted as well; the tests on the file and the first rank
        // are for a single free one.
        if (free > 1) return false;
        if (free == 1) {
            if (b.m_aBoard[freeSquare] != WHITE_ROOK) return false;
            const uint8_t f = FileOf(freeSquare);
            for (int r = 0; r < RankOf(freeSquare); ++r)
                if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
            // A rook already on the first rank need not travel, so an attack on its square does
            // not matter here.
            if (RankOf(freeSquare) > 0 && b.IsSquareAttackedByBlack(f, 0)) return false;
        }
    }
    if (n[PC_BP] == 0) return false;
    // Unless the black king is on the first rank himself, that rank must be empty but for the
    // rook, and this rules out the white king standing there too.
    if (b.m_byBlackKingRank != 0) {
        const uint8_t rook = FirstSquareHolding(b, WHITE_ROOK);
        for (uint8_t s = 0; s < 8; ++s)
            if (s != rook && b.m_aBoard[s] != NO_PIECE) return false;
    }
    return CountBlackPiecesWithSafeMove(b) < 2;
}

bool IsSweepingRookPreferred(TChessboard& b) {
    const uint8_t rook = FirstSquareHolding(b, WHITE_ROOK);
    if (rook == NO_SQUARE) return false;
    if (RankOf(rook) > 0) return true;
    if (b.m_byBlackKingRank > 0 || HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank))
        return true;
    // Reached only with the rook and the black king both on the first rank and the king without a
    // flight. One black pawn off both their files is then enough for a yes.
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN && FileOf(s) != FileOf(rook) && FileOf(s) != b.m_byBlackKingFile) return true;
    return false;
}

bool IsSameColourBishopsAgainstRookPawns(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (material::BlackFigures(b) > 0 || n[PC_WR] + n[PC_WQ] + n[PC_WN] + n[PC_WP] > 0 || n[PC_WB] == 0) return false;
    if (n[PC_WB] >= 2) {
        // Two tracked bishops are always of both colours.
        if (b.m_bPieceSquaresTracked) return false;
        // -1 stands for no bishop seen yet; from the second bishop on, the square colour must
        // match the one before.
        int colour = -1;
        for (uint8_t s = 0; s < 64; ++s) {
            if (b.m_aBoard[s] != WHITE_BISHOP) continue;
            if (colour >= 0 && colour != SquareColour(s)) return false;
            colour = SquareColour(s);
        }
    }
    if (n[PC_BP] == 0) return false;
    int file = -1;
    for (uint8_t s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        // The pawns must share one rook file: a4 and a6 pass, a4 and h5 fail.
        if ((FileOf(s) != 0 && FileOf(s) != 7) || (file >= 0 && file != FileOf(s))) return false;
        file = FileOf(s);
    }
    return true;
}

uint8_t ChooseKingNearCornerDistance(const TChessboard& b) {
    if (!IsSameColourBishopsAgainstRookPawns(b)) return 0;
    const uint8_t s = uint8_t(EdgeDistanceTable[b.m_byBlackKingRank] + EdgeDistanceTable[b.m_byBlackKingFile]);
    // Zero is kept for a position without the pattern, hence the added 1: a king in the corner
    // gives 1. The sum 3 is not raised, so edge distances 1 and 1 give 3, 1 and 2 also give 3, and
    // 2 and 2 give 5.
    return s == 3 ? 3 : uint8_t(s + 1);
}

bool IsExtEdgeStrictApplicable(TChessboard& b) {
    // The material and edge tests come first, so the flight count with the king lifted runs only
    // when they hold.
    return b.m_aPieceCounts[PC_WQ] > 0 && material::WhiteFigures(b) >= 4 && EdgeDistance(b) == 1 &&
           CountLiftedBlackKingFlights(b) < 3;
}

bool IsBlackRookTied(TChessboard& b, uint8_t s) {
    int figures = 0;
    bool heavyNear = false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(s) + df, r = RankOf(s) + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t c = b.m_aBoard[SquareOf(f, r)];
            if (IsBlackMan(c) && c != BLACK_KING && c != BLACK_PAWN) ++figures;
            if (c == BLACK_ROOK || c == BLACK_QUEEN) heavyNear = true;
        }
    // A tied rook has at least one black piece beside it, king and pawns not counted, and exactly
    // one neighbouring square to step to.
    if (figures == 0 || CountRookEscapeSquares(b, s) != 1) return false;
    if (b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BQ] < 3) return true;
    if (heavyNear) return true;
    // With three or more heavy pieces and none beside this rook, it counts as tied only if fewer
    // than two of them are mobile. The rook itself has a single escape square and so never adds to
    // this number.
    int mobile = 0;
    for (uint8_t q = 0; q < 64; ++q) {
        if (b.m_aBoard[q] == BLACK_ROOK && CountRookEscapeSquares(b, q) > 1) ++mobile;
        if (b.m_aBoard[q] == BLACK_QUEEN && CountQueenGuardedSquaresAroundSquare(b, q) > 1) ++mobile;
    }
    return mobile < 2;
}

bool IsBlackHeavyPieceTied(TChessboard& b) {
    if (b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] == 0) return false;
    for (uint8_t q = 0; q < 64; ++q) {
        // A queen is of interest only with exactly one guarded square around her; any other count
        // moves on to the next queen.
        if (b.m_aBoard[q] != BLACK_QUEEN || CountQueenGuardedSquaresAroundSquare(b, q) != 1) continue;
        uint8_t whiteQueen = NO_SQUARE;
        for (int df = -1; df <= 1 && whiteQueen == NO_SQUARE; ++df)
            for (int dr = -1; dr <= 1 && whiteQueen == NO_SQUARE; ++dr) {
                const int f = FileOf(q) + df, r = RankOf(q) + dr;
                if ((df || dr) && OnBoard(f, r) && b.m_aBoard[SquareOf(f, r)] == WHITE_QUEEN) whiteQueen = SquareOf(f, r);
            }
        if (whiteQueen == NO_SQUARE) return true;
        uint8_t capturers[32];
        // A white queen beside her could be taken, so the black queen still counts as tied only
        // when fewer than two black men, the king aside, can capture there.
        if (b.ListBlackNonKingPiecesCapturingOnSquare(FileOf(whiteQueen), RankOf(whiteQueen), capturers) < 2)
            return true;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == BLACK_ROOK && IsBlackRookTied(b, s)) return true;
    return false;
}

bool IsForcedMateAtFirstLevelIndicated(TChessboard& b, uint16_t w, uint16_t black, uint8_t flights) {
    // A king on the edge is turned down at once, as are more than three flights.
    if (EdgeDistance(b) == 0 || flights > 3 || black < w) return false;
    const int figures = material::WhiteFigures(b);
    // More than two unblocked white figures rule the pattern out.
    if (figures - CountBlockedWhiteFigures(b) > 2) return false;
    if (flights > 1) {
        int trapped = 0;
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t c = b.m_aBoard[s];
            if (c == WHITE_BISHOP && IsWhiteBishopTrappedAfterCaptures(b, s)) ++trapped;
            if (c == WHITE_ROOK && IsWhiteLinePieceTrappedByBlackPawns(b, s)) ++trapped;
            if (c == WHITE_KNIGHT && AreKnightSquaresGuardedByBlackPawns(b, s)) ++trapped;
        }
        const int near = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) < 3 ? 1 : 0;
        // With two or three flights White needs two effective units, and a king within two steps
        // counts as one. Two figures with one trapped give 0 + 2 - 1 = 1 and fail; with the king
        // near they give 2 and pass.
        if (near + figures - trapped < 2) return false;
    }
    // A single figure is enough only with a white pawn near the black king.
    return figures > 1 || CountWhitePawnsNearBlackKing(b) != 0;
}

// Returns 0 for no match, 0xFF when the black king stands on the fourth rank and 1 when he is
// higher up. The cheap material and square tests run first, the mobility and promotion queries
// last.
uint8_t IsQueenAgainstPawnWallPattern(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WQ] != 1 || n[PC_WR] + n[PC_WB] + n[PC_WN] != 0 || EdgeDistance(b) != 1 || n[PC_WP] == 0) return 0;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    int pawnsAround = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if (OnBoard(kf + df, kr + dr) && b.m_aBoard[SquareOf(kf + df, kr + dr)] == BLACK_PAWN) ++pawnsAround;
    // Below the fourth rank the square two under the king is the first rank or off the board,
    // where no white pawn can stand, so this check also keeps the next lookups in range.
    if (pawnsAround != 3 || kr < 3) return 0;
    // The wall under the king is a black pawn blocked by a white one: with the king on b4 these
    // are the pawns on b3 and b2.
    if (b.m_aBoard[SquareOf(kf, kr - 2)] != WHITE_PAWN || b.m_aBoard[SquareOf(kf, kr - 1)] != BLACK_PAWN) return 0;
    // The squares on either side of the wall pawn must be empty, so the other two pawns stand
    // beside or above the king.
    for (int df : {-1, 1})
        if (OnBoard(kf + df, kr - 1) && b.m_aBoard[SquareOf(kf + df, kr - 1)] != NO_PIECE) return 0;
    const int wf = b.m_byWhiteKingFile;
    // The black pawn directly in front of the white king must be guarded by something other than
    // the black king.
    if (b.m_byWhiteKingRank != 0 || b.m_aBoard[SquareOf(wf, 1)] != BLACK_PAWN ||
        !b.IsSquareAttackedByBlackExceptKing(uint8_t(wf), 1))
        return 0;
    if (HasLegallyMobileBlackFigure(b)) return 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && CanWhitePawnPromote(b, s)) return 0;
    return kr == 3 ? 0xFF : 1;
}

bool IsBlackKingNearFreeCornerSquare(const TChessboard& b) {
    const uint8_t f = b.m_byBlackKingFile, r = b.m_byBlackKingRank;
    // The king is on the edge and at most two steps from a corner: c8 has distances 2 and 0 and
    // passes, d8 has 3 and fails.
    if (EdgeDistance(b) != 0 || std::max(EdgeDistanceTable[f], EdgeDistanceTable[r]) > 2) return false;
    // This is the square diagonally inside the nearest corner: b7 for a king on c8.
    const uint8_t cf = f < 4 ? 1 : 6, cr = r < 4 ? 1 : 6;
    return b.m_aBoard[SquareOf(cf, cr)] == NO_PIECE && !b.IsSquareAttackedByWhite(cf, cr);
}

bool IsBlackKingFortified(const TChessboard& b, uint8_t) {
    if (material::BlackFigures(b) + b.m_aPieceCounts[PC_BP] <= 8) return false;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    int occupied = 0, inner = 0, black = 0, outerCounted = 0, innerCounted = 0;
    int above = 0, below = 0, left = 0, right = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t c = b.m_aBoard[SquareOf(f, r)];
            if (c == NO_PIECE) continue;
            const bool innerRing = std::abs(df) <= 1 && std::abs(dr) <= 1;
            ++occupied;
            if (innerRing) ++inner;
            if (!IsBlackMan(c)) continue;
            ++black;
            bool counted;
            if (!innerRing) {
                // Black men in the outer ring count without a look at White's attackers; only
                // those next to the king must prove they hold.
                counted = true;
                ++outerCounted;
            } else {
                uint8_t attackers[32], capturers[32];
                const uint8_t a = b.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), attackers);
                // A neighbour holds if at most one white man attacks it, or if Black has at least
                // as many capturers as White has attackers.
                counted = a <= 1 || b.ListBlackPiecesCapturingOnSquareMarkPinned(uint8_t(f), uint8_t(r), capturers) >= a;
                if (counted) ++innerCounted;
            }
            if (!counted) continue;
            // One man can serve two sides: a man diagonally up and to the right adds to above and
            // to right.
            if (dr > 0) ++above;
            if (dr < 0) ++below;
            if (df < 0) ++left;
            if (df > 0) ++right;
        }
    const int sides = (above > 0) + (below > 0) + (left > 0) + (right > 0);
    if (innerCounted > 1 && outerCounted > 1 && sides >= 3) return true;
    // The second way to pass ignores who holds what: more than six men of either colour in the 5
    // by 5 area, more than two of them black, and more than one next to the king.
    return occupied > 6 && black > 2 && inner > 1;
}

bool IsBlackKingWalledIn(const TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            // Squares off the board count as walls, so a king in the corner needs three black
            // neighbours, one on the edge five and any other eight.
            if ((!df && !dr) || !OnBoard(kf + df, kr + dr)) continue;
            if (!IsBlackMan(b.m_aBoard[SquareOf(kf + df, kr + dr)])) return false;
        }
    return true;
}

bool IsWhitePieceOnOpenLineToKing(const TChessboard& b, uint8_t s) {
    const int sf = FileOf(s), sr = RankOf(s), kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int dx = std::abs(sf - kf), dy = std::abs(sr - kr);
    // The piece must be within one file or one rank of the king; next to him it passes without
    // further tests.
    if (dx > 1 && dy > 1) return false;
    if (dx <= 1 && dy <= 1) return true;
    // The square next to the king's file (rank) on the piece's rank (file).
    const int tf = dy < dx ? kf + SignOf(sf - kf) : sf;
    const int tr = dy < dx ? sr : kr + SignOf(sr - kr);
    // For a rook the men on the way are not looked at, and only the last test on the target square
    // applies.
    if (b.m_aBoard[s] != WHITE_ROOK) {
        const int stepF = SignOf(tf - sf), stepR = SignOf(tr - sr);
        for (int f = sf + stepF, r = sr + stepR; f != tf || r != tr; f += stepF, r += stepR)
            if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
    }
    return b.m_aBoard[SquareOf(tf, tr)] != WHITE_PAWN;
}

void FilterWhiteLinePiecesReachingKing(const TChessboard& b, TSmallSquareList& out, const TSmallSquareList& in) {
    // The output is emptied before the input is read, so the two lists must be different objects.
    // Order is kept.
    out.Clear();
    for (int i = 0; i < in.m_byCount; ++i)
        if (IsWhitePieceOnOpenLineToKing(b, in.m_aSquares[i])) out.m_aSquares[out.m_byCount++] = in.m_aSquares[i];
}

void FilterWhiteHeavyPieces(const TChessboard& b, TSmallSquareList& out, const TSmallSquareList& in) {
    out.Clear();
    // Both mask bits must be set, so a man with only one of them is left out.
    for (int i = 0; i < in.m_byCount; ++i)
        if ((b.m_aBoard[in.m_aSquares[i]] & 0x48) == 0x48) out.m_aSquares[out.m_byCount++] = in.m_aSquares[i];
}

void ChooseAssertBKSStrict(TChessboard& b) {
    // The search context is dereferenced without a test, so the board must have one. The flag is
    // only ever raised here; a caller that wants it clear must clear it first.
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t flights = CountLiftedBlackKingFlights(b);
    const int figures = material::WhiteFigures(b);
    if (flights == 0) {
        const uint8_t around = CountBlackPiecesAroundBlackKing(b);
        int limit;
        if (EdgeDistance(b) != 0) {
            // Away from the edge the king must be hemmed in by four counted black pieces and have
            // five neighbours under white attack. More than two white figures then settle it, and
            // fewer leave it to the count of free squares two steps away.
            if (around < 4 || CountWhiteAttackedNeighbours(b, b.m_byBlackKingFile, b.m_byBlackKingRank) < 5) return;
            if (figures > 2) {
                ctx.m_bAssertBKSStrict = true;
                return;
            }
            limit = 7;
        } else {
            // On the edge the demands on Black's own men are lower, but three white figures must
            // reach the king's zone and fewer than three free squares may remain.
            if (around < 3 || figures < 3 || CountWhiteFiguresReachingBlackKingZone(b) < 3) return;
            limit = 3;
        }
        if (CountFreeSquaresTwoFromBlackKing(b) < limit) ctx.m_bAssertBKSStrict = true;
        return;
    }
    // Two or more flights leave the flag untouched; with exactly one, White's safe moves are tried
    // to see whether one of them closes it.
    if (flights != 1) return;
    TMove moves[256];
    const uint8_t n = ListSafeWhiteMoves(b, moves, 255);
    for (int i = 0; i < n; ++i) {
        if (CountBlackKingFlightsAfterMove(b, moves[i]) != 0) continue;
        // The safe list holds moves and not positions, so the move is played again on a new child
        // to ask for Black's replies.
        TChessboard* child = PrepareChild(b);
        if (!child || MakeWhiteMove(*child, moves[i]) == MOVE_REFUSED) continue;
        TMove reply{};
        // Strict mode is chosen when the closing move leaves Black a single reply of this kind and
        // it lands right beside the king. The first such move ends the search.
        if (FindOnlyBlackReplyWithKingConfined(*child, reply, 255) == 1 &&
            KingDistance(reply.m_byTo, b.BlackKingSquare()) == 1) {
            ctx.m_bAssertBKSStrict = true;
            return;
        }
    }
}
