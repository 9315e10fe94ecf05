// Bearing and guard lists, and the self-blocked white piece test.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/predicates/guard_lists.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Order and repeats are lost in the set, so these tests check which entries a list holds, not
// where they stand or whether one was written twice. The bytes go in as they are, so a marked and
// an unmarked entry for one square count as different.
std::set<int> Entries(const uint8_t* list, int n) { return std::set<int>(list, list + n); }
// Plain squares run from 0 to 63, so adding 64 keeps a marked entry apart from an unmarked one: a6
// is 40 and its marked entry 104.
int M(const char* s) { return Sq(s) + 64; }  // a pin-marked entry

TEST(GuardLists, WhitePiecesInReach) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        std::set<int> expected;
    };
    // In the first row the rook on c6 is pinned by the bishop on d5 against a8, so it may take
    // none of the four men on its rank and file, and all carry the mark. In the second the rook on
    // c1 pins it along the file: taking on c1 stays on the pin line and is unmarked, while a6 and
    // g6 would leave it. A pinned knight has no jump along the line, so both its entries are
    // marked.
    const Case cases[] = {
        {"rook pinned on a diagonal: every line entry marked", "k7/2R5/N1r3P1/3B4/8/2P5/8/4K3 b", "c6",
         {M("a6"), M("g6"), M("c3"), M("c7")}},
        {"rook pinned on its file: the file entries unmarked", "2k5/8/N1r3P1/8/8/8/8/2R1K3 b", "c6",
         {M("a6"), M("g6"), Sq("c1")}},
        {"pinned knight: one mark for all", "k7/8/2n5/3BP3/1P6/8/8/4K3 b", "c6", {M("e5"), M("b4")}},
        {"empty square: the neighbours", "4k3/8/8/8/8/2PN4/2K5/8 w", "d2", {Sq("c3"), Sq("d3"), Sq("c2")}},
        {"white pawn: its capture squares", "4k3/8/8/2N1B3/3P4/8/8/4K3 w", "d4", {Sq("c5"), Sq("e5")}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        uint8_t out[40];
        // The count returned is the only sign of how much was written. The array is uninitialised,
        // so nothing past the first n bytes may be read.
        const uint8_t n = Unchanged(t.board, [&] { return ListWhitePiecesInReachOfSquare(t.board, Sq(c.square), out); });
        EXPECT_EQ(Entries(out, n), c.expected) << c.name;
    }
}

TEST(GuardLists, SoleGuardsOfTheBlackKingsSquares) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        uint8_t expected;
        std::set<int> guards;
    };
    // The king on h8 has g8, g7 and h7. The rook on g1 sees the first two, and the bishop on b1
    // sees h7 along its diagonal, which turns the answer from 0 to 1. In the third row the move
    // matters: on d5 the knight could be taken from e7, but the rook on e1 pins that taker against
    // e8 and so is listed.
    const Case cases[] = {
        {"h7 unguarded: 0, the rook still collected", "7k/8/8/8/8/8/8/4K1R1 w", "Ke1-e2", 0, {Sq("g1")}},
        {"every square guarded", "7k/8/8/8/8/8/8/1B2K1R1 w", "Ke1-e2", 1, {Sq("g1"), Sq("b1")}},
        {"the pinner of a black taker of the moved piece", "4k3/4n3/8/8/5N2/8/8/4RK2 w", "Nf4-d5", 0, {Sq("e1")}},
        // g8 (Rg1, Nf6) and h7 (Bb1, Nf6) each add the one attacker not yet
        // listed; the second pass finds no new one for them: 0.
        {"two attackers: the one not yet a guard joins", "7k/8/5N2/8/8/8/8/1B2K1R1 w", "Ke1-e2", 0,
         {Sq("g1"), Sq("f6"), Sq("b1")}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove m{};
        m.ParseFullDescription(c.move, true);
        TSmallSquareList guards{};
        // The move is only handed over, not played: the question is asked on the position before
        // it.
        EXPECT_EQ(Unchanged(t.board, [&] { return CollectSoleGuardsOfBlackKingSquares(t.board, guards, m); }), c.expected)
            << c.name;
        // The list is checked apart from the answer, because a 0 does not mean an empty list:
        // squares collected on the way stay in it.
        EXPECT_EQ(Entries(guards.m_aSquares, guards.m_byCount), c.guards) << c.name;
    }
}

TEST(GuardLists, SelfBlockedPieces) {
    // In the two a2 bishop rows the pawn on b3 shuts one diagonal and leaves b1 as the only step.
    // The black king on a1 attacks b1, so that step does not count as a way out. A white knight on
    // d2 covers b1, and the answer flips to false.
    const SquareCase cases[] = {
        {"rook boxed in by its men", "4k3/8/8/8/8/8/P7/RN2K3 w", "a1", true},
        {"the king is no blocker", "4k3/8/8/8/8/8/P7/RK6 w", "a1", false},
        {"bishop with free diagonals", "8/8/8/8/8/8/1B6/1k2K3 w", "b2", false},
        {"edge square the black king would take", "8/8/8/8/8/1P6/B7/k3K3 w", "a2", true},
        {"the same square covered by a knight", "8/8/8/8/8/1P6/B2N4/k3K3 w", "a2", false},
        {"knight boxed in", "4k3/8/8/8/8/1P6/2P5/N3K3 w", "a1", true},
        {"knight next to its king", "4k3/8/8/8/8/1P6/2K5/N7 w", "a1", false},
        {"a pawn answers true", "4k3/8/8/8/8/8/P7/4K3 w", "a2", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return IsWhitePieceSelfBlocked(b, Sq(c.square)); });
    TestBoard attacker("4k3/8/8/8/8/8/7P/4K1NR w");
    // The rook on h1 bears on h2 but is shut in by that pawn and the knight on g1. The square h3
    // is attacked by the knight, which has free jumps; the pawn on h2 does not attack straight
    // ahead.
    EXPECT_TRUE(HasSelfBlockedWhiteAttacker(attacker.board, F("h2"), R("h2")));
    EXPECT_FALSE(HasSelfBlockedWhiteAttacker(attacker.board, F("h3"), R("h3")));
}

