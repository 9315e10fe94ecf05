// The moves log: the bytes of every kind of line, the files they go to, the
// gate of the probes, and the move-tree file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/chessboard_id.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_text.h"
#include "platform/paths.h"
#include "engine/run/moves_log.h"
#include "engine/analysis/nested_deepening.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/moves_log_fixture.h"
#include "engine/support/search_test_support.h"

namespace fs = std::filesystem;

namespace {

std::string IdOf(const TChessboard& board) {
    TChessboardId id;
    id.Encode(board.m_aBoard);
    return id.ToAlphanum6();
}

const std::string kDashes52(52, '-');

// Positions of a fake problem (id 7, the fixture's).
class MovesLog : public MovesLogDirectory {
protected:
    MovesLog() { m_Problem.m_nId = kMovesLogProblemId; }
    void Attach(TestPosition& pos) { pos.Board().m_pProblem = m_Problem.AsProblem(); }
    FakeProblem m_Problem;
};

TEST_F(MovesLog, FileNamesAndTheFirstMoveLineOfAPass) {
    EXPECT_EQ(MovesLogFileName(12, 3), ".\\MovesLogger_problem12_thread3.log");
    EXPECT_EQ(MoveTreeFileName(12), ".\\P12.log");

    const struct {
        uint8_t pass;
        uint8_t relaxationSlot;
        uint32_t mask;
        const char* passText;  // after " Pass "; a "1%c ..." text gets the heuristics text appended
    } cases[] = {
        {1, 0, SH_3MOVESTOMATE, "1a Heur=2097152 HeurParams=5 "},
        {1, 2, SH_3MOVESTOMATE, "1c Heur=2097152 HeurParams=5 "},
        {1, 0, SH_ZUGZWANG | SH_3MOVESTOMATE, "1a Heur=-2145386496 HeurParams=5 "},
        {3, 0, SH_3MOVESTOMATE, "3"},
    };
    for (const auto& c : cases) {
        TestPosition pos("8/8/8/8/8/8/k7/2K4R w", 7);
        Attach(pos);
        TChessboard& root = pos.Board();
        root.m_byPass = c.pass;
        root.m_nHeuristics = c.mask;
        root.m_nHeurParams = 5;
        TSearchContext& ctx = *root.m_pSearchContext;
        ctx.m_byRelaxationSlot = c.relaxationSlot;
        TChessboard* child = PlayLine(root, {"h1h3"});
        LogMoveToMovesLogger(*child, nullptr, true);
        std::string expected = kDashes52 + "\n\t1.Rh1-h3 " + IdOf(*child) + " Pass " + c.passText;
        if (c.pass == 1) expected += HeuristicsText(*child, true, SearchHeuristicsInputs(*child));
        EXPECT_EQ(Log(ctx, 0), expected + "\n") << c.passText;
        ctx.ResetPositionData(true);  // closes the log; the next case starts a new file
        fs::remove(m_Dir / "MovesLogger_problem7_thread0.log");
    }
}

TEST_F(MovesLog, MoveResultAndMessageLinesByDepth) {
    TestPosition pos("4k3/8/8/8/8/8/8/R3K2R w", 7);
    Attach(pos);
    TChessboard& root = pos.Board();
    root.m_byPass = 3;
    TSearchContext& ctx = *root.m_pSearchContext;
    // Before the first move line opens the file, results and messages are lost.
    LogResultToMovesLogger(root, 0);
    TChessboard* white = PlayLine(root, {"e1g1"});
    LogResultToMovesLogger(*white, 1);
    EXPECT_FALSE(fs::exists(m_Dir / "MovesLogger_problem7_thread0.log"));

    // At the root a move about to be tried is written behind one tab.
    const TMove tried{12, 28, 0, 0};
    LogMoveToMovesLogger(root, &tried, false);
    LogMoveToMovesLogger(*white, nullptr, true);
    TChessboard* black = PlayLine(*white, {"e8d7"});
    LogMoveToMovesLogger(*black, nullptr, true);
    LogResultToMovesLogger(*black, 0);
    LogMessageToMovesLogger(*black, "Mate found (pos.in temp.reg.)");
    TChessboard* second = PlayLine(*black, {"a1a7"});
    LogMoveToMovesLogger(*second, nullptr, true);
    // Result lines: codes and the doubtful reasons.
    const struct {
        uint8_t code;
        int32_t reason;
        const char* text;
    } results[] = {
        {1, 0, "2.mate"},
        {252, 0, "2.end of FindForcedMate depth"},
        {253, 0, "2.position repetition"},
        {2, 0, "2.result error"},
        {254, 0, "2.result error"},
        {255, -1, "2.doubtful (-1 (temp.reg.))"},
        {255, 0, "2.doubtful (0 (temp.reg.))"},
        {255, -13, "2.doubtful/impossible (-13)"},
        {255, SH_ASSERTBLACKKINGSURROUNDED, "2.doubtful (SH_ASSERTBLACKKINGSURROUNDED)"},
        {255, 0x100, "2.doubtful (...)"},
    };
    std::string expectedResults;
    for (const auto& r : results) {
        ctx.m_nDoubtfulReason = r.reason;
        LogResultToMovesLogger(*second, r.code);
        expectedResults += std::string("\t\t\t") + r.text + "\n";
    }
    // Nothing a probe searches reaches the log.
    ++ctx.m_byQuickerMateNesting;
    LogMoveToMovesLogger(*second, nullptr, true);
    --ctx.m_byQuickerMateNesting;
    ++ctx.m_byPruningNesting;
    LogResultToMovesLogger(*second, 0);
    --ctx.m_byPruningNesting;

    const std::string expected = kDashes52 + "\n" + "\t1.e2-e4\n" + "\t1.0-0 " + IdOf(*white) + " Pass 3\n" +
                                 "\t\t1 ... Ke8-d7 " + IdOf(*black) + "\n" + "\t\t1 ...no mate\n" +
                                 "\t\tMate found (pos.in temp.reg.)\n" + "\t\t\t2.Ra1-a7 " + IdOf(*second) + "\n" +
                                 expectedResults;
    EXPECT_EQ(Log(ctx, 0), expected);
}

TEST_F(MovesLog, LinesBeyondSixHundredHalfMovesAreDropped) {
    for (const uint16_t played : {uint16_t(600), uint16_t(601)}) {
        TestPosition pos("4k3/8/8/8/8/8/8/R3K3 w", 7);
        Attach(pos);
        TChessboard& root = pos.Board();
        root.m_byPass = 3;
        TSearchContext& ctx = *root.m_pSearchContext;
        // A board `played + 1` half-moves deep: its move line has k = played.
        TChessboard* child = PlayLine(root, {"a1a7"});
        child->m_shPliesTotal = static_cast<uint16_t>(child->m_shPliesLeft + played + 1);
        LogMoveToMovesLogger(*child, nullptr, true);
        const std::string log = Log(ctx, 0);
        if (played == 600) {
            EXPECT_EQ(log, kDashes52 + "\n" + std::string(601, '\t') + "301.Ra1-a7 " + IdOf(*child) + "\n");
        } else {
            EXPECT_EQ(log, "") << "k = 601 is dropped (no file opened)";
        }
        ctx.ResetPositionData(true);
        fs::remove(m_Dir / "MovesLogger_problem7_thread0.log");
    }
}

TEST_F(MovesLog, AWorkerWithAnIdOfItsOwnOpensItsOwnFile) {
    TestPosition pos("4k3/8/8/8/8/8/8/R3K3 w", 7);
    Attach(pos);
    TChessboard& root = pos.Board();
    root.m_byPass = 3;
    TSearchContext& ctx = *root.m_pSearchContext;
    TChessboard* child = PlayLine(root, {"a1a7"});
    LogMoveToMovesLogger(*child, nullptr, true);

    // A split worker is a clone with worker id 5: it inherits the handle
    // and opens its own file at its first move line.
    TChessboard copy = root;
    TSearchContext* clone = ctx.Clone(&copy);
    copy.m_pSearchContext = clone;
    clone->m_shWorkerId = 5;
    TChessboard& node = clone->m_pPlyStack[child->m_shPliesLeft + 1];
    LogMoveToMovesLogger(node, nullptr, true);
    LogResultToMovesLogger(node, 0);
    EXPECT_EQ(Log(*clone, 5), kDashes52 + "\nNextMultithreadingLevel analysis...\n\t1.Ra1-a7 " + IdOf(node) +
                                  " Pass 3\n\t1.no mate\n");
    delete clone;  // closes the worker's own file only
    // The parent's file is untouched by the worker and still open.
    LogResultToMovesLogger(*child, 1);
    EXPECT_EQ(Log(ctx, 0), kDashes52 + "\n\t1.Ra1-a7 " + IdOf(*child) + " Pass 3\n\t1.mate\n");
}

TEST_F(MovesLog, MoveTreeFile) {
    TMoveTree root;
    const fs::path path = platform::ResolveProgramPath(MoveTreeFileName(7));
    AppendMoveTreeToFile(root, path);
    EXPECT_FALSE(fs::exists(path)) << "a tree without children writes nothing";

    auto e4 = std::make_unique<TMoveTree>();
    e4->m_Move = TMove{12, 28, 0, 0};
    auto e5 = std::make_unique<TMoveTree>();
    e5->m_Move = TMove{52, 36, 0, 0};
    auto below = std::make_unique<TMoveTree>();  // under the marker: not written
    below->m_Move = TMove{6, 21, 0, 0};
    e4->m_vChildren.push_back(std::move(e5));
    e4->AddRegisterMarker();
    e4->m_vChildren.back()->m_vChildren.push_back(std::move(below));
    root.m_vChildren.push_back(std::move(e4));
    AppendMoveTreeToFile(root, path);
    AppendMoveTreeToFile(root, path);  // each call adds one block
    const std::string block = std::string(58, '-') + "\ne2-e4\n\te7-e5\n\tFrom temporary register\n";
    EXPECT_EQ(ReadFile(path), block + block);
}

}  // namespace
