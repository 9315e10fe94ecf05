/*
 * Judges from material and the surroundings of the black king how promising a forced mate is, and
 * turns a verdict into the start level and level limit of the forced-mate search.
 * AnalyseForcedMateMaterial leads: a non-zero answer of ClassifyMaterialForForcedMate wins, then
 * come rook and queen patterns, then a comparison of adjusted material totals with
 * ScoreMaterialForForcedMate as the fallback scale. The verdict is a two-byte code, and
 * ApplyForcedMateAnalysis reads such a code byte by byte and writes the search context. Several
 * tests lift a piece and put it back, or play moves on the child board of the next ply, so they
 * need a mutable board.
 */
#include "engine/forced_mate/forced_mate_analysis.h"

#include <cstdlib>

#include "engine/predicates/black_checks.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/side_traits.h"
#include "engine/analysis/analysis_node_predicates.h"
#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/open_lines.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/trapped_pieces.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using core::detail::OnBoard;
using core::detail::PlayOnChild;
using core::detail::Side;
using namespace material;

namespace {

// Lies outside 0 to 63, so the `< 64` and `>= 64` tests on squares also sort out "no square".
constexpr uint8_t kNone = 0xFF;

bool KingInCorner(const TChessboard& b) {
    return (b.m_byBlackKingFile == 0 || b.m_byBlackKingFile == 7) && (b.m_byBlackKingRank == 0 || b.m_byBlackKingRank == 7);
}
bool KingOnEdge(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0; }
bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
uint8_t Kind(uint8_t code) { return code & KIND_MASK; }

// Pieces in the box of `radius` around the black king that pass `test`; the
// king's own square never counts (it reads as emptied).
template <class Test>
int CountAroundBlackKing(const TChessboard& b, int radius, Test test) {
    // The box has at most 8 squares for radius 1 and 24 for radius 2, fewer at the edge: a king on
    // a1 sees 3 and 8. A larger radius includes the smaller one, so counts for radius 1 and 2
    // overlap.
    int n = 0;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int f = kf - radius; f <= kf + radius; ++f)
        for (int r = kr - radius; r <= kr + radius; ++r)
            if (OnBoard(f, r) && (f != kf || r != kr) && test(b.m_aBoard[SquareOf(f, r)])) ++n;
    return n;
}
int BlackAround(const TChessboard& b, int radius) { return CountAroundBlackKing(b, radius, IsBlack); }

int KingsDistance(const TChessboard& b) { return KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()); }

uint8_t FirstSquareOf(const TChessboard& b, uint8_t code) {
    // With several pieces of the code the lowest square wins, so the answer stands for "the" piece
    // only when the count is 1.
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == code) return s;
    return kNone;
}
uint8_t WhiteQueenSquare(const TChessboard& b) {
    // The tracked square is used only while tracking is valid and holds a real square; otherwise
    // the board is scanned, which gives kNone without a queen. Callers must test the result before
    // using it as an index.
    if (b.m_bPieceSquaresTracked && b.m_byWhiteQueenSquare < 64) return b.m_byWhiteQueenSquare;
    return FirstSquareOf(b, WHITE_QUEEN);
}

// The tracked queen when the tracked squares are valid, else any white queen.
bool SomeWhiteQueenReachesGuardedSquareNextToBlackKing(TChessboard& b) {
    if (b.m_bPieceSquaresTracked && b.m_byWhiteQueenSquare < 64)
        return CanQueenReachGuardedSquareNextToBlackKing(b, b.m_byWhiteQueenSquare);
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN && CanQueenReachGuardedSquareNextToBlackKing(b, s)) return true;
    return false;
}

// The pawn count comes first, so a board without white pawns skips the promotion test.
bool PromotionThreat(TChessboard& b) { return b.m_aPieceCounts[PC_WP] > 0 && HasWhitePawnThreateningPromotion(b) != 0; }

// Black's pieces of each figure kind (Q, R, B, N) that the root choice of
// SH_DONTLETFIGUREUNBLOCK counted as free to act: the kind's count less the
// remainder that choice stored in the context (the list itself may have
// been pruned or relaxed since, and holds the tied figures, not the free).
void FreeBlackFiguresByKind(const TChessboard& b, int out[4]) {
    const TSearchContextData& c = *b.m_pSearchContext;
    const uint8_t stored[4] = {c.m_byBlockedBlackQueens, c.m_byBlockedBlackRooks, c.m_byBlockedBlackBishops,
                               c.m_byBlockedBlackKnights};
    static constexpr uint8_t kCounts[4] = {PC_BQ, PC_BR, PC_BB, PC_BN};
    // Two rooks with one stored leave one free. If a kind has lost pieces since the choice, the
    // difference can fall below zero; the signed result keeps that, and the caller's `>=` tests
    // then fail as they should.
    for (int k = 0; k < 4; ++k) out[k] = b.m_aPieceCounts[kCounts[k]] - stored[k];
}

// ---------------------------------------------------------------- small tests

uint8_t AdjustBlackMaterialForPromotions(const TChessboard& b, int black) {
    // Each black pawn on the second rank that can step or capture onto the first adds 2, so two of
    // them lift 20 to 24. A black king in front counts as room, while pins and the side to move
    // are not looked at.
    for (int f = 0; f < 8; ++f) {
        if (b.m_aBoard[SquareOf(f, 1)] != BLACK_PAWN) continue;
        const uint8_t ahead = b.m_aBoard[SquareOf(f, 0)];
        bool runs = ahead == NO_PIECE || ahead == BLACK_KING;
        for (const int df : {-1, 1})
            runs = runs || (OnBoard(f + df, 0) && IsWhite(b.m_aBoard[SquareOf(f + df, 0)]));
        if (runs) black += 2;
    }
    return uint8_t(black);
}

int AdjustWhiteMaterialForPromotionAndQueen(TChessboard& b, int white) {
    // The 8 is added once, however many pawns threaten to promote. The 7 comes off only for a
    // single queen, since with two the trapped one is not the whole attack: 20 with a threat and a
    // trapped lone queen becomes 28, then 21.
    if (PromotionThreat(b)) white += 8;
    uint8_t out = 0;
    if (b.m_aPieceCounts[PC_WQ] == 1 && IsWhiteQueenTrapped(b, &out)) white -= 7;
    return white;
}

