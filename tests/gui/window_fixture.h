#pragma once
// The window under Qt's offscreen platform with a scripted UI port, a
// temporary start-up folder and helpers to load a collection and to drag.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/predicates/chessboard.h"
#include "gui/board_surface.h"
#include "gui/gui_bridge.h"
#include "gui/gui_log.h"
#include "gui/main_window.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/temp_folder.h"
#include "problems/mate_kinds.h"
#include "problems/program_options.h"
#include "stores/tablebase/lichess_client.h"

namespace {

constexpr int kDeadlineMs = 120000;  // generous: never a measure of speed

const char* const kStartArray = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1";

[[maybe_unused]] void SavePng(const QImage& image, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(QUORVEL_ARTIFACTS_DIR);
    std::filesystem::create_directories(dir);
    image.save(QString::fromStdString((dir / (name + ".png")).string()));
}

// Processes events until `done` holds or the deadline passes.
template <typename F>
bool WaitUntil(F done, int ms = kDeadlineMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

// Processes events until everything posted before the call has been
// delivered and every zero-time timer already running has fired: a queued
// call made now comes after the earlier ones, and a zero-time timer that it
// starts fires after those started before. What a check says did not
// happen would have happened by then.
[[maybe_unused]] bool EarlierEventsDelivered() {
    auto delivered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp,
        [delivered] {
            // A timer of its own: a zero-time single shot may be a queued call.
            auto* timer = new QTimer(qApp);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, qApp, [delivered, timer] {
                *delivered = true;
                timer->deleteLater();
            });
            timer->start(0);
        },
        Qt::QueuedConnection);
    return WaitUntil([&] { return *delivered; });
}

[[maybe_unused]] bool Near(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels in a square that are neither of the board's colours: a piece is drawn there.
[[maybe_unused]] int PiecePixels(const QImage& image, const QRect& square) {
    int n = 0;
    for (int y = square.top() + 5; y < square.bottom() - 5; ++y)
        for (int x = square.left() + 5; x < square.right() - 5; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (!Near(c, kLightSquare, 30) && !Near(c, kDarkSquare, 30)) ++n;
        }
    return n;
}

QRect SquareOnSurface(const char* name, bool rotated = false) {
    TBoardLook look;
    look.m_bRotated = rotated;
    look.m_origin = TBoardSurface::kBoardRect.topLeft();
    return SquareRect(SquareOf(name[0] - 'a', name[1] - '1'), look);
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetStartupDirectory(dir.path());
        ProgramOptions().LanguageId = 1;
        SetGuiLogPath(dir / "chessGUI.log");
        // The tablebase is asked on this computer only: a port nothing listens on.
        platform::THttpOptions tablebase = LichessClient().Options();
        tablebase.m_sBaseUrl = "http://127.0.0.1:1/";
        LichessClient().Configure(tablebase);
        auto scripted = std::make_unique<TScriptedUiPort>();
        port = scripted.get();
        window = std::make_unique<TMainWindow>(std::move(scripted));
        window->show();
    }
    void TearDown() override { window.reset(); }

    // Writes a collection and opens it as the start-up does.
    void Load(const std::string& records) {
        const auto path = dir / "problems.cp";
        std::ofstream(path) << "UTF-8\n" << records;
        QSignalSpy loaded(window.get(), &TMainWindow::loadingFinished);
        window->StartLoading(path, false);
        ASSERT_TRUE(loaded.wait(kDeadlineMs));
    }
    void LeaveSetup() {
        ASSERT_TRUE(window->Session().IsSetupMode());
        ASSERT_TRUE(window->ToggleSetupMode());
    }
    void Drag(const char* from, const char* to) {
        TBoardSurface* s = window->Surface();
        const QPoint a = SquareOnSurface(from, window->IsRotated()).center();
        const QPoint b = SquareOnSurface(to, window->IsRotated()).center();
        QTest::mousePress(s, Qt::LeftButton, {}, a);
        QTest::mouseMove(s, b);
        QTest::mouseRelease(s, Qt::LeftButton, {}, b);
    }
    uint8_t At(const char* name) const {
        return window->Session().DisplayedBoard()->m_aBoard[SquareOf(name[0] - 'a', name[1] - '1')];
    }

    platform_test::TempFolder dir;
    TScriptedUiPort* port = nullptr;
    std::unique_ptr<TMainWindow> window;
};

}  // namespace
