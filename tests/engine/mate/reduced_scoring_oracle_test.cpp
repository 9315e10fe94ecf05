// The reduced ordering's scores against an independent reading of the
// reduced scoring's steps, on seeded random positions. The oracle reads
// these steps again: the check rules, the line pin
// of a strong Black, the promotion square, the surrounded king without
// figure losses, the sweeping rook, the capture values with the captured
// white pawn and the heavy captures, the step beside the own king, the
// promotions, the pawn, king, knight, bishop, rook and queen moves, the
// attacks on a lone white queen, the pawn race, the node's promoting pawn,
// the edge rule and the second pass's rules. Positions
// where the ordering makes its second sweep are left out (their checks
// score by the second-sweep rule alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/predicates/black_defence.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/fen_text.h"
#include "board/perft.h"
#include "board/detail/rules.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/last_move_lines.h"
#include "engine/predicates/line_mobility.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/promotion_races.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_checks.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// Recomputes one black reply's ordering score from the node before it (N), the position after it
// (R) and the node's analysis (a). Score() adds the steps' rises and falls into M and m, and the
// test compares 4 * M + m with the score the ordering stored. R must already hold the played move.
// N and R have to be two separate boards, since many steps subtract a reading of one from the same
// reading of the other.
struct Oracle {
    TChessboard& N;  // Black to move
    TChessboard& R;  // the reply played
    const TReplyAnalysis& a;
    TMove move;
    // M counts four times as much as m: M = -3 with m = -1 comes to -13. Both start at 0 and
    // Score() only adds to them, so an Oracle serves for a single call.
    int M = 0, m = 0;

