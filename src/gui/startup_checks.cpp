#include "gui/startup_checks.h"

#include <cstdlib>

#include "platform/ini_file.h"
#include "platform/system_info.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "stores/registers/auto_save.h"

TSecondInstanceNote ReadSecondInstanceNote(const std::filesystem::path& ini) {
    TSecondInstanceNote note;
    note.m_nWarnLevel = static_cast<uint8_t>(platform::GetPrivateProfileInt("chess", "WarnAboutSecondInstanceOfProgram", 2, ini));
    if (note.m_nWarnLevel > 1) note.m_nLanguageId = platform::GetPrivateProfileInt("chess", "LanguageId", 0, ini);
    return note;
}

TResumeOffer CheckResumeOffer(const std::filesystem::path& registerPath, const std::filesystem::path& problemPath) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(registerPath, ec)) return TResumeOffer::None;
    std::filesystem::path ini = registerPath;
    ini += ".ini";
    const std::string pidText = platform::GetPrivateProfileString("AutoSave", "ProcessId", "", ini, 128);
    const std::string owner = platform::GetPrivateProfileString("AutoSave", "ProcessFileName", "", ini, 2048);
    if (!pidText.empty()) {
        const unsigned long pid = std::strtoul(pidText.c_str(), nullptr, 10);
        // A live process of this very program owns it; any other process of
        // the same id is someone else.
        if (pid != 0 && pid != platform::GetCurrentProcessId() && platform::IsProcessAlive(static_cast<uint32_t>(pid)) &&
            platform::GetProcessFileName(static_cast<uint32_t>(pid)).string() == owner)
            return TResumeOffer::None;
    }
    // Loading would put one problem's register under another's description.
    if (!AutoSaveStampMatches(registerPath, ini)) return TResumeOffer::Mismatch;
    if (problemPath.empty() || !std::filesystem::is_regular_file(problemPath, ec)) return TResumeOffer::InfoOnly;
    return TResumeOffer::Ask;
}

std::string PrepareResumedAnalysis(TProgramOptions& options, const std::filesystem::path& ini, uint64_t physicalMemory) {
    options.ClearRegisterOnStartSolving = false;
    const std::string description = UnescapeIniValue(platform::GetPrivateProfileString("AutoSave", "Description", "", ini, 2047));
    const int32_t precalcRatio = platform::GetPrivateProfileInt("AutoSave", "MaxMemRatioForPrecalculatedData", -1, ini);
    const int32_t tempRegRatio = platform::GetPrivateProfileInt("AutoSave", "MaxMemRatioPerProblem", -1, ini);
    const uint32_t pid = platform::GetCurrentProcessId();
    platform::WritePrivateProfileString("AutoSave", "ProcessId", std::to_string(pid), ini);
    platform::WritePrivateProfileString("AutoSave", "ProcessFileName", platform::GetProcessFileName(pid).string(), ini);
    KeepAutoSaveOnce = true;
    const uint64_t memory = physicalMemory != 0 ? physicalMemory : platform::GetTotalPhysicalMemory();
    // Only a share of the memory is taken: a damaged or edited description
    // (300, -5) read into a byte gave budgets beyond the machine's memory or
    // a share nobody chose; anything else keeps the options' own.
    const auto isShare = [](int32_t v) { return v >= 0 && v <= 100; };
    if (isShare(precalcRatio)) {
        options.MaxMemRatioForPrecalculatedData = static_cast<uint8_t>(precalcRatio);
        options.PrecalcBudgetBytes = memory * options.MaxMemRatioForPrecalculatedData / 100;
    }
    if (isShare(tempRegRatio)) {
        options.MaxMemRatioForTempReg = static_cast<uint8_t>(tempRegRatio);
        UpdateTempRegBudget(options, memory);
    }
    // The engine reads its own copies of the ratios.
    ApplyOptionsToEngine(options);
    return description;
}
