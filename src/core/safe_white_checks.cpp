// White's checks that Black cannot answer by taking the checking piece: for
// the whole position or for one white piece, with or without the test that
// the check repeats no earlier position of the line. Every candidate is
// played on the next ply slot; the asking record is left as it was.
//
// One candidate loop serves all members: a king step counts only when it
// uncovers a check, the move must be made, may have to avoid a repetition,
// and must leave the moved piece where Black cannot take it.
#include <cstdlib>
#include <cstring>

#include "core/chessboard.h"
#include "core/detail/pending_reach_services.h"
#include "core/detail/pending_services.h"
#include "core/detail/probes.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"
#include "core/geometry.h"
#include "core/mate_search_calls.h"
#include "core/problem_access.h"
#include "core/search_context.h"

using namespace core::detail;

namespace {

// Checks of one piece: direct ones by geometry, then every move of a piece
// that screens a white slider from the black king.
constexpr int kCandidateRoom = 128;

struct TCandidates {
    TMove m_aMoves[kCandidateRoom];
    int m_nCount = 0;
    void Add(const TMove& m) {
        for (int i = 0; i < m_nCount; ++i)
            if (TMove::IsSameMove(m_aMoves[i], m)) return;
        if (m_nCount < kCandidateRoom) m_aMoves[m_nCount++] = TMove{m.m_byFrom, m.m_byTo, m.m_byPromotion, 0};
    }
    void Add(int from, int to, uint8_t promotion = 0) { Add(TMove{uint8_t(from), uint8_t(to), promotion, 0}); }
};

bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsDiagonalPair(int a, int b) {
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df != 0 && std::abs(df) == std::abs(dr);
}
// a and c share a line and nothing stands strictly between them.
bool IsOpenLine(const TChessboard& b, int a, int c) {
    return AreSquaresAligned(uint8_t(a), uint8_t(c)) && IsPathClear(b, a, c);
}

// The piece on p screens a white slider from the black king on k: a shared
// line, nothing between, and behind p a white rook or queen (file, rank) or
// bishop or queen (diagonal) first.
bool IsScreeningWhiteSlider(const TChessboard& b, int p, int k) {
    if (!IsOpenLine(b, p, k)) return false;
    const int df = SignOf((p & 7) - (k & 7)), dr = SignOf((p >> 3) - (k >> 3));
    const int s = FirstOccupied(b, p & 7, p >> 3, df, dr);
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    return s >= 0 && (b.m_aBoard[s] & mask) == mask;
}

// A one-square step of the white king is kept only when it uncovers a check:
// it leaves its line to the black king (neither toward nor straight away)
// and a white slider of that line stands behind it. Other moves pass.
bool PassesKingStepFilter(const TChessboard& b, const TMove& m) {
    if (b.m_aBoard[m.m_byFrom] != WHITE_KING || KingDistance(m.m_byFrom, m.m_byTo) != 1) return true;
    const int k = m.m_byFrom, bk = b.BlackKingSquare();
    if (!IsScreeningWhiteSlider(b, k, bk)) return false;
    const int lf = SignOf((bk & 7) - (k & 7)), lr = SignOf((bk >> 3) - (k >> 3));
    const int mf = (m.m_byTo & 7) - (k & 7), mr = (m.m_byTo >> 3) - (k >> 3);
    return !((mf == lf && mr == lr) || (mf == -lf && mr == -lr));
}

// The new position repeats an earlier one of the line: four or more
// reversible half-moves back, an even number of them, the same squares and
// (with the black king and a rook at home) the same black castling rights,
// the earlier position inside the running search.
bool RepeatsEarlierPosition(const TChessboard& n) {
    const TChessboard* e = &n;
    auto stepBack = [&](int halfMoves) {
        for (int k = 0; k < halfMoves; ++k) {
            if (!e->m_pParent || WasReachedIrreversibly(*e)) return false;
            e = e->m_pParent;
        }
        return true;
    };
    if (!stepBack(4)) return false;
    const bool rights = n.m_aBoard[60] == BLACK_KING && (n.m_aBoard[56] == BLACK_ROOK || n.m_aBoard[63] == BLACK_ROOK);
    const int searchPlies = ProblemSearchPliesOf(n);
    for (;;) {
        if (std::memcmp(n.m_aBoard, e->m_aBoard, 64) == 0 &&
            (!rights || e->GetBlackCastlingValue() == n.GetBlackCastlingValue()))
            return e->m_shPliesLeft != 0 && e->m_shPliesLeft <= searchPlies;
        if (!stepBack(2)) return false;
    }
}

// ---------------------------------------------------------------- piece candidates

void AddKingCandidates(TChessboard& b, int k, TCandidates& c) {
    if (k != 4 || b.m_chWhiteChecker >= 0) return;
    const int bk = b.BlackKingSquare(), kf = bk & 7;
    const uint8_t rights = b.GetWhiteCastlingValue();
    auto attacked = [&](int s) { return b.IsSquareAttackedByBlack(FileOf(uint8_t(s)), RankOf(uint8_t(s))); };
    // The rook lands on f1 (d1) and checks up that file.
    if ((rights & 1) && b.m_aBoard[7] == WHITE_ROOK && !b.m_aBoard[5] && !b.m_aBoard[6] && kf == 5 &&
        IsPathClear(b, 5, bk) && !attacked(6) && !attacked(5))
        c.Add(4, 6);
    if ((rights & 2) && b.m_aBoard[0] == WHITE_ROOK && !b.m_aBoard[1] && !b.m_aBoard[2] && !b.m_aBoard[3] &&
        kf == 3 && IsPathClear(b, 3, bk) && !attacked(3) && !attacked(2))
        c.Add(4, 2);
}

void AddPawnCandidates(TChessboard& b, int p, TCandidates& c) {
    const int f = p & 7, r = p >> 3, k = b.BlackKingSquare(), kf = k & 7, kr = k >> 3;
    // A black pawn has just double-stepped beside the pawn on the fifth rank.
    const TMove& last = b.m_LastMove;
    const int e = last.m_byTo;
    const bool doubleStep = r == 4 && b.m_pParent && int(last.m_byFrom) - e == 16 && b.m_aBoard[e] == BLACK_PAWN &&
                            (e == p - 1 || e == p + 1);
    if (doubleStep && (IsDiagonalPair(e, k) || (e >> 3) == kr)) {
        // The capture takes the black pawn (and, on the rank, the white one)
        // off the line from the king to a white slider.
        const bool rank = (e >> 3) == kr;
        const int df = SignOf((e & 7) - kf), dr = SignOf((e >> 3) - kr);
        for (int sf = kf + df, sr = kr + dr; OnBoard(sf, sr); sf += df, sr += dr) {
            const int s = SquareOf(sf, sr);
            if (s == e || (rank && s == p) || !b.m_aBoard[s]) continue;
            const uint8_t mask = rank ? 0x48 : 0x44;
            if ((b.m_aBoard[s] & mask) == mask) c.Add(p, e + 8);
            break;
        }
    }
    if (kr == r + 2) {
        if (std::abs(kf - f) == 1 && !b.m_aBoard[p + 8]) {
            c.Add(p, p + 8);
        } else {
            if (kf == f) {
                if (f > 0 && IsBlack(b.m_aBoard[p + 7])) c.Add(p, p + 7);
                if (f < 7 && IsBlack(b.m_aBoard[p + 9])) c.Add(p, p + 9);
            }
            if (std::abs(kf - f) == 2 && IsBlack(b.m_aBoard[p + 8 + (kf - f) / 2])) c.Add(p, p + 8 + (kf - f) / 2);
            if (doubleStep && e == p + 1 && (kf == f || kf == f + 2)) c.Add(p, e + 8);
            if (doubleStep && e == p - 1 && (kf == f || kf == f - 2)) c.Add(p, e + 8);
        }
    } else if (r == 1 && kr == 4 && std::abs(kf - f) == 1) {
        if (!b.m_aBoard[p + 8] && !b.m_aBoard[p + 16]) c.Add(p, p + 16);
    } else if (r == 6) {
        for (const int df : {0, -1, 1}) {
            if (!OnBoard(f + df, 7)) continue;
            const int q = p + 8 + df;
            if (df == 0 ? b.m_aBoard[q] != NO_PIECE : !IsBlack(b.m_aBoard[q])) continue;
            const int qf = q & 7;
            bool line = false, diagonal = false;
            WithSquareEmptied(b, uint8_t(p), [&] {
                line = (kr == 7 || kf == qf) && IsOpenLine(b, q, k);
                diagonal = IsDiagonalPair(q, k) && IsOpenLine(b, q, k);
                return 0;
            });
            if (line || diagonal) c.Add(p, q, KIND_QUEEN);
            if (line) c.Add(p, q, KIND_ROOK);
            if (diagonal) c.Add(p, q, KIND_BISHOP);
            if (std::abs(qf - kf) * (7 - kr) == 2) c.Add(p, q, KIND_KNIGHT);
        }
    }
}

// Walks from p in direction (df, dr): stops before a white piece and after
// the first black one; calls visit(square) for each square reached.
template <class Visit>
void WalkRay(const TChessboard& b, int p, int df, int dr, Visit&& visit) {
    for (int f = (p & 7) + df, r = (p >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
        const int s = SquareOf(f, r);
        if (IsWhite(b.m_aBoard[s])) return;
        visit(s);
        if (b.m_aBoard[s]) return;
    }
}

// The capture of the first piece between the slider on p and the king on k
// when it is black and nothing else stands between.
void AddCaptureOnLine(const TChessboard& b, int p, int k, TCandidates& c) {
    const int s = FirstOccupied(b, p & 7, p >> 3, SignOf((k & 7) - (p & 7)), SignOf((k >> 3) - (p >> 3)));
    if (s >= 0 && s != k && IsBlack(b.m_aBoard[s]) && IsPathClear(b, s, k)) c.Add(p, s);
}

void AddBishopCandidates(const TChessboard& b, int p, TCandidates& c) {
    const int k = b.BlackKingSquare();
    if (SquareColour(uint8_t(p)) != SquareColour(uint8_t(k))) return;
    if (IsDiagonalPair(p, k)) return AddCaptureOnLine(b, p, k, c);
    // The crossings with the king's diagonals lie toward the king's file
    // (when it is farther off in files) or rank.
    const int df = (k & 7) - (p & 7), dr = (k >> 3) - (p >> 3);
    const bool byFile = std::abs(df) > std::abs(dr);
    for (const int side : {-1, 1}) {
        const int sf = byFile ? SignOf(df) : side, sr = byFile ? side : SignOf(dr);
        WalkRay(b, p, sf, sr, [&](int s) {
            if (IsDiagonalPair(s, k) && IsPathClear(b, s, k)) c.Add(p, s);
        });
    }
}

void AddRookCandidates(const TChessboard& b, int p, TCandidates& c) {
    const int k = b.BlackKingSquare();
    if ((p & 7) == (k & 7) || (p >> 3) == (k >> 3)) return AddCaptureOnLine(b, p, k, c);
    for (const int corner : {SquareOf(p & 7, k >> 3), SquareOf(k & 7, p >> 3)})
        if (!IsWhite(b.m_aBoard[corner]) && IsPathClear(b, p, corner) && IsPathClear(b, corner, k)) c.Add(p, corner);
}

void AddQueenCandidates(const TChessboard& b, int p, TCandidates& c) {
    const int k = b.BlackKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if (df || dr)
                WalkRay(b, p, df, dr, [&](int s) {
                    if (IsOpenLine(b, s, k)) c.Add(p, s);
                });
}

void AddKnightCandidates(const TChessboard& b, int p, TCandidates& c) {
    const int k = b.BlackKingSquare();
    const uint8_t cls = KnightJumpRowIndex[p];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int s = p + KnightJumpRows[cls][i];
        const int adf = std::abs((s & 7) - (k & 7)), adr = std::abs((s >> 3) - (k >> 3));
        if (!IsWhite(b.m_aBoard[s]) && adf * adr == 2) c.Add(p, s);
    }
}

void ListCheckCandidatesOfPiece(TChessboard& b, int p, TCandidates& c) {
    const uint8_t code = b.m_aBoard[p];
    const int k = b.BlackKingSquare();
    switch (code) {
    case WHITE_KING: AddKingCandidates(b, p, c); break;
    case WHITE_PAWN: AddPawnCandidates(b, p, c); break;
    case WHITE_BISHOP: AddBishopCandidates(b, p, c); break;
    case WHITE_ROOK: AddRookCandidates(b, p, c); break;
    case WHITE_QUEEN: AddQueenCandidates(b, p, c); return;  // a queen uncovers nothing it does not check itself
    case WHITE_KNIGHT: AddKnightCandidates(b, p, c); break;
    default: return;
    }
    const bool diagonal = IsDiagonalPair(p, k);
    if ((code == WHITE_BISHOP && diagonal) || (code == WHITE_ROOK && !diagonal)) return;
    if (!IsScreeningWhiteSlider(b, p, k)) return;
    TMove moves[64];
    uint8_t n = 0;
    const uint8_t f = FileOf(uint8_t(p)), r = RankOf(uint8_t(p));
    switch (code) {
    case WHITE_KING: n = GenerateWhiteKingStepsFiltered(b, f, r, moves); break;
    case WHITE_PAWN: n = GenerateWhitePawnMovesFrom(b, f, r, moves); break;
    case WHITE_ROOK: n = b.GenerateWhiteRookMoves(uint8_t(p), moves); break;
    case WHITE_BISHOP: n = b.GenerateWhiteBishopMoves(uint8_t(p), moves); break;
    default: n = b.GenerateWhiteKnightMoves(f, r, moves); break;
    }
    for (int i = 0; i < n; ++i) c.Add(moves[i]);
}

// ---------------------------------------------------------------- the loop

enum class TRepetition : bool { Ignored, Excluded };

// Plays the candidates on the next ply slot (White to move) and keeps those
// that pass the king-step filter, are made, repeat nothing (when asked) and
// leave the moved piece where Black cannot take it. `out` (may be null)
// receives the kept moves; StopAtFirst answers 1 at the first.
template <TRepetition R, bool StopAtFirst>
int KeepSafeChecks(TChessboard& b, const TMove* candidates, int n, TMove* out) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const TMove& m = candidates[i];
        if (!PassesKingStepFilter(b, m)) continue;
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, m, result);
        if (!child) continue;
        if (R == TRepetition::Excluded && RepeatsEarlierPosition(*child)) continue;
        if (child->CanBlackCaptureOnSquare(FileOf(m.m_byTo), RankOf(m.m_byTo))) continue;
        if (out) out[kept] = m;
        ++kept;
        if (StopAtFirst) return 1;
    }
    return kept;
}

