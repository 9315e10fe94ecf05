// The Advanced menu in the window: the regression test on its own thread
// (the console's log, the main-variant check, Cancel, Stop, the refusal
// while it runs), the temporary register's file commands, the position id,
// and the refusals of the global-register tools.
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <regex>

#include "register_tools/generator.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_run.h"
#include "stores/global_register/register_cache.h"
#include "gui/solver_dialogs.h"
#include "gui/register_tools.h"
#include "platform/clock.h"
#include "gui/window_fixture.h"
#include "stores/registers/register_settings.h"
#include "problems/position_text.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WithoutSeconds(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\(\d+(\.\d+)? sec\.\))"), "(t sec.)");
}

// The regression log goes to the current directory, as the console's does.
class AdvancedCommands : public Window {
protected:
    void SetUp() override {
        Window::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override {
        Window::TearDown();
        std::filesystem::current_path(previous);
    }
    bool RunRegression(int id) {
        QSignalSpy finished(window.get(), &TMainWindow::regressionFinished);
        window->RunCommand(id);
        return finished.wait(kDeadlineMs);
    }
    std::filesystem::path previous;
};

// After 1.Bg1-h2 Black has a5-a4 only, and 2.Bh2-e5 is White's only mate.
const char* const kForcedLines =
    "5 #2 GUICHECK GUICHECKMOVES 2\n//@Answers: Bg1-h2\n//!VARIANTS\n//!{Main variant}Bg1-h2 a5-a4 Bh2-e5\n"
    "//!ENDVARIANTS\n{Forced}\n7k/5K1p/7P/p7/8/5p2/5P2/6B1 w - - 0 1\n\n"
    "6 #2 GUICHECK GUICHECKMOVES 2\n//@Answers: Bg1-h2\n//!VARIANTS\n//!{Main variant}Bg1-h2 a5-a4 Bh2-d6\n"
    "//!ENDVARIANTS\n{Wrong mate}\n7k/5K1p/7P/p7/8/5p2/5P2/6B1 w - - 0 1\n";

TEST_F(AdvancedCommands, RegressionFromTheMenuWritesTheConsolesLogAndChecksMainVariants) {
    std::string file = ReadText(std::filesystem::path(QUORVEL_SOURCE_DIR) / "tests/app/fixtures/regression.cp");
    Load(file.substr(file.find('\n') + 1) + "\n" + kForcedLines);
    std::ofstream("RegressionTest.log") << "earlier\n";
    port->m_answers.push_back(TAnswer::Yes);  // the mirror positions too
    QSignalSpy finished(window.get(), &TMainWindow::regressionFinished);
    window->RunCommand(184);
    EXPECT_TRUE(window->IsRegressionRunning()) << "the window does not wait for the test";
    EXPECT_FALSE(window->Action(140)->isEnabled());
    window->RunCommand(215);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Solving is pending.")));
    ASSERT_TRUE(finished.wait(kDeadlineMs));

    // The lines of the console's --all on the same file, then the check of
    // the main variants, the mirrored pass with mirrored moves.
    EXPECT_EQ(WithoutSeconds(ReadText("RegressionTest.log")),
              "1. #1 Back rank: OK (t sec.)\n"
              "1. #1 Mirror: Back rank: OK (t sec.)\n"
              "2. #1 Wrong stored answer: Failed: expected Ra1-a7 found Ra1-a8 (t sec.)\n"
              "2. #1 Mirror: Wrong stored answer: Failed: expected Rh1-h7 found Rh1-h8 (t sec.)\n"
              "Requires clause not satisfied\n"
              "4. #2 Morphy: OK (t sec.)\n"
              "5. #2 Forced: OK (t sec.)\n"
              "5. #2 Mirror: Forced: OK (t sec.)\n"
              "6. #2 Wrong mate: OK (t sec.)\n"
              "Failed: Error in auxMate:\n\nexpected Bh2-d6\nfound Bh2-e5\n"
              "6. #2 Mirror: Wrong mate: OK (t sec.)\n"
              "Failed: Error in auxMate:\n\nexpected Ba2-e6\nfound Ba2-d5\n");
    EXPECT_EQ(ReadText("RegressionTest.log.BAK"), "earlier\n");
    EXPECT_EQ(window->StatusText(), QStringLiteral("Regression test completed: 4 OK, 1 failed, 1 skipped"));
    EXPECT_FALSE(window->IsBusy());
    // The test solved copies: the window's problems are as loaded.
    const TChessProblem& p2 = window->Session().Collection().m_mapProblems.at(2);
    EXPECT_EQ(p2.m_wsDescription, L"Wrong stored answer");
    EXPECT_EQ(p2.m_pRootBoard->m_aBoard[0], WHITE_ROOK);
}

TEST_F(AdvancedCommands, ALogThatCannotBeWrittenIsSaidWhenTheTestEnds) {
    Load(std::string("1 #1\n//@Answers: Ra1-a8\n{Back rank}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n"));
    // Folders in the way of the log and of its backup.
    std::filesystem::create_directory("RegressionTest.log");
    std::filesystem::create_directories("RegressionTest.log.BAK/kept");
    port->m_answers.push_back(TAnswer::No);
    ASSERT_TRUE(RunRegression(184));
    const QString status = window->StatusText();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Regression test completed: 1 OK, 0 failed, 0 skipped - "))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("RegressionTest.log"))) << status.toStdString();
    const QString error = status.mid(status.indexOf(QStringLiteral(" - ")) + 3);
    EXPECT_TRUE(port->WasShown(error)) << "the failure is told in a message box too";
    std::filesystem::remove_all("RegressionTest.log");
    std::filesystem::remove_all("RegressionTest.log.BAK");

    // A log that was written: the summary alone.
    port->m_answers.push_back(TAnswer::No);
    ASSERT_TRUE(RunRegression(184));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Regression test completed: 1 OK, 0 failed, 0 skipped"));
}

TEST_F(AdvancedCommands, RegressionCancelledOrStopped) {
    // Cancel: no run, and the earlier log stays where it is.
    Load(std::string("1 #1\n//@Answers: Ra1-a8\n{Back rank}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n"));
    std::ofstream("RegressionTest.log") << "earlier\n";
    port->m_answers.push_back(TAnswer::Cancel);
    window->RunCommand(184);
    EXPECT_FALSE(window->IsRegressionRunning());
    EXPECT_EQ(ReadText("RegressionTest.log"), "earlier\n");
    EXPECT_FALSE(std::filesystem::exists("RegressionTest.log.BAK"));

    // Stop during a long first problem: the second is never started.
    Load(std::string("1 #5 NOMIRROR\n//@Answers: Nf3-g5\n{Long}\n"
                     "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1\n\n"
                     "2 #1\n//@Answers: Ra1-a8\n{Back rank}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n"));
    port->m_answers.push_back(TAnswer::No);
    QSignalSpy finished(window.get(), &TMainWindow::regressionFinished);
    window->RunCommand(184);
    EXPECT_TRUE(window->Action(142)->isEnabled());
    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(ReadText("RegressionTest.log").find("Back rank"), std::string::npos);
    EXPECT_FALSE(window->IsBusy());
}

// The save dialog's answer: a size in MB (the packing box left as it is).
std::function<void(TDialogForm&)> SaveSize(const char* size) {
    return [size](TDialogForm& f) { f.SetText(kSaveRegisterSize, size); };
}

TEST_F(AdvancedCommands, TemporaryRegisterSavedAskedBeforeOverwriteAndRead) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    const auto folder = dir / "SavedTmpRegisterData";
    // The file dialog cancelled: nothing is saved or read.
    port->m_formEdits.push_back(SaveSize("100"));
    window->RunCommand(193);
    window->RunCommand(194);
    EXPECT_FALSE(std::filesystem::exists(folder));

