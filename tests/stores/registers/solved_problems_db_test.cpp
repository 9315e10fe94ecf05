// The solved-problems database: lookups and pruning, the byte layout of its
// files against golden files, damaged files, the record cap and failed saves.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "board/chess_exception.h"
#include "board/letter_case_code.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "register_file_util.h"
#include "stores/registers/solved_problems_db.h"

namespace {

std::string Fixture(const char* name) {
    return platform::ReadFileBytes(std::filesystem::path(QUORVEL_SOURCE_DIR) / "tests/stores/registers/fixtures" / name);
}

std::array<uint8_t, 64> Board(std::initializer_list<std::pair<int, uint8_t>> pieces) {
    std::array<uint8_t, 64> b{};
    for (auto [sq, code] : pieces) b[size_t(sq)] = code;
    return b;
}
// The positions of the golden files.
const auto kQ = Board({{4, WHITE_KING}, {60, BLACK_KING}, {3, WHITE_QUEEN}});
const auto kPa = Board({{4, WHITE_KING}, {60, BLACK_KING}, {7, BLACK_ROOK}});
const auto kPb = Board({{4, WHITE_KING}, {60, BLACK_KING}, {7, WHITE_ROOK}});

// A database with files, opened for kQ in a scratch start-up directory.
class SolvedDb : public ::testing::Test {
protected:
    void SetUp() override {
        GetRegisterSettings().m_nLanguageId = 1;
        db.OpenForSquares(kQ.data(), nullptr);
        std::filesystem::create_directories(db.CspdbPath().parent_path());
    }
    void WriteCspdb(const std::string& bytes) { platform::WriteFileAtomic(db.CspdbPath(), bytes); }
    std::string CspdbBytes() { return platform::ReadFileBytes(db.CspdbPath()); }

