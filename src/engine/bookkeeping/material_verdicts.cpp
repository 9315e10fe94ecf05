// The material verdicts of the make-moves: endings that cannot be won are
// cut the moment the material changes (White's capture refused, Black's
// reply ruled an escape), and the material marks of the record are kept.
#include <algorithm>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "engine/bookkeeping/detail/make_move_steps.h"
#include "board/detail/rules.h"
#include "engine/bookkeeping/material_test.h"
#include "engine/bookkeeping/material_verdicts.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/pawn_structure.h"
#include "engine/predicates/promotion_races.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/move_chain.h"

using namespace core::detail;

namespace {

// Index 56 is file 0 on rank 7 and index 63 is file 7 on rank 7, the promotion corners of the two
// rook files. A bishop of the other colour cannot cover its pawn's corner.
constexpr uint8_t kA8Colour = SquareColour(56), kH8Colour = SquareColour(63);

// Reads the edge-distance bits of the board flags instead of the king's coordinates, so those bits
// must be up to date before a verdict is asked for.
bool IsKingOnEdge(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0; }
bool IsKingInCorner(const TChessboard& b) {
    const int f = b.m_byBlackKingFile, r = b.m_byBlackKingRank;
    return (f == 0 || f == 7) && (r == 0 || r == 7);
}
int BlackFigures(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BN] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BQ];
}
// The scan runs upwards from the second rank, so with several pawns on one file the result is the
// rearmost one; -1 means there is none.
int FirstWhitePawnSquare(const TChessboard& b) {
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN) return s;
    return -1;
}
// Black men (king excluded) on the squares next to the black king.
int BlackNeighbours(const TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    int n = 0;
    for (int r = kr - 1; r <= kr + 1; ++r)
        for (int f = kf - 1; f <= kf + 1; ++f)
            if (OnBoard(f, r) && (f != kf || r != kr) && (b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) ++n;
    return n;
}

// The short mate test of the classification: White to move with m left
// (none left: no mate). Without a slot for the copy: "mate possible".
bool ShortMateTest(TChessboard& b) {
    const int m = b.m_shPliesLeft;
    if (m <= 1) return IsMateInOneForMaterialTest(b);
    if (m <= 3) return IsMateInTwoForMaterialTest(b);
    // Longer lines: a copy in the next slot with three half-moves left.
    TSearchContext* ctx = b.m_pSearchContext;
    // Without room for the copy the answer is true, because the classification turns false into an
    // escape: an untested position must not be cut.
    if (ctx == nullptr || m >= PLY_STACK_SLOTS) return true;
    TChessboard& copy = ctx->m_pPlyStack[m];
    // The limit of three half-moves (White, Black, White) is set on the copy, so b keeps its own
    // count. With m = 9 the copy goes to slot 9 and b still has 9 left.
    copy = b;
    copy.m_shPliesLeft = 3;
    return IsMateInTwoForMaterialTest(copy);
}

// Test M of the knight endings: Black is mated now.
bool IsBlackMatedNow(TChessboard& b) {
    if (b.m_chBlackChecker < 0) return false;
    if (HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank)) return false;
    const int checker = b.m_chBlackChecker;
    if (checker >= 64) return true;  // double check: only the king could answer
    const uint8_t checkerSquare = uint8_t(checker);
    // A checker next to the king that no white man guards can be taken by the king itself, so this
    // is no mate.
    if (KingDistance(checkerSquare, b.BlackKingSquare()) <= 1 &&
        !b.IsSquareAttackedByWhite(FileOf(checkerSquare), RankOf(checkerSquare)))
        return false;
    uint8_t by;
    // Blocking the check is not looked at. The caller has already ruled out white pawns, bishops,
    // rooks and queens, and a knight's check cannot be blocked, so a capture is the last answer
    // left.
    return !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(checkerSquare), RankOf(checkerSquare), &by);
}

