/*
 * Answers tactical questions about a chess position: which pieces can be won, whether material or
 * a pawn race is won within a few plies, where the black king can go. Simple tests read attacker
 * lists and the board array; deeper ones play moves through PlayOnChild and question the resulting
 * board, in recursions where odd ply counts are White's turn and even ones Black's. Several tests
 * change the caller's board in place and put it back before returning, so no exit may skip that
 * step. Piece counts, king coordinates and the board array are read side by side and must agree.
 */
#include "engine/analysis/candidate_test_predicates.h"

#include <algorithm>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_guards.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/analysis/pawn_analysis_predicates.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/predicates/safe_captures.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/unstoppable_pawn.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/predicates/winning_captures.h"
#include "engine/mate/mate_search.h"
#include "engine/predicates/check_answers.h"

using namespace core::detail;

namespace {

int Abs(int v) { return v < 0 ? -v : v; }

// A white move played on the record (a pawn reaching the last rank becomes
// a queen), counts and tracked squares kept, for the test `fn`; the record
// is put back.
template <class Fn>
auto WithWhiteMoveOnRecord(TChessboard& b, uint8_t from, uint8_t to, Fn fn) {
    // The whole record is copied, so one assignment at the end undoes the move whatever `fn` read
    // or changed. `fn` should return a plain value: a reference or pointer into the board would
    // show the restored position, not the tried one.
    const TChessboard saved = b;
    // Read before the lifts, because the square is already empty when the piece is set down again.
    const uint8_t code = b.m_aBoard[from];
    if (b.m_aBoard[to] != NO_PIECE) LiftPiece(b, to);
    LiftPiece(b, from);
    b.SetPiece(to, code == WHITE_PAWN && to >= 56 ? uint8_t(WHITE_QUEEN) : code);
    // The king's place is also kept as file and rank beside the board array. Without this update
    // the tests run by `fn` would still look for him on his old square.
    if (code == WHITE_KING) b.m_byWhiteKingFile = FileOf(to), b.m_byWhiteKingRank = RankOf(to);
    const auto answer = fn();
    b = saved;
    return answer;
}

// The white capture played on the record (a pawn reaching the last rank
// becomes a queen): can Black then win a white figure? 0 when not; the
// record is put back.
uint8_t DoesCaptureLeaveWhitePieceHanging(TChessboard& b, uint8_t from, uint8_t to) {
    // The square is reduced to yes or no here, because square 0 is a valid find and would read as
    // "nothing lost" if it were passed on as a number.
    return WithWhiteMoveOnRecord(b, from, to, [&] { return FindWinnableWhitePiece(b) != NO_SQUARE; });
}

// The pawn case of a black reply that is neither hanging nor outrun: the
// white move before it took a black pawn far from the black king, and a
// white pawn stands below the reply's square on its file. 1: a white heavy
// piece's move onto the file makes that pawn unstoppable; 0: none does;
// 255: the case does not apply.
uint8_t DoesHeavyPieceFreePawnBelowReply(TChessboard& b, TChessboard& after, const TMove& reply) {
    // The parent board still shows what stood where the last white move landed, so a black pawn
    // there means that move captured it. With fewer than three plies left the case is not looked
    // at.
    if (after.m_shPliesLeft < 3 || !b.m_pParent || b.m_pParent->m_aBoard[b.m_LastMove.m_byTo] != BLACK_PAWN)
        return 255;
    const uint8_t file = FileOf(reply.m_byTo);
    // The walk goes down from just below the reply and ends at rank 1, since no white pawn stands
    // on rank 0. For a reply on rank 5 it looks at ranks 4 to 1, and the first piece met decides:
    // anything but a white pawn gives 255.
    int rank = RankOf(reply.m_byTo) - 1;
    while (rank >= 1 && b.m_aBoard[SquareOf(file, unsigned(rank))] == NO_PIECE) --rank;
    if (rank < 1 || b.m_aBoard[SquareOf(file, unsigned(rank))] != WHITE_PAWN) return 255;
    // The capture has to be at least two files from the black king: a capture on file 4 with the
    // king on file 5 gives 1 and drops out, while a king on file 2 gives 2 and goes on.
    if (Abs(int(FileOf(b.m_LastMove.m_byTo)) - int(b.m_byBlackKingFile)) < 2) return 255;
    TMove moves[kMoveRoom];
    const uint8_t n = ListWhiteHeavyPieceMovesToFile(after, file, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (WithWhiteMoveOnRecord(after, moves[i].m_byFrom, moves[i].m_byTo,
                                  [&] { return IsWhitePassedPawnUnstoppable(after, file, uint8_t(rank)); }))
            return 1;
    return 0;
}

// The black king has no flight (its own square counted as attacked).
bool IsBlackKingConfined(TChessboard& b) {
    // With the king's square emptied, a line attack runs on through it. A rook on e1 checking a
    // king on e4 then also covers e5, which would otherwise pass for a flight in the rook's
    // shadow.
    return WithSquareEmptied(b, b.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(b); }) == 0;
}

// Black's replies: evasions in check, else every piece's moves and, in
// one-colour play, the king's pass.
uint8_t BlackReplies(const TChessboard& b, TMove* out) { return GenerateBlackMoveList(b, out); }

// The cheapest plain (unmarked) entry of an attacker list: its square, 255 none.
uint8_t CheapestPlainEntry(const TChessboard& b, const uint8_t* list, uint8_t n) {
    uint8_t best = NO_SQUARE, value = 255;
    for (int i = 0; i < n; ++i) {
        // An entry of 64 or more carries a mark above the six bits of the square. Such entries are
        // passed over here, and other users of these lists strip the mark with `& 63`.
        if (list[i] >= 64) continue;
        const uint8_t v = Value(b.m_aBoard[list[i]]);
        // The strict comparison keeps the earlier entry when two pieces have the same value.
        if (v < value) best = list[i], value = v;
    }
    return best;
}

}  // namespace

// Emptying the ignored square takes away both a blocker and an attacker. With the white king's own
// square ignored, the test tells whether he could stand on `square`: a rook that checks him along
// a line then also covers the square behind him.
bool IsSquareAttackedByBlackIgnoringSquare(TChessboard& b, uint8_t square, uint8_t ignored) {
    return WithSquareEmptied(b, ignored, [&] { return b.IsSquareAttackedByBlack(FileOf(square), RankOf(square)); });
}

// ---------------------------------------------------------------- hanging and capturable pieces

namespace {

// White keeps the piece on s against `nBlack` black capturers: some white
// capturer answers, and it is not the white king alone against two.
bool DoesWhiteHoldSquare(TChessboard& b, int s, uint8_t nBlack) {
    uint8_t white[24];
    const uint8_t w = b.ListWhitePiecesCapturingOnSquareWithKing(FileOf(s), RankOf(s), white);
    // A lone white king cannot recapture when Black has two capturers, because after the first one
    // takes, the second guards the square. Against a single capturer the king is enough.
    return !(w == 0 || (w == 1 && b.m_aBoard[white[0] & 63] == WHITE_KING && nBlack >= 2));
}

// The first white piece of `code` Black wins: the black king takes it
// unguarded, a capturer of at least its worth (`valuable`) takes it where
// White does not hold the square, or a cheaper capturer takes it at once.
template <class Valuable>
uint8_t FirstLostPieceOfKind(TChessboard& b, uint8_t code, Valuable&& valuable) {
    for (int s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != code) continue;
        uint8_t list[24];
        const uint8_t n = b.ListBlackPiecesCapturingOnSquare(FileOf(s), RankOf(s), list);
        for (int i = 0; i < n; ++i) {
            // Capturers are judged one by one. For a white rook, `valuable` accepts rooks and
            // queens, so a knight or pawn wins it even when it is guarded, while a black rook wins
            // it only where DoesWhiteHoldSquare says no. A black king that finds the piece guarded
            // just passes the turn to the next capturer.
            const uint8_t capturer = b.m_aBoard[list[i] & 63];
            if (capturer == BLACK_KING) {
                if (!b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return uint8_t(s);
            } else if (!valuable(capturer) || !DoesWhiteHoldSquare(b, s, n)) {
                return uint8_t(s);
            }
        }
    }
    return NO_SQUARE;
}

bool IsBlackQueenCode(uint8_t k) { return k == BLACK_QUEEN; }
// 0x88 joins the black colour bit with the 0x08 bit that marks movement along files and ranks.
// Rook and queen share both, so one mask finds the two.
bool IsBlackRookOrQueenCode(uint8_t k) { return (k & 0x88) == 0x88; }

}  // namespace

// Kinds are tried from the most valuable down, so a hanging queen is reported even if a knight
// hangs on a lower square. White pawns are not looked at. Within a kind the lowest square wins.
uint8_t FindWhitePieceEnPrise(TChessboard& b) {
    // The counts decide whether a kind is scanned at all, so they must match the board array. A
    // move tried by writing to the array alone could leave a piece unseen here.
    const uint8_t* c = b.m_aPieceCounts;
    uint8_t s = NO_SQUARE;
    if (c[PC_WQ] && (s = FirstLostPieceOfKind(b, WHITE_QUEEN, IsBlackQueenCode)) != NO_SQUARE) return s;
    if (c[PC_WR] && (s = FirstLostPieceOfKind(b, WHITE_ROOK, IsBlackRookOrQueenCode)) != NO_SQUARE) return s;
    if (c[PC_WB] + c[PC_WN] == 0) return NO_SQUARE;
    if ((s = FirstLostPieceOfKind(b, WHITE_BISHOP, IsBlackFigure)) != NO_SQUARE) return s;
    return FirstLostPieceOfKind(b, WHITE_KNIGHT, IsBlackFigure);
}