    TScratchStartupDir dir;
    TSolvedProblemsRegister db;
};

TEST_F(SolvedDb, WhiteToMoveLookupsAndPruning) {
    const uint8_t* q = kQ.data();
    db.Insert(5, q, true, nullptr, false);
    EXPECT_EQ(db.FindMate(7, q), kSolvedYes);
    EXPECT_EQ(db.FindMate(5, q), kSolvedYes);
    EXPECT_EQ(db.FindMate(3, q), kSolvedNothing);
    EXPECT_EQ(db.Find(6, q), kSolvedNothing) << "Black-to-move lookups see only even counts";

    db.Insert(9, q, true, nullptr, false);  // already known: nothing stored
    EXPECT_EQ(db.FindExact(9, q), kSolvedNothing);
    EXPECT_EQ(db.GetElementsIn(), 1u);
    db.Insert(3, q, true, nullptr, false);  // shorter: replaces the mate in 5
    EXPECT_EQ(db.FindExact(5, q), kSolvedNothing);
    EXPECT_EQ(db.FindExact(3, q), kSolvedYes);
    EXPECT_EQ(db.GetElementsIn(), 1u);

    const uint8_t* p = kPa.data();
    db.Insert(5, p, false, nullptr, false);
    EXPECT_EQ(db.FindMate(3, p), kSolvedNo);
    EXPECT_EQ(db.FindMate(7, p), kSolvedNothing);
    db.Insert(9, p, false, nullptr, false);  // longer no-mate: drops the one for 5
    EXPECT_EQ(db.FindExact(5, p), kSolvedNothing);
    EXPECT_EQ(db.GetElementsIn(), 2u);
}

TEST_F(SolvedDb, BlackToMoveLookupsReturnTheWordAndAreCounted) {
    const uint8_t* q = kQ.data();
    const uint32_t word = 0x00340C0B;
    db.InsertDefence(4, q, true, &word, false);
    uint32_t out = 0;
    EXPECT_EQ(db.Find(2, q, &out), kSolvedYes);
    EXPECT_EQ(out, word);
    EXPECT_EQ(db.Find(6, q), kSolvedNothing);
    db.InsertDefence(6, q, true, nullptr, false);  // longer hold: drops the one for 4
    EXPECT_EQ(db.FindExact(4, q), kSolvedNothing);

    db.InsertDefence(2, kPa.data(), false, nullptr, false);
    EXPECT_EQ(db.Find(4, kPa.data()), kSolvedNo);
    // Every stored entry is counted, Black's included, and pruning lowers it.
    EXPECT_EQ(db.GetElementsIn(), 2u);
}

TEST_F(SolvedDb, ContradictionsThrowInTheUiLanguageAndChangeNothing) {
    const uint8_t* q = kQ.data();
    db.Insert(3, q, true, nullptr, false);
    db.InsertDefence(4, q, true, nullptr, false);
    struct Case {
        int language;
        bool defence;
        const char* text;
    };
    for (const Case& c : {Case{1, false, "Incoherent information in TChessboardRegister::Insert()"},
                          Case{0, false, "Sprzeczna informacja w TChessboardRegister::Insert()"},
                          Case{1, true, "Incoherent information in TChessboardRegister::Insert()"},
                          Case{0, true, "Sprzeczna informacja w TChessboardRegister::InsertDefence()"}}) {
        GetRegisterSettings().m_nLanguageId = c.language;
        try {
            if (c.defence)
                db.InsertDefence(2, q, false, nullptr, false);
            else
                db.Insert(5, q, false, nullptr, false);
            ADD_FAILURE() << "no exception";
        } catch (const ChessException& e) {
            EXPECT_EQ(e.m_sMessage, c.text);
        }
        EXPECT_TRUE(db.m_Lock.IsFree()) << "the lock is released when a store throws";
    }
    EXPECT_EQ(db.GetElementsIn(), 2u);
    EXPECT_EQ(db.FindMate(5, q), kSolvedYes);
}

TEST_F(SolvedDb, SaveWritesTheGoldenBytesInKeyOrder) {
    // Stored out of order: the file goes by n, then by the signed word order
    // (a black piece on h1 makes the first word negative).
    const uint32_t w5 = 0xDEADBEEF, w2 = 7;
    db.Insert(5, kPb.data(), false, nullptr, false);
    db.Insert(5, kPa.data(), true, &w5, false);
    db.InsertDefence(2, kQ.data(), false, &w2, false);
    ASSERT_TRUE(db.SaveSolvedPositions());
    EXPECT_EQ(CspdbBytes(), Fixture("solved_three_records.cspdb"));
}

TEST_F(SolvedDb, LoadReadsTheGoldenFileUnderTheNameFromTheIdAndCaseCode) {
    // The name a folder copied from another system carries for this position.
    const std::string id = db.Id().ToAlphanum6();
    const std::string caseCode = LetterCaseToAlphanum5(id);
    EXPECT_EQ(db.CspdbPath().filename().string(), id + "." + caseCode + ".cspdb");
    EXPECT_EQ(db.CpdbPath().filename().string(), id + "." + caseCode + ".cpdb");
    EXPECT_EQ(db.CspdbPath().parent_path(), dir.Path() / "SolvedProblemsDB");
    WriteCspdb(Fixture("solved_three_records.cspdb"));

    TSolvedProblemsRegister fresh;
    fresh.OpenForSquares(kQ.data(), nullptr);
    EXPECT_EQ(fresh.GetElementsIn(), 3u);
    uint32_t word = 0;
    EXPECT_EQ(fresh.FindMate(5, kPa.data(), &word), kSolvedYes);
    EXPECT_EQ(word, 0xDEADBEEFu);
    EXPECT_EQ(fresh.FindMate(5, kPb.data()), kSolvedNo);
    EXPECT_EQ(fresh.Find(2, kQ.data(), &word), kSolvedNo);
    EXPECT_EQ(word, 7u);
    EXPECT_TRUE(fresh.LastLoadReport().Text().empty());
}

TEST_F(SolvedDb, DamagedFilesLoadWhatIsWholeAndReportTheRest) {
    const std::string golden = Fixture("solved_three_records.cspdb");
    uint8_t contradiction[kSolvedRecordBytes];
    EncodeSolvedRecord(contradiction, kPa.data(), 7, 0, false);  // Pa mates in 5: no no-mate in 7
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t loaded, contradictory, trailing;
    };
    for (const Case& c : {Case{"truncated last record", golden + golden.substr(0, 40), 3, 0, 40},
                          Case{"contradictory record",
                               golden + std::string(reinterpret_cast<char*>(contradiction), kSolvedRecordBytes), 3, 1, 0},
                          Case{"too short for one record", golden.substr(0, 75), 0, 0, 75}}) {
        SCOPED_TRACE(c.name);
        WriteCspdb(c.bytes);
        EXPECT_FALSE(db.LoadSolvedPositions());
        EXPECT_EQ(db.LastLoadReport().m_nLoaded, c.loaded);
        EXPECT_EQ(db.LastLoadReport().m_nContradictory, c.contradictory);
        EXPECT_EQ(db.LastLoadReport().m_nTrailingBytes, c.trailing);
        EXPECT_FALSE(db.LastLoadReport().Text().empty());
        EXPECT_EQ(db.GetElementsIn(), c.loaded);
        EXPECT_TRUE(db.m_Lock.IsFree());
        EXPECT_EQ(db.m_bPruneRedundant, 1) << "pruning is back on after the load";
    }
    std::filesystem::remove(db.CspdbPath());
    EXPECT_FALSE(db.LoadSolvedPositions()) << "a missing file is an empty database";
    EXPECT_EQ(db.GetElementsIn(), 0u);
}

