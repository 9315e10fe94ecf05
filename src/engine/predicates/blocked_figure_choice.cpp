// Which black figures are blocked and should be kept blocked under
// SH_DONTLETFIGUREUNBLOCK: three passes over the black figures (the blocked
// map and the counts, the list, a fallback), the forcing-line extension, and
// at the root the summary in the search context and the extra squares.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/predicates/black_guards.h"
#include "engine/predicates/black_piece_safe_moves.h"
#include "engine/predicates/blocked_figure_choice.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/immobile_white_figures.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/only_defence.h"
#include "engine/analysis/pawn_analysis_predicates.h"
#include "board/geometry.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/square_control.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// Squares are numbered rank * 8 + file, both from 0, so the corners are 0, 7, 56 and 63.
bool IsCorner(int s) { return (s == 0 || s == 7 || s == 56 || s == 63); }
// Orthogonal neighbours pass, diagonal ones do not: for k = 0, squares 1 and 8 pass and 9 fails.
bool IsBesideOnLine(int s, int k) {
    return KingDistance(uint8_t(s), uint8_t(k)) == 1 && ((s & 7) == (k & 7) || (s >> 3) == (k >> 3));
}

// The working state of one choice.
struct TChoice {
    // Indexed by square and filled by pass 0; the later passes read it for neighbours on higher
    // squares too, so it has to be complete before they start.
    bool blocked[64] = {};
    // False is set just for a rook that pass 0 tested and found without a safe move. Blocked,
    // excepted and hemmed-in rooks keep true, so RookListed does not mistake "not tested" for "no
    // safe move".
    bool safeMove[64];
    // `queens` and `guards` are carried from figure to figure through the held tests of pass 0.
    // `exclusion` holds minor pieces listed on weak grounds, which the final step may take out
    // again.
    TSmallSquareList queens{}, guards{}, exclusion{};
    // These feed both the listing rules and the root summary, where blocked figures are derived as
    // piece count minus the number here. A figure left out of its counter therefore shows up as
    // blocked in the summary.
    int freeQueens = 0, examinedRooks = 0, rooksWithSafeMove = 0, freeBishops = 0, freeKnights = 0;
    // Blocked figures met by pass 1, whether or not they were listed. It has its own limit of 16,
    // apart from the 8 places of `out`.
    uint8_t record[16];
    uint8_t recorded = 0;
    // The caller's buffer, which needs room for 8 squares; `n` is the number filled so far.
    uint8_t* out;
    uint8_t n = 0;

    // `safeMove` needs this fill because an empty initialiser would make it false throughout.
    explicit TChoice(uint8_t* o) : out(o) { std::fill(std::begin(safeMove), std::end(safeMove), true); }
    bool Full() const { return n >= 8; }
    // A duplicate or a ninth square is dropped silently, so the passes can offer the same square
    // again without checking first.
    void List(int s) {
        if (!Full() && std::find(out, out + n, s) == out + n) out[n++] = uint8_t(s);
    }
};

// A figure standing on the key white figure's line is kept out of the free counters even when it
// is not blocked; the blocked map itself is not changed by this.
bool KeyFigureException(const TChessboard& b, int s) {
    return (b.m_nHeuristics & SH_KEYWHITEFIGURE) && DoesBlackFigureBlockKeyWhiteFigureLine(b, FileOf(s), RankOf(s));
}

// Pass 0 for a queen or a rook: free in some direction onto a square Black
// does not hold, unless the listed-figure test still finds it held.
bool IsHeavyFigureBlocked(TChessboard& b, int s, bool queen, TChoice& c) {
    const uint8_t f = FileOf(s), r = RankOf(s);
    // The held tests receive `guards` by reference. The copy allows their additions to be undone
    // when the figure turns out to be free, so that only held figures leave guards behind for
    // later ones.
    const TSmallSquareList before = c.guards;
    bool open = false;
    for (int df = -1; df <= 1 && !open; ++df)
        for (int dr = -1; dr <= 1 && !open; ++dr) {
            // Diagonal steps are skipped for a rook; a queen looks at all eight neighbours.
            if ((!df && !dr) || (!queen && df && dr)) continue;
            // A neighbour occupied by White counts as open, since the figure could capture there.
            open = OnBoard(f + df, r + dr) && !(b.m_aBoard[SquareOf(f + df, r + dr)] & COLOUR_BLACK);
        }
    // Walled in by its own side or the board edge: blocked without asking the held test, and
    // `guards` stays as it was.
    if (!open) return true;
    bool held;
    if (queen) {
        held = IsListedBlackQueenHeld(b, f, r, c.queens, c.guards);
    } else {
        uint8_t counter = 1;
        held = IsListedBlackRookHeld(b, f, r, counter, c.guards);
    }
    if (held) return true;
    c.guards = before;
    return false;
}

