// Rows of the pruning test for a single figure the heuristics single out: a
// black knight White must win (row 16) and the white figure acting along a
// line towards the black king (row 17).
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "board/geometry.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/only_defence.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Squares run from 0 to 63 with the file in the low three bits and the rank above them, so 27
// (file 3) is queen side and 28 (file 4) is not.
bool OnQueenSide(uint8_t s) { return (s & 7) < 4; }
int SquareEdgeDistance(uint8_t s) { return std::min(EdgeDistanceTable[s & 7], EdgeDistanceTable[s >> 3]); }
bool IsCorner(uint8_t s) { return s == 0 || s == 7 || s == 56 || s == 63; }

// The king's own square is ignored because he leaves it when he captures: a line piece behind him
// would then reach q through the square he vacated.
bool IsAttackedByBlackWithoutWhiteKing(TChessboard& b, uint8_t q) {
    return b.IsSquareAttackedByBlackIgnoringSquare(q & 7, q >> 3, b.WhiteKingSquare());
}

// The capture test of the traced form on the knight's square: true when
// White cannot win the knight there.
bool IsKnightOutOfReach(TChessboard& b, uint8_t q) {
    const bool besideKing = KingDistance(b.WhiteKingSquare(), q) <= 1;
    // With check coming from another square, taking the knight with some other piece would not end
    // it, so only a king capture counts here.
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != int8_t(q))
        return !besideKing || IsAttackedByBlackWithoutWhiteKing(b, q);
    if (besideKing && !IsAttackedByBlackWithoutWhiteKing(b, q)) return false;
    uint8_t taker = 0;
    return !b.FindWhiteNonKingPieceCapturingOnSquare(q & 7, q >> 3, &taker);
}

// One qualifying knight is enough. It must trace back to a black knight on the root board, so a
// knight promoted on the line is passed over.
bool TracedKnightEscapes(TChessboard& b) {
    if (b.m_aPieceCounts[PC_BN] == 0) return false;
    const TChessboard* root = b.m_pSearchContext->m_pLineRootBoard;
    for (uint8_t q = 0; q < 64; ++q) {
        if (b.m_aBoard[q] != BLACK_KNIGHT) continue;
        bool listed = false;
        for (const uint8_t s : b.m_aDLFUBoardSquares) listed |= s == q;
        if (listed) continue;
        const uint8_t start = TraceSquareBackToRoot(b, q);
        if (root == nullptr || start > 63 || root->m_aBoard[start] != BLACK_KNIGHT) continue;
        // Only a knight that has changed wings counts: from 57 (file 1) to 36 (file 4) qualifies,
        // from 57 to 42 (file 2) does not.
        if (OnQueenSide(start) == OnQueenSide(q)) continue;
        if (IsKnightOutOfReach(b, q)) return true;
    }
    return false;
}

// Judges the position by counts and distances alone, without playing a move; a single failed
// condition means the knight is not free.
bool LoneKnightIsFree(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    const uint8_t k = b.BlackKingSquare(), w = b.WhiteKingSquare();
    if (n[PC_BP] != 0 || IsCorner(k)) return false;
    const bool kingsInLine = (k & 7) == (w & 7) || (k >> 3) == (w >> 3);
    if (BlackKingEdgeDistance(b) == 0 && KingDistance(k, w) == 2 && kingsInLine) return false;
    if (n[PC_BN] == 0 || n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] > 1) return false;
    const uint8_t knight = FirstSquareWith(b, [](uint8_t c) { return c == BLACK_KNIGHT; });
    if (knight > 63) return false;
    if (n[PC_WR] != 0) {
        // The count test above leaves at most one white rook, so the first slot is enough.
        const uint8_t r = b.m_aWhiteRookSquares[0];
        if ((r & 7) == (knight & 7) || (r >> 3) == (knight >> 3)) return false;
    }
    const int df = std::abs((knight & 7) - (k & 7)), dr = std::abs((knight >> 3) - (k >> 3));
    // The smaller of the two distances must reach 3. With the king on 6, a knight on 26 is 4 files
    // and 3 ranks away and passes; on 18 it is only 2 ranks away and fails.
    return std::min(df, dr) >= 3 && SquareEdgeDistance(knight) >= 2 && KingDistance(knight, w) >= 3;
}

// A pawn reaching its last rank becomes a queen.
TMove TrialMove(const TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t piece = b.m_aBoard[from];
    const bool promotes = (piece & KIND_MASK) == KIND_PAWN && (to < 8 || to > 55);
    return TMove{from, to, uint8_t(promotes ? KIND_QUEEN : 0), 0};
}

TRowOutcome MateInOneProbe(TChessboard& b) { return IsMateInOne(b) ? RowKeeps() : DoubtfulCut(SH_KEYWHITEFIGURE); }

}  // namespace

