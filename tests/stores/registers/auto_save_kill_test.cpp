// A solving process killed in the middle of a long run of stores leaves an
// auto-save that the next process loads whole.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/ini_file.h"
#include "register_file_util.h"
#include "stores/registers/auto_save.h"
#include "stores/registers/register_file.h"

namespace {

constexpr uint32_t kBuckets = 0x4000;
constexpr uint16_t kPlies = 13;
TChessProblem* const kProblem = reinterpret_cast<TChessProblem*>(0x4000);

// The result the child proves for each position: a mate or a no-mate of an
// odd length from 5 to 13.
uint16_t LengthOf(uint64_t id) { return uint16_t(2 * (id % 5) + 5); }
bool IsMate(uint64_t id) { return id % 3 == 0; }
// Keys with the id in 7-bit pieces on the first rank, so that no square
// byte has the black bit without a piece kind (the loader reports those).
TChessboardRegisterItem KeyOf(uint64_t id) {
    TChessboardRegisterItem k = TestKey(id);
    for (int b = 0; b < 5; ++b) k.m_aBoard[b] = uint8_t((id >> (7 * b)) & 0x7F);
    return k;
}
uint64_t IdOf(const TChessboardRegisterItem& key) {
    uint64_t id = 0;
    for (int b = 4; b >= 0; --b) id = (id << 7) | key.m_aBoard[b];
    return id;
}

TAutoSaveProblemInfo Problem() {
    TAutoSaveProblemInfo p;
    p.m_sFen = "r3k2r/8/8/8/8/8/8/R3K2R";
    p.m_shPliesTotal = kPlies;
    p.m_shPlies = kPlies;
    p.m_sDescription = "killed\nrun";
    return p;
}

[[noreturn]] void RunChild() {
    auto& services = GetRegisterServices();
    services.m_pfnIsBeingSolved = [](const TChessProblem*) { return true; };
    services.m_pfnGetAutoSaveProblemInfo = [](const TChessProblem*, TAutoSaveProblemInfo* info) {
        *info = Problem();
        return true;
    };
    GetRegisterSettings().m_nAutoSavePeriodMsOverride = 20;
    GetRegisterSettings().m_nAutoSaveMB = 256;
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(kBuckets, false);
    reg.m_nItemLimit = 6000;
    reg.m_pOwnerProblem = kProblem;
    reg.m_nLastAutoSaveTick = 0;
    for (uint64_t id = 0;; ++id)
        if (reg.RunStoreProtocol()) reg.InsertSquares(LengthOf(id), KeyOf(id).m_aBoard, IsMate(id), 1, false);
}

TEST(AutoSaveKill, KilledRunLeavesALoadableAutoSave) {
    TScratchStartupDir dir;
    std::filesystem::create_directories(GetAutoSaveFolder());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunChild();

    // Wait for a second completed auto-save (the backup of the first), then
    // kill at a random moment of the run, likely in the middle of a save.
    // A generous deadline: sanitizer builds on a loaded machine are slow to
    // reach a second save.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (!std::filesystem::exists(GetAutoSaveBackupPath()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::mt19937 rng(uint32_t(::getpid()));
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 60));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(std::filesystem::exists(GetAutoSavePath())) << "no auto-save within 600 s";

    // The auto-save is whole: complete passes, no cut item.
    const std::string image = UnpackedImage(platform::ReadFileBytes(GetAutoSavePath()));
    const TImageItems items = ParseImage(image);
    ASSERT_TRUE(items.m_bWellFormed);
    EXPECT_EQ(std::count(items.m_vecItems.begin(), items.m_vecItems.end(), "H0"), (kPlies + 1) / 2);
    ASSERT_GT(items.m_vecRecordKeys.size(), 1000u);

    // The next process loads every record of it, each with its proven bound.
    TAggregatedTemporaryChessboardRegister reg;
    TTmpRegLoadStatistics st;
    EXPECT_TRUE(LoadTemporaryRegisterFromPath(reg, GetAutoSavePath(), kBuckets, &st));
    EXPECT_EQ(st.trailingBytes, 0u);
    EXPECT_EQ(st.total, items.m_vecRecordKeys.size());
    EXPECT_EQ(reg.GetElementsIn(), items.m_vecRecordKeys.size());
    for (const auto& key : items.m_vecRecordKeys) {
        const uint64_t id = IdOf(key);
        uint16_t M = 0, NM = 0;
        ASSERT_TRUE(reg.GetBounds(key, &M, &NM));
        ASSERT_EQ(M, IsMate(id) ? LengthOf(id) : 0) << id;
        ASSERT_EQ(NM, IsMate(id) ? 0 : LengthOf(id)) << id;
    }
    // Its description names the problem it belongs to.
    const TAutoSaveDescription d = ReadAutoSaveDescription(GetAutoSaveDescriptionPath());
    EXPECT_TRUE(AutoSaveMatchesProblem(d, Problem()));
    EXPECT_EQ(d.m_sDescription, "killed\nrun");
    EXPECT_EQ(d.m_nProcessId, uint32_t(child));
}

}  // namespace
