// The temporary register in the search: which positions may be looked up
// and stored, the register probes of a black-to-move node, and the same
// key sets with the register and the quicker-mate search on and off.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_params.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/register_probes.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/find_mate_problems.h"
#include "engine/support/search_test_support.h"

namespace {

// ---------------------------------------------------------------- faithful keys

struct KeyCase {
    const char* about;
    const char* fen;
    // Half-moves left at the root, before the line is played. Each move of the line uses one up: 7
    // with a line of four moves leaves 3 at the searched node, the same depth as the cases with 3
    // and no line.
    uint16_t plies;
    // Moves played from the FEN position before the search. A lost castling right needs them,
    // since the squares end up as if nothing had moved.
    std::vector<const char*> line;
    uint16_t total;  // m_shPliesTotal of the searched node
    // Runs once the line is played and the total is set, so it can change the searched node itself
    // as well as the problem.
    std::function<void(TChessboard&, FakeProblem&)> adjust;
    bool lookedUp, stored;
};

// Searches each position with counting functions in place of the register's own, then checks
// whether the searched node was looked up and stored. The register's content plays no part.
TEST(TemporaryRegisterInSearch, FaithfulKeysAndStoreGates) {
    const TTemporaryRegisterLink spy{&WatchedCalls::Find, &WatchedCalls::Insert, &WatchedCalls::InsertDoubtful};
    // The link holds a pointer to the local spy, so it must be cleared before the test returns.
    // The loop uses only EXPECT checks, which do not leave the function on a failure, so the reset
    // at the end is still reached.
    SetTemporaryRegisterLink(&spy);
    auto none = [](TChessboard&, FakeProblem&) {};
    const KeyCase kCases[] = {
        {"plain position", "7k/8/8/8/8/8/8/K7 w", 3, {}, 11, none, true, true},
        {"e.p. capture open: not in the squares", "6k1/8/6K1/2pP4/8/8/8/8 w - c6", 3, {}, 11, none, false, false},
        {"same squares without the e.p. right", "6k1/8/6K1/2pP4/8/8/8/8 w", 3, {}, 11, none, true, true},
        {"castling right told by the squares", "4k3/8/8/8/8/8/P7/4K2R w", 7, {"a2a3", "e8d8", "a3a4", "d8e8"}, 11,
         none, true, true},
        {"rook went h1-h2-h1: right lost, squares still show it", "4k3/8/8/8/8/8/8/4K2R w", 7,
         {"h1h2", "e8d8", "h2h1", "d8e8"}, 11, none, false, false},
        {"black king went e8-d8-e8 with its rook", "r3k3/8/8/8/8/8/8/4K3 w", 7, {"e1d1", "e8d8", "d1e1", "d8e8"}, 11,
         none, false, false},
        {"9 half-moves in total: neither", "7k/8/8/8/8/8/8/K7 w", 3, {}, 9, none, false, false},
        {"10 half-moves in total: both", "7k/8/8/8/8/8/8/K7 w", 3, {}, 10, none, true, true},
        {"1 half-move left: neither", "7k/8/8/8/8/8/8/K7 w", 1, {}, 11, none, false, false},
        {"stop pending: looked up, nothing stored", "7k/8/8/8/8/8/8/K7 w", 3, {}, 11,
         [](TChessboard&, FakeProblem& p) {
             p.m_shRunStateThread = RUNSTATE_ALL_THREADS;
             p.m_byRunState = RUNSTATE_STOP;
         },
         true, false},
        {"skip request above the node for this thread: nothing stored", "7k/8/8/8/8/8/8/K7 w", 3, {}, 11,
         [](TChessboard&, FakeProblem& p) {
             p.m_shRunStateThread = 0;
             p.m_byRunState = RUNSTATE_SKIP;
             p.m_shReorderLevel = 5;
         },
         true, false},
        {"abandoned by the scheduler: nothing stored", "7k/8/8/8/8/8/8/K7 w", 3, {}, 11,
         [](TChessboard& b, FakeProblem&) { b.m_pSearchContext->m_byAbandonCount = 1; }, true, false},
    };
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(c.about);
        // A fresh problem for each case, so that a stop or skip request set by one adjust does not
        // reach the next.
        FakeProblem problem;
        TestPosition pos(c.fen, c.plies);
        problem.Attach(pos.Board());
        pos.Board().m_byPass = 2;
        TChessboard* b = PlayLine(pos.Board(), c.line);
        b->m_shPliesTotal = c.total;
        c.adjust(*b, problem);
        // Watch the searched node's own squares and clear the counts last, so that neither playing
        // the line nor an earlier case is counted.
        WatchedCalls::s_pWatched = b->m_aBoard;
        WatchedCalls::s_nFinds = WatchedCalls::s_nStores = 0;
        // The stopped and abandoned searches return the same value as a finished one. The result
        // cannot tell them apart, which is why storing needs a gate of its own.
        EXPECT_EQ(FindMate(*b, true), NODE_NO_MATE);
        EXPECT_EQ(WatchedCalls::s_nFinds > 0, c.lookedUp);
        EXPECT_EQ(WatchedCalls::s_nStores > 0, c.stored);
    }
    SetTemporaryRegisterLink(nullptr);
}

