// Blocked and held black figures: a figure hemmed in by its own men, one
// whose open squares White guards so that it cannot get on from them (held),
// the white guard test of a square, the figure's way on along its lines, and
// the small neighbour tests built on them.
//
// The visited list collects the squares a queen can safely reach; the guard
// list the white men guarding the figure's exits. A test that finds a way
// out puts the guard list back where a rule says so.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/safe_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

// Decides whether a black figure is shut in, either by its own men on the neighbouring squares or
// by White guarding the squares it could use. A blocked test looks at the neighbours first; if one
// is open and the caller allows it, the held test for that kind walks the rays, asks whether White
// guards the squares there and, where needed, whether the figure could get on from them. White
// guards found on the way collect in a list the caller passes in, so its content depends on where
// a test stopped. King flight and neighbour tests complete the set. Attacker lists are read into
// buffers of this size.
constexpr int kListRoom = 40;

// S and A share a line with nothing between, and S shares one with the
// king of its own colour likewise (whether A lies on that line is not asked).
bool CanPieceSeeSquareAndOwnKing(const TChessboard& b, int s, int a) {
    const int k = (b.m_aBoard[s] & COLOUR_WHITE) ? b.WhiteKingSquare() : b.BlackKingSquare();
    return AreSquaresAligned(uint8_t(s), uint8_t(a)) && IsPathClear(b, s, a) &&
           AreSquaresAligned(uint8_t(s), uint8_t(k)) && IsPathClear(b, s, k);
}

// Rook (straight) or bishop (diagonal) moves on from (f, r); see the header.
bool CanMoveOnAlongLines(const TChessboard& b, int f, int r, int o, bool anyFigure, bool diagonal,
                         TSmallSquareList& guards) {
    static constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const auto& dirs = diagonal ? kDiagonal : kStraight;
    // Guards are added while walking, so the list is saved first. A true answer puts it back,
    // because a figure that gets on is not held by them; a false answer leaves the guards found
    // for the caller.
    const TSmallSquareList saved = guards;
    // Runs over the four lines together, so three such squares on different diagonals add up.
    int singlyGuarded = 0;
    for (const auto& d : dirs) {
        for (int tf = f + d[0], tr = r + d[1]; OnBoard(tf, tr); tf += d[0], tr += d[1]) {
            const int q = SquareOf(tf, tr);
            const uint8_t x = b.m_aBoard[q];
            if (x & COLOUR_BLACK) break;
            const bool white = (x & COLOUR_WHITE) != 0;
            // Empty squares within one king step of o are no progress and are passed over without
            // ending the ray. With o = 0 and a start on 8, square 9 is skipped and 10 is the first
            // one judged along that rank.
            if (!white && KingDistance(uint8_t(q), uint8_t(o)) < 2) continue;
            if (white && (anyFigure ? IsWhiteFigure(x) : (x & 0x48) == 0x48)) {
                guards = saved;
                return true;
            }
            // Reset for each square, because the guard test has early returns that do not write
            // it.
            uint8_t single = 0;
            if (CheckWhiteGuardOfSquare(b, uint8_t(tf), uint8_t(tr), FileOf(o), RankOf(o), single, guards)) {
                guards = saved;
                return true;
            }
            // The bishop also gets on when three of its squares are guarded
            // by a single white man each.
            if (diagonal && single == 1 && ++singlyGuarded >= 3) {
                guards = saved;
                return true;
            }
            // A white man's square is judged before it ends the ray, since the figure could
            // capture there but not go past.
            if (white) break;
        }
    }
    return false;
}

// The black piece code blocks a neighbour of a blocked-figure test.
bool BlocksAsNeighbour(uint8_t code, bool kingBlocks) {
    return (code & COLOUR_BLACK) && (code != BLACK_KING || kingBlocks);
}

