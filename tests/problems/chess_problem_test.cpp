// The problem record: defaults, stipulation setters, copies, registers and
// the links the search reads it through.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>

#include <vector>

#include <thread>

#include "engine/run/search_context.h"
#include "platform/system_info.h"
#include "problems/chess_problem.h"
#include "stores/registers/solved_problems_db.h"
#include "problems/position_text.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/run.h"
#include "problems/solving_driver.h"

namespace {

TEST(ChessProblem, NewRecordDefaults) {
    TChessProblem p;
    EXPECT_EQ(p.m_byType, PROBLEM_DIRECT_MATE);
    // Three half-moves are a mate in 2: a direct mate in n moves takes 2n - 1.
    EXPECT_EQ(p.m_shPlies, 3);
    EXPECT_EQ(p.m_shSearchPlies.load(), 3);
    EXPECT_EQ(p.m_nOptions, 0u);
    EXPECT_TRUE(p.m_wsDescription.empty());
    ASSERT_NE(p.GetRootBoard(), nullptr);
    EXPECT_EQ(p.GetCurrentBoard(), p.GetRootBoard());
    EXPECT_EQ(p.GetRootBoard()->m_pProblem, &p);
    for (uint8_t sq : p.GetRootBoard()->m_aBoard) EXPECT_EQ(sq, 0);
    EXPECT_TRUE(p.m_bRunFinished.load());
    EXPECT_EQ(p.GetRunState(), 0);
    EXPECT_EQ(p.m_shLookForQuickerMateDepth, -1);
    EXPECT_EQ(p.m_nThreadPriority, -1);
    EXPECT_EQ(p.m_byThreadCount, 1);
    EXPECT_FALSE(p.m_bCurrentPositionSearch.load());
    EXPECT_EQ(p.m_pfnSolutionFound, nullptr);
    EXPECT_EQ(p.m_aRelaxationStepTicks[255], 0u);
}

// One record goes through all the cases in turn, so each setter must also overwrite what the case
// before it left. ShiftStipulation counts whole moves and stays within 1 and 300: #2 shifted by -5
// stops at #1 (1 half-move), and #299 shifted by 5 stops at #300 (2 * 300 - 1 = 599).
TEST(ChessProblem, StipulationSetters) {
    TChessProblem p;
    struct Case {
        void (*set)(TChessProblem&);
        uint8_t type;
        uint16_t plies;
        const char* text;
    } cases[] = {
        {[](TChessProblem& q) { q.SetDirectMateLength(5); }, PROBLEM_DIRECT_MATE, 9, "#5"},
        {[](TChessProblem& q) { q.SetSelfmateLength(3); }, PROBLEM_SELFMATE, 7, "s#3"},
        {[](TChessProblem& q) { q.SetGame(); }, PROBLEM_GAME, 255, "game"},
        {[](TChessProblem& q) { q.SetDirectMateLength(2); q.ShiftStipulation(3); }, PROBLEM_DIRECT_MATE, 9, "#5"},
        {[](TChessProblem& q) { q.SetDirectMateLength(2); q.ShiftStipulation(-5); }, PROBLEM_DIRECT_MATE, 1, "#1"},
        {[](TChessProblem& q) { q.SetDirectMateLength(299); q.ShiftStipulation(5); }, PROBLEM_DIRECT_MATE, 599, "#300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.set(p);
        EXPECT_EQ(p.m_byType, c.type);
        EXPECT_EQ(p.m_shPlies, c.plies);
        // The length is held in four places, twice in the record and twice on the root board; a
        // setter that missed one would leave them disagreeing.
        EXPECT_EQ(p.m_shSearchPlies.load(), c.plies);
        EXPECT_EQ(p.GetRootBoard()->m_shPliesLeft, c.plies);
        EXPECT_EQ(p.GetRootBoard()->m_shPliesTotal, c.plies);
        EXPECT_EQ(p.StipulationText(), c.text);
    }
}

// A copy takes over the definition (id, stipulation, description, answers, thread priority and
// position) while its run state is 0 and its boards belong to the copy itself.
TEST(ChessProblem, CopyKeepsTheDefinitionAndStartsAFreshRun) {
    TChessProblem p;
    p.m_nId = 17;
    p.SetDirectMateLength(3);
    p.m_wsDescription = L"copy me";
    p.m_vAnswers.push_back(TMove{0, 40, 0, 0});
    p.m_nThreadPriority = 2;
    TChessboard board(false);
    TFenRecord rec;
    ReadFENOrThrow(&board, "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq D6 0 12", rec);
    // The flags name the castling rights that are gone: white long and black short are passed, and
    // the FEN read back below still says "Kq".
    p.SetStartPosition(board, CASTLE_WHITE_LONG | CASTLE_BLACK_SHORT, rec.m_byEnPassant);
    p.StopAllThreads();
    TChessProblem copy(p);
    EXPECT_EQ(copy.m_nId, 17u);
    EXPECT_EQ(copy.m_shPlies, 5);
    EXPECT_EQ(copy.m_wsDescription, L"copy me");
    EXPECT_EQ(copy.m_vAnswers.size(), 1u);
    EXPECT_EQ(copy.m_nThreadPriority, 2);
    EXPECT_EQ(copy.GetRunState(), 0);
    // The back pointer must be set anew for the copy; taken over as it was, it would lead from the
    // copy's board to the original record.
    EXPECT_EQ(copy.GetRootBoard()->m_pProblem, &copy);
    std::string a, b;
    GetFEN(p.GetRootBoard(), a, false, 12);
    GetFEN(copy.GetRootBoard(), b, false, 12);
    // Checked against the literal text first, so that the comparison after it cannot pass on two
    // equally wrong positions.
    EXPECT_EQ(a, "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq D6 0 12");
    EXPECT_EQ(b, a);
    // The copy's history is its own: nothing points into the original.
    for (const TChessboard* x = copy.GetRootBoard(); x; x = x->m_pParent)
        for (const TChessboard& h : p.m_vStartHistory) EXPECT_NE(x, &h);
}

TEST(ChessProblem, RegistersAreCreatedOnFirstUse) {
    TChessProblem p;
    EXPECT_EQ(p.m_TemporaryRegister.get(), nullptr);
    TAggregatedTemporaryChessboardRegister& reg = p.TemporaryRegister();
    EXPECT_EQ(&reg, p.m_TemporaryRegister.get());
    EXPECT_EQ(reg.m_pOwnerProblem, &p);
    EXPECT_EQ(reg.m_bNoFiles, 1);
    // A second call must give the same object, or references taken earlier would no longer be to
    // the register in use.
    EXPECT_EQ(&p.TemporaryRegister(), &reg);
    TSolvedProblemsRegister& solved = p.SolvedProblemsRegister();
    EXPECT_EQ(&solved, p.m_SolvedProblemsRegister.get());
}

// The solve threads and the window ask for the register at once: one is
// created, and every thread gets that one.
TEST(ChessProblem, TemporaryRegisterIsCreatedOnceWhenThreadsRaceForIt) {
    TChessProblem p;
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<TAggregatedTemporaryChessboardRegister*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Each thread counts itself in and spins until all eight have arrived, so the first
            // calls fall as close together as possible.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            // Each thread writes only its own slot of a vector sized beforehand, so no lock is
            // needed, and the slots are read after the joins.
            seen[i] = &p.TemporaryRegister();
        });
    for (auto& t : threads) t.join();
    for (auto* reg : seen) EXPECT_EQ(reg, p.m_TemporaryRegister.get());
    // Reset only after the pointers in seen have been compared; they dangle from here on.
    p.m_TemporaryRegister.reset();
    EXPECT_EQ(p.m_TemporaryRegister.get(), nullptr);
    EXPECT_NE(&p.TemporaryRegister(), nullptr) << "created again after a reset";
}

