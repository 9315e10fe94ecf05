// Move notation on a position: short notation of played moves, typed full
// notation with its refusals, short notation expanded and played, move lists.
#include "problems/move_notation.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/chess_exception.h"
#include "engine/run/search_context.h"
#include "problems/board_fixture.h"

namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1";

struct TWrittenCase {
    const char* m_szName;
    const char* m_szFen;
    const char* m_szFrom;
    const char* m_szTo;
    uint8_t m_byPromotion;
    const char* m_szExpected;
};

class WrittenMove : public ::testing::TestWithParam<TWrittenCase> {};

TEST_P(WrittenMove, ShortNotationOfThePlayedMove) {
    const TWrittenCase& c = GetParam();
    TBoardFixture f(c.m_szFen);
    TChessboard* after = TryGeneratedMove(f.board, MoveOf(c.m_szFrom, c.m_szTo, c.m_byPromotion));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(FormatLastMove(*after), c.m_szExpected);
    // The written text, read back on the same position, is the same move.
    TBoardFixture again(c.m_szFen);
    TChessboard* replayed = MakeMove(again.board, c.m_szExpected);
    ASSERT_NE(replayed, nullptr) << c.m_szExpected;
    EXPECT_TRUE(TMove::IsSameMove(replayed->m_LastMove, after->m_LastMove));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrittenMove,
    ::testing::Values(
        TWrittenCase{"KnightFile", "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1", "d2", 0, "Nbd2"},
        TWrittenCase{"KnightRank", "4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "b1", "d2", 0, "N1d2"},
        TWrittenCase{"KnightSquare", "4k3/8/8/8/8/1N3N2/8/1N2K3 w - - 0 1", "b1", "d2", 0, "Nb1-d2"},
        TWrittenCase{"PawnCapture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 0, "ed5"},
        TWrittenCase{"PawnCaptureTwoTakers", "4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "e4", "d5", 0, "e:d5"},
        TWrittenCase{"CapturePromotion", "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "d8", KIND_QUEEN, "ed8Q"},
        TWrittenCase{"Castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", 0, "0-0"},
        TWrittenCase{"PinnedKnightNoDisambiguation", "4r2k/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "b1", "c3", 0, "Nc3"},
        TWrittenCase{"PieceCapture", "4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", "c3", "d5", 0, "N:d5"},
        TWrittenCase{"CaptureWithFile", "4k3/8/8/3p4/8/2N1N3/8/4K3 w - - 0 1", "c3", "d5", 0, "Nc:d5"},
        // A capture with the whole square: the capture sign, no "-".
        TWrittenCase{"CaptureWithSquare", "4k3/8/8/3p4/1N6/2N1N3/8/4K3 w - - 0 1", "c3", "d5", 0, "Nc3:d5"},
        // The queen on b1 reaches a2 along a diagonal.
        TWrittenCase{"QueenOnADiagonal", "4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", "a1", "a2", 0, "Qaa2"},
        // The a8 rook is blocked by the knight on a5.
        TWrittenCase{"BlockedRook", "R3k3/8/8/N7/8/8/8/R3K3 w - - 0 1", "a1", "a3", 0, "Ra3"},
        // The e2 rook is pinned along the e-file but could go there along it.
        TWrittenCase{"PinnedRookAlongItsLine", "4r2k/8/8/R7/8/8/4R3/4K3 w - - 0 1", "a5", "e5", 0, "Rae5"},
        TWrittenCase{"BlackLongCastling", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8", "c8", 0, "0-0-0"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

struct TParseCase {
    const char* m_szName;
    const char* m_szFen;
    const char* m_szText;
    const char* m_szError;  // null: accepted
};

class TypedMove : public ::testing::TestWithParam<TParseCase> {};

TEST_P(TypedMove, AcceptedOrRefusedWithItsText) {
    const TParseCase& c = GetParam();
    TBoardFixture f(c.m_szFen);
    if (c.m_szError == nullptr) {
        EXPECT_NO_THROW(ParseMoveNotation(f.board, c.m_szText));
        return;
    }
    try {
        ParseMoveNotation(f.board, c.m_szText);
        FAIL() << "accepted " << c.m_szText;
    } catch (const ChessException& e) {
        EXPECT_STREQ(e.what(), c.m_szError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedMove,
    ::testing::Values(TParseCase{"Empty", kStart, "", "Empty string"},
                      TParseCase{"ShortPawn", kStart, "e4", "Short notation not supported."},
                      TParseCase{"ShortCapture", kStart, "Nxf3", "Short notation not supported."},
                      TParseCase{"FullWithX", kStart, "Ng1xf3", nullptr},
                      TParseCase{"Plain", kStart, "e2-e4", nullptr},
                      TParseCase{"LeadingMark", kStart, "xe2-e4", "Improper move description"},
                      TParseCase{"TooFar", kStart, "e2-e5", "Illegal move"},
                      TParseCase{"WrongPiece", kStart, "Bg1-f3", "Improper move description"},
                      TParseCase{"PinnedRookLeavingItsLine", "4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "Re2-d2", "Illegal move"},
                      TParseCase{"PinnedRookAlongItsLine", "4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "Re2-e5", nullptr},
                      TParseCase{"OwnPieceOnTheTarget", kStart, "Qd1-d2", "Improper move description"},
                      // Without a piece letter the mover must be a pawn.
                      TParseCase{"NoLetterIsAPawn", kStart, "g1-f3", "Improper move description"},
                      TParseCase{"LowerCaseLetter", kStart, "ng1-f3", nullptr},
                      TParseCase{"LeadingBlank", kStart, " Ng1-f3", nullptr},
                      // The short-notation test counts the blanks: five characters
                      // are read as full notation, which is too short.
                      TParseCase{"BlanksBeforeShortNotation", kStart, "   e4", "Improper string length"},
                      TParseCase{"BlackPawnPush", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - - 0 1", "e7-e5",
                                 nullptr},
                      TParseCase{"NoEnPassantWithoutDoubleStep", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5-d6",
                                 "Illegal move"}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST(TypedMove, EnPassantAfterTheDoubleStep) {
    TBoardFixture f("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    TChessboard* after = TryGeneratedMove(f.board, MoveOf("d7", "d5"));
    ASSERT_NE(after, nullptr);
    const TMove m = ParseMoveNotation(*after, "e5-d6");
    EXPECT_EQ(m.m_byTo, MoveOf("e5", "d6").m_byTo);
}

struct TPlayCase {
    const char* m_szName;
    const char* m_szFen;
    const char* m_szText;
    const char* m_szFrom;  // null: no result
    const char* m_szTo;
    uint8_t m_byPromotion;
};

class PlayedText : public ::testing::TestWithParam<TPlayCase> {};

TEST_P(PlayedText, PlaysTheMoveOrNothing) {
    const TPlayCase& c = GetParam();
    TBoardFixture f(c.m_szFen);
    TChessboard* after = MakeMove(f.board, c.m_szText);
    if (c.m_szFrom == nullptr) {
        EXPECT_EQ(after, nullptr);
        return;
    }
    ASSERT_NE(after, nullptr);
    const TMove want = MoveOf(c.m_szFrom, c.m_szTo, c.m_byPromotion);
    EXPECT_TRUE(TMove::IsSameMove(after->m_LastMove, want));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayedText,
    ::testing::Values(TPlayCase{"CastlingWithBlank", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "0-0 ", nullptr, nullptr, 0},
                      TPlayCase{"Castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "0-0", "e1", "g1", 0},
                      TPlayCase{"LeadingBlanks", kStart, "  e2-e4", "e2", "e4", 0},
                      TPlayCase{"ShortKnight", kStart, "Nf3", "g1", "f3", 0},
                      TPlayCase{"PromotionWithoutLetter", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", nullptr, nullptr, 0},
                      TPlayCase{"Promotion", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7-e8Q", "e7", "e8", KIND_QUEEN},
                      // Two pawns can take: the from file written first picks one,
                      // as the written short notation (e:d5) names it.
                      TPlayCase{"TwoTakersPawnX", "4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "exd5", "e4", "d5", 0},
                      TPlayCase{"TwoTakersPawnColon", "4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "e:d5", "e4", "d5", 0},
                      TPlayCase{"TwoTakersOtherPawn", "4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "cxd5", "c4", "d5", 0},
                      TPlayCase{"TwoTakersBlackPawn", "4k3/8/2p1p3/3P4/8/8/8/4K3 b - - 0 1", "ed5", "e6", "d5", 0},
                      TPlayCase{"TwoTakersFromSquare", "4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "e4xd5", "e4", "d5", 0},
                      // The file or rank in front of the capture sign decides.
                      TPlayCase{"FileBeforeTheSign", "4k3/8/8/3p4/8/2N1N3/8/4K3 w - - 0 1", "Ncxd5", "c3", "d5", 0},
                      TPlayCase{"RankBeforeTheSign", "4k3/8/8/8/8/1N6/3p4/1N2K3 w - - 0 1", "N1xd2", "b1", "d2", 0},
                      TPlayCase{"RankBeforeTheColon", "4k3/8/8/8/8/1N6/3p4/1N2K3 w - - 0 1", "N1:d2", "b1", "d2", 0},
                      TPlayCase{"FullNotationCapture", "4k3/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "c4:d5", "c4", "d5", 0},
                      // The e4 pawn named by its file is pinned: never the c4 pawn instead.
                      TPlayCase{"PinnedPawnNamedByItsFile", "4r2k/8/8/3p4/2P1P3/8/8/4K3 w - - 0 1", "exd5", nullptr,
                                nullptr, 0},
                      // Full notation of a pawn is read as typed: no capture on an
                      // empty d5, and not the d4 pawn's push.
                      TPlayCase{"FullNotationPawnStaysFull", "4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", "e4:d5", nullptr,
                                nullptr, 0},
                      // A capture by the e-pawn onto an empty d5 is no push of the d-pawn.
                      TPlayCase{"PawnCaptureOntoAnEmptySquare", "4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", "exd5", nullptr,
                                nullptr, 0},
                      // The e2 knight is pinned: Nc3 can only be the b1 knight.
                      TPlayCase{"PinnedKnightIsNoMover", "4r2k/8/8/8/8/8/4N3/1N2K3 w - - 0 1", "Nc3", "b1", "c3", 0},
                      TPlayCase{"HintedKnight", "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1", "d2", 0},
                      // The only knight that reaches d2 stands on f3, not on the b-file.
                      TPlayCase{"HintNamesNoMover", "4k3/8/8/8/8/5N2/8/4K3 w - - 0 1", "Nbd2", nullptr, nullptr, 0},
                      TPlayCase{"RankHint", "4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "N1d2", "b1", "d2", 0},
                      TPlayCase{"WrongPieceLetter", kStart, "Bg1-f3", nullptr, nullptr, 0},
                      TPlayCase{"PawnTakesPawnLetters", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "ed", "e4", "d5", 0},
                      TPlayCase{"CheckSign", kStart, "Nf3+", "g1", "f3", 0},
                      TPlayCase{"ShortPromotion", "3k4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "e7", "e8", KIND_QUEEN},
                      TPlayCase{"BlackLongCastling", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "0-0-0", "e8", "c8", 0}),
    [](const auto& info) { return std::string(info.param.m_szName); });

TEST(FindPosFrom, PawnPushesAndTheirErrors) {
    TBoardFixture twoPawns("4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1");
    EXPECT_EQ(FindPosFrom(twoPawns.board, KIND_PAWN, MoveOf("e3", "e4").m_byTo, ' '), MoveOf("e3", "e3").m_byFrom);
    TBoardFixture blocked("4k3/8/8/8/8/4N3/4P3/4K3 w - - 0 1");
    EXPECT_THROW(FindPosFrom(blocked.board, KIND_PAWN, MoveOf("e3", "e4").m_byTo, ' '), std::string);
}

// The short capture en passant is found from Black's double step just played.
TEST(PlayMoveList, EnPassantInShortNotation) {
    TBoardFixture f("4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1");
    for (const char* text : {"d5 exd6", "d5 ed"}) {
        SCOPED_TRACE(text);
        TChessboard* end = PlayMoveList(f.board, text);
        ASSERT_NE(end, nullptr);
        EXPECT_TRUE(TMove::IsSameMove(end->m_LastMove, MoveOf("e5", "d6")));
        EXPECT_EQ(end->m_aBoard[MoveOf("d5", "d5").m_byFrom], NO_PIECE);
    }
}

TEST(PlayMoveList, WholeListOrNothing) {
    TBoardFixture f(kStart);
    TChessboard* end = PlayMoveList(f.board, "1. e4 e5 2. Nf3 Nc6");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->m_aBoard[MoveOf("c6", "c6").m_byFrom], BLACK_KNIGHT);
    EXPECT_EQ(f.board.m_shPliesLeft - end->m_shPliesLeft, 4);

    EXPECT_EQ(PlayMoveList(f.board, "1. e4 e5 2. Nf9"), nullptr);
    // The slot after the start board holds a copy of the start board again.
    const TChessboard& slot = f.board.m_pSearchContext->m_pPlyStack[f.board.m_shPliesLeft];
    EXPECT_EQ(std::memcmp(slot.m_aBoard, f.board.m_aBoard, 64), 0);
    EXPECT_EQ(PlayMoveList(f.board, "   "), &f.board);
}

// A stored move is checked against the piece its text names, the side to
// move, the target, pins and the path.
TEST(StoredMove, PlayableByTextPiecePinAndPath) {
    struct Row {
        const char* fen;
        const char* from;
        const char* to;
        const char* text;
        bool playable;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", "f1", "c4", "Bc4", true},  // a bishop letter fits a queen
        {"4k3/8/8/8/8/8/4P3/4KQ2 w - - 0 1", "f1", "c4", "Bc4", false},  // e2 blocks
        {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", "f1", "f4", "Rf1-f4", true},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", "f1", "c4", "Qf1-c4", false},  // a bishop is not a queen
        {kStart, "g1", "f3", "Ng1-f3", true},
        {kStart, "g1", "f3", "Bg1-f3", false},  // the text names another piece
        {kStart, "g1", "f3", "g1-f3", false},   // no letter: a pawn
        {kStart, "g1", "f3", "Xg1-f3", false},  // no such piece letter
        {kStart, "e2", "e4", "e2-e4", true},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2", "e4", "e2-e4", false},  // e3 occupied
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", "0-0", true},
        {"4k3/8/8/8/8/8/8/4KB1R w K - 0 1", "e1", "g1", "0-0", false},  // f1 occupied
        {kStart, "e7", "e5", "e7-e5", false},  // Black's pawn while White is to move
        {kStart, "d1", "d2", "Qd1-d2", false}, // own piece on the target
        {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2", "d3", "Be2-d3", false},  // leaves the pin line
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2", "e5", "Re2-e5", true},   // moves along it
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "e2", "Ke1-e2", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.text);
        TBoardFixture f(r.fen);
        EXPECT_EQ(IsStoredMovePlayable(f.board, MoveOf(r.from, r.to), r.text), r.playable);
    }
    TBoardFixture f(kStart);
    TMove off = MoveOf("e2", "e4");
    off.m_byTo = 64;
    EXPECT_FALSE(IsStoredMovePlayable(f.board, off, "e2-e4"));
    TBoardFixture black("4k3/4p3/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_TRUE(IsStoredMovePlayable(black.board, MoveOf("e7", "e5"), "e7-e5"));
}

struct TMarkCase {
    const char* m_szName;
    const char* m_szFen;
    const char* m_szFrom;
    const char* m_szTo;
    uint8_t m_byOneColourPlay;
    const char* m_szExpected;
};

class SolutionMark : public ::testing::TestWithParam<TMarkCase> {};

TEST_P(SolutionMark, FollowsTheMoveText) {
    const TMarkCase& c = GetParam();
    TBoardFixture f(c.m_szFen);
    f.board.m_byOneColorPlay = c.m_byOneColourPlay;
    EXPECT_EQ(FormatSolutionMoves(f.board, {MoveOf(c.m_szFrom, c.m_szTo)}, true), c.m_szExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SolutionMark,
    ::testing::Values(
        TMarkCase{"DoubleCheck", "4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", "e4", "f6", 0, "Ne4-f6++"},
        TMarkCase{"Stalemate", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "c1", "c7", 0, "Qc1-c7="},
        // Black's pass of one-colour play is a move: no stalemate.
        TMarkCase{"StalemateWithAPass", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "c1", "c7", 3, "Qc1-c7"},
        TMarkCase{"MateWithAPass", "k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1", "h8", 2, "Rh1-h8x"},
        TMarkCase{"QuietMove", "k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1", "h2", 0, "Rh1-h2"}),
    [](const ::testing::TestParamInfo<TMarkCase>& info) { return std::string(info.param.m_szName); });

TEST(SolutionText, MarksForMateCheckAndStalemate) {
    TBoardFixture mate("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1");
    EXPECT_EQ(FormatSolutionMoves(mate.board, {MoveOf("a1", "a6")}, true), "Ra1-a6");
    TBoardFixture check("k7/8/1K6/8/8/8/8/7R w - - 0 1");
    EXPECT_EQ(FormatSolutionMoves(check.board, {MoveOf("h1", "h8")}, true), "Rh1-h8x");
    EXPECT_EQ(FormatSolutionMoves(check.board, {MoveOf("h1", "a1")}, true), "Rh1-a1+");
    TBoardFixture stalemate("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1");
    EXPECT_EQ(FormatSolutionMoves(stalemate.board, {MoveOf("c1", "c7")}, true), "Qc1-c7=");
    EXPECT_EQ(FormatSolutionMoves(check.board, {}, true), "no solution");
    EXPECT_EQ(FormatSolutionMoves(check.board, {}, false), "");
}

}  // namespace
