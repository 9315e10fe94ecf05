// The collection commands through the window: a collection edited by every
// command saves and reloads to the same records, undo of record edits, the
// clipboard, find, outside databases, the FEN list check and the tags of a
// language switch.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include <atomic>
#include <chrono>

#include "gui/board_painter.h"
#include "gui/window_fixture.h"
#include "gui/window_texts.h"
#include "platform/clock.h"
#include "platform/keyboard_state.h"
#include "problems/problem_search.h"
#include "problems/problem_file.h"
#include "problems/text_encoding.h"
#include "problems/variants.h"
#include "stores/registers/solved_problems_db.h"
#include "stores/registers/temporary_register.h"
#include "platform/test_http_server.h"
#include "stores/tablebase/fixture_text.h"
#include "stores/tablebase/lichess_cache.h"
#include "stores/tablebase/lichess_client.h"
#include "stores/tablebase/lichess_query.h"
#include "stores/tablebase/lichess_settings.h"

namespace {

const char* const Records =
    "1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n"
    "2 #2\n//#TAGS\n//#wahad\xC5\x82o\n{Second}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n"
    "3 #3\n{Third}\n4k3/8/4K3/8/8/8/8/R7 w - - 0 1\n";

uint8_t Sq(const char* name) { return SquareOf(name[0] - 'a', name[1] - '1'); }

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Collection : public Window {
protected:
    TChessProblem& Problem(uint32_t id) { return window->Session().Collection().m_mapProblems.at(id); }
    void Show(uint32_t id) { ASSERT_TRUE(window->Session().ShowProblemById(id, true)); }
    std::filesystem::path Write(const char* name, const std::string& records) {
        const auto path = dir / name;
        std::ofstream(path) << "UTF-8\n" << records;
        return path;
    }
    // The find command; its search runs on a thread of its own.
    void Find() {
        QSignalSpy done(window.get(), &TMainWindow::problemSearchFinished);
        window->RunCommand(156);
        if (window->IsProblemSearchRunning()) {
            ASSERT_TRUE(done.wait(kDeadlineMs));
        }
    }
};

// The save-as box stays open after a name that stores nothing: the same
// variant already under it (nothing asked) or No to the overwrite; the next
// name is stored, Cancel ends it.
TEST_F(Collection, SaveAsAsksAgainWhenANameStoresNothing) {
    struct TCase {
        const char* name;
        bool differentMoves;  // the stored "try" holds another line
        std::vector<TAnswer> answers;
        std::vector<const char*> names;  // the names typed in turn; then cancelled
        bool overwriteAsked;
        const char* storedAs;  // "" for nothing new
    };
    const TCase cases[] = {
        {"same moves: asks for another name", false, {}, {"try", "other"}, false, "other"},
        {"different moves, No: asks again", true, {TAnswer::No}, {"try", "other"}, true, "other"},
        {"different moves, Yes: overwritten", true, {TAnswer::Yes}, {"try"}, true, "try"},
        {"same moves, then cancelled", false, {}, {"try"}, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Records);
        LeaveSetup();
        window->PlayUserMove(Sq("a1"), Sq("a6"));
        window->PlayUserMove(Sq("b7"), Sq("a6"));
        TVariant stored;
        stored.m_wsName = L"try";
        CollectMadeMovesIntoVariant(Problem(1), *window->Session().DisplayedBoard(), window->Session().TakenBackMoves(),
                                    stored);
        if (c.differentMoves) stored.m_vMoves.pop_back();
        Problem(1).m_mapVariants[L"try"] = stored;
        port->m_vShown.clear();
        port->m_texts.clear();
        for (const char* n : c.names) port->m_texts.push_back(QString::fromUtf8(n));
        for (TAnswer a : c.answers) port->m_answers.push_back(a);
        window->RunCommand(271);
        EXPECT_TRUE(port->m_texts.empty()) << "every name was asked for";
        EXPECT_EQ(port->WasShown(QStringLiteral("already exists. Do you want to overwrite it?")), c.overwriteAsked);
        const auto& variants = Problem(1).m_mapVariants;
        EXPECT_EQ(variants.at(L"try").m_vMoves.size(), std::string(c.storedAs) == "try" ? 2u : stored.m_vMoves.size());
        EXPECT_EQ(variants.count(L"other"), std::string(c.storedAs) == "other" ? 1u : 0u);
        // A cancelled box was the last one asked: the count of name prompts.
        int prompts = 0;
        for (const auto& m : port->m_vShown) prompts += m.m_sText == QStringLiteral("Select/enter name");
        EXPECT_EQ(prompts, int(c.names.size()) + (*c.storedAs ? 0 : 1));
    }
}

// A variant longer than the stipulation says so in the status line, with
// its length in moves; the next playback starts with a clean status line.
TEST_F(Collection, AVariantTooLongIsToldAndTheNextPlaybackClearsIt) {
    Load(Records);
    LeaveSetup();
    window->PlayUserMove(Sq("a1"), Sq("a6"));
    window->PlayUserMove(Sq("b7"), Sq("a6"));
    window->PlayUserMove(Sq("b6"), Sq("b7"));
    TVariant line;
    line.m_wsName = L"mate";
    CollectMadeMovesIntoVariant(Problem(1), *window->Session().DisplayedBoard(), window->Session().TakenBackMoves(), line);
    ASSERT_EQ(line.m_vMoves.size(), 3u);
    TVariant longer = line;
    longer.m_wsName = L"longer";
    longer.m_vMoves.push_back(line.m_vMoves[1]);
    Problem(1).m_mapVariants[L"mate"] = line;
    Problem(1).m_mapVariants[L"longer"] = longer;
    port->m_texts.push_back(QStringLiteral("longer"));
    window->RunCommand(276);
    EXPECT_EQ(window->StatusText(), QStringLiteral("The stored variant is too long: 2 moves"));
    port->m_texts.push_back(QStringLiteral("mate"));
    window->RunCommand(276);
    EXPECT_EQ(window->StatusText(), QString());
    EXPECT_TRUE(window->Session().IsAtStart()) << "shown from the start, Redo replays it";
    EXPECT_EQ(window->Session().TakenBackMoves().size(), 3u);
}

TEST_F(Collection, EveryCommandEditsSavesAndReloadsToTheSameRecords) {
    Load(Records);
    LeaveSetup();
    // A new tag: asked once, then known.
    port->m_texts.push_back(QStringLiteral("miniature"));
    window->RunCommand(161);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Are you sure you want to create a new tag:\nminiature")));
    EXPECT_EQ(Problem(1).m_setTags.count(L"miniature"), 1u);

    // The moves made become the main variant; a comment loses its "]".
    window->PlayUserMove(Sq("a1"), Sq("a6"));
    window->PlayUserMove(Sq("b7"), Sq("a6"));
    window->RunCommand(270);
    ASSERT_NE(GetMainVariant(Problem(1)), nullptr);
    port->m_texts.push_back(QStringLiteral("forced]!"));
    window->RunCommand(176);
    EXPECT_EQ(GetMainVariant(Problem(1))->m_vMoves[1].m_wsComment, L"forced!");
    // The note is the same in every language, and shown once.
    const QString note = QString::fromUtf8("Komentarze nie mogą zawierać znaku ']'");
    EXPECT_EQ(std::count_if(port->m_vShown.begin(), port->m_vShown.end(),
                            [&](const auto& b) { return b.m_sText == note && b.m_sCaption == QStringLiteral("Information"); }),
              1);

    // A second line under a typed name (braces dropped), then renamed.
    window->RunCommand(150);
    window->PlayUserMove(Sq("b8"), Sq("c7"));
    port->m_texts.push_back(QStringLiteral(" {try} "));
    window->RunCommand(271);
    ASSERT_EQ(Problem(1).m_mapVariants.count(L"try"), 1u);
    EXPECT_EQ(Problem(1).m_mapVariants.at(L"try").m_vMoves.size(), 2u);
    port->m_texts.push_back(QStringLiteral("Main variant"));
    window->RunCommand(279);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Cannot rename variant \"try\" to \"Main variant\" (such variant already exists)")));
    port->m_texts.push_back(QStringLiteral("defence"));
    window->RunCommand(279);
    EXPECT_EQ(Problem(1).m_mapVariants.count(L"defence"), 1u);
    EXPECT_EQ(Problem(1).m_mapVariants.count(L"try"), 0u);

    // Another problem rotated; a variant of a third removed.
    Show(3);
    window->RunCommand(139);
    EXPECT_EQ(Problem(3).m_wsDescription, L"Rotated 90\u00b0: Third");
    EXPECT_EQ(Problem(3).GetRootBoard()->m_aBoard[Sq("a8")], WHITE_ROOK);

    // Merge a file: one new position, one known; saved on Yes.
    const auto other = Write("other.cp", "7 #2\n{new}\n8/8/8/8/8/3k4/8/K1Q5 w - - 0 1\n"
                                         "8 #3\n{Morphy again}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    port->m_files.push_back(QString::fromStdString(other.string()));
    port->m_answers.push_back(TAnswer::Yes);
    window->RunCommand(126);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Appended problems: 1\nMoreover some problems differ only by stipulation "
                                              "(#n): \n1 #2 vs. #3\n\nDo you want to save changes?")));
    ASSERT_EQ(Problem(4).m_wsDescription, L"new");
    EXPECT_EQ(window->Session().CurrentId(), 3u);
    // Remove by a file, answered No: nothing changes.
    const auto removal = Write("removal.cp", "1 #2\n{x}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n");
    port->m_files.push_back(QString::fromStdString(removal.string()));
    port->m_answers.push_back(TAnswer::No);
    window->RunCommand(128);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Removed problems: 1")));
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 4u);

    // A broken file merges nothing and says why.
    const auto broken = Write("broken.cp", "9 #2\n{ok}\n8/8/8/8/8/3k4/8/K1Q5 w - - 0 1\n10 #2\n{bad}\nWhite: Ke1 Zz9\n");
    const std::string beforeBroken = ProblemFileText(window->Session().Collection());
    port->m_files.push_back(QString::fromStdString(broken.string()));
    window->RunCommand(126);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Problem 10, line 7: Unexpected end of file")));
    EXPECT_EQ(ProblemFileText(window->Session().Collection()), beforeBroken);

    ASSERT_TRUE(window->SaveProblemFileCommand());
    const std::string shown = ProblemFileText(window->Session().Collection());
    TProblemCollection reread;
    ASSERT_TRUE(LoadProblemFile(dir / "problems.cp", reread).empty());
    EXPECT_EQ(ProblemFileText(reread), shown);
    EXPECT_EQ(Slurp(dir / "problems.cp"), shown);
    const std::string saved = Slurp(dir / "problems.cp");
    EXPECT_NE(saved.find("//!{Main variant}Ra1-a6 b7:a6 [forced!]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("//!{defence}Ra1-a6 Bb8-c7"), std::string::npos);
    EXPECT_NE(saved.find("//#miniature"), std::string::npos);
    EXPECT_NE(saved.find("//#pendulum"), std::string::npos);  // read in English
}

TEST_F(Collection, RecordEditsAreUndoneOneStepEach) {
    Load(Records);
    LeaveSetup();
    const std::wstring description = Problem(1).m_wsDescription;
    port->m_texts.push_back(QStringLiteral("pendulum"));  // already known: no question
    window->RunCommand(161);
    EXPECT_EQ(Problem(1).m_setTags.count(L"pendulum"), 1u);
    window->RunCommand(296);  // shift right
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("b1")], WHITE_ROOK);
    window->PlayUserMove(Sq("b1"), Sq("b2"));
    port->m_answers.push_back(TAnswer::Cancel);  // not the start position: asked, cancelled
    window->RunCommand(295);
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("b1")], WHITE_ROOK);
    window->RunCommand(270);
    EXPECT_NE(GetMainVariant(Problem(1)), nullptr);

    window->RunCommand(208);
    EXPECT_EQ(GetMainVariant(Problem(1)), nullptr);
    window->RunCommand(208);
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("a1")], WHITE_ROOK);
    window->RunCommand(208);
    EXPECT_TRUE(Problem(1).m_setTags.empty());
    window->RunCommand(209);
    EXPECT_EQ(Problem(1).m_setTags.count(L"pendulum"), 1u);
    EXPECT_EQ(Problem(1).m_wsDescription, description);

    // The last use of a tag removed: it leaves the known names too.
    Show(2);
    port->m_texts.push_back(QStringLiteral("nothing"));
    port->m_texts.push_back(QStringLiteral("pendulum"));
    port->m_answers.push_back(TAnswer::Ok);
    window->RunCommand(162);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Select the tag to delete from the list")));
    EXPECT_TRUE(Problem(2).m_setTags.empty());
    EXPECT_EQ(g_setKnownTagNames.count(L"pendulum"), 1u);  // problem 1 still has it
    window->RunCommand(162);
    EXPECT_TRUE(port->WasShown(QStringLiteral("No tags are assigned to this problem")));
}

