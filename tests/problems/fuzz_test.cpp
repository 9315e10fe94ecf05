// Mutations of good .cp texts and FENs: the readers must answer every one
// with problems or clear errors, never crash or hang. A fixed number of
// seeded cases, so that every machine runs the same ones;
// QUORVEL_FUZZ_CASES=N and QUORVEL_FUZZ_SEED=N explore further by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "board/chess_exception.h"
#include "problems/position_text.h"
#include "problems/problem_file.h"

namespace {

// Fixed by default so that a failure repeats.
unsigned long FromEnvironment(const char* name, unsigned long fallback) {
    const char* s = std::getenv(name);
    return s ? std::strtoul(s, nullptr, 10) : fallback;
}
unsigned FuzzSeed(unsigned fallback) { return unsigned(FromEnvironment("QUORVEL_FUZZ_SEED", fallback)); }
long FuzzCases(long fallback) { return long(FromEnvironment("QUORVEL_FUZZ_CASES", (unsigned long)fallback)); }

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

// Records whose descriptions run over several lines, one of them starting
// with a number as a header does.
const char* const MultiLineRecords[] = {
    "30 #2\n//@Answers: Ra1-a6\n{Paul Morphy\n1999 tourney}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n\n",
    "31 #3 NOMIRROR\n{Award:\n12 #3 in the second round\n// not a comment\n}\nWhite: Kc8 Ra1 b6\nBlack: Ka8 Bb8 a7 b7\n\n",
};

TEST(ProblemFuzz, ProblemFileReaderAnswersEveryMutation) {
    const std::string sample = SampleText();
    ASSERT_FALSE(sample.empty());
    // Records one by one keep each try small and quick.
    std::vector<std::string> records(std::begin(MultiLineRecords), std::end(MultiLineRecords));
    size_t start = sample.find('\n') + 1;
    while (start < sample.size()) {
        size_t end = sample.find("\n\n", start);
        end = end == std::string::npos ? sample.size() : end + 2;
        records.push_back(sample.substr(start, end - start));
        start = end;
    }
    std::mt19937 rng(FuzzSeed(12345));
    long failures = 0;
    for (long tries = FuzzCases(20000); tries > 0; --tries) {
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
        // A saved file reads back to the same problems, with errors only
        // where what could not be read was kept, and saves to the same
        // bytes: nothing is lost or changed by the next save.
        const std::string saved = ProblemFileText(collection);
        TProblemCollection again;
        const auto errorsAgain = ReadProblemFileText(saved, again);
        ASSERT_EQ(errorsAgain.empty(), errors.empty()) << text << "\n--\n" << saved;
        ASSERT_EQ(again.m_mapProblems.size(), collection.m_mapProblems.size()) << text;
        ASSERT_EQ(ProblemFileText(again), saved) << text;
    }
    EXPECT_GT(failures, 0);
}

TEST(ProblemFuzz, FenReaderAnswersEveryMutation) {
    const char* const good[] = {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq D6 0 12",
                                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                "4k3/8/8/8/4Pp2/8/8/4K3 b - E3 0 40"};
    std::mt19937 rng(FuzzSeed(777));
    for (long tries = FuzzCases(100000); tries > 0; --tries) {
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
    }
}

}  // namespace
