/*
 * Holds one process-wide record of client settings and one of hooks into the problem record, each
 * built on first use. Loading options.ini fills the settings and reconfigures the shared client in
 * the same call, while the start-board lookup goes through the hooks.
 */
#include "stores/tablebase/lichess_settings.h"

#include <algorithm>

#include "engine/run/search_context.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "stores/tablebase/lichess_client.h"

TLichessSettings& GetLichessSettings() {
    static TLichessSettings settings;
    return settings;
}

TLichessProblemServices& GetLichessProblemServices() {
    static TLichessProblemServices services;
    return services;
}

void LoadLichessSettings(const std::filesystem::path& optionsIni) { LoadLichessSettings(platform::IniFileView(optionsIni)); }

void LoadLichessSettings(const platform::IniFileView& optionsIni) {
    TLichessSettings& s = GetLichessSettings();
    const int32_t levels = optionsIni.GetInt("chess", "LichessLevels", 1);
    // Clamped before narrowing: 40000 becomes 32767, where a plain cast would wrap to -25536 and
    // switch the queries off.
    s.m_shLichessLevels = int16_t(std::clamp<int32_t>(levels, -32768, 32767));
    s.m_bWarningOnLichessDataRepetition =
        optionsIni.GetInt("chess", "WarningOnLichessDataRepetition", 0) != 0;

    // Begins with the client's current options, so fields not set below keep their values.
    platform::THttpOptions options = LichessClient().Options();
    options.m_sBaseUrl = optionsIni.GetString("chess", "LichessUrl", kDefaultLichessUrl);
    const int32_t seconds = std::clamp<int32_t>(
        optionsIni.GetInt("chess", "LichessTimeoutSeconds", 20), 1, 600);
    options.m_nTimeoutMs = uint32_t(seconds) * 1000;
    // Connecting gets at most the whole timeout: 20 s gives 5000 ms, 3 s gives 3000 ms.
    options.m_nConnectTimeoutMs = std::min<uint32_t>(5000, options.m_nTimeoutMs);
    LichessClient().Configure(options);
}

void SetLichessInstanceFromLock(const platform::SingleInstanceLock& lock) {
    GetLichessSettings().m_bSecondInstance = lock.IsHeldElsewhere();
}

// The result refers to a board owned elsewhere, possibly the argument itself, so it must not
// outlive that owner.
const TChessboard& LichessStartBoardOf(const TChessboard& board) {
    const auto startBoard = GetLichessProblemServices().m_pfnStartBoard;
    if (startBoard && board.m_pProblem) {
        // A null start board falls through to the line's root.
        if (const TChessboard* start = startBoard(board.m_pProblem)) return *start;
    }
    if (board.m_pSearchContext && board.m_pSearchContext->m_pLineRootBoard)
        return *board.m_pSearchContext->m_pLineRootBoard;
    return board;
}