// Tells whether the queen attacks the white king now or could after one move. Only the first black
// queen found is tried, which suits FindWinnableWhitePiece, as it asks only when Black has exactly
// one.
bool CanBlackQueenCheckWhiteKing(TChessboard& b) {
    const int queen = FirstSquareHolding(b, BLACK_QUEEN);
    if (queen < 0) return false;
    const uint8_t wk = b.WhiteKingSquare();
    if (DoesPieceAttackSquare(b, wk, uint8_t(queen))) return true;
    TMove moves[kMoveRoom];
    const uint8_t n = b.GenerateBlackPieceMoves(uint8_t(queen), moves);
    for (int i = 0; i < n; ++i) {
        const uint8_t t = moves[i].m_byTo, atT = b.m_aBoard[t];
        // The move is tried on the board array alone, without counts or tracked squares, so
        // nothing that relies on those may be asked before the two squares are put back. The queen
        // leaves first so that she does not block a line through her old square.
        b.m_aBoard[queen] = NO_PIECE;
        b.m_aBoard[t] = BLACK_QUEEN;
        const bool checks = DoesPieceAttackSquare(b, wk, t);
        b.m_aBoard[t] = atT;
        b.m_aBoard[queen] = BLACK_QUEEN;
        if (checks) return true;
    }
    return false;
}

// Queens and rooks are judged as in FindWhitePieceEnPrise. Bishops and knights get a finer test:
// when Black has exactly one queen, the plies left are even and that queen can give check, a
// capture by another black piece does not count as a win, though one by the queen still does.
uint8_t FindWinnableWhitePiece(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    uint8_t s;
    if (c[PC_WQ] && (s = FirstLostPieceOfKind(b, WHITE_QUEEN, IsBlackQueenCode)) != NO_SQUARE) return s;
    if (c[PC_WR] && (s = FirstLostPieceOfKind(b, WHITE_ROOK, IsBlackRookOrQueenCode)) != NO_SQUARE) return s;
    if (c[PC_WB] + c[PC_WN] == 0) return NO_SQUARE;
    const bool loneQueen = c[PC_BQ] == 1;
    const bool evenPlies = (b.m_shPliesLeft & 1) == 0;
    for (const uint8_t code : {WHITE_BISHOP, WHITE_KNIGHT})
        for (int q = 0; q < 64; ++q) {
            if (b.m_aBoard[q] != code) continue;
            uint8_t list[24];
            const uint8_t n = b.ListBlackPiecesCapturingOnSquare(FileOf(q), RankOf(q), list);
            for (int i = 0; i < n; ++i) {
                const uint8_t k = b.m_aBoard[list[i] & 63];
                if (k == BLACK_KING || k == BLACK_PAWN) {
                    if (k == BLACK_KING && b.IsSquareAttackedByWhite(FileOf(q), RankOf(q))) continue;
                    // Skips this capturer but not the piece. If a pawn and the queen both attack a
                    // knight and the queen can check, the pawn is passed over here, and the
                    // queen's turn may still report the knight if White does not hold the square.
                    if (loneQueen && evenPlies && CanBlackQueenCheckWhiteKing(b)) continue;
                    return uint8_t(q);
                }
                if (DoesWhiteHoldSquare(b, q, n)) continue;
                // The checking test comes last because it generates and tries the queen's moves;
                // the cheap conditions before it often settle the answer.
                if (!loneQueen || !evenPlies || k == BLACK_QUEEN || !CanBlackQueenCheckWhiteKing(b)) return uint8_t(q);
            }
        }
    return NO_SQUARE;
}

bool CanWhiteWinBlackFigure(TChessboard& b) {
    const bool sweeping = (b.m_nHeuristics & SH_SWEEPINGWHITEROOK) != 0;
    // Judges one target by its cheapest plain attacker. A target worth more than that attacker is
    // won even if Black takes back; otherwise a recapture spoils it. In both cases the capture is
    // then played on the record and must not leave a white piece to be won.
    auto wins = [&](uint8_t t) {
        uint8_t list[24];
        uint8_t n = b.ListWhiteAttackersOfSquareFlagged(FileOf(t), RankOf(t), list);
        if (sweeping) KeepOnlyWhiteRookSquares(b, list, n);
        const uint8_t w = CheapestPlainEntry(b, list, n);
        if (w == NO_SQUARE) return false;
        uint8_t plain = 0;
        for (int i = 0; i < n; ++i) plain += list[i] < 64;
        if (Value(b.m_aBoard[t]) <= Value(b.m_aBoard[w])) {
            uint8_t g;
            // With a single plain attacker its square is lifted for the search, so a black piece
            // whose line ran through it is seen as a recapturer.
            const bool recapture = plain == 1 ? b.FindBlackCapturerWithSquareLifted(FileOf(t), RankOf(t), &g, w)
                                              : b.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &g);
            // The black king next to the target can take back only when White has no second plain
            // attacker, for that one would guard the square after the first capture.
            if (recapture || (plain == 1 && KingDistance(t, b.BlackKingSquare()) <= 1)) return false;
        }
        return DoesCaptureLeaveWhitePieceHanging(b, w, t) == 0;
    };
    if (b.m_chWhiteChecker >= 0) {
        const uint8_t wk = b.WhiteKingSquare();
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = b.m_byWhiteKingFile + df, r = b.m_byWhiteKingRank + dr;
                if ((!df && !dr) || !OnBoard(f, r)) continue;
                const uint8_t s = SquareOf(unsigned(f), unsigned(r));
                // Codes below 0x84 are empty squares, white pieces and black pawns, so just black
                // figures beside the king are tried.
                if (b.m_aBoard[s] < 0x84) continue;
                if (!IsSquareAttackedByBlackIgnoringSquare(b, s, wk) && DoesCaptureLeaveWhitePieceHanging(b, wk, s) == 0)
                    return true;
            }
        // In double check only a king move helps, and the king's captures have been tried above.
        if (b.m_chWhiteChecker == SEVERAL_SQUARES) return false;
        if (wins(uint8_t(b.m_chWhiteChecker))) return true;
    }
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] >= 0x84 && wins(uint8_t(s))) return true;
    return false;
}

// Modes 1 and 2 look at one square colour. File 0, rank 0 has an even sum and is dark, so mode 1
// keeps the odd, light squares and mode 2 the even, dark ones; other modes scan the whole board.
// Black pawns count as prey here, the king does not.
bool CanWhiteSafelyTakeOnOwnColour(TChessboard& b) {
    const uint8_t mode = b.m_byOneColorPlay & 3;
    for (int s = 0; s < 64; ++s) {
        const int parity = (FileOf(uint8_t(s)) + RankOf(uint8_t(s))) & 1;
        if ((mode == 1 && parity == 0) || (mode == 2 && parity == 1)) continue;
        const uint8_t code = b.m_aBoard[s];
        if ((code & COLOUR_BLACK) && code != BLACK_KING && CanWhiteOccupySquareSafely(b, FileOf(s), RankOf(s))) return true;
    }
    return false;
}

// Fills two parallel arrays, which need room for one entry per black figure. A figure Black guards
// is listed only if a white pawn can take it or, for a queen, if a plain attacker worth less than
// 6 can. An unguarded figure is listed as soon as White has a capturer, with flag 1 only when the
// cheapest one is worth less than the figure and 0 otherwise.
uint8_t ListCapturableBlackFigures(TChessboard& b, uint8_t* squares, uint8_t* flags) {
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (code < 0x84) continue;
        const uint8_t f = FileOf(s), r = RankOf(s);
        if (b.IsSquareAttackedByBlack(f, r)) {
            bool list = IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(r));
            if (!list && code == BLACK_QUEEN) {
                uint8_t attackers[24];
                const uint8_t a = b.ListWhiteAttackersOfSquareFlagged(f, r, attackers);
                for (int i = 0; i < a && !list; ++i) list = attackers[i] < 64 && Value(b.m_aBoard[attackers[i]]) < 6;
            }
            if (list) squares[n] = uint8_t(s), flags[n++] = 1;
        } else {
            uint8_t capturers[24];
            const uint8_t a = b.ListWhitePiecesCapturingOnSquareWithKing(f, r, capturers);
            if (a == 0) continue;
            const uint8_t cheapest = CheapestPlainEntry(b, capturers, a);
            squares[n] = uint8_t(s);
            flags[n++] = cheapest != NO_SQUARE && Value(b.m_aBoard[cheapest]) < Value(code);
        }
    }
    return n;
}

