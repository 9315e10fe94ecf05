// The run-state gate at the head of a node's move loop and the withdrawal
// of a served request after a search below, on a node in the middle of its
// list (the loop's own tests cover the root, which plays one move).
#include <gtest/gtest.h>

#include <string>

#include "loop_doubles.h"
#include "engine/forced_mate/run_state.h"

namespace {

using namespace ffm_test;
using ffm::Gate;

// The worker id that Node gives its context. A request posted with this id or with -1 is meant for
// the node, and one with kOtherThread must pass it by.
constexpr int16_t kOwnThread = 3;
constexpr int16_t kOtherThread = 5;

// Five moves named a to e by their from-squares, so a list reads as a word.
void FillList(TMove* list) {
    // The from-squares 0 to 4 are the identity of a move here. The to-square only has to be filled
    // in, as Word reads m_byFrom alone.
    for (uint8_t i = 0; i < 5; ++i) list[i] = TMove{i, uint8_t(i + 8), 0, 0};
}
// Turns the order of the list into text: an untouched list gives "abcde", and a list with its
// second and third moves exchanged gives "acbde".
std::string Word(const TMove* list) {
    std::string w;
    for (int i = 0; i < 5; ++i) w += char('a' + list[i].m_byFrom);
    return w;
}

// A board with 11 half-moves left, attached to a fake problem that holds the run state. The fake
// is declared before the position, so it is built first and destroyed last and outlives the board
// attached to it.
struct Node {
    Node() : pos("7k/8/8/8/8/8/8/K5R1 w", 11) {
        fake.Attach(pos.Board());
        Ctx().m_shWorkerId = kOwnThread;
    }
    TChessboard& Board() { return pos.Board(); }
    TSearchContext& Ctx() { return *pos.Board().m_pSearchContext; }
    // Writes a request as if it came from outside the search. The level is given relative to the
    // node, so levelFromNode 1 on this node of 11 half-moves posts level 12. The saved thread is
    // fixed at -1, which is the value a withdrawal has to put back.
    void Post(uint8_t state, int16_t thread, int levelFromNode = 0, uint8_t mode = 0, uint8_t prevState = 0) {
        fake.m_shReorderLevel = int16_t(Board().m_shPliesLeft + levelFromNode);
        fake.m_byReorderMode = mode;
        fake.m_byPrevRunState = prevState;
        fake.m_shPrevRunStateThread = -1;
        fake.m_shRunStateThread = thread;
        fake.m_byRunState = state;
    }
    FakeProblem fake;
    TestPosition pos;
};

// Each row is a full trip through the gate: the request, the pause byte and the index go in, and
// the verdict, index, move order, run state and cut flag come out.
TEST(RunStateGate, ActsOnTheRequestsForThisThreadOnly) {
    struct Case {
        const char* name;
        uint8_t state;
        int16_t thread;
        uint8_t pause;
        int levelFromNode;  // the request's level minus the node's half-moves left
        uint8_t mode, prevState;
        uint8_t index;
        Gate gate;
        uint8_t indexAfter;
        const char* listAfter;
        uint8_t stateAfter;
        bool cut;
    };
    constexpr uint8_t RUN = RUNSTATE_RUN, PAUSE = RUNSTATE_PAUSE, SKIP = RUNSTATE_SKIP, STOP = RUNSTATE_STOP;
    // The index names the move to be played next, so the move analysed last stands one before it.
    // With index 2 that is b: mode 1 exchanges b and c and gives "acbde", mode 2 sends b to the
    // end and gives "acdeb". Both step the index back to 1, because c now stands there and would
    // otherwise be skipped.
    const Case cases[] = {
        {"running", RUN, -1, 0, 0, 0, RUN, 2, Gate::Play, 2, "abcde", RUN, false},
        {"a pause for another thread", PAUSE, kOtherThread, 0, 0, 0, RUN, 2, Gate::Play, 2, "abcde", PAUSE, false},
        {"a stop for another thread", STOP, kOtherThread, 0, 0, 0, RUN, 2, Gate::Play, 2, "abcde", STOP, false},
        {"a request for another thread", SKIP, kOtherThread, 0, 0, 1, RUN, 2, Gate::Play, 2, "abcde", SKIP, false},
        {"a stop for this thread", STOP, kOwnThread, 0, 0, 0, RUN, 2, Gate::Return0, 2, "abcde", STOP, false},
        {"a stop for all threads while the pause byte holds", STOP, -1, 1, 0, 0, RUN, 2, Gate::Return0, 2, "abcde",
         STOP, false},
        {"the pause byte gives up", RUN, -1, 2, 0, 0, RUN, 2, Gate::Return0, 2, "abcde", RUN, false},
        {"the pause byte gives up before a request is served", SKIP, kOwnThread, 2, 0, 1, RUN, 2, Gate::Return0, 2,
         "abcde", SKIP, false},
        {"one level above: the reply above counts as answered", SKIP, kOwnThread, 0, 1, 1, RUN, 2, Gate::Return1, 2,
         "abcde", SKIP, true},
        {"two levels above: no mate", SKIP, -1, 0, 2, 1, RUN, 2, Gate::Return0, 2, "abcde", SKIP, false},
        {"three levels above: no mate", SKIP, -1, 0, 3, 1, RUN, 2, Gate::Return0, 2, "abcde", SKIP, false},
        {"mode 1 swaps the move analysed last with the next", SKIP, kOwnThread, 0, 0, 1, RUN, 2, Gate::Play, 1,
         "acbde", RUN, false},
        {"mode 2 puts the move analysed last at the end", SKIP, -1, 0, 0, 2, RUN, 2, Gate::Play, 1, "acdeb", RUN,
         false},
        {"any mode above 1 puts it at the end", SKIP, -1, 0, 0, 7, RUN, 2, Gate::Play, 1, "acdeb", RUN, false},
        {"mode 0 drops it: list and index stay", SKIP, -1, 0, 0, 0, RUN, 2, Gate::Play, 2, "abcde", RUN, false},
        {"mode 2 at the last move", SKIP, -1, 0, 0, 2, RUN, 4, Gate::Play, 3, "abced", RUN, false},
        {"mode 1 at the last move: the same order", SKIP, -1, 0, 0, 1, RUN, 4, Gate::Play, 3, "abced", RUN, false},
        {"the pause byte 1 does not hold a request for this thread", SKIP, kOwnThread, 1, 0, 1, RUN, 2, Gate::Play, 1,
         "acbde", RUN, false},
        {"nothing analysed yet: nothing moves, the request goes", SKIP, -1, 0, 0, 1, RUN, 0, Gate::Play, 0, "abcde",
         RUN, false},
        {"a level below the node is taken as its own", SKIP, -1, 0, -2, 1, RUN, 2, Gate::Play, 1, "acbde", RUN, false},
        {"a pause saved by the request comes back", SKIP, -1, 0, 0, 1, PAUSE, 2, Gate::Play, 1, "acbde", PAUSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gate changes the run state, the list and the context, so no row may inherit a node
        // from the one before.
        Node n;
        n.Post(c.state, c.thread, c.levelFromNode, c.mode, c.prevState);
        n.Ctx().m_byPause = c.pause;
        TMove list[5];
        FillList(list);
        // The panel's arrays are indexed by half-moves left. Both entries are emptied first, so
        // that a publication by the gate can be told from an old value.
        const uint16_t slot = n.Board().m_shPliesLeft;
        n.Ctx().m_aPlyMoveCount[slot] = 0;
        n.Ctx().m_apPlyMoves[slot] = nullptr;
        uint8_t index = c.index;
        // The index goes in by reference, and the gate itself steps it back when it moves an
        // entry.
        EXPECT_EQ(ffm::RunStateGate(n.Board(), list, 5, index), c.gate);
        EXPECT_EQ(index, c.indexAfter);
        EXPECT_EQ(Word(list), c.listAfter);
        EXPECT_EQ(n.fake.m_byRunState.load(), c.stateAfter);
        // True only for a request one level above, where Return1 is an answer given to leave the
        // node and not a mate that was proven.
        EXPECT_EQ(ffm::TakeResultCutBySkip(n.Ctx()), c.cut);
        // A moved entry is published again, so the panel shows the new order.
        const bool moved = std::string(c.listAfter) != "abcde";
        // The slot must point at the caller's own array, not at a copy. Where the order stays the
        // same, the gate must leave the slot empty.
        EXPECT_EQ(n.Ctx().m_apPlyMoves[slot], moved ? list : nullptr);
        EXPECT_EQ(n.Ctx().m_aPlyMoveCount[slot], moved ? 5 : 0);
    }
}

TEST(RunStateGate, AWorkersSharedIndexesAreNeverReordered) {
    // A worker's entry node passes no list: its copy of the split's moves
    // must keep the order the shared indexes name.
    Node n;
    // With a list, mode 2 at index 2 would move an entry and step the index back to 1. The null
    // list has to suppress both.
    n.Post(RUNSTATE_SKIP, -1, 0, 2);
    uint8_t index = 2;
    EXPECT_EQ(ffm::RunStateGate(n.Board(), nullptr, 5, index), Gate::Play);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(n.fake.m_byRunState.load(), RUNSTATE_RUN) << "the request is still withdrawn";
}

TEST(WithdrawServedRequest, PutsBackTheSavedStateOnlyForARequestAimedBelow) {
    struct Case {
        const char* name;
        uint8_t state;
        int16_t thread;
        int levelFromNode;
        bool withdrawn;
    };
    // A withdrawal needs all three: a skip request, a level strictly below the node, and a thread
    // that is this one or -1. With 11 half-moves left, level 10 qualifies and level 11 does not,
    // since that request is for the node's own gate.
    const Case cases[] = {
        {"one level below, this thread", RUNSTATE_SKIP, kOwnThread, -1, true},
        {"two levels below, all threads", RUNSTATE_SKIP, -1, -2, true},
        {"at the node's own level", RUNSTATE_SKIP, -1, 0, false},
        {"above the node", RUNSTATE_SKIP, -1, 1, false},
        {"for a thread outside the node's subtree", RUNSTATE_SKIP, kOtherThread, -1, false},
        {"a stop is never overwritten", RUNSTATE_STOP, -1, -1, false},
        {"a pause is no request", RUNSTATE_PAUSE, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node n;
        n.Post(c.state, c.thread, c.levelFromNode, 1, RUNSTATE_RUN);
        ffm::WithdrawServedRequest(n.Board());
        EXPECT_EQ(n.fake.m_byRunState.load(), c.withdrawn ? uint8_t(RUNSTATE_RUN) : c.state);
        // The thread returns to the saved -1 even when the request named this thread, so state and
        // thread are restored as a pair.
        EXPECT_EQ(n.fake.m_shRunStateThread.load(), c.withdrawn ? -1 : c.thread);
        // The searches below returned early for it: nothing they said is proven.
        EXPECT_EQ(ffm::TakeResultCutBySkip(n.Ctx()), c.withdrawn);
    }
}

TEST(WithdrawServedRequest, ComparesTheLevelUnsigned) {
    // A level of -1 reads as 65535: above every node, so nothing is withdrawn.
    Node n;
    n.Post(RUNSTATE_SKIP, -1, 0, 1, RUNSTATE_RUN);
    // Read as signed, -1 would lie below the node's 11 half-moves and the request would be
    // withdrawn. The gate would likewise take it as its own level and answer Play instead of
    // Return0.
    n.fake.m_shReorderLevel = -1;
    ffm::WithdrawServedRequest(n.Board());
    EXPECT_EQ(n.fake.m_byRunState.load(), RUNSTATE_SKIP);
    uint8_t index = 2;
    TMove list[5];
    FillList(list);
    EXPECT_EQ(ffm::RunStateGate(n.Board(), list, 5, index), Gate::Return0) << "far above the node";
}

}  // namespace
