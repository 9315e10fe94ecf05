// Position types: names and codes, file forms, the name utilities, and the
// custom types of the single-queen family.
#include "stores/global_register/position_type.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "board/fen_setup.h"
#include "engine/mate/global_register_finders.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "stores/global_register/combination_index.h"
#include "register_tools/precalc_settings.h"
#include "register_test_support.h"

using register_test::Board;
using register_test::Sq;

namespace {

TEST(PositionType, NamesAndMaterialCodes) {
    struct Case {
        std::vector<std::pair<uint8_t, uint8_t>> men;
        const char* name;
        uint64_t code;
    };
    // Each man multiplies the code by 16 and adds an even value: 2 for Q, 4 for R, 10 for P, 12
    // for q, 14 for r, 20 for p. The 20 carries into the next digit: PP is 0xAA, and 0xAA0 + 0x14
    // gives 0xAB4. The kings are in neither the name nor the code.
    const std::vector<Case> cases = {
        {{}, "", 0},
        {{{WHITE_QUEEN, Sq("d1")}}, "Q", 0x2},
        {{{WHITE_QUEEN, Sq("d1")}, {WHITE_QUEEN, Sq("d2")}}, "QQ", 0x22},
        {{{WHITE_ROOK, Sq("a1")}, {BLACK_ROOK, Sq("h5")}}, "Rr", 0x4E},
        {{{BLACK_QUEEN, Sq("a5")}, {WHITE_ROOK, Sq("b1")}, {WHITE_QUEEN, Sq("c1")}}, "QRq", 0x24C},
        {{{WHITE_PAWN, Sq("a2")}, {BLACK_PAWN, Sq("c6")}, {WHITE_PAWN, Sq("b3")}}, "PPp", 0xAB4},
    };
    for (const Case& c : cases) {
        // The men are listed in mixed order on purpose: q, R, Q still has to come out as QRq,
        // since the name depends on the counts and not on the squares.
        std::vector<std::pair<uint8_t, uint8_t>> men(c.men);
        men.push_back({WHITE_KING, Sq("e1")});
        men.push_back({BLACK_KING, Sq("e8")});
        TChessboard board(false);
        board.ClearSquares();
        for (auto [p, s] : men) board.m_aBoard[s] = p;
        ASSERT_TRUE(board.RebuildDerivedFields(true)) << c.name;
        EXPECT_EQ(GetPosTypeFromPieceCounts(board), c.name);
        EXPECT_EQ(GetMaterialCode(board), c.code) << c.name;
        EXPECT_EQ(PositionTypeNameOfCode(c.code), c.name);
        EXPECT_EQ(PositionTypeCodeOfName(c.name), c.code);
        // Material codes are even and custom codes odd, so the two kinds can share one number
        // without clashing.
        EXPECT_EQ(c.code % 2, 0u);
    }
}

TEST(PositionType, SixMenBesidesTheKingsHaveNoMaterialCode) {
    Board five({{WHITE_KING, Sq("e1")}, {BLACK_KING, Sq("e8")}, {WHITE_QUEEN, Sq("d1")}, {WHITE_ROOK, Sq("a1")},
                {WHITE_ROOK, Sq("h1")}, {BLACK_PAWN, Sq("a7")}, {BLACK_PAWN, Sq("b7")}});
    TSquareList S, C;
    S.Clear();
    C.Clear();
    // Five men besides the kings are the most a material code covers. One more pawn gives 0, the
    // same value the bare kings have.
    EXPECT_EQ(GetPosTypeCode(five.board, S, C), PositionTypeCodeOfName("QRRpp"));
    Board six({{WHITE_KING, Sq("e1")}, {BLACK_KING, Sq("e8")}, {WHITE_QUEEN, Sq("d1")}, {WHITE_ROOK, Sq("a1")},
               {WHITE_ROOK, Sq("h1")}, {BLACK_PAWN, Sq("a7")}, {BLACK_PAWN, Sq("b7")}, {BLACK_PAWN, Sq("c7")}});
    EXPECT_EQ(GetMaterialCode(six.board), 0u);
    EXPECT_EQ(GetPosTypeCode(six.board, S, C), 0u);
    EXPECT_EQ(GetPosTypeCodeAtAnyPly(six.board, S, C), 0u);
}

TEST(PositionType, FileForms) {
    // An underscore follows each lower-case piece letter, so that Qq and QQ stay apart where file
    // names ignore case. The letters of square names get none: Pa2b3 is unchanged while pe4
    // becomes p_e4.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"QRq", "QRq_"},        {"PPp", "PPp_"},      {"Qq", "Qq_"},           {"QRqr", "QRq_r_"},
        {"Kkp(e4)+Pe2", "Kk_p_(e4)+Pe2"}, {"Kkp(e6)+Pa2b3+pe4", "Kk_p_(e6)+Pa2b3+p_e4"}, {"", ""},
    };
    for (auto [name, form] : cases) EXPECT_EQ(GetPositionTypeFileForm(name), form) << name;
}

