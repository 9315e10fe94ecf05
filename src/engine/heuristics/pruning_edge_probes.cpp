// The probes of the black-king confinement rows that look further than a
// mate search of fixed depth: a checking promotion, the king trapped on the
// eighth rank, a check leaving one reply, the excused black pawn push, and
// the lone queen's fork of a black figure; with the position services they
// rest on.
#include <algorithm>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/repetition.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "board/lifted_piece.h"
#include "engine/predicates/king_flight.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/moves_to_square.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/forced_mate/check_sequences.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

namespace {

using forced_mate::CountBlackKingFlightsKingLifted;

bool IsBlackMan(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsSlider(uint8_t code) {
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN;
}

// The black king's flights with its own square emptied (so that squares
// behind it on a checking line count as attacked); the list lands in the
// context's m_aBlackKingFlightSquares.
uint8_t ListFlightsKingLifted(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    b.m_aBoard[k] = NO_PIECE;
    const uint8_t n = ListBlackKingFlightSquares(b);
    b.m_aBoard[k] = BLACK_KING;
    return n;
}

// Black's pawn moves onto the line between a single sliding checker and the
// king (each promotion counted); 0 for any other check.
uint8_t ListPawnInterpositions(const TChessboard& c, TMove* out) {
    const int8_t checker = c.m_chBlackChecker;
    if (checker < 0 || checker == 64 || !IsSlider(c.m_aBoard[uint8_t(checker)])) return 0;
    return ListBlackPawnInterpositions(c, uint8_t(checker), c.BlackKingSquare(), out);
}

// A black pawn guarding `target` from `guard` is bound by a pin: it stands on
// a line through its king, its capture leaves that line, and the pin holds.
bool IsGuardPinned(const TChessboard& b, uint8_t guard, uint8_t target) {
    const uint8_t k = b.BlackKingSquare();
    if (!AreSquaresAligned(guard, k)) return false;
    const int mf = (target & 7) - (guard & 7), mr = (target >> 3) - (guard >> 3);
    const int lf = (guard & 7) - (k & 7), lr = (guard >> 3) - (k >> 3);
    if (mf * lr == mr * lf) return false;
    return b.IsPinnedToBlackKing(guard & 7, guard >> 3);
}

// The guard look of the pawn-push scan for the square (f, i) a white man
// attacks or blocks: what the black pawns of rank i + 1 make of it.
enum class TGuardLook : uint8_t { True, LeftGuardFree, Otherwise };
TGuardLook LookAtGuards(const TChessboard& b, int f, int i) {
    const uint8_t target = SquareOf(unsigned(f), unsigned(i));
    if (i + 1 > 7) return TGuardLook::True;
    if (f > 0) {
        const uint8_t left = SquareOf(unsigned(f - 1), unsigned(i + 1));
        if (b.m_aBoard[left] == BLACK_PAWN && !IsGuardPinned(b, left, target)) return TGuardLook::LeftGuardFree;
    }
    if (f == 7) return TGuardLook::True;
    const uint8_t right = SquareOf(unsigned(f + 1), unsigned(i + 1));
    if (b.m_aBoard[right] != BLACK_PAWN) return TGuardLook::True;
    return IsGuardPinned(b, right, target) ? TGuardLook::True : TGuardLook::Otherwise;
}

bool HasWhitePawnOn(const TChessboard& b, int f, int r) {
    return f >= 0 && f < 8 && r >= 0 && r < 8 && b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] == WHITE_PAWN;
}

// The last step of the pawn-push test: White mates at once, or mates after
// one of its checks against every reply.
bool IsPushAnsweredByMatingChecks(TChessboard& b) {
    if (IsMateInOne(b)) return true;
    if (b.m_shPliesLeft <= 1 || CountBlackKingFlightsKingLifted(b) >= 2) return false;
    return AnyWhiteCheck(b, [](TChessboard& c) { return AreAllBlackRepliesMatedShortly(c); });
}

// a and c share a line with nothing between them.
bool IsLineOpen(const TChessboard& b, uint8_t a, uint8_t c) {
    if (!AreSquaresAligned(a, c)) return false;
    const int df = SignOf((c & 7) - (a & 7)), dr = SignOf((c >> 3) - (a >> 3));
    for (int f = (a & 7) + df, r = (a >> 3) + dr; SquareOf(unsigned(f), unsigned(r)) != c; f += df, r += dr)
        if (b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] != NO_PIECE) return false;
    return true;
}

