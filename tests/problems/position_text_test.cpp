// FEN reading and writing, square names and the task start check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/chess_exception.h"
#include "engine/mate/global_register_finders.h"
#include "problems/chess_problem.h"
#include "problems/position_text.h"
#include "problems/program_options.h"

namespace {

// Checks how positions get from text to board and back, and which start positions are refused.
// ReadFEN fills a board and reports through two flags what the castling and en-passant fields
// said, and GetFEN writes a board out again, directly or after a trip through a TChessProblem.
// Refusals take three forms here: a false result, a thrown ChessException, or a zero type with an
// error text. The last tests edit board bytes and piece counts by hand, because the reader would
// not let such positions through.
TEST(String2Square, NamesAndRefusals) {
    EXPECT_EQ(String2Square("a1"), 0);
    EXPECT_EQ(String2Square("h1"), 7);
    EXPECT_EQ(String2Square("A8"), 56);
    EXPECT_EQ(String2Square("h8"), 63);
    // Squares count from a1 along the ranks and letter case does not matter: e is file 4 and rank
    // 4 is row 3, so 3 * 8 + 4 = 28.
    EXPECT_EQ(String2Square("E4"), 28);
    for (const char* bad : {"", "a", "a9", "i1", "a0", "a10", "11", "aa"}) {
        try {
            String2Square(bad);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // names are still tried.
            ADD_FAILURE() << bad;
        } catch (const std::string& e) {
            EXPECT_EQ(e, std::string("Error in String2Square() ") + bad);
        }
    }
}

struct FenCase {
    const char* fen;
    // Expected flag: true when the castling field grants less than the kings and rooks on the
    // board would allow. "Kq" with everything at home gives true, while "-" gives false if no
    // castling was possible anyway.
    bool castlingNote;
    // Expected flag: true when the FEN names an en-passant square.
    bool epNote;
};

// Written back exactly (en-passant files in upper case, clock 0).
const FenCase RoundTrips[] = {
    {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", false, false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", true, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R b - - 0 12", true, false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 5", true, false},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - D6 0 3", false, true},
    {"4k3/8/8/8/4Pp2/8/8/4K3 b - E3 0 40", false, true},
    {"r3k2r/8/8/8/3pP3/8/8/R3K2R b Kk E3 0 7", true, true},
    {"8/8/8/8/8/8/8/K1k5 b - - 0 99", false, false},
};

TEST(ProblemFen, RoundTripsThroughAProblemStartPosition) {
    for (const FenCase& c : RoundTrips) {
        SCOPED_TRACE(c.fen);
        TChessboard board(false);
        // Both flags start as true, so a false result shows that ReadFEN wrote them.
        bool castlingNote = true, epNote = true;
        ASSERT_TRUE(ReadFEN(&board, c.fen, castlingNote, epNote));
        EXPECT_EQ(castlingNote, c.castlingNote);
        EXPECT_EQ(epNote, c.epNote);
        TFenRecord rec;
        ReadFENOrThrow(&board, c.fen, rec);
        TChessProblem problem;
        problem.SetGame();  // keeps the side of the FEN
        // The problem is given the rights that are lost, not those that remain. For "Kq" with all
        // kings and rooks at home the position offers KQkq, so Q and k are passed. The cast is
        // needed because ~ and & work on int.
        problem.SetStartPosition(board, uint8_t(PositionalCastlingRights(rec.m_aBoard) & ~rec.m_byCastling),
                                 rec.m_byEnPassant);
        std::string out;
        // The move number comes from the record and is handed to the writer separately; without it
        // the 12, 40 or 99 of the cases could not reappear.
        GetFEN(problem.GetRootBoard(), out, false, rec.m_shMoveNumber);
        EXPECT_EQ(out, c.fen);
        // With true only the piece placement is written, hence the comparison with the text up to
        // the first space.
        GetFEN(problem.GetRootBoard(), out, true);
        EXPECT_EQ(out, std::string(c.fen).substr(0, std::string(c.fen).find(' ')));
    }
}

TEST(ProblemFen, ShortFormsAndLowerCaseEnPassantAreRead) {
    TChessboard board(false);
    bool castlingNote = true, epNote = true;
    // Only the piece placement is given; side, castling, en passant, clock and move number all
    // have to come from defaults.
    ASSERT_TRUE(ReadFEN(&board, "r3k2r/8/8/8/8/8/8/R3K2R", castlingNote, epNote));
    EXPECT_FALSE(castlingNote);  // a missing field gives the rights of the position
    EXPECT_FALSE(epNote);
    EXPECT_TRUE(board.IsWhiteToMove());
    std::string out;
    GetFEN(&board, out, false);
    // The writer spells the defaults out: White to move, full rights, no en-passant square, clock
    // 0, move 1.
    EXPECT_EQ(out, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Here only the two counters are missing. The lower-case d6 is accepted although GetFEN writes
    // the square in upper case.
    ASSERT_TRUE(ReadFEN(&board, "4k3/8/8/3pP3/8/8/8/4K3 w - d6", castlingNote, epNote));
    EXPECT_TRUE(epNote);
}

TEST(ProblemFen, MalformedTextLeavesTheBoardAlone) {
    const char* bad[] = {
        "",
        "8/8/8/8/8/8/8/8 w - - 0 1",                   // no kings
        "kK6/8/8/8/8/8/8/8 w - - 0 1",                 // kings touch
        "k7/8/8/8/8/8/8/7K x - - 0 1",                 // side
        "k7/8/8/8/8/8/8/7K w KQ - 0 1",                // castling without king and rooks
        "k7/8/8/8/8/8/8/7K w - e6 0 1",                // en passant without a pawn
        "4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1",           // en-passant rank of the wrong side
        "k7/8/8/8/8/8/8/7K w - - 0 0",                 // move number 0
        "k7/8/8/8/8/8/8/7 w - - 0 1",                  // short rank
        "k7/8/8/8/8/8/8/8/7K w - - 0 1",               // nine ranks
        "k7/9/8/8/8/8/8/7K w - - 0 1",                 // digit 9
        "k6P/8/8/8/8/8/8/7K w - - 0 1",                // pawn on the eighth rank
        "k7/8/8/8/8/8/8/KK6 w - - 0 1",                // two white kings
        "k6R/8/8/8/8/8/8/7K w - - 0 1",                // side not to move in check
        "k7/8/8/8/8/8/8/7K w - - 0 1 extra",           // seventh field
        "k7/8/8/8/8/8/8/7K w KK - 0 1",                // repeated castling letter
        "k7/8/8/8/8/8/8/7X w - - 0 1",                 // unknown letter
        "k7/8/8/8/8/8/8/7K w - - x 1",                 // clock
    };
    for (const char* fen : bad) {
        SCOPED_TRACE(fen);
        TChessboard board(false);
        bool c = false, e = false;
        // A valid position goes in first, so that a reader which changes the board before it has
        // checked the whole text would be caught.
        ASSERT_TRUE(ReadFEN(&board, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", c, e));
        const TChessboard before = board;
        EXPECT_FALSE(ReadFEN(&board, fen, c, e));
        EXPECT_FALSE(IsValidFEN(fen));
        // Each square is one byte, so 64 bytes cover the whole board.
        EXPECT_EQ(std::memcmp(before.m_aBoard, board.m_aBoard, 64), 0);
        EXPECT_EQ(before.m_shPliesLeft, board.m_shPliesLeft);
        TFenRecord rec;
        // The same text must be refused by all three entry points: false from ReadFEN and
        // IsValidFEN, an exception from this one.
        EXPECT_THROW(ReadFENOrThrow(&board, fen, rec), ChessException);
    }
}

TEST(ProblemFen, OddPawnBytesAndUnknownKinds) {
    TChessboard board(false);
    bool c = false, e = false;
    ASSERT_TRUE(ReadFEN(&board, "k7/8/8/8/8/8/8/7K w - - 0 1", c, e));
    // Squares 20, 21 and 22 are e3, f3 and g3. Writing the bytes directly gets round the checks of
    // ReadFEN.
    board.m_aBoard[20] = 0x62;  // pawn kind with an extra bit
    board.m_aBoard[21] = 0x43;  // no known kind
    board.m_aBoard[22] = 0x83;
    std::string out;
    GetFEN(&board, out, true);
    // The third rank reads as four empty squares, a blank for 0x62, E for 0x43, e for 0x83 and one
    // empty square. Each odd byte still takes one character, so the rank adds up to eight.
    EXPECT_EQ(out, "k7/8/8/8/8/4 Ee1/8/7K");
}

TEST(SetTaskDepthAndValidate, TextsAndStartMaterial) {
    TChessProblem problem;
    TChessboard board(false);
    board.m_pProblem = &problem;
    AttachSolveRun(board);
    bool c = false, e = false;
    ASSERT_TRUE(ReadFEN(&board, "k7/p7/8/8/8/8/PP6/QRK5 w - - 0 1", c, e));
    // Attached again after the read, so the check below does not depend on what ReadFEN does with
    // the pointer.
    board.m_pProblem = &problem;
    AttachSolveRun(board);
    SetTaskDepthAndValidate(&board, 5, true);
    EXPECT_EQ(board.m_shPliesLeft, 5);
    EXPECT_EQ(board.m_shPliesTotal, 5);
    // Kings count as figures: queen, rook and king make 3 for White, and Black's lone king makes
    // 1. With the 2 + 1 pawns that gives 7 men.
    EXPECT_EQ(problem.m_byStartWhiteFigures, 3);
    EXPECT_EQ(problem.m_byStartWhitePawns, 2);
    EXPECT_EQ(problem.m_byStartBlackFigures, 1);
    EXPECT_EQ(problem.m_byStartBlackPawns, 1);
    EXPECT_EQ(problem.m_byStartMen, 7);

    struct Case {
        const char* fen;
        uint16_t plies;
        const char* text;
    } cases[] = {
        {"k7/8/8/8/8/8/8/R6K b - - 0 1", 3, "Black king cannot be checked in the mate task starting postition."},
        {"k7/8/8/8/8/8/8/r6K w - - 0 1", 2, "White king cannot be checked in the mate task starting postition."},
    };
    // ReadFEN accepts both positions because the checked king belongs to the side to move. The
    // task check is stricter and refuses a start position with either king in check.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fen);
        TChessboard b(false);
        ASSERT_TRUE(ReadFEN(&b, k.fen, c, e));
        try {
            SetTaskDepthAndValidate(&b, k.plies, true);
            ADD_FAILURE();
        } catch (const ChessException& ex) {
            EXPECT_EQ(ex.m_sMessage, k.text);
        }
    }
    // Two white kings have to be placed by hand, on a1 and h1, since ReadFEN refuses such a text.
    TChessboard twoKings(false);
    twoKings.m_aBoard[0] = WHITE_KING;
    twoKings.m_aBoard[7] = WHITE_KING;
    twoKings.m_aBoard[63] = BLACK_KING;
    try {
        SetTaskDepthAndValidate(&twoKings, 3, true);
        ADD_FAILURE();
    } catch (const ChessException& ex) {
        EXPECT_EQ(ex.m_sMessage, "Illegal number of kings.");
    }
}

// The first argument picks the kind, 2 for model and 3 for ideal, and other values give an empty
// text. The second picks the language: 0 Polish, 1 English, 2 Ukrainian.
TEST(GetModelIdealMateText, Kinds) {
    EXPECT_STREQ(GetModelIdealMateText(2, 1), " model mate");
    EXPECT_STREQ(GetModelIdealMateText(3, 1), " ideal mate");
    EXPECT_STREQ(GetModelIdealMateText(0, 1), "");
    EXPECT_STREQ(GetModelIdealMateText(1, 0), "");
    EXPECT_STREQ(GetModelIdealMateText(2, 0), " mat wzorowy");
    EXPECT_STREQ(GetModelIdealMateText(3, 0), " mat idealny");
    EXPECT_STREQ(GetModelIdealMateText(3, 2), " \u0456\u0434\u0435\u0430\u043b\u044c\u043d\u0438\u0439 \u043c\u0430\u0442");
    EXPECT_STREQ(GetModelIdealMateText(4, 2), "");
    // Without an argument the program's current language decides.
    const int saved = ProgramOptions().LanguageId.load();
    ProgramOptions().LanguageId = 0;
    EXPECT_STREQ(GetModelIdealMateText(2), " mat wzorowy");
    // The language is shared by the whole program and must be put back for later tests. The check
    // above is an EXPECT, so a mismatch does not return before this line.
    ProgramOptions().LanguageId = saved;
}

}  // namespace

namespace {

// Set-up positions for the precalculation: one pawn on its promotion rank.
TEST(CheckSetupPositionLegality, ReasonsAndType) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> men;  // square, code (kings included)
        const char* error;                             // nullptr: legal
    } cases[] = {
        {"white pawn on the eighth", {{4, WHITE_KING}, {60, BLACK_KING}, {56, WHITE_PAWN}}, nullptr},
        {"black pawn on the first", {{4, WHITE_KING}, {60, BLACK_KING}, {0, BLACK_PAWN}}, nullptr},
        {"black pawn on the eighth", {{4, WHITE_KING}, {60, BLACK_KING}, {56, BLACK_PAWN}},
         "Black pawn cannot be located on 8th line"},
        {"white pawn on the first", {{4, WHITE_KING}, {60, BLACK_KING}, {0, WHITE_PAWN}},
         "White pawn cannot be located on first line"},
        {"two white kings", {{4, WHITE_KING}, {6, WHITE_KING}, {60, BLACK_KING}, {56, WHITE_PAWN}},
         "Improper number of kings"},
        {"no black king", {{4, WHITE_KING}, {56, WHITE_PAWN}}, "Improper number of kings"},
        {"two promotion pawns", {{4, WHITE_KING}, {60, BLACK_KING}, {56, WHITE_PAWN}, {1, BLACK_PAWN}},
         "Improper number of pawns on promotion square"},
        {"none on its promotion rank", {{4, WHITE_KING}, {60, BLACK_KING}, {48, WHITE_PAWN}},
         "Improper number of pawns on promotion square"},
    };
    // Exactly one pawn must stand on its own promotion rank. A white pawn on 48 (a7) makes none,
    // and white on 56 (a8) with black on 1 (b1) makes two; both are refused with the same text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard board(false);
        std::memset(board.m_aBoard, 0, sizeof board.m_aBoard);
        std::memset(board.m_aPieceCounts, 0, sizeof board.m_aPieceCounts);
        for (auto [sq, code] : c.men) {
            board.m_aBoard[sq] = code;
            // The counts must match the squares, since the material code is compared below. Kings
            // are left out, and each other kind has a pair of entries, White first and Black one
            // after it.
            if ((code & KIND_MASK) != KIND_KING) ++board.m_aPieceCounts[PieceCountIndexOfKind(code & KIND_MASK) + ((code & COLOUR_BLACK) ? 1 : 0)];
        }
        // A leftover text shows that a legal position clears the error and does not merely leave
        // it alone.
        std::string error = "stale";
        // The result doubles as the verdict: 0 means refused, and a legal position yields its
        // material code, which is therefore never 0 here.
        const uint64_t type = CheckSetupPositionLegality(board, &error);
        if (c.error == nullptr) {
            EXPECT_NE(type, 0u);
            EXPECT_EQ(type, GetMaterialCode(board));
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(type, 0u);
            EXPECT_EQ(error, c.error);
        }
    }
}

}  // namespace