// The program writes every record with tag 991, result 0 or 1 and three
// zero bytes: a record with anything else there is damage, and a damaged
// file is refused whole (its other records cannot be trusted either), with
// a message, so that the window's searches start without it.
std::vector<std::string> g_vPosted;
TEST_F(SolvedDb, ADamagedRecordRefusesTheWholeFileWithAMessage) {
    const std::string golden = Fixture("solved_three_records.cspdb");
    struct Case {
        const char* name;
        size_t offset;  // in the second record
        uint8_t value;
    };
    const Case cases[] = {
        {"tag overwritten", 66, 0xFF}, {"tag's high byte", 67, 0x04}, {"result neither 0 nor 1", 72, 2},
        {"first pad byte", 73, 1},     {"last pad byte", 75, 0x80},
    };
    GetRegisterServices().m_pfnPostMessage = [](const char*, const std::string& text) { g_vPosted.push_back(text); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_vPosted.clear();
        std::string bytes = golden;
        bytes[kSolvedRecordBytes + c.offset] = char(c.value);
        WriteCspdb(bytes);
        EXPECT_FALSE(db.LoadSolvedPositions());
        EXPECT_EQ(db.GetElementsIn(), 0u);
        EXPECT_EQ(db.LastLoadReport().m_nLoaded, 0u);
        const std::string error = db.LastLoadReport().m_sError;
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        EXPECT_NE(error.find(db.CspdbPath().filename().string()), std::string::npos) << error;
        ASSERT_EQ(g_vPosted.size(), 1u);
        EXPECT_EQ(g_vPosted[0], error);
        EXPECT_TRUE(db.m_Lock.IsFree());
    }
    GetRegisterServices().m_pfnPostMessage = nullptr;
    // The undamaged file still loads whole.
    WriteCspdb(golden);
    EXPECT_TRUE(db.LoadSolvedPositions());
    EXPECT_EQ(db.GetElementsIn(), 3u);
}

TEST_F(SolvedDb, SaveStopsAtTheRecordCapAndKeepsThePreviousFileAsBackup) {
    db.Insert(5, kQ.data(), true, nullptr, true);
    const std::string previous = CspdbBytes();
    ASSERT_EQ(previous.size(), kSolvedRecordBytes);
    // 13,797 more distinct positions: one too many for a file.
    std::array<uint8_t, 64> b{};
    for (uint32_t i = 0; i < kMaxSolvedRecordsInFile; ++i) {
        for (int k = 0; k < 4; ++k) b[size_t(8 + k)] = uint8_t(((i >> (4 * k)) & 15) + 1);
        db.Insert(7, b.data(), true, nullptr, false);
    }
    EXPECT_EQ(db.GetElementsIn(), kMaxSolvedRecordsInFile + 1);
    EXPECT_FALSE(db.SaveSolvedPositions());
    EXPECT_EQ(CspdbBytes().size(), kMaxSolvedRecordsInFile * kSolvedRecordBytes);
    EXPECT_EQ(CspdbBytes().substr(0, kSolvedRecordBytes), previous) << "records go by n: the mate in 5 first";
    EXPECT_EQ(platform::ReadFileBytes(db.CspdbPath().string() + ".BAK"), previous);
}

