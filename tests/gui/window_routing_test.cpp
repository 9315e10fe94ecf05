// The window's own handling of the mouse and of its commands: the start
// button's corner, the marks of a dragged piece, the cursor over a link, the
// display-scaling note, the variant menu of a move, the menu items and their
// texts, and the hints of the painted areas.
#include <QCheckBox>
#include <QCursor>
#include <QMenu>

#include "gui/window_fixture.h"
#include "gui/window_tooltips.h"
#include "platform/ini_file.h"
#include "problems/chess_problem.h"
#include "problems/variants.h"
#include "stores/registers/temporary_register.h"

namespace {

const char* const kRecords =
    "1 #2\n{Morphy, see http://example.com/morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n"
    "2 #2\n{Promotion}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n";

uint8_t Sq(const char* name) { return SquareOf(name[0] - 'a', name[1] - '1'); }

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class Routing : public Window {
protected:
    void RightClick(QPoint pt, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(window->Surface(), Qt::RightButton, modifiers, pt);
        QTest::mouseRelease(window->Surface(), Qt::RightButton, modifiers, pt);
    }
    // Lets a run a click started end, and puts the board back to the start.
    void FinishRun() {
        ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
        window->Session().TakeBackAllMoves(true);
        window->UpdateMenuState();
    }
    // The last line the window logged for a finished solve.
    std::string LastSolveLine() const {
        const std::string log = ReadAll(dir / "chessGUI.log");
        const size_t at = log.rfind("Engine has completed: ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    }
    QColor PixelOf(const char* square, QPoint offset) {
        return window->Surface()->Render().pixelColor(SquareOnSurface(square).topLeft() + offset);
    }
};

// Only the corner of the start button asks the solved-problems database:
// a problem solved from there once is answered from it the next time, with
// the date it was stored, while any other click solves it again. The last
// click on the button, with either mouse button, decides.
TEST_F(Routing, TheStartButtonsCornerAsksTheSolvedProblemsDatabase) {
    Load(kRecords);
    LeaveSetup();
    window->SetMovePauseMs(0);
    const QPoint corner = TBoardSurface::kKeepRegisterCorner.center();
    RightClick(corner);
    EXPECT_TRUE(window->KeepRegisterCorner());
    FinishRun();
    EXPECT_NE(LastSolveLine().find(" sec.)"), std::string::npos) << "not stored yet: " << LastSolveLine();
    RightClick(corner);
    FinishRun();
    EXPECT_EQ(LastSolveLine().find(" sec.)"), std::string::npos) << "answered from the database: " << LastSolveLine();
    EXPECT_NE(LastSolveLine().find(" (20"), std::string::npos) << "with the date it was stored: " << LastSolveLine();
    RightClick(TBoardSurface::kStartStop.center());
    EXPECT_FALSE(window->KeepRegisterCorner());
    FinishRun();
    EXPECT_NE(LastSolveLine().find(" sec.)"), std::string::npos) << "searched again: " << LastSolveLine();

    // The corner's edges (x < 15, y < 477), by the right and the left button.
    struct TCase {
        QPoint m_point;
        bool m_bCorner;
    };
    const TCase cases[] = {{{14, 476}, true}, {{15, 476}, false}, {{14, 477}, false},
                           {{0, 463}, true},  {{30, 480}, false}, {SquareOnSurface("e4").center(), false}};
    for (const TCase& c : cases) {
        for (const bool left : {false, true}) {
            window->SetKeepRegisterCorner(!c.m_bCorner);
            if (left) QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, c.m_point);
            else RightClick(c.m_point);
            EXPECT_EQ(window->KeepRegisterCorner(), c.m_bCorner)
                << c.m_point.x() << "," << c.m_point.y() << (left ? " left" : " right");
            if (window->IsSolving()) window->StopSolving();
            FinishRun();
        }
    }
}

// Black's defence after the key asks the database too, from the corner only:
// the solve from the corner stored the position after its key as mated.
TEST_F(Routing, BlacksDefenceAsksTheDatabaseFromTheCorner) {
    Load(kRecords);
    LeaveSetup();
    window->SetMovePauseMs(0);
    RightClick(TBoardSurface::kKeepRegisterCorner.center());
    ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
    for (const bool corner : {true, false}) {
        SCOPED_TRACE(corner);
        window->Session().TakeBackAllMoves(true);
        window->PlayUserMove(Sq("a1"), Sq("a6"));
        ASSERT_FALSE(window->Session().DisplayedBoard()->IsWhiteToMove());
        RightClick(corner ? TBoardSurface::kKeepRegisterCorner.center() : TBoardSurface::kStartStop.center());
        ASSERT_TRUE(window->IsSolving());
        ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
        EXPECT_EQ(window->StatusText().contains(QStringLiteral(" (from register)")), corner)
            << window->StatusText().toStdString();
    }
}

// The setting that empties the temporary register at every solve leaves it
// alone when the solve starts from the corner: a position stored there
// before (one the solve never reaches) is still there afterwards.
TEST_F(Routing, TheCornerKeepsTheTemporaryRegister) {
    Load(kRecords);
    LeaveSetup();
    window->SetMovePauseMs(0);
    ProgramOptions().ClearRegisterOnStartSolving = true;
    TChessProblem* p = window->Session().CurrentProblem();
    uint8_t marker[64] = {};
    marker[0] = WHITE_KING;
    marker[63] = BLACK_KING;
    marker[27] = WHITE_QUEEN;
    for (const bool corner : {true, false}) {
        SCOPED_TRACE(corner);
        p->TemporaryRegister().SetBucketCount(0x4000, false);
        p->TemporaryRegister().InsertSquares(7, marker, true, 1, false);
        ASSERT_EQ(p->TemporaryRegister().FindSquares(7, marker, 0, 0), 1);
        RightClick(corner ? TBoardSurface::kKeepRegisterCorner.center() : TBoardSurface::kStartStop.center());
        FinishRun();
        EXPECT_EQ(p->TemporaryRegister().FindSquares(7, marker, 0, 0) == 1, corner);
    }
    ProgramOptions().ClearRegisterOnStartSolving = false;
}

// A carried piece marks its target: green where the move is legal, red
// (on both squares) where it is not; a pawn reaching its last rank shows the
// queen it becomes under a thin frame. In the set-up mode every square is a
// place for the piece.
TEST_F(Routing, TheTargetOfADraggedPieceIsJudged) {
    Load("2 #2\n{Promotion}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n");
    LeaveSetup();
    struct TCase {
        const char *m_szFrom, *m_szTo;
        bool m_bIllegal, m_bPromotion;
    };
    const TCase cases[] = {
        {"g7", "g8", false, true},   // promotes
        {"g7", "g6", true, false},   // a pawn does not go back
        {"c6", "c5", false, false},  // a king's step
        {"c6", "b7", true, false},   // next to the other king
        {"c6", "c6", false, false},  // back on its own square
    };
    TBoardSurface* s = window->Surface();
    for (const TCase& c : cases) {
        QTest::mousePress(s, Qt::LeftButton, {}, SquareOnSurface(c.m_szFrom).center());
        QTest::mouseMove(s, SquareOnSurface(c.m_szTo).center());
        EXPECT_EQ(s->HoveredSquare(), Sq(c.m_szTo)) << c.m_szTo;
        EXPECT_EQ(s->IsDropTargetIllegal(), c.m_bIllegal) << c.m_szFrom << "-" << c.m_szTo;
        EXPECT_EQ(s->IsPromotionTarget(), c.m_bPromotion) << c.m_szFrom << "-" << c.m_szTo;
        const QColor mark = c.m_bIllegal ? kIllegalTarget : kLegalTarget;
        EXPECT_TRUE(Near(PixelOf(c.m_szTo, {0, 0}), mark)) << c.m_szTo;
        EXPECT_TRUE(Near(PixelOf(c.m_szFrom, {2, 2}), mark)) << "the source's frame: " << c.m_szFrom;
        if (c.m_bIllegal || c.m_bPromotion)
            SavePng(window->grab().toImage(), std::string("drag_") + c.m_szFrom + "_" + c.m_szTo);
        if (c.m_bPromotion) {
            EXPECT_FALSE(Near(PixelOf(c.m_szTo, {2, 2}), mark)) << "one pixel wide";
            const QImage image = s->Render();
            EXPECT_GT(PiecePixels(image, SquareOnSurface(c.m_szTo)), 50) << "the queen on the empty square";
        }
        // Moving off the board forgets the target.
        QTest::mouseMove(s, QPoint(620, 300));
        EXPECT_EQ(s->HoveredSquare(), -1);
        EXPECT_FALSE(s->IsDropTargetIllegal());
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(620, 300));
    }
    EXPECT_EQ(window->Session().MovesMade(), 0) << "nothing was dropped on the board";

    // Set-up mode: a piece may go anywhere.
    window->RunCommand(137);
    ASSERT_TRUE(window->Session().IsSetupMode());
    QTest::mousePress(s, Qt::LeftButton, {}, SquareOnSurface("g7").center());
    QTest::mouseMove(s, SquareOnSurface("g6").center());
    EXPECT_FALSE(s->IsDropTargetIllegal());
    EXPECT_FALSE(s->IsPromotionTarget());
    QTest::mouseRelease(s, Qt::LeftButton, {}, SquareOnSurface("g6").center());
}

// The pointer turns into a hand over a link of the description.
TEST_F(Routing, TheCursorShowsALink) {
    Load(kRecords);
    LeaveSetup();
    window->Surface()->Render();
    const auto links = window->Surface()->DescriptionLinks();
    ASSERT_EQ(links.size(), 1u);
    const QRect link = links.front().first;
    TBoardSurface* s = window->Surface();
    // On a real X server the pointer's move arrives a little later.
    const auto shapeAfterMove = [&](QPoint pt, Qt::CursorShape expected) {
        QTest::mouseMove(s, pt);
        WaitUntil([&] { return s->cursor().shape() == expected; }, 2000);
        return s->cursor().shape();
    };
    EXPECT_EQ(shapeAfterMove(link.center(), Qt::PointingHandCursor), Qt::PointingHandCursor);
    EXPECT_EQ(shapeAfterMove(QPoint(link.left() - 3, link.center().y()), Qt::ArrowCursor), Qt::ArrowCursor);
    EXPECT_EQ(shapeAfterMove(link.center(), Qt::PointingHandCursor), Qt::PointingHandCursor);
    EXPECT_EQ(shapeAfterMove(SquareOnSurface("e4").center(), Qt::ArrowCursor), Qt::ArrowCursor);
}

// A title font taller than the layout expects asks once per run whether to
// be told again; "No" is written at once and holds for the next run.
TEST_F(Routing, TheDisplayScalingNote) {
    Load(kRecords);
    const QString note = QStringLiteral("It looks like non-standard display scaling is on");
    const auto notes = [&] {
        return std::count_if(port->m_vShown.begin(), port->m_vShown.end(),
                             [&](const auto& b) { return b.m_sText.startsWith(note); });
    };
    ProgramOptions().ScalingWarningDismissed = false;
    window->Surface()->repaint();
    ASSERT_TRUE(EarlierEventsDelivered());
    EXPECT_EQ(notes(), 0) << "the usual font";
    QFont large = window->Surface()->font();
    large.setPixelSize(30);
    window->Surface()->setFont(large);
    port->m_answers.push_back(TAnswer::Yes);
    window->Surface()->repaint();
    ASSERT_TRUE(WaitUntil([&] { return notes() == 1; }, 5000));
    window->Surface()->repaint();
    ASSERT_TRUE(EarlierEventsDelivered());
    EXPECT_EQ(notes(), 1) << "once per run";
    EXPECT_FALSE(ProgramOptions().ScalingWarningDismissed);
    EXPECT_EQ(ReadAll(GetOptionsIniPath()).find("ScalingWarningDismissed"), std::string::npos);

    // The next run asks again; "No" ends it for good.
    window.reset();
    auto scripted = std::make_unique<TScriptedUiPort>();
    port = scripted.get();
    window = std::make_unique<TMainWindow>(std::move(scripted));
    window->show();
    Load(kRecords);
    window->Surface()->setFont(large);
    port->m_answers.push_back(TAnswer::No);
    window->Surface()->repaint();
    ASSERT_TRUE(WaitUntil([&] { return notes() == 1; }, 5000));
    EXPECT_TRUE(ProgramOptions().ScalingWarningDismissed);
    EXPECT_EQ(platform::GetPrivateProfileInt("chess", "ScalingWarningDismissed", 0, GetOptionsIniPath()), 1);
    window.reset();
    auto third = std::make_unique<TScriptedUiPort>();
    port = third.get();
    window = std::make_unique<TMainWindow>(std::move(third));
    window->show();
    Load(kRecords);
    window->Surface()->setFont(large);
    window->Surface()->repaint();
    ASSERT_TRUE(EarlierEventsDelivered());
    EXPECT_EQ(notes(), 0) << "dismissed";
    ProgramOptions().ScalingWarningDismissed = false;
}

// The variants through a move: first each whole variant, then under a
// separator the variants grouped by the move they make there, the groups in
// the order of their joined names; every item, the separator too, takes the
// next id. A group's item shows the variant up to that move.
TEST_F(Routing, TheVariantMenuOfAMove) {
    Load(kRecords);
    LeaveSetup();
    TChessProblem& p = *window->Session().CurrentProblem();
    const auto variant = [&](const wchar_t* name, const char* reply, TMove replyMove) {
        TVariant v;
        v.m_wsName = name;
        v.m_vMoves = {{TMove{Sq("a1"), Sq("a6"), 0, 0}, "Ra1-a6", {}}, {replyMove, reply, {}},
                      {TMove{Sq("b6"), Sq("a7"), 0, 0}, "b6:a7", {}}};
        p.m_mapVariants[name] = v;
    };
    variant(L"C", "b7:a6", TMove{Sq("b7"), Sq("a6"), 0, 0});
    variant(L"A", "b7:a6", TMove{Sq("b7"), Sq("a6"), 0, 0});
    variant(L"B", "Bb8-c7", TMove{Sq("b8"), Sq("c7"), 0, 0});
    port->m_popupChoices.push_back(1904);
    window->ShowVariantMenu(1, {L"C", L"A", L"B"}, QPoint(0, 0));
    ASSERT_FALSE(port->m_vPopups.empty());
    std::vector<std::pair<int, QString>> items;
    for (const TPopupItem& i : port->m_vPopups.back()) items.emplace_back(i.m_nId, i.m_sText);
    const std::vector<std::pair<int, QString>> expected = {
        {1900, QStringLiteral("Variant C (1...b7:a6 e.t.c.)")},
        {1901, QStringLiteral("Variant A (1...b7:a6 e.t.c.)")},
        {1902, QStringLiteral("Variant B (1...Bb8-c7 e.t.c.)")},
        {0, QString()},
        {1904, QStringLiteral("1...Bb8-c7 (B)")},
        {1905, QStringLiteral("1...b7:a6 (C)")},
        {1906, QStringLiteral("1...b7:a6 (A)")},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items[i].first, expected[i].first) << i;
        if (expected[i].first != 0) {
            EXPECT_EQ(items[i].second, expected[i].second) << i;
        }
    }
    EXPECT_EQ(window->Session().MovesMade(), 2) << "B up to Black's reply";
    EXPECT_EQ(At("c7"), BLACK_BISHOP);
    EXPECT_EQ(window->StatusText(), QStringLiteral("B"));
    // A whole variant.
    port->m_popupChoices.push_back(1900);
    window->ShowVariantMenu(1, {L"C", L"A", L"B"}, QPoint(0, 0));
    EXPECT_EQ(window->Session().MovesMade(), 3);
    EXPECT_EQ(window->StatusText(), QStringLiteral("C"));
}