TEST(ChessProblem, KeyMovesAreKeptOnce) {
    TChessProblem p;
    p.AddKeyMove(TMove{0, 40, 0, 5});
    p.AddKeyMove(TMove{0, 40, 0x40, 9});  // same move, other flags and score
    p.AddKeyMove(TMove{52, 60, 8, 0});
    p.AddKeyMove(TMove{52, 60, 12, 0});
    // Four adds leave three moves. The second equals the first, as neither the score nor 0x40 in
    // the third field tells moves apart, but 8 and 12 in that field do.
    EXPECT_EQ(p.m_vKeyMoves.size(), 3u);
}

// The first half checks that each helper takes a null run and gives a neutral answer; the second
// half checks the same kind of calls on the run inside a record.
TEST(ProblemLink, NoRunAndTheProblemsRun) {
    EXPECT_EQ(RunStateOf(nullptr), 0);
    EXPECT_FALSE(RequestRunStateOf(nullptr, 3, -1));
    EXPECT_FALSE(IsKeyMoveToStopOf(nullptr, TMove{}));
    EXPECT_EQ(AllocateWorkerIdOf(nullptr, -1, 0), -1) << "a search of no run is never split";
    AddPositionCountTo(nullptr, 5);

    TChessProblem p;
    p.SetDirectMateLength(4);
    TSolveRun* const run = &p.m_run;
    // The request names thread 2, so that thread sees a stop and thread 1 does not.
    EXPECT_TRUE(RequestRunStateOf(run, 3, 2));
    EXPECT_TRUE(IsStopForThread(run, 2));
    EXPECT_FALSE(IsStopForThread(run, 1));
    // Asking for state 0 again is refused while the stop for thread 2 stands.
    EXPECT_FALSE(run->SetRunState(0, 2));
    AddPositionCountTo(run, 7);
    EXPECT_EQ(p.m_run.m_llPositionCount.load(), 7);
    // Four moves are 2 * 4 - 1 = 7 half-moves; the 7 positions added above are a separate number.
    EXPECT_EQ(SearchSettingsOf(&p).m_shSearchPlies, 7);
    TStoredMoveList stops;
    stops.Add(TMove{1, 2, 0, 0});
    p.m_run.m_pKeyMoveReport = &stops;
    // The score of 99 differs from the listed move's 0 and must not matter, while another target
    // square, as in the next check, must.
    EXPECT_TRUE(IsKeyMoveToStopOf(run, TMove{1, 2, 0, 99}));
    EXPECT_FALSE(IsKeyMoveToStopOf(run, TMove{1, 3, 0, 0}));
}