int ValueOf(uint8_t code) { return PieceValueByKind[Kind(code)]; }

void ListUnpinnedWhiteRooksBishopsKnights(const TChessboard& b, TSmallSquareList& list) {
    list.Clear();
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aBoard[s];
        if ((c == WHITE_ROOK || c == WHITE_BISHOP || c == WHITE_KNIGHT) && !b.IsPinnedToWhiteKing(FileOf(s), RankOf(s)))
            list.AddUnique(s);
    }
}

// Flood fill over squares not held by Black and not attacked by White; a white man may be stepped
// onto if nothing guards it. The caller must have lifted the black king and marked its square as
// seen, or the fill would add that square again.
void CollectBlackKingRegion(const TChessboard& b, uint8_t square, TSquareList& region, bool seen[64]) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(square) + df, r = RankOf(square) + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            if (seen[s] || IsBlack(b.m_aBoard[s])) continue;
            // Marked before the attack test, so an attacked square is tested once and never
            // entered, and the recursion ends. It also means region gets a square at most once.
            seen[s] = true;
            if (b.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r))) continue;
            region.m_aSquares[region.m_byCount++] = s;
            CollectBlackKingRegion(b, s, region, seen);
        }
}

// Squares the black king can wander to unattacked, starting from its own.
int BlackKingRegionSize(TChessboard& b) {
    const uint8_t bk = b.BlackKingSquare();
    // The king must be off the board while White's attacks are scanned, or it would shield the
    // squares behind it: with a rook on e1 and the king on e5, e6 would look free. It is put back
    // before the return.
    b.m_aBoard[bk] = NO_PIECE;
    TSquareList region{};
    bool seen[64] = {};
    seen[bk] = true;
    // A king in check does not count its own square, but the fill still starts from there.
    if (!b.IsSquareAttackedByWhiteScan(FileOf(bk), RankOf(bk))) region.m_aSquares[region.m_byCount++] = bk;
    CollectBlackKingRegion(b, bk, region, seen);
    b.m_aBoard[bk] = BLACK_KING;
    return region.m_byCount;
}

int CountWhiteAttackersOfBlackKing(const TChessboard& b) {
    const uint8_t bk = b.BlackKingSquare();
    // The king counts within distance 4 and knights within 5, whereas bishops, rooks and queens
    // count from anywhere on the board. Pawns are left out.
    int n = KingDistance(b.WhiteKingSquare(), bk) <= 4 ? 1 : 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aBoard[s];
        if (c == WHITE_BISHOP || c == WHITE_ROOK || c == WHITE_QUEEN) ++n;
        if (c == WHITE_KNIGHT && KingDistance(s, bk) <= 5) ++n;
    }
    return n;
}

int CountPiecesAroundBlackKing(const TChessboard& b, int radius) {
    return CountAroundBlackKing(b, radius, [](uint8_t c) { return c != NO_PIECE; });
}

bool IsWhiteRookPassive(TChessboard& b, uint8_t square) {
    // A rook that already reaches the zone is not passive. Otherwise the method looks for one rook
    // move after which it would.
    if (RookReachesBlackKingZone(b, square) != 0) return false;
    const uint8_t bk = b.BlackKingSquare();
    const uint8_t rook = b.m_aBoard[square];
    // The rook is lifted so that it neither blocks lines through its old square nor counts as the
    // guard of the square it moves to. Every path after this must reach the line that puts it
    // back.
    b.m_aBoard[square] = NO_PIECE;
    bool passive = true;
    static constexpr int kDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : kDirs) {
        for (int f = FileOf(square) + d[0], r = RankOf(square) + d[1]; passive && OnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t q = SquareOf(f, r);
            if (IsWhite(b.m_aBoard[q])) break;
            uint8_t taker = kNone;
            const bool blackTakes = b.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &taker);
            // A target square counts if no black piece but the king can take there, and, next to
            // the king, if another white man guards it, since the king could take an unguarded
            // rook. RookReachesBlackKingZone works from coordinates, so the rook need not stand on
            // q.
            if (!blackTakes && (KingDistance(q, bk) > 1 || b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) &&
                RookReachesBlackKingZone(b, q) != 0)
                passive = false;
            // A black man may be captured, so its square is tested before the walk stops; a white
            // man stops the walk before its square is tested.
            if (IsBlack(b.m_aBoard[q])) break;
        }
    }
    b.m_aBoard[square] = rook;
    return passive;
}

// Free way from `square` along the file to `rank`, then the square there.
bool FileWayFree(const TChessboard& b, int file, int from, int to) {
    const int step = to > from ? 1 : -1;
    // The target square is part of the test and must be empty too: from rank 1 to rank 4 the loop
    // looks at 2, 3 and 4.
    for (int r = from + step; r != to + step; r += step)
        if (b.m_aBoard[SquareOf(file, r)] != NO_PIECE) return false;
    return true;
}
bool RankWayFree(const TChessboard& b, int rank, int from, int to) {
    const int step = to > from ? 1 : -1;
    for (int f = from + step; f != to + step; f += step)
        if (b.m_aBoard[SquareOf(f, rank)] != NO_PIECE) return false;
    return true;
}

bool CanRookReachBlackKingLine(const TChessboard& b, uint8_t square) {
    const uint8_t bk = b.BlackKingSquare();
    if (KingDistance(square, bk) <= 1) return true;
    const int f = FileOf(square), r = RankOf(square), kf = FileOf(bk), kr = RankOf(bk);
    // A rook already on the king's file or rank, but not next to it, gives false; what is asked is
    // whether one move along an empty way brings it onto such a line. The way from there to the
    // king is not examined.
    if (f == kf || r == kr) return false;
    return FileWayFree(b, f, r, kr) || RankWayFree(b, r, f, kf);
}