bool CanBlackReplyCoverFigure(TChessboard& b, uint8_t square) {
    TMove replies[kMoveRoom];
    const uint8_t n = BlackReplies(b, replies);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, replies[i], result);
        if (IsEscape(result)) return true;
        if (!a) continue;
        uint8_t g;
        // When another piece moved, the one on `square` stayed put, and it is enough that some
        // black piece can now capture there.
        if (replies[i].m_byFrom != square) {
            if (a->FindBlackPieceCapturingOnSquare(FileOf(square), RankOf(square), &g)) return true;
            continue;
        }
        const uint8_t t = replies[i].m_byTo, tf = FileOf(t), tr = RankOf(t);
        if (a->m_chWhiteChecker >= 0 && a->m_chWhiteChecker != t) {
            if (KingDistance(t, a->WhiteKingSquare()) == 1 && !IsSquareAttackedByBlackIgnoringSquare(*a, t, a->WhiteKingSquare()))
                return true;
            continue;
        }
        uint8_t list[24];
        const uint8_t w = a->ListWhitePiecesCapturingOnSquare(tf, tr, list);
        const bool kingNext = KingDistance(t, a->WhiteKingSquare()) == 1;
        if (w == 0 && !kingNext) continue;
        if (a->ListBlackNonKingPiecesCapturingOnSquare(tf, tr, list) > 0) return true;
        // The black king alone covers the piece only against a single white taker. With the white
        // king next to it and one more capturer the sum is 2, and the second would punish his
        // recapture.
        if (KingDistance(t, a->BlackKingSquare()) == 1 && (kingNext ? 1 : 0) + w < 2) return true;
    }
    return false;
}

bool IsSquareGuardedByOtherWhitePiece(const TChessboard& b, uint8_t square, uint8_t excluded) {
    uint8_t list[24];
    const uint8_t n = b.ListWhiteAttackersOfSquareFlagged(FileOf(square), RankOf(square), list);
    if (n == 0) return false;
    // Two attackers cannot both be the excluded piece, so the identity matters only for a single
    // entry. The mark is stripped before comparing, so marked entries count as guards too.
    return n >= 2 || (list[0] & 63) != excluded;
}

bool IsFigureOnDLFUSquare(const TChessboard& b, uint8_t square) {
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !b.m_pSearchContext) return false;
    const TSearchContext& ctx = *b.m_pSearchContext;
    // The square must stand in the same slot of the board's list and of the search context's list;
    // finding it in just one of them, or in different slots, is not enough. The limit of 8 bounds
    // the walk even if the count is larger.
    for (int i = 0; i < ctx.m_byDLFUCount && i < 8; ++i)
        if (b.m_aDLFUBoardSquares[i] == square && ctx.m_aDLFUSquares[i] == square) return true;
    return false;
}

uint8_t RateSafeSquaresInList(TChessboard& b, const TSmallSquareList& list) {
    uint8_t result = 0;
    for (int i = 0; i < list.m_byCount; ++i) {
        const uint8_t s = list.m_aSquares[i];
        if (!CanWhiteOccupySquareSafely(b, FileOf(s), RankOf(s))) continue;
        // Gives 2 for a safe square on the rim and stops; 1 stands for inner squares only. The
        // bounds also admit 8 and 55, but those lie on files 0 and 7 and are rim squares anyway.
        if (FileOf(s) == 0 || FileOf(s) == 7 || s >= 55 || s <= 8) return 2;
        result = 1;
    }
    return result;
}

bool IsAnyWhiteFigureEnPrise(TChessboard& b) {
    const uint8_t bk = b.BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        if (!IsWhiteFigure(b.m_aBoard[s])) continue;
        const uint8_t f = FileOf(s), r = RankOf(s);
        const bool kingNext = KingDistance(uint8_t(s), bk) == 1;
        // If another piece gives check, capturing this figure with an ordinary piece does not
        // answer it, so only the king's own capture is tested. His square is emptied for that, so
        // that a checker's line running through him still guards the figure. If the figure is
        // itself the checker, the normal test below applies.
        if (b.m_chBlackChecker >= 0 && b.m_chBlackChecker != s) {
            if (kingNext && !WithSquareEmptied(b, bk, [&] { return b.IsSquareAttackedByWhiteScan(f, r); })) return true;
            continue;
        }
        uint8_t g;
        if ((kingNext && !b.IsSquareAttackedByWhite(f, r)) || b.FindBlackNonKingPieceCapturingOnSquare(f, r, &g)) return true;
    }
    return false;
}

// Works by geometry alone: pins and checks on White are not examined, so the entries are tries
// rather than proven legal moves. A heavy piece already on the file has its moves along it listed
// as well. When the black king is on the file or next to it, the list stays empty.
uint8_t ListWhiteHeavyPieceMovesToFile(const TChessboard& b, uint8_t file, TMove* out) {
    if (Abs(int(b.m_byBlackKingFile) - int(file)) <= 1) return 0;
    // The order matters: the first four rows are the straight directions, and a rook uses only
    // those, while a queen uses all eight.
    static constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (code != WHITE_QUEEN && code != WHITE_ROOK) continue;
        for (int d = 0; d < (code == WHITE_QUEEN ? 8 : 4); ++d)
            for (int f = FileOf(uint8_t(s)) + kSteps[d][0], r = RankOf(uint8_t(s)) + kSteps[d][1]; OnBoard(f, r);
                 f += kSteps[d][0], r += kSteps[d][1]) {
                const uint8_t to = SquareOf(unsigned(f), unsigned(r)), there = b.m_aBoard[to];
                // A white piece ends the ray before its square is listed. A black one is listed as
                // a capture first and ends the ray afterwards.
                if (there & COLOUR_WHITE) break;
                if (f == file) out[n++] = TMove{uint8_t(s), to, 0, 0};
                if (there != NO_PIECE) break;
            }
    }
    return n;
}

bool AreAllBlackRepliesPunished(TChessboard& b) {
    TMove replies[kMoveRoom];
    const uint8_t n = BlackReplies(b, replies);
    bool made = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t taken = b.m_aBoard[replies[i].m_byTo];
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, replies[i], result);
        if (result == MOVE_REFUSED) continue;
        if (IsEscape(result)) return false;
        made = true;
        // A reply that wins a white figure counts as unpunished, whatever White could do next. A
        // captured pawn does not end the test this way.
        if ((taken & COLOUR_WHITE) && (taken & KIND_MASK) > KIND_PAWN) return false;
        const bool figure = a->m_aBoard[replies[i].m_byTo] >= 0x84;
        if ((figure && IsLastMovedPieceHanging(*a)) || HasWhitePawnPromotingInTime(*a)) continue;
        const uint8_t freed = DoesHeavyPieceFreePawnBelowReply(b, *a, replies[i]);
        if (freed == 255) return false;
        if (freed == 1) return true;
    }
    // If no reply could be made, the answer depends on check: mate counts as punished, stalemate
    // does not.
    return made || b.m_chBlackChecker >= 0;
}

// ---------------------------------------------------------------- small material searches

uint8_t CountBlackPawnsAboutToPromote(const TChessboard& b) {
    uint8_t n = 0;
    for (int s = 8; s < 16; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = FileOf(uint8_t(s));
        const bool push = b.m_aBoard[s - 8] == NO_PIECE;
        // The file test keeps a capture from wrapping round the board. From square 15 on file 7, s
        // - 7 is 8, on file 0; from square 8 on file 0, s - 9 is -1, outside the array. A pawn
        // with several ways to promote still counts once.
        const bool left = f > 0 && (b.m_aBoard[s - 9] & COLOUR_WHITE) && b.m_aBoard[s - 9] != WHITE_KING;
        const bool right = f < 7 && (b.m_aBoard[s - 7] & COLOUR_WHITE) && b.m_aBoard[s - 7] != WHITE_KING;
        n += push || left || right;
    }
    return n;
}

// Gives the value of the best white piece the black king could take next, or 0. His square is
// lifted for the guard test, so a white line piece standing behind him still counts as a guard.
uint8_t TestBlackKingAfterMove(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    if (k > 63) return 0;
    uint8_t best = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r)) continue;
            const uint8_t code = b.m_aBoard[SquareOf(unsigned(f), unsigned(r))];
            if (!(code & COLOUR_WHITE) || Value(code) <= best) continue;
            if (!b.IsAttackedByWhiteWithSquareLifted(uint8_t(f), uint8_t(r), k)) best = Value(code);
        }
    return best;
}

