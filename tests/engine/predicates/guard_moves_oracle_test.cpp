// Moves that guard a square, both colours against the oracle "after the
// move the square is covered" (the edge cases are in guard_moves_test.cpp).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board/legal_moves.h"
#include "engine/predicates/guard_moves.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/bookkeeping/make_move.h"

namespace {

uint32_t Key(const TMove& m) { return uint32_t(m.m_byFrom) | uint32_t(m.m_byTo) << 8 | uint32_t(m.PromotionKind()) << 16; }

bool IsEnPassant(const TChessboard& b, const TMove& m) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && (m.m_byFrom & 7) != (m.m_byTo & 7) &&
           !b.m_aBoard[m.m_byTo];
}
bool IsCastling(const TChessboard& b, const TMove& m) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_KING && std::abs((m.m_byFrom & 7) - (m.m_byTo & 7)) == 2;
}

// The oracle: the legal move leaves `target` attacked by the mover's side,
// or puts a line piece on it (no other piece counts on the square). Moves
// the lists leave out by their definition are set aside: en-passant
// captures and castlings (only their line cases are written), a pawn's
// double step over the square, and a move that stays on a diagonal between
// the line piece it would uncover and the piece's own old square.
bool Covers(TChessboard& b, const TMove& m, int target) {
    TChessboard* child = PrepareChild(b);
    TMove made = m;
    const uint8_t r = b.IsWhiteToMove() ? MakeWhiteMoveForGui(*child, made) : MakeBlackMoveForGui(*child, made, true);
    EXPECT_NE(r, MOVE_REFUSED);
    // Onto the square itself only a line piece counts (it holds the square);
    // a pawn promoting there does not.
    const uint8_t mover = b.m_aBoard[m.m_byFrom];
    if (m.m_byTo == target) return (mover & (KIND_BISHOP | KIND_ROOK)) && (mover & KIND_MASK) != KIND_KNIGHT;
    const uint8_t tf = FileOf(uint8_t(target)), tr = RankOf(uint8_t(target));
    return b.IsWhiteToMove() ? child->IsSquareAttackedByWhiteScan(tf, tr) : child->IsSquareAttackedByBlack(tf, tr);
}

// A pawn's double step over the square uncovers the file behind it, but the
// lists write only moves that leave the line.
bool IsDoubleStepAcross(const TChessboard& b, const TMove& m, int target) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && std::abs(m.m_byTo - m.m_byFrom) == 16 &&
           target == (m.m_byFrom + m.m_byTo) / 2;
}

// The move keeps blocking the diagonal it was to uncover (a step towards
// the line piece behind): the lists keep it by their rule.
bool StaysOnUncoveredDiagonal(const TChessboard& b, const TMove& m, int target) {
    const int s = m.m_byFrom, t = m.m_byTo;
    const int sf = s & 7, sr = s >> 3, tf = target & 7, tr = target >> 3;
    if (std::abs(sf - tf) != std::abs(sr - tr) || sf == tf) return false;
    const int df = sf > tf ? 1 : -1, dr = sr > tr ? 1 : -1;
    return (t & 7) - sf == df * std::abs((t >> 3) - sr) && ((t >> 3) - sr) * dr > 0 && b.m_aBoard[s];
}

void CompareWithOracle(TChessboard& b, const std::set<uint32_t>& listed, const std::vector<TMove>& candidates,
                       int target, const std::string& what) {
    for (const TMove& m : candidates) {
        if (IsEnPassant(b, m) || IsCastling(b, m) || IsDoubleStepAcross(b, m, target)) continue;
        const bool covers = Covers(b, m, target);
        if (!covers && StaysOnUncoveredDiagonal(b, m, target)) continue;
        EXPECT_EQ(listed.count(Key(m)) == 1, covers)
            << what << " " << NodeText(b) << " target " << target << " " << m.ToText(b.m_aBoard[m.m_byFrom], false);
    }
}

TEST(ORACLE_SUITE(GuardMovesOracle), WhiteListIsTheMovesAfterWhichTheSquareIsCovered) {
    ForEachOracleNode([](TChessboard& b) {
        if (!b.IsWhiteToMove() || b.m_chWhiteChecker >= 0) return;
        const std::vector<TMove> legal = LegalMoves(b);
        for (int t = 0; t < 64; ++t) {
            if (b.IsSquareAttackedByWhiteScan(FileOf(uint8_t(t)), RankOf(uint8_t(t)))) continue;
            TMove out[512];
            const uint8_t n = Unchanged(b, [&] { return GenerateWhiteMovesToGuardSquare(b, FileOf(uint8_t(t)), RankOf(uint8_t(t)), out); });
            std::set<uint32_t> listed;
            for (int i = 0; i < n; ++i) listed.insert(Key(out[i]));
            std::vector<TMove> candidates;
            for (const TMove& m : legal)
                if (m.m_byFrom != t) candidates.push_back(m);
            CompareWithOracle(b, listed, candidates, t, "white");
        }
    });
}

TEST(ORACLE_SUITE(GuardMovesOracle), BlackPieceListIsItsMovesAfterWhichTheSquareIsCovered) {
    ForEachOracleNode([](TChessboard& b) {
        if (b.IsWhiteToMove() || b.m_chBlackChecker >= 0) return;
        const std::vector<TMove> legal = LegalMoves(b);
        for (int t = 0; t < 64; ++t) {
            if (b.IsSquareAttackedByBlack(FileOf(uint8_t(t)), RankOf(uint8_t(t)))) continue;
            for (int s = 0; s < 64; ++s) {
                if (!(b.m_aBoard[s] & COLOUR_BLACK) || s == t) continue;
                TMove out[256];
                const uint8_t n =
                    Unchanged(b, [&] { return GenerateBlackPieceMovesToGuardSquare(b, uint8_t(s), uint8_t(t), out); });
                std::set<uint32_t> listed;
                for (int i = 0; i < n; ++i) listed.insert(Key(out[i]));
                std::vector<TMove> candidates;
                for (const TMove& m : legal)
                    if (m.m_byFrom == s) candidates.push_back(m);
                CompareWithOracle(b, listed, candidates, t, "black");
            }
        }
    });
}

}  // namespace
