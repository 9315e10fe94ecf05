// The .cp file: reading, writing, bad records, encodings and safe saving.
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "board/chess_exception.h"
#include "platform/atomic_file.h"
#include "problems/position_text.h"
#include "problems/problem_file.h"

namespace fs = std::filesystem;

namespace {

// Every construct of the file once, in the writer's own form.
const char* const FullFile =
    "UTF-8\n"
    "// collection comment\n"
    "3 #2 NOMIRROR ALLSOLUTIONS THREADS 4^2 LFQMDepth(5) LICHESSLEVELS 3 REQUIRES QR SCHEDULERLEVELS 2\n"
    "//#TAGS\n"
    "//#miniature\n"
    "//#zugzwang\n"
    "//!VARIANTS\n"
    "//!{Main variant}a1-a6 b7:a6 [forced] b6-b7\n"
    "//!ENDVARIANTS\n"
    "//@SortIndications:1.Ra6\n"
    "//@EXPECTEDSORTWHITEMOVES:Ra1-a6, Ra1-a2\n"
    "//@Answers: Ra1-a6\n"
    "//@Heuristics:SH_KEEPKINGONTHEEDGE=OFF\n"
    "//%future line kept as it is\n"
    "{P. Morphy \xE2\x80\x94 \xC5\x82\xC3\xB3" "d\xC5\xBA}\n"
    "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n"
    "\n"
    "7 #3 SAFEMODE\n"
    "{piece lists\n"
    "1999 tourney\n"
    "2 #3 in the award}\n"
    "White: Ke1 Qd1 Rh1 a2\n"
    "Black: Ke8 h7\n"
    "\n"
    "12 s#2\n"
    "{castling and en passant}\n"
    "r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq D6 0 12\n"
    "\n"
    "20 game\n"
    "{a game against the engine}\n"
    "White: Ke1 Qd1 a2\n"
    "Black: Ke8 Qd8 h7\n"
    "// trailing comment\n";

TEST(ProblemFile, EveryConstructRoundTripsToTheSameBytes) {
    TProblemCollection collection;
    const auto errors = ReadProblemFileText(FullFile, collection);
    // Reading goes on past a bad record and returns the errors as a list, so their texts are
    // printed here before the checks that would fail because of them.
    for (const auto& e : errors) ADD_FAILURE() << e.Text();
    ASSERT_EQ(collection.m_mapProblems.size(), 4u);
    EXPECT_EQ(collection.m_mapProblems.at(20).m_byType, PROBLEM_GAME);
    // The header of a game names no number of moves; its root board gets 255 plies left instead.
    EXPECT_EQ(collection.m_mapProblems.at(20).GetRootBoard()->m_shPliesLeft, 255);
    const TChessProblem& p = collection.m_mapProblems.at(3);
    // Stipulations are held in half-moves. White moves first and last in a direct mate, so #2 is 2
    // * 2 - 1 = 3 and the #3 of problem 7 is 5.
    EXPECT_EQ(p.m_shPlies, 3);
    EXPECT_EQ(p.m_nOptions, uint32_t(OPT_NOMIRROR | OPT_ALLSOLUTIONS));
    // THREADS 4^2 fills two fields, 4 threads here and 2 levels in the next one.
    EXPECT_EQ(p.m_byThreads, 4);
    EXPECT_EQ(p.m_byThreadLevels, 2);
    EXPECT_EQ(p.m_shLookForQuickerMateDepth, 5);
    EXPECT_EQ(p.m_shLichessLevels, 3);
    EXPECT_EQ(p.m_mapRequires.at(0), "QR");
    EXPECT_EQ(p.m_setTags.size(), 2u);
    ASSERT_EQ(p.m_mapVariants.count(L"Main variant"), 1u);
    EXPECT_EQ(p.m_mapVariants.at(L"Main variant").m_vMoves.size(), 3u);
    // A bracketed comment belongs to the move before it: [forced] follows b7:a6, the second
    // half-move, so it sits at index 1.
    EXPECT_EQ(p.m_mapVariants.at(L"Main variant").m_vMoves[1].m_wsComment, L"forced");
    ASSERT_EQ(p.m_vAnswers.size(), 1u);
    EXPECT_EQ(p.m_vAnswers[0].m_byFrom, 0);
    // Squares count from a1 = 0 along the ranks, eight to a rank, so a6 is 5 * 8 + 0 = 40.
    EXPECT_EQ(p.m_vAnswers[0].m_byTo, 40);
    // A line with an unknown mark is no error. It is stored with the problem, and without that the
    // byte comparison at the end would fail.
    EXPECT_EQ(p.m_vUnknownLines.size(), 1u);
    EXPECT_EQ(p.m_wsDescription, L"P. Morphy \u2014 \u0142\u00f3d\u017a");
    // Description lines that start like a header go on the description.
    EXPECT_EQ(collection.m_mapProblems.at(7).m_wsDescription, L"piece lists\n1999 tourney\n2 #3 in the award");
    EXPECT_EQ(collection.m_mapProblems.at(7).m_shPlies, 5);
    EXPECT_TRUE(collection.m_mapProblems.at(7).m_bPieceListBody);
    EXPECT_EQ(collection.m_mapProblems.at(12).m_byType, PROBLEM_SELFMATE);
    // The selfmate s#2 is stored as 5 plies, where the direct #2 of problem 3 is stored as 3.
    EXPECT_EQ(collection.m_mapProblems.at(12).m_shPlies, 5);
    // One comparison covers what the checks above leave out: the order of the lines, blank lines,
    // the comments before and after the problems, and whether a position was given as FEN or as
    // piece lists.
    EXPECT_EQ(ProblemFileText(collection), FullFile);
}

TEST(ProblemFile, VariantCommentsInBracesOfEarlierFilesReadAndSaveInBrackets) {
    std::string old = FullFile;
    // Both forms are eight characters long and the text occurs once in the file, so nothing else
    // moves.
    old.replace(old.find("[forced]"), 8, "{forced}");
    TProblemCollection collection;
    ASSERT_TRUE(ReadProblemFileText(old, collection).empty());
    EXPECT_EQ(collection.m_mapProblems.at(3).m_mapVariants.at(L"Main variant").m_vMoves[1].m_wsComment, L"forced");
    // The result is compared with FullFile and not with the text just read: braces are accepted on
    // reading, but saving turns them into brackets.
    EXPECT_EQ(ProblemFileText(collection), FullFile);
}

TEST(ProblemFile, WindowsLineEndsWithoutMarkerReadTheSame) {
    std::string crlf;
    // The marker "UTF-8\n" is six bytes long, so the copy starts at the collection comment.
    for (const char* c = FullFile + 6; *c; ++c) {  // without the marker line
        if (*c == '\n') crlf += '\r';
        crlf += *c;
    }
    // Non-ASCII text is read as Windows-1250 without the marker: keep ASCII.
    const std::string utf8Description = "{P. Morphy \xE2\x80\x94 \xC5\x82\xC3\xB3" "d\xC5\xBA}";
    // The same description in Windows-1250, one byte a letter: 97 is the dash, B3, F3 and 9F are
    // the Polish letters. The d is written as \x64 because a plain d after \xF3 would be taken as
    // another hex digit.
    crlf.replace(crlf.find(utf8Description), utf8Description.size(), "{P. Morphy \x97 \xB3\xF3\x64\x9F}");
    TProblemCollection a, b;
    ASSERT_TRUE(ReadProblemFileText(FullFile, a).empty());
    const auto errors = ReadProblemFileText(crlf, b);
    for (const auto& e : errors) ADD_FAILURE() << e.Text();
    // Comparing the saved texts shows that neither the encoding nor the line ends of the source
    // leave a trace: b also gets the marker line it was read without.
    EXPECT_EQ(ProblemFileText(a), ProblemFileText(b));
}

struct BadRecord {
    const char* name;
    const char* record;  // problem 5, between problems 1 and 9
    size_t line;         // line of the fault in the whole file
    const char* text;    // part of the message
};

// Faults inside a line name that line. A fault of the whole position can be seen only when both
// lists are read, so two white kings are reported at the Black line, 11, not at the White line,
// 10.
const BadRecord BadRecords[] = {
    {"bad FEN", "5 #2\n{x}\nk7/8/8/8/8/8/8/7 w - - 0 1\n", 10, "Improper FEN"},
    {"bad piece letter", "5 #2\n{x}\nWhite: Ke1 Zd4\nBlack: Ke8\n", 10, "Unknown figure letter: Z"},
    {"bad square", "5 #2\n{x}\nWhite: Ke1 Qz9\nBlack: Ke8\n", 10, "Error in String2Square() z9"},
    {"bad stipulation", "5 #x\n{x}\nWhite: Ke1\nBlack: Ke8\n", 8, "Bad stipulation: #x"},
    {"unknown option", "5 #2 FASTER\n{x}\nWhite: Ke1\nBlack: Ke8\n", 8, "Unknown option: FASTER"},
    {"two white kings", "5 #2\n{x}\nWhite: Ke1 Kd3\nBlack: Ke8\n", 11, "Illegal number of kings."},
    {"black in check", "5 #2\n{x}\nWhite: Ke1 Re2\nBlack: Ke8\n", 11, "Black king cannot be checked"},
    {"bad answer", "5 #2\n//@Answers: Ra1\n{x}\nWhite: Ke1\nBlack: Ke8\n", 9, "Improper string length"},
    // Saved as no promotion, it would read back as another move.
    {"pawn promotion", "5 #2\n//@Answers: Qd1-d8P\n{x}\nWhite: Ke1 Qd1\nBlack: Ka8\n", 9, "Improper promotion"},
    {"no description", "5 #2\nWhite: Ke1\nBlack: Ke8\n", 9, "Expected the description in braces"},
    {"missing black list", "5 #2\n{x}\nWhite: Ke1\n{y}\n", 11, "Black: piece list expected"},
    // The next header ends the description: problem 9 is not swallowed.
    {"description not closed", "5 #2\n{x\nWhite: Ke1\nBlack: Ke8\n", 9, "Description not closed"},
    {"invalid UTF-8", "5 #2\n{caf\xE9}\nWhite: Ke1\nBlack: Ke8\n", 9, "Invalid UTF-8"},
    {"black to move", "5 #2\n{x}\nk7/8/8/8/8/8/8/7K b - - 0 1\n", 10, "White to move"},
};

// The blank line and the note before the record are part of the test: they must come back in the
// same place although the problem they precede cannot be loaded.
const std::string BeforeBadRecord = "UTF-8\n1 #2\n{a}\nWhite: Ke1 Qd1\nBlack: Ke8\n\n// notes on problem 5\n";
// Problem 9 proves that the reader finds its way back to the next header after a fault.
const std::string AfterBadRecord = "\n9 #2\n{b}\nWhite: Kh1 Qd1\nBlack: Kh8\n";

// The others load, and a save writes the broken record back unchanged with
// the comment before it.
TEST(ProblemFile, ABrokenRecordNamesIdAndLineAndIsKeptAsItStood) {
    for (const BadRecord& c : BadRecords) {
        SCOPED_TRACE(c.name);
        const std::string file = BeforeBadRecord + c.record + AfterBadRecord;
        TProblemCollection collection;
        const auto errors = ReadProblemFileText(file, collection);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].m_nId, 5u);
        EXPECT_EQ(errors[0].m_nLine, c.line);
        EXPECT_NE(errors[0].m_sMessage.find(c.text), std::string::npos) << errors[0].m_sMessage;
        // A search with rfind from position 0 can match only at the start, so this tests the
        // prefix, and with it that id and line come before the message.
        EXPECT_EQ(errors[0].Text().rfind("Problem 5, line " + std::to_string(c.line) + ": ", 0), 0u);
        EXPECT_EQ(collection.m_mapProblems.size(), 2u);
        EXPECT_EQ(collection.m_mapProblems.count(1), 1u);
        EXPECT_EQ(collection.m_mapProblems.count(9), 1u);
        // The map holds two problems but the saved text has three records: the broken one is kept
        // by the collection outside m_mapProblems.
        EXPECT_EQ(ProblemFileText(collection), file);
    }
}

