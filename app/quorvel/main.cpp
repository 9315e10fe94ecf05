// quorvel: the desktop window. `quorvel FILE.cp` opens that collection;
// without an argument the default collection myChessProblems.cp beside the
// program is opened (and made when missing).
#include <QApplication>
#include <QString>
#include <filesystem>
#include <memory>

#include "engine/run/observed_context.h"
#include "engine/run/search_context.h"
#include "stores/global_register/register_cache.h"
#include "gui/gui_log.h"
#include "gui/main_window.h"
#include "gui/startup_checks.h"
#include "gui/window_texts.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "stores/registers/auto_save.h"
#include "engine/heuristics/relaxation.h"
#include "stores/tablebase/lichess_settings.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::UseProgramDirectories(platform::ChooseProgramDirectories(std::filesystem::current_path()));
    TQtUiPort port;
    const auto caption = [](const TText& t) { return QString::fromUtf8(SelectLanguageText(t)); };

    // One instance owns the lock; a second one runs, and says so.
    platform::SingleInstanceLock lock(kInstanceLockName);
    const bool secondInstance = lock.IsHeldElsewhere();
    TProgramOptions& options = ProgramOptions();
    if (secondInstance) {
        const TSecondInstanceNote note = ReadSecondInstanceNote(GetOptionsIniPath());
        if (note.m_nWarnLevel > 1) {
            port.ShowMessage(nullptr, QString::fromUtf8(SelectLanguageText(texts::Information, note.m_nLanguageId)),
                             QString::fromUtf8(SelectLanguageText(texts::SecondInstanceNote, note.m_nLanguageId)),
                             TBoxKind::Information);
        }
    }

    // The solver works below normal priority, so that the desktop stays
    // responsive; the Priority menu shows and changes it.
    platform::SetProcessNice(platform::kPriorityClassNice[3]);

    const platform::IniFileView optionsFile(GetOptionsIniPath());
    LoadOptions(options, optionsFile, [&](const std::string& text) {
        port.ShowMessage(nullptr, caption(texts::Warning), QString::fromStdString(text), TBoxKind::Information);
    });
    ApplyProcessorDefaults(options, platform::GetPhysicalCoreCount(), platform::GetLogicalProcessorCount());
    ApplyOptionsToEngine(options);
    LoadLichessSettings(optionsFile);
    SetLichessInstanceFromLock(lock);
    // The temporary register's pools fill in advance while the window starts.
    StartRegisterPreallocation(options, !secondInstance);

    SetGuiLogPath(platform::GetStartupDirectory() / "chessGUI.log");
    g_pfnRelaxationAppLog.store(&WriteGuiLog);
    const std::string module = platform::GetExecutablePath().string();
    WriteGuiLog("Program opened (" + module + ")");

    // An auto-save left by an analysis that did not end normally.
    bool resume = false;
    const std::filesystem::path registerPath = GetAutoSavePath(), problemPath = GetAutoSaveProblemPath();
    const QString head = QString::fromUtf8(texts::ResumeOfferHead) + QString::fromStdString(registerPath.string());
    switch (CheckResumeOffer(registerPath, problemPath)) {
    case TResumeOffer::InfoOnly:
        port.ShowMessage(nullptr, caption(texts::Information), head + QString::fromUtf8(texts::ResumeOfferInfo),
                         TBoxKind::Information);
        break;
    case TResumeOffer::Ask:
        resume = port.Ask(nullptr, caption(texts::Information), head + QString::fromUtf8(texts::ResumeOfferAsk),
                          {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes;
        break;
    case TResumeOffer::Mismatch:
        port.ShowMessage(nullptr, caption(texts::Warning), head + QString::fromUtf8(texts::ResumeOfferMismatch),
                         TBoxKind::Warning);
        break;
    case TResumeOffer::None: break;
    }

    // A scheduler slot's context about to be freed hands the progress panel
    // over to the scheduler's own context.
    ContextReleaseHook.store([](TSearchContext* released, TSearchContext* replacement) {
        RetargetObservedContext(released, replacement);
    });

    auto window = std::make_unique<TMainWindow>();
    if (secondInstance && options.WarnAboutSecondInstanceOfProgram == 1)
        window->SetStartupStatusPrefix(caption(texts::SecondInstanceStatus));
    window->show();
    // The maker's message page, when one is configured, in the background.
    window->StartServerMessages(options.MessageServer);
    // Without a file the initialisation screen is shown for a second at least.
    if (argc <= 1) window->HoldStartupScreen(1000);
    // The command line names one file: argv[1], never a whole command line.
    if (argc > 1) {
        window->StartLoading(std::filesystem::absolute(argv[1]), false);
    } else if (resume) {
        std::filesystem::path descriptionIni = registerPath;
        descriptionIni += ".ini";
        window->RequestResumeWhenReady(registerPath, PrepareResumedAnalysis(options, descriptionIni));
        window->StartLoading(problemPath, false);
    } else {
        window->StartLoading(platform::GetStartupDirectory() / "myChessProblems.cp", true);
    }
    const int code = app.exec();
    WriteGuiLog("Program close (" + module + ")");
    // The window's threads (loader, message fetch, regression test) end
    // with it; then the loaded registers go, after any load under way.
    window.reset();
    GetGlobalRegisterCache().UnloadAll(false);
    return code;
}
