// The core of the single-queen mate search (SH_SINGLEQUEENMATE): White's
// lone queen mates a black king whose figures are blocked. Its move
// orderings steer the queen toward a corner or a mating square and take the
// black king's furthest escapes first; its black-to-move node gives a line
// up once the king is out of reach of the target; its driver runs the search
// per target square and reports the mating first moves. The white-to-move
// nodes are the search's (engine/mate/single_queen_mate.cpp).
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/mate/single_queen_search.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/single_queen_mate.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

constexpr int kMoveRoom = 256;
constexpr uint8_t kCorners[4] = {0, 56, 63, 7};  // a1, a8, h8, h1
// Neighbours of a king square, in the order the corner scoring visits them.
constexpr int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

uint8_t TargetOf(const TSearchContext& ctx) {
    return uint8_t(ctx.m_nSingleQueenMateSquares >> (8 * (ctx.m_bySingleQueenMatePhase & 3)));
}

// The open corner nearest the black king: no square within two king steps
// of it that Black can take on. 0xFF when none is open.
uint8_t ChooseCorner(TChessboard& b) {
    uint8_t best = NO_SQUARE;
    int bestDistance = 99;
    for (const uint8_t corner : kCorners) {
        bool open = true;
        for (int f = FileOf(corner) - 2; f <= FileOf(corner) + 2 && open; ++f)
            for (int r = RankOf(corner) - 2; r <= RankOf(corner) + 2 && open; ++r)
                if (OnBoard(f, r)) open = !CanBlackCaptureOnSquare(b, uint8_t(f), uint8_t(r));
        const int d = KingDistance(corner, b.BlackKingSquare());
        if (open && d < bestDistance) bestDistance = d, best = corner;
    }
    return best;
}

// P repeats the position four (six, ...) half-moves back over reversible
// moves with the same black castling value; the earlier position must lie
// within the run's lines and on P's side to move.
bool RepeatsWithinRun(const TChessboard& p) {
    const TChessboard* x = &p;
    for (int i = 0; i < 4; ++i) {
        if (!x->m_pParent || WasReachedIrreversibly(*x)) return false;
        x = x->m_pParent;
    }
    for (const TChessboard* q = x;;) {
        if (std::equal(q->m_aBoard, q->m_aBoard + 64, p.m_aBoard) &&
            q->GetBlackCastlingValue() == p.GetBlackCastlingValue()) {
            const bool counts = q->m_shPliesLeft != 0 && q->m_shPliesLeft <= ProblemSearchPliesOf(p) &&
                                (q->m_shPliesLeft & 1) == (p.m_shPliesLeft & 1);
            return counts;
        }
        if (!q->m_pParent || !q->m_pParent->m_pParent || WasReachedIrreversibly(*q) ||
            WasReachedIrreversibly(*q->m_pParent))
            return false;
        q = q->m_pParent->m_pParent;
    }
}

}  // namespace