bool IsCorneredKingShieldedByRook(TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    if (!KingInCorner(b) || KingsDistance(b) < 4 || WhiteFigures(pc) > 3 || BlackFigures(pc) < 2 || pc[PC_BR] == 0)
        return false;
    for (uint8_t s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_ROOK || !CanRookReachBlackKingLine(b, s)) continue;
        // The first rook that qualifies settles the answer. Nothing in this test depends on which
        // rook it is, so looking at further rooks could not change it.
        return TestBlackPawnShield(b) && ListWhitePiecesReachingBlackKingZone(b, nullptr) <= 1;
    }
    return false;
}

// A legal reply to Black's check that takes the checker.
bool CanWhiteTakeChecker(TChessboard& afterCheck) {
    // Without a checker on a real square there is nothing to take, and the cast below would
    // compare with a meaningless square.
    if (afterCheck.m_chWhiteChecker < 0 || afterCheck.m_chWhiteChecker >= 64) return false;
    TMove moves[256];
    const uint8_t n = afterCheck.FilterLegalWhiteMoves(moves, afterCheck.GenerateWhiteCheckEvasions(moves));
    for (uint8_t i = 0; i < n; ++i)
        if (moves[i].m_byTo == uint8_t(afterCheck.m_chWhiteChecker)) return true;
    return false;
}

// Black must be to move in b. Each legal check is played on the child board, and it counts if
// White is then in check and no legal reply lands on the checker's square.
uint8_t CountUntakeableBlackChecks(TChessboard& b) {
    TMove checks[256];
    const uint8_t n = b.FilterLegalBlackMoves(checks, GenerateBlackChecks(b, checks));
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i) {
        // The child is prepared afresh for every check, because the move before it has changed
        // that board. A missing child or a refused move is skipped and not counted.
        TChessboard* child = PrepareChild(b);
        if (child == nullptr || MakeBlackMoveForGui(*child, checks[i], true) == 0) continue;
        if (child->m_chWhiteChecker >= 0 && !CanWhiteTakeChecker(*child)) ++count;
    }
    return count;
}

// Runs `test` on a colour-swapped copy of b in the next ply slot with the
// mirrored White to move, so that Black's threats are White's there. The
// copy's history lies in the other coordinates, so a line root without kings
// or rooks takes every castling right away from it. Nothing runs without
// room below.
template <class Test>
void OnMirroredChild(TChessboard& b, Test test) {
    // On this early return the test has not run, so callers must set their result to a harmless
    // default first. With 3 plies left the copy gets 1.
    if (b.m_shPliesLeft < 3) return;
    TChessboard* m = PrepareChild(b);
    if (m == nullptr) return;
    m->MirrorWithColoursSwapped();
    // The mirror swaps ranks, and flipping the three rank bits does the same to the last move: e2
    // is 12, and 12 ^ 56 is 52, which is e7. The derived fields are rebuilt after this, once board
    // and plies agree.
    m->m_LastMove.m_byFrom ^= 56;
    m->m_LastMove.m_byTo ^= 56;
    m->m_shPliesLeft = uint16_t(b.m_shPliesLeft - 2);
    m->RebuildDerivedFields(false);
    TSearchContext& ctx = *b.m_pSearchContext;
    TChessboard noCastlingRoot(false);
    TChessboard* const lineRoot = ctx.m_pLineRootBoard;
    ctx.m_pLineRootBoard = &noCastlingRoot;
    test(*m);
    // noCastlingRoot lives on this stack frame, so the context must get its old root back before
    // the return.
    ctx.m_pLineRootBoard = lineRoot;
}

uint8_t FallbackScore(TChessboard& b, int white, int black, bool rookWeak) {
    // The score runs from 0 to 4, so this gives 1 to 5 with a white bishop on the board and 0
    // without one.
    return b.m_aPieceCounts[PC_WB] > 0 ? uint8_t(ScoreMaterialForForcedMate(b, white, black, rookWeak) + 1) : 0;
}

}  // namespace

bool TestWhitePieceApproach(TChessboard& b, uint8_t square) {
    if (!b.IsWhiteToMove() || square >= 64 || !IsWhite(b.m_aBoard[square])) return false;
    TMove moves[64];
    const uint8_t n = b.FilterLegalWhiteMoves(moves, b.GenerateWhitePieceMoves(square, moves));
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result = MOVE_REFUSED;
        TChessboard* child = PlayOnChild<Side::White>(b, moves[i], result);
        if (child == nullptr) continue;
        TSmallSquareList reach{};
        // The whole zone list is built after each move, but only the moved piece on its new square
        // counts; another piece that reaches the zone proves nothing about this one. A board with
        // Black to move gives false at once.
        ListWhitePiecesReachingBlackKingZone(*child, &reach);
        if (reach.Contains(moves[i].m_byTo)) return true;
    }
    return false;
}

bool TestBlackPawnShield(const TChessboard& b) {
    if (!KingInCorner(b)) return false;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int df = kf == 0 ? 1 : -1, dr = kr == 0 ? 1 : -1;
    // The two pawns stand a knight's move from the cornered king: for h8 they are g6 and f7, for
    // a1 they are b3 and c2.
    return b.m_aBoard[SquareOf(kf + df, kr + 2 * dr)] == BLACK_PAWN &&
           b.m_aBoard[SquareOf(kf + 2 * df, kr + dr)] == BLACK_PAWN;
}

uint8_t CountUnblockedWhitePawns(const TChessboard& b) {
    uint8_t n = 0;
    // First and last rank are left out, which keeps s + 8 on the board.
    for (uint8_t s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const uint8_t ahead = b.m_aBoard[s + 8];
        // A figure in front does not make the pawn blocked, because it can move away; a pawn of
        // either colour does, unless the white pawn can capture to a side. The OnBoard test keeps
        // the a and h files from wrapping round.
        bool free = Kind(ahead) != KIND_PAWN;
        for (const int df : {-1, 1})
            free = free || (OnBoard(FileOf(s) + df, RankOf(s) + 1) && IsBlack(b.m_aBoard[s + 8 + df]));
        n += free;
    }
    return n;
}