TEST(PositionType, NameUtilities) {
    // Only one of the two rooks goes; a letter that does not occur is an error.
    EXPECT_EQ(RemoveFromPosType("QRRq", 'R'), "QRq");
    EXPECT_THROW(RemoveFromPosType("QRq", 'B'), std::runtime_error);
    // The answer is the index of the letter to drop: without index 1, QPp becomes Qp. It is -1
    // when no single removal works, and a name that is not exactly one letter shorter throws.
    EXPECT_EQ(GetIndexToRemoveToObtainOtherPosType("QPp", "Qp"), 1);
    EXPECT_EQ(GetIndexToRemoveToObtainOtherPosType("QPp", "Rp"), -1);
    EXPECT_THROW(GetIndexToRemoveToObtainOtherPosType("QPp", "Q"), std::runtime_error);

    TChessboard board(false);
    // One board is used for all the names, so each call has to reset what the last one left. The
    // tracking flag goes from false to true and back to false, which shows that it is set on every
    // call.
    InitForGenerator(board, "QQ");
    EXPECT_EQ(board.m_aPieceCounts[PC_WQ], 2);
    EXPECT_FALSE(board.m_bPieceSquaresTracked);
    InitForGenerator(board, "RRpq");
    EXPECT_TRUE(board.m_bPieceSquaresTracked);
    EXPECT_EQ(board.m_aPieceCounts[PC_WR], 2);
    EXPECT_EQ(board.m_aPieceCounts[PC_BP], 1);
    EXPECT_EQ(board.m_aPieceCounts[PC_BQ], 1);
    InitForGenerator(board, "NNN");
    EXPECT_FALSE(board.m_bPieceSquaresTracked);
    try {
        InitForGenerator(board, "QK");
        FAIL();
    } catch (const std::string& e) {
        EXPECT_EQ(e, "Error in InitForGenerator");
    }
}

TEST(PositionType, SetsOfSquares) {
    auto squares = [](const std::string& text) {
        const TSquareList l = ParseSetOfSquares(text);
        return std::vector<uint8_t>(l.m_aSquares, l.m_aSquares + l.m_byCount);
    };
    // Squares count along the ranks from a1 = 0, so e4 is 3 * 8 + 4 = 28. The list keeps the order
    // of the text, drops repeats and takes either case.
    EXPECT_EQ(squares("a1, h8"), (std::vector<uint8_t>{0, 63}));
    EXPECT_EQ(squares("a1 a1"), (std::vector<uint8_t>{0}));
    EXPECT_EQ(squares("E4\tb2"), (std::vector<uint8_t>{28, 9}));
    EXPECT_EQ(squares(""), (std::vector<uint8_t>{}));
    for (const char* bad : {"a1,", "a", "a1 b", "1a", "i1", "a9"}) {
        try {
            ParseSetOfSquares(bad);
            // ADD_FAILURE records the miss and goes on to the next text, where FAIL would leave
            // the test.
            ADD_FAILURE() << bad;
        } catch (const std::string& e) {
            EXPECT_EQ(e, std::string("Error in ParseSetOfSquares: ") + bad);
        }
    }
}

