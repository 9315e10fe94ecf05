// The verification of generated data: fresh data has no fault; injected
// faults are logged and classified, and only the fixable ones are fixed (in
// the plain file and its packed copy); the second pass; a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "generator_test_support.h"
#include "stores/lz4pack/lz4_packer.h"
#include "stores/global_register/register_files.h"
#include "register_tools/verifier.h"

using namespace register_test;

namespace {

class Verifier : public GeneratorFiles {
protected:
    void SetUp() override {
        GeneratorFiles::SetUp();
        g_bPrecalcVerificationBatch = false;
        m_Data = GeneratedData("Q");
    }
    void TearDown() override {
        g_bPrecalcVerificationBatch = false;
        GeneratorFiles::TearDown();
    }
    // Writes the data as the generator leaves it: the plain file and its .lz4.
    void WriteQueenFiles(const std::vector<uint8_t>& data) {
        WriteBytes(Precalc("Q.precalc"), data);
        ASSERT_TRUE(WritePackedDataFile(data.data(), data.size(), Precalc("Q.precalc.lz4")));
        GetGlobalRegisterCache().UnloadAll(false);
    }
    uint8_t Verify(TVerificationCounts& counts, std::string* status = nullptr) {
        Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
        TRegisterJob job = Job();
        job.m_fnStatusText = [status](const std::string& text) {
            if (status) *status = text;
        };
        GetGlobalRegisterCache().MarkTypeInWork("Q", true);
        const uint8_t r = VerifyPrecalcDataThreadProc(shown.board, job, 0, &counts);
        GetGlobalRegisterCache().MarkTypeInWork("Q", false);
        m_RunState = 0;
        return r;
    }
    // The first index (from `after`) holding a mate in n.
    uint64_t IndexOfMate(uint8_t n, uint64_t after = 0) const {
        for (uint64_t i = after + 1; i < m_Data.size(); ++i)
            if (m_Data[i] == n) return i;
        return 0;
    }
    // Fix mode question: Yes, No or Cancel; the other questions Cancel.
    void AnswerFixQuestion(TPromptAnswer a) {
        Prompts::Get().decideThree = [a](const std::string& q) {
            return q.find("try to fix data") != std::string::npos ? a : TPromptAnswer::Cancel;
        };
    }
    std::string FailureLines(bool secondPass = false) {
        std::ifstream in(PrecalcFailureFileName("Q", secondPass));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<uint8_t> m_Data;
};

TEST_F(Verifier, FreshDataHasNoFault) {
    WriteQueenFiles(m_Data);
    TVerificationCounts counts;
    std::string status;
    EXPECT_EQ(Verify(counts, &status), 1);
    EXPECT_EQ(counts.m_nFaults, 0u);
    EXPECT_EQ(status, "Complete (0 fault(s) found, 0 fixable, 0 fixed)");
    EXPECT_EQ(g_nLastVerificationFaults.load(), 0u);
    EXPECT_TRUE(FailureLines().empty());
    // Outside batch mode the run is over afterwards.
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), m_Data);
}