// The searches on a board reach the run of the board's problem through the
// board's context, also after the context is reset for the next line.
TEST(ProblemLink, ABoardServesTheRunOfItsProblem) {
    TChessProblem p;
    TChessboard board(true);
    EXPECT_EQ(RunOf(board), nullptr);
    board.m_pProblem = &p;
    // AttachSolveRun takes the run from the board's present m_pProblem, so it is called again
    // after that pointer changes; with a null problem it detaches the run.
    AttachSolveRun(board);
    EXPECT_EQ(RunOf(board), &p.m_run);
    board.m_pSearchContext->ResetPositionData(false);
    EXPECT_EQ(RunOf(board), &p.m_run) << "a reset lost the run";
    board.m_pProblem = nullptr;
    AttachSolveRun(board);
    EXPECT_EQ(RunOf(board), nullptr);
    FreeSearchContext(board);

    // The record's own root board needs no AttachSolveRun here: making its context already links
    // it to the run.
    EnsureRootContext(*p.m_pRootBoard);
    EXPECT_EQ(RunOf(*p.m_pRootBoard), &p.m_run);
}

// A node reads the live fields of its board's problem: through the run its
// context serves, or, for a board that reaches no run of its problem (a
// start board before its context, another problem's run), through the
// record's registration. A relaxation step's write of the safe mode is seen
// at once; a board of no problem reads the defaults.
TEST(ProblemLink, ABoardReadsTheLiveFieldsOfItsProblem) {
    TChessProblem p;
    p.SetDirectMateLength(4);
    // Mode 2 counts as wanting all solutions, which WantsAllSolutionsOf confirms below.
    p.m_bySolutionMode = 2;
    TChessboard board(true);
    board.m_pProblem = &p;
    EXPECT_EQ(ProblemFieldsOf(board), static_cast<TRunProblemFields*>(&p)) << "no run attached yet";
    EXPECT_EQ(SearchSettingsOf(board).m_shSearchPlies, 7);
    TChessProblem other;
    // Points the context at a foreign run on purpose: the board's m_pProblem has to win, or the
    // node would read the other problem's settings.
    board.m_pSearchContext->m_pRun = &other.m_run;
    EXPECT_EQ(ProblemFieldsOf(board), static_cast<TRunProblemFields*>(&p)) << "another problem's run";
    AttachSolveRun(board);
    ASSERT_EQ(ProblemFieldsOf(board), static_cast<TRunProblemFields*>(&p));
    EXPECT_EQ(SearchSettingsOf(board).m_shSearchPlies, 7);
    EXPECT_TRUE(WantsAllSolutionsOf(ProblemFieldsOf(board)));
    // The struct holds pointers into the record, not copies. That is why a write through
    // m_pSafeMode shows in the next SearchSettingsOf without any further call.
    const TRelaxationProblemFields f = RelaxationFieldsOf(board);
    ASSERT_NE(f.m_pSafeMode, nullptr);
    *f.m_pSafeMode = true;
    EXPECT_TRUE(SearchSettingsOf(board).m_bSafeMode);
    EXPECT_EQ(f.m_pRunStartTick, &p.m_run.m_ullRunStartTick);
    EXPECT_EQ(f.m_pStepTicks, p.m_aRelaxationStepTicks.data());
    p.m_mapSeaSnakeIntro[3] = 1;
    EXPECT_TRUE(HasSeaSnakeIntroOf(board));
    EXPECT_EQ(SeaSnakeGuardsOf(board), &p.m_mapSeaSnakeGuards);

    // Only the board's pointer is cleared; the context still serves the run of p. Safe mode is
    // still on in p, so reading false below shows that the defaults are used and not the record.
    board.m_pProblem = nullptr;
    EXPECT_EQ(ProblemFieldsOf(board), nullptr) << "the context's run is not this board's problem";
    EXPECT_FALSE(SearchSettingsOf(board).m_bSafeMode);
    EXPECT_FALSE(HasSeaSnakeIntroOf(board));
    EXPECT_EQ(RelaxationFieldsOf(board).m_pSafeMode, nullptr);
    FreeSearchContext(board);

    // On the heap, so that the record's life can end in the middle of the test.
    auto brief = std::make_unique<TChessProblem>();
    // Kept as a number because the record is gone at the second lookup, which must work from the
    // address alone and never read through it.
    volatile uintptr_t address = reinterpret_cast<uintptr_t>(brief.get());
    EXPECT_EQ(RegisteredProblemFields(brief.get()), static_cast<TRunProblemFields*>(brief.get()));
    brief.reset();
    EXPECT_EQ(RegisteredProblemFields(reinterpret_cast<const TChessProblem*>(address)), nullptr)
        << "a record leaves the registry with its life";
}