namespace {

// The offset is what the pawn is held to be worth before promoting. Offset 1 charges a plain pawn;
// offset 3 matches the price SearchMaterial puts on a white pawn taken on the 7th rank.
uint8_t PromotionGain(const TMove& m, int whiteOffset) {
    const uint8_t kind = m.PromotionKind();
    return kind ? uint8_t(PieceValueByKind[kind] - whiteOffset) : uint8_t(0);
}

// The three material searches share one body. Plain: a win of `T` with at
// least 11 while Black keeps a figure. Edge: any win of `T`, a white
// promotion counting its value - 3, Black's capture of a 7th-rank pawn 3,
// and (with an edge limit) a confined black king near the edge. No figures:
// as Edge with a promotion counting its value - 1, a win needing Black left
// without figures.
enum class TMaterialRules : uint8_t { Plain, Edge, NoFigures };

// `B` is White's balance so far and `T` the balance to reach. White needs one good move, Black
// must have no reply that escapes. With T = 3 and B = 0, a capture worth 3 meets the target at
// once if nothing is deducted; if Black then takes 1 back, the next white ply starts from 2 and
// needs 1 more. A list is written only when `out` is given; otherwise the first win ends the
// search with 1.
uint8_t SearchMaterial(TChessboard& b, uint16_t n, int16_t T, int16_t B, TMove* out, TMaterialRules rules, uint8_t E) {
    const bool m6 = rules != TMaterialRules::Plain;
    TMove moves[kMoveRoom];
    if (n & 1) {
        const uint8_t count = core::detail::GenerateWhiteMoveList(b, moves);
        uint8_t written = 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t captured = b.m_aBoard[moves[i].m_byTo];
            uint8_t made;
            TChessboard* a = PlayOnChild<Side::White>(b, moves[i], made);
            if (!a) continue;
            const int g = Value(captured) + PromotionGain(moves[i], rules == TMaterialRules::Edge ? 3 : 1);
            bool win = false;
            if (B + g >= T) {
                // Black has one move to answer with, so only the larger of the two threats is
                // deducted, not their sum. With B + g = 5, one pawn about to promote and an
                // unguarded piece worth 3 beside the king, v is 5 - 3 = 2 and a target of 3 is
                // missed.
                const int v = B + g - std::max(CountBlackPawnsAboutToPromote(*a), TestBlackKingAfterMove(*a));
                const int figures = a->m_aPieceCounts[PC_BQ] + a->m_aPieceCounts[PC_BR] + a->m_aPieceCounts[PC_BB] +
                                    a->m_aPieceCounts[PC_BN];
                win = v >= T && (rules == TMaterialRules::NoFigures ? figures == 0 : m6 || figures == 0 || v >= 11);
            }
            // Read as a signed byte, an edge limit of 255 is -1, so it switches this rule off. The
            // rule applies only on the last white ply and never when the balance is negative.
            if (!win && m6 && n < 2 && int8_t(E) > 1 && B + g >= 0) {
                // The larger of the file's and the rank's value is taken, so both must lie under
                // the limit.
                const int edge = std::max(EdgeDistanceTable[a->m_byBlackKingFile], EdgeDistanceTable[a->m_byBlackKingRank]);
                win = edge < E && IsBlackKingConfined(*a);
            }
            // Deeper levels get no list and stop at their first win; only the top level collects
            // moves. On the last ply there is no recursion, so `n` never reaches 0 here.
            if (!win && n > 1) win = SearchMaterial(*a, uint16_t(n - 1), T, int16_t(B + g), nullptr, rules, E) != 0;
            if (!win) continue;
            if (!out) return 1;
            out[written++] = moves[i];
        }
        return written;
    }
    const uint8_t count = BlackReplies(b, moves);
    bool searched = false;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        // King steps that land close to the edge are not searched: with E = 4, those where the
        // smaller table value is 2 or less. The king's pass has equal squares and is still
        // searched, and a limit of 255 turns the skip off.
        if (m6 && E >= 2 && E != 255 && m.m_byFrom == b.BlackKingSquare() && m.m_byFrom != m.m_byTo &&
            std::min(EdgeDistanceTable[FileOf(m.m_byTo)], EdgeDistanceTable[RankOf(m.m_byTo)]) <= E - 2)
            continue;
        const uint8_t captured = b.m_aBoard[m.m_byTo];
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, m, result);
        if (result == MOVE_REFUSED) continue;
        if (IsEscape(result)) return 0;
        searched = true;
        int h = Value(captured) + PromotionGain(m, 1);
        // Squares 48 to 55 are the 7th rank, where a white pawn is one step from promoting, so
        // losing it costs White 3 instead of a pawn's ordinary value.
        if (m6 && captured == WHITE_PAWN && m.m_byTo >= 48 && m.m_byTo < 56) h = 3;
        if (!SearchMaterial(*a, uint16_t(n - 1), T, int16_t(B - h), nullptr, rules, E)) return 0;
    }
    return searched ? 1 : (b.m_chBlackChecker >= 0 ? 1 : 0);
}

}  // namespace

// With an odd `n` the winning moves go to `out` and their count is returned. With an even `n`
// Black moves first, so the result is just 1 or 0 and `out` is left untouched.
uint8_t ListWhiteMovesWinningMaterial(TChessboard& b, uint16_t n, int16_t target, int16_t balance, TMove* out) {
    // Zero must be refused here: the search would take it for a black ply, and n - 1 would wrap to
    // 65535.
    if (n == 0) return 0;
    return SearchMaterial(b, n, target, balance, out, TMaterialRules::Plain, 255);
}

bool CanWhiteWinMaterial(TChessboard& b, uint16_t n, int16_t target, int16_t balance, uint8_t edgeLimit) {
    if (n == 0) return false;
    return SearchMaterial(b, n, target, balance, nullptr, TMaterialRules::Edge, edgeLimit) != 0;
}

bool CanWhiteWinMaterialLeavingNoFigures(TChessboard& b, uint16_t n, int16_t target, int16_t balance, uint8_t edgeLimit) {
    if (n == 0) return false;
    return SearchMaterial(b, n, target, balance, nullptr, TMaterialRules::NoFigures, edgeLimit) != 0;
}

// ---------------------------------------------------------------- scoring trials

bool DoesWhiteKeepMaterialGain(TChessboard& b, uint8_t depth, uint8_t edge) {
    // After each black reply, White must win back what it gained plus 2, starting from balance 0.
    // A quiet reply sets the target at 2, one that takes a pawn on the 7th rank at 3 + 2 = 5.
    // White is to move after the reply, so `depth` should be odd; a depth of 0 fails as soon as a
    // legal reply exists.
    TMove replies[kMoveRoom];
    const uint8_t n = BlackReplies(b, replies);
    bool made = false;
    for (int i = 0; i < n; ++i) {
        const TMove& m = replies[i];
        const uint8_t captured = b.m_aBoard[m.m_byTo];
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, m, result);
        if (result == MOVE_REFUSED) continue;
        if (IsEscape(result)) return false;
        made = true;
        const int e = captured == WHITE_PAWN && RankOf(m.m_byTo) == 6 ? 3 : Value(captured);
        const int threshold = PromotionGain(m, 1) + e + 2;
        if (CanWhiteWinMaterial(*a, depth, int16_t(threshold), 0, edge)) continue;
        // A second, deeper look when the reply left its piece hanging.
        const bool retry = depth + 4 < b.m_shPliesLeft && IsLastMovedPieceHanging(*a) &&
                           (a->m_chWhiteChecker >= 0 || HasBlackPieceUsableTarget(*a, m.m_byTo));
        // Adding 2 keeps White to move on the first ply, and an edge limit of 255 leaves material
        // as the only way to succeed in this second try.
        if (retry && CanWhiteWinMaterial(*a, uint16_t(depth + 2), int16_t(threshold), 0, 255)) continue;
        return false;
    }
    return made || b.m_chBlackChecker >= 0;  // no reply: mate counts, stalemate not
}

bool HasBishopStepToInnerSquare(const TChessboard& b, uint8_t square) {
    const uint8_t code = b.m_aBoard[square];
    if ((code & KIND_MASK) != KIND_BISHOP) return false;
    const bool white = (code & COLOUR_WHITE) != 0;
    const int f = FileOf(square), r = RankOf(square);
    // The pin rule below compares products instead of slopes. With the king at (2,0) and the
    // bishop at (4,2), the step (1,1) gives 2 and 2, so it stays on the line; the step (1,-1)
    // gives -2 and 2 and is refused.
    const bool pinned = white ? b.IsPinnedToWhiteKing(uint8_t(f), uint8_t(r)) : b.IsPinnedToBlackKing(uint8_t(f), uint8_t(r));
    const int kf = white ? b.m_byWhiteKingFile : b.m_byBlackKingFile, kr = white ? b.m_byWhiteKingRank : b.m_byBlackKingRank;
    static constexpr int kDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& d : kDirs) {
        const int tf = f + d[0], tr = r + d[1];
        if (tf < 1 || tf > 6 || tr < 1 || tr > 6) continue;
        const uint8_t target = b.m_aBoard[SquareOf(unsigned(tf), unsigned(tr))];
        if (target & (white ? COLOUR_WHITE : COLOUR_BLACK)) continue;
        // A pinned bishop keeps to the line through its king.
        if (pinned && (f - kf) * d[1] != (r - kr) * d[0]) continue;
        return true;
    }
    return false;
}

// Looks for a one-square push to a square that White does not attack or that Black guards, or for
// a capture the pawn may make without breaking a pin. A capture needs no further safety. Double
// steps are not tried separately.
bool HasBlackPawnSafeMove(TChessboard& b) {
    if (b.m_aPieceCounts[PC_BP] == 0) return false;
    for (int s = 8; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const uint8_t f = FileOf(uint8_t(s)), r = RankOf(uint8_t(s));
        const int front = s - 8;
        // The attack tests run with the pawn lifted, so lines that open when it leaves its square
        // are taken into account for both sides.
        if (b.m_aBoard[front] == NO_PIECE && IsMovePinLegal<Side::Black>(b, s, front) &&
            WithPieceLifted(b, uint8_t(s), [&] {
                return !b.IsSquareAttackedByWhiteScan(f, uint8_t(r - 1)) || b.IsSquareAttackedByBlack(f, uint8_t(r - 1));
            }))
            return true;
        for (const int side : {-1, 1}) {
            if (!OnBoard(f + side, r - 1)) continue;
            const uint8_t target = b.m_aBoard[front + side];
            // The white king is never taken: that would be a check, not a move.
            if ((target & COLOUR_WHITE) && target != WHITE_KING && IsMovePinLegal<Side::Black>(b, s, front + side))
                return true;
        }
    }
    return false;
}