// A stored no mate and a stored longer mate are fixable and fixed, in the
// plain file and in its .lz4 copy; a stored shorter mate is only logged.
TEST_F(Verifier, FixableFaultsAreFixedOthersOnlyLogged) {
    const uint64_t none = IndexOfMate(5), longer = IndexOfMate(4), shorter = IndexOfMate(6);
    ASSERT_TRUE(none && longer && shorter);
    std::vector<uint8_t> damaged = m_Data;
    damaged[none] = 0;
    damaged[longer] = 6;
    WriteQueenFiles(damaged);
    AnswerFixQuestion(TPromptAnswer::Yes);
    TVerificationCounts counts;
    EXPECT_EQ(Verify(counts), 1);
    EXPECT_EQ(counts.m_nFixable, 2u);
    EXPECT_EQ(counts.m_nFixed, 2u);
    EXPECT_GE(counts.m_nFaults, 2u);
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), m_Data);
    std::vector<uint8_t> unpacked;
    const std::vector<uint8_t> lz4 = ReadBytes(Precalc("Q.precalc.lz4"));
    uint64_t size = 0, produced = 0;
    ASSERT_TRUE(GetLZ4UnpackedSize(lz4.data(), lz4.size(), size));
    unpacked.resize(size);
    ASSERT_TRUE(UnpackLZ4Into(lz4.data(), lz4.size(), unpacked.data(), size, produced));
    EXPECT_EQ(unpacked, m_Data);
    const std::string lines = FailureLines();
    EXPECT_NE(lines.find(std::to_string(none) + ","), std::string::npos);
    EXPECT_NE(lines.find(",0,9\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(",11,7\n"), std::string::npos) << lines;

    // A shorter mate stored: a fault the run cannot fix; with the fix mode
    // off nothing is written. A later run offers the second pass over the
    // listed indexes.
    damaged = m_Data;
    damaged[shorter] = 5;
    WriteQueenFiles(damaged);
    std::filesystem::remove(PrecalcFailureFileName("Q", false));
    AnswerFixQuestion(TPromptAnswer::No);
    EXPECT_EQ(Verify(counts), 1);
    EXPECT_EQ(counts.m_nFixed, 0u);
    EXPECT_NE(FailureLines().find(std::to_string(shorter) + ","), std::string::npos);
    EXPECT_NE(FailureLines().find(",9,11\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), damaged);

    Prompts::Get().decide = [](const std::string& q) { return q.find("Apply second-pass fixes") != std::string::npos; };
    EXPECT_EQ(Verify(counts), 1);
    EXPECT_TRUE(Prompts::Get().Asked("Unempty log file "));
    EXPECT_NE(FailureLines(true).find(std::to_string(shorter) + ","), std::string::npos);
    // A second-pass file left behind must first be merged by hand.
    EXPECT_EQ(Verify(counts), 0);
    EXPECT_TRUE(Prompts::Get().Shown("Merge it by hand"));
}

TEST_F(Verifier, StopEndsTheRunAsCancelled) {
    WriteQueenFiles(m_Data);
    m_RunState = 3;
    TVerificationCounts counts;
    std::string status;
    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    TRegisterJob job = Job();
    job.m_fnStatusText = [&status](const std::string& text) { status = text; };
    EXPECT_EQ(VerifyPrecalcDataThreadProc(shown.board, job, 0, &counts), 0);
    EXPECT_EQ(status, "Cancelled");
    EXPECT_TRUE(Prompts::Get().Shown("Check failed because of the following reason:\nCancelled by user"));
}

// Batch mode (the survey): no question, no fix, the state left as it was.
TEST_F(Verifier, BatchModeAsksNothingAndFixesNothing) {
    std::vector<uint8_t> damaged = m_Data;
    damaged[IndexOfMate(3)] = 0;
    WriteQueenFiles(damaged);
    g_bPrecalcVerificationBatch = true;
    TVerificationCounts counts;
    EXPECT_EQ(Verify(counts), 1);
    EXPECT_TRUE(Prompts::Get().asked.empty());
    EXPECT_EQ(counts.m_nFixed, 0u);
    EXPECT_EQ(g_nLastVerificationFaults.load(), counts.m_nFaults);
    EXPECT_GE(counts.m_nFaults, 1u);
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), damaged);
}

// A promotion leads to a type whose register is missing: the position goes
// to the clipboard and its box is shown in every mode, and the run ends
// early. Outside batch mode that ends the problem's run; in batch mode the
// run state stays the user's (the survey goes on unless the user stopped).
TEST_F(Verifier, MissingRegisterEndsTheRunAndLeavesABatchRunning) {
    TGlobalRegister pawn(PositionTypeCodeOfName("P"));
    // No mate anywhere: the first promotion to a queen needs the missing "Q".
    WriteBytes(Precalc("P.precalc"), PlainData(pawn, FLAG_PAWNS_ON_48, [](uint64_t) { return uint8_t(0); }));
    struct Case {
        const char* name;
        bool batch;
        uint8_t stateAfter;
    };
    for (const Case& c : {Case{"a verification command", false, 3}, Case{"the survey's batch mode", true, 0}}) {
        SCOPED_TRACE(c.name);
        GetGlobalRegisterCache().UnloadAll(false);
        Prompts::Get().Clear();
        m_RunState = 0;
        g_bPrecalcVerificationBatch = c.batch;
        Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_PAWN, Sq("d4")}});
        TRegisterJob job = Job();
        std::string status;
        job.m_fnStatusText = [&status](const std::string& text) { status = text; };
        TVerificationCounts counts;
        GetGlobalRegisterCache().MarkTypeInWork("P", true);
        EXPECT_EQ(VerifyPrecalcDataThreadProc(shown.board, job, 0, &counts), 0);
        GetGlobalRegisterCache().MarkTypeInWork("P", false);
        EXPECT_EQ(m_RunState.load(), c.stateAfter);
        EXPECT_EQ(status, "Cancelled");
        EXPECT_EQ(counts.m_sError.rfind("Register not found or loaded for position ", 0), 0u) << counts.m_sError;
        // Workers that meet such a position at the same time each tell it.
        const std::vector<std::string> copied = Prompts::Get().copied;
        ASSERT_FALSE(copied.empty());
        const std::string fen = counts.m_sError.substr(42, counts.m_sError.size() - 44);
        EXPECT_NE(std::find(copied.begin(), copied.end(), fen), copied.end()) << fen;
        EXPECT_NE(fen.find('Q'), std::string::npos) << fen;  // the position after the promotion
        EXPECT_TRUE(Prompts::Get().Shown("Info: Register not found or loaded for position " + fen));
        EXPECT_EQ(Prompts::Get().Shown("Check failed because of the following reason:\nRegister not found"), !c.batch);
    }
    g_bPrecalcVerificationBatch = false;
    m_RunState = 0;
}