TEST_F(Collection, ClipboardCopyAndPaste) {
    Load(Records);
    LeaveSetup();
    QClipboard* clipboard = QGuiApplication::clipboard();
    window->RunCommand(612);
    EXPECT_EQ(clipboard->text(), QStringLiteral("kbK5/pp6/1P6/8/8/8/8/R7"));
    window->PlayUserMove(Sq("a1"), Sq("a6"));
    window->PlayUserMove(Sq("b7"), Sq("a6"));
    window->PlayUserMove(Sq("b6"), Sq("b7"));
    window->RunCommand(135);
    EXPECT_EQ(clipboard->text(), QStringLiteral("1. Ra1-a6 b7:a6 2. b6-b7x "));
    window->RunCommand(270);

    // Ctrl+C at the start position reads back into another problem.
    window->Session().TakeBackAllMoves(true);
    window->RunCommand(132);
    const QString copied = clipboard->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("1 #2\n//!VARIANTS\n//!{Main variant}"))) << copied.toStdString();
    Show(3);
    window->RunCommand(133);
    EXPECT_EQ(Problem(3).m_wsDescription, L"Morphy");
    EXPECT_EQ(Problem(3).m_nId, 3u);
    ASSERT_NE(GetMainVariant(Problem(3)), nullptr);
    EXPECT_EQ(std::memcmp(Problem(3).GetRootBoard()->m_aBoard, Problem(1).GetRootBoard()->m_aBoard, 64), 0);
    // Mirrored: the description gets "Mirror: ", a second mirror removes it.
    window->RunCommand(134);
    EXPECT_EQ(Problem(3).m_wsDescription, L"Mirror: Morphy");
    EXPECT_EQ(Problem(3).GetRootBoard()->m_aBoard[Sq("h1")], WHITE_ROOK);
    clipboard->setText(QString::fromStdWString(L"3 #2\n{Mirror: Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n"));
    window->RunCommand(134);
    EXPECT_EQ(Problem(3).m_wsDescription, L"Morphy");

    // A numbered move list plays from the shown position.
    clipboard->setText(QStringLiteral("1. Rh1-h6 g7:h6 2."));
    window->RunCommand(133);
    EXPECT_EQ(window->Session().MovesMade(), 2);

    // A FEN with castling rights: the note; an unreadable text restores the problem.
    clipboard->setText(QStringLiteral("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"));
    window->RunCommand(133);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Note: Program does not consider additional information")));
    EXPECT_EQ(Problem(3).GetRootBoard()->m_aBoard[Sq("h8")], BLACK_ROOK);
    // A problem text keeps the castling rights its FEN gives.
    clipboard->setText(QStringLiteral("3 #2\n{castles}\nr3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1\n"));
    window->RunCommand(133);
    window->RunCommand(132);
    EXPECT_TRUE(clipboard->text().contains(QStringLiteral("R3K2R w Kq - 0 1"))) << clipboard->text().toStdString();
    const std::string before = ProblemFileText(window->Session().Collection());
    clipboard->setText(QStringLiteral("#2\n{broken}\nWhite: Ke1 Kd1\nBlack: Ke8\n"));
    window->RunCommand(133);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Operation failed:\n")));
    EXPECT_EQ(ProblemFileText(window->Session().Collection()), before);
    clipboard->clear();
    port->m_vShown.clear();
    window->RunCommand(133);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Operation failed")));
}

// A pasted position is an unsaved change (leaving the problem asks about
// it) and one undo step takes it back.
TEST_F(Collection, APastedPositionIsAChangeThatCanBeUndone) {
    Load(Records);
    LeaveSetup();
    QGuiApplication::clipboard()->setText(QStringLiteral("8/8/8/8/8/3k4/8/K1Q5 w - - 0 1"));
    window->RunCommand(133);
    ASSERT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("c1")], WHITE_QUEEN);
    EXPECT_EQ(window->Session().DisplayedBoard()->m_aBoard[Sq("c1")], WHITE_QUEEN);
    EXPECT_TRUE(window->IsCurrentProblemChanged());
    EXPECT_TRUE(window->Action(208)->isEnabled());
    window->RunCommand(208);
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("a1")], WHITE_ROOK);
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("c1")], NO_PIECE);
    EXPECT_FALSE(window->IsCurrentProblemChanged());
}

TEST(SaveDialog, ANameWithoutExtensionGetsTheDefaultOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/mycopy2", "/tmp/mycopy2.cp"}, {"/tmp/mycopy2.cp", "/tmp/mycopy2.cp"},
        {"/tmp/notes.txt", "/tmp/notes.txt"}, {"/tmp/v1.d/name", "/tmp/v1.d/name.cp"}, {"", ""}};
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(WithDefaultSuffix(QString::fromUtf8(typed), QStringLiteral("cp")), QString::fromUtf8(saved)) << typed;
}

// Save as and New file write a .cp file when the name is typed without one,
// so that the Open dialog (which lists *.cp) finds it again.
TEST_F(Collection, SaveAsAndNewFileAddTheCollectionExtension) {
    Load(Records);
    port->m_files.push_back(QString::fromStdString((dir / "mycopy2").string()));
    window->RunCommand(124);
    EXPECT_TRUE(std::filesystem::exists(dir / "mycopy2.cp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "mycopy2"));
    EXPECT_EQ(window->FilePath(), dir / "mycopy2.cp");
    port->m_files.push_back(QString::fromStdString((dir / "fresh").string()));
    window->RunCommand(125);
    EXPECT_EQ(window->FilePath(), dir / "fresh.cp");
}

// Started without a file, the window shows a new problem in the default
// collection and writes that file only when something is saved.
TEST_F(Collection, DefaultFileIsWrittenByTheFirstSaveOnly) {
    const auto path = dir / "myChessProblems.cp";
    QSignalSpy loaded(window.get(), &TMainWindow::loadingFinished);
    window->StartLoading(path, true);
    ASSERT_TRUE(loaded.wait(kDeadlineMs));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(window->FilePath(), path);
    EXPECT_FALSE(port->WasShown(QStringLiteral("Error opening file")));
    ASSERT_EQ(window->Session().Collection().m_mapProblems.size(), 1u) << "the new problem is shown";
    ASSERT_TRUE(window->SaveProblemFileCommand());
    EXPECT_NE(Slurp(path).find("4k3/8/8/8/8/8/8/4K3"), std::string::npos) << Slurp(path);
}

// The status line after start-up counts the problems and gives the hint
// that fits the size of the file.
TEST_F(Collection, StartUpStatusCountsTheProblemsAndGivesItsHint) {
    struct TCase {
        int m_nProblems;
        const char* m_szHint;
    };
    for (const TCase& c : {TCase{9, "You can find sample compositions in file sample_problems.cp"},
                           TCase{10, "You can search the contents of the file using Ctrl+F"}}) {
        const auto path = dir / ("start" + std::to_string(c.m_nProblems) + ".cp");
        std::string text;
        for (int i = 1; i <= c.m_nProblems; ++i)
            text += std::to_string(i) + " #2\n{P}\n4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n";
        std::ofstream(path) << text;
        QSignalSpy loaded(window.get(), &TMainWindow::loadingFinished);
        window->StartLoading(path, false);
        ASSERT_TRUE(loaded.wait(kDeadlineMs));
        const QString status = window->StatusText();
        EXPECT_TRUE(status.startsWith(QStringLiteral("Number of chess problems in this file: ") +
                                      QString::number(c.m_nProblems) + QStringLiteral("\n")))
            << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromUtf8(c.m_szHint))) << status.toStdString();
    }
}

// A paste over a composed position is one undo step and an unsaved change.
TEST_F(Collection, PasteIsUndoneAndRedoneAndCountsAsAChange) {
    Load(Records);
    LeaveSetup();
    QGuiApplication::clipboard()->setText(QStringLiteral("8/8/8/8/8/4k3/8/K1R5 w - - 0 1"));
    window->RunCommand(133);
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("c1")], WHITE_ROOK);
    EXPECT_TRUE(window->Action(208)->isEnabled()) << "Undo follows the paste";
    EXPECT_TRUE(window->IsCurrentProblemChanged());
    EXPECT_TRUE(window->Action(123)->isEnabled()) << "and Save";
    window->RunCommand(208);
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("a1")], WHITE_ROOK);
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("c1")], NO_PIECE);
    EXPECT_EQ(At("a1"), WHITE_ROOK) << "the board shows the restored position";
    EXPECT_FALSE(window->IsCurrentProblemChanged());
    ASSERT_TRUE(window->Action(209)->isEnabled());
    window->RunCommand(209);
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("c1")], WHITE_ROOK);
}

TEST_F(Collection, PastedDiagramPictureBecomesTheStartPosition) {
    Load(Records);
    LeaveSetup();
    TChessboard drawn(false);
    drawn.ClearSquares();
    for (const auto& [square, piece] : std::initializer_list<std::pair<const char*, uint8_t>>{
             {"a8", BLACK_ROOK}, {"h1", WHITE_ROOK}, {"b2", WHITE_PAWN}, {"g7", BLACK_PAWN}})
        drawn.m_aBoard[Sq(square)] = piece;
    QImage image(8 * 48 + 30, 8 * 48 + 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        for (int sq = 0; sq < 64; ++sq) {
            const QRect r(15 + FileOf(sq) * 48, 15 + (7 - RankOf(sq)) * 48, 48, 48);
            if (SquareColour(sq) == 0) p.fillRect(r, QColor(170, 170, 170));
            PaintPiece(p, r, drawn.m_aBoard[sq]);
        }
    }
    QGuiApplication::clipboard()->setImage(image);
    window->RunCommand(133);
    // Rooks and pawns only, and no kings: the pasted position cannot start a
    // task, so the problem stays as it was and the failure is told.
    EXPECT_TRUE(port->WasShown(QStringLiteral("Operation failed:\n")));
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("a1")], WHITE_ROOK);
    window->RunCommand(208);  // nothing was left to undo
    EXPECT_EQ(Problem(1).GetRootBoard()->m_aBoard[Sq("a1")], WHITE_ROOK);
}

