// Row 15 of the pruning test, SH_ASSERTBLACKKINGSURROUNDED: a black king
// with more free squares than the heuristic allows ends the line, unless
// White visibly has the means to close it in again (a confining double
// check, a promotion bearing on the king, a regained piece, a king step that
// uncovers check, the queen's reach, or a recent queen capture).
#include <algorithm>
#include <cstdlib>

#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/black_king_flight_predicates.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/open_lines.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/predicates/safe_occupation.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using forced_mate::CountBlackKingFlightsKingLifted;
using material::BlackFigures;
using material::WhiteFigures;

constexpr int32_t kBit = SH_ASSERTBLACKKINGSURROUNDED;
constexpr uint16_t kReducedForm = 0x2;
constexpr uint16_t kNoPromotionResource = 0x20;

bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsBlackHeavy(uint8_t code) { return IsBlack(code) && (code & KIND_ROOK) != 0; }
bool IsBlackFigure(uint8_t code) { return IsBlack(code) && (code & KIND_MASK) >= KIND_BISHOP; }

// The man White's move `back` moves ago took (0 the last one), NO_PIECE when
// it took nothing or the line is too short.
uint8_t WhiteCapture(const TChessboard& b, int back) {
    const TChessboard* p1 = b.m_pParent;
    for (int i = 0; i < back && p1 != nullptr; ++i)
        p1 = p1->m_pParent != nullptr ? p1->m_pParent->m_pParent : nullptr;
    if (p1 == nullptr || p1->m_pParent == nullptr) return NO_PIECE;
    return p1->m_pParent->m_aBoard[p1->m_LastMove.m_byTo];
}

// Black was in check before the reply, and the reply neither took the
// checker nor moved the king: an interposition, which White may break.
bool WasCheckBlocked(const TChessboard& b) {
    const TChessboard* p1 = b.m_pParent;
    if (p1 == nullptr || p1->m_chBlackChecker < 0) return false;
    const uint8_t to = b.m_LastMove.m_byTo;
    return int8_t(to) != p1->m_chBlackChecker && b.m_aBoard[to] != BLACK_KING;
}

// TChessboard::CountBlackKingEscapeSquares and ...ManyQueens: the core's
// flight count with its corrections, and the interposition rule that sends
// the count to the real-escape test.
uint8_t CountBlackKingEscapeSquares(TChessboard& b, uint8_t limit, int8_t mode, bool manyQueens) {
    auto count = [&](int8_t m) {
        return manyQueens ? CountEffectiveBlackKingFlightsNearEdge(b, limit, m) : CountEffectiveBlackKingFlights(b, limit, m);
    };
    const uint8_t n = count(mode);
    if (mode == -1 && n > limit && WasCheckBlocked(b)) return count(1);
    return n;
}

// A new white piece on q is safe: next to the black king only where White
// covers it, and no black man but the king can take it. With Black in check
// from elsewhere only the cover counts, seen through the black king.
bool IsNewPieceSafe(TChessboard& b, uint8_t q) {
    const uint8_t k = b.BlackKingSquare();
    if (b.m_chBlackChecker >= 0 && b.m_chBlackChecker != int8_t(q))
        return KingDistance(q, k) != 1 || b.IsAttackedByWhiteWithSquareLifted(q & 7, q >> 3, k);
    if (KingDistance(q, k) == 1 && !b.IsSquareAttackedByWhite(q & 7, q >> 3)) return false;
    uint8_t x = 0;
    return !b.FindBlackNonKingPieceCapturingOnSquare(q & 7, q >> 3, &x);
}

// A queen on q would bear on the black king's zone (the pawn that goes
// there already lifted).
bool WouldQueenBear(TChessboard& b, uint8_t q) {
    const uint8_t held = b.m_aBoard[q];
    b.m_aBoard[q] = WHITE_QUEEN;
    const bool bears = DoesFigureBearOnBlackKingZone(b, q);
    b.m_aBoard[q] = held;
    return bears;
}

