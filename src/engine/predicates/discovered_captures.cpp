// Captures a move makes possible: black pieces a white line piece wins
// through a square just vacated, black pieces near the king the white queen
// wins, an attack White can uncover on a square, a safe square on a white
// piece's rays, and whether White stops a black pawn on its way down.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/careful_mode.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/line_predicates.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/run_queries.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/single_piece_reach.h"

using namespace core::detail;

namespace {

// Answers questions about white captures without playing a move: geometry comes first (the first
// man on a ray, a clear path), then pin legality, then whether Black can take back. The take-back
// probes work on the board with the capturing piece off its square, because that piece may itself
// be blocking a black line. Two of the queries read the tracked piece squares when
// m_bPieceSquaresTracked is set and scan the board otherwise. The pawn query walks down the file
// and calls itself for diagonal captures. Take care with 255: the queen queries return it for "no
// square", the pawn query for a stop that is in doubt.
constexpr uint8_t kNoResult = 255;

// The white line piece on c, whose line through the vacated square leads to
// the black piece on t: may it take there and keep the piece?
bool WinsThroughVacatedSquare(TChessboard& b, int c, int t) {
    // The target may be any black man but a pawn. The caller has already checked the line and the
    // pin, so only the exchange is judged here.
    const uint8_t code = b.m_aBoard[c], target = b.m_aBoard[t];
    if (!(target & COLOUR_BLACK) || target == BLACK_PAWN) return false;
    // With this flag set only rooks count, so queens and bishops never reach the caller's lists.
    if ((b.m_nHeuristics & SH_SWEEPINGWHITEROOK) && code != WHITE_ROOK) return false;
    // Winning the dearer piece is enough even when it is defended, so no take-back is looked for.
    if (Value(target) > Value(code)) return true;
    uint8_t taker;
    // For an equal or cheaper target no black man may take back. The capturer is lifted so that a
    // black line running through c is seen too. The king is handled by distance alone: a target
    // beside him is refused even if he could not legally take.
    return WithPieceLifted(b, uint8_t(c), [&] {
               return !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(uint8_t(t)), RankOf(uint8_t(t)), &taker);
           }) &&
           !IsNextToBlackKing(b, t);
}

// The queen on q wins the black piece on t: sees it, may move there, and
// Black cannot take back once the queen has left q.
bool QueenWins(TChessboard& b, int q, int t) {
    if (!AreSquaresAligned(uint8_t(q), uint8_t(t)) || !IsPathClear(b, q, t)) return false;
    // A pinned queen may still take along the pin line, so the test needs the target square and
    // not just the pin.
    if (!IsMovePinLegal<Side::White>(b, q, t)) return false;
    return !CanBlackCaptureOnSquareWithSquareLifted(b, FileOf(uint8_t(t)), RankOf(uint8_t(t)), uint8_t(q));
}

// The black piece the queens on qs[0..n) win: White not in check, the first
// black man on a ray from the black king; in check, the checker, taken by a
// queen that also sees the black king.
uint8_t FindBlackPieceWonByQueens(TChessboard& b, const uint8_t* qs, int n) {
    if (n == 0) return kNoResult;
    const int k = b.BlackKingSquare();
    if (b.m_chWhiteChecker < 0) {
        // The order of directions decides the answer, not the value of the piece: files below the
        // king's come first, and within a file the lower rank. The first target that any queen
        // wins is returned.
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const int t = FirstOccupied(b, k & 7, k >> 3, df, dr);
                if (t < 0 || !(b.m_aBoard[t] & COLOUR_BLACK)) continue;
                for (int i = 0; i < n; ++i)
                    if (QueenWins(b, qs[i], t)) return uint8_t(t);
            }
        return kNoResult;
    }
    const int checker = b.m_chWhiteChecker;
    // A value of 64 or more names no board square, so there is no single checker to take.
    if (checker >= 64) return kNoResult;
    for (int i = 0; i < n; ++i) {
        const int q = qs[i];
        if (AreSquaresAligned(uint8_t(q), uint8_t(k)) && IsPathClear(b, q, k) && QueenWins(b, q, checker))
            return uint8_t(checker);
    }
    return kNoResult;
}

