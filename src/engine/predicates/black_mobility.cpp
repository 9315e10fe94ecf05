// How many black pieces have a legal move in the position Black would face
// (White passes first when it is to move, even in check): all moves, or
// pawns by their captures only; counted, listed, or the first one found.
// Trials and the pass go to the next ply slots; the asking record is left
// as it was.
#include <algorithm>

#include "engine/predicates/black_mobility.h"
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/black_piece_safe_moves.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/last_white_move_class.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

enum class TPawns : bool { CapturesOnly, AllMoves };
enum class TMen : bool { All, FiguresOnly };

// The black piece that checked before White's pass counts untested (it
// could take the white king): its square, or 255 (none in double check).
uint8_t ExemptCheckerSquare(const TChessboard& b) {
    const TChessboard* parent = b.m_pParent;
    if (!parent || b.m_LastMove.m_byFrom != b.m_LastMove.m_byTo) return NO_SQUARE;
    const int checker = parent->m_chWhiteChecker;
    return checker >= 0 && checker < 64 ? uint8_t(checker) : NO_SQUARE;
}

// A pawn's push (its file kept onto an empty square) is not a capture.
bool IsPawnPush(const TChessboard& b, const TMove& m) {
    return b.m_aBoard[m.m_byFrom] == BLACK_PAWN && !b.m_aBoard[m.m_byTo] && (m.m_byFrom & 7) == (m.m_byTo & 7);
}

// The moves of the black piece on s; a pawn keeps only its captures when
// capturesOnly is set.
uint8_t PieceMoves(const TChessboard& b, uint8_t s, bool capturesOnly, TMove* moves) {
    uint8_t n = b.GenerateBlackPieceMoves(s, moves);
    if (!capturesOnly || b.m_aBoard[s] != BLACK_PAWN) return n;
    uint8_t kept = 0;
    for (int i = 0; i < n; ++i)
        if (!IsPawnPush(b, moves[i])) moves[kept++] = moves[i];
    return kept;
}

bool HasLegalMove(TChessboard& b, uint8_t s, bool capturesOnly) {
    TMove moves[32];
    const uint8_t n = PieceMoves(b, s, capturesOnly, moves);
    return n && b.FilterLegalBlackMoves(moves, n) > 0;
}

// The count (StopAtFirst: 1 at the first mobile piece), squares appended to
// the list when given.
template <TPawns P, TMen M, bool StopAtFirst>
uint8_t MobileBlackT(TChessboard& b, TSmallSquareList* list) {
    if (b.IsWhiteToMove()) {
        TChessboard* pass = PlayWhitePass(b);
        return pass ? MobileBlackT<P, M, StopAtFirst>(*pass, list) : 0;
    }
    const uint8_t exempt = ExemptCheckerSquare(b);
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_BLACK) || (M == TMen::FiguresOnly && code == BLACK_PAWN)) continue;
        const bool mobile = s == exempt || HasLegalMove(b, uint8_t(s), P == TPawns::CapturesOnly);
        if (!mobile) continue;
        if (StopAtFirst) return 1;
        ++count;
        if (list) list->AddUnique(uint8_t(s));
    }
    return count;
}

// Safe: the man is kept and Black is not mated at once (a push must also
// hold its square). Relaxed: the loss only matters when White could then
// shut the king in. Useful: as safe, the man also not left hanging to a
// cheaper white piece, pushes not judged apart.
enum class TGrade { Safe, Relaxed, Useful };

// A black move made on `after` loses the moved man: White wins it, or a
// queen leaves a diagonal that White then uses.
bool LosesMovedMan(TChessboard& after) {
    return CanLastMovedPieceBeWon(after) || TestBlackQueenOnVacatedDiagonal(after);
}

// A safe pawn push: no white pawn covers its square, or fewer than two white
// men take there, or another black man defends it.
bool IsPushHeld(const TChessboard& before, TChessboard& after, uint8_t t) {
    if (!IsSquareCapturableByWhitePawn(before, int8_t(FileOf(t)), int8_t(RankOf(t)))) return true;
    uint8_t list[40];
    if (after.ListWhitePiecesCapturingOnSquareWithXRay(FileOf(t), RankOf(t), list) < 2) return true;
    return after.IsSquareAttackedByBlackExceptKing(FileOf(t), RankOf(t));
}