// Gives 2 for a rook directly beside the king on its file or rank, 1 if a clear line leads to a
// square around the king, else 0. The distance is tested before the occupancy, so the last square
// may be occupied: with the king on g8, a rook on f1 needs f2 to f6 empty, but not f7.
uint8_t RookReachesBlackKingZone(const TChessboard& b, uint8_t square) {
    const int f = FileOf(square), r = RankOf(square), kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    if ((r == kr && std::abs(f - kf) <= 1) || (f == kf && std::abs(r - kr) <= 1)) return 2;
    // Along the file toward the king's rank, then along the rank toward its file.
    if (std::abs(f - kf) <= 1 && r != kr) {
        const int step = kr > r ? 1 : -1;
        for (int q = r + step; OnBoard(f, q); q += step) {
            if (std::abs(q - kr) <= 1) return 1;
            if (b.m_aBoard[SquareOf(f, q)] != NO_PIECE) break;
        }
    }
    if (std::abs(r - kr) <= 1 && f != kf) {
        const int step = kf > f ? 1 : -1;
        for (int q = f + step; OnBoard(q, r); q += step) {
            if (std::abs(q - kf) <= 1) return 1;
            if (b.m_aBoard[SquareOf(q, r)] != NO_PIECE) break;
        }
    }
    return 0;
}

bool IsWhiteRookIneffective(TChessboard& b, uint8_t square) {
    if (IsWhiteRookPassive(b, square)) return true;
    // The crowding rule below needs at least 18 men, and bit 0x2 of the search flags turns it off.
    // It takes a king so hemmed in that a rook finds no way to it even when it is not passive.
    if ((b.m_shSearchFlags & 0x2) || Men(b) < 18) return false;
    const int r1 = CountPiecesAroundBlackKing(b, 1), r2 = CountPiecesAroundBlackKing(b, 2);
    if (r1 < 3) return false;
    // r2 includes the inner ring. With exactly 3 neighbours the wide box must hold 13 men; with 4
    // or more, 6 are enough on the edge and 7 elsewhere.
    if (r1 == 3) return r2 >= 13;
    return r2 >= (KingOnEdge(b) ? 6 : 7);
}

uint8_t CountDangerousBlackChecks(TChessboard& b) {
    if (!b.IsWhiteToMove()) return CountUntakeableBlackChecks(b);
    // White in check cannot pass, so the null move below is not open and the standing check counts
    // as one. Otherwise White passes on the child, and Black's checks are played one ply further
    // down.
    if (b.m_chWhiteChecker >= 0) return 1;
    TChessboard* child = PrepareChild(b);
    if (child == nullptr || !MakeWhiteNullMove(*child)) return 0;
    return CountUntakeableBlackChecks(*child);
}

bool HasSafeWhiteRookNextToBlackKing(TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : kSteps) {
        const int f = kf + d[0], r = kr + d[1];
        if (!OnBoard(f, r) || b.m_aBoard[SquareOf(f, r)] != WHITE_ROOK) continue;
        uint8_t taker = kNone;
        if (b.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &taker)) continue;
        // The guard matters because the search above leaves out the black king, which could take
        // an unguarded rook.
        if (b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) return true;
    }
    return false;
}

bool PrefersThreatStartLevel(TChessboard& b) {
    // Either a white queen faces a king with no black man within two squares, or four white
    // figures are near it with a rook or queen among those within two squares.
    // ApplyForcedMateAnalysis then starts at level 3 instead of 2.
    if (b.m_aPieceCounts[PC_WQ] > 0 && BlackAround(b, 2) == 0) return true;
    return CountWhiteNonPawnsNearBlackKing(b) >= 4 &&
           CountAroundBlackKing(b, 2, [](uint8_t c) { return c == WHITE_ROOK || c == WHITE_QUEEN; }) > 0;
}

void ApplyForcedMateAnalysis(TChessboard& b, uint16_t code) {
    TSearchContextData& c = *b.m_pSearchContext;
    // The low byte L sets the limit and the high byte H raises the start. Code 0x502 gives limit 2
    // and start 2 + 5 = 7, or start 8 with the limit cut to 1.
    const int L = code & 0xFF, H = code >> 8;
    c.m_bFFMAddKingZoneCaptures = true;  // m_bFFMAddCaptures: the captures near the black king
    c.m_chVerifyHeuristics = -1;
    int start = 2, limit = 0;
    // Codes 0 and 1 have the same effect: start 2 and limit 0.
    if (L > 1) {
        // A plain code 2 gives limit 1, while 3 and above keep their value, as does a 2 with a
        // high byte.
        limit = (L == 2 && H == 0) ? L - 1 : L;
        start = PrefersThreatStartLevel(b) ? 3 : 2;
    }
    start += H;
    // Start 2 with limit 4 and start 3 with limit 3 both add up to 6, so the later start does not
    // deepen the search.
    if (start == 3 && limit == 4) limit = 3;
    // The generators know levels 0 to 9, so start and limit together may not pass 9.
    if (start + limit > 9) limit = 9 - start;
    c.m_chFFMLevel = c.m_chFFMBaseLevel = int8_t(start);
    c.m_chFFMLevelLimit = int8_t(limit);
}