    port->m_formEdits.push_back(SaveSize("100"));
    window->RunCommand(178);
    ASSERT_TRUE(std::filesystem::exists(folder));
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    const auto saved = std::filesystem::directory_iterator(folder)->path();
    EXPECT_EQ(saved.extension(), ".tmpReg");
    const auto written = std::filesystem::last_write_time(saved);

    // The default file exists: Cancel keeps it.
    port->m_formEdits.push_back(SaveSize("100"));
    port->m_answers.push_back(TAnswer::Cancel);
    const size_t shown = port->m_vShown.size();
    window->RunCommand(178);
    EXPECT_TRUE(port->WasShown(QStringLiteral("The file already exists. Do you want to overwrite it?")));
    EXPECT_EQ(std::filesystem::last_write_time(saved), written);

    // The register's own report of the read reaches a box of the window.
    window->RunCommand(179);
    EXPECT_TRUE(WaitUntil([&] { return port->m_vShown.size() > shown + 1; }));
    EXPECT_EQ(window->StatusText(), QString());
}

// A size that is no number above 0 is told and the dialog stays open for
// another; the packing choice is the dialog's and reaches the save.
TEST_F(AdvancedCommands, SaveDialogKeepsABadSizeOpenAndOffersPacking) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    port->m_formEdits.push_back(SaveSize("0"));
    port->m_formEdits.push_back(SaveSize("abc"));
    port->m_formEdits.push_back([](TDialogForm& f) {
        f.SetText(kSaveRegisterSize, " 12 ");
        f.Check(kSaveRegisterCompress, false);
    });
    window->RunCommand(178);
    ASSERT_FALSE(port->m_vForms.empty());
    const auto& [kind, shown] = port->m_vForms.back();
    EXPECT_EQ(kind, TFormKind::SaveRegister);
    EXPECT_EQ(shown.Text(kSaveRegisterSize), "32");
    EXPECT_TRUE(shown.Checked(kSaveRegisterCompress)) << "packing is offered ticked";
    int invalid = 0;
    for (const auto& m : port->m_vShown) invalid += m.m_sText == QStringLiteral("Invalid value");
    EXPECT_EQ(invalid, 2);
    EXPECT_TRUE(port->m_formEdits.empty()) << "the third answer was taken";
    EXPECT_EQ(GetRegisterSettings().m_nSaveDialogMB.load(), 12u);
    EXPECT_FALSE(GetRegisterSettings().m_bSaveDialogCompress.load());
    EXPECT_TRUE(std::filesystem::exists(dir / "SavedTmpRegisterData"));

    // Cancel saves nothing.
    std::filesystem::remove_all(dir / "SavedTmpRegisterData");
    window->RunCommand(178);
    EXPECT_FALSE(std::filesystem::exists(dir / "SavedTmpRegisterData"));
    GetRegisterSettings().m_bSaveDialogCompress = true;
}