bool OrderSingleQueenWhiteMoves(TChessboard& board, uint8_t count, TMove* moves, uint8_t target) {
    if (board.m_aPieceCounts[PC_WQ] != 1) {
        if (board.m_aPieceCounts[PC_WP] == 0) return false;
        for (uint8_t i = 0; i < count; ++i) {
            const bool pawn = board.m_aBoard[moves[i].m_byFrom] == WHITE_PAWN;
            moves[i].m_chScore = !pawn ? 32 : (moves[i].m_byTo - moves[i].m_byFrom < 15 ? 1 : 0);
        }
        SortMovesBySignedScore(moves, count);
        return false;
    }
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    if (board.m_pSearchContext->m_chSingleQueenMode != 0) {
        const uint8_t corner = ChooseCorner(board);
        // No open corner: 0xFF is read as file 7, rank -1.
        const int cf = corner == NO_SQUARE ? 7 : FileOf(corner), cr = corner == NO_SQUARE ? -1 : RankOf(corner);
        for (uint8_t i = 0; i < count; ++i) {
            TChessboard* trial = PrepareChild(board);
            TMove played = moves[i];
            if (!trial || !MakeWhiteMove(*trial, played)) {
                moves[i].m_chScore = 127;
                continue;
            }
            const uint8_t to = moves[i].m_byTo;
            if (KingDistance(to, board.BlackKingSquare()) <= 1 && !trial->IsSquareAttackedByWhite(FileOf(to), RankOf(to))) {
                moves[i].m_chScore = 126;
                continue;
            }
            int score = -128;
            for (const auto& n : kNeighbours) {
                const int f = kf + n[0], r = kr + n[1];
                if (!OnBoard(f, r) || trial->IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) continue;
                score = std::max(score, std::abs(f - cf) + std::abs(r - cr));
            }
            moves[i].m_chScore = int8_t(score);
        }
        SortMovesBySignedScore(moves, count);
        return false;
    }
    // Toward the target square: its file and rank are read unsigned (0xFF
    // is file 7, rank 31).
    const int tf = target & 7, tr = target >> 3;
    const int df = kf - tf, dr = kr - tr, sx = SignOf(df), sy = SignOf(dr);
    const int wf = std::abs(dr) <= std::abs(df) ? 2 : 1, wr = 3 - wf;
    if (sx == 0 && sy == 0 && IsMateInOne(board)) return true;
    int x = kf + sx, y = kr + sy;
    const bool fileClamped = x < 0 || x > 7, rankClamped = y < 0 || y > 7;
    x = std::clamp(x, 0, 7);
    y = std::clamp(y, 0, 7);
    // Is the square behind the king covered without the queen?
    const int q = WhiteQueenSquareOf(board);
    bool covered = false;
    if (q >= 0) {
        board.m_aBoard[q] = NO_PIECE;
        board.m_aPieceCounts[PC_WQ] = 0;
        covered = board.IsSquareAttackedByWhite(uint8_t(x), uint8_t(y));
        board.m_aBoard[q] = WHITE_QUEEN;
        board.m_aPieceCounts[PC_WQ] = 1;
    }
    for (uint8_t i = 0; i < count; ++i) {
        const int mf = FileOf(moves[i].m_byTo), mr = RankOf(moves[i].m_byTo);
        const int ax = std::abs(mf - x), ay = std::abs(mr - y);
        uint16_t s = uint16_t(4 * std::max(ax, ay) + wr * ay + wf * ax);
        if (s == 0 && !covered) s = 30;
        if (!(fileClamped && mf == kf) && SignOf(mf - kf) != sx) s += sx != 0 ? 15 : 1;
        if (!(rankClamped && mr == kr) && SignOf(mr - kr) != sy) s += sy != 0 ? 15 : 1;
        if ((mf == kf && !fileClamped) || (mr == kr && !rankClamped)) s += 15;
        moves[i].m_chScore = int8_t(uint8_t(s));
    }
    SortMovesBySignedScore(moves, count);
    return false;
}

int32_t OrderSingleQueenBlackReplies(TChessboard& board, uint8_t count, TMove* moves, uint8_t target) {
    if (board.m_aPieceCounts[PC_WQ] != 1 && board.m_aPieceCounts[PC_WP] == 0) return -1;
    const int8_t mode = board.m_pSearchContext->m_chSingleQueenMode;
    const int tf = target & 7, tr = target >> 3;
    int32_t k = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* trial = PrepareChild(board);
        if (!trial) return -1;
        TMove played = moves[i];
        const uint8_t result = MakeBlackMove(*trial, played, false);
        if (static_cast<int8_t>(result) < 0) return -1;
        if (result == MOVE_REFUSED) {
            moves[i].m_chScore = int8_t(uint8_t(255));
            continue;
        }
        if (RepeatsWithinRun(*trial)) return -1;
        const uint8_t mover = board.m_aBoard[moves[i].m_byFrom];
        if (mover != BLACK_KING && (mode == 0 || mover != BLACK_PAWN)) return -1;
        ++k;
        const int df = std::abs(tf - FileOf(moves[i].m_byTo)), dr = std::abs(tr - RankOf(moves[i].m_byTo));
        const int m = target != NO_SQUARE ? std::max(df, dr) : dr;
        moves[i].m_chScore = int8_t(uint8_t(254 - (8 * (df + dr) + m)));
    }
    SortMovesByUnsignedScore(moves, count);
    return k;
}

