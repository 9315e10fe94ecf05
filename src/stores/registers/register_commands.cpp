/*
 * Carries out the save and load commands on a temporary register and turns their outcome into text
 * in the UI language. For a save, the dialog entry is parsed and checked, and an accepted size and
 * packing choice go into the shared register settings, which the save command relies on
 * afterwards. For a load, a register whose problem is being solved is refused; otherwise the
 * bucket count is chosen, the file is read in, and the result or the caught exception becomes a
 * report. Reports to be shown pass through one helper that posts them and marks them as shown.
 */
#include "stores/registers/register_commands.h"

#include <atomic>
#include <cctype>
#include <cstdio>

#include "board/chess_exception.h"
#include "platform/atomic_file.h"

namespace {

// Each text lists Polish, English and Ukrainian in that order. RegisterText picks one by language
// id, and any id other than 0 or 2 gives English.
const TRegisterText kCaptionInformation{"Informacja", "Information", "Інформація"};
const TRegisterText kDialogCaption{"Zapis rejestru tymczasowego do pliku", "Save temporary register data to disk",
                                   "Запис тимчасового реєстру у файл"};
const TRegisterText kSizeLabel{"Maksymalny rozmiar pliku:", "Excpected max.file size:", "Макс.розмір файлу:"};
const TRegisterText kCompress{"Kompresja danych", "Compress data", "Стиснення даних                     "};
const TRegisterText kCancel{"&Anuluj", "&Cancel", "Скасувати"};
const TRegisterText kInvalidValue{"Niepoprawna wartość", "Invalid value", "Недійсне значення"};
// The file texts end in a blank because the path is appended to them directly.
const TRegisterText kOpenFailed{"Błąd otwarcia pliku ", "Error opening file ", "Помилка відкриття файлу "};
const TRegisterText kReadFailed{"Błąd odczytu pliku ", "Error reading file ", "Помилка читання файлу "};
const TRegisterText kFileRead{"Plik wczytany: ", "File has been read: ", "Файл прочитано: "};
const TRegisterText kFileReadWithErrors{"Plik wczytany z błędami: ", "File has been read with errors: ",
                                        "Файл прочитано з помилками: "};
const TRegisterText kInvalidPositionsNote{"\n\nUWAGA: wykryte zostały błędne pozycje - nieprawidłowe dane?",
                                          "\n\nNOTE: invalid positions were detected - invalid data?",
                                          "\n\nПРИМІТКА. Виявлено неправильні елементи – неправильні дані?"};
// A file without its end check that stops inside a record was cut short
// (a copy or a disk that filled up): what came before loads, but it is no
// clean read.
const TRegisterText kCutShortNote{"\n\nUWAGA: plik jest obcięty - wczytano tylko rekordy przed jego końcem; bajty "
                                  "niepełnego rekordu na końcu: ",
                                  "\n\nNOTE: the file is cut short - only the records before its end were read; "
                                  "bytes of an incomplete record at the end: ",
                                  "\n\nПРИМІТКА. Файл обрізано – прочитано лише записи перед його кінцем; байтів "
                                  "неповного запису в кінці: "};
const TRegisterText kClearOnStartNote{
    "\n\nUwaga: włączona jest opcja czyszczenia rejestru na starcie rozwiązywania głównego problemu (znajdowania "
    "pierwszego ruchu)",
    "\n\nNote: Option to clear temporary data on start of analysis (first move) is on",
    "\n\nПримітка. Опція очищення реєстру під час запуску ввімкнена для усунення основної проблеми (знайти перший "
    "крок)"};

// Null until a hook is set. The load copies the pointer once before testing it, so the pointer
// tested is the one called even if another thread replaces it.
std::atomic<void (*)()> g_pfnLoadStatusHook{nullptr};

// Without a message service the text goes to stderr, so a program without a window still reports.
void Post(const std::string& caption, const std::string& text) {
    if (auto f = GetRegisterServices().m_pfnPostMessage.load())
        f(caption.c_str(), text);
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// Sets the flag on its own copy before returning it, so callers must return this result and not
// the report they passed in.
TRegisterLoadReport Shown(TRegisterLoadReport report) {
    report.m_bShown = true;
    Post(report.m_sCaption, report.m_sText);
    return report;
}

}  // namespace

// Stored values are in plies and shown as moves: 1 gives #1 and 5 gives 5 / 2 + 1 = #3. The total
// counts records, while the other counts are of non-zero values; one record can hold two, so they
// may add up to more than the total.
std::string TTmpRegLoadStatistics::ToText() const {
    return "Total number of positions: " + std::to_string(total) + "\n#n range: #" + std::to_string(minValue / 2 + 1) +
           "-#" + std::to_string(maxValue / 2 + 1) + "\nTotal number of 'mate' positions: " + std::to_string(mate) +
           "\nTotal number of 'no mate' positions: " + std::to_string(noMate) +
           "\nTotal number of 'mate doubtful' positions: " + std::to_string(subSecond) +
           "\nTotal number of 'mate not doubtful' positions: " + std::to_string(subFirst);
}

// The values are matched to the fields by position, and swapping two strings would still compile.
TSaveRegisterDialogTexts SaveRegisterDialogTexts() {
    return {RegisterText(kDialogCaption), RegisterText(kSizeLabel), "MB", RegisterText(kCompress), "&OK",
            RegisterText(kCancel), "32", true};
}

// Reading stops at the first character that is not a digit: " 12 MB" gives 12, "abc" gives 0 and
// "-5" gives -5. Only spaces are stripped, so a leading tab also gives 0.
int32_t ParseSaveLimitEntry(const std::string& entry) {
    const std::string text = entry.substr(0, 1023);
    size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    // The cast matters because isdigit is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (; i < end && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Clamping after each digit keeps the 64-bit product far from overflow however many digits
        // follow.
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX;  // a huge entry is the largest limit
    }
    return int32_t(negative ? -value : value);
}