// The worked example: white king b1 and pawns a2, b3 static, black pawn e4
// static and critical, black pawn e6 free (its zone tops at e7), white queen
// d1 and black king h8 free.
TEST(PositionType, CustomCodeAndName) {
    Board b({{WHITE_KING, Sq("b1")}, {WHITE_QUEEN, Sq("d1")}, {WHITE_PAWN, Sq("a2")}, {WHITE_PAWN, Sq("b3")},
             {BLACK_KING, Sq("h8")}, {BLACK_PAWN, Sq("e4")}, {BLACK_PAWN, Sq("e6")}});
    TSquareList S, C;
    S.Clear();
    C.Clear();
    for (const char* s : {"b1", "a2", "b3", "e4"}) S.AddUnique(Sq(s));
    C.AddUnique(Sq("e4"));
    // The sum is built up in the order of the code. The 1 is the square b1 and the 3 a free white
    // queen. In both pawn terms the 4 is the e-file; the 6 is the zone top e7 and the 3 the rank
    // of e4, ranks counted from 0. The last step makes the code odd.
    uint64_t want = 4;
    want = want * 64 + 1;
    want = want * 16 + 3;
    want = (want * 128 + 0x68 + 4) * 9 + 6;
    want = (want * 128 + 8 + 4) * 9 + 3;
    want = want * 2 + 1;
    EXPECT_EQ(GetCustomPosTypeCode(b.board, S, C), want);
    // Free men come first, the black pawn with the top of its zone, then the static men with their
    // squares. The last argument leaves out the zone.
    EXPECT_EQ(GetCustomPosTypeString(b.board, S, false), "Qkp(e7)+Kb1+Pa2b3+pe4");
    EXPECT_EQ(GetCustomPosTypeString(b.board, S, true), "Qkp+Kb1+Pa2b3+pe4");
    // More than seven free men: no custom type.
    TSquareList few;
    few.Clear();
    // With only the king static, six men are free, which is still within the limit of seven.
    few.AddUnique(Sq("b1"));
    EXPECT_NE(GetCustomPosTypeCode(b.board, few, C), 0u);
    // Eight men with none static, one more than the limit.
    Board crowd({{WHITE_KING, Sq("b1")}, {WHITE_QUEEN, Sq("d1")}, {WHITE_ROOK, Sq("a1")}, {WHITE_ROOK, Sq("h1")},
                 {WHITE_KNIGHT, Sq("g1")}, {BLACK_KING, Sq("h8")}, {BLACK_PAWN, Sq("a7")}, {BLACK_PAWN, Sq("b7")}});
    TSquareList none;
    none.Clear();
    EXPECT_EQ(GetCustomPosTypeCode(crowd.board, none, C), 0u);

    // A free white king and free black figure enter the code by their kind
    // values; a static man other than the white king adds nothing.
    Board figures({{WHITE_KING, Sq("e1")}, {WHITE_QUEEN, Sq("d1")}, {WHITE_ROOK, Sq("a1")}, {BLACK_KING, Sq("h8")},
                   {BLACK_KNIGHT, Sq("b8")}, {BLACK_ROOK, Sq("c8")}});
    TSquareList rook;
    rook.Clear();
    rook.AddUnique(Sq("a1"));
    // Five men are free but only four add a term: the black king shows in the name and has no step
    // here.
    uint64_t code = 1;
    code = code * 16 + 2;   // free white king
    code = code * 16 + 3;   // free white queen
    code = code * 16 + 10;  // free black rook
    code = code * 16 + 12;  // free black knight
    EXPECT_EQ(GetCustomPosTypeCode(figures.board, rook, none), code * 2 + 1);
    EXPECT_EQ(GetCustomPosTypeString(figures.board, rook, false), "KQkrn+Ra1");
}

