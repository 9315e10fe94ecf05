/*
 * Answers single questions about one position from attack lists, pins and open lines, reading the
 * board and the chain of earlier positions instead of trying moves. Squares run from 0 to 63 as
 * eight times the rank plus the file, so adding 8 goes one rank towards White's promotion. Small
 * helpers at the top supply shared tests, and two templates serve the rook/bishop and the
 * file/rank pairs of public functions. Where LiftPiece is used, a return added between the lift
 * and the SetPiece that undoes it would hand the caller a changed board.
 */
#include "engine/forced_mate/pruning_position_tests.h"

#include "board/geometry.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/run/run_problem_fields.h"

using namespace forced_mate;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
uint8_t ValueOf(uint8_t code) { return PieceValueByKind[code & KIND_MASK]; }

bool BlackNonKingCaptures(const TChessboard& b, uint8_t square) {
    uint8_t capturer = NO_SQUARE;
    return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(square), RankOf(square), &capturer);
}

// The white king steps to d (next to it, d not covered) to take the guard.
bool WhiteKingTakes(TChessboard& b, uint8_t d) {
    // The cover test takes the king off the board, because a slider whose line runs through his
    // present square would otherwise seem blocked and d would look free.
    return KingDistance(d, b.WhiteKingSquare()) <= 1 && !IsAttackedByBlackWithWhiteKingLifted(b, d);
}

// A white pawn beside the black pawn on d that has just double-stepped takes
// it en passant without baring the white king.
bool WhiteTakesEnPassant(const TChessboard& b, uint8_t d) {
    // The last move must be the double step itself: a pawn now on 36 (e5) must have come from 52
    // (e7), 16 higher. Without a parent position there is no such move to go by.
    if (b.m_aBoard[d] != BLACK_PAWN || RankOf(d) != 4 || b.m_pParent == nullptr || !b.IsWhiteToMove() ||
        b.m_LastMove.m_byTo != d || b.m_LastMove.m_byFrom != d + 16)
        return false;
    auto takes = [&](uint8_t from) {
        // The taking pawn lands behind the black one, on d + 8: for a pawn on 36 that is 44 (e6).
        return b.m_aBoard[from] == WHITE_PAWN && !b.DoesWhiteMoveExposeKing(TMove{from, uint8_t(d + 8), 0, 0});
    };
    // The file tests keep d - 1 and d + 1 on the same rank; from file 0, d - 1 would be file 7 of
    // the rank below.
    if (FileOf(d) > 0 && takes(uint8_t(d - 1))) return true;
    if (FileOf(d) == 7) return false;
    return takes(uint8_t(d + 1));
}