// A kept record stays where it was, after the problem it followed, also
// when that problem goes.
TEST(ProblemFile, AKeptRecordOutlivesTheProblemBeforeIt) {
    const std::string record = "5 #2 FASTER\n{x}\nWhite: Ke1\nBlack: Ke8\n";
    TProblemCollection collection;
    ASSERT_EQ(ReadProblemFileText(BeforeBadRecord + record + AfterBadRecord, collection).size(), 1u);
    collection.m_mapProblems.erase(1);
    // Erasing problem 1 takes its four lines away and leaves the blank line and the note, which
    // therefore go with the kept record and not with the problem before it.
    EXPECT_EQ(ProblemFileText(collection), "UTF-8\n\n// notes on problem 5\n" + record + AfterBadRecord);
    collection.m_mapProblems.erase(9);
    // The blank line at the start of AfterBadRecord disappears together with problem 9, so a
    // separating line belongs to the problem that follows it. With no problems left, the kept
    // record is still written.
    EXPECT_EQ(ProblemFileText(collection), "UTF-8\n\n// notes on problem 5\n" + record);
}

// A loaded record holds its definition only: what a search uses is made
// when the problem is solved, so a long collection costs a few kilobytes a
// record, not the memory of a search for each. Counted on the heap (an
// allocator that does not say what it holds skips the test).
TEST(ProblemFile, ALoadedRecordTakesAFewKilobytes) {
    constexpr size_t kRecords = 2000;
    std::string text = "UTF-8\n";
    for (size_t i = 1; i <= kRecords; ++i)
        text += std::to_string(i) + " #1\n{p" + std::to_string(i) + "}\nk7/8/1K6/8/8/8/8/7R w - - 0 1\n\n";
    // Taken after the text is built, so the input string is in both readings and cancels out. The
    // difference is what the collection holds, its map nodes included.
    const size_t before = mallinfo2().uordblks;
    TProblemCollection collection;
    ASSERT_TRUE(ReadProblemFileText(text, collection).empty());
    ASSERT_EQ(collection.m_mapProblems.size(), kRecords);
    const size_t after = mallinfo2().uordblks;
    // This also guards the subtraction below: both values are unsigned, and a smaller second
    // reading would wrap to a huge number.
    if (after <= before) GTEST_SKIP() << "the allocator does not report the bytes it holds";
    EXPECT_LT((after - before) / kRecords, size_t(4096)) << "bytes a record";
}