// The seventh-rank pawn on s: its promotion targets (the checker's square
// alone in check), in the order push, capture toward a, toward h.
uint8_t PromotionTargets(const TChessboard& b, uint8_t s, uint8_t* targets) {
    const int f = s & 7;
    uint8_t n = 0;
    if (b.m_chWhiteChecker >= 0) {
        const int c = b.m_chWhiteChecker;
        if (c != 64 && c >= 56 && ((f > 0 && c == s + 7) || (f < 7 && c == s + 9))) targets[n++] = uint8_t(c);
        return n;
    }
    if (b.m_aBoard[s + 8] == NO_PIECE) targets[n++] = uint8_t(s + 8);
    if (f > 0 && IsBlack(b.m_aBoard[s + 7]) && b.m_aBoard[s + 7] != BLACK_KING) targets[n++] = uint8_t(s + 7);
    if (f < 7 && IsBlack(b.m_aBoard[s + 9]) && b.m_aBoard[s + 9] != BLACK_KING) targets[n++] = uint8_t(s + 9);
    return n;
}

// `test` holds for some seventh-rank white pawn and one of its promotion
// targets.
template <typename Test>
bool AnyPromotionTarget(TChessboard& b, Test&& test) {
    for (uint8_t s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        uint8_t targets[3];
        const uint8_t n = PromotionTargets(b, s, targets);
        for (uint8_t i = 0; i < n; ++i)
            if (test(s, targets[i])) return true;
    }
    return false;
}

// A promotion now that bears on the black king, is safe and legal.
bool HasPromotionBearingOnKing(TChessboard& b) {
    return AnyPromotionTarget(b, [&](uint8_t s, uint8_t q) {
        bool fits;
        {
            const TLiftedPiece lifted(b, s);
            fits = WouldQueenBear(b, q) && IsNewPieceSafe(b, q);
        }
        return fits && IsWhitePawnMoveFreeOfPin(b, s, q);
    });
}

// TChessboard::HasSafeWhitePromotion of the surround test (the pawn
// analysis has its own, stricter one under the same name).
bool HasSafeWhitePromotionForSurround(TChessboard& b) {
    const TChessboard* p1 = b.m_pParent;
    if (b.m_aPieceCounts[PC_WQ] != 0 && p1 != nullptr && p1->m_LastMove.PromotionKind() == KIND_QUEEN) return true;
    if (b.m_chWhiteChecker == 64) return false;
    return AnyPromotionTarget(b, [&](uint8_t s, uint8_t q) {
        const bool capture = b.m_aBoard[q] != NO_PIECE;
        bool safe, backedUp = false;
        {
            const TLiftedPiece lifted(b, s);
            safe = IsNewPieceSafe(b, q);
            if (!safe && capture && b.m_chWhiteChecker < 0 &&
                IsSquareCapturableByWhitePawn(b, int8_t(q & 7), int8_t(q >> 3))) {
                // A second pawn backs the capture up.
                const int second = s + 9 == q ? q - 7 : q - 9;
                if (std::abs((second & 7) - (q & 7)) == 1 && b.m_aBoard[second] == WHITE_PAWN) {
                    const TLiftedPiece backer(b, uint8_t(second));
                    uint8_t list[32];
                    backedUp = b.ListBlackPiecesCapturingOnSquareWithXRay(q & 7, q >> 3, list) < 2;
                }
            }
        }
        return (safe && IsWhitePawnMoveFreeOfPin(b, s, q)) || backedUp;
    });
}

// TChessboard::HasPromotionAfterCapturingChecker: some capture of the lone
// checker on c leaves White, after every black reply, a pawn threatening to
// promote.
bool HasPromotionAfterCapturingChecker(TChessboard& b, uint8_t c) {
    bool seventh = false;
    for (uint8_t s = 48; s < 56 && !seventh; ++s) seventh = b.m_aBoard[s] == WHITE_PAWN;
    if (!seventh) return false;
    TMove captures[16];
    const uint8_t n = b.GenerateLegalWhiteCapturesOnSquare(c, captures);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        TMove capture = captures[i];
        if (MakeWhiteMove(*child, capture) == MOVE_REFUSED || child->m_aPieceCounts[PC_WP] == 0) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t m = node_support::GenerateBlackReplies(*child, replies);
        bool answered = false, holds = true;
        for (uint8_t j = 0; j < m && holds; ++j) {
            TChessboard* g = PrepareChild(*child);
            if (g == nullptr) return false;
            const uint8_t made = MakeBlackMove(*g, replies[j], false);
            if (made == MOVE_REFUSED) continue;
            answered = true;
            holds = made == MOVE_MADE && HasWhitePawnThreateningPromotion(*g) != 0;
        }
        if (answered && holds) return true;
    }
    return false;
}