// The corner test of the wrong bishop: Black's king in front of the rook
// pawn holds the draw.
uint8_t WrongBishopCorner(TChessboard& b) {
    const int p = FirstWhitePawnSquare(b);
    if (p < 0) return VERDICT_NONE;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    // The king must stand on the last two ranks, at most one file from the pawn. For a pawn on the
    // a-file that means a7, b7, a8 or b8; a king on c8 is two files away and gets no verdict.
    if (kr < 6 || std::abs(kf - (p & 7)) > 1) return VERDICT_NONE;
    // A capture could take a white pawn off the rook file, and then the bishop's colour no longer
    // settles the ending.
    if (BlackNeighbours(b) != 0 || b.CanSomeWhitePawnCapture()) return VERDICT_NONE;
    // The black pawn pair can only cancel the escape while the king is on the last rank; on the
    // rank below, the escape stands without asking for the pair.
    if (kr != 7 || b.m_aPieceCounts[PC_BP] < 2 || !HasBlackPawnPairInReach(b, uint8_t(p))) return VERDICT_ESCAPE;
    return VERDICT_NONE;
}

}  // namespace

namespace core::detail {

// No bishop or a single one also counts as one colour, so callers that need a bishop to exist test
// the count as well.
bool AreWhiteBishopsOfOneColour(const TChessboard& b) {
    if (b.m_aPieceCounts[PC_WB] <= 1) return true;
    if (b.m_bPieceSquaresTracked)
        return SquareColour(b.m_aWhiteBishopSquares[0]) == SquareColour(b.m_aWhiteBishopSquares[1]);
    int first = -1;
    for (int s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != WHITE_BISHOP) continue;
        if (first < 0) first = s;
        else if (SquareColour(uint8_t(s)) != SquareColour(uint8_t(first))) return false;
    }
    return true;
}

// The 0 returned when the scan finds no bishop is also a possible colour; callers therefore make
// sure there is a bishop first.
uint8_t FirstWhiteBishopColour(const TChessboard& b) {
    if (b.m_bPieceSquaresTracked) return SquareColour(b.m_aWhiteBishopSquares[0]);
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_BISHOP) return SquareColour(uint8_t(s));
    return 0;
}

// Expects the piece counts as they are after the capture. False means the capture is refused,
// which happens only for a hopeless bare-king ending with bareKingRefusal set; in the other cases
// the marks are updated and the capture stands.
bool WhiteCaptureMaterialSteps(TChessboard& b, uint8_t captured, uint8_t mover, uint8_t to, bool bareKingRefusal) {
    const uint8_t* n = b.m_aPieceCounts;
    // Promoted-piece count.
    const unsigned promoted = b.m_shBoardFlags & BF_PROMOTED_BLACK_COUNT;
    // The captured piece is gone from b, so its origin is traced on the parent. The count sits in
    // the lowest bits of the flags and is 1 or 2 here, so decrementing the whole word cannot
    // borrow from another flag.
    if (captured != BLACK_PAWN && (promoted == 1 || promoted == 2) && b.m_pParent &&
        IsPieceFromPromotedBlackPawn(*b.m_pParent, to))
        --b.m_shBoardFlags;
    // Bare black king: bishops of one colour cannot mate it.
    if (n[PC_BP] == 0 && BlackFigures(b) == 0) {
        // Two bishops on opposite colours can mate, so they are not hopeless; a lone bishop, or
        // several of one colour, are.
        const bool hopeless = n[PC_WR] == 0 && n[PC_WQ] == 0 && n[PC_WP] == 0 && n[PC_WN] == 0 &&
                              (n[PC_WB] < 2 || AreWhiteBishopsOfOneColour(b));
        if (hopeless && bareKingRefusal) return false;
        b.m_shSearchFlags = static_cast<int16_t>(b.m_shSearchFlags | SF_BLACK_BARE_KING);
    }
    // Wrong-coloured bishop with rook pawns.
    const bool onlyBishops = n[PC_WN] + n[PC_WR] + n[PC_WQ] == 0;
    if ((mover & KIND_MASK) == KIND_PAWN) {
        const int file = to & 7;
        const bool rookFile = file == 0 || file == 7;
        // A capturing pawn changes file, so the mark can go either way: landing off the rook files
        // ends it, while landing on one may create it, provided all white pawns now share that
        // file and the bishops miss its corner.
        if (b.m_shBoardFlags & BF_WRONG_BISHOP) {
            if (!rookFile) b.m_shBoardFlags &= uint16_t(~BF_WRONG_BISHOP);
        } else if (onlyBishops && rookFile && n[PC_WB] > 0 && AreWhiteBishopsOfOneColour(b) &&
                   FirstWhiteBishopColour(b) != (file == 0 ? kA8Colour : kH8Colour) &&
                   AreAllWhitePawnsOnOneRookFile(b)) {
            b.m_shBoardFlags |= BF_WRONG_BISHOP;
        }
    } else if (onlyBishops && n[PC_WP] > 0 && n[PC_WB] > 0 && AreWhiteBishopsOfOneColour(b)) {
        // For a capture by a piece, the corner is derived from the pawn found: a pawn on 15 has
        // file 7 and promotes on 63. Pawns on inner files are turned down by the rook-file test.
        const int p = FirstWhitePawnSquare(b);
        if (p >= 0 && SquareColour(uint8_t(56 + (p & 7))) != FirstWhiteBishopColour(b) &&
            AreAllWhitePawnsOnOneRookFile(b))
            b.m_shBoardFlags |= BF_WRONG_BISHOP;
    }
    return true;
}