// A message quotes the file as it may be printed to a terminal: control bytes
// escaped, a long word cut between characters. The record itself is kept
// byte for byte.
TEST(ProblemFile, MessagesQuoteTheFileSafely) {
    using namespace std::string_literals;
    // The good rest of a record, appended to headers that carry the fault, so that the one error
    // reported comes from the header.
    const std::string record = "\n{a}\nWhite: Ke1\nBlack: Ke8\n";
    const std::string longWord(1000, 'A');
    struct TCase {
        const char* m_szName;
        // A std::string, because one file contains a NUL byte. A const char* would end there; the
        // s suffix on that literal keeps the bytes behind it.
        std::string m_sFile;
        std::string m_sText;  // the whole error, or its start when m_bCut
        bool m_bCut;
    };
    // In the last case 39 letters come before a letter that fills bytes 40 and 41. The quote stops
    // after the 39 and adds the dots, so no half of a UTF-8 character is printed.
    const TCase cases[] = {
        {"escape sequence", "UTF-8\n1 #2 \x1B[31mRED\x07" + record,
         "Problem 1, line 2: Unknown option: \\x1B[31mRED\\x07", false},
        {"NUL", "UTF-8\n1 #2 AB\0CD"s + record, "Problem 1, line 2: Unknown option: AB\\x00CD", false},
        {"long word", "UTF-8\n1 #2 " + longWord + record, "Problem 1, line 2: Unknown option: AAAA", true},
        {"stray escape", "UTF-8\n\x1B[2Jhello\n", "Line 2: Text outside a problem: \\x1B[2Jhello", false},
        {"stray text cut before a two-byte letter",
         "UTF-8\n" + std::string(39, 'x') + "\xC3\xA9tude\n",
         "Line 2: Text outside a problem: " + std::string(39, 'x') + "...", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        TProblemCollection collection;
        const auto errors = ReadProblemFileText(c.m_sFile, collection);
        ASSERT_EQ(errors.size(), 1u);
        const std::string text = errors[0].Text();
        if (c.m_bCut) {
            EXPECT_EQ(text.rfind(c.m_sText, 0), 0u) << text;
            // The bound is on the message alone; the id and line that Text() puts in front are not
            // counted. The word itself has 1000 letters, so without the cut this fails.
            EXPECT_LE(errors[0].m_sMessage.size(), 203u);
            EXPECT_EQ(text.substr(text.size() - 3), "...");
        } else {
            EXPECT_EQ(text, c.m_sText);
        }
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // fail, although they are legal parts of UTF-8 letters. What must not appear is anything
        // below a space, line breaks included.
        for (char ch : text) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << text;
        EXPECT_EQ(ProblemFileText(collection), c.m_sFile);
    }
}

TEST(ProblemFile, TruncatedFileAndStrayText) {
    TProblemCollection collection;
    // The file ends inside a description, without a closing brace or a final line end. Problem 2
    // also follows problem 1 without a blank line and must still be seen as a new record.
    const std::string truncated = "UTF-8\n1 #2\n{a}\nWhite: Ke1\nBlack: Ke8\n2 #3\n{cut";
    auto errors = ReadProblemFileText(truncated, collection);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].m_nId, 2u);
    EXPECT_EQ(errors[0].m_nLine, 7u);
    EXPECT_NE(errors[0].m_sMessage.find("Unexpected end of file"), std::string::npos);
    EXPECT_EQ(collection.m_mapProblems.size(), 1u);
    // The unfinished record is written back too; the one change is the line end that saving adds
    // to its last line.
    EXPECT_EQ(ProblemFileText(collection), truncated + "\n");

    // Stray text and a second problem 1 are reported and kept.
    const std::string strayAndTwice =
        "UTF-8\nstray words\n1 #2\n{a}\nWhite: Ke1\nBlack: Ke8\n1 #2\n{b}\nWhite: Ke1\nBlack: Ke8\n";
    TProblemCollection other;
    errors = ReadProblemFileText(strayAndTwice, other);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Text(), "Line 2: Text outside a problem: stray words");
    EXPECT_EQ(errors[1].Text(), "Problem 1, line 7: Duplicate problem id");
    EXPECT_EQ(other.m_mapProblems.size(), 1u);
    EXPECT_EQ(other.m_mapProblems.at(1).m_wsDescription, L"a");
    EXPECT_EQ(ProblemFileText(other), strayAndTwice);
}

