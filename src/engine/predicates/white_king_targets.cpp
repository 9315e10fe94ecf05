// Where should the white king march to help mate a black king already short
// of room: a safe square for a black line piece, a square beside the black
// king from which an attack on a black piece is supported, and the squares
// from which a given white capture would mate.
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/only_defence.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_king_targets.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// A square along the lines of the black line piece on s where it is not
// lost: White cannot take there (ignored takers aside), or Black retakes.
uint8_t SafeLineSquare(TChessboard& b, uint8_t s, const TSmallSquareList* ignored, const TSmallSquareList& excluded) {
    const uint8_t code = b.m_aBoard[s];
    const int sf = FileOf(s), sr = RankOf(s);
    auto walk = [&](int df, int dr) -> uint8_t {
        for (int f = sf + df, r = sr + dr; OnBoard(f, r); f += df, r += dr) {
            const uint8_t t = SquareOf(f, r), there = b.m_aBoard[t];
            if (there & COLOUR_BLACK) return NO_SQUARE;
            if (excluded.Contains(t)) continue;
            if (!IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(r))) {
                bool unguarded;
                if (ignored) {
                    uint8_t entries[32];
                    const uint8_t n = b.ListWhitePiecesCapturingOnSquareMarkPinned(uint8_t(f), uint8_t(r), entries);
                    unguarded = true;
                    for (uint8_t i = 0; i < n && unguarded; ++i) unguarded = ignored->Contains(entries[i] & 0x3F);
                } else {
                    uint8_t capturer;
                    unguarded = !b.FindWhiteNonKingPieceCapturingOnSquareAlt(uint8_t(f), uint8_t(r), &capturer);
                }
                if (unguarded) return t;
                uint8_t defenders[32];
                const uint8_t d = b.ListBlackPiecesCapturingOnSquare(uint8_t(f), uint8_t(r), defenders);
                if (d >= 2 || (d == 1 && (defenders[0] & 0x3F) != s)) return t;
            }
            if (there & COLOUR_WHITE) return NO_SQUARE;
        }
        return NO_SQUARE;
    };
    if (code & KIND_ROOK) {
        for (const auto& [df, dr] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{0, 1}, std::pair{1, 0}}) {
            const uint8_t t = walk(df, dr);
            if (t != NO_SQUARE) return t;
        }
    }
    if (code & KIND_BISHOP) {
        for (const auto& [df, dr] : {std::pair{-1, -1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{1, 1}}) {
            const uint8_t t = walk(df, dr);
            if (t != NO_SQUARE) return t;
        }
    }
    return NO_SQUARE;
}

// White pieces that can take on `a`, in the order of the capture search.
uint8_t CapturersOf(TChessboard& b, uint8_t a, uint8_t* out) {
    const uint8_t wk = b.WhiteKingSquare(), f = FileOf(a), r = RankOf(a);
    const bool kingMayTake =
        KingDistance(wk, a) == 1 && !WithSquareEmptied(b, wk, [&] { return b.IsSquareAttackedByBlack(f, r); });
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != a) {
        if (!kingMayTake) return 0;
        out[0] = wk;
        return 1;
    }
    uint8_t n = b.ListWhitePiecesCapturingOnSquare(f, r, out);
    if (kingMayTake) out[n++] = wk;
    // No en-passant capture: `a` holds the black line piece.
    return n;
}

// The first capturer of `a` whose capture mates with the white king on some
// square: those squares.
bool CaptureListsFor(TChessboard& b, uint8_t a, TSquareList& list) {
    uint8_t capturers[40];
    const uint8_t n = CapturersOf(b, a, capturers);
    for (uint8_t i = 0; i < n; ++i) {
        ListWhiteKingSquaresForMatingMove(b, list, TMove{capturers[i], a, 0, 0});
        if (list.m_byCount) return true;
    }
    return false;
}

// Runs test() with the black piece moved from `from` onto `to` (nothing is
// moved when from is to or `to` holds the black piece already).
template <class Test>
bool WithBlackPieceOn(TChessboard& b, uint8_t to, uint8_t from, Test&& test) {
    if ((b.m_aBoard[to] & COLOUR_BLACK) || from > 63 || from == to) return test();
    const uint8_t piece = b.m_aBoard[from], there = b.m_aBoard[to];
    LiftPiece(b, from);
    if (there) LiftPiece(b, to);
    b.SetPiece(to, piece);
    const bool result = test();
    LiftPiece(b, to);
    if (there) b.SetPiece(to, there);
    b.SetPiece(from, piece);
    return result;
}

}  // namespace

uint8_t FindSafeSquareForBlackLinePiece(TChessboard& board, uint8_t s, const TSmallSquareList* ignored,
                                        const TSmallSquareList& excluded) {
    return SafeLineSquare(board, s, ignored, excluded);
}