// The black piece on s has a move that keeps it (and Black unmated at
// once). Relaxed: losing material matters only when White could then tighten
// the net around the king.
template <TGrade G>
bool HasSafeMoveT(TChessboard& b, uint8_t s, bool capturesOnly) {
    TMove moves[32];
    const uint8_t n = PieceMoves(b, s, capturesOnly, moves);
    for (int i = 0; i < n; ++i) {
        // The useful test asked for captures keeps no other man's quiet move either.
        if (G == TGrade::Useful && capturesOnly && !b.m_aBoard[moves[i].m_byTo] && b.m_aBoard[s] != BLACK_PAWN)
            continue;
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::Black>(b, moves[i], result);
        if (!c) continue;
        if (IsEscape(result)) return true;
        if constexpr (G == TGrade::Useful) {
            if (LosesMovedMan(*c) || IsLastMovedPieceHanging(*c) || IsMateInOne(*c)) continue;
            return true;
        } else if constexpr (G == TGrade::Safe) {
            if (LosesMovedMan(*c) || IsMateInOne(*c)) continue;
            const TMove& m = moves[i];
            if (b.m_aBoard[s] != BLACK_PAWN || FileOf(m.m_byFrom) != FileOf(m.m_byTo)) return true;
            if (IsPushHeld(b, *c, m.m_byTo)) return true;
        } else {
            // Asked at most once per move: it tries every White reply.
            int confinable = -1;
            const auto cannotConfine = [&] {
                if (confinable < 0) confinable = CanNoWhiteMoveConfineBlackKing(*c) ? 0 : 1;
                return confinable == 0;
            };
            if (LosesMovedMan(*c) && !cannotConfine()) continue;
            if (IsLastMovedPieceHanging(*c) && !cannotConfine()) continue;
            if (IsMateInOne(*c)) continue;
            return true;
        }
    }
    return false;
}

// Which men a count of safe pieces examines and how pawns are judged.
struct TSafeCount {
    TGrade grade;
    bool withKing;
    bool stopAtFirst;
    bool pawnCaptures;  // pawns by their captures only
};
constexpr TSafeCount kSafeList{TGrade::Safe, true, false, false};
constexpr TSafeCount kRelaxedCount{TGrade::Relaxed, true, false, true};
constexpr TSafeCount kUsefulAny{TGrade::Useful, false, true, false};
constexpr TSafeCount kUsefulCount{TGrade::Useful, true, false, true};

// Black pieces with a safe move of the count's grade, after a white pass
// when White is to move; the checker of a pass made in check counts
// untested and the others then by a legal move alone.
template <TSafeCount K>
uint8_t SafeBlackPiecesT(TChessboard& b, TSmallSquareList* list) {
    if (b.IsWhiteToMove()) {
        TChessboard* pass = PlayWhitePass(b);
        return pass ? SafeBlackPiecesT<K>(*pass, list) : 0;
    }
    const uint8_t exempt = ExemptCheckerSquare(b);
    // After a pass in check (double check too) the others count by a legal move.
    const bool passInCheck = b.m_pParent && b.m_LastMove.IsPass() && b.m_pParent->m_chWhiteChecker >= 0;
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_BLACK) || (!K.withKing && code == BLACK_KING)) continue;
        const bool pawnCaptures = K.pawnCaptures && code == BLACK_PAWN;
        bool counts;
        if (s == exempt) counts = true;
        else if (passInCheck) counts = HasLegalMove(b, s, pawnCaptures);
        else counts = HasSafeMoveT<K.grade>(b, s, pawnCaptures);
        if (!counts) continue;
        if (K.stopAtFirst) return 1;
        ++count;
        if (list) list->AddUnique(s);
    }
    return count;
}

