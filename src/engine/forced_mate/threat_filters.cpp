/*
 * Extends a list of white candidates with quiet or capturing moves that carry a threat. Each
 * generated move not yet listed is made on a trial position and put through tests in rising order
 * of cost: check, a single black reply, captures bearing on the black king, a mate threat after a
 * black pass, and last a count of the king's flight squares. The first test that succeeds accepts
 * the move. Some helpers lift a king off the board for a moment and put it back, so the position
 * is unchanged for the tests that follow.
 */
#include "engine/forced_mate/threat_filters.h"

#include <cstdlib>

#include "engine/predicates/blocked_black_pieces.h"
#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/detail/bounded_lists.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/bookkeeping/make_move.h"

namespace ffm {

namespace {

int KingDistance(uint8_t a, uint8_t b) {
    const int df = std::abs(int(FileOf(a)) - int(FileOf(b))), dr = std::abs(int(RankOf(a)) - int(RankOf(b)));
    return df > dr ? df : dr;
}

// Counts queens, rooks, bishops and knights, not pawns or king. A normal starting set gives 7, so
// the limit of 4 used below means at least three are gone.
int BlackFigures(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
}
bool HasWhiteQueenOrRook(const TChessboard& b) { return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] > 0; }

// The side is added to the white index, so this relies on each black count standing directly after
// its white one. Side 0 is White, 1 is Black.
int Material(const TChessboard& b, int side) {
    const uint8_t* c = b.m_aPieceCounts;
    return 9 * c[PC_WQ + side] + 5 * c[PC_WR + side] + 3 * c[PC_WB + side] + 3 * c[PC_WN + side] + c[PC_WP + side];
}

// Black attacks `square` once the white king is off the board.
bool IsGuardedWithWhiteKingLifted(TChessboard& n, uint8_t square) {
    const uint8_t k = n.WhiteKingSquare();
    const uint8_t saved = n.m_aBoard[k];
    // The king must not shield the square it would step to. With a black rook on a1, the white
    // king on a4 and a black queen on a5, the queen looks unguarded until a4 is emptied.
    n.m_aBoard[k] = NO_PIECE;
    const bool guarded = n.IsSquareAttackedByBlack(FileOf(square), RankOf(square));
    n.m_aBoard[k] = saved;
    return guarded;
}

// A black queen of N that White could take now (scan a1..h8, first one).
bool IsBlackQueenCapturable(TChessboard& n) {
    const uint8_t k = n.WhiteKingSquare();
    for (uint8_t q = 0; q < 64; ++q) {
        if (n.m_aBoard[q] != BLACK_QUEEN) continue;
        const bool byKing = KingDistance(q, k) == 1 && !IsGuardedWithWhiteKingLifted(n, q);
        // When the queen itself gives the check, this branch is skipped and other white pieces may
        // take her as well.
        if (n.m_chWhiteChecker >= 0 && n.m_chWhiteChecker != int8_t(q)) {
            if (byKing) return true;  // in check from elsewhere only the king may take
            continue;
        }
        uint8_t from;
        if (byKing || n.FindWhiteNonKingPieceCapturingOnSquare(FileOf(q), RankOf(q), &from)) return true;
    }
    return false;
}

// The capturing piece on t cannot be taken back: next to the black king it
// must be guarded, and no other black piece may reach it.
bool CannotBeRetaken(const TChessboard& c, uint8_t t) {
    if (KingDistance(t, c.BlackKingSquare()) == 1 && !c.IsSquareAttackedByWhite(FileOf(t), RankOf(t))) return false;
    uint8_t from;
    return !c.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &from);
}

// The black king's flight squares counted with the king off the board, so
// squares behind it on a white line count as attacked.
uint8_t FlightsWithKingLifted(TChessboard& c) {
    const uint8_t k = c.BlackKingSquare();
    c.m_aBoard[k] = NO_PIECE;
    const uint8_t flights = CountBlackKingFlightSquares(c);
    // The king has to be back before the caller goes on to look for white pieces en prise and
    // legal black moves on the same position.
    c.m_aBoard[k] = BLACK_KING;
    return flights;
}

bool IsListed(const TMove* list, uint8_t count, const TMove& m) {
    for (uint8_t i = 0; i < count; ++i)
        if (TMove::IsSameMove(list[i], m)) return true;
    return false;
}

}  // namespace