// Looks at the four diagonal neighbours and returns free at the first usable exit. A neighbour is
// no exit when it is black, when it is a white pawn that is not worth taking, or when the
// listed-bishop test finds the bishop held.
bool IsBishopBlocked(TChessboard& b, int s, TChoice& c) {
    const uint8_t f = FileOf(s), r = RankOf(s);
    int asked = -1;  // the listed-bishop test, asked once: -1 not yet, 0 free, 1 held
    // The answer depends on the bishop's square and not on the direction, and the test is handed
    // the shared `guards` list, so it is run at most once per bishop and only when an exit has
    // been found.
    const auto listedTest = [&] {
        if (asked < 0) {
            uint8_t counter = 1;
            asked = IsListedBlackBishopHeld(b, f, r, counter, c.guards, true) ? 1 : 0;
        }
        return asked == 1;
    };
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1}) {
            const int tf = f + df, tr = r + dr;
            if (!OnBoard(tf, tr)) continue;
            const int t = SquareOf(tf, tr);
            const uint8_t code = b.m_aBoard[t];
            if (code & COLOUR_BLACK) continue;
            // Taking a pawn counts as an exit only if the capture looks tenable, which the
            // following cases decide in order; other white pieces and empty squares skip this.
            if (code == WHITE_PAWN) {
                uint8_t list[40];
                const uint8_t d = b.ListBlackPiecesCapturingOnSquareMarkPinned(uint8_t(tf), uint8_t(tr), list);
                bool test;
                // With three or more black capturers the pawn is taken to be winnable, whatever
                // protects it.
                if (d > 2) {
                    test = true;
                } else if (tr < 6 && ((tf > 0 && b.m_aBoard[t + 7] == BLACK_PAWN) || (tf < 7 && b.m_aBoard[t + 9] == BLACK_PAWN))) {
                    test = true;
                } else if (tr > 1 && ((tf > 0 && b.m_aBoard[t - 9] == WHITE_PAWN) || (tf < 7 && b.m_aBoard[t - 7] == WHITE_PAWN))) {
                    test = false;
                } else {
                    const uint8_t a = b.ListWhiteAttackersOfSquareFlagged(uint8_t(tf), uint8_t(tr), list);
                    // The capture also counts if White does not protect the pawn, or if its one
                    // protector stands on a square Black attacks. The mask with 63 strips the flag
                    // bits from the listed square.
                    test = a == 0 || (a == 1 && b.IsSquareAttackedByBlack(FileOf(list[0] & 63), RankOf(list[0] & 63)));
                }
                if (!test) continue;
            }
            // Once the cached answer is "held", the remaining directions end here as well and the
            // bishop is reported blocked.
            if (listedTest()) continue;
            // Free, unless it only steps next to its cornered king.
            const int k = b.BlackKingSquare();
            // A bishop orthogonally beside its cornered king, whose one legal target is also next
            // to that king, still counts as blocked: the move would not take it away from the
            // king.
            if (IsCorner(k) && IsBesideOnLine(s, k)) {
                TSquareList targets{};
                ListBlackPieceTargetSquares(b, targets, uint8_t(s));
                if (targets.m_byCount == 1 && KingDistance(targets.m_aSquares[0], uint8_t(k)) == 1) return true;
            }
            return false;
        }
    return true;
}

// First a plain test for a jump square not held by Black. A knight that passes it can still be
// blocked, but only as Black's sole figure, on the edge, and with no black pawn on the two lowest
// ranks.
bool IsKnightBlocked(TChessboard& b, int s) {
    // The pairs are rank step, then file step, which is why j[1] goes with the file below.
    static constexpr int kJumps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
    const uint8_t f = FileOf(s), r = RankOf(s);
    bool free = false;
    for (const auto& j : kJumps)
        if (OnBoard(f + j[1], r + j[0]) && !(b.m_aBoard[SquareOf(f + j[1], r + j[0])] & COLOUR_BLACK)) {
            free = true;
            break;
        }
    if (!free) return true;
    // A lone knight on the edge: stuck now or after some white move.
    if (Figures(b, 1) != 1 || !IsEdgeSquare(s)) return false;
    for (int p = 0; p < 16; ++p)
        if (b.m_aBoard[p] == BLACK_PAWN) return false;
    if (HasBlackKnightNoTenableJump(b, f, r)) return true;
    // The knight may have a tenable jump now and lose it after a white move, so one such move is
    // enough to call it blocked.
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(b, moves);
    for (int i = 0; i < n; ++i) {
        // A move that captures the knight is skipped, because the test on the child needs the
        // knight still on its square.
        if (moves[i].m_byTo == s) continue;
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, moves[i], result);
        // A null child means the move could not be played, and it is passed over.
        if (child && HasBlackKnightNoTenableJump(*child, f, r)) return true;
    }
    return false;
}

// One scan in square order fills the blocked map, the safe-move flags and the counters. Passes 1
// and 2 ask whether a free queen, rook or minor piece exists anywhere, so they cannot be merged
// into this loop.
void PassZero(TChessboard& b, TChoice& c) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!IsBlackFigure(code)) continue;
        switch (code) {
        case BLACK_QUEEN: {
            // The queen joins the list before its own held test, so the test sees it along with
            // the queens on lower squares.
            c.queens.AddUnique(uint8_t(s));
            bool blocked = IsHeavyFigureBlocked(b, s, true, c);
            // A queen that can leave its place still counts as blocked when it has no safe move
            // and at most one guarded square around it.
            if (!blocked && !CanBlackPieceMoveSafely(b, uint8_t(s)) && CountQueenGuardedSquaresAroundSquare(b, uint8_t(s)) <= 1)
                blocked = true;
            c.blocked[s] = blocked;
            c.freeQueens += !blocked;
            break;
        }
        case BLACK_ROOK:
            c.blocked[s] = IsHeavyFigureBlocked(b, s, false, c);
            // A rook that stops here is missing from `examinedRooks` and so appears as blocked in
            // the root summary, even if it is merely excepted.
            if (c.blocked[s] || KeyFigureException(b, s)) break;
            ++c.examinedRooks;
            // A hemmed-in rook is counted as examined but adds nothing to `rooksWithSafeMove`, and
            // its flag stays true.
            if (!IsBlackRookHemmedIn(b, FileOf(s), RankOf(s))) {
                c.safeMove[s] = CanBlackPieceMoveSafely(b, uint8_t(s));
                c.rooksWithSafeMove += c.safeMove[s];
            }
            break;
        case BLACK_BISHOP:
            c.blocked[s] = IsBishopBlocked(b, s, c);
            c.freeBishops += !c.blocked[s] && !KeyFigureException(b, s);
            break;
        case BLACK_KNIGHT:
            c.blocked[s] = IsKnightBlocked(b, s);
            c.freeKnights += !c.blocked[s] && !KeyFigureException(b, s);
            break;
        default: break;
        }
    }
}