TEST_F(AdvancedCommands, PositionIdAndRefusals) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->RunCommand(183);
    const QString id = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(id.startsWith(QStringLiteral(" Id: "))) << id.toStdString();
    EXPECT_TRUE(id.contains(QStringLiteral("\n Id (as a unique file name): ")));
    EXPECT_TRUE(id.endsWith(QStringLiteral("\n FEN code: kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1"))) << id.toStdString();
    EXPECT_TRUE(port->WasShown(id));

    Drag("a1", "a6");
    window->RunCommand(173);
    EXPECT_TRUE(port->WasShown(QStringLiteral("This functionality is available only at the starting position of a problem.")));

    // Black to move: the node's test decides the doubtfulness box.
    window->RunCommand(695);
    ASSERT_FALSE(port->m_vShown.empty());
    EXPECT_EQ(port->m_vShown.back().m_sCaption, QStringLiteral("IsMateDoubtful"));
    EXPECT_TRUE(port->m_vShown.back().m_sText.endsWith(QStringLiteral(" No")));

    // Eight men besides the kings: no type of the precalculated data.
    Load("38 #3\n{Troitzky}\n8/8/3p4/R1N5/B1p5/k1P5/3p4/2bK4 w - - 0 1\n");
    LeaveSetup();
    window->RunCommand(172);
    EXPECT_TRUE(port->WasShown(
        QStringLiteral("Only positions with from 3 up to 6 pieces are handled (and positions consistent with SH_SINGLEQUEENMATE)")));
}

// The register's tools speak through the window's boxes: one box a command,
// the register's own refusals included, and a refused paste keeps the board.
TEST_F(AdvancedCommands, RegisterToolsSpeakThroughTheWindowsBoxes) {
    Load("1 #2\n{Queen}\n7k/8/8/8/8/3Q4/8/K7 w - - 0 1\n");
    ASSERT_EQ(window->Session().CurrentProblem()->m_wsDescription, L"Queen");
    LeaveSetup();
    const auto count = [this](const QString& part) {
        return std::count_if(port->m_vShown.begin(), port->m_vShown.end(),
                             [&part](const TScriptedUiPort::TShown& s) { return s.m_sText.contains(part); });
    };
    port->m_vShown.clear();
    window->RunCommand(180);
    EXPECT_EQ(count(QStringLiteral("Current size of global register in memory: ")), 1);
    window->RunCommand(175);
    EXPECT_EQ(count(QStringLiteral("No information about positions of this type")), 1);

    std::string before;
    GetFEN(window->Session().DisplayedBoard(), before, false);
    QGuiApplication::clipboard()->setText(QStringLiteral("12e3"));
    window->RunCommand(205);
    EXPECT_EQ(count(QStringLiteral("Expected a integer number")), 1);
    std::string after;
    GetFEN(window->Session().DisplayedBoard(), after, false);
    EXPECT_EQ(after, before);
    EXPECT_EQ(port->m_vShown.size(), 3u);
}

