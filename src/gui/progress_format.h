#pragma once
// Texts and pacing of the progress display (Qt-free).
#include <cstdint>
#include <string>

// Estimated memory of a temporary register of `entries` positions (96 bytes
// an entry at a fill of 0.73): "%dMB" below 1000 MB, else "%0.1fGB".
std::string FormatTempRegisterSize(uint64_t entries);
// Bytes as "%dMB" below 1000 MB, else "%0.1fGB".
std::string FormatMemorySize(uint64_t bytes);
// The status text of a search for mate in n while the global register's
// data are generated: "TR=125MB GR=3MB Searching for #4 (b) (of at least #6)
// : 12.50%" (" GR=" only while the global registers hold memory; atLeast
// negative: no lower bound known).
std::string SearchProgressText(int16_t n, double percent, bool markB, int16_t atLeast, uint64_t temporaryEntries,
                               uint64_t globalBytes);
// A problem's clock: "m:ss" below an hour, "h:mm:ss" from then on.
std::string FormatProblemClock(int32_t seconds);
// When a key list came from the solved-problems database: " (2023-05-07,
// 09:04, version: 7)" from its record (date YYYYMMDD, time HHMMSS; the
// seconds are left out, and the version when it is 991, none).
std::string StoredSolutionNote(int32_t date, int32_t time, int32_t version);
// The compact count under the board: 949, 1.0k, 10k, 1.0M, 0.9G.
std::string FormatRegisterCount(uint64_t count);

// Lets a progress report through at most once per period of the platform
// clock (platform::GetTickCount64), however fast the engine reports; a
// forced report (a new problem, a peeked thread) passes and restarts it.
class TProgressThrottle {
public:
    explicit TProgressThrottle(uint64_t periodMs = 500);
    bool Pass(bool force = false);
    void Reset();

private:
    uint64_t m_nPeriodMs;
    uint64_t m_nLast;
    bool m_bAny = false;
};
