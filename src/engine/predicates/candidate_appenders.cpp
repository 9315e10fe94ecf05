// Appenders that widen a short list of white candidates: queen promotions
// from the seventh rank, escapes of the rear piece of a battery aimed at the
// black king, check evasions that check or keep a promotion threat, and
// pawn steps from the sixth rank that threaten a promotion with check.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/candidate_appenders.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// Capacity for the takers buffer. ListBlackNonKingPiecesCapturingOnSquare gets only the pointer
// and no limit, so the room has to be there beforehand.
constexpr int kListRoom = 40;

// Looks only at the first count entries. A caller that passes its incoming count compares with the
// list it was given, not with its own additions, which is enough where its loops yield each
// from/to pair once.
bool ListHolds(const TMove* moves, int count, const TMove& m) {
    for (int i = 0; i < count; ++i)
        if (TMove::IsSameMove(moves[i], m)) return true;
    return false;
}

bool IsBlackNonKing(uint8_t code) { return (code & COLOUR_BLACK) && code != BLACK_KING; }

// Black can go for the white man on (or arriving on) s: the black king next
// to it where White does not cover it, or another black man taking there;
// with Black in check from elsewhere only the king, the square taken as
// covered through the king. Destinations are safe when this is false.
bool IsAttackableByBlack(TChessboard& b, int s) {
    const uint8_t sf = FileOf(s), sr = RankOf(s);
    const int c = b.m_chBlackChecker;
    // Without a check, or when the man on s is the checker itself, every black man may take on s,
    // so king and pieces are both tested.
    if (c < 0 || c == s) {
        if (IsNextToBlackKing(b, s) && !b.IsSquareAttackedByWhite(sf, sr)) return true;
        uint8_t out;
        return b.FindBlackNonKingPieceCapturingOnSquare(sf, sr, &out);
    }
    // The king is taken off its square so that a white line runs on through it. With a rook on e1
    // and the king on e4, e5 looks uncovered until e4 is emptied.
    return IsNextToBlackKing(b, s) &&
           !WithSquareEmptied(b, b.BlackKingSquare(), [&] { return b.IsSquareAttackedByWhiteScan(sf, sr); });
}

// White's line pieces in the order rooks, bishops, queens.
int CollectWhiteLinePieces(const TChessboard& b, uint8_t* out) {
    // The tracked squares give at most five entries. The board scan stops at 32, which stays
    // within the caller's buffer of 40.
    int n = 0;
    if (b.m_bPieceSquaresTracked) {
        for (int i = 0; i < std::min<int>(b.m_aPieceCounts[PC_WR], 2); ++i) out[n++] = b.m_aWhiteRookSquares[i];
        for (int i = 0; i < std::min<int>(b.m_aPieceCounts[PC_WB], 2); ++i) out[n++] = b.m_aWhiteBishopSquares[i];
        if (b.m_aPieceCounts[PC_WQ]) out[n++] = b.m_byWhiteQueenSquare;
        return n;
    }
    for (const uint8_t code : {WHITE_ROOK, WHITE_BISHOP, WHITE_QUEEN})
        for (int s = 0; s < 64 && n < 32; ++s)
            if (b.m_aBoard[s] == code) out[n++] = uint8_t(s);
    return n;
}

}  // namespace

// Counts pseudo-moves along the eight rays; pins and checks play no part. A queen on h8 with black
// men on g8 and g7, h7 empty and a white man on h6 has two moves, so the result is true.
bool HasBlackQueenAtMostTwoMoves(const TChessboard& board, uint8_t square) {
    if (board.m_aBoard[square] != BLACK_QUEEN) return false;
    int moves = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = FileOf(square) + df, r = RankOf(square) + dr; OnBoard(f, r); f += df, r += dr) {
                const uint8_t x = board.m_aBoard[SquareOf(f, r)];
                if (!x) {
                    ++moves;
                    continue;
                }
                // Any man ends the ray, but only a white one can be taken and so adds a move.
                if (x & COLOUR_WHITE) ++moves;
                break;
            }
        }
    return moves <= 2;
}