// The box runs from rank 0 up to and including `rankTo`. A square attacked by a black piece other
// than the king is out at once; for the rest, the two kings' distances decide how much white
// support is needed.
bool DoesWhiteControlSquareInBox(TChessboard& b, uint8_t fileFrom, uint8_t fileTo, uint8_t rankTo) {
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    for (int f = fileFrom; f <= fileTo && f < 8; ++f)
        for (int r = 0; r <= rankTo && r < 8; ++r) {
            const uint8_t sq = SquareOf(unsigned(f), unsigned(r));
            if (b.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r))) continue;
            // A distance of 0 counts too, so the square a king stands on is treated like one next
            // to him.
            const bool whiteKingNext = KingDistance(wk, sq) <= 1;
            bool held;
            if (KingDistance(bk, sq) <= 1) {
                if (whiteKingNext) {
                    // With both kings beside the square they cancel out, and another white
                    // attacker has to hold it.
                    held = b.IsSquareAttackedByWhiteExceptKing(uint8_t(f), uint8_t(r));
                } else {
                    // The black king takes a lone guard; two attackers with
                    // one that really bears on the square keep it.
                    uint8_t list[40];
                    const uint8_t n = b.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), list);
                    held = n >= 2 && std::any_of(list, list + n, [](uint8_t e) { return e < 64; });
                }
            } else {
                held = whiteKingNext || b.IsSquareAttackedByWhiteExceptKing(uint8_t(f), uint8_t(r));
            }
            if (held) return true;
        }
    return false;
}

bool DoesWhiteControlSquareInBoxWithout(TChessboard& b, uint8_t fileFrom, uint8_t fileTo, uint8_t rankTo,
                                        uint8_t square) {
    // Nothing can be lifted from an empty square, so the plain test is asked directly.
    if (b.m_aBoard[square] == NO_PIECE) return DoesWhiteControlSquareInBox(b, fileFrom, fileTo, rankTo);
    return WithPieceLifted(b, square, [&] { return DoesWhiteControlSquareInBox(b, fileFrom, fileTo, rankTo); });
}

// A weaker question than DoesWhiteControlSquareInBox: a single white attack on one square of the
// box is enough, whatever Black has bearing on it.
bool IsBoxAttackedByWhite(TChessboard& b, uint8_t fileFrom, uint8_t fileTo, uint8_t rankTo, uint8_t square) {
    auto test = [&] {
        for (int f = fileFrom; f <= fileTo && f < 8; ++f)
            for (int r = 0; r <= rankTo && r < 8; ++r)
                if (b.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r))) return true;
        return false;
    };
    if (b.m_aBoard[square] == NO_PIECE) return test();
    return WithPieceLifted(b, square, test);
}

bool HasUnguardedWhitePromotionStep(TChessboard& b) {
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN || b.m_aBoard[s + 8] != NO_PIECE) continue;
        const uint8_t f = FileOf(uint8_t(s));
        // Ranks 6 and 7 are both tested, so Black can take the pawn neither where it stands nor on
        // the promotion square after the step.
        if (b.IsSquareAttackedByBlack(f, 6) || b.IsSquareAttackedByBlack(f, 7)) continue;
        if (!HasOtherBlackPieceToGuardSquare(b, f, 7)) return true;
    }
    return false;
}

bool ArePawnsFarViaNeighbour(TChessboard& b, const TSmallSquareList& pawns, const TMove& move) {
    const uint8_t from = move.m_byFrom & 63, to = move.m_byTo & 63, wk = b.WhiteKingSquare();
    // At distance 2 the white king needs one step in between to stand next to `to`; the common
    // neighbours are the candidates for that step.
    if (KingDistance(wk, to) != 2) return false;
    TSmallSquareList common;
    ListCommonNeighbourSquares(wk, to, common);
    for (int i = 0; i < common.m_byCount; ++i) {
        const uint8_t q = common.m_aSquares[i];
        // The move's origin is passed over because the trial board puts the black king there, and
        // a square attacked by Black is no place for the white king.
        if (q == from || b.IsSquareAttackedByBlack(FileOf(q), RankOf(q))) continue;
        // Rebuilt on a copy, so the board itself is never touched.
        TChessboard trial = b;
        const uint8_t bk = trial.BlackKingSquare();
        if (bk != from) {
            LiftPiece(trial, bk);
            if (trial.m_aBoard[from] != NO_PIECE) LiftPiece(trial, from);
            trial.SetPiece(from, BLACK_KING);
        }
        if (trial.m_aBoard[q] != NO_PIECE) LiftPiece(trial, q);
        LiftPiece(trial, trial.WhiteKingSquare());
        trial.SetPiece(q, WHITE_KING);
        if (AreBlackPawnsFarFromWhiteKing(trial, pawns) != 0) return true;
    }
    return false;
}

// ---------------------------------------------------------------- promotion races

namespace {

int BlackFigureCount(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
}

// The quick material test of the race: asked by the deficit D and Black's
// figures; -1 when it is not asked, else its answer.
int QuickRaceVerdict(TChessboard& b, int D) {
    // The fewer points White lacks, the more readily the search is asked. With a single black
    // figure, a deficit of 2 or 3 always asks, 4 or 5 needs a queen or rook, and 6 to 9 a queen.
    // So D = 5 asks against a lone rook but not against a lone bishop. Callers test for 1, which
    // makes "not asked" and "no" equal to them.
    const int figures = BlackFigureCount(b);
    bool ask = false;
    if (D >= 10) ask = false;
    else if (D <= 0) ask = true;
    else if (D == 1) ask = figures == 1 || (figures == 0 && b.m_aPieceCounts[PC_BP] > 0);
    else if (figures == 1) {
        const bool queen = b.m_aPieceCounts[PC_BQ] == 1, rook = b.m_aPieceCounts[PC_BR] == 1;
        ask = D < 4 || (D <= 5 && (queen || rook)) || (D >= 6 && queen);
    }
    if (!ask) return -1;
    return CanWhiteWinMaterialLeavingNoFigures(b, 3, int16_t(D), 0, 255) ? 1 : 0;
}

// Room of the race's move lists (a byte count).
constexpr int kRaceRoom = 250;

// White's moves onto the square, or, when there are none, the moves that
// bring a guard to it.
uint8_t AppendMovesToOrGuarding(TChessboard& b, uint8_t square, TMove* out, uint8_t n) {
    TMove all[kMoveRoom];
    const uint8_t count = core::detail::GenerateWhiteMoveList(b, all);
    // Remembers where this call's entries begin, so that earlier moves in the list do not hide the
    // fact that none was added for this square.
    const uint8_t start = n;
    for (int i = 0; i < count && n < kRaceRoom; ++i)
        if (all[i].m_byTo == square) out[n++] = all[i];
    if (n == start) {
        TMove guards[kMoveRoom];
        const uint8_t g = GenerateWhiteMovesToGuardSquare(b, FileOf(square), RankOf(square), guards);
        for (int i = 0; i < g && n < kRaceRoom; ++i) out[n++] = guards[i];
    }
    return n;
}

// The moves that serve a 7th-rank promotion, then the safe captures of
// black figures.
uint8_t ListRaceCandidates(TChessboard& b, TMove* out) {
    uint8_t n = 0;
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const uint8_t promotion = uint8_t(s + 8);
        uint8_t attackers[24];
        const uint8_t k = b.ListBlackAttackersOfSquareWithXRay(FileOf(promotion), RankOf(promotion), attackers);
        // One white move can deal with one attacker of the promotion square, so a pawn facing two
        // or more is given up here.
        if (k >= 2) continue;
        if (k == 1) n = AppendMovesToOrGuarding(b, uint8_t(attackers[0] & 63), out, n);
        const uint8_t code = b.m_aBoard[promotion];
        if (code & COLOUR_WHITE) {
            TMove moves[kMoveRoom];
            // White's own piece blocks the pawn, so every move that piece has is a candidate, as
            // it clears the square.
            const uint8_t m = b.GenerateWhitePieceMoves(promotion, moves);
            for (int i = 0; i < m && n < kRaceRoom; ++i) out[n++] = moves[i];
        } else if (code & COLOUR_BLACK) {
            n = AppendMovesToOrGuarding(b, promotion, out, n);
        }
    }
    for (int s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] <= BLACK_PAWN) continue;  // black figures only
        uint8_t takers[24];
        const uint8_t t = ListWhitePiecesCapturingOnSquareSafely(b, FileOf(uint8_t(s)), RankOf(uint8_t(s)), takers);
        // A pawn capture from the 7th rank writes four entries, one per promotion kind, so room
        // for four is checked before each taker. With n = 246 there is still room; 247 ends the
        // loop.
        for (int i = 0; i < t && n + 4 <= kRaceRoom; ++i) {
            const uint8_t from = takers[i] & 63;
            if (b.m_aBoard[from] == WHITE_PAWN && RankOf(from) == 6) {
                for (const uint8_t kind : {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT})
                    out[n++] = TMove{from, uint8_t(s), kind, 0};
            } else {
                out[n++] = TMove{from, uint8_t(s), 0, 0};
            }
        }
    }
    return n;
}

}  // namespace

