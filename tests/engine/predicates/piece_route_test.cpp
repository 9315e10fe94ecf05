// The piece route search and the king path, with the run state of a
// scripted problem driven by a manual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "engine/mate/mate_threats.h"
#include "engine/predicates/piece_route.h"
#include "engine/predicates/route_step_map.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/scripted_problem_link.h"

namespace {

// A square map: "all" opens every square, otherwise the listed squares open
// (1); "x:255" marks a square to be entered only after its pawns fall, and
// "-x" closes a square.
struct TSquareMap {
    // Squares the spec doesn't name stay 0, that is closed.
    uint8_t m[64] = {};
    // Words are applied from left to right and a later one overrides an earlier one, so "all -c3"
    // closes c3 while "-c3 all" would open it again.
    explicit TSquareMap(const std::string& spec) {
        std::istringstream in(spec);
        for (std::string w; in >> w;) {
            if (w == "all") std::memset(m, 1, sizeof m);
            else if (w[0] == '-') m[Sq(w.c_str() + 1)] = 0;
            else if (w.size() > 2 && w[2] == ':') m[Sq(w.c_str())] = uint8_t(std::stoi(w.substr(3)));
            else m[Sq(w.c_str())] = 1;
        }
    }
};

// Takes the low three bits of a square as its file and the rest as its rank: 18 gives file 2 and
// rank 2, so "c3". It reads n entries, so n must be a real length and not a "no route" value.
std::string Route(const uint8_t* path, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += char('a' + (path[i] & 7));
        s += char('1' + (path[i] >> 3));
    }
    return s;
}

// Step-map entries: "a4:a5" lets a4 be left only to a5; "a4:" is a dead end.
void AddSteps(TRouteStepMap& steps, const std::string& spec) {
    std::istringstream in(spec);
    for (std::string w; in >> w;) {
        TSmallSquareList list;
        // The list is declared without an initialiser, so it has to be emptied before anything is
        // added.
        list.Clear();
        // Targets start at offset 3 and are three characters apart, one of them a separator.
        // "a4:a5" adds a5 and stops at offset 6; "a4:" adds nothing, yet its empty list is still
        // stored below, which is not the same as having no entry.
        for (size_t at = 3; at + 1 < w.size(); at += 3) list.AddUnique(Sq(w.c_str() + at));
        steps.m_mapSteps[int8_t(Sq(w.c_str()))] = list;
    }
}

