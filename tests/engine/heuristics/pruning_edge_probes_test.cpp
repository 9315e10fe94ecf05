// The probes of the black-king confinement rows and the position services
// under them, on small positions that show each answer.
#include <gtest/gtest.h>

#include <string>

#include "engine/run/search_context.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/support/search_test_support.h"

namespace {

// Asks each probe for its answer on small boards built from a FEN, most of them in tables whose
// about text names the failing case. The probes take a board with White to move, except the
// pawn-push one, which is given the board reached after Black's move. Squares are indexed as file
// + 8 * rank from zero, so "d5" becomes 3 + 8 * 4 = 35. Sq reads just two characters, which lets
// it pick either half of a move text such as "b1b8".
uint8_t Sq(const char* s) { return uint8_t((s[0] - 'a') + 8 * (s[1] - '1')); }

struct FenCase {
    const char* about;
    const char* fen;
    bool expected;
};

TEST(PruningEdgeProbes, CheckingPromotion) {
    const FenCase kCases[] = {
        {"the new queen checks along the eighth rank", "4k3/P7/8/8/8/8/8/K7 w", true},
        {"a promotion that neither checks nor threatens mate", "8/P7/8/8/7k/8/8/K7 w", false},
        {"Black holds the promotion square", "4k3/P7/8/8/4b3/8/8/K7 w", false},
        {"the capture of a rook checks", "1r5k/P7/8/8/8/8/8/K7 w", true},
        {"no pawn on the seventh rank", "4k3/8/P7/8/8/8/8/K7 w", false},
    };
    for (const FenCase& c : kCases) {
        TestPosition pos(c.fen, 5);
        EXPECT_EQ(HasCheckingWhitePromotion(pos.Board()), c.expected) << c.about;
    }
}

// No attacker at all counts as success, and two attackers fail even if White can take one of them:
// with rooks on a4 and g8, Rxa4 still leaves a8 attacked from g8.
TEST(PruningEdgeProbes, LoneAttackerOfABackRankSquare) {
    struct Case {
        const char* about;
        const char* fen;
        const char* square;  // on the eighth rank
        bool removable;
    };
    const Case kCases[] = {
        {"nothing attacks it", "7k/8/8/8/8/8/8/K7 w", "a8", true},
        {"one rook White can take", "7k/8/8/8/r7/8/8/R6K w", "a8", true},
        {"one rook nobody takes", "7k/8/8/8/r7/8/8/7K w", "a8", false},
        {"two attackers", "6rk/8/8/8/r7/8/8/R6K w", "a8", false},
    };
    for (const Case& c : kCases) {
        TestPosition pos(c.fen, 5);
        // The probe takes a file, not a square: a8 is 56, and 56 & 7 = 0 is the a-file.
        EXPECT_EQ(CanWhiteRemoveLoneAttackerOfBackRankSquare(pos.Board(), uint8_t(Sq(c.square) & 7)), c.removable)
            << c.about;
    }
}

// Lengths are counted in king moves, diagonal steps included, over the squares marked true; 255
// stands for no route.
TEST(PruningEdgeProbes, KingRouteLength) {
    bool allowed[64];
    for (bool& a : allowed) a = true;
    EXPECT_EQ(GetKingRouteLength(Sq("a1"), Sq("a1"), allowed), 0);
    EXPECT_EQ(GetKingRouteLength(Sq("a1"), Sq("h8"), allowed), 7);
    // A wall on the d-file with one gap on d8.
    for (int r = 0; r < 7; ++r) allowed[SquareOf(3, unsigned(r))] = false;
    // The detour takes six moves from c1 to c7, one to d8, one to e7 and six down to e1, 14
    // together.
    EXPECT_EQ(GetKingRouteLength(Sq("c1"), Sq("e1"), allowed), 14);
    // This shuts the last gap, so the d-file cuts the board in two.
    allowed[Sq("d8")] = false;
    EXPECT_EQ(GetKingRouteLength(Sq("c1"), Sq("e1"), allowed), 255);
    EXPECT_EQ(GetKingRouteLength(Sq("c1"), Sq("d1"), allowed), 255);  // the target itself is barred
}

TEST(PruningEdgeProbes, OccupyOrCaptureOnSquare) {
    TestPosition pos("k7/8/8/3p4/8/8/8/K2R4 w", 5);
    TChessboard& b = pos.Board();
    EXPECT_TRUE(CanWhiteOccupyOrCaptureOnSquare(b, Sq("d4")));   // the rook goes there
    EXPECT_TRUE(CanWhiteOccupyOrCaptureOnSquare(b, Sq("d5")));   // and takes the pawn
    EXPECT_FALSE(CanWhiteOccupyOrCaptureOnSquare(b, Sq("e5")));  // nothing reaches it
    EXPECT_FALSE(CanWhiteOccupyOrCaptureOnSquare(b, Sq("d1")));  // a white man stands there
}

// The check has to be White's only one: with rooks on b1 and e1, Rb8+ and Re8+ each leave just
// Kh7, yet nothing is found. A check that mates is accepted as well, so a found check may have no
// reply at all.
TEST(PruningEdgeProbes, CheckWithSingleReply) {
    const struct {
        const char* about;
        const char* fen;
        const char* check;  // "" none
    } kCases[] = {
        {"the only check, one flight left", "7k/6p1/8/8/8/8/8/1R4K1 w", "b1b8"},
        {"the only check mates", "6k1/5ppp/8/8/8/8/8/1R5K w", "b1b8"},
        {"two checks", "7k/6p1/8/8/8/8/8/1R2R1K1 w", ""},
        {"no check", "7k/8/8/8/8/8/8/K7 w", ""},
    };
    for (const auto& c : kCases) {
        TestPosition pos(c.fen, 5);
        TMove check{};
        const bool found = FindCheckWithSingleReply(pos.Board(), &check);
        EXPECT_EQ(found, *c.check != 0) << c.about;
        if (found) {
            // Packs both squares into one number so that a single comparison covers the move.
            // Squares stay below 64, so no two moves share a value: b1b8 is 1 * 64 + 57 = 121.
            EXPECT_EQ(check.m_byFrom * 64 + check.m_byTo, Sq(c.check) * 64 + Sq(c.check + 2)) << c.about;
        }
    }
    // The mate after the single reply: Rb8+ Kh7 leaves the king two flights.
    TestPosition open("7k/6p1/8/8/8/8/8/1R4K1 w", 5);
    EXPECT_FALSE(IsMateAfterCheckWithSingleReply(open.Board()));
    // A mate by the check itself leaves no reply: not this probe's mate.
    TestPosition mate("6k1/5ppp/8/8/8/8/8/1R5K w", 5);
    EXPECT_FALSE(IsMateAfterCheckWithSingleReply(mate.Board()));
}

TEST(PruningEdgeProbes, LoneQueenWinsBlackFigure) {
    const FenCase kCases[] = {
        {"Qd4+ forks king and bishop", "7k/8/8/8/b7/8/8/3Q3K w", true},
        {"the bishop is guarded by a pawn", "7k/8/8/1p6/b7/8/8/3Q3K w", false},
        {"the queen takes the bishop with check", "7k/8/8/8/3b4/8/8/3Q3K w", true},
        {"a king near its bishop keeps it", "8/8/8/8/b7/1k6/8/3Q3K w", false},
    };
    for (const FenCase& c : kCases) {
        TestPosition pos(c.fen, 5);
        // Each board holds exactly one black bishop, so the first match is the figure in question.
        const uint8_t figure = FirstSquareWith(pos.Board(), [](uint8_t code) { return code == BLACK_BISHOP; });
        EXPECT_EQ(CanLoneWhiteQueenWinBlackFigure(pos.Board(), figure), c.expected) << c.about;
    }
}

// The probe receives only the board after the move, so it has to learn the move from there. The
// king cases turn on a race: from d3 the pawn needs two moves to d1 and White moves first, so a
// king on a1 arrives with its third move, while one on h1 needs four. In the pinned case the e7
// pawn shields h4 from the bishop on d8 and cannot retake on d6; without the bishop it can, and
// the push is not excused.
TEST(PruningEdgeProbes, ExceptionalBlackPawnPush) {
    const struct {
        const char* about;
        const char* fen;  // Black to move
        // From square, to square and, for a promotion, the letter of the new piece.
        const char* push;
        bool excused;
    } kCases[] = {
        {"a pawn that runs into a white pawn's attack high up", "4k3/8/8/8/8/8/1p6/K7 b", "b2b1q", false},
        {"a push onto a square a white pawn takes", "7k/3p4/8/4P3/8/8/8/K7 b", "d7d6", true},
        {"a king move is no push", "7k/3p4/8/8/8/8/8/K7 b", "h8g7", false},
        {"a push the white king blocks", "7k/8/8/8/3p4/8/8/3K4 b", "d4d3", true},
        {"a push the white king catches", "7k/8/8/8/3p4/8/8/K7 b", "d4d3", true},
        {"a push nothing of White's reaches", "7k/8/8/8/3p4/8/8/7K b", "d4d3", false},
        // The black pawns that guard the square a white pawn attacks.
        {"an unpinned left guard: the neighbours decide", "7k/2pp4/8/4P3/8/8/8/K7 b", "d7d6", false},
        {"a pinned right guard", "3B4/3pp3/8/4P3/7k/8/8/K7 b", "d7d6", true},
        {"the same right guard unpinned", "8/3pp3/8/4P3/7k/8/8/K7 b", "d7d6", false},
        // Further down the file, the white king too far to come back.
        {"a black pawn further down the file", "k6K/3p4/8/8/8/3p4/8/8 b", "d7d6", true},
        {"nothing down the file", "k6K/3p4/8/8/8/8/8/8 b", "d7d6", false},
        {"a white man down the file that no black pawn guards", "k6K/3p4/8/8/3N4/8/8/8 b", "d7d6", true},
        {"the same white man guarded by a black pawn", "k6K/3p4/8/4p3/3N4/8/8/8 b", "d7d6", false},
    };
    for (const auto& c : kCases) {
        // Six half-moves are counted from Black's move, which leaves five once the push is played.
        TestPosition pos(c.fen, 6);
        TChessboard* after = PlayLine(pos.Board(), {c.push});
        // Stops the test before the null pointer would be dereferenced below.
        ASSERT_NE(after, nullptr) << c.about;
        EXPECT_EQ(IsExceptionalBlackPawnPush(*after), c.excused) << c.about;
    }
}

TEST(PruningEdgeProbes, NoRepetitionWithoutALine) {
    // Nothing has been played: no check can bring back an earlier position.
    TestPosition fresh("7k/8/5K2/8/8/8/8/R7 w", 9);
    TMove check{};
    // White does have checks here, Ra8+ and Rh1+, so the answer comes from the lack of earlier
    // positions and not from a lack of checks.
    EXPECT_FALSE(FindCheckForcingRepetition(fresh.Board(), &check));
}

}  // namespace
