// Move generation in the fixed order of the search, check evasions, the
// legality filters and the check-escape test.
#include <array>

#include "board/position.h"
#include "board/detail/rules.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

constexpr uint8_t kPromotionOrder[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};

// Appends at out[n] without a bounds check and leaves m_chScore as the buffer had it, so the
// caller provides the room and sets a key before sorting by it.
inline void Put(TMove* out, uint8_t& n, int from, int to, uint8_t promotion = 0) {
    out[n].m_byFrom = static_cast<uint8_t>(from);
    out[n].m_byTo = static_cast<uint8_t>(to);
    out[n].m_byPromotion = promotion;
    ++n;
}

// A pawn move: four promotions when it reaches the last rank.
template <Side S>
inline void PutPawnMove(TMove* out, uint8_t& n, int from, int to) {
    if ((to >> 3) == SideTraits<S>::kLastRank)
        for (uint8_t k : kPromotionOrder) Put(out, n, from, to, k);
    else Put(out, n, from, to);
}

// The king's steps from each square that stay on the board, in the order of
// the search: down, down-left, down-right, up, up-left, up-right, left, right.
struct TKingSteps {
    uint8_t m_byCount;
    uint8_t m_aSquares[8];
};
// Worked out at compile time, so the generators walk a ready list and need no edge tests; the
// order of the offsets is the order in which king moves come out.
constexpr auto kKingSteps = [] {
    constexpr int order[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
    std::array<TKingSteps, 64> steps{};
    for (int s = 0; s < 64; ++s)
        for (const auto& o : order) {
            const int nf = (s & 7) + o[0], nr = (s >> 3) + o[1];
            if (nf >= 0 && nf < 8 && nr >= 0 && nr < 8) steps[s].m_aSquares[steps[s].m_byCount++] = uint8_t(nr * 8 + nf);
        }
    return steps;
}();
static_assert(kKingSteps[0].m_byCount == 3 && kKingSteps[0].m_aSquares[0] == 8 && kKingSteps[0].m_aSquares[2] == 1);
static_assert(kKingSteps[27].m_byCount == 8 && kKingSteps[27].m_aSquares[0] == 19 && kKingSteps[27].m_aSquares[7] == 28);

// ---------------------------------------------------------------- per piece

template <Side S>
uint8_t KingMoves(const TChessboard& b, int f, int r, TMove* out) {
    using T = SideTraits<S>;
    // The steps are listed without asking whether the target is attacked; FilterLegal settles
    // that. The castling moves below are already tested for check and attacked squares.
    uint8_t n = 0;
    const int from = r * 8 + f;
    const TKingSteps& steps = kKingSteps[from];
    for (uint8_t i = 0; i < steps.m_byCount; ++i) {
        const int to = steps.m_aSquares[i];
        if (b.m_aBoard[to] & T::kColour) continue;
        Put(out, n, from, to);
    }
    const int home = T::kHomeRank * 8;
    // Castling is looked at from the e-file square of the home rank alone: 4 for White, 60 for
    // Black.
    if (from != home + 4) return n;
    // No castling-right flag is read. King and rook must stand on their squares on the root board
    // too, and no move of the line may have ended there, which also rules out a piece that left
    // and came back.
    const TChessboard* root = LineRoot(b);
    auto attacked = [&](int sq) {
        if constexpr (S == Side::White) return b.IsSquareAttackedByBlack(sq & 7, sq >> 3);
        else return b.IsSquareAttackedByWhite(sq & 7, sq >> 3);
    };
    // Castling uses two squares that must not be attacked, home + 5 and + 6 or home + 3 and + 2;
    // on the long side home + 1 has to be empty but may be attacked.
    const bool inCheck = b.*T::kChecker >= 0;
    // Short castling, the tests in the order of the rules.
    if (!b.m_aBoard[home + 5] && !b.m_aBoard[home + 6] && b.m_aBoard[home + 7] == T::kRook &&
        root->m_aBoard[home + 7] == T::kRook && !DidLineMoveEndOn(&b, uint8_t(home + 7)) &&
        root->m_aBoard[home + 4] == b.m_aBoard[home + 4] && !DidLineMoveEndOn(&b, uint8_t(home + 4)) && !inCheck &&
        !attacked(home + 5) && !attacked(home + 6))
        Put(out, n, from, home + 6);
    // Long castling.
    if (!b.m_aBoard[home + 3] && !b.m_aBoard[home + 2] && !b.m_aBoard[home + 1] && b.m_aBoard[home] == T::kRook &&
        root->m_aBoard[home] == T::kRook && !DidLineMoveEndOn(&b, uint8_t(home)) &&
        root->m_aBoard[home + 4] == b.m_aBoard[home + 4] && !DidLineMoveEndOn(&b, uint8_t(home + 4)) && !inCheck &&
        !attacked(home + 3) && !attacked(home + 2))
        Put(out, n, from, home + 2);
    return n;
}

// Pushes, then captures towards file - 1 and file + 1, each followed by the
// en-passant capture on that file.
template <Side S>
uint8_t PawnMoves(const TChessboard& b, int f, int r, TMove* out) {
    using T = SideTraits<S>;
    uint8_t n = 0;
    const int from = r * 8 + f;
    // The board is indexed with to1 unchecked, so the pawn must not stand on its last rank.
    const int to1 = from + T::kPawnStep;
    if (!b.m_aBoard[to1]) {
        PutPawnMove<S>(out, n, from, to1);
        // The double step lies inside the test for the single one, so a man directly in front
        // stops both.
        if (r == T::kPawnStartRank && !b.m_aBoard[to1 + T::kPawnStep]) Put(out, n, from, to1 + T::kPawnStep);
    }
    for (int side = -1; side <= 1; side += 2) {
        const int cf = f + side;
        // Without this test a capture would wrap round the edge: for a White pawn on h2 (15), to1
        // is 23 and 23 + 1 is a4.
        if (cf < 0 || cf > 7) continue;
        const int to = to1 + side;
        if (b.m_aBoard[to] & T::kEnemyColour) PutPawnMove<S>(out, n, from, to);
        if (r == T::kEnPassantRank) {
            // Example for White: a pawn on e5 (36) with side -1 has its victim on d5 (35); the
            // last move must run from 35 + 16 = 51 (d7) to 35, and the capture lands on 43 (d6). A
            // board without m_pParent gets no en-passant move here.
            const int victim = from + side;
            const TMove& last = b.m_LastMove;
            if (b.m_aBoard[victim] == SideTraits<T::kEnemy>::kPawn && b.m_pParent && last.m_byTo == victim &&
                last.m_byFrom == victim + 2 * T::kPawnStep)
                Put(out, n, from, to);
        }
    }
    return n;
}

template <Side S>
uint8_t SliderMoves(const TChessboard& b, int from, TMove* out, const int (*dirs)[2]) {
    using T = SideTraits<S>;
    uint8_t n = 0;
    for (int d = 0; d < 4; ++d) {
        const int df = dirs[d][0], dr = dirs[d][1];
        for (int nf = (from & 7) + df, nr = (from >> 3) + dr; OnBoard(nf, nr); nf += df, nr += dr) {
            const int to = nr * 8 + nf;
            const uint8_t c = b.m_aBoard[to];
            // An own man ends the ray before its square, an enemy man after it, once the capture
            // is listed.
            if (c & T::kColour) break;
            Put(out, n, from, to);
            if (c) break;
        }
    }
    return n;
}
constexpr int kRookDirs[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
constexpr int kBishopDirs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

template <Side S>
uint8_t KnightMoves(const TChessboard& b, int f, int r, TMove* out) {
    using T = SideTraits<S>;
    static constexpr int jumps[8][2] = {{-1, -2}, {-1, 2}, {-2, -1}, {-2, 1}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
    uint8_t n = 0;
    for (const auto& j : jumps) {
        const int nf = f + j[0], nr = r + j[1];
        // File and rank are tested apart because a square number alone would wrap from one edge to
        // the other.
        if (!OnBoard(nf, nr)) continue;
        const int to = nr * 8 + nf;
        if (b.m_aBoard[to] & T::kColour) continue;
        Put(out, n, r * 8 + f, to);
    }
    return n;
}

template <Side S>
uint8_t PieceMoves(const TChessboard& b, int sq, TMove* out) {
    using T = SideTraits<S>;
    const int f = sq & 7, r = sq >> 3;
    // The cases compare the full code with its colour, so an empty square or an enemy piece yields
    // no moves.
    switch (b.m_aBoard[sq]) {
    case T::kKing: return KingMoves<S>(b, f, r, out);
    case T::kPawn:
        // White pawns go through the member function, which switches to the answers to a check
        // when White is in check; Black pawns get their full list.
        if constexpr (S == Side::White) return b.GenerateWhitePawnMoves(uint8_t(f), uint8_t(r), out);
        else return PawnMoves<S>(b, f, r, out);
    case T::kBishop: return SliderMoves<S>(b, sq, out, kBishopDirs);
    case T::kRook: return SliderMoves<S>(b, sq, out, kRookDirs);
    case T::kQueen: {
        const uint8_t n = SliderMoves<S>(b, sq, out, kRookDirs);
        return static_cast<uint8_t>(n + SliderMoves<S>(b, sq, out + n, kBishopDirs));
    }
    case T::kKnight: return KnightMoves<S>(b, f, r, out);
    default: return 0;
    }
}

// ---------------------------------------------------------------- evasions

template <Side S>
uint8_t CheckEvasions(const TChessboard& b, TMove* out) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank, ks = kr * 8 + kf;
    // King moves come first and are the whole answer to a double check, where checker is 64. The
    // list is still raw: pins and attacked flight squares are left to FilterLegal.
    uint8_t n = KingMoves<S>(b, kf, kr, out);
    const int checker = b.*T::kChecker;
    if (checker < 0 || checker >= 64) return n;
    // Captures of the checker, in the order of the attacker list.
    uint8_t pairs[64];
    uint64_t count = 0;
    if constexpr (S == Side::White) b.ListWhiteAttackersOfSquare(checker & 7, checker >> 3, pairs, &count);
    else b.ListBlackAttackersOfSquare(checker & 7, checker >> 3, pairs, &count);
    for (uint64_t i = 0; i < count; ++i) {
        const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
        if (b.m_aBoard[from] == T::kPawn) PutPawnMove<S>(out, n, from, checker);
        else Put(out, n, from, checker);
    }
    // Interpositions on the squares between, from the king outward.
    if (AreSquaresAligned(uint8_t(checker), uint8_t(ks)) && KingDistance(uint8_t(checker), uint8_t(ks)) > 1) {
        // With the king on e1 (4) and a rook on e8 (60) the step is 8 and s runs 12, 20, 28, 36,
        // 44, 52. A knight is on no line with the king and a neighbour leaves no gap, so neither
        // gets here.
        const int df = SignOf((checker & 7) - kf), dr = SignOf((checker >> 3) - kr);
        for (int s = ks + dr * 8 + df; s != checker; s += dr * 8 + df) {
            uint8_t blockers[40];
            uint8_t m;
            if constexpr (S == Side::White) m = b.ListWhiteBlockersOfSquare(s & 7, s >> 3, blockers);
            else m = b.ListBlackBlockersOfSquare(s & 7, s >> 3, blockers);
            for (int i = 0; i < m; ++i) {
                const int from = SquareOf(blockers[2 * i], blockers[2 * i + 1]);
                if (b.m_aBoard[from] == T::kPawn) PutPawnMove<S>(out, n, from, s);
                else Put(out, n, from, s);
            }
        }
    }
    // En passant against a checking pawn that has just double-stepped.
    if (b.m_aBoard[checker] == E::kPawn && (checker >> 3) == T::kEnPassantRank &&
        b.m_LastMove.m_byTo == checker && b.m_LastMove.m_byFrom == checker + 2 * T::kPawnStep) {
        for (int side = -1; side <= 1; side += 2) {
            const int pf = (checker & 7) + side;
            if (pf < 0 || pf > 7) continue;
            // The pawn lands behind the checker and not on it, so the captures listed above do not
            // cover this move.
            if (b.m_aBoard[checker + side] == T::kPawn) Put(out, n, checker + side, checker + T::kPawnStep);
        }
    }
    return n;
}

// ---------------------------------------------------------------- filters

template <Side S>
bool IsAttackedByEnemy(const TChessboard& b, int sq) {
    if constexpr (S == Side::White) return b.IsSquareAttackedByBlack(uint8_t(sq & 7), uint8_t(sq >> 3));
    else return b.IsSquareAttackedByWhite(uint8_t(sq & 7), uint8_t(sq >> 3));
}

template <Side S>
bool EnPassantExposes(const TChessboard& b, const TMove& m) {
    if constexpr (S == Side::White) return b.DoesWhiteEnPassantExposeKing(m);
    else return b.DoesBlackEnPassantExposeKing(m);
}

template <Side S>
uint8_t FilterLegal(TChessboard& b, TMove* list, uint8_t count) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    // Keeps the legal moves of list in place and in their order. King moves are tested by attack,
    // other moves by pin and, in check, by whether they take the checker or block its line.
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank, ks = kr * 8 + kf;
    const int checker = b.*T::kChecker;
    const TChessboard* root = nullptr;
    TMove kept[256];
    unsigned n = 0;
    for (unsigned i = 0; i < count; ++i) {
        const TMove m = list[i];
        const int from = m.m_byFrom, to = m.m_byTo;
        const uint8_t piece = b.m_aBoard[from];
        bool keep;
        if (piece == T::kKing) {
            const int fileDistance = std::abs((to & 7) - (from & 7));
            // Every king move of file distance 1 or less is a step, a vertical
            // one included, so no step into check is kept.
            const bool step = fileDistance <= 1;
            if (checker >= 0) {
                if (!step) {
                    keep = false;  // no castling out of check
                } else {
                    // The king is lifted because it would shield the squares behind it: with a
                    // king on e1 checked by a rook on a1, f1 would look free. It is put back
                    // before the next move is looked at.
                    b.m_aBoard[ks] = 0;
                    if constexpr (S == Side::White) keep = !b.IsSquareAttackedByBlack(to & 7, to >> 3);
                    else keep = !b.IsSquareAttackedByWhiteScan(to & 7, to >> 3);
                    b.m_aBoard[ks] = T::kKing;
                }
            } else if (step) {
                // Out of check no enemy line runs through the king's square, so the king can stay
                // on the board during the test.
                keep = !IsAttackedByEnemy<S>(b, to);
                // This can drop legal king steps, so with SH_SINGLEQUEENMATE set White's result
                // may be smaller than the legal list.
                if constexpr (S == Side::White) {
                    // White only: the single-queen pattern keeps its king in place.
                    if (keep && (b.m_nHeuristics & SH_SINGLEQUEENMATE) && b.m_pSearchContext &&
                        b.m_pSearchContext->m_StaticPieceSquares.Contains(uint8_t(ks)))
                        keep = false;
                }
            } else {
                // Castling: the target is tested first, then the squares up to it, for 4 to 6 the
                // squares 6 and 5, for 4 to 2 the squares 2 and 3.
                keep = !IsAttackedByEnemy<S>(b, to);
                const int dir = SignOf(to - from);
                for (int s = from + dir; keep && s != to; s += dir)
                    if (IsAttackedByEnemy<S>(b, s)) keep = false;
                if (keep) {
                    // The root is looked up when the first castling move passes the attack tests
                    // and then kept for the rest of the list.
                    if (!root) root = LineRoot(b);
                    const int corner = (to & 7) == 6 ? T::kHomeRank * 8 + 7 : T::kHomeRank * 8;
                    keep = root->m_aBoard[from] == T::kKing && !DidLineMoveEndOn(&b, uint8_t(from)) &&
                           root->m_aBoard[corner] == b.m_aBoard[corner] && !DidLineMoveEndOn(&b, uint8_t(corner));
                }
            }
        } else if (checker == SEVERAL_SQUARES) {
            // Two checkers cannot both be taken or blocked by one move of another piece, so the
            // king has to move.
            keep = false;
        } else {
            keep = IsMovePinLegal<S>(b, from, to);
            // A pawn that changes file onto an empty square can only be capturing en passant.
            const bool enPassant = piece == T::kPawn && (from & 7) != (to & 7) && b.m_aBoard[to] == 0;
            if (keep && checker >= 0) {
                if (to == checker || IsSquareBetween(uint8_t(to), uint8_t(checker), uint8_t(ks))) {
                    keep = true;
                } else {
                    // En passant takes the checker without landing on its square, so it needs its
                    // own test: a Black pawn on d5 (35) is taken by a move to 43.
                    keep = enPassant && b.m_aBoard[checker] == E::kPawn && (checker >> 3) == T::kEnPassantRank &&
                           to == checker + T::kPawnStep && b.m_LastMove.m_byTo == checker &&
                           b.m_LastMove.m_byFrom == checker + 2 * T::kPawnStep;
                }
            }
            // Every en-passant capture gets the exposure test, also one that
            // blocks a check on the square behind the captured pawn.
            if (keep && enPassant) keep = !EnPassantExposes<S>(b, m);
        }
        if (keep) kept[n++] = m;
    }
    for (unsigned i = 0; i < n; ++i) list[i] = kept[i];
    return static_cast<uint8_t>(n);
}

}  // namespace

