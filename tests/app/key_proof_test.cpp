// The exact proof of a key: which passes need it, that it reads nothing
// a pass under heuristics left in the problem's register, and that a key
// the solve proved once (or its mirror image, in the mirror pass) is not
// searched again. With several threads: a move proven by one thread is not
// proven again by another at the same time, a proof whose black replies
// other threads search gives the verdict of one search, and a stop for the
// proving thread ends its helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "app/solve_test_support.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/key_proof.h"
#include "engine/run/multithread_solve.h"
#include "engine/run/run.h"
#include "engine/run/search_hooks.h"
#include "engine/mate/mate_search.h"
#include "stores/tablebase/lichess_settings.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using solve_test::ProblemFromFen;

TMove MoveOn(TChessboard& board, const std::string& text) {
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalWhiteMoves(board, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (FormatMoveOnBoard(board, moves[i]) == text) return moves[i];
    ADD_FAILURE() << "no move " << text;
    return TMove{};
}

TEST(KeyProof, APassNeedsItOnceAnythingInexactCameBefore) {
    const struct {
        const char* name;
        uint32_t firstMask;
        uint8_t oneColour;
        bool registerFilled;
        int16_t tablebaseLevels;
        bool first, later;  // needed in the first pass, in a later pass without heuristics
    } cases[] = {
        {"exact from the start", 0, 0, false, 0, false, false},
        {"special heuristics first", SH_KEEPKINGONTHEEDGE, 0, false, 0, true, true},
        {"forcing lines first", SH_FINDFORCEDMATE, 0, false, 0, true, true},
        {"one-colour play", 0, 3, false, 0, true, true},
        {"entries in the register at the start", 0, 0, true, 0, true, true},
        {"tablebase answers read", 0, 0, false, 1, true, true},
    };
    const int16_t levels = GetLichessSettings().m_shLichessLevels.load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto problem = ProblemFromFen("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 6);
        TChessboard& root = *problem->m_pRootBoard;
        EnsureRootContext(root);
        problem->TemporaryRegister().SetBucketCount(0x4000, false);
        if (c.registerFilled) problem->TemporaryRegister().Insert(9, root, true);
        GetLichessSettings().m_shLichessLevels = c.tablebaseLevels;
        TKeyProof proof;
        root.m_nHeuristics = c.firstMask;
        root.m_byOneColorPlay = c.oneColour;
        root.m_byPass = 1;
        proof.StartPass(root);
        EXPECT_EQ(proof.Needed(), c.first);
        root.m_nHeuristics = 0;
        root.m_byOneColorPlay = 0;
        root.m_byPass = 2;
        proof.StartPass(root);
        EXPECT_EQ(proof.Needed(), c.later);
    }
    GetLichessSettings().m_shLichessLevels = levels;
}

// A false mate that a pass under heuristics stored after a non-key does
// not prove it: the proof searches on its own register. The key is the rook
// promotion; the king's step to e1 is no mate in six.
TEST(KeyProof, ItReadsNothingThePassesStored) {
    auto problem = ProblemFromFen("8/P7/1p6/1P6/8/5p2/7p/5K1k w - - 0 1", 6);
    TChessboard& root = *problem->m_pRootBoard;
    EnsureRootContext(root);
    root.m_shPliesLeft = root.m_shPliesTotal = 11;
    root.m_nHeuristics = 0;
    root.m_byPass = 2;
    problem->TemporaryRegister().SetBucketCount(0x4000, false);
    TKeyProof proof;
    EXPECT_TRUE(proof.Prove(root, MoveOn(root, "a7-a8R"), 11));
    const TMove quiet = MoveOn(root, "Kf1-e1");
    EXPECT_FALSE(proof.Prove(root, quiet, 11));
    // Every reply to the king's step stored as mated, as a faulty pass could
    // have left it: the plain search now takes the move for a key.
    TChessboard* child = PrepareChild(root);
    TMove played = quiet;
    ASSERT_NE(MakeWhiteMove(*child, played), MOVE_REFUSED);
    TMove replies[MAX_MOVES];
    const uint8_t n = CollectLegalBlackMoves(*child, replies);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* next = PrepareChild(*child);
        TMove reply = replies[i];
        ASSERT_NE(MakeBlackMove(*next, reply, true), MOVE_REFUSED);
        problem->TemporaryRegister().Insert(9, *next, true);
        ASSERT_EQ(problem->TemporaryRegister().Find(9, *next, next->m_nHeuristics, next->m_nHeurParams), 1)
            << "the fixture: the entry is stored";
    }
    ASSERT_GT(n, 0);
    EXPECT_EQ(FindMateBlackToMove(*child), NODE_MATE) << "the fixture: the stored entries make it a mate";
    EXPECT_FALSE(proof.Prove(root, quiet, 11));
}