// A white pawn next to a bishop: does it close that diagonal?
bool DoesWhitePawnCloseSquare(const TChessboard& b, int p) {
    const int f = p & 7, r = p >> 3;
    uint8_t list[kListRoom];
    const uint8_t n = b.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), list);
    uint8_t blackList[kListRoom];
    const uint8_t e = b.ListBlackPiecesCapturingOnSquareMarkPinned(uint8_t(f), uint8_t(r), blackList);
    // With more than two black takers the diagonal counts as open, before pawns or guards are
    // weighed.
    if (e > 2) return false;
    auto holds = [&](int df, int dr, uint8_t code) {
        return OnBoard(f + df, r + dr) && b.m_aBoard[SquareOf(f + df, r + dr)] == code;
    };
    // Black pawns capture toward lower ranks, so one standing diagonally above can take this pawn
    // and open the line. No pawn stands on an end rank, hence the limits: this test looks no
    // higher than rank index 6, the next no lower than 1.
    if (r < 6 && (holds(-1, 1, BLACK_PAWN) || holds(1, 1, BLACK_PAWN))) return false;
    if (r > 1 && (holds(-1, -1, WHITE_PAWN) || holds(1, -1, WHITE_PAWN))) return true;
    if (n > 1) return true;
    // A lone guard closes the diagonal only while Black does not attack that guard; with no guard
    // at all the diagonal stays open.
    if (n == 1) {
        const int a = list[0] & 63;
        return !b.IsSquareAttackedByBlack(FileOf(a), RankOf(a));
    }
    return false;
}

// The queen and rook blocked tests: every neighbour in `neighbours` holds a
// blocking black man, or (checkHeld) the figure is held for all that; the
// held test is asked once, its answer not depending on the neighbour. A
// figure found free gets the guard list back as it came in.
template <size_t N, class Held>
bool AreNeighboursShutOrHeld(const TChessboard& b, int file, int rank, const int (&neighbours)[N][2],
                             TSmallSquareList& guards, bool kingBlocks, bool checkHeld, Held&& held) {
    const TSmallSquareList saved = guards;
    // -1 means the held test has not been asked. If black men shut every neighbour, it never runs
    // and adds nothing to the lists. With checkHeld off the value stays -1, so the first open
    // neighbour already means free.
    int answer = -1;
    for (const auto& d : neighbours) {
        const int f = file + d[0], r = rank + d[1];
        if (!OnBoard(f, r) || BlocksAsNeighbour(b.m_aBoard[SquareOf(f, r)], kingBlocks)) continue;
        if (checkHeld && answer < 0) answer = held() ? 1 : 0;
        if (answer != 1) {
            guards = saved;
            return false;
        }
    }
    return true;
}

// Walks the held tests share: the figure on o, ray (df, dr), each square s
// handed to visit(s, k) with k the squares passed before it; visit answers
// +1 escape, 0 go on, -1 end this ray.
template <class Visit>
bool WalkRay(const TChessboard& b, int o, int df, int dr, Visit&& visit) {
    // One pin test covers the whole ray, since its later squares lie on the same line as the first
    // step.
    if (IsBlackStepBlockedByPin(b, uint8_t(o), int8_t(df), int8_t(dr))) return false;
    int k = 0;
    for (int f = (o & 7) + df, r = (o >> 3) + dr; OnBoard(f, r); f += df, r += dr, ++k) {
        const int v = visit(SquareOf(f, r), k);
        if (v > 0) return true;
        if (v < 0) break;
    }
    return false;
}

}  // namespace

// Entries carry the square in their low six bits and two flags above: 0x4C is square 12 with the
// 0x40 flag. An entry with 0x80 is passed over. One with 0x40 counts only if its man has clear
// lines to both the target and its own king, and not at all for a negative target. Equal values
// keep the earlier entry, and NO_SQUARE means that none qualified.
uint8_t FindCheapestListedPieceSquare(const TChessboard& board, uint8_t count, const uint8_t* list, int target) {
    uint8_t best = 99, square = NO_SQUARE;
    for (int i = 0; i < count; ++i) {
        const uint8_t e = list[i];
        if (e & 0x80) continue;
        const int s = e & 63;
        if ((e & 0x40) && (target < 0 || !CanPieceSeeSquareAndOwnKing(board, s, target))) continue;
        const uint8_t v = Value(board.m_aBoard[s]);
        if (v < best) {
            best = v;
            square = uint8_t(s);
        }
    }
    return square;
}

