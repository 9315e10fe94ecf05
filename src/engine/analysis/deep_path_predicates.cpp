// Position predicates of the deep path of the white-move analysis.
#include "engine/analysis/deep_path_predicates.h"

#include "engine/predicates/detail/free_to_capture.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "engine/predicates/white_lines_at_black_king.h"

using namespace core::detail;

namespace {

// Tests features of a chess position, such as free lines, rook cuts and shut-in pieces, and
// whether the black king can be held on the rim. Squares are indexed as rank * 8 + file, and
// NO_SQUARE stands for no square. The plain tests read the board array directly, while the shuttle
// and last-figure tests walk back through m_pParent to earlier moves. The rim test is a small
// search: KeepOffWhite needs one move that works, KeepOffBlack needs every black king step inwards
// to fail, and the two call each other on child boards, with depth falling on White's moves alone.
int Abs(int v) { return v < 0 ? -v : v; }
uint8_t At(const TChessboard& b, int f, int r) { return b.m_aBoard[r * 8 + f]; }
bool IsWhitePiece(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
bool IsBlackPiece(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsEdgeLine(int v) { return v == 0 || v == 7; }

// Every square strictly between a and b (on one line) is empty.
bool IsLineClear(const TChessboard& b, uint8_t a, uint8_t c) {
    // The step is built from signs alone, so the walk meets c only if both squares share a rank,
    // file or diagonal. Callers must make sure of that first; from a1 to b3 it would step b2, c3
    // and run past the target.
    const int dx = SignOf(FileOf(c) - FileOf(a)), dy = SignOf(RankOf(c) - RankOf(a));
    int f = FileOf(a) + dx, r = RankOf(a) + dy;
    while (f != FileOf(c) || r != RankOf(c)) {
        if (At(b, f, r) != NO_PIECE) return false;
        f += dx, r += dy;
    }
    return true;
}

bool OnCommonDiagonal(uint8_t a, uint8_t c) {
    const int df = FileOf(a) - FileOf(c), dr = RankOf(a) - RankOf(c);
    // Equal squares would pass the distance test as 0 == 0, so they are ruled out by name.
    return a != c && Abs(df) == Abs(dr);
}

// First square holding `code` in square order, or the tracked entry when
// the tracked squares are valid; 0xFF none.
uint8_t FirstSquareOf(const TChessboard& b, uint8_t code, const uint8_t* tracked) {
    if (b.m_bPieceSquaresTracked && tracked && tracked[0] < 64) return tracked[0];
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == code) return uint8_t(s);
    return NO_SQUARE;
}

// The rook cut of one axis. Main is the coordinate of the cut line (the rank
// for FindRookCutRank), cross the other one.
template <bool Rank>
uint8_t FindRookCut(TChessboard& b, uint8_t* rook) {
    auto main = [](uint8_t s) { return int(Rank ? RankOf(s) : FileOf(s)); };
    auto cross = [](uint8_t s) { return int(Rank ? FileOf(s) : RankOf(s)); };
    auto square = [](int m, int c) { return uint8_t(Rank ? m * 8 + c : c * 8 + m); };
    const uint8_t king = b.BlackKingSquare();
    const int km = main(king), kc = cross(king);

    const uint8_t minor = FirstSquareOf(b, b.m_aPieceCounts[PC_BB] ? BLACK_BISHOP : BLACK_KNIGHT, nullptr);
    // The black minor piece on the king's line settles the answer before any rook is looked at.
    // This is the one exit that can return an inner line, and it leaves *rook unchanged.
    if (minor != NO_SQUARE && main(minor) == km) return uint8_t(km);

    // Ten is the most rooks one side can have: two from the start and eight from promotions.
    uint8_t rooks[10];
    int n = 0;
    if (b.m_bPieceSquaresTracked && b.m_aWhiteRookSquares[0] < 64) {
        for (uint8_t s : b.m_aWhiteRookSquares)
            if (s < 64) rooks[n++] = s;
    } else {
        for (int s = 0; s < 64 && n < 10; ++s)
            if (b.m_aBoard[s] == WHITE_ROOK) rooks[n++] = uint8_t(s);
    }
    for (int i = 0; i < n; ++i) {
        const uint8_t r = rooks[i];
        if (Abs(main(r) - km) > 1) continue;
        if (IsEdgeLine(main(r))) return uint8_t(main(r));
        if (r == *rook) continue;
        for (const int edge : {0, 7}) {
            // An edge is tried only when the king stands on it or on the line beside it: 0 and 1
            // for the low edge, 6 and 7 for the high one.
            if (edge == 0 ? km > 1 : km < 6) continue;
            // The rook swings to the edge line: down (up) its own line, then
            // along the edge from the king's line; the king's square is no
            // obstacle.
            bool clear = true;
            // The rook is on an inner line here, since edge rooks have returned above, so the walk
            // reaches the edge without leaving the board. For a rank cut with the king on g2 and a
            // rook on a3, it tests a2 and a1, then the rank from g1 back to a1.
            const int step = edge == 0 ? -1 : 1;
            for (int m = main(r) + step; clear && m != edge + step; m += step)
                clear = b.m_aBoard[square(m, cross(r))] == NO_PIECE;
            const int cs = SignOf(cross(r) - kc);
            for (int c = kc; clear && c != cross(r) + cs; c += cs) {
                const uint8_t s = square(edge, c);
                clear = s == king || b.m_aBoard[s] == NO_PIECE;
                if (cs == 0) break;
            }
            // This is the square where the rook lands, on the edge line at the rook's own cross
            // coordinate; it need not be a corner of the board.
            const uint8_t corner = square(edge, cross(r));
            if (clear && !b.IsSquareAttackedByBlackExceptKing(FileOf(corner), RankOf(corner))) {
                *rook = r;
                // This equals the edge just tried, because the low edge is reached only with km at
                // most 1 and the high one only with km at least 6.
                return km < 4 ? 0 : 7;
            }
        }
    }
    return NO_SQUARE;
}

// The piece on `from` reaches a square of the line (Rank: rank `line`, else
// file `line`) with a free diagonal step onto an empty square.
bool BishopReachesLine(const TChessboard& b, uint8_t from, int line, bool rank) {
    const int f = FileOf(from), r = RankOf(from);
    const int here = rank ? r : f;
    if (here == line) return true;
    // A diagonal step changes file and rank equally, so the distance to the line fixes both
    // candidate targets. From c1 to file index 4 the distance is 2: one target falls off the
    // board, the other is e3. An occupied target does not count, so captures are left out.
    const int d = Abs(line - here);
    for (const int side : {-1, 1}) {
        const int tf = rank ? f + side * d : line;
        const int tr = rank ? line : r + side * d;
        if (!OnBoard(tf, tr)) continue;
        const uint8_t target = uint8_t(tr * 8 + tf);
        if (b.m_aBoard[target] == NO_PIECE && IsLineClear(b, from, target)) return true;
    }
    return false;
}

}  // namespace

uint8_t CountEmptySquaresOnBlackKingLine(const TChessboard& b, uint8_t square) {
    // The direction comes from signs only, so a square not in line with the king is not rejected.
    // With the king on b3, a1 would be walked along the long diagonal.
    const int dx = SignOf(int(b.m_byBlackKingFile) - FileOf(square)), dy = SignOf(int(b.m_byBlackKingRank) - RankOf(square));
    if (dx == 0 && dy == 0) return 0;
    uint8_t n = 0;
    for (const int dir : {1, -1}) {
        int f = FileOf(square) + dir * dx, r = RankOf(square) + dir * dy;
        while (OnBoard(f, r) && At(b, f, r) == NO_PIECE) ++n, f += dir * dx, r += dir * dy;
    }
    return n;
}

uint16_t FindWhiteRookShuttle(const TChessboard& b) {
    const TChessboard* p = b.m_pParent;
    // Each parent is one half-move back, so p holds White's latest move and q, two half-moves
    // before p, the one before it. This fits only a position with White to move.
    const TChessboard* q = p && p->m_pParent ? p->m_pParent->m_pParent : nullptr;
    if (!q) return 0;
    const TMove& w1 = q->m_LastMove;
    const TMove& w2 = p->m_LastMove;
    // The first test reads the current board, so a rook that Black has just captured gives 0.
    if (b.m_aBoard[w2.m_byTo] != WHITE_ROOK || q->m_aBoard[w1.m_byTo] != WHITE_ROOK) return 0;
    if (FileOf(w2.m_byFrom) != FileOf(w2.m_byTo)) {  // along a rank
        if (FileOf(w1.m_byFrom) == FileOf(w1.m_byTo) || FileOf(w2.m_byFrom) != FileOf(w1.m_byTo) ||
            FileOf(w1.m_byFrom) != FileOf(w2.m_byTo))
            return 0;
    } else if (FileOf(w1.m_byFrom) != FileOf(w1.m_byTo) || RankOf(w2.m_byFrom) != RankOf(w1.m_byTo) ||
               RankOf(w1.m_byFrom) != RankOf(w2.m_byTo)) {
        return 0;
    }
    // Zero can safely mean none, because the two target squares always differ. Ra1-d1 followed by
    // Rd1-a1 gives 3 << 8 | 0 = 768.
    return uint16_t(w1.m_byTo << 8 | w2.m_byTo);
}

uint8_t FindLastMovedBlackFigureSquare(const TChessboard& b) {
    const TChessboard* p = &b;
    // Two parents per round keep the walk on Black's moves, so the position passed in must itself
    // come from a black move.
    for (int i = 0; i < 9 && p && p->m_shPliesLeft < b.m_shPliesTotal; ++i) {
        const uint8_t to = p->m_LastMove.m_byTo;
        // Pawn moves are passed over, but the first figure move found decides. If its square now
        // holds something else, the answer is none and no older move is tried.
        if (to < 64 && p->m_aBoard[to] > BLACK_PAWN) return b.m_aBoard[to] == p->m_aBoard[to] ? to : NO_SQUARE;
        p = p->m_pParent ? p->m_pParent->m_pParent : nullptr;
    }
    return NO_SQUARE;
}

bool HasBlockedBlackPawnOnFile(const TChessboard& b, int file) {
    if (file < 0 || file > 7) return false;
    // Starting at index 2 leaves out pawns one step from promotion.
    for (int r = 2; r < 8; ++r) {
        if (At(b, file, r) != BLACK_PAWN || At(b, file, r - 1) == NO_PIECE) continue;
        // The file bounds matter: without them, file 0 would read the h-file square of the rank
        // below.
        const bool left = file > 0 && IsWhitePiece(At(b, file - 1, r - 1));
        const bool right = file < 7 && IsWhitePiece(At(b, file + 1, r - 1));
        if (!left && !right) return true;
    }
    return false;
}

uint8_t FindPawnBelowOnFile(const TChessboard& b, int file, int rank, bool* between) {
    if (between) *between = false;
    for (int r = rank - 1; r >= 0; --r) {
        const uint8_t code = At(b, file, r);
        if ((code & KIND_MASK) == KIND_PAWN) return uint8_t(r);
        if (code != NO_PIECE && between) *between = true;
    }
    // The flag can be true here as well, since a piece on the way sets it even when no pawn
    // follows.
    return 0;
}

uint8_t IsBlackFigureEntombed(TChessboard& b, uint8_t square) {
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t code = b.m_aBoard[square];
    if (code == BLACK_BISHOP) {
        if (b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BQ] == 0) return 0;
        if (!IsEdgeLine(f) && !IsEdgeLine(r)) return 0;
        // Each diagonal neighbour on the board must be a pawn, of either colour; one empty square
        // or other piece frees the bishop.
        for (const int dx : {-1, 1})
            for (const int dy : {-1, 1})
                if (OnBoard(f + dx, r + dy) && (At(b, f + dx, r + dy) & KIND_MASK) != KIND_PAWN) return 0;
        const uint8_t wk = b.WhiteKingSquare();
        if (r == 0 && RankOf(wk) == 0) {
            // Bishop and king share the rank but not the square, so the step is never zero. The
            // walk covers rank 2 from the file beside the bishop up to and including the king's:
            // for c1 and f1, the files d, e and f.
            const int step = SignOf(FileOf(wk) - f);
            for (int x = f + step; x != FileOf(wk) + step; x += step)
                if (At(b, x, 1) == BLACK_PAWN) return 2;
        }
        return 1;
    }
    if (code != BLACK_ROOK) return 0;
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kSteps) {
        const int nf = f + d[0], nr = r + d[1];
        if (OnBoard(nf, nr) && !IsBlackPiece(At(b, nf, nr))) return 0;
    }
    // With the rook lifted, its own protection of the neighbours does not count, so each one must
    // be guarded by another black man.
    return WithPieceLifted(b, square, [&]() -> uint8_t {
        for (const auto& d : kSteps) {
            const int nf = f + d[0], nr = r + d[1];
            if (!OnBoard(nf, nr)) continue;
            const uint8_t n = At(b, nf, nr);
            if (n == BLACK_PAWN) {
                // A neighbouring pawn must be stuck: blocked in front and, by the next test,
                // without a white piece to take.
                if (nr == 0 || At(b, nf, nr - 1) == NO_PIECE) return 0;
                if ((nf > 0 && IsWhitePiece(At(b, nf - 1, nr - 1))) || (nf < 7 && IsWhitePiece(At(b, nf + 1, nr - 1))))
                    return 0;
            } else if (n == BLACK_BISHOP) {
                // A neighbouring bishop needs black pawns on all its diagonal steps, a stricter
                // rule than for a bishop tested on its own, where white pawns serve too.
                for (const int dx : {-1, 1})
                    for (const int dy : {-1, 1})
                        if (OnBoard(nf + dx, nr + dy) && At(b, nf + dx, nr + dy) != BLACK_PAWN) return 0;
            }
            if (!b.IsSquareAttackedByBlack(uint8_t(nf), uint8_t(nr))) return 0;
        }
        return 1;
    });
}