// ---------------------------------------------------------------- entry points

uint8_t TChessboard::GenerateWhitePieceMoves(uint8_t square, TMove* out) const {
    return PieceMoves<Side::White>(*this, square, out);
}
uint8_t TChessboard::GenerateBlackPieceMoves(uint8_t square, TMove* out) const {
    return PieceMoves<Side::Black>(*this, square, out);
}
uint8_t TChessboard::GenerateWhiteKingMoves(uint8_t file, uint8_t rank, TMove* out) const {
    return KingMoves<Side::White>(*this, file, rank, out);
}
uint8_t TChessboard::GenerateBlackKingMoves(uint8_t file, uint8_t rank, TMove* out) const {
    return KingMoves<Side::Black>(*this, file, rank, out);
}
uint8_t TChessboard::GenerateWhitePawnMoves(uint8_t file, uint8_t rank, TMove* out) const {
    // White only: in check the pawn lists just its answers to the check; the
    // black generator lists the same moves whether in check or not.
    if (m_chWhiteChecker >= 0) return GenerateWhitePawnCapturesOfChecker(file, rank, out);
    return PawnMoves<Side::White>(*this, file, rank, out);
}
uint8_t TChessboard::GenerateBlackPawnMoves(uint8_t file, uint8_t rank, TMove* out) const {
    return PawnMoves<Side::Black>(*this, file, rank, out);
}
uint8_t TChessboard::GenerateWhiteBishopMoves(uint8_t square, TMove* out) const {
    return SliderMoves<Side::White>(*this, square, out, kBishopDirs);
}
uint8_t TChessboard::GenerateBlackBishopMoves(uint8_t square, TMove* out) const {
    return SliderMoves<Side::Black>(*this, square, out, kBishopDirs);
}
uint8_t TChessboard::GenerateWhiteRookMoves(uint8_t square, TMove* out) const {
    return SliderMoves<Side::White>(*this, square, out, kRookDirs);
}
uint8_t TChessboard::GenerateBlackRookMoves(uint8_t square, TMove* out) const {
    return SliderMoves<Side::Black>(*this, square, out, kRookDirs);
}
uint8_t TChessboard::GenerateWhiteKnightMoves(uint8_t file, uint8_t rank, TMove* out) const {
    return KnightMoves<Side::White>(*this, file, rank, out);
}
uint8_t TChessboard::GenerateBlackKnightMoves(uint8_t file, uint8_t rank, TMove* out) const {
    return KnightMoves<Side::Black>(*this, file, rank, out);
}