TEST_F(Collection, FindFirstNextAndNothingMore) {
    Load(Records);
    port->m_finds.push_back([](TFindCriteria& c) { c.m_wsName = L"o"; });
    Find();
    EXPECT_EQ(window->Session().CurrentId(), 1u);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Found problems that match criteria: 2 (use F3/Shift+F3 to navigate to "
                                                   "next/previous matching problem)"));
    window->RunCommand(158);
    EXPECT_EQ(window->Session().CurrentId(), 2u);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Problem 2 of 2 that match criteria"));
    window->RunCommand(158);
    EXPECT_TRUE(port->WasShown(QStringLiteral("No problem found that matches search criteria\n\nSearch for problems by "
                                              "FEN or with description containing: o\n")));
    window->RunCommand(157);
    EXPECT_EQ(window->Session().CurrentId(), 1u);
    // A bad expression is told instead of any result.
    port->m_finds.push_back([](TFindCriteria& c) {
        c.m_wsName = L"(";
        c.m_bRegularExpression = true;
    });
    Find();
    EXPECT_TRUE(port->WasShown(QStringLiteral("Illegal regular expression.\n\nError details:\n")));
    // A range out of bounds keeps the dialog open until it is put right.
    port->m_finds.push_back([](TFindCriteria& c) {
        c.m_bRegularExpression = false;
        c.m_wsName.clear();
        c.m_nMateTo = 301;
    });
    port->m_finds.push_back([](TFindCriteria& c) { c.m_nMateTo = 2; });
    Find();
    EXPECT_TRUE(port->WasShown(QStringLiteral("Improper number of moves\n\nmax = 300")));
    EXPECT_EQ(window->FindResults().m_setIds, (std::set<int32_t>{1, 2}));
}

// A heuristics analysis that holds each problem until the test lets it go.
struct THeldAnalyser {
    std::atomic<int> m_nEntered{0}, m_nReleased{0}, m_nReturned{0};
    THeuristicsAnalyser m_analyser;
    THeldAnalyser() {
        m_analyser.m_fnAnalyse = [this](TChessProblem& p, bool) {
            const int n = ++m_nEntered;
            const uint64_t deadline = platform::GetTickCount64() + kDeadlineMs;
            while (m_nReleased < n && platform::GetTickCount64() < deadline) platform::SleepMs(1);
            THeuristicsAnswer a;
            a.m_nMask = p.m_nId == 2 ? 0 : 0x10;  // the second problem does not match
            ++m_nReturned;
            return a;
        };
    }
};

class FindRuns : public Collection {
protected:
    void SetUp() override {
        Collection::SetUp();
        Load(Records);
        LeaveSetup();
        window->SetHeuristicsAnalyser(&held.m_analyser);
        std::filesystem::current_path(dir.path());  // the search's logs go there
    }
    void TearDown() override {
        held.m_nReleased = 1000;
        if (window->IsProblemSearchRunning()) {
            QSignalSpy done(window.get(), &TMainWindow::problemSearchFinished);
            done.wait(kDeadlineMs);
        }
        window->SetHeuristicsAnalyser(nullptr);
        std::filesystem::current_path(previous);
        Collection::TearDown();
    }
    void StartHeuristicsSearch() {
        port->m_finds.push_back([](TFindCriteria& c) { c.m_nHeuristicsMask = 0x10; });
        port->m_answers.push_back(TAnswer::Ok);  // it may take long: go on
        window->RunCommand(156);
    }
    THeldAnalyser held;
    std::filesystem::path previous = std::filesystem::current_path();
};

// The search by heuristics runs while the window goes on: the command
// returns with the search at work, the window answers events, shows the
// progress line, the clock and the icon, Pause holds the search between two
// problems, Stop ends it and keeps the matches found so far.
TEST_F(FindRuns, HeuristicsSearchRunsWhileTheWindowGoesOn) {
    StartHeuristicsSearch();
    ASSERT_TRUE(window->IsProblemSearchRunning()) << "the window waited for the search";
    ASSERT_TRUE(WaitUntil([&] { return held.m_nEntered == 1; }));
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(WaitUntil([&] { return fired; })) << "the window thread is held";
    EXPECT_TRUE(WaitUntil([&] { return window->StatusText() == QStringLiteral("Problems found: 0...\n33.3%"); }))
        << window->StatusText().toStdString();
    EXPECT_TRUE(window->IsBusy());
    EXPECT_EQ(window->ActivityState(), 1);
    EXPECT_TRUE(window->Action(142)->isEnabled());
    EXPECT_TRUE(window->Action(143)->isEnabled());
    EXPECT_FALSE(window->Action(140)->isEnabled());
    EXPECT_FALSE(window->Action(149)->isEnabled()) << "no analysed move to skip";
    EXPECT_FALSE(window->Action(223)->isEnabled()) << "no analysis settings of a search over the file";

    window->RunCommand(143);
    EXPECT_TRUE(window->IsRunPaused());
    EXPECT_EQ(window->ActivityState(), 2);
    EXPECT_TRUE(window->Action(144)->isEnabled());
    held.m_nReleased = 1;  // the first problem matches; the pause holds the second
    ASSERT_TRUE(WaitUntil([&] { return held.m_nReturned == 1; }));
    window->RunCommand(144);
    EXPECT_FALSE(window->IsRunPaused());
    EXPECT_EQ(window->ActivityState(), 1);
    ASSERT_TRUE(WaitUntil([&] { return held.m_nEntered == 2; }));

    QSignalSpy done(window.get(), &TMainWindow::problemSearchFinished);
    window->RunCommand(142);
    held.m_nReleased = 2;
    ASSERT_TRUE(done.wait(kDeadlineMs));
    EXPECT_EQ(held.m_nEntered.load(), 2) << "the search went on after Stop";
    EXPECT_FALSE(window->IsBusy());
    EXPECT_EQ(window->ActivityState(), 0);
    EXPECT_EQ(window->FindResults().m_setIds, (std::set<int32_t>{1}));
    EXPECT_EQ(window->Session().CurrentId(), 1u);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Found problems that match criteria: 1"));
    EXPECT_TRUE(window->Action(156)->isEnabled());
    EXPECT_TRUE(window->Action(140)->isEnabled());
}

// Paused: no further problem is examined until Resume.
TEST_F(FindRuns, PauseHoldsTheNextProblem) {
    StartHeuristicsSearch();
    ASSERT_TRUE(WaitUntil([&] { return held.m_nEntered == 1; }));
    window->RunCommand(143);
    held.m_nReleased = 3;
    ASSERT_TRUE(WaitUntil([&] { return held.m_nReturned == 1; }));
    QSignalSpy done(window.get(), &TMainWindow::problemSearchFinished);
    window->RunCommand(142);
    ASSERT_TRUE(done.wait(kDeadlineMs));
    EXPECT_EQ(held.m_nEntered.load(), 1) << "a paused search examined another problem";
    EXPECT_EQ(window->FindResults().m_setIds, (std::set<int32_t>{1}));
}

// A search that runs to its end finds every match; a Stop of an earlier
// run does not end the next one.
TEST_F(FindRuns, TheWholeCollectionAfterAnEarlierStop) {
    StartHeuristicsSearch();
    ASSERT_TRUE(WaitUntil([&] { return held.m_nEntered == 1; }));
    QSignalSpy first(window.get(), &TMainWindow::problemSearchFinished);
    window->RunCommand(142);
    held.m_nReleased = 1;
    ASSERT_TRUE(first.wait(kDeadlineMs));
    held.m_nEntered = 0;
    held.m_nReleased = 1000;
    held.m_nReturned = 0;
    QSignalSpy second(window.get(), &TMainWindow::problemSearchFinished);
    StartHeuristicsSearch();
    ASSERT_TRUE(second.wait(kDeadlineMs));
    EXPECT_EQ(held.m_nEntered.load(), 3);
    EXPECT_EQ(window->FindResults().m_setIds, (std::set<int32_t>{1, 3}));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Found problems that match criteria: 2 (use F3/Shift+F3 to navigate "
                                                   "to next/previous matching problem)"));
}

// The refusals come before any thread: a search by heuristics while
// another run goes on, and Cancel on the question.
TEST_F(FindRuns, RefusedBeforeItStarts) {
    port->m_finds.push_back([](TFindCriteria& c) { c.m_nHeuristicsMask = 0x10; });
    port->m_answers.push_back(TAnswer::Cancel);
    window->RunCommand(156);
    EXPECT_FALSE(window->IsBusy());
    EXPECT_TRUE(port->WasShown(QStringLiteral("Search by heuristics is selected")));
    EXPECT_EQ(held.m_nEntered.load(), 0);

    StartHeuristicsSearch();
    ASSERT_TRUE(WaitUntil([&] { return held.m_nEntered == 1; }));
    port->m_vShown.clear();
    port->m_finds.push_back([](TFindCriteria& c) { c.m_bForcedSafeModeOnly = true; });
    window->RunCommand(156);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Problem solving is pending - search by heuristics is unavailable")));
    EXPECT_EQ(held.m_nEntered.load(), 1);
}

// The engine's analysis runs on the search's own copies: the problems of
// the window, which it may read and edit meanwhile, stay as they were.
TEST_F(FindRuns, TheEngineAnalysesCopiesOfTheProblems) {
    window->SetHeuristicsAnalyser(nullptr);
    std::map<uint32_t, uint32_t> masks;
    for (const auto& [id, p] : window->Session().Collection().m_mapProblems) masks[id] = p.GetRootBoard()->m_nHeuristics;
    port->m_finds.push_back([](TFindCriteria& c) { c.m_bForcedSafeModeOnly = true; });
    port->m_answers.push_back(TAnswer::Ok);
    QSignalSpy done(window.get(), &TMainWindow::problemSearchFinished);
    window->RunCommand(156);
    ASSERT_TRUE(window->IsProblemSearchRunning());
    ASSERT_TRUE(done.wait(kDeadlineMs));
    EXPECT_TRUE(window->FindResults().m_wsError.empty());
    for (const auto& [id, p] : window->Session().Collection().m_mapProblems)
        EXPECT_EQ(p.GetRootBoard()->m_nHeuristics, masks[id]) << id;
    EXPECT_TRUE(std::filesystem::exists(dir / "SearchHeuristics.log"));
}

// Closing during the search stops it and closes once it has ended.
TEST_F(FindRuns, ClosingStopsTheSearch) {
    window->show();
    StartHeuristicsSearch();
    ASSERT_TRUE(WaitUntil([&] { return held.m_nEntered == 1; }));
    port->m_answers.push_back(TAnswer::Yes);  // quit although a search runs
    QSignalSpy done(window.get(), &TMainWindow::problemSearchFinished);
    window->close();
    EXPECT_TRUE(window->isVisible()) << "closed while the search thread went on";
    held.m_nReleased = 1;
    ASSERT_TRUE(done.wait(kDeadlineMs));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(held.m_nEntered.load(), 1);
}

// Every way to another problem asks about unsaved changes first: Cancel
// stays with the edit, No moves on and throws the edit away (the file is
// unchanged), Yes saves it.
TEST_F(Collection, LeavingAnEditedProblemAsksFirst) {
    struct Case {
        const char* name;
        int command;
        std::vector<int> before;  // commands that set the history up
        uint32_t from, to;
    };
    const Case cases[] = {
        {"next", 145, {}, 1, 2},
        {"previous", 146, {145}, 2, 1},
        {"first", 159, {145}, 2, 1},
        {"last", 160, {}, 1, 3},
        {"back", 167, {145}, 2, 1},
        {"forward", 168, {145, 167}, 1, 2},
        {"new problem", 147, {}, 1, 4},
    };
    const QString question = QStringLiteral("There are changes in the current problem.\nDo you want to save them?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Records);
        LeaveSetup();
        for (int id : c.before) window->RunCommand(id);
        ASSERT_EQ(window->Session().CurrentId(), c.from);
        const std::string file = Slurp(dir / "problems.cp");
        Problem(c.from).m_wsDescription = L"edited";
        port->m_vShown.clear();

        port->m_answers.push_back(TAnswer::Cancel);
        window->RunCommand(c.command);
        EXPECT_TRUE(port->WasShown(question));
        EXPECT_EQ(window->Session().CurrentId(), c.from);
        EXPECT_EQ(Problem(c.from).m_wsDescription, L"edited");

        port->m_answers.push_back(TAnswer::No);
        window->RunCommand(c.command);
        EXPECT_EQ(window->Session().CurrentId(), c.to);
        EXPECT_NE(Problem(c.from).m_wsDescription, L"edited");
        EXPECT_EQ(Slurp(dir / "problems.cp"), file);
    }
    // Yes: the edit is in the file before the next problem is shown.
    Load(Records);
    LeaveSetup();
    Problem(1).m_wsDescription = L"edited";
    port->m_answers.push_back(TAnswer::Yes);
    window->RunCommand(145);
    EXPECT_EQ(window->Session().CurrentId(), 2u);
    EXPECT_NE(Slurp(dir / "problems.cp").find("{edited}"), std::string::npos);
    // Nothing changed: nothing is asked.
    port->m_vShown.clear();
    window->RunCommand(145);
    EXPECT_EQ(window->Session().CurrentId(), 3u);
    EXPECT_TRUE(port->m_vShown.empty());
}

