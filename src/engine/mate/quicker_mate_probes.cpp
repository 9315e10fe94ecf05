// The quicker-mate driver's second chance after its plain deepening found
// nothing: three narrow forcing searches (queen promotions, a lone queen
// against the king, and capture or single-reply lines). Every probe claims
// a mate only through searches that prove one within the half-moves left,
// so the probes can only shorten a search, never change its answer.
#include <algorithm>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_mobility.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/immobile_white_figures.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/heuristics/material_counts.h"
#include "board/lifted_piece.h"
#include "engine/mate/quicker_mate_candidates.h"
#include "engine/run/search_context.h"
#include "engine/predicates/threat_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/quicker_mate.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/pin_lines.h"

using namespace core::detail;

using namespace material;

namespace {


constexpr int kEdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};
int EdgeDistance(uint8_t s) { return std::min(kEdgeDistance[FileOf(s)], kEdgeDistance[RankOf(s)]); }
bool IsCorner(uint8_t s) { return (FileOf(s) == 0 || FileOf(s) == 7) && (RankOf(s) == 0 || RankOf(s) == 7); }

// The black king's region from `king` (alias GetBlackKingRegionSpread): the
// smaller of the numbers of files and ranks of the squares it reaches by king
// steps over squares Black does not hold and White does not attack.
int BlackKingRegionSpread(const TChessboard& b, uint8_t king) {
    bool seen[64] = {};
    uint8_t queue[64];
    int head = 0, tail = 0;
    seen[king] = true;
    queue[tail++] = king;
    unsigned files = 0, ranks = 0;
    while (head < tail) {
        const uint8_t q = queue[head++];
        files |= 1u << FileOf(q);
        ranks |= 1u << RankOf(q);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(q) + df, r = RankOf(q) + dr;
                if ((!df && !dr) || f < 0 || f > 7 || r < 0 || r > 7) continue;
                const uint8_t s = SquareOf(unsigned(f), unsigned(r));
                if (seen[s] || (b.m_aBoard[s] & COLOUR_BLACK) || b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r)))
                    continue;
                seen[s] = true;
                queue[tail++] = s;
            }
    }
    return std::min(__builtin_popcount(files), __builtin_popcount(ranks));
}

// The same after the black move played in place and taken back (alias
// GetBlackKingRegionSpreadAfterMove).
int BlackKingRegionSpreadAfterMove(TChessboard& b, const TMove& move) {
    if (move.m_byFrom == move.m_byTo) return BlackKingRegionSpread(b, b.BlackKingSquare());
    const bool kingMove = move.m_byFrom == b.BlackKingSquare();
    const TTemporaryPieceMove played(b, move.m_byFrom, move.m_byTo, move.PromotionKind());
    return BlackKingRegionSpread(b, kingMove ? move.m_byTo : b.BlackKingSquare());
}

// Black's legal replies on `c`: the pass of one-colour play included.
uint8_t LegalBlackReplies(TChessboard& c, TMove* out) { return c.FilterLegalBlackMoves(out, GenerateBlackMoveList(c, out)); }

// Probe A: a queen promotion after which every reply is mated quickly.
bool ProbeQueenPromotions(TChessboard& b) {
    if (b.m_shPliesLeft < 23 || WhiteFigures(b) > 2 || Men(b) <= 7) return false;
    for (uint8_t s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        TMove promotions[4];
        const uint8_t n = GenerateQueenPromotionsOfPawn(b, promotions, s);
        for (uint8_t i = 0; i < n; ++i)
            if (IsWhiteMoveForcingMateInAllReplies(b, promotions[i])) return true;
    }
    return false;
}

bool AdmitLoneQueen(TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    const uint8_t bk = b.BlackKingSquare();
    const int figures = BlackFigures(b);
    if (figures == 0 || (figures == 1 && (pc[PC_BB] == 1 || pc[PC_BN] == 1))) {
        int n = 0;
        for (int s = 0; s < 64; ++s)
            if (s != bk && (b.m_aBoard[s] & COLOUR_BLACK) && KingDistance(uint8_t(s), bk) == 1) ++n;
        const bool offEdge = EdgeDistance(bk) > 0;
        return (n <= 2 && offEdge) || (n <= 1 && !IsCorner(bk)) || (pc[PC_WP] == 0 && offEdge && n == 3);
    }
    // With more black figures: only when some were free at the root, at most
    // one black man can move now, and a pawn of the lower ranks can run
    // (FindFreeBlackPawnOnLowerRanks is the white-move analysis'
    // FindAdvancingBlackPawn).
    const uint8_t* free = b.m_pSearchContext->m_aRootFreeBlackFigures;
    const bool anyFree = (free[0] | free[1] | free[2] | free[3]) != 0;
    return anyFree && CountMobileBlackPieces(b, false) <= 1 && FindAdvancingBlackPawn(b) != NO_SQUARE;
}

