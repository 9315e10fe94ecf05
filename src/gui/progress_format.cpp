/*
 * Turns a search's sizes, progress, times and counts into short display text, and limits how often
 * something may be repeated. The formatters keep no state, while the throttle remembers when it
 * last let a call through.
 */
#include "gui/progress_format.h"

#include <cstdio>

#include "platform/clock.h"

namespace {
// The switch to GB comes at 1000, not 1024, which keeps the number to three digits: 999 gives
// "999MB", 1000 gives "1.0GB".
std::string MegabytesText(uint64_t mb) {
    char buffer[32];
    if (mb < 1000) std::snprintf(buffer, sizeof buffer, "%dMB", static_cast<int>(mb));
    else std::snprintf(buffer, sizeof buffer, "%0.1fGB", double(mb) / 1024.0);
    return buffer;
}
}  // namespace

std::string FormatTempRegisterSize(uint64_t entries) {
    // Counts 96 bytes an entry, enlarged by about 1.37, then shifts down to whole megabytes:
    // 1000000 entries give "125MB".
    return MegabytesText(static_cast<uint64_t>(double(entries) * 96.0 * 1.36986301369863) >> 20);
}

std::string FormatMemorySize(uint64_t bytes) { return MegabytesText(bytes >> 20); }

std::string SearchProgressText(int16_t n, double percent, bool markB, int16_t atLeast, uint64_t temporaryEntries,
                               uint64_t globalBytes) {
    std::string text = "TR=" + FormatTempRegisterSize(temporaryEntries);
    if (globalBytes != 0) text += " GR=" + FormatMemorySize(globalBytes);
    char buffer[128];
    // A negative `atLeast` means no lower bound is shown.
    if (atLeast < 0)
        std::snprintf(buffer, sizeof buffer, " Searching for #%d%s: %0.2f%%", n, markB ? " (b)" : "", percent);
    else
        std::snprintf(buffer, sizeof buffer, " Searching for #%d%s (of at least #%d) : %0.2f%%", n, markB ? " (b)" : "",
                      atLeast, percent);
    return text + buffer;
}

std::string FormatProblemClock(int32_t seconds) {
    char buffer[32];
    if (seconds < 3600) std::snprintf(buffer, sizeof buffer, "%d:%02d", seconds / 60, seconds % 60);
    else std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buffer;
}

// Date and time are packed decimal digits, taken apart by division: time 142530 gives "14:25", its
// seconds dropped. Version 991 goes unmentioned.
std::string StoredSolutionNote(int32_t date, int32_t time, int32_t version) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, " (%d-%02d-%02d, %02d:%02d", date / 10000, date / 100 % 100, date % 100,
                  time / 10000, time / 100 % 100);
    std::string note = buffer;
    if (version != 991) note += ", version: " + std::to_string(version);
    return note + ")";
}

// Each unit takes over at 950 of the one below, so 949 stays "949" and 950 becomes "1.0k". One
// decimal is shown below 10k and 10M, whole units above; zero gives an empty text.
std::string FormatRegisterCount(uint64_t n) {
    char buffer[32];
    if (n == 0) return {};
    if (n < 950) std::snprintf(buffer, sizeof buffer, "%u", unsigned(n));
    else if (n < 10 * 1024) std::snprintf(buffer, sizeof buffer, "%0.1fk", double(float(n + 50) / 1024.0f));
    else if (n <= 972799) std::snprintf(buffer, sizeof buffer, "%uk", unsigned(n / 1024));
    else if (n < 10ull << 20) std::snprintf(buffer, sizeof buffer, "%0.1fM", double(float(n + 50000) / float(1 << 20)));
    else if (n <= 996147199) std::snprintf(buffer, sizeof buffer, "%uM", unsigned(n >> 20));
    else std::snprintf(buffer, sizeof buffer, "%0.1fG", double(float(n) / float(1 << 30)));
    return buffer;
}

TProgressThrottle::TProgressThrottle(uint64_t periodMs) : m_nPeriodMs(periodMs), m_nLast(0) {}

// A refused call leaves the stored time alone, so frequent calls cannot postpone the next pass; a
// forced one restarts the period.
bool TProgressThrottle::Pass(bool force) {
    const uint64_t now = platform::GetTickCount64();
    if (!force && m_bAny && now - m_nLast < m_nPeriodMs) return false;
    m_nLast = now;
    m_bAny = true;
    return true;
}

// The next Pass succeeds however little time has gone by.
void TProgressThrottle::Reset() { m_bAny = false; }
