// The window's session without a window: moves on the board, take-back and
// redo, set-up edits with undo, the start-position check, the history of
// viewed problems and the change snapshot.
#include "gui/board_session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/search_context.h"
#include "problems/board_fixture.h"
#include "gui/startup_checks.h"
#include "gui/window_texts.h"
#include "platform/ini_file.h"
#include "platform/temp_folder.h"
#include "problems/problem_file.h"
#include "problems/program_options.h"

namespace {

// A session over three problems, the first a mate in 2 from the initial array.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        TProblemCollection c;
        ReadProblemFileText("UTF-8\n1 #2\n{Start}\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1\n\n"
                            "2 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n\n"
                            "3 #2\n{Promotion}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n",
                            c);
        s.AssignCollection(std::move(c));
        std::string error;
        ASSERT_TRUE(s.LeaveSetupMode(error)) << error;
    }
    TBoardSession s;
    std::string status;
};

TEST_F(Session, StartsInSetupModeOnTheFirstProblem) {
    TBoardSession fresh;
    TProblemCollection c;
    ReadProblemFileText("UTF-8\n1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n", c);
    fresh.AssignCollection(std::move(c));
    EXPECT_EQ(fresh.CurrentId(), 1u);
    EXPECT_TRUE(fresh.IsSetupMode());
    EXPECT_FALSE(fresh.IsProblemChanged());
}

TEST_F(Session, EmptyCollectionGetsANewProblemWithTwoKings) {
    TBoardSession fresh;
    fresh.AssignCollection(TProblemCollection{});
    ASSERT_NE(fresh.CurrentProblem(), nullptr);
    const TChessboard* b = fresh.DisplayedBoard();
    EXPECT_EQ(b->m_aBoard[4], WHITE_KING);
    EXPECT_EQ(b->m_aBoard[60], BLACK_KING);
    EXPECT_TRUE(fresh.IsSetupMode());
    EXPECT_TRUE(fresh.IsProblemChanged());  // a new problem always reads as changed
}

TEST_F(Session, PlayTakeBackAndRedo) {
    ASSERT_EQ(s.PlayMove(MoveOf("e2", "e4"), status), TBoardSession::TPlayResult::Made);
    ASSERT_EQ(s.PlayMove(MoveOf("e7", "e5"), status), TBoardSession::TPlayResult::Made);
    EXPECT_EQ(s.PlayMove(MoveOf("e4", "e5"), status), TBoardSession::TPlayResult::Illegal);
    EXPECT_EQ(s.MoveTexts(), (std::vector<std::string>{"e4", "e5"}));
    EXPECT_EQ(s.MovesMade(), 2);

    EXPECT_TRUE(s.TakeBackMove());
    EXPECT_TRUE(s.TakeBackMove());
    EXPECT_TRUE(s.IsAtStart());
    EXPECT_FALSE(s.IsSetupMode());  // the start is shown outside set-up mode
    EXPECT_FALSE(s.TakeBackMove());
    EXPECT_EQ(s.TakenBackMoves().size(), 2u);

    std::string error;
    EXPECT_TRUE(s.RedoMove(error));
    EXPECT_EQ(s.MoveTexts(), (std::vector<std::string>{"e4"}));
    // Another move than the next taken-back one empties the list.
    ASSERT_EQ(s.PlayMove(MoveOf("d7", "d5"), status), TBoardSession::TPlayResult::Made);
    EXPECT_TRUE(s.TakenBackMoves().empty());
}

TEST_F(Session, NoMovesBeyondTheStipulation) {
    for (auto [from, to] : {std::pair{"e2", "e4"}, {"e7", "e5"}, {"d2", "d4"}})
        ASSERT_EQ(s.PlayMove(MoveOf(from, to), status), TBoardSession::TPlayResult::Made);
    EXPECT_EQ(s.PlayMove(MoveOf("d7", "d5"), status), TBoardSession::TPlayResult::NoMovesLeft);
}

