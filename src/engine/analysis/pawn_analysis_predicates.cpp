/*
 * Answers questions about pawn races and pawn captures: which black pawns run free, which White
 * can win, and whether a white king, figure or pawn comes in time. TestBlackPawnRun is the base;
 * the list builders sort the black pawns by its answer, ListLowestUncapturedBlackPawns narrows
 * them, and the race judgement reads that result through IsPawnFacingListedBlackPawn. Most answers
 * come from geometry and attack queries, while CanWhitePieceCatchBlackPawn plays moves on child
 * boards. AreBlackPawnsFarFromWhiteKingB and DoesCaptureKeepBlackPawnsFromPromoting edit the board
 * in place and put a saved copy back.
 */
#include "engine/analysis/pawn_analysis_predicates.h"

#include <algorithm>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_guards.h"
#include "engine/analysis/candidate_test_predicates.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/guard_candidates.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/predicates/white_lines_at_black_king.h"

using namespace core::detail;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }

bool IsKnightStep(int a, int c) {
    const int df = Abs(FileOf(uint8_t(a)) - FileOf(uint8_t(c))), dr = Abs(RankOf(uint8_t(a)) - RankOf(uint8_t(c)));
    return (df == 1 && dr == 2) || (df == 2 && dr == 1);
}

// King distance decides and the sum of both offsets breaks ties: offsets 2 and 3 give 16 * 3 + 5 =
// 53, a straight three gives 51. The largest value is 16 * 7 + 14 = 126, which fits an int8_t and
// stays below the 127 that FindNearestLoosePawnForWhiteKing starts from.
uint8_t DistanceCode(uint8_t a, uint8_t b) {
    const int df = Abs(FileOf(a) - FileOf(b)), dr = Abs(RankOf(a) - RankOf(b));
    return uint8_t(16 * std::max(df, dr) + df + dr);
}

bool IsOnLineWith(int f1, int r1, int f2, int r2) { return f1 == f2 || r1 == r2 || Abs(f1 - f2) == Abs(r1 - r2); }

// A black pawn on (f - 1, r + 1) or (f + 1, r + 1) defends (f, r) without a
// pin to its king.
bool IsDefendedByUnpinnedBlackPawn(const TChessboard& b, int f, int r) {
    for (const int side : {-1, 1}) {
        const int pf = f + side, pr = r + 1;
        if (!OnBoard(pf, pr) || b.m_aBoard[SquareOf(unsigned(pf), unsigned(pr))] != BLACK_PAWN) continue;
        // A pin needs the pawn on a line with its king, so the cheap alignment test comes first. A
        // pinned pawn is not counted as a defender even if the capture would stay on its pin line.
        if (IsOnLineWith(pf, pr, b.m_byBlackKingFile, b.m_byBlackKingRank) && b.IsPinnedToBlackKing(uint8_t(pf), uint8_t(pr)))
            continue;
        return true;
    }
    return false;
}

bool CanLineBeCleared(const TChessboard& b, uint8_t a, uint8_t c) {
    return CanLineBeCleared(b, FileOf(a), RankOf(a), FileOf(c), RankOf(c));
}

}  // namespace

// ---------------------------------------------------------------- running pawns

bool IsBlackKingNearPromotingPawn(const TChessboard& b) {
    // Ranks count from 0, so a king above the fourth rank fails at once, and the scan covers pawns
    // on the first three ranks.
    const int k = b.BlackKingSquare();
    if ((k >> 3) > 3) return false;
    for (int s = 0; s < 24; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int d = KingDistance(uint8_t(s), uint8_t(k));
        if (d <= 1) return true;
        // At distance 2 the pawn must stand on the second rank or lower, and Black must cover it
        // or White must not attack it. King c4 and pawn c2 pass when, for instance, nothing white
        // attacks c2.
        if (d == 2 && (s >> 3) <= 1 &&
            (b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) || !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))))
            return true;
    }
    return false;
}

// Scans upwards from the first to the fourth rank and returns the first pawn that qualifies, but
// looks at the rest of its rank as well: a pawn there can still turn the whole answer into
// NO_SQUARE. A white queen directly in front, or a white pawn that could take the black one, does
// so even for a pawn that is stoppable anyway.
uint8_t FindUnstoppableBlackPawn(TChessboard& b) {
    int found = -1;
    for (int s = 0; s < 32; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = s & 7, r = s >> 3;
        if (found >= 0 && r > (found >> 3)) break;
        if (r > 0 && b.m_aBoard[s - 8] == WHITE_QUEEN) return NO_SQUARE;
        if ((f > 0 && r > 0 && b.m_aBoard[s - 9] == WHITE_PAWN) || (f < 7 && r > 0 && b.m_aBoard[s - 7] == WHITE_PAWN))
            return NO_SQUARE;
        bool stoppable = false;
        // A white pawn on the same or a neighbouring file, on any lower rank, makes this pawn
        // stoppable; it is passed over and the scan goes on.
        for (int rr = 0; rr < r && !stoppable; ++rr)
            for (int ff = f - 1; ff <= f + 1; ++ff)
                if (ff >= 0 && ff < 8 && b.m_aBoard[rr * 8 + ff] == WHITE_PAWN) stoppable = true;
        // The white king inside the pawn's square catches it.
        if (stoppable || KingDistance(b.WhiteKingSquare(), uint8_t(f)) <= r + 1) continue;
        // A square in front that Black himself attacks ends the search with NO_SQUARE; it does not
        // merely skip the pawn.
        if (r > 0 && b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r - 1))) return NO_SQUARE;
        if (found < 0) found = s;
    }
    return found < 0 ? NO_SQUARE : uint8_t(found);
}

// Looks just at the pawns on the highest rank that holds one. A single pawn there is returned
// without scoring; among several the lowest score wins.
uint8_t FindMostAdvancedFreeWhitePawn(TChessboard& b) {
    int top = -1;
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN) top = std::max(top, int(RankOf(uint8_t(s))));
    if (top < 0) return NO_SQUARE;
    int count = 0, last = -1;
    for (int f = 0; f < 8; ++f)
        if (b.m_aBoard[SquareOf(unsigned(f), unsigned(top))] == WHITE_PAWN) ++count, last = SquareOf(unsigned(f), unsigned(top));
    if (count == 1) return uint8_t(last);
    int best = -1, bestScore = 1 << 30;
    // The files run from h to a and the comparison is strict, so equal scores go to the pawn
    // nearer the h-file.
    for (int f = 7; f >= 0; --f) {
        const uint8_t s = SquareOf(unsigned(f), unsigned(top));
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        int score = 0;
        // Each square up to the eighth rank adds 4 when Black holds it, 2 for a black man on it
        // and 1 for a white one. With pawns on b6 and f6, an attacked b7 costs 4 and a white piece
        // on f7 costs 1, so f6 is chosen.
        for (int r = top + 1; r <= 7; ++r) {
            const uint8_t q = SquareOf(unsigned(f), unsigned(r));
            if (b.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r))) score += 4;
            else if (KingDistance(q, b.BlackKingSquare()) <= 1 && !b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) score += 4;
            if (b.m_aBoard[q] & COLOUR_BLACK) score += 2;
            else if (b.m_aBoard[q] & COLOUR_WHITE) score += 1;
        }
        if (score < bestScore) best = s, bestScore = score;
    }
    return uint8_t(best);
}