// The rook's steps of passes 1 and 2 (listed or not).
bool RookListed(TChessboard& b, int s, TChoice& c) {
    TSearchContext* ctx = b.m_pSearchContext;
    // While Black has a free queen, a rook is considered only if a blocked figure could step onto
    // its square.
    if (c.freeQueens && !IsSquareNextToBlockedFigure(b, FileOf(s), RankOf(s), c.blocked)) return false;
    if (c.rooksWithSafeMove) {
        const int k = b.BlackKingSquare();
        // With a safely mobile rook about, a stricter test applies if a minor piece is free too,
        // or if this rook stands beside a king without flight from its square and the
        // edge-distance flag is clear.
        const bool valueStep =
            (c.freeBishops || c.freeKnights) ||
            ((b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0 && KingDistance(uint8_t(s), uint8_t(k)) == 1 &&
             !HasBlackKingFlightFromSquare(b, FileOf(k), RankOf(k)));
        if (valueStep) {
            if (!HasMarkedNeighbourOfEqualValue(b, uint8_t(s), c.blocked)) return false;
            // The rook is noted as a candidate here, before the last condition decides, so a noted
            // rook need not end up listed.
            if (ctx) ctx->m_DLFUCandidateRooks.AddUnique(uint8_t(s));
        }
    }
    // An unblocked rook can still be listed when it has no safe move and Black's material exceeds
    // one and a half times White's. The division rounds down: for White at 5 the limit is 7, so
    // Black needs 8.
    return c.blocked[s] || (!c.safeMove[s] && Material(b, 1) > Material(b, 0) * 3 / 2);
}

// Builds the main list in square order, applying looser rules to queens and rooks than to minor
// pieces. The scan ends as soon as eight squares are listed, and recording ends with it.
void PassOne(TChessboard& b, TChoice& c) {
    const int k = b.BlackKingSquare();
    for (int s = 0; s < 64 && !c.Full(); ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!IsBlackFigure(code)) continue;
        if (c.blocked[s] && c.recorded < 16) c.record[c.recorded++] = uint8_t(s);
        if (code == BLACK_QUEEN) {
            if (c.blocked[s]) c.List(s);
        } else if (code == BLACK_ROOK) {
            if (RookListed(b, s, c)) c.List(s);
        } else if (c.blocked[s]) {
            // A blocked minor piece matters less when Black has other mobile force: a free queen,
            // a rook with a safe move, or at least three free minor pieces while no blocked figure
            // neighbours this one. Without such force it is listed at once.
            const bool pressed = c.freeQueens || c.rooksWithSafeMove ||
                                 (!IsSquareNextToBlockedFigure(b, FileOf(s), RankOf(s), c.blocked) &&
                                  c.freeBishops + c.freeKnights >= 3);
            if (!pressed) {
                c.List(s);
                continue;
            }
            if (IsCorner(k) && IsBesideOnLine(s, k)) {
                TSquareList targets{};
                ListBlackPieceTargetSquares(b, targets, uint8_t(s));
                bool allNext = true;
                // An empty target list leaves `allNext` true, so a piece beside the cornered king
                // with no legal move is listed as well.
                for (int i = 0; i < targets.m_byCount; ++i) allNext &= KingDistance(targets.m_aSquares[i], uint8_t(k)) == 1;
                if (allNext) {
                    c.List(s);
                    continue;
                }
            }
            if (!HasMarkedNeighbourOfEqualValue(b, uint8_t(s), c.blocked)) continue;
            c.List(s);
            // Listed while Black still has a queen or rook on the board. Such squares are kept at
            // the end only if a queen or rook was listed too.
            if (b.m_aPieceCounts[PC_BQ] || b.m_aPieceCounts[PC_BR]) c.exclusion.AddUnique(uint8_t(s));
        }
    }
}

// The fallback pass; true when it listed something.
bool PassTwo(TChessboard& b, TChoice& c) {
    // List drops duplicates, so comparing the counts tells whether this pass added a new square
    // rather than merely repeating pass 1.
    const uint8_t before = c.n;
    const int k = b.BlackKingSquare();
    for (int s = 0; s < 64 && !c.Full(); ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!IsBlackFigure(code)) continue;
        if (code == BLACK_QUEEN) {
            if (c.blocked[s]) c.List(s);
        } else if (code == BLACK_ROOK) {
            // Queens and rooks follow the rules of pass 1. Minor pieces get a different rule: no
            // free black queen, a king with flight, and White not ahead in material.
            if (RookListed(b, s, c)) c.List(s);
        } else if (!c.freeQueens && HasBlackKingFlightFromSquare(b, FileOf(k), RankOf(k)) &&
                   Material(b, 0) <= Material(b, 1) && c.blocked[s]) {
            c.List(s);
        }
    }
    return c.n > before;
}