bool IsKnightEndingCaptureRefused(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (b.m_shPliesLeft <= 1 || n[PC_WP] || n[PC_BP]) return false;
    if (n[PC_WQ] || n[PC_WR] || n[PC_WB] || n[PC_WN] > 2) return false;
    const int B = BlackFigures(b);
    const bool onlyHeavy = n[PC_BB] == 0 && n[PC_BN] == 0;
    if (B > 1 && !onlyHeavy) return false;
    const bool noFlight = !HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank);
    // Against a bare king, two knights keep the capture only if the king is on the edge, in check
    // and without flight; one knight or none is refused outright.
    if (B == 0) return !(n[PC_WN] == 2 && IsKingOnEdge(b) && b.m_chBlackChecker >= 0 && noFlight);
    if (!onlyHeavy) return false;  // one black bishop or knight: the capture stands
    if (n[PC_BR] == 0) {           // queens only
        // In the corner a check is enough to keep the capture against queens; elsewhere the king
        // must already be mated.
        if (IsKingInCorner(b)) return b.m_chBlackChecker < 0;
        return !IsBlackMatedNow(b);
    }
    // With a black rook on the board the corner case asks for a king without flight squares, and a
    // check is not required.
    if (IsKingInCorner(b)) return !noFlight;
    return !IsBlackMatedNow(b);
}

void WrongBishopCleanUp(TChessboard& b) {
    // The other steps also set the mark for several bishops of one colour; here it survives only
    // with exactly one bishop and at least one pawn.
    if ((b.m_shBoardFlags & BF_WRONG_BISHOP) && (b.m_aPieceCounts[PC_WB] != 1 || b.m_aPieceCounts[PC_WP] == 0))
        b.m_shBoardFlags &= uint16_t(~BF_WRONG_BISHOP);
}

void MarkFewBlackKingNeighbours(TChessboard& b) {
    if (!(b.m_shSearchFlags & SF_FEW_BLACK_KING_NEIGHBOURS) && HasBlackKingFewOwnNeighbours(b))
        b.m_shSearchFlags = static_cast<int16_t>(b.m_shSearchFlags | SF_FEW_BLACK_KING_NEIGHBOURS);
}

uint8_t KingAndPawnVerdict(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    // Depends on the bare-king mark, so the capture step that sets it has to run before this
    // verdict.
    if (!(b.m_shSearchFlags & SF_BLACK_BARE_KING) || n[PC_WP] != 1 || n[PC_WN] || n[PC_WR] || n[PC_WQ])
        return VERDICT_NONE;
    if (n[PC_WB] == 0) return IsKingAndPawnEndingDrawn(b) ? VERDICT_ESCAPE : VERDICT_NONE;
    if (n[PC_WB] == 1) return IsWrongBishopRookPawnDrawn(b) ? VERDICT_ESCAPE : VERDICT_NONE;
    return VERDICT_NONE;
}