// The jump to a problem by its number (the problem selector) asks about
// unsaved changes as every other way to another problem does.
TEST_F(Collection, JumpingToAProblemAsksFirst) {
    Load(Records);
    LeaveSetup();
    Problem(1).m_wsDescription = L"edited";
    port->m_answers.push_back(TAnswer::Cancel);
    window->NavigateToProblem(3);
    EXPECT_TRUE(port->WasShown(QStringLiteral("There are changes in the current problem.\nDo you want to save them?")));
    EXPECT_EQ(window->Session().CurrentId(), 1u);
    port->m_answers.push_back(TAnswer::No);
    window->NavigateToProblem(3);
    EXPECT_EQ(window->Session().CurrentId(), 3u);
    EXPECT_NE(Problem(1).m_wsDescription, L"edited");
    // A new problem left with No is dropped and the jump ends there.
    window->RunCommand(147);
    ASSERT_EQ(window->Session().CurrentId(), 4u);
    port->m_answers.push_back(TAnswer::No);
    window->NavigateToProblem(1);
    EXPECT_EQ(window->Session().Collection().m_mapProblems.count(4), 0u);
    EXPECT_EQ(window->Session().CurrentId(), 3u);
}

// No to the unsaved-changes question while the description box is open:
// the box closes and the text it edited goes with the other changes.
TEST_F(Collection, NoClosesTheDescriptionBoxBeforeTheRevert) {
    Load(Records);
    LeaveSetup();
    window->RunCommand(325);
    QLineEdit* editor = window->Surface()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "x");
    ASSERT_EQ(Problem(1).m_wsDescription, L"Morphyx");
    port->m_answers.push_back(TAnswer::No);
    window->RunCommand(122);  // open a file: asked, then the file dialog is cancelled
    EXPECT_FALSE(window->IsDescriptionEditorOpen());
    EXPECT_EQ(Problem(1).m_wsDescription, L"Morphy");
    EXPECT_FALSE(window->IsCurrentProblemChanged());
    EXPECT_FALSE(window->Session().CanUndo());
}

// A move to another stored problem turns the information panel back to the
// moves made, also when the question is cancelled; the new-problem command
// leaves the tab alone. Going to the first or last problem while on it adds
// no history entry.
TEST_F(Collection, NavigationShowsTheMovesTab) {
    struct Case {
        const char* name;
        int command;
        std::vector<int> before;
        bool movesTab;
        size_t historyGrowth;
    };
    const Case cases[] = {
        {"next", 145, {}, true, 1},
        {"previous", 146, {145}, true, 1},
        {"first, elsewhere", 159, {145}, true, 1},
        {"first, already there", 159, {}, true, 0},
        {"last, already there", 160, {160}, true, 0},
        {"back", 167, {145}, true, 0},
        {"forward", 168, {145, 167}, true, 0},
        {"new problem", 147, {}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Records);
        LeaveSetup();
        for (int id : c.before) window->RunCommand(id);
        const size_t history = window->Session().ViewedProblems().size();
        window->SetDetailsTab(true);
        window->RunCommand(c.command);
        EXPECT_EQ(window->IsDetailsTab(), !c.movesTab);
        EXPECT_EQ(window->Session().ViewedProblems().size(), history + c.historyGrowth);
    }
    // Cancel stays on the problem, on the moves tab.
    Load(Records);
    LeaveSetup();
    Problem(1).m_wsDescription = L"edited";
    window->SetDetailsTab(true);
    port->m_answers.push_back(TAnswer::Cancel);
    window->RunCommand(145);
    EXPECT_EQ(window->Session().CurrentId(), 1u);
    EXPECT_FALSE(window->IsDetailsTab());
    // The find command goes the same way, the description box closed.
    Load(Records);
    LeaveSetup();
    port->m_finds.push_back([](TFindCriteria& c) { c.m_wsName = L"o"; });
    Find();
    ASSERT_EQ(window->Session().CurrentId(), 1u);
    window->SetDetailsTab(true);
    window->RunCommand(325);
    ASSERT_TRUE(window->IsDescriptionEditorOpen());
    window->RunCommand(158);
    EXPECT_EQ(window->Session().CurrentId(), 2u);
    EXPECT_FALSE(window->IsDetailsTab());
    EXPECT_FALSE(window->IsDescriptionEditorOpen());
}

// The game problem: the initial array, 255 half-moves, set-up mode, a new
// problem (changed until saved) that leaves the history alone; unsaved
// changes are asked about first and Cancel creates nothing.
TEST_F(Collection, TheGameCommandAddsAGameFromTheInitialArray) {
    Load(Records);
    LeaveSetup();
    const std::vector<uint32_t> history = window->Session().ViewedProblems();
    Problem(1).m_wsDescription = L"edited";
    port->m_answers.push_back(TAnswer::Cancel);
    window->RunCommand(166);
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 3u);
    EXPECT_EQ(window->Session().CurrentId(), 1u);

    port->m_answers.push_back(TAnswer::No);
    window->RunCommand(166);
    ASSERT_EQ(window->Session().CurrentId(), 4u);
    const TChessProblem& game = Problem(4);
    EXPECT_EQ(game.m_byType, PROBLEM_GAME);
    EXPECT_EQ(game.m_shPlies, 255);
    EXPECT_EQ(game.m_shSearchPlies.load(), 255);
    EXPECT_EQ(game.m_pRootBoard->m_shPliesTotal, 255);
    EXPECT_EQ(game.m_pRootBoard->m_shPliesLeft, 255);
    EXPECT_EQ(game.m_pRootBoard->m_aBoard[Sq("e1")], WHITE_KING);
    EXPECT_EQ(game.m_pRootBoard->m_aBoard[Sq("d8")], BLACK_QUEEN);
    EXPECT_EQ(game.m_pRootBoard->m_aBoard[Sq("e2")], WHITE_PAWN);
    EXPECT_TRUE(window->Session().IsSetupMode());
    EXPECT_TRUE(window->IsCurrentProblemChanged());
    EXPECT_EQ(window->Session().ViewedProblems(), history);
    EXPECT_NE(Problem(1).m_wsDescription, L"edited");
}

// The game command's Help item is there only in the customized build with
// Ctrl and Shift held while the window builds its menus.
TEST_F(Collection, TheGameItemNeedsTheCustomizedBuildAndTheKeysHeld) {
    struct Case {
        bool customized, held, shown;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.customized << c.held);
        ProgramOptions().CustomizedVersion = c.customized;
        platform::SetCtrlAndShiftHeld(c.held);
        TMainWindow w(std::make_unique<TScriptedUiPort>());
        platform::SetCtrlAndShiftHeld(false);
        ProgramOptions().CustomizedVersion = false;
        QAction* a = w.Action(166);
        ASSERT_EQ(a != nullptr, c.shown);
        if (a != nullptr) {
            EXPECT_EQ(a->text(), QString::fromUtf8("&Bonus dla trzecioklasist\u00f3w :)"));
        }
    }
}

