#pragma once
// Periodic auto-save of a problem's temporary register, so that a run cut off
// by a crash or a shutdown can be resumed.
//
// Files, in <start-up directory>/SavedTmpRegisterData (made by the first
// auto-save when missing):
//   "AutoSavePending.tmp"   the register file while it is being written
//   "AutoSave.tmpReg"       the latest complete auto-save
//   "AutoSave.tmpReg.BAK"   the previous one (and the retired one)
//   "AutoSave.tmpReg.ini"   the description, section [AutoSave]
//   "AutoSave.cp"           the problem as a one-problem problem file
//   "AutoSave.lock"         held by the process writing an auto-save
// Every file is written to a temporary name, synced and renamed, and
// "AutoSave.tmpReg" is replaced by one rename, so at every moment it is a
// complete file. The description is written last, only after a successful
// save, and records a stamp of the register file it describes.
#include <cstdint>
#include <filesystem>
#include <string>

class TAggregatedTemporaryChessboardRegister;

// What the auto-save needs to know of the problem. The problem record fills
// it (TChessProblem is not known to the registers).
struct TAutoSaveProblemInfo {
    std::string m_sFen;             // board part of the FEN of m_pCurrentBoard
    uint16_t m_shPliesTotal = 0;    // m_pCurrentBoard->m_shPliesTotal
    uint16_t m_shPlies = 0;         // the problem's m_shPlies (passes of the file)
    std::string m_sDescription;     // m_wsDescription in UTF-8
    int8_t m_chHybridBruteForce = 0;
    uint8_t m_byBruteForce = 0;
    bool m_bAllSolutionsRun = false;  // the run asks for all solutions (mode bit 1)

    int GetStipulation() const { return m_shPliesTotal / 2 + 1; }
    bool GetAllSolutions() const { return m_byBruteForce != 0 || m_chHybridBruteForce > 1 || m_bAllSolutionsRun; }
};

std::filesystem::path GetAutoSaveFolder();
std::filesystem::path GetAutoSavePendingPath();
std::filesystem::path GetAutoSavePath();
std::filesystem::path GetAutoSaveProblemPath();
std::filesystem::path GetAutoSaveBackupPath();       // GetAutoSavePath() + ".BAK"
std::filesystem::path GetAutoSaveDescriptionPath();  // GetAutoSavePath() + ".ini"

// One auto-save: the register file (packed when possible), the replacement of
// "AutoSave.tmpReg" keeping the previous one as the backup, then
// "AutoSave.cp" and the description, all under the folder's lock (waited
// for 5 s at most). True when the new auto-save is in place. Every failure
// is silent and leaves the previous auto-save as it was.
bool AutoSaveTemporaryRegister(TAggregatedTemporaryChessboardRegister& reg, const TAutoSaveProblemInfo& problem);

// Writes, unless `problemPath` is empty, the problem file and then the
// section AutoSave into `iniPath`, with the key RegisterStamp when
// `registerStamp` is not empty. False when a file could not be written.
bool WriteAutoSaveDescription(const TAutoSaveProblemInfo& problem, const std::filesystem::path& iniPath,
                              const std::filesystem::path& problemPath, const std::string& registerStamp = {});

// A short text that tells register files apart: their size and a hash of
// their head and tail. Empty when the file cannot be read.
std::string GetAutoSaveStamp(const std::filesystem::path& registerFile);
// False when the description records a stamp that the register file does not
// have: the two were written by different auto-saves. A description without
// a stamp (older runs, other programs) is taken as it is.
bool AutoSaveStampMatches(const std::filesystem::path& registerFile, const std::filesystem::path& iniPath);

// Retires the current auto-save to the backup (waiting for the folder's lock
// like an auto-save). With bCheckProcess only when
// the description names this process. True when it was moved.
bool RecoverAutoSave(bool bCheckProcess);

// The module file name of a process, empty when it cannot be asked.
std::string GetProcessFileName(uint32_t processId);

// The description as read back (Description unescaped).
struct TAutoSaveDescription {
    bool m_bPresent = false;
    std::string m_sFen;
    int32_t m_nStipulation = 0;
    std::string m_sDescription;
    int32_t m_nHybridBruteForce = 0;
    int32_t m_nBruteForce = 0;
    int32_t m_nAllSolutions = 0;
    int32_t m_nMaxMemRatioForPrecalculatedData = 0;
    int32_t m_nMaxMemRatioPerProblem = 0;
    uint32_t m_nProcessId = 0;
    std::string m_sProcessFileName;
};
TAutoSaveDescription ReadAutoSaveDescription(const std::filesystem::path& iniPath);
// True when the description belongs to this problem (same piece placement and
// number of moves): the resume offer loads an auto-save only into the
// problem it was written for.
bool AutoSaveMatchesProblem(const TAutoSaveDescription& description, const TAutoSaveProblemInfo& problem);

// A value of a private-profile line must not hold a line break: '\', CR and
// LF are written as "\\", "\r" and "\n" (any other backslash stays as it is,
// so descriptions written without escaping read back unchanged).
std::string EscapeIniValue(const std::string& text);
std::string UnescapeIniValue(const std::string& text);
