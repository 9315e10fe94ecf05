#pragma once
// The settings that the temporary register, its cleanup and its files read,
// set by the options of the program (options.ini) and read by any thread.
#include <atomic>
#include <cstdint>
#include <string>

struct TRegisterSettings {
    // Minutes between periodic auto-saves; 0 switches them off.
    std::atomic<uint32_t> m_nAutoSaveMinutes{240};
    // Size limit of a silent save in MB; 0 switches the periodic auto-save off.
    std::atomic<uint32_t> m_nAutoSaveMB{256};
    // Period of the auto-save in ms instead of m_nAutoSaveMinutes (0: use the
    // minutes). Only tests set it: a minute is too long to wait for.
    std::atomic<uint64_t> m_nAutoSavePeriodMsOverride{0};
    // RegisterInfoLog: 1 writes registerInfo.log.
    std::atomic<bool> m_bRegisterInfoLog{false};
    // LogToFileTmpRegLoad: the loader writes TmpRegLoad.log and the unpacked image.
    std::atomic<bool> m_bLogToFileTmpRegLoad{false};
    // LanguageId: 0 Polish, 2 Ukrainian, anything else English.
    std::atomic<int32_t> m_nLanguageId{1};
    // Size limit in MB last accepted by the window's save dialog.
    std::atomic<uint32_t> m_nSaveDialogMB{10};
    // Packing last chosen in the window's save dialog.
    std::atomic<bool> m_bSaveDialogCompress{true};
    // ClearRegisterOnStartSolving: the register is emptied when the main
    // problem's solve starts (the load report warns about it).
    std::atomic<bool> m_bClearRegisterOnStartSolving{false};
    // Percent settings written into the auto-save description.
    std::atomic<uint32_t> m_nMaxMemRatioForTempReg{20};
    std::atomic<uint32_t> m_nMaxMemRatioForPrecalculatedData{0};

    uint64_t GetAutoSavePeriodMs() const {
        const uint64_t o = m_nAutoSavePeriodMsOverride.load();
        return o != 0 ? o : uint64_t(m_nAutoSaveMinutes.load()) * 60000;
    }
};
TRegisterSettings& GetRegisterSettings();

// One user-visible text in the three languages of the program.
struct TRegisterText {
    const char* m_szPolish;
    const char* m_szEnglish;
    const char* m_szUkrainian;
};
// The text in the language chosen by LanguageId.
const char* RegisterText(const TRegisterText& text);