// The list of problems shows at most the first 1000 characters of a description.
TEST_F(Collection, TheProblemListCutsLongDescriptions) {
    Load(Records);
    LeaveSetup();
    struct Case {
        size_t length, shown;
    };
    for (const Case& c : {Case{999, 999}, Case{1000, 1000}, Case{1001, 1000}, Case{1500, 1000}}) {
        SCOPED_TRACE(c.length);
        Problem(2).m_wsDescription = std::wstring(c.length, L'x');
        window->Session().SnapshotProblemState(false);
        window->RunCommand(155);
        auto* box = window->Surface()->findChild<QComboBox*>(QStringLiteral("c501"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->itemText(1) == QStringLiteral("2. #2 ") + QString(qsizetype(c.shown), QLatin1Char('x')))
            << box->itemText(1).size();
        window->CloseProblemSelector();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the next box is found, not this one
    }
}

// The problem-number box closes when it is left another way: a click on the
// board, another command, the focus going to another editor. Moving to
// another problem afterwards asks about what was edited meanwhile (with the
// box open, a choice in it would save unasked).
TEST_F(Collection, TheProblemNumberBoxClosesWhenLeft) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"a click on the board",
         [&] { QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, SquareOnSurface("e4").center()); }},
        {"another command", [&] { window->RunCommand(190); }},
        {"the focus to the description box",
         [&] {
             window->OpenDescriptionEditor();
             ASSERT_TRUE(EarlierEventsDelivered());
             window->CloseDescriptionEditor(true);
         }},
    };
    const QString question = QStringLiteral("There are changes in the current problem.\nDo you want to save them?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Records);
        LeaveSetup();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->RunCommand(154);
        ASSERT_TRUE(window->IsProblemSelectorOpen());
        ASSERT_TRUE(EarlierEventsDelivered());
        c.leave();
        ASSERT_TRUE(EarlierEventsDelivered());
        EXPECT_FALSE(window->IsProblemSelectorOpen());

        const std::string file = Slurp(dir / "problems.cp");
        Problem(1).m_wsDescription = L"edited";
        port->m_vShown.clear();
        port->m_answers.push_back(TAnswer::Cancel);
        window->NavigateProblems(1);
        EXPECT_TRUE(port->WasShown(question));
        EXPECT_EQ(window->Session().CurrentId(), 1u);
        EXPECT_EQ(Slurp(dir / "problems.cp"), file) << "nothing written unasked";
        window->CloseProblemSelector();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A new problem left with No is dropped: the last problem is shown, the
// history no longer names it, and the command that asked stops.
TEST_F(Collection, ANewProblemLeftWithNoIsDropped) {
    Load(Records);
    LeaveSetup();
    window->RunCommand(147);
    ASSERT_EQ(window->Session().CurrentId(), 4u);
    port->m_answers.push_back(TAnswer::No);
    window->RunCommand(159);  // to the first problem: stops after the drop
    EXPECT_EQ(window->Session().Collection().m_mapProblems.count(4), 0u);
    EXPECT_EQ(window->Session().CurrentId(), 3u);
    const std::vector<uint32_t>& viewed = window->Session().ViewedProblems();
    EXPECT_EQ(std::count(viewed.begin(), viewed.end(), 4u), 0);
    EXPECT_EQ(viewed.at(size_t(window->Session().ViewedIndex())), 3u);
    EXPECT_FALSE(window->IsCurrentProblemChanged());
}

// Removing problems by another file empties the history, so that back and
// forward never stand on a problem that went.
TEST_F(Collection, RemovedProblemsLeaveNoHistory) {
    Load(Records);
    LeaveSetup();
    window->RunCommand(145);
    window->RunCommand(145);  // history 1 2 3
    const auto removal = Write("removal.cp", "1 #2\n{x}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n");
    port->m_files.push_back(QString::fromStdString(removal.string()));
    port->m_answers.push_back(TAnswer::Yes);
    window->RunCommand(128);
    ASSERT_EQ(Problem(3).m_wsDescription, L"Third");
    ASSERT_EQ(window->Session().Collection().m_mapProblems.count(2), 0u);
    EXPECT_TRUE(window->Session().ViewedProblems().empty());
    EXPECT_FALSE(window->Action(167)->isEnabled());
    window->RunCommand(167);
    EXPECT_EQ(window->Session().CurrentId(), 3u);
}

// Once the other file is chosen, the history and the moves to redo go,
// whatever the command then does; a file whose positions are all known
// appends nothing and only informs.
TEST_F(Collection, MergeAndRemoveForgetHistoryAndMovesToRedo) {
    struct TCase {
        int m_nCommand;
        const char* m_szRecords;  // null: a file that is not there
        const char* m_szTold;
        const char* m_szCaption;
    };
    const TCase cases[] = {
        {126, nullptr, "", "An error occurred"},
        {128, nullptr, "", "An error occurred"},
        {126, "5 #2\n{same}\n4k3/8/4K3/8/8/8/8/R7 w - - 0 1\n", "Appended problems: 0\nMoreover some problems differ only "
                                                               "by stipulation (#n): \n3 #3 vs. #2", "Information"},
        {128, "5 #2\n{other}\n8/8/8/8/8/3k4/8/K1Q5 w - - 0 1\n", "Removed problems: 0", "Information"},
        {128, "5 #2\n{current}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n",
         "Removed problems: 0\nWarning: the current problem cannot be removed.", "Information"},
    };
    Load(Records);
    LeaveSetup();
    const std::string before = ProblemFileText(window->Session().Collection());
    for (const TCase& c : cases) {
        window->RunCommand(145);
        window->RunCommand(146);  // back to problem 1, history 1 2 1
        ASSERT_EQ(window->Session().CurrentId(), 1u);
        window->PlayUserMove(Sq("a1"), Sq("a6"));
        window->TakeBackMove();
        ASSERT_EQ(window->Session().TakenBackMoves().size(), 1u);
        const auto path = c.m_szRecords ? Write("other.cp", c.m_szRecords) : dir / "missing.cp";
        port->m_files.push_back(QString::fromStdString(path.string()));
        port->m_vShown.clear();
        window->RunCommand(c.m_nCommand);
        ASSERT_EQ(port->m_vShown.size(), 1u) << c.m_nCommand;
        if (c.m_szRecords) {
            EXPECT_EQ(port->m_vShown[0].m_sText.toStdString(), c.m_szTold);
        } else {
            EXPECT_FALSE(port->m_vShown[0].m_sText.isEmpty());
        }
        EXPECT_EQ(port->m_vShown[0].m_sCaption.toStdString(), c.m_szCaption);
        EXPECT_TRUE(window->Session().ViewedProblems().empty()) << c.m_szTold;
        EXPECT_TRUE(window->Session().TakenBackMoves().empty()) << c.m_szTold;
        EXPECT_EQ(window->Session().CurrentId(), 1u);
        EXPECT_EQ(ProblemFileText(window->Session().Collection()), before);
    }
}

// Yes to the save question of a merge or a remove, and the save fails: the
// window goes back to what the file still holds, nothing is left that no
// close question would ask about.
TEST_F(Collection, AFailedSaveOfMergeOrRemoveTakesItBack) {
    struct TCase {
        int m_nCommand;
        const char* m_szRecords;
    };
    const TCase cases[] = {
        {126, "1 #2\n{new}\n8/8/8/8/8/3k4/8/K1Q5 w - - 0 1\n"},
        {128, "1 #2\n{second}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n"},
    };
    Load(Records);
    LeaveSetup();
    const auto path = dir / "problems.cp";
    const std::string file = Slurp(path);
    const std::string before = ProblemFileText(window->Session().Collection());
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    for (const TCase& c : cases) {
        port->m_files.push_back(QString::fromStdString(Write("other.cp", c.m_szRecords).string()));
        port->m_answers.push_back(TAnswer::Yes);
        port->m_vShown.clear();
        window->RunCommand(c.m_nCommand);
        EXPECT_TRUE(port->m_answers.empty()) << c.m_nCommand;
        EXPECT_TRUE(port->WasShown(QStringLiteral("Cannot write to a read-only file"))) << c.m_nCommand;
        EXPECT_EQ(ProblemFileText(window->Session().Collection()), before) << c.m_nCommand;
        EXPECT_EQ(window->Session().CurrentId(), 1u);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Slurp(path), file);
}

// Found problems that a remove took out of the collection: F3 goes to the
// next one still there and counts only those.
TEST_F(Collection, FindResultsForgetRemovedProblems) {
    Load(Records);
    LeaveSetup();
    port->m_finds.push_back([](TFindCriteria& c) {
        c.m_wsName = L"o|h";
        c.m_bRegularExpression = true;
    });
    Find();
    ASSERT_EQ(window->FindResults().m_setIds, (std::set<int32_t>{1, 2, 3}));
    window->RunCommand(158);
    window->RunCommand(158);
    ASSERT_EQ(window->Session().CurrentId(), 3u);
    ASSERT_EQ(window->StatusText(), QStringLiteral("Problem 3 of 3 that match criteria"));
    port->m_files.push_back(QString::fromStdString(Write("other.cp", "1 #2\n{s}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n").string()));
    port->m_answers.push_back(TAnswer::Yes);
    window->RunCommand(128);
    ASSERT_EQ(window->Session().Collection().m_mapProblems.count(2), 0u);
    window->RunCommand(157);
    EXPECT_EQ(window->Session().CurrentId(), 1u);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Problem 1 of 2 that match criteria"));
    window->RunCommand(158);
    EXPECT_EQ(window->Session().CurrentId(), 3u);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Problem 2 of 2 that match criteria"));
}

// Opening a file while a search runs: asked first; No leaves the search and
// the collection; Yes stops the search, waits for its end and opens.
TEST_F(Collection, OpeningAFileStopsTheRunningSearchFirst) {
    const QString stop = QStringLiteral("All pending threads of mate search will be stopped.\nDo you want to continue?");
    const auto other = Write("other.cp", "1 #2\n{new}\n8/8/8/8/8/3k4/8/K1Q5 w - - 0 1\n");
    struct TCase {
        int m_nCommand;  // 0: open by path
        bool m_bAsksForTheFile;
    };
    for (const TCase& c : {TCase{0, false}, TCase{122, true}}) {
        Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
        LeaveSetup();
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->RunCommand(140);
        ASSERT_TRUE(window->IsSolving());
        const auto open = [&] {
            if (c.m_nCommand == 0) window->OpenProblemFile(other, false);
            else window->RunCommand(c.m_nCommand);
        };
        port->m_vShown.clear();
        port->m_answers.push_back(TAnswer::No);
        if (c.m_bAsksForTheFile) port->m_files.push_back(QString::fromStdString(other.string()));
        open();
        ASSERT_EQ(port->m_vShown.size(), 1u) << c.m_nCommand;
        EXPECT_EQ(port->m_vShown[0].m_sText, stop);
        EXPECT_TRUE(window->IsSolving()) << c.m_nCommand;
        EXPECT_EQ(window->Session().CurrentProblem()->GetDescription(), L"Long");
        EXPECT_EQ(port->m_files.size(), c.m_bAsksForTheFile ? 1u : 0u) << "no file asked for after a No";

        port->m_answers.push_back(TAnswer::Yes);
        open();
        EXPECT_FALSE(window->IsSolving()) << c.m_nCommand;
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(port->m_files.empty());
        EXPECT_EQ(window->Session().CurrentProblem()->GetDescription(), L"new") << c.m_nCommand;
        EXPECT_EQ(window->FilePath(), other);
        port->m_answers.clear();
        port->m_files.clear();
    }
}

// Merge or remove while a search runs: asked first; Yes stops the search and
// waits for its end, then the command goes on; No leaves all as it was.
TEST_F(Collection, MergeAndRemoveStopTheRunningSearchFirst) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    const QString stop = QStringLiteral("All pending threads of mate search will be stopped.\nDo you want to continue?");
    const auto other = Write("other.cp", "1 #2\n{new}\n8/8/8/8/8/3k4/8/K1Q5 w - - 0 1\n");
    for (int command : {126, 128}) {
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->RunCommand(140);
        ASSERT_TRUE(window->IsSolving());
        port->m_vShown.clear();
        port->m_answers.push_back(TAnswer::No);
        window->RunCommand(command);
        ASSERT_EQ(port->m_vShown.size(), 1u);
        EXPECT_EQ(port->m_vShown[0].m_sText, stop);
        EXPECT_TRUE(window->IsSolving()) << command;

        port->m_answers.push_back(TAnswer::Yes);
        port->m_files.push_back(QString::fromStdString(other.string()));
        port->m_answers.push_back(TAnswer::No);  // a merge's save question
        window->RunCommand(command);
        EXPECT_FALSE(window->IsSolving()) << command;
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(port->m_files.empty()) << "the file was asked for after the stop";
        EXPECT_TRUE(port->WasShown(command == 126 ? QStringLiteral("Appended problems: 1") : QStringLiteral("Removed problems: 0")));
        EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 1u);
        port->m_answers.clear();
    }
}

// The tag names of another file become known; nothing else changes. A file
// that cannot be read is told.
TEST_F(Collection, TagNamesImportedFromAnotherFile) {
    Load(Records);
    LeaveSetup();
    const std::string before = ProblemFileText(window->Session().Collection());
    const auto other = Write("tags.cp", "1 #2\n//#TAGS\n//#zugzwang\n//#\u017Cabka\n{x}\n8/8/8/8/8/3k4/8/K1Q5 w - - 0 1\n");
    port->m_files.push_back(QString::fromStdString(other.string()));
    window->RunCommand(163);
    EXPECT_EQ(g_setKnownTagNames.count(L"zugzwang"), 1u);
    EXPECT_EQ(g_setKnownTagNames.count(L"\u017Cabka"), 1u);
    EXPECT_EQ(ProblemFileText(window->Session().Collection()), before);
    EXPECT_TRUE(port->m_vShown.empty());

    port->m_files.push_back(QString::fromStdString((dir / "missing.cp").string()));
    window->RunCommand(163);
    ASSERT_EQ(port->m_vShown.size(), 1u);
    EXPECT_EQ(port->m_vShown[0].m_sCaption, QStringLiteral("Information"));
    EXPECT_EQ(port->m_vShown[0].m_sText, QStringLiteral("Error reading file."));
}

// The problem type in the first popup of the Problem menu: a selfmate of
// the same number of moves and back; the type is a change to be saved.
TEST_F(Collection, ProblemTypeCommands) {
    Load(Records);
    LeaveSetup();
    QMenu* types = qobject_cast<QMenu*>(window->Action(195)->parent());
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->title(), QStringLiteral("Problem &type"));
    QMenu* problemMenu = window->menuBar()->actions().at(2)->menu();
    ASSERT_NE(problemMenu, nullptr);
    EXPECT_EQ(problemMenu->actions().first()->menu(), types);
    EXPECT_TRUE(window->Action(195)->isChecked());
    EXPECT_FALSE(window->Action(196)->isChecked());

    window->RunCommand(196);
    EXPECT_EQ(Problem(1).m_byType, PROBLEM_SELFMATE);
    EXPECT_EQ(Problem(1).m_shPlies, 5);
    EXPECT_TRUE(window->Action(196)->isChecked());
    EXPECT_FALSE(window->Action(195)->isChecked());
    EXPECT_TRUE(window->IsCurrentProblemChanged());
    ASSERT_TRUE(window->SaveProblemFileCommand());
    EXPECT_NE(Slurp(dir / "problems.cp").find("1 s#2\n"), std::string::npos);

    window->RunCommand(195);
    EXPECT_EQ(Problem(1).m_byType, PROBLEM_DIRECT_MATE);
    EXPECT_EQ(Problem(1).m_shPlies, 3);
    EXPECT_EQ(window->Session().DisplayedBoard()->m_shPliesLeft, 3);
}

