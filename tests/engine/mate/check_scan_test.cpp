// The checking-move scan's candidates, member by member, against plain walks
// over the board array: the scan may read masks and tables, but it must hand
// its tester the same moves in the same order (the first mate found is the
// one reported).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "board/geometry.h"
#include "engine/mate/detail/check_scan.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/plain_check_scan.h"
#include "engine/support/search_test_support.h"

namespace {

using Candidate = std::tuple<char, int, int, int>;  // member, from, to, kind
std::vector<Candidate> g_seen;

// Accepts nothing and writes down every candidate, so a scan runs through.
struct Recorder {
    static bool Copy(TChessboard&, uint8_t from, uint8_t to, uint8_t kind) {
        g_seen.emplace_back('c', from, to, kind);
        return false;
    }
    static bool Force(TChessboard&, uint8_t from, uint8_t to, uint8_t kind) {
        g_seen.emplace_back('f', from, to, kind);
        return false;
    }
    static bool Rook(TChessboard&, int ff, int fr, int tf, int tr) {
        g_seen.emplace_back('r', SquareOf(ff, fr), SquareOf(tf, tr), 0);
        return false;
    }
    static bool Bishop(TChessboard&, int ff, int fr, int tf, int tr) {
        g_seen.emplace_back('b', SquareOf(ff, fr), SquareOf(tf, tr), 0);
        return false;
    }
    static bool Knight(TChessboard&, int ff, int fr, int tf, int tr) {
        g_seen.emplace_back('n', SquareOf(ff, fr), SquareOf(tf, tr), 0);
        return false;
    }
    static bool Castle(TChessboard&, uint8_t target) {
        g_seen.emplace_back('k', SquareOf(4, 0), target, 0);
        return false;
    }
};

bool Empty(const TChessboard& b, int f, int r) { return b.m_aBoard[SquareOf(f, r)] == NO_PIECE; }

// Squares strictly between two aligned squares are empty, by walking them.
bool WalkEmptyBetween(const TChessboard& b, int a, int c) {
    const int df = SignOf((c & 7) - (a & 7)), dr = SignOf((c >> 3) - (a >> 3));
    for (int f = (a & 7) + df, r = (a >> 3) + dr; SquareOf(f, r) != c; f += df, r += dr)
        if (!Empty(b, f, r)) return false;
    return true;
}

// The queen's candidates by walking each ray square by square.
std::vector<Candidate> WalkQueen(const TChessboard& b, uint8_t sq) {
    std::vector<Candidate> out;
    const uint8_t K = b.BlackKingSquare();
    const int f = sq & 7, r = sq >> 3, Kf = K & 7, Kr = K >> 3;
    const bool aligned = AreSquaresAligned(sq, K);
    const int lineDf = aligned ? SignOf(Kf - f) : 0, lineDr = aligned ? SignOf(Kr - r) : 0;
    if (aligned) {
        int men = 0, only = -1;
        for (int x = f + lineDf, y = r + lineDr; SquareOf(x, y) != K; x += lineDf, y += lineDr)
            if (!Empty(b, x, y)) ++men, only = SquareOf(x, y);
        if (men == 1 && (b.m_aBoard[only] & COLOUR_BLACK)) out.emplace_back('c', sq, only, 0);
    }
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || (aligned && df == lineDf && dr == lineDr) ||
                (aligned && df == -lineDf && dr == -lineDr))
                continue;
            for (int x = f + df, y = r + dr; x >= 0 && x < 8 && y >= 0 && y < 8; x += df, y += dr) {
                const uint8_t s = SquareOf(x, y), code = b.m_aBoard[s];
                if (code & COLOUR_WHITE) break;
                if (AreSquaresAligned(s, K) && WalkEmptyBetween(b, s, K)) out.emplace_back('c', sq, s, 0);
                if (code != NO_PIECE) break;
            }
        }
    return out;
}