uint8_t FindDefenderRouteSquare(const TChessboard& b, uint8_t s, uint8_t t) {
    // Mind the letters: e and l are rank and file of s, f and h those of t. The helper `at` also
    // takes rank before file, the reverse of SquareOf, and turns a square off the board into
    // kNone.
    const int e = RankOf(s), l = FileOf(s), f = RankOf(t), h = FileOf(t);
    const int dr = std::abs(f - e), df = std::abs(h - l), sr = SignOf(f - e), sf = SignOf(h - l);
    auto at = [](int rank, int file) { return OnBoard(file, rank) ? SquareOf(file, rank) : kNone; };
    const uint8_t code = b.m_aBoard[s];
    auto pawn = [&](int dir) -> uint8_t {
        // The target must lie level with the pawn or up to two ranks ahead, at most one file
        // aside. On the same file the route goes by a capture to the side: a black pawn on e5 with
        // target e3 gives d4.
        const bool ahead = dir < 0 ? (e - 2 <= f && f <= e) : (e <= f && f <= e + 2);
        if (!ahead || df > 1) return kNone;
        if (df > 0) return at(e + dir, l + sf);
        return at(e + dir, l == 0 ? 1 : l - 1);
    };
    auto bishop = [&]() -> uint8_t {
        if (df - dr > 2) return kNone;
        if (df == 0) return at(e + sr, l == 0 ? 1 : l - 1);
        if (dr == 0) return at(e == 0 ? 1 : e - 1, l + sf);
        // The diagonal is followed until a square touches t. That square may be occupied, since
        // the distance is tested first, but a man earlier on the way ends the route: from c1
        // toward g5 the answer is f4 if d2 and e3 are empty.
        for (int r = e + sr, q = l + sf; OnBoard(q, r); r += sr, q += sf) {
            const uint8_t sq = SquareOf(q, r);
            if (KingDistance(sq, t) <= 1) return sq;
            if (b.m_aBoard[sq] != NO_PIECE) return kNone;
        }
        return kNone;
    };
    auto rook = [&]() -> uint8_t {
        if (dr > 1 && df > 1) return kNone;
        // The rook goes along its file when t is on it or one file aside, else along its rank.
        // From a1 toward b8 it gives a8; a man on a7 makes a7 the answer, because that is one step
        // short, and a man further down gives none.
        if (df == 0 || (dr != 0 && df == 1)) {
            for (int r = e + sr; r != f; r += sr)
                if (b.m_aBoard[SquareOf(l, r)] != NO_PIECE) return std::abs(r - f) == 1 ? SquareOf(l, r) : kNone;
            return at(f, l);
        }
        for (int q = l + sf; q != h; q += sf)
            if (b.m_aBoard[SquareOf(q, e)] != NO_PIECE) return std::abs(q - h) == 1 ? SquareOf(q, e) : kNone;
        return at(e, h);
    };
    switch (code) {
    case WHITE_KING:
    case BLACK_KING: return at(e + sr, l + sf);
    case BLACK_PAWN: return pawn(-1);
    case WHITE_PAWN: return pawn(+1);
    case WHITE_BISHOP:
    case BLACK_BISHOP: return bishop();
    case WHITE_ROOK:
    case BLACK_ROOK: return rook();
    case WHITE_QUEEN:
    case BLACK_QUEEN:
        // Within one file or rank of t the queen is tried as a rook first, and the bishop route is
        // the second choice.
        if (dr <= 1 || df <= 1) {
            if (const uint8_t sq = rook(); sq != kNone) return sq;
        }
        return bishop();
    case WHITE_KNIGHT:
    case BLACK_KNIGHT: {
        // The jump must land next to t, which fails at three by three. A knight on c6 with target
        // f7 is three files and one rank away and gets e7.
        if (dr > 3 || df > 3 || (dr == 3 && df == 3)) return kNone;
        const int g = dr == 0 ? (e == 0 ? 1 : -1) : sr;
        const int k = df == 0 ? (l == 0 ? 1 : -1) : sf;
        if (df == 3) return at(e + g, l + 2 * sf);
        if (dr == 3) return at(e + 2 * sr, l + k);
        if (df == 2) return at(e + g, l + 2 * sf);
        if (dr == 2) return at(e + 2 * sr, l + k);
        if (const uint8_t sq = at(e + 2 * sr, l + sf); sq != kNone) return sq;
        return at(e + sr, l + 2 * sf);
    }
    default: return kNone;
    }
}

bool CanWhiteStopDefenderRoute(TChessboard& b, uint8_t s, uint8_t t) {
    if (IsSquareCapturableByWhitePawn(b, int8_t(FileOf(s)), int8_t(RankOf(s))) ||
        CanWhiteOccupySquareSafely(b, FileOf(s), RankOf(s)))
        return true;
    // If the defender cannot be taken, only a line piece can still be stopped, by putting a pawn
    // in its way; kings, knights and pawns have no way to cut.
    const uint8_t kind = Kind(b.m_aBoard[s]);
    if (kind != KIND_BISHOP && kind != KIND_ROOK && kind != KIND_QUEEN) return false;
    // Without a route square there is no way to cut.
    if (t >= 64) return false;
    const uint8_t wk = b.WhiteKingSquare();
    int f = FileOf(s), r = RankOf(s);
    while (true) {
        // Each step nears t in file, rank or both, so the loop ends there; t itself is no cutting
        // square.
        f += SignOf(FileOf(t) - f);
        r += SignOf(RankOf(t) - r);
        const uint8_t q = SquareOf(f, r);
        if (q == t) return false;
        if (r == 0 || !IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(r))) continue;
        const uint8_t below = SquareOf(f, r - 1);
        if (b.m_aBoard[below] != WHITE_PAWN) continue;
        // The pawn below must be able to push onto q, which another white pawn guards. A pin
        // forbids the push unless it runs along the king's own file, where the pawn stays on the
        // line.
        if (!AreSquaresAligned(below, wk) || FileOf(below) == FileOf(wk) ||
            !b.IsPinnedToWhiteKing(FileOf(below), RankOf(below)))
            return true;
    }
}