// A change of the problem type changes what the searched positions mean:
// they go. A command that leaves the type as it was keeps them.
TEST_F(Collection, ProblemTypeChangeEmptiesTheTemporaryRegister) {
    struct Case {
        int command;
        bool emptied;
    };
    Load(Records);
    LeaveSetup();
    // Problem 1 starts as a direct mate; the rows run in order on it.
    for (const Case& c : {Case{195, false}, Case{196, true}, Case{196, false}, Case{195, true}}) {
        SCOPED_TRACE(c.command);
        TAggregatedTemporaryChessboardRegister& reg = Problem(1).TemporaryRegister();
        reg.SetBucketCount(0x4000, true);
        reg.InsertLoaded(3, Problem(1).GetRootBoard()->m_aBoard, true);
        ASSERT_GT(reg.GetElementsIn(), 0u);
        window->RunCommand(c.command);
        EXPECT_EQ(reg.GetElementsIn() == 0, c.emptied);
    }
}

// The problem-type popup stays the first item of the Problem menu in every
// language, with its own title, however the menu bar wraps; it is never a
// menu of the bar itself.
TEST_F(Collection, TheProblemTypePopupStaysInTheProblemMenu) {
    Load(Records);
    QMenu* types = qobject_cast<QMenu*>(window->Action(195)->parent());
    ASSERT_NE(types, nullptr);
    for (int language : {0, 2, 1}) {
        window->RunCommand(285 + language);
        EXPECT_EQ(types->title(), QString::fromUtf8(SelectLanguageText(ProblemTypePopupTitle(), language)));
        const QString problemTitle = QString::fromUtf8(SelectLanguageText(MenuTitles()[2], language));
        QMenu* problemMenu = nullptr;
        for (QMenuBar* row : window->MenuRows())
            for (QAction* a : row->actions()) {
                EXPECT_NE(a->menu(), types) << "on the bar in language " << language;
                if (a->menu() != nullptr && a->menu()->title() == problemTitle) problemMenu = a->menu();
            }
        ASSERT_NE(problemMenu, nullptr) << language;
        EXPECT_EQ(problemMenu->actions().first()->menu(), types) << language;
    }
}

// A move's comment by its place in the line (the move's context menu): a
// move of the main variant, a taken-back one too; a move of no variant is
// refused. The description's box opens on the band the description fills.
TEST_F(Collection, CommentOfAChosenMoveAndTheDescriptionBox) {
    Load(Records);
    LeaveSetup();
    window->PlayUserMove(Sq("a1"), Sq("a6"));
    window->PlayUserMove(Sq("b7"), Sq("a6"));
    window->RunCommand(270);
    window->RunCommand(150);  // b7:a6 taken back, still on the list
    port->m_texts.push_back(QStringLiteral("only move"));
    window->EditMoveComment(1);
    EXPECT_EQ(GetMainVariant(Problem(1))->m_vMoves[1].m_wsComment, L"only move");
    port->m_texts.push_back(QStringLiteral("key"));
    window->RunCommand(290);  // the last move made
    EXPECT_EQ(GetMainVariant(Problem(1))->m_vMoves[0].m_wsComment, L"key");
    window->RunCommand(208);
    EXPECT_TRUE(GetMainVariant(Problem(1))->m_vMoves[0].m_wsComment.empty());

    window->Session().TakeBackAllMoves(true);
    window->PlayUserMove(Sq("a1"), Sq("a5"));
    port->m_vShown.clear();
    window->EditMoveComment(0);
    EXPECT_TRUE(port->WasShown(QStringLiteral("You can add comments only to moves that belong to a variant")));
    window->EditMoveComment(5);  // no move there: nothing
    EXPECT_EQ(port->m_vShown.size(), 1u);

    window->RunCommand(325);
    ASSERT_TRUE(window->IsDescriptionEditorOpen());
    QLineEdit* editor = window->Surface()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), TBoardSurface::kDescription);
    window->CloseDescriptionEditor(true);
}

// A description longer than an edit box holds by default is edited whole:
// a key typed at its end keeps every character before it.
TEST_F(Collection, ALongDescriptionIsEditedWhole) {
    for (const size_t length : {size_t(100), size_t(32767), size_t(40000)}) {
        SCOPED_TRACE(length);
        const std::string description(length, 'd');
        Load("1 #2\n{" + description + "}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
        window->OpenDescriptionEditor();
        QLineEdit* editor = window->Surface()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Z);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_FALSE(window->IsDescriptionEditorOpen());
        EXPECT_EQ(Problem(1).m_wsDescription, std::wstring(length, L'd') + L"z");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the next box is found, not this one
    }
}

// Records that cannot be read are told, at start-up, on File/Open and on a
// reload, instead of vanishing from view; the others are shown.
TEST_F(Collection, UnreadableRecordsAreTold) {
    const std::string broken = std::string(Records) + "4 #2\n{bad letter}\n8/8/8/8/8/3k4/8/K1X5 w - - 0 1\n" +
                               "5 #2\n{bad too}\n8/8/8/8/8/3k4/8/K1Y5 w - - 0 1\n";
    port->m_vShown.clear();
    Load(broken);
    const auto told = [this](const QString& part) {
        return std::count_if(port->m_vShown.begin(), port->m_vShown.end(), [&](const TScriptedUiPort::TShown& b) {
            return b.m_sText.contains(part) && b.m_sText.contains(QStringLiteral("(and 1 more)"));
        });
    };
    const QString first = QStringLiteral("Problem 4, line ");
    EXPECT_EQ(told(first), 1);
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 3u);

    const auto other = Write("other.cp", broken);
    window->OpenProblemFile(other, false);
    EXPECT_EQ(told(first), 2);

    // An outside change that breaks a record: told on the reload too.
    const auto path = dir / "problems.cp";
    window->OpenProblemFile(path, false);
    ASSERT_EQ(told(first), 3);
    std::ofstream(path) << "UTF-8\n" << broken;
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    port->m_answers.push_back(TAnswer::Yes);  // reload
    EXPECT_TRUE(WaitUntil([&] {
        window->CheckFileWatch();
        return told(first) == 4;
    }));
}

// A write-protected collection is not replaced: the save says why and the
// file stays as it was.
TEST_F(Collection, ReadOnlyCollectionIsNotReplaced) {
    Load(Records);
    LeaveSetup();
    const auto path = dir / "problems.cp";
    const std::string before = Slurp(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    Problem(1).m_wsDescription = L"edited";
    port->m_vShown.clear();
    EXPECT_FALSE(window->SaveProblemFileCommand());
    EXPECT_TRUE(port->WasShown(QStringLiteral("Cannot write to a read-only file '") + QString::fromStdString(path.string())));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Slurp(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "problems.cp.BAK"));
    EXPECT_TRUE(window->IsCurrentProblemChanged());
}

// A reload that fails keeps the old problems, which now differ from the
// file: leaving the shown one asks about saving it.
TEST_F(Collection, AFailedReloadLeavesTheProblemChanged) {
    Load(Records);
    LeaveSetup();
    ASSERT_FALSE(window->Session().ViewedProblems().empty());
    window->PlayUserMove(Sq("a1"), Sq("a6"));
    window->TakeBackMove();
    ASSERT_EQ(window->Session().TakenBackMoves().size(), 1u);
    const auto path = dir / "problems.cp";
    std::ofstream(path, std::ios::trunc) << "UTF-8\n";
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    port->m_answers.push_back(TAnswer::Yes);  // reload
    ASSERT_TRUE(WaitUntil([&] {
        window->CheckFileWatch();
        return port->WasShown(QStringLiteral("File cannot be empty."));
    }));
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 3u);
    EXPECT_TRUE(window->IsCurrentProblemChanged());
    EXPECT_TRUE(window->Session().ViewedProblems().empty()) << "the history was of the problems as read";
    EXPECT_TRUE(window->Session().TakenBackMoves().empty());
    EXPECT_TRUE(window->StatusText().isEmpty());
    port->m_answers.push_back(TAnswer::Cancel);
    window->RunCommand(145);
    EXPECT_TRUE(port->WasShown(QStringLiteral("There are changes in the current problem.\nDo you want to save them?")));
    EXPECT_EQ(window->Session().CurrentId(), 1u);
}

// The error box of a failed reload has its caption in the chosen language.
TEST_F(Collection, AFailedReloadTellsItsErrorInTheChosenLanguage) {
    Load(Records);
    LeaveSetup();
    ProgramOptions().LanguageId = 0;
    const auto path = dir / "problems.cp";
    std::ofstream(path, std::ios::trunc) << "UTF-8\n";
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    port->m_answers.push_back(TAnswer::Yes);  // reload
    ASSERT_TRUE(WaitUntil([&] {
        window->CheckFileWatch();
        return port->WasShown(QStringLiteral("File cannot be empty."));
    }));
    const auto& shown = port->m_vShown.back();
    EXPECT_EQ(shown.m_sText, QStringLiteral("File cannot be empty."));
    EXPECT_EQ(shown.m_sCaption, QStringLiteral("Wystąpił błąd"));
}

// Opening a file: the tag names known are those of its problems; a file
// without a readable problem leaves the default problem, untitled.
TEST_F(Collection, OpeningAFileStartsItsOwnTagNamesOrAnUntitledCollection) {
    Load(Records);  // problem 2 carries "pendulum"
    ASSERT_EQ(g_setKnownTagNames.count(L"pendulum"), 1u);
    const auto other = Write("other.cp", "1 #2\n{x}\n8/8/8/8/8/3k4/8/K1Q5 w - - 0 1\n");
    ASSERT_TRUE(window->OpenProblemFile(other, false));
    EXPECT_EQ(g_setKnownTagNames.count(L"pendulum"), 0u);
    LeaveSetup();
    port->m_texts.push_back(QStringLiteral("pendulum"));
    port->m_answers.push_back(TAnswer::Ok);
    window->RunCommand(161);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Are you sure you want to create a new tag:\npendulum")));

    port->m_answers.push_back(TAnswer::No);  // the new tag is not saved
    const auto empty = Write("empty.cp", "");
    ASSERT_TRUE(window->OpenProblemFile(empty, false));
    EXPECT_TRUE(window->FilePath().empty());
    ASSERT_EQ(window->Session().Collection().m_mapProblems.size(), 1u);
    EXPECT_EQ(window->Session().CurrentId(), 1u);
    EXPECT_TRUE(window->Session().IsSetupMode());
    port->m_files.clear();  // the save asks for a file, and is cancelled
    EXPECT_FALSE(window->SaveProblemFileCommand());
    EXPECT_EQ(Slurp(empty), "UTF-8\n");
}

// Saving a problem whose position another problem of the file has asks
// first; No writes nothing and counts as done.
TEST_F(Collection, SavingADuplicatePositionAsksFirst) {
    Load(Records);
    LeaveSetup();
    const std::string before = Slurp(dir / "problems.cp");
    Show(3);
    std::copy(std::begin(Problem(1).GetRootBoard()->m_aBoard), std::end(Problem(1).GetRootBoard()->m_aBoard),
              Problem(3).GetRootBoard()->m_aBoard);
    port->m_answers.push_back(TAnswer::No);
    EXPECT_TRUE(window->SaveProblemFileCommand());
    EXPECT_TRUE(port->WasShown(QStringLiteral("The same position already exists in this file as the following problem:\n"
                                              "1. #2 Morphy\n\nDo you want to save changes anyway?")));
    EXPECT_EQ(Slurp(dir / "problems.cp"), before);
    port->m_answers.push_back(TAnswer::Yes);
    EXPECT_TRUE(window->SaveProblemFileCommand());
    EXPECT_NE(Slurp(dir / "problems.cp"), before);
}