uint8_t AppendWhitePawnMovesFromSeventhRank(const TChessboard& b, uint8_t count, TMove* moves) {
    // One pawn move cannot answer several checkers, so the list is returned as it came.
    if (b.m_chWhiteChecker == SEVERAL_SQUARES) return count;
    const int checker = b.m_chWhiteChecker, wk = b.WhiteKingSquare();
    unsigned n = count;
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7;
        int targets[3], nt = 0;
        if (!b.m_aBoard[s + 8]) targets[nt++] = s + 8;
        // The file tests stop captures from wrapping round the board edge: from a7 (48), adding 7
        // gives 55, which is h7. From e7 (52) the targets are 60, 59 and 61.
        if (f != 0 && (b.m_aBoard[s + 7] & COLOUR_BLACK)) targets[nt++] = s + 7;
        if (f != 7 && (b.m_aBoard[s + 9] & COLOUR_BLACK)) targets[nt++] = s + 9;
        for (int i = 0; i < nt; ++i) {
            const int t = targets[i];
            if (!IsMovePinLegal<Side::White>(b, s, t)) continue;
            if (checker >= 0) {
                const bool capturesChecker = t == checker;
                const int lo = std::min(checker & 7, wk & 7), hi = std::max(checker & 7, wk & 7);
                // All targets lie on the eighth rank, so a promotion can only interpose when king
                // and checker both stand there. With the king on c8 (file 2) and the checker on h8
                // (file 7), files 3 to 6 block.
                const bool blocks = (checker >> 3) == 7 && (wk >> 3) == 7 && (t & 7) > lo && (t & 7) < hi;
                if (!capturesChecker && !blocks) continue;
            }
            uint8_t takers[kListRoom];
            const uint8_t nb = b.ListBlackNonKingPiecesCapturingOnSquare(FileOf(t), RankOf(t), takers);
            bool dropped = false;
            // The promotion is left out as soon as one of the takers is a black queen with two
            // moves or fewer. The mask keeps the low six bits of an entry, which are its square.
            for (int j = 0; j < nb && !dropped; ++j) dropped = HasBlackQueenAtMostTwoMoves(b, takers[j] & 63);
            if (dropped) continue;
            const TMove m{uint8_t(s), uint8_t(t), KIND_QUEEN, 0};
            if (!ListHolds(moves, int(n), m)) moves[n++] = m;
        }
    }
    return uint8_t(n);
}

// Works only for a line piece with exactly one man, a white one, between it and the black king,
// and only when Black can go for that piece. The squares added lie on the same line behind the
// front man, so the battery stays aimed at the king. Nothing is added while White is in check.
uint8_t AppendWhiteBatteryRearPieceEscapes(TChessboard& board, uint8_t count, TMove* moves) {
    if (board.m_chWhiteChecker >= 0) return count;
    uint8_t pieces[40];
    const int np = CollectWhiteLinePieces(board, pieces);
    const int k = board.BlackKingSquare(), kf = k & 7, kr = k >> 3;
    unsigned n = count;
    for (int i = 0; i < np; ++i) {
        const int m = pieces[i];
        // A value above 63 names no board square and must not be used as an index.
        if (m > 63) continue;
        const uint8_t code = board.m_aBoard[m];
        const int mf = m & 7, mr = m >> 3;
        const bool straight = mf == kf || mr == kr;
        const bool diagonal = std::abs(mf - kf) == std::abs(mr - kr);
        if (!((straight && (code & KIND_ROOK)) || (diagonal && (code & KIND_BISHOP))) || m == k) continue;
        // The alignment test above guarantees that repeated steps land on k exactly, which ends
        // the walk below. A rook on e1 (4) facing a king on e8 (60) steps by 8, a bishop on a1
        // facing h8 by 9.
        const int df = SignOf(kf - mf), dr = SignOf(kr - mr), step = 8 * dr + df;
        int front = -1, occupied = 0;
        for (int s = m + step; s != k; s += step)
            if (board.m_aBoard[s]) {
                ++occupied;
                front = s;
            }
        // front holds the last man met, so it is the sole blocker only when the count is one; with
        // none it is still -1, and the count test keeps it from being used as an index.
        if (occupied != 1 || !(board.m_aBoard[front] & COLOUR_WHITE)) continue;
        if (!IsAttackableByBlack(board, m)) continue;
        // From the front piece away from the king: the empty squares up to
        // m, over m, and on beyond it to the first other man or the edge.
        for (int qf = (front & 7) - df, qr = (front >> 3) - dr; OnBoard(qf, qr); qf -= df, qr -= dr) {
            const int q = SquareOf(qf, qr);
            // The piece's own square is occupied, so it has to be passed over before the occupancy
            // test, or the walk would end there. With a rook on e2 and the front man on e4, e3 and
            // then e1 are tried.
            if (q == m) continue;
            if (board.m_aBoard[q]) break;
            if (IsAttackableByBlack(board, q)) continue;
            const TMove mv{uint8_t(m), uint8_t(q), 0, 0};
            if (!ListHolds(moves, count, mv)) moves[n++] = mv;
        }
    }
    return uint8_t(n);
}

