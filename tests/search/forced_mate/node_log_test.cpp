// The moves log of the forced-mate node: the lines of a logged member on a
// mate in three, and that logging changes neither answers nor stores.
#include <gtest/gtest.h>

#include <string>

#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "search/forced_mate/node.h"
#include "search/moves_log.h"
#include "search/special_heuristics.h"
#include "../moves_log_fixture.h"
#include "../search_test_support.h"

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
        TAggregatedTemporaryChessboardRegister& reg = problem.EnableRegister();
        TestPosition pos(fen, plies);
        TChessboard& b = pos.Board();
        b.m_pProblem = problem.AsProblem();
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

// White has no move: the generated list is empty. A logged member names
// the forced-mate restriction as the reason of its doubtful line; a silent
// one writes nothing and leaves the reason alone. Level 0 and level 9, with
// and without the register.
TEST_F(NodeLog, AnEmptyCandidateListIsLoggedAsDoubtfulByTheForcedMateRestriction) {
    struct Case {
        const char* name;
        NodeSettings settings;
        int32_t reason;  // afterwards
        bool line;
    };
    const Case cases[] = {
        {"level 9, logged", {9, 1, true, Reg::On, false, 11}, int32_t(SH_FINDFORCEDMATE), true},
        {"level 9, silent", {9, 1, false, Reg::On, false, 11}, 77, false},
        {"level 9, NoVerify, logged", {9, 0, true, Reg::On, false, 11}, int32_t(SH_FINDFORCEDMATE), true},
        {"level 0 without the register, logged", {0, -1, true, Reg::Off, false, 9}, int32_t(SH_FINDFORCEDMATE), true},
        {"level 0 without the register, silent", {0, -1, false, Reg::Off, false, 9}, 77, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
        FakeProblem problem;
        TestPosition pos("k7/8/8/8/8/1q6/8/K7 w", 5);  // Ka1 stalemated by Qb3
        TChessboard& b = pos.Board();
        b.m_pProblem = problem.AsProblem();
        b.m_shPliesTotal = 11;  // a node inside the search writes its lines
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_chFFMLevel = c.settings.level;
        ctx.m_nDoubtfulReason = 77;
        OpenMovesLogger(ctx);  // as the lines above this node would have
        EXPECT_EQ(ffm::FindForcedMateBySettings(c.settings, b, ffm::kReplyBound), 0);
        EXPECT_EQ(ctx.m_nDoubtfulReason, c.reason);
        const std::string log = Log(ctx, 0);
        EXPECT_EQ(log.find("doubtful (") != std::string::npos, c.line) << log;
    }
}

}  // namespace
