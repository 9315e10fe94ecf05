// White's answers to a black check and White's captures on a square, as the
// reply ordering asks them after a black reply: the white king's flights,
// whether White can answer a check at all, interpose on it or lose a figure
// skewered behind the king, whether White can take the piece that moved
// with check, and the first white capturer of a square that no pin holds.
// All of them leave the record as they found it.
#include <cstdlib>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/check_answers.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/free_to_capture.h"
#include "board/detail/rules.h"
#include "engine/predicates/safe_moves.h"
#include "engine/predicates/white_interposer.h"

using namespace core::detail;
namespace {

// Only the existence of an interposer matters here, so the squares found go into a scratch buffer
// and are dropped.
bool HasWhiteInterposer(const TChessboard& b, int file, int rank) {
    uint8_t found[2];
    return FindWhiteInterposer(b, int8_t(file), int8_t(rank), found) != 0;
}

}  // namespace

namespace {

constexpr int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

// A queen's code carries the bits of both line pieces, so it passes this test and the next one.
bool IsWhiteBishopOrQueen(uint8_t code) { return (code & 0x44) == 0x44 && (code & COLOUR_WHITE); }
bool IsWhiteRookOrQueen(uint8_t code) { return (code & 0x48) == 0x48 && (code & COLOUR_WHITE); }

// Walks from (f, r) by (df, dr): empty squares are passed, a white line
// piece of `fits` that is free gives its square (+128 when a pinned one was
// passed before it), a pinned one is passed, anything else ends the walk.
template <class Fits>
int WalkForFreeLinePiece(const TChessboard& b, int f, int r, int df, int dr, int t, bool passedPinned, Fits&& fits) {
    for (; OnBoard(f, r); f += df, r += dr) {
        const int s = SquareOf(f, r);
        const uint8_t code = b.m_aBoard[s];
        if (code == NO_PIECE) continue;
        if (!fits(code)) return -1;
        // The 128 keeps the square readable in the low bits: a free man on 20 behind a pinned one
        // comes back as 148.
        if (IsWhitePieceFreeToCapture(b, s, t)) return passedPinned ? s + 128 : s;
        passedPinned = true;
    }
    return -1;
}

int PieceValue(uint8_t code) { return PieceValueByKind[code & KIND_MASK]; }

// Slow but complete: every evasion is generated and then filtered for legality. The shorter rules
// of CanWhiteEscapeCheck fall back on it.
bool HasLegalWhiteCheckEvasion(TChessboard& b) {
    TMove moves[256];
    const uint8_t n = b.GenerateWhiteCheckEvasions(moves);
    return b.FilterLegalWhiteMoves(moves, n) > 0;
}

}  // namespace

// ---------------------------------------------------------------- flights

uint8_t CountWhiteKingFlights(TChessboard& b) {
    // The king is taken off during the count, so that a slider checking him also covers the square
    // straight behind him. Black men next to him count as flights if they are unguarded.
    const int kf = b.m_byWhiteKingFile, kr = b.m_byWhiteKingRank;
    return WithSquareEmptied(b, b.WhiteKingSquare(), [&] {
        uint8_t n = 0;
        for (const auto& d : kNeighbours) {
            const int f = kf + d[0], r = kr + d[1];
            if (!OnBoard(f, r) || (b.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE)) continue;
            if (!b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) ++n;
        }
        return n;
    });
}

// ---------------------------------------------------------------- taking on a square with check

