// The edge cases of the capturer-list family, as a table, and the pick of the
// cheapest entry.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/predicates/promotion_races.h"
#include "engine/support/test_boards.h"

namespace {

// Checks which men can capture on or reach a square, in which order they are listed and which
// marks they carry. One parameterized test takes a row at a time: its position becomes a board,
// RunMember turns the member's name into a call, and the answer comes back as a vector of ints to
// compare. Squares count from a1 = 0 to h8 = 63; an entry adds 64 for a pinned man and 128 for one
// standing behind another on the ray. Separate tests cover the tracked knight order, captures with
// pieces lifted and the pick of the least valuable entry.
struct ListCase {
    const char* name;
    const char* fen;
    const char* target;
    const char* member;
    std::vector<int> expected;
};

// Maps the name in a table row to one call, so that routines with different result types fit one
// table. List and find routines fill out and return a count; the yes/no tests return early with a
// single 1 or 0. An unknown name records a failure and falls through with n = 0, so a mistyped row
// fails even when it expects an empty list.
std::vector<int> RunMember(TChessboard& b, const std::string& member, uint8_t t) {
    // The routines get only the pointer, not the size, so this buffer has to hold the longest list
    // they can write.
    uint8_t out[40] = {};
    const uint8_t f = FileOf(t), r = RankOf(t);
    uint8_t n = 0;
    if (member == "BlackXRay") n = b.ListBlackPiecesCapturingOnSquareWithXRay(f, r, out);
    else if (member == "BlackPlain") n = b.ListBlackNonKingPiecesCapturingOnSquare(f, r, out);
    else if (member == "BlackMarked") n = b.ListBlackPiecesCapturingOnSquareMarkPinned(f, r, out);
    else if (member == "BlackFirst") n = b.FindBlackNonKingPieceCapturingOnSquare(f, r, out);
    else if (member == "BlackFirstAlt") n = b.FindBlackNonKingPieceCapturingOnSquareAlt(f, r, out);
    else if (member == "WhitePlain") n = b.ListWhitePiecesCapturingOnSquare(f, r, out);
    else if (member == "WhiteXRay") n = b.ListWhitePiecesCapturingOnSquareWithXRay(f, r, out);
    else if (member == "WhiteWithKing") n = b.ListWhitePiecesCapturingOnSquareWithKing(f, r, out);
    else if (member == "WhiteMarked") n = b.ListWhitePiecesCapturingOnSquareMarkPinned(f, r, out);
    else if (member == "BlackWithKing") n = b.ListBlackPiecesCapturingOnSquare(f, r, out);
    else if (member == "WhiteFirst") n = b.FindWhiteNonKingPieceCapturingOnSquare(f, r, out);
    else if (member == "WhiteAttacking") n = b.FindWhitePieceAttackingSquare(f, r, out);
    else if (member == "BlackReach") n = b.ListBlackPiecesReachingSquare(f, r, out);
    else if (member == "BlackReachFirst") n = b.FindBlackPieceReachingSquare(f, r, out);
    else if (member == "BlackAttackersXRay") n = b.ListBlackAttackersOfSquareWithXRay(f, r, out);
    else if (member == "BlackRookReach") return {b.CanBlackRookReachSquare(f, r) ? 1 : 0};
    else if (member == "BlackQueenReach") return {b.CanBlackQueenReachSquare(f, r) ? 1 : 0};
    else if (member == "BlackBishopReach") return {b.CanBlackBishopReachSquare(f, r) ? 1 : 0};
    else if (member == "BlackKnightReach") return {b.CanBlackKnightReachSquare(f, r) ? 1 : 0};
    else ADD_FAILURE() << "unknown member " << member;
    // Copies just the first n entries, marks included: a pinned pawn on c5 stays 34 + 64 = 98. An
    // empty vector stands for "nobody".
    return std::vector<int>(out, out + n);
}

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ListCase. Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; each row builds its own board in the test body, so rows cannot influence one
// another.
class CaptureListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(CaptureListCases, Answer) {
    const ListCase& c = GetParam();
    TestBoard t(c.fen);
    // Vector equality compares position by position, so a routine that finds the right men in
    // another scan order fails here.
    EXPECT_EQ(RunMember(t.board, c.member, Sq(c.target)), c.expected) << c.name;
}

// Reading the first row: d4 is 27, the pawn on c5 is 2 + 8 * 4 = 34, and the bishop on b6 is 1 + 8
// * 5 = 41. The bishop bears on d4 only through the pawn, hence 41 + 128 after the plain 34. For
// the reach tests the last column is {1} or {0}, not a square. Several positions come back with
// another member on purpose, to show where two routines differ: the pinned rook on e5 is 36 + 64
// for BlackReach but missing from BlackAttackersXRay.
const ListCase kListCases[] = {
    {"pawn then bishop behind it as x-ray", "8/8/1b6/2p5/8/8/8/K6k w", "d4", "BlackXRay", {34, 41 + 128}},
    {"plain list has no x-ray", "8/8/1b6/2p5/8/8/8/K6k w", "d4", "BlackPlain", {34}},
    {"pawn pinned on the c-file left out", "2k5/8/8/2p5/8/8/8/K1R5 w", "d4", "BlackPlain", {}},
    {"pawn pinned on the c-file marked", "2k5/8/8/2p5/8/8/8/K1R5 w", "d4", "BlackMarked", {34 + 64}},
    {"capture of the pinner along the pin line is free", "7k/8/8/4p3/3B4/8/8/K7 w", "d4", "BlackPlain", {36}},
    // Knights on b3 (17) and f5 (37) reach d4; b3, first in jump order, is
    // pinned by Ra3 against the king on h3.
    {"pinned first knight passed over", "8/8/8/5n2/8/Rn5k/8/K7 w", "d4", "BlackFirst", {37}},
    {"pinned first knight marked", "8/8/8/5n2/8/Rn5k/8/K7 w", "d4", "BlackFirstAlt", {17 + 64}},
    {"doubled rooks: x-ray behind the first", "4r3/4r3/8/8/8/8/8/K6k w", "e4", "BlackXRay", {52, 60 + 128}},
    {"doubled rooks: first member only the front one", "4r3/4r3/8/8/8/8/8/K6k w", "e4", "BlackFirst", {52}},
    {"white king first, even when the square is defended", "7k/8/8/8/3r4/8/3K4/8 w", "d3", "WhiteAttacking", {11}},
    // Black diagonal order +9, +7, -7, -9; White +9, -7, +7, -9.
    {"black diagonal order", "7k/8/2b3b1/8/8/8/2b3b1/K7 w", "e4", "BlackPlain", {46, 42, 14, 10}},
    {"white diagonal order", "3k4/8/2B3B1/8/4n3/8/2B3B1/K7 w", "e4", "WhitePlain", {46, 14, 42, 10}},
    {"black reach: king first even when covered", "8/8/8/8/8/3k4/7R/K7 w", "d2", "BlackReachFirst", {19}},
    {"pinned rook off the pin line: reach marks it", "4k3/8/8/4r3/8/8/8/K3R3 w", "a5", "BlackReach", {36 + 64}},
    {"pinned rook off the pin line: x-ray list leaves it out", "4k3/8/8/4r3/8/8/8/K3R3 w", "a5", "BlackAttackersXRay", {}},
    {"pinned rook off the pin line: rook test false", "4k3/8/8/4r3/8/8/8/K3R3 w", "a5", "BlackRookReach", {0}},
    {"pinned rook along the pin line: plain", "4k3/8/8/4r3/8/8/8/K3R3 w", "e2", "BlackReach", {36}},
    {"pawn on the edge needs no pin test", "8/8/p3k3/8/8/8/8/K3R3 w", "b5", "BlackReach", {40}},
    {"queen only: the bishop test ignores it", "7k/8/8/8/8/8/8/K2q4 w", "f3", "BlackBishopReach", {0}},
    {"queen only: the queen test finds it", "7k/8/8/8/8/8/8/K2q4 w", "f3", "BlackQueenReach", {1}},
    {"queen only: the rook test ignores it", "7k/8/8/8/8/8/8/K2q4 w", "d5", "BlackRookReach", {0}},
    {"queen only: the general list finds it on the diagonal", "7k/8/8/8/8/8/8/K2q4 w", "f3", "BlackReach", {3}},
    {"pinned knight skipped, the next one answers", "8/8/8/5n2/8/Rn5k/8/K7 w", "d4", "BlackKnightReach", {1}},
    {"only a pinned knight", "8/8/8/8/8/Rn5k/8/K7 w", "d4", "BlackKnightReach", {0}},
    {"knight reach without black knights", "8/8/8/5N2/8/7k/8/K7 w", "d4", "BlackKnightReach", {0}},
    {"pinned rook closes its ray for a rook behind it", "4k3/8/8/4rr2/8/8/8/K3R3 w", "a5", "BlackRookReach", {0}},
    {"bishop reach through a pin along its own diagonal", "7k/8/5b2/8/8/2B5/8/K7 w", "d4", "BlackBishopReach", {1}},
    {"bishop reach: pinned off its diagonal", "7k/8/5b2/8/8/2B5/8/K7 w", "e7", "BlackBishopReach", {0}},
    {"x-ray list: pawn and the bishop behind it", "8/8/1b6/2p5/8/8/8/K6k w", "d4", "BlackAttackersXRay", {34, 41 + 128}},
    {"x-ray list: pinned pawn left out, bishop behind still marked", "2k5/8/1b6/2p5/8/8/8/K1R5 w", "d4",
     "BlackAttackersXRay", {41 + 128}},
    {"x-ray list: a pinned front rook still marks the one behind", "5k2/8/8/5rr1/8/8/8/K4R2 w", "d5",
     "BlackAttackersXRay", {38 + 128}},
    {"x-ray list: no king entry", "8/8/8/8/3k4/8/8/K7 w", "d3", "BlackAttackersXRay", {}},
    {"reach list: king first and never marked", "8/8/8/3k4/3r4/8/8/K2R4 w", "c4", "BlackReach", {35, 27 + 64}},
    {"white x-ray: queen behind the bishop on the diagonal", "4k3/8/8/8/8/3B4/2Q5/K7 w", "e4", "WhiteXRay", {19, 10 + 128}},
    {"white marked list: no x-ray entry", "4k3/8/8/8/8/3B4/2QK4/8 w", "e4", "WhiteMarked", {19}},
    {"bishop pinned on the target's diagonal is listed", "4k3/8/5b2/8/8/2B5/8/K7 w", "d4", "WhiteWithKing", {18}},
    {"bishop pinned: not for another diagonal", "4k3/8/5b2/8/8/2B5/8/K7 w", "b4", "WhiteWithKing", {}},
    {"queen behind a rook: only the first of the ray", "4k3/8/8/8/8/8/4R3/4Q2K w", "e5", "WhiteWithKing", {12}},
    {"the black king for its own square", "8/8/8/3k4/8/8/8/K7 w", "d5", "BlackWithKing", {35}},
    // King, pawn, knight, bishop, rook (down), queen (right).
    {"scan order: king, pawns, knights, diagonals, lines", "k7/6B1/8/1N6/3n3Q/2K1P3/8/3R4 w", "d4",
     "WhiteWithKing", {18, 20, 33, 54, 3, 31}},
    {"line order: down, up, left, right", "k7/4r3/8/8/1r4r1/8/4r3/K7 w", "e4", "BlackPlain", {12, 52, 25, 30}},
    {"x-ray behind a pawn on its diagonal", "k7/8/8/8/3n4/4P3/8/6BK w", "d4", "WhiteXRay", {20, 6 + 128}},
    {"x-ray behind a pinned pawn the list leaves out", "k7/8/8/6b1/3n4/4P3/8/2K3B1 w", "d4", "WhiteXRay", {6 + 128}},
    // Bd3 is pinned on the d-file; the queen behind it still counts as x-ray.
    {"x-ray behind a pinned first bishop", "3r3k/8/8/8/8/3B4/2Q5/3K4 w", "e4", "WhiteXRay", {10 + 128}},
    {"marked list: the pinned bishop marked, nothing behind it", "3r3k/8/8/8/8/3B4/2Q5/3K4 w", "e4", "WhiteMarked",
     {19 + 64}},
};
// ValuesIn makes one test per row, numbered by its place in the table, so inserting a row shifts
// the numbers of those below it.
INSTANTIATE_TEST_SUITE_P(Table, CaptureListCases, ::testing::ValuesIn(kListCases));

// With the tracked squares valid the knights come in the tracked order,
// whatever the jump order from the target says.
TEST(CaptureLists, TrackedKnightsInTheirOrder) {
    // White knights stand on b3 (17) and f5 (37), and both can take the black knight on d4, file 3
    // and rank 3 counted from zero.
    TestBoard t("7k/8/8/5N2/3n4/1N6/8/K7 w");
    // Without tracking the first list below would still be 17, 37, by jump order, and would say
    // nothing about the tracked squares. Hence the precondition.
    ASSERT_TRUE(t.board.m_bPieceSquaresTracked);
    uint8_t out[16];
    uint8_t n = t.board.ListWhitePiecesCapturingOnSquare(3, 3, out);
    EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{17, 37}));
    // Only the two slots change places; the board stays the same. An answer of 37, 17 can
    // therefore come only from the tracked array.
    std::swap(t.board.m_aWhiteKnightSquares[0], t.board.m_aWhiteKnightSquares[1]);
    n = t.board.ListWhitePiecesCapturingOnSquare(3, 3, out);
    EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{37, 17}));
    // The slots are still swapped here, so getting 17 first again shows that the array is ignored
    // once the flag is off.
    t.board.m_bPieceSquaresTracked = false;
    n = t.board.ListWhitePiecesCapturingOnSquare(3, 3, out);
    EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{17, 37})) << "jump order";
}

