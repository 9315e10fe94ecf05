// What a finished search of a start position tells when it found no key:
// the result box, with a note for each pass the user left out.
#include "gui/window_fixture.h"
#include "problems/chess_problem.h"

namespace {

using SolveResult = Window;

TEST_F(SolveResult, NoKeyTellsWhichPassesTheUserLeftOut) {
    const QString only = QStringLiteral(
        "\t* there was only one pass with heuristcs (relaxation of heuristics was switched off by user's request)\n");
    const QString skipped = QStringLiteral("\t* pass without heuristics has been skipped (on user's request)\n");
    const QString note = QStringLiteral("\n\nNote:\n");
    struct TCase {
        bool relax, pass2;
        QString notes;
    };
    const TCase cases[] = {
        {true, true, QString()},
        {false, true, note + only},
        {true, false, note + skipped},
        {false, false, note + only + skipped},  // one heading for both
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.relax ? "relax" : "no relax") + (c.pass2 ? ", pass 2" : ", no pass 2"));
        // No mate in one: a lone pawn cannot mate.
        Load("1 #1\n{Nothing}\n4k3/8/8/8/8/8/P7/4K3 w - - 0 1\n");
        LeaveSetup();
        port->m_vShown.clear();
        port->m_formEdits.push_back([&c](TDialogForm& f) {
            f.Check(1608, c.relax);
            f.Check(1610, c.pass2);
        });
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->RunCommand(677);  // the heuristics dialog first
        ASSERT_TRUE(finished.wait(kDeadlineMs));
        QString result;
        for (const auto& b : port->m_vShown)
            if (b.m_sCaption == QStringLiteral("Mate search result")) result = b.m_sText;
        EXPECT_EQ(result, QStringLiteral("Not found any solutions for #1") + c.notes);
    }
}

}  // namespace
