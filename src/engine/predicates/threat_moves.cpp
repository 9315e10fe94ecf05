// White's quiet forcing moves: those after which White threatens mate (or,
// ahead in material, squeezes Black), whether one of them leaves its piece
// safe, and the test whether White's rook wins a black pawn standing above
// a square with a mating check or a forcing follow-up. Trials go to the next
// ply slots; the rook test imagines its capture on the record itself and
// puts every byte back before it returns.
#include "engine/predicates/black_guard_answers.h"
#include "engine/predicates/black_occupation.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/check_lists.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/squeeze.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/rook_pawn_capture.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_tests.h"
#include "engine/predicates/threat_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/threat_tests.h"

using namespace core::detail;

namespace {

// White could win a black queen standing now: the white king takes it
// undefended, or another white piece takes it; in check from elsewhere only
// the king's capture counts.
bool CanWhiteWinBlackQueen(TChessboard& b) {
    const uint8_t wk = b.WhiteKingSquare();
    const int checker = b.m_chWhiteChecker;
    for (uint8_t s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_QUEEN) continue;
        const uint8_t f = FileOf(s), r = RankOf(s);
        if (KingDistance(wk, s) == 1 && !WithSquareEmptied(b, wk, [&] { return b.IsSquareAttackedByBlack(f, r); }))
            return true;
        uint8_t taker;
        if ((checker < 0 || checker == s) && b.FindWhiteNonKingPieceCapturingOnSquare(f, r, &taker)) return true;
    }
    return false;
}

// After White's move to t (c, Black not in check): the threat test the
// move calls for holds. A quiet move, no white heavy piece, or many black
// figures: a mate-in-one threat; a capture of little worth while a black
// queen can be won: the same; otherwise a short-mate threat unless the
// moved piece can be taken.
bool ThreatensMate(TChessboard& b, TChessboard& c, uint8_t captured, uint8_t t) {
    const uint8_t* pc = b.m_aPieceCounts;
    if (!captured || !(pc[PC_WQ] || pc[PC_WR]) || Figures(b, 1) > 4) return HasWhiteMateInOneThreat(c);
    if (Value(captured) < 4 && pc[PC_BQ] && CanWhiteWinBlackQueen(b)) return HasWhiteMateInOneThreat(c);
    return CanBlackTakeMovedWhitePiece(c, t) ? HasWhiteMateInOneThreat(c) : HasWhiteShortMateThreat(c);
}

// The piece White just moved to t (or, in single check, the checker) stays:
// in double check only the black king could take it.
bool IsMovedPieceSafe(TChessboard& c, uint8_t t) {
    const int checker = c.m_chBlackChecker;
    if (checker < 0) return !CanBlackTakeMovedWhitePiece(c, t);
    if (checker < 64) return !CanBlackTakeMovedWhitePiece(c, checker);
    return !IsWhiteCheckerTaken(c, t);
}

// The rook test's change of the record: a white rook on the pawn's square,
// its own square emptied, its tracked square moved; undone on destruction.
class TImaginedRookCapture {
public:
    TImaginedRookCapture(TChessboard& b, uint8_t pawn, uint8_t rook)
        : m_Board(b), m_byPawn(pawn), m_byRook(rook), m_byPawnCode(b.m_aBoard[pawn]),
          m_byTracked(b.m_aWhiteRookSquares[0]) {
        b.m_aBoard[pawn] = WHITE_ROOK;
        b.m_aBoard[rook] = NO_PIECE;
        b.m_aWhiteRookSquares[0] = pawn;
    }
    ~TImaginedRookCapture() {
        m_Board.m_aWhiteRookSquares[0] = m_byTracked;
        m_Board.m_aBoard[m_byRook] = WHITE_ROOK;
        m_Board.m_aBoard[m_byPawn] = m_byPawnCode;
    }
    TImaginedRookCapture(const TImaginedRookCapture&) = delete;
    TImaginedRookCapture& operator=(const TImaginedRookCapture&) = delete;

private:
    TChessboard& m_Board;
    uint8_t m_byPawn, m_byRook, m_byPawnCode, m_byTracked;
};

