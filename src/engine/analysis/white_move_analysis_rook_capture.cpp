// The white rook's pawn capture for SH_SWEEPINGWHITEROOK.
#include "engine/analysis/white_move_analysis_rook_capture.h"

#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/rook_pawn_capture.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/mate_search.h"
#include "engine/ordering/reply_ordering.h"

using namespace core::detail;

namespace {

constexpr int kTrialRoom = 256;

int Abs(int v) { return v < 0 ? -v : v; }
uint8_t At(const TChessboard& b, int f, int r) { return b.m_aBoard[r * 8 + f]; }
bool IsBlackMan(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsWhiteMan(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
bool IsAttackedByBlack(const TChessboard& b, uint8_t s) { return b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)); }

// The first black pawn from a1 upward past `after` (exclusive, -1 from the
// start) that is not `skip`; NO_SQUARE none.
uint8_t NextBlackPawn(const TChessboard& b, int after, uint8_t skip = NO_SQUARE) {
    for (int s = after + 1; s < 64; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN && s != skip) return uint8_t(s);
    return NO_SQUARE;
}

// The rook the sweep works with: the first tracked one, else the first from
// a1 upward, which is then tracked.
uint8_t SweepingRookSquare(TChessboard& b) {
    if (b.m_bPieceSquaresTracked) return b.m_aWhiteRookSquares[0];
    uint8_t r = NO_SQUARE;
    for (uint8_t s = 0; s < 64 && r == NO_SQUARE; ++s)
        if (b.m_aBoard[s] == WHITE_ROOK) r = s;
    b.m_aWhiteRookSquares[0] = r;
    return r;
}

// The first black pawn of each file (the one nearest its promotion), in
// square order.
struct TLeadingPawns {
    uint8_t squares[8];
    int count = 0;
};
TLeadingPawns ListLeadingBlackPawns(const TChessboard& b) {
    TLeadingPawns l;
    bool seen[8] = {};
    for (uint8_t s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN && !seen[FileOf(s)]) {
            seen[FileOf(s)] = true;
            l.squares[l.count++] = s;
        }
    return l;
}

// The squares strictly between two squares on one line all empty.
bool IsBetweenEmpty(const TChessboard& b, uint8_t a, uint8_t z) {
    const int df = SignOf(int(FileOf(z)) - FileOf(a)), dr = SignOf(int(RankOf(z)) - RankOf(a));
    for (int f = FileOf(a) + df, r = RankOf(a) + dr; f != FileOf(z) || r != RankOf(z); f += df, r += dr)
        if (At(b, f, r) != NO_PIECE) return false;
    return true;
}

// Taking `t` with the rook lets a black pawn through or leaves the black
// king's side to a break-through.
bool IsCaptureDangerous(const TChessboard& b, uint8_t t) {
    const uint8_t w = NextBlackPawn(b, -1, t);
    if (w != NO_SQUARE && RankOf(w) < 2) return true;
    const int tf = FileOf(t);
    for (const int f : {tf - 1, tf + 1}) {
        if (f < 0 || f > 7 || At(b, f, 2) != BLACK_PAWN || IsWhiteMan(At(b, f, 1))) continue;
        const uint8_t next = w == NO_SQUARE ? NO_SQUARE : NextBlackPawn(b, w, t);
        if (IsAttackedByBlack(b, uint8_t(16 + f)) || (next != NO_SQUARE && RankOf(next) < 3)) return true;
    }
    const int kf = b.m_byBlackKingFile, tr = RankOf(t);
    if (kf == tf) return false;
    int men = 0;
    uint8_t only = NO_SQUARE;
    for (int f = tf + SignOf(kf - tf); f != kf; f += SignOf(kf - tf))
        if (At(b, f, tr) != NO_PIECE) ++men, only = uint8_t(tr * 8 + f);
    const bool loneHangingBlack = men == 1 && IsBlackMan(b.m_aBoard[only]) && !IsAttackedByBlack(b, only);
    return men > 0 && !loneHangingBlack && IsBlackPawnBreakthroughNear(b, uint8_t(tf));
}

bool IsCaptureSafe(TChessboard& b, uint8_t r, uint8_t t) {
    // A dangerous capture is still taken when it mates or wins by force.
    return !IsCaptureDangerous(b, t) || IsRookCaptureOfPawnWinning(b, t, r);
}

// Under SH_DONTLETFIGUREUNBLOCK the immediate capture must leave the reply
// ordering a verdict that is not negative.
bool DoesOrderingAcceptCapture(TChessboard& b, uint8_t r, uint8_t o) {
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return true;
    uint8_t made;
    TChessboard* c = PlayOnChild<Side::White>(b, TMove{r, o, 0, 0}, made);
    if (!c) return false;
    TMove replies[kTrialRoom];
    const uint8_t n = GenerateBlackMoveList(*c, replies);
    return OrderBlackReplies(*c, n, replies) >= 0;
}

// The black piece on `from` is the only man between `s` and a black line
// piece of the matching kind behind it.
bool ShieldsBlackLine(const TChessboard& b, uint8_t from, uint8_t s) {
    const int df = SignOf(int(FileOf(from)) - FileOf(s)), dr = SignOf(int(RankOf(from)) - RankOf(s));
    const bool straight = df == 0 || dr == 0;
    if (!straight && Abs(int(FileOf(from)) - FileOf(s)) != Abs(int(RankOf(from)) - RankOf(s))) return false;
    if (!IsBetweenEmpty(b, s, from)) return false;
    for (int f = FileOf(from) + df, r = RankOf(from) + dr; OnBoard(f, r); f += df, r += dr) {
        const uint8_t code = At(b, f, r);
        if (code == NO_PIECE) continue;
        return code == BLACK_QUEEN || code == (straight ? BLACK_ROOK : BLACK_BISHOP);
    }
    return false;
}

// The black move could let its piece cover `s` (x: the white rook's square).
bool MayCoverSquare(TChessboard& b, const TMove& m, uint8_t s, uint8_t x) {
    const uint8_t code = b.m_aBoard[m.m_byFrom], to = m.m_byTo;
    const int df = Abs(int(FileOf(to)) - FileOf(s)), dr = Abs(int(RankOf(to)) - RankOf(s));
    switch (code) {
    case BLACK_PAWN:
        if (RankOf(to) == RankOf(s) + 1 && df == 1) return true;
        break;
    case BLACK_KING:
        if (KingDistance(x, s) == 1) return true;
        break;
    case BLACK_KNIGHT: {
        const int xf = Abs(int(FileOf(x)) - FileOf(s)), xr = Abs(int(RankOf(x)) - RankOf(s));
        if (xf * xr == 2) return true;
        break;
    }
    default: {
        const bool straight = (df == 0) != (dr == 0), diagonal = df == dr && df != 0;
        const bool lines = (code == BLACK_ROOK && straight) || (code == BLACK_BISHOP && diagonal) ||
                           (code == BLACK_QUEEN && (straight || diagonal));
        if (lines && WithSquareEmptied(b, m.m_byFrom, [&] { return IsBetweenEmpty(b, to, s); }))
            return true;
    }
    }
    return code != BLACK_QUEEN && ShieldsBlackLine(b, m.m_byFrom, s);
}

}  // namespace

