// The surrounded black king after a double check: which men can give it,
// the flight counts after the check and after each king step.
#include <gtest/gtest.h>

#include "engine/predicates/surrounded_black_king.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(SurroundedBlackKing, AfterDoubleCheck) {
    const NamedCase cases[] = {
        // Nh6-f7 with the rook h1 behind: only g8 is left, and Kh7 is refused.
        {"knight unmasks the rook: one flight left", "7k/8/5K1N/8/8/8/8/7R w", true},
        {"a double check after which the king has three flights", "8/8/8/4k3/8/4N3/8/K3R3 w", false},
        // The bishop d4 unmasks the queen d7 with check; three flights
        // are already too many.
        {"exactly three flights after the double check", "8/3Q4/8/5q2/1P1B4/8/2Nk4/5RK1 w", false},
        {"no double check at all, however cramped the king", "7k/8/6K1/8/8/8/8/7R w", false},
        // The bishop leaves the rank with check: Kh7 is made and keeps two flights.
        {"a bishop of the king's colour on the rank", "R2B3k/8/8/8/8/8/8/K7 w", true},
        {"a bishop of the other colour on the rank masks nothing", "R3B2k/8/8/8/8/8/8/K7 w", false},
        {"White in double check: nothing is tried", "4k3/8/8/8/8/3n4/8/r3K2R w", false},
        // A seventh-rank pawn masks on any line: g8=Q with the bishop
        // behind; Kh7 is refused and does not spoil it.
        {"a seventh-rank pawn unmasks the bishop by promoting", "7k/5KP1/8/8/8/8/8/B7 w", true},
        {"the same pawn a rank lower masks nothing", "7k/5K2/6P1/8/8/8/8/B7 w", false},
        // Ng4 leaves f4 and f5; Kf4 (f4 was free before the check) has
        // more room there. Nc4 leaves three flights at once.
        {"a king step to a square with three flights spoils the check", "8/8/8/2K1k3/8/4N3/8/4R3 w", false},
        // The same with f4's room taken: Kf5 would spoil it, but f5 was
        // attacked before Ng4 and is not tried.
        {"a step to a square White held before the check is not tried", "8/8/8/2K1k3/7P/4N3/7P/4R2B w", true},
        // The same as the spoiled case with a white knight on f4: Kxf4
        // would have room, but a step onto a man is not tried.
        {"a king step that takes a white man is not tried", "8/8/8/2K1k3/5N2/4N3/8/4R3 w", true},
        // e6xd7 checks with the pawn and uncovers the rook e1; the bishop b5
        // guards d7, so only d8 and f8 are left, each with one flight.
        {"a pawn two ranks below the king masks by its capture beside the king", "4k3/3n4/4PK2/1B6/8/8/8/4R3 w",
         true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return IsBlackKingSurroundedAfterDoubleCheck(b); });
}

}  // namespace
