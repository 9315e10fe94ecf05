// The window's register tools over generated data: the status box, the
// index of the shown position and stepping by index, pasting an index, the
// longest mates; and the survey of the files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "generator_test_support.h"
#include "register_tools/register_tools.h"
#include "register_tools/verifier.h"

using namespace register_test;

namespace {

class RegisterTools : public GeneratorFiles {
protected:
    void SetUp() override {
        GeneratorFiles::SetUp();
        GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    }
    void TearDown() override {
        // The survey leaves the batch flag set until a verification command clears it.
        g_bPrecalcVerificationBatch = false;
        GeneratorFiles::TearDown();
    }
    // King and queen against king, generated once and written into each test's folder.
    void WriteQueenData() {
        m_Data = GeneratedData("Q");
        WriteBytes(Precalc("Q.precalc"), m_Data);
        GetGlobalRegisterCache().UnloadAll(false);
    }
    uint64_t IndexOf(const TChessboard& b) {
        return TGlobalRegister(PositionTypeCodeOfName("Q")).GetIndexWithoutPawns(b);
    }
    std::vector<uint8_t> m_Data;
};

TEST_F(RegisterTools, StatusBoxListsTheCachedTypes) {
    EXPECT_EQ(ShowGlobalRegisterStatus(), "Current size of global register in memory: 0 MB");
    WriteQueenData();
    Board q({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    Board r({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d4")}});
    TGlobalRegister* held = FindGlobalRegisterByMaterial(q.board);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(FindGlobalRegisterByMaterial(r.board), nullptr);  // no data: remembered as failed
    std::string text = ShowGlobalRegisterStatus();
    EXPECT_EQ(text, "Current size of global register in memory: 0 MB\n\nDetails:\nQ 0 MB AllocCount=1\nR - unavailable/redundant/not enough memory\n");
    GetGlobalRegisterCache().Release(held);
    text = ShowGlobalRegisterStatus();
    EXPECT_NE(text.find("\nQ 0 MB LastAccess 0 sec(s). ago\n"), std::string::npos) << text;
    EXPECT_TRUE(Prompts::Get().Shown("Information: Current size of global register in memory: 0 MB"));
}

TEST_F(RegisterTools, IndexInfoSteppingAndPasting) {
    WriteQueenData();
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d3")}});
    TChessboard& b = shown.board;
    const uint64_t i = IndexOf(b);
    EXPECT_EQ(ShowPositionIndexInfo(b), "#" + std::to_string(m_Data[i]) + " (index of this position: " + std::to_string(i) + ")");

    // Stepping skips the indexes that stand for no position.
    ASSERT_TRUE(GotoNeighbourPositionOfType(b, +1));
    uint64_t next = i + 1;
    TChessboard probe(false);
    while (!TGlobalRegister(2).SetBoardByIndexUntracked(next, probe)) ++next;
    EXPECT_EQ(IndexOf(b), next);
    ASSERT_TRUE(GotoNeighbourPositionOfType(b, -1));
    EXPECT_EQ(IndexOf(b), i);

    struct Case {
        const char* text;
        bool changes;
        const char* shown;
    };
    for (const Case& c : {Case{"  1234  ", true, nullptr}, Case{"12e3", false, "Expected a integer number"},
                          Case{"-5", false, "Expected a integer number"}, Case{"", false, "Expected a integer number"},
                          Case{"99999999999999999999", false, "Expected a integer number"},
                          Case{"0", false, nullptr},  // both kings on a1: no position
                          Case{"40960", false, nullptr}}) {
        SCOPED_TRACE(c.text);
        Prompts::Get().Clear();
        Board before({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d3")}});
        Board p({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d3")}});
        EXPECT_EQ(PastePositionOfTypeByIndex(p.board, c.text), c.changes);
        if (c.changes) {
            EXPECT_EQ(IndexOf(p.board), 1234u);
        } else {
            EXPECT_EQ(std::memcmp(p.board.m_aBoard, before.board.m_aBoard, 64), 0);
        }
        if (c.shown) {
            EXPECT_TRUE(Prompts::Get().Shown(c.shown));
        }
    }

    // Black to move and a type without data are refused with a box.
    Board black({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d3")}}, 20);
    EXPECT_EQ(ShowPositionIndexInfo(black.board), "");
    EXPECT_TRUE(Prompts::Get().Shown("No information about positions before Black's move"));
    EXPECT_FALSE(GotoNeighbourPositionOfType(black.board, +1));
    EXPECT_TRUE(Prompts::Get().Shown("No info about positions before Black's move"));
    Board rook({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d4")}});
    EXPECT_EQ(ShowPositionIndexInfo(rook.board), "");
    EXPECT_TRUE(Prompts::Get().Shown("No information about positions of this type"));
}

TEST_F(RegisterTools, BrowsingTheLongestMates) {
    WriteQueenData();
    const size_t k = size_t(std::count(m_Data.begin(), m_Data.end(), 10));
    ASSERT_GT(k, 1u);
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    TChessboard& b = shown.board;
    EXPECT_EQ(BrowseMaxMatePositions(b, true), "");  // nothing browsed yet
    std::vector<uint64_t> seen;
    for (size_t n = 1; n <= k; ++n) {
        EXPECT_EQ(BrowseMaxMatePositions(b, false), "#10 (" + std::to_string(n) + "/" + std::to_string(k) + ")");
        seen.push_back(IndexOf(b));
        EXPECT_EQ(m_Data[seen.back()], 10);
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Past the last one: asked whether to start again.
    EXPECT_EQ(BrowseMaxMatePositions(b, false), "");
    EXPECT_TRUE(Prompts::Get().Asked("No more such positions. Restart search from beginning?"));
    Prompts::Get().answer = true;
    EXPECT_EQ(BrowseMaxMatePositions(b, false), "#10 (1/" + std::to_string(k) + ")");
    EXPECT_EQ(IndexOf(b), seen.front());
    // Backwards: the one before the last shown, and nothing before the first.
    ASSERT_EQ(BrowseMaxMatePositions(b, false), "#10 (2/" + std::to_string(k) + ")");
    EXPECT_EQ(IndexOf(b), seen[1]);
    EXPECT_EQ(BrowseMaxMatePositions(b, true), "#10 (1/" + std::to_string(k) + ")");
    EXPECT_EQ(IndexOf(b), seen.front());
    EXPECT_EQ(BrowseMaxMatePositions(b, true), "");
    EXPECT_EQ(IndexOf(b), seen.front());
    EXPECT_EQ(BrowseMaxMatePositions(b, false), "#10 (2/" + std::to_string(k) + ")");

    Board moved({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    moved.board.m_shPliesLeft = 19;
    EXPECT_EQ(BrowseMaxMatePositions(moved.board, false), "");
    EXPECT_TRUE(Prompts::Get().Shown("This functionality is available only at the starting position of a problem."));
}

TEST(PrecalcSurvey, TypeNamesInOrder) {
    std::string t = "QQ";
    std::vector<std::string> names{t};
    while (NextPositionTypeString(2, t, false)) names.push_back(t);
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 10),
              (std::vector<std::string>{"QQ", "QR", "QB", "QN", "Qq", "Qr", "Qb", "Qn", "RR", "RB"}));
    EXPECT_EQ(names.back(), "Nn");
    t = "Q";
    names = {t};
    while (NextPositionTypeString(1, t, true)) names.push_back(t);
    EXPECT_EQ(names, (std::vector<std::string>{"Q", "R", "B", "N", "P"}));
    t = "PP";
    ASSERT_TRUE(NextPositionTypeString(2, t, true));
    EXPECT_EQ(t, "Pq");
    t = "Pp";
    EXPECT_FALSE(NextPositionTypeString(2, t, true));

    for (const char* exempt : {"B", "N", "NN", "Bp", "NNr", "Brp", "Bqq", "Nbp"}) EXPECT_TRUE(IsTypeWithoutPrecalcData(exempt)) << exempt;
    for (const char* needed : {"Q", "P", "BB", "BN", "Np", "NNp", "BBq", "Bpq", "QRBN", "Bqrb", "Nqrbn"})
        EXPECT_FALSE(IsTypeWithoutPrecalcData(needed)) << needed;
}

TEST_F(RegisterTools, SurveyListsMissingTypesAndVerifiesThePresentOnes) {
    WriteQueenData();
    std::vector<std::string> log;
    TRegisterJob job = Job();
    job.m_fnLog = [&log](const std::string& line) { log.push_back(line); };
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});

    // Without verification: only the boxes. R is missing among the 3 men
    // without pawns; No at the box ends the survey.
    ShowPrecalcFilesStatus(false, nullptr, shown.board, job);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(Prompts::Get().asked.size(), 1u);
    EXPECT_EQ(Prompts::Get().asked[0],
              "List of missing precalculated data for positions with 3 pieces without pawns:\nR\n\nShould program look for "
              "missing precalculated data for positions with more pieces?");

    // Verified: the present type, with its log lines; the state is left running.
    Prompts::Get().Clear();
    ShowPrecalcFilesStatus(true, nullptr, shown.board, job);
    EXPECT_EQ(log, (std::vector<std::string>{"Starting verification of precalculated data for position type Q",
                                             "Verification of precalculated data for position type Q complete - all OK"}));
    EXPECT_EQ(m_RunState.load(), 0);

    // Resumed from a type that is never met: nothing verified.
    log.clear();
    Board rook({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d4")}});
    ShowPrecalcFilesStatus(true, &rook.board, shown.board, job);
    EXPECT_TRUE(log.empty());
}

// Resumed from the shown type: the types before it are looked up but not
// verified, the shown type and those after it are.
TEST_F(RegisterTools, ResumedSurveyVerifiesFromTheShownType) {
    const std::vector<uint8_t> rook = GeneratedData("R");
    WriteQueenData();
    WriteBytes(Precalc("R.precalc"), rook);
    std::vector<std::string> log;
    TRegisterJob job = Job();
    job.m_fnLog = [&log](const std::string& line) { log.push_back(line); };
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    Board start({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d4")}});
    ShowPrecalcFilesStatus(true, &start.board, shown.board, job);
    EXPECT_EQ(log, (std::vector<std::string>{"Starting verification of precalculated data for position type R",
                                             "Verification of precalculated data for position type R complete - all OK"}));
}

// Every group's box but the last asks whether to look further; the last
// (seven men with pawns) only tells.
TEST_F(RegisterTools, SurveyOfAnEmptyFolderAsksAtEveryGroupButTheLast) {
    Prompts::Get().decide = [](const std::string&) { return true; };
    TRegisterJob job = Job();
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}});
    ShowPrecalcFilesStatus(false, nullptr, shown.board, job);
    const std::vector<std::string> asked = Prompts::Get().asked, told = Prompts::Get().shown;
    Prompts::Get().decide = nullptr;
    Prompts::Get().Clear();
    ASSERT_EQ(asked.size(), 9u);
    EXPECT_EQ(asked.back().rfind("List of missing precalculated data for positions with 7 pieces without pawns:\n", 0), 0u);
    ASSERT_EQ(told.size(), 1u);
    const std::string head = "Information: List of missing precalculated data for positions with 7 pieces with pawns:\n";
    EXPECT_EQ(told[0].rfind(head, 0), 0u);
    EXPECT_EQ(told[0].find("Should program look"), std::string::npos);
}

// A type whose check a failure ends (its promotions need the missing "Q")
// is logged as ended early and the survey goes on to the next group; only
// the user's stop ends it.
TEST_F(RegisterTools, SurveyGoesOnAfterATypeWhoseCheckFailed) {
    TGlobalRegister pawn(PositionTypeCodeOfName("P"));
    WriteBytes(Precalc("P.precalc"), PlainData(pawn, FLAG_PAWNS_ON_48, [](uint64_t) { return uint8_t(0); }));
    std::vector<std::string> log;
    TRegisterJob job = Job();
    job.m_fnLog = [&log](const std::string& line) { log.push_back(line); };
    // Go on after the three men without pawns (Q and R missing), stop at the four men.
    Prompts::Get().decide = [](const std::string& q) { return q.find("with 3 pieces") != std::string::npos; };
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    ShowPrecalcFilesStatus(true, nullptr, shown.board, job);
    ASSERT_EQ(log.size(), 2u);
    // The faults found before the failure depend on the workers' timing.
    EXPECT_EQ(log[1].rfind("Verification of precalculated data for position type P ended early (", 0), 0u) << log[1];
    EXPECT_NE(log[1].find(" failure(s) detected): Register not found or loaded for position "), std::string::npos)
        << log[1];
    EXPECT_EQ(m_RunState.load(), 0);
    EXPECT_TRUE(Prompts::Get().Asked("List of missing precalculated data for positions with 4 pieces without pawns"));
}

// The survey is one run: a stop during a type's verification ends it with
// the "stopped by user" line and no further box; a stop standing before a
// type (given between two verifications) ends it before that type.
TEST_F(RegisterTools, SurveyStopsWithTheRun) {
    WriteQueenData();
    std::vector<std::string> log;
    TRegisterJob job = Job();
    job.m_fnLog = [&](const std::string& line) {
        log.push_back(line);
        if (line.rfind("Starting verification", 0) == 0) m_RunState = 3;
    };
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    ShowPrecalcFilesStatus(true, nullptr, shown.board, job);
    EXPECT_EQ(log, (std::vector<std::string>{"Starting verification of precalculated data for position type Q",
                                             "Verification of precalculated data for position type Q complete - all OK "
                                             "but stopped by user."}));
    EXPECT_TRUE(Prompts::Get().asked.empty());  // the missing R is never told
    EXPECT_EQ(m_RunState.load(), 3);            // batch mode leaves the stop for the caller

    log.clear();
    ShowPrecalcFilesStatus(true, nullptr, shown.board, job);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(Prompts::Get().asked.empty());
}

}  // namespace