// Records whose saved text once read back as something else.
struct SaveCase {
    const char* name;
    const char* file;
    const char* saved;  // nullptr: the same as `file`
};

// The null cases are already in the form the writer produces. The last one is not: its carriage
// returns are dropped, also from the record that FASTER makes unreadable and that is otherwise
// kept as it stood.
const SaveCase SaveCases[] = {
    // The short form writes a king move of two files as castling.
    {"king move of two files", "UTF-8\n1 #2\n//@Answers: Kc1-a1\n{x}\nWhite: Kc1 Qd1\nBlack: Kh8\n", nullptr},
    {"castling", "UTF-8\n2 #2\n//@Answers: 0-0-0\n{y}\nWhite: Ke1 Ra1\nBlack: Kh8\n", nullptr},
    // Written after the tag block, it would become a tag.
    {"comment like a tag", "UTF-8\n1 #2\n//#note\n//#TAGS\n//#miniature\n{x}\nWhite: Ke1 Qd1\nBlack: Kh8\n", nullptr},
    {"stray carriage returns", "UTF-8\r\r\n1 #2 FASTER\r\r\n{x}\r\nWhite: Ke1\r\nBlack: Kh8\r\n",
     "UTF-8\n1 #2 FASTER\n{x}\nWhite: Ke1\nBlack: Kh8\n"},
};