template <TRepetition R>
bool HasSafeCheckT(TChessboard& b, int square) {
    TChessboard* w = PassForWhite(b);
    if (!w) return false;  // Black in check cannot pass
    // After a black pass the line has a null move in it: the repetition is
    // not asked there (the same question without that test).
    const TRepetition r = w == &b ? R : TRepetition::Ignored;
    if (square < 0) {
        TMove checks[256];
        const uint8_t n = core::pending::GenerateWhiteChecks(*w, checks);
        return r == TRepetition::Excluded ? KeepSafeChecks<TRepetition::Excluded, true>(*w, checks, n, nullptr) > 0
                                          : KeepSafeChecks<TRepetition::Ignored, true>(*w, checks, n, nullptr) > 0;
    }
    TCandidates c;
    ListCheckCandidatesOfPiece(*w, square, c);
    return r == TRepetition::Excluded
               ? KeepSafeChecks<TRepetition::Excluded, true>(*w, c.m_aMoves, c.m_nCount, nullptr) > 0
               : KeepSafeChecks<TRepetition::Ignored, true>(*w, c.m_aMoves, c.m_nCount, nullptr) > 0;
}

}  // namespace

bool TChessboard::HasSafeNonRepeatingWhiteCheck() { return HasSafeCheckT<TRepetition::Excluded>(*this, -1); }

