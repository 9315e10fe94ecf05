// King-zone tests of the heuristic choice: the lone attacker Black can take,
// the wedged-in black king and the quiet mate threat.
#include <gtest/gtest.h>

#include "engine/predicates/king_zone_threats.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// The answer comes back in the list: one square, or none. In the first row g8 and h7 beside the
// king on h8 are attacked by the knight f6 alone, and the pawn g7 can take it, so f6 is expected.
// In the last row the rook g7 is covered from g1, so the king cannot take it, but the bishop f8
// can.
TEST(KingZoneThreats, CapturableLoneAttacker) {
    const struct {
        const char* why;
        const char* fen;
        const char* expected;  // null: none
    } cases[] = {
        {"the knight alone attacks g8 and h7, the g7 pawn takes it", "7k/6p1/5N2/8/8/8/8/K7 w", "f6"},
        {"every neighbour attacked twice: nothing, though Black could take", "5N1k/4N1p1/5N2/8/8/8/8/K7 w", nullptr},
        {"a lone attacker nobody can take", "7k/8/5N2/8/8/8/8/K7 w", nullptr},
        {"next to the king and uncovered: the king takes", "7k/6R1/8/8/8/8/8/K7 b", "g7"},
        {"next to the king, covered, one black taker besides the king", "5b1k/6R1/8/8/8/8/8/K5R1 b", "g7"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 9);
        TSmallSquareList list{};
        // A function that only appended would leave this a1 in the list and fail the rows that
        // expect an empty one.
        list.AddUnique(Sq("a1"));  // cleared first
        Unchanged(t.board, [&] { return FindCapturableLoneAttackerNearBlackKing(t.board, list).m_byCount; });
        if (c.expected) {
            // ASSERT ends the whole test on a wrong count, so slot 0 is read only once it is known
            // to be filled.
            ASSERT_EQ(list.m_byCount, 1) << c.why;
            EXPECT_EQ(list.m_aSquares[0], Sq(c.expected)) << c.why;
        } else {
            EXPECT_EQ(list.m_byCount, 0) << c.why;
        }
    }
}

// Several rows differ by one man to isolate a condition. Adding a black pawn on d7 breaks the
// wedge around d5; adding a rook on h8 frees the king from the bishop b8, until a check from a1
// makes that capture useless.
TEST(KingZoneThreats, WedgedInAndQuietThreat) {
    // Selects the predicate a row runs, so that one table serves both.
    enum class Ask { Wedged, QuietThreat };
    const struct {
        const char* why;
        const char* fen;
        Ask ask;
        bool expected;
    } cases[] = {
        {"pawn wedge with the white king below", "8/8/2p1p3/2PkP3/3P4/3K4/8/8 w", Ask::Wedged, true},
        {"a black pawn above the king breaks the wedge", "8/3p4/2p1p3/2PkP3/3P4/3K4/8/8 w", Ask::Wedged, false},
        {"a guarded bishop beside the king on the edge", "kB6/2K5/8/8/8/8/8/8 w", Ask::Wedged, true},
        {"the same bishop a black rook can take", "kB5r/2K5/8/8/8/8/8/8 w", Ask::Wedged, false},
        {"wedge with the king on the b-file", "8/8/p1p5/PkP5/1P6/1K6/8/8 w", Ask::Wedged, true},
        {"a guarded bishop away from the white king", "kB6/8/2K5/8/8/8/8/1R6 w", Ask::Wedged, false},
        {"in check the rook's capture does not count", "kB5r/2K5/8/8/8/8/8/R7 b", Ask::Wedged, true},
        {"of two matching bishops the later decides", "8/B7/kB6/p1K5/8/8/8/8 w", Ask::Wedged, false},
        {"a quiet rook move threatens the back-rank mate", "7k/4N1pp/8/8/8/8/8/R5K1 w", Ask::QuietThreat, true},
        {"only a check mates: checks are ignored", "6k1/5ppp/8/8/8/8/8/R5K1 w", Ask::QuietThreat, false},
        {"a threat that leaves the king a flight", "7k/6pp/8/8/8/8/8/R5K1 w", Ask::QuietThreat, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 9);
        const bool got = Unchanged(t.board, [&] {
            return c.ask == Ask::Wedged ? IsBlackKingWedgedIn(t.board) : HasWhiteQuietMateThreat(t.board);
        });
        EXPECT_EQ(got, c.expected) << c.why;
    }
}

}  // namespace
