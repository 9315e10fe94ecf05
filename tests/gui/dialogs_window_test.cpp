// The solver dialogs in the window: the heuristics prompt of a running
// search (once per run, from the solving thread through the bridge), the
// options and the sort indications, and PNG grabs of the two big dialogs.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>

#include "gui/form_dialog.h"
#include "gui/options_form.h"
#include "gui/solver_dialogs.h"
#include "gui/ui_port.h"
#include "engine/heuristics/special_heuristic.h"
#include "gui/heuristics_form.h"
#include "gui/entry_forms.h"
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

// The widget that holds a dialog's fields: its scroll area's on a screen too
// small for them, else the dialog.
QWidget* Fields(TFormDialog& dialog) {
    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("fields"));
    return scroll != nullptr ? scroll->widget() : &dialog;
}

// The dialog of `kind` over the form its command shows.
std::unique_ptr<TFormDialog> FilledDialog(TFormKind kind, int language) {
    auto dialog = MakeSolverDialog(nullptr, kind, language);
    static TBoardFixture f("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1");
    TProgramOptions options;
    TChessProblem problem;
    switch (kind) {
    case TFormKind::Heuristics: dialog->Write(FillHeuristicsForm(f.board)); break;
    case TFormKind::Options: dialog->Write(FillOptionsForm(options, uint64_t(16) << 30, language)); break;
    case TFormKind::SortIndications: dialog->Write(FillSortIndicationsForm(problem)); break;
    case TFormKind::EnterMove:
    case TFormKind::SaveRegister: break;
    }
    return dialog;
}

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

// The user's time in the dialog is no search time: the animated icon rests
// while it is open and goes on with the search afterwards.
TEST_F(Dialogs, TheActivityIconRestsWhileTheHeuristicsDialogIsOpen) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    int during = -1, afterwards = -1;
    port->m_formEdits.push_back([&](TDialogForm&) { during = window->ActivityState(); });
    TGuiBridge* bridge = TGuiBridge::Instance();
    bridge->SetSolutionHook([&, bridge](uint32_t) {
        bridge->Call([&] {
            if (afterwards < 0) afterwards = window->ActivityState();
        });
    });
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(677);  // select heuristics and solve; OK as the form comes
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    bridge->SetSolutionHook(nullptr);
    EXPECT_EQ(FormsShown(TFormKind::Heuristics), 1u);
    EXPECT_EQ(during, 0) << "at rest while the user chooses";
    EXPECT_EQ(afterwards, 1) << "animated again when the search goes on";
    EXPECT_EQ(window->ActivityState(), 0);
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
    EXPECT_EQ(window->StatusText(), QStringLiteral("Search cancelled in the heuristics selection dialog"));
}

// A refused OK tells why and leaves the dialog open (the problem still
// marked as prompting) until an OK is accepted.
TEST_F(Dialogs, ARefusedOkKeepsTheHeuristicsDialogOpen) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    TChessProblem* problem = window->Session().CurrentProblem();
    ASSERT_NE(problem, nullptr);
    bool openWhileRefused = false;
    size_t told = 0;
    port->m_formEdits.push_back([](TDialogForm& f) {
        f.Check(1190, true);
        f.SetText(1200, "Z9");
    });
    port->m_formEdits.push_back([&](TDialogForm& f) {
        openWhileRefused = problem->m_bHeuristicsPromptOpen.load();
        told = port->m_vShown.size();
        f.Check(1190, false);
        f.SetText(1200, "");
    });
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(677);  // select heuristics and solve
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(FormsShown(TFormKind::Heuristics), 1u) << "one dialog, two presses of OK";
    EXPECT_TRUE(openWhileRefused);
    ASSERT_GE(told, 1u);
    EXPECT_TRUE(port->m_vShown[told - 1].m_sText.startsWith(QStringLiteral("Invalid piece (Key white figure")))
        << port->m_vShown[told - 1].m_sText.toStdString();
    EXPECT_FALSE(problem->m_bHeuristicsPromptOpen.load());
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Ra1-a6"))) << window->StatusText().toStdString();
}