// False means the capture works: either c cannot legally retake, or its retake allows mate in one.
// Running out of boards counts as refuted, so the caller goes on to its mate searches.
bool IsCaptureByLineFigureRefuted(TChessboard& b, uint8_t a, uint8_t to, uint8_t c) {
    if (!(b.m_aBoard[a] & COLOUR_WHITE)) return true;
    TMove capture = TrialMove(b, a, to);
    if (!ffm::CanPieceMakeMove(b, capture)) return true;
    TChessboard* afterCapture = PrepareChild(b);
    if (afterCapture == nullptr || MakeWhiteMove(*afterCapture, capture) == MOVE_REFUSED) return true;
    TChessboard* afterRetake = PrepareChild(*afterCapture);
    if (afterRetake == nullptr) return true;
    TMove retake = TrialMove(*afterCapture, c, to);
    const uint8_t made = MakeBlackMove(*afterRetake, retake, false);
    if (made == MOVE_REFUSED) return false;
    if (made != MOVE_MADE) return true;
    return !IsMateInOne(*afterRetake);
}

// Each round spends a white check and Black's only reply, two plies. A limit of 5 becomes 3 and
// then 1, where the search gives up, so at most two checks are tried in a row.
bool HasForcedMateByChecks(TChessboard& b, int limit) {
    const int d = std::min<int>(b.m_shPliesLeft, limit);
    if (d <= 1) return false;
    return AnyWhiteCheck(b, [d](TChessboard& child) {
        TMove reply{};
        const uint8_t answer = FindOnlyBlackReplyWithKingConfined(child, reply, NO_SQUARE);
        // Only the answer 1 supplies a reply to play on; 2 or more succeeds at once and 0 fails
        // this check.
        if (answer != 1) return answer >= 2;
        TChessboard* next = PrepareChild(child);
        return next != nullptr && MakeBlackMove(*next, reply, false) == MOVE_MADE && HasForcedMateByChecks(*next, d - 2);
    });
}

TRowOutcome CaptureKnightRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const bool escapes = f.Context().m_bCaptureKnightTraced ? TracedKnightEscapes(b) : LoneKnightIsFree(b);
    return escapes ? DoubtfulCut(SH_CAPTUREKNIGHT) : RowPasses();
}

TRowOutcome KeyWhiteFigureRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    const uint8_t from = b.m_LastMove.m_byFrom, t = b.m_LastMove.m_byTo;
    const uint8_t s = ctx.m_byKeyWhiteFigureLineSquare, k = ctx.m_byKeyPinnedSquare;
    if (s < 64) {
        if (t == s) return MateInOneProbe(b);  // Black took the line figure
        // Past this point Black's piece stands between the line figure and his king.
        if (t == k || !IsSquareBetween(t, s, b.BlackKingSquare())) return RowPasses();
        if (k < 64 && b.m_aBoard[k] == b.m_aBoard[t]) return RowPasses();
        uint8_t protectors[32];
        const uint8_t n = b.ListBlackPiecesCapturingOnSquare(t & 7, t >> 3, protectors);
        if (n == 0) return RowPasses();
        // A sole protector may not be enough: if the figure takes on t and the retake allows mate
        // in one, the block fails and the row passes. With one ply left there is no room for that
        // exchange.
        if (n == 1 && (b.m_shPliesLeft <= 1 || !IsCaptureByLineFigureRefuted(b, s, t, protectors[0] & 63)))
            return RowPasses();
        if (k < 64 && (b.m_aBoard[k] & COLOUR_BLACK) && !b.IsSquareAttackedByBlack(k & 7, k >> 3)) return RowPasses();
        // The mate searches come last, once the board tests have failed to settle the matter.
        if (IsMateInOneThorough(b) || HasForcedMateByChecks(b, 5)) return RowKeeps();
        return DoubtfulCut(SH_KEYWHITEFIGURE);
    }
    // Without a line square: Black took the piece White has just moved.
    TChessboard* p = b.m_pParent;
    TChessboard* g = p != nullptr ? p->m_pParent : nullptr;
    if (p == nullptr || p->m_aBoard[t] == NO_PIECE || from == t || g == nullptr || p->m_LastMove.m_byTo != t)
        return RowPasses();
    uint8_t line[2] = {NO_SQUARE, 0};
    // If the heuristic was not set two plies back, line[0] stays NO_SQUARE and the next test
    // passes the row.
    if (g->m_nHeuristics & SH_KEYWHITEFIGURE) FindKeyWhiteFigureLine(*g, line);
    if (line[0] > 63 || p->m_LastMove.m_byFrom != line[0]) return RowPasses();
    // A capture White can answer on t is probed only when a pawn made it.
    if (p->m_aBoard[from] == BLACK_PAWN || !b.IsSquareAttackedByWhite(t & 7, t >> 3)) return MateInOneProbe(b);
    return RowPasses();
}