// TChessboard::CanWhiteReplaceCapturedPiece: the white piece Black has just
// taken bore on the king's zone, and White can put a like piece there safely.
bool CanWhiteReplaceCapturedPiece(TChessboard& b) {
    const TChessboard* p1 = b.m_pParent;
    const uint8_t q = b.m_LastMove.m_byTo;
    if (b.m_chWhiteChecker >= 0 || p1 == nullptr || !DoesWhitePieceBearOnBlackKingZone(*p1, q & 7, q >> 3)) return false;
    const uint8_t lost = p1->m_aBoard[q] & KIND_MASK;
    uint8_t occupiers[64];
    const uint8_t n = FindWhitePieceToOccupySquareSafelyB(b, q & 7, q >> 3, occupiers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = occupiers[i] & 63, kind = b.m_aBoard[s] & KIND_MASK;
        if (kind == KIND_PAWN && (s >> 3) == 6) return true;
        switch (lost) {
        case KIND_PAWN:
            if (kind == KIND_PAWN || kind == KIND_BISHOP || kind == KIND_QUEEN) return true;
            break;
        case KIND_BISHOP:
        case KIND_ROOK:
            if (kind == lost || kind == KIND_QUEEN) return true;
            break;
        default:  // queen, knight: only its like
            if (kind == lost) return true;
        }
    }
    return false;
}

}  // namespace

// TChessboard::HasConfiningDoubleCheck: a white double check after which the
// black king has fewer than three flights.
bool HasConfiningDoubleCheck(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (b.m_chWhiteChecker == 64 || n[PC_WQ] + n[PC_WR] + n[PC_WB] == 0) return false;
    // Every double check is among White's checks; the discovering piece
    // alone gives them.
    return AnyWhiteCheck(b, [](TChessboard& c) {
        return c.m_chBlackChecker == 64 && CountBlackKingFlightsKingLifted(c) < 3;
    });
}

namespace {

// TChessboard::HasConfiningWhiteKingApproach: a white king step to two
// squares from the black king that leaves it (nearly) no flight and Black no
// check.
bool HasConfiningWhiteKingApproach(TChessboard& b) {
    if (KingsDistance(b) != 3) return false;
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    const TChessboard* p1 = b.m_pParent;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = (wk & 7) + df, r = (wk >> 3) + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t t = SquareOf(unsigned(f), unsigned(r));
            if (KingDistance(t, bk) != 2 || (b.m_aBoard[t] & COLOUR_WHITE)) continue;
            bool attacked;
            {
                const TLiftedPiece lifted(b, wk);
                attacked = b.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r));
            }
            if (attacked) continue;
            // The step is played on a copy of the position.
            TChessboard* c = PrepareChild(b);
            if (c == nullptr) return false;
            if (c->m_aBoard[t] != NO_PIECE) {
                RemovePieceFromCounts(*c, c->m_aBoard[t], t);
                c->m_aBoard[t] = NO_PIECE;
            }
            c->m_aBoard[wk] = NO_PIECE;
            c->m_aBoard[t] = WHITE_KING;
            c->m_byWhiteKingFile = uint8_t(f);
            c->m_byWhiteKingRank = uint8_t(r);
            const uint8_t flights = CountBlackKingFlightsKingLifted(*c);
            const uint8_t from = b.m_LastMove.m_byFrom;
            const bool kingMoved = p1 != nullptr && p1->m_aBoard[from] == BLACK_KING;
            const bool confines =
                flights == 0 ||
                (flights == 1 && (!kingMoved || !c->IsSquareAttackedByWhite(from & 7, from >> 3)));
            if (!confines) continue;
            c->m_shPliesLeft = int16_t(c->m_shPliesLeft - 1);
            if (!HasBlackCheckingMove(*c)) return true;
        }
    return false;
}

// TChessboard::CountBlackFigureGuardsAroundBlackKing: the black figures
// that can capture on a square next to their king.
uint8_t CountBlackFigureGuardsAroundBlackKing(const TChessboard& b) {
    uint8_t guards[64];
    uint8_t n = 0;
    const uint8_t k = b.BlackKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = (k & 7) + df, r = (k >> 3) + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            uint8_t list[32];
            const uint8_t m = b.ListBlackNonKingPiecesCapturingOnSquare(uint8_t(f), uint8_t(r), list);
            for (uint8_t i = 0; i < m; ++i) {
                const uint8_t s = list[i] & 63;
                if (IsBlackFigure(b.m_aBoard[s]) && std::find(guards, guards + n, s) == guards + n) guards[n++] = s;
            }
        }
    return n;
}