// The forcing-line extension: spare the piece of Black's only defence and
// list every other black figure.
void ExtendForForcingLine(TChessboard& b, TChoice& c) {
    const int k = b.BlackKingSquare();
    // An empty list gives nothing to extend, and a list of eight has no room left.
    if (c.n < 1 || c.n > 7) return;
    // One listed figure away from the king is enough to call off the extension.
    for (int i = 0; i < c.n; ++i)
        if (KingDistance(c.out[i], uint8_t(k)) != 1) return;
    // No square equals -1, so without a forcing move, or without a single defence by a piece,
    // nothing is spared and the remaining black figures are listed up to the limit of eight.
    int spared = -1;
    TMove forcing{};
    if (FindWhiteForcingLineMove(b, forcing)) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, forcing, result);
        if (child) {
            TMove defence{};
            // The defence search depends on whether the forcing move gives check: the strict
            // variant is used for quiet moves, as in FindWhiteForcingLineMove.
            const uint8_t found = child->m_chBlackChecker >= 0 ? FindOnlyBlackDefence(*child, defence)
                                                               : FindOnlyBlackDefenceStrict(*child, defence);
            // A defence by the king spares no figure, since the king's square is not one this list
            // would hold back.
            if (found == 1 && child->m_aBoard[defence.m_byFrom] != BLACK_KING) spared = defence.m_byFrom;
        }
    }
    for (int s = 0; s < 64 && !c.Full(); ++s)
        if (IsBlackFigure(b.m_aBoard[s]) && s != spared) c.List(s);
}

// The position after Black's reply repeats an earlier one of the line.
bool RepeatsLine(const TChessboard& pos) {
    const TChessboard* p = &pos;
    // Both castling values are packed into one byte, so a position with the same pieces but other
    // castling rights is not taken for a repetition.
    const uint8_t castling = uint8_t(pos.GetWhiteCastlingValue() * 4 + pos.GetBlackCastlingValue());
    for (;;) {
        // Going back two plies at a time keeps the same side to move in the positions compared.
        for (int i = 0; i < 2; ++i) {
            if (!p->m_pParent) return false;
            const TMove& m = p->m_LastMove;
            const TChessboard* q = p->m_pParent;
            // A pawn move or a capture cannot be undone, so no earlier position can match and the
            // walk stops. Both are read from the parent `q`, where the move has not yet been made.
            // A pass has no meaningful squares and is exempt.
            if (!m.IsPass() && ((q->m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN || q->m_aBoard[m.m_byTo])) return false;
            p = q;
        }
        // The board must match on all 64 squares. The limits on plies left confine the match to
        // positions that fit within the current search length.
        if (std::memcmp(p->m_aBoard, pos.m_aBoard, 64) == 0 &&
            uint8_t(p->GetWhiteCastlingValue() * 4 + p->GetBlackCastlingValue()) == castling && p->m_shPliesLeft >= 1 &&
            p->m_shPliesLeft <= pos.m_shPliesTotal)
            return true;
    }
}

// Can the lone white pawn (n = 0) promote at once, or is it bound to?
bool CoversPromotion(TChessboard& b, int t) {
    uint8_t square;
    // The king covers the square only if White does not attack it; another black piece covers it
    // by being able to capture there. The reported square is not needed.
    return (IsNextToBlackKing(b, t) && !b.IsSquareAttackedByWhite(FileOf(t), RankOf(t))) ||
           b.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &square);
}

// Tries the seventh-rank pawns first: push and both captures. Failing that, and with White not in
// check and more than one ply left, it looks for a sixth-rank pawn whose promotion Black cannot
// stop.
bool LonePawnPromotesAtOnce(TChessboard& b) {
    const bool inCheck = b.m_chWhiteChecker >= 0;
    for (int p = 48; p < 56; ++p) {
        if (b.m_aBoard[p] != WHITE_PAWN) continue;
        for (const int side : {0, -1, 1}) {
            const int f = (p & 7) + side, t = p + 8 + side;
            // The file test catches wrapping: for p = 48 and side = -1, t would be 55, on the
            // other edge of the same rank.
            if (f < 0 || f > 7) continue;
            if (side ? !(b.m_aBoard[t] & COLOUR_BLACK) : b.m_aBoard[t] != 0) continue;
            // In check, this loop accepts only the capture of a single checker; with several
            // checkers no pawn move can answer.
            if (inCheck && (b.m_chWhiteChecker == SEVERAL_SQUARES || t != b.m_chWhiteChecker)) continue;
            if (!CoversPromotion(b, t) && IsMovePinLegal<Side::White>(b, p, t)) return true;
        }
    }
    if (inCheck) return HasPromotableWhitePawnOnSeventhRank(b);
    // A sixth-rank pawn needs a second white move to promote, which one ply does not hold.
    if (b.m_shPliesLeft <= 1) return false;
    const int k = b.BlackKingSquare();
    for (int p = 40; p < 48; ++p) {
        if (b.m_aBoard[p] != WHITE_PAWN) continue;
        const int f = p & 7;
        // The black king stands on the last rank on a neighbouring file, with the pawn's path
        // open. For a pawn on 44 and the king on 61, squares 52 and 60 must both be attacked by
        // White and beyond capture by Black's other pieces.
        if ((k >> 3) == 7 && std::abs((k & 7) - f) == 1 && !b.m_aBoard[p + 8] && IsMovePinLegal<Side::White>(b, p, p + 8)) {
            uint8_t square;
            bool held = true;
            for (const int s : {p + 8, p + 16})
                held &= b.IsSquareAttackedByWhite(FileOf(s), RankOf(s)) &&
                        !b.FindBlackNonKingPieceCapturingOnSquareAlt(FileOf(s), RankOf(s), &square);
            if (held) return true;
        }
        for (const int side : {0, -1, 1}) {
            const int tf = f + side, t = p + 8 + side;
            // The file test comes first so that t + 8 is read only for a real target. The square
            // beyond must be empty already, because the pawn promotes there by a push.
            if (tf < 0 || tf > 7 || b.m_aBoard[t + 8]) continue;
            if (side ? !(b.m_aBoard[t] & COLOUR_BLACK) : b.m_aBoard[t] != 0) continue;
            if (b.IsSquareAttackedByBlack(FileOf(t), RankOf(t))) continue;
            uint8_t result;
            // The advance is played out because it can open or close lines: the promotion square
            // is judged in the new position, where Black must also have no check to gain time
            // with.
            TChessboard* c = PlayOnChild<Side::White>(b, TMove{uint8_t(p), uint8_t(t), 0, 0}, result);
            const int q = t + 8;
            if (c && !c->IsSquareAttackedByBlack(FileOf(q), RankOf(q)) && !HasOtherBlackPieceToGuardSquare(*c, FileOf(q), RankOf(q)) &&
                !HasBlackCheckingMove(*c))
                return true;
        }
    }
    return false;
}

}  // namespace