bool IsWhiteMovePlayableInPosition(const TChessboard& a, const TMove& m) {
    const uint8_t from = m.m_byFrom, to = m.m_byTo;
    // Whether the piece on the from square can move in this way is not tested, so the move must
    // already suit that piece.
    if (IsWhitePiece(a.m_aBoard[to]) || !IsWhitePiece(a.m_aBoard[from])) return false;
    // A knight's two squares are not in line, so its jump skips the test for pieces between.
    if (AreSquaresAligned(from, to) && !IsLineClear(a, from, to)) return false;
    if (a.m_aBoard[from] == WHITE_KING) return !a.IsSquareAttackedByBlack(FileOf(to), RankOf(to));
    return IsWhitePieceFreeToCapture(a, from, to);
}

bool HasTwoStepRouteViaKingDiagonal(const TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t king = b.BlackKingSquare();
    const bool onFile = FileOf(from) == FileOf(king), onRank = RankOf(from) == RankOf(king);
    if (!onFile && !onRank) return false;
    for (int i = 0; i < 8; ++i) {
        // Across the king's line: along the rank of `from` when it shares the
        // king's file, along its file when it shares the king's rank.
        const uint8_t x = onFile ? uint8_t(RankOf(from) * 8 + i) : uint8_t(i * 8 + FileOf(from));
        // For a king on e8 and `from` on e4, only a4 on the fourth rank shares a diagonal with the
        // king. A target on d7 then needs d4, c4, b4, b5 and c6 empty.
        if (x == from || !OnCommonDiagonal(x, king) || !OnCommonDiagonal(x, to)) continue;
        if (IsLineClear(b, from, x) && IsLineClear(b, x, to)) return true;
    }
    return false;
}

