// The solver dialogs in the window: the heuristics prompt of a running
// search (once per run, from the solving thread through the bridge), the
// options and the sort indications, and PNG grabs of the two big dialogs.
#include <QCheckBox>
#include <QLineEdit>

#include "gui/form_dialog.h"
#include "gui/options_form.h"
#include "gui/solver_dialogs.h"
#include "core/special_heuristic.h"
#include "gui/heuristics_form.h"
#include "gui/window_fixture.h"
#include "problems/board_fixture.h"

namespace {

class Dialogs : public Window {
protected:
    void TearDown() override {
        ProgramOptions().PromptHeuristics = false;
        Window::TearDown();
    }
    size_t FormsShown(TFormKind kind) const {
        size_t n = 0;
        for (const auto& [k, form] : port->m_vForms) n += k == kind;
        return n;
    }
};

// Pixels of a widget's rectangle in a grab that differ from `background`.
int Ink(const QImage& image, const QRect& r, QColor background) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) != background;
    return n;
}

TEST_F(Dialogs, HeuristicsPromptOncePerRunFromTheSolvingThread) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    ProgramOptions().PromptHeuristics = true;
    // The search of 1.Ra6 asks at each of its depths: the dialog comes once,
    // the later prompts take the first choice.
    Drag("a1", "a6");
    Drag("b7", "a6");
    port->m_formEdits.push_back([](TDialogForm& f) { f.Check(1050, true); });
    window->RunCommand(140);
    ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
    EXPECT_EQ(FormsShown(TFormKind::Heuristics), 1u);
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("b6-b7x"))) << window->StatusText().toStdString();
}

TEST_F(Dialogs, CancelInTheHeuristicsDialogStopsTheRun) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(677);  // select heuristics and solve; nothing scripted: Cancel
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(FormsShown(TFormKind::Heuristics), 1u);
    EXPECT_TRUE(window->Session().IsAtStart()) << "the stopped run played no key";
    EXPECT_FALSE(port->WasShown(QStringLiteral("Not found any solutions")));
}

TEST_F(Dialogs, OptionsRefuseThenApplyAndSave) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    const uint8_t before = ProgramOptions().MaxMemRatioForTempReg;
    port->m_formEdits.push_back([](TDialogForm& f) { f.SetText(951, "101"); });
    port->m_formEdits.push_back([](TDialogForm& f) {
        f.SetText(951, "30");
        f.Check(955, true);  // "Save settings"
    });
    window->RunCommand(170);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Improper value in field with memory ratio for temporary data.")));
    EXPECT_EQ(ProgramOptions().MaxMemRatioForTempReg, 30);
    std::ifstream in(dir / "options.ini");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("MaxMemRatioForTempReg=30"), std::string::npos) << text.str();
    ProgramOptions().MaxMemRatioForTempReg = before;
}

TEST_F(Dialogs, SortIndicationsRefuseABadTextAndKeepTheOld) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    TChessProblem* p = window->Session().CurrentProblem();
    port->m_formEdits.push_back([](TDialogForm& f) { f.SetText(1007, "Qz9"); });
    port->m_formEdits.push_back([](TDialogForm& f) { f.SetText(1007, " Ra1-a6 "); });
    window->RunCommand(171);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Invalid description of SortIndication")));
    ASSERT_EQ(p->m_mapSortIndications.size(), 1u);
    EXPECT_EQ(FormsShown(TFormKind::SortIndications), 1u);
}

TEST(DialogGrabs, HeuristicsAndOptionsDialogs) {
    TBoardFixture f("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1");
    f.board.m_nHeuristics = SH_AREKINGSNEAR;
    auto heuristics = MakeSolverDialog(nullptr, TFormKind::Heuristics, 1);
    heuristics->Write(FillHeuristicsForm(f.board));
    heuristics->adjustSize();
    QImage image = heuristics->grab().toImage();
    SavePng(image, "heuristics_dialog");
    auto* kingsNear = heuristics->findChild<QCheckBox*>(QStringLiteral("c1050"));
    ASSERT_NE(kingsNear, nullptr);
    EXPECT_TRUE(kingsNear->isChecked());
    const QRect box(kingsNear->mapTo(heuristics.get(), QPoint(0, 0)), kingsNear->size());
    EXPECT_GT(Ink(image, box, image.pixelColor(box.right(), box.top())), 20) << "the check box and its label are drawn";
    EXPECT_EQ(heuristics->windowTitle(), QStringLiteral("Selection of heuristics"));

    TProgramOptions options;
    auto dialog = MakeSolverDialog(nullptr, TFormKind::Options, 0);
    dialog->Write(FillOptionsForm(options, uint64_t(16) << 30, 0));
    dialog->adjustSize();
    image = dialog->grab().toImage();
    SavePng(image, "options_dialog");
    auto* threads = dialog->findChild<QLineEdit*>(QStringLiteral("c861"));
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->text(), QStringLiteral("1"));
    const QRect edit(threads->mapTo(dialog.get(), QPoint(0, 0)), threads->size());
    EXPECT_GT(Ink(image, edit, Qt::white), 5) << "the edit field shows its number";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Opcje"));
}

}  // namespace