// Pure geometry: pins and whatever stands on the square are ignored. A knight needs a jump apart,
// giving a product of 2; other figures need one step in a direction their kind bits allow.
bool IsSquareNextToBlockedFigure(const TChessboard& board, uint8_t file, uint8_t rank, const bool* blocked) {
    const int t = SquareOf(file, rank);
    for (int s = 0; s < 64; ++s) {
        // The square's own figure is skipped, since at distance zero it would pass the rook test
        // and count as its own neighbour.
        if (!blocked[s] || s == t) continue;
        const uint8_t code = board.m_aBoard[s];
        const int adf = std::abs((s & 7) - file), adr = std::abs((s >> 3) - rank);
        if (code == BLACK_KNIGHT ? adf * adr == 2
                                 : adf <= 1 && adr <= 1 && (code & ((adf && adr) ? KIND_BISHOP : KIND_ROOK)))
            return true;
    }
    return false;
}

// True for a black piece standing between the key figure and its king without being able to move
// along that line: a knight or bishop on a rank or file, a knight or rook on a diagonal. With the
// key rook on 4 and the king on 60, a knight on 36 qualifies.
bool DoesBlackFigureBlockKeyWhiteFigureLine(const TChessboard& board, uint8_t file, uint8_t rank) {
    if (!(board.m_nHeuristics & SH_KEYWHITEFIGURE) || !board.m_pSearchContext) return false;
    const TSearchContext& c = *board.m_pSearchContext;
    const int s = SquareOf(file, rank), k = board.BlackKingSquare();
    const uint8_t code = board.m_aBoard[s];
    const int adf = std::abs(int(file) - (k & 7)), adr = std::abs(int(rank) - (k >> 3));
    const bool qualifies = c.m_bKeyWhiteFigureIsRook
                               ? (code == BLACK_KNIGHT || code == BLACK_BISHOP) && (adf == 0 || adr == 0)
                               : (code == BLACK_KNIGHT || code == BLACK_ROOK) && adf == adr && adf != 0;
    // The range test keeps a key square that is not on the board out of IsSquareBetween.
    return qualifies && c.m_byKeyWhiteFigureSquare < 64 && IsSquareBetween(uint8_t(s), c.m_byKeyWhiteFigureSquare, uint8_t(k));
}

// True when the rook has no white neighbour and at most one empty one, with the board edge or a
// black piece right behind it. A rook on 56 with black pieces on 57 and 40 and 48 empty is hemmed
// in; with 40 empty it is not.
bool IsBlackRookHemmedIn(const TChessboard& board, uint8_t file, uint8_t rank) {
    int empty = 0;
    for (const auto& d : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
        const int f = file + d.first, r = rank + d.second;
        if (!OnBoard(f, r)) continue;
        const uint8_t code = board.m_aBoard[SquareOf(f, r)];
        if (code & COLOUR_WHITE) return false;
        if (code) continue;
        if (++empty > 1) return false;
        const int bf = f + d.first, br = r + d.second;
        if (OnBoard(bf, br) && !(board.m_aBoard[SquareOf(bf, br)] & COLOUR_BLACK)) return false;
    }
    return true;
}

void ListBlackPieceTargetSquares(TChessboard& board, TSquareList& out, uint8_t square) {
    // Cleared first, so an early return leaves an empty list rather than old targets.
    out.Clear();
    TChessboard* b = &board;
    if (board.IsWhiteToMove()) {
        b = PrepareChild(board);
        if (!b) return;
        // Passing hands the turn to Black, but it is not possible while White is in check, so
        // there the first evasion that can be made is played instead.
        if (board.m_chWhiteChecker < 0) {
            if (!MakeNullMove(*b)) return;
        } else {
            TMove evasions[kMoveRoom];
            const uint8_t n = board.GenerateWhiteCheckEvasions(evasions);
            bool made = false;
            for (int i = 0; i < n && !made; ++i) {
                *b = board;
                // The child is copied afresh for each attempt, so a refused evasion leaves no
                // trace. That copy overwrites the parent link, which must be set again before the
                // move is made.
                b->m_pParent = &board;
                made = MakeWhiteMove(*b, evasions[i]) != MOVE_REFUSED;
            }
            if (!made) return;
        }
    }
    TMove moves[32];
    const uint8_t n = b->GenerateBlackPieceMoves(square, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        // Playing each move filters out the illegal ones. Several promotions on one square give a
        // single target.
        if (PlayOnChild<Side::Black>(*b, moves[i], result)) out.AddUnique(moves[i].m_byTo);
    }
}