bool TChessboard::HasSafeNonRepeatingCheckOfWhitePiece(uint8_t square) {
    return HasSafeCheckT<TRepetition::Excluded>(*this, square);
}

uint8_t TChessboard::ListSafeWhiteChecks(TMove* moves) {
    TChessboard* w = PassForWhite(*this);
    if (!w) return 0;
    TMove checks[256];
    const uint8_t n = core::pending::GenerateWhiteChecks(*w, checks);
    return uint8_t(KeepSafeChecks<TRepetition::Ignored, false>(*w, checks, n, moves));
}

uint8_t TChessboard::CountSafeChecksOfWhitePiece(uint8_t square) {
    TChessboard* w = PassForWhite(*this);
    if (!w) return 0;
    TCandidates c;
    ListCheckCandidatesOfPiece(*w, square, c);
    return uint8_t(KeepSafeChecks<TRepetition::Ignored, false>(*w, c.m_aMoves, c.m_nCount, nullptr));
}

uint8_t TChessboard::CountWhiteChecksWithUncapturableChecker() {
    TChessboard* w = PassForWhite(*this);
    if (!w) return 0;
    TMove checks[256];
    const uint8_t n = w->FilterLegalWhiteMoves(checks, core::pending::GenerateWhiteChecks(*w, checks));
    uint8_t count = 0;
    for (int i = 0; i < n; ++i) {
        const TMove& m = checks[i];
        if (!PassesKingStepFilter(*w, m)) continue;
        if (!w->CanBlackCaptureOnSquareWithSquareLifted(FileOf(m.m_byTo), RankOf(m.m_byTo), m.m_byFrom)) ++count;
    }
    return count;
}

// TODO(HasUncapturableCheckOfWhitePiece): stand-in until the check filters
// land: the piece's checking candidates, made, giving check and leaving the
// checker where Black cannot take it.
bool TChessboard::HasUncapturableCheckOfWhitePiece(uint8_t square) {
    if (!IsWhiteToMove()) return false;
    TCandidates c;
    ListCheckCandidatesOfPiece(*this, square, c);
    for (int i = 0; i < c.m_nCount; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(*this, c.m_aMoves[i], result);
        if (child && child->m_chBlackChecker >= 0 &&
            !child->CanBlackCaptureOnSquare(FileOf(c.m_aMoves[i].m_byTo), RankOf(c.m_aMoves[i].m_byTo)))
            return true;
    }
    return false;
}

uint8_t TChessboard::ListWhiteFiguresWithUncapturableCheck(TSmallSquareList& list) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aBoard[s];
        if (!IsWhiteFigure(code) || list.Contains(uint8_t(s))) continue;
        if (HasUncapturableCheckOfWhitePiece(uint8_t(s))) list.AddUnique(uint8_t(s));
    }
    return list.m_byCount;
}
