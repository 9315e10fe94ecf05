// The window's session without a window: moves on the board, take-back and
// redo, set-up edits with undo, the start-position check, the history of
// viewed problems and the change snapshot.
#include "gui/board_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/run/search_context.h"
#include "problems/board_fixture.h"
#include "gui/startup_checks.h"
#include "stores/registers/auto_save.h"
#include "gui/window_texts.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "problems/problem_file.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "problems/sort_indications.h"
#include "engine/bookkeeping/make_move.h"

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

// A stored move whose text names another piece than the one on its from
// square is refused like an illegal one, and nothing of the variant stays.
TEST_F(Session, AVariantMoveMustMatchItsText) {
    struct Row {
        const char* text;
        TBoardSession::TVariantPlay result;
    } rows[] = {{"Ng8-f6", TBoardSession::TVariantPlay::Played}, {"Bg8-f6", TBoardSession::TVariantPlay::InvalidMove}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        TVariant v;
        v.m_vMoves.resize(2);
        v.m_vMoves[0].m_Move = MoveOf("e2", "e4");
        v.m_vMoves[0].m_sMoveText = "e2-e4";
        v.m_vMoves[1].m_Move = MoveOf("g8", "f6");
        v.m_vMoves[1].m_sMoveText = r.text;
        const TBoardSession::TVariantPlayResult played = s.PlayVariant(v, false);
        EXPECT_EQ(played.m_result, r.result);
        if (r.result == TBoardSession::TVariantPlay::InvalidMove) {
            EXPECT_EQ(played.m_sMoveText, r.text);
            EXPECT_TRUE(s.IsAtStart());
        } else {
            EXPECT_EQ(s.MovesMade(), 2);
        }
    }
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

uint8_t Square(const char* name) { return MoveOf(name, name).m_byFrom; }

// Every field the change test compares: an edit makes the problem changed,
// putting the old value back by hand makes it unchanged again.
TEST_F(Session, EachComparedFieldCountsAsAChange) {
    ASSERT_TRUE(s.NavigateProblems(+1));  // Morphy, with a rook on a1
    TChessProblem& p = *s.CurrentProblem();
    TVariant v;
    v.m_wsName = L"try";
    v.m_vMoves.push_back({MoveOf("a1", "a6"), "Ra1-a6", L""});
    p.m_mapVariants[L"try"] = v;
    s.SnapshotProblemState(false);
    struct Case {
        const char* name;
        std::function<void(TChessProblem&)> edit, undo;
    };
    const Case cases[] = {
        {"stipulation", [](TChessProblem& q) { q.m_shPlies = 5; }, [](TChessProblem& q) { q.m_shPlies = 3; }},
        {"type", [](TChessProblem& q) { q.m_byType = PROBLEM_SELFMATE; },
         [](TChessProblem& q) { q.m_byType = PROBLEM_DIRECT_MATE; }},
        {"description", [](TChessProblem& q) { q.m_wsDescription = L"x"; },
         [](TChessProblem& q) { q.m_wsDescription = L"Morphy"; }},
        {"square", [](TChessProblem& q) { q.m_pRootBoard->m_aBoard[Square("h1")] = WHITE_ROOK; },
         [](TChessProblem& q) { q.m_pRootBoard->m_aBoard[Square("h1")] = NO_PIECE; }},
        {"tag", [](TChessProblem& q) { q.m_setTags.insert(L"pendulum"); },
         [](TChessProblem& q) { q.m_setTags.clear(); }},
        {"variant name",
         [](TChessProblem& q) {
             TVariant w = q.m_mapVariants.at(L"try");
             q.m_mapVariants.clear();
             q.m_mapVariants[L"key"] = w;
         },
         [](TChessProblem& q) {
             TVariant w = q.m_mapVariants.at(L"key");
             q.m_mapVariants.clear();
             q.m_mapVariants[L"try"] = w;
         }},
        {"variant added", [](TChessProblem& q) { q.m_mapVariants[L"zz"] = q.m_mapVariants.at(L"try"); },
         [](TChessProblem& q) { q.m_mapVariants.erase(L"zz"); }},
        {"variant removed", [](TChessProblem& q) { q.m_mapVariants.clear(); },
         [&v](TChessProblem& q) { q.m_mapVariants[L"try"] = v; }},
        {"move text", [](TChessProblem& q) { q.m_mapVariants.at(L"try").m_vMoves[0].m_sMoveText = "Ra6"; },
         [](TChessProblem& q) { q.m_mapVariants.at(L"try").m_vMoves[0].m_sMoveText = "Ra1-a6"; }},
        {"comment", [](TChessProblem& q) { q.m_mapVariants.at(L"try").m_vMoves[0].m_wsComment = L"!"; },
         [](TChessProblem& q) { q.m_mapVariants.at(L"try").m_vMoves[0].m_wsComment.clear(); }},
        {"sort indication", [](TChessProblem& q) { SetProblemSortIndications(q, "1.Ra1-a6"); },
         [](TChessProblem& q) { SetProblemSortIndications(q, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(s.IsProblemChanged());
        c.edit(p);
        EXPECT_TRUE(s.IsProblemChanged());
        c.undo(p);
        EXPECT_FALSE(s.IsProblemChanged());
    }
    // The same texts over other move records are no change; neither are the
    // indications a run adds from the built-in tables.
    p.m_mapVariants.at(L"try").m_vMoves[0].m_Move = MoveOf("a1", "a5");
    EXPECT_FALSE(s.IsProblemChanged());
    TSortIndication builtIn;
    builtIn.m_bBuiltIn = true;
    p.m_mapSortIndications[1].push_back(builtIn);
    EXPECT_FALSE(s.IsProblemChanged());
    EXPECT_FALSE(s.AreSortIndicationsChanged(p.m_mapSortIndications));
}

TEST_F(Session, SortIndicationsAreComparedItemByItem) {
    TChessProblem& p = *s.CurrentProblem();
    SetProblemSortIndications(p, "1.e2-e4, 2.Qd1-h5");
    s.SnapshotProblemState(false);
    TMoveIndications other = p.m_mapSortIndications;
    EXPECT_FALSE(s.AreSortIndicationsChanged(other));
    struct Case {
        const char* text;
        bool changed;
    };
    for (const Case& c : {Case{"1.e2-e4, 2.Qd1-h5", false}, Case{"1.e2-e4", true}, Case{"1.e2-e4, 2.Qd1-h5+", true},
                          Case{"1.e2-e4, 1.Qd1-h5", true}, Case{"1.e2-e4, 2.Qd1-h5, 2.Bf1-c4", true}, Case{"", true}}) {
        SCOPED_TRACE(c.text);
        SetSortIndicationsFromText(other, c.text);
        EXPECT_EQ(s.AreSortIndicationsChanged(other), c.changed);
    }
}

// A revert puts back the snapshot: what was saved stays, later edits go,
// whether or not they made an undo step.
TEST_F(Session, RevertRestoresTheSavedStateNotTheStartOfTheVisit) {
    s.EnterSetupMode();
    s.SetupPlacePiece(Square("h4"), WHITE_QUEEN);  // edit A
    s.SnapshotProblemState(false);                 // saved
    s.SetupRemovePiece(Square("a2"));              // edit B, with an undo step
    TChessProblem& p = *s.CurrentProblem();
    p.m_wsDescription = L"retitled";               // edits without undo steps
    SetProblemSortIndications(p, "1.Qh4-e7");
    p.m_setTags.insert(L"miniature");
    p.m_shPlies = 7;
    ASSERT_TRUE(s.IsProblemChanged());

    EXPECT_FALSE(s.RevertProblemChanges());
    EXPECT_FALSE(s.IsProblemChanged());
    EXPECT_EQ(p.m_pRootBoard->m_aBoard[Square("h4")], WHITE_QUEEN);
    EXPECT_EQ(p.m_pRootBoard->m_aBoard[Square("a2")], WHITE_PAWN);
    EXPECT_EQ(p.m_wsDescription, L"Start");
    EXPECT_TRUE(p.m_mapSortIndications.empty());
    EXPECT_TRUE(p.m_setSortIndicationMoves.empty());
    EXPECT_TRUE(p.m_setTags.empty());
    EXPECT_EQ(p.m_shPlies, 3);
    EXPECT_EQ(p.m_shSearchPlies.load(), 3);
    EXPECT_EQ(p.m_pRootBoard->m_shPliesTotal, 3);
    EXPECT_EQ(s.DisplayedBoard()->m_aBoard[Square("h4")], WHITE_QUEEN);
    EXPECT_FALSE(s.CanUndo());
}

TEST_F(Session, AGamesPlayedMovesAreItsChange) {
    TProblemCollection c;
    ReadProblemFileText("UTF-8\n1 game\n{Game}\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1\n", c);
    TBoardSession g;
    g.AssignCollection(std::move(c));
    std::string error;
    g.LeaveSetupMode(error);
    ASSERT_EQ(g.CurrentProblem()->m_byType, PROBLEM_GAME);
    ASSERT_FALSE(g.IsProblemChanged());
    ASSERT_EQ(g.PlayMove(MoveOf("e2", "e4"), status), TBoardSession::TPlayResult::Made);
    EXPECT_TRUE(g.IsProblemChanged());
    EXPECT_FALSE(g.RevertProblemChanges());
    EXPECT_TRUE(g.IsAtStart());
    EXPECT_FALSE(g.IsProblemChanged());
    // A direct-mate problem's moves on the board are no edit.
    ASSERT_EQ(s.PlayMove(MoveOf("e2", "e4"), status), TBoardSession::TPlayResult::Made);
    EXPECT_FALSE(s.IsProblemChanged());
}

// A game is shown again where its moves had brought it, whichever way it is
// reached; a mate problem is shown from its start. Moves taken back before
// leaving stay for Redo and are not replayed.
TEST(SessionGames, AGameIsShownAgainWhereItStood) {
    struct Case {
        const char* name;
        const char* header;  // of problem 1
        int takenBackBeforeLeaving;
        int movesOnReturn;
        bool byHistory;
    };
    const Case cases[] = {
        {"game, next and previous", "1 game", 0, 3, false},
        {"game, back in the history", "1 game", 0, 3, true},
        {"game with a move taken back", "1 game", 1, 2, false},
        {"mate problem", "1 #9", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProblemCollection col;
        ReadProblemFileText(std::string("UTF-8\n") + c.header +
                                "\n{One}\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1\n\n"
                                "2 #2\n{Two}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n",
                            col);
        TBoardSession g;
        int shown = 0;
        g.SetProblemShownHook([&] { ++shown; });
        g.AssignCollection(std::move(col));
        EXPECT_EQ(shown, 1) << "the first problem of the collection";
        std::string error, status;
        ASSERT_TRUE(g.LeaveSetupMode(error)) << error;
        for (auto [from, to] : {std::pair{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}})
            ASSERT_EQ(g.PlayMove(MoveOf(from, to), status), TBoardSession::TPlayResult::Made);
        for (int k = 0; k < c.takenBackBeforeLeaving; ++k) ASSERT_TRUE(g.TakeBackMove());
        ASSERT_TRUE(g.NavigateProblems(+1));
        EXPECT_EQ(g.CurrentId(), 2u);
        EXPECT_TRUE(g.IsAtStart());
        if (c.byHistory) ASSERT_TRUE(g.HistoryBack());
        else ASSERT_TRUE(g.NavigateProblems(-1));
        EXPECT_EQ(g.CurrentId(), 1u);
        EXPECT_EQ(shown, 3);
        EXPECT_EQ(g.MovesMade(), c.movesOnReturn);
        if (c.movesOnReturn == 3) {
            EXPECT_EQ(g.DisplayedBoard()->m_aBoard[SquareOf(5, 2)], WHITE_KNIGHT);
        }
        // What was taken back before leaving is still there to redo.
        if (c.takenBackBeforeLeaving > 0) {
            ASSERT_TRUE(g.RedoMove(error));
            EXPECT_EQ(g.MovesMade(), 3);
        }
    }
}

TEST_F(Session, DroppedNewProblemLeavesTheHistoryAndShowsTheLastProblem) {
    ASSERT_TRUE(s.NavigateProblems(+1));
    const uint32_t id = s.NewProblem();  // 4: history 1 2 4
    ASSERT_TRUE(s.ShowProblemById(3, true));
    ASSERT_TRUE(s.ShowProblemById(id, true));
    s.SnapshotProblemState(true);  // still never saved
    ASSERT_EQ(s.ViewedProblems(), (std::vector<uint32_t>{1, 2, id, 3, id}));
    ASSERT_EQ(s.ViewedIndex(), 4);

    EXPECT_TRUE(s.RevertProblemChanges());
    EXPECT_EQ(s.Collection().m_mapProblems.count(id), 0u);
    EXPECT_EQ(s.CurrentId(), 3u);  // the last problem, not the first
    // Two entries at or before the position went; the last one shown is pushed.
    EXPECT_EQ(s.ViewedProblems(), (std::vector<uint32_t>{1, 2, 3, 3}));
    EXPECT_EQ(s.ViewedIndex(), 3);
    EXPECT_FALSE(s.IsProblemChanged());
}

TEST_F(Session, HistoryEntriesOfAGoneProblem) {
    struct Case {
        std::vector<uint32_t> viewed;
        int index;
        uint32_t removed;
        std::vector<uint32_t> left;
        int indexAfter;
    };
    const Case cases[] = {
        {{1, 2, 3}, 2, 2, {1, 3}, 1},        // before the position
        {{1, 2, 3}, 0, 3, {1, 2}, 0},        // after it
        {{1, 2, 1, 3}, 3, 1, {2, 3}, 1},     // twice
        {{1, 2, 3}, 1, 2, {1, 3}, 0},        // the position's own entry: back to the one before
        {{2}, 0, 2, {}, -1},                 // the only entry
    };
    for (const Case& c : cases) {
        TBoardSession h;
        TProblemCollection col;
        ReadProblemFileText("UTF-8\n1 #2\n{a}\n4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n\n2 #2\n{b}\n4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n\n"
                            "3 #2\n{c}\n4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n",
                            col);
        h.AssignCollection(std::move(col));
        h.ClearHistory();
        for (uint32_t id : c.viewed) h.PushViewedProblem(id);
        while (h.ViewedIndex() > c.index) ASSERT_TRUE(h.HistoryBack());
        h.RemoveFromHistory(c.removed);
        EXPECT_EQ(h.ViewedProblems(), c.left);
        EXPECT_EQ(h.ViewedIndex(), c.indexAfter);
    }
}

// A selfmate of n moves (2n + 1 half-moves) and a direct mate of n moves
// (2n - 1) become each other; the other command leaves the length alone.
TEST_F(Session, ProblemTypeCommandsKeepTheNumberOfMoves) {
    struct Case {
        uint8_t type;
        uint16_t plies;
        uint8_t command;
        uint16_t pliesAfter;
        bool changed;
        const char* text;
    };
    for (const Case& c : {Case{PROBLEM_SELFMATE, 5, PROBLEM_DIRECT_MATE, 3, true, "#2"},
                          Case{PROBLEM_DIRECT_MATE, 3, PROBLEM_SELFMATE, 5, true, "s#2"},
                          Case{PROBLEM_DIRECT_MATE, 5, PROBLEM_DIRECT_MATE, 5, false, "#3"},
                          Case{PROBLEM_SELFMATE, 7, PROBLEM_SELFMATE, 7, false, "s#3"}}) {
        SCOPED_TRACE(c.text);
        TChessProblem& p = *s.CurrentProblem();
        if (c.type == PROBLEM_SELFMATE) p.SetSelfmateLength(uint16_t((c.plies - 1) / 2));
        else p.SetDirectMateLength(uint16_t((c.plies + 1) / 2));
        ASSERT_EQ(p.m_shPlies, c.plies);
        s.TakeBackAllMoves(true);
        ASSERT_EQ(s.PlayMove(MoveOf("e2", "e4"), status), TBoardSession::TPlayResult::Made);
        EXPECT_EQ(s.SetProblemType(c.command), c.changed);
        EXPECT_EQ(p.m_byType, c.command);
        EXPECT_EQ(p.m_shPlies, c.pliesAfter);
        EXPECT_EQ(p.m_shSearchPlies.load(), c.pliesAfter);
        EXPECT_EQ(p.StipulationText(), c.text);
        EXPECT_TRUE(s.IsAtStart());
        EXPECT_EQ(s.DisplayedBoard()->m_shPliesTotal, c.pliesAfter);
        EXPECT_EQ(s.DisplayedBoard()->m_shPliesLeft, c.pliesAfter);
    }
}

TEST(SessionAlone, TheOnlyNewProblemDroppedLeavesTheDefaultProblem) {
    TBoardSession fresh;
    fresh.AssignCollection(TProblemCollection{});
    fresh.SetupPlacePiece(MoveOf("d1", "d1").m_byFrom, WHITE_QUEEN);
    ASSERT_TRUE(fresh.IsProblemChanged());
    EXPECT_TRUE(fresh.RevertProblemChanges());
    ASSERT_EQ(fresh.Collection().m_mapProblems.size(), 1u);
    const TChessboard* b = fresh.DisplayedBoard();
    EXPECT_EQ(b->m_aBoard[MoveOf("d1", "d1").m_byFrom], NO_PIECE);
    EXPECT_EQ(b->m_aBoard[4], WHITE_KING);
    EXPECT_FALSE(fresh.IsProblemChanged());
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

    // This very process, with its own executable recorded, is no other live run.
    platform::WritePrivateProfileString("AutoSave", "ProcessFileName", platform::GetExecutablePath().string(), ini);
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::Ask);

    // The description's stamp must be the register file's: another auto-save's
    // description beside it is refused, the right one offered.
    platform::WritePrivateProfileString("AutoSave", "RegisterStamp", "1-0000000000000000", ini);
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::Mismatch);
    platform::WritePrivateProfileString("AutoSave", "RegisterStamp", GetAutoSaveStamp(reg), ini);
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::Ask);

    // Missing keys: the box is due (2) and in Polish (0), whatever LoadOptions
    // later reads; a level of 1 or less shows no box and reads no language.
    struct TNoteCase {
        const char* m_szWarn;
        const char* m_szLanguage;
        int m_nWarn, m_nLanguage;
    };
    for (const TNoteCase& c : {TNoteCase{nullptr, nullptr, 2, 0}, TNoteCase{nullptr, "2", 2, 2}, TNoteCase{"3", "1", 3, 1},
                               TNoteCase{"1", "2", 1, 0}, TNoteCase{"0", "1", 0, 0}}) {
        const auto options = dir / "options.ini";
        std::filesystem::remove(options);
        if (c.m_szWarn) platform::WritePrivateProfileString("chess", "WarnAboutSecondInstanceOfProgram", c.m_szWarn, options);
        if (c.m_szLanguage) platform::WritePrivateProfileString("chess", "LanguageId", c.m_szLanguage, options);
        const TSecondInstanceNote note = ReadSecondInstanceNote(options);
        EXPECT_EQ(note.m_nWarnLevel, c.m_nWarn) << (c.m_szWarn ? c.m_szWarn : "-");
        EXPECT_EQ(note.m_nLanguageId, c.m_nLanguage) << (c.m_szWarn ? c.m_szWarn : "-");
    }

    // A second lock on the same name is found held.
    platform::SingleInstanceLock first(kInstanceLockName, dir.path());
    platform::SingleInstanceLock second(kInstanceLockName, dir.path());
    EXPECT_TRUE(first.IsAcquired());
    EXPECT_TRUE(second.IsHeldElsewhere());
}

// An auto-save whose recorded process still runs the recorded program
// belongs to that run: nothing is offered. The same id with another
// program, or a process that has ended, leaves the offer.
TEST(StartupChecks, ALiveOwnerOfTheAutoSaveSuppressesTheOffer) {
    platform_test::TempFolder dir;
    const auto reg = dir / "AutoSave.tmpReg", problem = dir / "AutoSave.cp";
    std::ofstream(reg) << "x";
    std::ofstream(problem) << "UTF-8\n";
    std::filesystem::path ini = reg;
    ini += ".ini";
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    const uint32_t pid = static_cast<uint32_t>(child);
    // The child runs this test's executable until its exec is done.
    const std::filesystem::path self = platform::GetExecutablePath();
    std::filesystem::path exe;
    for (int tries = 0; tries < 10000 && ((exe = platform::GetProcessFileName(pid)).empty() || exe == self); ++tries)
        usleep(1000);
    platform::WritePrivateProfileString("AutoSave", "ProcessId", std::to_string(pid), ini);
    platform::WritePrivateProfileString("AutoSave", "ProcessFileName", exe.string(), ini);
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::None) << exe;
    std::filesystem::remove(problem);
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::None) << "no box at all, not even the information";
    std::ofstream(problem) << "UTF-8\n";
    platform::WritePrivateProfileString("AutoSave", "ProcessFileName", exe.string() + "x", ini);
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::Ask) << "same id, another program";
    platform::WritePrivateProfileString("AutoSave", "ProcessFileName", exe.string(), ini);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(CheckResumeOffer(reg, problem), TResumeOffer::Ask) << "the owner has ended";
}