TEST_F(SolvedDb, AFailedSaveLeavesThePreviousFileIntact) {
    db.Insert(5, kQ.data(), true, nullptr, true);
    const std::string previous = CspdbBytes();
    std::array<uint8_t, 64> b{};
    for (uint32_t i = 0; i < 200; ++i) {
        b[8] = uint8_t(i + 1);
        db.Insert(7, b.data(), true, nullptr, false);
    }
    // The child may write at most 4 KiB: the save of 201 records fails.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(db.SaveSolvedPositions() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save answered true";
    EXPECT_EQ(CspdbBytes(), previous);
}

// Two windows on one start position each save the whole database from what
// they read at the start: a save takes in what the other saved meanwhile
// instead of dropping it, and where the two contradict, its own result wins.
TEST_F(SolvedDb, ASaveKeepsTheResultsAnotherWriterSavedMeanwhile) {
    TSolvedProblemsRegister other;
    other.OpenForSquares(kQ.data(), nullptr);
    ASSERT_EQ(other.CspdbPath(), db.CspdbPath());
    db.Insert(5, kQ.data(), true, nullptr, true);
    db.Insert(7, kPa.data(), false, nullptr, true);
    other.Insert(9, kPb.data(), true, nullptr, false);
    other.Insert(7, kPa.data(), true, nullptr, true);  // contradicts the file: kept

    TSolvedProblemsRegister fresh;
    fresh.OpenForSquares(kQ.data(), nullptr);
    EXPECT_EQ(fresh.LastLoadReport().m_nContradictory, 0u);
    EXPECT_EQ(fresh.FindMate(5, kQ.data(), nullptr), kSolvedYes) << "the other writer's result was dropped";
    EXPECT_EQ(fresh.FindMate(9, kPb.data(), nullptr), kSolvedYes);
    EXPECT_EQ(fresh.FindMate(7, kPa.data(), nullptr), kSolvedYes);
    EXPECT_EQ(other.FindMate(5, kQ.data(), nullptr), kSolvedYes) << "taken in by the save";
}

// While another process holds the database's lock file, a save waits a
// bounded time and then writes nothing: the file stays as the holder left it.
TEST_F(SolvedDb, ASaveWaitsForTheLockOfAnotherWriterAndThenGivesUp) {
    db.Insert(5, kQ.data(), true, nullptr, true);
    const std::string previous = CspdbBytes();
    static int s_nWaits;
    s_nWaits = 0;
    platform::SetSleepHook([](uint32_t) { ++s_nWaits; });
    {
        // A lock of its own open file, as another process would hold it.
        platform::SingleInstanceLock held(db.CspdbPath().filename().string(), db.CspdbPath().parent_path());
        ASSERT_TRUE(held.IsAcquired());
        db.Insert(9, kPb.data(), true, nullptr, false);
        EXPECT_FALSE(db.SaveSolvedPositions());
    }
    platform::SetSleepHook(nullptr);
    EXPECT_GT(s_nWaits, 0);
    EXPECT_EQ(CspdbBytes(), previous);
    EXPECT_TRUE(db.SaveSolvedPositions()) << "free again";
    EXPECT_EQ(CspdbBytes().size(), 2 * kSolvedRecordBytes);
}

TEST_F(SolvedDb, CpdbHeaderAndValues) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(db.CpdbHeader()), kCpdbHeaderBytes),
              Fixture("cpdb_constructed_header.bin"));

    const std::string three = Fixture("three_values.cpdb");
    platform::WriteFileAtomic(db.CpdbPath(), three);
    ASSERT_TRUE(db.LoadCpdb());
    std::string expectedHeader = three.substr(0, kCpdbHeaderBytes);
    expectedHeader[26] = char(0x3F);  // its top two bits are cleared on reading
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(db.CpdbHeader()), kCpdbHeaderBytes), expectedHeader);
    EXPECT_EQ(db.CpdbValues(), (std::vector<int32_t>{-1, 2, 0x7FFFFFFF}));

    std::string emptyFile = three.substr(0, kCpdbHeaderBytes);
    std::memset(emptyFile.data() + 44, 0, 4);
    platform::WriteFileAtomic(db.CpdbPath(), emptyFile);
    EXPECT_TRUE(db.LoadCpdb());
    EXPECT_TRUE(db.CpdbValues().empty());

    platform::WriteFileAtomic(db.CpdbPath(), three.substr(0, three.size() - 2));  // last value cut
    EXPECT_FALSE(db.LoadCpdb());
    EXPECT_TRUE(db.CpdbValues().empty());
    platform::WriteFileAtomic(db.CpdbPath(), three.substr(0, 47));
    EXPECT_FALSE(db.LoadCpdb());
}