uint8_t TestBlackPawnRun(TChessboard& b, uint8_t file, uint8_t rank, bool* flag) {
    // The pawn's path down its file: a white piece on it, or a square White
    // covers, stops it; a single white capturer that nothing backs up and
    // that stands alone against the pawn only flags it.
    int capturers = 0;
    // Holds the last capturer met, so one piece that covers several path squares in a row counts
    // once. Entries of 64 or more in the list are skipped.
    uint8_t single = NO_SQUARE;
    for (int r = int(rank) - 1; r >= 0; --r) {
        const uint8_t q = SquareOf(file, unsigned(r));
        if (b.m_aBoard[q] & COLOUR_WHITE) return 0;
        if (b.m_aBoard[q] & COLOUR_BLACK) return 0;
        uint8_t list[24];
        const uint8_t n = b.ListWhitePiecesCapturingOnSquareWithKing(file, uint8_t(r), list);
        for (int i = 0; i < n; ++i) {
            if (list[i] >= 64) continue;
            if (single != (list[i] & 63)) ++capturers, single = uint8_t(list[i] & 63);
        }
    }
    if (capturers == 0) return 1;
    // *flag is set here but not cleared anywhere in this function, so the caller has to start it
    // at false. A lone capturer that another white man covers leaves it unset.
    if (capturers == 1 && flag && !b.IsSquareAttackedByWhite(FileOf(single), RankOf(single))) *flag = true;
    return 0;
}

// Accepted pawns are those with a free path down to the first rank; flagged ones are held up just
// by a single white piece that White does not cover. A pawn blocked in any other way is in neither
// list.
void ListCapturableBlackPawns(TChessboard& b, TSmallSquareList& accepted, TSmallSquareList& flagged) {
    accepted.Clear();
    flagged.Clear();
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        bool flag = false;
        if (TestBlackPawnRun(b, FileOf(s), RankOf(s), &flag)) accepted.AddUnique(uint8_t(s));
        else if (flag) flagged.AddUnique(uint8_t(s));
    }
}

// Sorts like ListCapturableBlackPawns and adds a code for each accepted pawn, at the same index: 0
// when White has no capture of it, 1 when he has one but cannot hold the square, 2 when he can.
// The caller's array needs room for each accepted pawn.
void ClassifyCapturableBlackPawns(TChessboard& b, TSmallSquareList& accepted, uint8_t* codes, TSmallSquareList& flagged) {
    accepted.Clear();
    flagged.Clear();
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        bool flag = false;
        if (!TestBlackPawnRun(b, FileOf(s), RankOf(s), &flag)) {
            if (flag) flagged.AddUnique(uint8_t(s));
            continue;
        }
        const uint8_t f = FileOf(s), r = RankOf(s), wk = b.WhiteKingSquare();
        bool real;
        // The king's own square is ignored in the attack test, since a line piece behind the king
        // would attack the pawn's square once the king has left.
        const bool kingTakes = KingDistance(uint8_t(s), wk) == 1 && !IsSquareAttackedByBlackIgnoringSquare(b, uint8_t(s), wk);
        // When another piece gives check, a capture of this pawn by a white piece does not answer
        // it, so just the king's capture is considered.
        if (b.m_chWhiteChecker < 0 || b.m_chWhiteChecker == s) {
            uint8_t g;
            real = kingTakes || b.FindWhiteNonKingPieceCapturingOnSquare(f, r, &g);
            // En passant: after d7-d5 the pawn stands on 35 and came from 51 = 35 + 16. A white
            // pawn on c5 or e5 takes it by moving to d6, square 43, unless that exposes the white
            // king.
            if (!real && r == 4 && b.m_pParent && b.IsWhiteToMove() && b.m_LastMove.m_byTo == s &&
                b.m_LastMove.m_byFrom == s + 16)
                for (const int side : {-1, 1}) {
                    const int p = s + side;
                    if (OnBoard(f + side, r) && b.m_aBoard[p] == WHITE_PAWN &&
                        !b.DoesWhiteMoveExposeKing(TMove{uint8_t(p), uint8_t(s + 8), 0, 0}))
                        real = true;
                }
        } else {
            real = kingTakes;
        }
        // The code has to be written before the pawn is added, because the count is still the
        // index of the new entry.
        codes[accepted.m_byCount] = !real ? 0 : CanWhiteOccupySquareSafely(b, f, r) ? 2 : 1;
        accepted.AddUnique(uint8_t(s));
    }
}

// Looks for a white pawn on the seventh rank with an empty square in front. The black king is the
// one defender that is weighed; attacks by other black pieces on the promotion square are not
// looked at here.
bool HasSafeWhitePromotion(TChessboard& b) {
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN || b.m_aBoard[s + 8] != NO_PIECE) continue;
        const uint8_t p = uint8_t(s + 8);
        const int d = KingDistance(b.BlackKingSquare(), p);
        if (d > 2) return true;
        // With the king next to the promotion square, the pawn must be covered where it stands,
        // and the promotion square needs two white attackers or one that is itself covered. The
        // mask 63 strips the flag bits from the listed square.
        if (d == 1) {
            if (!b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) continue;
            uint8_t list[24];
            const uint8_t n = b.ListWhiteAttackersOfSquarePinFlagged(FileOf(p), RankOf(p), list);
            if (n > 1 || (n == 1 && b.IsSquareAttackedByWhite(FileOf(list[0] & 63), RankOf(list[0] & 63)))) return true;
        } else if (d == 2) {
            // From two squares away the king can still take the pawn before it moves: king g6
            // against f7 needs the pawn covered, king h6 does not reach it.
            if (KingDistance(b.BlackKingSquare(), uint8_t(s)) <= 1 && !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) continue;
            return true;
        }
    }
    return false;
}

bool DoesLiftingPieceLetPawnPromote(TChessboard& b, uint8_t square) {
    return WithPieceLifted(b, square, [&] { return HasWhitePawnPromotingInTime(b); });
}

// Needs Black to move and is false otherwise. Each reply is tried, and one that leaves no
// promotion for White spoils the answer.
bool DoesPromotionThreatSurviveAllBlackReplies(TChessboard& b) {
    if (b.IsWhiteToMove()) return false;
    return ForEachBlackReply(b, [](TChessboard& after) { return HasSafeWhitePromotion(after); }) == TReplies::AllPass;
}

// The list gets each black pawn that no unpinned black pawn defends and that is not next to its
// king. The result is the DistanceCode of the one nearest to the white king, or 127 when the list
// stays empty; *blackKingCode is then 0, otherwise the black king's code to that same pawn.
uint8_t FindNearestLoosePawnForWhiteKing(TChessboard& b, TSquareList& list, uint8_t* blackKingCode) {
    list.Clear();
    uint8_t best = 127;
    if (blackKingCode) *blackKingCode = 0;
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        // On the seventh rank no pawn can stand behind as a defender, so the test is left out
        // there.
        if (s < 48 && IsDefendedByUnpinnedBlackPawn(b, FileOf(s), RankOf(s))) continue;
        if (KingDistance(uint8_t(s), b.BlackKingSquare()) <= 1) continue;
        list.AddUnique(uint8_t(s));
        const uint8_t code = DistanceCode(b.WhiteKingSquare(), uint8_t(s));
        if (code < best) {
            best = code;
            if (blackKingCode) *blackKingCode = DistanceCode(b.BlackKingSquare(), uint8_t(s));
        }
    }
    return best;
}