// The line piece on p sees s through exactly one man, a white one that can
// step off the line.
bool CanUncoverFrom(TChessboard& b, int p, int s) {
    // The colour of p is not tested, so callers must pass the square of a white piece.
    const uint8_t code = b.m_aBoard[p];
    if (p == s || !AreSquaresAligned(uint8_t(p), uint8_t(s))) return false;
    const int df = SignOf((s & 7) - (p & 7)), dr = SignOf((s >> 3) - (p >> 3));
    // The kind bits must fit the line: the bishop bit on a diagonal, the rook bit on a rank or
    // file, and a queen has both. The knight is excluded separately so that no bit in its kind
    // code can let it through.
    if (!(code & ((df && dr) ? KIND_BISHOP : KIND_ROOK)) || (code & KIND_MASK) == KIND_KNIGHT) return false;
    const int between = FirstOccupied(b, p & 7, p >> 3, df, dr);
    if (between < 0 || between == s || !IsPathClear(b, between, s)) return false;
    if (!(b.m_aBoard[between] & COLOUR_WHITE)) return false;
    return CanWhitePieceMoveOffLine(b, FileOf(uint8_t(between)), RankOf(uint8_t(between)), int8_t(df), int8_t(dr));
}

}  // namespace

// targets[i] and attackers[i] form a pair, and the return value is their number. Room for five is
// enough: a scan finds at most one pair on each of the four lines through s, and the tracked path
// tries at most a queen, two rooks and two bishops. An occupied s gives 0 and leaves both arrays
// untouched.
uint8_t ListWhiteCapturesThroughVacatedSquare(TChessboard& board, uint8_t s, uint8_t* targets, uint8_t* attackers) {
    const uint8_t* c = board.m_aPieceCounts;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] == 0 || board.m_aBoard[s]) return 0;
    const int sf = s & 7, sr = s >> 3;
    uint8_t n = 0;
    auto judge = [&](int cand, int t) {
        if (t >= 0 && WinsThroughVacatedSquare(board, cand, t)) {
            targets[n] = uint8_t(t);
            attackers[n] = uint8_t(cand);
            ++n;
        }
    };
    if (!board.m_bPieceSquaresTracked) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const int cand = FirstOccupied(board, sf, sr, df, dr);
                if (cand < 0) continue;
                const uint8_t mask = (df && dr) ? 0x44 : 0x48;
                // The mask holds the white bit and the line's kind bit together, so both must be
                // present: 0x48 accepts rook and queen, 0x44 bishop and queen.
                if ((board.m_aBoard[cand] & mask) != mask || !IsMovePinLegal<Side::White>(board, cand, s)) continue;
                judge(cand, FirstOccupied(board, sf, sr, -df, -dr));
            }
        return n;
    }
    // Tracked squares: the queen, the rooks on s's lines, the bishops on its
    // diagonals; the target is the first man from the candidate through s.
    uint8_t listed[5];
    int nListed = 0;
    auto candidate = [&](int cand, bool straight) {
        // The search in `listed` keeps a piece from being judged twice, as the queen is offered
        // once for straight lines and once for diagonals.
        if (cand > 63 || cand == s || std::find(listed, listed + nListed, cand) != listed + nListed) return;
        const int df = (cand & 7) - sf, dr = (cand >> 3) - sr;
        if (!IsOnSliderLine(df, dr, straight, !straight) || !IsMovePinLegal<Side::White>(board, cand, s)) return;
        listed[nListed++] = uint8_t(cand);
        // df and dr run from s to the candidate, so their negated signs lead from the candidate
        // towards s. A rook on a1 with s on d1 has df = -3 and looks in direction +1.
        judge(cand, FirstOccupied(board, cand & 7, cand >> 3, -SignOf(df), -SignOf(dr)));
    };
    if (c[PC_WQ]) {
        candidate(board.m_byWhiteQueenSquare, true);
        candidate(board.m_byWhiteQueenSquare, false);
    }
    // Only two squares are read per kind, so a third rook or bishop is not considered on this
    // path.
    for (int i = 0; i < std::min<int>(c[PC_WR], 2); ++i) candidate(board.m_aWhiteRookSquares[i], true);
    for (int i = 0; i < std::min<int>(c[PC_WB], 2); ++i) candidate(board.m_aWhiteBishopSquares[i], false);
    return n;
}

// Looks at the one tracked queen only; further queens need the board scan of
// FindBlackPieceWonByWhiteQueen.
uint8_t FindBlackPieceWonByTrackedWhiteQueen(TChessboard& board) {
    if (board.m_aPieceCounts[PC_WQ] == 0 || board.m_byWhiteQueenSquare > 63) return kNoResult;
    return FindBlackPieceWonByQueens(board, &board.m_byWhiteQueenSquare, 1);
}

