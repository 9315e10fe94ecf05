// The About window (grabbed and probed, its links opened through the port,
// closed by Escape) and the links of a description in the title bar.
#include <QTimer>

#include "gui/about_window.h"
#include "gui/server_messages.h"
#include "gui/window_texts.h"
#include "gui/window_fixture.h"
#include "platform/paths.h"
#include "platform/test_http_server.h"
#include "problems/program_options.h"

namespace {

class About : public Window {};

// The Help menu's readme and manual open the files beside the program.
TEST_F(About, TheHelpMenuOpensTheReadmeAndTheManualBesideTheProgram) {
    const auto beside = platform::GetStartupDirectory();
    const std::pair<int, const char*> cases[] = {{187, "readme.txt"}, {198, "help.png"}};
    for (const auto& [command, file] : cases) {
        SCOPED_TRACE(command);
        port->m_vOpenedFiles.clear();
        window->RunCommand(command);
        ASSERT_EQ(port->m_vOpenedFiles.size(), 1u);
        EXPECT_EQ(port->m_vOpenedFiles[0], beside / file);
        bool inHelp = false;
        for (const TMenuCommand& c : MenuCommands()) inHelp |= c.m_nId == command && c.m_nPopup == 7;
        EXPECT_TRUE(inHelp) << "the Help popup offers it";
    }
}

TEST_F(About, ShowsTheTextAndOpensItsLinks) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    window->RunCommand(185);
    auto* about = qobject_cast<TAboutWindow*>(window->AboutWindow());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    const QImage image = about->Render();
    SavePng(image, "about_window");
    EXPECT_TRUE(Near(image.pixelColor(650, 510), QColor(173, 216, 230), 0)) << "the window's background";
    int text = 0;
    // The probed field has 305 * 190 = 57950 pixels. A floor of 100 near the text's colour shows
    // that something is written there without fixing its glyphs.
    for (int y = 10; y < 200; ++y)
        for (int x = 340; x < 645; ++x) text += Near(image.pixelColor(x, y), QColor(96, 96, 255), 60);
    EXPECT_GT(text, 100) << "the About text is written right of the picture";
    ASSERT_EQ(about->Links().size(), 2u);
    const QRect link = about->Links()[0].m_rect;
    int underline = 0;
    // bottom() is the last row inside the rectangle, where the line is drawn. Just over half the
    // width is enough, so gaps in the line do not fail the test.
    for (int x = link.left(); x < link.right(); ++x) underline += Near(image.pixelColor(x, link.bottom()), QColor(0, 0, 255), 0);
    EXPECT_GT(underline, link.width() / 2) << "links are underlined in blue";

    EXPECT_TRUE(about->OpenLinkAt(QPoint(link.left() + 2, link.bottom())));
    // A rectangle from x = 10 with width 50 covers 10 to 59, so left + width = 60 is the first
    // column outside. The single URL counted next shows that this miss opened nothing.
    EXPECT_FALSE(about->OpenLinkAt(QPoint(link.left() + link.width(), link.center().y()))) << "one pixel right of it";
    ASSERT_EQ(port->m_vOpenedUrls.size(), 1u);
    EXPECT_EQ(port->m_vOpenedUrls[0].scheme(), QStringLiteral("https"));
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return window->AboutWindow() == nullptr; }));
}

// The About window and the message boxes open over the main window.
TEST_F(About, AboutAndBoxesOpenOverTheWindow) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    window->move(300, 200);
    // A window system may apply a move later. The frame is read after this wait, or the distances
    // below could be measured from the old place.
    ASSERT_TRUE(WaitUntil([&] { return window->frameGeometry().topLeft() == QPoint(300, 200); }));
    const QRect main = window->frameGeometry();
    window->RunCommand(185);
    QWidget* about = window->AboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_LE((about->frameGeometry().center() - main.center()).manhattanLength(), 40) << about->x() << "," << about->y();
    about->close();
    // A box of the window's port is centred over its owner.
    QPoint boxCentre(-1, -1);
    // ShowMessage holds this function until its box is closed, so the timer is set first; it fires
    // inside the box's event loop, notes the centre and closes the box.
    QTimer::singleShot(100, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxCentre = box->geometry().center();
            box->close();
        }
    });
    TQtUiPort().ShowMessage(window.get(), QStringLiteral("Information"), QStringLiteral("Error opening file: x"),
                            TBoxKind::Warning);
    // If the timer found no box, the centre is still (-1, -1), far more than 80 from a window
    // placed at (300, 200), and the check fails.
    EXPECT_LE((boxCentre - main.center()).manhattanLength(), 80) << boxCentre.x() << "," << boxCentre.y();
}