// The lone queen's (legal) check that attacks the figure on t as well and
// wins it: the queen safe on its new square, the figure unguarded and out of
// the black king's reach.
bool DoesQueenCheckFork(TChessboard& b, const TMove& check, uint8_t t) {
    const uint8_t q = check.m_byTo, k = b.BlackKingSquare();
    if (!IsLineOpen(b, q, t) || !IsLineOpen(b, k, q)) return false;
    TChessboard* c = PrepareChild(b);
    if (c == nullptr) return false;
    TMove move = check;
    if (MakeWhiteMove(*c, move) == MOVE_REFUSED) return false;
    uint8_t x = 0;
    if (c->FindBlackNonKingPieceCapturingOnSquare(q & 7, q >> 3, &x)) return false;
    if (KingDistance(q, k) == 1 && !c->FindWhitePieceAttackingSquare(q & 7, q >> 3, &x)) return false;
    if (c->FindBlackPieceCapturingOnSquare(t & 7, t >> 3, &x)) return false;
    const int d = KingDistance(k, t);
    return d > 2 || (d == 2 && AreCommonNeighbourSquaresWhiteAttacked(*c, k & 7, k >> 3, t & 7, t >> 3));
}

}  // namespace

uint8_t GetKingRouteLength(uint8_t from, uint8_t to, const bool* allowed) {
    if (from != to && !allowed[to]) return 255;
    uint8_t route[64];
    const int squares = FindKingRouteOverMap(from, to, allowed, 64, route);
    return squares == 0 ? uint8_t(255) : uint8_t(squares - 1);
}

bool CanWhiteOccupyOrCaptureOnSquare(TChessboard& b, uint8_t square) {
    const uint8_t code = b.m_aBoard[square];
    if (code & COLOUR_WHITE) return false;
    if (code == NO_PIECE) {
        TMove moves[MAX_MOVES];
        return GenerateWhiteMovesToSquare(b, square, moves) != 0;
    }
    const uint8_t f = square & 7, r = square >> 3, wk = b.WhiteKingSquare();
    if (KingDistance(wk, square) == 1 && !b.IsSquareAttackedByBlackIgnoringSquare(f, r, wk)) return true;
    uint8_t x = 0;
    if (b.FindWhiteNonKingPieceCapturingOnSquare(f, r, &x)) return true;
    // En passant: the black pawn has just stepped two squares past a white pawn.
    const TMove& last = b.m_LastMove;
    if (code == BLACK_PAWN && b.m_pParent != nullptr && last.m_byTo == square && r == 4 && (last.m_byFrom >> 3) == 6) {
        for (const int df : {-1, 1}) {
            const int g = int(f) + df;
            if (!HasWhitePawnOn(b, g, 4)) continue;
            TMove ep{SquareOf(unsigned(g), 4), uint8_t(square + 8), 0, 0};
            if (b.FilterLegalWhiteMoves(&ep, 1) == 1) return true;
        }
    }
    return false;
}

bool CanWhiteRemoveLoneAttackerOfBackRankSquare(TChessboard& b, uint8_t file) {
    uint8_t attackers[32];
    const uint8_t n = b.ListBlackPiecesCapturingOnSquareWithXRay(file, 7, attackers);
    if (n == 0) return true;
    if (n > 1) return false;
    const uint8_t a = attackers[0] & 63, wk = b.WhiteKingSquare();
    if (KingDistance(wk, a) == 1 && !b.IsSquareAttackedByBlackIgnoringSquare(a & 7, a >> 3, wk)) return true;
    // In check from another piece only the king may take. No black pawn
    // attacks the eighth rank, so no capture en passant removes the attacker.
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != int8_t(a)) return false;
    uint8_t x = 0;
    return b.FindWhiteNonKingPieceCapturingOnSquare(a & 7, a >> 3, &x);
}

bool CanWhiteRemoveLoneAttackerOfBackRankSquareWithSquareLifted(TChessboard& b, uint8_t file, uint8_t square) {
    if (b.m_aBoard[square] == NO_PIECE) return CanWhiteRemoveLoneAttackerOfBackRankSquare(b, file);
    const TLiftedPiece lifted(b, square);
    return CanWhiteRemoveLoneAttackerOfBackRankSquare(b, file);
}

bool NineStepProbe(TChessboard& b) {
    const int h = b.m_shPliesLeft;
    if (h <= 1) return IsMateInOne(b);
    if (h <= 3) return IsMateInTwo(b);
    if (h <= 5) return IsMateInTwoFast(b);
    TChessboard* probe = ShortProbeBoard(b, 9);
    return probe == nullptr || FindMateInTwoQuick(*probe);
}