// m is White's material, l Black's, and o says that White's rooks do nothing against the king. The
// first rule that fits decides, so their order matters. Divisions are integer divisions.
uint8_t ScoreMaterialForForcedMate(TChessboard& b, int m, int l, bool o) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int F = WhiteFigures(pc), minors = pc[PC_WB] + pc[PC_WN];
    const uint8_t bk = b.BlackKingSquare();
    if (pc[PC_WQ] + pc[PC_WR] == 0 && !PromotionThreat(b)) return 2;
    if (pc[PC_WP] == 0 || (KingOnEdge(b) && b.m_byBlackKingRank == 0 && pc[PC_BQ] > 0 && pc[PC_BQ] + pc[PC_BR] >= 3 &&
                           l > 3 * m / 2)) {
        // One rook and little else. With m = 8 and one minor piece, l = 19 still gives 2 because 5
        // * 8 / 2 = 20 is larger, and l = 20 gives 4.
        if ((pc[PC_WQ] == 0 || IsCorneredKingShieldedByRook(b)) && pc[PC_WR] == 1 && minors <= 2)
            return (minors + pc[PC_WQ] + 1 > 2 || 5 * m / 2 > l) ? 2 : 4;
    }
    if (l > 2 * m && F <= 3) return pc[PC_WQ] > 0 ? 2 : 3;
    const int V = SumDlfuFigureValuesGuardingSquare(b, bk);
    // Holds when none of the listed black figures guards the king's square, or when Black
    // outweighs White even without them.
    if (V == 0 || l - V > m) {
        if (pc[PC_WR] <= 2 && pc[PC_WQ] == 0 && minors + (KingsDistance(b) == 2 ? 1 : 0) >= 3) {
            // Off the corner the minor-piece rule applies at once. In the corner it needs a king
            // without black figures near it and at most one figure defending its zone, and White
            // must be able to take that one or cut its route.
            bool applies = !KingInCorner(b);
            if (!applies && CountBlackNonPawnsNearBlackKing(b) == 0) {
                TSmallSquareList defenders;
                defenders.Clear();
                ListBlackFigureDefendersOfBlackKingZone(b, defenders);
                applies = defenders.m_byCount == 0 ||
                          (defenders.m_byCount == 1 &&
                           CanWhiteStopDefenderRoute(b, defenders.m_aSquares[0],
                                                     FindDefenderRouteSquare(b, defenders.m_aSquares[0], bk)));
            }
            if (applies) return pc[PC_WR] <= 1 ? 3 : 2;
        }
        if (pc[PC_WQ] == 0 && o) return 2;
    }
    if (l < 2 * m - 2) {
        if ((KingsDistance(b) == 2 && CountWhiteKingFlightSquares(b) < 3) || l >= 37) return 1;
        if (l >= 35) {
            // A white piece is counted again for each square around the king it can take on, so
            // this measures pressure and not the number of attackers.
            int takers = 0;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
                    if ((!df && !dr) || !OnBoard(f, r)) continue;
                    uint8_t list[32];
                    takers += b.ListWhitePiecesCapturingOnSquareWithKing(uint8_t(f), uint8_t(r), list);
                }
            if (takers <= 3) return 1;
        }
        if (pc[PC_WQ] + pc[PC_WR] > 0) {
            // With m = 20 this band holds l below 38. Under 30 gives 0, and so does a queen or a
            // second rook; a lone rook at 30 or more goes on to the next two tests, which look for
            // too few attackers.
            if (l < 3 * m / 2 || pc[PC_WQ] > 0 || pc[PC_WR] != 1) return 0;
            if (pc[PC_WR] + pc[PC_WP] + minors + 1 <= 4) return 1;
            if (pc[PC_WR] + minors == 3 && CountWhiteAttackersOfBlackKing(b) <= 2) return 1;
            return 0;
        }
    }
    return 1;
}

