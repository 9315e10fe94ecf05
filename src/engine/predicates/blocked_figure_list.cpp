// The SH_DONTLETFIGUREUNBLOCK list on a position: installing and rebuilding
// the position's copy with the predefined squares and the origins, looking a
// square up, and the tests on the listed figures (did the last move land on
// one, does one hit a square, can one get away, can a pawn step free one).
//
// Index i of the position's copy and of the context's list name the same
// figure: the one listed at m_aDLFUSquares[i] stands on m_aDLFUBoardSquares[i].
#include <algorithm>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/predicates/move_chain.h"

using namespace core::detail;

namespace {

// Keeps a short list of squares whose black figures are meant to stay shut in, and tells whether a
// move or a position lets one of them out. The search context holds the squares as listed and
// their origins, while the position holds where the figures stand now. Setting or rebuilding comes
// first, as the lookups and most tests read the position's copy. Additions write the three arrays
// at one index and removals from the context's list shift them together. This helper caps the
// count at 8, the size of the arrays, and reports 0 without a context.
uint8_t ListedCount(const TChessboard& b) {
    return b.m_pSearchContext ? std::min<uint8_t>(b.m_pSearchContext->m_byDLFUCount, 8) : 0;
}

// Where the piece now on s stood at the root of the line: each move of the
// line (newest first, the root's own not looked at) that ended on the
// followed square hands it back to its from-square.
uint8_t OriginOf(const TChessboard& p, uint8_t s) {
    uint8_t o = s;
    // If the line holds a move from 1 to 18 and a later one from 18 to 35, asking for 35 follows
    // 18 and then returns 1. Going newest first matters, because an older move onto the same
    // square was made by a man no longer there. A piece that has not moved returns s.
    for (const TChessboard* q = &p; q && q->m_pParent; q = q->m_pParent)
        if (q->m_LastMove.m_byTo == o) o = q->m_LastMove.m_byFrom;
    return o;
}

bool IsRootPosition(const TChessboard& b) { return b.m_shPliesLeft == b.m_shPliesTotal; }

// The pin rule of the piece on `from` (its own king) for the move to `to`.
bool IsPinLegalForOwner(const TChessboard& b, int from, int to) {
    return (b.m_aBoard[from] & COLOUR_WHITE) ? IsMovePinLegal<Side::White>(b, from, to)
                                             : IsMovePinLegal<Side::Black>(b, from, to);
}

bool IsBlackAt(const TChessboard& b, int f, int r) {
    return OnBoard(f, r) && (b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK);
}

}  // namespace

// Stores at most eight squares in the context and leaves the position's copy, counts and
// parameters to the rebuild. At pass 2 or above, or without a context, nothing changes, not even
// the flag. `squares` must hold at least the smaller of count and 8 entries.
void SetDontLetFigureUnblockSquares(TChessboard& board, uint8_t count, const uint8_t* squares) {
    if (board.m_byPass >= 2 || !board.m_pSearchContext) return;
    board.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    TSearchContext& c = *board.m_pSearchContext;
    c.m_byDLFUCount = std::min<uint8_t>(count, 8);
    std::copy(squares, squares + c.m_byDLFUCount, c.m_aDLFUSquares);
    RebuildDontLetFigureUnblockList(board);
}