// ---------------------------------------------------------------- node probes

class RegisterProbes : public ::testing::Test {
protected:
    void SetUp() override { m_pReg = &m_Problem.EnableRegister(); }
    // Black to move; r = 4, so the replies are looked up for 3 half-moves.
    TestPosition& Position(const char* fen) {
        // Replaces the previous position, so a board reference from an earlier call is dead after
        // the next one.
        m_pPos = std::make_unique<TestPosition>(fen, 4);
        TChessboard& b = m_pPos->Board();
        // 12 is above the limit of 10 half-moves in total, so the total does not keep the replies
        // from being looked up.
        b.m_shPliesTotal = 12;
        m_Problem.Attach(b);
        return *m_pPos;
    }
    // The position after `reply`, to store it.
    TChessboard After(TChessboard& b, const char* reply) {
        // Returned by value, so the stored position does not depend on what is played from the
        // same board next.
        TChessboard copy = *PlayLine(b, {reply});
        return copy;
    }
    FakeProblem m_Problem;
    TAggregatedTemporaryChessboardRegister* m_pReg = nullptr;
    std::unique_ptr<TestPosition> m_pPos;
};

// Black's king on a8 has two replies: a7 and b8.
constexpr const char* kTwoReplies = "k7/8/2K5/8/8/8/8/7R b";

TEST_F(RegisterProbes, AnswersFromTheStoredReplies) {
    TChessboard& b = Position(kTwoReplies).Board();
    EXPECT_EQ(ProbeRegistersForNode(b), PROBE_UNDECIDED) << "nothing stored";
    // Stored for 3 half-moves: the node has 4 and the reply uses one. True means the reply loses
    // for Black, false that it is a proven escape.
    m_pReg->Insert(3, After(b, "a8a7"), true);
    EXPECT_EQ(ProbeRegistersForNode(b), PROBE_UNDECIDED) << "one reply still open";
    m_pReg->Insert(3, After(b, "a8b8"), true);
    EXPECT_EQ(ProbeRegistersForNode(b), PROBE_ALL_REPLIES_LOSE);
    // The replies are probed one half-move shallower, but the node must keep its own depth.
    EXPECT_EQ(b.m_shPliesLeft, 4);
}

TEST_F(RegisterProbes, ProvenEscapeEndsTheProbe) {
    TChessboard& b = Position(kTwoReplies).Board();
    m_pReg->Insert(3, After(b, "a8a7"), true);
    // One proven escape settles the node, even though the other reply is stored as lost.
    m_pReg->Insert(3, After(b, "a8b8"), false);
    EXPECT_EQ(ProbeRegistersForNode(b), PROBE_ESCAPE);
}

// A doubtful entry holds only under the heuristics of its search: it
// proves no escape.
TEST_F(RegisterProbes, DoubtfulEntryLeavesTheReplyUndecided) {
    TChessboard& b = Position(kTwoReplies).Board();
    // Set before the insert, which takes the heuristics from this board. The entry thus matches
    // the node exactly, and the undecided answer does not come from a mismatch.
    b.m_nHeuristics = SH_3MOVESTOMATE;
    m_pReg->Insert(3, After(b, "a8a7"), true);
    m_pReg->InsertDoubtful(3, After(b, "a8b8"), b.m_nHeuristics, b.m_nHeurParams);
    EXPECT_EQ(ProbeRegistersForNode(b), PROBE_UNDECIDED);
}

// Nothing is stored here, so the missing legal replies alone decide: in check Black has lost, out
// of check the stalemate counts as an escape.
TEST_F(RegisterProbes, MateAndStalemate) {
    EXPECT_EQ(ProbeRegistersForNode(Position("R5k1/5ppp/8/8/8/8/8/6K1 b").Board()), PROBE_ALL_REPLIES_LOSE);
    EXPECT_EQ(ProbeRegistersForNode(Position("k7/2Q5/8/8/8/8/8/7K b").Board()), PROBE_ESCAPE);
    // Pawn and king moves are listed but none is legal: still a stalemate.
    EXPECT_EQ(ProbeRegistersForNode(Position("k7/p1Q5/P7/8/8/8/8/7K b").Board()), PROBE_ESCAPE);
}