TEST(ProblemFile, WhatIsSavedReadsBackTheSame) {
    for (const SaveCase& c : SaveCases) {
        SCOPED_TRACE(c.name);
        TProblemCollection collection;
        // The errors are ignored on purpose, since the case with FASTER reports one.
        ReadProblemFileText(c.file, collection);
        const std::string saved = ProblemFileText(collection);
        EXPECT_EQ(saved, c.saved ? c.saved : c.file);
        TProblemCollection again;
        ReadProblemFileText(saved, again);
        // What was saved once must be a fixed point: a second round of reading and saving changes
        // nothing, even where the first had to tidy the input.
        EXPECT_EQ(ProblemFileText(again), saved);
    }
}

TEST(ProblemFile, ProblemTextOfAPositionReachedByMovesAndParseBack) {
    TProblemCollection collection;
    ASSERT_TRUE(ReadProblemFileText(FullFile, collection).empty());
    TChessProblem& p = collection.m_mapProblems.at(3);
    std::string text;
    ProblemToText(p.GetRootBoard(), text, false, 1, false);
    // With both flags false the text begins at the stipulation, without the id, and leaves out
    // variants and tags.
    EXPECT_EQ(text.rfind("#2 NOMIRROR", 0), 0u);
    EXPECT_EQ(text.find("//!VARIANTS"), std::string::npos);
    EXPECT_EQ(text.find("//#TAGS"), std::string::npos);

    TChessboard reached(*p.GetRootBoard());
    // The copied board still leads to problem 3. Its #2 has 3 plies, and with 1 left the
    // difference is 2, the number in the description below; "move(s)" there counts half-moves.
    reached.m_shPliesLeft = 1;  // two half-moves played
    ProblemToText(&reached, text, true, 1, true);
    EXPECT_NE(text.find("{After 2 move(s): P. Morphy"), std::string::npos);

    // The clipboard form (id, blank, text) read into another problem.
    TChessProblem target;
    std::wstring description;
    // The parser gets only the root board and reaches the problem through it: id and plies land in
    // target, while the description is also returned in the argument.
    ParseProblemDefinition(target.GetRootBoard(), description,
                           "44 #3\n{pasted}\nWhite: Kc8 Ra1 b6\nBlack: Ka8 Bb8 a7 b7\n");
    EXPECT_EQ(description, L"pasted");
    EXPECT_EQ(target.m_nId, 44u);
    EXPECT_EQ(target.m_shPlies, 5);
    // Index 0 is a1, where the pasted text puts the rook.
    EXPECT_EQ(target.GetRootBoard()->m_aBoard[0], WHITE_ROOK);
    // A failure leaves the problem as it was.
    EXPECT_THROW(ParseProblemDefinition(target.GetRootBoard(), description, "#2\n{x}\nbad fen\n"),
                 TProblemParseError);
    // The header and the description of the failed text are good and only its position is bad, so
    // an "x" here would mean that parts were taken over before the whole text had been read.
    EXPECT_EQ(target.m_wsDescription, L"pasted");
}