TEST_F(Verifier, TypeWithoutDataIsReported) {
    TVerificationCounts counts;
    EXPECT_EQ(Verify(counts), 0);
    EXPECT_TRUE(Prompts::Get().Shown("No information about positions of this type"));
}

}  // namespace

namespace {

// A partially generated file knows the mates up to its longest one: a stored
// no mate is no fault when the recomputed mate is at least that long.
TEST_F(Verifier, APartialFileAcceptsMatesItCannotKnowYet) {
    std::vector<uint8_t> partial = m_Data;
    for (size_t i = 1; i < partial.size(); ++i)
        if (partial[i] > 3) partial[i] = 0;
    // A mate in three lost: recomputed as exactly the longest stored length.
    const uint64_t lost = IndexOfMate(3);
    ASSERT_NE(lost, 0u);
    partial[lost] = 0;
    // A mate in three stored as two: a fault in either check.
    const uint64_t shortened = IndexOfMate(3, lost);
    ASSERT_NE(shortened, 0u);
    partial[shortened] = 2;
    struct Case {
        const char* name;
        uint32_t parameter;
        bool lostIsAFault;
    };
    for (const Case& c : {Case{"a full check", 0, true}, Case{"a partial check", 1, false}}) {
        SCOPED_TRACE(c.name);
        WriteQueenFiles(partial);
        std::filesystem::remove(PrecalcFailureFileName("Q", false));
        Prompts::Get().Clear();
        AnswerFixQuestion(TPromptAnswer::No);
        Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
        TRegisterJob job = Job();
        TVerificationCounts counts;
        GetGlobalRegisterCache().MarkTypeInWork("Q", true);
        EXPECT_EQ(VerifyPrecalcDataThreadProc(shown.board, job, c.parameter, &counts), 1);
        GetGlobalRegisterCache().MarkTypeInWork("Q", false);
        m_RunState = 0;
        EXPECT_EQ(Prompts::Get().Shown("Max. mate in the partially generated file is #3"), c.parameter != 0);
        const std::string lines = FailureLines();
        EXPECT_EQ(lines.find("\n" + std::to_string(lost) + ",") != std::string::npos ||
                      lines.rfind(std::to_string(lost) + ",", 0) == 0,
                  c.lostIsAFault)
            << lines;
        EXPECT_NE(lines.find(std::to_string(shortened) + ",", 0), std::string::npos) << lines;
        EXPECT_NE(lines.find(",3,5\n"), std::string::npos) << lines;
        if (!c.lostIsAFault) {
            EXPECT_EQ(counts.m_nFaults, 1u) << lines;
        }
        EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), partial) << "nothing written with the fix mode off";
    }
}

}  // namespace
