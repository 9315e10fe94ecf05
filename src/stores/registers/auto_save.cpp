// Auto-save of the temporary register: its files, their order of writing,
// and the description read back at start-up.
#include "stores/registers/auto_save.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "stores/registers/register_file.h"
#include "stores/registers/temporary_register.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kSection = "AutoSave";
constexpr const char* kLockName = "AutoSave";  // "AutoSave.lock" beside the files
constexpr int kRenameRetries = 10;
// Another process of the folder writes its auto-save for at most this long
// before this one gives its own turn up.
constexpr int kLockTries = 100;
constexpr uint32_t kLockWaitMs = 50;
constexpr size_t kStampSpan = 64 * 1024;

std::string RunText(const TAutoSaveProblemInfo& p) {
    if (p.m_chHybridBruteForce != 0) return "HybridBruteForce";
    if (p.m_byBruteForce != 0) return "BruteForce";
    if (p.GetAllSolutions()) return "AllSolutions";
    return "";
}

bool IsRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Keeps the current auto-save as the backup without a moment in which
// "AutoSave.tmpReg" or its backup is missing: the backup becomes a second
// name of the same file (a copy where links are refused) in one rename, and
// the new file then replaces the current one in a single rename.
void KeepCurrentAsBackup() {
    const fs::path current = GetAutoSavePath();
    if (!IsRegularFile(current)) return;
    try {
        platform::KeepFileAsBackup(current, GetAutoSaveBackupPath());
    } catch (const std::exception&) {
        // No backup this time; the earlier one, if any, stays whole.
    }
}
// The folder's lock, waited for a bounded time; null when another process
// kept it all that time or the lock file cannot be made.
std::unique_ptr<platform::SingleInstanceLock> TakeFolderTurn() {
    for (int i = 0; i < kLockTries; ++i) {
        auto lock = std::make_unique<platform::SingleInstanceLock>(kLockName, GetAutoSaveFolder());
        if (lock->IsAcquired()) return lock;
        if (!lock->IsHeldElsewhere()) return nullptr;
        platform::SleepMs(kLockWaitMs);
    }
    return nullptr;
}
}  // namespace

fs::path GetAutoSaveFolder() { return platform::ResolveCachePath(".\\SavedTmpRegisterData"); }
fs::path GetAutoSavePendingPath() { return GetAutoSaveFolder() / "AutoSavePending.tmp"; }
fs::path GetAutoSavePath() { return GetAutoSaveFolder() / "AutoSave.tmpReg"; }
fs::path GetAutoSaveProblemPath() { return GetAutoSaveFolder() / "AutoSave.cp"; }
fs::path GetAutoSaveBackupPath() { return fs::path(GetAutoSavePath().string() + ".BAK"); }
fs::path GetAutoSaveDescriptionPath() { return fs::path(GetAutoSavePath().string() + ".ini"); }

std::string EscapeIniValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string UnescapeIniValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if (n == '\\' || n == 'n' || n == 'r') {
                out += n == '\\' ? '\\' : n == 'n' ? '\n' : '\r';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string GetProcessFileName(uint32_t processId) { return platform::GetProcessFileName(processId).string(); }

std::string GetAutoSaveStamp(const fs::path& registerFile) {
    if (!IsRegularFile(registerFile)) return "";
    std::ifstream in(registerFile, std::ios::binary);
    if (!in) return "";
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return "";
    // The head and the tail of the file: cheap for a file of many gigabytes,
    // and they differ between the registers of two problems.
    uint64_t hash = 1469598103934665603ull;
    auto add = [&](std::streamoff from, size_t length) {
        std::string block(length, '\0');
        in.seekg(from);
        in.read(block.data(), std::streamsize(length));
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash ^= uint8_t(block[size_t(i)]);
            hash *= 1099511628211ull;
        }
        in.clear();
    };
    const uint64_t total = uint64_t(size);
    add(0, size_t(std::min<uint64_t>(total, kStampSpan)));
    if (total > kStampSpan) add(std::streamoff(total - std::min<uint64_t>(total - kStampSpan, kStampSpan)),
                                size_t(std::min<uint64_t>(total - kStampSpan, kStampSpan)));
    char text[48];
    std::snprintf(text, sizeof text, "%llu-%016llx", static_cast<unsigned long long>(total),
                  static_cast<unsigned long long>(hash));
    return text;
}

bool AutoSaveStampMatches(const fs::path& registerFile, const fs::path& iniPath) {
    const std::string recorded = platform::GetPrivateProfileString(kSection, "RegisterStamp", "", iniPath, 128);
    // Descriptions of older runs and other programs carry no stamp.
    if (recorded.empty()) return true;
    return recorded == GetAutoSaveStamp(registerFile);
}