// Starts from the squares the context already holds and appends predefined ones that are not there
// yet, while slots last. Appended squares stay in the context, so a second run meets them as
// duplicates and adds nothing twice. Positions pointing to the same context therefore share the
// longer list.
void RebuildDontLetFigureUnblockList(TChessboard& board) {
    if (!board.m_pSearchContext) return;
    TSearchContext& c = *board.m_pSearchContext;
    const bool root = IsRootPosition(board);
    board.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    // Lookups scan the whole array, so with a count of 3 the slots 3 to 7 must read NO_SQUARE and
    // not some earlier figure's square.
    std::fill(board.m_aDLFUBoardSquares, board.m_aDLFUBoardSquares + 8, NO_SQUARE);
    c.m_byDLFUCount = std::min<uint8_t>(c.m_byDLFUCount, 8);
    std::copy(c.m_aDLFUSquares, c.m_aDLFUSquares + c.m_byDLFUCount, board.m_aDLFUBoardSquares);
    c.m_byDLFUMinorCount = 0;
    int pawns = 0;
    auto countPiece = [&](uint8_t s) {
        if (s > 63) return;
        const uint8_t code = board.m_aBoard[s];
        if (code == BLACK_KNIGHT || code == BLACK_BISHOP) ++c.m_byDLFUMinorCount;
        if (code == BLACK_PAWN) ++pawns;
    };
    for (int i = 0; i < c.m_byDLFUCount; ++i) countPiece(c.m_aDLFUSquares[i]);

    const TSmallSquareList& predefined = c.m_PredefinedDLFUSquares;
    for (int i = 0; i < predefined.m_byCount && i < 23; ++i) {
        if (c.m_byDLFUCount >= 8) break;
        const uint8_t s = predefined.m_aSquares[i];
        // Finds squares copied above as well as those appended a moment ago. While a slot is free
        // it holds NO_SQUARE, so a predefined NO_SQUARE is passed over as a duplicate too.
        if (std::find(board.m_aDLFUBoardSquares, board.m_aDLFUBoardSquares + 8, s) != board.m_aDLFUBoardSquares + 8) continue;
        const uint8_t at = c.m_byDLFUCount++;
        c.m_aDLFUSquares[at] = s;
        c.m_aDLFUOriginSquares[at] = root ? s : OriginOf(board, s);
        board.m_aDLFUBoardSquares[at] = s;
        countPiece(s);
    }

    c.m_bDLFUListAtRoot = root;
    c.m_shDLFUListPly = static_cast<int16_t>(board.m_shPliesLeft);
    // Below the root the origins depend on the moves played, so they are traced again for the
    // whole list. Whether a pawn is listed is recorded at the root alone, and deeper rebuilds
    // leave that answer standing.
    if (!root) {
        for (int i = 0; i < c.m_byDLFUCount; ++i)
            if (c.m_aDLFUSquares[i] < 64) c.m_aDLFUOriginSquares[i] = OriginOf(board, c.m_aDLFUSquares[i]);
    } else {
        c.m_bDLFUListHasPawn = pawns > 0;
    }
    board.m_nHeurParams = ComputeHeurParams(board);
}

// Looks at the eight slots without asking for the count, so slots past the count have to hold
// NO_SQUARE to stay out of the answer. A square listed twice yields its lower index.
uint8_t FindDontLetFigureUnblockIndex(const TChessboard& board, uint8_t square) {
    for (uint8_t i = 0; i < 8; ++i)
        if (board.m_aDLFUBoardSquares[i] == square) return i;
    return NO_SQUARE;
}

// Compares material first: with two listed figures, Black must have exactly three queens, rooks,
// bishops and knights together. The scan then accepts an unlisted man only if it is a rook next to
// the king; codes below BLACK_BISHOP are not examined.
bool AreUnlistedBlackFiguresOneRookByKing(const TChessboard& board) {
    const int figures = board.m_aPieceCounts[PC_BQ] + board.m_aPieceCounts[PC_BR] + board.m_aPieceCounts[PC_BB] + board.m_aPieceCounts[PC_BN];
    if (figures != ListedCount(board) + 1) return false;
    for (int s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] < BLACK_BISHOP || FindDontLetFigureUnblockIndex(board, uint8_t(s)) != NO_SQUARE) continue;
        if (board.m_aBoard[s] != BLACK_ROOK || KingDistance(uint8_t(s), board.BlackKingSquare()) > 1) return false;
    }
    return true;
}

bool IsLastMoveToListedSquare(const TChessboard& board) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    const uint8_t n = ListedCount(board);
    // The bound of 128 keeps an empty slot (255) from matching a last move whose target is 255 as
    // well.
    for (int i = 0; i < n; ++i)
        if (board.m_aDLFUBoardSquares[i] < 128 && board.m_aDLFUBoardSquares[i] == board.m_LastMove.m_byTo) return true;
    return false;
}