void ExpectQueenAgrees(TChessboard& b, const std::string& fen) {
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (b.m_aBoard[sq] != WHITE_QUEEN) continue;
        g_seen.clear();
        check_scan::MateInOneScan<Recorder>(b).Queen(sq);
        EXPECT_EQ(g_seen, WalkQueen(b, sq)) << fen << " queen on " << int(sq);
    }
}

}  // namespace

TEST(CheckScan, QueenCandidatesAgreeWithTheRayWalk) {
    const char* const kCases[] = {
        "7k/8/8/8/8/8/8/Q6K w",          // on the king's diagonal, nothing between
        "7k/8/8/8/3p4/8/8/Q6K w",        // one black man between: taken first
        "7k/6p1/8/8/3p4/8/8/Q6K w",      // two men between: no capture
        "7k/8/8/8/3P4/8/8/Q6K w",        // a white man between
        "6k1/8/8/3Q4/8/8/8/K7 w",        // off the king's lines, open board
        "6k1/5p2/2pP4/2rQn3/2P1b3/8/8/K7 w",  // rays stopped by men of both colours
        "k7/2Q5/8/8/8/8/8/7K w",         // a knight's jump from the king
        "kQ6/8/8/8/8/8/8/7K w",          // beside the king
        "Q6Q/8/8/3k4/8/8/8/Q5KQ w",      // four queens in the corners
        "8/8/8/8/8/8/8/Qk5K w",          // the king on the queen's rank, adjacent
        "r3k3/8/8/8/8/8/8/4Q1K1 w",      // the king on the queen's file, open between
    };
    for (const char* fen : kCases) {
        TestPosition pos(fen, 1);
        ExpectQueenAgrees(pos.Board(), fen);
    }
    std::mt19937 rng(20261220);
    TestPosition pos;
    for (int tested = 0; tested < 3000;) {
        const int men = tested % 2 == 0 ? 6 : 12;
        if (!pos.Randomize(rng, men, 1)) continue;
        ++tested;
        ExpectQueenAgrees(pos.Board(), pos.Fen());
    }
}

namespace {

// Every quiet checking move of every white queen: the in-place test must
// answer as the test on the next ply's copy and leave the record as it was.
// (The scan hands out such moves only while White is not in check.)
void ExpectQuietQueenChecksAgree(TChessboard& b, const std::string& fen, int& tested, int& mates) {
    if (b.m_chWhiteChecker >= 0) return;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (b.m_aBoard[sq] != WHITE_QUEEN) continue;
        for (const Candidate& c : WalkQueen(b, sq)) {
            const uint8_t to = uint8_t(std::get<2>(c));
            if (b.m_aBoard[to] != NO_PIECE) continue;
            const bool onCopy = TestMoveOnCopy(b, sq, to);
            TChessboard before = b;
            EXPECT_EQ(TestQueenMoveMate(b, sq, to), onCopy) << fen << " " << int(sq) << "-" << int(to);
            EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&b), sizeof b), 0)
                << fen << " " << int(sq) << "-" << int(to) << ": the record must be put back";
            ++tested;
            mates += onCopy ? 1 : 0;
        }
    }
}

}  // namespace

