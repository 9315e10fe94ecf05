// The moves log of the forced-mate node: the lines of a logged member on a
// mate in three, and that logging changes neither answers nor stores.
#include <gtest/gtest.h>

#include <string>

// First: the node body names the members' own moves-log writers.
#include "engine/forced_mate/detail/node_body.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_text.h"
#include "engine/run/moves_log.h"
#include "engine/run/thread_split.h"
#include "engine/forced_mate/node.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/moves_log_fixture.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

constexpr NodeSettings kLogged{0, 1, true, Reg::On, false, 9};
constexpr NodeSettings kSilent{0, 1, false, Reg::On, false, 9};
// The register-free members write the same lines (their mating-line tree is
// the mate line of each proven move) and store nothing of their own.
constexpr NodeSettings kLoggedNoRegister{0, 1, true, Reg::Off, false, 9};
constexpr NodeSettings kSilentNoRegister{0, 1, false, Reg::Off, false, 9};

// A mate in three by checks, Qc2-c6+ first.
constexpr const char* kMateInThree = "k7/8/8/8/8/7K/2Q5/1B6 w";

class NodeLog : public MovesLogDirectory {
protected:
    struct Run {
        uint8_t answer;
        uint32_t stored;
        uint8_t rootEntry;
    };
    // The node with bound 3 on the position (5 half-moves left unless
    // given), in a search 11 half-moves long (so that proven positions are
    // stored), with a register of its own.
    template <NodeSettings S>
    Run Search(const char* fen, uint16_t plies = 5) {
        FakeProblem problem;
        problem.m_nId = kMovesLogProblemId;
        TAggregatedTemporaryChessboardRegister& reg = problem.EnableRegister();
        TestPosition pos(fen, plies);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_shPliesTotal = 11;
        b.m_byPass = 2;
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        Run run{ffm::FindForcedMate<S>(b, 3), reg.GetElementsIn(), 0};
        run.rootEntry = reg.Find(plies, b, b.m_nHeuristics, b.m_nHeurParams);
        if (b.m_pSearchContext->m_pMovesLog != nullptr) m_Log = Log(*b.m_pSearchContext, 0);
        return run;
    }
    std::string m_Log;
};

TEST_F(NodeLog, LoggingChangesNoAnswerAndNoStore) {
    for (const char* fen : {kMateInThree, "7k/8/6K1/8/8/8/8/5Q2 w", "k7/8/1Q6/8/8/8/8/7K w"}) {
        SCOPED_TRACE(fen);
        const Run silent = Search<kSilent>(fen);
        const Run logged = Search<kLogged>(fen);
        EXPECT_EQ(logged.answer, silent.answer);
        EXPECT_EQ(logged.stored, silent.stored);
        EXPECT_EQ(logged.rootEntry, silent.rootEntry);
        // The searches it calls store as before; the node's own stores go.
        const Run freeSilent = Search<kSilentNoRegister>(fen);
        const Run freeLogged = Search<kLoggedNoRegister>(fen);
        for (const Run& free : {freeSilent, freeLogged}) {
            EXPECT_EQ(free.answer, silent.answer);
            EXPECT_LE(free.stored, silent.stored);
        }
        EXPECT_EQ(freeLogged.stored, freeSilent.stored);
    }
}

TEST_F(NodeLog, TheLinesOfAMateInThree) {
    const Run run = Search<kLogged>(kMateInThree);
    ASSERT_EQ(run.answer, 1);
    const std::string withRegister = m_Log;
    std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
    ASSERT_EQ(Search<kLoggedNoRegister>(kMateInThree).answer, 1);
    EXPECT_EQ(m_Log, withRegister) << "the register-free member";
    // Per White move its line, per reply its line and the answer of the
    // node below (a leaf here); the mate line once every reply is answered.
    const std::string w(7, '\t'), b(8, '\t');
    EXPECT_EQ(m_Log, std::string(52, '-') + "\n" +                              //
                         w + "4.Qc2-a2 y0900200000c00\n" +                      //
                         b + "4 ... Ka8-b7 y0900200006000\n" + b + "4 ...no mate\n" +  //
                         w + "4.Qc2-a4 y0008A00000c00\n" +                      //
                         b + "4 ... Ka8-b7 y0008A00006000\n" + b + "4 ...no mate\n" +  //
                         w + "4.Qc2-c6 y0008000A00c00\n" +                      //
                         b + "4 ... Ka8-a7 y0008000A03000\n" + b + "4 ...mate\n" +     //
                         b + "4 ... Ka8-b8 y0008000A00o00\n" + b + "4 ...mate\n" +     //
                         w + "4.mate\n");
}

// With more half-moves left than the bound allows, a leaf that finds no
// mate says the bound ended its line; a leaf that mates says mate.
TEST_F(NodeLog, ALeafCutByTheBoundLogsTheEndOfTheDepthOnlyWithoutAMate) {
    ASSERT_EQ(Search<kLogged>(kMateInThree, 7).answer, 1);
    const std::string w(5, '\t'), b(6, '\t');
    EXPECT_EQ(m_Log, std::string(52, '-') + "\n" +                                                 //
                         w + "3.Qc2-a2 y0900200000c00\n" +                                         //
                         b + "3 ... Ka8-b7 y0900200006000\n" + b + "3 ...end of FindForcedMate depth\n" +  //
                         w + "3.Qc2-a4 y0008A00000c00\n" +                                         //
                         b + "3 ... Ka8-b7 y0008A00006000\n" + b + "3 ...end of FindForcedMate depth\n" +  //
                         w + "3.Qc2-c6 y0008000A00c00\n" +                                         //
                         b + "3 ... Ka8-a7 y0008000A03000\n" + b + "3 ...mate\n" +                //
                         b + "3 ... Ka8-b8 y0008000A00o00\n" + b + "3 ...mate\n" +                //
                         w + "3.mate\n");
}