TEST_F(Session, InvalidStartPositionIsToldAndNothingIsPlayed) {
    s.EnterSetupMode();
    s.SetupRemovePiece(MoveOf("e8", "e8").m_byFrom);
    std::string error;
    EXPECT_FALSE(s.LeaveSetupMode(error));
    EXPECT_EQ(error, "Illegal number of kings.");
    EXPECT_EQ(s.PlayMove(MoveOf("e2", "e4"), status), TBoardSession::TPlayResult::InvalidPosition);
    EXPECT_EQ(status, "Invalid position: Illegal number of kings.");
    EXPECT_EQ(s.MovesMade(), 0);

    // Black in check at the start is refused too.
    s.UndoPositionEdit();
    s.EnterSetupMode();
    s.SetupMovePiece(MoveOf("d1", "d1").m_byFrom, MoveOf("h5", "h5").m_byFrom);
    s.SetupRemovePiece(MoveOf("f7", "f7").m_byFrom);
    s.LeaveSetupMode(error);
    EXPECT_EQ(s.PlayMove(MoveOf("e2", "e4"), status), TBoardSession::TPlayResult::InvalidPosition);
    EXPECT_EQ(status, "Invalid position: Black king cannot be checked in starting position.");
}

TEST_F(Session, SetupEditsUndoAndRedo) {
    s.EnterSetupMode();
    const uint8_t e2 = MoveOf("e2", "e2").m_byFrom, e4 = MoveOf("e4", "e4").m_byFrom;
    s.SetupMovePiece(e2, e4);
    s.SetupPlacePiece(MoveOf("a5", "a5").m_byFrom, BLACK_QUEEN);
    EXPECT_TRUE(s.IsProblemChanged());
    EXPECT_EQ(s.DisplayedBoard()->m_aBoard[e4], WHITE_PAWN);
    EXPECT_TRUE(s.UndoPositionEdit());
    EXPECT_TRUE(s.UndoPositionEdit());
    EXPECT_FALSE(s.UndoPositionEdit());
    EXPECT_EQ(s.DisplayedBoard()->m_aBoard[e2], WHITE_PAWN);
    EXPECT_FALSE(s.IsProblemChanged());  // undone by hand: unchanged again
    EXPECT_TRUE(s.RedoPositionEdit());
    EXPECT_EQ(s.DisplayedBoard()->m_aBoard[e4], WHITE_PAWN);

    EXPECT_TRUE(s.ChangeStipulationLength(+1));
    EXPECT_EQ(s.CurrentProblem()->m_shPlies, 5);
    EXPECT_TRUE(s.UndoPositionEdit());
    EXPECT_EQ(s.CurrentProblem()->m_shPlies, 3);
}

TEST_F(Session, UndoStepsStayWithTheirProblem) {
    s.EnterSetupMode();
    s.SetupRemovePiece(MoveOf("a2", "a2").m_byFrom);
    ASSERT_TRUE(s.CanUndo());
    ASSERT_TRUE(s.NavigateProblems(+1));
    // Undo after switching problems must never write the old problem's squares here.
    EXPECT_FALSE(s.UndoPositionEdit());
    EXPECT_EQ(s.DisplayedBoard()->m_aBoard[MoveOf("a1", "a1").m_byFrom], WHITE_ROOK);
}