// Lists the white pawns that no white pawn covers and returns the largest DistanceCode from the
// white king. Without such a pawn the start value -1 comes back as 255.
uint8_t FindFarthestLooseWhitePawn(const TChessboard& b, TSquareList& list) {
    list.Clear();
    int8_t best = -1;
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN || IsSquareCapturableByWhitePawn(b, int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
        list.AddUnique(uint8_t(s));
        const int8_t code = int8_t(DistanceCode(b.WhiteKingSquare(), uint8_t(s)));
        if (code > best) best = code;
    }
    return uint8_t(best);
}

// Counts king steps: a route of 4 squares, the start included, gives 3, and no route gives -1.
// Squares with white men or under black attack are closed, with `from` ignored so that the king
// does not shield squares behind himself. A route array passed in needs room for 64 squares.
int8_t FindShortKingRoute(TChessboard& b, uint8_t from, uint8_t to, uint8_t* route) {
    bool allowed[64];
    for (int s = 0; s < 64; ++s)
        allowed[s] = !(b.m_aBoard[s] & COLOUR_WHITE) && !IsSquareAttackedByBlackIgnoringSquare(b, uint8_t(s), from);
    uint8_t buffer[64];
    const int n = FindKingRouteOverMap(from, to, allowed, 63, route ? route : buffer);
    return n > 0 ? int8_t(n - 1) : int8_t(-1);
}

// Returns the first step of the shortest walk, not its length: the target itself when the king is
// already next to it, and NO_SQUARE when no neighbour of the target can be reached.
uint8_t RouteWhiteKingToSquare(TChessboard& b, uint8_t from, uint8_t target, const TSquareList* forbidden) {
    if (KingDistance(from, target) <= 1) return target;
    // The white king lifted, it walks over squares without white men that
    // Black does not attack, the forbidden ones treated as attacked, until
    // it stands next to the target.
    bool allowed[64];
    for (int s = 0; s < 64; ++s)
        allowed[s] = !(b.m_aBoard[s] & COLOUR_WHITE) && !IsSquareAttackedByBlackIgnoringSquare(b, uint8_t(s), from) &&
                     !(forbidden && forbidden->Contains(uint8_t(s)));
    allowed[from] = true;
    uint8_t best = NO_SQUARE;
    int shortest = 64;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(target) + df, r = RankOf(target) + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t end = SquareOf(unsigned(f), unsigned(r));
            if (!allowed[end]) continue;
            uint8_t route[64];
            // The limit shrinks with the best route so far, and on equal length the first one
            // found stays. At least two squares are needed because route[1] is the step to return.
            const int n = FindKingRouteOverMap(from, end, allowed, shortest - 2, route);
            if (n >= 2 && n < shortest) shortest = n, best = route[1];
        }
    return best;
}

uint8_t AreBlackPawnsFarFromWhiteKing(TChessboard& b, const TSmallSquareList& list) {
    return AreBlackPawnsFarFromWhiteKingB(b, list, nullptr);
}

// Answers 0 when Black has a figure, White has more than one, or the pawns are near; 255 when they
// are far; and 1 when no listed pawn is left or one cannot be reached at all. A route array is
// overwritten for each pawn and ends with the last one tried.
uint8_t AreBlackPawnsFarFromWhiteKingB(TChessboard& b, const TSmallSquareList& list, uint8_t* route) {
    const uint8_t* c = b.m_aPieceCounts;
    const int W = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 0 || W > 1) return 0;
    const TChessboard saved = b;
    // The route search closes squares with white men, so the lone white figure is lifted first;
    // otherwise it would block the king's way. The saved board brings it back at the end.
    if (W == 1) {
        const uint8_t figure = FindFirstWhiteFigure(b);
        if (figure < 64) LiftPiece(b, figure);
    }
    int count = 0, sum = 0, worst = 0;
    uint8_t result = 1;
    bool done = false;
    for (int i = 0; i < list.m_byCount && !done; ++i) {
        const uint8_t s = list.m_aSquares[i];
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int8_t e = FindShortKingRoute(b, b.WhiteKingSquare(), s, route);
        if (e < 0) {
            done = true;
            continue;
        }
        ++count, sum += e, worst = std::max(worst, int(e));
    }
    if (!done && count > 0) {
        // Integer average: steps 3 and 8 give 11 / 2 = 5, and with a worst of 8 that is far. Steps
        // 5 and 6 also average 5, but a worst of 6 makes the answer 0. From an average of 6 on the
        // worst case no longer matters.
        const int a = sum / count;
        result = (a > 5 || (a > 4 && worst > 7)) ? 255 : 0;
    }
    b = saved;
    return result;
}

bool HasBlackPieceNextToBlackKing(const TChessboard& b) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((df || dr) && OnBoard(f, r) && (b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] & COLOUR_BLACK)) return true;
        }
    return false;
}

// With a budget of 1 the rook must get there along one line; from 2 on it may turn once. A larger
// budget adds nothing, as no route with two turns is tried.
bool CanRookReachSquareInTime(TChessboard& b, uint8_t from, uint8_t f, uint8_t r, uint8_t budget) {
    const uint8_t t = SquareOf(f, r);
    if (from == t) return true;
    if ((FileOf(from) == f || RankOf(from) == r) && CanLineBeCleared(b, from, t)) return true;
    if (budget <= 1) return false;
    // The turning square must have clear lines on both sides and must not be attacked by Black.
    // From a1 to d5 the two candidates are a5 and d1.
    auto route = [&](uint8_t corner) {
        return (corner == from || IsPathClear(b, from, corner)) && (corner == t || IsPathClear(b, t, corner)) &&
               !b.IsSquareAttackedByBlack(FileOf(corner), RankOf(corner));
    };
    if (RankOf(from) != r && route(SquareOf(FileOf(from), r))) return true;
    if (FileOf(from) != f && route(SquareOf(f, RankOf(from)))) return true;
    return false;
}

bool CanBishopReachSquareInTime(TChessboard& b, uint8_t from, uint8_t f, uint8_t r, uint8_t budget) {
    const uint8_t t = SquareOf(f, r);
    if (from == t) return true;
    auto sameDiagonal = [](uint8_t a, uint8_t c) { return a != c && Abs(FileOf(a) - FileOf(c)) == Abs(RankOf(a) - RankOf(c)); };
    if (sameDiagonal(from, t) && CanLineBeCleared(b, from, t)) return true;
    if (budget <= 1) return false;
    // Walks each diagonal as the first move and asks whether the second reaches the target. A
    // white man ends the walk before his square is used; a black one may be captured, so his
    // square is tested before the walk stops.
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1})
            for (int mf = FileOf(from) + df, mr = RankOf(from) + dr; OnBoard(mf, mr); mf += df, mr += dr) {
                const uint8_t m = SquareOf(unsigned(mf), unsigned(mr)), code = b.m_aBoard[m];
                if (code & COLOUR_WHITE) break;
                if (sameDiagonal(m, t) && IsPathClear(b, m, t) && !b.IsSquareAttackedByBlack(uint8_t(mf), uint8_t(mr)))
                    return true;
                if (code & COLOUR_BLACK) break;
            }
    return false;
}