// The one-square step tests: D from P (not S) or from S (not P).
template <int Kind>
bool StepAgain(const TChessboard& b, uint8_t pf, uint8_t pr, uint8_t sf, uint8_t sr) {
    static constexpr int kOrthogonal[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr int kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const auto& dirs = Kind == KIND_ROOK ? kOrthogonal : kDiagonal;
    const uint8_t p = SquareOf(pf, pr), s = SquareOf(sf, sr), k = b.BlackKingSquare();
    // A pin needs the piece on a line of its king, and an edge piece its king
    // on that same edge line (edge distance 0 tells the king is on an edge).
    bool pinned = false;
    if (AreSquaresAligned(p, k)) {
        const bool edgeFile = pf == 0 || pf == 7, edgeRank = pr == 0 || pr == 7;
        const bool kingOnEdge = (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0;
        // An edge piece whose king is off that edge line has no square behind it for a pinning
        // slider: with the king on d4 and the piece on a4, the line ends at a4. The pin test is
        // then skipped.
        const bool possible = !(edgeFile || edgeRank) ||
                              (kingOnEdge && ((edgeFile && FileOf(k) == pf) || (edgeRank && RankOf(k) == pr)));
        pinned = possible && b.IsPinnedToBlackKing(pf, pr);
    }
    for (const uint8_t origin : {p, s}) {
        const uint8_t other = origin == p ? s : p;
        for (const auto& d : dirs) {
            const int f = FileOf(origin) + d[0], r = RankOf(origin) + d[1];
            if (!OnBoard(f, r)) continue;
            const uint8_t target = SquareOf(f, r);
            // A white man on the target does not rule it out, since taking him is a step too.
            if (target == other || (b.m_aBoard[target] & COLOUR_BLACK)) continue;
            // The pin line is measured from p even for the step onward from s, because the board
            // still has the piece on p.
            if (!pinned || Collinear(k, p, target)) return true;
        }
    }
    return false;
}

// The queen line-taking tests, written once over the axis: `along` is the
// coordinate the queen must share with T (file for the file test), `across`
// the other one.
template <bool FileTest>
bool QueenTakesLine(const TChessboard& b, uint8_t tFile, uint8_t tRank, uint8_t q) {
    auto sq = [](int along, int across) { return FileTest ? SquareOf(along, across) : SquareOf(across, along); };
    auto alongOf = [](uint8_t s) { return FileTest ? int(FileOf(s)) : int(RankOf(s)); };
    auto acrossOf = [](uint8_t s) { return FileTest ? int(RankOf(s)) : int(FileOf(s)); };
    const uint8_t t = SquareOf(tFile, tRank), wk = b.WhiteKingSquare();
    const int qa = alongOf(q), qc = acrossOf(q), ta = alongOf(t);
    // The queen leaves its line across unpinned, or with its own king on it.
    const bool kingOnQueenAcross = acrossOf(wk) == qc;
    const bool kingOnQueenAlong = alongOf(wk) == qa;
    // A queen can be pinned only along the line to her own king, so a move that keeps to that line
    // needs no pin test.
    auto unpinned = [&](bool exempt) { return exempt || !b.IsPinnedToWhiteKing(FileOf(q), RankOf(q)); };
    if (qa != ta) {
        // The corner of a route with one turn: in the file test, a queen on d1 with T on g6 slides
        // to g1 and looks up the file from there.
        const uint8_t c1 = sq(ta, qc);
        // The landing square may hold a black man, whom the queen takes, but not a white one. Both
        // legs, queen to corner and corner to T, must be empty.
        if (EmptyBetween(b, q, c1) && EmptyBetween(b, c1, t) && !(b.m_aBoard[c1] & COLOUR_WHITE) &&
            unpinned(kingOnQueenAcross) && !BlackNonKingCaptures(b, c1))
            return true;
        const int v = Abs(qa - ta);
        // A diagonal meets the other line after v steps, v squares to either side of the queen's
        // own coordinate. From d1 to the g-file v is 3, which gives g4 and rank -3, dropped as off
        // the board.
        for (const int across : {qc + v, qc - v}) {
            if (across < 0 || across > 7) continue;
            const uint8_t c = sq(ta, across);
            uint8_t capturer = NO_SQUARE;
            if (EmptyBetween(b, q, c) && EmptyBetween(b, c, t) && !(b.m_aBoard[c] & COLOUR_WHITE) &&
                !b.FindBlackPieceCapturingOnSquare(FileOf(c), RankOf(c), &capturer))
                return true;
        }
        return false;
    }
    // On T's line already: exactly one man between may be passed by taking it.
    if (q == t) return false;
    uint8_t only = NO_SQUARE;
    int men = 0;
    const int step = SignOf(acrossOf(t) - qc);
    // Counts the men strictly between queen and T. Each further man overwrites `only`, so it is
    // meaningful just when the count is 1.
    for (int c = qc + step; c != acrossOf(t); c += step) {
        if (b.m_aBoard[sq(qa, c)] != NO_PIECE) {
            ++men;
            only = sq(qa, c);
        }
    }
    if (men != 1) return false;
    // A lone white man is enough at once; the pin and recapture tests below apply to taking a
    // black one.
    if (b.m_aBoard[only] & COLOUR_WHITE) return true;
    return unpinned(kingOnQueenAlong) && !BlackNonKingCaptures(b, only);
}

}  // namespace

// ---------------------------------------------------------------- promotions, guards

bool IsPieceFromPromotedBlackPawnBounded(const TChessboard& b, uint8_t s) {
    if (b.m_shPliesLeft == b.m_shPliesTotal) {
        const bool fromCurrent =
            b.m_pProblem != nullptr && SearchSettingsOf(b).m_bSolvingFromCurrentPosition;
        if (b.m_pParent == nullptr || !fromCurrent) return false;
    }
    if (b.m_pParent == nullptr) return false;
    // The board before a move shows what left the square, so a pawn found there settles the
    // question even if the move was the promotion itself.
    if (b.m_LastMove.m_byTo == s) {
        s = b.m_LastMove.m_byFrom;
        if (b.m_pParent->m_aBoard[s] == BLACK_PAWN) return true;
    }
    // Two links back per step skip the other side's moves. A queen that went h2-h1 and then h1-h5
    // is followed from h5 to h1, then to h2, where the older board still has the pawn.
    const TChessboard* p = b.m_pParent;
    for (int step = 0; step < 33; ++step) {
        if (p == nullptr || p->m_pParent == nullptr) return false;
        const TChessboard* q = p->m_pParent;
        // q needs a parent as well, because the board before q's last move is read next.
        if (q->m_LastMove.m_byTo == s && q->m_pParent != nullptr) {
            s = q->m_LastMove.m_byFrom;
            if (q->m_pParent->m_aBoard[s] == BLACK_PAWN) return true;
        }
        p = q->m_pParent;
    }
    return false;
}

bool CanWhitePawnPromoteInTime(const TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    if (pc[PC_WP] == 0 || pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN] < 2) return false;
    if (pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN] + pc[PC_BP] != 0) return false;
    // White's share of the half-moves left when he moves first: 5 left give 3 moves, enough for a
    // pawn on the fifth rank (row 4, 7 - 4 = 3).
    const int k = (b.m_shPliesLeft + 1) / 2;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && 7 - RankOf(s) <= k) return true;
    return false;
}