bool IsTwoRooksVersusMinorEnding(TChessboard& b) {
    if (b.m_chWhiteChecker != -1 || b.m_chBlackChecker != -1) return false;
    if ((b.m_shBoardFlags & BF_EDGE_DISTANCE) != 0) return false;
    const int ef = EdgeDistanceTable[b.m_byBlackKingFile], er = EdgeDistanceTable[b.m_byBlackKingRank];
    if (ef > 1 || er > 1) return false;
    // Pawns are not counted, so either side may still have some.
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WR] != 2 || c[PC_WQ] != 0 || c[PC_WB] + c[PC_WN] != 1) return false;
    if (c[PC_BB] + c[PC_BN] != 1 || c[PC_BR] + c[PC_BQ] != 0) return false;
    return CountWhiteRooksCuttingOffBlackKing(b) != 0;
}

// The value behind `rook` is read before it is written, so it must be set beforehand. Passing the
// same variable to both calls keeps one swinging rook from serving both lines.
uint8_t FindRookCutRank(TChessboard& b, uint8_t* rook) { return FindRookCut<true>(b, rook); }
uint8_t FindRookCutFile(TChessboard& b, uint8_t* rook) { return FindRookCut<false>(b, rook); }

uint8_t CountCutLinesReachedByMinorPiece(const TChessboard& b, uint8_t fileCode, uint8_t rankCode) {
    if (b.m_aPieceCounts[PC_WB]) {
        const uint8_t s = FirstSquareOf(b, WHITE_BISHOP, b.m_aWhiteBishopSquares);
        if (s == NO_SQUARE) return 0;
        // A line code of 0xFF adds nothing, because its target squares fall off the board. The
        // bishop found first stands for all of them, and knights are not looked at.
        return uint8_t(BishopReachesLine(b, s, fileCode, false) + BishopReachesLine(b, s, rankCode, true));
    }
    const uint8_t s = FirstSquareOf(b, WHITE_KNIGHT, b.m_aWhiteKnightSquares);
    if (s == NO_SQUARE) return 0;
    // The knight is judged by distance alone, at most 2 on each axis, and being on the line
    // already counts. From c3, file 0 is 2 away and counts, while rank 7 is 5 away and does not.
    return uint8_t((Abs(FileOf(s) - int(fileCode)) < 3) + (Abs(RankOf(s) - int(rankCode)) <= 2));
}