// Shallow or unfaithful positions are not looked up, whatever is stored.
TEST_F(RegisterProbes, NoLookupBelowTheGates) {
    TChessboard& b = Position(kTwoReplies).Board();
    m_pReg->Insert(3, After(b, "a8a7"), true);
    m_pReg->Insert(3, After(b, "a8b8"), true);
    // Both replies are stored as lost, which at a total of 12 would give PROBE_ALL_REPLIES_LOSE.
    // The total of 9 alone changes the answer.
    b.m_shPliesTotal = 9;
    EXPECT_EQ(ProbeRegistersForNode(b), PROBE_UNDECIDED);
    // After a black double step beside a white pawn the key is not faithful.
    TChessboard& e = Position("4k3/3p4/8/4P3/8/8/8/4K3 b").Board();
    m_pReg->Insert(3, After(e, "d7d5"), true);
    m_pReg->Insert(3, After(e, "d7d6"), true);
    // With these four king moves all six legal replies are stored as lost, so only the refused
    // lookup after d7-d5 can leave the node undecided.
    for (const char* r : {"e8d8", "e8f8", "e8e7", "e8f7"}) m_pReg->Insert(3, After(e, r), true);
    EXPECT_EQ(ProbeRegistersForNode(e), PROBE_UNDECIDED) << "d7-d5 opens e.p.: not looked up";
}

// ---------------------------------------------------------------- on and off

std::string Join(const std::vector<std::string>& v) {
    // Single spaces between the keys and none in front, because the result is compared with the
    // expected text as a whole, order included.
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// The searched line lies deeper in a longer solve (more than 9 half-moves
// in total), so the nodes store. The same keys in every combination; the
// register saves positions.
TEST(TemporaryRegisterInSearch, SameKeysWithRegisterAndQuickerMateOnAndOff) {
    int64_t positions[2][2] = {{0, 0}, {0, 0}};  // [register][quicker mate]
    for (const ProblemCase& c : kProblems) {
        SCOPED_TRACE(std::string(c.fen) + "  #" + std::to_string(c.moves));
        // White makes both the first and the last move, so a mate in 3 takes 2 * 3 - 1 = 5
        // half-moves.
        const uint16_t plies = static_cast<uint16_t>(2 * c.moves - 1);
        for (int reg = 0; reg < 2; ++reg) {
            for (int quick = 0; quick < 2; ++quick) {
                for (uint8_t pass : {uint8_t(1), uint8_t(2)}) {
                    SCOPED_TRACE("register " + std::to_string(reg) + " quicker mate " + std::to_string(quick) +
                                 " pass " + std::to_string(pass));
                    // A new problem for each run: no entries carry over from another combination,
                    // and the position count covers this run alone.
                    FakeProblem problem;
                    if (reg) problem.EnableRegister();
                    problem.m_shLookForQuickerMateDepth = quick ? -1 : 0;
                    TestPosition pos(c.fen, plies);
                    TChessboard& b = pos.Board();
                    // A mate in 2 gets 3 + 10 = 13. With its own 3 half-moves as the total it
                    // would stay under the gate, and the register would save nothing.
                    b.m_shPliesTotal = static_cast<uint16_t>(plies + 10);
                    problem.Attach(b);
                    b.m_byPass = pass;
                    // Pass 1 searches under a heuristic and pass 2 without any; both must find the
                    // same keys. The parameters are computed afterwards, from the board as it then
                    // stands.
                    b.m_nHeuristics = pass == 1 ? uint32_t{SH_3MOVESTOMATE} : 0u;
                    b.m_nHeurParams = ComputeHeurParams(b);
                    EXPECT_EQ(Join(SearchKeys(b)), c.keys);
                    positions[reg][quick] += problem.m_llPositionCount;
                }
            }
        }
    }
    std::printf("positions searched: register off %lld / on %lld (quicker mate off); off %lld / on %lld (on)\n",
                static_cast<long long>(positions[0][0]), static_cast<long long>(positions[1][0]),
                static_cast<long long>(positions[0][1]), static_cast<long long>(positions[1][1]));
    // Compared over the sum of all problems and both passes, so a single problem may gain nothing.
    // Each setting of the quicker-mate search is held only against itself.
    EXPECT_LT(positions[1][0], positions[0][0]);
    EXPECT_LT(positions[1][1], positions[0][1]);
}

}  // namespace