// Attacks are tested from where the figures stand now, and a pinned figure counts just when its
// pin permits the move. The list flag is not consulted, so a caller that depends on it tests it
// first, as CanWhitePieceOnSquareMove does.
bool IsSquareHitFromListedSquare(const TChessboard& board, uint8_t square) {
    const uint8_t n = ListedCount(board);
    for (int i = 0; i < n; ++i) {
        const uint8_t p = board.m_aDLFUBoardSquares[i];
        if (p > 63 || p == square) continue;
        if (DoesPieceAttackSquare(board, square, p) && IsPinLegalForOwner(board, p, square)) return true;
    }
    return false;
}

// Tries the figure of entry i in two directions: toward the square the last move left, which that
// move may have opened, and then toward the listed square of entry j. A NO_SQUARE in either place
// makes that try fail.
bool CanListedFigureLeave(const TChessboard& board, uint8_t i, uint8_t j) {
    if (i > 7 || j > 7 || !board.m_pSearchContext) return false;
    const uint8_t s = board.m_aDLFUBoardSquares[i];
    if (s > 63) return false;
    const TSearchContext& c = *board.m_pSearchContext;
    const uint8_t piece = board.m_aBoard[s], w = c.m_aDLFUSquares[i], b = c.m_aDLFUSquares[j];
    const int sf = s & 7, sr = s >> 3;

    auto leavesToward = [&](int t) {
        if (t > 63 || t == s) return false;
        const int tdf = (t & 7) - sf, tdr = (t >> 3) - sr;
        if (piece == BLACK_KNIGHT)
            return std::abs(tdf) * std::abs(tdr) == 2 && !board.IsBlackPieceFrozenByPin(uint8_t(sf), uint8_t(sr));
        const bool straight = tdf == 0 || tdr == 0, diagonal = std::abs(tdf) == std::abs(tdr);
        // The target gives a direction, so it must lie on a line the figure can use: from 0 a rook
        // can head for 40 but not for 17.
        if (!((piece & KIND_ROOK) && straight) && !((piece & KIND_BISHOP) && diagonal)) return false;
        const int df = SignOf(tdf), dr = SignOf(tdr);
        if (!IsMovePinLegal<Side::Black>(board, s, s + 8 * dr + df)) return false;
        int remembered = -1;
        // With per-board lists the figure is away once it is two king steps from its listed square
        // w. A rook listed and standing on 0 that heads for 8 remembers 8 (distance 1) and
        // succeeds on 16 (distance 2). If a black man holds 16, the walk ends and the sidestep
        // test from 8 decides. Without per-board lists the first square not held by Black is
        // enough.
        for (int f = sf + df, r = sr + dr; OnBoard(f, r); f += df, r += dr) {
            const int q = SquareOf(f, r);
            if (board.m_aBoard[q] & COLOUR_BLACK) break;
            if (!c.m_bDLFUPerBoard) return true;
            const int d = w < 64 ? KingDistance(uint8_t(q), w) : 8;
            if (d > 1) return true;
            if (d == 1) remembered = q;
            if (board.m_aBoard[q] & COLOUR_WHITE) break;
        }
        return remembered >= 0 && w < 64 &&
               CanListedFigureSlipAside(board, w, uint8_t(remembered), piece, int8_t(df), int8_t(dr));
    };

    const int first = board.m_LastMove.m_byFrom;
    if (leavesToward(first)) return true;
    if (first == b || s == first || b == s) return false;
    return leavesToward(b);
}

