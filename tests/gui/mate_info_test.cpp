// The material and precalculated-data line of a position edited in the
// set-up mode, over a register that knows every small position.
#include "gui/mate_info.h"
#include "gui/board_session.h"

#include <gtest/gtest.h>

#include <memory>

#include "gui/oracle_register.h"
#include "problems/board_fixture.h"
#include "stores/registers/temporary_register.h"

namespace {

TEST(MateInfo, MaterialAndWhatThePrecalculatedDataSay) {
    struct TCase {
        const char* fen;
        const char* text;
    };
    const TCase cases[] = {
        {"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", "2+1  DB: #1"},
        {"k7/8/8/8/8/8/8/K5B1 w - - 0 1", "2+1  DB: No checkmate in this position"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "1+1"},           // kings alone: nothing to look up
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", "2+1  DB: "},     // the register is asked
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "2+1"},         // Black in check: no lookup
        {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", "3+4"},       // six men besides the kings
    };
    OracleRegister oracle;
    for (const TCase& c : cases) {
        TBoardFixture f(c.fen);
        const std::string text = PrecalculatedMateInfo(f.board, 1);
        EXPECT_EQ(text.substr(0, std::string(c.text).size()), c.text) << c.fen << ": " << text;
        if (std::string(c.text).find("DB") == std::string::npos) {
            EXPECT_EQ(text, c.text) << c.fen;
        }
    }
    EXPECT_EQ(oracle.m_nUses, 0) << "every register found is given back";
    TBoardFixture f("k7/8/8/8/8/8/8/K5B1 w - - 0 1");
    EXPECT_EQ(PrecalculatedMateInfo(f.board, 0), "2+1  DB: Brak mata w tej pozycji");
}

TEST(MateInfo, WithoutPrecalculatedDataOnlyTheMaterial) {
    TBoardFixture f("k7/8/1K6/8/8/8/8/6Q1 w - - 0 1");
    EXPECT_EQ(PrecalculatedMateInfo(f.board, 1), "2+1");
}

// After Black's move the status line tells what is known of the position.
TEST(AfterBlackMove, WhatThePrecalculatedDataOrAMateInOneSay) {
    struct TCase {
        const char* fen;
        bool withRegister;
        const char* text;
    };
    const TCase cases[] = {
        {"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", true, "#1 in current position"},
        {"k7/8/8/8/8/8/8/K5B1 w - - 0 1", true, "No mate in this position"},
        {"k7/8/1K6/8/8/8/8/6Q1 w - - 0 1", false, "#1 in current position"},  // found by the mate in one
        {"k7/8/8/8/8/8/8/K5B1 w - - 0 1", false, ""},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<OracleRegister> oracle = c.withRegister ? std::make_unique<OracleRegister>() : nullptr;
        TBoardFixture f(c.fen);
        EXPECT_EQ(AfterBlackMoveStatus(f.board, 1), c.text) << c.fen;
    }
    OracleRegister oracle;
    TBoardFixture f("k7/8/8/1K6/8/8/8/6Q1 w - - 0 1");
    EXPECT_EQ(AfterBlackMoveStatus(f.board, 1), "#2 in current position");
}

// Beyond the precalculated data and the mate in one, the line tells what a
// search of the problem stored: the shortest mate found, or no mate within
// the half-moves left (9 here: a mate in 5).
TEST(AfterBlackMove, WhatTheTemporaryRegisterHolds) {
    struct TCase {
        int m_nPlies;  // 0: nothing stored
        bool m_bMate;
        const char* m_sText;
    };
    const TCase cases[] = {
        {3, true, "Temp.reg.: #2 (or less) in the current position"},
        {7, true, "Temp.reg.: #4 (or less) in the current position"},
        {601, true, "Temp.reg.: #301 (or less) in the current position"},  // beyond the shortest-mate walk
        {9, false, "Temp.reg.: no mate in the current position with the given stipulaton (#5)"},
        {5, false, ""},  // no mate within fewer half-moves than are left: nothing to say
        {0, false, ""},
    };
    for (const TCase& c : cases) {
        TBoardFixture f("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
        TAggregatedTemporaryChessboardRegister reg;
        reg.SetBucketCount(0x4000, false);
        if (c.m_nPlies > 0) reg.InsertLoaded(uint16_t(c.m_nPlies), f.board.m_aBoard, c.m_bMate);
        EXPECT_EQ(AfterBlackMoveStatus(f.board, 1, &reg), c.m_sText) << c.m_nPlies << (c.m_bMate ? " mate" : " no mate");
    }
    TBoardFixture f("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    EXPECT_EQ(AfterBlackMoveStatus(f.board, 1, nullptr), "");
}

}  // namespace
