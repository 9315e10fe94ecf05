// The move record: text form and parser, equality, comparators, letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/chess_exception.h"
#include "board/position.h"

namespace {
// Parses move text into a TMove and formats it back, then compares, packs and sorts move records,
// and ends with the letter tables and TrimString. Expected squares come from Sq, which turns a
// name into rank * 8 + file, so "e4" is 28; it checks nothing and needs two valid characters. A
// move record holds neither the moving piece nor the capture, so ToText is given both by the
// caller. The tests share no state.
uint8_t Sq(const char* n) { return SquareOf(unsigned(n[0] - 'a'), unsigned(n[1] - '1')); }
}  // namespace

TEST(MoveText, RoundTrips) {
    const struct {
        const char* text;
        uint8_t piece;
        bool capture;
        bool white;
        uint8_t from, to, promotion;
    } cases[] = {
        {"e2-e4", WHITE_PAWN, false, true, Sq("e2"), Sq("e4"), 0},
        {"e4:d5", WHITE_PAWN, true, true, Sq("e4"), Sq("d5"), 0},
        {"Ng1-f3", WHITE_KNIGHT, false, true, Sq("g1"), Sq("f3"), 0},
        {"e7:d8N", WHITE_PAWN, true, true, Sq("e7"), Sq("d8"), KIND_KNIGHT},
        {"d2-d1Q", BLACK_PAWN, false, false, Sq("d2"), Sq("d1"), KIND_QUEEN},
        {"Qd1:d7", WHITE_QUEEN, true, true, Sq("d1"), Sq("d7"), 0},
        {"Ke1-f1", WHITE_KING, false, true, Sq("e1"), Sq("f1"), 0},
        {"0-0", WHITE_KING, false, true, Sq("e1"), Sq("g1"), 0},
        {"0-0-0", WHITE_KING, false, true, Sq("e1"), Sq("c1"), 0},
        {"0-0", BLACK_KING, false, false, Sq("e8"), Sq("g8"), 0},
        {"0-0-0", BLACK_KING, false, false, Sq("e8"), Sq("c8"), 0},
    };
    for (const auto& c : cases) {
        // The score starts at 42 so that the check for 0 below proves the parser resets it.
        TMove m{0, 0, 0, 42};
        // The side matters for castling, whose text names no squares: "0-0" is e1 to g1 for White
        // and e8 to g8 for Black.
        m.ParseFullDescription(c.text, c.white);
        EXPECT_EQ(m.m_byFrom, c.from) << c.text;
        EXPECT_EQ(m.m_byTo, c.to) << c.text;
        EXPECT_EQ(m.m_byPromotion, c.promotion) << c.text;
        EXPECT_EQ(m.m_chScore, 0) << c.text;
        EXPECT_EQ(m.ToText(c.piece, c.capture), c.text);
    }
    // The pass is written "-"; the parser, which reads squares, refuses it.
    const TMove pass{Sq("e1"), Sq("e1"), 0, 0};
    // Equal from and to squares make the pass, and "-" then replaces the king letter and both
    // squares.
    EXPECT_EQ(pass.ToText(WHITE_KING, false), "-");
}

// Looser spellings than ToText writes, so only the parsed fields are compared: outer blanks, "x"
// for a capture, capital files, a leading P, and S or W as promotion letters.
TEST(MoveText, ParserVariants) {
    const struct {
        const char* text;
        bool white;
        uint8_t from, to, promotion;
    } cases[] = {
        {" e2-e4 ", true, Sq("e2"), Sq("e4"), 0},
        {"e2-e4", false, Sq("e2"), Sq("e4"), 0},
        {"e7xd8n", true, Sq("e7"), Sq("d8"), KIND_KNIGHT},
        {"Pe7-e8Q", true, Sq("e7"), Sq("e8"), KIND_QUEEN},
        {"E2-E4", true, Sq("e2"), Sq("e4"), 0},
        {"e7-e8S", true, Sq("e7"), Sq("e8"), KIND_KNIGHT},
        {"h2-h1W", false, Sq("h2"), Sq("h1"), KIND_ROOK},
    };
    for (const auto& c : cases) {
        TMove m{};
        m.ParseFullDescription(c.text, c.white);
        EXPECT_EQ(m.m_byFrom, c.from) << c.text;
        EXPECT_EQ(m.m_byTo, c.to) << c.text;
        EXPECT_EQ(m.m_byPromotion, c.promotion) << c.text;
    }
}

// Text naming a square off the board is refused, so no caller indexes the
// board with a value above 63.
TEST(MoveText, SquaresOffTheBoardAreRefused) {
    // A bad file or rank is tried on either square, also with a piece letter or promotion. Taken
    // as an index, a9 would be 8 * 8 + 0 = 64, one past h8.
    for (const char* text : {"i1-a1", "a1-z8", "a9-a1", "h8-h9", "Nk1-f3", "e7-e9Q"}) {
        TMove m{};
        try {
            m.ParseFullDescription(text, true);
            // Reached only when the parser returns normally; the failure is recorded and the
            // remaining texts still run.
            ADD_FAILURE() << text << " was accepted";
        } catch (const ChessException& e) {
            EXPECT_EQ(e.m_sMessage, "Improper full description of move") << text;
        }
    }
}

