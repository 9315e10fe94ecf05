// Moves and captures onto one square, both colours, against the legal moves
// of the rules core over the perft trees and random positions.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/predicates/moves_to_square.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"

namespace {

using MoveSet = std::multiset<uint32_t>;

uint32_t Key(const TMove& m) { return uint32_t(m.m_byFrom) | uint32_t(m.m_byTo) << 8 | uint32_t(m.PromotionKind()) << 16; }

MoveSet KeysOf(const TMove* moves, unsigned n) {
    MoveSet keys;
    for (unsigned i = 0; i < n; ++i) keys.insert(Key(moves[i]));
    return keys;
}

bool IsCastling(const TChessboard& b, const TMove& m) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_KING && std::abs((m.m_byFrom & 7) - (m.m_byTo & 7)) == 2;
}
bool IsEnPassant(const TChessboard& b, const TMove& m) {
    return (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && (m.m_byFrom & 7) != (m.m_byTo & 7) &&
           !b.m_aBoard[m.m_byTo];
}

// The move made on the squares alone (en passant taking its pawn): is the
// mover's king attacked afterwards? What the plain black list may add.
bool LeavesOwnKingAttacked(const TChessboard& b, const TMove& m, bool white) {
    TChessboard c = b;
    if (IsEnPassant(b, m)) c.m_aBoard[(m.m_byFrom & 0x38) | (m.m_byTo & 7)] = 0;
    c.m_aBoard[m.m_byTo] = c.m_aBoard[m.m_byFrom];
    c.m_aBoard[m.m_byFrom] = 0;
    const uint8_t king = white ? WHITE_KING : BLACK_KING;
    for (int s = 0; s < 64; ++s)
        if (c.m_aBoard[s] == king) return BruteIsAttacked(c, !white, s);
    return true;
}

std::string Describe(const TChessboard& b, int t, const MoveSet& got, const MoveSet& want) {
    return NodeText(b) + " target " + std::to_string(t) + ": " + std::to_string(got.size()) + " listed, " +
           std::to_string(want.size()) + " expected";
}

TEST(ORACLE_SUITE(MovesToSquareOracle), WhiteMovesAreTheLegalMovesEndingThere) {
    size_t compared = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (!b.IsWhiteToMove()) return;
        const std::vector<TMove> legal = LegalMoves(b);
        for (int t = 0; t < 64; ++t) {
            if ((b.m_aBoard[t] & COLOUR_WHITE) || b.m_aBoard[t] == BLACK_KING) continue;
            MoveSet want;
            for (const TMove& m : legal)
                if (m.m_byTo == t && !IsCastling(b, m)) want.insert(Key(m));
            TMove out[64];
            uint8_t n = 0;
            AssertUnchangedBy(b, "white moves to a square", [&] { n = GenerateWhiteMovesToSquare(b, uint8_t(t), out); });
            const MoveSet got = KeysOf(out, n);
            ASSERT_EQ(got, want) << Describe(b, t, got, want);
            compared += want.size();
        }
    });
    EXPECT_GT(compared, 1000u) << "the walk reached few moves";
}

// The black list skips pins and the king's safety: it holds every legal
// move onto the square, and anything more is a move that would leave the
// black king attacked.
TEST(ORACLE_SUITE(MovesToSquareOracle), BlackMovesAreTheLegalOnesAndSelfChecksOnly) {
    ForEachOracleNode([](TChessboard& b) {
        if (b.IsWhiteToMove()) return;
        const std::vector<TMove> legal = LegalMoves(b);
        for (int t = 0; t < 64; ++t) {
            if (b.m_aBoard[t] & COLOUR_BLACK) continue;
            MoveSet want;
            for (const TMove& m : legal)
                if (m.m_byTo == t && !IsCastling(b, m)) want.insert(Key(m));
            TMove out[64];
            uint8_t n = 0;
            AssertUnchangedBy(b, "black moves to a square", [&] { n = GenerateBlackMovesToSquare(b, uint8_t(t), out); });
            const MoveSet got = KeysOf(out, n);
            for (const uint32_t k : want) ASSERT_EQ(got.count(k), 1u) << "legal move missing " << Describe(b, t, got, want);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(got.count(Key(out[i])), 1u) << "listed twice " << Describe(b, t, got, want);
                if (!want.count(Key(out[i]))) {
                    ASSERT_TRUE(LeavesOwnKingAttacked(b, out[i], false)) << "not a move " << Describe(b, t, got, want);
                }
            }
        }
    });
}

// Captures onto the square by men other than the king, pin-legal, in check
// only of the checker, a promotion written once (as a knight); en passant
// is not among them.
TEST(ORACLE_SUITE(MovesToSquareOracle), CaptureListsAreTheLegalCapturesOfTheMen) {
    size_t compared = 0;
    ForEachOracleNode([&](TChessboard& b) {
        const bool white = b.IsWhiteToMove();
        const uint8_t enemy = white ? COLOUR_BLACK : COLOUR_WHITE;
        const std::vector<TMove> legal = LegalMoves(b);
        for (int t = 0; t < 64; ++t) {
            if (!(b.m_aBoard[t] & enemy) || (b.m_aBoard[t] & KIND_MASK) == KIND_KING) continue;
            MoveSet want;
            for (const TMove& m : legal) {
                if (m.m_byTo != t || (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_KING) continue;
                if (m.PromotionKind() && m.PromotionKind() != KIND_KNIGHT) continue;
                want.insert(Key(m));
            }
            TMove out[64];
            uint8_t n = 0;
            AssertUnchangedBy(b, "captures of a square", [&] {
                n = white ? ListWhiteCapturesOfSquare(b, uint8_t(t), out) : ListBlackCapturesOfSquare(b, uint8_t(t), out);
            });
            const MoveSet got = KeysOf(out, n);
            ASSERT_EQ(got, want) << (white ? "white " : "black ") << Describe(b, t, got, want);
            compared += want.size();
        }
    });
    EXPECT_GT(compared, 100u) << "the walk reached few captures";
}

}  // namespace