// The ids end at 1999: a long list keeps its first hundred variants and no
// second section; a shorter one keeps the second section up to 1999.
TEST_F(Routing, TheVariantMenuEndsAt1999) {
    Load(kRecords);
    LeaveSetup();
    TChessProblem& p = *window->Session().CurrentProblem();
    std::vector<std::wstring> names;
    for (int i = 0; i < 120; ++i) {
        TVariant v;
        v.m_wsName = L"v" + std::to_wstring(1000 + i);
        v.m_vMoves = {{TMove{Sq("a1"), Sq("a6"), 0, 0}, "Ra1-a6", {}}};
        p.m_mapVariants[v.m_wsName] = v;
        names.push_back(v.m_wsName);
    }
    struct TCase {
        size_t m_nVariants;
        size_t m_nItems;  // separator included
        int m_nLastId;
    };
    // 120: the first hundred only; 98 + one label = 99 ids, then the
    // separator and the group's first items up to 1999; 99 + 1 is too many.
    const TCase cases[] = {{120, 100, 1999}, {98, 98 + 1 + 1, 1999}, {99, 99, 1998}, {10, 21, 1920}};
    for (const TCase& c : cases) {
        window->ShowVariantMenu(0, std::vector<std::wstring>(names.begin(), names.begin() + std::ptrdiff_t(c.m_nVariants)),
                                QPoint(0, 0));
        const std::vector<TPopupItem>& items = port->m_vPopups.back();
        EXPECT_EQ(items.size(), c.m_nItems) << c.m_nVariants;
        EXPECT_EQ(items.back().m_nId, c.m_nLastId) << c.m_nVariants;
        for (const TPopupItem& i : items) EXPECT_LE(i.m_nId, 1999);
    }
}