// True means the figure on its own square could use this one: no white man attacks it, no attacker
// is usable, or Black covers it with someone besides the figure. False means that White holds it.
// The caller must preset `single`, which some true answers leave untouched.
bool CheckWhiteGuardOfSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t ownFile, uint8_t ownRank,
                             uint8_t& single, TSmallSquareList& guards) {
    const int o = SquareOf(ownFile, ownRank);
    uint8_t attackers[kListRoom];
    const uint8_t n = board.ListWhiteAttackersOfSquareFlagged(file, rank, attackers);
    if (n == 0) return true;
    const uint8_t guard = FindCheapestListedPieceSquare(board, n, attackers, o);
    if (guard == NO_SQUARE) return true;
    // A pawn as cheapest guard settles the matter whatever cover Black has, and it does not count
    // as a single guard.
    if (board.m_aBoard[guard] == WHITE_PAWN) {
        guards.AddUnique(guard);
        single = 0;
        return false;
    }
    uint8_t defenders[kListRoom];
    const uint8_t d = board.ListBlackPiecesCapturingOnSquareMarkPinned(file, rank, defenders);
    // Counts attacker entries with their flags ignored, so two entries give 0 even when just one
    // of them is usable.
    single = n == 1 ? 1 : 0;
    if (d == 0) {
        guards.AddUnique(guard);
        return false;
    }
    // A lone black capturer may be the figure itself, which cannot cover the square it moves to.
    // If it is another man, the figure has support there.
    if (d == 1) return (defenders[0] & 63) != o;
    return true;
}

bool CanBlackPieceLeaveAlongRankOrFile(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t ownFile, uint8_t ownRank,
                                       bool anyFigure, TSmallSquareList& guards) {
    return CanMoveOnAlongLines(board, file, rank, SquareOf(ownFile, ownRank), anyFigure, false, guards);
}

bool CanBishopMoveOnFromSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t ownFile, uint8_t ownRank,
                               bool anyFigure, TSmallSquareList& guards) {
    return CanMoveOnAlongLines(board, file, rank, SquareOf(ownFile, ownRank), anyFigure, true, guards);
}

bool CheckBlackDiagonalPieceLines(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t refFile, uint8_t refRank,
                                  bool anyFigure, TSmallSquareList& guards) {
    return CanMoveOnAlongLines(board, file, rank, SquareOf(refFile, refRank), anyFigure, true, guards);
}

// Jumps off the board count as shut, so a knight on 0 depends on 10 and 17 alone.
bool AreKnightSquaresAllBlack(const TChessboard& board, uint8_t file, uint8_t rank, bool kingCounts) {
    static constexpr int kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    for (const auto& j : kJumps) {
        const int f = file + j[0], r = rank + j[1];
        if (!OnBoard(f, r)) continue;
        const uint8_t code = board.m_aBoard[SquareOf(f, r)];
        if (!(code & COLOUR_BLACK) || (code == BLACK_KING && !kingCounts)) return false;
    }
    return true;
}

bool HasBlackKingFlightFromSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    // The square is emptied so that a king on it does not shield the squares behind: with a white
    // rook on 0 and the king on 4, square 5 would otherwise look out of the rook's reach. A white
    // man on an unguarded neighbour can be taken and counts as a flight.
    return WithSquareEmptied(board, SquareOf(file, rank), [&] {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = file + df, r = rank + dr;
                if ((!df && !dr) || !OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
                if (!board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) return true;
            }
        return false;
    });
}