// A is the usual threat test after a black pass, and B replaces it for captures that pass the
// conditions under deep. SingleReply also accepts moves that leave Black one legal move;
// NearKingNeedsHeavy asks for a white queen or rook before a capture near the king counts. Returns
// the new count.
template <PassTest A, PassTest B, bool SingleReply, bool NearKingNeedsHeavy>
uint8_t AddThreatMovesT(TChessboard& n, uint8_t count, TMove* list) {
    TMove work[NODE_MOVE_LIST_SIZE];
    // A negative total, when no list could be made, skips the loop and returns the caller's count
    // unchanged.
    const int total = detail::WhiteMovesOrNone(n, work);
    // Duplicates are looked for only among the entries present on entry, not among those added by
    // this call.
    const uint8_t c0 = count;
    const bool heavy = HasWhiteQueenOrRook(n);
    const bool fewBlackFigures = BlackFigures(n) <= 4;
    int capturableQueen = -1;  // worked out once, when first needed
    for (int i = 0; i < total && count < NODE_MOVE_LIST_SIZE - 1; ++i) {
        TMove m = work[i];
        if (IsListed(list, c0, m)) continue;
        // v is read before the move is made. An en passant capture finds its target square empty
        // and is therefore treated as a quiet move.
        const uint8_t t = m.m_byTo, v = n.m_aBoard[t];
        TChessboard* c = PrepareChild(n);
        if (c == nullptr) break;
        if (MakeWhiteMove(*c, m) == MOVE_REFUSED) continue;

        bool take = c->m_chBlackChecker >= 0;
        if constexpr (SingleReply) take = take || HasBlackExactlyOneLegalMove(*c);
        // The piece is read after the move, so a pawn that captures and promotes counts as its new
        // piece, while a plain pawn capture is left out.
        if (!take && v != NO_PIECE && c->m_aBoard[t] != WHITE_PAWN) take = IsLineToBlackKingClear(*c, t);
        const bool capturedFigure = v >= BLACK_BISHOP;
        // Near means at most three king steps: from a king on e8, b5 is 3 away and qualifies, a5
        // is 4 away and does not. The blocked test reads n, where the captured figure still stands
        // on t.
        if (!take && capturedFigure && (!NearKingNeedsHeavy || heavy) &&
            KingDistance(t, c->BlackKingSquare()) <= 3 && fewBlackFigures && CannotBeRetaken(*c, t))
            take = !IsBlackPieceOnSquareBlocked(n, int8_t(FileOf(t)), int8_t(RankOf(t)));
        if (!take) {
            bool deep = v != NO_PIECE && heavy && fewBlackFigures;
            // A capture worth 3 or less gets test B only while White has no black queen to take;
            // dearer captures skip this question.
            if (deep && PieceValueByKind[v & KIND_MASK] <= 3) {
                // The scan reads N alone (the trial move stands in the slot below).
                if (capturableQueen < 0) capturableQueen = IsBlackQueenCapturable(n) ? 1 : 0;
                deep = capturableQueen == 0;
            }
            deep = deep && CannotBeRetaken(*c, t);
            take = deep ? ThreatensMateAfterPass<B>(*c) : ThreatensMateAfterPass<A>(*c);
            if (!take) {
                // The threat tests wrote only below C, so C still stands.
                if (c->m_shPliesLeft > 2 && Material(*c, 0) > Material(*c, 1)) {
                    const uint8_t k = FlightsWithKingLifted(*c);
                    // The king may keep one flight square if White took a figure, or took a pawn
                    // for which the promotion test holds; otherwise it must have none.
                    const uint8_t w =
                        capturedFigure || (v == BLACK_PAWN && TestBlackPromotionsAgainstWhitePiece(*c, t)) ? 1 : 0;
                    take = k <= w && FindWhitePieceEnPrise(*c) == 255 && HasLegalBlackMove(*c) == (k != 0);
                }
            }
        }
        if (take) list[count++] = work[i];
    }
    return count;
}

// The template body lives in this source file, so a combination used elsewhere must be
// instantiated here or it will not link. Each test pair comes with SingleReply on and off.
template uint8_t AddThreatMovesT<PassTest::Capped, PassTest::WithinDepth, true, false>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::Capped, PassTest::WithinDepth, false, false>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::InOneThorough, PassTest::Capped, true, true>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::InOneThorough, PassTest::Capped, false, true>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::ShortThreat, PassTest::Plain, true, false>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::ShortThreat, PassTest::Plain, false, false>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::Plain, PassTest::WithinDepth, true, false>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::Plain, PassTest::WithinDepth, false, false>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::WithinDepth, PassTest::WithinDepth, true, false>(TChessboard&, uint8_t,
                                                                                          TMove*);
template uint8_t AddThreatMovesT<PassTest::WithinDepth, PassTest::WithinDepth, false, false>(TChessboard&, uint8_t,
                                                                                           TMove*);
template uint8_t AddThreatMovesT<PassTest::Quicker9, PassTest::WithinDepth, true, false>(TChessboard&, uint8_t, TMove*);
template uint8_t AddThreatMovesT<PassTest::Quicker9, PassTest::WithinDepth, false, false>(TChessboard&, uint8_t,
                                                                                        TMove*);

}  // namespace ffm