// White's moves: the evasions in check, else every piece's moves a1..h8.
uint8_t WhiteMoves(const TChessboard& b, TMove* moves) { return ::GenerateWhiteMoveList(b, moves); }

}  // namespace

bool HasBlackPieceSafeMove(TChessboard& board, uint8_t square, bool pawnCapturesOnly) {
    return HasSafeMoveT<TGrade::Safe>(board, square, pawnCapturesOnly);
}

bool HasBlackPieceSafeMoveRelaxed(TChessboard& board, uint8_t square, bool pawnCapturesOnly) {
    return HasSafeMoveT<TGrade::Relaxed>(board, square, pawnCapturesOnly);
}

uint8_t ListBlackPiecesWithSafeMove(TChessboard& board, TSmallSquareList* list) {
    return SafeBlackPiecesT<kSafeList>(board, list);
}

uint8_t CountBlackPiecesWithSafeMoveRelaxed(TChessboard& board) { return SafeBlackPiecesT<kRelaxedCount>(board, nullptr); }

bool HasUsefulBlackPieceMove(TChessboard& board, uint8_t square, bool pawnCapturesOnly) {
    return HasSafeMoveT<TGrade::Useful>(board, square, pawnCapturesOnly);
}

bool HasBlackPieceWithUsefulMove(TChessboard& board) { return SafeBlackPiecesT<kUsefulAny>(board, nullptr) > 0; }

uint8_t CountBlackPiecesWithUsefulMove(TChessboard& board, TSmallSquareList* list) {
    return SafeBlackPiecesT<kUsefulCount>(board, list);
}

uint8_t MinBlackPiecesWithSafeMoveAfterWhiteMove(TChessboard& board) {
    TMove moves[kMoveRoom];
    const uint8_t n = WhiteMoves(board, moves);
    uint8_t answer = uint8_t(Figures(board, 1) + 1);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(board, moves[i], result);
        if (!c || c->m_chBlackChecker >= 0) continue;
        const uint8_t safe = CountBlackPiecesWithSafeMoveRelaxed(*c);
        if (safe > 0) {
            answer = std::min(answer, safe);
            continue;
        }
        // No safe piece: a legal move still counts as 0, a stalemate is no
        // move White would choose.
        TMove replies[kMoveRoom];
        const uint8_t r = GenerateBlackMoveList(*c, replies);
        if (r && c->FilterLegalBlackMoves(replies, r) > 0) return 0;
    }
    return answer;
}

bool CanNoWhiteMoveConfineBlackKing(TChessboard& board) {
    TMove moves[kMoveRoom];
    const uint8_t n = WhiteMoves(board, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(board, moves[i], result);
        if (!c) continue;
        const uint8_t k = c->BlackKingSquare();
        const uint8_t flights = WithSquareEmptied(*c, k, [&] { return CountBlackKingFlightSquares(*c); });
        if ((flights == 0 || !CanBlackPieceMoveSafely(*c, k)) && ClassifyLastWhiteMove(*c, true) == 0) return false;
    }
    return true;
}

uint8_t CountMobileBlackPieces(TChessboard& board, bool pawnPushes) {
    return pawnPushes ? MobileBlackT<TPawns::AllMoves, TMen::All, false>(board, nullptr)
                      : MobileBlackT<TPawns::CapturesOnly, TMen::All, false>(board, nullptr);
}

uint8_t CountMobileBlackPiecesWithoutPawnPushes(TChessboard& board) { return CountMobileBlackPieces(board, false); }

uint8_t ListMobileBlackPiecesWithoutPawnPushes(TChessboard& board, TSmallSquareList* list) {
    return MobileBlackT<TPawns::CapturesOnly, TMen::All, false>(board, list);
}

uint8_t HasMobileBlackFigure(TChessboard& b) { return MobileBlackT<TPawns::AllMoves, TMen::FiguresOnly, true>(b, nullptr); }

uint8_t HasMobileBlackPiece(TChessboard& board) { return MobileBlackT<TPawns::AllMoves, TMen::All, true>(board, nullptr); }