uint8_t FindBlackPieceWonByWhiteQueen(TChessboard& board) {
    uint8_t queens[16];
    int n = 0;
    // The bound on n protects the 16-entry buffer.
    for (int s = 0; s < 64 && n < 16; ++s)
        if (board.m_aBoard[s] == WHITE_QUEEN) queens[n++] = uint8_t(s);
    return FindBlackPieceWonByQueens(board, queens, n);
}

bool CanWhiteDiscoverAttackOnSquare(TChessboard& board, uint8_t square) {
    if (!board.m_bPieceSquaresTracked) {
        for (int p = 0; p < 64; ++p)
            if ((board.m_aBoard[p] & COLOUR_WHITE) && CanUncoverFrom(board, p, square)) return true;
        return false;
    }
    const uint8_t* c = board.m_aPieceCounts;
    for (int i = 0; i < std::min<int>(c[PC_WB], 2); ++i)
        if (board.m_aWhiteBishopSquares[i] < 64 && CanUncoverFrom(board, board.m_aWhiteBishopSquares[i], square)) return true;
    for (int i = 0; i < std::min<int>(c[PC_WR], 2); ++i)
        if (board.m_aWhiteRookSquares[i] < 64 && CanUncoverFrom(board, board.m_aWhiteRookSquares[i], square)) return true;
    return c[PC_WQ] && board.m_byWhiteQueenSquare < 64 && CanUncoverFrom(board, board.m_byWhiteQueenSquare, square);
}

// All eight rays are walked whatever piece stands on `square`; its kind is not read.
bool HasWhitePieceSafeSquareOnRays(TChessboard& board, uint8_t square) {
    const int p = square, pf = p & 7, pr = p >> 3;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || !OnBoard(pf + df, pr + dr)) continue;
            // One step stands for the whole ray, since a pin allows either all of a line or none
            // of it.
            if (!IsMovePinLegal<Side::White>(board, p, SquareOf(pf + df, pr + dr))) continue;
            for (int f = pf + df, r = pr + dr; OnBoard(f, r); f += df, r += dr) {
                const uint8_t code = board.m_aBoard[SquareOf(f, r)];
                // Reaching the black queen counts at once, with no look at her defenders.
                if (code == BLACK_QUEEN) return true;
                if (code & COLOUR_WHITE) break;
                const bool safe = WithSquareEmptied(board, square, [&] {
                    uint8_t taker, attackers[32];
                    if (board.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &taker)) return false;
                    // Beside the black king, the white attacker list must hold at least two
                    // entries while the piece is off its square.
                    return KingDistance(SquareOf(f, r), board.BlackKingSquare()) > 1 ||
                           board.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), attackers) > 1;
                });
                if (safe) return true;
                // A black man may be taken, so his square is tested first, but the ray ends there.
                if (code) break;
            }
        }
    return false;
}

