// Black's useful moves in a position with White to move, asked after a
// white pass: per class of black men, what makes a move count (it exists;
// it avoids a mate in one, or a deep mate; it does not lose the piece) and
// where the count stops. And the test that Black has exactly one defence.
// Trials go to the next ply slots; the asking record is left as it was.
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

enum class TMen { NonPawns, Figures, All };
// What a move must do for its piece to count.
enum class TUse {
    Exists,             // a legal move, none played
    AvoidsMateInOne,    // made and no mate in one after it, or an escape
    AvoidsDeepMate,     // made and no plain deep mate after it, or an escape
    NonLosing,          // the three-way rule, no mate test
    NonLosingMateFree,  // the same, moves met by a mate in one ignored
    NonLosingNoMateNoPromotion,  // also ignored: White then forces a promotion
};
struct TCounter {
    TMen men;
    TUse use;
    int cap;
    bool filterLegal;  // the generated moves through FilterLegalBlackMoves first
    bool note;         // each counted square into m_byMobileBlackFigureSquare
};

bool IsOfClass(uint8_t code, TMen men) {
    if (!(code & COLOUR_BLACK)) return false;
    if (men == TMen::All) return true;
    if (code == BLACK_PAWN) return false;
    return men == TMen::NonPawns || code != BLACK_KING;
}

// Made and counting under the mate-free rows.
bool AvoidsMate(TChessboard& b, const TMove& m, TUse use) {
    uint8_t result;
    TChessboard* child = PlayOnChild<Side::Black>(b, m, result);
    if (!child) return false;
    if (IsEscape(result)) return true;
    return use == TUse::AvoidsMateInOne ? !IsMateInOne(*child) : !FindMatePlainDeep(*child);
}

enum class TVerdict { No, Conditional, Counts };

// The three-way rule over one piece's moves.
TVerdict JudgeNonLosing(TChessboard& b, const TMove* moves, int n, TUse use) {
    bool conditional = false;
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(b, moves[i], result);
        if (!child) continue;
        if (IsEscape(result)) return TVerdict::Conditional;
        if (use != TUse::NonLosing && IsMateInOne(*child)) continue;
        if (use == TUse::NonLosingNoMateNoPromotion && CanWhiteForcePromotion(*child)) continue;
        if (!CanLastMovedPieceBeWon(*child)) return TVerdict::Counts;
        conditional = true;
    }
    return conditional ? TVerdict::Conditional : TVerdict::No;
}

uint8_t CountBlackT(TChessboard& b, const TCounter& k, TSmallSquareList* list) {
    if (b.IsWhiteToMove()) {
        TChessboard* pass = PlayWhitePass(b);
        return pass ? CountBlackT(*pass, k, list) : 0;
    }
    // After a pass in check the checker counts and so does every piece with
    // a legal move.
    const TChessboard* parent = b.m_pParent;
    const bool passInCheck = parent && b.m_LastMove.m_byFrom == b.m_LastMove.m_byTo && parent->m_chWhiteChecker >= 0;
    const int checker = passInCheck ? parent->m_chWhiteChecker : -1;
    uint8_t count = 0;
    bool conditionalSeen = false;
    for (int s = 0; s < 64; ++s) {
        if (!IsOfClass(b.m_aBoard[s], k.men)) continue;
        TMove moves[32];
        uint8_t n = b.GenerateBlackPieceMoves(uint8_t(s), moves);
        if (k.filterLegal || passInCheck) n = b.FilterLegalBlackMoves(moves, n);
        bool counts = false;
        if (passInCheck) {
            counts = s == checker || n > 0;
        } else if (k.use == TUse::Exists) {
            counts = n > 0;
        } else if (k.use == TUse::AvoidsMateInOne || k.use == TUse::AvoidsDeepMate) {
            for (int i = 0; i < n && !counts; ++i) counts = AvoidsMate(b, moves[i], k.use);
        } else {
            const TVerdict v = JudgeNonLosing(b, moves, n, k.use);
            // The first conditional piece is only remembered.
            counts = v == TVerdict::Counts || (v == TVerdict::Conditional && conditionalSeen);
            conditionalSeen = conditionalSeen || v == TVerdict::Conditional;
        }
        if (!counts) continue;
        ++count;
        if (list) list->AddUnique(uint8_t(s));
        if (k.note && b.m_pSearchContext) b.m_pSearchContext->m_byMobileBlackFigureSquare = uint8_t(s);
        if (count >= k.cap) break;
    }
    return count;
}

constexpr int kNoCap = 255;

// White mates within the copy's half-moves left (at most a mate in three).
bool IsMatedWithinPliesLeft(TChessboard& c) {
    if (c.m_shPliesLeft <= 1) return IsMateInOne(c);
    if (c.m_shPliesLeft <= 3) return IsMateInTwo(c);
    if (c.m_shPliesLeft <= 5) return FindMateIn2Or3WithTempRegisterAllMoves(c);
    TChessboard* copy = PrepareChild(c);
    if (!copy) return false;
    copy->m_pParent = c.m_pParent;
    copy->m_shPliesLeft = 5;
    return FindMateIn2Or3WithTempRegisterAllMoves(*copy);
}

}  // namespace