// Settings change only on success, so a rejected entry leaves the earlier limit and packing choice
// in force. Either output pointer may be null.
bool AcceptSaveRegisterDialog(const std::string& entry, bool compress, std::string* message, std::string* caption) {
    const int32_t value = ParseSaveLimitEntry(entry);
    if (value <= 0) {
        if (message) *message = RegisterText(kInvalidValue);
        if (caption) *caption = RegisterText(kCaptionInformation);
        return false;
    }
    GetRegisterSettings().m_nSaveDialogMB = uint32_t(value);
    GetRegisterSettings().m_bSaveDialogCompress = compress;
    return true;
}

uint8_t SaveTemporaryRegisterCommand(TAggregatedTemporaryChessboardRegister& reg, uint16_t plies,
                                     const std::filesystem::path& path) {
    // The final false means not silent, which makes the writer use the dialog's limit instead of
    // the auto-save limit.
    return SaveTemporaryRegisterFile(reg, plies, path, GetRegisterSettings().m_bSaveDialogCompress.load(), false);
}

void SetRegisterLoadStatusHook(void (*hook)()) { g_pfnLoadStatusHook = hook; }

TRegisterLoadReport LoadTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, uint16_t rootPlies,
                                              const std::filesystem::path& path, bool bSilent) {
    TRegisterLoadReport report;
    report.m_sCaption = RegisterText(kCaptionInformation);
    const auto solving = GetRegisterServices().m_pfnIsBeingSolved.load();
    // With no service set, or no owner problem, the load goes ahead. A refusal returns with an
    // empty text and posts nothing.
    if (solving && reg.m_pOwnerProblem && solving(reg.m_pOwnerProblem)) {
        report.m_bRefused = true;
        return report;
    }
    // The shift turns bytes into the megabytes that the bucket choice expects: with 30 plies, 8192
    // MB gives 0x80000 buckets and 16384 MB gives 0x400000.
    const uint64_t budgetMB = GetTemporaryRegisterBudget() >> 20;
    const uint32_t buckets = ChooseTempRegBucketCount(rootPlies, budgetMB);
    bool clean = false;
    try {
        // False means that some record held an unknown piece byte; such records are still counted
        // and passed on for insertion. Failures arrive as exceptions instead.
        clean = LoadTemporaryRegisterFromPath(reg, path, buckets, &report.m_Statistics);
    } catch (const platform::FileError&) {
        report.m_sText = RegisterText(kOpenFailed) + path.string();
        return Shown(report);
    } catch (const ChessException& e) {
        // What was read before the error stays in the register.
        report.m_sText = RegisterText(kReadFailed) + path.string() + "\n\n" + e.m_sMessage;
        return Shown(report);
    } catch (const std::exception&) {
        // Handlers are tried in order, so the general one stays last, or it could take exceptions
        // meant for the more specific ones.
        report.m_sText = RegisterText(kReadFailed) + path.string();
        return Shown(report);
    }
    report.m_bLoaded = true;
    // Taken before cut bytes are added to the verdict, so a file that is merely cut short does not
    // also get the note about invalid positions.
    const bool invalidPositions = !clean;
    const uint64_t cutBytes = report.m_Statistics.trailingBytes;
    clean = clean && cutBytes == 0;
    report.m_sText = RegisterText(clean ? kFileRead : kFileReadWithErrors) + path.string();
    if (!bSilent)
        if (auto hook = g_pfnLoadStatusHook.load()) hook();
    if (invalidPositions) report.m_sText += RegisterText(kInvalidPositionsNote);
    if (cutBytes != 0) report.m_sText += RegisterText(kCutShortNote) + std::to_string(cutBytes);
    if (!clean) report.m_Icon = TReportIcon::Warning;
    report.m_sText += "\n\n" + report.m_Statistics.ToText();
    if (GetRegisterSettings().m_bClearRegisterOnStartSolving.load()) report.m_sText += RegisterText(kClearOnStartNote);
    // A silent load is still shown when positions were invalid or the file was cut short.
    return (!bSilent || !clean) ? Shown(report) : report;
}
