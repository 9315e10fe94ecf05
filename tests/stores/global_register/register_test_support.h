#pragma once
// Helpers of the global-register tests: a fresh start-up directory with the
// settings put back afterwards, prompts that record what was shown and
// answer as told, boards from piece lists, and data files written from
// data the test computes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <stdlib.h>

#include "engine/predicates/chessboard.h"
#include "engine/mate/global_register_finders.h"
#include "engine/run/search_context.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_settings.h"
#include "stores/global_register/register_cache.h"
#include "platform/paths.h"

namespace register_test {

// What the prompts were asked and shown; questions answered by `answer`.
struct Prompts {
    static Prompts& Get() {
        static Prompts p;
        return p;
    }
    std::mutex m;
    std::vector<std::string> shown, asked, copied;
    bool answer = false;
    std::function<bool(const std::string& question)> decide;  // answers instead of `answer` when set
    // Yes/No/Cancel questions: Cancel (go on with the setting changed for the run) unless decided.
    std::function<TPromptAnswer(const std::string& question)> decideThree;
    void Install() {
        GetGlobalRegisterPrompts().m_pfnShowMessage = [](const std::string& caption, const std::string& text,
                                                         TPromptIcon) {
            Prompts& p = Get();
            std::lock_guard<std::mutex> lock(p.m);
            p.shown.push_back(caption + ": " + text);
        };
        GetGlobalRegisterPrompts().m_pfnAskYesNo = [](const std::string&, const std::string& text) {
            Prompts& p = Get();
            std::lock_guard<std::mutex> lock(p.m);
            p.asked.push_back(text);
            return p.decide ? p.decide(text) : p.answer;
        };
        GetGlobalRegisterPrompts().m_pfnCopyText = [](const std::string& text) {
            Prompts& p = Get();
            std::lock_guard<std::mutex> lock(p.m);
            p.copied.push_back(text);
        };
        GetGlobalRegisterPrompts().m_pfnAskYesNoCancel = [](const std::string&, const std::string& text) {
            Prompts& p = Get();
            std::lock_guard<std::mutex> lock(p.m);
            p.asked.push_back(text);
            return p.decideThree ? p.decideThree(text) : TPromptAnswer::Cancel;
        };
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m);
        shown.clear();
        asked.clear();
        copied.clear();
        answer = false;
        decide = nullptr;
        decideThree = nullptr;
    }
    bool Asked(const std::string& part) {
        std::lock_guard<std::mutex> lock(m);
        for (const std::string& s : asked)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    bool Shown(const std::string& part) {
        std::lock_guard<std::mutex> lock(m);
        for (const std::string& s : shown)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
};

// A new start-up directory with Precalc/ for each test; the cache emptied
// and the settings at their defaults before and after.
class RegisterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-gr-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_previousStartup = platform::GetStartupDirectory();
        platform::SetStartupDirectory(m_dir);
        std::filesystem::create_directories(m_dir / "Precalc");
        ResetSettings();
        Prompts::Get().Install();
        Prompts::Get().Clear();
        GetGlobalRegisterCache().UnloadAll(false);
        // As the program does: the engine answers from the store.
        InstallStoreAsCoreFinders();
    }
    void TearDown() override {
        GetGlobalRegisterCache().UnloadAll(false);
        GetGlobalRegisterTestHooks().m_fnBeforeLoad = nullptr;
        ResetSettings();
        Prompts::Get().Clear();
        platform::SetStartupDirectory(m_previousStartup);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    static void ResetSettings() {
        TGlobalRegisterSettings& s = GetGlobalRegisterSettings();
        s.SetMaxMemRatioForPrecalculatedData(20);
        s.m_nGlobalRegisterForceDiskAccess = 1;
        s.m_nUseDataPackedForRandomAccess = 2;
        s.m_nAskIfSaveAfterDecompressAllToMem = 0;
        s.m_nAskForGlobalRegisterRecompression = 0;
        s.m_nLanguageId = 1;
        s.SetPrecalcPath("");
    }
    std::filesystem::path Precalc(const std::string& file) const { return m_dir / "Precalc" / file; }

    std::filesystem::path m_dir, m_previousStartup;
};

inline void WriteBytes(const std::filesystem::path& path, const void* data, size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}
inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    WriteBytes(path, bytes.data(), bytes.size());
}
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A board with its own search context from (piece code, square) pairs;
// half-moves left = total = `plies` (odd: White to move).
class Board {
public:
    Board(std::initializer_list<std::pair<uint8_t, uint8_t>> men, uint16_t plies = 21) : board(true) {
        Set(men, plies);
    }
    ~Board() { FreeSearchContext(board); }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    void Set(std::initializer_list<std::pair<uint8_t, uint8_t>> men, uint16_t plies = 21) {
        board.ClearSquares();
        for (uint8_t& c : board.m_aPieceCounts) c = 0;
        for (auto [piece, square] : men) board.m_aBoard[square] = piece;
        board.m_shPliesLeft = board.m_shPliesTotal = plies;
        board.m_nHeuristics = 0;
        board.m_pProblem = nullptr;
        if (!board.RebuildDerivedFields(true)) ADD_FAILURE() << "not a position";
    }
    TChessboard board;
};

inline uint8_t Sq(const char* name) { return SquareOf(unsigned(name[0] - 'a'), unsigned(name[1] - '1')); }

// The plain data file of a type: one value per index from `value`, the
// flags byte at index 0.
inline std::vector<uint8_t> PlainData(const TGlobalRegister& reg, uint8_t flags,
                                      const std::function<uint8_t(uint64_t index)>& value) {
    const uint64_t n = reg.GetIndexCount();
    std::vector<uint8_t> data(n);
    data[0] = flags;
    for (uint64_t i = 1; i < n; ++i) data[i] = value(i);
    return data;
}

}  // namespace register_test