// The run's calls up reach the record: a key found is listed once and told
// to the solution-found callback; the progress line reads the run's counters.
TEST(ProblemLink, TheRunsCallsReachTheRecord) {
    TChessProblem p;
    // Static, so that the lambda below can reach it without a capture. It outlives the test body,
    // hence the clear before use.
    static std::vector<uint32_t> told;
    told.clear();
    p.m_pfnSolutionFound = [](uint32_t move, const char*, uint32_t, const std::wstring&) { told.push_back(move); };
    TRunProblemFields* fields = p.m_run.m_pProblemFields;
    ASSERT_EQ(fields, static_cast<TRunProblemFields*>(&p));
    const TMove key{8, 16, 0, 0};
    AddKeyMoveTo(fields, key, "a2-a3");
    AddKeyMoveTo(fields, key, "a2-a3");
    ASSERT_EQ(p.m_vKeyMoves.size(), 1u);
    EXPECT_EQ(told, std::vector<uint32_t>{key.AsUInt32()}) << "a key already listed is not told again";
    // With no record behind the run the call must simply do nothing.
    AddKeyMoveTo(nullptr, key, "a2-a3");

    p.m_run.m_llPositionCount = 1234;
    p.m_run.SetProgressPercent(12.5f);
    const TProblemProgress progress = ProgressOf(fields);
    EXPECT_EQ(progress.m_llPositions, 1234);
    EXPECT_FLOAT_EQ(progress.m_fPercent, 12.5f);
    EXPECT_EQ(ProgressOf(nullptr).m_llPositions, 0);
}

