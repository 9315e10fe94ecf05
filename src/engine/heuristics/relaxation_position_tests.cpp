/*
 * Judges how tightly the black king is held, from piece counts, single squares and short move
 * generation, and rewrites the heuristic mask once the edge restriction has gone. The writing is
 * done in ReplaceEdgeHeuristic, which asks ShouldReplaceEdgeByExtEdge and the flight counts what
 * to set and passes mask changes through SetMask; SetExtEdge then tries the corner qualifier in
 * the search context. Tests that look a move ahead play it on a child record from PrepareChild.
 * The box count in ShouldReplaceEdgeByExtEdge instead lifts the king from the board itself and
 * must put it back.
 */
#include "engine/heuristics/relaxation_position_tests.h"

#include <algorithm>
#include <cstdlib>

#include "board/detail/side_traits.h"
#include "engine/heuristics/material_counts.h"
#include "board/geometry.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/line_mobility.h"

using core::detail::OnBoard;
#include "engine/predicates/black_king_flight_predicates.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/ordering/reply_strength.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/unstoppable_pawn.h"
#include "engine/predicates/white_mobility.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/heuristics/special_heuristics.h"

using namespace material;

uint8_t CountSafeMovesOfWhitePiece(TChessboard& b, uint8_t square) {
    if (square >= 64 || !(b.m_aBoard[square] & COLOUR_WHITE)) return 0;
    TMove moves[256];
    const uint8_t n = b.FilterLegalWhiteMoves(moves, b.GenerateWhitePieceMoves(square, moves));
    uint8_t safe = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        // A move that gets no child record or that cannot be made is left out, so it does not
        // count as safe.
        if (child == nullptr || MakeWhiteMoveForGui(*child, moves[i]) == 0) continue;
        TMove replies[256];
        const uint8_t m = GenerateLegalBlackMoves(*child, replies);
        bool taken = false;
        // The replies are legal ones, so a pinned black man that merely attacks the square does
        // not make the move unsafe.
        for (uint8_t j = 0; j < m && !taken; ++j) taken = replies[j].m_byTo == moves[i].m_byTo;
        safe += !taken;
    }
    return safe;
}

namespace {

bool KingOnEdge(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0; }
bool KingInCorner(const TChessboard& b) {
    return (b.m_byBlackKingFile == 0 || b.m_byBlackKingFile == 7) && (b.m_byBlackKingRank == 0 || b.m_byBlackKingRank == 7);
}
bool IsEdge(int s) { return FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7; }

// The mask is stored first: ComputeHeurParams receives only the board record, so it can see the
// new mask only there.
void SetMask(TChessboard& b, uint32_t mask) {
    b.m_nHeuristics = mask;
    b.m_nHeurParams = ComputeHeurParams(b);
}

// Black men next to the black king, and the number of its neighbours on the board.
void CountNeighbours(const TChessboard& b, int& black, int& onBoard) {
    // The number on the board is 3 for a king in the corner, 5 on the edge and 8 elsewhere, which
    // is why callers compare against it and not against a constant.
    black = onBoard = 0;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || !OnBoard(kf + df, kr + dr)) continue;
            ++onBoard;
            black += (b.m_aBoard[SquareOf(kf + df, kr + dr)] & COLOUR_BLACK) != 0;
        }
}

// With several queens only the one on the lowest square is returned. With none, NO_SQUARE goes on
// to CountSafeMovesOfWhitePiece, which answers 0 for it.
uint8_t FirstWhiteQueen(const TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN) return s;
    return NO_SQUARE;
}

// A black pawn held by a white pawn right below it, with no white man on
// the squares it could take on and no black man beside it to help.
bool IsBlockedBlackPawn(const TChessboard& b, int f, int r) {
    // The rank test must come first, as it keeps r - 1 from going below the board in the lookup
    // that follows.
    if (r < 1 || b.m_aBoard[SquareOf(f, r)] != BLACK_PAWN || b.m_aBoard[SquareOf(f, r - 1)] != WHITE_PAWN) return false;
    for (const int df : {-1, 1}) {
        if (!OnBoard(f + df, r)) continue;
        if (b.m_aBoard[SquareOf(f + df, r - 1)] & COLOUR_WHITE) return false;
        if (b.m_aBoard[SquareOf(f + df, r)] & COLOUR_BLACK) return false;
    }
    return true;
}

