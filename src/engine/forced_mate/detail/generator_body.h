#pragma once
// The one body of the forced-mate generators, over the level, the
// VerifyHeuristics group, the purpose and the services it calls (tests put
// recording services in place of GeneratorServices).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/generators.h"
#include "engine/forced_mate/pass_tests.h"
#include "engine/forced_mate/services.h"
#include "engine/forced_mate/threat_filters.h"
#include "engine/forced_mate/indication_source.h"
#include "engine/bookkeeping/make_move.h"

namespace ffm {

// One sort indication as the hint step reads it. A record made from a
// variant carries that variant's moves (the line of play from White's first
// move); one given as text has none.
struct TSortHint {
    TMove m_Move;
    int16_t m_shMoveNumber;
    bool m_bHasVariant;
    const TMove* m_pVariantMoves;
    uint16_t m_shVariantLength;
};

// The services the steps call.
struct GeneratorServices {
    static uint8_t Checks(TChessboard& b, TMove* list) { return GenerateWhiteChecks(b, list); }
    static uint8_t SixthRankPawns(TChessboard& b, uint8_t c, TMove* l) { return AppendWhitePawnMovesFromSixthRank(b, c, l); }
    static uint8_t Evasions(TChessboard& b, uint8_t c, TMove* l) {
        return AppendWhiteEvasionsWithCheckOrPromotionThreat(b, c, l);
    }
    static uint8_t SafeCapturesThreat(TChessboard& b, uint8_t c, TMove* l) {
        return AppendSafeCapturesWithMateInOneThreat(b, c, l);
    }
    static uint8_t PawnMovesThreat(TChessboard& b, uint8_t c, TMove* l) { return AppendPawnMovesWithMateInOneThreat(b, c, l); }
    static uint8_t SafeBishopMovesThreat(TChessboard& b, uint8_t c, TMove* l) {
        return AppendSafeBishopMovesWithMateInOneThreat(b, c, l);
    }
    static uint8_t ForcingMoves(TChessboard& b, uint8_t c, TMove* l, bool verify) {
        return verify ? AppendForcingWhiteMoves(b, c, l) : AppendForcingWhiteMovesNoVerify(b, c, l);
    }
    static uint8_t ThreatFilter(int type, bool verify, TChessboard& b, uint8_t c, TMove* l) {
        return ThreatFilterFor(type, verify).m_pfn(b, c, l);
    }
    static uint8_t DiscoveredChecks(TChessboard& b, uint8_t c, TMove* l) { return AppendWhiteDiscoveredCheckMoves(b, c, l); }
    static uint8_t LoneBlackQueen(TChessboard& b, uint8_t c, TMove* l) { return AppendCapturesOfLoneBlackQueen(b, c, l); }
    static uint8_t QueenCaptureFollowUp(int type, TChessboard& b, uint8_t c, TMove* l) {
        return AppendWhitePawnAdvancesWithThreat(type, b, c, l);
    }
    static uint8_t MateThreatsAndConfinement(TChessboard& b, uint8_t c, TMove* l) {
        return AppendMateThreatsAndConfiningMoves(b, c, l);
    }
    static uint8_t TwoQueenCaptures(TChessboard& b, uint8_t c, TMove* l) { return AppendQuietCapturesOfQueenOrChecker(b, c, l); }
    static uint8_t NearKingCaptures(TChessboard& b, uint8_t c, TMove* l) { return AppendCapturesNearBlackKing(b, c, l); }
    static uint8_t SeventhRankPawns(TChessboard& b, uint8_t c, TMove* l) { return AppendWhitePawnMovesFromSeventhRank(b, c, l); }
    static bool LastMovedPieceHanging(TChessboard& b) { return IsLastMovedPieceHanging(b); }
    static bool AllMovesToSquareStalemate(TChessboard& b, uint8_t s) { return AreAllWhiteMovesToSquareStalemating(b, s); }
    // Visits the sort indications stored under `key`, in their order, until
    // the visitor returns true.
    template <class Visitor>
    static void VisitSortHints(const TChessboard& pos, int16_t key, Visitor&& visit) {
        TIndicationEntry entries[32];
        const uint8_t n = ReadIndicationEntries(pos, key, entries, 32);
        for (uint8_t i = 0; i < n; ++i) {
            const TIndicationEntry& e = entries[i];
            const TSortHint hint{TMove{e.m_byFrom, e.m_byTo, uint8_t(e.m_byPromotion & KIND_MASK), 0}, e.m_shMoveNumber,
                                 e.m_pLine != nullptr, e.m_pLine, e.m_shLineLength};
            if (visit(hint)) return;
        }
    }
};

namespace detail {

inline bool IsListed(const TMove* list, uint8_t count, const TMove& m) {
    for (uint8_t i = 0; i < count; ++i)
        if (TMove::IsSameMove(list[i], m)) return true;
    return false;
}

// Removes the entries of [from, count) that stand before `from`, in order.
inline uint8_t DropRelisted(TMove* list, uint8_t from, uint8_t count) {
    uint8_t kept = from;
    for (uint8_t i = from; i < count; ++i)
        if (!IsListed(list, from, list[i])) list[kept++] = list[i];
    return kept;
}

inline int KingDistance(uint8_t a, uint8_t b) {
    const int df = int(FileOf(a)) - int(FileOf(b)), dr = int(RankOf(a)) - int(RankOf(b));
    const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
    return f > r ? f : r;
}

// Step 11: the assigned move, when not listed, made and threatening mate: a
// king march from three or more to exactly two squares from the black king
// is judged at full depth, every other move by a mate-in-one threat.
inline bool AssignedMoveThreatens(TChessboard& pos, const TMove& assigned) {
    TChessboard* c = PrepareChild(pos);
    if (c == nullptr) return false;
    TMove trial = assigned;
    if (MakeWhiteMove(*c, trial) == MOVE_REFUSED) return false;
    const uint8_t k = pos.BlackKingSquare();
    if (pos.m_aBoard[assigned.m_byFrom] == WHITE_KING && KingDistance(assigned.m_byFrom, k) > 2 &&
        KingDistance(assigned.m_byTo, k) == 2)
        return ThreatensMateWithinDepth(*c);
    return HasWhiteMateInOneThreat(*c);
}

// Step 14: the hint stored for the move White is about to play.
template <class Svc>
bool FindHint(TChessboard& pos, TMove& hint) {
    if (pos.m_pSearchContext->m_byQuickerMateNesting != 0) return false;
    const int16_t key = int16_t((pos.m_shPliesTotal - pos.m_shPliesLeft) / 2 + 1);
    bool taken = false;
    auto visit = [&](const TSortHint& h) {
        if (pos.m_pParent != nullptr) {
            if (!h.m_bHasVariant) return false;
            // The line to the position must end with the variant's first
            // 2N - 2 moves: index 2N - 3 against the position's last move,
            // 2N - 4 against its parent's, and so on.
            const int n = 2 * h.m_shMoveNumber - 2;
            if (n > h.m_shVariantLength) return false;
            const TChessboard* b = &pos;
            for (int i = n - 1; i >= 0; --i, b = b->m_pParent) {
                if (b == nullptr || b->m_pParent == nullptr) return false;
                if (!TMove::IsSameMove(h.m_pVariantMoves[i], b->m_LastMove)) return false;
            }
        }
        hint = h.m_Move;
        taken = true;
        return true;
    };
    Svc::VisitSortHints(pos, key, visit);
    if (!taken && key != 0) Svc::VisitSortHints(pos, int16_t(0), visit);
    return taken;
}

// Step 5's condition: no position two half-moves back, White not in check
// before its previous move, or the checker is the piece Black just moved and
// White can win it without being forced into stalemate.
template <class Svc>
bool MayAddThreateningEvasions(TChessboard& pos) {
    const TChessboard* p = pos.m_pParent;
    if (p == nullptr || p->m_pParent == nullptr) return true;
    if (p->m_pParent->m_chWhiteChecker < 0) return true;
    const uint8_t to = pos.m_LastMove.m_byTo;
    return pos.m_chWhiteChecker == int8_t(to) && pos.m_aBoard[to] != BLACK_PAWN && Svc::LastMovedPieceHanging(pos) &&
           !Svc::AllMovesToSquareStalemate(pos, to);
}

// Step 6's service at a level; the threat filter of levels 1 and 2 runs only
// with the knight-tour flag.
template <int L, bool Verify, class Svc>
uint8_t ThreatFilterStep(TChessboard& pos, uint8_t count, TMove* list, bool knightTour) {
    if constexpr (L <= 2) {
        return knightTour ? Svc::ThreatFilter(1, Verify, pos, count, list) : count;
    } else if constexpr (L == 3) {
        return Svc::ForcingMoves(pos, count, list, Verify);
    } else if constexpr (L == 5) {
        // Near the start of a long search the cheaper filter serves.
        const bool early = pos.m_shPliesTotal >= 23 && pos.m_shPliesLeft + 5 >= pos.m_shPliesTotal;
        return Svc::ThreatFilter(early ? 1 : 5, Verify, pos, count, list);
    } else {
        return Svc::ThreatFilter(L == 6 ? 1 : L, Verify, pos, count, list);
    }
}

// The steps before the assigned move's (1 to 10): they do not look at it.
template <int L, bool Verify, Purpose P, class Svc>
uint8_t StepsBeforeTheAssignedMove(TChessboard& pos, TMove* list, bool knightTour) {
    constexpr uint16_t S = StepsOfLevel(L, P);
    uint8_t c = 0;
    if constexpr ((S & kStepChecks) != 0) {
        c = Svc::Checks(pos, list);
        if (c > 0) c = pos.FilterLegalWhiteMoves(list, c);
    }
    if constexpr ((S & kStepSixthRankPawns) != 0) {
        const uint8_t k = pos.BlackKingSquare();
        pos.m_aBoard[k] = NO_PIECE;  // squares behind the king on a white line count as attacked
        const uint8_t flights = CountBlackKingFlightSquares(pos);
        pos.m_aBoard[k] = BLACK_KING;
        if (flights <= 2) c = Svc::SixthRankPawns(pos, c, list);
    }
    if constexpr ((S & kStepEvasions) != 0) {
        if (pos.m_chWhiteChecker >= 0) c = Svc::Evasions(pos, c, list);
    }
    if constexpr ((S & kStepMateInOneThreats) != 0) {
        c = Svc::SafeCapturesThreat(pos, c, list);
        if constexpr (L == 2) c = Svc::PawnMovesThreat(pos, c, list);
        const uint8_t before = c;
        c = Svc::SafeBishopMovesThreat(pos, c, list);
        // That service does not look at the list: a bishop interposition of
        // the evasion step may come twice. No move is listed twice.
        c = detail::DropRelisted(list, before, c);
    }
    if constexpr ((S & kStepThreateningEvasions) != 0) {
        if (pos.m_chWhiteChecker >= 0 && detail::MayAddThreateningEvasions<Svc>(pos)) c = Svc::ForcingMoves(pos, c, list, false);
    }
    if constexpr ((S & kStepThreatFilter) != 0) c = detail::ThreatFilterStep<L, Verify, Svc>(pos, c, list, knightTour);
    if constexpr ((S & kStepDiscoveredChecks) != 0) c = Svc::DiscoveredChecks(pos, c, list);
    if constexpr ((S & kStepLoneBlackQueen) != 0) c = Svc::LoneBlackQueen(pos, c, list);
    if constexpr ((S & kStepQueenCaptureFollowUp) != 0) {
        const TChessboard* p = pos.m_pParent;
        // White's previous move took a queen (both piece bits 0x0C).
        if (p != nullptr && p->m_pParent != nullptr && (p->m_pParent->m_aBoard[p->m_LastMove.m_byTo] & 0x0C) == 0x0C)
            c = Svc::QueenCaptureFollowUp(L, pos, c, list);
    }
    if constexpr ((S & kStepMateThreatsAndConfinement) != 0) c = Svc::MateThreatsAndConfinement(pos, c, list);
    return c;
}

// The list of those steps on the root of the line, kept for the pass (see
// TRootFirstMoves): null off the root. Filled or found for this level,
// VerifyHeuristics group and knight-tour flag.
inline TRootFirstMoves* KeptRootFirstMoves(TChessboard& pos, int level, bool verify, bool knightTour) {
    TSearchContext* ctx = pos.m_pSearchContext;
    if (ctx == nullptr || &pos != ctx->m_pLineRootBoard) return nullptr;
    TRootFirstMoves& k = ctx->m_RootFirstMoves;
    const bool same = k.m_bValid && std::memcmp(k.m_aSquares, pos.m_aBoard, 64) == 0 && k.m_shPlies == pos.m_shPliesLeft &&
                      k.m_nHeuristics == pos.m_nHeuristics && k.m_nHeurParams == pos.m_nHeurParams &&
                      k.m_byPass == pos.m_byPass && k.m_byLetter == ctx->m_bySubPassLetterIndex &&
                      k.m_chLevel == level && k.m_bVerify == verify && k.m_bKnightTour == knightTour &&
                      k.m_bAddKingZoneCaptures == ctx->m_bFFMAddKingZoneCaptures;
    if (!same) {
        std::memcpy(k.m_aSquares, pos.m_aBoard, 64);
        k.m_shPlies = pos.m_shPliesLeft;
        k.m_nHeuristics = pos.m_nHeuristics;
        k.m_nHeurParams = pos.m_nHeurParams;
        k.m_byPass = pos.m_byPass;
        k.m_byLetter = ctx->m_bySubPassLetterIndex;
        k.m_chLevel = int8_t(level);
        k.m_bVerify = verify;
        k.m_bKnightTour = knightTour;
        k.m_bAddKingZoneCaptures = ctx->m_bFFMAddKingZoneCaptures;
        k.m_bValid = false;
        k.m_byCount = 0;
    }
    return &k;
}

}  // namespace detail

template <int L, bool Verify, Purpose P, class Svc = GeneratorServices>
uint8_t GenerateFFM(TChessboard& pos, TMove* list, const TMove* assigned, bool knightTour) {
    constexpr uint16_t S = StepsOfLevel(L, P);
    uint8_t c = 0;
    // The solve run hands the first-move list the same root once for every
    // first move of a pass: the steps that do not depend on that move run
    // once, their list is kept.
    TRootFirstMoves* kept = nullptr;
    if constexpr (P == Purpose::FirstMoves && std::is_same_v<Svc, GeneratorServices>)
        kept = detail::KeptRootFirstMoves(pos, L, Verify, knightTour);
    if (kept != nullptr && kept->m_bValid) {
        c = kept->m_byCount;
        std::copy(kept->m_aMoves, kept->m_aMoves + c, list);
    } else {
        c = detail::StepsBeforeTheAssignedMove<L, Verify, P, Svc>(pos, list, knightTour);
        if (kept != nullptr) {
            std::copy(list, list + c, kept->m_aMoves);
            kept->m_byCount = c;
            kept->m_bValid = true;
        }
    }
    if constexpr ((S & kStepAssignedMove) != 0) {
        if (assigned != nullptr && c < kCandidateListRoom - 1 && !detail::IsListed(list, c, *assigned) &&
            detail::AssignedMoveThreatens(pos, *assigned))
            list[c++] = *assigned;
    }
    if constexpr ((S & kStepTwoQueenCaptures) != 0) {
        if (pos.m_aPieceCounts[PC_WQ] >= 2) c = Svc::TwoQueenCaptures(pos, c, list);
    }
    if constexpr ((S & kStepNearKingCaptures) != 0) {
        if (pos.m_pSearchContext->m_bFFMAddKingZoneCaptures) c = Svc::NearKingCaptures(pos, c, list);
    }
    if constexpr ((S & kStepSeventhRankPawns) != 0) {
        const int minors = pos.m_aPieceCounts[PC_WR] + pos.m_aPieceCounts[PC_WB] + pos.m_aPieceCounts[PC_WN];
        if (pos.m_aPieceCounts[PC_WQ] == 0 || (pos.m_aPieceCounts[PC_WQ] == 1 && minors < 3))
            c = Svc::SeventhRankPawns(pos, c, list);
    }
    if constexpr ((S & kStepHint) != 0) {
        TMove hint;
        if (c < kCandidateListRoom - 1 && detail::FindHint<Svc>(pos, hint) && hint.m_byFrom != hint.m_byTo &&
            hint.m_byFrom < 64 && hint.m_byTo < 64 && !detail::IsListed(list, c, hint) && CanPieceMakeMove(pos, hint))
            list[c++] = TMove{hint.m_byFrom, hint.m_byTo, hint.m_byPromotion, 0};
    }
    return c;
}

}  // namespace ffm