uint8_t TChessboard::GenerateWhitePawnCapturesOfChecker(uint8_t file, uint8_t rank, TMove* out) const {
    const int checker = m_chWhiteChecker;
    // Against two checkers a pawn has no answer, so 64 yields an empty list.
    if (checker < 0 || checker >= 64) return 0;
    const int ks = WhiteKingSquare();
    const int from = rank * 8 + file;
    // The pawn's own moves in generation order, kept when they answer the
    // single check and respect a pin.
    TMove all[16];
    const uint8_t count = PawnMoves<Side::White>(*this, file, rank, all);
    // The bits 0x0C are set in kinds 4, 8 and 12 and clear in 16; the tests below use them to look
    // for a block just where there is a line to block.
    const bool slider = (m_aBoard[checker] & 0x0C) != 0;
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const int to = all[i].m_byTo;
        const bool capture = (to & 7) != file;
        bool answers;
        if (capture && m_aBoard[to] == 0) {
            // En passant: only against the checking pawn, or onto the line of
            // a checking slider; never when it bares the king.
            answers = (checker == to - 8 || (slider && IsSquareBetween(uint8_t(to), uint8_t(checker), uint8_t(ks)))) &&
                      !DoesWhiteEnPassantExposeKing(all[i]);
        } else if (capture) {
            answers = to == checker;
        } else {
            // A push cannot take anything, so it can only help by stepping onto the checker's
            // line.
            answers = slider && IsSquareBetween(uint8_t(to), uint8_t(checker), uint8_t(ks));
        }
        if (answers && IsMovePinLegal<Side::White>(*this, from, to)) out[n++] = all[i];
    }
    return n;
}