// Quick answers before the simulation: the pawn's square when Black's
// pawns are far from promoting and the pawn is easily won.
enum class TQuick { Win, Simulate };

TQuick QuickRookVerdict(TChessboard& b, uint8_t p) {
    int lowest = -1, next = -1;
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN || s == p) continue;
        if (lowest < 0) lowest = s;
        else if (next < 0) next = s;
    }
    if (lowest >= 0 && RankOf(uint8_t(lowest)) <= 1) return TQuick::Simulate;
    const int pf = FileOf(p);
    for (const int f : {pf - 1, pf + 1}) {
        if (f < 0 || f > 7) continue;
        if (b.m_aBoard[SquareOf(f, 1)] != BLACK_PAWN || (b.m_aBoard[SquareOf(f, 0)] & COLOUR_WHITE)) continue;
        if (b.IsSquareAttackedByBlack(uint8_t(f), 2) || (next >= 0 && RankOf(uint8_t(next)) <= 2))
            return TQuick::Simulate;
    }
    const int kf = b.m_byBlackKingFile;
    if (pf == kf) return TQuick::Win;
    // The squares along the pawn's rank up to the black king's file.
    int pieces = 0, piece = -1;
    for (int f = pf + SignOf(kf - pf);; f += SignOf(kf - pf)) {
        const int s = SquareOf(f, RankOf(p));
        if (b.m_aBoard[s]) ++pieces, piece = s;
        if (f == kf) break;
    }
    if (pieces == 0) return TQuick::Win;
    if (pieces == 1 && (b.m_aBoard[piece] & COLOUR_BLACK) &&
        !b.IsSquareAttackedByBlack(FileOf(uint8_t(piece)), RankOf(uint8_t(piece))))
        return TQuick::Win;
    return HasBlackCaptureOntoFirstRank(b, uint8_t(pf)) ? TQuick::Simulate : TQuick::Win;
}

// The white rook on p checks the black king along a clear file or rank.
bool RookChecksKing(const TChessboard& b, uint8_t p) {
    const uint8_t k = b.BlackKingSquare();
    return (FileOf(p) == FileOf(k) || RankOf(p) == RankOf(k)) && IsPathClear(b, p, k);
}

// With the rook imagined on p and no check: a threat move of White's that
// forces mate, Black unable to occupy, cover or guard its target.
bool HasForcingThreatAfterCapture(TChessboard& w) {
    TMove threats[kMoveRoom];
    const uint8_t n = ListWhiteThreatMoves(w, threats);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* e = PlayOnChild<Side::White>(w, threats[i], result);
        if (!e) continue;
        const uint8_t t = threats[i].m_byTo;
        if (CanBlackOccupySquareSafely(*e, FileOf(t), RankOf(t)) || !AreAllBlackRepliesMatedInOne(*e) ||
            CanBlackGuardSquareWithoutMateInOne(*e, t))
            continue;
        if (e->m_chBlackChecker < 0 && !IsMateInOneSweepingRookAfterBlackPass(*e)) continue;
        const TSearchContext* ctx = e->m_pSearchContext;
        if (ctx && !CanBlackReplyCoverSquare(*e, ctx->m_nMateMove.m_byTo, t)) return true;
    }
    return false;
}

// White's moves that threaten mate or squeeze Black; with `checks` every
// checking move as well.
uint8_t ListThreatMoves(TChessboard& b, TMove* out, bool checks) {
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(b, moves);
    uint8_t written = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t t = moves[i].m_byTo, captured = b.m_aBoard[t];
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(b, moves[i], result);
        if (!c) continue;
        if (c->m_chBlackChecker >= 0 && checks) {
            out[written++] = moves[i];
            continue;
        }
        const bool threat = c->m_chBlackChecker < 0 && ThreatensMate(b, *c, captured, t);
        if (threat || SqueezesBlack<TBlackMoveTest::Safe>(*c, captured, t)) out[written++] = moves[i];
    }
    return written;
}

}  // namespace