// Moving to another problem gives the memory of the one left back: its
// searched positions go.
TEST_F(Collection, LeavingAProblemEmptiesItsTemporaryRegister) {
    Load(Records);
    LeaveSetup();
    TAggregatedTemporaryChessboardRegister& reg = Problem(1).TemporaryRegister();
    reg.SetBucketCount(0x4000, true);
    reg.InsertLoaded(3, Problem(1).GetRootBoard()->m_aBoard, true);
    ASSERT_GT(reg.GetElementsIn(), 0u);
    window->RunCommand(145);
    ASSERT_EQ(window->Session().CurrentId(), 2u);
    EXPECT_EQ(reg.GetElementsIn(), 0u);
}

// An edit with moves on the board asks first: Cancel keeps everything, OK
// takes the moves back, forgets the ones to replay and shifts the start
// position as one undo step.
TEST_F(Collection, PositionEditAfterMovesAsksAndWorksOnTheStart) {
    const TAnswer answers[] = {TAnswer::Cancel, TAnswer::Ok};
    for (const TAnswer answer : answers) {
        SCOPED_TRACE(answer == TAnswer::Ok ? "OK" : "Cancel");
        Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
        LeaveSetup();
        Drag("a1", "a6");
        Drag("b7", "a6");
        window->Session().TakeBackMove();
        ASSERT_EQ(window->Session().MovesMade(), 1);
        ASSERT_FALSE(window->Session().TakenBackMoves().empty());
        port->m_vShown.clear();
        port->m_answers.push_back(answer);
        window->RunCommand(296);  // one file to the right
        EXPECT_TRUE(port->WasShown(
            QStringLiteral("Operation will be performed on a starting position of the problem. Do you want to continue?")));
        const TChessProblem* p = window->Session().CurrentProblem();
        if (answer == TAnswer::Cancel) {
            EXPECT_EQ(window->Session().MovesMade(), 1);
            EXPECT_FALSE(window->Session().TakenBackMoves().empty());
            EXPECT_EQ(p->GetRootBoard()->m_aBoard[Sq("a1")], WHITE_ROOK);
            continue;
        }
        EXPECT_EQ(window->Session().MovesMade(), 0);
        EXPECT_TRUE(window->Session().TakenBackMoves().empty()) << "nothing left to replay";
        EXPECT_EQ(p->GetRootBoard()->m_aBoard[Sq("b1")], WHITE_ROOK);
        EXPECT_EQ(p->GetRootBoard()->m_aBoard[Sq("a1")], NO_PIECE);
        EXPECT_EQ(p->GetRootBoard()->m_aBoard[Sq("b8")], BLACK_KING);
        ASSERT_TRUE(window->Session().UndoPositionEdit());
        EXPECT_EQ(window->Session().CurrentProblem()->GetRootBoard()->m_aBoard[Sq("a1")], WHITE_ROOK);
    }
    // At the start position nothing is asked.
    port->m_vShown.clear();
    window->RunCommand(296);
    EXPECT_TRUE(port->m_vShown.empty());
    EXPECT_EQ(window->Session().CurrentProblem()->GetRootBoard()->m_aBoard[Sq("b1")], WHITE_ROOK);
}

TEST_F(Collection, OutsideDatabaseFenListAndLanguageOfTags) {
    Load(Records);
    window->RunCommand(232);
    window->RunCommand(233);
    ASSERT_EQ(port->m_vOpenedUrls.size(), 2u);
    EXPECT_EQ(port->m_vOpenedUrls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://pdb.dieschwalbe.de/search.jsp?expression=POSITION%3D%27wKc8%20wTa1%20wBb6%20sKa8"
                             "%20sBa7%20sBb7%20sLb8%27"));
    EXPECT_TRUE(port->m_vOpenedUrls[1].toString(QUrl::FullyEncoded).startsWith(QStringLiteral("https://www.yacpdb.org/#q/Matrix(")));

    const auto list = dir / "list.txt";
    std::ofstream(list) << "kbK5/pp6/1P6/8/8/8/8/R7 w\nmissing 4k3/8/8/8/8/8/8/4K1R1\n";
    port->m_answers.push_back(TAnswer::Yes);
    window->CheckFenListAgainstCollection(list);
    EXPECT_EQ(Slurp(dir / "list.txt.FENNotFound.txt"), "missing 4k3/8/8/8/8/8/8/4K1R1\n");
    EXPECT_TRUE(port->WasShown(QStringLiteral("2 FEN code(s) found.\n\n1 of them were not found")));

    EXPECT_EQ(Problem(2).m_setTags.count(L"pendulum"), 1u);
    window->RunCommand(285);
    EXPECT_EQ(Problem(2).m_setTags.count(L"wahad\u0142o"), 1u);
    EXPECT_FALSE(window->Session().IsProblemChanged());
    window->RunCommand(286);
    EXPECT_EQ(Problem(2).m_setTags.count(L"pendulum"), 1u);
}

// The FEN list check's outcomes: each box, the question's No, and no list
// file unless a position is missing and the file can be written.
TEST_F(Collection, FenListCheckReportsEachOutcome) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no such file
        TAnswer answer;
        bool outputIsFolder;
        const char* box;  // the last box shown, nullptr: only the question
        bool asked;
    } cases[] = {
        {"present.txt", "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n", TAnswer::Yes, false,
         "All FEN codes found in this file are already present in the current .cp file opened in program window.", true},
        {"none.txt", "no board here, 4k3/8/8/8/8/8/8/4K1R1.\n", TAnswer::Yes, false, "No FEN codes found in this file",
         true},
        {"declined.txt", "4k3/8/8/8/8/8/8/4K1R1\n", TAnswer::No, false, nullptr, true},
        {"absent.txt", nullptr, TAnswer::Yes, false, "Error opening file ", false},
        {"blocked.txt", "4k3/8/8/8/8/8/8/4K1R1\n", TAnswer::Yes, true, "Error opening file ", true},
    };
    Load(Records);
    for (const Case& c : cases) {
        const auto list = dir / c.name;
        const auto output = dir / (std::string(c.name) + ".FENNotFound.txt");
        if (c.text) std::ofstream(list) << c.text;
        if (c.outputIsFolder) std::filesystem::create_directory(output);
        port->m_vShown.clear();
        port->m_answers.clear();
        port->m_answers.push_back(c.answer);
        window->CheckFenListAgainstCollection(list);
        const bool asked = !port->m_vShown.empty() &&
                           port->m_vShown.front().m_sText.startsWith(QStringLiteral("All the file will be searched"));
        EXPECT_EQ(asked, c.asked) << c.name;
        if (c.box) {
            ASSERT_FALSE(port->m_vShown.empty()) << c.name;
            EXPECT_TRUE(port->m_vShown.back().m_sText.startsWith(QString::fromUtf8(c.box)))
                << c.name << ": " << port->m_vShown.back().m_sText.toStdString();
        } else {
            EXPECT_EQ(port->m_vShown.size(), 1u) << c.name;
        }
        EXPECT_EQ(std::filesystem::is_regular_file(output), false) << c.name;
    }
}

// After 1.Bg1-h2 a5-a4 2.Bh2-e5 the main variant is played out.
const char* const kWithMainVariant =
    "1 #2\n//!VARIANTS\n//!{Main variant}Bg1-h2 a5-a4 Bh2-e5\n//!ENDVARIANTS\n{Forced}\n"
    "7k/5K1p/7P/p7/8/5p2/5P2/6B1 w - - 0 1\n";

// The variant animation follows Pause and Resume between two moves, and
// Stop or "Stop variant animation" end it, paused or not. The moves follow
// without a pause, so any step the timer makes shows on the next events.
TEST_F(Collection, VariantAnimationPausesResumesAndStops) {
    Load(kWithMainVariant);
    LeaveSetup();
    window->SetMovePauseMs(0);
    auto movesMade = [&] {
        const TChessboard* b = window->Session().DisplayedBoard();
        return b->m_shPliesTotal - b->m_shPliesLeft;
    };
    for (int stop : {142, 278}) {
        SCOPED_TRACE(stop);
        window->RunCommand(275);
        ASSERT_EQ(window->PresentationState(), 1);
        EXPECT_TRUE(window->Action(142)->isEnabled());
        EXPECT_TRUE(window->Action(143)->isEnabled());
        EXPECT_FALSE(window->Action(144)->isEnabled());
        window->RunCommand(143);
        EXPECT_EQ(window->PresentationState(), 2);
        EXPECT_FALSE(window->Action(143)->isEnabled());
        EXPECT_TRUE(window->Action(144)->isEnabled());
        EXPECT_TRUE(window->Action(142)->isEnabled());
        EXPECT_TRUE(window->Action(278)->isEnabled());
        ASSERT_TRUE(EarlierEventsDelivered());
        EXPECT_EQ(movesMade(), 0) << "a paused animation went on";
        window->RunCommand(stop);
        EXPECT_EQ(window->PresentationState(), 0);
        EXPECT_FALSE(window->Action(142)->isEnabled());
        EXPECT_FALSE(window->Action(144)->isEnabled());
        EXPECT_FALSE(window->Action(278)->isEnabled());
        window->RunCommand(144);
        ASSERT_TRUE(EarlierEventsDelivered());
        EXPECT_EQ(movesMade(), 0) << "a stopped animation went on";
    }
    // Resumed, it plays the variant out and ends there.
    window->RunCommand(275);
    window->RunCommand(143);
    window->RunCommand(144);
    EXPECT_EQ(window->PresentationState(), 1);
    ASSERT_TRUE(WaitUntil([&] { return window->PresentationState() == 0; }));
    EXPECT_EQ(movesMade(), 3);
    // Stop while it runs ends it between two moves.
    window->RunCommand(275);
    ASSERT_EQ(movesMade(), 0);
    window->RunCommand(142);
    ASSERT_TRUE(EarlierEventsDelivered());
    EXPECT_EQ(window->PresentationState(), 0);
    EXPECT_EQ(movesMade(), 0);
}

}  // namespace

namespace {

const char* const LongFirst =
    "1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n"
    "2 #2\n{Second}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n"
    "3 #3\n{Third}\n4k3/8/4K3/8/8/8/8/R7 w - - 0 1\n";

}  // namespace

// Moving to another problem while a run goes on asks first: No stays with
// the run on its problem; Yes stops the run, waits for its end and moves on.
TEST_F(Collection, NavigationWhileARunGoesOnStopsItFirst) {
    struct Case {
        int command;
        uint32_t reached;
    };
    for (const Case& c : {Case{145, 2}, Case{146, 3}, Case{160, 3}, Case{147, 4}}) {
        SCOPED_TRACE(c.command);
        Load(LongFirst);
        LeaveSetup();
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->RunCommand(140);
        ASSERT_TRUE(window->IsSolving());
        port->m_vShown.clear();
        port->m_answers.push_back(TAnswer::No);
        window->RunCommand(c.command);
        ASSERT_EQ(port->m_vShown.size(), 1u);
        EXPECT_EQ(port->m_vShown[0].m_sCaption, QStringLiteral("Navigation between problems"));
        EXPECT_EQ(port->m_vShown[0].m_sText, QStringLiteral("Search for mate pending. Do you want to stop this task?"));
        EXPECT_TRUE(window->IsSolving());
        EXPECT_EQ(window->Session().CurrentId(), 1u);

        port->m_answers.push_back(TAnswer::Yes);
        window->RunCommand(c.command);
        EXPECT_FALSE(window->IsSolving());
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(window->Session().CurrentId(), c.reached);
        port->m_answers.clear();
    }
}