// Asks whether a figure that came to b along (df, dr) can turn off that line; squares held by
// White count as open. A bishop moving (1, 1) onto 9 looks at 16 and 2, and a rook looks at right
// angles to its path. Of the three kinds, the queen alone uses w.
bool CanListedFigureSlipAside(const TChessboard& board, uint8_t w, uint8_t b, uint8_t code, int8_t df, int8_t dr) {
    const int bf = b & 7, br = b >> 3;
    auto open = [&](int f, int r) { return OnBoard(f, r) && !(board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK); };
    switch (code) {
    case BLACK_BISHOP: return open(bf - df, br + dr) || open(bf + df, br - dr);
    case BLACK_ROOK:
        if (dr == 0) return (br > 0 && open(bf, br - 1)) || (br < 7 && open(bf, br + 1));
        return (bf > 0 && open(bf - 1, br)) || (bf < 7 && open(bf + 1, br));
    case BLACK_QUEEN:
        for (int nf = -1; nf <= 1; ++nf)
            for (int nr = -1; nr <= 1; ++nr) {
                const int f = bf + nf, r = br + nr;
                if ((!nf && !nr) || !OnBoard(f, r)) continue;
                if (IsBlackAt(board, f, r)) {
                    if (open(f + nf, r + nr)) return true;
                } else if (KingDistance(SquareOf(f, r), w) > 1) {
                    return true;
                }
            }
        return false;
    default: return false;
    }
}

// Looks two plies back: g is the position before Black's move, q the one after it, and board the
// one after White's answer. The test asks whether a black pawn can now step onto the square Black
// vacated and so shift the blocker of a listed figure.
bool CanBlackPawnPushUnblockListedFigure(TChessboard& board) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    TChessboard* q = board.m_pParent;
    TChessboard* g = q ? q->m_pParent : nullptr;
    if (!q || !g) return false;
    const TMove& blackMove = q->m_LastMove;
    if (g->m_aBoard[blackMove.m_byTo] && !blackMove.IsPass()) return false;
    if (board.m_LastMove.m_byTo == blackMove.m_byTo) return false;
    if (HasSafeNonRepeatingWhiteMove(board, NO_SQUARE, 0) || HasWhiteMoveWithUncapturablePiece(board)) return false;
    uint8_t key[2] = {NO_SQUARE, 0};
    if (board.m_nHeuristics & SH_KEYWHITEFIGURE) FindKeyWhiteFigureLine(board, key);
    for (int i = 0; i < 64; ++i) {
        const uint8_t code = board.m_aBoard[i];
        if (!(code & COLOUR_BLACK) || code == BLACK_KING || i == key[0]) continue;
        if (!CanWhiteOccupySquareSafely(board, FileOf(i), RankOf(i))) continue;
        // A black man that White can safely take now is tolerated just when the same man stood
        // there, equally open to capture, before Black's move. A newly exposed one ends the test.
        if (!(g->m_aBoard[i] == code && CanWhiteOccupySquareSafely(*g, FileOf(i), RankOf(i)))) return false;
    }
    const int c = blackMove.m_byFrom;
    // Black pawns move toward lower indices, so after a move from 35 the pawn that can fill the
    // gap stands on 43. Keeping c below 48 leaves out the last rank, where no black pawn can
    // stand.
    if (c < 48 && board.m_aBoard[c + 8] == BLACK_PAWN &&
        !CanBlackCaptureOnSquareWithSquareLifted(board, FileOf(c), RankOf(c), board.m_LastMove.m_byTo))
        return DoesMoveUnblockListedFigure(board, uint8_t(c + 8), uint8_t(c)) != 0;
    return false;
}

// ---------------------------------------------------------------- additions