TEST(PieceRoute, EdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool quickerMate;
        const char* map;
        const char* steps;
        const char* from;
        const char* to;
        // Counts squares, with the start and the target included, so a1 b2 c3 is 3; -1 means no
        // route.
        int expected;
        const char* route;  // checked when the search finds one
    };
    const char* empty = "k7/8/8/8/8/8/8/7K w";
    // In the pawn cases the black pawn on c4 guards b3. The short way a1 b2 b3 is refused while
    // the pawn stands, but a route that first steps on c4 captures it and may then enter b3, which
    // makes five squares. With c4 left out of the map there is no route at all.
    const Case cases[] = {
        {"start on the target", empty, 9, false, "", "", "c3", "c3", 1, "c3"},
        {"a closed target is never entered", empty, 7, false, "all -c3", "", "a1", "c3", -1, nullptr},
        {"the target's direction is tried first", empty, 99, false, "all", "", "a1", "c3", 3, "a1 b2 c3"},
        {"five half-moves left: White's three steps reach four squares", empty, 5, false, "all", "", "a1", "a4", 4,
         "a1 b2 a3 a4"},
        {"five half-moves left: five squares are too many", empty, 5, false, "all", "", "a1", "a5", -1, nullptr},
        {"inside a quicker-mate search the bound is off", empty, 5, true, "all", "", "a1", "a5", 5, "a1 b2 a3 b4 a5"},
        {"a detour the step map forces past its own squares is kept", empty, 99, false,
         "a1 a2 a3 a4 a5 a6 a7 a8 b8 b7 b6 b5 b4",
         "a1:a2 a2:a3 a3:a4 a4:a5 a5:a6 a6:a7 a7:a8 a8:b8 b8:b7 b7:b6 b6:b5", "a1", "b4", 13,
         "a1 a2 a3 a4 a5 a6 a7 a8 b8 b7 b6 b5 b4"},
        {"an entry with an empty list is a dead end", empty, 99, false, "a1 a2 a3 a4 a5", "a3:", "a1", "a5", -1,
         nullptr},
        {"a pawn-guarded square after the route took the pawn", "k7/8/8/8/2p5/8/8/7K w", 99, false,
         "a1 b2 c3 c4 b3:255", "", "a1", "b3", 5, "a1 b2 c3 c4 b3"},
        {"the same square while the pawn stands untaken", "k7/8/8/8/2p5/8/8/7K w", 99, false, "a1 b2 c3 b3:255", "",
         "a1", "b3", -1, nullptr},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        // A count above zero is what lifts the half-move bound: with five half-moves left, a1 to
        // a5 fails at 0 and is found at 1.
        t.board.m_pSearchContext->m_byQuickerMateNesting = c.quickerMate ? 1 : 0;
        const TSquareMap map(c.map);
        TRouteStepMap steps;
        AddSteps(steps, c.steps);
        uint8_t path[64] = {};
        const int8_t length = Unchanged(t.board, [&] {
            // The 0 starts the path at its first entry and the -1 says that no best length is
            // known yet. Cases without step entries pass a null map, which leaves every square
            // free to go on to any neighbour.
            return FindPieceRoute(t.board, F(c.from), R(c.from), F(c.to), R(c.to), map.m, path, 0,
                                          steps.m_mapSteps.empty() ? nullptr : &steps, -1);
        });
        EXPECT_EQ(length, c.expected) << c.name;
        // The path is compared only after a find; a failed search returns -1 and leaves no route
        // to print.
        if (c.route && length > 0) {
            EXPECT_EQ(Route(path, length), c.route) << c.name;
        }
    }
    // A known best length that nothing below beats comes back unchanged.
    TestBoard t(empty, 99);
    const TSquareMap open("all");
    uint8_t path[64];
    // Two king steps are the least from a1 to c3, so three squares cannot be beaten. Only the
    // length is checked here, and the path is never read.
    EXPECT_EQ(FindPieceRoute(t.board, F("a1"), R("a1"), F("c3"), R("c3"), open.m, path, 0, nullptr, 3), 3);
}