bool HasWhiteKingFlightSquare(TChessboard& board) {
    const int kf = board.m_byWhiteKingFile, kr = board.m_byWhiteKingRank;
    // The white king is lifted for the same reason: an attacker's line has to run on through its
    // square.
    return WithSquareEmptied(board, SquareOf(kf, kr), [&] {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = kf + df, r = kr + dr;
                if ((!df && !dr) || !OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE)) continue;
                if (!board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) return true;
            }
        return false;
    });
}

// ---------------------------------------------------------------- blocked

bool IsBlackFigureBlocked(TChessboard& board, uint8_t square, bool kingBlocks, bool checkHeld) {
    // The lists and the counter are required by the tests but dropped here, so this entry suits a
    // caller that wants just the answer.
    TSmallSquareList visited{}, guards{};
    uint8_t out = 0;
    const uint8_t f = FileOf(square), r = RankOf(square);
    switch (board.m_aBoard[square]) {
    case BLACK_BISHOP: return IsBlackBishopBlocked(board, f, r, out, guards, kingBlocks, false, checkHeld, true);
    case BLACK_ROOK: return IsBlackRookBlocked(board, f, r, out, guards, kingBlocks, checkHeld);
    case BLACK_QUEEN: return IsBlackQueenBlocked(board, f, r, visited, guards, kingBlocks, checkHeld);
    // checkHeld has no effect for a knight, which is blocked only when Black holds its jump
    // squares, not when White guards them.
    case BLACK_KNIGHT: return AreKnightSquaresAllBlack(board, f, r, kingBlocks);
    default: return false;
    }
}

bool IsBlackQueenBlocked(TChessboard& board, uint8_t file, uint8_t rank, TSmallSquareList& visited,
                         TSmallSquareList& guards, bool kingBlocks, bool checkHeld) {
    static constexpr int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    visited.AddUnique(SquareOf(file, rank));
    return AreNeighboursShutOrHeld(board, file, rank, kNeighbours, guards, kingBlocks, checkHeld,
                                   [&] { return IsListedBlackQueenHeld(board, file, rank, visited, guards); });
}

bool IsBlackRookBlocked(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards,
                        bool kingBlocks, bool checkHeld) {
    static constexpr int kNeighbours[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    // `out` is written by the held test alone. If the neighbours settle the answer it keeps the
    // caller's value, which is why IsBlackRookBoxedIn presets it.
    return AreNeighboursShutOrHeld(board, file, rank, kNeighbours, guards, kingBlocks, checkHeld,
                                   [&] { return IsListedBlackRookHeld(board, file, rank, out, guards); });
}

bool IsBlackRookBoxedIn(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards,
                        bool kingBlocks, bool retest) {
    out = 1;
    return IsBlackRookBlocked(board, file, rank, out, guards, kingBlocks, retest);
}

bool IsBlackBishopBlocked(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards,
                          bool kingBlocks, bool ignorePawn, bool checkHeld, bool lookahead) {
    out = 1;
    int held = -1;
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1}) {
            const int f = file + df, r = rank + dr;
            if (!OnBoard(f, r)) continue;
            const int s = SquareOf(f, r);
            const uint8_t code = board.m_aBoard[s];
            if (BlocksAsNeighbour(code, kingBlocks)) continue;
            // A white pawn that Black cannot profitably remove shuts the diagonal like a black man
            // would, unless the caller asks to ignore pawns. Other white men leave the diagonal
            // open.
            if (code == WHITE_PAWN && !ignorePawn && DoesWhitePawnCloseSquare(board, s)) continue;
            if (!checkHeld) return false;
            // Asked at most once, as the answer covers the whole bishop and not one neighbour.
            // Unlike the queen and rook tests, a false answer here does not restore the guard list
            // as it came in.
            if (held < 0) held = IsListedBlackBishopHeld(board, file, rank, out, guards, lookahead) ? 1 : 0;
            if (held != 1) return false;
        }
    return true;
}