namespace {

// The piece on s is a black pawn or began the line as one: such squares
// enter the list only once pawn squares are allowed.
bool IsPawnLike(const TChessboard& b, uint8_t s) {
    return b.m_aBoard[s] == BLACK_PAWN || IsPieceFromPromotedBlackPawn(b, s);
}

// Raising the flag is not undone by a refusal: with eight entries already counted, the caller gets
// NO_SQUARE but the position is marked as having a list.
uint8_t AddListedSquare(TChessboard& b, uint8_t s) {
    if (!b.m_pSearchContext || s > 63) return NO_SQUARE;
    TSearchContext& c = *b.m_pSearchContext;
    const bool root = IsRootPosition(b);
    if (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        if (FindDontLetFigureUnblockIndex(b, s) != NO_SQUARE) return NO_SQUARE;
    } else {
        // Opening the list keeps what the slots and the count hold.
        b.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        if (!root) {
            c.m_shDLFUListPly = static_cast<int16_t>(b.m_shPliesLeft);
            c.m_bDLFUOpenedAtRoot = false;
            if (IsPawnLike(b, s)) c.m_bDLFUPawnSquaresAllowed = true;
        }
    }
    const bool pawnLike = IsPawnLike(b, s);
    // Permission is granted before it is tested, so a pawn added at the root, or one that opens
    // the list deeper down, passes its own check. Other pawns rely on permission given earlier.
    if (root && pawnLike) c.m_bDLFUPawnSquaresAllowed = true;
    if (pawnLike && !c.m_bDLFUPawnSquaresAllowed) return NO_SQUARE;
    if (c.m_byDLFUCount >= 8) return NO_SQUARE;
    const uint8_t i = c.m_byDLFUCount++;
    c.m_aDLFUSquares[i] = s;
    c.m_aDLFUOriginSquares[i] = OriginOf(b, s);
    b.m_aDLFUBoardSquares[i] = s;
    return i;
}

// Directions of the figure's kind in which the first two squares from s
// are empty; knight squares of s without a black man.
int CountFreeDirections(const TChessboard& b, int s, uint8_t code) {
    const int sf = s & 7, sr = s >> 3;
    int n = 0;
    if (code == BLACK_KNIGHT) {
        const uint8_t cls = KnightJumpRowIndex[s];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i)
            if (!(b.m_aBoard[s + KnightJumpRows[cls][i]] & COLOUR_BLACK)) ++n;
        return n;
    }
    const bool diagonal = code == BLACK_BISHOP || code == BLACK_QUEEN;
    const bool straight = code == BLACK_ROOK || code == BLACK_QUEEN;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            if ((df && dr) ? !diagonal : !straight) continue;
            const int f1 = sf + df, r1 = sr + dr, f2 = f1 + df, r2 = r1 + dr;
            // Two squares in a row must be empty. A bishop on 1 gets nothing for an empty 8, since
            // the board ends beyond it, but counts one direction when 10 and 19 are empty.
            if (OnBoard(f2, r2) && !b.m_aBoard[SquareOf(f1, r1)] && !b.m_aBoard[SquareOf(f2, r2)]) ++n;
        }
    return n;
}

bool IsOnDiagonalOf(int a, int b) {
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df != 0 && (df == dr || df == -dr);
}
bool IsOnFileOrRankOf(int a, int b) { return a != b && ((a & 7) == (b & 7) || (a >> 3) == (b >> 3)); }

// t lies farther from s than f does, in files or in ranks.
bool IsFartherOut(int s, int f, int t) {
    return std::abs((t & 7) - (s & 7)) > std::abs((f & 7) - (s & 7)) ||
           std::abs((t >> 3) - (s >> 3)) > std::abs((f >> 3) - (s >> 3));
}

}  // namespace

uint8_t AddDontLetFigureUnblockSquare(TChessboard& board, uint8_t square) { return AddListedSquare(board, square); }

uint8_t AddDontLetFigureUnblockSquareUpdatingParams(TChessboard& board, uint8_t square) {
    const uint8_t i = AddListedSquare(board, square);
    if (i != NO_SQUARE) board.m_nHeurParams = ComputeHeurParams(board);
    return i;
}