bool IsBlackPawnBreakthroughNear(const TChessboard& b, uint8_t file) {
    uint8_t p = NextBlackPawn(b, -1);
    if (p != NO_SQUARE && FileOf(p) == file) p = NextBlackPawn(b, p);
    if (p == NO_SQUARE || RankOf(p) >= 3) return false;
    for (int i = 0; i < 8; ++i) {
        const bool besidePawn = (i > 0 && At(b, i - 1, 2) == BLACK_PAWN) || (i < 7 && At(b, i + 1, 2) == BLACK_PAWN);
        uint8_t capturer;
        if (besidePawn && b.FindBlackNonKingPieceCapturingOnSquare(uint8_t(i), 0, &capturer)) return true;
    }
    return false;
}

uint8_t FindSafeRookPawnCaptureOnFile(TChessboard& b, uint8_t square) {
    const int f = FileOf(square);
    for (int r = RankOf(square) + 1; r < 7; ++r) {
        const uint8_t code = At(b, f, r);
        if (code == NO_PIECE) continue;
        const uint8_t p = uint8_t(r * 8 + f);
        if (code != BLACK_PAWN || b.m_aPieceCounts[PC_WR] == 0 || IsAttackedByBlack(b, p)) return 0;
        const uint8_t rook = SweepingRookSquare(b);
        return rook != NO_SQUARE && IsCaptureSafe(b, rook, p) ? p : 0;
    }
    return 0;
}