// Pairs each square on the pawn's way with the time left to reach it: after j steps the pawn
// stands j ranks lower, and White has had j + 1 moves. For a pawn on c4 that is one move for c4
// itself and four for c1.
bool CanWhiteFigureReachPawnPath(TChessboard& b, uint8_t pawn) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] == 0) return false;
    const int d = FileOf(pawn), n = RankOf(pawn);
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!IsWhiteFigure(code)) continue;
        for (int j = 0; j <= n; ++j) {
            const uint8_t tf = uint8_t(d), tr = uint8_t(n - j), t = SquareOf(tf, tr);
            if (code == WHITE_BISHOP && CanBishopReachSquareInTime(b, uint8_t(s), tf, tr, uint8_t(j + 1))) return true;
            if (code == WHITE_ROOK && CanRookReachSquareInTime(b, uint8_t(s), tf, tr, uint8_t(j + 1))) return true;
            // The queen gets a single move whatever j is, and her arrival square must not be
            // attacked. For rook, bishop and knight just the square between two moves is tested
            // for attack.
            if (code == WHITE_QUEEN && !b.IsSquareAttackedByBlack(tf, tr) &&
                (s == t || (AreSquaresAligned(uint8_t(s), t) && CanLineBeCleared(b, uint8_t(s), t))))
                return true;
            if (code == WHITE_KNIGHT) {
                if (s == t || IsKnightStep(s, t)) return true;
                // A second jump needs the pawn to have made at least one step. The square between
                // must be free of white men and not attacked by Black.
                if (j >= 1) {
                    const int8_t* row = KnightJumpRows[KnightJumpRowIndex[s]];
                    for (int i = 0; i < KnightJumpCounts[KnightJumpRowIndex[s]]; ++i) {
                        const int k = s + row[i];
                        if (IsKnightStep(k, t) && !(b.m_aBoard[k] & COLOUR_WHITE) &&
                            !b.IsSquareAttackedByBlack(FileOf(uint8_t(k)), RankOf(uint8_t(k))))
                            return true;
                    }
                }
            }
        }
    }
    return false;
}

// Pure geometry on files and ranks; the board is not read. The answer is 1 when the knight can get
// below the pawn in time, judged by the file distance D, and 0 when it is more than two files
// away.
uint8_t CanKnightGetAheadOfPawn(const TChessboard&, uint8_t k, uint8_t p) {
    const int kf = FileOf(k), kr = RankOf(k), pr = RankOf(p), D = Abs(kf - FileOf(p));
    auto tail = [&]() -> uint8_t {
        if (kr == pr + 1) return pr < 2 ? 0 : 1;
        if (kr == pr + 2) return pr >= 1 ? 1 : 0;
        return 0;
    };
    if (D == 0) return kr < pr ? 1 : tail();
    if (D > 2) return 0;
    if (D == 1) {
        // One file apart, a single jump changes the rank by two. Knight e5 and pawn d4 have kr = 4
        // and pr = 3: 4 - 2 = 2 is below 3, so the knight lands on d3 in front of the pawn.
        if (kr + 2 < pr) return 1;
        if (kr < 2) return 0;
        return kr - 2 < pr ? 1 : 0;
    }
    // Two files apart, the jump changes the rank by one, up or down. When neither lands below the
    // pawn, the knight is one rank or more above it and the tail rule decides, as it does for a
    // knight on the pawn's own file.
    if (kr + 1 < pr) return 1;
    if (kr >= 1 && kr - 1 < pr) return 1;
    return tail();
}

// ---------------------------------------------------------------- pawn structure

bool HasOtherWhitePawnFreeToAdvance(TChessboard& b, uint8_t s) {
    const int rs = RankOf(s);
    // Starts at the first square of the rank of s, so pawns on lower ranks are left out. A step
    // forward counts when the square is empty and Black does not attack it.
    for (int c = rs * 8; c < 56; ++c) {
        if (c == s || b.m_aBoard[c] != WHITE_PAWN) continue;
        const int f = FileOf(uint8_t(c));
        if (b.m_aBoard[c + 8] == NO_PIECE && !b.IsSquareAttackedByBlack(uint8_t(f), RankOf(uint8_t(c + 8)))) return true;
        for (const int side : {-1, 1}) {
            const int tf = f + side, tr = rs + 1;
            if (!OnBoard(tf, tr)) continue;
            if ((b.m_aBoard[SquareOf(unsigned(tf), unsigned(tr))] & COLOUR_BLACK) && !b.IsSquareAttackedByBlack(uint8_t(tf), uint8_t(tr)))
                return true;
        }
    }
    return false;
}

// Covers just the black pawns that Black does not protect; protected ones land in neither list.
// Both lists are added to, not cleared, so the caller has to pass them empty for a fresh result.
void SplitBlackPawnsByPath(TChessboard& b, TSmallSquareList& stopped, TSmallSquareList& free) {
    for (int s = 8; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN || b.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) continue;
        const int f = FileOf(uint8_t(s));
        bool isStopped = false;
        for (int r = RankOf(uint8_t(s)) - 1; r >= 0 && !isStopped; --r) {
            const uint8_t q = SquareOf(unsigned(f), unsigned(r)), code = b.m_aBoard[q];
            // The white king and other black pawns on the file do not stop the pawn; any other man
            // does.
            if (code != NO_PIECE && code != WHITE_KING && code != BLACK_PAWN) {
                isStopped = true;
                break;
            }
            // A white pawn beside this path square attacks the square one rank higher, which the
            // pawn stands on or has to pass: for a pawn on d5 a white pawn on e4 counts.
            for (const int side : {-1, 1})
                if (OnBoard(f + side, r) && b.m_aBoard[SquareOf(unsigned(f + side), unsigned(r))] == WHITE_PAWN) isStopped = true;
            uint8_t g;
            if (!isStopped && b.FindWhiteNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &g)) isStopped = true;
        }
        if (isStopped) stopped.AddUnique(uint8_t(s));
        else free.AddUnique(uint8_t(s));
    }
}