bool HasCheckingWhitePromotion(TChessboard& b) {
    for (uint8_t s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN || !CanWhitePawnPromoteNow(b, s)) continue;
        const int f = s & 7;
        uint8_t targets[3];
        int n = 0;
        if (b.m_aBoard[s + 8] == NO_PIECE) targets[n++] = uint8_t(s + 8);
        auto takeable = [&](int t) { return IsBlackMan(b.m_aBoard[t]) && b.m_aBoard[t] != BLACK_KING; };
        if (f > 0 && takeable(s + 7)) targets[n++] = uint8_t(s + 7);
        if (f < 7 && takeable(s + 9)) targets[n++] = uint8_t(s + 9);
        for (int i = 0; i < n; ++i) {
            const uint8_t t = targets[i];
            if (CanBlackCaptureOnSquareWithSquareLifted(b, t & 7, t >> 3, s)) continue;
            TChessboard* c = PrepareChild(b);
            if (c == nullptr) return false;
            TMove promotion{s, t, KIND_QUEEN, 0};
            if (MakeWhiteMove(*c, promotion) == MOVE_REFUSED) continue;
            if (c->m_chBlackChecker >= 0 || ThreatensMateInOne(*c)) return true;
        }
    }
    return false;
}

bool IsEighthRankTrap(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    if ((k >> 3) != 7 || b.m_aBoard[k - 8] != WHITE_PAWN) return false;
    if (CountBlackKingFlightsKingLifted(b) != 0) return false;
    const uint8_t pawn = uint8_t(k - 8);
    for (const int df : {-1, 1}) {
        const int g = (k & 7) + df;
        if (g < 0 || g > 7 || !IsBlackMan(b.m_aBoard[SquareOf(unsigned(g), 7)])) continue;
        if (b.IsAttackedByWhiteWithSquareLifted(uint8_t(g), 7, pawn) &&
            CanWhiteRemoveLoneAttackerOfBackRankSquareWithSquareLifted(b, uint8_t(g), pawn))
            return true;
    }
    return false;
}

bool FindCheckWithSingleReply(TChessboard& b, TMove* out) {
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t count = GenerateWhiteChecks(b, checks);
    TMove found{};
    int legal = 0;
    for (uint8_t i = 0; i < count && legal < 2; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        TMove check = checks[i];
        if (MakeWhiteMove(*c, check) == MOVE_REFUSED) continue;
        ++legal;
        found = checks[i];
    }
    if (legal != 1) return false;
    TChessboard* c = PrepareChild(b);
    if (c == nullptr) return false;
    TMove check = found;
    if (MakeWhiteMove(*c, check) == MOVE_REFUSED) return false;
    const uint8_t flights = ListFlightsKingLifted(*c);
    if (flights > 1) return false;
    if (flights == 1 && (c->m_aBoard[c->m_pSearchContext->m_aBlackKingFlightSquares[0]] & COLOUR_WHITE)) return false;
    TMove blocks[NODE_MOVE_LIST_SIZE];
    if (flights + ListPawnInterpositions(*c, blocks) > 1) return false;
    *out = found;
    return true;
}

bool IsMateAfterCheckWithSingleReply(TChessboard& b) {
    TMove check{};
    if (!FindCheckWithSingleReply(b, &check)) return false;
    TChessboard* c = PrepareChild(b);
    if (c == nullptr || MakeWhiteMove(*c, check) == MOVE_REFUSED) return false;
    TMove replies[NODE_MOVE_LIST_SIZE];
    uint8_t n = 0;
    const uint8_t flights = ListFlightsKingLifted(*c);
    if (flights == 0) {
        n = ListPawnInterpositions(*c, replies);
    } else {
        replies[0] = TMove{c->BlackKingSquare(), c->m_pSearchContext->m_aBlackKingFlightSquares[0], 0, 0};
        n = 1;
    }
    if (n != 1) return false;
    TChessboard* g = PrepareChild(*c);
    if (g == nullptr || int8_t(MakeBlackMove(*g, replies[0], false)) <= 0) return false;
    if (CountBlackKingFlightsKingLifted(*g) >= 2) return false;
    if (g->m_shPliesLeft <= 1) return IsMateInOne(*g);
    TChessboard* probe = ShortProbeBoard(*g, 3);
    return probe != nullptr && FindMateIn2WithTempRegisterWide(*probe);
}

bool AreAllBlackRepliesMatedShortly(TChessboard& b) {
    return node_support::AllRepliesLose(b, [](TChessboard& after) { return IsMateWithinTwoMoves(after); });
}

