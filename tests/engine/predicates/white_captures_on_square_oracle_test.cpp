// White's captures onto one square against a brute-force oracle of piece
// movement: pseudo-legal (pinned pieces, the king next to a defended man),
// en passant included, the tracked form the same list as the scanning one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/support/position_oracle.h"
#include "engine/support/test_boards.h"

namespace {

// Every move of a white man onto t by its movement alone (no pin, no check
// test), and the en-passant capture of a black pawn that just double-stepped
// onto t, as sorted texts.
std::string BruteWhiteCapturesOn(const TChessboard& b, int t) {
    const int tf = t & 7, tr = t >> 3;
    TMove found[64];
    unsigned n = 0;
    const auto add = [&](int from, int to, uint8_t promotion) {
        found[n++] = TMove{uint8_t(from), uint8_t(to), promotion, 0};
    };
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_WHITE) || s == t) continue;
        const int df = tf - (s & 7), dr = tr - (s >> 3), adf = std::abs(df), adr = std::abs(dr);
        bool clear = true;
        if (df == 0 || dr == 0 || adf == adr) {
            const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
            for (int f = (s & 7) + sf, r = (s >> 3) + sr; f != tf || r != tr; f += sf, r += sr)
                if (b.m_aBoard[r * 8 + f]) clear = false;
        }
        bool takes = false;
        switch (code & KIND_MASK) {
        case KIND_PAWN:
            if (dr == 1 && adf == 1) {
                if (tr == 7)
                    for (const uint8_t k : {KIND_QUEEN, KIND_KNIGHT, KIND_ROOK, KIND_BISHOP}) add(s, t, k);
                else
                    add(s, t, 0);
            }
            break;
        case KIND_KNIGHT: takes = adf * adr == 2; break;
        case KIND_BISHOP: takes = adf == adr && clear; break;
        case KIND_ROOK: takes = (df == 0 || dr == 0) && clear; break;
        case KIND_QUEEN: takes = (df == 0 || dr == 0 || adf == adr) && clear; break;
        case KIND_KING: takes = adf <= 1 && adr <= 1; break;
        default: break;
        }
        if (takes) add(s, t, 0);
    }
    const TMove& last = b.m_LastMove;
    if (tr == 4 && b.m_aBoard[t] == BLACK_PAWN && b.m_pParent && last.m_byTo == t && last.m_byFrom == t + 16)
        for (const int df : {-1, 1})
            if (tf + df >= 0 && tf + df <= 7 && b.m_aBoard[t + df] == WHITE_PAWN) add(t + df, t + 8, 0);
    return MovesAsText(found, n);
}

TEST(ORACLE_SUITE(WhiteCapturesOnSquareOracle), EveryBlackManOfEveryNode) {
    int positions = 0, enPassant = 0, tracked = 0, pinnedOrDefended = 0;
    const auto check = [&](TChessboard& b) {
        ++positions;
        for (int t = 0; t < 64; ++t) {
            if (!(b.m_aBoard[t] & COLOUR_BLACK) || b.m_aBoard[t] == BLACK_KING) continue;
            TMove moves[64];
            const uint8_t n = GenerateWhiteCapturesOnSquare(b, moves, uint8_t(t));
            const std::string expected = BruteWhiteCapturesOn(b, t);
            ASSERT_EQ(MovesAsText(moves, n), expected) << NodeText(b) << " on " << t;
            for (int i = 0; i < n; ++i) enPassant += moves[i].m_byTo != t;
            if (b.m_bPieceSquaresTracked) {
                ++tracked;
                const uint8_t m = GenerateWhiteCapturesOnSquareTracked(b, moves, uint8_t(t));
                ASSERT_EQ(MovesAsText(moves, m), expected) << "tracked: " << NodeText(b) << " on " << t;
            }
            // With White to move every legal capture of the man is listed;
            // pseudo-legal ones (a pinned piece, the king onto a defended
            // man) are listed too.
            if (!b.IsWhiteToMove()) continue;
            unsigned legal = 0;
            for (const TMove& m : LegalMoves(b)) {
                // En passant: a pawn beside t moves onto the empty square behind it.
                const bool onto = m.m_byTo == t || (b.m_aBoard[m.m_byFrom] == WHITE_PAWN && m.m_byTo == t + 8 &&
                                                    !b.m_aBoard[m.m_byTo] && (m.m_byFrom >> 3) == (t >> 3));
                if (!onto) continue;
                ++legal;
                TMove one[1] = {m};
                ASSERT_NE(expected.find(MovesAsText(one, 1)), std::string::npos) << NodeText(b) << " on " << t;
            }
            pinnedOrDefended += n > legal;
        }
    };
    ForEachOracleNode(check);
    for (const std::string& fen : RandomBatteryFens(kOracleRandomCount, 20261218u)) {
        TestBoard t(fen);
        ForEachTreeNode(t.board, 1, check);
    }
    // The walk meets every kind of case it is meant to check.
    EXPECT_GT(positions, 1000);
    EXPECT_GT(enPassant, 0);
    EXPECT_GT(tracked, 0);
    EXPECT_GT(pinnedOrDefended, 0);
}

}  // namespace