// Judges the position after Black's reply, with White to move. It returns an escape where White's
// minor pieces cannot win; otherwise the reply stands, in some branches with the classified mark
// set.
uint8_t MinorPieceClassification(TChessboard& b, bool replyCaptured, bool generator) {
    const uint8_t* n = b.m_aPieceCounts;
    const int m = b.m_shPliesLeft;
    if (!generator && m <= 2) return VERDICT_NONE;
    if (n[PC_WQ] || n[PC_WR] || n[PC_WN] + n[PC_WB] > 2) return VERDICT_NONE;
    auto mark = [&]() {
        b.m_shBoardFlags |= BF_MINOR_CLASSIFIED;
        return VERDICT_NONE;
    };
    const bool edge = IsKingOnEdge(b);
    const int B = BlackFigures(b);
    if (n[PC_WN] == 2) {
        if (n[PC_WP]) return VERDICT_NONE;
        if (n[PC_BP]) return mark();
        if (B == 0) {
            if (!edge) return VERDICT_ESCAPE;
            if (replyCaptured) return mark();
            // White's last move: a pass, or a move onto an empty square.
            const TChessboard* parent = b.m_pParent;
            // The parent holds White's last move and the grandparent the board before it, so an
            // occupied target square there means White has just captured. Such a capture is only
            // marked, while a quiet move or a pass gives the escape.
            const TChessboard* before = parent ? parent->m_pParent : nullptr;
            if (before == nullptr) return mark();  // history unknown: no verdict
            const TMove& white = parent->m_LastMove;
            if (white.IsPass() || before->m_aBoard[white.m_byTo] == NO_PIECE) return VERDICT_ESCAPE;
            return mark();
        }
        // The edge test comes first because it spares the mate search: off the edge the reply is
        // an escape at once.
        if (B == 1 && n[PC_BQ] == 1)
            return !edge || !IsMateInOneForMaterialTest(b) ? VERDICT_ESCAPE : mark();
        if (B == 1 && n[PC_BR] == 1) return !edge || !ShortMateTest(b) ? VERDICT_ESCAPE : mark();
        if (B == 1) return mark();
        if (n[PC_BB] + n[PC_BN] > 0) return mark();
        if (!edge) return VERDICT_ESCAPE;
        if (n[PC_BR] == 0) return !IsMateInOneForMaterialTest(b) ? VERDICT_ESCAPE : mark();
        return !ShortMateTest(b) ? VERDICT_ESCAPE : mark();
    }
    if (n[PC_WN] + n[PC_WB] == 0) {
        if (n[PC_WP] == 0) return VERDICT_ESCAPE;
        // The register generator has no promotion race: the reply stands.
        if (generator) return VERDICT_NONE;
        return CanNoWhitePawnPromoteInTime(b) ? VERDICT_ESCAPE : VERDICT_NONE;
    }
    if (n[PC_WN] + n[PC_WB] == 1) {
        if (n[PC_WP]) return VERDICT_NONE;
        // The mark is set whatever verdict follows, so the lambda's return value is dropped on
        // purpose.
        mark();
        const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
        const uint8_t ks = b.BlackKingSquare();
        if (n[PC_WB] == 1) {
            const int neighbours = BlackNeighbours(b);
            // This precedes the corner test, so a cornered king with no black man beside it still
            // escapes.
            if (neighbours == 0) return VERDICT_ESCAPE;
            if (IsKingInCorner(b) || neighbours >= 2 || ks == SquareOf(1, 7) || ks == SquareOf(6, 7))
                return VERDICT_NONE;
            return VERDICT_ESCAPE;
        }
        const bool rookFile = kf == 0 || kf == 7;
        // With no black pawns this line returns for up to one black piece, so the score below is
        // reached with at least two.
        if ((!rookFile || !HasBlackPawnOnFile(b, uint8_t(kf))) && n[PC_BP] + B <= 1) return VERDICT_ESCAPE;
        if (n[PC_BP]) return VERDICT_NONE;
        // The king boxed in by its own men in a corner or on the edge.
        int score = (IsKingInCorner(b) ? 2 : 0) + (edge ? 3 : 0);
        for (int r = kr - 1; r <= kr + 1; ++r)
            for (int f = kf - 1; f <= kf + 1; ++f)
                if (OnBoard(f, r) && (f != kf || r != kr) && (b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) ++score;
        // A corner is also an edge and scores 5, which meets either threshold. On a plain edge
        // square (3) two black neighbours are needed while the white king is more than two squares
        // away, and one when it is closer.
        const int threshold = KingDistance(ks, b.WhiteKingSquare()) > 2 ? 5 : 4;
        return score < threshold ? VERDICT_ESCAPE : VERDICT_NONE;
    }
    return VERDICT_NONE;
}

uint8_t WrongBishopTest(TChessboard& b, bool cornerVerdicts) {
    const uint8_t* n = b.m_aPieceCounts;
    const bool fits = n[PC_WN] + n[PC_WR] + n[PC_WQ] == 0 && n[PC_WP] > 0 && n[PC_WB] > 0 &&
                      AreWhiteBishopsOfOneColour(b) && AreAllWhitePawnsOnOneRookFile(b);
    // Brings the mark in line with the board in both directions before any verdict; with
    // cornerVerdicts false that is all it does.
    if (!(b.m_shBoardFlags & BF_WRONG_BISHOP)) {
        if (!fits) return VERDICT_NONE;
        const int p = FirstWhitePawnSquare(b);
        if (p < 0) return VERDICT_NONE;
        const int file = p & 7;
        // A pawn on a5 promotes on a8; a bishop on c1 has the other colour, so the mark is set. A
        // bishop on the colour of a8 leaves it unset.
        if ((file != 0 && file != 7) || FirstWhiteBishopColour(b) == (file == 0 ? kA8Colour : kH8Colour))
            return VERDICT_NONE;
        b.m_shBoardFlags |= BF_WRONG_BISHOP;
    } else if (!fits) {
        b.m_shBoardFlags &= uint16_t(~BF_WRONG_BISHOP);
        return VERDICT_NONE;
    }
    return cornerVerdicts ? WrongBishopCorner(b) : uint8_t{VERDICT_NONE};
}

}  // namespace core::detail