uint8_t CountBlackPiecesWithMateFreeMove(TChessboard& board) {
    return CountBlackT(board, {TMen::NonPawns, TUse::AvoidsMateInOne, 2, true, false}, nullptr);
}
uint8_t CountAllBlackPiecesWithMateFreeMove(TChessboard& board) {
    return CountBlackT(board, {TMen::NonPawns, TUse::AvoidsMateInOne, 127, true, false}, nullptr);
}
uint8_t CountLegallyMobileBlackFigures(TChessboard& board) {
    return CountBlackT(board, {TMen::Figures, TUse::Exists, 2, true, false}, nullptr);
}
uint8_t CountAndNoteLegallyMobileBlackFigures(TChessboard& board) {
    return CountBlackT(board, {TMen::Figures, TUse::Exists, 2, true, true}, nullptr);
}
uint8_t ListBlackPiecesWithMateFreeMove(TChessboard& board, TSmallSquareList* list) {
    return CountBlackT(board, {TMen::All, TUse::AvoidsMateInOne, kNoCap, false, false}, list);
}
uint8_t HasBlackFigureEscapingDeepMate(TChessboard& board) {
    return CountBlackT(board, {TMen::Figures, TUse::AvoidsDeepMate, 1, true, false}, nullptr);
}
uint8_t HasBlackFigureWithNonLosingMove(TChessboard& board) {
    return CountBlackT(board, {TMen::Figures, TUse::NonLosing, 1, true, false}, nullptr);
}
uint8_t CountBlackPiecesWithNonLosingMateFreeMove(TChessboard& board) {
    return CountBlackT(board, {TMen::NonPawns, TUse::NonLosingMateFree, 3, true, false}, nullptr);
}
uint8_t CountBlackFiguresWithNonLosingMateFreeMove(TChessboard& board) {
    return CountBlackT(board, {TMen::Figures, TUse::NonLosingNoMateNoPromotion, 127, true, false}, nullptr);
}

uint8_t CountBlackFiguresWithMoveAvoidingMateInOne(TChessboard& board) {
    return CountBlackT(board, {TMen::Figures, TUse::AvoidsMateInOne, 127, true, false}, nullptr);
}
uint8_t HasBlackFigureWithMoveAvoidingMateInOne(TChessboard& board) {
    return CountBlackT(board, {TMen::Figures, TUse::AvoidsMateInOne, 1, true, false}, nullptr);
}

bool FindSingleBlackDefence(TChessboard& board, TMove& out) {
    TMove moves[256];
    uint8_t n = 0;
    bool withPass = false;
    if (board.m_chBlackChecker >= 0) {
        n = board.GenerateBlackCheckEvasions(moves);
    } else {
        for (int s = 0; s < 64; ++s)
            if (board.m_aBoard[s] & COLOUR_BLACK) n = uint8_t(n + board.GenerateBlackPieceMoves(uint8_t(s), moves + n));
        withPass = (board.m_byOneColorPlay & 3) != 0;
    }
    int found = 0;
    for (int i = 0; i < n + (withPass ? 1 : 0); ++i) {
        TChessboard* child;
        uint8_t result = 1;
        TMove move;
        if (i < n) {
            move = moves[i];
            child = PlayOnChild<Side::Black>(board, move, result);
        } else {
            move = BlackPassMoveOf(board);
            child = PlayBlackPass(board);
        }
        if (!child) continue;
        if (IsEscape(result)) return false;
        if (IsMateInOne(*child) || IsMatedWithinPliesLeft(*child) || IsLastMovedPieceHanging(*child)) continue;
        out = move;
        if (++found == 2) return false;
    }
    return found == 1;
}

bool CanLastMovedPieceBeWon(const TChessboard& board) {
    const uint8_t t = board.m_LastMove.m_byTo, tf = FileOf(t), tr = RankOf(t);
    if (t > 63 || (board.m_aBoard[t] & KIND_MASK) == KIND_KING) return false;
    if (board.m_pParent && board.m_pParent->m_aBoard[t] && board.m_LastMove.m_byFrom != t) return false;  // a capture
    if (!board.IsWhiteToMove()) return !board.IsSquareAttackedByWhite(tf, tr) && board.IsSquareAttackedByBlack(tf, tr);
    uint8_t list[40];  // the capturer lists hold at most 17 entries
    const int checker = board.m_chWhiteChecker;
    if (checker == SEVERAL_SQUARES) return !board.IsSquareAttackedByBlack(tf, tr);
    if (checker >= 0 && checker != t) {
        // White takes the checker and Black cannot take back: with one
        // capturer any black man retakes, with several only men but the king.
        const uint8_t cf = FileOf(uint8_t(checker)), cr = RankOf(uint8_t(checker));
        const uint8_t w = board.ListWhitePiecesCapturingOnSquareWithKing(cf, cr, list);
        if (w == 0) return false;
        return w == 1 ? !board.IsSquareAttackedByBlack(cf, cr) : !board.IsSquareAttackedByBlackExceptKing(cf, cr);
    }
    const uint8_t w = board.ListWhitePiecesCapturingOnSquareWithKing(tf, tr, list);
    if (w == 0) return false;
    if (w == 1 && (list[0] & 63) == board.WhiteKingSquare()) return !board.FindBlackPieceReachingSquare(tf, tr, list);
    const uint8_t n = board.ListBlackPiecesReachingSquare(tf, tr, list);
    int plain = 0;
    bool other = false;
    for (int i = 0; i < n; ++i) {
        if (list[i] & 64) continue;  // pinned
        ++plain;
        other = other || (list[i] & 63) != board.BlackKingSquare();
    }
    return plain == 0 || !other;
}