bool CanWhiteTakeOnlyGuardOfPromotionSquare(TChessboard& b, uint8_t file) {
    uint8_t guards[32];
    const uint8_t n = b.ListBlackAttackersOfSquareWithXRay(file, 7, guards);
    if (n == 0) return true;
    if (n > 1) return false;
    // Only the low six bits of a list entry are the square.
    const uint8_t d = guards[0] & 0x3F;
    const int8_t checker = b.m_chWhiteChecker;
    // With a check from elsewhere, another man taking on d would leave the king attacked, so only
    // the king's own capture can serve.
    if (checker >= 0 && checker != int8_t(d))
        return KingDistance(d, b.WhiteKingSquare()) == 1 && !IsAttackedByBlackWithWhiteKingLifted(b, d);
    if (WhiteKingTakes(b, d)) return true;
    uint8_t capturer = NO_SQUARE;
    if (b.FindWhiteNonKingPieceCapturingOnSquare(FileOf(d), RankOf(d), &capturer)) return true;
    return WhiteTakesEnPassant(b, d);
}

uint8_t CountBlackGuardsAroundBlackKing(const TChessboard& b) {
    unsigned sum = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r)) continue;
            uint8_t list[32];
            const uint8_t n = b.ListBlackNonKingPiecesCapturingOnSquare(uint8_t(f), uint8_t(r), list);
            // A man bearing on several of these squares counts once for each: a rook covering two
            // of them adds 2.
            for (uint8_t i = 0; i < n; ++i)
                if (b.m_aBoard[list[i] & 0x3F] != BLACK_PAWN) ++sum;
        }
    return static_cast<uint8_t>(sum);
}