// Keeps an evasion not yet listed if it gives check, or if White would threaten a safe checking
// promotion were Black to pass. Evasions for which no child position comes back are skipped.
uint8_t AppendWhiteEvasionsWithCheckOrPromotionThreat(TChessboard& b, uint8_t count, TMove* moves) {
    TMove evasions[kMoveRoom];
    const uint8_t ne = b.GenerateWhiteCheckEvasions(evasions);
    unsigned n = count;
    for (int i = 0; i < ne; ++i) {
        if (ListHolds(moves, count, evasions[i])) continue;
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, evasions[i], result);
        if (!child) continue;
        if (child->m_chBlackChecker >= 0) {
            moves[n++] = evasions[i];
            continue;
        }
        // The pass gives White the move again, so the promotion can be tested as a threat.
        // Evasions that check have already left the loop, so Black does not pass while in check.
        TChessboard* passed = PlayOnChild<Side::Black>(*child, BlackPassMoveOf(*child), result);
        if (!passed) continue;
        bool threat = false;
        for (int s = 48; s < 56 && !threat; ++s) {
            if (passed->m_aBoard[s] != WHITE_PAWN) continue;
            const int f = s & 7;
            auto tryTarget = [&](int t) {
                return !threat &&
                       CanWhitePawnPromoteWithSafeCheck(*passed, uint8_t(f), 6, FileOf(t), RankOf(t));
            };
            // CanWhitePawnPromoteWithSafeCheck does not ask whether the pawn can reach the target,
            // so an empty square ahead or a black man to capture is established here first.
            if (!passed->m_aBoard[s + 8] && tryTarget(s + 8)) threat = true;
            if (f != 0 && (passed->m_aBoard[s + 7] & COLOUR_BLACK) && tryTarget(s + 7)) threat = true;
            if (f != 7 && (passed->m_aBoard[s + 9] & COLOUR_BLACK) && tryTarget(s + 9)) threat = true;
        }
        if (threat) moves[n++] = evasions[i];
    }
    return uint8_t(n);
}

// The caller must make sure that the pawn can reach the target. When White is in check, only a
// promotion that captures the checker passes.
bool CanWhitePawnPromoteWithSafeCheck(TChessboard& board, uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr) {
    const int p = SquareOf(pf, pr), t = SquareOf(tf, tr), k = board.BlackKingSquare();
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != t) return false;
    if (!IsMovePinLegal<Side::White>(board, p, t)) return false;
    if (!AreSquaresAligned(uint8_t(t), uint8_t(k))) return false;
    const uint8_t pawn = board.m_aBoard[p];
    // The pawn would otherwise block the new piece's line: promoting from e7 on e8 checks a king
    // on e4 only once e7 is empty. The pawn is put back before the return.
    board.m_aBoard[p] = 0;
    uint8_t out;
    const bool result = IsPathClear(board, t, k) && !board.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &out) &&
                        (!IsNextToBlackKing(board, t) || board.IsSquareAttackedByWhite(tf, tr));
    board.m_aBoard[p] = pawn;
    return result;
}