// Goes through the entries in list order and returns at the first one that decides, so a 1 ends
// the search even if a later entry would give 2. L is where the figure was listed and S where it
// stands now; they can differ only with per-board lists.
uint8_t DoesMoveUnblockListedFigure(const TChessboard& board, uint8_t from, uint8_t to) {
    const TSearchContext* c = board.m_pSearchContext;
    if (!c) return 0;
    const int F = from, T = to;
    for (int i = 0; i < ListedCount(board); ++i) {
        const int L = c->m_aDLFUSquares[i];
        const int S = c->m_bDLFUPerBoard ? board.m_aDLFUBoardSquares[i] : L;
        if (S > 63 || L > 63 || S == F) continue;
        const uint8_t P = board.m_aBoard[S];
        // With two free directions the figure was not shut in, so the move cannot be what frees
        // it.
        if (CountFreeDirections(board, S, P) >= 2) continue;
        if (P == BLACK_KNIGHT) {
            const int adf = std::abs((F & 7) - (L & 7)), adr = std::abs((F >> 3) - (L >> 3));
            if (adf * adr == 2) return 2;
            continue;
        }
        const int D = KingDistance(uint8_t(F), uint8_t(L));
        if (c->m_bDLFUPerBoard && S != L) {
            // The figure has moved on: freed when F opened its line outward.
            if (D > 2) continue;
            // Take a bishop listed on 0 that now stands on 9, with a black man on 18. If that man
            // goes to 35 it is two files away instead of one, and the result is 2. If it steps to
            // 10 it is no farther out on either axis, and the entry is passed over.
            if ((P & KIND_BISHOP) && IsOnDiagonalOf(F, S) && IsPathClear(board, S, F) && IsFartherOut(S, F, T))
                return 2;
            if ((P & KIND_ROOK) && IsOnFileOrRankOf(F, S) && IsPathClear(board, S, F) && IsFartherOut(S, F, T))
                return 2;
            continue;
        }
        const bool covers = D == 1 && (((P & KIND_ROOK) && IsOnFileOrRankOf(F, L)) ||
                                       ((P & KIND_BISHOP) && IsOnDiagonalOf(F, L)));
        if (covers) {
            // The square F leaves, and beyond it seen from the figure.
            const int bf = 2 * (F & 7) - (L & 7), br = 2 * (F >> 3) - (L >> 3);
            // Mirroring L through F gives the next square on the line: 0 and 9 give 18. If 18 is
            // off the board or held by Black, the figure gains little and the result is 1;
            // otherwise it is 2.
            return !OnBoard(bf, br) || (board.m_aBoard[SquareOf(bf, br)] & COLOUR_BLACK) ? 1 : 2;
        }
        if (c->m_bDLFUPerBoard && D == 2) {
            // For squares two steps apart on a line, the mean index is the middle square: 0 and 18
            // give 9. It must be empty and not the move's target, or the figure would still be
            // shut in.
            const int M = (L + F) / 2;
            if (!board.m_aBoard[M] && T != M &&
                (((P & KIND_BISHOP) && IsOnDiagonalOf(F, L)) || ((P & KIND_ROOK) && IsOnFileOrRankOf(F, L))))
                return 2;
        }
    }
    return 0;
}

void RemoveFarthestKnightFromSquareList(TChessboard& board, uint8_t* list, uint8_t& count) {
    int chosen = -1, farthest = -1;
    for (int i = 0; i < count; ++i) {
        if (list[i] > 63 || board.m_aBoard[list[i]] != BLACK_KNIGHT) continue;
        const int d = KingDistance(list[i], board.BlackKingSquare());
        if (d > farthest) farthest = d, chosen = i;
    }
    if (chosen < 0) return;
    // Uses the old count as the end of the copy, so the count may go down only after the last
    // shift. On equal distance the earlier knight was chosen.
    auto shift = [&](uint8_t* a) { std::copy(a + chosen + 1, a + count, a + chosen); };
    TSearchContext* c = board.m_pSearchContext;
    if (c && list == c->m_aDLFUSquares) {
        // The context's list: its origins and this record's copy go along.
        shift(c->m_aDLFUOriginSquares);
        shift(board.m_aDLFUBoardSquares);
    }
    shift(list);
    --count;
}