TEST_F(About, DescriptionReferencesOpenTheirRecords) {
    Load("1 #2\n{Source: P1234567 and javascript:alert(1)}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->Surface()->Render();
    const auto links = window->Surface()->DescriptionLinks();
    ASSERT_EQ(links.size(), 1u) << "only the reference is a link";
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, links[0].first.center());
    ASSERT_EQ(port->m_vOpenedUrls.size(), 1u);
    // %27 is the escaped apostrophe, so the query holds the reference in quotes.
    EXPECT_TRUE(port->m_vOpenedUrls[0].toString().endsWith(QStringLiteral("PROBID=%27P1234567%27")));
    // The link lies in the description, where a click can also open the editor; on a link the
    // click must open the record alone.
    EXPECT_FALSE(window->IsDescriptionEditorOpen());
    // These calls skip the click and the link search, so the refusal has to come from
    // OpenDescriptionLink itself. The count staying at 1 proves it.
    window->OpenDescriptionLink(QStringLiteral("javascript:alert(1)"));
    window->OpenDescriptionLink(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(port->m_vOpenedUrls.size(), 1u) << "only web pages are opened";
}

}  // namespace

namespace {

// A description too long for the title bar is shortened, yet its reference
// stays a link that opens its record.
TEST_F(About, ALongDescriptionKeepsItsLinks) {
    Load("1 #2\n{Johann Friedrich Wilhelm Berger, Deutsche Schachzeitung 1890, a long source text, "
         "P1234567 and http://example.org/problem}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    const QImage image = window->Surface()->Render();
    SavePng(image, "title_bar_long_description");
    const auto links = window->Surface()->DescriptionLinks();
    ASSERT_EQ(links.size(), 2u);
    for (const auto& [rect, url] : links) {
        EXPECT_LT(rect.right(), TBoardSurface::kNext.left()) << url.toStdString();
        EXPECT_GE(rect.left(), 31);
        int blue = 0;
        // right() is the last column inside, hence <=; a rectangle of 40 columns needs at least 21
        // in pure blue.
        for (int x = rect.left(); x <= rect.right(); ++x) blue += image.pixelColor(x, rect.bottom()) == QColor(0, 0, 255);
        EXPECT_GT(blue, rect.width() / 2) << "underlined in blue";
    }
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, links[1].first.center());
    ASSERT_EQ(port->m_vOpenedUrls.size(), 1u);
    EXPECT_EQ(port->m_vOpenedUrls[0].toString(), QStringLiteral("http://example.org/problem"));
}

// The title: the stipulation arrows follow the title's width, green marks a
// position with predefined indications only when the setting asks for it,
// and the description's box is the text's, kept clear of the arrows.
TEST_F(About, TitleBarLaysOutTheTitleArrowsAndDescriptionBox) {
    struct Case {
        const char* records;
        uint8_t predefinedSetting;
        bool green;
    };
    // The first two cases differ in the setting alone, the last in the position and the length of
    // its number, so green is shown to need both the setting and the position.
    const Case cases[] = {
        {"1 #2\n{Morphy}\n8/8/8/8/7R/7P/6p1/2B1K1kb w - - 0 1\n", 2, true},
        {"1 #2\n{Morphy}\n8/8/8/8/7R/7P/6p1/2B1K1kb w - - 0 1\n", 1, false},
        {"123456 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n", 2, false},
    };
    const uint8_t saved = ProgramOptions().UsePredefinedIndications;
    QRect shortTitleArrows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        ProgramOptions().UsePredefinedIndications = c.predefinedSetting;
        Load(c.records);
        const QImage image = window->Surface()->Render();
        const QRect arrows = window->Surface()->StipulationRect();
        const QRect number = window->Surface()->ProblemNumberRect();
        EXPECT_EQ(arrows.size(), QSize(22, 30));
        EXPECT_GT(arrows.left(), number.right()) << "after the whole title";
        // Only the first case finds the rectangle null; its arrows, after the one-digit number,
        // are the measure for the six-digit one.
        if (shortTitleArrows.isNull()) shortTitleArrows = arrows;
        if (window->Session().CurrentProblem()->m_nId == 123456) {
            EXPECT_GT(arrows.left(), shortTitleArrows.left() + 20) << "moved by the longer number";
        }
        int green = 0;
        // A pixel counts when its green exceeds its red by more than 60: (0, 128, 0) does, while
        // white, grey and black do not.
        for (int x = 31; x < arrows.left(); ++x)
            for (int y = 0; y < 30; ++y) green += image.pixelColor(x, y).green() > image.pixelColor(x, y).red() + 60;
        EXPECT_EQ(green > 0, c.green);
        const QRect box = window->Surface()->DescriptionRect();
        EXPECT_GT(box.left(), arrows.right());
        EXPECT_GE(box.left(), 100);
        EXPECT_LT(box.right(), 540);
        EXPECT_LT(box.width(), 200) << "the short text's box, not the whole band";
        EXPECT_LT(box.height(), 30);
        // The arrows work where they are drawn, in set-up mode.
        const int plies = window->Session().CurrentProblem()->m_shPlies;
        // m_shPlies counts half-moves, so one step up adds a move of each side, 2 plies. The next
        // case loads its record anew.
        QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, window->Surface()->StipulationUpRect().center());
        EXPECT_EQ(window->Session().CurrentProblem()->m_shPlies, plies + 2);
    }
    // The options outlive this test. Checks in the loop are EXPECTs, which go on after a failure;
    // an ASSERT there would return before this line and leave the setting changed.
    ProgramOptions().UsePredefinedIndications = saved;
}