// The other heuristics in the mask stay. The corner qualifier is optional: when it is refused, the
// extended edge still stands without it.
void SetExtEdge(TChessboard& b, TSearchContextData& c) {
    SetMask(b, b.m_nHeuristics | SH_KEEPKINGWITHINEXTEDGE);
    TrySetExtEdgeInclCorner(b, c);
}

}  // namespace

// The cases are alternatives tried in turn; the first that holds answers, and failing one says
// nothing about the next.
bool HoldsAlmostStrictException(TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    const uint8_t bk = b.BlackKingSquare();
    const bool loneQueen = pc[PC_WQ] == 1 && pc[PC_WR] + pc[PC_WB] + pc[PC_WN] == 0;
    if (loneQueen && BlackFigures(pc) >= 2 && KingDistance(b.WhiteKingSquare(), bk) == 2 && KingOnEdge(b) &&
        HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank) && !CanBlackKingEscapeTwoSteps(b))
        return true;
    int black, onBoard;
    CountNeighbours(b, black, onBoard);
    // Exactly one neighbour square is without a black man: 2 of 3 filled in the corner, 4 of 5 on
    // the edge, 7 of 8 inside. A king with all of them filled does not match here.
    if (black == onBoard - 1) return true;
    if (pc[PC_WQ] > 0 && CountWhitePiecesReachingBlackKingZone(b) >= 2 &&
        CountSafeMovesOfWhitePiece(b, FirstWhiteQueen(b)) >= 2)
        return true;
    // With at most three figures in all, two such squares are enough, for example 3 of 5 on the
    // edge.
    if (WhiteFigures(pc) + BlackFigures(pc) <= 3 && black == onBoard - 2) return true;
    TSmallSquareList mobile;
    mobile.Clear();
    // Both the result and the list length must be 1 before the first entry is read.
    if (ListMobileBlackPieces(b, &mobile) == 1 && mobile.m_byCount == 1) {
        const uint8_t s = mobile.m_aSquares[0];
        if (b.m_aBoard[s] == BLACK_ROOK && KingDistance(s, bk) <= 1 && pc[PC_WQ] == 1 && CountMobileWhitePieces(b) < 3 &&
            HasSafeNonRepeatingMoveOfWhitePiece(b, FirstWhiteQueen(b)))
            return true;
    }
    return KingOnEdge(b) && CountLiftedBlackKingFlights(b) == 0 && pc[PC_WR] == 2 && pc[PC_WQ] + pc[PC_WB] + pc[PC_WN] >= 1 &&
           IsWhiteHeavyPieceAimedAtBlackKing(b) && CountBlackPiecesNearBlackKing(b) >= 7 &&
           !HasBlackLegalMoveAfterPass(b);
}

bool IsBlackKingEscapeBlocked(TChessboard& b) {
    const TSearchContextData& c = *b.m_pSearchContext;
    const uint8_t bk = b.BlackKingSquare();
    const uint8_t key = c.m_byKeyWhiteFigureSquare;
    // The bound on the key square is tested before it is used as an index. A rook on h1 against a
    // king on h5 meets the condition: it stands on the edge and shares the king's file.
    if ((b.m_nHeuristics & SH_KEYWHITEFIGURE) && KingOnEdge(b) && key < 64 && b.m_aBoard[key] == WHITE_ROOK &&
        IsEdge(key) && (FileOf(key) == FileOf(bk) || RankOf(key) == RankOf(bk)))
        return false;
    const uint8_t* pc = b.m_aPieceCounts;
    // Both counts being 1 makes the rook Black's only figure, so the scan can stop at the first
    // rook beside the king.
    if ((b.m_shSearchFlags & 0x2) && pc[PC_BR] == 1 && BlackFigures(pc) == 1) {
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == BLACK_ROOK && KingDistance(s, bk) == 1) return false;
    }
    return CountLiftedBlackKingFlights(b) < 3;
}

