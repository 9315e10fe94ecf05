#pragma once
// The window's two commands on a problem's temporary register, without the
// window: the save dialog's texts and its entry, the save itself, and the
// load with its report. The window shows what these return; nothing here
// waits for a user.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "stores/registers/register_file.h"

// ------------------------------------------------------------ save dialog

// Texts of the save dialog in the UI language. The entry starts as "32" and
// the check box ticked on every opening, whatever was chosen before.
struct TSaveRegisterDialogTexts {
    std::string m_sCaption, m_sSizeLabel, m_sUnit, m_sCompress, m_sOk, m_sCancel;
    std::string m_sInitialEntry;
    bool m_bInitialCompress;
};
TSaveRegisterDialogTexts SaveRegisterDialogTexts();

// The number of the size entry: blanks stripped at both ends, then a
// decimal integer read from the start (no digits: 0). Only the first 1,023
// characters count.
int32_t ParseSaveLimitEntry(const std::string& entry);

// OK of the dialog (SaveRegisterDlgProc): a value above 0 becomes the save
// limit and `compress` the packing choice, and true is returned (IDOK).
// Otherwise the dialog stays open: false, with the message and its caption
// ("Invalid value" / "Information" in English).
bool AcceptSaveRegisterDialog(const std::string& entry, bool compress, std::string* message, std::string* caption);

// The save command: the register to `path` with the dialog's size limit and
// packing; the outcome is posted as a message by the writer.
uint8_t SaveTemporaryRegisterCommand(TAggregatedTemporaryChessboardRegister& reg, uint16_t plies,
                                     const std::filesystem::path& path);

// ------------------------------------------------------------ load

enum class TReportIcon : uint8_t { Information, Warning };

struct TRegisterLoadReport {
    bool m_bRefused = false;  // the problem is being solved: nothing was done
    bool m_bLoaded = false;   // the reader ran to the end (maybe with invalid positions)
    bool m_bShown = false;    // the text was posted as a message box
    TReportIcon m_Icon = TReportIcon::Information;
    std::string m_sCaption, m_sText;
    TTmpRegLoadStatistics m_Statistics;
};

// LoadTemporaryRegisterFile: sizes the register for the root board's
// `rootPlies` and the memory budget, merges the file in and reports. Open
// and read failures are reported even when bSilent; a load with invalid
// positions is reported even when bSilent; a clean silent load shows
// nothing. Refused while the register's problem is being solved, since
// resizing would pull the table from under the search.
TRegisterLoadReport LoadTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, uint16_t rootPlies,
                                              const std::filesystem::path& path, bool bSilent);

// Called (when set) before the report of a load that is not silent: the
// window clears its status text and repaints.
void SetRegisterLoadStatusHook(void (*hook)());