bool CanBlackDefendSquare(TChessboard& b, uint8_t s) {
    const uint8_t x = b.m_LastMove.m_byTo;
    TMove moves[kTrialRoom];
    for (uint8_t from = 0; from < 64; ++from) {
        if (from == s || !IsBlackMan(b.m_aBoard[from])) continue;
        const uint8_t n = b.GenerateBlackPieceMoves(from, moves);
        for (uint8_t i = 0; i < n; ++i) {
            if (!MayCoverSquare(b, moves[i], s, x)) continue;
            uint8_t made;
            TChessboard* c = PlayOnChild<Side::Black>(b, moves[i], made);
            if (!c) continue;
            if (IsEscape(made)) return true;
            if (IsAttackedByBlack(*c, s) && ffm::IsLastMovedWhitePieceSafe(*c) == 0 && !IsMateInOneThorough(*c)) return true;
        }
    }
    return false;
}

int8_t FindSweepingRookPawnCapture(TChessboard& b) {
    if (b.m_aPieceCounts[PC_WR] == 0) return 0;
    const uint8_t r = SweepingRookSquare(b);
    const TLeadingPawns l = ListLeadingBlackPawns(b);
    if (r == NO_SQUARE || l.count == 0 || (l.count >= 2 && RankOf(l.squares[1]) == 1)) return 0;
    // The pawn on the rook's file, taken at once; never the leading one.
    for (int i = 1; i < l.count; ++i) {
        const uint8_t o = l.squares[i];
        if (FileOf(o) != FileOf(r)) continue;
        if (RankOf(l.squares[0]) >= 2 && !IsAttackedByBlack(b, o) && IsCaptureSafe(b, r, o) &&
            DoesOrderingAcceptCapture(b, r, o))
            return int8_t(-o);
    }
    // A pawn the rook takes now along a shared line, or attacks after one
    // move along its rank that Black cannot answer by defending the pawn.
    const int tried = RankOf(l.squares[0]) == 1 ? 1 : l.count;
    for (int i = 0; i < tried; ++i) {
        const uint8_t t = l.squares[i];
        if (IsAttackedByBlack(b, t) || !IsCaptureSafe(b, r, t)) continue;
        if (FileOf(r) == FileOf(t) || RankOf(r) == RankOf(t)) {
            const uint8_t p = FindSafeRookPawnCaptureOnFile(b, r);
            if (p) return int8_t(-p);
            continue;
        }
        const uint8_t x = uint8_t(RankOf(r) * 8 + FileOf(t));
        if (!IsBetweenEmpty(b, x, t) || !IsBetweenEmpty(b, r, x) || IsWhiteMan(b.m_aBoard[x]) || IsAttackedByBlack(b, x))
            continue;
        const uint8_t p = FindSafeRookPawnCaptureOnFile(b, x);
        if (!p) continue;
        uint8_t made;
        TChessboard* c = PlayOnChild<Side::White>(b, TMove{r, x, 0, 0}, made);
        if (c && !CanBlackDefendSquare(*c, t)) return int8_t(p);
    }
    return 0;
}
