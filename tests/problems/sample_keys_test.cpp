// The stored answers of sample_problems.cp against the brute-force oracle:
// each problem's answers are all its keys (a key that mates sooner counts),
// and a problem with several keys asks for all solutions so that all are
// shown. The fast test takes #2 and #3, the slow one #4; the published #5
// and #6 key sets were verified when they were published, and the queen
// endings (#8, #9) take minutes by brute force: run them by hand with
// QUORVEL_SAMPLE_MIN_MOVES=8 QUORVEL_SAMPLE_MAX_MOVES=9.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/run/search_context.h"
#include "mate_oracle.h"
#include "problems/problem_file.h"
#include "engine/bookkeeping/make_move.h"

#ifndef QUORVEL_SAMPLE_MIN_MOVES
#define QUORVEL_SAMPLE_MIN_MOVES 2
#endif
#ifndef QUORVEL_SAMPLE_MAX_MOVES
#define QUORVEL_SAMPLE_MAX_MOVES 3
#endif
// The two executables need test names of their own.
#ifndef QUORVEL_SAMPLE_SUITE
#define QUORVEL_SAMPLE_SUITE SampleProblems
#endif

namespace {

std::string MoveSetText(const TChessboard& board, const std::vector<TMove>& moves) {
    std::set<std::string> texts;
    for (const TMove& m : moves) {
        const uint8_t piece = board.m_aBoard[m.m_byFrom];
        const bool capture = board.m_aBoard[m.m_byTo] != 0 ||
                             ((piece & KIND_MASK) == KIND_PAWN && (m.m_byFrom & 7) != (m.m_byTo & 7));
        texts.insert(m.ToText(piece, capture));
    }
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
    return out;
}

// A board of our own with a search context, on the problem's line (the
// parent records carry castling and en-passant history). It stays in place:
// its context points back at it.
struct TSearchableRoot {
    explicit TSearchableRoot(const TChessProblem& problem) {
        TSearchContext* context = board.m_pSearchContext;
        board = *problem.GetRootBoard();
        board.m_pSearchContext = context;
        board.m_pProblem = nullptr;
        AttachSolveRun(board);
    }
    ~TSearchableRoot() { FreeSearchContext(board); }
    TSearchableRoot(const TSearchableRoot&) = delete;
    TSearchableRoot& operator=(const TSearchableRoot&) = delete;
    TChessboard board{true};
};

int EnvOr(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

TEST(QUORVEL_SAMPLE_SUITE, StoredAnswersAreExactlyTheKeys) {
    // QUORVEL_SAMPLE_FILE checks another file (used when choosing problems).
    const char* other = std::getenv("QUORVEL_SAMPLE_FILE");
    TProblemCollection collection;
    const auto errors = LoadProblemFile(
        other ? std::filesystem::path(other) : std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp",
        collection);
    ASSERT_TRUE(errors.empty()) << errors[0].Text();
    const int minMoves = EnvOr("QUORVEL_SAMPLE_MIN_MOVES", QUORVEL_SAMPLE_MIN_MOVES);
    const int maxMoves = EnvOr("QUORVEL_SAMPLE_MAX_MOVES", QUORVEL_SAMPLE_MAX_MOVES);
    int checked = 0;
    for (auto& [id, problem] : collection.m_mapProblems) {
        SCOPED_TRACE("problem " + std::to_string(id));
        const TChessboard& start = *problem.GetRootBoard();
        ASSERT_FALSE(problem.m_vAnswers.empty()) << "every problem of the sample has its keys stored";
        if (problem.m_vAnswers.size() > 1) {
            EXPECT_TRUE(problem.m_nOptions & OPT_ALLSOLUTIONS) << "several keys, not all shown";
        }
        const int n = (problem.m_shPlies + 1) / 2;
        if (problem.m_byType != PROBLEM_DIRECT_MATE || n < minMoves || n > maxMoves)
            continue;
        TSearchableRoot root(problem);
        TMateOracle oracle;
        const auto keys = oracle.KeyMoves(root.board, n);
        EXPECT_EQ(MoveSetText(start, keys), MoveSetText(start, problem.m_vAnswers));
        if (std::getenv("QUORVEL_PRINT_KEYS"))
            std::printf("%u #%d: %s (%llu nodes)\n", id, n, MoveSetText(start, keys).c_str(),
                        static_cast<unsigned long long>(oracle.Nodes()));
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The castling and en-passant fields of a record's FEN reach the moves of
// the loaded start position, for White at once and for Black after a White
// move that keeps every right.
TEST(QUORVEL_SAMPLE_SUITE, CastlingAndEnPassantOfTheFenReachTheMoves) {
    struct Case {
        const char* fields;
        const char* white;  // White's castlings and en-passant capture found
        const char* black;  // Black's castlings after 1.Ra1-b1
    };
    const Case cases[] = {
        {"KQkq d6", "0-0, 0-0-0, e5:d6", "0-0, 0-0-0"},
        {"KQkq -", "0-0, 0-0-0", "0-0, 0-0-0"},
        {"Kq d6", "0-0, e5:d6", "0-0-0"},
        {"Qk -", "0-0-0", "0-0"},
        {"- d6", "e5:d6", ""},
        {"- -", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        TProblemCollection collection;
        const std::string file =
            std::string("UTF-8\n1 #2\n{x}\nr3k2r/8/8/3pP3/8/8/8/R3K2R w ") + c.fields + " 0 1\n";
        const auto errors = ReadProblemFileText(file, collection);
        ASSERT_TRUE(errors.empty()) << errors[0].Text();
        TSearchableRoot searchable(collection.m_mapProblems.at(1));
        TChessboard& root = searchable.board;
        // Castlings and the capture are the moves two files wide or diagonal.
        auto special = [](TChessboard& board) {
            TMove moves[MAX_MOVES];
            const uint8_t count = CollectLegalMoves(board, moves);
            std::vector<TMove> out;
            for (uint8_t i = 0; i < count; ++i) {
                const TMove& m = moves[i];
                const uint8_t piece = board.m_aBoard[m.m_byFrom] & KIND_MASK;
                const int files = std::abs(int(m.m_byFrom & 7) - int(m.m_byTo & 7));
                if ((piece == KIND_KING && files == 2) || (piece == KIND_PAWN && files == 1)) out.push_back(m);
            }
            return out;
        };
        EXPECT_EQ(MoveSetText(root, special(root)), c.white);
        TChessboard* child = PrepareChild(root);
        ASSERT_NE(child, nullptr);
        TMove rook{0, 1, 0, 0};
        ASSERT_NE(MakeWhiteMove(*child, rook), MOVE_REFUSED);
        EXPECT_EQ(MoveSetText(*child, special(*child)), c.black);
    }
}

}  // namespace