// Walled in: the self-blocked test in which the white king also blocks.
TEST(GuardLists, WalledInPieces) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool selfBlocked, walledIn;
    };
    // Both tests run on every row, and they differ only in the two rows where the white king shuts
    // the last way out. The last two rows matter to callers: true does not prove that a movable
    // piece stands on the square.
    const Case cases[] = {
        {"rook boxed in by a pawn and a knight", "4k3/8/8/8/8/8/P7/RN2K3 w", "a1", true, true},
        {"the king beside the rook", "4k3/8/8/8/8/8/P7/RK6 w", "a1", false, true},
        {"knight with the king on one jump square", "4k3/8/8/8/8/1P6/2K5/N7 w", "a1", false, true},
        {"queen boxed in on lines and diagonal", "4k3/8/8/8/8/8/PP6/QN2K3 w", "a1", true, true},
        {"queen with its diagonal open", "4k3/8/8/8/8/8/P7/QN2K3 w", "a1", false, false},
        {"queen with its diagonal shut and a line open", "4k3/8/8/8/8/8/PP6/Q3K3 w", "a1", false, false},
        {"edge square two steps from the black king", "8/8/8/7K/8/1P6/B7/3k4 w", "a2", false, false},
        {"bishop with open diagonals beside the black king", "8/8/8/8/8/8/1B6/1k2K3 w", "b2", false, false},
        {"the white king's square answers true", "4k3/8/8/8/8/8/8/4K3 w", "e1", true, true},
        {"an empty square answers true", "4k3/8/8/8/8/8/8/4K3 w", "e4", true, true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePieceSelfBlocked(t.board, Sq(c.square)); }), c.selfBlocked)
            << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePieceWalledIn(t.board, Sq(c.square)); }), c.walledIn) << c.name;
    }
}

TEST(GuardLists, WhiteKnightReachAndNearestListedSquare) {
    const SquareCase knights[] = {
        {"a free knight a jump away", "4k3/8/8/8/8/2N5/8/K7 w", "b5", true},
        {"the same knight pinned on the diagonal", "4k3/8/8/4b3/8/2N5/8/K7 w", "b5", false},
        {"no white knight", "4k3/8/8/8/8/8/8/K7 w", "b5", false},
        {"an edge knight with its king on that edge, pinned by a rook", "7r/8/8/8/7N/8/8/k6K w", "g6", false},
        {"the same knight without the rook", "8/8/8/8/7N/8/8/k6K w", "g6", true},
        {"an edge knight with the king off that edge line", "7r/8/8/8/7N/8/8/k3K3 w", "g6", true},
    };
    ExpectTable(knights, [](TChessboard& b, const SquareCase& c) { return b.CanWhiteKnightReachSquare(F(c.square), R(c.square)); });

    struct NearestCase {
        std::vector<const char*> listed;
        const char* target;
        const char* expected;
    };
    // From d1 both c3 and e3 are one file and two ranks away, so the order of insertion decides.
    const NearestCase nearest[] = {
        {{"d4", "e5"}, "f6", "e5"},
        {{"c3", "e3"}, "d1", "c3"},  // equally near: the first stays
        {{"h8"}, "a1", "h8"},
    };
    for (const NearestCase& c : nearest) {
        TSquareList list{};
        list.Clear();
        for (const char* s : c.listed) list.AddUnique(Sq(s));
        EXPECT_EQ(FindListedSquareNearestTo(list, Sq(c.target)), Sq(c.expected)) << c.target;
    }
}

TEST(GuardLists, UnlistedWhitePawnGuard) {
    TestBoard t("4k3/8/8/8/8/2P1P3/8/4K3 w");
    TSmallSquareList none{}, left{};
    left.AddUnique(Sq("c3"));
    // Pawns on c3 and e3 both attack d4. With nothing listed c3 is found first, and once c3 is
    // listed the search must go on to e3. No pawn can attack d1, as it would have to stand below
    // the first rank.
    EXPECT_EQ(FindUnlistedWhitePawnGuard(t.board, F("d4"), R("d4"), none), Sq("c3"));
    EXPECT_EQ(FindUnlistedWhitePawnGuard(t.board, F("d4"), R("d4"), left), Sq("e3"));
    EXPECT_EQ(FindUnlistedWhitePawnGuard(t.board, F("d1"), R("d1"), none), NO_SQUARE);
}

}  // namespace