// Climbs the file from the square above s through an unbroken column of black pawns and asks for a
// supporting piece at each. The square s itself is not examined, and without a black pawn directly
// above it the answer is false.
bool IsBlackPawnStackGuarded(const TChessboard& b, uint8_t s) {
    const uint8_t* c = b.m_aPieceCounts;
    const int f = FileOf(s);
    for (int r = RankOf(s) + 1; r <= 6; ++r) {
        const uint8_t q = SquareOf(unsigned(f), unsigned(r));
        if (b.m_aBoard[q] != BLACK_PAWN) break;
        auto at = [&](int df, int dr) -> uint8_t {
            return OnBoard(f + df, r + dr) ? b.m_aBoard[SquareOf(unsigned(f + df), unsigned(r + dr))] : uint8_t(NO_PIECE);
        };
        // Piece counts come first, so neighbouring squares are read just when Black still has a
        // piece of a fitting kind. Line pieces count when they stand directly next to the pawn;
        // from farther off they do not.
        if (c[PC_BB] + c[PC_BQ])
            for (const int df : {-1, 1})
                for (const int dr : {-1, 1})
                    if ((at(df, dr) & 0x84) == 0x84 && (at(df, dr) & COLOUR_BLACK)) return true;
        if (c[PC_BR] + c[PC_BQ])
            for (const auto& d : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
                if ((at(d.first, d.second) & 0x88) == 0x88) return true;
        const int8_t* row = KnightJumpRows[KnightJumpRowIndex[q]];
        for (int i = 0; i < KnightJumpCounts[KnightJumpRowIndex[q]]; ++i)
            if (b.m_aBoard[q + row[i]] == BLACK_KNIGHT) return true;
    }
    return false;
}

bool DoesCaptureKeepBlackPawnsFromPromoting(TChessboard& b, uint8_t a, uint8_t pawn) {
    // Plays the capture from a on the board, then lets each other black pawn on the second rank go
    // to each of its promotion squares. The targets are collected from the position before the
    // capture.
    for (int l = 8; l < 16; ++l) {
        if (l == pawn || b.m_aBoard[l] != BLACK_PAWN) continue;
        const int f = FileOf(uint8_t(l));
        int targets[3], n = 0;
        if (b.m_aBoard[l - 8] == NO_PIECE) targets[n++] = l - 8;
        if (f > 0 && (b.m_aBoard[l - 9] & COLOUR_WHITE)) targets[n++] = l - 9;
        if (f < 7 && (b.m_aBoard[l - 7] & COLOUR_WHITE)) targets[n++] = l - 7;
        for (int i = 0; i < n; ++i) {
            const TChessboard saved = b;
            const uint8_t code = b.m_aBoard[a];
            LiftPiece(b, pawn);
            LiftPiece(b, a);
            b.SetPiece(pawn, code);
            // A capturing king must take his stored file and rank along, as the board stores them
            // apart from the squares.
            if (code == WHITE_KING) b.m_byWhiteKingFile = FileOf(pawn), b.m_byWhiteKingRank = RankOf(pawn);
            b.m_aBoard[l] = NO_PIECE;
            const uint8_t t = uint8_t(targets[i]);
            // The promotion counts when White does not attack the new square and the black king is
            // not left in check. One such pawn makes the answer false.
            const bool promotes = !b.IsSquareAttackedByWhiteScan(FileOf(t), RankOf(t)) &&
                                  !b.IsSquareAttackedByWhiteScan(b.m_byBlackKingFile, b.m_byBlackKingRank);
            b = saved;
            if (promotes) return false;
        }
    }
    return true;
}

TAttackedPawnCounts CountAttackedBlackPawns(TChessboard& b, const TSmallSquareList* list) {
    // Without a list all black pawns are counted; with one, entries whose square no longer holds a
    // black pawn are dropped. One pass then fills the totals, the capture verdicts and the king
    // distances.
    TAttackedPawnCounts out;
    uint8_t squares[64];
    int n = 0;
    if (list) {
        for (int i = 0; i < list->m_byCount; ++i)
            if (b.m_aBoard[list->m_aSquares[i]] == BLACK_PAWN) squares[n++] = list->m_aSquares[i];
    } else {
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == BLACK_PAWN) squares[n++] = uint8_t(s);
    }
    const bool blackPawns = b.m_aPieceCounts[PC_BP] > 0;
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    for (int i = 0; i < n; ++i) {
        const uint8_t s = squares[i];
        const int f = FileOf(s), r = RankOf(s);
        uint8_t capturers[24];
        const uint8_t listed = b.ListWhitePiecesCapturingOnSquare(uint8_t(f), uint8_t(r), capturers);
        const bool kingNext = KingDistance(wk, s) <= 1;
        // The white king counts as a capturer by distance alone, whether or not the pawn is
        // protected.
        const int k = listed + (kingNext ? 1 : 0);
        out.nCapturers = uint8_t(out.nCapturers + k);
        const bool defended = blackPawns && r < 6 && IsDefendedByUnpinnedBlackPawn(b, f, r);
        if (k > 0) {
            ++out.nAttackedPawns;
            if (s <= 23) ++out.nAttackedLowPawns;
            // The first matching rule decides: a white pawn that can take wins the pawn, a
            // defending black pawn saves it, two capturers win it, and a black king next to it
            // saves it. A lone capturer is left, and it wins the pawn when its capture lets no
            // other black pawn promote.
            bool winnable;
            const bool pawnBelow = r > 1 && ((f > 0 && b.m_aBoard[s - 9] == WHITE_PAWN) || (f < 7 && b.m_aBoard[s - 7] == WHITE_PAWN));
            if (pawnBelow) winnable = true;
            else if (defended) winnable = false;
            else if (k >= 2) winnable = true;
            else if (KingDistance(bk, s) <= 1) winnable = false;
            else winnable = DoesCaptureKeepBlackPawnsFromPromoting(b, listed ? uint8_t(capturers[0] & 63) : wk, s);
            if (winnable) {
                ++out.nWinnablePawns;
                if (s <= 23) {
                    ++out.nWinnableLowPawns;
                    // A pawn pinned along a rank or diagonal cannot step forward; on the king's
                    // own file it still can, so that file is left out.
                    const bool pinnedOff = f != b.m_byBlackKingFile && IsOnLineWith(f, r, b.m_byBlackKingFile, b.m_byBlackKingRank) &&
                                           b.IsPinnedToBlackKing(uint8_t(f), uint8_t(r));
                    // The pawn's square is emptied for the attack test, because the pawn itself
                    // may hide the square in front of it from a white piece behind.
                    const bool frontCovered =
                        r > 0 && b.m_aBoard[s - 8] == NO_PIECE &&
                        WithSquareEmptied(b, s, [&] { return b.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r - 1)); }) &&
                        !b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r - 1));
                    bool guardable = false;
                    for (int q = 0; q < 64 && !guardable; ++q) {
                        const uint8_t code = b.m_aBoard[q];
                        if (!(code & COLOUR_BLACK) || q == s) continue;
                        if (!IsAskedForGuard(b, q)) continue;
                        guardable = CanBlackPieceMoveToGuardSquare(b, uint8_t(q), uint8_t(s));
                    }
                    // Counts a low pawn that is held in place, by the pin or by the covered
                    // square, when no black piece can come to guard it.
                    if ((pinnedOff || frontCovered) && !guardable) ++out.nUnguardableLowPawns;
                }
            }
        }
        // The distances also take in pawns that White does not attack yet. A pawn next to the
        // black king is left out of the first one but still counts for the second.
        const int d = KingDistance(wk, s);
        if (d < out.nLooseKingDistance && !defended && KingDistance(bk, s) > 1) out.nLooseKingDistance = uint8_t(d);
        if (d < out.nUndefendedKingDistance && (r >= 6 || !blackPawns || !defended)) out.nUndefendedKingDistance = uint8_t(d);
    }
    return out;
}

// Returns the file midway between two black pawns on the second rank that stand four files apart:
// b2 and f2 give (1 + 5) / 2 = 3, the d-file. The smallest possible midpoint is 2, so 0 can stand
// for no such file. White must have a single rook on the first rank and no other figure, Black
// none at all.
uint8_t FindRookFileBetweenBlackPawns(const TChessboard& b, const TSmallSquareList& list) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WR] != 1 || list.m_byCount < 2 || c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 0 ||
        c[PC_WN] + c[PC_WB] + c[PC_WQ] != 0)
        return 0;
    const uint8_t rook = b.m_bPieceSquaresTracked ? b.m_aWhiteRookSquares[0] : uint8_t(FirstSquareHolding(b, WHITE_ROOK));
    if (rook > 63 || RankOf(rook) != 0) return 0;
    // Each white pawn needs a black one ahead of it, or the answer is 0.
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        if (!HasBlackPawnAheadOfWhitePawn(b, uint8_t(s))) return 0;
    }
    int F1 = -1, F2 = -1;
    // Keeps the last two entries on the second rank: F1 is the later one, F2 the one before.
    for (int i = 0; i < list.m_byCount; ++i)
        if (list.m_aSquares[i] < 16) F2 = F1, F1 = FileOf(list.m_aSquares[i]);
    if (F2 < 0 || Abs(F1 - F2) != 4) return 0;
    for (int i = 0; i < list.m_byCount; ++i) {
        const int q = list.m_aSquares[i], r = RankOf(uint8_t(q)), f = FileOf(uint8_t(q));
        if ((r == 0 || r == 2 || r == 3) && (Abs(f - F1) == 1 || Abs(f - F2) == 1)) return 0;
    }
    return uint8_t((F1 + F2) / 2);
}

