#pragma once
// The application log chessGUI.log beside the program: one line per call,
// "<time>, <pid>: <text>", written whole in one append under one lock so
// that lines of several threads never mix.
#include <filesystem>
#include <string>

class TChessboard;

void SetGuiLogPath(const std::filesystem::path& path);
const std::filesystem::path& GetGuiLogPath();
// Appends the line; a log that cannot be opened is skipped silently.
void WriteGuiLog(const std::string& text);

// A search's result line: the board part of the position's FEN, " #" n, the
// mode's suffix (1 " (AllSolutions) ", 2 " (BruteForce) ", 3
// " (HybridBruteForce) "), ": " and the text after `prefix`
// ("Engine has completed: ", "Engine stopped: ").
std::string SolveResultLogLine(const TChessboard& board, const std::string& prefix, const std::string& text, int mode);
void LogSolveResult(const TChessboard& board, const std::string& prefix, const std::string& text, int mode);

// The text of the exception being handled (std::exception, a narrow or a
// wide string); call it inside a catch block.
std::string CurrentExceptionText();