// Resuming takes the saved memory ratios for this run only, keeps the
// register and the auto-save, and claims the description for this process.
TEST(StartupChecks, AResumeTakesTheSavedRatiosForThisRunOnly) {
    platform_test::TempFolder dir;
    const auto ini = dir / "AutoSave.tmpReg.ini";
    const auto optionsIni = dir / "options.ini";
    const uint64_t memory = uint64_t(1) << 30;
    struct TCase {
        const char* m_szPrecalc;  // nullptr: key absent
        const char* m_szTempReg;
        int m_nPrecalc, m_nTempReg;
    };
    for (const TCase& c : {TCase{nullptr, nullptr, 20, 20}, TCase{"35", nullptr, 35, 20}, TCase{nullptr, "30", 20, 30},
                           TCase{"0", "5", 0, 5}, TCase{"-1", "-1", 20, 20}, TCase{"100", "100", 100, 100},
                           TCase{"101", "300", 20, 20}, TCase{"-5", "256", 20, 20}}) {
        std::filesystem::remove(ini);
        platform::WritePrivateProfileString("AutoSave", "Description", "line one\\nline two", ini);
        platform::WritePrivateProfileString("AutoSave", "ProcessId", "1", ini);
        if (c.m_szPrecalc) platform::WritePrivateProfileString("AutoSave", "MaxMemRatioForPrecalculatedData", c.m_szPrecalc, ini);
        if (c.m_szTempReg) platform::WritePrivateProfileString("AutoSave", "MaxMemRatioPerProblem", c.m_szTempReg, ini);
        platform::WritePrivateProfileString("chess", "MaxMemRatioForTempReg", "20", optionsIni);
        TProgramOptions options;
        LoadOptions(options, optionsIni, {}, memory);
        options.ClearRegisterOnStartSolving = true;
        KeepAutoSaveOnce = false;
        const std::string description = PrepareResumedAnalysis(options, ini, memory);
        const std::string label = std::string(c.m_szPrecalc ? c.m_szPrecalc : "-") + "/" + (c.m_szTempReg ? c.m_szTempReg : "-");
        EXPECT_EQ(description, "line one\nline two") << label;
        EXPECT_EQ(int(options.MaxMemRatioForPrecalculatedData), c.m_nPrecalc) << label;
        EXPECT_EQ(options.PrecalcBudgetBytes.load(), memory * uint64_t(c.m_nPrecalc) / 100) << label;
        EXPECT_EQ(int(options.MaxMemRatioForTempReg), c.m_nTempReg) << label;
        EXPECT_EQ(options.TempRegBudgetMB.load(), 1024u * uint32_t(c.m_nTempReg) / 100) << label;
        EXPECT_FALSE(options.ClearRegisterOnStartSolving.load()) << label;
        EXPECT_TRUE(KeepAutoSaveOnce.load()) << label;
        EXPECT_EQ(platform::GetPrivateProfileString("AutoSave", "ProcessId", "", ini),
                  std::to_string(platform::GetCurrentProcessId()))
            << label;
        EXPECT_EQ(platform::GetPrivateProfileString("AutoSave", "ProcessFileName", "", ini),
                  platform::GetExecutablePath().string())
            << label;
        // options.ini keeps its own ratio until the options dialog saves.
        EXPECT_EQ(platform::GetPrivateProfileInt("chess", "MaxMemRatioForTempReg", 0, optionsIni), 20) << label;
    }
    KeepAutoSaveOnce = false;
    ApplyOptionsToEngine(ProgramOptions());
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
        ASSERT_EQ(MakeWhiteMoveForGui(*after, move), MOVE_MADE) << r.fen;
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

// A search makes its moves on the problem's start board: while it runs the
// session compares with the squares it started from, not with the board the
// search is writing (read unguarded, that was a data race as well).
TEST_F(Session, ASearchOfTheStartBoardLeavesTheComparisonsAlone) {
    TChessProblem& p = *s.CurrentProblem();
    s.EditProblem([](TChessProblem& q) { q.m_wsDescription = L"First"; });
    s.SnapshotProblemState(false);
    ASSERT_TRUE(s.CanUndoTextOnly());
    ASSERT_FALSE(s.IsProblemChanged());

    uint8_t* squares = p.m_pRootBoard->m_aBoard;
    const uint8_t e2 = MoveOf("e2", "e4").m_byFrom, e4 = MoveOf("e2", "e4").m_byTo;
    const auto searchMove = [&] { std::swap(squares[e2], squares[e4]); };  // made, then taken back

    s.LendRoot(p.GetId());
    searchMove();
    EXPECT_TRUE(s.CanUndoTextOnly());
    EXPECT_FALSE(s.IsProblemChanged());
    s.ReturnRoot();
    EXPECT_FALSE(s.CanUndoTextOnly()) << "no search runs: the board itself counts";
    EXPECT_TRUE(s.IsProblemChanged());
    searchMove();

    s.LendRoot(p.GetId());
    searchMove();
    EXPECT_TRUE(s.UndoPositionEdit(true));
    EXPECT_EQ(p.m_wsDescription, L"Start");
    searchMove();
    s.ReturnRoot();
    EXPECT_TRUE(s.CanRedoTextOnly()) << "the redo step holds the squares the search began with";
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