uint8_t FindWhiteKingSquareBesideBlackKing(TChessboard& board) {
    const uint8_t wk = board.WhiteKingSquare(), bk = board.BlackKingSquare();
    // The lifted white king keeps its king fields, so its own reach still counts.
    const uint8_t flights = WithSquareEmptied(board, wk, [&] {
        return WithSquareEmptied(board, bk, [&] { return CountBlackKingFlightSquares(board); });
    });
    if (flights != 0) return NO_SQUARE;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int nf = FileOf(bk) + df, nr = RankOf(bk) + dr;
            if ((df == 0 && dr == 0) || !OnBoard(nf, nr)) continue;
            const uint8_t n = SquareOf(nf, nr);
            if (!(board.m_aBoard[n] & COLOUR_BLACK)) continue;
            uint8_t defender;
            if (board.FindBlackNonKingPieceCapturingOnSquare(uint8_t(nf), uint8_t(nr), &defender)) {
                // A black pawn defender counts for nothing when it stands alone,
                // blocked and unable to take anything.
                const int pf = FileOf(defender), pr = RankOf(defender);
                uint8_t other;
                const bool weakPawn = board.m_aBoard[defender] == BLACK_PAWN &&
                                      !board.FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t(pf), uint8_t(pr), &other) &&
                                      pr > 0 && board.m_aBoard[defender - 8] != NO_PIECE &&
                                      !(pf > 0 && (board.m_aBoard[defender - 9] & COLOUR_WHITE)) &&
                                      !(pf < 7 && (board.m_aBoard[defender - 7] & COLOUR_WHITE));
                if (!weakPawn) continue;
            }
            uint8_t entries[32];
            if (board.ListWhiteNonKingCapturersMarkPinned(uint8_t(nf), uint8_t(nr), entries) != 1) continue;
            for (int ef = -1; ef <= 1; ++ef) {
                for (int er = -1; er <= 1; ++er) {
                    const int f = nf + ef, r = nr + er;
                    if ((ef == 0 && er == 0) || !OnBoard(f, r)) continue;
                    if ((board.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE) || board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)))
                        continue;
                    return SquareOf(f, r);
                }
            }
        }
    }
    return NO_SQUARE;
}

uint8_t FindWhiteKingSquareForCapture(TChessboard& board, uint8_t a, uint8_t b) {
    const bool onA = CanWhiteCaptureOnSquare(board, FileOf(a), RankOf(a));
    if (!onA && (b > 63 || !CanWhiteCaptureOnSquare(board, FileOf(b), RankOf(b)))) return NO_SQUARE;
    TSquareList list{};
    bool found = WithBlackPieceOn(board, a, b, [&] { return CaptureListsFor(board, a, list); });
    if (!found && b <= 63) found = WithBlackPieceOn(board, b, a, [&] { return CaptureListsFor(board, b, list); });
    if (!found) return NO_SQUARE;
    return FindListedSquareNearestTo(list, board.WhiteKingSquare());
}

void ListWhiteKingSquaresForMatingMove(TChessboard& board, TSquareList& out, const TMove& move) {
    out.Clear();
    TChessboard* q = &board;
    if (!board.IsWhiteToMove()) {
        if (board.m_chBlackChecker >= 0) return;
        q = PrepareChild(board);
        if (!q) return;
        const uint8_t bk = board.BlackKingSquare();
        q->m_LastMove = TMove{bk, bk, 0, 0};
        --q->m_shPliesLeft;
        board.m_pSearchContext->m_aSlotDepth[q->m_shPliesLeft + 1] = 0;
    }
    const uint8_t wk = q->WhiteKingSquare();
    // The king is moved around below: a move of the king itself has nothing to try.
    if (move.m_byFrom == wk) return;
    const uint32_t mask = q->m_nHeuristics, params = q->m_nHeurParams;
    q->m_nHeuristics = mask & ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    q->m_nHeurParams = ComputeHeurParams(*q);
    LiftPiece(*q, wk);
    for (uint8_t i = 0; i < 64; ++i) {
        if (board.m_aBoard[i] != NO_PIECE || i == move.m_byTo || IsSquareBetween(i, move.m_byFrom, move.m_byTo) ||
            board.IsSquareAttackedByBlack(FileOf(i), RankOf(i)))
            continue;
        q->SetPiece(i, WHITE_KING);
        TChessboard* child = PrepareChild(*q);
        TMove played = move;
        if (child && MakeWhiteMove(*child, played) && AreAllBlackRepliesMated(*child)) out.AddUnique(i);
        LiftPiece(*q, i);
    }
    q->SetPiece(wk, WHITE_KING);
    q->m_nHeuristics = mask;
    q->m_nHeurParams = params;
}
