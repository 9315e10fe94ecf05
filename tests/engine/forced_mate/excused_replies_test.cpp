// The excuse test of the listed blocked figures and the three solvers that
// answer 0, 1 or 2 with it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/mate/mate_search.h"
#include "engine/support/search_test_support.h"

namespace {

// A listed figure: its listed square and where it stands on the board.
struct Listed {
    const char* listedAt;
    const char* standsAt;  // "" off the board
};

uint8_t Sq(const char* s) { return SquareOf(uint8_t(s[0] - 'a'), uint8_t(s[1] - '1')); }

// Writes the list into the context and the board's copy.
void SetList(TChessboard& b, const std::vector<Listed>& list) {
    TSearchContext& ctx = *b.m_pSearchContext;
    ctx.m_byDLFUCount = static_cast<uint8_t>(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        ctx.m_aDLFUSquares[i] = Sq(list[i].listedAt);
        b.m_aDLFUBoardSquares[i] = *list[i].standsAt ? Sq(list[i].standsAt) : NO_SQUARE;
    }
}

struct LooseCase {
    const char* about;
    const char* fen;     // Black to move
    const char* reply;   // Black's reply under test
    std::vector<Listed> list;  // figure 0 is the one under test
    bool loose;
};

TEST(ListedFigureExcuse, LooseOrExcused) {
    const LooseCase kCases[] = {
        {"single figure one step from its square after a quiet reply", "2b4k/8/8/8/8/8/8/4K3 b", "c8d7",
         {{"c8", "d7"}}, false},
        {"single figure taken off the board", "2b4k/8/8/8/8/8/8/4K3 b", "h8g8", {{"c8", ""}}, false},
        {"next to its square, but the reply captured: loose unless White cannot take it", "2b4k/3N4/8/8/8/8/R7/4K3 b",
         "c8d7", {{"c8", "d7"}}, true},
        {"quiet reply giving check, an equal-or-stronger neighbour freed", "r1b4k/8/8/8/8/7K/8/8 b", "c8d7",
         {{"c8", "d7"}, {"a8", "a8"}}, true},
        {"quiet reply giving check, the neighbour still shut in", "rnb4k/8/8/8/8/7K/8/8 b", "c8d7",
         {{"c8", "d7"}, {"a8", "a8"}}, false},
        {"en passant lands on an empty square: a quiet reply", "7k/8/8/8/3Pp3/8/R7/4K3 b - d3", "e4d3",
         {{"e4", "d3"}}, false},
        {"a figure not on the list excuses nothing", "2b4k/8/8/8/8/8/8/4K3 b", "c8d7", {}, true},
    };
    for (const LooseCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 4);
        TChessboard* after = PlayLine(pos.Board(), {c.reply});
        SetList(*after, c.list);
        EXPECT_EQ(IsListedFigureLoose(*after, 0), c.loose);
    }
}

struct NeighbourCase {
    const char* about;
    const char* fen;  // Black to move; the bishop c8 (figure 0) goes to d7
    Listed neighbour;
    bool stronger, equalOrStronger;
};

TEST(ListedFigureExcuse, NeighbourFreedByTheMove) {
    const NeighbourCase kCases[] = {
        {"rook (5) freed through the vacated c8 next to the bishop (3)", "r1b4k/8/8/8/8/8/8/4K3 b", {"a8", "a8"}, true,
         true},
        {"knight (3) freed through c8 next to the bishop (3)", "2b4k/8/1n6/8/8/8/8/4K3 b", {"b6", "b6"}, false, true},
        {"rook freed, but three steps from both squares of the bishop", "2b4k/8/8/8/2r5/8/8/4K3 b", {"c4", "c4"},
         false, false},
        {"rook next to the bishop but shut in", "rnb4k/8/8/8/8/8/8/4K3 b", {"a8", "a8"}, false, false},
    };
    for (const NeighbourCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 4);
        TChessboard* after = PlayLine(pos.Board(), {"c8d7"});
        SetList(*after, {{"c8", "d7"}, c.neighbour});
        EXPECT_EQ(IsStrongerListedFigureFreed(*after, 0), c.stronger);
        EXPECT_EQ(IsEqualOrStrongerListedFigureFreed(*after, 0), c.equalOrStronger);
        SetList(*after, {{"c8", "d7"}});
        EXPECT_FALSE(IsStrongerListedFigureFreed(*after, 0)) << "a single figure frees nothing";
        EXPECT_FALSE(IsEqualOrStrongerListedFigureFreed(*after, 0));
    }
}