// The items read as the program names them, in the menus where they are
// looked for.
TEST_F(Routing, MenuItemsAndTheirMenus) {
    struct TCase {
        int m_nId;
        const char* m_szText;
        const char* m_szMenu;
    };
    const TCase cases[] = {
        {132, "Copy", "&Position"},
        {298, "Copy without variants", "&Position"},
        {299, "Copy without variants or tags", "&Position"},
        {612, "Copy FEN code of position", "&Position"},
        {131, "Copy full FEN code of position", "&Position"},
        {133, "Paste (position/FEN/moves)", "&Position"},
        {134, "Paste as mirror", "&Position"},
        {139, "Rotate position 90°", "&Position"},
        {138, "Swap black and white", "&Position"},
        {136, "Copy moves - short notation", "&Position"},
        {135, "Copy moves - full notation", "&Position"},
        {216, "Copy variants - short notation", "&Position"},
        {214, "Copy variants - full notation", "&Position"},
        {223, "Show settings of current analysis", "P&roblem"},
        {163, "Append set of tags from other .cp file...", "P&roblem"},
        {169, "&Pause one thread (right click + ctrl)", "P&roblem"},
        {143, "&Pause (right click)", "P&roblem"},
    };
    for (const TCase& c : cases) {
        QAction* a = window->Action(c.m_nId);
        ASSERT_NE(a, nullptr) << c.m_nId;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.m_szText)) << c.m_nId;
        QStringList menus;
        for (QObject* o : a->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o)) menus << m->title();
        EXPECT_EQ(menus, QStringList{QString::fromUtf8(c.m_szMenu)}) << c.m_nId;
    }
}