bool HasMarkedNeighbourOfEqualValue(const TChessboard& board, uint8_t square, const bool* mask) {
    const int a = square;
    const uint8_t v = PieceValueByKind[board.m_aBoard[a] & KIND_MASK];
    for (int s = 0; s < 64; ++s) {
        if (!mask[s] || s == a) continue;
        const uint8_t code = board.m_aBoard[s], kind = code & KIND_MASK;
        if (kind == NO_PIECE || kind == KIND_PAWN || PieceValueByKind[kind] < v) continue;
        const int adf = std::abs((s & 7) - (a & 7)), adr = std::abs((s >> 3) - (a >> 3));
        // The contacts tested are a knight's jump or a single step, so no square lies between and
        // no path test is needed. Colour plays no part.
        const bool reaches = kind == KIND_KNIGHT ? adf * adr == 2
                             : kind == KIND_KING ? adf <= 1 && adr <= 1
                                                 : ((kind & KIND_ROOK) && adf + adr == 1) ||
                                                       ((kind & KIND_BISHOP) && adf == 1 && adr == 1);
        if (reaches) return true;
    }
    return false;
}

bool HasBlackKnightNoTenableJump(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int s = SquareOf(file, rank);
    const uint8_t cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int t = s + KnightJumpRows[cls][i];
        // The black king on a jump square ends the test with false, while other black men on jump
        // squares are merely passed over.
        if (board.m_aBoard[t] == BLACK_KING) return false;
        if (!(board.m_aBoard[t] & COLOUR_BLACK) && IsBlackStepToSquareTenable(board, uint8_t(s), uint8_t(t))) return false;
    }
    return true;
}

// Later entries move down one place in the three arrays together; shifting one alone would pair a
// figure with another's origin. The index must lie below the count, since the count drops by one
// in any case.
void RemoveDontLetFigureUnblockSquare(TChessboard& board, uint8_t index, uint8_t* count) {
    if (!board.m_pSearchContext) return;
    TSearchContext& c = *board.m_pSearchContext;
    uint8_t& n = count ? *count : c.m_byDLFUCount;
    for (int j = index + 1; j < n && j < 8; ++j) {
        c.m_aDLFUSquares[j - 1] = c.m_aDLFUSquares[j];
        c.m_aDLFUOriginSquares[j - 1] = c.m_aDLFUOriginSquares[j];
        board.m_aDLFUBoardSquares[j - 1] = board.m_aDLFUBoardSquares[j];
    }
    --n;
}

void KeepOnlyDontLetFigureUnblockSquare(TChessboard& board, uint8_t square) {
    if (!board.m_pSearchContext) return;
    TSearchContext& c = *board.m_pSearchContext;
    // After a removal the next entry slides into slot i, so i advances just when an entry is kept.
    // Keeping 20 in the list 12, 20, 33 drops 12, finds 20 in slot 0, then drops 33.
    for (uint8_t i = 0; i < c.m_byDLFUCount && i < 8;) {
        if (board.m_aDLFUBoardSquares[i] != square) RemoveDontLetFigureUnblockSquare(board, i);
        else ++i;
    }
    // The index lookup scans past the count, so removed squares must not linger in the freed
    // slots.
    for (int i = c.m_byDLFUCount; i < 8; ++i) c.m_aDLFUSquares[i] = c.m_aDLFUOriginSquares[i] = board.m_aDLFUBoardSquares[i] = NO_SQUARE;
}

bool IsSquareNextToDontLetFigureUnblockSquare(const TChessboard& board, uint8_t square) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    for (int i = 0; i < ListedCount(board); ++i)
        if (board.m_aDLFUBoardSquares[i] != NO_SQUARE && KingDistance(board.m_aDLFUBoardSquares[i], square) <= 1) return true;
    return false;
}