void ListBlackPawnsToWatch(const TChessboard& b, const TSmallSquareList& in, TSmallSquareList& out) {
    // Takes over the pawns of `in` that are still there, then adds the black pawns with no white
    // pawn on their own or a neighbouring file below them. The second step stops adding at 23
    // entries.
    out.Clear();
    for (int i = 0; i < in.m_byCount; ++i)
        if (b.m_aBoard[in.m_aSquares[i]] == BLACK_PAWN) out.AddUnique(in.m_aSquares[i]);
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN || out.Contains(uint8_t(s)) || out.m_byCount >= 23) continue;
        const int f = FileOf(uint8_t(s));
        bool opposed = false;
        for (int r = RankOf(uint8_t(s)) - 1; r >= 1 && !opposed; --r)
            for (int ff = f - 1; ff <= f + 1; ++ff)
                if (OnBoard(ff, r) && b.m_aBoard[SquareOf(unsigned(ff), unsigned(r))] == WHITE_PAWN) opposed = true;
        if (!opposed) out.AddUnique(uint8_t(s));
    }
}

bool FindRookBarrierFiles(const TChessboard& b, uint8_t* files) {
    if (!b.m_bPieceSquaresTracked || b.m_aPieceCounts[PC_BP] < 3) return false;
    const uint8_t rook = b.m_aWhiteRookSquares[0];
    if (rook > 63 || RankOf(rook) != 0) return false;
    uint8_t P[48];
    int n = 0;
    // Filled in square order, so P[0] is a pawn on the lowest occupied rank and P[1] the next one.
    // The tests below rely on that order.
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN) P[n++] = uint8_t(s);
    if (n < 2 || P[0] >= 16) return false;
    // With the rook directly below the first pawn, the second must stand on the second rank too.
    // Otherwise it may be on the third, as long as no white pawn stands on the rank below it on
    // its own or a neighbouring file.
    if (P[0] - 8 == rook) {
        if (P[1] >= 16) return false;
    } else {
        if (P[1] >= 24) return false;
        const int f = FileOf(P[1]);
        for (int ff = f - 1; ff <= f + 1; ++ff)
            if (OnBoard(ff, RankOf(P[1]) - 1) && b.m_aBoard[SquareOf(unsigned(ff), RankOf(P[1]) - 1u)] == WHITE_PAWN) return false;
    }
    if (b.m_byWhiteKingRank >= b.m_byBlackKingRank) return false;
    auto at = [&](int f, int r) { return OnBoard(f, r) ? b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] : uint8_t(NO_PIECE); };
    int A = -1;
    for (int i = 0; i < n && A < 0; ++i) {
        if (P[i] >= 16) continue;
        const int f = FileOf(P[i]);
        // Looks up the file for two pawns on adjacent ranks or with one empty square between.
        // Pawns on d2 and d4 with d3 empty succeed at q = 1; with d4 and d3 both empty, q goes to
        // 2 and then to 4.
        for (int q = 1; q <= 4;) {
            if (at(f, q) == BLACK_PAWN) {
                if (at(f, q + 1) == BLACK_PAWN || (at(f, q + 1) == NO_PIECE && at(f, q + 2) == BLACK_PAWN)) {
                    A = f;
                    break;
                }
                q += 1;
            } else {
                q += 2;
            }
        }
    }
    // The file must also have a pawn on the third or fourth rank, so a pair found higher up is not
    // enough.
    if (A < 0 || (at(A, 2) != BLACK_PAWN && at(A, 3) != BLACK_PAWN)) return false;
    // A neighbouring file may have black pawns just on the ranks limit and limit + 1, and there
    // each must have a white pawn directly below it. White pawns on the second or third rank of
    // such a file fail the test.
    auto neighboursClear = [&](int file, int limit) {
        for (const int nf : {file - 1, file + 1}) {
            if (nf < 0 || nf > 7) continue;
            for (int r = 0; r <= 6; ++r)
                if (at(nf, r) == BLACK_PAWN && !(r >= limit && r <= limit + 1 && at(nf, r - 1) == WHITE_PAWN)) return false;
            if (at(nf, 1) == WHITE_PAWN || at(nf, 2) == WHITE_PAWN) return false;
        }
        return true;
    };
    if (!neighboursClear(A, 5)) return false;
    int B = -1, t = 0;
    // B is the first other file, in square order, whose pawn is not blocked by a white pawn
    // directly below. Its limit lies two ranks above that pawn: a pawn on the third rank has rank
    // 2 and gives 4.
    for (int i = 0; i < n && B < 0; ++i)
        if (FileOf(P[i]) != A && at(FileOf(P[i]), RankOf(P[i]) - 1) != WHITE_PAWN) B = FileOf(P[i]), t = RankOf(P[i]) + 2;
    if (B < 0 || !neighboursClear(B, t)) return false;
    if (files) files[0] = uint8_t(A), files[1] = uint8_t(B);
    return true;
}

// Keeps the accepted pawns that White cannot capture, code 0, and of those just the ones on the
// lowest rank. The first loop finds that rank and the second collects; with no such pawn `lowest`
// stays 8 and the list is empty.
void ListLowestUncapturedBlackPawns(TChessboard& b, TSmallSquareList& out) {
    TSmallSquareList accepted, flagged;
    uint8_t codes[24] = {};
    ClassifyCapturableBlackPawns(b, accepted, codes, flagged);
    int lowest = 8;
    for (int i = 0; i < accepted.m_byCount; ++i)
        if (codes[i] == 0 && !flagged.Contains(accepted.m_aSquares[i])) lowest = std::min(lowest, int(RankOf(accepted.m_aSquares[i])));
    out.Clear();
    for (int i = 0; i < accepted.m_byCount; ++i)
        if (codes[i] == 0 && !flagged.Contains(accepted.m_aSquares[i]) && RankOf(accepted.m_aSquares[i]) == lowest)
            out.AddUnique(accepted.m_aSquares[i]);
}

uint8_t GetKnightVerdictOnPawns(TChessboard& b, uint8_t k, uint8_t p, const TSmallSquareList& l1, const TSmallSquareList& l2) {
    const int kf = FileOf(k), kr = RankOf(k);
    // The knight is worthless if it can be taken on k, so pawns, king and the other black pieces
    // are tested first, each with the answer 0. From the eighth rank up no black pawn can stand
    // above, and a king capture counts just when White does not cover the square.
    if (b.m_aPieceCounts[PC_BP] && k < 48)
        for (const int side : {-1, 1}) {
            const int pf = kf + side, pr = kr + 1;
            if (OnBoard(pf, pr) && b.m_aBoard[SquareOf(unsigned(pf), unsigned(pr))] == BLACK_PAWN &&
                !(IsOnLineWith(pf, pr, b.m_byBlackKingFile, b.m_byBlackKingRank) && b.IsPinnedToBlackKing(uint8_t(pf), uint8_t(pr))))
                return 0;
        }
    if (KingDistance(k, b.BlackKingSquare()) <= 1 && !b.IsSquareAttackedByWhite(uint8_t(kf), uint8_t(kr))) return 0;
    if (b.IsSquareAttackedByBlackExceptKing(uint8_t(kf), uint8_t(kr))) return 0;
    // 2 remains when there is no black pawn to judge. With at least one, the result is the lowest
    // verdict of CanKnightGetAheadOfPawn, so 0 or 1, and the first 0 ends the test.
    uint8_t v = 2;
    if (p < 64 && b.m_aBoard[p] == BLACK_PAWN) {
        const uint8_t w = CanKnightGetAheadOfPawn(b, k, p);
        if (w == 0) return 0;
        v = w;
    }
    for (const TSmallSquareList* l : {&l1, &l2})
        for (int i = 0; i < l->m_byCount; ++i) {
            if (b.m_aBoard[l->m_aSquares[i]] != BLACK_PAWN) continue;
            const uint8_t w = CanKnightGetAheadOfPawn(b, k, l->m_aSquares[i]);
            if (w == 0) return 0;
            v = std::min(v, w);
        }
    return v;
}