// Pausing one thread needs a run whose thread the panel follows.
TEST_F(Routing, PauseOneThreadOnlyWhileAThreadIsPeeked) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    EXPECT_FALSE(window->Action(169)->isEnabled()) << "at rest";
    const uint32_t threads = ProgramOptions().EngineThreadCount;
    ProgramOptions().EngineThreadCount = 2;
    window->RunCommand(140);
    ASSERT_TRUE(window->IsThreadPeekShown());
    EXPECT_FALSE(window->Action(169)->isEnabled()) << "every thread shown";
    // The thread-peek icon has its hint while it is there.
    window->Surface()->Render();
    EXPECT_TRUE(window->Surface()->HintAt(TBoardSurface::kThreadPeekIcon.center()).contains(
        QStringLiteral("Click at the bottom/top of the icon to change thread to peek")));
    window->ClickThreadPeek(true);
    window->UpdateMenuState();
    EXPECT_NE(window->PeekedThread(), -1);
    EXPECT_TRUE(window->Action(169)->isEnabled()) << "one thread peeked";
    window->RunCommand(142);
    ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
    ProgramOptions().EngineThreadCount = threads;
    EXPECT_TRUE(window->Surface()->HintAt(TBoardSurface::kThreadPeekIcon.center()).isEmpty()) << "no run, no icon";
}