bool IsBlackPawnBlockedForGood(const TChessboard& b, uint8_t file, uint8_t rank) {
    if (rank == 0) return false;
    auto whiteFigure = [&](int f, int r) {
        const uint8_t code = b.m_aBoard[SquareOf(f, r)];
        return (code & COLOUR_WHITE) && code != WHITE_KING;
    };
    // Side captures are tried before the block on the same row, because a pawn stopped on row + 1
    // can still take diagonally onto row. Each recursion starts on a lower row, so it ends; a
    // capture landing on row 0 comes back false and makes the pawn count as able to run.
    for (int row = rank - 1; row >= 0; --row) {
        if (file > 0 && whiteFigure(file - 1, row) && !IsBlackPawnBlockedForGood(b, uint8_t(file - 1), uint8_t(row)))
            return false;
        if (file < 7 && whiteFigure(file + 1, row) && !IsBlackPawnBlockedForGood(b, uint8_t(file + 1), uint8_t(row)))
            return false;
        const uint8_t code = b.m_aBoard[SquareOf(file, row)];
        if (code == WHITE_KING || ((code & COLOUR_BLACK) && code != BLACK_KING)) return true;
    }
    return false;
}

bool IsSquareGuardedByBlack(const TChessboard& b, uint8_t file, uint8_t rank) {
    const uint8_t s = SquareOf(file, rank);
    if (KingDistance(s, b.BlackKingSquare()) <= 1 && !b.IsSquareAttackedByWhite(file, rank)) return true;
    return BlackNonKingCaptures(b, s);
}

bool DoesBlackMoveAbandonPromotionSquare(TChessboard& b, const TMove& move, uint8_t pawnSquare) {
    const uint8_t p = static_cast<uint8_t>(pawnSquare + 8), from = move.m_byFrom, to = move.m_byTo;
    if (to == p || from == b.BlackKingSquare() || from == p || b.m_aBoard[p] != NO_PIECE) return false;
    // The pawn stands directly below P and would hide a rook or queen further down the file, so it
    // is off the board while the guards are listed.
    LiftPiece(b, pawnSquare);
    bool onlyGuard = DoesPieceAttackSquare(b, p, from);
    if (onlyGuard) {
        uint8_t guards[32];
        const uint8_t n = b.ListBlackAttackersOfSquareWithXRay(FileOf(p), RankOf(p), guards);
        for (uint8_t i = 0; i < n && onlyGuard; ++i) onlyGuard = (guards[i] & 0x3F) == from;
        if (onlyGuard && KingDistance(b.BlackKingSquare(), p) == 1 && !b.IsSquareAttackedByWhiteScan(FileOf(p), RankOf(p)))
            onlyGuard = false;  // the king guards it too
    }
    b.SetPiece(pawnSquare, WHITE_PAWN);
    if (!onlyGuard) return false;

    const int dfP = Abs(int(FileOf(to)) - int(FileOf(p))), dr8 = 7 - int(RankOf(to));
    const bool onFile = FileOf(to) == FileOf(p), onEighth = RankOf(to) == 7, onDiagonal = dfP == dr8;
    bool lineTest;
    switch (b.m_aBoard[from] & KIND_MASK) {
    // A knight changes square colour with each move and attacks only the opposite colour, so from
    // its new square it cannot still attack P.
    case KIND_KNIGHT: return true;
    case KIND_BISHOP: lineTest = onDiagonal; break;
    case KIND_ROOK: lineTest = onFile || onEighth; break;
    case KIND_QUEEN: lineTest = onFile || onEighth || onDiagonal; break;
    default: return false;
    }
    if (!lineTest) return true;
    // The piece, moved to the target, still sees P unless a man stands between.
    const uint8_t mover = b.m_aBoard[from];
    // Left in place, a rook going from d8 to h8 would seem cut off from a8 by its own old square.
    // The white pawn is back by now and does count: a queen going from h5 to e5 is cut off from e8
    // by the pawn on e7.
    LiftPiece(b, from);
    const int df = SignOf(int(FileOf(p)) - int(FileOf(to))), dr = SignOf(7 - int(RankOf(to)));
    bool blocked = false;
    for (int f = FileOf(to) + df, r = RankOf(to) + dr; OnBoard(f, r) && SquareOf(f, r) != p && !blocked;
         f += df, r += dr)
        blocked = b.m_aBoard[SquareOf(f, r)] != NO_PIECE;
    b.SetPiece(from, mover);
    return blocked;
}

