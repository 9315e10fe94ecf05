// Mutations of good .cp texts and FENs: the readers must answer every one
// with problems or clear errors, never crash or hang. Runs about two
// seconds; QUORVEL_FUZZ_SECONDS=N runs longer by hand, QUORVEL_FUZZ_SEED=N
// varies the mutations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/chess_exception.h"
#include "problems/position_text.h"
#include "problems/problem_file.h"

namespace {

double FuzzSeconds() {
    const char* s = std::getenv("QUORVEL_FUZZ_SECONDS");
    return s ? std::atof(s) : 1.0;
}

// Fixed by default so that a failure repeats; QUORVEL_FUZZ_SEED=N explores.
unsigned FuzzSeed(unsigned fallback) {
    const char* s = std::getenv("QUORVEL_FUZZ_SEED");
    return s ? unsigned(std::strtoul(s, nullptr, 10)) : fallback;
}

const char* const Tokens[] = {"\n", "\r\n", "{", "}", "//#TAGS\n", "//!VARIANTS\n", "//!ENDVARIANTS\n", "//!{x}",
                              "//@Answers:", "White:", "Black:", " #", "s#", "99999999999 ", "THREADS ", "^",
                              "LFQMDepth(#", ")", "/", "8", "K", "k", "P", " w ", " b ", "KQkq", "e3", "\xC5",
                              "\xFF", "UTF-8\n", "0-0-0", "e7-e8Q", "REQUIRES ", "\t", "-"};

std::string Mutate(std::string text, std::mt19937& rng) {
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps && !text.empty(); ++s) {
        const size_t at = rng() % (text.size() + 1);
        switch (rng() % 6) {
        case 0: if (at < text.size()) text[at] = char(rng()); break;
        case 1: text.erase(at, 1 + rng() % 8); break;
        case 2: text.insert(at, Tokens[rng() % std::size(Tokens)]); break;
        case 3: text.resize(at); break;  // truncation
        case 4: {  // a line repeated elsewhere
            const size_t from = rng() % text.size();
            const size_t end = text.find('\n', from);
            text.insert(at, text.substr(from, end == std::string::npos ? std::string::npos : end - from + 1));
            break;
        }
        default: if (at < text.size()) text[at] = "0123456789#/{} \nKQRBNPkqrbnp"[rng() % 28]; break;
        }
    }
    return text;
}

std::string SampleText() {
    std::ifstream in(std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ProblemFuzz, ProblemFileReaderAnswersEveryMutation) {
    const std::string sample = SampleText();
    ASSERT_FALSE(sample.empty());
    // Records one by one keep each try small and quick.
    std::vector<std::string> records;
    size_t start = sample.find('\n') + 1;
    while (start < sample.size()) {
        size_t end = sample.find("\n\n", start);
        end = end == std::string::npos ? sample.size() : end + 2;
        records.push_back(sample.substr(start, end - start));
        start = end;
    }
    std::mt19937 rng(FuzzSeed(12345));
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(FuzzSeconds());
    long tries = 0, failures = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::string text = (rng() % 2 ? "UTF-8\n" : "") + records[rng() % records.size()] +
                           records[rng() % records.size()];
        text = Mutate(text, rng);
        TProblemCollection collection;
        const auto errors = ReadProblemFileText(text, collection);
        for (const auto& e : errors) {
            EXPECT_FALSE(e.m_sMessage.empty());
            EXPECT_GE(e.m_nLine, 1u);
        }
        failures += errors.empty() ? 0 : 1;
        // What was read is written and read again without new errors.
        TProblemCollection again;
        const auto errorsAgain = ReadProblemFileText(ProblemFileText(collection), again);
        EXPECT_TRUE(errorsAgain.empty()) << text << "\n--\n" << errorsAgain[0].Text();
        EXPECT_EQ(again.m_mapProblems.size(), collection.m_mapProblems.size());
        ++tries;
    }
    EXPECT_GT(tries, 100);
    EXPECT_GT(failures, 0);
}

TEST(ProblemFuzz, FenReaderAnswersEveryMutation) {
    const char* const good[] = {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq D6 0 12",
                                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                "4k3/8/8/8/4Pp2/8/8/4K3 b - E3 0 40"};
    std::mt19937 rng(FuzzSeed(777));
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(FuzzSeconds());
    long tries = 0;
    while (std::chrono::steady_clock::now() < until) {
        const std::string fen = Mutate(good[rng() % std::size(good)], rng);
        TChessboard board(false);
        bool c = false, e = false;
        ASSERT_TRUE(ReadFEN(&board, "k7/8/8/8/8/8/8/7K w - - 0 1", c, e));
        const TChessboard before = board;
        bool ok = false;
        try {
            ok = ReadFEN(&board, fen, c, e);
        } catch (...) {
            ADD_FAILURE() << "ReadFEN threw for " << fen;
        }
        if (!ok) {
            EXPECT_EQ(std::memcmp(before.m_aBoard, board.m_aBoard, 64), 0) << fen;
            TFenRecord rec;
            try {
                ReadFENOrThrow(&board, fen, rec);
                ADD_FAILURE() << fen;
            } catch (const ChessException& ex) {
                EXPECT_FALSE(ex.m_sMessage.empty());
            }
        } else {
            // A FEN that reads gives a FEN that reads to the same squares.
            std::string out;
            GetFEN(&board, out, false);
            TChessboard other(false);
            EXPECT_TRUE(ReadFEN(&other, out, c, e)) << fen << " -> " << out;
            EXPECT_EQ(std::memcmp(other.m_aBoard, board.m_aBoard, 64), 0);
        }
        ++tries;
    }
    EXPECT_GT(tries, 100);
}

}  // namespace