// TChessboard::FindQueenCaptureOfKingShield(Scan): a black man first on a
// line from its king that a white queen takes along a free line where
// Black cannot take back; its square, 255 when none.
uint8_t FindQueenCaptureOfKingShield(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    for (uint8_t q = 0; q < 64; ++q) {
        if (b.m_aBoard[q] != WHITE_QUEEN) continue;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                int f = (k & 7) + df, r = (k >> 3) + dr;
                while (f >= 0 && f < 8 && r >= 0 && r < 8 && b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] == NO_PIECE)
                    f += df, r += dr;
                if (f < 0 || f > 7 || r < 0 || r > 7) continue;
                const uint8_t s = SquareOf(unsigned(f), unsigned(r));
                if (!IsBlack(b.m_aBoard[s]) || !AreSquaresAligned(q, s)) continue;
                const int sf = SignOf((s & 7) - (q & 7)), sr = SignOf((s >> 3) - (q >> 3));
                bool open = true;
                for (int g = (q & 7) + sf, h = (q >> 3) + sr; SquareOf(unsigned(g), unsigned(h)) != s && open;
                     g += sf, h += sr)
                    open = b.m_aBoard[SquareOf(unsigned(g), unsigned(h))] == NO_PIECE;
                if (open && !b.IsSquareAttackedByBlackIgnoringSquare(uint8_t(f), uint8_t(r), q)) return s;
            }
    }
    return NO_SQUARE;
}

// The last stage: signs that White still makes progress, else the cut.
TRowOutcome FinalStage(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    const int L = b.m_shPliesLeft, figures = WhiteFigures(n);
    if (!(b.m_nHeuristics & SH_SEASNAKE) && KingsDistance(b) == 3 && HasConfiningWhiteKingApproach(b)) return RowPasses();
    if (L != 1 && figures >= 2) {
        if (n[PC_WQ] != 0) {
            if (b.m_bPieceSquaresTracked && b.m_byWhiteQueenSquare < 64) {
                if (CanQueenReachGuardedSquareNextToBlackKing(b, b.m_byWhiteQueenSquare)) return RowPasses();
            } else {
                for (uint8_t s = 0; s < 64; ++s)
                    if (b.m_aBoard[s] == WHITE_QUEEN && CanQueenReachGuardedSquareNextToBlackKing(b, s)) return RowPasses();
            }
            if (CountBlackFigureGuardsAroundBlackKing(b) == 0 && FindQueenCaptureOfKingShield(b) != NO_SQUARE)
                return RowPasses();
        }
    }
    if (n[PC_WQ] != 0 && figures >= 4 && (L <= 1 || TestEachWhiteQueen(b))) return RowPasses();
    const TChessboard* p1 = b.m_pParent;
    const TChessboard* g = p1 != nullptr ? p1->m_pParent : nullptr;
    const uint8_t to = b.m_LastMove.m_byTo;
    if (p1 != nullptr && g != nullptr && p1->m_aBoard[to] == WHITE_KNIGHT &&
        (p1->m_chBlackChecker == int8_t(to) || p1->m_chBlackChecker == 64)) {
        const uint8_t from = p1->m_LastMove.m_byFrom;
        if (KingDistance(from, b.BlackKingSquare()) <= 1 && !g->IsSquareAttackedByWhite(from & 7, from >> 3))
            return RowPasses();
    }
    if (figures > 2 && L <= 1) return RowPasses();
    if (n[PC_WQ] + n[PC_WR] >= 3) return ThreeStepProbe(b) ? RowKeeps() : DoubtfulCut(kBit);
    if (n[PC_WQ] == 0 || n[PC_BQ] != 0) return DoubtfulCut(kBit);
    auto isQueen = [](uint8_t code) { return (code & KIND_QUEEN) == KIND_QUEEN; };
    if (isQueen(WhiteCapture(b, 0))) return RowPasses();
    if (g == nullptr || g->m_chWhiteChecker < 0) return DoubtfulCut(kBit);
    return isQueen(WhiteCapture(b, 1)) ? RowPasses() : DoubtfulCut(kBit);
}

