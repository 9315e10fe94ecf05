// White's check generator against the legal checks found by playing every
// legal move, on the perft trees, random positions and random batteries
// aimed at the black king; and its edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "board/fen_setup.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

namespace {

// The oracle half walks many positions and compares two sets of moves: those the generator lists
// and the move maker accepts, and the legal moves that leave Black in check. A shared counter
// records how many checks were met, so a walk that found hardly any cannot pass. The table half
// fixes the exact list and its order for chosen positions, and two last tests cover castling that
// must be absent. The generator may list moves that a pin forbids, so the oracle half plays each
// one before judging it.
constexpr int8_t kUntouched = 77;
// Declared here because the comparison below adds to it before its definition is reached; both
// declarations name one variable private to this file.
extern int g_checksSeen;

// Serves as the set key for a move: two moves that print alike count as the same one.
std::string Text(const TMove& m) { return MovesAsText(&m, 1); }

// The move is legal here and Black stands in check after it.
bool IsLegalCheck(TChessboard& b, const TMove& move) {
    TChessboard* child = PrepareChild(b);
    // The move maker gets a copy, so nothing it does to its argument reaches the caller's move.
    TMove m = move;
    // A checker of zero or more means Black is in check. The order matters: the field is read only
    // once there is a child and the move was accepted.
    return child && MakeWhiteMoveForGui(*child, m) != MOVE_REFUSED && child->m_chBlackChecker >= 0;
}

// Fails in both directions: a listed move that gives no check is caught in the loop, a missed
// check when the sets are compared. It returns void because the ASSERT macros leave the function
// by a plain return.
void ExpectChecksMatchLegalChecks(TChessboard& b) {
    if (!b.IsWhiteToMove()) return;
    SCOPED_TRACE(NodeText(b));
    TMove list[WHITE_CHECKS_ROOM];
    // Marks the score of every slot, so a generator that writes scores is noticed in the loop
    // below.
    for (TMove& m : list) m.m_chScore = kUntouched;
    const TChessboard before = b;
    const uint8_t n = GenerateWhiteChecks(b, list);
    ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0);
    std::set<std::string> listed, legal;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(list[i].m_chScore, kUntouched);
        // Equal origins are allowed, since one piece may give several checks; only a step back to
        // a lower square fails.
        if (i) {
            ASSERT_LE(list[i - 1].m_byFrom, list[i].m_byFrom) << "pieces in square order";
        }
        // Insertion reports false for a move already present. It comes before the legality test,
        // so a doubled move fails even if a pin makes it illegal.
        ASSERT_TRUE(listed.insert(Text(list[i])).second) << "doubled " << Text(list[i]);
        TChessboard* child = PrepareChild(b);
        TMove m = list[i];
        if (MakeWhiteMoveForGui(*child, m) == MOVE_REFUSED) {
            continue;  // pseudo-legal: pins are the caller's
        }
        ASSERT_GE(child->m_chBlackChecker, 0) << "no check: " << Text(list[i]);
        legal.insert(Text(list[i]));
    }
    // Built from the full legal move list without the generator, so an omission there cannot hide
    // here.
    std::set<std::string> oracle;
    for (const TMove& m : LegalMoves(b))
        if (IsLegalCheck(b, m)) oracle.insert(Text(m));
    ASSERT_EQ(legal, oracle);
    // Reached only when every assertion above held, so the total counts checks from nodes that
    // agreed.
    g_checksSeen += int(oracle.size());
}

int g_checksSeen = 0;

TEST(WhiteChecksOracle, PerftTreesAndRandomPositions) {
    // Both oracle tests share the counter; without the reset one test's checks would help the
    // other over its threshold.
    g_checksSeen = 0;
    ForEachOracleNode([](TChessboard& b) { ExpectChecksMatchLegalChecks(b); });
    EXPECT_GT(g_checksSeen, 100) << "the walk met too few checks to mean much";
}

TEST(WhiteChecksOracle, RandomBatteriesOnTheBlackKing) {
    g_checksSeen = 0;
    for (const std::string& fen : RandomBatteryFens(kOracleRandomCount * 4, 5101u)) {
        TestBoard t(fen);
        ForEachTreeNode(t.board, 2, [](TChessboard& b) { ExpectChecksMatchLegalChecks(b); });
        // An ASSERT in the helper leaves only the helper, so the loop has to ask for itself
        // whether to stop; otherwise one fault would be reported for position after position.
        if (HasFailure()) return;
    }
    EXPECT_GT(g_checksSeen, 1000);
}

// Lists in generation order, or "" for none.
struct ChecksCase {
    const char* name;
    const char* fen;
    const char* expected;
};

std::string ChecksOf(TChessboard& b) {
    TMove list[WHITE_CHECKS_ROOM];
    const uint8_t n = GenerateWhiteChecks(b, list);
    return MoveOrder(list, n);
}