namespace {

// No black piece takes White's queen (or White has none).
bool IsWhiteQueenSafe(TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN && b.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) return false;
    return true;
}

bool KeepOffWhite(TChessboard& b, int depth, bool kingsTwoApart);

bool KeepOffBlack(TChessboard& b, int depth, bool kingsTwoApart) {
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalBlackMoves(b, moves);
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const bool kingStep = b.m_aBoard[m.m_byFrom] == BLACK_KING;
        uint8_t made;
        TChessboard* c = PlayOnChild<Side::Black>(b, m, made);
        if (!c || made != MOVE_MADE) continue;
        if (c->m_chWhiteChecker >= 0) {
            // A check White cannot answer by taking the checker breaks the hold.
            TMove answers[MAX_MOVES];
            const uint8_t k = CollectLegalWhiteMoves(*c, answers);
            bool taken = false;
            // If White has no legal answer at all, this stays false, so a mate breaks the hold
            // too.
            for (int j = 0; j < k && !taken; ++j) taken = c->m_aBoard[answers[j].m_byTo] != NO_PIECE;
            if (!taken) return false;
        }
        // Other black moves are not searched further once the check test is passed. The depth goes
        // on unchanged, because White's move has already paid for it.
        if (kingStep && !IsEdgeSquare(m.m_byTo) && !KeepOffWhite(*c, depth, kingsTwoApart)) return false;
    }
    // With no legal black move the loop does nothing, so mate and stalemate both count as holding.
    return true;
}