TEST(QueenMoveMate, InPlaceAgreesWithTheCopy) {
    const char* const kCases[] = {
        "7k/8/6K1/8/8/8/8/5Q2 w",        // Qf8 mates
        "6k1/5ppp/8/8/8/8/8/3Q2K1 w",    // Qd8 mates on the back rank
        "7k/6pp/8/8/8/8/8/r2QK3 w",      // Qd8 would mate, but the queen is pinned on the rank
        "7k/6pp/8/8/1b6/8/3Q4/4K3 w",    // ... pinned on a diagonal
        "7k/8/8/4r3/8/8/4Q3/4K3 w",      // pinned on the file: moves along it only
        "6k1/8/5K2/8/8/8/8/Q6Q w",       // two queens: tracking off
        "k7/8/1K6/8/8/8/8/3Q4 w",        // Qd8 mates beside the kings
        "5rk1/5p1p/8/8/8/8/8/3Q2K1 w",   // a guarded checking square
    };
    int tested = 0, mates = 0;
    for (const char* fen : kCases) {
        TestPosition pos(fen, 1);
        ExpectQuietQueenChecksAgree(pos.Board(), fen, tested, mates);
    }
    EXPECT_GT(mates, 2) << "the table must hold mates";
    // A check field left over from an earlier use of the record: the test on
    // the copy never writes it, so the in-place test must put it back.
    for (const char* fen : kCases) {
        TestPosition pos(fen, 1);
        pos.Board().m_chBlackChecker = 0;
        ExpectQuietQueenChecksAgree(pos.Board(), fen, tested, mates);
    }
    std::mt19937 rng(20261221);
    TestPosition pos;
    for (int drawn = 0; drawn < 3000;) {
        if (!pos.Randomize(rng, drawn % 2 == 0 ? 5 : 10, 1)) continue;
        ++drawn;
        ExpectQuietQueenChecksAgree(pos.Board(), pos.Fen(), tested, mates);
    }
    EXPECT_GT(tested, 1000);
}

namespace {

void ExpectScanAgrees(TChessboard& b, const std::string& fen, int& candidates) {
    if (b.m_chWhiteChecker >= 0) return;  // the scan runs with White not in check
    for (const check_scan::ScanScope scope : {check_scan::ScanScope::AllPieces, check_scan::ScanScope::PawnsOnly}) {
        g_seen.clear();
        plain_scan::PlainScanWhiteChecks<Recorder>(b, scope == check_scan::ScanScope::AllPieces);
        const std::vector<Candidate> walked = g_seen;
        g_seen.clear();
        check_scan::ScanWhiteChecks<Recorder>(b, scope);
        EXPECT_EQ(g_seen, walked) << fen << (scope == check_scan::ScanScope::AllPieces ? " all pieces" : " pawns");
        candidates += int(walked.size());
    }
}

}  // namespace

// The whole scan (direct checks of every kind, discovered checks, castling,
// en passant, promotions) against the scan that walks the board.
TEST(CheckScan, CandidatesAgreeWithTheBoardWalk) {
    const char* const kCases[] = {
        "6k1/5ppp/8/8/8/8/8/R3K2R w",            // castling rooks, a rook check on the back rank
        "3k4/8/8/8/8/8/8/R3K3 w",                // 0-0-0 with the rook checking on the d-file
        "8/2P1k3/8/8/8/8/8/4K3 w",               // promotions beside the king
        "1r1k4/2P5/8/8/8/8/8/4K3 w",             // promotion by capture
        "8/8/8/2k5/3pP3/8/8/4K3 w - d3",         // not White's e.p.: Black just moved
        "8/8/3k4/3pP3/8/8/8/4K3 w - d6",         // e.p. beside the king's file
        "7k/8/8/8/8/8/1B6/B3K3 w",               // bishops behind each other on the long diagonal
        "7k/8/5N2/8/3B4/8/8/4K3 w",              // a knight masking the bishop's line
        "k7/8/8/8/R2N3K/8/8/8 w",                // a knight masking the rook's rank... off the king
        "k7/8/8/8/8/8/8/QN2K3 w",                // ... and on its file
        "4k3/8/8/4P3/8/8/8/4RK2 w",              // a pawn masking the rook's file
        "4k3/2n1p3/8/1B6/8/8/8/4RK2 w",          // black men on the lines
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w",
    };
    int candidates = 0;
    for (const char* fen : kCases) {
        TestPosition pos(fen, 1);
        ExpectScanAgrees(pos.Board(), fen, candidates);
    }
    std::mt19937 rng(20261222);
    TestPosition pos;
    for (int drawn = 0; drawn < 6000;) {
        if (!pos.Randomize(rng, drawn % 3 == 0 ? 4 : (drawn % 3 == 1 ? 8 : 14), 1)) continue;
        ++drawn;
        ExpectScanAgrees(pos.Board(), pos.Fen(), candidates);
    }
    EXPECT_GT(candidates, 10000);
}