// A node whose list is empty ends with its doubtful line on its own record;
// only a list the generator left empty names the forced-mate search as the
// reason, a resumed empty list prints the reason held before.
TEST_F(NodeLog, AnEmptyListEndsWithTheDoubtfulLineAndItsReason) {
    struct Case {
        const char* name;
        bool logged;
        uint8_t handOver;
        int32_t reason;  // held after the node
    };
    const Case cases[] = {
        {"generated", true, 0, int32_t(SH_FINDFORCEDMATE)},
        {"resumed", true, 1, int32_t(SH_SAVEQUEENROOK)},
        {"generated, no log", false, 0, int32_t(SH_SAVEQUEENROOK)},
        {"a worker that finds every shared move taken", true, 3, int32_t(SH_SAVEQUEENROOK)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
        FakeProblem problem;
        problem.m_nId = kMovesLogProblemId;
        problem.EnableRegister();
        // Lone kings: no check for level 0 to list, no quick mate.
        TestPosition pos("k7/8/8/8/8/8/8/K7 w", 5);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_shPliesTotal = 11;
        b.m_byPass = 2;
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        OpenMovesLogger(ctx);
        ctx.m_nDoubtfulReason = int32_t(SH_SAVEQUEENROOK);
        TMove none[1] = {};
        ctx.m_pResumeMoves = none;
        ctx.m_byResumeMoveCount = 0;
        TSplitMoveArray shared;
        shared.m_aMoves[0] = LegalMoves(b).front();
        shared.m_byCount = shared.m_byNextIndex = 1;
        ctx.m_pSplitMoveArray = &shared;
        ctx.m_byHandOverState = c.handOver;
        const uint8_t answer =
            c.logged ? ffm::FindForcedMate<kLogged>(b, 3) : ffm::FindForcedMate<kSilent>(b, 3);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(ctx.m_byHandOverState, 0);
        EXPECT_EQ(ctx.m_nDoubtfulReason, c.reason);
        const std::string line = c.logged ? std::string(6, '\t') + "3 ...doubtful (" +
                                                SpecialHeuristicName(uint32_t(c.reason)) + ")\n"
                                          : std::string();
        EXPECT_EQ(Log(ctx, 0), std::string(52, '-') + "\n" + line);
    }
}

// A node the register answers, or a quick search, writes no line of its own.
TEST_F(NodeLog, ANodeAnsweredBeforeItsMovesWritesNoLine) {
    struct Case {
        const char* name;
        const char* fen;
        bool stored;  // the position is a stored mate
    };
    const Case cases[] = {
        {"the register's mate", "k7/8/8/8/8/8/8/K7 w", true},
        {"a quick search's mate", "7k/8/6K1/8/8/8/8/5Q2 w", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
        FakeProblem problem;
        problem.m_nId = kMovesLogProblemId;
        TAggregatedTemporaryChessboardRegister& reg = problem.EnableRegister();
        TestPosition pos(c.fen, 7);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_shPliesTotal = 11;
        b.m_byPass = 2;
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        if (c.stored) reg.Insert(7, b, true);
        TSearchContext& ctx = *b.m_pSearchContext;
        OpenMovesLogger(ctx);
        EXPECT_EQ(ffm::FindForcedMate<kLogged>(b, 4), 1);
        EXPECT_EQ(Log(ctx, 0), std::string(52, '-') + "\n");
    }
}

// The full mate search of a reply the member left open follows the member's
// moves-log setting: it writes its own lines only in a logging member.
TEST_F(NodeLog, OnlyTheLoggingMembersRescueWithTheLoggingFullSearch) {
    for (const int8_t verify : {int8_t(1), int8_t(0)}) {
        for (const bool log : {true, false}) {
            SCOPED_TRACE(std::string(log ? "logging" : "silent") + ", VerifyHeuristics " + std::to_string(verify));
            const ffm::detail::RuntimeCell cell{NodeSettings{1, verify, log, Reg::Off, false, 9}};
            ffm::detail::NodeStep<ffm::detail::RuntimeCell> step{cell, ffm::kWorkerBound, false};
            FakeProblem problem;
            problem.m_nId = kMovesLogProblemId;
            TestPosition pos(kMateInThree, 5);
            TChessboard& b = pos.Board();
            problem.Attach(b);
            b.m_shPliesTotal = 11;
            b.m_byPass = 2;
            b.m_nHeuristics = 0;
            b.m_nHeurParams = ComputeHeurParams(b);
            TSearchContext& ctx = *b.m_pSearchContext;
            OpenMovesLogger(ctx);
            const std::string opened = Log(ctx, 0);
            EXPECT_EQ(step.FullMateSearch(b), 1);
            EXPECT_EQ(Log(ctx, 0) != opened, log) << Log(ctx, 0);
            ctx.ResetPositionData(true);
        }
    }
}

}  // namespace