    // Indexed by the kind bits. The queen carries both the bishop and the rook bit (4 + 8 = 12)
    // and ranks 4, above the rook's 3; the pawn ranks 1 and the minor pieces 2.
    int Rank(uint8_t code) const {
        static constexpr int kOrder[32] = {0, 5, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2};
        const int v = kOrder[code & KIND_MASK];
        const uint8_t* pc = N.m_aPieceCounts;
        // With no queen or rook of either colour in N, a minor piece ranks 3 like a rook. The
        // counts come from N, so a capture that removes the last heavy piece is still valued by
        // the position before it.
        return v == 2 && pc[PC_WQ] + pc[PC_BQ] + pc[PC_WR] + pc[PC_BR] == 0 ? 3 : v;
    }
    int WhiteFigures(const TChessboard& b) const {
        const uint8_t* pc = b.m_aPieceCounts;
        return pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN];
    }
    int Material(const TChessboard& b, bool white) const {
        const uint8_t* pc = b.m_aPieceCounts;
        return white ? 3 * (pc[PC_WN] + pc[PC_WB]) + 9 * pc[PC_WQ] + 5 * pc[PC_WR] + pc[PC_WP]
                     : 3 * (pc[PC_BN] + pc[PC_BB]) + 9 * pc[PC_BQ] + 5 * pc[PC_BR] + pc[PC_BP];
    }
    // Pieces strictly between two squares on a line, and the first of them.
    int Between(const TChessboard& b, int from, int to, int* first) const {
        // The two squares must share a rank, file or diagonal; otherwise the walk in single steps
        // would miss the target and leave the board. Equal squares give a zero step and the loop
        // does not run.
        const int df = SignOf((to & 7) - (from & 7)), dr = SignOf((to >> 3) - (from >> 3));
        int n = 0;
        *first = -1;
        for (int q = from + 8 * dr + df; q != to; q += 8 * dr + df)
            if (b.m_aBoard[q] && n++ == 0) *first = q;
        // Both end squares are left out of the count. When it is 0, *first stays -1 and must not
        // be used as a square.
        return n;
    }
    uint8_t FlightsLifted(TChessboard& b) const {
        // The king is taken off his square for the count, so that he does not shield the squares
        // behind him from a line piece giving check.
        return WithSquareEmptied(b, b.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(b); });
    }

    // Empty squares along the lines, and the first white man met.
    static int Reach(const TChessboard& b, int s, bool diagonal) {
        static constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        static constexpr int kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        // One call covers either the straight or the diagonal lines, so a queen's reach is the sum
        // of two calls.
        int n = 0;
        for (const auto& d : diagonal ? kDiagonal : kStraight)
            for (int f = (s & 7) + d[0], r = (s >> 3) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
                const uint8_t c = b.m_aBoard[r * 8 + f];
                if (c == NO_PIECE) {
                    ++n;
                    continue;
                }
                // A white man ends the line but counts as a reachable square, while a black man
                // ends it without counting. A rook on a1 with a black pawn on a2 and a white man
                // on c1 reaches 2 squares: b1 and c1.
                n += (c & COLOUR_WHITE) != 0;
                break;
            }
        return n;
    }
    // A white bishop or knight that White does not guard, first on a rank or
    // file from s.
    static bool LooseWhiteMinorOnLines(const TChessboard& b, int s) {
        static constexpr int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : kStraight)
            for (int f = (s & 7) + d[0], r = (s >> 3) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
                const uint8_t c = b.m_aBoard[r * 8 + f];
                if (c == NO_PIECE) continue;
                // Whatever the first man on the line is, the walk ends there, so a loose knight
                // behind a pawn is not found.
                if ((c == WHITE_BISHOP || c == WHITE_KNIGHT) && !b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r)))
                    return true;
                break;
            }
        return false;
    }
    static bool Collinear(int x, int y, int z) {
        // The cross product is zero for three squares on any straight line, not just a queen's
        // line: a1, b3 and c5 pass. Callers that need a chess line therefore test onLine as well.
        return ((x >> 3) - (y >> 3)) * ((x & 7) - (z & 7)) == ((x >> 3) - (z >> 3)) * ((x & 7) - (y & 7));
    }

    // The steps are independent additions, so one reply can collect from several of them: a
    // capture that also gives check scores in steps 1 and 8. Readings of N give the state before
    // the reply, readings of R the state after it.
    void Score() {
        const int f = move.m_byFrom, t = move.m_byTo;
        const uint8_t P = N.m_aBoard[f];
        // An en passant capture lands on an empty square, so X is 0 and the capture steps pass it
        // by.
        const uint8_t X = move.IsPass() ? 0 : uint8_t(N.m_aBoard[t] & KIND_MASK);
        const uint32_t mask = N.m_nHeuristics;
        const bool check = R.m_chWhiteChecker >= 0;
        const uint8_t W = R.WhiteKingSquare(), K = R.BlackKingSquare();
        const uint8_t kind = move.PromotionKind();

        // 1. A check. (Where the two readings name the predicates apart,
        // "the moved piece can be won" and "White takes on t with check",
        // the oracle asks the ordering's.)
        if (check) {
            if (kind == KIND_KNIGHT) {
                m -= 2;
            } else if (N.m_shSearchFlags & 0x2) {
                M -= 3;
                // A queen's check under this flag comes to -13, another piece's to -12.
                if (P == BLACK_QUEEN) m -= 1;
            } else if (N.m_shPliesLeft >= 20 && CanSideToMoveWinLastMovedPiece(R)) {
                // Deep in the search, a check whose piece can be won is worth less the dearer the
                // piece: a pawn's gives 1 - 5 = -4, a queen's 4 - 5 = -1, and each loses one more
                // point if White can take with check.
                const bool takes = HasWhiteCheckingCaptureOnSquare(R, uint8_t(t));
                if (N.m_chBlackChecker >= 0 && Material(N, false) > Material(N, true) && takes) m += 1;
                else m += Rank(P) - 5 + (takes ? 1 : 0);
            } else {
                m -= 6;
            }
            // The value 64 is not a square. Mapping it to t makes the next test treat the moved
            // piece as the checker, which leaves out the discovered-check falls.
            const int checker = R.m_chWhiteChecker == 64 ? t : R.m_chWhiteChecker;
            // The white king stands beside an arrival square that Black does not guard, so he may
            // answer the discovered check by taking the piece.
            const bool stop = KingDistance(uint8_t(t), W) <= 1 && !R.IsSquareAttackedByBlack(FileOf(t), RankOf(t));
            if (checker != t && !stop && WhiteFigures(N) < 3) {
                // This comes on top of the capture's value in step 8, but with weight one instead
                // of four.
                if (X) m -= Rank(X);
                const uint8_t q = FindWhiteQueenOrRookSquare(R);
                // q was found in R but is looked up in N. That is the same man, because a black
                // reply does not move white pieces.
                if (q < 64 && DoesPieceAttackSquare(R, q, uint8_t(t))) M -= Rank(N.m_aBoard[q]);
            }
        }
        // 2. A strong Black's line piece on the white king's line.
        const uint8_t onT = R.m_aBoard[t];
        if (a.m_bBlackStrength && (onT & COLOUR_BLACK) && (onT & (KIND_BISHOP | KIND_ROOK)) && !(onT & KIND_KNIGHT)) {
            // These differences run from the square the piece left. They tell whether it already
            // faced the white king before the reply.
            const int dF = (W & 7) - (f & 7), dR = (W >> 3) - (f >> 3);
            const bool straight = (P & KIND_ROOK) && (dF == 0 || dR == 0);
            const bool diagonal = (P & KIND_BISHOP) && dF != 0 && std::abs(dF) == std::abs(dR);
            bool blocked = false;
            int first;
            // Exactly one man between means the piece already held him against his king from f.
            if ((straight || diagonal) && Between(N, f, W, &first) == 1) {
                const uint8_t man = N.m_aBoard[first];
                const bool slider = straight ? (man & 0x48) == 0x48 : (man & 0x44) == 0x44;
                // An old pin earns nothing new when the held man is a white figure that cannot
                // strike back along the line and White cannot take on f. A pawn is excluded here
                // because it has its own, smaller falls below.
                blocked = (man & COLOUR_WHITE) && man != WHITE_PAWN && !slider &&
                          !CanWhiteCaptureOnSquare(N, FileOf(f), RankOf(f));
            }
            const uint8_t n = blocked ? 0 : TestLastMoveLineToWhiteKingA(R);
            if (n != 0) {
                // Asked only after n is non-zero, because Between needs t and the king on one
                // line.
                const bool pawn = Between(R, t, W, &first) == 1 && R.m_aBoard[first] == WHITE_PAWN;
                // Holding a pawn that could not have promoted safely anyway gains Black nothing.
                const bool stuck = pawn && !CanWhitePawnPromoteSafely(N, int8_t(FileOf(first)), int8_t(RankOf(first)));
                // The line piece is lost if White attacks it and at most the black king guards it.
                const bool won = R.IsSquareAttackedByWhite(FileOf(t), RankOf(t)) &&
                                 !R.IsSquareAttackedByBlackExceptKing(FileOf(t), RankOf(t));
                // These are steps of four: between 4 and 8 points for a held pawn, between 8 and
                // 20 for anything else.
                if (!stuck && !won) M -= pawn ? (n < 2 ? 1 : 2) : (n < 2 ? 2 : 5);
            }
        }
        // 3. Leaving the first rank below a black pawn.
        if (f < 8 && N.m_aBoard[f + 8] == BLACK_PAWN && !(t < 8 && N.m_aBoard[t + 8] == BLACK_PAWN)) m -= 7;
        // 4. The surrounded king without figure losses.
        if ((mask & SH_DONTLOSEANYFIGURES) && (mask & SH_ASSERTBLACKKINGSURROUNDED)) {
            if (P == BLACK_KING) {
                const int before = FlightsLifted(N), after = FlightsLifted(R);
                // More flight squares than before give 2, an equal number 1, fewer nothing. Each
                // count is taken around the king's square in its own position.
                m -= after > before ? 2 : after == before ? 1 : 0;
            } else if (HasBlackPieceUsableTarget(R, uint8_t(t))) {
                // The second fall only with the first, as the ordering reads it.
                m -= 2;
                if (DoesBlackPieceAttackWhitePieceNearBlackKing(R, uint8_t(t))) m -= 2;
            }
            // K is the king's square after the reply, so a capture by the king himself has
            // distance 0 and qualifies.
            if (X && KingDistance(uint8_t(t), K) <= 2) M -= 2;
        }
        // 6. The sweeping rook.
        if ((mask & SH_SWEEPINGWHITEROOK) && P != BLACK_KING) {
            if (P == BLACK_PAWN) {
                // Checks and captures by a pawn keep their other scores. The rises below hit quiet
                // pushes: +28 for a double step, +20 for a single step that does not promote.
                if (!check && !X) {
                    if (f - t == 16) {
                        M += 7;
                    } else if (t >= 8) {
                        M += 5;
                    } else {
                        uint8_t list[40], defender;
                        const uint8_t n = R.ListWhitePiecesCapturingOnSquare(FileOf(t), RankOf(t), list);
                        bool rook = false;
                        // List entries carry more than the square, so the mask keeps the low six
                        // bits. Looking them up in N is sound because White's remaining men stand
                        // where they stood.
                        for (uint8_t i = 0; i < n; ++i) rook |= N.m_aBoard[list[i] & 63] == WHITE_ROOK;
                        // A promotion that a white rook can take counts as a wasted push unless a
                        // black piece other than the king can take back.
                        if (rook && !R.FindBlackNonKingPieceCapturingOnSquareAlt(FileOf(t), RankOf(t), &defender)) M += 5;
                        else M -= kind == KIND_QUEEN ? 2 : 1;
                    }
                }
            } else {
                const uint8_t bk = N.BlackKingSquare();
                // The path is tested in N, before the piece arrives, and t itself may hold a man
                // about to be captured.
                if (t != bk && (FileOf(t) == FileOf(bk) || RankOf(t) == RankOf(bk)) && IsPathClear(N, t, bk)) M += 3;
            }
        }
        // 8. Captures.
        if (X) {
            // A queen taken is worth 4 * 4 = 16 points, a rook 12.
            M -= Rank(X);
            if (X == KIND_PAWN) {
                if (RankOf(t) != 6) {
                    // Together with the fall above, a pawn taken off the seventh rank comes to -4
                    // + 3 = -1, so it barely outranks a quiet move.
                    if (!(N.m_shSearchFlags & 0x2)) m += 3;
                }
                // (the seventh-rank promotion test is left to the rule tables)
                if (WhiteFigures(N) == 0) {
                    // Against bare pawns a capture gains extra: 4 points on the rank of the free
                    // white pawn, otherwise 1. A square of 64 or more means there is no such pawn.
                    if (a.m_byFreeWhitePawn < 64 && RankOf(a.m_byFreeWhitePawn) == RankOf(t)) M -= 1;
                    else m -= 1;
                }
            }
            // Heavy captures (no forced-mate mask among the cases). The
            // promotion test is the ordering's.
            const uint8_t* pc = N.m_aPieceCounts;
            // Tested after the capture: if White promotes safely all the same, the extra falls for
            // a capture of rank 2 or more are withheld.
            const bool promotes = FindSafelyPromotingWhitePawn(R, false) < 64;
            if (Rank(X) >= 3) {
                // With one white heavy piece on the board, a capture of rank 3 or more must have
                // taken it. Minor pieces reach rank 3 only when no heavy piece is left, so neither
                // branch fires for them.
                if (pc[PC_WR] + pc[PC_WQ] == 1) {
                    m -= 2;
                    // White keeps a king and at most one minor piece, too little to force mate by
                    // itself, hence the fall of 44 points.
                    if (pc[PC_WP] == 0 && pc[PC_WB] + pc[PC_WN] <= 1) M -= 11;
                } else if (pc[PC_BR] + pc[PC_BQ] != 0) {
                    m -= 2;
                    // What a seventh-rank pawn wins at once does not count as Black's.
                    if (int(Material(R, true)) < int(Material(R, false)) - AnalyzeSeventhRankWhitePawns(R)) M -= 2;
                }
            }
            if (Rank(X) >= 2) {
                const bool strongBlack = (mask & SH_ASSERTBLACKKINGSURROUNDED) &&
                                         pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN] >= 4 &&
                                         WhiteFigureMaterial(N) < BlackFigureMaterial(N);
                // The capture's value counts a second time: a rook then brings -12 twice, -24 in
                // all.
                if (((N.m_shSearchFlags & 0x100) || strongBlack) && !promotes) M -= Rank(X);
                if ((mask & SH_ASSERTBLACKKINGSURROUNDED) && WhiteFigures(N) < 4 &&
                    KingDistance(uint8_t(t), N.BlackKingSquare()) <= 2 && !promotes)
                    M -= 5;
            }
        }
        // 9. A step beside the own king.
        const uint8_t nk = N.BlackKingSquare();
        if (P != BLACK_KING && KingDistance(uint8_t(t), nk) <= 1 && KingDistance(uint8_t(f), nk) > 1 &&
            (N.m_aBoard[t] == NO_PIECE || t == f))
            m += 1;
        // 10. Promotions.
        if (kind) {
            m -= 2;
            const int figures = WhiteFigures(N);
            if (kind != KIND_QUEEN) {
                // A knight or bishop gives 2, or 3 when the board holds no queen or rook.
                M -= Rank(kind);
                if (mask & SH_DONTLETPROMOTEDFIGUREMOVE) m -= 2;
            } else {
                // The queen's falls add up. With 30 half-moves left, two white figures, search
                // flag 0x2 clear and the masks for the promoted queen and for queen and rook set,
                // M falls by 4 + 3 + 7 = 14 and m by 2 + 2 = 4, together -60.
                M -= 4;
                if ((N.m_shSearchFlags & 0x2) || figures < 2) M -= 2;
                if (N.m_shPliesLeft >= 19) m -= 2;
                if (mask & (SH_DONTLETPROMOTEDFIGUREMOVE | SH_DONTLETPROMOTEDQUEENMOVE)) M -= figures < 3 ? 3 : 1;
                if (mask & SH_SAVEQUEENROOK) M -= 7;
            }
            if (check && N.m_shPliesLeft >= 13 && CountWhiteKingFlightSquares(R) < 3) m -= 2;
        }
        // 11. Pawn moves. (On the second rank before a free promotion
        // square the ordering follows the pawn rules: a promotion square that
        // White covers and Black does not cover again takes no fall at all.)
        if (P == BLACK_PAWN) {
            const int rank = t >> 3, file = t & 7;
            // The push counts only if enough moves remain to promote: a pawn landing on the fourth
            // rank (index 3) needs at least 8 half-moves left. Promotions themselves have rank 0
            // and were scored in step 10.
            if (R.m_shPliesLeft / 2 >= rank + 1 && rank != 0) {
                bool blocked = false;
                for (int k = rank - 1; k >= 0 && !blocked; --k) {
                    const uint8_t man = R.m_aBoard[k * 8 + file];
                    // Black's own figures do not block the path, since they can step aside; a
                    // black pawn ahead does.
                    blocked = (man & COLOUR_WHITE) || man == BLACK_PAWN;
                }
                const uint8_t* pc = N.m_aPieceCounts;
                const int black = pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN];
                if (blocked) {
                    if (WhiteFigures(N) + black < 3) m += 4;
                } else if (N.m_shSearchFlags & 0x2) {
                    M -= 1;
                    if (f - t == 16) m -= 1;
                    if (rank == 1) m -= 2;
                } else {
                    m -= rank <= 2 ? 2 : 1;
                    if (rank == 1 && N.m_aBoard[t - 8] == NO_PIECE) {
                        const bool wa = R.IsSquareAttackedByWhite(uint8_t(file), 1);
                        const bool hanging = wa && !R.IsSquareAttackedByBlack(uint8_t(file), 1);
                        // The promoting pawn leaves t, so the promotion square is examined with t
                        // lifted. Otherwise the pawn would hide it from a rook or queen behind it
                        // on the file.
                        const bool g = R.IsAttackedByWhiteWithSquareLifted(uint8_t(file), 0, uint8_t(t));
                        const bool freeForWhite = g && !R.IsSquareAttackedByBlackIgnoringSquare(uint8_t(file), 0, uint8_t(t));
                        if (!hanging && !freeForWhite) {
                            // A first queen is worth more than a second one, hence 6 against 3.
                            // Attacks by White on the pawn or on its promotion square take one
                            // point back.
                            m -= pc[PC_BQ] ? 3 : 6;
                            if (wa || g) m += 1;
                        }
                    }
                }
            }
            const uint8_t nk = N.BlackKingSquare();
            // A pawn stepping away from its king vacates a square beside him. It counts if White
            // does not attack that square, and twice if the king had no flight before.
            if (KingDistance(uint8_t(f), nk) == 1 && KingDistance(uint8_t(t), nk) > 1 &&
                !R.IsSquareAttackedByWhite(FileOf(f), RankOf(f))) {
                M -= 1;
                if (!HasBlackKingFlightFromSquare(N, FileOf(nk), RankOf(nk))) M -= 1;
            }
            if (f - t == 16 && N.m_byPass < 2) m += 2;  // (no SafeMode here)
            // Equal file and rank index means a square on the long diagonal from a1 to h8.
            if ((N.m_shSearchFlags & 0x200) && file == rank) M -= 1;
            const uint8_t last = N.m_LastMove.m_byTo;
            const uint8_t* pc = N.m_aPieceCounts;
            if (last < 64 && N.m_aBoard[last] == WHITE_KING && WhiteFigures(N) >= 3 &&
                pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN] >= 3)
                m += 1;
        }
        // 12. King moves.
        if (P == BLACK_KING) {
            // Distance to the nearer edge along one axis: 0 on the border, 3 on the two middle
            // lines.
            static constexpr int kE[8] = {0, 1, 2, 3, 3, 2, 1, 0};
            const uint8_t old = N.BlackKingSquare();
            if ((N.m_shBoardFlags & 0x800) && a.m_byLastWhitePawn < 64) {
                const uint8_t lp = a.m_byLastWhitePawn;
                // The difference between the approach after the move and the one stored for the
                // node. The narrowing to signed bytes is part of the rule and has to stay on both
                // terms.
                M += int8_t(BlackKingApproachScore(R, int8_t(lp & 7), int8_t(lp >> 3))) - int8_t(a.m_byLastWhitePawnApproach);
            }
            const int oldSum = kE[old & 7] + kE[old >> 3];
            if (mask & SH_KEEPKINGONTHEEDGE) {
                // The two bits of 0x18 hold the king's distance from the edge, so non-zero means
                // he has left it. From e8 the sum is 3 and the fall 7; from a corner it is 4.
                if ((R.m_shBoardFlags & 0x18) != 0) m -= oldSum + 4;
            } else if ((mask & SH_KEEPKINGWITHINEXTEDGE) &&
                       std::min(kE[t & 7], kE[t >> 3]) > std::min(kE[old & 7], kE[old >> 3])) {
                m -= oldSum + 2;
            }
            const uint8_t* pc = N.m_aPieceCounts;
            if ((N.m_shSearchFlags & 0x400) && pc[PC_WP] == 1 && pc[PC_WR] + pc[PC_WQ] == 0) {
                int pawn = 0;
                while (N.m_aBoard[pawn] != WHITE_PAWN) ++pawn;
                if (t == pawn) {
                    M -= pc[PC_WB] + pc[PC_WN] < 2 ? 3 : 1;
                } else {
                    // Distance to the square in front of the pawn, with the longer axis counted
                    // double. With a pawn on e4 the target is e5; a king going from e7 to e6 drops
                    // from 4 to 2 and gains 2 points.
                    auto g = [&](int sq) {
                        const int dx = std::abs((sq & 7) - (pawn & 7)), dy = std::abs((sq >> 3) - ((pawn >> 3) + 1));
                        return 2 * std::max(dx, dy) + std::min(dx, dy);
                    };
                    m += int8_t(g(t) - g(f));
                }
            } else {
                // High values are bad for Black: corner, then edge, then 0, -1 and -2 towards the
                // middle. The search flags are taken from N for both positions, so the two values
                // use one scale. Without flags 0x8 and 0x2, g8 to h8 costs 8 - 4 = 4 and g8 to g7
                // gains 4.
                auto edgeValue = [&](const TChessboard& b) {
                    const int d = (b.m_shBoardFlags & 0x18) >> 3;
                    if (d > 0) return 1 - d;
                    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
                    const bool corner = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
                    if (N.m_shSearchFlags & 0x8) return corner ? 3 : 1;
                    if (N.m_shSearchFlags & 0x2) return corner ? 20 : 12;
                    return corner ? 8 : 4;
                };
                int d = edgeValue(R) - edgeValue(N);
                // With Black's pawns to win the reduced (quick) scoring
                // leaves the edge alone.
                if (!(N.m_shSearchFlags & 0x8) && a.m_bPawnCapture) d = 0;
                else if (!(N.m_shSearchFlags & 0x8) && (N.m_shSearchFlags & 0x2)) {
                    if (d == 0) {
                        if ((R.m_shBoardFlags & 0x18) == 0 && pc[PC_WR] + pc[PC_WQ] < 2) M -= 2;
                    } else {
                        // Stepping on or off the edge or into a corner widens by 8: leaving e8 for
                        // e7 gives 0 - 12 = -12 and becomes -20. Changes smaller than 4, as
                        // between inner squares, stay as they are.
                        d += 8 * ((d / 4 > 0) - (d / 4 < 0));
                    }
                    // Taking a figure makes up for a worse square; a gain in position is kept.
                    if (d > 0 && X && Rank(X) >= 2) d = 0;
                }
                const bool inner = (t & 7) >= 1 && (t & 7) <= 6 && (t >> 3) >= 1 && (t >> 3) <= 6;
                // Under the surrounded-king mask, an inner move that is no better than before is
                // left unscored instead of being punished.
                if (!(d >= 0 && (mask & SH_ASSERTBLACKKINGSURROUNDED) && inner)) m += d;
            }
        }
        // 13. Knights and bishops.
        if (P == BLACK_KNIGHT) {
            static constexpr int kC[8] = {3, 2, 1, 0, 0, 1, 2, 3};
            auto ring = [&](int sq) { return std::max(kC[sq & 7], kC[sq >> 3]); };
            if ((X == 0 || X == KIND_PAWN) && !check) {
                // Moving towards the middle falls: from b8 (ring 3) to c6 (ring 1) gives -2.
                // Captures of figures and checks are left out, so the ring cannot dilute them.
                m += ring(t) - ring(f);
                // The division drops fractions, so coming one square nearer to the king changes
                // nothing.
                if (N.m_shSearchFlags & 0x2) m -= (KingDistance(uint8_t(f), N.BlackKingSquare()) - KingDistance(uint8_t(t), N.BlackKingSquare())) / 2;
            }
            if (WhiteFigures(N) < 3 && N.m_aPieceCounts[PC_BQ] + N.m_aPieceCounts[PC_BR] + N.m_aPieceCounts[PC_BB] +
                                               N.m_aPieceCounts[PC_BN] >= 2) {
                for (const int df : {-2, -1, 1, 2})
                    for (const int dr : {-2, -1, 1, 2}) {
                        // Skipping equal distances leaves the eight knight jumps out of the
                        // sixteen combinations.
                        if (std::abs(df) == std::abs(dr)) continue;
                        const int jf = (t & 7) + df, jr = (t >> 3) + dr;
                        if (jf < 0 || jf > 7 || jr < 0 || jr > 7) continue;
                        const uint8_t q = R.m_aBoard[jr * 8 + jf];
                        if (q == WHITE_BISHOP || q == WHITE_ROOK || q == WHITE_QUEEN) m -= 1;
                    }
            }
        }
        if (P == BLACK_BISHOP) {
            // (no key diagonal and no search flag 0x10 among the cases)
            static constexpr int kEnds[4][3] = {{0, 3, 24}, {7, 4, 31}, {56, 32, 59}, {63, 60, 39}};
            // A bishop three squares along the edge from a cornered knight covers both of its
            // exits: against a knight on a1, d1 and a4 each cover b3 and c2. Taking up such a post
            // gains 8 points, leaving it costs 8, and switching between the two cancels out.
            for (int sq = 0; sq < 64; ++sq) {
                if (N.m_aBoard[sq] != WHITE_KNIGHT) continue;
                for (const auto& e : kEnds) {
                    if (e[0] != sq) continue;
                    if (t == e[1] || t == e[2]) M -= 2;
                    if (f == e[1] || f == e[2]) M += 2;
                }
            }
        }
        // 14. Rooks and queens: mobility, the white king's lines, the king
        // zones.
        const uint8_t* npc = N.m_aPieceCounts;
        // Positive when the piece gives up squares near the kings, so callers add it as a rise.
        // The black king's surroundings count only against three or more white line pieces.
        auto zoneLoss = [&]() {
            const bool both = npc[PC_WB] + npc[PC_WR] + npc[PC_WQ] >= 3;
            int before = reply_scoring::CountSliderSquaresNearSquare(N, N.WhiteKingSquare(), uint8_t(f));
            int after = reply_scoring::CountSliderSquaresNearSquare(R, R.WhiteKingSquare(), uint8_t(t));
            if (both) {
                before += reply_scoring::CountSliderSquaresNearSquare(N, N.BlackKingSquare(), uint8_t(f));
                after += reply_scoring::CountSliderSquaresNearSquare(R, R.BlackKingSquare(), uint8_t(t));
            }
            return before - after;
        };
        const uint8_t nwk = N.WhiteKingSquare();
        auto sharesLine = [](int x, int y) { return (x & 7) == (y & 7) || (x >> 3) == (y >> 3); };
        if (P == BLACK_ROOK) {
            if (N.m_shSearchFlags & 0x2) {
                const uint8_t bk = N.BlackKingSquare();
                // Distances are capped at 3, so moves farther away from the own king than that are
                // all alike.
                M += SignOf(std::min(KingDistance(uint8_t(t), bk), 3) - std::min(KingDistance(uint8_t(f), bk), 3));
            } else {
                m -= (Reach(R, t, false) - Reach(N, f, false)) / 4;
                // Blockers are ignored here. Staying on a line with the white king costs 1 and
                // gains 1, so only entering or leaving one shows.
                if (sharesLine(f, nwk)) m += 1;
                if (sharesLine(t, nwk)) m -= 1;
                if (LooseWhiteMinorOnLines(R, t)) m -= 1;
                if (npc[PC_BQ]) m += zoneLoss();
            }
        }
        if (P == BLACK_QUEEN && !X) {
            const int mf = Reach(N, f, false) + Reach(N, f, true), mt = Reach(R, t, false) + Reach(R, t, true);
            // A queen short of moves has the finer divisor. A gain too small for either divisor
            // still earns 4 points if it more than doubles a reach below 5, as from 2 to 5.
            const int k = (mt - mf) / (mf <= 3 ? 4 : 6);
            // Mobility weighs four times as much unless the queen was and stays well placed: from
            // 8 to 20 gives k = 2 and -8 points, from 12 to 24 also k = 2 but -2.
            if (k != 0) (mt > 10 && mf > 10 ? m : M) -= k;
            else if (mt > 2 * mf && mf < 5) M -= 1;
            m += zoneLoss();
        }
        // 15. White's lone queen attacked (quick forms), then a line opened
        // onto it.
        if (R.m_aPieceCounts[PC_WQ] == 1) {
            // The count of one, tested just above, ensures that this search ends on the board.
            int Q = 0;
            while (R.m_aBoard[Q] != WHITE_QUEEN) ++Q;
            const bool flag2 = N.m_shSearchFlags & 0x2;
            const int small = WhiteFigures(R) <= 2 ? 1 : 0;
            auto onLine = [](int x, int y, bool straight, bool diagonal) {
                const int df = (x & 7) - (y & 7), dr = (x >> 3) - (y >> 3);
                return x != y && (((df == 0 || dr == 0) && straight) || ((df == dr || df == -dr) && diagonal));
            };
            auto pinnedAttacker = [&]() {
                // A piece pinned to its own king does not threaten the queen, unless the queen
                // stands on the pin line itself: there the piece may still move along it and take
                // her.
                return onLine(t, K, true, true) && !Collinear(K, t, Q) && R.IsPinnedToBlackKing(FileOf(t), RankOf(t));
            };
            auto unsupported = [&]() {
                const uint8_t* rpc = R.m_aPieceCounts;
                return rpc[PC_WR] == 0 && rpc[PC_WB] + rpc[PC_WN] <= 1 && !HasWhitePieceSafeSquareOnRays(R, uint8_t(Q)) &&
                       !HasWhitePawnThreateningPromotion(R);
            };
            // If Black could already take the queen before the reply, a knight's or pawn's attack
            // is nothing new and loses its basic fall.
            const bool already = CanBlackCaptureOnSquare(N, FileOf(Q), RankOf(Q));
            bool followUp = false;
            if (P == BLACK_ROOK || P == BLACK_BISHOP) {
                const bool straight = P == BLACK_ROOK;
                if (onLine(t, Q, straight, !straight) && IsPathClear(R, t, Q) && !pinnedAttacker()) {
                    // Sliding along the line that already led to the queen creates no new threat,
                    // except when the reply captured the man that blocked it.
                    const bool along = Collinear(f, t, Q) && onLine(f, t, straight, !straight);
                    const bool opened = X && IsSquareBetween(uint8_t(t), uint8_t(f), uint8_t(Q));
                    if (!along || opened) {
                        m -= flag2 ? 4 : 2;
                        followUp = true;
                    } else if (X) {
                        m -= flag2 ? 2 : 1;
                        followUp = true;
                    }
                }
            } else if (P == BLACK_KNIGHT) {
                // Two distances whose product is 2 are 1 and 2, exactly a knight's jump.
                if (std::abs((t & 7) - (Q & 7)) * std::abs((t >> 3) - (Q >> 3)) == 2 && !pinnedAttacker()) {
                    if (!already) (flag2 ? M : m) -= flag2 ? 1 : 2;
                    if (check) M -= 3 + small;
                }
            } else if (P == BLACK_PAWN) {
                // Black pawns take downwards, so the attacker stands one rank above the queen on a
                // neighbouring file.
                if ((t >> 3) == (Q >> 3) + 1 && std::abs((t & 7) - (Q & 7)) == 1 && !pinnedAttacker()) {
                    if (!already) (flag2 ? M : m) -= flag2 ? 1 : 2;
                    followUp = true;
                }
            }
            // An attack on the queen together with check leaves White little time to save her. The
            // knight adds its own, larger fall above and does not set followUp.
            if (followUp && check) M -= 2 + small;
            if (onLine(f, Q, true, true) && IsPathClear(R, f, Q) &&
                !(TestLineFromLastMoveSource(R, FileOf(Q), RankOf(Q)) & 0x80) && unsupported())
                M -= 7;
        }
        // 16. The pawn race.
        const uint8_t wp = a.m_byFreeWhitePawn;
        if ((N.m_shSearchFlags & 0x8) && wp < 64) {
            // The pawn cannot have moved on Black's turn, so its absence means that the reply took
            // it.
            if (R.m_aBoard[wp] != WHITE_PAWN) {
                if (npc[PC_WP] == 1) M -= 10;
                else if (wp >> 3 == 6 && !(f == wp + 8 && R.IsSquareAttackedByWhite(FileOf(wp), 6))) M -= 5;
            } else if (wp < 56) {
                const int front = wp + 8;
                // Only the king's and the knight's approach to the square in front of the pawn is
                // measured; other pieces count through the guards below.
                const int d = (P == BLACK_KING || P == BLACK_KNIGHT)
                                  ? KingDistance(uint8_t(t), uint8_t(front)) - KingDistance(uint8_t(f), uint8_t(front))
                                  : 0;
                const int b0 = N.IsSquareAttackedByBlack(FileOf(wp), RankOf(wp));
                const int b1 = N.IsSquareAttackedByBlack(FileOf(front), RankOf(front));
                const int a0 = R.IsSquareAttackedByBlack(FileOf(wp), RankOf(wp));
                // The pawn is lifted so that a line piece behind it also counts as guarding the
                // square in front. The king is left out and gets his own test next.
                int a1 = WithSquareEmptied(R, wp, [&] { return R.IsSquareAttackedByBlackExceptKing(FileOf(front), RankOf(front)); });
                if (!a1 && KingDistance(K, uint8_t(front)) <= 1)
                    a1 = (b1 && P != BLACK_KING) || check || !IsWhiteKingBesidePawnPath(R, FileOf(wp), RankOf(wp));
                // A guard gained on the square in front gives -8, one on the pawn's own square -4,
                // and losing them costs the same. A knight that comes one nearer and newly covers
                // the front square gets -1 - 8 = -9.
                const int mm = d + 4 * (2 * (b1 - a1) + b0 - a0);
                uint8_t list[40], reacher;
                const uint8_t n = R.ListWhiteAttackersOfSquareFlagged(FileOf(t), RankOf(t), list);
                const bool holds = n == 0 || (R.FindBlackPieceReachingSquare(FileOf(t), RankOf(t), &reacher) && n == 1 &&
                                              KingDistance(uint8_t(t), nwk) == 1);
                // A worsening counts in any case, an improvement only if the piece can stay on t:
                // nobody attacks it, or the white king alone does and a black piece can reach the
                // square.
                if (mm >= 0 || holds) m += mm;
            }
        }
        // 17. The node's promoting pawn Q: a reply that stops it. (The
        // check that only delays the promotion, and the single guard White
        // takes with check, as the ordering reads them; no guard is listed
        // yet.)
        const int Q = a.m_byWhitePromotionPawn;
        // Square 0 stands for no promoting pawn, which is unambiguous because a pawn about to
        // promote cannot be on a1.
        if (Q != 0 && FindSafelyPromotingWhitePawn(R, false) == NO_SQUARE) {
            const int c = R.m_chWhiteChecker;
            // The check does not stop the pawn if White can take the checker with check and then
            // promote: the pawn is still there, unpinned, with an empty square ahead.
            const bool delayed = t != Q && R.m_aBoard[Q + 8] == NO_PIECE && c >= 0 && c != 64 &&
                                 !R.IsPinnedToWhiteKing(FileOf(Q), RankOf(Q)) &&
                                 HasWhiteCheckingCaptureOnSquare(R, uint8_t(c)) &&
                                 FindSafelyPromotingWhitePawn(R, true) != NO_SQUARE;
            if (!delayed) {
                const int figures = WhiteFigures(N);
                // Nearly the same ladder as for Black's own queen promotion in step 10, starting
                // one higher, so a change to one calls for a look at the other.
                M -= 5;
                if ((N.m_shSearchFlags & 0x2) || figures < 2) M -= 2;
                if (N.m_shPliesLeft >= 19) m -= 2;
                if (mask & (SH_DONTLETPROMOTEDFIGUREMOVE | SH_DONTLETPROMOTEDQUEENMOVE)) M -= figures < 3 ? 3 : 1;
                if (mask & SH_SAVEQUEENROOK) M -= 7;
                if (R.m_aPieceCounts[PC_WQ] == 0) M -= 1;
            }
        }
        // 18. A piece stepping away from beside a king kept on (or near) the edge.
        if ((mask & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE)) && KingDistance(uint8_t(f), K) == 1) {
            static constexpr int kEdge[8] = {0, 1, 2, 3, 3, 2, 1, 0};
            const int edgeF = std::min(kEdge[f & 7], kEdge[f >> 3]);
            const int before = (N.m_shBoardFlags & 0x18) >> 3;
            // The king is on the edge and the piece leaves the ring just inside it, which may free
            // a square for him. A king move does not qualify, since the square he leaves is on the
            // edge itself.
            if (mask & SH_KEEPKINGONTHEEDGE) M -= before == 0 && edgeF == 1 ? 1 : 0;
            else M -= before == 1 && edgeF == 2 ? 1 : 0;
        }
        // 19. The second pass.
        if (N.m_byPass == 2) {
            // The queen also carries the rook bit, so this covers the capture of either as White's
            // last heavy piece.
            if ((X & KIND_ROOK) && R.m_aPieceCounts[PC_WR] + R.m_aPieceCounts[PC_WQ] == 0) M -= 2;
            // The 2 stands for the two kings.
            int men = 2;
            for (const uint8_t c : N.m_aPieceCounts) men += c;
            if (check && men >= 8) {
                const int checker = R.m_chWhiteChecker;
                // The king's own square is ignored in the guard test, so a black line piece that
                // looks through him still protects t.
                const bool kingTakes = KingDistance(W, uint8_t(t)) <= 1 &&
                                       !R.IsSquareAttackedByBlackIgnoringSquare(FileOf(t), RankOf(t), W);
                uint8_t taker;
                bool takes = kingTakes;
                if (checker == t && !takes) {
                    takes = R.FindWhiteNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &taker);
                    // En passant against a pawn's double step.
                    if (!takes && P == BLACK_PAWN && f - t == 16) {
                        for (const int side : {-1, 1}) {
                            const int c = t + side;
                            if ((t & 7) + side < 0 || (t & 7) + side > 7 || R.m_aBoard[c] != WHITE_PAWN) continue;
                            // The taking pawn lands on t + 8, the square the double step passed
                            // over. It counts only if the capture does not expose the white king.
                            takes |= !R.DoesWhiteMoveExposeKing(TMove{uint8_t(c), uint8_t(t + 8), 0, 0});
                        }
                    }
                }
                // The extra fall goes to checks White cannot answer by taking. In a discovered
                // check only the king's capture on t is considered, since other captures there
                // leave the checker standing.
                if (!takes) m -= 6;
            }
            if (a.m_bLoneHeavyCapturable && P == BLACK_PAWN && t <= 15 && !(X & KIND_ROOK)) M += 1;
        }
    }
};