// A navigation that waits for a run's end lets the window's events run;
// one more navigation arriving then (here: as the run ends) is dropped.
TEST_F(Collection, ANavigationArrivingDuringAnotherIsDropped) {
    Load(LongFirst);
    LeaveSetup();
    window->RunCommand(140);
    ASSERT_TRUE(window->IsSolving());
    int inner = 0;
    const auto connection = QObject::connect(window.get(), &TMainWindow::solveFinished, window.get(), [&] {
        ++inner;
        window->RunCommand(145);
    });
    port->m_answers.push_back(TAnswer::Yes);
    window->RunCommand(145);
    QObject::disconnect(connection);
    ASSERT_EQ(inner, 1) << "the run ended while the navigation waited";
    EXPECT_EQ(window->Session().CurrentId(), 2u) << "one step, not two";
    window->RunCommand(145);
    EXPECT_EQ(window->Session().CurrentId(), 3u) << "the next one is taken";
}

// Leaving a problem frees its memory with "Removing temporary data from
// memory..." on the status line meanwhile, and the line is empty after
// the move; Cancel to the unsaved changes frees nothing and shows nothing.
TEST_F(Collection, LeavingAProblemTellsThatItFreesItsMemory) {
    struct PaintedStatus : QObject {
        TMainWindow* w;
        std::vector<QString> seen;
        explicit PaintedStatus(TMainWindow* window) : w(window) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) seen.push_back(w->StatusText());
            return false;
        }
    };
    const QString removing = QStringLiteral("Removing temporary data from memory...");
    struct Case {
        const char* name;
        bool edited;
        bool shown;
        uint32_t reached;
    };
    for (const Case& c : {Case{"left", false, true, 2}, Case{"cancelled", true, false, 1}}) {
        SCOPED_TRACE(c.name);
        Load(Records);
        LeaveSetup();
        if (c.edited) {
            Problem(1).m_wsDescription = L"edited";
            port->m_answers.push_back(TAnswer::Cancel);
        }
        window->SetStatusText(QStringLiteral("before"));
        PaintedStatus filter(window.get());
        window->Surface()->installEventFilter(&filter);
        window->RunCommand(145);
        window->Surface()->removeEventFilter(&filter);
        EXPECT_EQ(std::count(filter.seen.begin(), filter.seen.end(), removing), c.shown ? 1 : 0);
        EXPECT_EQ(window->Session().CurrentId(), c.reached);
        if (c.shown) {
            EXPECT_TRUE(window->StatusText().isEmpty());
        }
    }
}

// Showing a problem opens its solved-problems database: a problem solved in
// an earlier session has the solved start button before anything is searched.
TEST_F(Collection, AProblemSolvedInAnEarlierSessionIsShownSolved) {
    Load(Records);
    LeaveSetup();
    window->RunCommand(145);
    ASSERT_EQ(window->Session().CurrentId(), 2u);
    {
        // The file an earlier session left: a mate in 2 from the start position.
        TSolvedProblemsRegister earlier;
        const TChessboard& root = *window->Session().CurrentProblem()->GetRootBoard();
        earlier.OpenForPosition(root, nullptr);
        earlier.Insert(3, root.m_aBoard, true, nullptr, true);
        ASSERT_TRUE(std::filesystem::exists(earlier.CspdbPath()));
    }
    Load(Records);  // the records afresh, as a new session reads them
    LeaveSetup();
    TBoardSurface* s = window->Surface();
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::White) << "problem 1 was never solved";
    window->RunCommand(145);
    ASSERT_EQ(window->Session().CurrentId(), 2u);
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::Solved);
    const QImage image = s->Render();
    SavePng(image, "earlier_session_solved");
    EXPECT_EQ(image.pixelColor(3, 466), kSolvedGround);
}

// Showing a problem of at most seven men reads its tablebase cache file once
// per file and asks the service about the shown position in the background;
// the answer repaints the window.
TEST_F(Collection, AShownProblemReadsItsTablebaseFileAndAsksInTheBackground) {
    std::atomic<bool> hold{true};
    platform_test::TestHttpServer server([&](const std::string&) {
        platform_test::TTestReply r;
        r.m_sBody = tablebase_test::Fixture("win_mate_in_one.json");
        if (hold) r.m_mode = platform_test::TTestReply::Mode::Hold;
        return r;
    });
    platform::THttpOptions tablebase = LichessClient().Options();
    tablebase.m_sBaseUrl = server.BaseUrl();
    LichessClient().Configure(tablebase);
    struct Paints : QObject {
        std::atomic<int> n{0};
        bool eventFilter(QObject*, QEvent* e) override {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } paints;

    Load(Records);
    ASSERT_TRUE(server.WaitForHeld(1));
    QTest::qWait(50);
    window->Surface()->installEventFilter(&paints);
    paints.n = 0;
    hold = false;
    server.ReleaseHeld();
    const TChessboard& first = *window->Session().DisplayedBoard();
    ASSERT_TRUE(WaitUntil([&] {
        const auto a = FindLichessCacheEntry(first);
        return a && a->m_shMoveCount > 0 && paints.n > 0;
    }));
    window->Surface()->removeEventFilter(&paints);
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(server.RequestCount(), 1u);

    // Back on the problem after another one: its answer comes from its file.
    LeaveSetup();
    window->RunCommand(145);
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(server.RequestCount(), 2u) << "problem 2 was asked";
    window->RunCommand(146);
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(server.RequestCount(), 2u) << "problem 1's file held the answer";
    EXPECT_TRUE(FindLichessCacheEntry(*window->Session().DisplayedBoard()).has_value());

    // Shown again while its file is the one read last: not read again.
    ClearLichessCache();
    window->Session().ShowProblemById(1, false);
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(server.RequestCount(), 3u) << "asked, since its file was not read again";

    // The tablebase switched off: nothing is read nor asked.
    GetLichessSettings().m_shLichessLevels = -1;
    ClearLichessCache();
    window->RunCommand(145);
    window->RunCommand(146);
    ASSERT_TRUE(WaitForLichessQueries(30000));
    GetLichessSettings().m_shLichessLevels = 1;
    EXPECT_EQ(server.RequestCount(), 3u);
    EXPECT_FALSE(FindLichessCacheEntry(*window->Session().DisplayedBoard()).has_value());
}

// The side header offers the "Position details" tab once the tablebase has
// answered about the shown position, without the user moving first.
TEST_F(Collection, ATablebaseAnswerForTheShownPositionBringsItsDetailsTab) {
    std::atomic<bool> hold{true};
    platform_test::TestHttpServer server([&](const std::string&) {
        platform_test::TTestReply r;
        r.m_sBody = tablebase_test::Fixture("win_mate_in_one.json");
        if (hold) r.m_mode = platform_test::TTestReply::Mode::Hold;
        return r;
    });
    platform::THttpOptions tablebase = LichessClient().Options();
    tablebase.m_sBaseUrl = server.BaseUrl();
    LichessClient().Configure(tablebase);
    const QColor unselectedTab(160, 174, 184);

    Load(Records);
    ASSERT_TRUE(server.WaitForHeld(1));
    LeaveSetup();
    TBoardSurface* s = window->Surface();
    EXPECT_NE(s->Render().pixelColor(550, 30), unselectedTab) << "no details while the query runs";

    hold = false;
    server.ReleaseHeld();
    const TChessboard& shown = *window->Session().DisplayedBoard();
    ASSERT_TRUE(WaitUntil([&] {
        const auto a = FindLichessCacheEntry(shown);
        return a && a->m_shMoveCount > 0;
    }));
    ASSERT_TRUE(WaitForLichessQueries(30000));
    QCoreApplication::processEvents();  // the answer's repaint
    QImage image = s->Render();
    EXPECT_EQ(image.pixelColor(550, 30), unselectedTab) << "the details tab is offered";
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(560, 50));
    ASSERT_TRUE(window->IsDetailsTab());
    s->Render();
    EXPECT_FALSE(s->Details().m_vLines.empty()) << "the tablebase's moves are listed";
}

// A tablebase cache file the window cannot read is told in a box of the
// window, after the load (the answers read before the bad record stay).
TEST_F(Collection, AnUnreadableTablebaseFileIsToldByTheWindow) {
    Load(Records);
    const std::filesystem::path file = LichessCacheFilePath(*window->Session().CurrentProblem()->GetRootBoard());
    std::filesystem::create_directories(file.parent_path());
    // One record whose key is no position.
    std::ofstream(file, std::ios::binary) << std::string("\x03\x00" "abc\x01\x00\x80\xff\x00\x00", 11);
    port->m_vShown.clear();
    Load(Records);
    ASSERT_TRUE(WaitUntil([&] { return port->WasShown(QStringLiteral("Error reading file ")); }, 10000));
    EXPECT_EQ(port->m_vShown.back().m_sCaption, QStringLiteral("Error"));
}

// The paste: refused between the searches of a main-variant run; a failed
// paste gives back the moves to redo; a mirror that moves the kings off
// their castling squares is noted; a pasted position is asked about in
// the background.
TEST_F(Collection, PasteRulesOfTheStartPosition) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    window->SetHandOverPauseMs(60000);
    Drag("a1", "a6");
    Drag("b7", "a6");
    QSignalSpy shown(window.get(), &TMainWindow::moveShown);
    window->ShowMainVariantCommand(false);
    ASSERT_TRUE(shown.wait(kDeadlineMs));
    ASSERT_TRUE(WaitUntil([&] { return !window->IsSolving(); }));
    ASSERT_EQ(window->MainVariantState(), 1);
    clipboard->setText(QStringLiteral("k7/8/1K6/8/8/8/7R/8 w - - 0 1"));
    port->m_vShown.clear();
    window->RunCommand(133);
    ASSERT_EQ(port->m_vShown.size(), 1u);
    EXPECT_EQ(port->m_vShown[0].m_sText, QStringLiteral("Analysis pending - position cannot be modified"));
    EXPECT_EQ(window->Session().CurrentProblem()->GetRootBoard()->m_aBoard[Sq("a8")], BLACK_KING) << "unchanged";
    window->StopSolving();  // ends the main-variant run
    ASSERT_TRUE(WaitUntil([&] { return window->MainVariantState() == 0 && !window->IsBusy(); }));

    // A failed paste: the moves waiting to be redone stay.
    Load(Records);
    LeaveSetup();
    Drag("a1", "a6");
    ASSERT_TRUE(window->Session().TakeBackMove());
    ASSERT_EQ(window->Session().TakenBackMoves().size(), 1u);
    clipboard->setText(QStringLiteral("no position at all"));
    port->m_vShown.clear();
    window->RunCommand(133);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Operation failed:\n")));
    EXPECT_EQ(window->Session().TakenBackMoves().size(), 1u);

    struct Case {
        const char* fen;
        int command;
        bool castlingNote;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 134, true},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 134, true},  // the squares alone allow it
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 133, false},  // not mirrored
        {"k7/8/1K6/8/8/8/7R/8 w - - 0 1", 134, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        Load(Records);
        LeaveSetup();
        ClearLichessCache();
        clipboard->setText(QString::fromLatin1(c.fen));
        port->m_vShown.clear();
        window->RunCommand(c.command);
        EXPECT_EQ(port->WasShown(QStringLiteral("Note: in the mirror position possibilities of castling are changed")),
                  c.castlingNote);
        // Asked about at once (the service cannot be reached here: the
        // position stays marked as asked).
        ASSERT_TRUE(WaitForLichessQueries(30000));
        EXPECT_TRUE(FindLichessCacheEntry(*window->Session().DisplayedBoard()).has_value());
    }
}