TEST_F(Session, NavigationAndHistory) {
    EXPECT_TRUE(s.NavigateProblems(+1));
    EXPECT_TRUE(s.NavigateProblems(+1));
    EXPECT_EQ(s.CurrentId(), 3u);
    EXPECT_FALSE(s.NavigateProblems(+1));  // the last one: the window offers a new problem
    EXPECT_TRUE(s.NavigateProblems(-1));
    EXPECT_EQ(s.CurrentId(), 2u);
    EXPECT_TRUE(s.HistoryBack());
    EXPECT_EQ(s.CurrentId(), 3u);
    EXPECT_TRUE(s.HistoryBack());
    EXPECT_TRUE(s.HistoryBack());
    EXPECT_EQ(s.CurrentId(), 1u);
    EXPECT_FALSE(s.HistoryBack());
    EXPECT_TRUE(s.HistoryForward());
    // A new visit drops the forward part of the history.
    s.ShowProblemById(3, true);
    EXPECT_EQ(s.ViewedProblems(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(s.HistoryForward());
    EXPECT_EQ(s.NewProblem(), 4u);
    EXPECT_TRUE(s.IsSetupMode());
}

TEST_F(Session, KeyMoveIsPlayedFromTheStart) {
    ASSERT_TRUE(s.NavigateProblems(+1));
    ASSERT_TRUE(s.PlayKeyMove(MoveOf("a1", "a6")));
    EXPECT_EQ(s.MoveTexts(), (std::vector<std::string>{"Ra6"}));
}

TEST(StartupChecks, ResumeOfferAndSecondInstanceNote) {
    platform_test::TempFolder dir;
    const auto reg = dir / "AutoSave.tmpReg", problem = dir / "AutoSave.cp";
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::None);
    std::ofstream(reg) << "x";
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::InfoOnly);
    std::ofstream(problem) << "UTF-8\n";
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::Ask);
    // A live process of another program with the recorded id: still offered.
    std::filesystem::path ini = reg;
    ini += ".ini";
    platform::WritePrivateProfileString("AutoSave", "ProcessId", std::to_string(platform::GetCurrentProcessId()), ini);
    platform::WritePrivateProfileString("AutoSave", "ProcessFileName", "/nowhere/else", ini);
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::Ask);

    EXPECT_EQ(ReadSecondInstanceNote(dir / "options.ini").m_nWarnLevel, 2);
    EXPECT_EQ(ReadSecondInstanceNote(dir / "options.ini").m_nLanguageId, 1);
    platform::WritePrivateProfileString("chess", "LanguageId", "2", dir / "options.ini");
    EXPECT_EQ(ReadSecondInstanceNote(dir / "options.ini").m_nLanguageId, 2);

    // A second lock on the same name is found held.
    platform::SingleInstanceLock first(kInstanceLockName, dir.path());
    platform::SingleInstanceLock second(kInstanceLockName, dir.path());
    EXPECT_TRUE(first.IsAcquired());
    EXPECT_TRUE(second.IsHeldElsewhere());
}

TEST(WindowTexts, EveryTextHasItsThreeForms) {
    for (const TMenuCommand& c : MenuCommands())
        for (int language : {0, 1, 2}) EXPECT_STRNE(SelectLanguageText(c.m_text, language), "") << c.m_nId;
    EXPECT_STREQ(SelectLanguageText(texts::Question, 7), "Question");  // any other id is English
    EXPECT_STREQ(SelectLanguageText(texts::Question, 0), "Pytanie");
    EXPECT_STREQ(SelectLanguageText(texts::Question, 2), "Питання");
}

}  // namespace

namespace {

// The status after a White move tells the threat, the kind of mate, or the
// stalemate.
TEST(SessionStatus, WhiteMovesTellThreatsMatesAndStalemate) {
    struct Row {
        const char* fen;
        const char *from, *to;
        const char* status;
    } rows[] = {
        {"k7/8/1K6/8/8/8/7R/8 w - - 0 1", "h2", "h7", "threat: Rh7-h8 (#1)"},
        {"4k3/8/4K3/8/8/8/8/R7 w - - 0 1", "a1", "a8", " ideal mate"},
        {"k7/8/1KQ5/8/8/8/8/8 w - - 0 1", "c6", "c7", "Stalemate"},
    };
    for (const Row& r : rows) {
        TBoardFixture f(r.fen);
        TChessboard* after = PrepareChild(f.board);
        TMove move = MoveOf(r.from, r.to);
        ASSERT_EQ(after->MakeWhiteMoveForGui(move), MOVE_MADE) << r.fen;
        EXPECT_EQ(WhiteMoveStatus(*after), r.status) << r.fen;
    }
}

}  // namespace