// The black piece on the square can take a white pawn of the 7th rank: the
// king one step from a pawn White does not protect, a line piece along an
// empty line while not pinned, a knight by a jump. Pawns never count.
bool CanBlackPieceTakeSeventhRankPawn(const TChessboard& b, uint8_t square) {
    const uint8_t code = b.m_aBoard[square];
    if (!(code & COLOUR_BLACK) || code == BLACK_PAWN) return false;
    const bool line = code == BLACK_BISHOP || code == BLACK_ROOK || code == BLACK_QUEEN;
    // A pinned line piece is dropped altogether, even if the pawn stands on the line of the pin.
    if (line && b.IsPinnedToBlackKing(FileOf(square), RankOf(square))) return false;
    for (uint8_t p = 48; p < 56; ++p) {
        if (b.m_aBoard[p] != WHITE_PAWN || !DoesPieceAttackSquare(b, p, square)) continue;
        if (code != BLACK_KING || !b.IsSquareAttackedByWhite(FileOf(p), RankOf(p))) return true;
    }
    return false;
}

// After the reply of the piece on the square (not a pawn), a white pawn of
// the 7th rank has an empty promotion square that no black piece but the
// king covers with the pawn lifted, and the black king cannot take there.
bool CanSeventhRankPawnPromoteAfterReply(TChessboard& b, uint8_t square) {
    if (b.m_aBoard[square] == BLACK_PAWN) return false;
    for (uint8_t p = 48; p < 56; ++p) {
        const uint8_t q = uint8_t(p + 8);
        if (b.m_aBoard[p] != WHITE_PAWN || b.m_aBoard[q] != NO_PIECE) continue;
        // Emptying the pawn's square shows what stands behind it on the file: a black rook there
        // then guards the promotion square, while a white one supports it and can keep the black
        // king from taking.
        const bool free = WithSquareEmptied(b, p, [&] {
            uint8_t guard;
            return !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(q), RankOf(q), &guard) &&
                   (KingDistance(b.BlackKingSquare(), q) > 1 || b.IsSquareAttackedByWhite(FileOf(q), RankOf(q)));
        });
        if (free) return true;
    }
    return false;
}

namespace {

// White succeeds by getting a promotion move, or by a balance of at least 4 with no black figure
// left. `B` grows with White's captures and promotions and shrinks with Black's. At the top level
// `out` collects the good moves; below it, the first success is enough.
uint8_t SearchPawnRace(TChessboard& b, uint16_t n, TMove* out, int16_t B) {
    TMove moves[kMoveRoom];
    if (n & 1) {
        // These shortcuts answer only yes or no, so they are left out at the top level, where the
        // moves themselves are wanted.
        if (!out && b.m_shPliesLeft > 1) {
            if (B >= 4 && BlackFigureCount(b) == 0) return 1;
            if (QuickRaceVerdict(b, 4 - B) == 1) return 1;
        }
        uint8_t count;
        if (b.m_chWhiteChecker >= 0) {
            bool seventh = false;
            for (int s = 48; s < 56 && !seventh; ++s) seventh = b.m_aBoard[s] == WHITE_PAWN;
            // In check, White goes on only with a pawn on the 7th rank and plies left to use it;
            // the evasions then replace the usual candidates.
            if (n == 1 || !seventh) return 0;
            count = b.GenerateWhiteCheckEvasions(moves);
        } else {
            // A promotion that is already available is a success deeper down, but at the top level
            // it gives an empty list, so a caller that passes `out` has to look for such moves
            // separately.
            if (HasWhitePromotionMove(b)) return out ? 0 : 1;
            if (B >= 4 && BlackFigureCount(b) == 0 && !out) return 1;
            if (n == 1) return 0;
            count = ListRaceCandidates(b, moves);
        }
        uint8_t written = 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t captured = b.m_aBoard[moves[i].m_byTo];
            uint8_t made;
            TChessboard* a = PlayOnChild<Side::White>(b, moves[i], made);
            // The candidate list mixes moves from several sources, and one that PlayOnChild gives
            // no board for is dropped here.
            if (!a) continue;
            const int g = Value(captured) + PromotionGain(moves[i], 1);
            if (!SearchPawnRace(*a, uint16_t(n - 1), nullptr, int16_t(B + g))) continue;
            if (!out) return 1;
            out[written++] = moves[i];
        }
        return written;
    }
    const uint8_t count = BlackReplies(b, moves);
    if (count == 0) return 1;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        const uint8_t captured = b.m_aBoard[m.m_byTo];
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, m, result);
        if (result == MOVE_REFUSED) continue;
        if (IsEscape(result)) return 0;
        const int N = B - PromotionGain(m, 1) - Value(captured);
        const bool figureTaken = captured == WHITE_BISHOP || captured == WHITE_ROOK || captured == WHITE_QUEEN ||
                                 captured == WHITE_KNIGHT;
        // When Black takes a figure, White must have a direct answer unless the balance is still
        // at least 4 and Black has no figures. With B = 3 and a loss of 3, N is 0 and the quick
        // test is asked with a deficit of 4. On the last two plies only a mate in one will do.
        if (figureTaken && (N < 4 || BlackFigureCount(*a) > 0)) {
            bool answered;
            if (n <= 2) answered = IsMateInOne(*a);
            else answered = QuickRaceVerdict(*a, 4 - N) == 1 || IsMateInOne(*a);
            if (!answered) return 0;
        }
        // For the king's pass, the square moved to holds the king himself, so `captured` is not
        // empty though nothing was taken. The flag lets such a reply be treated like a quiet one.
        const bool pass = m.m_byFrom == m.m_byTo;
        const uint8_t* c = a->m_aPieceCounts;
        // A quiet check that merely delays White is not searched: Black has no rook or queen, the
        // white king has at least four flights, the piece that moved cannot take a 7th-rank pawn,
        // and no such pawn is already free to promote. Dropping one of these conditions could hide
        // a real defence.
        if (a->m_chWhiteChecker >= 0 && (captured == NO_PIECE || pass) && c[PC_BR] + c[PC_BQ] == 0 &&
            CountWhiteKingFlights(*a) >= 4 && !CanBlackPieceTakeSeventhRankPawn(*a, m.m_byTo) &&
            !CanSeventhRankPawnPromoteAfterReply(*a, m.m_byTo))
            continue;
        if (!SearchPawnRace(*a, uint16_t(n - 1), nullptr, int16_t(N))) return 0;
    }
    return 1;
}

}  // namespace

uint8_t ListWhitePawnRaceMoves(TChessboard& b, uint16_t n, TMove* out, int16_t balance) {
    if (n == 0) return 0;
    return SearchPawnRace(b, n, out, balance);
}

// ---------------------------------------------------------------- flights and after-move tests

namespace {

template <class Admit>
bool HasUnattackedKingNeighbour(const TChessboard& b, Admit&& admit) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            // The caller's filter runs before the attack test, so squares that do not matter cost
            // little.
            if ((!df && !dr) || !OnBoard(f, r) || !admit(f, r)) continue;
            if (!b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) return true;
        }
    return false;
}

}  // namespace

bool HasBlackKingInnerFlight(const TChessboard& b) {
    return HasUnattackedKingNeighbour(b, [](int f, int r) { return f >= 1 && f <= 6 && r >= 1 && r <= 6; });
}

bool HasBlackKingCentralFlight(const TChessboard& b) {
    return HasUnattackedKingNeighbour(b, [](int f, int r) { return EdgeDistanceTable[f] >= 2 && EdgeDistanceTable[r] >= 2; });
}

// Each level spends two plies, one black move and one white answer, until `n` is 1 or less and a
// look at the board decides. With n = 3, Black moves, White answers, and the test is made at n =
// 1. Black succeeds if one reply leaves White without an answer that keeps the piece.
bool CanBlackWinPieceWithin(TChessboard& b, uint8_t square, uint8_t n) {
    const uint8_t f = FileOf(square), r = RankOf(square);
    if (n <= 1) {
        uint8_t g;
        if (KingDistance(square, b.BlackKingSquare()) == 1 && !b.IsSquareAttackedByWhite(f, r)) return true;
        // While Black is in check, a capture by a piece other than the king is not counted in this
        // short test.
        return b.m_chBlackChecker < 0 && b.FindBlackNonKingPieceCapturingOnSquare(f, r, &g);
    }
    TMove replies[kMoveRoom];
    const uint8_t count = BlackReplies(b, replies);
    for (int i = 0; i < count; ++i) {
        // Direct captures are tried first; a single one that can be played settles the answer
        // without searching White's replies.
        if (replies[i].m_byTo != square) continue;
        uint8_t result;
        PlayOnChild<Side::Black>(b, replies[i], result);
        if (result != MOVE_REFUSED) return true;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, replies[i], result);
        if (result == MOVE_REFUSED) continue;
        if (IsEscape(result)) return true;
        TMove answers[kMoveRoom];
        const uint8_t m = core::detail::GenerateWhiteMoveList(*a, answers);
        bool wins = true, any = false;
        for (int j = 0; j < m && wins; ++j) {
            uint8_t made;
            TChessboard* w = PlayOnChild<Side::White>(*a, answers[j], made);
            if (!w) continue;
            any = true;
            // If the answer moves the piece itself, the search follows it to its new square.
            const uint8_t s = answers[j].m_byFrom == square ? answers[j].m_byTo : square;
            wins = CanBlackWinPieceWithin(*w, s, uint8_t(n - 2));
        }
        // A position in which White has no playable answer counts as a success for Black's attempt
        // as well.
        if (!any || wins) return true;
    }
    return false;
}