// Gives each test a folder of its own under the system's temporary folder. Process id and test
// name are both in its name, so tests running at the same time do not share files, and SetUp
// clears what an interrupted run with the same name may have left.
class ProblemFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("quorvel_problems_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    static std::string Read(const fs::path& p) {
        // Binary mode in both helpers keeps line ends untranslated; the tests compare bytes and
        // would otherwise depend on the platform.
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        // The stream closes when the helper returns, so the bytes are written out before the test
        // loads the file.
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }
    fs::path m_dir;
};

TEST_F(ProblemFileOnDisk, SampleProblemsLoadSaveAndReloadToTheSameBytes) {
    // The sample is read from the source tree and saved only to a copy in m_dir, so the test does
    // not alter it.
    const fs::path sample = fs::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp";
    TProblemCollection collection;
    const auto errors = LoadProblemFile(sample, collection);
    for (const auto& e : errors) ADD_FAILURE() << e.Text();
    EXPECT_GE(collection.m_mapProblems.size(), 25u);
    for (const auto& [id, p] : collection.m_mapProblems) EXPECT_FALSE(p.m_vAnswers.empty()) << id;
    const fs::path copy = m_dir / "sample.cp";
    SaveProblemFile(copy, collection);
    EXPECT_EQ(Read(copy), Read(sample));
    TProblemCollection again;
    EXPECT_TRUE(LoadProblemFile(copy, again).empty());
    // The first save found no file in place. This one replaces the copy, which is what creates the
    // backup checked below.
    SaveProblemFile(copy, again);
    EXPECT_EQ(Read(copy), Read(sample));
    // The path is copied before += appends to it, so copy itself keeps its name; the backup is
    // sample.cp.BAK, not sample.BAK.
    EXPECT_EQ(Read(fs::path(copy) += ".BAK"), Read(sample));  // the previous file kept

    // The same file with Windows line ends: same problems. The marker line
    // stays, as composers' names need UTF-8 (files without it are covered
    // by WindowsLineEndsWithoutMarkerReadTheSame).
    std::string crlf;
    const std::string bytes = Read(sample);
    for (char c : bytes) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    TProblemCollection windows;
    EXPECT_TRUE(ReadProblemFileText(crlf, windows).empty());
    // Saving drops the carriage returns, so the result equals the sample and not the text just
    // read.
    EXPECT_EQ(ProblemFileText(windows), bytes);

    // An empty collection (the marker line alone), as the default file starts.
    const fs::path empty = m_dir / "myChessProblems.cp";
    Write(empty, "UTF-8\n");
    TProblemCollection mine;
    EXPECT_TRUE(LoadProblemFile(empty, mine).empty());
    EXPECT_TRUE(mine.m_mapProblems.empty());
}

