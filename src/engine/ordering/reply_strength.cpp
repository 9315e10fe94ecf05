// Black's possibilities in a position: is a black reply strong (White has
// no cheap answer), a scoring of Black's replies that gives up at the first
// strong one, can Black win the white piece that just moved, can a black
// piece cover a square, and which black pieces can move at all.
#include <algorithm>

#include "engine/predicates/black_guards.h"
#include "engine/predicates/check_answers.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/guard_candidates.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/ordering/reply_strength.h"
#include "engine/predicates/run_queries.h"
#include "engine/predicates/safe_occupation.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/square_lines.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

uint8_t EdgeDistance(const TChessboard& b) { return uint8_t((b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3); }

// The white king next to t may take there: Black does not cover t once the
// king has left its square.
bool CanWhiteKingTakeOn(TChessboard& b, int t) {
    return IsNextToWhiteKing(b, t) &&
           !WithSquareEmptied(b, b.WhiteKingSquare(), [&] { return b.IsSquareAttackedByBlack(FileOf(t), RankOf(t)); });
}

// White wins the black heavy piece on t (rules 3 and 5 of the strength
// test): the king takes it, or, unless another piece gives check, a white
// piece other than the king does.
bool CanWhiteWinHeavyPieceOn(TChessboard& b, int t) {
    if (CanWhiteKingTakeOn(b, t)) return true;
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != t) return false;
    uint8_t taker;
    return b.FindWhiteNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &taker);
}

// The move that led to `p` cannot be taken back: a pawn moved, or it took
// something (a pass never does).
bool IsIrreversibleMove(const TChessboard& p) {
    const TMove& m = p.m_LastMove;
    const TChessboard* before = p.m_pParent;
    if ((before->m_aBoard[m.m_byFrom] & 0x3f) == KIND_PAWN) return true;
    return !m.IsPass() && before->m_aBoard[m.m_byTo] != 0;
}

// Castling rights of Black on two boards that show the same squares: do
// they forbid calling the other board a repetition of b0?
bool DoCastlingRightsDiffer(const TChessboard& b0, const TChessboard& other) {
    auto hasCastlingMen = [](const TChessboard& x) {
        return x.m_aBoard[60] == BLACK_KING && (x.m_aBoard[56] == BLACK_ROOK || x.m_aBoard[63] == BLACK_ROOK);
    };
    if (!hasCastlingMen(b0) || !hasCastlingMen(other)) return false;
    if (other.m_aBoard[60] != LineRoot(other)->m_aBoard[60]) return false;
    const uint8_t rights = other.GetBlackCastlingValue();
    return rights != 0 && rights != b0.GetBlackCastlingValue();
}

// Rule 6 of the strength test: the reply repeats a position of the line
// within the stipulation.
bool RepeatsEarlierPosition(const TChessboard& b0) {
    const TChessboard* p = &b0;
    for (int step = 0;; ++step) {
        // Two more moves back (four at the first look).
        for (int i = 0; i < (step == 0 ? 4 : 2); ++i) {
            if (!p->m_pParent || IsIrreversibleMove(*p)) return false;
            p = p->m_pParent;
        }
        if (std::equal(b0.m_aBoard, b0.m_aBoard + 64, p->m_aBoard) && !DoCastlingRightsDiffer(b0, *p)) {
            const int v = p->m_shPliesLeft;
            return ((v ^ b0.m_shPliesLeft) & 1) == 0 && v <= StipulationPlies(b0) && v != 0;
        }
    }
}

}  // namespace

bool IsStrongBlackReply(TChessboard& board) {
    const int t = board.m_LastMove.m_byTo;
    const uint8_t tf = FileOf(uint8_t(t)), tr = RankOf(uint8_t(t));
    if ((board.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && board.m_pSearchContext && board.m_pSearchContext->m_bKeepKingOnEdgeStrict &&
        board.m_aBoard[t] == BLACK_KING && !IsMateInOne(board))
        return true;
    if (board.m_LastMove.PromotionKind() == KIND_QUEEN) {
        uint8_t taker;
        if (!FindWhitePieceToOccupySquareSafely(board, tf, tr, &taker) && !IsMateInOne(board)) return true;
    }
    if (board.m_chWhiteChecker >= 0) {
        if (board.m_chWhiteChecker == 64) return true;
        if (board.m_aBoard[t] == BLACK_ROOK) {
            if (board.m_chWhiteChecker == t) {
                uint8_t taker;
                if (!CanWhiteKingTakeOn(board, t) && !board.FindWhiteNonKingPieceCapturingOnSquare(tf, tr, &taker))
                    return true;
            } else if (!CanWhiteKingTakeOn(board, t)) {
                return true;
            }
        }
    }
    if (board.m_aPieceCounts[PC_WQ] == 0) return true;
    if (KingDistance(board.WhiteKingSquare(), board.BlackKingSquare()) > 3) {
        const int heavy = board.m_aPieceCounts[PC_BQ] + board.m_aPieceCounts[PC_BR];
        if (heavy >= 2) return true;
        if (heavy == 1) {
            const uint8_t* p = std::find(board.m_aBoard, board.m_aBoard + 64, board.m_aPieceCounts[PC_BR] ? BLACK_ROOK : BLACK_QUEEN);
            if (p != board.m_aBoard + 64 && !CanWhiteWinHeavyPieceOn(board, int(p - board.m_aBoard))) return true;
        }
    }
    return RepeatsEarlierPosition(board);
}

uint8_t SortBlackRepliesUnlessStrong(TChessboard& board, uint8_t count, TMove* moves) {
    uint8_t accepted = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TMove& m = moves[i];
        const uint8_t mover = board.m_aBoard[m.m_byFrom], taken = board.m_aBoard[m.m_byTo];
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(board, m, result);
        if (!a) {
            m.m_chScore = 127;
            continue;
        }
        if (IsEscape(result) || IsStrongBlackReply(*a)) return 255;
        ++accepted;
        if (a->m_chWhiteChecker >= 0 && !CanWhiteEscapeCheck(*a)) {
            m.m_chScore = -128;
            continue;
        }
        int score = a->m_chWhiteChecker >= 0 ? -1 : 0;
        score -= Value(taken);
        if (m.PromotionKind()) score -= m.PromotionKind() == KIND_QUEEN ? 2 : 1;
        if (mover == BLACK_KING) score += 8 * (EdgeDistance(board) - EdgeDistance(*a));
        if (mover > BLACK_PAWN) {
            uint8_t taker;
            if (CanWhitePawnLegallyCaptureOn(*a, m.m_byTo) ||
                FindWhitePieceToOccupySquareSafely(*a, FileOf(m.m_byTo), RankOf(m.m_byTo), &taker))
                ++score;
        }
        m.m_chScore = int8_t(score);
    }
    SortMovesBySignedScore(moves, count);
    return accepted;
}