bool CanWhiteTakeLoneBlackFigureInstead(TChessboard& b, const TMove& move) {
    const uint8_t t = move.m_byTo;
    const uint8_t* c = b.m_aPieceCounts;
    if (KingDistance(t, b.BlackKingSquare()) < 3 || c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 1) return false;
    const int tf = FileOf(t);
    // A white piece diagonally below the target, other than the mover, rules the case out. For t =
    // 28 the squares are 19 and 21; the file tests stop a wrap to the far side.
    if ((tf > 0 && t >= 9 && (b.m_aBoard[t - 9] & COLOUR_WHITE) && t - 9 != move.m_byFrom) ||
        (tf < 7 && t >= 7 && (b.m_aBoard[t - 7] & COLOUR_WHITE) && t - 7 != move.m_byFrom))
        return false;
    int F = -1;
    for (int s = 0; s < 64 && F < 0; ++s)
        if (b.m_aBoard[s] >= 0x84) F = s;
    if (F < 0) return false;
    const int ff = FileOf(uint8_t(F)), fr = RankOf(uint8_t(F));
    // A black pawn guards the figure from one rank higher on a neighbouring file, so the figure
    // must stand below rank 6. A pawn whose capture would break a pin is no guard.
    if (fr < 6 && c[PC_BP])
        for (const int side : {-1, 1}) {
            const int pf = ff + side, pr = fr + 1;
            if (OnBoard(pf, pr) && b.m_aBoard[SquareOf(unsigned(pf), unsigned(pr))] == BLACK_PAWN &&
                IsMovePinLegal<Side::Black>(b, SquareOf(unsigned(pf), unsigned(pr)), F))
                return false;
        }
    uint8_t list[24];
    const uint8_t n = b.ListWhiteAttackersOfSquareFlagged(uint8_t(ff), uint8_t(fr), list);
    uint8_t plain = 0;
    for (int i = 0; i < n; ++i) plain += list[i] < 64;
    for (int i = 0; i < n; ++i) {
        if (list[i] >= 64) continue;
        const uint8_t a = list[i];
        // When the black king stands next to the figure, the taker needs a second plain attacker
        // behind it and must not be the white king, or the black king could take back or make the
        // capture impossible.
        if (!(KingDistance(uint8_t(F), b.BlackKingSquare()) > 1 || (b.m_aBoard[a] != WHITE_KING && plain >= 2))) continue;
        TMove take{a, uint8_t(F), 0, 0};
        if (b.m_aBoard[a] == WHITE_PAWN && fr == 7) take.m_byPromotion = KIND_QUEEN;
        uint8_t made;
        TChessboard* after = PlayOnChild<Side::White>(b, take, made);
        if (!after) continue;
        uint8_t reach;
        const bool reaches = KingDistance(t, after->BlackKingSquare()) > 3 ||
                             FindWhitePieceReachingSquare(*after, FileOf(t), RankOf(t), &reach);
        // Taking the figure is good enough only if White can still get at the first target, or the
        // black king is more than three steps from it, and no black reply covers it.
        if (reaches && !CanBlackReplyCoverFigure(*after, t)) return true;
    }
    return false;
}

bool CanBlackKingLeaveEdgeOrCapture(TChessboard& b) {
    const uint8_t bk = b.BlackKingSquare();
    // The distance is stored as a field inside the flags; the shift brings it down to a plain
    // number that can be compared with the table.
    const uint8_t edge = uint8_t((b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3);
    return WithSquareEmptied(b, bk, [&] {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
                if ((!df && !dr) || !OnBoard(f, r)) continue;
                if (b.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r))) continue;
                const uint8_t code = b.m_aBoard[SquareOf(unsigned(f), unsigned(r))];
                // An empty square must lie strictly farther from the edge than the stored
                // distance. A capture counts at any distance, but only of a piece White does not
                // guard, as attacked squares were passed over before.
                if (code == NO_PIECE && std::min(EdgeDistanceTable[f], EdgeDistanceTable[r]) > edge) return true;
                if (code & COLOUR_WHITE) return true;
            }
        return false;
    });
}

bool IsUnstoppablePawnBelowSquare(TChessboard& b, uint8_t file, uint8_t rank) {
    for (int r = int(rank) - 1; r >= 1; --r) {
        const uint8_t code = b.m_aBoard[SquareOf(file, unsigned(r))];
        if (code == NO_PIECE) continue;
        // The nearest piece below decides. Anything but a white pawn ends the test with no, even
        // if a free pawn stands farther down.
        return code == WHITE_PAWN && IsWhitePassedPawnUnstoppable(b, file, uint8_t(r));
    }
    return false;
}

bool DidMoveFreeWhitePawnPath(TChessboard& b) {
    if (!b.m_pParent) return false;
    TChessboard& p = *b.m_pParent;
    const TMove& m = b.m_LastMove;
    for (int sq = 8; sq < 56; ++sq) {
        if (b.m_aBoard[sq] != WHITE_PAWN) continue;
        const bool moved = sq == m.m_byTo;
        // The pawn is traced from where it stood before the move, because the path is first
        // examined on the parent board.
        const int s = moved ? m.m_byFrom : sq;
        const int f = FileOf(uint8_t(s));
        bool removed = false, blocked = false;
        for (int r = RankOf(uint8_t(s)) + 1; r <= 7 && !blocked; ++r) {
            const uint8_t q = SquareOf(unsigned(f), unsigned(r)), code = p.m_aBoard[q];
            auto obstacle = [&](uint8_t where) {
                // An obstacle on the square the move landed on is gone now; an obstacle anywhere
                // else still stands. The path counts as freed only if something was removed and
                // nothing else is in the way.
                if (where == m.m_byTo) removed = true;
                else blocked = true;
            };
            if ((code & COLOUR_BLACK) || code == WHITE_PAWN) obstacle(q);
            for (const int side : {-1, 1})
                if (OnBoard(f + side, r) && p.m_aBoard[SquareOf(unsigned(f + side), unsigned(r))] == BLACK_PAWN)
                    obstacle(SquareOf(unsigned(f + side), unsigned(r)));
            uint8_t list[24];
            const uint8_t n = p.ListBlackPiecesCapturingOnSquare(uint8_t(f), uint8_t(r), list);
            // One move can remove one capturer, so two or more black pieces bearing on a path
            // square leave it blocked.
            if (n == 1) obstacle(list[0] & 63);
            else if (n > 1) blocked = true;
        }
        if (blocked || !removed) continue;
        // A pawn that did not move keeps its file, so the parent's path is enough. A pawn that
        // made the capture itself is on a new file, which is checked on the current board below.
        if (!moved) return true;
        bool clear = true;
        const int tf = FileOf(m.m_byTo);
        for (int r = RankOf(m.m_byTo) + 1; r <= 7 && clear; ++r) {
            const uint8_t code = b.m_aBoard[SquareOf(unsigned(tf), unsigned(r))];
            if ((code & COLOUR_BLACK) || code == WHITE_PAWN) clear = false;
            for (const int side : {-1, 1})
                if (OnBoard(tf + side, r) && b.m_aBoard[SquareOf(unsigned(tf + side), unsigned(r))] == BLACK_PAWN) clear = false;
            if (b.IsSquareAttackedByBlack(uint8_t(tf), uint8_t(r))) clear = false;
        }
        if (clear) return true;
    }
    return false;
}

bool HasUnstoppableWhitePawn(TChessboard& b) {
    if (b.m_aPieceCounts[PC_WP] == 0) return false;
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && CanWhitePawnPromote(b, uint8_t(s))) return true;
    return false;
}

// ---------------------------------------------------------------- scoring measures

int8_t WhiteKingStepsChange(uint8_t after, uint8_t before) {
    // 255 means there is no step count. Losing the count scores 6 and gaining one -6, so the
    // marker never enters the subtraction.
    if (before == 255 && after == 255) return 0;
    if (after == 255) return 6;
    if (before == 255) return -6;
    // The byte difference wraps and is read back as signed: 2 after 5 gives 253, which is -3.
    return int8_t(uint8_t(after - before));
}

namespace {

uint8_t DistanceKey(uint8_t file, uint8_t rank, uint8_t s) {
    const int df = Abs(FileOf(s) - file), dr = Abs(RankOf(s) - rank);
    // King steps weigh 16 each, and the sum of file and rank distance only breaks ties, as it is
    // at most 14. Offsets (3,1) give 52 and (3,3) give 54, both above the 36 of (2,2). The largest
    // key is 7 * 16 + 14 = 126.
    return uint8_t(16 * (df > dr ? df : dr) + df + dr);
}

}  // namespace

uint8_t KingDistanceKeyMin(uint8_t file, uint8_t rank, const TSquareList& list) {
    // 127 lies above every possible key, so it is also the answer for an empty list.
    uint8_t best = 127;
    for (int i = 0; i < list.m_byCount; ++i) best = std::min(best, DistanceKey(file, rank, list.m_aSquares[i]));
    return best;
}