// With queen data generated into the start-up folder, pasting an index,
// stepping and browsing the longest mates put a new start position on the
// board and into the problem.
TEST_F(AdvancedCommands, RegisterToolsChangeTheShownStartPosition) {
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    std::filesystem::create_directories(dir.path() / "Precalc");
    {
        TOwnedBoard kqk(NoCastlingRoot());
        kqk.board.m_aBoard[SquareOf(0, 0)] = WHITE_KING;
        kqk.board.m_aBoard[SquareOf(7, 7)] = BLACK_KING;
        kqk.board.m_aBoard[SquareOf(3, 3)] = WHITE_QUEEN;
        kqk.board.m_shPliesLeft = kqk.board.m_shPliesTotal = 21;
        ASSERT_TRUE(kqk.board.RebuildDerivedFields(true));
        TRegisterJob job;
        job.m_nThreads = 4;
        ASSERT_EQ(PrecalculatePositionsOfType(kqk.board, job), GENERATION_DONE);
        GetGlobalRegisterCache().UnloadAll(false);
    }
    const auto indexShown = [this] {
        return TGlobalRegister(PositionTypeCodeOfName("Q")).GetIndexWithoutPawns(*window->Session().DisplayedBoard());
    };
    Load("1 #2\n{Queen}\nk7/8/1K6/8/8/8/8/2Q5 w - - 0 1\n");
    LeaveSetup();
    port->m_vShown.clear();

    QGuiApplication::clipboard()->setText(QStringLiteral(" 1234 "));
    window->RunCommand(205);
    EXPECT_EQ(indexShown(), 1234u);
    TChessProblem* p = window->Session().CurrentProblem();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::equal(std::begin(p->GetRootBoard()->m_aBoard), std::end(p->GetRootBoard()->m_aBoard),
                           std::begin(window->Session().DisplayedBoard()->m_aBoard)));
    EXPECT_TRUE(port->m_vShown.empty());

    // Stepping ends with what is known of the new position, in the status
    // line and in its box.
    window->RunCommand(181);
    EXPECT_GT(indexShown(), 1234u);
    ASSERT_EQ(port->m_vShown.size(), 1u);
    EXPECT_TRUE(port->m_vShown[0].m_sText.startsWith(QStringLiteral("#"))) << port->m_vShown[0].m_sText.toStdString();
    EXPECT_EQ(window->StatusText(), port->m_vShown[0].m_sText);

    // Browsing the longest mates speaks through the status line only.
    window->RunCommand(173);
    EXPECT_EQ(port->m_vShown.size(), 1u);
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("#10 (1/"))) << window->StatusText().toStdString();
    window->RunCommand(175);
    ASSERT_EQ(port->m_vShown.size(), 2u);
    EXPECT_TRUE(port->m_vShown.back().m_sText.startsWith(QStringLiteral("#10 (index of this position: ")))
        << port->m_vShown.back().m_sText.toStdString();
    EXPECT_EQ(window->StatusText(), port->m_vShown.back().m_sText);

    // A refusal comes in its box and leaves the status line alone.
    Load("1 #2\n{Rook}\nk7/8/1K6/8/8/8/8/2R5 w - - 0 1\n");
    LeaveSetup();
    window->RunCommand(181);  // no data of this type: a box
    const QString status = window->StatusText();
    const size_t boxes = port->m_vShown.size();
    window->RunCommand(175);
    ASSERT_EQ(port->m_vShown.size(), boxes + 1);
    EXPECT_EQ(port->m_vShown.back().m_sText, QStringLiteral("No information about positions of this type"));
    EXPECT_EQ(window->StatusText(), status);

    GetGlobalRegisterCache().UnloadAll(false);
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 1;
}

// A register tool that holds its work until it is stopped or released,
// recording what it was asked and the run states it saw. Every wait has a
// deadline.
class THeldRegisterTools final : public TRegisterTools {
public:
    std::atomic<bool> m_bEntered{false}, m_bRelease{false}, m_bAsk{false};
    std::atomic<int> m_nState{-1}, m_nStateAtStart{-1};
    std::atomic<bool> m_bAnswer{false};
    // What the last call got.
    std::atomic<bool> m_bCheckValues{false}, m_bResumed{false}, m_bPartial{false};