bool CanBlackPieceStepLegally(const TChessboard& board, uint8_t square) {
    const int s = square, f = s & 7, r = s >> 3;
    const uint8_t code = board.m_aBoard[s];
    // For line pieces the first square is enough, because a ray closed there is closed altogether.
    // Knights use the same helper with their jumps as steps.
    auto freeStep = [&](int df, int dr) {
        const int tf = f + df, tr = r + dr;
        return OnBoard(tf, tr) && !(board.m_aBoard[SquareOf(tf, tr)] & COLOUR_BLACK) &&
               !IsBlackStepBlockedByPin(board, uint8_t(s), int8_t(df), int8_t(dr));
    };
    switch (code) {
    case BLACK_KING:
        // The flight test empties the king's square and puts it back.
        return HasBlackKingFlightFromSquare(const_cast<TChessboard&>(board), uint8_t(f), uint8_t(r));
    case BLACK_PAWN: {
        if (r == 0) return false;
        // A double step needs this square free as well, so testing the single step covers both.
        if (!board.m_aBoard[s - 8] && !IsBlackStepBlockedByPin(board, uint8_t(s), 0, -1)) return true;
        for (const int df : {-1, 1})
            if (OnBoard(f + df, r - 1) && (board.m_aBoard[s - 8 + df] & COLOUR_WHITE) &&
                !IsBlackStepBlockedByPin(board, uint8_t(s), int8_t(df), -1))
                return true;
        return false;
    }
    case BLACK_BISHOP:
    case BLACK_ROOK:
    case BLACK_QUEEN:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const bool diagonal = df && dr;
                if (diagonal ? !(code & KIND_BISHOP) : !(code & KIND_ROOK)) continue;
                if (freeStep(df, dr)) return true;
            }
        return false;
    case BLACK_KNIGHT: {
        static constexpr int kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
        for (const auto& j : kJumps)
            if (freeStep(j[0], j[1])) return true;
        return false;
    }
    default: return false;
    }
}

// Looks for a black man on a square the figure needs that could itself step away; one is enough.
// Black men without a legal step do not count, nor do white men.
bool CanBlackFigureBeFreedByNeighbour(const TChessboard& board, uint8_t square) {
    const int f = square & 7, r = square >> 3;
    const uint8_t kind = board.m_aBoard[square] & KIND_MASK;
    auto freedFrom = [&](int nf, int nr) {
        return OnBoard(nf, nr) && (board.m_aBoard[SquareOf(nf, nr)] & COLOUR_BLACK) &&
               CanBlackPieceStepLegally(board, SquareOf(nf, nr));
    };
    if (kind == KIND_KNIGHT) {
        static constexpr int kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
        for (const auto& j : kJumps)
            if (freedFrom(f + j[0], r + j[1])) return true;
        return false;
    }
    if (kind != KIND_BISHOP && kind != KIND_ROOK && kind != KIND_QUEEN) return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const bool diagonal = df && dr;
            if (diagonal ? !(kind & KIND_BISHOP) : !(kind & KIND_ROOK)) continue;
            // The neighbour must have somewhere to leave the figure's line to.
            if (!OnBoard(f + 2 * df, r + 2 * dr)) continue;
            // A bishop on 9 ignores a black man on 0, since the board ends behind it, but asks
            // whether one on 18 can leave, as 27 lies beyond.
            if (freedFrom(f + df, r + dr)) return true;
        }
    return false;
}