bool CanWhiteTakeOnSquareWithCheck(TChessboard& b, uint8_t file, uint8_t rank) {
    const uint8_t t = SquareOf(file, rank);
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    // The king's own capture settles it at once, before the search for checking moves. His square
    // is emptied so that he does not hide the target from a slider.
    if (KingDistance(wk, t) <= 1 && !WithSquareEmptied(b, wk, [&] { return b.IsSquareAttackedByBlack(file, rank); }))
        return true;
    // A check from another square is not met by taking here; a double check, stored as 64, is
    // refused as well.
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != t) return false;

    TMove checks[64];
    const uint8_t nc = ListWhiteCheckingMovesToSquare(b, t, checks);
    uint8_t candidates[64];
    int n = 0;
    for (uint8_t i = 0; i < nc; ++i) {
        bool seen = false;
        // Several checking moves can start from one square, such as promotions to different
        // pieces. Each man is listed once because n later serves as the number of capturers.
        for (int j = 0; j < n; ++j) seen |= candidates[j] == checks[i].m_byFrom;
        if (!seen) candidates[n++] = checks[i].m_byFrom;
    }

    // En passant: a pawn on T's rank takes the pawn that has just
    // double-stepped there, landing behind it. Such a candidate either
    // decides at once or leaves the list.
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t x = candidates[i];
        if (b.m_aBoard[x] != WHITE_PAWN || RankOf(x) != rank || t + 8 > 63) {
            // The list is packed in place; kept does not run ahead of i, so no unread entry is
            // overwritten.
            candidates[kept++] = x;
            continue;
        }
        const uint8_t behind = uint8_t(t + 8);
        const TMove capture{x, behind, 0, 0};
        if (b.DoesWhiteMoveExposeKing(capture)) continue;
        // Must be asked while the pawn is still on its square, before the lift below opens the
        // line.
        const bool discovered = DoesWhiteMoveDiscoverCheck(b, capture);
        const bool decides = WithPieceLifted(b, x, [&] {
            uint8_t taker;
            // Both pawns leave their squares in an en passant capture, so the recapture is tested
            // with x lifted and t emptied. A discovered check skips this test.
            const bool unguarded = discovered || !WithSquareEmptied(b, t, [&] {
                return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(behind), RankOf(behind), &taker);
            });
            if (!unguarded) return false;
            // A king that is not adjacent cannot take the pawn. An adjacent one can unless White
            // covers the landing square, which is tested with the king's square empty too.
            if (KingDistance(bk, behind) != 1) return true;
            return WithSquareEmptied(b, bk, [&] {
                return WithSquareEmptied(b, t, [&] { return b.IsSquareAttackedByWhiteScan(FileOf(behind), RankOf(behind)); });
            });
        });
        if (decides) return true;
    }
    n = kept;
    if (n == 0) return false;

    const int bkf = FileOf(bk), bkr = RankOf(bk);
    // The mover is lifted because its departure may open a line for a black recapture. The king is
    // left out here and handled by the last test of the loop.
    auto recaptureFails = [&](uint8_t from) {
        return WithPieceLifted(b, from, [&] {
            uint8_t taker;
            return !b.FindBlackNonKingPieceCapturingOnSquare(file, rank, &taker);
        });
    };
    // The walks from F: towards the black king (something between?) and
    // away from it (the first piece X behind F).
    auto judgeLine = [&](uint8_t from, uint8_t mask, bool keepsLineShut) {
        const int df = SignOf(bkf - FileOf(from)), dr = SignOf(bkr - RankOf(from));
        // With a man between the mover and the black king no line opens when the mover leaves, so
        // only the recapture counts.
        if (!IsPathClear(b, from, bk)) return recaptureFails(from);
        const int x = FirstOccupied(b, FileOf(from), RankOf(from), -df, -dr);
        // A white line piece behind the mover gives a discovered check once the mover leaves the
        // line, and the recapture test is then skipped. A mover that stays on the line keeps it
        // shut.
        if (x >= 0 && (b.m_aBoard[x] & mask) == mask && (b.m_aBoard[x] & COLOUR_WHITE) && !keepsLineShut) return true;
        return recaptureFails(from);
    };
    for (int i = 0; i < n; ++i) {
        const uint8_t from = candidates[i];
        const int ff = FileOf(from), fr = RankOf(from);
        bool passes;
        // A pawn that changes file onto an empty square takes en passant, so two men leave their
        // squares and the single walk of judgeLine would not do.
        if (b.m_aBoard[from] == WHITE_PAWN && ff != file && b.m_aBoard[t] == NO_PIECE) {
            passes = DoesWhiteMoveDiscoverCheck(b, TMove{from, t, 0, 0}) || recaptureFails(from);
        } else if (ff == bkf || fr == bkr) {
            // From e2 to e5 against a king on e8 the file stays the same, so the mover still
            // blocks whatever stands behind it.
            const bool shut = (ff == bkf && file == bkf) || (fr == bkr && rank == bkr);
            passes = judgeLine(from, 0x48, shut);
        } else if (std::abs(ff - bkf) == std::abs(fr - bkr)) {
            // The target must lie on a diagonal of both the old square and the king. From c3 to d4
            // with the king on f6 the distances are 1 and 1, then 2 and 2, so the line stays shut.
            const bool onFromDiagonal = std::abs(int(file) - ff) == std::abs(int(rank) - fr);
            const bool onKingDiagonal = std::abs(int(file) - bkf) == std::abs(int(rank) - bkr);
            passes = judgeLine(from, 0x44, onFromDiagonal && onKingDiagonal);
        } else {
            passes = recaptureFails(from);
        }
        // A king next to the target could take back, so there a second capturer must stand ready.
        if (passes && (n > 1 || KingDistance(bk, t) != 1)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- answers to a check

bool CanWhiteEscapeCheck(TChessboard& board) {
    // The cheap questions come first and each may only answer yes: a king's flight, taking the
    // checker, interposing, en passant. The full list of evasions is left for the rest.
    if (board.m_chWhiteChecker < 0 || HasWhiteKingFlightSquare(board)) return true;
    // A double check cannot be met by one capture or one interposition, so the single-checker
    // rules below do not apply.
    if (board.m_chWhiteChecker == 64) return HasLegalWhiteCheckEvasion(board);
    const uint8_t c = uint8_t(board.m_chWhiteChecker);
    const int cf = FileOf(c), cr = RankOf(c);
    const int kf = board.m_byWhiteKingFile, kr = board.m_byWhiteKingRank;
    const bool kingOnEdge = IsEdge(kf, kr);

    uint8_t pairs[40];
    uint64_t count = 0;
    board.ListWhiteAttackersOfSquare(uint8_t(cf), uint8_t(cr), pairs, &count);
    // The list holds file and rank in turn, so attacker i is found at 2 * i and 2 * i + 1.
    for (uint64_t i = 0; i < count; ++i) {
        const int pf = pairs[2 * i], pr = pairs[2 * i + 1];
        // A man that shares no line with the king cannot be pinned, so it may take the checker.
        // King on (4, 0) and man on (2, 1) differ by 2 and 1.
        if (pf != kf && pr != kr && std::abs(pf - kf) != std::abs(pr - kr)) return true;
        // Nothing can stand beyond a man on the edge except along that edge. It can be pinned only
        // if the king shares the same edge line.
        if (pf == 0 || pf == 7 || pr == 0 || pr == 7) {
            const bool edgeFileShared = pf == kf && (pf == 0 || pf == 7);
            const bool edgeRankShared = pr == kr && (pr == 0 || pr == 7);
            if (!kingOnEdge || !(edgeFileShared || edgeRankShared)) return true;
        }
        // Equal products mean that king, attacker and checker lie on one line, so the capture does
        // not leave a pin line. King (4, 0), attacker (4, 2) and checker (4, 6) give 0 on both
        // sides.
        if ((pf - cf) * (pr - kr) == (pr - cr) * (pf - kf)) return true;
        if (!board.IsPinnedToWhiteKing(uint8_t(pf), uint8_t(pr))) return true;
    }
    if (AreSquaresAligned(c, board.WhiteKingSquare())) {
        const int df = SignOf(cf - kf), dr = SignOf(cr - kr);
        // Runs from the square next to the king up to the one before the checker. The alignment
        // test is what makes the loop end; without it the steps could miss the checker.
        for (int f = kf + df, r = kr + dr; f != cf || r != cr; f += df, r += dr)
            if (HasWhiteInterposer(board, f, r)) return true;
    }
    // A pawn that checks right after its double step can also be taken en passant: on 36 it must
    // have come from 52.
    if (cr == 4 && board.m_aBoard[c] == BLACK_PAWN && board.m_LastMove.m_byFrom == c + 16) {
        for (const int side : {-1, 1}) {
            const int pf = cf + side;
            if (!OnBoard(pf, 4) || board.m_aBoard[SquareOf(pf, 4)] != WHITE_PAWN) continue;
            const bool edgeFile = side < 0 ? pf == 0 : pf == 7;
            // The same shortcut as above: a pawn on no common line with the king is not pinned.
            if (pf != kf && kr != 4 && std::abs(pf - kf) != std::abs(4 - kr)) return true;
            if (edgeFile && (!kingOnEdge || kf != pf)) return true;
            if (kr == 4) return true;
            if (!board.IsPinnedToWhiteKing(uint8_t(pf), 4)) return true;
        }
    }
    // The rules above find every usual answer; a "no" ends a line of the
    // search, so it is confirmed by White's full list of legal evasions.
    return HasLegalWhiteCheckEvasion(board);
}

bool CanWhiteInterposeOnCheckLine(TChessboard& board) {
    // No check leaves nothing to block, and a double check cannot be blocked by one man.
    if (board.m_chWhiteChecker < 0 || board.m_chWhiteChecker == 64) return false;
    const uint8_t c = uint8_t(board.m_chWhiteChecker), k = board.WhiteKingSquare();
    // An adjacent checker leaves no square between, and an unaligned one, such as a knight, has no
    // line to block.
    if (KingDistance(c, k) <= 1 || !AreSquaresAligned(c, k)) return false;
    const int df = SignOf(FileOf(c) - FileOf(k)), dr = SignOf(RankOf(c) - RankOf(k));
    for (int f = FileOf(k) + df, r = RankOf(k) + dr; f != FileOf(c) || r != RankOf(c); f += df, r += dr)
        if (HasWhiteInterposer(board, f, r)) return true;
    return false;
}

uint8_t FindSkeweredWhitePiece(const TChessboard& board) {
    if (board.m_chWhiteChecker < 0) return NO_SQUARE;
    // In a double check the field names no square, so the piece that moved last stands for the
    // checker.
    const uint8_t c = board.m_chWhiteChecker == 64 ? board.m_LastMove.m_byTo : uint8_t(board.m_chWhiteChecker);
    const uint8_t checker = board.m_aBoard[c];
    // Only a line piece attacks through the king, so other checkers end the search.
    if ((checker & 0x0C) == 0) return NO_SQUARE;
    const int kf = board.m_byWhiteKingFile, kr = board.m_byWhiteKingRank;
    const int df = SignOf(kf - FileOf(c)), dr = SignOf(kr - RankOf(c));
    if (df == 0 && dr == 0) return NO_SQUARE;
    // Continues the line from the checker past the king; the first man met there is what Black
    // could take once the king steps aside.
    const int x = FirstOccupied(board, kf, kr, df, dr);
    if (x < 0) return NO_SQUARE;
    const uint8_t code = board.m_aBoard[x];
    if ((code & 0x5C) <= 0x40 || !(code & COLOUR_WHITE)) return NO_SQUARE;
    const int vx = PieceValue(code), vc = PieceValue(checker);
    auto unguarded = [&] { return !board.IsSquareAttackedByWhite(FileOf(x), RankOf(x)) ? uint8_t(x) : NO_SQUARE; };
    // A dearer piece is lost even if guarded, a cheaper one only if unguarded. Equal value depends
    // on whether it is White's last strong piece.
    if (vx > vc) return uint8_t(x);
    if (vx < vc) return unguarded();
    const uint8_t* pc = board.m_aPieceCounts;
    bool last = false;
    // Last means that no other piece of its rank or above is left: a rook counts only without
    // queens, a minor piece only without queens, rooks or a second minor.
    if (code == WHITE_QUEEN) last = pc[PC_WQ] == 1;
    else if (code == WHITE_ROOK) last = pc[PC_WQ] == 0 && pc[PC_WR] == 1;
    else last = pc[PC_WR] == 0 && pc[PC_WQ] == 0 && pc[PC_WB] + pc[PC_WN] == 1;
    return last ? uint8_t(x) : unguarded();
}

// ---------------------------------------------------------------- first unpinned capturer

bool FindUnpinnedWhitePieceCapturingOnSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out) {
    const int t = SquareOf(file, rank);
    // The mark of a man found behind a pinned one stays in the result, so callers must mask the
    // value before using it as a square.
    auto found = [&](int s) {
        *out = uint8_t(s);
        return true;
    };
    // The king is named by distance alone, with no test whether Black guards the square. Callers
    // that need a legal capture must check that themselves.
    if (KingDistance(board.WhiteKingSquare(), uint8_t(t)) <= 1) return found(board.WhiteKingSquare());
    const uint8_t* pc = board.m_aPieceCounts;
    if (pc[PC_WP] && rank >= 2) {
        for (const int side : {-1, 1}) {
            const int pf = file + side, pr = rank - 1;
            if (!OnBoard(pf, pr) || board.m_aBoard[SquareOf(pf, pr)] != WHITE_PAWN) continue;
            // The search ends at the first free man in the order king, pawns, knights, diagonals,
            // ranks and files, so the man found need not be the cheapest.
            if (IsWhitePieceFreeToCapture(board, SquareOf(pf, pr), t)) return found(SquareOf(pf, pr));
            if (pc[PC_WB] + pc[PC_WQ] == 0) continue;
            // Behind a pinned pawn: the line piece counts as an x-ray find.
            const int s = WalkForFreeLinePiece(board, pf + side, pr - 1, side, -1, t, true, IsWhiteBishopOrQueen);
            if (s >= 0) return found(s);
        }
    }
    if (pc[PC_WN]) {
        auto jumpFree = [&](int s) {
            const int adf = std::abs((s & 7) - int(file)), adr = std::abs((s >> 3) - int(rank));
            // The product is 2 only for steps of 1 and 2, which is the knight's jump. The board is
            // read as well, so a stale or foreign square is not accepted.
            return adf * adr == 2 && board.m_aBoard[s] == WHITE_KNIGHT && IsWhitePieceFreeToCapture(board, s, t);
        };
        if (board.m_bPieceSquaresTracked) {
            // The bound of 2 keeps the index inside the stored squares, and values of 64 or more
            // name no square on the board.
            for (int i = 0; i < pc[PC_WN] && i < 2; ++i)
                if (board.m_aWhiteKnightSquares[i] < 64 && jumpFree(board.m_aWhiteKnightSquares[i]))
                    return found(board.m_aWhiteKnightSquares[i]);
        } else {
            // Target squares share rows of jump offsets by class, so only jumps that stay on the
            // board need to be tried.
            const uint8_t cls = KnightJumpRowIndex[t];
            for (int i = 0; i < KnightJumpCounts[cls]; ++i)
                if (jumpFree(t + KnightJumpRows[cls][i])) return found(t + KnightJumpRows[cls][i]);
        }
    }
    auto walks = [&](const int (&dirs)[4][2], auto fits) {
        for (const auto& d : dirs) {
            // Starts one step away from the target, so the man standing on it does not block the
            // walk.
            const int s = WalkForFreeLinePiece(board, file + d[0], rank + d[1], d[0], d[1], t, false, fits);
            if (s >= 0) return s;
        }
        return -1;
    };
    static constexpr int kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr int kLines[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    // Queens count in both groups, so a board with a queen and no bishops or rooks still gets both
    // walks.
    if (pc[PC_WB] + pc[PC_WQ]) {
        const int s = walks(kDiagonals, IsWhiteBishopOrQueen);
        if (s >= 0) return found(s);
    }
    if (pc[PC_WR] + pc[PC_WQ]) {
        const int s = walks(kLines, IsWhiteRookOrQueen);
        if (s >= 0) return found(s);
    }
    return false;
}