TEST_F(SolvedDb, OpenForPositionKeepsTheSamePositionAndDefersLoadingForAProblem) {
    db.Insert(5, kQ.data(), true, nullptr, true);
    db.OpenForSquares(kQ.data(), nullptr);
    EXPECT_EQ(db.GetElementsIn(), 1u) << "the same position changes nothing";

    uint8_t loadFlag = 0;
    db.OpenForSquares(kPa.data(), &loadFlag);
    EXPECT_EQ(loadFlag, 1);
    EXPECT_EQ(db.GetElementsIn(), 0u);
    db.OpenForSquares(kQ.data(), &loadFlag);
    EXPECT_EQ(db.GetElementsIn(), 0u) << "with a problem only the flag is set";
    db.LoadFiles();
    EXPECT_EQ(db.FindMate(5, kQ.data()), kSolvedYes);

    auto bad = kQ;
    bad[20] = 0x77;
    EXPECT_THROW(db.OpenForSquares(bad.data(), nullptr), std::string);
    EXPECT_EQ(db.FindMate(5, kQ.data()), kSolvedYes) << "a refused position leaves the database as it was";
}

TEST_F(SolvedDb, SolutionLengthQueriesFollowTheStoredResults) {
    EXPECT_FALSE(db.HasSolutionOfLength(0x8000));
    EXPECT_FALSE(db.IsLengthSettled(0x8000));
    db.Insert(3, kQ.data(), false, nullptr, false);  // no mate in 2
    EXPECT_FALSE(db.HasSolutionOfLength(0x8000));
    EXPECT_TRUE(db.IsLengthSettled(0x8000));
    EXPECT_TRUE(db.IsLengthSettled(3));
    EXPECT_FALSE(db.IsLengthSettled(5));
    db.Insert(5, kQ.data(), true, nullptr, false);  // mate in 3
    EXPECT_TRUE(db.HasSolutionOfLength(0x8000));
    EXPECT_TRUE(db.HasSolutionOfLength(5));
    EXPECT_FALSE(db.HasSolutionOfLength(7));
    EXPECT_TRUE(db.IsLengthSettled(7));
    EXPECT_FALSE(db.IsLengthSettled(3));
}

}  // namespace

// A refused file is set aside before the first save: the new results must
// not push it out through the backup. A second refused file takes the next
// name.
TEST_F(SolvedDb, ARefusedFileIsKeptWhenLaterResultsAreSaved) {
    std::string damaged = Fixture("solved_three_records.cspdb");
    damaged[kSolvedRecordBytes + 66] = char(0xFF);
    const std::string path = db.CspdbPath().string();
    for (const char* aside : {".damaged", ".damaged2"}) {
        SCOPED_TRACE(aside);
        WriteCspdb(damaged);
        ASSERT_FALSE(db.LoadSolvedPositions());
        ASSERT_TRUE(db.LastLoadReport().m_bDamaged);
        // Two saves: the first would move the refused file into the backup,
        // the second the backup out.
        db.Insert(5, kPa.data(), true, nullptr, true);
        db.Insert(5, kPb.data(), false, nullptr, true);
        EXPECT_EQ(platform::ReadFileBytes(path + aside), damaged);
        ASSERT_TRUE(db.LoadSolvedPositions());
        EXPECT_EQ(db.GetElementsIn(), 2u);
    }
    // A clean load sets nothing aside.
    db.Insert(7, kQ.data(), true, nullptr, true);
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged3"));
}