bool WriteAutoSaveDescription(const TAutoSaveProblemInfo& problem, const fs::path& iniPath, const fs::path& problemPath,
                              const std::string& registerStamp) {
    const TRegisterSettings& settings = GetRegisterSettings();
    const uint32_t pid = platform::GetCurrentProcessId();
    bool ok = true;
    // The problem file goes first and the description last: a run stopped
    // in between leaves the earlier description, whose stamp then no longer
    // fits the register file, so the resume refuses the pair.
    if (!problemPath.empty()) {
        std::string cp;
        char line[64];
        std::snprintf(line, sizeof line, "1 #%d ", problem.GetStipulation());
        cp += line + RunText(problem) + "\n";
        cp += "{";
        cp += "  FEN: " + problem.m_sFen + "\n";
        cp += "}\n";
        try {
            platform::WriteFileAtomic(problemPath, cp);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // The section is written whole in one atomic replacement, so a crash
    // never leaves keys of two different auto-saves side by side.
    std::string ini = std::string("[") + kSection + "]\n";
    auto key = [&ini](const char* name, const std::string& value) { ini += std::string(name) + "=" + value + "\n"; };
    key("FEN", problem.m_sFen);
    key("Stipulation", std::to_string(problem.GetStipulation()));
    key("Description", EscapeIniValue(problem.m_sDescription));
    key("HybridBruteForce", std::to_string(int(problem.m_chHybridBruteForce)));
    key("BruteForce", (problem.m_chHybridBruteForce != 0 || problem.m_byBruteForce != 0) ? "1" : "0");
    key("AllSolutions", problem.GetAllSolutions() ? "1" : "0");
    key("MaxMemRatioForPrecalculatedData", std::to_string(settings.m_nMaxMemRatioForPrecalculatedData.load()));
    key("MaxMemRatioPerProblem", std::to_string(settings.m_nMaxMemRatioForTempReg.load()));
    key("ProcessId", std::to_string(pid));
    key("ProcessFileName", GetProcessFileName(pid));
    if (!registerStamp.empty()) key("RegisterStamp", registerStamp);
    try {
        platform::WriteFileAtomic(iniPath, ini);
    } catch (const std::exception&) {
        ok = false;
    }
    return ok;
}

bool AutoSaveTemporaryRegister(TAggregatedTemporaryChessboardRegister& reg, const TAutoSaveProblemInfo& problem) {
    // A fresh start-up folder has none yet (no installer makes it here).
    std::error_code ec;
    fs::create_directories(GetAutoSaveFolder(), ec);
    // Every process auto-saving in this folder shares the file names: one
    // holds the folder's lock from the pending file to the description, so
    // that no register ends up under another problem's description. A turn
    // not had in time is given up like any failed auto-save.
    const std::unique_ptr<platform::SingleInstanceLock> lock = TakeFolderTurn();
    if (!lock) return false;
    const fs::path pending = GetAutoSavePendingPath();
    if (SaveTemporaryRegisterFile(reg, problem.m_shPlies, pending, true, true) == kSaveFailed) return false;
    KeepCurrentAsBackup();
    if (platform::RenameWithRetry(pending, GetAutoSavePath(), kRenameRetries) != 0) return false;
    // Only now does the description follow the new file.
    WriteAutoSaveDescription(problem, GetAutoSaveDescriptionPath(), GetAutoSaveProblemPath(),
                             GetAutoSaveStamp(GetAutoSavePath()));
    return true;
}

bool RecoverAutoSave(bool bCheckProcess) {
    const fs::path current = GetAutoSavePath();
    if (!IsRegularFile(current)) return false;
    if (bCheckProcess) {
        const std::string id = platform::GetPrivateProfileString(kSection, "ProcessId", "", GetAutoSaveDescriptionPath(), 128);
        uint64_t pid = 0;
        for (char c : id) {
            if (c < '0' || c > '9') break;  // read as its leading digits
            pid = pid * 10 + uint64_t(c - '0');
            if (pid > UINT32_MAX) break;
        }
        if (pid != platform::GetCurrentProcessId()) return false;
    }
    // Not while another process is between its rename and its description.
    // Without the lock (not had in time, or a folder that cannot take one)
    // it retires as before.
    const std::unique_ptr<platform::SingleInstanceLock> turn = TakeFolderTurn();
    // The rename replaces the old backup at once: there is no moment without one.
    return platform::RenameWithRetry(current, GetAutoSaveBackupPath(), kRenameRetries) == 0;
}

TAutoSaveDescription ReadAutoSaveDescription(const fs::path& iniPath) {
    TAutoSaveDescription d;
    if (!IsRegularFile(iniPath)) return d;
    auto str = [&](const char* k) { return platform::GetPrivateProfileString(kSection, k, "", iniPath); };
    auto num = [&](const char* k) { return platform::GetPrivateProfileInt(kSection, k, 0, iniPath); };
    d.m_bPresent = true;
    d.m_sFen = str("FEN");
    d.m_nStipulation = num("Stipulation");
    d.m_sDescription = UnescapeIniValue(str("Description"));
    d.m_nHybridBruteForce = num("HybridBruteForce");
    d.m_nBruteForce = num("BruteForce");
    d.m_nAllSolutions = num("AllSolutions");
    d.m_nMaxMemRatioForPrecalculatedData = num("MaxMemRatioForPrecalculatedData");
    d.m_nMaxMemRatioPerProblem = num("MaxMemRatioPerProblem");
    d.m_nProcessId = uint32_t(num("ProcessId"));
    d.m_sProcessFileName = str("ProcessFileName");
    return d;
}

bool AutoSaveMatchesProblem(const TAutoSaveDescription& description, const TAutoSaveProblemInfo& problem) {
    return description.m_bPresent && !description.m_sFen.empty() && description.m_sFen == problem.m_sFen &&
           description.m_nStipulation == problem.GetStipulation();
}
