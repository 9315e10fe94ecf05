// Texts of the progress display and its pacing.
#include "gui/progress_format.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(ProgressTexts, SizesClocksAndCounts) {
    // The register is counted in entries: 8000 of them make 1 MB, so 1,000,000 give 125 MB, and
    // 8,000,000 give 1000 MB, shown in gigabytes.
    EXPECT_EQ(FormatTempRegisterSize(1000000), "125MB");
    EXPECT_EQ(FormatTempRegisterSize(8000000), "1.0GB");
    EXPECT_EQ(FormatTempRegisterSize(0), "0MB");
    EXPECT_EQ(FormatMemorySize(uint64_t(999) << 20), "999MB");
    EXPECT_EQ(FormatMemorySize((uint64_t(1000) << 20) - 1), "999MB") << "megabytes are truncated";
    EXPECT_EQ(FormatMemorySize(uint64_t(1000) << 20), "1.0GB") << "1000 MB is the first in gigabytes";
    EXPECT_EQ(FormatMemorySize(uint64_t(1536) << 20), "1.5GB");

    EXPECT_EQ(FormatProblemClock(0), "0:00");
    EXPECT_EQ(FormatProblemClock(3599), "59:59");
    EXPECT_EQ(FormatProblemClock(3600), "1:00:00");
    EXPECT_EQ(FormatProblemClock(3661), "1:01:01");

    EXPECT_EQ(FormatRegisterCount(0), "");
    EXPECT_EQ(FormatRegisterCount(949), "949");
    // 960 / 1024 is 0.94 and 950 / 1024 is 0.93, yet k and M show 1.0 here, while the same 0.93 in
    // G is shown as 0.9.
    EXPECT_EQ(FormatRegisterCount(960), "1.0k");
    EXPECT_EQ(FormatRegisterCount(5000), "4.9k");
    EXPECT_EQ(FormatRegisterCount(10240), "10k");
    EXPECT_EQ(FormatRegisterCount(950 * 1024), "1.0M");
    EXPECT_EQ(FormatRegisterCount(uint64_t(950) << 20), "0.9G");
}

TEST(ProgressTexts, StoredSolutionTellsWhenItWasStored) {
    struct Row {
        // Date and time are decimal digits run together: 90433 is 09:04:33 and 5 is 00:00:05. The
        // seconds are dropped, not rounded. A version of 991 is left out of the note, while 7 and
        // 0 are named.
        int32_t date, time, version;
        const char* note;
    } rows[] = {
        {20230507, 90433, 991, " (2023-05-07, 09:04)"},
        {20230507, 90433, 7, " (2023-05-07, 09:04, version: 7)"},
        {19991231, 235959, 0, " (1999-12-31, 23:59, version: 0)"},
        {20240101, 5, 991, " (2024-01-01, 00:00)"},
    };
    for (const Row& r : rows) EXPECT_EQ(StoredSolutionNote(r.date, r.time, r.version), r.note) << r.date << " " << r.time;
}

TEST(ProgressTexts, SearchForMateWhileTheGlobalRegisterIsGenerated) {
    struct Row {
        int16_t n;
        double percent;
        bool markB;
        // -1 leaves the "at least" part out; 0 is a value and is printed. In the same way 0 global
        // bytes leave out GR, but 0 entries still print TR=0MB.
        int16_t atLeast;
        uint64_t entries, globalBytes;
        const char* text;
    } rows[] = {
        {3, 12.5, false, -1, 1000000, 0, "TR=125MB Searching for #3: 12.50%"},
        {4, 99.999, true, -1, 0, uint64_t(3) << 20, "TR=0MB GR=3MB Searching for #4 (b): 100.00%"},
        {5, 0.0, false, 7, 8000000, uint64_t(2048) << 20, "TR=1.0GB GR=2.0GB Searching for #5 (of at least #7) : 0.00%"},
        {2, 50.0, true, 0, 0, 0, "TR=0MB Searching for #2 (b) (of at least #0) : 50.00%"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SearchProgressText(r.n, r.percent, r.markB, r.atLeast, r.entries, r.globalBytes), r.text);
}

TEST(ProgressThrottle, AtMostOneReportPerPeriod) {
    platform::ManualClock clock(10000);
    TProgressThrottle throttle(500);
    int passed = 0;
    // The clock stands still, so these calls fall into one instant and the first one uses up the
    // period.
    for (int i = 0; i < 100000; ++i) passed += throttle.Pass();
    EXPECT_EQ(passed, 1);  // however fast the engine reports
    clock.Advance(499);
    // The refused call at 499 must not restart the period, or the one at 500 would be refused too.
    EXPECT_FALSE(throttle.Pass());
    clock.Advance(1);
    EXPECT_TRUE(throttle.Pass());
    EXPECT_TRUE(throttle.Pass(true));  // a forced report always passes
    // Reset forgets the last report, so the next call passes though no time has gone by.
    throttle.Reset();
    EXPECT_TRUE(throttle.Pass());
}

}  // namespace
