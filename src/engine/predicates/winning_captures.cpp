// Winning captures: whether White's cheapest attacker wins a black piece,
// which black piece a white piece wins, whether a white bishop or rook wins
// a square, whether Black saves a threatened piece, and whether Black can
// take a white figure (also after a trial white move).
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/trial_placement.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_captures.h"
#include "engine/predicates/winning_captures.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// A piece captures at most the first man on each of its lines; a pawn on the
// seventh rank gives two targets with four promotions each.
constexpr int kMaxPieceCaptures = 8;

uint8_t ValueOn(const TChessboard& b, uint8_t square) { return PieceValueByKind[b.m_aBoard[square] & KIND_MASK]; }

// The cheapest-attacker rule for the black piece on `target`. excluded is
// left out of the choice; liftSingle empties the attacker's square for the
// recapture test when it is White's only attacker.
uint8_t CheapestWinningAttacker(TChessboard& b, uint8_t target, uint8_t excluded, bool liftSingle) {
    const uint8_t f = FileOf(target), r = RankOf(target);
    uint8_t list[40];
    uint8_t count = b.ListWhiteAttackersOfSquareFlagged(f, r, list);
    if (b.m_nHeuristics & SH_SWEEPINGWHITEROOK) KeepOnlyWhiteRookSquares(b, list, count);
    if (count == 0) return NO_SQUARE;
    uint8_t best = 99, attacker = NO_SQUARE;
    for (uint8_t i = 0; i < count; ++i) {
        if (list[i] >= 64 || list[i] == excluded) continue;
        if (ValueOn(b, list[i]) < best) {
            best = ValueOn(b, list[i]);
            attacker = list[i];
        }
    }
    if (attacker == NO_SQUARE) return NO_SQUARE;
    if (best < ValueOn(b, target)) return attacker;
    uint8_t by;
    const bool recapture = liftSingle && count == 1
                               ? WithSquareEmptied(b, attacker,
                                                   [&] { return b.FindBlackNonKingPieceCapturingOnSquare(f, r, &by); })
                               : b.FindBlackNonKingPieceCapturingOnSquare(f, r, &by);
    if (recapture) return NO_SQUARE;
    if (count > 1) return attacker;
    return KingDistance(target, b.BlackKingSquare()) > 1 ? attacker : NO_SQUARE;
}

// Can White win on (f, r) with a line piece of the given bit: a capture by
// such a piece after which Black cannot take back.
bool CanWhiteLinePieceWinOnSquare(TChessboard& b, uint8_t f, uint8_t r, uint8_t kindBit) {
    const uint8_t* n = b.m_aPieceCounts;
    if (!n[PC_WQ] && !(kindBit == KIND_BISHOP ? n[PC_WB] : n[PC_WR])) return false;
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != int8_t(SquareOf(f, r))) return false;
    uint8_t list[40];
    const uint8_t count = b.ListWhitePiecesCapturingOnSquare(f, r, list);
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = list[i] & 0x3F;
        if ((b.m_aBoard[s] & kindBit) && (b.m_aBoard[s] & KIND_MASK) != KIND_KNIGHT &&
            !CanBlackCaptureOnSquareWithSquareLifted(b, f, r, s))
            return true;
    }
    return false;
}

// Squares of the white figures (queen, rooks, bishops, knights), each once.
uint8_t WhiteFigureSquares(const TChessboard& b, uint8_t* out) {
    uint8_t n = 0;
    auto add = [&](uint8_t s) {
        for (uint8_t i = 0; i < n; ++i)
            if (out[i] == s) return;
        out[n++] = s;
    };
    if (b.m_bPieceSquaresTracked) {
        if (b.m_aPieceCounts[PC_WQ]) add(b.m_byWhiteQueenSquare);
        for (int i = 0; i < b.m_aPieceCounts[PC_WR] && i < 2; ++i) add(b.m_aWhiteRookSquares[i]);
        for (int i = 0; i < b.m_aPieceCounts[PC_WB] && i < 2; ++i) add(b.m_aWhiteBishopSquares[i]);
        for (int i = 0; i < b.m_aPieceCounts[PC_WN] && i < 2; ++i) add(b.m_aWhiteKnightSquares[i]);
        return n;
    }
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aBoard[s];
        if (c == WHITE_QUEEN || c == WHITE_ROOK || c == WHITE_BISHOP || c == WHITE_KNIGHT) add(s);
    }
    return n;
}

bool CanBlackCaptureFigureExcept(TChessboard& b, uint8_t excluded) {
    uint8_t squares[16];
    const uint8_t n = WhiteFigureSquares(b, squares);
    for (uint8_t i = 0; i < n; ++i)
        if (squares[i] != excluded && CanBlackCaptureOnSquare(b, FileOf(squares[i]), RankOf(squares[i])))
            return true;
    return false;
}

}  // namespace

void KeepOnlyWhiteRookSquares(const TChessboard& board, uint8_t* list, uint8_t& count) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i)
        if (board.m_aBoard[list[i] & 0x3F] == WHITE_ROOK) list[kept++] = list[i];
    count = kept;
}