TEST(PositionType, FreeBlackPawnZones) {
    struct Case {
        const char* name;
        std::vector<const char*> staticSquares;
        const char* pawn;
        uint8_t top;
    };
    // One board serves all the rows. A man on it counts as an obstacle only when the row lists his
    // square as static, so the pawn on d6 does not stop e4 in the second row.
    Board b({{WHITE_KING, Sq("a1")}, {WHITE_QUEEN, Sq("d1")}, {BLACK_KING, Sq("h8")}, {BLACK_PAWN, Sq("c7")},
             {BLACK_PAWN, Sq("e4")}, {WHITE_PAWN, Sq("d6")}, {BLACK_PAWN, Sq("g3")}, {BLACK_PAWN, Sq("g2")},
             {WHITE_KNIGHT, Sq("g5")}, {WHITE_BISHOP, Sq("f5")}, {BLACK_KNIGHT, Sq("d5")}, {BLACK_PAWN, Sq("a4")},
             {WHITE_ROOK, Sq("h3")}, {BLACK_PAWN, Sq("h5")}, {WHITE_BISHOP, Sq("a6")}});
    // Tops are ranks counted from 0, so 6 is the seventh rank. The last two rows guard the board
    // edge: h3 is square 23 and a4 is 24, h5 is 39 and a6 is 40, neighbours by number but not on
    // the board.
    const std::vector<Case> cases = {
        {"on the seventh rank", {}, "c7", 6},
        {"free to the seventh rank", {}, "e4", 6},
        {"stops beside a static white man", {"d6"}, "e4", 5},
        {"directly below a static man", {"g5"}, "g3", 3},
        {"stops beside a static white man on its right", {"f5"}, "e4", 4},
        {"a static black man beside does not stop it", {"d5"}, "e4", 6},
        {"on the a-file the square before it is no neighbour", {"h3"}, "a4", 6},
        {"on the h-file the square after it is no neighbour", {"a6"}, "h5", 6},
    };
    for (const Case& c : cases) {
        TSquareList S, claimed;
        S.Clear();
        claimed.Clear();
        for (const char* s : c.staticSquares) S.AddUnique(Sq(s));
        EXPECT_EQ(GetFreeBlackPawnTopRank(Sq(c.pawn), b.board, S, claimed), c.top) << c.name;
        // The call also enters the top square in claimed, which is how later pawns on the same
        // file learn of it.
        EXPECT_TRUE(claimed.Contains(SquareOf(FileOf(Sq(c.pawn)), c.top))) << c.name;
    }
    // Two free pawns on a file: the higher claims first, the lower stops below.
    TSquareList S, claimed;
    S.Clear();
    claimed.Clear();
    // The order of the calls matters: the pawn on g3 claims g7, and the one on g2, with the same
    // claimed list, then stops at g6.
    EXPECT_EQ(GetFreeBlackPawnTopRank(Sq("g3"), b.board, S, claimed), 6);
    EXPECT_EQ(GetFreeBlackPawnTopRank(Sq("g2"), b.board, S, claimed), 5);
}

TEST(PositionType, BlackCapturersOnListedSquares) {
    // The rook on a5 takes on d5; the bishop on b3 is pinned by the rook b8.
    Board b({{WHITE_KING, Sq("h1")}, {WHITE_QUEEN, Sq("d5")}, {WHITE_ROOK, Sq("b8")}, {BLACK_KING, Sq("b1")},
             {BLACK_ROOK, Sq("a5")}, {BLACK_BISHOP, Sq("b3")}});
    TSquareList set;
    set.Clear();
    set.AddUnique(Sq("a5"));
    EXPECT_TRUE(CanBlackCaptureFromSquares(b.board, Sq("d5"), set));
    TSquareList pinned;
    pinned.Clear();
    pinned.AddUnique(Sq("b3"));
    // Only the listed squares are tried: the rook on a5 could still take, but it is not in this
    // set. The bishop has a clear diagonal to d5, so the pin along the b-file alone rules it out.
    EXPECT_FALSE(CanBlackCaptureFromSquares(b.board, Sq("d5"), pinned));
}

}  // namespace

