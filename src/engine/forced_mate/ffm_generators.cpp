// One body for every candidate generator: a type (or level), the
// VerifyHeuristics setting and the first-found form of the reply ordering
// are template arguments; the named members below are its instances.
#include "engine/forced_mate/ffm_generators.h"

#include <algorithm>
#include <atomic>

#include "board/geometry.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/forcing_appenders.h"
#include "engine/mate/candidate_predicates.h"
#include "engine/run/run_problem_fields.h"
#include "engine/predicates/white_checks.h"
#include "engine/predicates/candidate_appenders.h"
#include "engine/predicates/piece_geometry.h"

namespace {

using TAppender = uint8_t (*)(TChessboard&, uint8_t, TMove*);

// At most five half-moves have been played, in a search of at least 23. With 23 in total, 18 left
// is near the root and 17 left is not; a total of 22 never is.
bool NearTheRoot(const TChessboard& b) { return b.m_shPliesTotal >= 23 && b.m_shPliesLeft + 5 >= b.m_shPliesTotal; }

// The forcing stage of types 3 to 9: [verify][type - 3], type 5 near the
// root taking the general adder.
constexpr TAppender kForcingStage[2][7] = {
    {&AppendForcingWhiteMovesNoVerify, &AddThreatMovesType4NoVerify, &AddThreatMovesType5NoVerify,
     &AddThreatMovesNoVerify, &AddThreatMovesType7NoVerify, &AddThreatMovesType8NoVerify, &AddThreatMovesType9NoVerify},
    {&AppendForcingWhiteMoves, &AddThreatMovesType4, &AddThreatMovesType5, &AddThreatMoves, &AddThreatMovesType7,
     &AddThreatMovesType8, &AddThreatMovesType9}};
// Its first-found members of the ordering (level 5 elsewhere; near the root
// level 5 takes the capped-deep member).
constexpr TAppender kFirstForcingStage[2][7] = {
    {&AppendFirstForcingWhiteMoveNoVerify, &AppendFirstForcingWhiteMoveThoroughCappedNoVerify,
     &AppendFirstForcingWhiteMoveShortPlainNoVerify, &AppendFirstForcingWhiteMoveCappedDeepNoVerify,
     &AppendFirstForcingWhiteMovePlainDeepNoVerify, &AppendFirstForcingWhiteMoveDeepNoVerify,
     &AppendFirstForcingWhiteMoveQuickerDeepNoVerify},
    {&AppendFirstForcingWhiteMove, &AppendFirstForcingWhiteMoveThoroughCapped, &AppendFirstForcingWhiteMoveShortPlain,
     &AppendFirstForcingWhiteMoveCappedDeep, &AppendFirstForcingWhiteMovePlainDeep, &AppendFirstForcingWhiteMoveDeep,
     &AppendFirstForcingWhiteMoveQuickerDeep}};
// S4 step 4 of types 1 and 2: the forcing moves in check, unless White was
// in check two half-moves back too and the checker is no hanging piece
// that has just moved.
bool ForcingInCheckAllowed(TChessboard& b) {
    // A negative checker square means White is not in check, and this stage has nothing to add.
    if (b.m_chWhiteChecker < 0) return false;
    const TChessboard* twoBack = b.m_pParent ? b.m_pParent->m_pParent : nullptr;
    // With fewer than two earlier positions, or no check two half-moves back, the present check is
    // a fresh one and the stage runs without further tests.
    if (twoBack == nullptr || twoBack->m_chWhiteChecker < 0) return true;
    const uint8_t checker = uint8_t(b.m_chWhiteChecker);
    // White was in check at the previous turn too. The stage now runs only if the checker itself
    // moved last, is not a pawn and hangs, and not all White moves to its square stalemate. The
    // cheap square and piece comparisons come first, so the two predicate calls are reached only
    // when they can still matter.
    return checker == b.m_LastMove.m_byTo && b.m_aBoard[checker] != BLACK_PAWN && IsLastMovedPieceHanging(b) &&
           !candidate_predicates::AreAllWhiteMovesToSquareStalemating(b, checker);
}

// White's previous move took a queen.
bool PreviousMoveTookQueen(const TChessboard& b) {
    const TChessboard* parent = b.m_pParent;
    if (parent == nullptr || parent->m_pParent == nullptr) return false;
    // White is to move in b, so the parent's last move is White's. What it captured is no longer
    // on the parent's board and has to be read one position earlier, on that move's target square.
    const uint8_t code = parent->m_pParent->m_aBoard[parent->m_LastMove.m_byTo];
    return (code & 0x04) && (code & 0x08);
}

// Counts the flight squares with the king off the board, so that he does not shield the squares
// behind him from a line piece. The square is remembered first and the king is put back before
// returning; the piece counts are not touched in between.
uint8_t KingFlightsWithKingLifted(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    b.m_aBoard[king] = NO_PIECE;
    const uint8_t t = CountBlackKingFlightSquares(b);
    b.m_aBoard[king] = BLACK_KING;
    return t;
}

// Type (or level) T, VerifyHeuristics V, first-found O.
template <int T, bool V, bool O>
uint8_t GenerateT(TChessboard& b, TMove* list, uint8_t flag) {
    static_assert(T >= 0 && T <= 9);
    // n is the running length of the list: a stage appends behind the first n moves and hands back
    // the new length. Type 0 runs only S1, S5 and S8. Types 1 and 2 add S2, S3, variant A of S4
    // and S7; the higher types drop S1, take the other S4 variants and, from type 5 on, S6 as
    // well.
    uint8_t n = 0;
// Ends the first-found form at the first stage that leaves a move in the list; with O false it
// does nothing. It is not used after S4's flagged step or in S5 to S8, so those run on and even
// the first-found form can return more than one move.
#define QUORVEL_STAGE_RETURNS \
    if (O && n) return n
    if constexpr (T <= 2) {  // S1
        TMove checks[kCandidateListRoom];
        n = GenerateWhiteChecks(b, checks);
        std::copy(checks, checks + n, list);
        // The filter must come before the stage return: if no check survives it, n is 0 again and
        // the first-found form goes on to the later stages instead of stopping on an illegal move.
        if (n) n = b.FilterLegalWhiteMoves(list, n);
        QUORVEL_STAGE_RETURNS;
    }
    if constexpr (T >= 1) {
        // The sixth-rank pawn moves are tried only when the black king has at most two flights: a
        // count of 2 runs the stage, 3 skips it.
        if (KingFlightsWithKingLifted(b) <= 2) n = AppendWhitePawnMovesFromSixthRank(b, n, list);  // S2
        QUORVEL_STAGE_RETURNS;
        if (b.m_chWhiteChecker >= 0) n = AppendWhiteEvasionsWithCheckOrPromotionThreat(b, n, list);  // S3
        QUORVEL_STAGE_RETURNS;
    }
    if constexpr (T == 1 || T == 2) {  // S4, variant A
        // Variant A goes through captures, then pawn moves for type 2 only, then bishop moves. In
        // the first-found form this order decides which move is returned.
        n = O ? AppendFirstSafeCaptureThreateningMateInOne(b, n, list) : AppendSafeCapturesThreateningMateInOne(b, n, list);
        QUORVEL_STAGE_RETURNS;
        if constexpr (T == 2) {
            n = O ? AppendFirstPawnMoveThreateningMateInOne(b, n, list) : AppendPawnMovesThreateningMateInOne(b, n, list);
            QUORVEL_STAGE_RETURNS;
        }
        n = O ? AppendFirstBishopMoveThreateningMateInOne(b, n, list)
              : AppendBishopMovesThreateningMateInOne(b, n, list);
        QUORVEL_STAGE_RETURNS;
        // This step takes the NoVerify member whatever V is. In types 1 and 2, V makes a
        // difference only in the flagged step below.
        if (ForcingInCheckAllowed(b)) n = AppendForcingWhiteMovesNoVerify(b, n, list);
        QUORVEL_STAGE_RETURNS;
        // The caller's flag is read only here, so it has no effect on type 0 or on types 3 to 9.
        if (flag) {
            if constexpr (O)
                n = (V ? &AppendFirstForcingWhiteMoveCappedDeep : &AppendFirstForcingWhiteMoveCappedDeepNoVerify)(b, n, list);
            else
                n = (V ? &AddThreatMoves : &AddThreatMovesNoVerify)(b, n, list);
        }
    }
    if constexpr (T >= 3) {  // S4, variants B to D
        // Rows count from type 3, so type 7 uses row 4. Near the root type 5 uses row 3, the entry
        // of type 6, instead of its own row 2.
        const int row = (T == 5 && NearTheRoot(b)) ? 3 : T - 3;
        n = (O ? kFirstForcingStage[V][row] : kForcingStage[V][row])(b, n, list);
        QUORVEL_STAGE_RETURNS;
        n = AppendWhiteDiscoveredCheckMoves(b, n, list);
        QUORVEL_STAGE_RETURNS;
        n = AppendCapturesOfLoneBlackQueen(b, n, list);
        QUORVEL_STAGE_RETURNS;
        // T is passed on, so the pawn advances are judged by the threat that belongs to this type,
        // not by a common one.
        if (PreviousMoveTookQueen(b)) n = AppendPawnAdvancesKeepingThreatOfType(T, b, n, list);
        QUORVEL_STAGE_RETURNS;
    }
#undef QUORVEL_STAGE_RETURNS
    // From here on the stages run for the first-found form too, mostly with an empty list, since
    // an earlier find has already returned.
    if (b.m_aPieceCounts[PC_WQ] >= 2)  // S5
        n = O ? AppendFirstQuietCaptureOfQueenOrChecker(b, n, list) : AppendQuietCapturesOfQueenOrChecker(b, n, list);
    if constexpr (T >= 5) {  // S6
        // A setting of the search context, read at run time; the other conditions on the type are
        // settled at compile time.
        if (b.m_pSearchContext->m_bFFMAddKingZoneCaptures) n = AppendCapturesNearBlackKing(b, n, list);
    }
    if constexpr (T >= 1) {  // S7
        const uint8_t* c = b.m_aPieceCounts;
        // Seventh-rank pawn moves are added when White has no queen, or one queen and fewer than
        // three other pieces. A queen with two rooks still gets them; a queen with rook, bishop
        // and knight does not, nor do two queens.
        if (c[PC_WQ] == 0 || (c[PC_WQ] == 1 && c[PC_WR] + c[PC_WB] + c[PC_WN] < 3))
            n = AppendWhitePawnMovesFromSeventhRank(b, n, list);
    }
    // The indicated move comes last, so that it can be compared with the whole list and is not
    // entered twice.
    return AppendIndicatedMove(b, n, list);  // S8
}

using TGenerator = uint8_t (*)(TChessboard&, TMove*, uint8_t);

// [verify][type], types 9 to 12 sharing the type-9 pair.
constexpr TGenerator kTypeTable[2][10] = {
    {&GenerateT<0, false, false>, &GenerateT<1, false, false>, &GenerateT<2, false, false>, &GenerateT<3, false, false>,
     &GenerateT<4, false, false>, &GenerateT<5, false, false>, &GenerateT<6, false, false>, &GenerateT<7, false, false>,
     &GenerateT<8, false, false>, &GenerateT<9, false, false>},
    {&GenerateT<0, false, false>, &GenerateT<1, true, false>, &GenerateT<2, true, false>, &GenerateT<3, true, false>,
     &GenerateT<4, true, false>, &GenerateT<5, true, false>, &GenerateT<6, true, false>, &GenerateT<7, true, false>,
     &GenerateT<8, true, false>, &GenerateT<9, true, false>}};
// Same layout as the type table, with the first-found form switched on. Column 0 holds the same
// instance in both rows, because type 0 never reads V.
constexpr TGenerator kLevelTable[2][10] = {
    {&GenerateT<0, false, true>, &GenerateT<1, false, true>, &GenerateT<2, false, true>, &GenerateT<3, false, true>,
     &GenerateT<4, false, true>, &GenerateT<5, false, true>, &GenerateT<6, false, true>, &GenerateT<7, false, true>,
     &GenerateT<8, false, true>, &GenerateT<9, false, true>},
    {&GenerateT<0, false, true>, &GenerateT<1, true, true>, &GenerateT<2, true, true>, &GenerateT<3, true, true>,
     &GenerateT<4, true, true>, &GenerateT<5, true, true>, &GenerateT<6, true, true>, &GenerateT<7, true, true>,
     &GenerateT<8, true, true>, &GenerateT<9, true, true>}};

uint8_t DispatchType(TChessboard& b, bool verify, uint8_t type, TMove* list, uint8_t flag) {
    // Types 10, 11 and 12 run as type 9. From 13 on the result is 0 and the list is left as it
    // was.
    if (type > 12) return 0;
    return kTypeTable[verify][type > 9 ? 9 : type](b, list, flag);
}

bool IsBlackFigureCode(uint8_t code) { return code >= BLACK_BISHOP && code <= BLACK_KNIGHT && (code & COLOUR_BLACK); }

// Does the line stored with the entry lead to b: its half-move 2j - 2 is b's
// last move, the one before b's parent's, and so on?
bool LineLeadsHere(const TChessboard& b, const TIndicationEntry& e) {
    // An entry for move 0 or 1 has no earlier half-moves to compare, so it fits any position.
    if (e.m_shMoveNumber < 2) return true;
    // For move 3 this gives 4 half-moves: entry 3 of the line is compared with b's last move,
    // entry 2 with the parent's, and so on down to entry 0. A stored line shorter than that cannot
    // confirm the position and is refused.
    const int half = 2 * e.m_shMoveNumber - 2;
    if (e.m_pLine == nullptr || e.m_shLineLength < half) return false;
    const TChessboard* at = &b;
    for (int i = half - 1; i >= 0; --i) {
        // A board without a parent was not reached by a move, so its last move must not be
        // compared. Arriving here means that the line is longer than the game played so far.
        if (at == nullptr || at->m_pParent == nullptr) return false;  // runs past the first position
        if (!TMove::IsSameMove(e.m_pLine[i], at->m_LastMove)) return false;
        at = at->m_pParent;
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------ named members

uint8_t GenerateFFMCandidatesNoVerify(TChessboard& b, uint8_t type, TMove* l, uint8_t f) { return DispatchType(b, false, type, l, f); }
// Here type may run up to 12, as the dispatcher folds the highest ones into type 9; the members
// below are fixed to one type each.
uint8_t GenerateFFMCandidates(TChessboard& b, uint8_t type, TMove* l, uint8_t f) { return DispatchType(b, true, type, l, f); }
// Type 0 has no NoVerify twin, as its stages do not depend on that setting.
uint8_t GenerateFFMCandidatesType0(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<0, false, false>(b, l, f); }
// The suffix NoVerify stands for V = false, its absence for V = true. The parameter f is passed on
// in each of these members but changes the result only for types 1 and 2.
uint8_t GenerateFFMCandidatesType1NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<1, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType1(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<1, true, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType2NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<2, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType2(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<2, true, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType3NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<3, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType3(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<3, true, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType4NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<4, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType4(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<4, true, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType5NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<5, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType5(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<5, true, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType6NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<6, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType6(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<6, true, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType7NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<7, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType7(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<7, true, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType8NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<8, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType8(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<8, true, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType9NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<9, false, false>(b, l, f); }
uint8_t GenerateFFMCandidatesType9(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<9, true, false>(b, l, f); }

// The compact search's candidates: the type member of the context's level.
uint8_t GenerateFFMCandidatesForLevel(TChessboard& board, TMove* list, uint8_t flag) {
    const TSearchContext& ctx = *board.m_pSearchContext;
    const int level = ctx.m_chFFMLevel;
    // A level outside 0 to 9 yields an empty list, not an error, so a caller sees the same result
    // as for a position without candidates.
    if (level < 0 || level > 9) return 0;
    // A custom search verifies even when the heuristics setting is not 1.
    return DispatchType(board, ctx.m_chVerifyHeuristics == 1 || ctx.m_bFFMCustom, uint8_t(level), list, flag);
}

// The first-found counterpart of the function above, with the same level range and the same rule
// for verifying. It is meant for picking a move quickly: a non-empty result may hold just the
// first stage's find.
uint8_t GenerateFFMOrderingCandidates(TChessboard& b, TMove* list, uint8_t flag) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    const int level = ctx.m_chFFMLevel;
    if (level < 0 || level > 9) return 0;
    const bool verify = ctx.m_chVerifyHeuristics == 1 || ctx.m_bFFMCustom;
    // Only levels 1 and 2 have a step that reads the flag; the others are given 0.
    return kLevelTable[verify][level](b, list, level == 1 || level == 2 ? flag : 0);
}
// As with the types, level 0 exists once and each higher level as a pair with and without
// verification.
uint8_t GenerateFFMOrderingCandidatesLevel0(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<0, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel1(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<1, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel1NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<1, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel2(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<2, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel2NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<2, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel3(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<3, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel3NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<3, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel4(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<4, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel4NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<4, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel5(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<5, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel5NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<5, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel6(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<6, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel6NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<6, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel7(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<7, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel7NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<7, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel8(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<8, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel8NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<8, false, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel9(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<9, true, true>(b, l, f); }
uint8_t GenerateFFMOrderingCandidatesLevel9NoVerify(TChessboard& b, TMove* l, uint8_t f) { return GenerateT<9, false, true>(b, l, f); }

// ------------------------------------------------------------ indicated move

uint8_t ReadIndicationEntries(const TChessboard& board, int16_t moveNumber, TIndicationEntry* out, uint8_t room) {
    // The entries come from a callback kept with the run's problem fields. Without fields or
    // without a callback the answer is 0 and out is not written, so callers must rely on the count
    // alone.
    const TRunProblemFields* fields = ProblemFieldsOf(board);
    return fields != nullptr && fields->m_Calls.m_pfnIndicationEntries != nullptr
               ? fields->m_Calls.m_pfnIndicationEntries(*fields, moveNumber, out, room)
               : 0;
}

uint8_t AppendIndicatedMove(TChessboard& b, uint8_t n, TMove* list) {
    // Inside a nested search for a quicker mate the indication is ignored and the list returned
    // unchanged.
    if (b.m_pSearchContext->m_byQuickerMateNesting != 0) return n;
    // The number of the move to be played now. With 9 half-moves in total and 5 left, 4 have been
    // played, which makes it move 3.
    const int16_t k = int16_t((b.m_shPliesTotal - b.m_shPliesLeft) / 2 + 1);
    TIndicationEntry entries[32];
    const TIndicationEntry* chosen = nullptr;
    // Entries for this move number are asked for first, those filed under 0 only if none of them
    // fits. The array is reused for the second request, so the loop must stop as soon as chosen
    // points into it.
    for (int16_t number : {k, int16_t(0)}) {
        const uint8_t count = ReadIndicationEntries(b, number, entries, 32);
        for (uint8_t i = 0; i < count && chosen == nullptr; ++i) {
            // At the first position there is no line to compare, so the first entry is taken as it
            // is.
            if (b.m_pParent == nullptr) {
                chosen = &entries[0];
                break;
            }
            // A missing line is refused here even for a move number below 2, which LineLeadsHere
            // alone would accept.
            if (entries[i].m_pLine != nullptr && LineLeadsHere(b, entries[i])) chosen = &entries[i];
        }
        if (chosen) break;
    }
    // The chosen entry is not replaced by another when its move is rejected.
    if (chosen == nullptr || chosen->m_byFrom == NO_SQUARE || chosen->m_byFrom == chosen->m_byTo) return n;
    // Only the kind bits of the promotion piece are kept, so an entry that stores a coloured piece
    // still compares equal to a generated move.
    const TMove m{chosen->m_byFrom, chosen->m_byTo, uint8_t(chosen->m_byPromotion & KIND_MASK), 0};
    // A move already listed, one that cannot be made on this board, or a list with only one slot
    // left ends the matter without a change. The last slot of the list is thus never filled from
    // here.
    if (candidate_predicates::IsListed(list, n, m) || !CanPieceMakeMove(b, m) || n >= kCandidateListRoom - 1) return n;
    list[n++] = m;
    return n;
}

// ------------------------------------------------------------ small services

void SortMoveRecords(TMove* first, TMove* last) {
    // Sorts in place, lowest score first; last points one past the final record. Moves with equal
    // scores may change places, so nothing should depend on their former order.
    std::sort(first, last, [](const TMove& a, const TMove& b) { return a.m_chScore < b.m_chScore; });
}

// Tells whether the position equals an earlier one of this line apart from a single black pawn
// that White has taken since. The history must hold exactly one white capture and no black one.
bool IsRepetitionExceptCapturedBlackPawn(const TChessboard& b) {
    // Two counters of two bits each share this byte: white captures in bits 4 and 5, black
    // captures in bits 2 and 3. A value of 0x10 means one white capture and no black one and
    // passes; 0x20 means two and fails.
    const uint8_t whiteCaptures = (b.m_byOneColorPlay >> 4) & 3, blackCaptures = (b.m_byOneColorPlay >> 2) & 3;
    if (whiteCaptures != 1 || blackCaptures != 0) return false;
    const TSearchContext& ctx = *b.m_pSearchContext;
    if (ctx.m_aWhiteCapturedPieces[0] != BLACK_PAWN) return false;
    const uint8_t s = ctx.m_aWhiteCaptureSquares[0];
    // The pawn may be disregarded only if it stood next to the black king or on one of the first
    // two ranks of the board array (squares 0 to 15).
    if (!(KingDistance(s, b.BlackKingSquare()) <= 1 || s < 16)) return false;
    // Compares piece placement only, leaving out the capture square, where the two boards are
    // bound to differ. A null board counts as no match.
    auto matches = [&](const TChessboard* ref) {
        if (ref == nullptr) return false;
        for (uint8_t q = 0; q < 64; ++q)
            if (q != s && ref->m_aBoard[q] != b.m_aBoard[q]) return false;
        return true;
    };
    if (matches(ctx.m_pLineRootBoard)) return true;
    const int played = b.m_shPliesTotal - b.m_shPliesLeft;
    // Looks at the positions after 2, 4 and 6 half-moves, stopping at the number actually played,
    // since later slots do not belong to this line yet.
    for (int back = 2; back <= 6; back += 2) {
        if (played < back) break;
        // A board is filed under its half-moves left plus one: with 9 in total and back = 2, 7 are
        // left and the slot is 8.
        const int slot = b.m_shPliesTotal - back + 1;  // the board with total - back left
        if (slot < 0 || slot >= PLY_STACK_SLOTS) break;
        const TChessboard& ref = ctx.m_pPlyStack[slot];
        // The mask covers both capture counters, so only positions from before the capture are
        // compared. It also keeps b from matching itself when back equals the number played,
        // because b's white counter is 1.
        if ((ref.m_byOneColorPlay & 0x3C) == 0 && matches(&ref)) return true;
    }
    return false;
}

// Adds to what the list already holds, so several piece codes can be gathered by repeated calls;
// the caller has to clear it first.
void CollectInnerSquaresOfPieceCode(const uint8_t* squares, TSquareList& list, uint8_t code) {
    // Squares 9 to 54 without the two edge files are the inner 6 by 6 block: the bounds cut off
    // the first and last rank, the file test the sides.
    for (uint8_t s = 9; s <= 54; ++s) {
        if (squares[s] != code || FileOf(s) == 0 || FileOf(s) == 7) continue;
        list.AddUnique(s);
    }
}

uint8_t CountInnerBlackFiguresOutsideDlfuList(const TChessboard& b) {
    TSquareList list;
    list.Clear();
    for (uint8_t code : {BLACK_QUEEN, BLACK_ROOK, BLACK_BISHOP, BLACK_KNIGHT})
        CollectInnerSquaresOfPieceCode(b.m_aBoard, list, code);
    int count = list.m_byCount;
    // At most eight listed squares are read, even if the context's count is higher.
    const uint8_t listed = std::min<uint8_t>(b.m_pSearchContext->m_byDLFUCount, 8);
    for (uint8_t i = 0; i < listed; ++i)
        if (list.Contains(b.m_aDLFUBoardSquares[i])) --count;
    return uint8_t(count);
}

// True when no black queen, rook, bishop or knight has a step open to it and no line piece can be
// released. One free figure settles the answer as false; a board without such figures gives true.
bool AreAllBlackFiguresWalledIn(TChessboard& b) {
    static constexpr int kKnight[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    static constexpr int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // rank, then file
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!IsBlackFigureCode(code)) continue;
        const uint8_t kind = code & KIND_MASK;
        auto held = [&](const int (*steps)[2], int count) {
            for (int i = 0; i < count; ++i) {
                // The pairs are read as file step, then rank step. Each table contains both orders
                // of its pairs, so the set of squares tested is the same either way.
                const int f = FileOf(s) + steps[i][0], r = RankOf(s) + steps[i][1];
                // A step over the edge is no way out, so it counts as blocked.
                if (f < 0 || f > 7 || r < 0 || r > 7) continue;
                const uint8_t there = b.m_aBoard[r * 8 + f];
                // Only a black piece other than the king blocks a step. An empty square or a white
                // piece, which could be captured, leaves the figure free, and so does the king,
                // since he may step aside.
                if (!(there & COLOUR_BLACK) || there == BLACK_KING) return false;
            }
            return true;
        };
        // The kind is tested bit by bit, so a piece with both the bishop and the rook bit must be
        // blocked on all eight neighbouring squares. The knight is singled out first and uses its
        // own jumps.
        const bool walled = kind == KIND_KNIGHT ? held(kKnight, 8)
                                                : ((kind & KIND_BISHOP) ? held(kDiagonal, 4) : true) &&
                                                      ((kind & KIND_ROOK) ? held(kStraight, 4) : true);
        if (!walled) return false;
        // Blocked neighbours are not enough for a line piece: it must also be impossible to
        // release it. This test is left out for knights.
        if (kind != KIND_KNIGHT && candidate_predicates::CanBlackFigureBeReleased(b, s)) return false;
    }
    return true;
}

bool DidCaptureLeaveBlackFiguresImmobile(TChessboard& b) {
    // The captured piece is read from the parent's board, where it still stood on the target
    // square. Without a parent, or if the last move took no black figure, the answer is false.
    if (b.m_pParent == nullptr || !IsBlackFigureCode(b.m_pParent->m_aBoard[b.m_LastMove.m_byTo])) return false;
    const uint8_t* c = b.m_aPieceCounts;
    // The capture removed the last black figure, so there is none left that could move.
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] == 0) return true;
    return AreAllBlackFiguresWalledIn(b);
}

// The king and pawns do not count: Black with only those gives false, even if a pawn can move. The
// piece counts settle that case without scanning the board.
bool HasBlackFigureThatCanMove(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] == 0) return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsBlackFigureCode(b.m_aBoard[s]) && CanBlackPieceOnSquareMove(b, FileOf(s), RankOf(s))) return true;
    return false;
}