uint8_t TChessboard::GenerateWhiteCheckEvasions(TMove* out) const { return CheckEvasions<Side::White>(*this, out); }
uint8_t TChessboard::GenerateBlackCheckEvasions(TMove* out) const { return CheckEvasions<Side::Black>(*this, out); }
uint8_t TChessboard::FilterLegalWhiteMoves(TMove* list, uint8_t count) {
    return FilterLegal<Side::White>(*this, list, count);
}
uint8_t TChessboard::FilterLegalBlackMoves(TMove* list, uint8_t count) {
    return FilterLegal<Side::Black>(*this, list, count);
}

// ---------------------------------------------------------------- check escape

bool TChessboard::CanBlackEscapeCheck() {
    // Stops at the first escape and tries the kinds in turn: king steps, captures of the checker,
    // blocks, en passant. Not being in check counts as an escape, even if Black had no move.
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank, ks = kr * 8 + kf;
    const int checker = m_chBlackChecker;
    auto kingFlight = [&](bool lift) {
        if (lift) m_aBoard[ks] = 0;
        const TKingSteps& steps = kKingSteps[ks];
        bool found = false;
        for (uint8_t i = 0; i < steps.m_byCount; ++i) {
            const uint8_t to = steps.m_aSquares[i];
            if (m_aBoard[to] & COLOUR_BLACK) continue;
            if (!IsSquareAttackedByWhite(to & 7, to >> 3)) {
                found = true;
                break;
            }
        }
        // The king is written back whether it was lifted or not, and the loop leaves by break so
        // that this line is reached.
        m_aBoard[ks] = BLACK_KING;
        return found;
    };
    if (checker < 0) return true;
    if (checker == SEVERAL_SQUARES) return kingFlight(true);
    // The king is lifted for a checker with a line through his square: under a rook on e1, a king
    // on e5 must not find e6 shielded by himself. A knight or pawn has no such line.
    if (kingFlight((m_aBoard[checker] & 0x0C) != 0)) return true;
    // Captures of the checker by pieces other than the king.
    uint8_t pairs[64];
    uint64_t count = 0;
    ListBlackAttackersOfSquare(uint8_t(checker & 7), uint8_t(checker >> 3), pairs, &count);
    for (uint64_t i = 0; i < count; ++i) {
        const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
        // A piece on no line with the king cannot be pinned.
        if (!AreSquaresAligned(uint8_t(from), uint8_t(ks))) return true;
        const int df = SignOf((from & 7) - kf), dr = SignOf((from >> 3) - kr);
        // Nor can one with the board's edge right behind it as seen from the king, since no pinner
        // fits there: king on e8, piece on a8.
        if (!OnBoard((from & 7) + df, (from >> 3) + dr)) return true;
        if (IsMovePinLegal<Side::Black>(*this, from, checker)) return true;
    }
    // Interpositions, from the king outward.
    if (AreSquaresAligned(uint8_t(checker), uint8_t(ks)) && KingDistance(uint8_t(checker), uint8_t(ks)) > 1) {
        // King on e8 (60), rook on e1 (4): the step is -8 and s runs from 52 down to 12.
        const int step = SignOf((checker >> 3) - kr) * 8 + SignOf((checker & 7) - kf);
        for (int s = ks + step; s != checker; s += step) {
            uint8_t bf, br;
            // The first piece found settles it; bf and br are not read, and no pin is tested here.
            if (FindBlackPieceMovingToSquare(uint8_t(s & 7), uint8_t(s >> 3), &bf, &br)) return true;
        }
    }
    // En passant against a checking pawn that has just double-stepped.
    if (m_aBoard[checker] == WHITE_PAWN && (checker >> 3) == 3 && m_LastMove.m_byTo == checker &&
        m_LastMove.m_byFrom == checker - 16) {
        for (int side = -1; side <= 1; side += 2) {
            const int pf = (checker & 7) + side;
            if (pf < 0 || pf > 7 || m_aBoard[checker + side] != BLACK_PAWN) continue;
            // After e2-e4 the checker is on 28, having come from 12; a Black pawn on d4 (27) or f4
            // (29) takes it by moving to 20.
            const int from = checker + side;
            bool pinned = false;
            // Pin test only for a pawn on the king's file or a diagonal with a
            // square beyond it; a king on the pawns' rank skips it.
            if (kr != 3 && AreSquaresAligned(uint8_t(from), uint8_t(ks)) && (from >> 3) != kr) {
                const int df = SignOf((from & 7) - kf), dr = SignOf((from >> 3) - kr);
                if (OnBoard((from & 7) + df, (from >> 3) + dr))
                    pinned = IsPinnedToBlackKing(uint8_t(from & 7), uint8_t(from >> 3));
            }
            if (pinned) continue;
            // The capture also empties the checker's square: it must not open
            // a line onto the king.
            const TMove m{uint8_t(from), uint8_t(checker - 8), 0, 0};
            if (!DoesBlackEnPassantExposeKing(m)) return true;
        }
    }
    // Reached when Black is in check and none of the four kinds gave an answer.
    return false;
}