// Returns 0 for no opinion, else 1 to 3 or 0x302, which AnalyseForcedMateMaterial shifts into its
// own code. W and B are the material totals. Steps 6 to 8 fall through when they do not fit, while
// steps 4 and 5 always return.
uint16_t ClassifyMaterialForForcedMate(TChessboard& b, int W, int B, uint8_t flights) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int F = WhiteFigures(pc), minors = pc[PC_WB] + pc[PC_WN];
    const bool inCheck = b.m_chWhiteChecker >= 0;
    // 1. Black's heavy pieces give checks White cannot take.
    if (W < B && pc[PC_BQ] + pc[PC_BR] >= 2 && (inCheck || CountDangerousBlackChecks(b) > 3)) return 2;
    // 2.-3. Black pawns about to promote.
    int p2 = 0;
    for (int f = 0; f < 8; ++f) p2 += b.m_aBoard[SquareOf(f, 1)] == BLACK_PAWN;
    // White is ahead even with 2 added for each advanced pawn: W = 20 against B = 14 and two such
    // pawns compares 18 with 20 and stops here.
    if ((F >= 2 ? 2 * p2 : 0) + B < W) return 0;
    if (2 * W < B + 3 * p2 && p2 > 2 && (F >= 2 || (F == 1 && PromotionThreat(b)))) return 1;
    // 4. Two white rooks without a queen.
    if (pc[PC_WQ] == 0) {
        if (pc[PC_WR] != 2) return 0;
        bool twoRookCount = minors >= 2;
        if (minors >= 3 && CountWhiteNonPawnsAroundBlackKing(b) < 3) return 1;
        if (twoRookCount && HasSafeWhiteRookNextToBlackKing(b)) {
            TSmallSquareList reach;
            reach.Clear();
            // Counts the pieces that reach the zone now, the king at distance 3, and then those
            // that could after one legal move. More than two make an attack, rated 2 when Black
            // has at least 2 * W - 2 and 1 otherwise.
            int sum = ListWhitePiecesReachingBlackKingZone(b, &reach) + (KingsDistance(b) == 3 ? 1 : 0);
            for (uint8_t s = 0; s < 64; ++s)
                if (IsWhite(b.m_aBoard[s]) && !reach.Contains(s) && TestWhitePieceApproach(b, s)) ++sum;
            if (sum > 2) return 2 * W - 2 <= B ? 2 : 1;
        }
        if (flights != 0 || pc[PC_BQ] == 0 || pc[PC_BQ] + pc[PC_BR] < 2) return 0;
        return BlackAround(b, 1) > 4 && minors >= 2 ? 1 : 0;
    }
    // 5. A queen against a cornered king.
    if (KingInCorner(b)) {
        const int blackFigures = CountAroundBlackKing(b, 3, [](uint8_t c) { return IsBlack(c) && Kind(c) != KIND_PAWN; });
        return blackFigures == 0 && F > 3 ? 1 : 0;
    }
    if (flights == 0) {
        // 6.
        if (W <= B && F > 3 && pc[PC_BQ] == 0 && Men(pc) > 21) return 1;
    } else {
        // 7. White's mobile figures with one heavy piece.
        if (flights >= 2) {
            int trappedRooks = 0;
            for (uint8_t s = 0; s < 64; ++s)
                if (b.m_aBoard[s] == WHITE_ROOK && IsWhiteLinePieceTrappedByBlackPawns(b, s)) ++trappedRooks;
            if (pc[PC_WQ] + pc[PC_WR] - trappedRooks == 1 && CountWhiteNonPawnsWithinThreeOfBlackKing(b) < 3 &&
                F + pc[PC_WP] + 1 > 3) {  // men: the king counts
                int trapped = 0;
                for (uint8_t s = 0; s < 64; ++s) {
                    const uint8_t c = b.m_aBoard[s];
                    // A queen counts as trapped when its diagonals are.
                    if (c == WHITE_BISHOP) trapped += IsWhiteBishopTrappedAfterCaptures(b, s);
                    else if (c == WHITE_QUEEN) trapped += IsWhiteBishopTrappedByBlackPawns(b, s);
                    else if (c == WHITE_ROOK || c == WHITE_KNIGHT) trapped += IsWhiteFigureTrappedByBlackPawns(b, s);
                }
                // Trapped figures do not take part in the attack; four figures with two trapped
                // leave 2, which is enough.
                if (F - trapped > 1) return 1;
            }
        }
        // 8. Black far ahead, its pawn shield held by its pieces.
        if (W + W / 3 < B) {
            auto defended = [&](int f, int r) {
                uint8_t taker = kNone;
                return b.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &taker);
            };
            const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
            int pawns = 0, figures = 0;
            for (int f = kf - 2; f <= kf + 2; ++f)
                for (int r = kr - 1; r <= kr + 2; ++r)
                    if (OnBoard(f, r) && b.m_aBoard[SquareOf(f, r)] == BLACK_PAWN && defended(f, r)) ++pawns;
            if (pawns > 2) {
                for (int f = kf - 1; f <= kf + 1; ++f)
                    for (int r = kr - 1; r <= kr + 1; ++r) {
                        if (!OnBoard(f, r)) continue;
                        const uint8_t c = b.m_aBoard[SquareOf(f, r)];
                        if (IsBlack(c) && Kind(c) != KIND_PAWN && Kind(c) != KIND_KING && defended(f, r)) ++figures;
                    }
                // Reached with three or more pawns held by black pieces and a held figure beside
                // the king. A queen that can get to a guarded square next to the king lowers the
                // verdict from 2 to 1.
                if (figures > 0 && F >= 2) return SomeWhiteQueenReachesGuardedSquareNextToBlackKing(b) ? 1 : 2;
            }
        }
    }
    // 9. A crowded king on the edge.
    if (!KingOnEdge(b) || F < 2) return 0;
    // The wider box includes the inner one, so three neighbours leave four more men to find at
    // distance two.
    if (BlackAround(b, 1) > 2 && BlackAround(b, 2) > 6) return 1;
    // 10. A big middle game around the king.
    TSmallSquareList defenders;
    defenders.Clear();
    const int blackPawnsNear = CountAroundBlackKing(b, 2, [](uint8_t c) { return c == BLACK_PAWN; });
    const int blackPawnsNext = CountAroundBlackKing(b, 1, [](uint8_t c) { return c == BLACK_PAWN; });
    if (ScoreBlackKingZone(b) > 4 && blackPawnsNext > 0 && blackPawnsNear > 1 && F + BlackFigures(pc) > 8 &&
        pc[PC_WQ] + pc[PC_WR] + pc[PC_BQ] + pc[PC_BR] > 4 && CountWhitePiecesReachingBlackKingZone(b) > 2 &&
        ListBlackDefendersOfBlackKingZone(b, defenders) > 2 && !HasWhiteCheckWithUncapturableCheckerQuick(b))
        return 3;
    // 11. Both queens, Black's pawns on the second rank against White's on the seventh.
    int p7 = 0;
    // Counts white pawns one step from promotion, the counterpart of p2.
    for (int f = 0; f < 8; ++f) p7 += b.m_aBoard[SquareOf(f, 6)] == WHITE_PAWN;
    if (b.m_byWhiteKingFile > 5 || b.m_byWhiteKingRank > 5 || pc[PC_WQ] == 0 || pc[PC_BQ] == 0 ||
        BlackFigures(pc) < 5 || F > 3 || p2 < 2 || p7 == 0)
        return 0;
    // The high byte 3 asks for a later start level, the low byte 2 is the limit; the caller adds 2
    // more to the high byte, giving 0x502.
    return HasBlackCheckNotRefutedByCapture(b) && !HasWhiteCheckWithUncapturableCheckerQuick(b) ? 0x302 : 0;
}

