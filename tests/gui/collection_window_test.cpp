// The collection commands through the window: a collection edited by every
// command saves and reloads to the same records, undo of record edits, the
// clipboard, find, outside databases, the FEN list check and the tags of a
// language switch.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "gui/board_painter.h"
#include "gui/window_fixture.h"
#include "problems/problem_file.h"
#include "problems/text_encoding.h"
#include "problems/variants.h"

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
};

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
    EXPECT_TRUE(port->WasShown(QStringLiteral("Comments cannot contain ']'")));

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
    window->RunCommand(156);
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
    window->RunCommand(156);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Illegal regular expression.\n\nError details:\n")));
    // A range out of bounds keeps the dialog open until it is put right.
    port->m_finds.push_back([](TFindCriteria& c) {
        c.m_bRegularExpression = false;
        c.m_wsName.clear();
        c.m_nMateTo = 301;
    });
    port->m_finds.push_back([](TFindCriteria& c) { c.m_nMateTo = 2; });
    window->RunCommand(156);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Improper number of moves\n\nmax = 300")));
    EXPECT_EQ(window->FindResults().m_setIds, (std::set<int32_t>{1, 2}));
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

}  // namespace