// With Black to move the Solve items carry their own ids; both start the
// search of the shown position, one or all of its answers.
TEST_F(Routing, TheSolveItemsUnderTheirOtherIds) {
    Load(kRecords);
    LeaveSetup();
    for (const int id : {152, 153}) {
        window->RunCommand(id);
        ASSERT_TRUE(window->IsSolving()) << id;
        EXPECT_EQ(window->Session().CurrentProblem()->m_bySolutionMode, id == 153 ? 2 : 1) << id;
        window->RunCommand(142);
        ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
        window->Session().TakeBackAllMoves(true);
    }
}

// The language stays while a regression test runs, and says so.
TEST_F(Routing, NoLanguageChangeDuringTheRegressionTest) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Load("1 #6 NOMIRROR\n//@Answers: Nf3-g5\n{Long}\n"
         "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    port->m_answers.push_back(TAnswer::No);
    window->RunCommand(184);
    ASSERT_TRUE(window->IsRegressionRunning());
    window->RunCommand(285);
    EXPECT_EQ(ProgramOptions().LanguageId, 1);
    EXPECT_EQ(window->Action(140)->text(), QStringLiteral("&Solve problem"));
    EXPECT_TRUE(port->WasShown(QStringLiteral("Language cannot be changed during regression test.")));
    // Stopped once its solve has begun: a stop before it clears an earlier
    // run's state would be cleared with it.
    ASSERT_TRUE(WaitUntil([&] { return window->IsRegressionProblemSolving(); }));
    window->RunCommand(142);
    ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
    window->RunCommand(285);
    EXPECT_EQ(ProgramOptions().LanguageId, 0) << "after the test";
    window->RunCommand(286);
    std::filesystem::current_path(previous);
}