// The position's copy is refreshed entry by entry, and the first figure found away from its listed
// square stops the loop. A false answer can thus leave the copy partly refreshed.
bool AreListedBlackFiguresStillBlocked(TChessboard& board) {
    const int n = ListedCount(board);
    if (!n) return false;
    const TSearchContext& c = *board.m_pSearchContext;
    // The last move landed next to a listed figure that could step there.
    const int t = board.m_LastMove.m_byTo;
    bool touched = false;
    for (int i = 0; i < n && !touched; ++i) {
        const int s = c.m_aDLFUSquares[i];
        if (s > 63 || KingDistance(uint8_t(s), uint8_t(t)) != 1) continue;
        // At king distance 1 the index difference tells the direction: 1 or 8 is straight, 7 or 9
        // diagonal. The distance test must come first, as 7 and 8 also differ by 1 but lie on
        // opposite edges.
        const int d = std::abs(t - s);
        const uint8_t code = board.m_aBoard[s];
        touched = (code & KIND_MASK) == KIND_QUEEN || ((code & KIND_ROOK) && (d == 8 || d == 1)) ||
                  ((code & KIND_BISHOP) && (d == 7 || d == 9));
    }
    if (!touched) return false;
    for (int i = 0; i < n; ++i) {
        board.m_aDLFUBoardSquares[i] = TraceSquareThroughMoveChain(board, c.m_aDLFUSquares[i]);
        if (board.m_aDLFUBoardSquares[i] != c.m_aDLFUSquares[i]) return false;
    }
    // Every way out of each listed figure is off the board or held by Black.
    for (int i = 0; i < n; ++i) {
        const int s = board.m_aDLFUBoardSquares[i];
        const uint8_t code = board.m_aBoard[s];
        const auto shut = [&](int f, int r) { return !OnBoard(f, r) || IsBlackAt(board, f, r); };
        if ((code & KIND_MASK) == KIND_KNIGHT) {
            static constexpr int kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
            for (const auto& j : kJumps)
                if (!shut((s & 7) + j[0], (s >> 3) + j[1])) return false;
            continue;
        }
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const bool diagonal = df && dr;
                // The adjacent square settles a line: if Black holds it, nothing farther along can
                // be reached. A white man there leaves the way open, since it can be captured.
                if (!(code & (diagonal ? KIND_BISHOP : KIND_ROOK)) || (code & KIND_MASK) == KIND_KING) continue;
                if (!shut((s & 7) + df, (s >> 3) + dr)) return false;
            }
    }
    return true;
}

// The white king adds 1 to the listed takers, so a square no listed man attacks gives 1 and holds,
// unless it is the black king's own and undefended. One listed taker gives 2, and then another
// black man must defend t. The man making the step is not its own defender.
bool IsBlackStepToSquareTenable(const TChessboard& board, uint8_t s, uint8_t t) {
    if (!IsMovePinLegal<Side::Black>(board, s, t)) return false;
    uint8_t list[40];
    // The white king counts as a taker unless it stands on the square.
    const int white = board.ListWhitePiecesCapturingOnSquare(FileOf(t), RankOf(t), list) + (t != board.WhiteKingSquare() ? 1 : 0);
    if (white == 0) return true;
    const uint8_t n = board.ListBlackNonKingPiecesCapturingOnSquare(FileOf(t), RankOf(t), list);
    int defenders = 0;
    for (int i = 0; i < n; ++i)
        if ((list[i] & 63) != s) ++defenders;
    if (defenders == 0 && t == board.BlackKingSquare()) return false;
    return defenders > 0 || white == 1;
}

// Reads the listed squares and not the position's copy, so a figure that has moved on is judged by
// whatever now stands where it was listed.
bool CanDlfuFigureStepToSquare(const TChessboard& board, uint8_t square) {
    const TSearchContext* c = board.m_pSearchContext;
    if (!c) return false;
    for (int i = 0; i < c->m_byDLFUCount && i < 8; ++i) {
        const uint8_t l = c->m_aDLFUSquares[i];
        if (l > 63 || l == square) continue;
        // Colours are not looked at: the list names the figure's square.
        const uint8_t code = board.m_aBoard[l];
        const int adf = std::abs((l & 7) - (square & 7)), adr = std::abs((l >> 3) - (square >> 3));
        if ((code & KIND_MASK) == KIND_KNIGHT) {
            if (adf * adr == 2) return true;
            continue;
        }
        if ((code & KIND_BISHOP) && adf == 1 && adr == 1) return true;
        if ((code & KIND_ROOK) && adf + adr == 1) return true;
    }
    return false;
}