TEST(KingPath, EdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* map;
        const char* from;
        const char* to;
        // No route is 255 here, not -1 as in the piece search, because the result is unsigned.
        int expected;
        const char* route;
    };
    // The knight cases turn on which second square leaves the knight on c5 without a check in one
    // move. It checks a king on d2 from b3 or e4 and a king on f2 from d3 or e4, but has no such
    // square against e2. So e2 is chosen, although the plain search finds f2.
    const Case cases[] = {
        {"start next to the target: two squares, no first-step look", "k7/8/8/8/8/8/8/4K3 w", "all", "e1", "e2", 2,
         "e1 e2"},
        {"no route", "k7/8/8/8/8/8/8/4K3 w", "e1", "e1", "e3", 255, nullptr},
        {"the first step moves to a square after which Black has no check", "7k/8/8/2n5/8/8/8/4K3 w",
         "e1 d2 e2 f2 e3", "e1", "e3", 3, "e1 e2 e3"},
        {"one possible second square: the route as found", "7k/8/8/2n5/8/8/8/4K3 w", "e1 f2 e3", "e1", "e3", 3,
         "e1 f2 e3"},
        // The king is put on an empty start for the look (and taken back).
        {"an empty start: the first step as from the king's square", "7k/8/8/2n5/8/8/8/7K w",
         "e1 d2 e2 f2 e3", "e1", "e3", 3, "e1 e2 e3"},
        {"Black to move passes before the king's step is tried", "7k/8/8/2n5/8/8/8/4K3 b", "e1 d2 e2 f2 e3",
         "e1", "e3", 3, "e1 e2 e3"},
        {"Black to move and in check: no pass, the route as found", "7k/8/8/2n5/8/8/8/4K2R b",
         "e1 d2 e2 f2 e3", "e1", "e3", 3, "e1 f2 e3"},
        {"a neighbour marked 255 is no first step of the look", "7k/8/8/8/8/8/8/4K3 w", "e1 d2:255 e2 f2 e3",
         "e1", "e3", 3, "e1 e2 e3"},
        {"a black piece on the start: the length, the position untouched", "7k/8/8/8/8/8/8/3nK3 w",
         "d1 d2 e2 c2 d3", "d1", "d3", 3, nullptr},
        {"a pawn-guarded neighbour of the start is never the first step", "7k/8/8/8/8/8/2p5/4K3 w", "a1 b1:255 c1",
         "a1", "c1", 255, nullptr},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 99);
        const TSquareMap map(c.map);
        uint8_t path[64] = {};
        const uint8_t length = Unchanged(t.board, [&] {
            return FindKingPathTowards(t.board, F(c.from), R(c.from), F(c.to), R(c.to), map.m, path, 0, -1, nullptr);
        });
        EXPECT_EQ(length, c.expected) << c.name;
        // A test for a length above zero would let 255 through, and Route would then read far
        // beyond the 64 entries of the path.
        if (c.route && length != NO_SQUARE) {
            EXPECT_EQ(Route(path, length), c.route) << c.name;
        }
    }
}

TEST(KingPath, TheStartsStepEntryLimitsItsNeighbours) {
    // e1 may only go on to d1: the king walks round to the next square.
    TestBoard t("7k/8/8/8/8/8/8/4K3 w", 99);
    const TSquareMap map("all");
    // Without this entry the answer would be the two squares e1 e2. d1 has no entry of its own, so
    // the king may go on from there to e2.
    TRouteStepMap steps;
    TSmallSquareList only{};
    only.Clear();
    only.AddUnique(Sq("d1"));
    steps.m_mapSteps[int8_t(Sq("e1"))] = only;
    uint8_t path[64] = {};
    const uint8_t length = Unchanged(t.board, [&] {
        return FindKingPathTowards(t.board, F("e1"), R("e1"), F("e2"), R("e2"), map.m, path, 0, -1, &steps);
    });
    // This must be an ASSERT: the next line reads as many path entries as the length says.
    ASSERT_EQ(length, 3);
    EXPECT_EQ(Route(path, length), "e1 d1 e2");
}

// A position of a problem whose run state the script drives.
struct TScriptedSearch {
    TestBoard t{"k7/8/8/8/8/8/8/7K w", 99};
    TSquareMap map{"all -h8 -g8 -g7 -h7"};  // the target h8 walled off: the search runs through every route
    // Only the address is used, to give the board a problem pointer that is not null. No
    // TChessProblem lies behind it, so code run by these tests must not read its members. The
    // board keeps this address, so a copy of the object would still point into the first one.
    int problemTag = 0;
    // Script times are absolute and count from this 1000. The tests expect each look at the run
    // state to advance the clock by one, so a request at 1000 + n is met at poll n.
    platform::ManualClock clock{1000};
    TScriptedSearch() {
        t.board.m_pProblem = reinterpret_cast<TChessProblem*>(&problemTag);
        AttachScriptedRun(t.board);
    }
    // The script holds a pointer to this object's clock. The destructor body runs before the
    // members are destroyed, so the pointer is dropped while the clock still exists.
    ~TScriptedSearch() { SetRunStateScript(TRunStateScript{}, nullptr); }
    int8_t Run(const char* to = "h8") {
        uint8_t path[64];
        return FindPieceRoute(t.board, F("a1"), R("a1"), F(to), R(to), map.m, path, 0, nullptr, -1);
    }
};

