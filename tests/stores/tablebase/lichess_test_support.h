#pragma once
// Shared pieces of the tablebase tests: positions, answers, a message log,
// and a fixture that gives each test a fresh start-up folder and map.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/temp_folder.h"
#include "problems/chess_problem.h"
#include "problems/position_text.h"
#include "stores/tablebase/lichess_cache.h"
#include "stores/tablebase/lichess_settings.h"

namespace tablebase_test {

// Positions of the recorded answers (the board part of the FEN).
inline constexpr const char* kWinFen = "4k3/8/4K3/8/8/8/8/7Q w - - 0 1";
inline constexpr const char* kDrawFen = "8/8/8/4k3/8/8/8/4K2B w - - 0 1";
inline constexpr const char* kLossFen = "4k3/8/4K3/8/8/8/8/7Q b - - 0 1";
inline constexpr const char* kCursedFen = "8/1P6/8/8/8/8/6k1/K6n w - - 0 1";

inline TChessboard BoardOf(const char* fen) {
    TChessboard board(false);
    TFenRecord record;
    ReadFENOrThrow(&board, fen, record);
    return board;
}

// The map key the client uses for a board: FEN with move number 64.
inline std::string KeyOf(const TChessboard& board) {
    std::string fen;
    GetFEN(&board, fen, false, 64);
    for (char& c : fen)
        if (c == ' ') c = '_';
    return fen;
}

inline TLichessAnswer AnswerWithMoves(int8_t result, int16_t dtm, uint8_t dtz, size_t moves) {
    TLichessAnswer a;
    a.m_chResult = result;
    a.m_shDtm = dtm;
    a.m_byDtz = dtz;
    a.m_shMoveCount = int16_t(moves);
    for (size_t i = 0; i < moves; ++i) {
        const uint8_t from = uint8_t(i % 63);
        a.m_vMoves.push_back({from, uint8_t(from + 1), uint8_t((i % 5) * 4 % 20), 0, int8_t(int(i % 4) - 2),
                              int16_t(int(i) - 100), uint8_t(i)});
    }
    return a;
}

class MessageLog {
public:
    void Install() {
        SetLichessMessageSink([this](const TLichessMessage& m) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(m);
        });
    }
    std::vector<TLichessMessage> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_messages, {});
    }

private:
    std::mutex m_mutex;
    std::vector<TLichessMessage> m_messages;
};

// A fresh start-up folder, an empty map, default settings, messages logged.
// A problem record is made once so that the client has its FEN services.
class LichessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static const TChessProblem servicesInstalled;
        (void)servicesInstalled;
        m_folder = std::make_unique<platform_test::TempFolder>();
        platform::SetStartupDirectory(m_folder->path());
        ClearLichessCache();
        ResetLichessWriteErrorPath();
        TLichessSettings& s = GetLichessSettings();
        s.m_shLichessLevels = 1;
        s.m_bWarningOnLichessDataRepetition = false;
        s.m_bSecondInstance = false;
        m_messages.Install();
    }
    void TearDown() override {
        SetLichessMessageSink(nullptr);
        ClearLichessCache();
    }

    std::unique_ptr<platform_test::TempFolder> m_folder;
    MessageLog m_messages;
};

}  // namespace tablebase_test