// Returns 0 when White stops the pawn, 1 when no stop is found, and 255 when the stop is doubtful.
// A doubtful capture on the pawn's own square only sets `result`; the walk below can still find a
// sure stop and return 0.
uint8_t EvaluateWhiteCaptureOnSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    const int a = file, b = rank;
    uint8_t result = 1;
    if (!board.IsWhiteToMove()) {
        // Black to move: the pawn takes a white piece diagonally below and
        // White cannot take back there.
        for (const int side : {-1, 1}) {
            const int f = a + side;
            if (f < 0 || f > 7 || b == 0 || !(board.m_aBoard[SquareOf(f, b - 1)] & COLOUR_WHITE)) continue;
            // The nested call sees the unchanged board, with the pawn still on its old square. Its
            // rank drops by one each time, so a pawn on rank index 3 asks about 2, then 1, where
            // the capture promotes and the recursion ends. A nested 255 counts as getting through.
            if ((b == 1 || EvaluateWhiteCaptureOnSquareNested(board, uint8_t(f), uint8_t(b - 1)) != 0) &&
                !WithSquareEmptied(board, SquareOf(a, b),
                                   [&] { return board.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(b - 1)); }))
                return 1;
        }
    } else {
        // The white king is lifted so that he does not hide a black line running through his own
        // square.
        if (IsNextToWhiteKing(board, SquareOf(a, b)) &&
            !WithSquareEmptied(board, board.WhiteKingSquare(), [&] { return board.IsSquareAttackedByBlack(file, rank); }))
            return 0;
        if (IsSquareCapturableByWhitePawn(board, int8_t(a), int8_t(b))) return 0;
        uint8_t reacher;
        if (FindWhiteNonKingPieceReachingSquare(board, file, rank, &reacher) && reacher < 64) {
            const uint8_t* c = board.m_aPieceCounts;
            // The capture settles it unless White's only figure would have to take a black pawn;
            // then losing or misplacing that figure matters and the checks below decide.
            if (board.m_aBoard[SquareOf(a, b)] != BLACK_PAWN || c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 1) return 0;
            bool pawnRetakes = false;
            // A retaking pawn would stand one rank higher, and none can stand on rank index 7,
            // hence the limit of 6.
            if (b < 6 && board.m_aPieceCounts[PC_BP])
                for (const int side : {-1, 1})
                    if (OnBoard(a + side, b + 1) && board.m_aBoard[SquareOf(a + side, b + 1)] == BLACK_PAWN &&
                        IsMovePinLegal<Side::Black>(board, SquareOf(a + side, b + 1), SquareOf(a, b)))
                        pawnRetakes = true;
            if (pawnRetakes) result = 255;
            else if (!IsNextToBlackKing(board, SquareOf(a, b)) &&
                     DoesWhiteMoveKeepPromotionSquaresGuarded(board, reacher, SquareOf(a, b)))
                return 0;
            else result = 255;
        }
    }
    const bool careful = IsCarefulPromotionMode(board);
    for (int i = b - 1; i >= 0; --i) {
        const int q = SquareOf(a, i);
        const uint8_t code = board.m_aBoard[q];
        if (code & COLOUR_WHITE) {
            // A white man in the way stops the pawn, except in careful mode when the pawn is one
            // step from promotion and the man stands on the promotion square.
            if (i != 0 || b != 1 || !careful) return 0;
            const uint8_t af = uint8_t(a);
            const bool whiteGuards0 = board.IsSquareAttackedByWhite(af, 0);
            if ((!IsNextToBlackKing(board, q) || whiteGuards0) && !board.IsSquareAttackedByBlackExceptKing(af, 0)) return 0;
            // q + 8 is the pawn's own square here: White attacks it and no black man, king
            // included, covers it.
            if (!IsNextToBlackKing(board, q + 8) && !board.IsSquareAttackedByBlackExceptKing(af, 1) &&
                board.IsSquareAttackedByWhite(af, 1))
                return 0;
            if (whiteGuards0) return 0;
            TMove guards[256];
            const uint8_t n = GenerateWhiteMovesToGuardSquare(board, af, 0, guards);
            // A move by the blocker itself does not count, as it would give up the square it is
            // blocking.
            for (uint8_t j = 0; j < n; ++j)
                if (guards[j].m_byFrom != q) return 0;
            return 255;
        }
        if (code == BLACK_PAWN) return 0;
        const uint8_t qf = uint8_t(a), qr = uint8_t(i);
        uint8_t takers[24];
        uint8_t nt;
        if (careful) {
            nt = board.ListWhitePiecesCapturingOnSquare(qf, qr, takers);
        } else {
            nt = board.FindWhiteNonKingPieceCapturingOnSquare(qf, qr, takers) ? 1 : 0;
        }
        if (nt > 0) {
            if (!careful) return 0;
            // The mask strips flag bits from the entry and leaves the square. A pawn among the
            // takers settles it, even if Black guards the square.
            for (uint8_t j = 0; j < nt; ++j)
                if (board.m_aBoard[takers[j] & 63] == WHITE_PAWN) return 0;
            if (!board.IsSquareAttackedByBlackExceptKing(qf, qr)) {
                // Only the black king could take back here. A single taker beside him, with the
                // white king more than one step away, leaves the stop in doubt; a second taker or
                // the white king's support makes it sure.
                if (KingDistance(uint8_t(q), board.BlackKingSquare()) > 1 || nt > 1 ||
                    KingDistance(uint8_t(q), board.WhiteKingSquare()) <= 1)
                    return 0;
                result = 255;
            }
        }
        if (IsNextToWhiteKing(board, q) && !board.IsSquareAttackedByBlack(qf, qr)) return 0;
    }
    return result;
}

uint8_t EvaluateWhiteCaptureOnSquareNested(TChessboard& board, uint8_t file, uint8_t rank) {
    return EvaluateWhiteCaptureOnSquare(board, file, rank);
}