// The skip to a typed move: the "Enter move" dialog opens empty; Cancel
// skips nothing; a text the parser refuses is told in an information box and
// the dialog stays; the move read is the one the analysis goes on with.
TEST_F(Dialogs, TheEnterMoveDialogOfTheSkipCommand) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(window->IsSolving());
    TChessProblem* p = window->Session().CurrentProblem();
    // Paused once the solve has begun: its start clears an earlier run's state.
    ASSERT_TRUE(WaitUntil([&] { return p->m_bSolveRunActive.load() && p->GetRunState() == RUN_STATE_RUNNING; }));
    window->PauseSolving();
    ASSERT_TRUE(WaitUntil([&] { return p->GetRunState() == RUN_STATE_PAUSED; }));

    window->SkipAnalysedMoveCommand(2, RUN_STATE_ALL_THREADS, 0, 0);  // nothing typed: Cancel
    ASSERT_EQ(FormsShown(TFormKind::EnterMove), 1u);
    EXPECT_EQ(port->m_vForms.back().second.Text(1009), "") << "an empty field";
    EXPECT_EQ(p->GetRunState(), RUN_STATE_PAUSED) << "cancelled: no skip";

    port->m_formEdits.push_back([](TDialogForm& f) { f.SetText(1009, "  "); });
    port->m_formEdits.push_back([](TDialogForm& f) { f.SetText(1009, " Bc4-b5 "); });
    const size_t shownBefore = port->m_vShown.size();
    window->SkipAnalysedMoveCommand(2, RUN_STATE_ALL_THREADS, 0, 0);
    EXPECT_EQ(FormsShown(TFormKind::EnterMove), 2u) << "one dialog for both presses of OK";
    ASSERT_EQ(port->m_vShown.size(), shownBefore + 1);
    EXPECT_EQ(port->m_vShown.back().m_sCaption, QStringLiteral("Information"));
    EXPECT_EQ(port->m_vShown.back().m_sText, QStringLiteral("Empty string"));
    EXPECT_EQ(p->GetRunState(), RUN_STATE_SKIP);
    EXPECT_TRUE(TMove::IsSameMove(p->m_run.ReorderRequest().m_nReorderMove, MoveOf("c4", "b5")));
    EXPECT_EQ(p->m_run.ReorderRequest().m_byReorderCount, 0);

    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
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

// Every control with help in the options dialog shows it, each button of a
// group and both auto-save fields included.
TEST(OptionsHelp, EveryHelpedControlHasItsTooltip) {
    auto dialog = FilledDialog(TFormKind::Options, 1);
    const int helped[] = {861, 866, 921, 922, 925, 972, 951, 969, 987, 229, 230, 976, 977, 978, 997,
                          998, 999, 966, 940, 973, 986, 982, 983, 984, 989, 990, 991, 995, 994};
    for (int id : helped) {
        auto* control = dialog->findChild<QWidget*>(QStringLiteral("c%1").arg(id));
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(control->toolTip().isEmpty()) << id;
    }
    const auto tip = [&](int id) { return dialog->findChild<QWidget*>(QStringLiteral("c%1").arg(id))->toolTip(); };
    EXPECT_EQ(tip(922), tip(921));
    EXPECT_EQ(tip(230), tip(229));
    EXPECT_EQ(tip(994), tip(995));
    EXPECT_NE(tip(982), tip(989)) << "each group keeps its own text";
}

// A tooltip as a person reads it: rich text shows its text, plain text its
// characters as they are.
QString ShownTip(const QString& tip) {
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// The heuristics dialog as its command opens it, with its extra buttons:
// `inspect` runs while it is up, then it is cancelled.
void WithHeuristicsDialogOpen(const std::function<void(QDialog&)>& inspect) {
    TBoardFixture f("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1");
    TDialogForm form = FillHeuristicsForm(f.board);
    TFormActions actions;
    actions.m_vButtons.push_back({1256, QStringLiteral("Show"), [](TDialogForm&) { return false; }});
    actions.m_vButtons.push_back({1255, QStringLiteral("Sort indications..."), [](TDialogForm&) { return false; }});
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        inspect(*dialog);
        inspected = true;
        dialog->reject();
    });
    TQtUiPort port;
    EXPECT_FALSE(port.EditForm(nullptr, TFormKind::Heuristics, form, actions));
    EXPECT_TRUE(inspected);
}