// The oracle's capture step does not model the promotion test for a pawn taken on the seventh rank
// (index 6), so the test uses this filter to leave such replies out.
bool SeventhRankPawnCapture(const TChessboard& node, const TMove& move) {
    return (node.m_aBoard[move.m_byTo] & KIND_MASK) == KIND_PAWN && RankOf(move.m_byTo) == 6;
}

// Plays a random white move from a random position, rebuilds the result as a node with Black to
// move, lets the reduced ordering score the replies and checks each score against a fresh Oracle.
// The seed is fixed, so a failure repeats.
TEST(ReducedScoringOracle, TheOrderingScoresAsTheStepsSay) {
    const uint32_t masks[] = {0, SH_ASSERTBLACKKINGSURROUNDED | SH_DONTLOSEANYFIGURES, SH_SWEEPINGWHITEROOK,
                              SH_DONTLETPROMOTEDQUEENMOVE | SH_SAVEQUEENROOK, SH_DONTLETPROMOTEDFIGUREMOVE,
                              SH_DONTLETFIGUREUNBLOCK};
    const uint16_t depths[] = {6, 14, 22, 30};
    std::mt19937 rng(20261217);
    int positions = 0, compared = 0;
    while (positions < 300) {
        TestPosition p;
        if (!p.Randomize(rng, 12, 31)) continue;
        std::vector<TMove> moves = LegalMoves(p.Board());
        if (moves.empty()) continue;
        TMove m = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
        const std::string fen = FenBoardOf(*[&] {
            TChessboard* child = PrepareChild(p.Board());
            MakeWhiteMove(*child, m);
            return child;
        }()) + " b";
        // Depth, mask, pass and flag 0x2 cycle with periods 4, 6, 2 and 5, so the combinations
        // repeat every 60 positions. Even periods move together: odd positions are second pass
        // with 14 or 30 half-moves and the masks at odd indices. Adding a mask or depth shifts
        // these pairings.
        TestPosition pos(fen, depths[positions % 4]);
        TChessboard& node = pos.Board();
        node.m_nHeuristics = masks[positions % 6];
        node.m_byPass = uint8_t(1 + positions % 2);
        node.m_shSearchFlags |= (positions % 5 == 0) ? 0x2 : 0;
        std::vector<TMove> replies = LegalMoves(node);
        // Rejected before the counter rises, so the next try uses the same settings.
        if (replies.size() < 2 || AreAllListedMovesByOnePiece(node, replies.data(), uint8_t(replies.size()))) continue;
        ++positions;
        std::vector<TMove> ordered = replies;
        const int n = OrderBlackRepliesReduced(node, int(ordered.size()), ordered.data());
        // A different count means that the list was cut or changed, and its scores are not
        // comparable. The position has already been counted, so fewer than 300 may be compared.
        if (n != int(replies.size())) continue;  // an escape
        TReplyAnalysis a;
        // The call analysis comes before the sweep, because both fill the same structure that the
        // oracle then reads for every reply.
        AnalyseReplyOrderingCall(node, false, node.m_nHeuristics, a, true);
        AnalyseReplyOrderingSweep(node, a);
        for (const TMove& reply : ordered) {
            if (SeventhRankPawnCapture(node, reply)) continue;
            TChessboard* r = PrepareChild(node);
            // MakeBlackMove takes the move by non-const reference; a copy keeps the listed reply
            // and its score untouched.
            TMove played = reply;
            ASSERT_EQ(MakeBlackMove(*r, played, false), MOVE_MADE);
            Oracle o{node, *r, a, reply};
            o.Score();
            // The score has to fit a signed byte, with 126 as its ceiling: M = -40 would give -160
            // and is expected as -128.
            const int expected = std::clamp(4 * o.M + o.m, -128, 126);
            EXPECT_EQ(reply.m_chScore, expected) << fen << " plies " << node.m_shPliesLeft << " mask "
                                                 << node.m_nHeuristics << " " << MoveText(reply);
            ++compared;
        }
    }
    // Guards against a run that passes because the filters above left hardly anything to compare.
    EXPECT_GT(compared, 2000);
}

}  // namespace
