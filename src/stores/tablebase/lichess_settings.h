#pragma once
// The settings of the online tablebase client, and what it needs of the
// problem record, which lives above it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/predicates/chessboard.h"

namespace platform {
class IniFileView;
class SingleInstanceLock;
}

// The service's address unless options.ini names another ("LichessUrl").
inline constexpr const char* kDefaultLichessUrl = "https://tablebase.lichess.ovh/";

struct TLichessSettings {
    // LichessLevels: White moves from the start of a search that are asked;
    // negative switches the queries off (answers already kept still count).
    std::atomic<int16_t> m_shLichessLevels{1};
    std::atomic<bool> m_bWarningOnLichessDataRepetition{false};
    // g_bSecondInstance: another instance holds the single-instance lock;
    // the cache files are then read but never written.
    std::atomic<bool> m_bSecondInstance{false};
};
TLichessSettings& GetLichessSettings();

// Reads section "chess" of options.ini: LichessLevels (default 1),
// WarningOnLichessDataRepetition (0), LichessUrl (the service's address)
// and LichessTimeoutSeconds (20), and configures the client with them.
void LoadLichessSettings(const std::filesystem::path& optionsIni);
// The same from options.ini read once.
void LoadLichessSettings(const platform::IniFileView& optionsIni);

// Marks this process as a second instance when another one holds `lock`.
void SetLichessInstanceFromLock(const platform::SingleInstanceLock& lock);

// What the client asks of the problem record (src/problems installs these).
// Until installed, nothing is asked or looked up by position.
struct TLichessProblemServices {
    // TChessboard::WriteFEN, full FEN with this move number (0: the board's).
    std::string (*m_pfnWriteFEN)(const TChessboard& board, int moveNumber) = nullptr;
    // TChessboard::ReadFEN accepts the text.
    bool (*m_pfnIsValidFEN)(const std::string& fen) = nullptr;
    // The problem's own LICHESSLEVELS value.
    int16_t (*m_pfnLichessLevels)(const TChessProblem* problem) = nullptr;
    // The problem's start board, which names its cache file.
    const TChessboard* (*m_pfnStartBoard)(const TChessProblem* problem) = nullptr;
};
TLichessProblemServices& GetLichessProblemServices();

// The board that names the cache file of `board`'s problem: the problem's
// start board, else the first board of its line, else the board itself.
const TChessboard& LichessStartBoardOf(const TChessboard& board);