// Each of the forty help texts of the heuristics dialog is there, reads as
// written (quotes and all) and wraps into a tip narrower than 750 pixels.
TEST(HeuristicsHelp, EveryHelpedControlHasItsReadableTooltip) {
    const int helped[] = {1626, 1010, 1015, 1020, 1030, 1031, 1041, 1040, 1211, 1050, 1060, 1070, 1080, 1090,
                          1100, 1110, 1120, 1139, 1178, 1180, 1170, 1174, 1210, 1190, 1300, 1320, 1370, 1350,
                          1360, 1600, 1622, 1623, 1631, 1608, 1610, 1609, 1255, 1407, 1452, 1445};
    ASSERT_EQ(std::size(helped), 40u);
    WithHeuristicsDialogOpen([&](QDialog& dialog) {
        const auto tip = [&](int id) {
            auto* control = dialog.findChild<QWidget*>(QStringLiteral("c%1").arg(id));
            return control != nullptr ? control->toolTip() : QString();
        };
        for (int id : helped) {
            const QString shown = ShownTip(tip(id));
            EXPECT_FALSE(shown.isEmpty()) << id;
            EXPECT_FALSE(shown.contains(QLatin1Char('&'))) << id << ": " << shown.toStdString();
            EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("c%1").arg(id))->toolTipDuration(), 32000) << id;
        }
        EXPECT_TRUE(ShownTip(tip(1623)).contains(QStringLiteral("of the kind \"Partially\"")));
        EXPECT_TRUE(ShownTip(tip(1608)).contains(QStringLiteral("\"Show\" lists the whole path")));
        EXPECT_EQ(ShownTip(tip(1631)),
                  QStringLiteral("Use this field to instruct the engine how many FindForcedMate runs are needed. For "
                                 "example if #1 is selected and this field specifies to perform 2 relaxations, also "
                                 "passes FFM#1+ and FFM#2 will be run. After last FFM run, this heuristics will be "
                                 "taken off."));
        EXPECT_TRUE(ShownTip(tip(1626)).endsWith(
            QStringLiteral("Leave this field blank for default depth (usually #7, rarely engine selects #6 or #8), "
                           "which is recommended.")));
        EXPECT_TRUE(tip(1256).isEmpty()) << "Show has no help text of its own";

        // Each tip shown where a person would hover: none is wider than 750
        // pixels, the long ones wrap into lines.
        for (int id : helped) {
            QWidget* control = dialog.findChild<QWidget*>(QStringLiteral("c%1").arg(id));
            QToolTip::showText(control->mapToGlobal(control->rect().center()), control->toolTip(), control);
            QWidget* label = nullptr;
            ASSERT_TRUE(WaitUntil([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QStringLiteral("qtooltip_label") && w->isVisible()) label = w;
                return label != nullptr;
            })) << id;
            EXPECT_LE(label->width(), 750) << id;
            if (id == 1631) {
                SavePng(label->grab().toImage(), "heuristics_tooltip_1631");
                EXPECT_GT(label->height(), 2 * label->fontMetrics().height()) << "wrapped into lines";
            }
            QToolTip::hideText();
        }
    });
}

TEST(HeuristicsHelp, CaptionInTheWindowsLanguage) {
    const char* captions[] = {"Wybór heurystyk", "Selection of heuristics", "Вибір евристики "};
    for (int language : {0, 1, 2, 5}) {
        auto dialog = MakeSolverDialog(nullptr, TFormKind::Heuristics, language);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(captions[language == 5 ? 1 : language])) << language;
        // The labels are English in every language.
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("c1600"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("First run FindForcedMate"));
    }
}

TEST(OptionsHelp, CancelIsInTheWindowsLanguage) {
    const char* cancel[] = {"&Anuluj", "&Cancel", "&Скасувати"};
    for (int language = 0; language < 3; ++language) {
        auto dialog = FilledDialog(TFormKind::Options, language);
        auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("c2"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(cancel[language]));
    }
}