// Pairs the listed squares with whatever stands on them now. Line figures cover only squares next
// to them, so no blocker can stand between.
bool IsSquareCoveredByListedFigure(const TChessboard& board, uint8_t square) {
    if (!board.m_pSearchContext) return false;
    const TSearchContext& c = *board.m_pSearchContext;
    const int n = std::min<int>(c.m_byDLFUCount, 8);
    for (int i = 0; i < n; ++i) {
        const uint8_t t = c.m_aDLFUSquares[i];
        if (t > 63 || t == square) continue;
        const uint8_t p = board.m_aBoard[t];
        const int adf = std::abs((t & 7) - (square & 7)), adr = std::abs((t >> 3) - (square >> 3));
        if (p & KIND_KNIGHT) {
            if (adf * adr == 2) return true;
        } else if (adf <= 1 && adr <= 1) {
            if ((adf && adr) ? (p & KIND_BISHOP) : (p & KIND_ROOK)) return true;
        }
    }
    return false;
}

bool CanWhitePieceOnSquareMove(TChessboard& board, uint8_t file, uint8_t rank) {
    const int s = SquareOf(file, rank);
    // A black pawn directly above s cannot advance while the white man stays. Once he leaves, the
    // pawn can step down and clear q, so the answer is no if a listed figure bears on q or a
    // blocked figure could capture there.
    if (rank < 6 && board.m_aBoard[s + 8] == BLACK_PAWN) {
        const int q = s + 8;
        if ((board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && IsSquareHitFromListedSquare(board, uint8_t(q))) return false;
        uint8_t takers[kListRoom];
        const uint8_t n = board.ListBlackNonKingPiecesCapturingOnSquare(FileOf(q), RankOf(q), takers);
        for (int i = 0; i < n; ++i) {
            const uint8_t t = takers[i] & 63;
            // The black king counts as a blocker and the held test is allowed, so a figure that
            // White's guards keep in place stops the move too. Pawns among the takers are passed
            // over.
            if (board.m_aBoard[t] > BLACK_PAWN && IsBlackFigureBlocked(board, t, true, true)) return false;
        }
    }
    if (board.m_aBoard[s] == WHITE_KING) return HasWhiteKingFlightSquare(board);
    return HasWhitePieceSafeMove(board, uint8_t(s));
}

// ---------------------------------------------------------------- held

bool IsListedBlackQueenHeld(TChessboard& board, uint8_t file, uint8_t rank, TSmallSquareList& visited,
                            TSmallSquareList& guards) {
    const int o = SquareOf(file, rank);
    visited.AddUnique(uint8_t(o));
    // Only the guards are rolled back when the queen gets out. Squares added to `visited` stay, so
    // the caller can still see which ones she could use.
    const TSmallSquareList saved = guards;
    const int wk = board.WhiteKingSquare();
    // The queen stepping to s leaves White a mate in one there: s does not count.
    auto mateAfterStep = [&](int s) {
        // These cheap conditions come first, because the probe copies the whole record and runs a
        // mate search.
        if (board.m_aBoard[s] || !board.IsWhiteToMove() || !IsNextToBlackKing(board, s) || board.m_chWhiteChecker >= 0 ||
            !board.m_pSearchContext)
            return false;
        const TChessboard before = board;  // the queen moves on the record itself for the probe
        // A raw write to the board leaves the piece count alone, so the queen is taken off the
        // count by hand before SetPiece puts her on s.
        board.m_aBoard[o] = 0;
        --board.m_aPieceCounts[PC_BQ];
        board.SetPiece(uint8_t(s), BLACK_QUEEN);
        // If a black man other than the king attacks the white king after the step, the mate is
        // not counted and the search is spared. Restoring the saved record then undoes the probe.
        const bool mate = !board.IsSquareAttackedByBlackExceptKing(FileOf(wk), RankOf(wk)) && IsMateInOne(board);
        board = before;
        return mate;
    };
    auto visit = [&](int s, int k) -> int {
        const uint8_t x = board.m_aBoard[s];
        if (x & COLOUR_WHITE) {
            if ((x & 0x48) == 0x48) return 1;
            uint8_t takers[kListRoom];
            const uint8_t n = board.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(s), RankOf(s), takers);
            const uint8_t cheapest = board.PickLeastValuablePieceSquare(n, takers);
            // A white man that a black piece worth less than 9 can take is a way out at once. If
            // the cheapest taker is worth 9 or more, the square still has to pass the guard test
            // below.
            if (cheapest != NO_SQUARE && Value(board.m_aBoard[cheapest]) < 9) return 1;
        }
        if (x & COLOUR_BLACK) return -1;
        uint8_t single = 0;
        if (CheckWhiteGuardOfSquare(board, FileOf(s), RankOf(s), uint8_t(file), uint8_t(rank), single, guards)) {
            // Stopping here would allow mate, but the square is empty, so the queen can pass it
            // and the ray goes on.
            if (mateAfterStep(s)) return 0;
            visited.AddUnique(uint8_t(s));
            // k counts the squares already passed. A usable square two or more steps away is an
            // escape by itself, while one beside the queen must also lead on along a rank, file or
            // diagonal.
            if (k > 0) return 1;
            if (CanBlackPieceLeaveAlongRankOrFile(board, FileOf(s), RankOf(s), uint8_t(file), uint8_t(rank), false, guards) ||
                CanBishopMoveOnFromSquare(board, FileOf(s), RankOf(s), uint8_t(file), uint8_t(rank), false, guards))
                return 1;
        }
        return x ? -1 : 0;
    };
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && WalkRay(board, o, df, dr, visit)) {
                guards = saved;
                return false;
            }
    return true;
}