TRowOutcome ReducedForm(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (b.m_shSearchFlags & SF_BLACK_BARE_KING) return RowPasses();
    const int8_t mode = (n[PC_WQ] + n[PC_WR] > 0 && WhiteFigures(n) >= 3) ? 1 : 0;
    if (CountBlackKingEscapeSquares(b, 3, mode, false) <= 3) return RowPasses();
    if (IsBlackHeavy(WhiteCapture(b, 0))) return RowPasses();
    if (HasConfiningDoubleCheck(b)) return RowPasses();
    return DoubtfulCut(kBit);
}

TRowOutcome GeneralForm(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    const int whiteFigures = WhiteFigures(n), blackFigures = BlackFigures(n);
    const TChessboard* p1 = b.m_pParent;
    // The threshold: a lone black king against three figures may keep more
    // room, more still right after a capture or with the kings close.
    int j = 3;
    if (blackFigures == 0 && whiteFigures >= 3) {
        const bool quiet = WhiteCapture(b, 0) == NO_PIECE || (p1 != nullptr && p1->m_LastMove.IsPass());
        j = (quiet ? 4 : 5) + (KingsDistance(b) <= 3 ? 1 : 0);
    }
    uint8_t escapes;
    if (n[PC_WQ] <= 2) {
        escapes = CountBlackKingEscapeSquares(b, uint8_t(j), -1, false);
    } else {
        if (whiteFigures < 5) ++j;
        escapes = CountBlackKingEscapeSquares(b, uint8_t(j), -1, true);
    }
    if (escapes <= j) return RowPasses();
    if (CanSideToMoveWinLastMovedPiece(b)) return RowPasses();
    if (!(b.m_shSearchFlags & kNoPromotionResource) && blackFigures <= 3 && !(whiteFigures == 1 && n[PC_WQ] == 1)) {
        const uint8_t taken = WhiteCapture(b, 0);
        if (IsBlackHeavy(taken)) return RowPasses();
        if (IsBlackFigure(taken) && IsBlackFigure(WhiteCapture(b, 1))) return RowPasses();
        if (HasSafeWhitePromotionForSurround(b)) return RowPasses();
    }
    const uint8_t to = b.m_LastMove.m_byTo;
    if (p1 != nullptr && p1->m_aBoard[to] != NO_PIECE && !b.m_LastMove.IsPass()) {
        if (b.m_shPliesLeft <= 1 || CanWhiteReplaceCapturedPiece(b)) return RowPasses();
    }
    if (blackFigures == 0 && n[PC_BP] == 0 && CountFreeSquaresTwoFromBlackKing(b) <= 3) return RowPasses();
    if (HasConfiningDoubleCheck(b)) return RowPasses();
    if (HasPromotionBearingOnKing(b)) return RowPasses();
    if (KingsDistance(b) <= 3) {
        uint8_t steps[8];
        const uint8_t m = ListWhiteKingDiscoveredCheckSteps(b, steps);
        for (uint8_t i = 0; i < m; ++i)
            if (KingDistance(steps[i], b.BlackKingSquare()) == 2) return RowPasses();
    }
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker < 64 && blackFigures <= 1) {
        const uint8_t c = uint8_t(b.m_chWhiteChecker);
        if (FirstSquareWith(b, IsBlackFigure) == c) {
            const uint8_t wk = b.WhiteKingSquare();
            uint8_t x = 0;
            const bool takes = (KingDistance(c, wk) == 1 && !b.IsSquareAttackedByBlackIgnoringSquare(c & 7, c >> 3, wk)) ||
                               b.FindWhiteNonKingPieceCapturingOnSquare(c & 7, c >> 3, &x);
            if (takes && HasPromotionAfterCapturingChecker(b, c)) return RowPasses();
        }
    }
    return FinalStage(b);
}

}  // namespace

TRowOutcome AssertBlackKingSurroundedRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    if ((b.m_nHeuristics & SH_FINDFORCEDMATE) && ctx.m_bFFMCustom) return RowPasses();
    if (ctx.m_bAssertBKSStrict) {
        if (CountBlackKingFlightsKingLifted(b) >= 3 && !IsMateInOne(b)) return DoubtfulCut(kBit);
        return RowPasses();
    }
    return (b.m_shSearchFlags & kReducedForm) ? ReducedForm(b) : GeneralForm(b);
}