// Probe B: a lone queen (and king) against the black king two squares from
// the white one: moves that drive the king to the edge or shrink its region,
// and the queen's check from between the kings.
bool ProbeLoneQueen(TChessboard& b) {
    const uint16_t L = b.m_shPliesLeft;
    const uint8_t* pc = b.m_aPieceCounts;
    if (L <= 15 || KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) != 2 || b.m_chWhiteChecker >= 0 ||
        pc[PC_WQ] != 1 || WhiteFigures(b) != 1 || !AdmitLoneQueen(b))
        return false;
    const int e = EdgeDistance(b.BlackKingSquare());
    const uint8_t mid = FindSquareBetweenOpposedKings(b);  // alias GetSquareBetweenKings
    const int spread = BlackKingRegionSpread(b, b.BlackKingSquare());
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove move = moves[i];
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(b, move, result);
        if (!c) continue;
        TMove replies[kMoveRoom];
        const uint8_t r = LegalBlackReplies(*c, replies);
        const bool opposition = mid != 0 && move.m_byTo == mid && b.m_aBoard[move.m_byFrom] == WHITE_QUEEN;
        if (!opposition) {
            bool kingOnly = true, nearerEdge = true, noWider = true;
            for (uint8_t j = 0; j < r && kingOnly; ++j) {
                kingOnly = replies[j].m_byFrom == c->BlackKingSquare();
                nearerEdge = nearerEdge && EdgeDistance(replies[j].m_byTo) < e;
                noWider = noWider && BlackKingRegionSpreadAfterMove(*c, replies[j]) <= spread;
            }
            if (!kingOnly || !(nearerEdge || noWider)) continue;
        }
        const bool check = c->m_chBlackChecker == int8_t(mid);
        if (IsWhiteMoveForcingMateInAllReplies(b, move)) return true;
        if (!opposition || L < 18 || !check) continue;
        // The queen's check from between the kings: after every reply the
        // white king takes the opposition with a forced mate.
        c = PlayOnChild<Side::White>(b, move, result);
        if (!c) continue;
        bool all = true;
        for (uint8_t j = 0; j < r && all; ++j) {
            TChessboard* d = PlayOnChild<Side::Black>(*c, replies[j], result);
            if (!d) continue;
            all = !IsEscape(result) && HasWhiteKingOppositionMoveForcingMate(*d);
        }
        if (all) return true;
    }
    return false;
}

// One of White's last three moves took a queen.
bool TookQueenLately(const TChessboard& b) {
    const TChessboard* after = b.m_pParent;  // after White's move
    for (int k = 0; k < 3 && after != nullptr && after->m_pParent != nullptr; ++k) {
        const TChessboard* before = after->m_pParent;
        if ((before->m_aBoard[after->m_LastMove.m_byTo] & 0x0C) == 0x0C && !after->m_LastMove.IsPass()) return true;
        after = before->m_pParent;
    }
    return false;
}

// Black can take back on `square` in `c` (the capture just made there).
bool CanBlackRetake(TChessboard& c, uint8_t square) {
    const uint8_t sf = FileOf(square), sr = RankOf(square), bk = c.BlackKingSquare();
    const int checker = c.m_chBlackChecker;
    if (checker < 0 || checker == square) {
        uint8_t taker;
        return (KingDistance(bk, square) == 1 && !c.IsSquareAttackedByWhite(sf, sr)) ||
               c.FindBlackNonKingPieceCapturingOnSquare(sf, sr, &taker);
    }
    if (KingDistance(bk, square) != 1) return false;
    const TLiftedPiece king(c, bk);
    return !c.IsSquareAttackedByWhiteScan(sf, sr);
}

// Both pieces of the capture stand where they stood at the line's start and
// nothing of the line touched their squares: was the piece hanging then?
bool WasAlreadyHanging(TChessboard& b, const TMove& capture) {
    const TChessboard* root = b.m_pSearchContext ? b.m_pSearchContext->m_pLineRootBoard : nullptr;
    if (root == nullptr) return false;
    const uint8_t from = capture.m_byFrom, to = capture.m_byTo;
    if (root->m_aBoard[from] != b.m_aBoard[from] || root->m_aBoard[to] != b.m_aBoard[to]) return false;
    for (const TChessboard* p = &b; p != nullptr && p != root; p = p->m_pParent)
        if (p->m_LastMove.m_byTo == from || p->m_LastMove.m_byTo == to) return false;
    // The capture played by hand on a copy of the first position.
    TChessboard first = *root;
    const TTemporaryPieceMove played(first, from, to, capture.PromotionKind());
    first.m_chBlackChecker = -1;
    return !CanBlackRetake(first, to);
}

