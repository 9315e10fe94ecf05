// A level-9 forced-mate node with the register: at what depth it asks the
// register and where the one-colour marker goes meanwhile, that it reports
// progress with its own board, a worker's entry node with nothing left to
// take, and which served requests it withdraws after a reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/node.h"
#include "engine/forced_mate/run_state.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/run/thread_split.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

// Level 9 with the register: the main node (depth 11) and the member of
// depth 9 that only a split reaches.
constexpr NodeSettings kLevel9{9, 1, false, Reg::On, false, 11};
constexpr NodeSettings kLevel9Depth9{9, 1, false, Reg::On, false, 9};
constexpr NodeSettings kLevel9Explicit{9, 1, false, Reg::On, false, ffm::kExplicitDepth};

constexpr const char* kMateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w";  // Ra1-a8
constexpr const char* kNoMate = "k7/8/1Q6/8/8/8/8/7K w";         // no mate in three

struct ScriptedFind {
    static inline uint8_t s_answer = REG_NOTHING;
    static inline std::vector<uint16_t> s_depths;
    static inline std::vector<const TChessboard*> s_boards;
    static uint8_t Find(TChessboard& b, uint16_t plies, uint16_t) {
        s_depths.push_back(plies);
        s_boards.push_back(&b);
        return s_answer;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};
};

class ScriptedRegister {
public:
    explicit ScriptedRegister(uint8_t answer) {
        ScriptedFind::s_answer = answer;
        ScriptedFind::s_depths.clear();
        ScriptedFind::s_boards.clear();
        SetTemporaryRegisterLink(&ScriptedFind::kLink);
    }
    ~ScriptedRegister() { SetTemporaryRegisterLink(nullptr); }
    ScriptedRegister(const ScriptedRegister&) = delete;
    ScriptedRegister& operator=(const ScriptedRegister&) = delete;
};

struct Root {
    Root(const char* fen, uint16_t plies, uint16_t total) : pos(fen, plies) {
        fake.m_shLookForQuickerMateDepth = -1;
        TChessboard& b = pos.Board();
        fake.Attach(b);
        b.m_shPliesTotal = total;
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_byPass = 1;
        b.m_pSearchContext->m_chFFMLevel = 9;
    }
    FakeProblem fake;
    TestPosition pos;
};

// The lookup depth is the smaller of the half-moves left and the budget;
// searches of nine half-moves or fewer never ask, nor does a position whose
// squares do not tell its en-passant chance.
TEST(RegisterProbe, AsksAtTheNodesDepthOnlyInLongSearches) {
    struct Case {
        const char* name;
        uint16_t left, total, bound;
        int depth;  // -1: not asked
    };
    const Case cases[] = {
        {"eleven left, bound 4", 11, 11, 4, 7},
        {"fifteen left, bound 16", 15, 15, 16, 15},
        {"five left, no bound", 5, 11, ffm::kReplyBound, 5},
        {"nine half-moves in all", 5, 9, ffm::kReplyBound, -1},
        {"ten half-moves in all", 5, 10, ffm::kReplyBound, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRegister reg(REG_NO_MATE);
        Root root(kNoMate, c.left, c.total);
        EXPECT_EQ(ffm::FindForcedMate<kLevel9>(root.pos.Board(), c.bound), 0);
        if (c.depth < 0) {
            EXPECT_TRUE(ScriptedFind::s_depths.empty());
        } else {
            ASSERT_EQ(ScriptedFind::s_depths.size(), 1u);
            EXPECT_EQ(ScriptedFind::s_depths[0], c.depth);
        }
    }

    // d7-d5 beside the e5 pawn: the squares hide the capture en passant.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "en passant open" : "no pawn beside");
        ScriptedRegister reg(REG_NO_MATE);
        Root root(open ? "k7/3p4/8/4P3/8/8/8/1Q5K b" : "k7/3p4/8/8/4P3/8/8/1Q5K b", 12, 12);
        TChessboard* node = PlayLine(root.pos.Board(), {"d7d5"});
        ASSERT_NE(node, nullptr);
        ffm::FindForcedMate<kLevel9>(*node, 3);
        const auto& asked = ScriptedFind::s_boards;
        EXPECT_EQ(std::count(asked.begin(), asked.end(), node), open ? 0 : 1);
    }
}

// The one-colour key marker: a black bishop on the first empty square of
// b1, d1, f1, h1, b2, ... (mode 1) or a1, c1, ... (mode 2) while the board
// serves as a key, none in modes 0 and 3; the board is as it was afterwards.
TEST(RegisterProbe, TheOneColourMarkerTakesTheFirstFreeSquareOfItsColour) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t mode;
        int square;  // -1: no marker
    };
    const Case cases[] = {
        {"mode 1, b1 free", "7k/8/8/8/8/8/8/K7 w", 1, 1},
        {"mode 1, b1 d1 f1 h1 taken", "7k/8/8/8/8/8/8/KNRBRN1N w", 1, 9},
        {"mode 2, a1 free", "7k/8/8/8/8/8/8/1K6 w", 2, 0},
        {"mode 2, a1 taken", "7k/8/8/8/8/8/8/K7 w", 2, 2},
        {"mode 0", "7k/8/8/8/8/8/8/K7 w", 0, -1},
        {"mode 3", "7k/8/8/8/8/8/8/K7 w", 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 11);
        TChessboard& b = pos.Board();
        b.m_byOneColorPlay = c.mode;
        const std::string before(reinterpret_cast<const char*>(b.m_aBoard), 64);
        {
            TOneColourMarker marker(b);
            EXPECT_FALSE(marker.Blocked());
            for (int s = 0; s < 64; ++s) {
                const uint8_t expected = s == c.square ? uint8_t(BLACK_BISHOP) : uint8_t(before[s]);
                EXPECT_EQ(b.m_aBoard[s], expected) << "square " << s;
            }
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.m_aBoard), 64), before);
    }
}

