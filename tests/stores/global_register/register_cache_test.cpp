// The cache and its finders: one load per type while other threads wait,
// failed loads remembered, the search's load policy, stop requests, uses and
// unloading; and the names of the data files and the settings behind them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/heuristics/special_heuristic.h"
#include "stores/global_register/register_files.h"
#include "platform/ini_file.h"
#include "register_test_support.h"

using namespace register_test;

namespace {

// A load attempt of any type is counted; `gate` (when set) holds it until
// opened. Every wait has a deadline.
struct LoadWatch {
    // Atomic because the hook runs on whichever thread loads while the test thread reads the
    // count.
    std::atomic<int> loads{0};
    // `entered` latches at the first load and is not reset, so a watch can await one load only.
    // `open` starts true: a watch left alone just counts, and a test that wants to hold a load
    // must set it to false before any thread starts a lookup.
    std::atomic<bool> entered{false}, open{true};
    LoadWatch() {
        // The hook captures `this`, so it must not outlive the watch. There is a single hook slot,
        // so two watches cannot be alive together.
        GetGlobalRegisterTestHooks().m_fnBeforeLoad = [this](uint64_t) {
            ++loads;
            entered = true;
            // Past the deadline the load simply goes on, so a test that fails to open the gate
            // ends late instead of hanging.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!open && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        };
    }
    // Empties the slot; otherwise the next load would call into a destroyed watch.
    ~LoadWatch() { GetGlobalRegisterTestHooks().m_fnBeforeLoad = nullptr; }
    void WaitEntered() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!entered && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        // A fatal assertion leaves this function only. The calling test runs on and still reaches
        // its joins.
        ASSERT_TRUE(entered.load());
    }
};

// Marker addresses for the two service lambdas in `SetUp`, which compare them and read nothing
// through them. No object lives there, so no code may dereference them.
TChessProblem* const kStoppingProblem = reinterpret_cast<TChessProblem*>(0x1000);
TChessProblem* const kAllSolutionsProblem = reinterpret_cast<TChessProblem*>(0x2000);

class RegisterCache : public RegisterFiles {
protected:
    void SetUp() override {
        // The base fixture goes first, since the data file written below needs its directory.
        RegisterFiles::SetUp();
        TGlobalRegisterProblemServices& s = GetGlobalRegisterProblemServices();
        // The copy must be taken before the two assignments below: `s` refers to the global
        // services, not to a copy of them.
        m_saved = s;
        s.m_pfnIsStoppingAllThreads = [](const TChessProblem* p) { return p == kStoppingProblem; };
        s.m_pfnIsAllSolutionsMode = [](const TChessProblem* p) { return p == kAllSolutionsProblem; };
        // Queen against king is the one type with a file here; a lookup of any other type fails
        // after a load attempt. Entry i holds i % 9 moves, so index 12 holds 3 and reads as 2 * 3
        // - 1 = 5 half-moves.
        WriteBytes(Precalc("Q.precalc"), PlainData(TGlobalRegister(2), 0, [](uint64_t i) { return uint8_t(i % 9); }));
    }
    void TearDown() override {
        // The services are global and would otherwise keep the test lambdas for later tests.
        GetGlobalRegisterProblemServices() = m_saved;
        RegisterFiles::TearDown();
    }
    TGlobalRegisterProblemServices m_saved;
};

TEST_F(RegisterCache, TwoThreadsShareOneLoad) {
    LoadWatch watch;
    watch.open = false;
    Board a({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    // Other squares but the same material as `a`, hence the same type and the same register.
    Board b({{WHITE_KING, Sq("b1")}, {BLACK_KING, Sq("g8")}, {WHITE_QUEEN, Sq("e4")}});
    TGlobalRegister *first = nullptr, *second = nullptr;
    std::thread loader([&] { first = FindGlobalRegister(a.board); });
    // The second thread may start only once the first is inside the load; otherwise either could
    // become the loader.
    watch.WaitEntered();
    std::thread waiter([&] { second = FindGlobalRegister(b.board); });
    // The second thread finds the type being loaded and polls; let the load end.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watch.open = true;
    // Both joins come before the pointers are read: they are plain variables written by the
    // threads, and the join makes the writes visible.
    loader.join();
    waiter.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Holds for any timing: a second thread that comes late finds the finished register in the
    // cache and loads nothing either.
    EXPECT_EQ(watch.loads.load(), 1);
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    {
        // The usage map is shared with the lookups, so it is read under its lock. The braces end
        // the lock before the releases below.
        std::lock_guard<platform::CriticalSection> lock(cache.m_csUsage);
        // Each of the two lookups counts one use, also the one that did not load, so each needs
        // its own release.
        EXPECT_EQ(cache.m_mapUsage[first].m_nUses, 2);
    }
    cache.Release(first);
    cache.Release(second);
}

TEST_F(RegisterCache, AStopRequestEndsTheWait) {
    LoadWatch watch;
    watch.open = false;
    Board a({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    Board b({{WHITE_KING, Sq("b1")}, {BLACK_KING, Sq("g8")}, {WHITE_QUEEN, Sq("e4")}});
    // Only this board asks to stop; the loader's board does not carry the marker.
    b.board.m_pProblem = kStoppingProblem;
    TGlobalRegister* first = nullptr;
    std::thread loader([&] { first = FindGlobalRegister(a.board); });
    watch.WaitEntered();
    // Runs while the gate is still shut, so the null answer comes from the stop request and not
    // from a finished load.
    EXPECT_EQ(FindGlobalRegister(b.board), nullptr);
    watch.open = true;
    loader.join();
    // The stop request of one searcher leaves the other's load untouched.
    ASSERT_NE(first, nullptr);
    // One release is enough, as the stopped lookup returned no register to give back.
    GetGlobalRegisterCache().Release(first);
}

TEST_F(RegisterCache, AFailedLoadIsRememberedUntilTheCacheForgetsIt) {
    LoadWatch watch;
    // There is no file for the rook, so each real attempt fails, and the counter tells an attempt
    // from a remembered failure.
    Board r({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d4")}});
    EXPECT_EQ(FindGlobalRegister(r.board), nullptr);
    EXPECT_EQ(FindGlobalRegister(r.board), nullptr);
    EXPECT_EQ(watch.loads.load(), 1) << "the second lookup touches no file";
    // Drops the failed entry of this one type, so the next lookup tries the files again.
    UnloadGlobalRegisterOfBoard(r.board);
    EXPECT_EQ(FindGlobalRegister(r.board), nullptr);
    EXPECT_EQ(watch.loads.load(), 2);
    GetGlobalRegisterCache().UnloadAll(true);
    EXPECT_EQ(FindGlobalRegister(r.board), nullptr);
    EXPECT_EQ(watch.loads.load(), 2) << "the idle-only sweep keeps failed entries";
    GetGlobalRegisterCache().UnloadAll(false);
    EXPECT_EQ(FindGlobalRegister(r.board), nullptr);
    EXPECT_EQ(watch.loads.load(), 3);
    // More than seven men, or a code of 0: nothing tried, nothing recorded.
    Board bare({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}});
    EXPECT_EQ(FindGlobalRegister(bare.board), nullptr);
    EXPECT_EQ(watch.loads.load(), 3);
}

TEST_F(RegisterCache, TheSearchLoadsOnlyWhereItsPolicyAllows) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> men;  // besides the kings a1 and h8
        uint16_t plies;
        uint32_t heuristics;
        bool allSolutions;
        bool loads;
    };
    // The squares differ from each other and from the kings' corners, so the men of a case never
    // overwrite one another.
    const std::pair<uint8_t, uint8_t> Q{WHITE_QUEEN, Sq("d4")}, R{WHITE_ROOK, Sq("d5")}, r{BLACK_ROOK, Sq("b6")},
        q{BLACK_QUEEN, Sq("c7")}, N{WHITE_KNIGHT, Sq("f3")};
    const std::vector<Case> cases = {
        {"queen, 19 half-moves", {Q, R, q}, 19, 0, false, true},
        {"queen, 17, two men", {Q, r}, 17, 0, false, true},
        {"queen, 17, three men", {Q, R, r}, 17, 0, false, false},
        {"queen, 14", {Q}, 14, 0, false, false},
        {"all solutions: queen, 13", {Q, R, q}, 13, 0, true, true},
        {"all solutions: queen, 9, two men", {Q, r}, 9, 0, true, true},
        {"all solutions: queen, 8", {Q}, 8, 0, true, false},
        {"restricting heuristic: 21", {Q, R, q}, 21, SH_KEEPKINGONTHEEDGE, false, true},
        {"restricting heuristic, queen: 17, two men", {Q, r}, 17, SH_DONTLETFIGUREUNBLOCK, false, true},
        {"restricting heuristic, queen: 16", {Q}, 16, SH_ASSERTBLACKKINGSURROUNDED, false, false},
        {"no queen: 19, two men", {R, N}, 19, 0, false, true},
        {"no queen: 17, two men", {R, N}, 17, 0, false, false},
        {"no queen, all solutions: 15", {R, N, r}, 15, 0, true, true},
        {"no queen, all solutions: 12, one man", {R}, 12, 0, true, false},
    };
    for (const Case& c : cases) {
        // Needed before each case: a type cached or remembered as failed would be answered without
        // a load, and the count would stay 0 whatever the policy says.
        GetGlobalRegisterCache().UnloadAll(false);
        LoadWatch watch;
        Board b({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}});
        std::vector<std::pair<uint8_t, uint8_t>> men = c.men;
        // `ClearSquares` below removes the kings the constructor placed, so they are put back
        // together with the men of the case.
        men.push_back({WHITE_KING, Sq("a1")});
        men.push_back({BLACK_KING, Sq("h8")});
        b.board.ClearSquares();
        for (auto [p, s] : men) b.board.m_aBoard[s] = p;
        // The squares were written directly, so the fields derived from them must be rebuilt
        // before the lookup uses the board.
        ASSERT_TRUE(b.board.RebuildDerivedFields(true)) << c.name;
        b.board.m_shPliesLeft = b.board.m_shPliesTotal = c.plies;
        b.board.m_nHeuristics = c.heuristics;
        b.board.m_pProblem = c.allSolutions ? kAllSolutionsProblem : nullptr;
        // The result can be dropped: the count shows the decision, and the lone queen, the one
        // type with a file, occurs only in cases that must not load.
        FindGlobalRegisterForSearch(b.board);
        EXPECT_EQ(watch.loads.load(), c.loads ? 1 : 0) << c.name;
    }
    // A type in the cache is returned whatever the half-moves.
    GetGlobalRegisterCache().UnloadAll(false);
    Board a({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}}, 21);
    TGlobalRegisterAccessGuard loaded(FindGlobalRegisterForSearch(a.board));
    ASSERT_NE(loaded.Get(), nullptr);
    // One half-move is far below what permits a load (a lone queen is refused at 14 in the table),
    // so a register here can only come from the cache.
    Board late({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}}, 1);
    TGlobalRegisterAccessGuard again(FindGlobalRegisterForSearch(late.board));
    EXPECT_EQ(again.Get(), loaded.Get());
}

// With disk access forced, a quicker-mate search with extra moves takes the
// data into memory; other searches, and the lookups by material, read it from
// disk index by index.
TEST_F(RegisterCache, AQuickerMateSearchTakesTheDataIntoMemory) {
    struct Case {
        const char* name;
        // The data goes to memory only if nesting and extra moves are both above 0: 1 and 2 do it,
        // 0 and 2 or 1 and 0 do not.
        uint8_t nesting;
        int16_t extraMoves;
        bool byMaterial;
        bool fromDisk;
    };
    const Case cases[] = {
        {"a quicker-mate search with extra moves", 1, 2, false, false},
        {"no quicker-mate search", 0, 2, false, true},
        {"a quicker-mate search without extra moves", 1, 0, false, true},
        {"the lookup by material", 1, 2, true, true},
    };
    for (const Case& c : cases) {
        // The storage mode is settled when the register loads, so each case must load afresh.
        GetGlobalRegisterCache().UnloadAll(false);
        Board b({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
        b.board.m_pSearchContext->m_byQuickerMateNesting = c.nesting;
        b.board.m_pSearchContext->m_shQuickerMateExtraMoves = c.extraMoves;
        TGlobalRegisterAccessGuard g(c.byMaterial ? FindGlobalRegisterByMaterial(b.board) : FindGlobalRegister(b.board));
        ASSERT_NE(g.Get(), nullptr) << c.name;
        EXPECT_EQ(g.Get()->IsReadFromDisk(), c.fromDisk) << c.name;
        EXPECT_EQ(g.Get()->IsMateAtIndex(12), 2 * (12 % 9) - 1) << c.name;
        // Resets the search context so that no case depends on values left by the one before.
        b.board.m_pSearchContext->m_byQuickerMateNesting = 0;
        b.board.m_pSearchContext->m_shQuickerMateExtraMoves = 0;
    }
}

// Outside a generation a plain file is taken into memory only while it is
// smaller than a quarter of the precalculated-data limit.
TEST_F(RegisterCache, APlainFileOfAQuarterOfTheLimitStaysOnDisk) {
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    const uint64_t size = 40960;  // Q.precalc
    // The comparison is strict. With a limit of 163840 a quarter is 40960, equal to the file,
    // which stays on disk; with 163844 a quarter is 40961 and the file fits.
    for (const auto& [limit, fromDisk] : {std::pair<uint64_t, bool>{4 * size, true}, {4 * size + 4, false}}) {
        SCOPED_TRACE(limit);
        GetGlobalRegisterCache().UnloadAll(false);
        // Must precede the lookup, because the load reads the limit to choose the mode.
        GetGlobalRegisterSettings().SetPrecalcBudgetBytes(limit);
        Board b({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
        TGlobalRegisterAccessGuard g(FindGlobalRegister(b.board));
        ASSERT_NE(g.Get(), nullptr);
        EXPECT_EQ(g.Get()->IsReadFromDisk(), fromDisk);
        EXPECT_EQ(g.Get()->IsMateAtIndex(12), 2 * (12 % 9) - 1);
    }
}

TEST_F(RegisterCache, UsesDecideWhatIsUnloaded) {
    Board a({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    const uint64_t code = PositionTypeCodeOfName("Q");
    TGlobalRegister* held = FindGlobalRegister(a.board);
    ASSERT_NE(held, nullptr);
    // Held by a search: neither sweep destroys it.
    cache.UnloadAll(true);
    EXPECT_EQ(cache.FindLoaded(code), held);
    cache.UnloadAll(false);
    EXPECT_EQ(cache.FindLoaded(code), held);
    EXPECT_EQ(FindLoadedPositionType(a.board), held);
    // One release frees it despite the three lookups above: `FindLoaded` and
    // `FindLoadedPositionType` add no use, or the idle-only sweep would keep the register.
    cache.Release(held);
    cache.UnloadAll(true);
    EXPECT_EQ(cache.FindLoaded(code), nullptr);

    // While a generation runs every register stays: uses are not counted,
    // releases change nothing and unloading is immediate.
    cache.MarkTypeInWork("Q", true);
    EXPECT_TRUE(cache.KeepsAllLoaded());
    TGlobalRegister* reg = FindGlobalRegister(a.board);
    ASSERT_NE(reg, nullptr);
    int32_t uses;
    {
        std::lock_guard<platform::CriticalSection> lock(cache.m_csUsage);
        // The index operator inserts a default entry when there is none. The test therefore
        // compares the count before and after the release instead of expecting a fixed number.
        uses = cache.m_mapUsage[reg].m_nUses;
    }
    cache.Release(reg);
    {
        std::lock_guard<platform::CriticalSection> lock(cache.m_csUsage);
        EXPECT_EQ(cache.m_mapUsage[reg].m_nUses, uses);
    }
    EXPECT_EQ(FindGlobalRegister(a.board), reg);
    // `reg` must not be used after this line.
    cache.Unload(reg, false);
    EXPECT_EQ(cache.FindLoaded(code), nullptr);
    // The cache is global, so the mark has to be taken back; the entry must leave the map rather
    // than stay behind as unset.
    cache.MarkTypeInWork("Q", false);
    EXPECT_FALSE(cache.KeepsAllLoaded());
    EXPECT_TRUE(cache.m_mapTypesInWork.empty());
}

TEST_F(RegisterCache, DataFileNames) {
    TGlobalRegister qrq(PositionTypeCodeOfName("QRq"));
    // Each black letter is followed by an underscore: QRq becomes QRq_, and QRqr becomes QRq_r_.
    EXPECT_EQ(qrq.GetFileName(FORM_PLAIN, false, false), m_dir / "Precalc" / "QRq_.precalc");
    // The type folder's first answer is kept for the run: one made later is
    // not seen.
    std::filesystem::create_directories(m_dir / "Precalc" / "5pieces-pawns");
    EXPECT_EQ(qrq.GetFileName(FORM_PACKED_LZW, false, false), m_dir / "Precalc" / "QRq_.precalc.packed.lzw");
    TGlobalRegister qrqr(PositionTypeCodeOfName("QRqr"));
    // Created before the first name of a six-man type is asked for, so unlike the five-man folder
    // above it is found.
    std::filesystem::create_directories(m_dir / "Precalc" / "6pieces-pawns");
    EXPECT_EQ(qrqr.GetFileName(FORM_PACKED_LZW, false, false), m_dir / "Precalc" / "6pieces-pawns" / "QRq_r_.precalc.packed.lzw");
    EXPECT_EQ(qrqr.GetFileName(FORM_PLAIN, true, false), m_dir / "Precalc" / "6pieces-pawns" / "QRq_r_.precalc.details");
    EXPECT_TRUE(qrq.GetFileName(FORM_LZ4, false, true).empty()) << "no PrecalcPath";
    // The backslash is treated as a separator, giving two folders below the base directory.
    GetGlobalRegisterSettings().SetPrecalcPath("more\\data");
    EXPECT_EQ(qrq.GetFileName(FORM_LZ4, false, true), m_dir / "more" / "data" / "QRq_.precalc.lz4");
    TGlobalRegister pp(PositionTypeCodeOfName("PPp"));
    std::filesystem::create_directories(m_dir / "Precalc" / "5pieces+pawns");
    EXPECT_EQ(pp.GetFileName(FORM_PLAIN, false, false), m_dir / "Precalc" / "5pieces+pawns" / "PPp_.precalc");
    EXPECT_EQ(pp.GetMaxMateCacheFileName(), m_dir / "MaxMateIndexesCache" / "PPp_.idx");
    TGlobalRegister named(2);
    // An explicit name skips both the Precalc folder and the type folder. Asked for another form,
    // it yields a marked name instead of a packed one.
    named.m_strFileName = "abc.precalc";
    EXPECT_EQ(named.GetFileName(FORM_PLAIN, false, false), m_dir / "abc.precalc");
    EXPECT_EQ(named.GetFileName(FORM_PACKED_LZW, false, false).string(), (m_dir / "abc.precalc").string() + "_SKIPTHIS");
    Board custom({{WHITE_KING, Sq("a1")}, {WHITE_QUEEN, Sq("d1")}, {BLACK_KING, Sq("h8")}, {BLACK_PAWN, Sq("e4")},
                  {WHITE_PAWN, Sq("e5")}});
    // The pawn on e5, listed in the third argument, leaves the material part of the name and
    // follows as +Pe5, while the black pawn stays there with its square, (e4).
    TGlobalRegister c(1, custom.board, {Sq("e5")});
    EXPECT_EQ(c.GetFileName(FORM_LZ4, false, false), m_dir / "CustomPrecalc" / "KQk_p_(e4)+Pe5.precalc.lz4");

    const std::vector<std::tuple<const char*, bool, const char*>> packed = {
        {"/d/QRq_.precalc", true, "/d/QRq_.precalc.packed.lzw"},
        {"/d/QRq_.precalc.lz4", true, "/d/QRq_.precalc.packed.lzw"},
        {"/d/QRq_.precalc.LZ4", false, "/d/QRq_.precalc.packed.lz4"},
        {"/d/QRq_.precalc", false, "/d/QRq_.precalc.packed.lz4"},
    };
    // A trailing .lz4 is replaced, in upper case too, and not kept in front of the new ending.
    for (auto [from, lzw, to] : packed) EXPECT_EQ(MakePackedFileName(from, lzw), std::filesystem::path(to)) << from;
    EXPECT_EQ(ReadFileFirstByte(m_dir / "none"), -1);
    WriteBytes(m_dir / "empty", nullptr, 0);
    EXPECT_EQ(ReadFileFirstByte(m_dir / "empty"), -1);
    // A stored 0 is a valid first byte, which is why a missing or empty file answers -1.
    EXPECT_EQ(ReadFileFirstByte(Precalc("Q.precalc")), 0);
}

TEST_F(RegisterCache, SettingsComeFromTheOptionsFile) {
    const auto ini = m_dir / "options.ini";
    ASSERT_TRUE(platform::WritePrivateProfileString("chess", "MaxMemRatioForPrecalculatedData", "0", ini));
    ASSERT_TRUE(platform::WritePrivateProfileString("chess", "GlobalRegisterForceDiskAccess", "0", ini));
    ASSERT_TRUE(platform::WritePrivateProfileString("chess", "UseDataPackedForRandomAccess", "3", ini));
    ASSERT_TRUE(platform::WritePrivateProfileString("chess", "PrecalcPath", "D:\\precalc", ini));
    LoadGlobalRegisterSettings(ini);
    // A reference, so the checks after the second load see the new values.
    const TGlobalRegisterSettings& s = GetGlobalRegisterSettings();
    EXPECT_EQ(s.m_nMaxMemRatioForPrecalculatedData.load(), 0u);
    EXPECT_EQ(s.PrecalcBudgetBytes(), 0u);
    EXPECT_EQ(s.m_nGlobalRegisterForceDiskAccess.load(), 0);
    EXPECT_EQ(s.m_nUseDataPackedForRandomAccess.load(), 3);
    // Not written to the file above, so this is the default.
    EXPECT_EQ(s.m_nAskForGlobalRegisterRecompression.load(), 0);
    EXPECT_EQ(s.GetPrecalcPath(), "D:\\precalc");
    // A missing file puts the defaults back; the values of the earlier load do not survive.
    LoadGlobalRegisterSettings(m_dir / "missing.ini");
    EXPECT_EQ(s.m_nMaxMemRatioForPrecalculatedData.load(), 20u);
    EXPECT_EQ(s.m_nGlobalRegisterForceDiskAccess.load(), 1);
    EXPECT_GT(s.PrecalcBudgetBytes(), 0u);
}

}  // namespace