// The remaining-moves box keeps its Polish text under the English title.
TEST_F(Routing, TheRemainingMovesBoxHint) {
    Load(kRecords);
    const QString tip = window->Surface()->RemainingMovesBox()->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("Check this box to display remaining number of moves"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromUtf8("Zaznacz, aby wyświetlać pozostałą ilość ruchów"))) << tip.toStdString();
    window->RunCommand(285);
    EXPECT_EQ(window->Surface()->RemainingMovesBox()->toolTip(),
              QString::fromUtf8("<qt>Zaznacz, aby wyświetlać pozostałą ilość ruchów</qt>"));
    window->RunCommand(286);
}

// Enter commits the description: no change, no undo step; a change is one
// step, which Undo takes back.
TEST_F(Routing, TheDescriptionEditorsUndoStep) {
    Load(kRecords);
    LeaveSetup();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TChessProblem* p = window->Session().CurrentProblem();
    const std::wstring before = p->m_wsDescription;
    ASSERT_FALSE(window->Session().CanUndo());
    window->OpenDescriptionEditor();
    ASSERT_TRUE(window->IsDescriptionEditorOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window->IsDescriptionEditorOpen());
    EXPECT_FALSE(window->Session().CanUndo()) << "nothing changed";
    window->OpenDescriptionEditor();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" 1858"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(p->m_wsDescription, before + L" 1858");
    EXPECT_TRUE(window->Session().CanUndo());
    window->RunCommand(208);
    EXPECT_EQ(p->m_wsDescription, before);
    EXPECT_FALSE(window->Session().CanUndo()) << "one step";
}

}  // namespace