std::vector<const TChessboard*> g_reported;
void RecordProgress(TChessboard* board, const void*) { g_reported.push_back(board); }

// The node calls the progress callback with its own board where the band
// rule says so (the rule itself: ProgressReport in node_choices_test).
TEST(NodeProgress, TheNodeReportsItsOwnBoard) {
    struct Case {
        const char* name;
        NodeSettings settings;
        uint16_t left, total;
        bool reported;
    };
    const Case cases[] = {
        {"depth 9, eleven left", kLevel9Depth9, 11, 11, true},
        {"depth 9, forty-three left, ten played", kLevel9Depth9, 43, 53, false},
        {"depth 11", kLevel9, 11, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_reported.clear();
        Root root(kMateInOne, c.left, c.total);
        SetProgressTextCallback(&RecordProgress);
        EXPECT_EQ(ffm::FindForcedMateBySettings(c.settings, root.pos.Board(), ffm::kReplyBound), 1);
        SetProgressTextCallback(nullptr);
        EXPECT_EQ(std::count(g_reported.begin(), g_reported.end(), &root.pos.Board()), c.reported ? 1 : 0);
    }
}

// A worker's entry node whose shared moves are all taken searches none of
// its own, and leaves the hand-over state 0.
TEST(NodeHandOver, AnEntryNodeWithNothingLeftToTakeTriesNoMoveOfItsOwn) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t left;
        const char* share;
        bool allTaken;
        uint8_t expected;
    };
    constexpr const char* kMateInThree = "k7/8/8/8/8/7K/2Q5/1B6 w";  // Qc2-c6+ first
    const Case cases[] = {
        {"a node searching its share", kMateInThree, 5, "c2c6", false, 1},
        {"a node whose share is used up", kMateInThree, 5, "c2c6", true, 0},
    };
    constexpr NodeSettings kNoQuickSearch{9, 1, false, Reg::On, false, ffm::kExplicitDepth};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(c.fen, c.left, 11);
        root.fake.m_shLookForQuickerMateDepth = 0;
        TChessboard& b = root.pos.Board();
        TSearchContext& ctx = *b.m_pSearchContext;
        TSplitMoveArray shared;
        for (const TMove& m : LegalMoves(b))
            if (MoveText(m) == c.share) shared.m_aMoves[shared.m_byCount++] = m;
        ASSERT_EQ(shared.m_byCount, 1);
        if (c.allTaken) shared.m_byNextIndex = shared.m_byCount;
        ctx.m_byHandOverState = 3;
        ctx.m_pSplitMoveArray = &shared;
        EXPECT_EQ(ffm::FindForcedMate<kNoQuickSearch>(b, ffm::kWorkerBound), c.expected);
        EXPECT_EQ(ctx.m_byHandOverState, 0);
    }
}

// After a reply's search a skip or reorder request is withdrawn only when
// it was served below this node and meant for its search.
TEST(ServedRequest, WithdrawnOnlyWhenServedBelowTheNodeForItsSearch) {
    struct Case {
        const char* name;
        uint8_t state;
        int16_t thread;
        int16_t level;  // of the request, against 11 half-moves left
        bool withdrawn;
    };
    const Case cases[] = {
        {"served one ply below", RUNSTATE_SKIP, -1, 10, true},
        {"served far below", RUNSTATE_SKIP, -1, 3, true},
        {"for this thread", RUNSTATE_SKIP, 0, 10, true},
        {"at the node's own ply", RUNSTATE_SKIP, -1, 11, false},
        {"above the node", RUNSTATE_SKIP, -1, 12, false},
        {"for another thread", RUNSTATE_SKIP, 5, 10, false},
        {"a pause", RUNSTATE_PAUSE, -1, 10, false},
        {"a stop", RUNSTATE_STOP, -1, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root root(kNoMate, 11, 15);
        TChessboard& b = root.pos.Board();
        b.m_pSearchContext->m_shWorkerId = 0;
        b.m_pSearchContext->m_bResultCutBySkip = false;
        root.fake.m_byPrevRunState = RUNSTATE_RUN;
        root.fake.m_shPrevRunStateThread = 0;
        root.fake.m_shReorderLevel = c.level;
        root.fake.m_byRunState = c.state;
        root.fake.m_shRunStateThread = c.thread;
        ffm::WithdrawServedRequest(b);
        EXPECT_EQ(root.fake.m_byRunState.load(), c.withdrawn ? uint8_t(RUNSTATE_RUN) : c.state);
        EXPECT_EQ(root.fake.m_shRunStateThread.load(), c.withdrawn ? 0 : c.thread);
        EXPECT_EQ(b.m_pSearchContext->m_bResultCutBySkip, c.withdrawn);
    }
}

}  // namespace
