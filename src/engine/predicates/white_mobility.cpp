// How many white pieces could move if Black passed: figures with a waiting
// move (no new flight for a stalemated black king, the piece not left en
// prise) and pieces with a legal move that the kept-blocked list does not
// hold still. Trials and passes go to the next ply slots; the asking record
// is left as it was.
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/ordering/reply_strength.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_mobility.h"

using namespace core::detail;

namespace {

// The white piece that checked before Black's pass counts untested: its
// square, or 255.
uint8_t ExemptCheckerSquare(const TChessboard& b) {
    const TChessboard* parent = b.m_pParent;
    if (!parent || b.m_LastMove.m_byFrom != b.m_LastMove.m_byTo) return NO_SQUARE;
    const int checker = parent->m_chBlackChecker;
    return checker >= 0 && checker < 64 ? uint8_t(checker) : NO_SQUARE;
}

// A figure's waiting moves, White to move: any move the make-move accepts
// that gives a stalemated black king no flight and leaves the piece safe.
uint8_t CountTempoFigures(TChessboard& b, TSquareList* list) {
    const bool hadFlight = HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank);
    const uint8_t exempt = ExemptCheckerSquare(b);
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_WHITE) || code == WHITE_PAWN) continue;
        bool counts = s == exempt;
        if (!counts) {
            TMove moves[64];
            const uint8_t n = b.GenerateWhitePieceMoves(uint8_t(s), moves);
            for (int i = 0; i < n && !counts; ++i) {
                uint8_t result;
                TChessboard* child = PlayOnChild<Side::White>(b, moves[i], result);
                if (!child) continue;
                if (!hadFlight && HasBlackKingFlightFromSquare(*child, child->m_byBlackKingFile, child->m_byBlackKingRank))
                    continue;
                counts = !IsLastMovedWhitePieceEnPrise(*child);
            }
        }
        if (!counts) continue;
        ++count;
        if (list) list->AddUnique(uint8_t(s));
    }
    return count;
}

// The pieces with a legal move, White to move, those the kept-blocked list
// holds still left out.
uint8_t CountMobilePieces(TChessboard& b) {
    const TSearchContext* c = b.m_pSearchContext;
    const uint8_t exempt = ExemptCheckerSquare(b);
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s) {
        if (!(b.m_aBoard[s] & COLOUR_WHITE)) continue;
        // In front of a black pawn that a listed figure could step next to.
        if (s < 48 && b.m_aBoard[s + 8] == BLACK_PAWN && c && c->m_byDLFUCount &&
            CanDlfuFigureStepToSquare(b, uint8_t(s + 8)))
            continue;
        if (s == exempt) {
            ++count;
            continue;
        }
        TMove moves[64];
        uint8_t n = b.GenerateWhitePieceMoves(uint8_t(s), moves);
        if (n == 1 && (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) {
            // Its only move takes a listed black piece that cannot move and
            // that Black defends.
            const uint8_t t = moves[0].m_byTo;
            bool listed = false;
            for (const uint8_t l : b.m_aDLFUBoardSquares) listed = listed || l == t;
            if (listed && !CanBlackPieceOnSquareMoveLegally(b, FileOf(t), RankOf(t)) &&
                b.IsSquareAttackedByBlackExceptKing(FileOf(t), RankOf(t)))
                continue;
        }
        if (b.FilterLegalWhiteMoves(moves, n) > 0) ++count;
    }
    return count;
}

// Black to move: the same count after a black pass (0 when Black is in
// check and cannot pass).
template <class Count>
uint8_t AfterBlackPassOrHere(TChessboard& b, Count&& count) {
    if (b.IsWhiteToMove()) return count(b);
    TChessboard* pass = PlayBlackPass(b);
    return pass ? count(*pass) : 0;
}

// White in check: the count after the first king step the make-move accepts
// (Black to move there); 0 when no step is legal; the ordinary count when
// every legal step is refused. `stepped` gets the step made.
template <class Inner, class Ordinary>
uint8_t WithCheckHandled(TChessboard& b, Inner&& inner, Ordinary&& ordinary, TMove* stepped = nullptr) {
    if (b.m_chWhiteChecker < 0) return ordinary(b);
    TMove moves[16];
    const uint8_t n = b.FilterLegalWhiteMoves(moves, b.GenerateWhitePieceMoves(b.WhiteKingSquare(), moves));
    if (n == 0) return 0;
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, moves[i], result);
        if (!child) continue;
        if (stepped) *stepped = moves[i];
        return inner(*child);
    }
    return ordinary(b);
}

}  // namespace

uint8_t ListWhiteFiguresWithTempoMoveNoEvasion(TChessboard& board, TSquareList* list) {
    return AfterBlackPassOrHere(board, [list](TChessboard& w) { return CountTempoFigures(w, list); });
}

uint8_t ListWhiteFiguresWithTempoMove(TChessboard& board, TSquareList* list) {
    return AfterBlackPassOrHere(board, [list](TChessboard& w) {
        TMove step{NO_SQUARE, NO_SQUARE, 0, 0};
        const uint8_t count = WithCheckHandled(
            w, [list](TChessboard& after) { return ListWhiteFiguresWithTempoMoveNoEvasion(after, list); },
            [list](TChessboard& here) { return CountTempoFigures(here, list); }, &step);
        // The king counts from where it stood, not from its flight square.
        if (list && step.m_byTo != NO_SQUARE && list->Contains(step.m_byTo)) {
            uint8_t at = 0;
            while (list->m_aSquares[at] != step.m_byTo) ++at;
            for (int i = at + 1; i < list->m_byCount; ++i) list->m_aSquares[i - 1] = list->m_aSquares[i];
            --list->m_byCount;
            list->AddUnique(step.m_byFrom);
        }
        return count;
    });
}

uint8_t CountMobileWhitePiecesNoEvasion(TChessboard& board) {
    return AfterBlackPassOrHere(board, [](TChessboard& w) { return CountMobilePieces(w); });
}

uint8_t CountMobileWhitePieces(TChessboard& board) {
    return AfterBlackPassOrHere(board, [](TChessboard& w) {
        return WithCheckHandled(
            w, [](TChessboard& after) { return CountMobileWhitePiecesNoEvasion(after); },
            [](TChessboard& here) { return CountMobilePieces(here); });
    });
}