namespace {

// The texts of a problem can be undone while it is searched; nothing else.
TEST_F(Session, TextOnlyStepsWhileSearching) {
    TChessProblem& p = *s.CurrentProblem();
    EXPECT_FALSE(s.CanUndoTextOnly()) << "an empty stack";
    s.EditProblem([](TChessProblem& q) { q.m_wsDescription = L"First"; });
    s.EditProblem([](TChessProblem& q) { q.m_setTags.insert(L"miniature"); });
    EXPECT_TRUE(s.CanUndoTextOnly());
    EXPECT_TRUE(s.UndoPositionEdit(true));
    EXPECT_TRUE(p.m_setTags.empty());
    EXPECT_TRUE(s.CanRedoTextOnly());
    EXPECT_TRUE(s.UndoPositionEdit(true));
    EXPECT_EQ(p.m_wsDescription, L"Start");
    EXPECT_TRUE(s.RedoPositionEdit(true));
    EXPECT_EQ(p.m_wsDescription, L"First");

    s.EnterSetupMode();
    s.SetupRemovePiece(MoveOf("a2", "a2").m_byFrom);
    EXPECT_FALSE(s.CanUndoTextOnly()) << "the squares differ";
    EXPECT_FALSE(s.UndoPositionEdit(true));
    EXPECT_EQ(p.m_pRootBoard->m_aBoard[MoveOf("a2", "a2").m_byFrom], NO_PIECE);
    EXPECT_TRUE(s.UndoPositionEdit(false));
    EXPECT_EQ(p.m_pRootBoard->m_aBoard[MoveOf("a2", "a2").m_byFrom], WHITE_PAWN);

    EXPECT_TRUE(s.ChangeStipulationLength(+1));
    s.EditProblem([](TChessProblem& q) { q.m_wsDescription = L"Longer"; });
    EXPECT_TRUE(s.UndoPositionEdit(true)) << "the text step on top";
    EXPECT_FALSE(s.CanUndoTextOnly()) << "the stipulation differs";
    s.EditProblem([](TChessProblem& q) {
        q.m_wsDescription = L"With a variant";
        q.m_mapVariants[L"Main variant"].m_wsName = L"Main variant";
    });
    EXPECT_FALSE(s.CanUndoTextOnly()) << "the variants differ";
}

const char* const kWithMainVariant =
    "UTF-8\n1 #2\n{Start}\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1\n\n"
    "2 #2\n//!VARIANTS\n//!{Main variant}Ra1-a6 b7:a6 b6-b7\n//!ENDVARIANTS\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n";

// With ShowMainVariant the main variant waits to be replayed whenever its
// problem is shown at the start, and comes back when an undo brings the
// variants back.
TEST(SessionMainVariant, OfferedWhenShownAndAfterUndo) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        ProgramOptions().ShowMainVariant = on;
        TBoardSession s;
        TProblemCollection c;
        ReadProblemFileText(kWithMainVariant, c);
        s.AssignCollection(std::move(c));
        EXPECT_TRUE(s.TakenBackMoves().empty()) << "the first problem has none";
        ASSERT_TRUE(s.ShowProblemById(2, true));
        EXPECT_TRUE(s.IsAtStart()) << "the board stays at the start";
        EXPECT_EQ(s.TakenBackMoves().size(), on ? 3u : 0u);
        if (!on) continue;
        std::string error;
        EXPECT_TRUE(s.RedoMove(error));
        EXPECT_EQ(s.MoveTexts().size(), 1u);

        s.TakeBackAllMoves(true);
        s.EditProblem([](TChessProblem& q) { q.m_mapVariants.clear(); });
        EXPECT_TRUE(s.TakenBackMoves().empty());
        ASSERT_TRUE(s.UndoPositionEdit());
        EXPECT_EQ(s.TakenBackMoves().size(), 3u) << "the variants came back with the undo";
    }
    ProgramOptions().ShowMainVariant = true;
}

}  // namespace