TEST(ChessProblem, WorkerIdsAreDistinctBoundedAndGivenBack) {
    TChessProblem problem;
    const int32_t logical = static_cast<int32_t>(platform::GetLogicalProcessorCount());
    // Worker ids start above both ranges: with 8 logical processors 8 + 4 = 12 and 256 wins, with
    // 200 it is 200 + 100 = 300.
    const int16_t base = static_cast<int16_t>(std::max<int32_t>(logical + logical / 2, 256));
    const int16_t a = problem.AllocateWorkerId(), b = problem.AllocateWorkerId(), c = problem.AllocateWorkerId();
    EXPECT_EQ(a, base) << "above the key-move threads' 0..255 and L + L/2";
    EXPECT_EQ(b, base + 1);
    EXPECT_EQ(c, base + 2);
    // Frees an id between two taken ones, so the next call shows whether gaps are filled before
    // the range grows.
    problem.ReleaseWorkerId(b);
    EXPECT_EQ(problem.AllocateWorkerId(), b) << "the smallest free id again";
    // Every id up to 32766 taken: none is left, and -1 (all threads) is never handed out.
    for (int32_t id = base + 3; id < INT16_MAX; ++id) problem.m_run.m_setWorkerIds.insert(static_cast<int16_t>(id));
    // The ids were put straight into the run's set, so this call finds no gap and reports failure
    // with -1. One id released in the middle is then enough for the next call to succeed.
    EXPECT_EQ(problem.AllocateWorkerId(), -1);
    problem.ReleaseWorkerId(static_cast<int16_t>(base + 100));
    EXPECT_EQ(problem.AllocateWorkerId(), base + 100);
}

TEST(ChessProblem, WorkerSubtreeFollowsTheSplittingThreads) {
    TChessProblem problem;
    // Key-move thread 1 splits at 13 half-moves left into a and b; a splits
    // again at 11 into c; key-move thread 2 splits at 13 into d.
    const int16_t a = problem.AllocateWorkerId(1, 13), b = problem.AllocateWorkerId(1, 13);
    const int16_t c = problem.AllocateWorkerId(a, 11), d = problem.AllocateWorkerId(2, 13);
    struct Row {
        const char* name;
        int16_t worker, ancestor;
        // Half-moves left at the node asked about; a larger number lies nearer the root.
        uint16_t plies;
        bool expected;
    };
    // A worker belongs to the subtree if its chain of splitting threads leads to the ancestor
    // through splits at no more half-moves than asked. Worker a was split off thread 1 at 13, so
    // 13 and 15 hold and 11 does not; c reaches thread 1 by way of a. Siblings, the ancestor
    // itself and ids that were never handed out do not count.
    const Row rows[] = {
        {"handed out at this node", a, 1, 13, true},
        {"handed out below this node", a, 1, 15, true},
        {"handed out above this node", a, 1, 11, false},
        {"through a worker of its own", c, 1, 13, true},
        {"the worker's own split", c, a, 11, true},
        {"a sibling is no descendant", b, a, 11, false},
        {"another key-move thread's worker", d, 1, 13, false},
        {"a descendant's worker is not the ancestor's parent", a, c, 11, false},
        {"a key-move thread is never handed out", 2, 1, 13, false},
        {"the parent itself", 1, 1, 13, false},
    };
    for (const Row& r : rows) EXPECT_EQ(problem.IsWorkerInSubtree(r.worker, r.ancestor, r.plies), r.expected) << r.name;
    problem.ReleaseWorkerId(a);
    EXPECT_FALSE(problem.IsWorkerInSubtree(a, 1, 13)) << "a released id belongs to no subtree";
    // An id handed out again is recorded afresh.
    EXPECT_EQ(problem.AllocateWorkerId(2, 15), a);
    // The id now hangs under thread 2. Had its old parent been kept, it would still count as a
    // worker of thread 1 here.
    EXPECT_FALSE(problem.IsWorkerInSubtree(a, 1, 13));
    EXPECT_TRUE(problem.IsWorkerInSubtree(a, 2, 15));
}

TEST(ChessProblem, WorkerIdsOfThreadsRacingForThemAreDistinct) {
    TChessProblem problem;
    // Sized before the threads start and never grown, so the references they hold stay valid; each
    // thread appends only to its own list and needs no lock.
    std::vector<std::vector<int16_t>> taken(8);
    std::vector<std::thread> threads;
    for (auto& mine : taken)
        threads.emplace_back([&problem, &mine] {
            for (int i = 0; i < 200; ++i) mine.push_back(problem.AllocateWorkerId());
        });
    for (auto& t : threads) t.join();
    std::set<int16_t> all;
    for (const auto& mine : taken) all.insert(mine.begin(), mine.end());
    // Nothing is released, so all 8 * 200 = 1600 ids are out at the same time. The set drops
    // duplicates, and an id given to two threads would make the count smaller.
    EXPECT_EQ(all.size(), 1600u);
}

}  // namespace
