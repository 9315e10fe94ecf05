// The regression run's tablebase requirement (REQUIRESSYZYGY): met from the
// problem's cache file without the network, met when the tablebase is not in
// use, and not met when no answer can be had.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/solve_test_support.h"
#include "platform/paths.h"
#include "platform/test_http_server.h"
#include "problems/solving_driver.h"
#include "stores/tablebase/lichess_cache.h"
#include "stores/tablebase/lichess_query.h"
#include "stores/tablebase/lichess_settings.h"

namespace {

using solve_test::CollectionFromText;
using solve_test::ReadFile;

// Points the process-wide tablebase client at a dead address for each test and puts its options
// back afterwards, so that a query can't be answered and an answer can come only from the cache
// file the test writes.
class SyzygyRequirement : public solve_test::InTempDirectory {
protected:
    void SetUp() override {
        InTempDirectory::SetUp();
        // Taken after the base's SetUp, so the startup directory is the one which that call leaves
        // current.
        platform::SetStartupDirectory(std::filesystem::current_path());
        m_saved = LichessClient().Options();
        platform::THttpOptions o = m_saved;
        // Nothing listens there: a query fails at once, as without a network.
        o.m_sBaseUrl = "http://127.0.0.1:" + std::to_string(platform_test::UnusedLocalPort()) + "/";
        LichessClient().Configure(o);
        GetLichessSettings().m_shLichessLevels = 1;
    }
    void TearDown() override {
        // The wait comes first, so that no query is still under way when the options change back
        // and the cache is emptied.
        EXPECT_TRUE(WaitForLichessQueries(30000));
        LichessClient().Configure(m_saved);
        GetLichessSettings().m_shLichessLevels = 1;
        ClearLichessCache();
        InTempDirectory::TearDown();
    }
    platform::THttpOptions m_saved;
};

// A format string: %s takes the option words. Ra1-a8 mates because Black's own pawns on f7, g7 and
// h7 shut in the king on g8.
const char* const kProblem = "UTF-8\n1 #1 NOMIRROR %s\n//@Answers: Ra1-a8\n{Back rank}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n";

std::string ProblemText(const char* options) {
    char text[256];
    std::snprintf(text, sizeof text, kProblem, options);
    return text;
}

TEST_F(SyzygyRequirement, MetByTheCacheFileOrWhenNotInUse) {
    struct Case {
        const char* name;
        const char* options;
        int16_t levels;
        bool cached;
        // The text the log must begin with; its first letter also tells whether a skip is
        // expected.
        const char* log;
    } cases[] = {
        {"no answer to be had", "REQUIRESSYZYGY", 1, false, "RequiresSyzygy not satisfied\n"},
        {"answer in the cache file", "REQUIRESSYZYGY", 1, true, "1. #1 Back rank: OK"},
        {"tablebase not in use", "REQUIRESSYZYGY", 0, false, "1. #1 Back rank: OK"},
        {"all solutions need it", "ALLSOLUTIONS ALLSOLUTIONSREQUIRESSYZYGY", 1, false,
         "AllSolutionsRequiresSyzygy not satisfied\n1. #1 Back rank: OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one directory: without this, the record written by the second case could
        // still be there for the fourth, which must find no answer.
        std::filesystem::remove_all("SavedTmpSyzygyData");
        GetLichessSettings().m_shLichessLevels = c.levels;
        TProblemCollection collection = CollectionFromText(ProblemText(c.options));
        const TChessboard& root = *collection.m_mapProblems.at(1).m_pRootBoard;
        if (c.cached) {
            TLichessAnswer answer;
            answer.m_chResult = LICHESS_WIN;
            answer.m_shDtm = 1;
            answer.m_byDtz = 1;
            answer.m_shMoveCount = 0;
            // Written before the run, which has no other source for the answer.
            ASSERT_TRUE(AppendLichessCacheRecord("6k1/5ppp/8/8/8/8/8/R5K1_w_-_-_0_64", answer, root));
        }
        const TRegressionSummary s = RunRegressionTest(collection, false, false);
        // With start position 0, rfind matches only at the very beginning, so the result is 0 or
        // npos.
        EXPECT_EQ(ReadFile("RegressionTest.log").rfind(c.log, 0), 0u) << ReadFile("RegressionTest.log");
        // Only "RequiresSyzygy..." starts with R and skips the problem; the "AllSolutions..." case
        // logs its message, yet the problem is still solved, giving 0.
        EXPECT_EQ(s.m_nSkipped, c.log[0] == 'R' ? 1 : 0);
        EXPECT_FALSE(FindLichessCacheEntry(root));  // nothing of a run stays in memory
    }
}

}  // namespace