// ---------------------------------------------------------------- the solvers

// The watched root's register traffic.
struct RootStores {
    static inline uint8_t s_aRoot[64];
    static inline int s_nStores = 0;
    static inline uint8_t s_byAnswer = REG_NOTHING;
    static uint8_t Find(TChessboard& b, uint16_t, uint16_t) {
        return std::memcmp(b.m_aBoard, s_aRoot, 64) == 0 ? s_byAnswer : uint8_t{REG_NOTHING};
    }
    static void Insert(TChessboard& b, uint16_t, bool) { s_nStores += std::memcmp(b.m_aBoard, s_aRoot, 64) == 0; }
    static void InsertDoubtful(TChessboard& b, uint16_t n) { Insert(b, n, false); }
};

struct SolverCase {
    const char* about;
    const char* fen;
    bool listed;       // the knight a8, shut in, is figure 0 of the list
    uint8_t stored;    // what the register answers for the position
    uint8_t two, three, check;  // answers of the three solvers
};

TEST(ExcusedReplySolvers, Answers) {
    const TTemporaryRegisterLink spy{&RootStores::Find, &RootStores::Insert, &RootStores::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    // The black knight a8 cannot move: every quiet reply leaves it on its
    // square, so the replies White does not mate are excused.
    const char* shutIn = "n6k/2p5/1p6/8/8/8/8/KR6 w";
    const char* mateLater = "n6k/2p3pp/1p6/8/8/8/8/K2R4 w";  // Rd8 mates after the king moves were noted
    const SolverCase kCases[] = {
        {"no mate, every unmated reply excused", shutIn, true, REG_NOTHING, 2, 2, 0},
        {"the same without a list: nothing excused", shutIn, false, REG_NOTHING, 0, 0, 0},
        // Two white pawns en prise: whatever White plays, a capture is left.
        // The rook could take the knight safely, so only the capture rule
        // keeps these replies from being excused.
        {"a capture is never excused", "n5bk/2p5/1p6/3pp3/3P2pp/6P1/R7/K7 w", true, REG_NOTHING, 0, 0, 0},
        {"a stored no-mate does not answer", shutIn, true, REG_NO_MATE, 2, 2, 0},
        {"a stored mate answers", shutIn, true, REG_MATE, 1, 1, 1},
        {"a later first move mates: 1", mateLater, true, REG_NOTHING, 1, 1, 1},
        // Re8+ leaves the single quiet reply Nf8, not mated (Rxf8+ Kh7).
        {"the only check's single reply excused", "n6k/2p3pn/1p6/8/8/8/8/K3R3 w", true, REG_NOTHING, 2, 2, 2},
        {"the same reply unexcused without a list", "n6k/2p3pn/1p6/8/8/8/8/K3R3 w", false, REG_NOTHING, 0, 0, 0},
    };
    for (const SolverCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        TChessboard& b = pos.Board();
        b.m_shPliesTotal = 11;
        b.m_byPass = 2;
        FakeProblem problem;
        problem.Attach(b);
        if (c.listed) {
            b.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
            SetList(b, {{"a8", "a8"}});
        }
        std::memcpy(RootStores::s_aRoot, b.m_aBoard, 64);
        RootStores::s_byAnswer = c.stored;
        struct {
            const char* name;
            uint8_t (*solver)(TChessboard&);
            uint8_t expected;
            bool storesOnZero;
        } const kSolvers[] = {{"FindMateInTwoNearKing", &FindMateInTwoNearKing, c.two, true},
                              {"FindMateInThreeNearKing", &FindMateInThreeNearKing, c.three, true},
                              {"FindMateInTwoByCheckNearKing", &FindMateInTwoByCheckNearKing, c.check, false}};
        for (const auto& s : kSolvers) {
            SCOPED_TRACE(s.name);
            RootStores::s_nStores = 0;
            EXPECT_EQ(s.solver(b), s.expected);
            EXPECT_EQ(RootStores::s_nStores, s.expected == 0 && s.storesOnZero ? 1 : 0);
        }
    }
    SetTemporaryRegisterLink(nullptr);
}

}  // namespace