// Proofs kept for the solve: a key found again at the same depth, or its
// mirror image on the start board mirrored, is taken as proven; another
// depth and a move that failed its search are searched again.
TEST(KeyProof, AKeyProvenOnceIsNotSearchedAgain) {
    auto problem = ProblemFromFen("8/P7/1p6/1P6/8/5p2/7p/5K1k w - - 0 1", 6);
    TChessboard& root = *problem->m_pRootBoard;
    EnsureRootContext(root);
    root.m_shPliesLeft = root.m_shPliesTotal = 11;
    problem->TemporaryRegister().SetBucketCount(0x4000, false);
    TProvenKeys known;
    auto searches = [] { return g_KeyProofTotals.m_llProofs.load(); };

    const TMove key = MoveOn(root, "a7-a8R"), quiet = MoveOn(root, "Kf1-e1");
    int64_t before = searches();
    {
        TKeyProof first(&known);
        EXPECT_TRUE(first.Prove(root, key, 11));
        EXPECT_FALSE(first.Prove(root, quiet, 11));
    }
    EXPECT_EQ(searches() - before, 2);
    before = searches();
    TKeyProof again(&known);
    EXPECT_TRUE(again.Prove(root, key, 11));
    EXPECT_EQ(searches() - before, 0) << "the same key at the same depth";
    EXPECT_FALSE(again.Prove(root, quiet, 11));
    EXPECT_EQ(searches() - before, 1) << "a failed search proves nothing to keep";
    before = searches();
    // The promotion mates in six moves, not in five.
    EXPECT_FALSE(again.Prove(root, key, 9)) << "another depth";
    EXPECT_EQ(searches() - before, 1);

    // The mirror pass: the start board mirrored in place.
    MirrorProblemBoardHorizontally(root);
    known.SetMirrored(true);
    EXPECT_FALSE(known.Contains(key, 11)) << "a7-a8R is no move of the mirrored board";
    const TMove mirroredKey = MoveOn(root, "h7-h8R");
    before = searches();
    TKeyProof mirrored(&known);
    EXPECT_TRUE(mirrored.Prove(root, mirroredKey, 11));
    EXPECT_EQ(searches() - before, 0) << "the mirror image of a proven key";
    MirrorProblemBoardHorizontally(root);
}

