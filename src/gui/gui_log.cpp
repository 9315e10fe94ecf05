/*
 * Appends stamped one-line records to the application log and builds the texts for two of them.
 * LogSolveResult formats a finished search with SolveResultLogLine and passes it to WriteGuiLog,
 * which takes the lock shared with SetGuiLogPath, so a record goes wholly to the old path or
 * wholly to the new one.
 */
#include "gui/gui_log.h"
#include "platform/file_utils.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/predicates/chessboard.h"
#include "platform/process.h"
#include "problems/position_text.h"
#include "problems/text_encoding.h"

namespace {
std::mutex g_logMutex;
std::filesystem::path g_logPath = "chessGUI.log";
}  // namespace

void SetGuiLogPath(const std::filesystem::path& path) {
    std::lock_guard lock(g_logMutex);
    g_logPath = path;
}

const std::filesystem::path& GetGuiLogPath() { return g_logPath; }

void WriteGuiLog(const std::string& text) {
    std::lock_guard lock(g_logMutex);  // also guards std::localtime's shared result
    const std::time_t now = std::time(nullptr);
    char stamp[128];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    const std::string line =
        std::string(stamp) + ", " + std::to_string(platform::GetCurrentProcessId()) + ": " + text + "\n";
    // Opened for appending: one write of the whole line at the end of file.
    std::FILE* f = platform::OpenRegularFileForAppend(g_logPath);
    if (f == nullptr) return;
    // The buffer is one byte larger than the line, so fwrite only fills it and fclose sends the
    // whole line out at once.
    std::setvbuf(f, nullptr, _IOFBF, line.size() + 1);
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

std::string SolveResultLogLine(const TChessboard& board, const std::string& prefix, const std::string& text, int mode) {
    std::string fen;
    GetFEN(&board, fen, true);
    static const char* const suffix[] = {"", " (AllSolutions) ", " (BruteForce) ", " (HybridBruteForce) "};
    // Plies become moves: 5 plies left give 5 / 2 + 1 = #3. A mode outside 1 to 3 adds no suffix.
    return fen + " #" + std::to_string(board.m_shPliesLeft / 2 + 1) + (mode >= 1 && mode <= 3 ? suffix[mode] : "") +
           ": " + prefix + text;
}

void LogSolveResult(const TChessboard& board, const std::string& prefix, const std::string& text, int mode) {
    WriteGuiLog(SolveResultLogLine(board, prefix, text, mode));
}

std::string CurrentExceptionText() {
    try {
        // Rethrows the exception being handled to sort it by type; with none active, this would
        // end in std::terminate.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const std::wstring& s) {
        return WideToUtf8(s);
    } catch (...) {
        return "unknown error";
    }
}