// Each step must be legal, safe on arrival and followed by a promotion that checks and cannot
// simply be taken. Under check, only captures of the checker are tried.
uint8_t AppendWhitePawnMovesFromSixthRank(TChessboard& b, uint8_t count, TMove* moves) {
    const int checker = b.m_chWhiteChecker;
    const int k = b.BlackKingSquare();
    unsigned n = count;
    for (int i = 40; i < 48; ++i) {
        if (b.m_aBoard[i] != WHITE_PAWN) continue;
        const int f = i & 7;
        int targets[3], nt = 0;
        if (!b.m_aBoard[i + 8] && checker < 0) targets[nt++] = i + 8;
        for (const int t : {i + 7, i + 9}) {
            if ((t == i + 7 && f == 0) || (t == i + 9 && f == 7)) continue;
            if (!(b.m_aBoard[t] & COLOUR_BLACK)) continue;
            if (checker >= 0 && checker != t) continue;
            targets[nt++] = t;
        }
        for (int c = 0; c < nt; ++c) {
            const int t = targets[c];
            const bool capture = b.m_aBoard[t] != 0;
            if (!IsMovePinLegal<Side::White>(b, i, t)) continue;
            uint8_t out;
            // Safe on arrival.
            if (WithSquareEmptied(b, uint8_t(i), [&] {
                    return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &out);
                }))
                continue;
            // Next to the black king the pawn needs cover from another white man. It is lifted
            // first because a pawn on e6 capturing on d7 would otherwise count as guarding d7
            // itself.
            if (IsNextToBlackKing(b, t) &&
                !WithPieceLifted(b, uint8_t(i), [&] { return b.FindWhitePieceAttackingSquare(FileOf(t), RankOf(t), &out); }))
                continue;
            // The threat: a promotion from t that checks and holds.
            const int g = t & 7;
            int promotions[3], np = 0;
            if (!b.m_aBoard[t + 8]) promotions[np++] = t + 8;
            if (g != 0 && IsBlackNonKing(b.m_aBoard[t + 7])) promotions[np++] = t + 7;
            if (g != 7 && IsBlackNonKing(b.m_aBoard[t + 9])) promotions[np++] = t + 9;
            bool threat = false;
            for (int j = 0; j < np && !threat; ++j) {
                const int p = promotions[j];
                const int pf = p & 7, kf = k & 7, kr = k >> 3;
                // The promotion square is on rank index 7, so it shares a line with the king on
                // the same rank, file or diagonal. For e8 and a king on g6 both distances are 2.
                const bool shares = kr == 7 || kf == pf || std::abs(kf - pf) == std::abs(kr - 7);
                if (!shares || p == k) continue;
                const uint8_t savedI = b.m_aBoard[i], savedT = b.m_aBoard[t];
                // By the time it promotes, the pawn has left both squares, and a man captured on t
                // is gone. With the king on e5, both e6 and e7 would block the line from e8. Both
                // are restored before the result is tested.
                b.m_aBoard[i] = 0;
                b.m_aBoard[t] = 0;
                const bool clear = IsPathClear(b, p, k) &&
                                   !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(p), RankOf(p), &out);
                b.m_aBoard[i] = savedI;
                b.m_aBoard[t] = savedT;
                if (!clear) continue;
                if (IsNextToBlackKing(b, p)) {
                    TLiftedPiece pawn(b, uint8_t(i));
                    bool guarded;
                    // After a capture the black man on t must be off the board as well, since it
                    // could hide a white guard; after a plain step t is already empty. The inner
                    // object ends first, so the lifts are undone in reverse order.
                    if (capture) {
                        TLiftedPiece taken(b, uint8_t(t));
                        guarded = b.FindWhitePieceAttackingSquare(FileOf(p), RankOf(p), &out);
                    } else {
                        guarded = b.FindWhitePieceAttackingSquare(FileOf(p), RankOf(p), &out);
                    }
                    if (!guarded) continue;
                }
                threat = true;
            }
            // One good promotion is enough, and the step is entered once however many there are.
            if (!threat) continue;
            const TMove m{uint8_t(i), uint8_t(t), 0, 0};
            if (!ListHolds(moves, count, m)) moves[n++] = m;
        }
    }
    return uint8_t(n);
}