namespace {

// The bishop and rook held tests: a white figure in reach, or an open square
// from which the figure gets on, is a way out. A bishop may also not stop on
// an open square more than one step off.
bool IsListedLinePieceHeld(TChessboard& b, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards,
                           bool diagonal, bool anyFigure) {
    static constexpr int kDiagonalRays[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr int kStraightRays[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    const int o = SquareOf(file, rank);
    auto movesOn = [&](int s, bool figure) {
        return diagonal ? CanBishopMoveOnFromSquare(b, FileOf(s), RankOf(s), file, rank, figure, guards)
                        : CanBlackPieceLeaveAlongRankOrFile(b, FileOf(s), RankOf(s), file, rank, figure, guards);
    };
    // Ends as 1 plus the usable squares met on the rays: two of them give 3. A way out stops the
    // count early.
    out = 1;
    // From its own square the rook looks for any figure, the bishop as asked.
    if (movesOn(o, diagonal ? anyFigure : true)) return false;
    auto visit = [&](int s, int) -> int {
        const uint8_t x = b.m_aBoard[s];
        // A white code above 0x43 in reach is a way out whether guarded or not; lower white codes
        // still go through the guard test.
        if ((x & COLOUR_WHITE) && x > 0x43) return 1;
        if (x & COLOUR_BLACK) return -1;
        uint8_t single = 0;
        if (CheckWhiteGuardOfSquare(b, FileOf(s), RankOf(s), file, rank, single, guards)) {
            ++out;
            if (diagonal && KingDistance(uint8_t(s), uint8_t(o)) > 1) return 1;
            // From s the rook's onward walk recognises white figures by the 0x48 bits, although
            // from its own square it used IsWhiteFigure. The bishop keeps the caller's choice in
            // both places.
            if (movesOn(s, diagonal && anyFigure)) return 1;
        }
        return x ? -1 : 0;
    };
    for (const auto& d : diagonal ? kDiagonalRays : kStraightRays)
        if (WalkRay(b, o, d[0], d[1], visit)) return false;
    return true;
}

}  // namespace

// IsBlackBishopBlocked passes its lookahead flag as anyFigure, which selects how white figures are
// recognised on the onward walks.
bool IsListedBlackBishopHeld(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards,
                             bool anyFigure) {
    return IsListedLinePieceHeld(board, file, rank, out, guards, true, anyFigure);
}

bool IsListedBlackRookHeld(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards) {
    return IsListedLinePieceHeld(board, file, rank, out, guards, false, false);
}