TEST(MoveText, FormatEdgeCases) {
    EXPECT_EQ((TMove{Sq("e2"), Sq("e4"), 0, 0}).ToText(0, false), "Ee2-e4");  // no piece
    EXPECT_EQ((TMove{Sq("e7"), Sq("e8"), KIND_PAWN, 0}).ToText(WHITE_PAWN, false), "e7-e8 ");
    // 64 is the first value past h8, and such a target gives an empty text.
    EXPECT_EQ((TMove{Sq("e7"), 64, 0, 0}).ToText(WHITE_PAWN, false), "");
    // The capture sign follows the caller's flag alone; no board is consulted.
    EXPECT_EQ((TMove{Sq("e1"), Sq("e2"), 0, 0}).ToText(WHITE_KING, true), "Ke1:e2");
}

TEST(MoveRecord, EqualityAndComparators) {
    const TMove a{Sq("e7"), Sq("e8"), KIND_QUEEN, 3};
    // The bits 0x40 and 0x80 of the promotion byte and the score take no part in the comparison.
    EXPECT_TRUE(TMove::IsSameMove(a, TMove{Sq("e7"), Sq("e8"), KIND_QUEEN | 0x40 | 0x80, -5}));
    EXPECT_FALSE(TMove::IsSameMove(a, TMove{Sq("e7"), Sq("e8"), KIND_ROOK, 3}));
    EXPECT_EQ(TMove::FromUInt32(a.AsUInt32()).AsUInt32(), a.AsUInt32());
    // The from square is the lowest byte of the packed value, here 6 * 8 + 4 = 52.
    EXPECT_EQ(a.AsUInt32() & 0xFF, Sq("e7"));

    TMove list[3] = {{0, 1, 0, 5}, {0, 2, 0, -1}, {0, 3, 0, 127}};
    std::qsort(list, 3, sizeof(TMove), CompareMoveScoresSigned);
    EXPECT_EQ(list[0].m_chScore, -1);
    EXPECT_EQ(list[1].m_chScore, 5);
    EXPECT_EQ(list[2].m_chScore, 127);
    // Read as unsigned, -1 becomes 255 and so moves from first place to last.
    std::qsort(list, 3, sizeof(TMove), CompareMoveScoresUnsigned);
    EXPECT_EQ(list[0].m_chScore, 5);
    EXPECT_EQ(list[1].m_chScore, 127);
    EXPECT_EQ(list[2].m_chScore, -1);
}

// The reply orderings rely on a stable sort: equal keys keep list order.
TEST(MoveRecord, SignedSortIsStable) {
    // A fixed seed gives the same lists on every run, so a failing round can be repeated.
    std::mt19937 random(29);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 59, so an empty list can occur.
        const unsigned n = random() % 60;
        std::vector<TMove> moves(n);
        for (unsigned i = 0; i < n; ++i) {
            // Few distinct keys, the extremes among them, so ties are common.
            static constexpr int8_t kKeys[] = {-128, -3, 0, 0, 2, 5, 126, 127};
            // The list index is stored as the from square, which tells moves with equal scores
            // apart.
            moves[i] = TMove{uint8_t(i), uint8_t(i), 0, kKeys[random() % 8]};
        }
        std::vector<TMove> expected = moves;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const TMove& a, const TMove& b) { return a.m_chScore < b.m_chScore; });
        SortMovesBySignedScore(moves.data(), n);
        for (unsigned i = 0; i < n; ++i) {
            // Scores alone would still match if two tied moves changed places; the stored index
            // reveals it.
            ASSERT_EQ(moves[i].m_byFrom, expected[i].m_byFrom) << "round " << round << " at " << i;
            ASSERT_EQ(moves[i].m_chScore, expected[i].m_chScore);
        }
    }
}

TEST(Letters, TablesAndFigureLetters) {
    EXPECT_EQ(LetterByPieceCode[0], 'E');
    EXPECT_EQ(LetterByPieceCode[0x80], 'e');
    EXPECT_EQ(LetterByPieceCode[0xC1], 'k');
    EXPECT_EQ(LetterByPieceCode[WHITE_QUEEN], 'Q');
    // The cast keeps the index from going negative where char is signed. A letter without a piece
    // gives 0.
    EXPECT_EQ(PieceCodeByLetter[static_cast<unsigned char>('x')], 0);
    EXPECT_EQ(PieceCodeByLetter[static_cast<unsigned char>('n')], BLACK_KNIGHT);
    // This reader takes other letters than the table, in either case, and returns a kind without
    // colour.
    EXPECT_EQ(FigureLetterToCode('G'), KIND_BISHOP);
    EXPECT_EQ(FigureLetterToCode('h'), KIND_QUEEN);
    EXPECT_EQ(TrimString("  e2 e4 "), "e2 e4");
    EXPECT_EQ(TrimString("   "), "");
    EXPECT_EQ(TrimString(""), "");
    EXPECT_EQ(TrimString("  a b  "), "a b");
    EXPECT_EQ(TrimString("\ta b\t"), "\ta b\t");  // blanks only, not tabs
    // The mask strips the colour, since the value table is indexed by kind.
    EXPECT_EQ(PieceValueByKind[WHITE_QUEEN & KIND_MASK], 9);
    EXPECT_EQ(PieceValueByKind[KIND_KING], 10);
}