// A flag one thread raises and another waits for, with a deadline.
class TSignal {
public:
    void Raise() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bRaised = true;
        }
        m_cv.notify_all();
    }
    bool Wait(std::chrono::seconds deadline = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, deadline, [&] { return m_bRaised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bRaised = false;
};

// The mate in six of the tests above, ready for exact proofs: the rook
// promotion is the key, the king's step no mate.
struct TProofFixture {
    std::unique_ptr<TChessProblem> problem = ProblemFromFen("8/P7/1p6/1P6/8/5p2/7p/5K1k w - - 0 1", 6);
    TChessboard& root = *problem->m_pRootBoard;
    TProofFixture() {
        EnsureRootContext(root);
        root.m_shPliesLeft = root.m_shPliesTotal = 11;
        root.m_nHeuristics = 0;
        root.m_byPass = 2;
        root.m_pSearchContext->m_shWorkerId = 0;
        problem->TemporaryRegister().SetBucketCount(0x4000, false);
    }
};

struct TProofCounts {
    int64_t proofs, shared, helps;
    static TProofCounts Now() {
        return {g_KeyProofTotals.m_llProofs.load(), g_KeyProofTotals.m_llShared.load(),
                g_KeyProofTotals.m_llHelps.load()};
    }
    TProofCounts operator-(const TProofCounts& o) const { return {proofs - o.proofs, shared - o.shared, helps - o.helps}; }
};

// Two key-move threads find the same move mating (a pass and its search
// ahead for a later pass): one exact search runs, and the second asker
// takes its verdict, helping it with a reply meanwhile.
TEST(KeyProof, TwoThreadsAskingForOneMoveRunOneSearch) {
    for (const char* text : {"a7-a8R", "Kf1-e1"}) {
        SCOPED_TRACE(text);
        TProofFixture f;
        const TMove move = MoveOn(f.root, text);
        TKeyMoveBoard second(f.root);  // the other thread's copy of the root
        second.board.m_pSearchContext->m_shWorkerId = 1;
        static TSignal* s_pHelping;
        TSignal helping;
        s_pHelping = &helping;
        TKeyProof proof;
        proof.SetSharing(true);
        bool secondVerdict = false;
        std::thread other;
        // The second thread asks once the first proof has its replies out,
        // and the first goes on once the second holds one of them.
        static std::function<void()> s_StartSecond;
        s_StartSecond = [&] { other = std::thread([&] { secondVerdict = proof.Prove(second.board, move, 11); }); };
        static bool s_bStarted;
        s_bStarted = false;
        proof.m_pfnRepliesOut = [](TKeyProof&) {
            if (std::exchange(s_bStarted, true)) return;  // the second asker's own proof, where one runs
            s_StartSecond();
            EXPECT_TRUE(s_pHelping->Wait()) << "the second asker helps the running proof";
        };
        proof.m_pfnHelperHoldsReply = [](TKeyProof&) { s_pHelping->Raise(); };
        const TProofCounts before = TProofCounts::Now();
        const bool firstVerdict = proof.Prove(f.root, move, 11);
        other.join();
        const TProofCounts d = TProofCounts::Now() - before;
        const bool mate = std::string(text) == "a7-a8R";
        EXPECT_EQ(firstVerdict, mate);
        EXPECT_EQ(secondVerdict, mate);
        EXPECT_EQ(d.proofs, 1) << "one exact search";
        EXPECT_EQ(d.shared, 1);
        EXPECT_EQ(d.helps, 1);
    }
}

// A proof whose black replies another thread searched gives the verdict of
// the one search of the key's black node: on the key, on a move that is no
// key, and on that move while the problem's register holds false mates for
// all its replies (as a pass under heuristics could leave them). Here the
// helper takes every reply before the proving thread takes any.
TEST(KeyProof, AProofSharedOutGivesTheVerdictOfOneSearch) {
    const struct {
        const char* move;
        bool falseMates;
        bool mate;
    } cases[] = {
        {"a7-a8R", false, true},
        {"Kf1-e1", false, false},
        {"Kf1-e1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.move) + (c.falseMates ? " with false mates stored" : ""));
        bool verdicts[2] = {};
        for (const bool shared : {false, true}) {
            TProofFixture f;
            const TMove move = MoveOn(f.root, c.move);
            if (c.falseMates) {
                TChessboard* child = PrepareChild(f.root);
                TMove played = move;
                ASSERT_NE(MakeWhiteMove(*child, played), MOVE_REFUSED);
                TMove replies[MAX_MOVES];
                const uint8_t n = CollectLegalBlackMoves(*child, replies);
                for (uint8_t i = 0; i < n; ++i) {
                    TChessboard* next = PrepareChild(*child);
                    TMove reply = replies[i];
                    ASSERT_NE(MakeBlackMove(*next, reply, true), MOVE_REFUSED);
                    f.problem->TemporaryRegister().Insert(9, *next, true);
                }
            }
            TKeyProof proof;
            proof.SetSharing(shared);
            // The proving thread helps itself before it searches: a helper's
            // board and context take every reply.
            proof.m_pfnRepliesOut = [](TKeyProof& p) { EXPECT_TRUE(p.Help()); };
            const TProofCounts before = TProofCounts::Now();
            verdicts[shared] = proof.Prove(f.root, move, 11);
            const TProofCounts d = TProofCounts::Now() - before;
            EXPECT_EQ(d.proofs, 1);
            EXPECT_EQ(d.helps, shared ? 1 : 0);
        }
        EXPECT_EQ(verdicts[0], c.mate) << "one search";
        EXPECT_EQ(verdicts[1], c.mate) << "its replies shared out";
    }
}

// A stop meant for the proving thread alone ends the searches of its
// helpers, whose own worker ids it does not name: the helper, held at its
// first position after the stop, sees its search given up.
TEST(KeyProof, AStopForTheProvingThreadEndsItsHelpers) {
    TProofFixture f;
    const TMove key = MoveOn(f.root, "a7-a8R");
    static TSolveRun* s_pRun;
    static std::atomic<bool> s_bHelperHeld{false}, s_bGivenUp{false};
    static std::thread::id s_Helper;
    s_pRun = RunOf(f.root);
    ASSERT_NE(s_pRun, nullptr);
    s_bHelperHeld = false;
    s_bGivenUp = false;
    static TSignal* s_pHolding;
    TSignal holding;
    s_pHolding = &holding;
    TKeyProof proof;
    proof.SetSharing(true);
    std::thread helper;
    static std::function<void()> s_StartHelper;
    s_StartHelper = [&] { helper = std::thread([&] { EXPECT_TRUE(proof.Help()); }); };
    proof.m_pfnRepliesOut = [](TKeyProof&) {
        s_StartHelper();
        EXPECT_TRUE(s_pHolding->Wait());
    };
    proof.m_pfnHelperHoldsReply = [](TKeyProof&) {
        s_Helper = std::this_thread::get_id();
        s_pHolding->Raise();
    };
    g_pfnPositionCountedHook.store([](const TChessboard& board) {
        if (std::this_thread::get_id() != s_Helper || s_bHelperHeld.exchange(true)) return;
        // The user stops the proving thread (worker 0) while the helper searches.
        s_pRun->SetRunState(RUNSTATE_STOP, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (board.m_pSearchContext->m_byPause.load() != 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s_bGivenUp = board.m_pSearchContext->m_byPause.load() == 2;
    });
    const bool verdict = proof.Prove(f.root, key, 11);
    g_pfnPositionCountedHook.store(nullptr);
    helper.join();
    s_pRun->ClearRunState();
    EXPECT_TRUE(s_bHelperHeld.load()) << "the fixture: the helper searched";
    EXPECT_TRUE(s_bGivenUp.load()) << "the helper's search is given up";
    EXPECT_FALSE(verdict) << "a stopped proof proves nothing";
}

}  // namespace