// When a board of more than five men gets a custom code: the root of the
// search with more than seven half-moves, one white queen and the black
// figures walled in; the pattern found by the search context or the
// single-queen heuristic of a search from a reached position skip the tests.
TEST(PositionType, WhenALargeBoardGetsACustomCode) {
    // Black's knight and rook are walled in, the queen is White's only free man.
    constexpr const char* kPattern = "k6n/5p2/5Pp1/5prp/5PpP/6K1/8/3Q4 w";
    constexpr const char* kTwoQueens = "k6n/5p2/5Pp1/5prp/5PpP/6K1/8/3QQ3 w";
    constexpr const char* kLoneRook = "k7/5p2/5Pp1/5prp/5PpP/6K1/8/3Q4 w";  // one black figure
    // Static so that the hook below can read it without a capture; a lambda with captures would
    // not convert to a plain function pointer.
    static bool currentPositionSearch = false;
    TGlobalRegisterProblemServices& services = GetGlobalRegisterProblemServices();
    // The services are shared by the whole program, so the hook is kept here and put back at the
    // end.
    const auto savedHook = services.m_pfnIsCurrentPositionSearch;
    services.m_pfnIsCurrentPositionSearch = [](const TChessProblem*) { return currentPositionSearch; };
    struct Case {
        const char* name;
        const char* fen;
        uint16_t left, total;
        int8_t contextPattern;
        bool heuristic, reachedPosition;
        bool custom;       // GetPosTypeCode
        bool customAnyPly;  // GetPosTypeCodeAtAnyPly
    };
    // The root means that left equals total, and it needs more than seven half-moves. The any-ply
    // call drops both conditions but still asks for a single white queen and more than one black
    // figure. A context pattern of 0 or above, or the heuristic together with a reached position,
    // gives a custom code even with 7 of 11 half-moves left.
    const Case cases[] = {
        {"the root with nine half-moves", kPattern, 9, 9, -1, false, false, true, true},
        {"below the root", kPattern, 9, 11, -1, false, false, false, true},
        {"the root with seven half-moves", kPattern, 7, 7, -1, false, false, false, true},
        {"two white queens", kTwoQueens, 9, 9, -1, false, false, false, false},
        {"a single black figure", kLoneRook, 9, 9, -1, false, false, false, false},
        {"the context found the pattern below the root", kPattern, 7, 11, 0, false, false, true, true},
        {"the heuristic in a search from a reached position", kPattern, 7, 11, -1, true, true, true, true},
        {"the heuristic in a search from the start", kPattern, 7, 11, -1, true, false, false, true},
        {"a reached position without the heuristic", kPattern, 7, 11, -1, false, true, false, true},
    };
    int problemStandIn = 0;
    // The blocking tests are the engine's: until it installs them the store
    // names no custom type.
    SetCustomTypeTests(nullptr);
    {
        TChessboard board(true);
        SetUpFromFenBoard(board, kPattern);
        // The same board and depth as the first row below, so the missing blocking tests are the
        // only reason for the 0.
        board.m_shPliesLeft = board.m_shPliesTotal = 9;
        TSquareList S, C;
        S.Clear();
        C.Clear();
        EXPECT_EQ(GetPosTypeCode(board, S, C), 0u);
        EXPECT_EQ(GetPosTypeCodeAtAnyPly(board, S, C), 0u);
        FreeSearchContext(board);
    }
    // Has to come after the block above, which relies on the tests being absent; the rows below
    // need them installed.
    InstallStoreAsCoreFinders();
    for (const Case& c : cases) {
        TChessboard board(true);
        SetUpFromFenBoard(board, c.fen);
        board.m_shPliesLeft = c.left;
        board.m_shPliesTotal = c.total;
        board.m_pSearchContext->m_chSingleQueenMode = c.contextPattern;
        board.m_nHeuristics = c.heuristic ? uint32_t(SH_SINGLEQUEENMATE) : 0u;
        // Only the installed hook reads the problem.
        board.m_pProblem = reinterpret_cast<TChessProblem*>(&problemStandIn);
        // Set before the calls, because the hook reads it while the code is being worked out.
        currentPositionSearch = c.reachedPosition;
        for (bool anyPly : {false, true}) {
            // Fresh lists for each call, since the call fills them with the static and critical
            // squares it found.
            TSquareList S, C;
            S.Clear();
            C.Clear();
            const uint64_t code = anyPly ? GetPosTypeCodeAtAnyPly(board, S, C) : GetPosTypeCode(board, S, C);
            const bool want = anyPly ? c.customAnyPly : c.custom;
            EXPECT_EQ(code != 0, want) << c.name << (anyPly ? " (any ply)" : "");
            if (want) {
                EXPECT_EQ(code % 2, 1u) << c.name;
                EXPECT_GT(S.m_byCount, 0) << c.name;
                // The lists handed back must be the ones the code was made from, so computing it
                // again from them gives the same number.
                EXPECT_EQ(code, GetCustomPosTypeCode(board, S, C)) << c.name;
            }
        }
        // The fen pointers are compared, not the texts, which works because the rows hold the very
        // same constant.
        EXPECT_EQ(board.m_aPieceCounts[PC_WQ], c.fen == kTwoQueens ? 2 : 1) << c.name << ": the queen is back";
        // The pointer leads to an int and not to a problem, so it is cleared before the context is
        // freed and the board goes away.
        board.m_pProblem = nullptr;
        FreeSearchContext(board);
    }
    services.m_pfnIsCurrentPositionSearch = savedHook;
}