bool KeepOffWhite(TChessboard& b, int depth, bool kingsTwoApart) {
    const uint8_t bk = b.BlackKingSquare();
    // This comes before the depth test, so a king already held on the rim succeeds even at depth
    // 0.
    if (IsEdgeSquare(bk) && (!kingsTwoApart || KingDistance(bk, b.WhiteKingSquare()) == 2)) return true;
    // After a step inwards the king is off the rim, so depth 0 fails here. A search with depth 1
    // therefore needs one white move after which Black has no legal king step off the rim.
    if (depth <= 0) return false;
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalWhiteMoves(b, moves);
    for (int i = 0; i < n; ++i) {
        const uint8_t taken = b.m_aBoard[moves[i].m_byTo] & KIND_MASK;
        uint8_t made;
        TChessboard* c = PlayOnChild<Side::White>(b, moves[i], made);
        // Moves that give check are skipped, even if they would hold the king.
        if (!c || made != MOVE_MADE || c->m_chBlackChecker >= 0) continue;
        // Winning a rook or queen ends the search without looking at Black's replies, provided no
        // white queen is then attacked.
        if ((taken == KIND_ROOK || taken == KIND_QUEEN) && IsWhiteQueenSafe(*c)) return true;
        if (KeepOffBlack(*c, depth - 1, kingsTwoApart)) return true;
    }
    return false;
}

}  // namespace

bool CanWhiteKeepBlackKingOffInnerSquares(TChessboard& board, int depth, bool kingsTwoApart) {
    // With Black to move, no depth is spent before White's first move, so at depth 0 any legal
    // king step off the rim already gives false.
    return board.IsWhiteToMove() ? KeepOffWhite(board, depth, kingsTwoApart)
                                 : KeepOffBlack(board, depth, kingsTwoApart);
}
