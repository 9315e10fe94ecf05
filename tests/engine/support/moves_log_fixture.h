#pragma once
// A start-up directory of its own for the tests that write moves logs; the
// tests' problems take the id kMovesLogProblemId.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/run/search_context.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "engine/mate/node_services.h"

inline constexpr uint32_t kMovesLogProblemId = 7;

class MovesLogDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        m_Dir = std::filesystem::temp_directory_path() /
                ("quorvel-moves-log-" + std::to_string(platform::GetCurrentProcessId()) + "-" +
                 std::to_string(serial.fetch_add(1)));
        std::filesystem::create_directories(m_Dir);
        m_Saved = platform::GetStartupDirectory();
        platform::SetStartupDirectory(m_Dir);
    }
    void TearDown() override {
        platform::SetStartupDirectory(m_Saved);
        std::filesystem::remove_all(m_Dir);
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The log of worker `worker` (the context's own handle flushed): of
    // problem 7, or of problem 0 for positions of no problem.
    std::string Log(TSearchContext& ctx, int worker, int problem = int(kMovesLogProblemId)) {
        if (ctx.m_pMovesLog) std::fflush(ctx.m_pMovesLog);
        return ReadFile(m_Dir / ("MovesLogger_problem" + std::to_string(problem) + "_thread" + std::to_string(worker) +
                                 ".log"));
    }

    std::filesystem::path m_Dir, m_Saved;
};
