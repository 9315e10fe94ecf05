// Whether the White man that has just moved can be taken at once: by a
// black man, or by the king when White does not guard the square. Under a
// discovered check only the king can take, and a guard through the king's
// own square counts, since the king may not stay on that line.
#include <gtest/gtest.h>

#include "engine/support/search_test_support.h"
#include "engine/forced_mate/shallow_mate.h"

namespace {

TEST(WhitePieceSafety, ByCheckStateGuardAndTakers) {
    struct Case {
        const char* name;
        const char* fen;  // Black to move, after White's move to `square`
        const char* square;
        bool safe;
    };
    const Case cases[] = {
        {"no check: the king takes an unguarded man", "4k3/3N4/8/8/8/8/8/K7 b", "d7", false},
        {"no check: the man beside the king is guarded", "4k3/3N4/8/8/8/8/8/K2R4 b", "d7", true},
        {"no check: a black rook takes it", "3r3k/8/8/3N4/8/8/8/K7 b", "d5", false},
        {"no check: nothing reaches it", "7k/8/8/3N4/8/8/8/K7 b", "d5", true},
        {"no check: the king two squares away cannot take", "4k3/8/3N4/8/8/8/8/K7 b", "d6", true},
        {"the checking man beside the king, unguarded", "7k/6Q1/8/8/8/8/8/7K b", "g7", false},
        {"the checking man beside the king, guarded", "7k/6Q1/8/8/8/8/8/B6K b", "g7", true},
        {"discovered check: the king takes an unguarded man", "4k3/3N4/8/8/8/8/8/K3R3 b", "d7", false},
        {"discovered check: the checker guards along the rank", "5NkR/8/8/8/8/8/8/K7 b", "f8", true},
        {"discovered check: a black rook cannot take", "1r5k/8/8/1N6/8/8/8/K6R b", "b5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 4);
        const uint8_t g = uint8_t((c.square[0] - 'a') + 8 * (c.square[1] - '1'));
        EXPECT_EQ(ffm::IsWhitePieceSafe(pos.Board(), g), c.safe);
    }
}

}  // namespace