// The auto-save row reads "every [minutes] min.; file size: [megabytes] MB".
TEST(OptionsHelp, AutoSaveFieldsCarryTheirLabels) {
    auto dialog = FilledDialog(TFormKind::Options, 1);
    const auto labelsBeside = [&](int id) {
        QStringList texts;
        for (auto* label : dialog->findChild<QWidget*>(QStringLiteral("c%1").arg(id))->parentWidget()->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(QLatin1Char('/'));
    };
    EXPECT_EQ(labelsBeside(229), QStringLiteral("every"));
    EXPECT_EQ(labelsBeside(230), QStringLiteral("min.; file size:/MB"));
}

TEST(DialogGrabs, HeuristicsAndOptionsDialogs) {
    TBoardFixture f("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1");
    f.board.m_nHeuristics = SH_AREKINGSNEAR;
    auto heuristics = MakeSolverDialog(nullptr, TFormKind::Heuristics, 1);
    heuristics->Write(FillHeuristicsForm(f.board));
    heuristics->adjustSize();
    // On a small screen the fields scroll: their whole area is grabbed then.
    QWidget* fields = Fields(*heuristics);
    QImage image = fields->grab().toImage();
    SavePng(image, "heuristics_dialog");
    auto* kingsNear = heuristics->findChild<QCheckBox*>(QStringLiteral("c1050"));
    ASSERT_NE(kingsNear, nullptr);
    EXPECT_TRUE(kingsNear->isChecked());
    const QRect box(kingsNear->mapTo(fields, QPoint(0, 0)), kingsNear->size());
    EXPECT_GT(Ink(image, box, image.pixelColor(box.right(), box.top())), 20) << "the check box and its label are drawn";
    EXPECT_EQ(heuristics->windowTitle(), QStringLiteral("Selection of heuristics"));

    TProgramOptions options;
    auto dialog = MakeSolverDialog(nullptr, TFormKind::Options, 0);
    dialog->Write(FillOptionsForm(options, uint64_t(16) << 30, 0));
    dialog->adjustSize();
    fields = Fields(*dialog);
    image = fields->grab().toImage();
    SavePng(image, "options_dialog");
    auto* threads = dialog->findChild<QLineEdit*>(QStringLiteral("c861"));
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->text(), QStringLiteral("1"));
    const QRect edit(threads->mapTo(fields, QPoint(0, 0)), threads->size());
    EXPECT_GT(Ink(image, edit, Qt::white), 5) << "the edit field shows its number";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Opcje"));
}

// The captions of the dialogs are part of their controls' tables: showing
// the values of a form must leave every caption the form does not carry.
TEST(DialogCaptions, ShowingAFormKeepsTheCaptions) {
    struct TCase {
        TFormKind m_kind;
        int m_nLanguage;
        int m_nId;
        const char* m_szCaption;
    };
    const TCase cases[] = {
        {TFormKind::Options, 1, 960, "Num.of scheduler levels (default=6, off=0)"},
        {TFormKind::Options, 1, 971, "Custom scheduler"},
        {TFormKind::Options, 1, 930, "Always display heuristics selection dialog"},
        {TFormKind::Options, 1, 993, "Enable manual engine control"},
        {TFormKind::Options, 0, 965, "Zawsze czyść dane tymczasowe przy starcie rozwiązywania"},
        {TFormKind::Options, 2, 985, "Записувати повний журнал аналізу (не рекомендовано)"},
        {TFormKind::SortIndications, 1, 1800, "Syntax: [ ~ ] [n.] [F] sqrFrom [| - | : | > ] sqrTo [ + | * ]"},
        {TFormKind::SortIndications, 1, 1805, "  n is an optional move number"},
        {TFormKind::Heuristics, 1, 1619, "FFM with other heuristics"},
        {TFormKind::Heuristics, 1, 1032, "Don't let bl.king"},
    };
    for (const TCase& c : cases) {
        auto dialog = FilledDialog(c.m_kind, c.m_nLanguage);
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("c%1").arg(c.m_nId));
        ASSERT_NE(label, nullptr) << c.m_nId;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.m_szCaption)) << c.m_nId;
    }
    // What the form does carry is shown: the memory amount beside its ratio.
    TProgramOptions o;
    o.TempRegBudgetMB = 3 << 10;
    auto options = MakeSolverDialog(nullptr, TFormKind::Options, 1);
    options->Write(FillOptionsForm(o, uint64_t(16) << 30, 1));
    auto* amount = options->findChild<QLabel*>(QStringLiteral("c952"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), QStringLiteral("3.0 GB"));
}

