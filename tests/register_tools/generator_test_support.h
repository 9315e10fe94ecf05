#pragma once
// The generator tests' fixture: a fresh start-up directory (the register
// files of each test are its own), the problem's run state, and positions
// of a type from its name.
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/mate/global_register_finders.h"
#include "register_tools/generator.h"
#include "stores/global_register/register_test_support.h"
#include "engine/mate/mate_search.h"

namespace register_test {

// Kings on a1 and h5, the men of the type on a3, b3, c3, d3, a4 (no man
// gives the black king check).
inline void PlaceType(Board& b, const std::string& type) {
    static const char* kSquares[] = {"a3", "b3", "c3", "d3", "a4"};
    b.board.ClearSquares();
    b.board.m_aBoard[Sq("a1")] = WHITE_KING;
    b.board.m_aBoard[Sq("h5")] = BLACK_KING;
    for (size_t i = 0; i < type.size() && i < 5; ++i) b.board.m_aBoard[Sq(kSquares[i])] = PieceCodeByLetter[uint8_t(type[i])];
    b.board.m_shPliesLeft = b.board.m_shPliesTotal = 21;
    if (!b.board.RebuildDerivedFields(true)) ADD_FAILURE() << "no position of type " << type;
}

class GeneratorFiles : public RegisterFiles {
protected:
    void TearDown() override {
        GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = nullptr;
        GetGlobalRegisterTestHooks().m_bForceStatusMapForm = false;
        GetGlobalRegisterTestHooks().m_shTwoByteEntryLevel = 0;
        RegisterFiles::TearDown();
    }
    TRegisterJob Job() {
        TRegisterJob job;
        job.m_pRunState = &m_RunState;
        job.m_nThreads = 4;
        return job;
    }
    // The window's precalculation command for a position of the type.
    uint8_t Generate(const std::string& type) {
        Board b({{WHITE_KING, 0}, {BLACK_KING, 63}});
        PlaceType(b, type);
        TRegisterJob job = Job();
        return PrecalculatePositionsOfType(b.board, job);
    }

    // The generated data file of a type, made once per test program; the
    // test's folder and prompts are left as they were.
    const std::vector<uint8_t>& GeneratedData(const std::string& type) {
        static std::map<std::string, std::vector<uint8_t>> made;
        std::vector<uint8_t>& data = made[type];
        if (data.empty()) {
            EXPECT_EQ(Generate(type), GENERATION_DONE);
            data = ReadBytes(Precalc(type + ".precalc"));
            for (const auto& e : std::filesystem::directory_iterator(m_dir / "Precalc")) std::filesystem::remove(e.path());
            GetGlobalRegisterCache().UnloadAll(false);
            Prompts::Get().Clear();
        }
        return data;
    }

    // The status-map form with its details entries widened to two bytes
    // at `level` (the program does it at 509): the mate lengths of a type
    // hold no such lengths, so only the switch itself is seen early.
    uint8_t GenerateWithTwoByteEntries(const std::string& type, uint16_t level) {
        GetGlobalRegisterTestHooks().m_bForceStatusMapForm = true;
        GetGlobalRegisterTestHooks().m_shTwoByteEntryLevel = level;
        const uint8_t r = Generate(type);
        GetGlobalRegisterTestHooks().m_bForceStatusMapForm = false;
        GetGlobalRegisterTestHooks().m_shTwoByteEntryLevel = 0;
        return r;
    }

    std::atomic<uint8_t> m_RunState{0};
};

// The entries of a two-byte data file (entry 0, the flags, included).
inline std::vector<uint16_t> TwoByteEntries(const std::vector<uint8_t>& file) {
    std::vector<uint16_t> entries(file.size() / 2);
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = uint16_t(file[2 * i] | file[2 * i + 1] << 8);
    return entries;
}

// Positions drawn from a type's generated data: a stored n (at most maxN)
// is a mate in n and none in n - 1 by the mate search without heuristics
// and with register lookups off; a stored 0 has no mate within two moves.
inline void ExpectSampledMatesFromSearch(const std::string& type, const std::vector<uint8_t>& data, int maxN,
                                         int perLength, uint64_t seed) {
    TGlobalRegister reg(PositionTypeCodeOfName(type));
    ASSERT_EQ(data.size(), reg.GetIndexCount());
    SetGlobalRegisterFinders(nullptr);
    std::mt19937_64 rng(seed);
    Board b({{WHITE_KING, 0}, {BLACK_KING, 63}});
    std::vector<int> found(maxN + 1, 0);
    for (int tries = 0; tries < 2000000; ++tries) {
        const uint64_t i = rng() % data.size();
        const int n = data[i];
        if (n > maxN || found[n] >= perLength) continue;
        TChessboard& board = b.board;
        if (!(reg.m_bHasPawns ? reg.SetBoardByIndexWithPawnsUntracked(i, board) : reg.SetBoardByIndexUntracked(i, board)))
            continue;
        board.m_pParent = nullptr;
        if (!board.RebuildDerivedFields(true) || board.m_chBlackChecker >= 0) continue;
        board.m_byPass = 2;
        auto mates = [&](int moves) {
            board.m_shPliesLeft = board.m_shPliesTotal = uint16_t(2 * moves - 1);
            return FindMate(board, false) == NODE_MATE;
        };
        if (n > 0) {
            EXPECT_TRUE(mates(n)) << type << " index " << i << " stored #" << n;
            if (n > 1) {
                EXPECT_FALSE(mates(n - 1)) << type << " index " << i << " stored #" << n;
            }
        } else {
            EXPECT_FALSE(mates(2)) << type << " index " << i << " stored no mate";
        }
        ++found[n];
        bool done = true;
        for (int k = 1; k <= maxN; ++k) done = done && found[k] >= perLength;
        if (done) break;
    }
    InstallStoreAsCoreFinders();
    // Types where White always mates have no legal position stored as 0.
    for (int k = 1; k <= maxN; ++k) EXPECT_GT(found[k], 0) << type << " #" << k;
}

}  // namespace register_test