    std::string GlobalRegisterStatus() override { return {}; }
    TToolAnswer ShowMaxMateOfType(TChessboard&, bool) override { return {}; }
    TToolAnswer PositionInformation(TChessboard&) override { return {}; }
    bool PastePositionOfTypeByIndex(TChessProblem&, const std::string&, std::string&) override { return false; }
    bool StepPositionOfType(TChessProblem&, int, std::string&) override { return false; }
    std::string VerifyPrecalcFilesOnDisk(bool checkValues, const TChessboard* resumeFrom, TRegisterJob& job) override {
        m_bCheckValues = checkValues;
        m_bResumed = resumeFrom != nullptr;
        return Hold(job) ? "survey stopped" : "survey done";
    }
    std::string VerifyPrecalcData(TChessboard&, bool partial, TRegisterJob& job) override {
        m_bPartial = partial;
        return Hold(job) ? "Cancelled" : "Complete";
    }
    int GeneratePrecalcData(TChessProblem&, TRegisterJob& job) override {
        return Hold(job) ? GENERATION_CANCELLED : GENERATION_DONE;
    }

private:
    // True when the run was stopped.
    bool Hold(TRegisterJob& job) {
        m_nStateAtStart = job.RunState();
        if (m_bAsk) m_bAnswer = AskPrecalcQuestion("Question", "Go on from the tool's thread?");
        m_bEntered = true;
        const uint64_t deadline = platform::GetTickCount64() + kDeadlineMs;
        while (!m_bRelease && job.RunState() != 3 && platform::GetTickCount64() < deadline) {
            m_nState = job.RunState();
            platform::SleepMs(1);
        }
        return job.RunState() == 3;
    }
};

class RegisterToolRuns : public AdvancedCommands {
protected:
    void SetUp() override {
        AdvancedCommands::SetUp();
        SetRegisterTools(&tools);
        Load("1 #2\n{Queen}\n7k/8/8/8/8/3Q4/8/K7 w - - 0 1\n");
        ASSERT_EQ(window->Session().CurrentProblem()->m_wsDescription, L"Queen");
        LeaveSetup();
    }
    void TearDown() override {
        tools.m_bRelease = true;
        if (window->IsRegisterToolRunning()) {
            QSignalSpy finished(window.get(), &TMainWindow::registerToolFinished);
            finished.wait(kDeadlineMs);
        }
        SetRegisterTools(nullptr);
        AdvancedCommands::TearDown();
    }
    THeldRegisterTools tools;
};