// Descriptions over several lines and a record that cannot be read: the
// file loads, saves and reloads to the same bytes.
TEST_F(ProblemFileOnDisk, MultiLineDescriptionsAndUnreadRecordsSaveToTheSameBytes) {
    // The unknown option makes record 30 unreadable, and the second line of its description starts
    // with a number like a header. Taken for one, it would add an error and split the record;
    // exactly one error is expected below.
    const std::string bytes = FullFile + std::string("\n30 #2 FASTER\n{a prize\n1999 tourney}\n8/8/8/8/8/8/8/k6K w - - 0 1\n");
    const fs::path file = m_dir / "collection.cp";
    Write(file, bytes);
    TProblemCollection collection;
    ASSERT_EQ(LoadProblemFile(file, collection).size(), 1u);
    EXPECT_EQ(collection.m_mapProblems.at(7).m_wsDescription, L"piece lists\n1999 tourney\n2 #3 in the award");
    SaveProblemFile(file, collection);
    EXPECT_EQ(Read(file), bytes);
    TProblemCollection again;
    ASSERT_EQ(LoadProblemFile(file, again).size(), 1u);
    EXPECT_EQ(again.m_mapProblems.size(), collection.m_mapProblems.size());
    // The second save starts from a file this code wrote itself, so a kept record that gained or
    // lost a line on each round would show here.
    SaveProblemFile(file, again);
    EXPECT_EQ(Read(file), bytes);
}

