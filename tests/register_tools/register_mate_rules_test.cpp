// The generator's mate test on small fixtures: the Black question by the
// marks of a register in the making (mated, stalemated, a reply that
// escapes, a reply lost in time or too late), and White's pawn double step
// beside a black pawn, which the register cannot hold as en passant, and
// Black's double step beside a white pawn, refuted through White's
// en-passant capture; a minor promotion against one black man.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "register_tools/generation_marks.h"
#include "register_tools/register_mate_test.h"
#include "stores/global_register/register_test_support.h"

using namespace register_test;

namespace {

// A register of a type in the making: one undecided byte per index.
class MarksRegister {
public:
    explicit MarksRegister(const char* type) : reg(PositionTypeCodeOfName(type)) {
        const uint64_t n = reg.GetIndexCount();
        reg.m_pData = static_cast<uint8_t*>(std::malloc(n));
        std::memset(reg.m_pData, kUndecidedLength, n);
        reg.m_nDataBytes = n;
        reg.m_bGenerating = true;
    }
    uint64_t IndexOf(const TChessboard& b) const {
        return reg.m_bHasPawns ? reg.GetIndexWithPawns(b) : reg.GetIndexWithoutPawns(b);
    }
    void Set(const TChessboard& b, uint8_t value) { reg.m_pData[IndexOf(b)] = value; }
    TGlobalRegister reg;
};

using Men = std::initializer_list<std::pair<uint8_t, uint8_t>>;

TEST(RegisterMateTest, BlackToMoveByTheMarks) {
    struct Case {
        const char* name;
        Men position;       // Black to move
        Men reply;          // a White-to-move successor to mark, or empty
        uint8_t mark;       // its White length (0x7F undecided)
        int16_t level;
        bool lost;
    };
    const Case cases[] = {
        {"checkmated", {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g7")}, {BLACK_KING, Sq("h8")}}, {}, 0, 2, true},
        {"stalemated", {{WHITE_KING, Sq("g6")}, {WHITE_QUEEN, Sq("f7")}, {BLACK_KING, Sq("h8")}}, {}, 0, 2, false},
        {"takes the queen", {{WHITE_KING, Sq("a1")}, {WHITE_QUEEN, Sq("g7")}, {BLACK_KING, Sq("h8")}}, {}, 0, 2, false},
        {"only reply mated in one",
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h8")}},
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h7")}}, 1, 2, true},
        {"only reply not decided yet",
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h8")}}, {}, 0, 2, false},
        {"reply mated in two: too late at level 2",
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h8")}},
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h7")}}, 2, 2, false},
        {"reply mated in two: in time at level 4",
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h8")}},
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h7")}}, 2, 4, true},
        {"a Black mark on the reply is no White length",
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h8")}},
         {{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h7")}}, kBlackLostMark | kUndecidedLength, 4,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarksRegister marks("Q");
        if (c.reply.size()) {
            Board reply(c.reply, 21);
            marks.Set(reply.board, c.mark);
        }
        Board b(c.position, uint16_t(c.level));
        EXPECT_EQ((FindMateByGlobalRegister<false, false, TGenerationMarks::Plain>(b.board, marks.reg, c.level,
                                                                                   marks.IndexOf(b.board))),
                  c.lost);
    }
}

// A double step that the marks call winning still fails when Black's
// en-passant capture saves the game; with no black pawn beside it stands.
TEST(RegisterMateTest, WhiteDoubleStepMeetsEnPassant) {
    struct Case {
        const char* name;
        const char* blackPawn;
        bool mates;
    };
    for (const Case& c : {Case{"pawn beside: taken en passant, a bare king left", "d4", false},
                          Case{"no pawn beside", "a4", true}}) {
        SCOPED_TRACE(c.name);
        MarksRegister marks("Pp");
        Board after({{WHITE_KING, Sq("a1")}, {WHITE_PAWN, Sq("e4")}, {BLACK_PAWN, Sq(c.blackPawn)}, {BLACK_KING, Sq("h8")}},
                    2);
        marks.Set(after.board, kBlackLostMark | kUndecidedLength);
        Board b({{WHITE_KING, Sq("a1")}, {WHITE_PAWN, Sq("e2")}, {BLACK_PAWN, Sq(c.blackPawn)}, {BLACK_KING, Sq("h8")}}, 3);
        EXPECT_EQ((FindMateByGlobalRegister<true, true, TGenerationMarks::Plain>(b.board, marks.reg, 3,
                                                                                 marks.IndexOf(b.board))),
                  c.mates);
    }
}

TEST(RegisterMateTest, LevelOneIsTheMateInOne) {
    MarksRegister marks("Q");
    Board mate({{WHITE_KING, Sq("f6")}, {WHITE_QUEEN, Sq("g1")}, {BLACK_KING, Sq("h8")}}, 1);
    EXPECT_TRUE((FindMateByGlobalRegister<true, false, TGenerationMarks::Plain>(mate.board, marks.reg, 1, 0)));
    Board none({{WHITE_KING, Sq("a1")}, {WHITE_QUEEN, Sq("d3")}, {BLACK_KING, Sq("h5")}}, 1);
    EXPECT_FALSE((FindMateByGlobalRegister<true, false, TGenerationMarks::Plain>(none.board, marks.reg, 1, 0)));
}

// Black's double step d7-d5 beside a white pawn on e5 is not marked lost,
// every other reply is: the position is still lost when White's exd6 leads
// to a position the "P" register gives as lost in time. The test's "P"
// file holds one value at every index.
// Tests whose other types' registers come from files of the test.
class RegisterMateFiles : public RegisterFiles {};

TEST_F(RegisterMateFiles, BlackDoubleStepIsRefutedThroughWhitesEnPassantCapture) {
    struct Case {
        const char* name;
        const char* whitePawn;
        uint8_t pawnTypeValue;  // White's mate length everywhere in "P"
        bool lost;
    };
    const Case cases[] = {
        {"exd6 leads to a mate in one", "e5", 1, true},
        {"exd6 leads to a mate in two: too late", "e5", 2, false},
        {"exd6 leads to no mate", "e5", 0, false},
        {"no white pawn beside d5", "g5", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetGlobalRegisterCache().UnloadAll(false);
        TGlobalRegister pawn(PositionTypeCodeOfName("P"));
        WriteBytes(Precalc("P.precalc"), PlainData(pawn, FLAG_PAWNS_ON_48, [&c](uint64_t) { return c.pawnTypeValue; }));
        MarksRegister marks("Pp");
        const uint8_t wp = Sq(c.whitePawn);
        // The replies other than d7-d5, each marked as a White mate in one.
        for (const char* king : {"a7", "b7", "b8"}) {
            Board reply({{WHITE_KING, Sq("a1")}, {WHITE_PAWN, wp}, {BLACK_PAWN, Sq("d7")}, {BLACK_KING, Sq(king)}}, 3);
            marks.Set(reply.board, 1);
        }
        Board single({{WHITE_KING, Sq("a1")}, {WHITE_PAWN, wp}, {BLACK_PAWN, Sq("d6")}, {BLACK_KING, Sq("a8")}}, 3);
        marks.Set(single.board, 1);
        Board b({{WHITE_KING, Sq("a1")}, {WHITE_PAWN, wp}, {BLACK_PAWN, Sq("d7")}, {BLACK_KING, Sq("a8")}}, 4);
        b.board.m_pParent = nullptr;
        EXPECT_EQ((FindMateByGlobalRegister<false, true, TGenerationMarks::Plain>(b.board, marks.reg, 4,
                                                                                  marks.IndexOf(b.board))),
                  c.lost);
    }
}

// A bishop or knight promoted as White's only man against one black man
// (not a knight against a pawn) mates only at once: such endings have no
// register, so a promotion that does not mate at once is no mate. The
// queen and rook promotions are looked up (no mate in the test's files).
TEST_F(RegisterMateFiles, MinorPromotionAgainstOneManMatesOnlyAtOnce) {
    for (const char* type : {"Qn", "Rn"}) {
        TGlobalRegister reg(PositionTypeCodeOfName(type));
        WriteBytes(reg.GetFileName(FORM_PLAIN, false, false), PlainData(reg, 0, [](uint64_t) { return uint8_t(0); }));
    }
    MarksRegister marks("Pn");
    Board b({{WHITE_KING, Sq("a1")}, {WHITE_PAWN, Sq("d7")}, {BLACK_KNIGHT, Sq("h8")}, {BLACK_KING, Sq("h5")}}, 3);
    bool mates = true;
    try {
        mates = FindMateByGlobalRegister<true, true, TGenerationMarks::Plain>(b.board, marks.reg, 3, marks.IndexOf(b.board));
    } catch (const std::string& text) {
        ADD_FAILURE() << text;
    }
    EXPECT_FALSE(mates);
}

}  // namespace