// The lifting tests answer for the board with the pieces gone and with the
// check filter off, and leave every byte of the record as it was.
TEST(CaptureLists, WhiteCaptureWithPiecesLifted) {
    struct Case {
        const char* name;
        const char* fen;
        const char* target;
        const char* a;  // the first-rank test lifts only this one
        const char* b;  // nullptr: the first-rank test
        bool expected;
    };
    // In the first row the rook on d1 looks up the d-file at the knight on d5, with men on d3 and
    // d4 between; lifting both opens the file, lifting only d3 does not. In the rows for c1 a
    // lifted pawn on c2 can help either side: it lets the white rook on c7 down to c1, or the
    // black rook on c8, which then covers c1 against the king on d2.
    const Case cases[] = {
        {"both blockers of the rook lifted", "k7/8/8/3n4/3p4/3P4/8/K2R4 w", "d5", "d3", "d4", true},
        {"one blocker left", "k7/p7/8/3n4/3p4/3P4/8/K2R4 w", "d5", "d3", "a7", false},
        {"a check from elsewhere does not stop the test", "k6b/p7/1p2n3/8/8/8/8/K3R3 w", "e6", "a7", "b6", true},
        {"the promoting pawn lifted opens the file to the rook", "k7/2R4p/8/8/8/8/2p5/K7 w", "c1", "c2", nullptr, true},
        {"another square lifted keeps the file shut", "k7/2R4p/8/8/8/8/2p5/K7 w", "c1", "h7", nullptr, false},
        {"the king may not take once the pawn no longer shields c1", "k1r5/8/8/8/8/8/2pK4/8 w", "c1", "c2", nullptr,
         false},
        {"the king takes while the file stays shut", "k1r5/7p/8/8/8/8/2pK4/8 w", "c1", "h7", nullptr, true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const uint8_t x = Sq(c.target);
        // Taken before the call, as the routine gets the live board and has to put the lifted men
        // back itself.
        const TChessboard before = t.board;
        // A null b selects the first-rank routine. That one takes only the file, so rows without b
        // must name a target on the first rank.
        const bool answer = c.b ? CanWhiteCaptureOnSquareWithTwoPiecesLifted(t.board, FileOf(x), RankOf(x), Sq(c.a), Sq(c.b))
                                : CanWhiteCaptureOnFirstRankWithSquareLifted(t.board, FileOf(x), Sq(c.a));
        EXPECT_EQ(answer, c.expected) << c.name;
        // Compares the whole record and not just the 64 squares, so counts, flags and the order of
        // tracked squares must come back too.
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
    }
}

// The entries use the same encoding as the capture lists: a square plus 64 or 128 as marks.
struct PickCase {
    std::vector<uint8_t> entries;
    uint8_t expected;
};

TEST(PickLeastValuablePieceSquare, SkipsMarkedEntriesAndKeepsTheEarliestOfEqualValue) {
    // Rook a1, pawn b2, knight c3, bishop d4.
    TestBoard t("7k/8/8/8/3b4/2n5/1p6/r6K w");
    // In the first row the pawn on b2 (9) would be cheapest, but its mark rules it out. Knight c3
    // (18) and bishop d4 (27) count as equal and both beat the rook on a1 (0), so the earlier one,
    // 18, wins; the second row reverses them and gets 27. With no unmarked entry the answer is
    // NO_SQUARE. The last row shows that a cheaper man wins even when listed later.
    const PickCase cases[] = {
        {{0, uint8_t(9 + 64), 18, 27}, 18},
        {{27, 18}, 27},
        {{}, NO_SQUARE},
        {{uint8_t(9 + 64), uint8_t(18 + 128)}, NO_SQUARE},
        {{0, 9}, 9},
    };
    // For the empty row data() may be null, so the routine must not read an entry when the count
    // is 0.
    for (const PickCase& c : cases)
        EXPECT_EQ(t.board.PickLeastValuablePieceSquare(uint8_t(c.entries.size()), c.entries.data()), c.expected);
}

}  // namespace