TEST_F(ProblemFileOnDisk, AFailedSaveKeepsTheFileOnDisk) {
    const fs::path target = m_dir / "keep.cp";
    Write(target, FullFile);
    TProblemCollection collection;
    ASSERT_TRUE(LoadProblemFile(target, collection).empty());
    // The change makes a save that went through visible: the file would then no longer equal
    // FullFile.
    collection.m_mapProblems.at(3).m_wsDescription = L"changed";
    // The backup name is taken by a folder with content: keeping the old file fails.
    fs::create_directories(fs::path(target) += ".BAK");
    Write((fs::path(target) += ".BAK") / "x", "x");
    EXPECT_THROW(SaveProblemFile(target, collection), platform::FileError);
    EXPECT_EQ(Read(target), FullFile);
    // Besides the file and the blocking folder nothing may remain, so a failed save has to remove
    // any temporary file it made in this folder.
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_TRUE(entry.path().filename() == "keep.cp" || entry.path().filename() == "keep.cp.BAK")
            << entry.path();
}

TEST_F(ProblemFileOnDisk, MissingFilesAndCreation) {
    TProblemCollection collection;
    const fs::path missing = m_dir / "none.cp";
    try {
        // Without the create flag a missing file is an exception, thrown as a plain std::wstring
        // and not derived from std::exception, so callers need a handler for that type.
        // ADD_FAILURE catches the case that nothing is thrown.
        LoadProblemFile(missing, collection);
        ADD_FAILURE();
    } catch (const std::wstring& e) {
        EXPECT_EQ(e, L"Error opening file: " + missing.wstring());
    }
    // With the last argument true the same call creates the file and loads it as an empty
    // collection, without an error.
    EXPECT_TRUE(LoadProblemFile(missing, collection, 0, true).empty());
    EXPECT_TRUE(fs::exists(missing));
    EXPECT_TRUE(collection.m_mapProblems.empty());
}

TEST_F(ProblemFileOnDisk, ConfirmOverwriteAsksThroughThePrompt) {
    const fs::path file = m_dir / "new.cp";
    std::string asked;
    bool answer = false;
    // The lambda holds references to asked and answer: setting answer later changes the reply
    // without installing a new prompt. The prompt outlives this scope, so it has to be cleared
    // before the two variables go.
    SetConfirmOverwritePrompt([&](const std::string& q) {
        asked = q;
        return answer;
    });
    EXPECT_TRUE(ConfirmOverwriteFile(file, nullptr, 0));  // nothing there yet
    TProblemCollection collection;
    ASSERT_TRUE(LoadProblemFile(file, collection).empty());
    // The new file is not empty: it starts with one problem of id 1, a #2 by its 3 plies, with a
    // text that invites editing.
    ASSERT_EQ(collection.m_mapProblems.size(), 1u);
    EXPECT_EQ(collection.m_mapProblems.at(1).m_wsDescription, L"Click here to change problem description");
    EXPECT_EQ(collection.m_mapProblems.at(1).m_shPlies, 3);

    Write(file, "UTF-8\n");
    // With 0 as the last argument an existing file is refused without a question; asked, still
    // empty, also shows that the first call did not ask.
    EXPECT_FALSE(ConfirmOverwriteFile(file, nullptr, 0));
    EXPECT_TRUE(asked.empty());
    // With 1 the prompt decides. The answer is still false here, so the file keeps its bytes; once
    // answer is true the same call replaces them.
    EXPECT_FALSE(ConfirmOverwriteFile(file, nullptr, 1));
    EXPECT_EQ(asked, "File " + file.string() + " already exists.\nDo you want to replace it with a new file?");
    EXPECT_EQ(Read(file), "UTF-8\n");
    answer = true;
    EXPECT_TRUE(ConfirmOverwriteFile(file, nullptr, 1));
    EXPECT_NE(Read(file), "UTF-8\n");
    SetConfirmOverwritePrompt(nullptr);
}

}  // namespace