// Probe C: checks and mate threats (and captures of a lone or just promoted
// black queen): a forced single reply, or a capture that Black cannot
// answer, after which a quicker search mates.
bool ProbeForcingLines(TChessboard& b) {
    const uint16_t L = b.m_shPliesLeft;
    if (L <= 17) return false;
    const uint8_t* pc = b.m_aPieceCounts;
    TMove list[kMoveRoom];
    uint8_t n = ListWhiteForcingMovesForQuickerMate(b, list);  // alias GenerateChecksAndMateThreats
    const bool justPromoted = b.m_pParent != nullptr && b.m_LastMove.PromotionKind() != 0;
    if (L > 21) {
        // AppendWhiteCapturesWithMateThreat: alias AppendSafeCapturesOnSquare.
        if (pc[PC_BQ] == 1) {
            for (uint8_t s = 0; s < 64; ++s)
                if (b.m_aBoard[s] == BLACK_QUEEN) n = AppendWhiteCapturesWithMateThreat(b, s, n, list);
        } else if (pc[PC_BQ] == 0 && justPromoted) {
            n = AppendWhiteCapturesWithMateThreat(b, b.m_LastMove.m_byTo, n, list);
        }
    }
    const bool queenCaptured = TookQueenLately(b);
    const int wf = WhiteFigures(b);
    const int immobile = CountImmobileWhiteFigures(b);
    const bool few = queenCaptured && (wf <= 2 || (wf == 3 && 3 - immobile -
                                                                   (HasBlackPawnBlockedByWhiteFigureOnSecondRank(b) ? 1 : 0) <=
                                                               2));
    const uint8_t bk = b.BlackKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const TMove move = list[i];
        uint8_t result;
        // 1. A forced single reply, then a quicker mate.
        if (few && L > 23 &&
            (BlackFigures(b) > 0 || !IsCorner(bk) || HasBlackKingFlightFromSquare(b, FileOf(bk), RankOf(bk)))) {
            if (TChessboard* c = PlayOnChild<Side::White>(b, move, result)) {
                TMove replies[kMoveRoom];
                if (LegalBlackReplies(*c, replies) == 1) {
                    TChessboard* d = PrepareChild(*c);
                    if (d && MakeBlackMove(*d, replies[0], true) == MOVE_MADE && LookForQuickerMate15(*d)) return true;
                }
            }
        }
        // 2. A capture Black cannot answer by taking back.
        const uint8_t captured = b.m_aBoard[move.m_byTo], capturer = b.m_aBoard[move.m_byFrom];
        if (captured == NO_PIECE) continue;
        const bool capturesQueen = captured == BLACK_QUEEN && pc[PC_BQ] == 1;
        TChessboard* c = PlayOnChild<Side::White>(b, move, result);
        if (!c) continue;
        if (capturer != WHITE_KING && capturer != WHITE_PAWN) {
            if (CanBlackRetake(*c, move.m_byTo) || WasAlreadyHanging(b, move)) continue;
        }
        // 3. Searched on with the full driver when the king is nearly
        // without flights (counted with the king lifted, so that a checking
        // line covers the square behind it), else with the capped member.
        const int allowed = (queenCaptured || capturesQueen || (justPromoted && move.m_byTo == b.m_LastMove.m_byTo)) ? 1 : 0;
        const bool recurse = L >= 22 && wf <= 3 &&
                             WithSquareEmptied(*c, c->BlackKingSquare(), [&] { return CountBlackKingFlightSquares(*c); }) <=
                                 allowed;
        // 4. Every reply mated.
        TMove replies[kMoveRoom];
        const uint8_t r = GenerateBlackMoveList(*c, replies);
        bool made = false, all = true;
        for (uint8_t j = 0; j < r && all; ++j) {
            TChessboard* d = PlayOnChild<Side::Black>(*c, replies[j], result);
            if (!d) continue;
            made = true;
            all = !IsEscape(result) && (recurse ? LookForQuickerMate(*d) : LookForQuickerMate13(*d));
        }
        if (!all) continue;
        if (made || c->m_chBlackChecker >= 0) return true;
    }
    return false;
}

}  // namespace

bool RunQuickerMatePostLoopProbes(TChessboard& board, uint16_t cap) {
    if (cap > 13) return false;
    if (ProbeQueenPromotions(board)) return true;
    if (cap != 13) return false;
    return ProbeLoneQueen(board) || ProbeForcingLines(board);
}