// Finds the first white move that leaves Black without an adequate answer, or with one forced
// answer after which the search succeeds again. `out` is written only on success.
bool FindWhiteForcingLineMove(TChessboard& board, TMove& out) {
    // This also bounds the recursion, as the plies run down along the line.
    if (board.m_shPliesLeft <= 1) return false;
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(board, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(board, moves[i], result);
        if (!c) continue;
        TMove defence{};
        bool qualifies;
        if (c->m_chBlackChecker < 0) {
            const uint8_t found = FindOnlyBlackDefenceStrict(*c, defence);
            // After a quiet move the line does not go deeper: a single defence qualifies only if
            // the king makes it.
            qualifies = found == 2 || (found == 1 && c->m_aBoard[defence.m_byFrom] == BLACK_KING);
        } else {
            const uint8_t found = FindOnlyBlackDefence(*c, defence);
            qualifies = found == 2;
            if (found == 1) {
                TChessboard* d = PrepareChild(*c);
                // The order matters: the forced reply is made on `d`, a repetition ends the line,
                // and only then does the recursion reuse `defence` as its output. The result is
                // read as signed, so codes above 127 count as failure.
                qualifies = d && int8_t(MakeBlackMove(*d, defence, false)) >= 1 && !RepeatsLine(*d) &&
                            FindWhiteForcingLineMove(*d, defence);
            }
        }
        if (qualifies) {
            out = moves[i];
            return true;
        }
    }
    return false;
}

// Runs the passes in their fixed order, then trims the list. At the root it also publishes the
// summary, which the extra-squares step reads, so that step has to come after it.
uint8_t ChooseDontLetFigureUnblockSquares(TChessboard& board, uint8_t* out, bool forcingLine) {
    TSearchContext* ctx = board.m_pSearchContext;
    // No ply has been used yet, so this is the position the search started from.
    const bool root = board.m_shPliesTotal == board.m_shPliesLeft;
    if (ctx && root) {
        ctx->m_bDLFUListAtRoot = true;
        ctx->m_bDLFUFallbackPass = false;
    }
    TChoice c(out);
    PassZero(board, c);
    PassOne(board, c);
    // The fallback runs when blocked figures exist but the list holds nothing beyond excludable
    // squares: one listed and one excludable starts it, two listed and one excludable does not. It
    // runs without a context too; just the flag needs one.
    if (!c.Full() && c.recorded && c.n <= c.exclusion.m_byCount && PassTwo(board, c) && ctx)
        ctx->m_bDLFUFallbackPass = true;
    if (forcingLine) ExtendForForcingLine(board, c);
    if (c.exclusion.m_byCount) {
        bool heavy = false;
        for (int i = 0; i < c.n; ++i) heavy |= board.m_aBoard[c.out[i]] == BLACK_ROOK || board.m_aBoard[c.out[i]] == BLACK_QUEEN;
        // No queen or rook made the list, so the weakly founded minor pieces are removed; the
        // order of the others is kept.
        if (!heavy) c.n = uint8_t(std::remove_if(c.out, c.out + c.n, [&](uint8_t s) { return c.exclusion.Contains(s); }) - c.out);
    }
    if (ctx && root) {
        ctx->m_byBlockedFigureCount = c.recorded;
        std::copy(c.record, c.record + c.recorded, ctx->m_aBlockedFigureSquares);
        // The blocked counts are derived by subtraction, so a figure under the key-figure
        // exception counts as blocked here although its map entry may be false.
        ctx->m_byBlockedBlackQueens = uint8_t(board.m_aPieceCounts[PC_BQ] - c.freeQueens);
        ctx->m_byBlockedBlackRooks = uint8_t(board.m_aPieceCounts[PC_BR] - c.examinedRooks);
        ctx->m_byBlockedBlackBishops = uint8_t(board.m_aPieceCounts[PC_BB] - c.freeBishops);
        ctx->m_byBlockedBlackKnights = uint8_t(board.m_aPieceCounts[PC_BN] - c.freeKnights);
        ctx->m_byUnblockedBlackFigures = uint8_t(Figures(board, 1) - c.recorded);
        uint8_t immobile = 0;
        for (int s = 0; s < 64; ++s)
            if (IsWhiteFigure(board.m_aBoard[s]) && IsWhiteFigureImmobile(board, uint8_t(s))) ++immobile;
        ctx->m_byImmobileWhiteFigures = immobile;
        ChooseDontLetFigureUnblockExtraSquares(board, c.out, c.n);
    }
    // If the list holds all of Black's figures, more than five, and none has a legal move while
    // White has at least four figures, the list is shortened by a knight.
    if (c.n > 5 && c.n == Figures(board, 1) && Figures(board, 0) >= 4 && !HasLegallyMobileBlackFigure(board))
        RemoveFarthestKnightFromSquareList(board, c.out, c.n);
    return c.n;
}

// Gives just the number of squares chosen after the move. It returns 0 if the move cannot be
// played or there is no search context.
uint8_t ChooseDontLetFigureUnblockSquaresAfterBlackMove(TChessboard& board, const TMove& move) {
    uint8_t result;
    TChessboard* child = PlayOnChild<Side::Black>(board, move, result);
    if (!child || int8_t(result) < 1 || !board.m_pSearchContext) return 0;
    TSearchContext& c = *board.m_pSearchContext;
    // Trial moves inside the choice must leave no trace in the list.
    const uint8_t count = c.m_byDLFUCount;
    // Saved by value before the choice and written back afterwards, so the caller's list survives
    // whatever the trial moves do to the shared context.
    uint8_t squares[8], origins[8];
    std::copy(c.m_aDLFUSquares, c.m_aDLFUSquares + 8, squares);
    std::copy(c.m_aDLFUOriginSquares, c.m_aDLFUOriginSquares + 8, origins);
    const bool atRoot = c.m_bDLFUListAtRoot, openedAtRoot = c.m_bDLFUOpenedAtRoot, pawns = c.m_bDLFUPawnSquaresAllowed;
    const int16_t ply = c.m_shDLFUListPly;
    // RookListed adds to this list directly, so it must be saved even though the choice runs on
    // the child.
    const TSmallSquareList rooks = c.m_DLFUCandidateRooks;
    uint8_t chosen[8];
    // The squares themselves are discarded, and the forcing-line extension is left off.
    const uint8_t n = ChooseDontLetFigureUnblockSquares(*child, chosen, false);
    c.m_byDLFUCount = count;
    std::copy(squares, squares + 8, c.m_aDLFUSquares);
    std::copy(origins, origins + 8, c.m_aDLFUOriginSquares);
    c.m_bDLFUListAtRoot = atRoot;
    c.m_bDLFUOpenedAtRoot = openedAtRoot;
    c.m_bDLFUPawnSquaresAllowed = pawns;
    c.m_shDLFUListPly = ply;
    c.m_DLFUCandidateRooks = rooks;
    return n;
}