bool CanSomeWhitePawnPromote(TChessboard& b) {
    if (b.m_aPieceCounts[PC_WP] == 0) return false;
    // Squares 8 to 55 are ranks two to seven, the only ones where a pawn can stand.
    for (uint8_t s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && CanWhitePawnPromote(b, s)) return true;
    return false;
}

bool HasMobileBlackPawnGuardedByFigure(const TChessboard& b) {
    for (uint8_t s = 8; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = FileOf(s), r = RankOf(s);
        uint8_t list[32];
        const uint8_t n = b.ListBlackNonKingPiecesCapturingOnSquare(uint8_t(f), uint8_t(r), list);
        bool guarded = false;
        // One guard that is not a pawn is enough; a pawn covered by pawns alone is passed over.
        for (uint8_t i = 0; i < n && !guarded; ++i) guarded = b.m_aBoard[list[i] & 63] != BLACK_PAWN;
        if (!guarded) continue;
        const uint8_t ahead = b.m_aBoard[s - 8];
        // The black king directly ahead counts like an empty square. Pins are not examined, so
        // this is mobility by the board pattern, not by legal moves.
        bool moves = ahead == NO_PIECE || ahead == BLACK_KING;
        for (const int df : {-1, 1})
            moves = moves || (OnBoard(f + df, r - 1) && (b.m_aBoard[SquareOf(f + df, r - 1)] & COLOUR_WHITE));
        if (moves) return true;
    }
    return false;
}

bool ShouldReplaceEdgeByExtEdge(TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    uint8_t figures, pawns, whiteFigures, whitePawns;
    CountFiguresAndPawns(b, figures, pawns, whiteFigures, whitePawns);
    const bool near = (figures + pawns <= 12 || whiteFigures + whitePawns <= 5) &&
                      CountWhiteNonPawnsWithinThreeOfBlackKing(b) < 3;
    const bool heavy = pc[PC_WQ] + pc[PC_WR] > 0;
    if (near && (heavy || HasWhitePawnThreateningPromotion(b))) {
        // One of these five conditions suffices. Only when all fail does control go on, and then a
        // queen or rook ends it with false below, while a position without them still gets the box
        // count.
        if (Material(pc, 0) > Material(pc, 1) || pc[PC_BQ] == 0 || CountLiftedBlackKingFlights(b) < 2 ||
            CountBlackKingSecondRingFreeSquares(b) < 4 || CountBlackPiecesAroundBlackKing(b) > 1)
            return true;
    }
    if (whiteFigures > 3 || heavy) return false;
    // Free squares of the 7x7 box, the king's own among them.
    const uint8_t bk = b.BlackKingSquare();
    // With the king lifted, white lines run on through its square, so squares behind it count as
    // attacked. Nothing may return before the king is put back.
    b.m_aBoard[bk] = NO_PIECE;
    int free = 0;
    for (int f = b.m_byBlackKingFile - 3; f <= b.m_byBlackKingFile + 3; ++f)
        for (int r = b.m_byBlackKingRank - 3; r <= b.m_byBlackKingRank + 3; ++r)
            if (OnBoard(f, r) && !(b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK) &&
                !b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r)))
                ++free;
    b.m_aBoard[bk] = BLACK_KING;
    // The corner is asked first because a corner king is also on the edge. Its box has 16 squares
    // on the board and needs 7 free; a king on e8 has 28 and needs 9.
    if (KingInCorner(b)) return free >= 7;
    return KingOnEdge(b) && free > 8;
}

bool TrySetExtEdgeInclCorner(TChessboard& b, TSearchContextData& c) {
    const int f = b.m_byBlackKingFile, r = b.m_byBlackKingRank;
    if (f == 3 || f == 4 || r == 3) return false;
    const int F = f > 2 ? 5 : 2, R = r > 2 ? 5 : 2, f2 = f > 2 ? 4 : 3, r2 = r > 2 ? 4 : 3;
    // For a king on g8 these are e6, f5 and e5, the squares around f6 on the side of the centre. A
    // single open one refuses the qualifier and leaves its old value untouched.
    const int squares[3][2] = {{f2, R}, {F, r2}, {f2, r2}};
    for (const auto& s : squares)
        if (!IsBlockedBlackPawn(b, s[0], s[1]) && !IsSquareCapturableByWhitePawn(b, int8_t(s[0]), int8_t(s[1])))
            return false;
    c.m_bKeepKingOnEdgeInclCorner = true;
    return true;
}

