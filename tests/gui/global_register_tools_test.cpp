// The window's register tools over a small generated register (king and
// queen against king): the status text, the stored mate of the shown
// position, and the problem's start position changed by index or by a
// step, with a refusal that leaves the problem alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "register_tools/generator_test_support.h"
#include "gui/register_tools.h"
#include "problems/chess_problem.h"

using namespace register_test;

namespace {

class WindowRegisterTools : public GeneratorFiles {
protected:
    void SetUp() override {
        GeneratorFiles::SetUp();
        GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    }
    void TearDown() override {
        SetRegisterPromptSink({});
        GeneratorFiles::TearDown();
    }
    // The data are generated under the register tests' own prompts; the
    // window's routing is set up afterwards.
    void WriteQueenData() {
        m_Data = GeneratedData("Q");
        WriteBytes(Precalc("Q.precalc"), m_Data);
        GetGlobalRegisterCache().UnloadAll(false);
        TRegisterPromptSink sink;
        sink.m_fnShow = [this](const std::string&, const std::string& text, TPromptIcon) { m_vBoxes.push_back(text); };
        sink.m_fnAsk = [this](const std::string&, const std::string& text, bool) {
            m_vQuestions.push_back(text);
            return m_Answer;
        };
        SetRegisterPromptSink(sink);
    }
    static uint64_t IndexOf(const TChessboard& b) {
        return TGlobalRegister(PositionTypeCodeOfName("Q")).GetIndexWithoutPawns(b);
    }
    // A mate-in-n problem starting from `b`.
    static void StartFrom(TChessProblem& problem, const TChessboard& b) {
        problem.m_shPlies = 21;
        problem.SetStartPosition(b);
    }