TEST(PieceRouteRunState, AStopEndsALongSearchAtTheNextLevel) {
    TScriptedSearch s;
    TRunStateScript script;
    script.m_nRequestAt = 1000 + 5000;
    SetRunStateScript(script, &s.clock);
    // The walled-off target gives -1 even without a stop, so this check proves little alone; the
    // poll counts below show that the stop was obeyed.
    EXPECT_EQ(s.Run(), -1);
    EXPECT_EQ(FirstRequestPoll(), 5000);
    // Each level entered afterwards gives up at once: at most the eight
    // neighbours of every level of the route unwinding look again.
    EXPECT_LT(RunStatePolls() - FirstRequestPoll(), 8 * 64) << "the search went on after the stop";
}

TEST(PieceRouteRunState, APauseWaitsAndTheStopDuringItIsServed) {
    TScriptedSearch s;
    TRunStateScript script;
    // The looks at 1100, 1101 and 1102 find the pause and the one at 1103 finds the stop, which
    // gives the three paused polls and the first request at poll 103.
    script.m_nPauseAt = 1000 + 100;
    script.m_nRequestAt = 1000 + 103;
    SetRunStateScript(script, &s.clock);
    EXPECT_EQ(s.Run(), -1);
    EXPECT_EQ(PausedRunStatePolls(), 3) << "each look during the pause is one nap";
    EXPECT_EQ(FirstRequestPoll(), 103) << "the search went on during the pause";
}

TEST(PieceRouteRunState, RequestsForOtherThreadsAndSkipsBelowTheLevel) {
    TScriptedSearch s;
    // The target d4 can be reached in four squares, a1 b2 c3 d4, so in these runs -1 can only come
    // from the request.
    s.map = TSquareMap("all");
    TRunStateScript other;
    other.m_nRequestAt = 1000;
    other.m_shThread = 7;  // not this worker (0)
    SetRunStateScript(other, &s.clock);
    EXPECT_EQ(s.Run("d4"), 4) << "a stop for another worker stopped this one";

    TRunStateScript skip;
    skip.m_nRequestAt = 1000;
    skip.m_byRequest = RUNSTATE_SKIP;
    skip.m_shReorderLevel = 100;  // above this position's 99 half-moves
    SetRunStateScript(skip, &s.clock);
    EXPECT_EQ(s.Run("d4"), -1);
    // The position has 99 half-moves left, so a skip for level 50 does not concern it and the
    // search finishes as usual.
    skip.m_shReorderLevel = 50;
    SetRunStateScript(skip, &s.clock);
    EXPECT_EQ(s.Run("d4"), 4);
}

TEST(PieceRouteRunState, TheRookWinningSearchGivesUpAtOnceWhileARequestStands) {
    // The d-file is open between the queen on d1 and the rook on d4, and Black's king on a8 is too
    // far off to guard it, so the rook can simply be taken.
    TestBoard t("k7/8/8/8/3r4/8/8/3QK2R w", 9);
    int problemTag = 0;
    t.board.m_pProblem = reinterpret_cast<TChessProblem*>(&problemTag);
    AttachScriptedRun(t.board);
    platform::ManualClock clock(1000);
    TRunStateScript pause;
    // The pause stands from the first look and no request is scripted to end it. Unlike the route
    // search, which naps through a pause, this one has to answer false at once.
    pause.m_nPauseAt = 1000;
    SetRunStateScript(pause, &clock);
    EXPECT_FALSE(CanWhiteWinBlackRooksKeepingQueen(t.board, 1));
    SetRunStateScript(TRunStateScript{}, &clock);
    // The same call on the same position now succeeds, which shows that the false above came from
    // the pause and not from the position.
    EXPECT_TRUE(CanWhiteWinBlackRooksKeepingQueen(t.board, 1));
    // Locals are destroyed in reverse order, so the board outlives both the clock and problemTag;
    // the pointers to them are cleared first.
    SetRunStateScript(TRunStateScript{}, nullptr);
    t.board.m_pProblem = nullptr;
    AttachScriptedRun(t.board, false);
}

}  // namespace