bool IsPawnFacingListedBlackPawn(TChessboard& b, uint8_t origin, uint8_t destination) {
    TSmallSquareList list;
    ListLowestUncapturedBlackPawns(b, list);
    const int df = FileOf(destination), orank = RankOf(origin);
    // On the edge files the point-mirrored square is tried as well: a pawn from a4 looks at h5,
    // since 7 - 0 = 7 and 7 - 3 = 4.
    if (df == 0 || df == 7) {
        const uint8_t mirrored = SquareOf(7u - unsigned(df), 7u - unsigned(orank));
        if (b.m_aBoard[mirrored] == BLACK_PAWN && list.Contains(mirrored)) return true;
    }
    // Looks down the destination's file for a listed black pawn with empty squares between it and
    // the origin's rank. A pawn hidden behind another man does not count.
    for (int r = 1; r < orank; ++r) {
        const uint8_t q = SquareOf(unsigned(df), unsigned(r));
        if (b.m_aBoard[q] != BLACK_PAWN) continue;
        bool clear = true;
        for (int rr = r + 1; rr < orank && clear; ++rr) clear = b.m_aBoard[SquareOf(unsigned(df), unsigned(rr))] == NO_PIECE;
        if (clear && list.Contains(q)) return true;
    }
    return false;
}

// Compares step counts: the black pawn needs br steps to the first rank. For a pawn on c4, br is 3
// and the scan starts at rank 7 - 3 = 4, the fifth, because white pawns below it need more than
// three steps.
bool IsBlackPawnRaceUnanswered(TChessboard& b, uint8_t pawn) {
    const int br = RankOf(pawn);
    const bool figures = b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN] > 0;
    for (int s = std::max(8, (7 - br) * 8); s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN || !IsWhitePassedPawnUnstoppable(b, FileOf(s), RankOf(s))) continue;
        // A white pawn farther up than 7 - br needs fewer steps than the black one, which settles
        // the race for White. Past this line the step counts are equal.
        if (RankOf(uint8_t(s)) > 7 - br) return false;
        const int f = FileOf(uint8_t(s));
        uint8_t e = uint8_t(s + 8);
        // The next square is a capture when a black man stands there, the one towards the a-file
        // first; else it is the step ahead.
        if (f > 0 && (b.m_aBoard[s + 7] & COLOUR_BLACK)) e = uint8_t(s + 7);
        else if (f < 7 && (b.m_aBoard[s + 9] & COLOUR_BLACK)) e = uint8_t(s + 9);
        if (IsPawnFacingListedBlackPawn(b, uint8_t(s), e)) return false;
        if (figures && RankOf(uint8_t(s)) >= 7 - br && CanWhiteFigureReachPawnPath(b, pawn)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- seventh-rank pawns and blocked black pawns

uint8_t EvaluateWhitePawnOnSeventh(TChessboard& b) {
    // Returns 0 when an unpinned pawn can step to an empty eighth-rank square that Black does not
    // attack. Otherwise it is the square of a sole black guard that could be removed, the last one
    // found, or 255 for neither.
    uint8_t result = 255;
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN || b.m_aBoard[s + 8] != NO_PIECE) continue;
        if (b.IsPinnedToWhiteKing(FileOf(s), RankOf(s))) continue;
        const uint8_t p = uint8_t(s + 8), pf = FileOf(p), pr = RankOf(p);
        uint8_t list[24];
        const uint8_t n = b.ListBlackAttackersOfSquareWithXRay(pf, pr, list);
        if (n == 0) return 0;
        if (n != 1) continue;
        const uint8_t g = list[0] & 63;
        // Removing the guard helps when the black king cannot take on the promotion square
        // afterwards, no black piece but the king protects the guard, and the king does not hold
        // it either, unless White covers that square.
        const bool promotionHeld = KingDistance(p, b.BlackKingSquare()) != 1 || b.IsSquareAttackedByWhite(pf, pr);
        const bool guardLoose = !b.IsSquareAttackedByBlackExceptKing(FileOf(g), RankOf(g));
        const bool guardReach = KingDistance(g, b.BlackKingSquare()) != 1 || b.IsSquareAttackedByWhite(FileOf(g), RankOf(g));
        if (promotionHeld && guardLoose && guardReach) result = g;
    }
    return result;
}

void ListBlockedBlackPawnsFacingWhitePawns(TChessboard& b, TSmallSquareList& out) {
    // Pairs a black pawn with a white one directly below it, or two below with an empty square
    // between: for d5 that is d4, or d3 with d4 empty. Black pawns protected by Black are left
    // out.
    out.Clear();
    for (int s = 16; s < 56; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        int white = -1;
        if (b.m_aBoard[s - 8] == WHITE_PAWN) white = s - 8;
        else if (s >= 24 && b.m_aBoard[s - 8] == NO_PIECE && b.m_aBoard[s - 16] == WHITE_PAWN) white = s - 16;
        if (white < 0 || b.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) continue;
        const int f = FileOf(uint8_t(white));
        bool frees = true;
        // From the white pawn's next rank to the seventh, no other pawn may stand on its file and
        // no black pawn on the neighbouring ones. Once the black pawn is gone, the white one is
        // passed.
        for (int r = RankOf(uint8_t(white)) + 1; r <= 6 && frees; ++r) {
            const uint8_t q = SquareOf(unsigned(f), unsigned(r));
            if (q != s && (b.m_aBoard[q] == WHITE_PAWN || b.m_aBoard[q] == BLACK_PAWN)) frees = false;
            for (const int side : {-1, 1})
                if (OnBoard(f + side, r) && b.m_aBoard[SquareOf(unsigned(f + side), unsigned(r))] == BLACK_PAWN) frees = false;
        }
        if (frees && out.m_byCount < 23) out.AddUnique(uint8_t(s));
    }
}

// ---------------------------------------------------------------- catching a black pawn