TEST(WhiteChecks, EdgeCases) {
    // With the black king on f8, e1-g1 brings the rook to f1 and checks down the open file. Adding
    // a knight on h3 removes two moves at once: it attacks g1, which forbids castling, and blocks
    // h1-h8, so only h1-f1 is left. In the en passant row on the fifth rank, e5-d6 clears both d5
    // and e5 between the h5 rook and the king on a5.
    const ChecksCase cases[] = {
        // Discovered checks: the knight's every jump, its two direct
        // checks first; the rook behind it has none of its own.
        {"knight in front of a rook", "4k3/8/8/8/4N3/8/8/K3R3 w",
         "e4-d6 e4-f6 e4-d2 e4-c3 e4-c5 e4-f2 e4-g3 e4-g5"},
        {"pawn in front of a bishop: the push leaves the diagonal", "7k/8/8/4P3/8/8/1B6/K7 w", "e5-e6"},
        {"king in front of a rook on the first rank: steps off it and castling",
         "8/8/8/8/8/8/8/2k1K2R w", "e1-e2 e1-d2 e1-f2 e1-g1"},
        // Castling whose rook checks along a file.
        {"short castling with the king on f8", "5k2/8/8/8/8/8/8/4K2R w", "e1-g1 h1-h8 h1-f1"},
        {"short castling, g1 attacked", "5k2/8/8/8/8/7n/8/4K2R w", "h1-f1"},
        {"long castling with the king on d8", "3k4/8/8/8/8/8/8/R3K3 w", "a1-a8 a1-d1 e1-c1"},
        // Pawns.
        {"promotions on the king's rank: queen and rook", "k7/6P1/8/8/8/8/8/7K w", "g7-g8Q g7-g8R"},
        {"promotions on a diagonal: queen and bishop", "8/6P1/8/3k4/8/8/8/K7 w", "g7-g8Q g7-g8B"},
        {"promotion on the king's file over the pawn's own square", "8/8/8/8/8/6k1/6P1/K7 w", ""},
        {"knight promotion", "8/6P1/5k2/8/8/8/8/K7 w", "g7-g8N"},
        {"push checking a king on the next file", "8/4k3/8/3P4/8/8/8/K7 w", "d5-d6"},
        {"captures under the king on its file", "8/3k4/2n1n3/3P4/8/8/8/K7 w", "d5-c6 d5-e6"},
        {"double step", "8/8/8/3k4/8/8/4P3/K7 w", "e2-e4"},
        {"en passant opening the rank to a rook", "8/8/8/k2pP2R/8/8/8/4K3 w - d6", "e5-d6"},
        {"en passant landing under the king", "8/4k3/8/3pP3/8/8/8/K7 w - d6", "e5-d6"},
        {"en passant away from a king two files off: no check", "8/6k1/8/3pP3/8/8/8/K7 w - d6", ""},
        // Line pieces.
        {"bishop capturing the one black man between", "7k/8/8/4p3/8/8/1B6/K7 w", "b2-e5"},
        {"bishop on the other colour", "7k/8/8/8/8/8/B7/K7 w", ""},
        {"bishop onto the crossings of the diagonals", "8/8/8/3k4/8/8/8/K4B2 w", "f1-c4 f1-g2"},
        {"rook onto the two corners", "8/8/8/3k4/8/8/8/K6R w", "h1-h5 h1-d1"},
        {"queen: every square that sees the king", "8/8/8/8/8/3k4/8/K1Q5 w",
         "c1-b1 c1-a3 c1-c2 c1-c3 c1-c4 c1-d1 c1-f1 c1-d2 c1-e3"},
        {"knight: squares a jump from both", "8/8/8/8/3k4/8/8/K1N5 w", "c1-e2 c1-b3"},
        {"no check at all", "k7/8/8/8/8/8/8/K7 w", ""},
    };
    for (const ChecksCase& c : cases) {
        TestBoard t(c.fen);
        // EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(ChecksOf(t.board), c.expected) << c.name;
    }
}

TEST(WhiteChecks, CastlingNotAfterTheRookLeftAndCameBack) {
    TestBoard t("5k2/8/8/8/8/p7/8/4K2R w");
    // King and rook end on their home squares with the way between them free, and the rook on f1
    // would check the king on f7. Only the moves played rule castling out.
    TChessboard* p = PlayLine(t.board, {"Rh1-h2", "a3-a2", "Rh2-h1", "Kf8-f7"});
    ASSERT_NE(p, nullptr);
    // Looks for the castling move alone, as the rook may have other checks in this position.
    EXPECT_EQ(ChecksOf(*p).find("e1-g1"), std::string::npos);
}

TEST(WhiteChecks, InCheckNoCastling) {
    // The d3 knight checks e1 but attacks neither f1 nor g1, so the check itself is the only bar
    // to castling.
    TestBoard t("5k2/8/8/8/8/3n4/8/4K2R w");
    EXPECT_EQ(ChecksOf(t.board).find("e1-g1"), std::string::npos);
}

}  // namespace