uint16_t AnalyseForcedMateMaterial(TChessboard& b, int W, int B, uint8_t flights) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int F = WhiteFigures(pc);
    const uint8_t bk = b.BlackKingSquare();
    // 1. The first analysis wins.
    if (const uint16_t e = ClassifyMaterialForForcedMate(b, W, B, flights); e != 0)
        return uint16_t(e < 256 ? e + 2 : e + 512);
    // 2. Rooks that do nothing against the king.
    bool o = false;
    // o stays true only without a queen and when the one or two rooks are all ineffective; the
    // first useful rook ends the loop.
    if (pc[PC_WQ] == 0 && (pc[PC_WR] == 1 || pc[PC_WR] == 2)) {
        o = true;
        for (uint8_t s = 0; s < 64 && o; ++s)
            if (b.m_aBoard[s] == WHITE_ROOK) o = IsWhiteRookIneffective(b, s);
    }
    // 3. A king without flights against minor pieces.
    if (flights == 0 &&
        (pc[PC_WQ] + pc[PC_WR] == 0 || (o && B - SumDlfuFigureValuesGuardingSquare(b, bk) >= W)) &&
        pc[PC_WB] + pc[PC_WN] + (o ? 1 : 0) >= 3 && Men(pc) > 9)
        return uint16_t(ScoreMaterialForForcedMate(b, W, AdjustBlackMaterialForPromotions(b, B), o) + 1);
    // 4. Queen patterns.
    if (pc[PC_WQ] > 0) {
        TSmallSquareList defenders;
        defenders.Clear();
        if (pc[PC_WR] + pc[PC_WN] + pc[PC_WP] == 0 && pc[PC_BB] > 0 && F == 2 && B >= 3 * W / 2 &&
            ListBlackDefendersOfBlackKingZone(b, defenders) == 0 && CountBlackNonPawnsNearBlackKing(b) == 0)
            return 3;
        TSmallSquareList figureDefenders;
        figureDefenders.Clear();
        if (BlackAround(b, 1) >= 5 && F <= 3 && pc[PC_WQ] + pc[PC_WR] == 1 && !TestEachWhiteQueen(b) &&
            ListBlackFigureDefendersOfBlackKingZone(b, figureDefenders) >= 3 && BlackKingRegionSize(b) > 28)
            return 4;
        // Fewer than three black figures outside the blocked count, or 12 men and fewer, end the
        // analysis with 0.
        if (uint8_t(BlackFigures(pc) - b.m_pSearchContext->m_byBlockedFigureCount) < 3 || Men(pc) <= 12) return 0;
        if (BlackAround(b, 2) == 0 && F <= 2) return 0;
        if (BlackAround(b, 1) > 3 && W < 4 * B / 3 && flights <= 1) {
            // The list may still hold the defenders of the first queen pattern, so it is emptied
            // before it is filled again.
            defenders.Clear();
            const int black = ListBlackDefendersOfBlackKingZone(b, defenders);
            if (black > ListWhitePiecesReachingBlackKingZone(b, nullptr)) return 2;
        }
    }
    // 5. Is the attack hopeful at all?
    const int N = AdjustBlackMaterialForPromotions(b, B);
    int O = AdjustWhiteMaterialForPromotionAndQueen(b, W);
    // In the corner White must be ahead outright; elsewhere a quarter less is nearly enough: O =
    // 24 passes against N up to 31.
    const bool hopeful = KingInCorner(b) ? O > N : 4 * O / 3 > N;
    if (!hopeful) return FallbackScore(b, O, N, o);
    // 6.1 Free minor and rook pieces count for less than their material.
    TSmallSquareList unpinned;
    ListUnpinnedWhiteRooksBishopsKnights(b, unpinned);
    // Each unpinned rook, bishop or knight is left worth 1, so one of value 5 takes 4 off O. All
    // later comparisons use this lowered O, while N stays as it is.
    for (uint8_t i = 0; i < unpinned.m_byCount; ++i) O -= ValueOf(b.m_aBoard[unpinned.m_aSquares[i]]) - 1;
    // 6.2
    bool weakRook = false;
    if (pc[PC_WQ] == 0) {
        if (pc[PC_WR] == 0) O -= 2;
        if (pc[PC_WR] == 1) {
            O -= 1;
            // The count is 1 here, so FirstSquareOf finds the rook and cannot return kNone.
            weakRook = IsWhiteRookIneffective(b, FirstSquareOf(b, WHITE_ROOK));
            if (weakRook) O -= 2;
            if (weakRook && O <= N) return FallbackScore(b, O, N, o);
        }
    }
    if (4 * O / 3 <= N) return FallbackScore(b, O, N, o);
    // 6.4 Every black figure kind free to act: Black's checks decide.
    const bool inCheck = b.m_chWhiteChecker >= 0;
    int freeFigures[4];
    FreeBlackFiguresByKind(b, freeFigures);
    // The order is queens, rooks, bishops, knights, so this asks for a full free set of black
    // figures.
    if (freeFigures[0] >= 1 && freeFigures[1] >= 2 && freeFigures[2] >= 2 && freeFigures[3] >= 2) {
        if (inCheck) return FallbackScore(b, O, N, o);
        bool manyChecks = false;
        OnMirroredChild(b, [&](TChessboard& m) {
            TMove checks[WHITE_CHECKS_ROOM];
            // White's checks on the mirrored board are Black's on this one. Two legal ones send
            // the verdict to the fallback; if the copy could not be made, manyChecks stays false
            // and the analysis goes on.
            manyChecks = m.FilterLegalWhiteMoves(checks, GenerateWhiteChecks(m, checks)) >= 2;
        });
        if (manyChecks) return FallbackScore(b, O, N, o);
    }
    // 6.5 Black would mate at once.
    if (!inCheck) {
        bool blackMates = false;
        OnMirroredChild(b, [&](TChessboard& m) { blackMates = m.m_chBlackChecker < 0 && IsMateInOneThorough(m); });
        if (blackMates) return FallbackScore(b, O, N, o);
    }
    // 6.6 No queen, at most one rook, a king without flights.
    if (flights == 0 && pc[PC_WQ] == 0 && pc[PC_WR] <= 1) {
        if (N < O) return 0;
        // Black is level or ahead here. If none of these conditions holds, the next return gives
        // 0, because there is no white queen.
        if (CountUnblockedWhitePawns(b) <= 2 || N >= 5 * O / 4 || pc[PC_BQ] + pc[PC_BR] > 1 ||
            (pc[PC_BQ] + pc[PC_BR] == 1 && pc[PC_BB] + pc[PC_BN] >= 3) || weakRook)
            return 2;
    }
    if (N <= O || pc[PC_WQ] != 1) return 0;
    // 6.8 The lone queen two squares from the king.
    const uint8_t q = WhiteQueenSquare(b);
    uint8_t out = 0;
    const bool trapped = IsWhiteQueenTrapped(b, &out) != 0;
    // A lone queen two squares from the king that has no check gives 2, or 3 when it is trapped as
    // well. Elsewhere only a trapped queen gives a verdict.
    if (q < 64 && KingDistance(q, bk) == 2 && TestWhiteChecksOfPiece(b, q) == 0) return trapped ? 3 : 2;
    return trapped ? 3 : 0;
}