// A click in the bar beside a short description opens no editor; one on it does.
TEST_F(About, OnlyTheDescriptionsOwnBoxOpensItsEditor) {
    Load("1 #2\n\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->Surface()->Render();
    // With no text to fit, the box is a wide fixed band, x = 120 to 589.
    EXPECT_EQ(window->Surface()->DescriptionRect(), QRect(120, 0, 470, 30)) << "an empty description";
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->Surface()->Render();
    const QRect box = window->Surface()->DescriptionRect();
    // The click lands 30 pixels past the box but still in the bar, since 15 is the middle of its
    // 30 rows.
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, QPoint(box.right() + 30, 15));
    EXPECT_FALSE(window->IsDescriptionEditorOpen());
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(window->IsDescriptionEditorOpen());
}

// The message page is fetched while the file loads; a server that does not
// answer yet holds up neither the loading nor the window, and its message
// is shown once it comes.
TEST_F(About, ASlowMessageServerDoesNotHoldTheWindowUp) {
    // Hold keeps the reply back until ReleaseHeld, so the test itself decides when the message
    // comes.
    platform_test::TestHttpServer server([](const std::string&) {
        platform_test::TTestReply reply;
        reply.m_sBody = "9;*;x;Late news\n";
        reply.m_mode = platform_test::TTestReply::Mode::Hold;
        return reply;
    });
    window->StartServerMessages(server.BaseUrl());
    // The request must have reached the server before the load, or a quick load would show nothing
    // about a pending reply.
    ASSERT_TRUE(server.WaitForHeld(1));
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    EXPECT_TRUE(window->IsReady()) << "ready while the server still holds its reply";
    EXPECT_FALSE(port->WasShown(QStringLiteral("Late news")));
    server.ReleaseHeld();
    EXPECT_TRUE(WaitUntil([&] { return port->WasShown(QStringLiteral("Late news")); }));
    // The 9 is the first field of the reply's line, kept as the last message's id once it has been
    // processed.
    EXPECT_EQ(ReadLastProcessedMessageId(), 9u);
}

}  // namespace