uint8_t KingDistanceKeyMax(uint8_t file, uint8_t rank, const TSquareList& list) {
    // An empty list leaves -1, which is returned as 255.
    int best = -1;
    for (int i = 0; i < list.m_byCount; ++i) best = std::max(best, int(DistanceKey(file, rank, list.m_aSquares[i])));
    return uint8_t(best);
}

// Asks whether Black, left without figures, has no move once a white piece from `capturers` stands
// in front of the given pawn. The other black pawns are checked first, then the king's flights for
// every capturer in turn; one that leaves him a flight makes the answer no.
bool DoesBlockadeStalemate(TChessboard& b, uint8_t file, uint8_t rank, const uint8_t* capturers, uint8_t n) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 0 || rank == 0) return false;
    const uint8_t pawn = SquareOf(file, rank), front = uint8_t(pawn - 8);
    if (b.m_aBoard[front] != NO_PIECE || n == 0) return false;
    if (c[PC_BP] > 1)
        for (int s = 8; s < 64; ++s) {
            if (b.m_aBoard[s] != BLACK_PAWN || s == pawn) continue;
            // Another pawn can move if the square ahead is empty, or if its blocker is the first
            // capturer, which would leave to take up its new post.
            if (b.m_aBoard[s - 8] == NO_PIECE || s - 8 == capturers[0]) return false;
            const int f = FileOf(uint8_t(s));
            for (const int side : {-1, 1}) {
                if (!OnBoard(f + side, RankOf(uint8_t(s)) - 1)) continue;
                const uint8_t d = uint8_t(s - 8 + side);
                // With a single capturer, a pawn's attack on it is ignored, since that piece moves
                // away. With several, one of the others may be the mover, so the target stays.
                if ((b.m_aBoard[d] & COLOUR_WHITE) && (n > 1 || d != capturers[0])) return false;
            }
        }
    const TChessboard saved = b;
    LiftPiece(b, pawn);
    // The trials below write to the board array directly, so the tracked squares would be out of
    // date; with tracking off they are not relied on. Restoring the saved board brings the old
    // setting back.
    b.m_bPieceSquaresTracked = false;
    bool all = true;
    for (int i = 0; i < n && all; ++i) {
        const uint8_t from = capturers[i], code = b.m_aBoard[from];
        b.m_aBoard[from] = NO_PIECE;
        b.m_aBoard[front] = code;
        const uint8_t wkf = b.m_byWhiteKingFile, wkr = b.m_byWhiteKingRank;
        // When the king is the blocking piece his coordinates must follow him, or the flight test
        // would place his guard on the old squares.
        if (code == WHITE_KING) b.m_byWhiteKingFile = FileOf(front), b.m_byWhiteKingRank = RankOf(front);
        all = !HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank);
        b.m_byWhiteKingFile = wkf, b.m_byWhiteKingRank = wkr;
        b.m_aBoard[front] = NO_PIECE;
        b.m_aBoard[from] = code;
    }
    b = saved;
    return all;
}

bool DoesSingleBlockadeStalemate(TChessboard& b, uint8_t file, uint8_t rank, uint8_t capturer) {
    return DoesBlockadeStalemate(b, file, rank, &capturer, 1);
}

// The answer is a sign, 1 or -1, not a truth value: used directly as a condition it would always
// pass.
int8_t IsNextToBlackFigure(const TChessboard& b, uint8_t file, uint8_t rank) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df || dr) && OnBoard(f, r) && IsBlackFigure(b.m_aBoard[SquareOf(unsigned(f), unsigned(r))])) return 1;
        }
    return -1;
}

void IncrementIfNoSafeCommonNeighbour(const TChessboard& b, int& counter, uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2) {
    TSmallSquareList common;
    ListCommonNeighbourSquares(SquareOf(f1, r1), SquareOf(f2, r2), common);
    for (int i = 0; i < common.m_byCount; ++i) {
        const uint8_t s = common.m_aSquares[i];
        // A square will do if White does not occupy it and Black does not attack it, so an
        // unguarded black piece may stand there. If the two squares share no neighbour at all, the
        // counter goes up as well.
        if (!(b.m_aBoard[s] & COLOUR_WHITE) && !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) return;
    }
    ++counter;
}

uint8_t FindWhiteCheckerOfBlackKing(const TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    // A checking pawn stands one rank below the king, and since white pawns are never on rank 0
    // the king must be on rank 2 or higher.
    if (kr >= 2)
        for (const int side : {-1, 1})
            if (OnBoard(kf + side, kr - 1) && b.m_aBoard[SquareOf(unsigned(kf + side), unsigned(kr - 1))] == WHITE_PAWN)
                return SquareOf(unsigned(kf + side), unsigned(kr - 1));
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int s = FirstOccupied(b, kf, kr, df, dr);
            if (s < 0) continue;
            const uint8_t code = b.m_aBoard[s];
            // 0x40 is the white colour bit, 0x04 marks diagonal and 0x08 straight movement. A
            // queen carries both and passes on every ray, a bishop only on diagonals and a rook
            // only on files and ranks.
            const uint8_t want = (df && dr) ? 0x44 : 0x48;
            if ((code & COLOUR_WHITE) && (code & want) == want) return uint8_t(s);
        }
    const uint8_t k = b.BlackKingSquare();
    const int8_t* row = KnightJumpRows[KnightJumpRowIndex[k]];
    for (int i = 0; i < KnightJumpCounts[KnightJumpRowIndex[k]]; ++i)
        if (b.m_aBoard[k + row[i]] == WHITE_KNIGHT) return uint8_t(k + row[i]);
    return NO_SQUARE;
}

// With several checkers, the piece that just moved is taken as the one to report. A board without
// a parent has no such move, so it is searched instead.
uint8_t GetBlackCheckerSquare(const TChessboard& b) {
    if (b.m_chBlackChecker != SEVERAL_SQUARES) return uint8_t(b.m_chBlackChecker);
    return b.m_pParent ? b.m_LastMove.m_byTo : FindWhiteCheckerOfBlackKing(b);
}

bool IsFileEmptyBelow(const TChessboard& b, uint8_t square) {
    for (int s = square - 8; s >= 0; s -= 8)
        if (b.m_aBoard[s] != NO_PIECE) return false;
    return true;
}

// The square is emptied first, so a white rook or queen above it attacks down the file through it.
bool IsFileBelowAttackedByWhite(TChessboard& b, uint8_t square) {
    return WithSquareEmptied(b, square, [&] {
        for (int s = square - 8; s >= 0; s -= 8)
            if (b.IsSquareAttackedByWhiteScan(FileOf(s), RankOf(s))) return true;
        return false;
    });
}

// Up to one step counts as reachable without an attack test. At two steps the king needs a common
// neighbour White does not attack, tested with his own square emptied; the target square itself is
// not tested.
bool CanBlackKingReachSquare(TChessboard& b, uint8_t square) {
    const uint8_t bk = b.BlackKingSquare();
    const int d = KingDistance(square, bk);
    if (d > 2) return false;
    if (d < 2) return true;
    TSmallSquareList common;
    ListCommonNeighbourSquares(square, bk, common);
    return WithSquareEmptied(b, bk, [&] {
        for (int i = 0; i < common.m_byCount; ++i)
            if (!b.IsSquareAttackedByWhite(FileOf(common.m_aSquares[i]), RankOf(common.m_aSquares[i]))) return true;
        return false;
    });
}

bool HasPassedWhitePawnBelow(const TChessboard& b, uint8_t square) {
    const int f = FileOf(square);
    for (int r = RankOf(square) - 1; r >= 1; --r) {
        const uint8_t code = b.m_aBoard[SquareOf(unsigned(f), unsigned(r))];
        // A black pawn on the file ends the walk, while other pieces are looked past. A white pawn
        // held up by black pawns is skipped, and the next one further down may still qualify.
        if (code == BLACK_PAWN) return false;
        if (code != WHITE_PAWN) continue;
        if (!HasBlackPawnAheadOfWhitePawn(b, SquareOf(unsigned(f), unsigned(r)))) return true;
    }
    return false;
}

bool HasUnstoppablePawnAbove(TChessboard& b, uint8_t square) {
    // Starts at the first square of the next rank, so pawns on every file above are considered,
    // not just those on the square's own file.
    for (int s = (RankOf(square) + 1) * 8; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && IsWhitePassedPawnUnstoppable(b, FileOf(s), RankOf(s))) return true;
    return false;
}

bool HasFartherUnstoppablePawnOnRank(TChessboard& b, uint8_t square) {
    // The square is taken to hold a white pawn already, so a count of 1 leaves no other to compare
    // with.
    if (b.m_aPieceCounts[PC_WP] == 1) return false;
    const uint8_t bk = b.BlackKingSquare();
    const int own = KingDistance(SquareOf(FileOf(square), 7), bk);
    // The other pawn's promotion square must be strictly farther from the black king. With the
    // king at file 6, rank 6, a pawn on file 5 has a distance of 1 and one on file 2 a distance of
    // 4, so the second may qualify against the first but not the other way round.
    for (int s = RankOf(square) * 8; s < RankOf(square) * 8 + 8; ++s)
        if (s != square && b.m_aBoard[s] == WHITE_PAWN && KingDistance(SquareOf(FileOf(s), 7), bk) > own &&
            IsWhitePassedPawnUnstoppable(b, FileOf(s), RankOf(s)))
            return true;
    return false;
}