bool IsLastMovedWhitePieceEnPrise(TChessboard& board) {
    const int t = board.m_LastMove.m_byTo;
    const uint8_t tf = FileOf(uint8_t(t)), tr = RankOf(uint8_t(t));
    const uint8_t piece = board.m_aBoard[t];
    if (piece == WHITE_KING) return false;
    const uint8_t value = Value(piece);
    if (board.m_pParent && !board.m_LastMove.IsPass() && Value(board.m_pParent->m_aBoard[t]) > value) return false;
    uint8_t takers[24];
    const uint8_t nl = board.ListBlackPiecesCapturingOnSquare(tf, tr, takers);
    if (nl == 0) return false;
    int mostValuable = -1;
    for (uint8_t i = 0; i < nl; ++i) {
        const uint8_t v = Value(board.m_aBoard[takers[i] & 63]);
        if (v < value) return true;
        if (v > mostValuable) mostValuable = v;
    }
    uint8_t defenders[32];
    uint8_t nd;
    if (nl == 1) {
        if (IsNextToWhiteKing(board, t)) return false;
        nd = board.m_aBoard[takers[0] & 63] == BLACK_KING ? board.ListWhiteNonKingCapturersMarkPinned(tf, tr, defenders)
                                                    : ListWhiteAttackersOfSquareWithXRay(board, tf, tr, defenders);
    } else {
        nd = ListWhiteAttackersOfSquareWithXRay(board, tf, tr, defenders);
    }
    if (nd == 0) return true;
    if (nd >= nl) return false;
    int cheapest = -1;
    for (uint8_t i = 0; i < nd; ++i) {
        const uint8_t entry = defenders[i] & 0x7f;
        if (entry >= 64) continue;  // pinned
        const int v = Value(board.m_aBoard[entry]);
        if (cheapest < 0 || v < cheapest) cheapest = v;
    }
    return cheapest < 0 || mostValuable <= cheapest;
}

bool HasBlackPieceGuardingSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    const int target = SquareOf(file, rank);
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_BLACK)) continue;
        if (s == target && code != BLACK_PAWN) {
            // The piece on the square itself only has to be able to move.
            TMove moves[64];
            if (board.FilterLegalBlackMoves(moves, board.GenerateBlackPieceMoves(uint8_t(s), moves)) > 0) return true;
            continue;
        }
        if (!IsAskedForGuard(board, s)) continue;
        if (CanBlackPieceMoveToGuardSquare(board, uint8_t(s), uint8_t(target))) return true;
    }
    return false;
}

uint8_t ListMobileBlackPieces(TChessboard& board, TSmallSquareList* set) {
    if (board.IsWhiteToMove()) {
        TChessboard* pass = PrepareChild(board);
        if (!pass || !MakeNullMove(*pass)) return 0;
        return ListMobileBlackPieces(*pass, set);
    }
    const int checker = board.m_LastMove.IsPass() && board.m_pParent && board.m_pParent->m_chWhiteChecker >= 0 &&
                                board.m_pParent->m_chWhiteChecker < 64
                            ? board.m_pParent->m_chWhiteChecker
                            : -1;
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        if (!(board.m_aBoard[s] & COLOUR_BLACK)) continue;
        bool mobile = s == checker;
        if (!mobile) {
            TMove moves[64];
            mobile = board.FilterLegalBlackMoves(moves, board.GenerateBlackPieceMoves(uint8_t(s), moves)) > 0;
        }
        if (!mobile) continue;
        ++n;
        if (set) set->AddUnique(uint8_t(s));
    }
    return n;
}