uint8_t FindWhiteWinningCaptureOfSquare(TChessboard& board, uint8_t file, uint8_t rank, uint8_t excluded) {
    return CheapestWinningAttacker(board, SquareOf(file, rank), excluded, false);
}

uint8_t FindWinningCaptureTargetOfPiece(TChessboard& board, uint8_t square) {
    // The piece's own capture generator fixes the order (it decides ties)
    // and, for a pawn, the answers to a check.
    TMove captures[kMaxPieceCaptures];
    const uint8_t n = GenerateWhitePieceCaptures(board, square, captures);
    uint8_t best = NO_SQUARE;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t t = captures[i].m_byTo;
        // An en-passant capture lands on an empty square: no piece to win there.
        if (!(board.m_aBoard[t] & COLOUR_BLACK) || board.m_aBoard[t] == BLACK_KING || t == best) continue;
        if (CheapestWinningAttacker(board, t, NO_SQUARE, true) == NO_SQUARE) continue;
        if (best == NO_SQUARE || ValueOn(board, t) > ValueOn(board, best)) best = t;
    }
    return best;
}

bool CanWhiteWinSquareAfterMove(TChessboard& board, uint8_t file, uint8_t rank, uint8_t from, uint8_t to) {
    const TTrialPlacement trial(board, from, to, board.m_aBoard[from]);
    return CheapestWinningAttacker(board, SquareOf(file, rank), NO_SQUARE, true) != NO_SQUARE;
}

bool CanWhiteBishopOrQueenWinOnSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    return CanWhiteLinePieceWinOnSquare(board, file, rank, KIND_BISHOP);
}
bool CanWhiteRookOrQueenWinOnSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    return CanWhiteLinePieceWinOnSquare(board, file, rank, KIND_ROOK);
}

bool CanBlackSaveThreatenedPiece(TChessboard& board, uint8_t file, uint8_t rank) {
    const uint8_t p = SquareOf(file, rank);
    TMove replies[MAX_MOVES];
    const uint8_t count = GenerateBlackMoveList(board, replies);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* next = PrepareChild(board);
        if (next == nullptr) return true;  // nothing can be played: no win claimed
        TMove reply = replies[i];
        const uint8_t captured = board.m_aBoard[reply.m_byTo];
        const uint8_t made = MakeBlackMove(*next, reply, false);
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return true;
        const uint8_t at = reply.m_byFrom == p ? reply.m_byTo : p;
        if (reply.m_byFrom == p && (captured & KIND_MASK) > KIND_PAWN) return true;
        if (!IsSquareCapturableByWhitePawn(*next, int8_t(FileOf(at)), int8_t(RankOf(at))) &&
            !CanWhiteOccupySquareSafely(*next, FileOf(at), RankOf(at)))
            return true;
    }
    return false;
}

bool CanBlackCaptureOtherWhiteHeavyPiece(TChessboard& board, uint8_t excluded) {
    const uint8_t code = board.m_aPieceCounts[PC_WQ] ? WHITE_QUEEN : WHITE_ROOK;
    for (uint8_t s = 0; s < 64; ++s)
        if (board.m_aBoard[s] == code && s != excluded && CanBlackCaptureOnSquare(board, FileOf(s), RankOf(s))) return true;
    return false;
}

bool CanBlackCaptureWhiteFigure(TChessboard& board) { return CanBlackCaptureFigureExcept(board, NO_SQUARE); }
bool CanBlackCaptureOtherWhiteFigure(TChessboard& board, uint8_t excluded) {
    return CanBlackCaptureFigureExcept(board, excluded);
}

bool CanBlackCaptureWhiteFigureAfterMove(TChessboard& board, uint8_t from, uint8_t to) {
    const uint8_t piece = board.m_aBoard[from];
    const bool promotes = (piece == WHITE_PAWN && to >= 56) || (piece == BLACK_PAWN && to < 8);
    const uint8_t placed = promotes ? uint8_t((piece & 0xC0) | KIND_QUEEN) : piece;
    const TTrialPlacement trial(board, from, to, placed);
    return promotes ? CanBlackCaptureOtherWhiteFigure(board, to) : CanBlackCaptureWhiteFigure(board);
}

uint8_t FindBlackPieceEnPrise(TChessboard& board) {
    // Queens, rooks, bishops, knights, each kind in square order; the cheapest
    // attacker's rule with a lone attacker lifted for the recapture test.
    static constexpr uint8_t kKinds[4][2] = {{BLACK_QUEEN, PC_BQ}, {BLACK_ROOK, PC_BR}, {BLACK_BISHOP, PC_BB},
                                             {BLACK_KNIGHT, PC_BN}};
    for (const auto& [code, count] : kKinds) {
        if (!board.m_aPieceCounts[count]) continue;
        for (int s = 0; s < 64; ++s)
            if (board.m_aBoard[s] == code && CheapestWinningAttacker(board, uint8_t(s), NO_SQUARE, true) != NO_SQUARE)
                return uint8_t(s);
    }
    return NO_SQUARE;
}