    std::vector<uint8_t> m_Data;
    std::vector<std::string> m_vBoxes, m_vQuestions;
    TPromptAnswer m_Answer = TPromptAnswer::No;
};

TEST_F(WindowRegisterTools, StatusNamesTheLoadedTypesInOneBox) {
    WriteQueenData();
    Board q({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    Board r({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d4")}});
    TGlobalRegister* held = FindGlobalRegisterByMaterial(q.board);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(FindGlobalRegisterByMaterial(r.board), nullptr);
    GetGlobalRegisterCache().Release(held);

    const std::string text = RegisterTools().GlobalRegisterStatus();
    EXPECT_EQ(text.rfind("Current size of global register in memory: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nQ 0 MB LastAccess "), std::string::npos) << text;
    EXPECT_NE(text.find("\nR - unavailable/redundant/not enough memory\n"), std::string::npos) << text;
    // The window shows the returned text; the register's own box is not shown twice.
    EXPECT_TRUE(m_vBoxes.empty());
}

TEST_F(WindowRegisterTools, PositionInformationGivesTheStoredMate) {
    WriteQueenData();
    struct Case {
        const char* name;
        std::initializer_list<std::pair<uint8_t, uint8_t>> men;
        uint16_t plies;
        std::string expected;  // the start of the text
    };
    const Case cases[] = {
        {"mate in one", {{WHITE_KING, Sq("b6")}, {BLACK_KING, Sq("a8")}, {WHITE_QUEEN, Sq("c1")}}, 21, "#1 (index of this position: "},
        {"longer mate", {{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d3")}}, 21, "#"},
        {"Black to move", {{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d3")}}, 20,
         "No information about positions before Black's move"},
        {"type without data", {{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d3")}}, 21,
         "No information about positions of this type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b(c.men, c.plies);
        const TToolAnswer answer = RegisterTools().PositionInformation(b.board);
        const std::string& text = answer.m_sText;
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
        // A refusal is the text of the register's box, not the tool's own.
        EXPECT_EQ(answer.m_bFound, text[0] == '#') << text;
        if (c.plies % 2 == 1 && b.board.m_aBoard[Sq("d3")] != WHITE_ROOK) {
            const uint64_t i = IndexOf(b.board);
            EXPECT_EQ(text, "#" + std::to_string(m_Data[i]) + " (index of this position: " + std::to_string(i) + ")");
        }
    }
    EXPECT_TRUE(m_vBoxes.empty());
}

TEST_F(WindowRegisterTools, PastingAndSteppingChangeTheStartPosition) {
    WriteQueenData();
    Board start({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d3")}});
    TChessProblem problem;
    StartFrom(problem, start.board);
    const uint64_t i = IndexOf(*problem.GetRootBoard());
    std::string message;

    ASSERT_TRUE(RegisterTools().PastePositionOfTypeByIndex(problem, " 1234 ", message)) << message;
    EXPECT_EQ(IndexOf(*problem.GetRootBoard()), 1234u);
    EXPECT_EQ(problem.GetRootBoard()->m_pProblem, &problem);
    EXPECT_TRUE(problem.GetRootBoard()->IsWhiteToMove());

    ASSERT_TRUE(RegisterTools().StepPositionOfType(problem, +1, message)) << message;
    const uint64_t next = IndexOf(*problem.GetRootBoard());
    EXPECT_GT(next, 1234u);
    ASSERT_TRUE(RegisterTools().StepPositionOfType(problem, -1, message)) << message;
    EXPECT_EQ(IndexOf(*problem.GetRootBoard()), 1234u);

    // Refusals leave the start position as it was and say why.
    StartFrom(problem, start.board);
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"12e3", "Expected a integer number"}, Case{"-5", "Expected a integer number"},
                          Case{"", "Expected a integer number"},
                          Case{"0", "This index stands for no position of this type"},  // both kings on a1
                          Case{"99999999999", "This index stands for no position of this type"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(RegisterTools().PastePositionOfTypeByIndex(problem, c.text, message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(IndexOf(*problem.GetRootBoard()), i);
        EXPECT_EQ(std::memcmp(problem.GetRootBoard()->m_aBoard, start.board.m_aBoard, 64), 0);
    }

    Board rook({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d3")}});
    TChessProblem noData;
    StartFrom(noData, rook.board);
    EXPECT_FALSE(RegisterTools().StepPositionOfType(noData, +1, message));
    EXPECT_EQ(message, "No info on positions of this type");
    EXPECT_EQ(std::memcmp(noData.GetRootBoard()->m_aBoard, rook.board.m_aBoard, 64), 0);
    EXPECT_TRUE(m_vBoxes.empty());
}

TEST_F(WindowRegisterTools, LongestMatesAskThroughTheWindowBeforeStartingOver) {
    WriteQueenData();
    const size_t k = size_t(std::count(m_Data.begin(), m_Data.end(), 10));
    ASSERT_GT(k, 1u);
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    for (size_t n = 1; n <= k; ++n)
        ASSERT_EQ(RegisterTools().ShowMaxMateOfType(shown.board, false).m_sText,
                  "#10 (" + std::to_string(n) + "/" + std::to_string(k) + ")");
    m_Answer = TPromptAnswer::No;
    const TToolAnswer declined = RegisterTools().ShowMaxMateOfType(shown.board, false);
    EXPECT_EQ(declined.m_sText, "");
    EXPECT_FALSE(declined.m_bFound);
    ASSERT_EQ(m_vQuestions.size(), 1u);
    EXPECT_EQ(m_vQuestions[0], "No more such positions. Restart search from beginning?");
    m_Answer = TPromptAnswer::Yes;
    const TToolAnswer again = RegisterTools().ShowMaxMateOfType(shown.board, false);
    EXPECT_EQ(again.m_sText, "#10 (1/" + std::to_string(k) + ")");
    EXPECT_TRUE(again.m_bFound);
}

// After a survey with verification (batch mode: no questions), the
// verification of one type asks its questions again, so that faults it
// finds can be repaired.
TEST_F(WindowRegisterTools, VerificationOfATypeAfterASurveyAsksAgain) {
    WriteQueenData();
    Board q({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    TChessProblem problem;
    StartFrom(problem, q.board);
    TRegisterJob job = StartRegisterJob(problem);
    job.m_fnLog = [](const std::string&) {};
    m_Answer = TPromptAnswer::No;  // the survey's box of missing types: look no further
    RegisterTools().VerifyPrecalcFilesOnDisk(true, nullptr, job);
    ASSERT_EQ(m_vQuestions.size(), 1u);
    EXPECT_EQ(m_vQuestions[0].rfind("List of missing precalculated data", 0), 0u) << m_vQuestions[0];

    m_vQuestions.clear();
    m_Answer = TPromptAnswer::Cancel;  // go on with unpacked data; fix: ask at the first fault
    job = StartRegisterJob(problem);
    const std::string text = RegisterTools().VerifyPrecalcData(q.board, false, job);
    EXPECT_EQ(text, "Complete (0 fault(s) found, 0 fixable, 0 fixed)");
    EXPECT_NE(std::find(m_vQuestions.begin(), m_vQuestions.end(),
                        "Should program try to fix data, in case an error is encountered?\n\nNote: select CANCEL to ask later"),
              m_vQuestions.end());
}

}  // namespace

namespace {

// The precalculation command from the window: the queen ending's data file
// is written and equals what the register's own command writes; a stop in
// the problem's run state before the run is cleared by the command (the
// command starts the run), and a refusal of the register's first question
// cancels it.
TEST_F(WindowRegisterTools, GenerationWritesTheTypesDataFromTheProblem) {
    const std::vector<uint8_t> expected = GeneratedData("Q");
    Board q({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d1")}});
    std::vector<std::string> questions;
    TPromptAnswer answer = TPromptAnswer::Yes;
    TRegisterPromptSink sink;
    sink.m_fnShow = [](const std::string&, const std::string&, TPromptIcon) {};
    sink.m_fnAsk = [&](const std::string&, const std::string& text, bool) {
        questions.push_back(text);
        return answer;
    };
    SetRegisterPromptSink(sink);
    TChessProblem problem;
    StartFrom(problem, q.board);
    problem.SetRunState(RUN_STATE_STOP, RUN_STATE_ALL_THREADS);
    TRegisterJob job = StartRegisterJob(problem);
    EXPECT_EQ(RegisterTools().GeneratePrecalcData(problem, job), int(GENERATION_DONE));
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), expected);
    EXPECT_EQ(std::memcmp(problem.GetRootBoard()->m_aBoard, q.board.m_aBoard, 64), 0);

    // The file exists now: a No to the register's question cancels.
    answer = TPromptAnswer::No;
    questions.clear();
    job = StartRegisterJob(problem);
    EXPECT_EQ(RegisterTools().GeneratePrecalcData(problem, job), int(GENERATION_CANCELLED));
    EXPECT_FALSE(questions.empty());
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), expected);
}

}  // namespace

namespace {

// A tool's job runs its workers at the problem's thread priority (a lower
// priority is a higher nice value).
TEST_F(WindowRegisterTools, ToolRunsTakeTheProblemsThreadPriority) {
    struct Case {
        int32_t priority;
        int nice;
    };
    for (const Case& c : {Case{-2, 2}, Case{-1, 1}, Case{0, 0}, Case{1, -1}}) {
        TChessProblem problem;
        problem.m_nThreadPriority = c.priority;
        EXPECT_EQ(StartRegisterJob(problem).m_nNiceOffset, c.nice) << c.priority;
    }
}

// The register's texts for the clipboard (the position a verification
// could not look up) reach the window's clipboard routine.
TEST_F(WindowRegisterTools, ClipboardTextsReachTheWindow) {
    std::vector<std::string> copied;
    TRegisterPromptSink sink;
    sink.m_fnCopyText = [&copied](const std::string& text) { copied.push_back(text); };
    SetRegisterPromptSink(sink);
    CopyPrecalcText("Q7/8/8/8/8/8/1k6/3K4");
    EXPECT_EQ(copied, std::vector<std::string>{"Q7/8/8/8/8/8/1k6/3K4"});
    SetRegisterPromptSink({});
    CopyPrecalcText("8/8/8/8/8/8/8/8");
    EXPECT_EQ(copied.size(), 1u);
}

}  // namespace
