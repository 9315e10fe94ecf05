// The horizontal mirror of the position: whether castling may be lost, and
// where the king lands. It tells the problem record too, so it is the
// engine's, not the board's.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/mirror_horizontal.h"
#include "engine/support/test_boards.h"

namespace {

// Places pieces given as "Ke1 Rh1 ke8 pd7" (upper case White).
void Place(TChessboard& b, const char* pieces) {
    const std::string s(pieces);
    for (size_t i = 0; i + 2 < s.size() + 1; i += 4)
        b.SetPiece(Sq(s.c_str() + i + 1), PieceCodeByLetter[static_cast<unsigned char>(s[i])]);
}

}  // namespace

TEST(Mirrors, HorizontalMirrorReportsCastlingRisk) {
    const struct {
        const char* pieces;
        bool result;
        const char* kingTo;
    } cases[] = {{"Ke1 Rh1 kb8", false, "d1"}, {"Kf1 Rh1 kb8", true, "c1"}, {"Ke2 kd8 ra8", false, "d2"},
                 {"Kd1 Ra1 kb8", false, "e1"}, {"Ke1 Ra1 kh8", false, "d1"}, {"Ke1 Rb1 kh8", true, "d1"},
                 {"Ke2 ke8 rh8", false, "d2"}, {"Kd2 kd7 rh8", true, "e2"}, {"Kd2 ke8 rb8", true, "e2"}};
    for (const auto& c : cases) {
        TChessboard b;
        Place(b, c.pieces);
        EXPECT_EQ(MirrorHorizontally(b), c.result) << c.pieces;
        EXPECT_EQ(b.m_aBoard[Sq(c.kingTo)], WHITE_KING) << c.pieces;
    }
}