bool IsPawnBetweenSquares(const TChessboard& board, uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2) {
    const int a = SquareOf(f1, r1), c = SquareOf(f2, r2);
    // Without alignment the step below could miss the end square, and the loop would run past it.
    if (a == c || !AreSquaresAligned(uint8_t(a), uint8_t(c))) return false;
    // One step along the line: from 0 to 27 it is 9, so squares 9 and 18 are examined and both
    // ends are left out.
    const int step = SignOf(r2 - r1) * 8 + SignOf(f2 - f1);
    for (int s = a + step; s != c; s += step)
        if ((board.m_aBoard[s] & KIND_MASK) == KIND_PAWN) return true;
    return false;
}

// The piece is lifted from its square during the attack tests, so it neither guards its own target
// nor hides a line running through its square. Legality, such as a pin, is not examined.
bool CanBlackFigureReachGuardedSquare(TChessboard& board, uint8_t square) {
    const uint8_t code = board.m_aBoard[square];
    const int sf = square & 7, sr = square >> 3;
    if (code == BLACK_KING) {
        return WithSquareEmptied(board, square, [&] {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = sf + df, r = sr + dr;
                    if ((!df && !dr) || !OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
                    // The king cannot guard its own target, so another black piece must, and White
                    // must not attack the square.
                    if (board.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r)) &&
                        !board.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r)))
                        return true;
                }
            return false;
        });
    }
    const auto guarded = [&](int t) {
        if ((board.m_aBoard[t] & COLOUR_BLACK) || IsSquareCapturableByWhitePawn(board, int8_t(t & 7), int8_t(t >> 3))) return false;
        return WithSquareEmptied(board, square, [&] { return board.IsSquareAttackedByBlack(FileOf(t), RankOf(t)); });
    };
    if (code == BLACK_KNIGHT) {
        const uint8_t cls = KnightJumpRowIndex[square];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i)
            if (guarded(square + KnightJumpRows[cls][i])) return true;
        return false;
    }
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || !(code & ((df && dr) ? KIND_BISHOP : KIND_ROOK))) continue;
            for (int f = sf + df, r = sr + dr; OnBoard(f, r); f += df, r += dr) {
                // The square is tested before the blocker ends the ray, so a capture on the first
                // occupied square counts; `guarded` rejects black pieces itself.
                if (guarded(SquareOf(f, r))) return true;
                if (board.m_aBoard[SquareOf(f, r)]) break;
            }
        }
    return false;
}