bool CanWhitePieceCatchBlackPawn(TChessboard& b, uint8_t P, uint8_t W, uint8_t n) {
    // n counts half-moves, as both sides pass on n - 1. With White to move, n = 3 means a move, a
    // reply and the capture, and n = 1 means taking at once. W follows the white piece and P the
    // pawn as they move.
    if (n == 0) return false;
    if (b.IsWhiteToMove()) {
        const uint8_t code = b.m_aBoard[W];
        const int pf = FileOf(P);
        // En passant, possible just now: the pawn came two squares on the last move and W stands
        // beside it. The pin test is followed by playing the move, and a move that cannot be made
        // proves nothing.
        if (code == WHITE_PAWN && RankOf(P) == 4 && b.m_pParent && b.m_LastMove.m_byTo == P && b.m_LastMove.m_byFrom == P + 16 &&
            ((pf > 0 && W == P - 1) || (pf < 7 && W == P + 1))) {
            if (!IsPinnedOffLine<Side::White>(b, FileOf(W), RankOf(W), SignOf(FileOf(P) - FileOf(W)), 1)) {
                uint8_t made;
                if (PlayOnChild<Side::White>(b, TMove{W, uint8_t(P + 8), 0, 0}, made)) return true;
            }
        }
        if (code == WHITE_KING) {
            const int d = KingDistance(W, P);
            // From the next square the capture decides alone. Two squares away, the king tries the
            // squares adjacent to both, skipping those with white men or under attack; farther off
            // he gives up.
            if (d == 1) return !IsSquareAttackedByBlackIgnoringSquare(b, P, W);
            if (d > 2 || n == 1) return false;
            TSmallSquareList common;
            ListCommonNeighbourSquares(W, P, common);
            for (int i = 0; i < common.m_byCount; ++i) {
                const uint8_t N = common.m_aSquares[i];
                if ((b.m_aBoard[N] & COLOUR_WHITE) || IsSquareAttackedByBlackIgnoringSquare(b, N, W)) continue;
                uint8_t made;
                TChessboard* a = PlayOnChild<Side::White>(b, TMove{W, N, 0, 0}, made);
                if (a && CanWhitePieceCatchBlackPawn(*a, P, N, uint8_t(n - 1))) return true;
            }
            return false;
        }
        if (n == 1) {
            const uint8_t f = FileOf(P), r = RankOf(P);
            if (b.IsSquareAttackedByBlackExceptKing(f, r)) return false;
            uint8_t list[24];
            // A king next to the pawn can retake, so White needs a second attacker besides the one
            // that takes.
            if (KingDistance(P, b.BlackKingSquare()) == 1 && b.ListWhiteAttackersOfSquareFlagged(f, r, list) <= 1) return false;
            if (code == WHITE_PAWN) return W + 8 == P;
            if (code == WHITE_KNIGHT) return IsKnightStep(W, P) && !b.IsWhitePieceFrozenByPin(FileOf(W), RankOf(W));
            const bool diagonal = Abs(FileOf(W) - f) == Abs(RankOf(W) - r), straight = FileOf(W) == f || RankOf(W) == r;
            const bool fits = (code == WHITE_BISHOP && diagonal) || (code == WHITE_ROOK && straight) ||
                              (code == WHITE_QUEEN && (diagonal || straight));
            return fits && IsPathClear(b, W, P) && IsMovePinLegal<Side::White>(b, W, P);
        }
        TMove moves[kMoveRoom];
        const uint8_t m = core::detail::GenerateWhiteMoveList(b, moves);
        for (int i = 0; i < m; ++i) {
            // Just the moves of the piece on W are followed; help from other white pieces is not
            // searched.
            if (moves[i].m_byFrom != W) continue;
            uint8_t made;
            TChessboard* a = PlayOnChild<Side::White>(b, moves[i], made);
            if (!a) continue;
            const uint8_t t = moves[i].m_byTo;
            if (t == P) {
                const uint8_t f = FileOf(P), r = RankOf(P);
                bool safe;
                // The capture uncovers a check from another square. A retake by a black piece
                // would not answer that check, so just the king matters, and he is lifted for the
                // test because he may hide the square from a white line.
                if (a->m_chBlackChecker >= 0 && a->m_chBlackChecker != P) {
                    safe = KingDistance(P, a->BlackKingSquare()) != 1 ||
                           WithSquareEmptied(*a, a->BlackKingSquare(), [&] { return a->IsSquareAttackedByWhiteScan(f, r); });
                } else {
                    uint8_t g;
                    safe = (KingDistance(P, a->BlackKingSquare()) != 1 || a->IsSquareAttackedByWhite(f, r)) &&
                           !a->FindBlackNonKingPieceCapturingOnSquare(f, r, &g);
                }
                if (safe) return true;
                continue;
            }
            // The pawn was not taken, so Black replies and the piece is followed on its new
            // square.
            if (CanWhitePieceCatchBlackPawn(*a, P, t, uint8_t(n - 1))) return true;
        }
        return false;
    }
    if (b.m_aBoard[P] != BLACK_PAWN) return false;
    TMove moves[kMoveRoom];
    const uint8_t m = GenerateBlackMoveList(b, moves);
    // Black without a move counts as success, whether it is mate or stalemate.
    if (m == 0) return true;
    for (int i = 0; i < m; ++i) {
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, moves[i], result);
        if (result == MOVE_REFUSED) continue;
        // A reply that escapes, or that takes the white piece, refutes the catch.
        if (IsEscape(result) || moves[i].m_byTo == W || b.m_aBoard[W] == NO_PIECE) return false;
        // The pawn itself may have moved: after d5-d4 the search goes on against d4. Every reply
        // has to fail before the answer is true.
        const uint8_t next = moves[i].m_byFrom == P ? moves[i].m_byTo : P;
        if (!CanWhitePieceCatchBlackPawn(*a, next, W, uint8_t(n - 1))) return false;
    }
    return true;
}

// Needs exactly two black pawns left on the listed squares. Each catcher is used once, so the king
// must get one and the white figure the other.
bool CanWhiteCatchBothBlackPawns(TChessboard& b, const TSmallSquareList& list) {
    if (list.m_byCount < 2) return false;
    int pawns = 0;
    for (int i = 0; i < list.m_byCount; ++i) pawns += b.m_aBoard[list.m_aSquares[i]] == BLACK_PAWN;
    if (pawns != 2) return false;
    uint8_t figure = NO_SQUARE;
    if (!b.m_bPieceSquaresTracked) {
        figure = FindFirstWhiteFigure(b);
    } else {
        const uint8_t* c = b.m_aPieceCounts;
        // Just one figure is tried, the first kind present in the order queen, rook, bishop,
        // knight.
        figure = c[PC_WQ] ? b.m_byWhiteQueenSquare
                 : c[PC_WR] ? b.m_aWhiteRookSquares[0]
                 : c[PC_WB] ? b.m_aWhiteBishopSquares[0]
                 : c[PC_WN] ? b.m_aWhiteKnightSquares[0]
                            : uint8_t(NO_SQUARE);
    }
    // An odd number of half-moves left gives 3, an even one 2: White moves, waits and takes, or
    // Black moves first and White takes.
    const uint8_t n = uint8_t((b.m_shPliesLeft & 1) | 2);
    bool kingTaken = false, figureTaken = false;
    for (int i = 0; i < list.m_byCount; ++i) {
        const uint8_t p = list.m_aSquares[i];
        if (b.m_aBoard[p] != BLACK_PAWN) continue;
        // The king is tried first and takes the pawn if he can; the figure is asked when he cannot
        // or is already used. Beyond distance 2 the king's search would fail anyway.
        if (!kingTaken && KingDistance(b.WhiteKingSquare(), p) <= 2 && CanWhitePieceCatchBlackPawn(b, p, b.WhiteKingSquare(), n)) {
            kingTaken = true;
        } else if (!figureTaken && figure < 64 && CanWhitePieceCatchBlackPawn(b, p, figure, n)) {
            figureTaken = true;
        } else {
            return false;
        }
    }
    return true;
}