// Each long tool runs while the window goes on: the command returns with
// the tool still at work, the menus show a run, Pause and Resume reach the
// tool through the run state, and Stop ends it.
TEST_F(RegisterToolRuns, LongToolsRunOnTheirOwnThreadAndStop) {
    struct Case {
        int command;
        QString shown;  // what the window tells when the stopped tool has ended
    };
    const Case cases[] = {{188, QStringLiteral("Cancelled")},
                          {206, QStringLiteral("Cancelled")},
                          {189, QStringLiteral("survey stopped")},
                          {199, QStringLiteral("survey stopped")},
                          {172, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        tools.m_bEntered = false;
        if (c.command == 189) port->m_answers.push_back(TAnswer::No);  // the survey without verification
        port->m_vShown.clear();
        window->RunCommand(c.command);
        ASSERT_TRUE(window->IsRegisterToolRunning()) << "the window waited for the tool";
        ASSERT_TRUE(WaitUntil([&] { return tools.m_bEntered.load(); }));
        EXPECT_TRUE(window->IsBusy());
        EXPECT_FALSE(window->Action(140)->isEnabled());
        EXPECT_FALSE(window->Action(c.command)->isEnabled());
        EXPECT_TRUE(window->Action(142)->isEnabled());
        EXPECT_FALSE(window->Action(149)->isEnabled());  // no move to skip
        EXPECT_EQ(window->ActivityState(), 1);

        window->RunCommand(143);
        EXPECT_TRUE(WaitUntil([&] { return tools.m_nState == RUN_STATE_PAUSED; }));
        EXPECT_TRUE(window->Action(144)->isEnabled());
        EXPECT_EQ(window->ActivityState(), 2);
        window->RunCommand(144);
        EXPECT_TRUE(WaitUntil([&] { return tools.m_nState == RUN_STATE_RUNNING; }));

        QSignalSpy finished(window.get(), &TMainWindow::registerToolFinished);
        window->RunCommand(142);
        ASSERT_TRUE(finished.wait(kDeadlineMs));
        EXPECT_FALSE(window->IsBusy());
        EXPECT_EQ(window->ActivityState(), 0);
        EXPECT_TRUE(window->Action(c.command)->isEnabled());
        if (c.shown.isEmpty()) EXPECT_EQ(window->StatusText(), QStringLiteral("Cancelled"));
        else EXPECT_TRUE(port->WasShown(c.shown));
    }
}

// The progress panel's menu and its skip commands act on a search's
// analysis: a register tool's run has none, so they leave the tool alone.
TEST_F(RegisterToolRuns, TheProgressPanelMenuLeavesATool) {
    window->RunCommand(188);
    ASSERT_TRUE(window->IsRegisterToolRunning());
    ASSERT_TRUE(WaitUntil([&] { return tools.m_bEntered.load(); }));
    ProgramOptions().EnableManualEngineControl = true;
    TProgressLine line;
    line.m_shHalfMove = 2;
    port->m_popupChoices.push_back(251);
    window->ShowProgressPanelMenu(QPoint(10, 10), line);
    EXPECT_TRUE(port->m_vPopups.empty()) << "no menu of the tool's run";
    port->m_popupChoices.clear();
    window->SkipAnalysedMoveCommand(0, RUN_STATE_ALL_THREADS, 0, 1);
    ProgramOptions().EnableManualEngineControl = false;
    EXPECT_EQ(window->Session().CurrentProblem()->GetRunState(), RUN_STATE_RUNNING) << "no skip reached the tool";
    QSignalSpy finished(window.get(), &TMainWindow::registerToolFinished);
    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_TRUE(port->WasShown(QStringLiteral("Cancelled")));
}

TEST_F(RegisterToolRuns, WhatEachCommandAsksOf) {
    struct Case {
        int command;
        TAnswer answer;  // to the survey's question
        bool checkValues, resumed, partial;
    };
    for (const Case& c : {Case{189, TAnswer::Yes, true, false, false}, Case{189, TAnswer::No, false, false, false},
                          Case{199, TAnswer::Ok, true, true, false}, Case{206, TAnswer::Ok, false, false, true},
                          Case{188, TAnswer::Ok, false, false, false}}) {
        SCOPED_TRACE(c.command);
        tools.m_bRelease = true;
        tools.m_bCheckValues = !c.checkValues;
        tools.m_bResumed = !c.resumed;
        tools.m_bPartial = !c.partial;
        if (c.command == 189) port->m_answers.push_back(c.answer);
        QSignalSpy finished(window.get(), &TMainWindow::registerToolFinished);
        window->RunCommand(c.command);
        ASSERT_TRUE(finished.wait(kDeadlineMs));
        if (c.command == 188 || c.command == 206) {
            EXPECT_EQ(tools.m_bPartial.load(), c.partial);
            EXPECT_TRUE(port->WasShown(QStringLiteral("Complete")));
        } else {
            EXPECT_EQ(tools.m_bCheckValues.load(), c.checkValues);
            EXPECT_EQ(tools.m_bResumed.load(), c.resumed);
        }
    }
    // A finished generation says so; a stop left from an earlier run does
    // not end the new one.
    window->Session().CurrentProblem()->StopAllThreads();
    QSignalSpy finished(window.get(), &TMainWindow::registerToolFinished);
    window->RunCommand(172);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(tools.m_nStateAtStart.load(), RUN_STATE_RUNNING);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Success")));
}

// The tool's thread may ask the user: the question reaches the window's
// port and the answer comes back to the waiting thread.
TEST_F(RegisterToolRuns, QuestionsOfTheToolsThreadReachTheUser) {
    tools.m_bAsk = true;
    tools.m_bRelease = true;
    port->m_answers.push_back(TAnswer::Yes);
    QSignalSpy finished(window.get(), &TMainWindow::registerToolFinished);
    window->RunCommand(188);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_TRUE(port->WasShown(QStringLiteral("Go on from the tool's thread?")));
    EXPECT_TRUE(tools.m_bAnswer.load());
}

// Closing the window during a tool's run stops the tool and closes once it
// has ended; the window never waits for it.
TEST_F(RegisterToolRuns, ClosingStopsTheTool) {
    window->RunCommand(172);
    ASSERT_TRUE(WaitUntil([&] { return tools.m_bEntered.load(); }));
    port->m_answers.push_back(TAnswer::Yes);  // quit although a search is pending
    window->close();
    EXPECT_TRUE(port->WasShown(QStringLiteral("Are you sure you want to quit?")));
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_FALSE(window->IsRegisterToolRunning());
}

}  // namespace