uint8_t ListWhiteThreatMoves(TChessboard& board, TMove* out) { return ListThreatMoves(board, out, false); }
uint8_t ListWhiteForcingMovesForQuickerMate(TChessboard& board, TMove* out) { return ListThreatMoves(board, out, true); }

bool HasSafeWhiteThreatMove(TChessboard& board) {
    TMove moves[kMoveRoom];
    const uint8_t n = ListWhiteThreatMoves(board, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(board, moves[i], result);
        if (c && IsMovedPieceSafe(*c, moves[i].m_byTo)) return true;
    }
    return false;
}

uint8_t FindWinningRookCaptureOfBlackPawnAbove(TChessboard& board, uint8_t square) {
    int p = -1;
    for (int s = square + 8; s < 56; s += 8)
        if (board.m_aBoard[s]) {
            p = s;
            break;
        }
    if (p < 0 || board.m_aBoard[p] != BLACK_PAWN || !board.m_aPieceCounts[PC_WR] ||
        board.IsSquareAttackedByBlack(FileOf(uint8_t(p)), RankOf(uint8_t(p))))
        return 0;
    const uint8_t pawn = uint8_t(p);
    if (QuickRookVerdict(board, pawn) == TQuick::Win) return pawn;
    if (!board.IsWhiteToMove() && board.m_chBlackChecker >= 0) return pawn;
    if (board.m_chWhiteChecker >= 0) return 0;
    // The first rook: the tracked one, or the first on the board.
    uint8_t rook = board.m_aWhiteRookSquares[0];
    if (!board.m_bPieceSquaresTracked || board.m_aBoard[rook] != WHITE_ROOK)
        for (rook = 0; rook < 64 && board.m_aBoard[rook] != WHITE_ROOK; ++rook) {
        }
    if (rook >= 64) return 0;
    return IsRookCaptureOfPawnWinning(board, pawn, rook) ? pawn : 0;
}

bool IsRookCaptureOfPawnWinning(TChessboard& b, uint8_t pawn, uint8_t rook) {
    if (!b.IsWhiteToMove() && b.m_chBlackChecker >= 0) return true;
    if (b.m_chWhiteChecker >= 0) return false;
    const TImaginedRookCapture capture(b, pawn, rook);
    if (RookChecksKing(b, pawn)) {
        TChessboard* d = &b;
        if (b.IsWhiteToMove() && !(d = PlayWhitePass(b))) return false;
        const int8_t saved = d->m_chBlackChecker;
        d->m_chBlackChecker = int8_t(pawn);
        const bool escapes = d->CanBlackEscapeCheck();
        d->m_chBlackChecker = saved;
        return !escapes;
    }
    TChessboard* w = &b;
    if (!b.IsWhiteToMove() && !(w = PlayBlackPass(b))) return false;
    return HasForcingThreatAfterCapture(*w);
}

bool IsMateInOneSweepingRookAfterBlackPass(TChessboard& board) {
    TChessboard* w = board.m_chBlackChecker < 0 ? PlayBlackPass(board) : PrepareChild(board);
    return w && IsMateInOneSweepingRook(*w);
}

bool CanBlackReplyCoverSquare(TChessboard& board, uint8_t square, uint8_t excluded) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    const uint8_t f = FileOf(square), r = RankOf(square);
    for (int i = 0; i < n; ++i) {
        const TMove& m = replies[i];
        if (m.m_byTo == excluded) continue;
        uint8_t result;
        TChessboard* c;
        if (m.IsPass()) {
            c = PlayBlackPass(board);
            result = 1;
        } else {
            c = PlayOnChild<Side::Black>(board, m, result);
        }
        if (!c) continue;
        if (IsEscape(result)) return true;
        uint8_t taker;
        if (c->FindBlackNonKingPieceCapturingOnSquare(f, r, &taker)) return true;
        // After a White pass, can the moved piece go on to guard the square?
        TChessboard* pass = PlayWhitePass(*c);
        TMove guards[kMoveRoom];
        if (pass && GenerateBlackPieceMovesToGuardSquare(*pass, m.m_byTo, square, guards) > 0) return true;
    }
    return false;
}