int8_t SearchSingleQueenBlackReplies(TChessboard& board, uint8_t flag) {
    TSearchContext& ctx = *board.m_pSearchContext;
    const uint8_t target = TargetOf(ctx);
    TMove replies[kMoveRoom];
    uint8_t count = GenerateBlackMoveList(board, replies);
    if (board.m_shPliesLeft >= 4) {
        const int32_t k = OrderSingleQueenBlackReplies(board, count, replies, target);
        if (k < 0) return 0;
        count = uint8_t(k);
    }
    const unsigned slot = board.m_shPliesLeft;
    if (slot >= PLY_STACK_SLOTS) return 0;
    ctx.m_aPlyMoveCount[slot] = count;
    ctx.m_apPlyMoves[slot] = replies;
    bool made = false;
    const bool targetKnown = !(target == NO_SQUARE && ctx.m_chSingleQueenMode != 0);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(board);
        if (!child) return 0;
        TMove reply = replies[i];
        const uint8_t result = MakeBlackMove(*child, reply, false);
        if (result == MOVE_MADE_BLACK_ESCAPES) return 0;
        if (result == MOVE_REFUSED) continue;
        made = true;
        ctx.m_aPlyMoveIndex[slot] = i;
        ctx.m_aPlyMoveIndex2[slot] = i;
        // Out of reach: the king stands further from the target than White
        // has moves left to drive it there.
        if (targetKnown && KingDistance(target, child->BlackKingSquare()) > (child->m_shPliesLeft >> 1)) return -1;
        const int8_t r = FindMateForMoveOrdering(*child, flag);
        if (r <= 0) return r;
    }
    if (made) return 1;
    return board.m_chBlackChecker != -1 ? 1 : 0;
}

bool AreBlackPawnsLocked(const TChessboard& board) {
    for (int s = 8; s < 64; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        if (board.m_aBoard[s - 8] == NO_PIECE) return false;
        const int f = s & 7;
        if (RankOf(s) >= 2 && ((f > 0 && board.m_aBoard[s - 9] == WHITE_PAWN) || (f < 7 && board.m_aBoard[s - 7] == WHITE_PAWN)))
            return false;
    }
    return true;
}

bool FindSingleQueenMateMoves(TChessboard& board, TMoveList& moves) {
    if (!(board.m_nHeuristics & SH_SINGLEQUEENMATE) || (board.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) || !board.m_pSearchContext)
        return false;
    TSearchContext& ctx = *board.m_pSearchContext;
    const uint32_t saved = board.m_nHeuristics;
    board.m_nHeuristics = SH_SINGLEQUEENMATE;
    board.m_nHeurParams = ComputeHeurParams(board);
    bool found = false;
    for (uint8_t i = 0; i < 4 && !found; ++i) {
        if (uint8_t(ctx.m_nSingleQueenMateSquares >> (8 * i)) == NO_SQUARE && ctx.m_chSingleQueenMode == 0) break;
        ctx.m_bySingleQueenMatePhase = i;
        board.m_nHeurParams = ComputeHeurParams(board);
        found = FindMateForSingleQueen(board, i) == 1;
        // Without target squares the search runs once.
        if (!found && ctx.m_chSingleQueenMode != 0) break;
    }
    if (!found) {
        board.m_nHeuristics = saved & ~uint32_t(SH_SINGLEQUEENMATE);
        board.m_nHeurParams = ComputeHeurParams(board);
        return false;
    }
    for (const TMove& m : ctx.m_SingleQueenMateMoves.m_vMoves) moves.Push(m);
    const TSolutionReporting report = ProblemSolutionReporting(board);
    if (!report.m_bAllSolutions) return true;
    if (report.m_bStopRelaxOnFirstSolution) SetProblemStopRelaxHeuristics(board);
    if (!report.m_pfnSolutionFound) return true;
    static const std::wstring kNoDescription;
    for (const TMove& m : moves.m_vMoves) {
        char text[7];
        m.Format(text, board.m_aBoard[m.m_byFrom], board.m_aBoard[m.m_byTo] != NO_PIECE);
        report.m_pfnSolutionFound(m.AsUInt32(), text, report.m_nId,
                                  report.m_pDescription ? *report.m_pDescription : kNoDescription);
    }
    return true;
}
