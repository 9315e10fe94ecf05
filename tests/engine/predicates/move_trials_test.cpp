// Move trials and line tests: the in-place trial puts every byte back, and
// the line walks treat the lifted square as empty.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/move_trials.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(MoveTrials, SquareAttackedAfterMove) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        const char* square;
        bool expected;
    };
    // After 0-0 the rook on f1 stands between a1 and g1. The en passant capture empties both d5
    // and e5, so Ra5 sees g5; after e5-e6 the d5 pawn still blocks. Nd4-f5 clears d4 on the
    // bishop's way from g7 to c3.
    const Case cases[] = {
        {"castling puts the rook on f1, which shields g1 from the a1 rook", "4k3/8/8/8/8/8/8/r3K2R w K", "0-0", "g1",
         false},
        {"a plain king step leaves the rank open", "4k3/8/8/8/8/8/8/r3K2R w K", "Ke1-e2", "g1", true},
        {"en passant removes the taken pawn and opens the rank", "4k3/8/8/r2pP2K/8/8/8/8 w - d6", "e5:d6", "g5", true},
        {"a plain pawn step leaves the rank shut", "4k3/8/8/r2pP2K/8/8/8/8 w - d6", "e5-e6", "g5", false},
        {"the black king's own reach does not count", "8/8/8/8/8/3k4/8/K7 w", "Ka1-b1", "d2", false},
        {"the promoted queen on b8 shuts the rank", "7r/1P6/8/8/8/8/8/K5k1 w", "b7-b8Q", "a8", false},
        {"a black bishop sees through the square the mover left", "4k3/6b1/8/8/3N4/8/8/7K w", "Nd4-f5", "c3", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 9);
        // A text such as 0-0 does not say whose move it is, so the colour comes from the side to
        // move in the position.
        const bool white = std::string(c.fen).find(" w") != std::string::npos;
        const TMove m = ParsedMove(c.move, white);
        // The trial plays the move on this very board, so the wrapper matters here: a square or
        // field not put back would spoil the caller's position.
        EXPECT_EQ(Unchanged(t.board, [&] { return IsSquareAttackedByBlackAfterMove(t.board, F(c.square), R(c.square), m); },
                            c.name),
                  c.expected)
            << c.name;
    }
}

TEST(MoveTrials, PathClearWithSquareLifted) {
    struct Case {
        const char* name;
        const char* lifted;
        const char* from;
        const char* to;
        bool expected;
    };
    // Blockers on b2, d4 and c6.
    const char* fen = "4k3/8/2p5/8/3P4/8/1P6/K7 w";
    // The square h8 is empty and off every path here, so lifting it stands for lifting nothing.
    // From a1 to c3 only b2 is in the way; from a1 to e5 both b2 and d4 are, and lifting c6 helps
    // neither. The end squares are not tested, which is why the pawn on d4 does not stop the walk
    // from a4.
    const Case cases[] = {
        {"a knight's jump is connected over anything", "h8", "b1", "c3", true},
        {"the lifted blocker opens the diagonal", "b2", "a1", "c3", true},
        {"a blocker on the path shuts it", "h8", "a1", "c3", false},
        {"lifting a square off the path changes nothing", "c6", "a1", "e5", false},
        {"a rank walk reaches the target, the target itself occupied", "h8", "a4", "d4", true},
        {"squares on no common line", "d4", "a1", "b4", false},
        {"equal squares are connected", "h8", "e4", "e4", true},
        {"lifting the last blocker of a file", "c6", "c3", "c8", true},
    };
    for (const Case& c : cases) {
        TestBoard t(fen, 9);
        EXPECT_EQ(Unchanged(t.board,
                            [&] {
                                return IsPathClearWithSquareLifted(t.board, F(c.lifted), R(c.lifted), F(c.from),
                                                                           R(c.from), F(c.to), R(c.to));
                            },
                            c.name),
                  c.expected)
            << c.name;
    }
}

TEST(MoveTrials, PromotionsAttackingSquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        const char* target;
        const char* expected;
    };
    // From c8 a knight reaches d6, and no slider does. After c7-d8 the way to a5 runs over c7,
    // which the pawn has just left, so it counts as empty.
    const Case cases[] = {
        {"own file, squares between empty: queen then rook", "4k3/2P5/8/8/8/8/8/K7 w", "c7", "c8", "c3", "c7-c8Q c7-c8R"},
        {"a knight's jump away: the knight only", "4k3/2P5/8/8/8/8/8/K7 w", "c7", "c8", "d6", "c7-c8N"},
        {"a diagonal: queen then bishop", "4k3/2P5/8/8/8/8/8/K7 w", "c7", "c8", "f5", "c7-c8Q c7-c8B"},
        {"a diagonal through the pawn's own square after a capture", "3rk3/2P5/8/8/8/8/8/K7 w", "c7", "d8", "a5",
         "c7-d8Q c7-d8B"},
        {"a blocked file", "4k3/2P5/8/2n5/8/8/8/K7 w", "c7", "c8", "c3", ""},
        {"no line and no jump", "4k3/2P5/8/8/8/8/8/K7 w", "c7", "c8", "h4", ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 9);
        // Two slots are enough: a target on a line gets the queen and one other slider, and a
        // knight's target gets the knight alone.
        TMove out[2]{};
        const uint8_t n = Unchanged(t.board, [&] {
            return MakeMovesAttackingSquare(t.board, F(c.from), R(c.from), F(c.to), R(c.to), F(c.target), R(c.target),
                                                     out);
        });
        // The text is compared in order, so the queen must be written first; no moves at all give
        // an empty text.
        EXPECT_EQ(MoveOrder(out, n), c.expected) << c.name;
    }
}

}  // namespace