// No caption of any dialog goes blank when its form is shown.
TEST(DialogCaptions, NoCaptionGoesBlank) {
    for (TFormKind kind : {TFormKind::Heuristics, TFormKind::Options, TFormKind::SortIndications}) {
        for (int language : {0, 1, 2}) {
            auto bare = MakeSolverDialog(nullptr, kind, language);
            auto filled = FilledDialog(kind, language);
            for (QLabel* label : bare->findChildren<QLabel*>()) {
                if (label->text().isEmpty() || label->objectName().isEmpty()) continue;
                auto* shown = filled->findChild<QLabel*>(label->objectName());
                ASSERT_NE(shown, nullptr);
                EXPECT_FALSE(shown->text().isEmpty()) << label->objectName().toStdString() << " in language " << language;
            }
        }
    }
}

// A check box whose caption is a label of its own sits on the label's row.
TEST(DialogCaptions, CaptionAndItsCheckBoxShareARow) {
    auto options = FilledDialog(TFormKind::Options, 1);
    options->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options.get()));
    for (const auto& [label, box] : {std::pair{971, 972}, {965, 966}, {930, 940}, {974, 973}, {985, 986}}) {
        auto* l = options->findChild<QLabel*>(QStringLiteral("c%1").arg(label));
        auto* b = options->findChild<QCheckBox*>(QStringLiteral("c%1").arg(box));
        ASSERT_TRUE(l != nullptr && b != nullptr) << label;
        EXPECT_EQ(l->buddy(), b) << label;
        const QRect lr(l->mapTo(options.get(), QPoint(0, 0)), l->size());
        const QRect br(b->mapTo(options.get(), QPoint(0, 0)), b->size());
        EXPECT_LT(br.right(), lr.left()) << label << ": the box stands left of its caption";
        EXPECT_TRUE(lr.top() <= br.center().y() && br.center().y() <= lr.bottom()) << label;
    }
}

// Every dialog fits the screen it opens on, OK included: the fields scroll
// when the screen is too small for them.
TEST_F(Dialogs, EveryDialogFitsTheScreenWithItsButtons) {
    const QRect screen = window->screen()->availableGeometry();
    for (TFormKind kind : {TFormKind::Heuristics, TFormKind::Options, TFormKind::SortIndications, TFormKind::EnterMove}) {
        auto dialog = MakeSolverDialog(window.get(), kind, 1);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("c1"));
        ASSERT_NE(ok, nullptr);
        const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        EXPECT_TRUE(screen.contains(dialog->geometry())) << int(kind) << ": " << dialog->height() << " px";
        EXPECT_TRUE(screen.contains(button)) << int(kind);
        if (kind == TFormKind::Heuristics) SavePng(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "heuristics_dialog_screen");
        dialog->hide();
    }
}

// A caption that wraps gets the height of all its lines: a row measured for
// fewer lines cuts the last one off at the bottom. The dialogs open as the
// window opens them, with their extra buttons.
TEST(DialogCaptions, EveryWrappedCaptionShowsAllItsLines) {
    TFormActions actions;
    actions.m_vButtons.push_back({955, QStringLiteral("&Save settings"), [](TDialogForm&) { return false; }});
    for (TFormKind kind : {TFormKind::Heuristics, TFormKind::Options, TFormKind::SortIndications}) {
        for (int language : {0, 1, 2}) {
            ProgramOptions().LanguageId = uint8_t(language);
            TDialogForm form = FilledDialog(kind, language)->Read();
            int checked = 0;
            QTimer::singleShot(0, [&] {
                TFormDialog* dialog = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<TFormDialog*>(w); d != nullptr && d->isVisible()) dialog = d;
                ASSERT_NE(dialog, nullptr);
                for (QLabel* label : dialog->findChildren<QLabel*>()) {
                    if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()) continue;
                    ++checked;
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                        << int(kind) << " in language " << language << ": " << label->text().toStdString();
                }
                dialog->reject();
            });
            TQtUiPort().EditForm(nullptr, kind, form, actions);
            EXPECT_GT(checked, 0) << int(kind);
        }
    }
    ProgramOptions().LanguageId = 1;
}
}  // namespace
