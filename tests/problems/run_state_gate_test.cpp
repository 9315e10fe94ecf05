// The node's run-state gate before each White candidate on a real problem
// record, one thread: stop, give-up, the skip exits by the request's level,
// the reorder of the list and the consumed request. The waits of a pause
// are covered by the loop's tests with a second thread.
#include <gtest/gtest.h>

#include <string>

#include "engine/run/search_context.h"
#include "problems/chess_problem.h"
#include "engine/forced_mate/run_state.h"

namespace {

// Posts a stop or a skip request on a problem, calls ffm::RunStateGate once for a node about to
// play a candidate, and checks all that the call may change. NodeOnProblem ties the problem, the
// board and its search context together, and Candidates makes the order of the list readable as
// letters. The request's level and thread decide whether the node ends, plays on or ignores it;
// its mode decides how the list is reordered. A request the node serves is consumed and the saved
// run state comes back, while one meant for a node further up stays posted.
constexpr uint16_t kLeft = 9;  // the node's half-moves left
constexpr int16_t kWorker = 1;

// Five candidates A..E told apart by their from-squares.
struct Candidates {
    TMove moves[5] = {{0, 8, 0, 0}, {1, 9, 0, 0}, {2, 10, 0, 0}, {3, 11, 0, 0}, {4, 12, 0, 0}};
    std::string Text() const {
        std::string s;
        for (const TMove& m : moves) s += char('A' + m.m_byFrom);
        return s;
    }
};

class NodeOnProblem {
public:
    NodeOnProblem() : m_Node(true) {
        m_Problem.SetDirectMateLength(8);  // 15 half-moves
        // The problem has to be set before AttachSolveRun, and the context is filled only after
        // it.
        m_Node.m_pProblem = &m_Problem;
        AttachSolveRun(m_Node);
        m_Node.m_shPliesTotal = 15;
        m_Node.m_shPliesLeft = kLeft;
        Ctx().m_shWorkerId = kWorker;
        // This is the state a skip request saves, so a consumed request must end in state 0 for
        // thread -1.
        EXPECT_TRUE(m_Problem.SetRunState(0, -1));
    }
    // The node is detached from the problem first, and the run attached again to match, before the
    // context is freed.
    ~NodeOnProblem() {
        m_Node.m_pProblem = nullptr;
        AttachSolveRun(m_Node);
        FreeSearchContext(m_Node);
    }
    TSearchContext& Ctx() { return *m_Node.m_pSearchContext; }
    TChessboard& Node() { return m_Node; }
    TChessProblem& Problem() { return m_Problem; }

private:
    TChessProblem m_Problem;
    // Declared after the problem it points to, so it is destroyed first and its pointer does not
    // outlive the target.
    TChessboard m_Node;
};

enum class Post { Nothing, Stop, Skip };

// One row gives the request, the scheduler's byte and the index before the call, then what must
// hold after it. With levelAbove 2 the request's level is 9 + 2 = 11, with -2 it is 7.
struct GateCase {
    const char* name;
    Post post;
    int16_t thread;     // the request's thread
    int levelAbove;     // the skip's level minus the node's half-moves left
    uint8_t mode;       // 0 skip, 1 swap, 2 to the end
    uint8_t pause;      // the scheduler's byte
    uint8_t index;      // the candidate about to be played
    ffm::Gate gate;
    uint8_t indexAfter;
    const char* listAfter;
    uint8_t stateAfter;
    bool republished;
    bool cut;
};

TEST(NodeRunStateGate, EndsConsumesOrReordersByTheRequestsLevelAndMode) {
    using ffm::Gate;
    // The cut move is the one before the index, already tried. In mode 1 at index 3 that is C: it
    // changes places with D, giving ABDCE, and the index drops to 2 so that D, which now stands
    // there, is not passed over. Mode 2 moves C to the end, giving ABDEC, again with D next. At
    // index 0 no move has been cut, so the list stays as it is.
    const GateCase cases[] = {
        {"nothing posted: play", Post::Nothing, -1, 0, 0, 0, 3, Gate::Play, 3, "ABCDE", 0, false, false},
        {"a stop for another thread: play", Post::Stop, 5, 0, 0, 0, 3, Gate::Play, 3, "ABCDE", 3, false, false},
        {"a stop for all threads", Post::Stop, -1, 0, 0, 0, 3, Gate::Return0, 3, "ABCDE", 3, false, false},
        {"a stop for this thread", Post::Stop, kWorker, 0, 0, 0, 3, Gate::Return0, 3, "ABCDE", 3, false, false},
        {"a pause byte of 2 gives up", Post::Nothing, -1, 0, 0, 2, 3, Gate::Return0, 3, "ABCDE", 0, false, false},
        {"a pause byte of 1 does not hold a request for this thread", Post::Skip, kWorker, 0, 1, 1, 3, Gate::Play, 2,
         "ABDCE", 0, true, false},
        {"a skip one level above: 1, unproven, the request stays", Post::Skip, kWorker, 1, 0, 0, 3, Gate::Return1, 3,
         "ABCDE", 2, false, true},
        {"a skip two levels above: 0, the request stays", Post::Skip, kWorker, 2, 0, 0, 3, Gate::Return0, 3, "ABCDE", 2,
         false, false},
        {"a skip three levels above: 0", Post::Skip, -1, 3, 0, 0, 3, Gate::Return0, 3, "ABCDE", 2, false, false},
        {"a skip at the node's level: the next move, consumed", Post::Skip, kWorker, 0, 0, 0, 3, Gate::Play, 3, "ABCDE",
         0, false, false},
        {"mode 1 swaps the cut move with the next", Post::Skip, kWorker, 0, 1, 0, 3, Gate::Play, 2, "ABDCE", 0, true,
         false},
        {"mode 2 puts the cut move last", Post::Skip, kWorker, 0, 2, 0, 3, Gate::Play, 2, "ABDEC", 0, true, false},
        {"any other mode puts it last too", Post::Skip, kWorker, 0, 7, 0, 3, Gate::Play, 2, "ABDEC", 0, true, false},
        {"mode 2 before the last move", Post::Skip, kWorker, 0, 2, 0, 4, Gate::Play, 3, "ABCED", 0, true, false},
        {"mode 1 at index 0 moves nothing", Post::Skip, kWorker, 0, 1, 0, 0, Gate::Play, 0, "ABCDE", 0, false, false},
        {"mode 2 at index 0 moves nothing", Post::Skip, kWorker, 0, 2, 0, 0, Gate::Play, 0, "ABCDE", 0, false, false},
        {"a node above the level reorders and consumes", Post::Skip, kWorker, -2, 1, 0, 1, Gate::Play, 0, "BACDE", 0,
         true, false},
        {"a request for all threads is served here", Post::Skip, -1, 0, 1, 0, 3, Gate::Play, 2, "ABDCE", 0, true, false},
        {"a request for another thread is ignored", Post::Skip, 5, 0, 1, 0, 3, Gate::Play, 3, "ABCDE", 2, false, false},
        {"a skip above for another thread is ignored", Post::Skip, 5, 1, 0, 0, 3, Gate::Play, 3, "ABCDE", 2, false,
         false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        NodeOnProblem n;
        TChessProblem& p = n.Problem();
        switch (c.post) {
        case Post::Nothing: break;
        case Post::Stop: ASSERT_TRUE(p.RequestRunState(3, c.thread)); break;
        case Post::Skip:
            ASSERT_TRUE(p.SkipAnalysedMove(c.thread, uint16_t(kLeft + c.levelAbove), c.mode, TMove{}, 1));
            break;
        }
        n.Ctx().m_byPause = c.pause;
        // Emptied so that a list or count found here after the call can only come from the gate.
        n.Ctx().m_aPlyMoveCount[kLeft] = 0;
        n.Ctx().m_apPlyMoves[kLeft] = nullptr;
        Candidates list;
        uint8_t index = c.index;
        EXPECT_EQ(ffm::RunStateGate(n.Node(), list.moves, 5, index), c.gate);
        EXPECT_EQ(index, c.indexAfter);
        EXPECT_EQ(list.Text(), c.listAfter);
        EXPECT_EQ(p.GetRunState(), c.stateAfter);
        if (c.stateAfter == 0) {
            EXPECT_EQ(p.GetRunStateThread(), -1) << "the saved thread is back";
        }
        // The context gets the address of the caller's list, not a copy, so the list must live as
        // long as the entry is used.
        EXPECT_EQ(n.Ctx().m_apPlyMoves[kLeft], c.republished ? list.moves : nullptr);
        EXPECT_EQ(n.Ctx().m_aPlyMoveCount[kLeft], c.republished ? 5 : 0);
        EXPECT_EQ(ffm::TakeResultCutBySkip(n.Ctx()), c.cut);
    }
}

// A worker's entry node hands no list: a reorder there changes nothing but
// the request is still consumed.
TEST(NodeRunStateGate, WithoutAListTheRequestIsConsumedUnchanged) {
    NodeOnProblem n;
    ASSERT_TRUE(n.Problem().SkipAnalysedMove(kWorker, kLeft, 1, TMove{}, 1));
    uint8_t index = 3;
    EXPECT_EQ(ffm::RunStateGate(n.Node(), nullptr, 5, index), ffm::Gate::Play);
    // With a list, mode 1 would step back to 2; without one no move has changed places, so the
    // index must stay.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(n.Problem().GetRunState(), 0);
    EXPECT_EQ(n.Ctx().m_apPlyMoves[kLeft], nullptr);
}

}  // namespace
