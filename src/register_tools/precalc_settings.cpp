/*
 * Holds the process-wide settings, prompt handlers and shared texts of the register commands.
 * LoadGlobalRegisterSettings fills the settings from the ini file; the memory budget follows from
 * a percentage of physical memory until it is set in bytes. Messages and questions go to installed
 * handlers, with a fixed fallback where there is none. The accessors each return one static
 * object, so all callers work on the same state.
 */
#include "register_tools/precalc_settings.h"

#include <cstdio>
#include <mutex>

#include "platform/ini_file.h"
#include "platform/spin_lock.h"
#include "platform/system_info.h"

namespace {

uint64_t BudgetOfRatio(uint32_t percent) {
    // Dividing first keeps the product small, at the cost of a little rounding: 1050 bytes at 20
    // percent give 10 * 20 = 200, not 210.
    return platform::GetTotalPhysicalMemory() / 100 * percent;
}

}  // namespace

std::string TGlobalRegisterSettings::GetPrecalcPath() const {
    platform::SpinLockByte(m_byPathLock);
    // The copy is made under the lock and returned by value, so a caller never reads the string
    // while SetPrecalcPath replaces it.
    std::string copy = m_sPrecalcPath;
    platform::SpinUnlockByte(m_byPathLock);
    return copy;
}

void TGlobalRegisterSettings::SetPrecalcPath(const std::string& path) {
    platform::SpinLockByte(m_byPathLock);
    m_sPrecalcPath = path;
    platform::SpinUnlockByte(m_byPathLock);
}

uint64_t TGlobalRegisterSettings::PrecalcBudgetBytes() const {
    // The budget is computed on first use. The bytes are stored before the flag is released, so a
    // thread that sees the flag set also sees the bytes.
    if (!m_bBudgetSet.load(std::memory_order_acquire)) {
        m_ullPrecalcBudgetBytes.store(BudgetOfRatio(m_nMaxMemRatioForPrecalculatedData.load()));
        m_bBudgetSet.store(true, std::memory_order_release);
    }
    return m_ullPrecalcBudgetBytes.load();
}

void TGlobalRegisterSettings::SetPrecalcBudgetBytes(uint64_t bytes) {
    m_ullPrecalcBudgetBytes.store(bytes);
    m_bBudgetSet.store(true, std::memory_order_release);
}

void TGlobalRegisterSettings::SetMaxMemRatioForPrecalculatedData(uint32_t percent) {
    m_nMaxMemRatioForPrecalculatedData.store(percent);
    // Replaces a budget set in bytes earlier, so the percentage counts from now on.
    SetPrecalcBudgetBytes(BudgetOfRatio(percent));
}

TGlobalRegisterSettings& GetGlobalRegisterSettings() {
    static TGlobalRegisterSettings settings;
    return settings;
}

void LoadGlobalRegisterSettings(const std::filesystem::path& optionsIni) {
    TGlobalRegisterSettings& s = GetGlobalRegisterSettings();
    auto num = [&](const char* key, int32_t def) { return platform::GetPrivateProfileInt("chess", key, def, optionsIni); };
    const int32_t ratio = num("MaxMemRatioForPrecalculatedData", 20);
    // Clamped to 0 to 100 before the unsigned conversion: -5 becomes 0 and 250 becomes 100.
    s.SetMaxMemRatioForPrecalculatedData(uint32_t(ratio < 0 ? 0 : ratio > 100 ? 100 : ratio));
    s.m_nGlobalRegisterForceDiskAccess = num("GlobalRegisterForceDiskAccess", 1);
    s.m_nUseDataPackedForRandomAccess = num("UseDataPackedForRandomAccess", 2);
    s.m_nAskIfSaveAfterDecompressAllToMem = num("AskIfSaveAfterDecompressAllToMem", 0);
    s.m_nAskForGlobalRegisterRecompression = num("AskForGlobalRegisterRecompression", 0);
    s.m_nCustomizedVersion = num("CustomizedVersion", 0);
    s.m_nLanguageId = num("LanguageId", 1);
    s.SetPrecalcPath(platform::GetPrivateProfileString("chess", "PrecalcPath", "", optionsIni));
}

const char* PrecalcText(const TPrecalcText& text) {
    // Any number other than 0 and 2 selects English, including the 1 used when the ini has no
    // LanguageId.
    switch (GetGlobalRegisterSettings().m_nLanguageId.load()) {
    case 0: return text.m_szPolish;
    case 2: return text.m_szUkrainian;
    default: return text.m_szEnglish;
    }
}

TGlobalRegisterPrompts& GetGlobalRegisterPrompts() {
    static TGlobalRegisterPrompts prompts;
    return prompts;
}

void ShowPrecalcMessage(const std::string& caption, const std::string& text, TPromptIcon icon) {
    // The handler is loaded once into a local, so the pointer tested is the one called even if
    // another thread changes it meanwhile.
    if (auto f = GetGlobalRegisterPrompts().m_pfnShowMessage.load()) {
        f(caption, text, icon);
        return;
    }
    static std::mutex m;
    // Keeps messages of several threads from mixing on stderr; the handler above is called without
    // this lock.
    std::lock_guard<std::mutex> lock(m);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// Without a handler the answer is No, so an action that needs consent doesn't go ahead unasked.
bool AskPrecalcQuestion(const std::string& caption, const std::string& text) {
    if (auto f = GetGlobalRegisterPrompts().m_pfnAskYesNo.load()) return f(caption, text);
    return false;
}

TPromptAnswer AskPrecalcYesNoCancel(const std::string& caption, const std::string& text) {
    if (auto f = GetGlobalRegisterPrompts().m_pfnAskYesNoCancel.load()) return f(caption, text);
    // For AskAboutDataAccess this ends the run when a setting is on and no handler is installed,
    // unless it was called quiet.
    return TPromptAnswer::No;
}

void CopyPrecalcText(const std::string& text) {
    if (auto f = GetGlobalRegisterPrompts().m_pfnCopyText.load()) f(text);
}

TGlobalRegisterProblemServices& GetGlobalRegisterProblemServices() {
    static TGlobalRegisterProblemServices services;
    return services;
}

TGlobalRegisterTestHooks& GetGlobalRegisterTestHooks() {
    static TGlobalRegisterTestHooks hooks;
    return hooks;
}

// Texts of three languages shared by the register commands.
const TPrecalcText kCaptionQuestion{"Pytanie", "Question", "Питання"};
const TPrecalcText kCaptionInformation{"Informacja", "Information", "Інформація"};
const TPrecalcText kCaptionError{"Błąd", "Error", "Помилка"};
const TPrecalcText kTextNoInfoOfType{"Brak informacji o pozycjach tego typu", "No information about positions of this type",
                                     "Інформації про цей вид позиції немає"};
const TPrecalcText kTextGenerationError{"Błąd generowania danych.\n", "An error occurred during data generation.\n",
                                        "An error occurred during data generation.\n"};