bool IsExceptionalBlackPawnPush(TChessboard& b) {
    const uint8_t s = b.m_LastMove.m_byTo;
    const int f = s & 7, r = s >> 3;
    if (b.m_aBoard[s] != BLACK_PAWN || (b.m_LastMove.m_byFrom & 7) != f) return false;
    bool toSquares = false;  // the scan sends the test to the neighbour squares
    for (int i = r; i >= 0 && !toSquares; --i) {
        const uint8_t q = SquareOf(unsigned(f), unsigned(i));
        if (i > 0 && (HasWhitePawnOn(b, f - 1, i - 1) || HasWhitePawnOn(b, f + 1, i - 1))) {
            if (i > 5) return true;
            if (LookAtGuards(b, f, i) == TGuardLook::True) return true;
            toSquares = true;
        } else if (i < r) {
            if (b.m_aBoard[q] == BLACK_PAWN) return true;
            if (b.m_aBoard[q] & COLOUR_WHITE) {
                if (i > 5) return true;
                if (LookAtGuards(b, f, i) == TGuardLook::True) return true;
            }
        }
    }
    if (!toSquares) {
        // The white king reaches the square before the promotion square in time.
        const uint8_t wk = b.WhiteKingSquare();
        if (std::max(std::abs(int(wk & 7) - f), int(wk >> 3)) <= r + 1) {
            bool allowed[64];
            const uint8_t bk = b.BlackKingSquare();
            for (uint8_t q = 0; q < 64; ++q)
                allowed[q] = q == wk || (!(b.m_aBoard[q] & COLOUR_WHITE) &&
                                         (q == bk || !b.IsSquareAttackedByBlackExceptKing(q & 7, q >> 3)));
            if (GetKingRouteLength(wk, SquareOf(unsigned(f), 1), allowed) <= r + 1) return true;
        }
    }
    bool neighbour = false;
    if (f > 0) neighbour = CanWhiteOccupyOrCaptureOnSquare(b, SquareOf(unsigned(f - 1), unsigned(r)));
    if (!neighbour) {
        if (f == 7) return false;
        if (!CanWhiteOccupyOrCaptureOnSquare(b, SquareOf(unsigned(f + 1), unsigned(r)))) return false;
    }
    return IsPushAnsweredByMatingChecks(b);
}

bool CanLoneWhiteQueenWinBlackFigure(TChessboard& b, uint8_t t) {
    if (b.m_aPieceCounts[PC_WQ] != 1) return false;
    uint8_t queen = b.m_byWhiteQueenSquare;
    if (queen >= 64 || b.m_aBoard[queen] != WHITE_QUEEN) {
        queen = FirstSquareWith(b, [](uint8_t c) { return c == WHITE_QUEEN; });
        if (queen >= 64) return false;
        b.m_byWhiteQueenSquare = queen;
    }
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t count = b.FilterLegalWhiteMoves(checks, GenerateWhiteChecks(b, checks));
    for (uint8_t i = 0; i < count; ++i) {
        if (checks[i].m_byFrom != queen) continue;
        if (checks[i].m_byTo == t) {
            TChessboard* c = PrepareChild(b);
            if (c == nullptr) return false;
            TMove capture = checks[i];
            if (MakeWhiteMove(*c, capture) == MOVE_REFUSED) return false;
            uint8_t x = 0;
            if (c->FindBlackNonKingPieceCapturingOnSquare(t & 7, t >> 3, &x)) return false;
            return KingDistance(c->BlackKingSquare(), t) != 1 || c->FindWhitePieceAttackingSquare(t & 7, t >> 3, &x);
        }
        if (DoesQueenCheckFork(b, checks[i], t)) return true;
    }
    return false;
}

bool FindCheckForcingRepetition(TChessboard& b, TMove* out) {
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t count = GenerateWhiteChecks(b, checks);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        TMove check = checks[i];
        if (MakeWhiteMove(*c, check) == MOVE_REFUSED) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t n = node_support::GenerateBlackReplies(*c, replies);
        bool legal = false, repeats = true;
        for (uint8_t j = 0; j < n && repeats; ++j) {
            TChessboard* g = PrepareChild(*c);
            if (g == nullptr) return false;
            const uint8_t made = MakeBlackMove(*g, replies[j], false);
            if (made == MOVE_REFUSED) continue;
            legal = true;
            repeats = made == MOVE_MADE && core::detail::RepeatsEarlierPosition(*g);
        }
        // A mate is no repetition: the mate tests see it.
        if (legal && repeats) {
            *out = checks[i];
            return true;
        }
    }
    return false;
}