TPromotionValue EvaluateBlackPromotionMove(TChessboard& b, uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr) {
    const uint8_t pawn = SquareOf(pf, pr), t = SquareOf(tf, tr), k = b.BlackKingSquare();
    if (b.m_chBlackChecker >= 0 && b.m_chBlackChecker != int8_t(t)) return {0, 0};
    if (b.IsPinnedToBlackKing(pf, pr) && !Collinear(k, pawn, t)) return {0, 0};
    // The pawn's departure may open lines to t, so both sides' captures are looked up without it.
    LiftPiece(b, pawn);
    TPromotionValue value{0, 0};
    uint8_t w = NO_SQUARE;
    const bool hasW = b.FindWhiteNonKingPieceCapturingOnSquare(tf, tr, &w);
    const bool kingTakes = KingDistance(b.WhiteKingSquare(), t) <= 1;
    if (!hasW && (!kingTakes || b.IsSquareAttackedByBlack(tf, tr))) {
        value = {1, 8};
    } else {
        uint8_t d[32];
        const uint8_t nd = b.ListBlackNonKingPiecesCapturingOnSquare(tf, tr, d);
        // Non-king takers count as one however many there are, so 2 means the king and a valid w.
        const int capturers = (hasW ? 1 : 0) + (kingTakes ? 1 : 0);
        if (capturers == 1) {
            // Black can retake the single taker, giving up the pawn for w: a w valued 5 gains 4.
            if (nd > 0 || KingDistance(k, t) <= 1)
                value = hasW ? TPromotionValue{1, uint8_t(ValueOf(b.m_aBoard[w]) - 1)} : TPromotionValue{1, 8};
        } else if (nd > 0) {
            // White can take twice, so Black also loses his cheapest recapturer v: u = 5 and v = 3
            // gain 5 - 3 - 1 = 1. With u = 4 the gain is 0, yet the flag is still 1.
            uint8_t v = 99;
            for (uint8_t i = 0; i < nd; ++i)
                if (ValueOf(b.m_aBoard[d[i] & 0x3F]) < v) v = ValueOf(b.m_aBoard[d[i] & 0x3F]);
            const uint8_t u = ValueOf(b.m_aBoard[w]);
            if (u > v) value = {1, uint8_t(u - v - 1)};
        }
    }
    b.SetPiece(pawn, BLACK_PAWN);
    return value;
}

// ---------------------------------------------------------------- line geometry

bool CanBlackPieceStepOrthogonallyAgain(const TChessboard& b, uint8_t pf, uint8_t pr, uint8_t sf, uint8_t sr) {
    return StepAgain<KIND_ROOK>(b, pf, pr, sf, sr);
}
bool CanBlackPieceStepDiagonallyAgain(const TChessboard& b, uint8_t pf, uint8_t pr, uint8_t sf, uint8_t sr) {
    return StepAgain<KIND_BISHOP>(b, pf, pr, sf, sr);
}
bool CanWhiteQueenTakeFileInOneMove(const TChessboard& b, uint8_t tFile, uint8_t tRank, uint8_t q) {
    return QueenTakesLine<true>(b, tFile, tRank, q);
}
bool CanWhiteQueenTakeRankInOneMove(const TChessboard& b, uint8_t tFile, uint8_t tRank, uint8_t q) {
    // Here the shared coordinate is the rank: a queen on d1 with T on g6 has the corner d6, while
    // both diagonal candidates, files 8 and -2, fall off the board.
    return QueenTakesLine<false>(b, tFile, tRank, q);
}