bool HasBlackLegalMoveAfterPass(TChessboard& b) {
    TMove moves[256];
    // An even number of plies left means Black is already to move, so no pass is needed.
    if ((b.m_shPliesLeft & 1) == 0) return GenerateLegalBlackMoves(b, moves) > 0;
    TChessboard* child = PrepareChild(b);
    // No pass (no slot, or White in check): Black's moves are not in doubt.
    if (child == nullptr || !MakeWhiteNullMove(*child)) return true;
    return GenerateLegalBlackMoves(*child, moves) > 0;
}

uint8_t ReplaceEdgeHeuristic(TChessboard& b, TSearchContextData& c) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int d = std::min(EdgeDistanceTable[kf], EdgeDistanceTable[kr]);
    const int F = WhiteFigures(pc);
    const bool flag2 = (b.m_shSearchFlags & 0x2) != 0;
    // Read at the moment of each call, so it reflects what SetMask has done since: 1 while some
    // heuristic remains, 0 when the mask is empty.
    auto maskLeft = [&] { return uint8_t(b.m_nHeuristics != 0 ? 1 : 0); };
    bool extStage = d == 1 || (d == 0 && F > 0);
    if (d == 0 && F == 0) {
        // King and pawns only.
        if (HasWhitePawnThreateningPromotionWithoutCheckTest(b)) {
            extStage = true;
        } else {
            if (CountLiftedBlackKingFlights(b) > 1 || pc[PC_WP] == 0) return maskLeft();
            const int r0 = kr - 3 < 0 ? 0 : (kr - 3 == 2 ? 1 : kr - 3);
            int pawns = 0;
            // The box can run off the board, from file -3 for a king on the a-file, so OnBoard has
            // to come before the lookup.
            for (int f = kf - 3; f <= kf + 3; ++f)
                for (int r = r0; r <= kr + 3; ++r) pawns += OnBoard(f, r) && b.m_aBoard[SquareOf(f, r)] == WHITE_PAWN;
            if (pawns < 5) return maskLeft();
            SetMask(b, b.m_nHeuristics | SH_ASSERTBLACKKINGSURROUNDED);
            return 1;
        }
    }
    if (extStage) {
        if (!flag2) {
            if (ShouldReplaceEdgeByExtEdge(b)) SetExtEdge(b, c);
        } else if (pc[PC_WR] + pc[PC_WQ] > 0) {
            // With the flag set and white heavy figures present, the extended edge is withheld
            // only if both sides have a queen and a rook.
            const bool bothFull = pc[PC_WQ] > 0 && pc[PC_WR] > 0 && pc[PC_BQ] > 0 && pc[PC_BR] > 0;
            if (!bothFull) SetExtEdge(b, c);
        } else if (HasWhitePawnThreateningPromotion(b)) {
            SetExtEdge(b, c);
        }
    }
    auto ext = [&] { return (b.m_nHeuristics & SH_KEEPKINGWITHINEXTEDGE) != 0; };
    if (!ext() && F >= 2 && CountLiftedBlackKingFlights(b) <= 2 && Men(pc) > 4) {
        // Since at least two white figures are already required, this means exactly two light
        // ones, with the white king more than two away or with two knights and no pawn.
        const bool weak = F <= 2 && pc[PC_WQ] + pc[PC_WR] == 0 &&
                          (KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) > 2 ||
                           (pc[PC_WN] == 2 && pc[PC_WP] == 0));
        if (!weak) SetMask(b, b.m_nHeuristics | SH_ASSERTBLACKKINGSURROUNDED);
    }
    // Under the flag this overrides an earlier refusal near the edge, unless the surrounded
    // heuristic has been set. Repeating it is harmless, as the same bit is added again.
    if (flag2 && d <= 1 && !(b.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED)) SetExtEdge(b, c);
    // Last resort, for instance for a lone queen with the king two squares from the edge and one
    // flight: the stages above do not apply.
    if (!ext() && CountLiftedBlackKingFlights(b) <= 1) SetMask(b, b.m_nHeuristics | SH_ASSERTBLACKKINGSURROUNDED);
    return maskLeft();
}