// ------------------------------------------------------------ services

// IsPieceFromPromotedBlackPawn: with the other move-chain walks (engine/predicates/move_chain.cpp).

bool HasBlackPawnPairInReach(const TChessboard& b, uint8_t p) {
    // The budget k counts White's men beyond the king, the pawn and one bishop, as these are what
    // black pawns could still capture to change files.
    const int spare = b.m_aPieceCounts[PC_WP] + b.m_aPieceCounts[PC_WN] + b.m_aPieceCounts[PC_WB] +
                      b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WQ] - 2;
    const int k = std::max(spare, 0);
    const int pf = p & 7, pr = p >> 3;
    // Expects p on a rook file; the neighbouring file is b for the a-file and g otherwise.
    const int nextFile = pf == 0 ? 1 : 6;
    for (int i = 8; i < 56; ++i) {
        if (b.m_aBoard[i] != BLACK_PAWN || (i >> 3) <= pr) continue;
        const int e = std::abs((i & 7) - pf);
        // A black pawn shifts at most one file per rank, so e may not exceed the ranks between
        // them, and |e - 1| is charged to the budget.
        if (e > (i >> 3) - pr || std::abs(e - 1) > k) continue;
        for (int j = 8; j < 56; ++j) {
            if (j == i || b.m_aBoard[j] != BLACK_PAWN || (j >> 3) < pr + 2) continue;
            const int g = std::abs((j & 7) - nextFile);
            // The second pawn must reach the neighbouring file two ranks above p with what the
            // first left over. With p on a2 and k = 0, pawns on b4 (e = 1, charge 0) and b5 (g =
            // 0) succeed.
            if (g <= (j >> 3) - pr - 2 && g <= k - std::abs(e - 1)) return true;
        }
    }
    return false;
}

uint8_t CountBlackPawnsNearBlackKing(const TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    uint8_t count = 0;
    // Covers the five-by-five block around the king, cut off at the board's edge: for a king on g8
    // that leaves files e to h and ranks 6 to 8.
    for (int r = kr - 2; r <= kr + 2; ++r)
        for (int f = kf - 2; f <= kf + 2; ++f)
            if (OnBoard(f, r) && board.m_aBoard[SquareOf(f, r)] == BLACK_PAWN) ++count;
    return count;
}