// First handles two lone-queen cases, then a gate chosen by White's figure count, and last fills
// the free places by piece type. Returning at the gate keeps squares found by the first two cases.
void ChooseDontLetFigureUnblockExtraSquares(TChessboard& board, const uint8_t* squares, uint8_t count) {
    if (!board.m_pSearchContext) return;
    TSearchContext& c = *board.m_pSearchContext;
    TSmallSquareList& extra = c.m_DLFUExtraSquares;
    extra.Clear();
    c.m_bDLFUExtraWithMobilePawn = false;
    const int k = board.BlackKingSquare(), kf = k & 7, kr = k >> 3;
    // The king is lifted so that squares behind it on an attacked line are judged correctly.
    const int flights = WithSquareEmptied(board, uint8_t(k), [&] { return CountBlackKingFlightSquares(board); });
    const int w = Material(board, 0), n = Figures(board, 0);
    // Black's material without the blocked figures: a total of 20 with a blocked queen and knight
    // leaves 20 - 9 - 3 = 8.
    const int16_t free = int16_t(Material(board, 1) - 9 * c.m_byBlockedBlackQueens - 5 * c.m_byBlockedBlackRooks -
                                 3 * c.m_byBlockedBlackKnights - 3 * c.m_byBlockedBlackBishops);
    const auto chosen = [&](int s) { return std::find(squares, squares + count, s) != squares + count; };
    const auto recorded = [&](int s) {
        return std::find(c.m_aBlockedFigureSquares, c.m_aBlockedFigureSquares + std::min<int>(c.m_byBlockedFigureCount, 16),
                         s) != c.m_aBlockedFigureSquares + std::min<int>(c.m_byBlockedFigureCount, 16);
    };
    const bool loneQueen = n == 1 && board.m_aPieceCounts[PC_WQ] == 1;
    // A lone queen against a rook beside the hemmed-in king.
    if (loneQueen && c.m_byUnblockedBlackFigures == 1)
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = kf + df, r = kr + dr;
                if ((!df && !dr) || !OnBoard(f, r) || board.m_aBoard[SquareOf(f, r)] != BLACK_ROOK || recorded(SquareOf(f, r)))
                    continue;
                // The unblocked rook beside the king is added if the king has at most one flight
                // square and the queen passes the check test.
                if (flights <= 1 && TestWhiteChecksOfPiece(board, board.m_byWhiteQueenSquare)) extra.AddUnique(SquareOf(f, r));
            }
    // A lone queen against a single minor piece and a black pawn majority.
    const int blackMinor = board.m_aPieceCounts[PC_BB] + board.m_aPieceCounts[PC_BN];
    if (loneQueen && Figures(board, 1) == 1 && blackMinor == 1 && c.m_byUnblockedBlackFigures == 1 &&
        board.m_aPieceCounts[PC_BP] >= board.m_aPieceCounts[PC_WP] + 2 && !HasWhitePawnPromotingInTime(board)) {
        int pawns = 0;
        for (int f = std::max(0, kf - 1); f <= std::min(7, kf + 1); ++f)
            for (int r = std::max(0, kr - 1); r <= std::min(7, kr + 1); ++r) pawns += board.m_aBoard[SquareOf(f, r)] == BLACK_PAWN;
        // At least two black pawns must stand around the king. The loop then judges the first
        // black figure not yet taken and stops, whether or not it was added.
        if (pawns >= 2)
            for (int s = 0; s < 64; ++s) {
                if (!IsBlackFigure(board.m_aBoard[s]) || extra.Contains(uint8_t(s)) || chosen(s)) continue;
                if (KingDistance(uint8_t(s), uint8_t(k)) > 2 && !board.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) &&
                    !CanBlackFigureReachGuardedSquare(board, uint8_t(s)))
                    extra.AddUnique(uint8_t(s));
                break;
            }
    }
    // Set from the lone-queen cases alone, since squares added further down come after this test.
    if (extra.m_byCount && HasMobileBlackPawn(board)) c.m_bDLFUExtraWithMobilePawn = true;
    // The gate by White's figures.
    if (n == 0) {
        // Without figures White needs exactly one pawn. On White's turn it must promote at once;
        // on Black's turn the threat must survive all of Black's replies.
        if (board.m_aPieceCounts[PC_WP] != 1) return;
        if (board.IsWhiteToMove()) {
            if (!LonePawnPromotesAtOnce(board)) return;
        } else if (ForEachBlackReply(board, [](TChessboard& after) { return HasWhitePawnThreateningPromotion(after) != 0; }) !=
                   TReplies::AllPass) {
            return;
        }
    } else if (n == 1) {
        if (!board.m_aPieceCounts[PC_WQ] || board.m_aPieceCounts[PC_WP]) return;
    } else {
        TSmallSquareList defenders{};
        // White may have two figures, or three if at least five black pieces defend the king's
        // zone. The conditions below then require one queen, a rook, and a white king more than
        // three steps away.
        if (n > (ListBlackDefendersOfBlackKingZone(board, defenders) >= 5 ? 3 : 2)) return;
        if (board.m_aPieceCounts[PC_WQ] + board.m_aPieceCounts[PC_WR] < 2) return;
        if (KingDistance(board.WhiteKingSquare(), uint8_t(k)) <= 3) return;
        if (board.m_aPieceCounts[PC_WQ] != 1) return;
        int pawns = 0;
        for (int f = std::max(0, kf - 3); f <= std::min(7, kf + 3); ++f)
            for (int r = 1; r < 7; ++r) pawns += board.m_aBoard[SquareOf(f, r)] == WHITE_PAWN;
        // Few white pawns near the king's files, and enough free black material: with w = 14 the
        // limit is 70 / 3, rounded down to 23.
        if (pawns > 1 || free < w * 5 / 3) return;
    }
    // With fewer than two white figures, Black's free material must exceed twice White's: for w =
    // 9 it takes at least 19.
    if (!IsBlackKingNearPromotingPawn(board) || (free <= 2 * w && n < 2)) return;
    // The king's flight squares with room behind them.
    TSmallSquareList flightSquares{};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            // The next square in the same direction must still be on the board. For a king on 62,
            // square 61 has 60 behind it, while 63 has nothing.
            if ((df || dr) && OnBoard(f, r) && !board.m_aBoard[SquareOf(f, r)] && OnBoard(f + df, r + dr))
                flightSquares.AddUnique(SquareOf(f, r));
        }
    // Squares already in the context's list use up the same budget of eight.
    int total = extra.m_byCount + c.m_byDLFUCount;
    // True for a bishop on one diagonal with an edge flight square, with no pawn between them and
    // no pawn from the king through that square to the edge. Other pieces in between are ignored.
    const auto commandsEdgeFlight = [&](int s) {
        for (int i = 0; i < flightSquares.m_byCount; ++i) {
            const int u = flightSquares.m_aSquares[i];
            if (!IsEdgeSquare(u) || std::abs((u & 7) - (s & 7)) != std::abs((u >> 3) - (s >> 3)) || u == s) continue;
            if (IsPawnBetweenSquares(board, FileOf(s), RankOf(s), FileOf(u), RankOf(u))) continue;
            const int df = SignOf((u & 7) - kf), dr = SignOf((u >> 3) - kr);
            bool pawnToEdge = false;
            for (int f = kf + df, r = kr + dr; OnBoard(f, r); f += df, r += dr)
                pawnToEdge |= (board.m_aBoard[SquareOf(f, r)] & KIND_MASK) == KIND_PAWN;
            if (!pawnToEdge) return true;
        }
        return false;
    };
    // The heaviest kinds come first, so they get the remaining places when there is not room for
    // all.
    for (const uint8_t code : {BLACK_QUEEN, BLACK_ROOK, BLACK_BISHOP, BLACK_KNIGHT})
        for (int s = 0; s < 64 && total < 8; ++s) {
            if (board.m_aBoard[s] != code || extra.Contains(uint8_t(s)) || chosen(s)) continue;
            // Such a bishop is left out of the extra squares, though it may still be in the main
            // list.
            if (code == BLACK_BISHOP && commandsEdgeFlight(s)) continue;
            extra.AddUnique(uint8_t(s));
            ++total;
        }
}
