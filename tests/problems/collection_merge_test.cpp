// Another problem file applied to the open collection (merge, remove, tag
// import, each taken back exactly), and the FEN list check.
#include "problems/collection_merge.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "problems/fen_list_check.h"
#include "problems/problem_file.h"

namespace {

TProblemCollection Read(const std::string& records) {
    TProblemCollection c;
    const auto errors = ReadProblemFileText("UTF-8\n" + records, c);
    for (const auto& e : errors) ADD_FAILURE() << e.Text();
    return c;
}

// Problems 1 and 4 share a position; 2 stands alone.
const char* const Open =
    "1 #2\n{one}\nWhite: Ke1 Qd1\nBlack: Ke8\n"
    "2 #3\n{two}\nWhite: Ke1 Rh1\nBlack: Ke8\n"
    "4 #2\n{four}\nWhite: Ke1 Qd1\nBlack: Ke8\n";
// 3 is new, 5 is 1's position as #4, 7 is 2's position as #3, 9 new too.
const char* const Other =
    "3 #2\n{new}\nWhite: Ke1 Bc1\nBlack: Ke8\n"
    "5 #4\n{longer}\nWhite: Ke1 Qd1\nBlack: Ke8\n"
    "7 #3\n{same}\nWhite: Ke1 Rh1\nBlack: Ke8\n"
    "9 #2\n{new too}\nWhite: Ka1 Bc1\nBlack: Ke8\n";

TEST(CollectionMerge, AppendsMissingPositionsAfterTheLargestIdAndTakesThemBack) {
    TProblemCollection open = Read(Open), other = Read(Other);
    const std::string before = ProblemFileText(open);
    const TMergeResult r = MergeProblems(open, other);
    EXPECT_EQ(r.m_setAppended, (std::set<uint32_t>{5, 6}));
    EXPECT_EQ(open.m_mapProblems.at(5).m_wsDescription, L"new");
    EXPECT_EQ(open.m_mapProblems.at(5).m_nId, 5u);
    EXPECT_EQ(open.m_mapProblems.at(5).GetRootBoard()->m_pProblem, &open.m_mapProblems.at(5));
    EXPECT_EQ(open.m_mapProblems.at(6).m_wsDescription, L"new too");
    EXPECT_EQ(r.m_mapOtherStipulation, (std::map<uint32_t, int16_t>{{1, 4}}));
    EXPECT_EQ(other.m_mapProblems.size(), 2u);  // what matched stays behind
    UndoMerge(open, r);
    EXPECT_EQ(ProblemFileText(open), before);

    TProblemCollection again = Read(Open), same = Read(Open);
    const TMergeResult none = MergeProblems(again, same);
    EXPECT_TRUE(none.m_setAppended.empty());
    EXPECT_TRUE(none.m_mapOtherStipulation.empty());
}

TEST(CollectionMerge, RemovesFirstMatchesButNeverTheCurrentProblem) {
    const std::string twice =
        "1 #2\n{a}\nWhite: Ke1 Qd1\nBlack: Ke8\n"
        "2 #2\n{b}\nWhite: Ke1 Qd1\nBlack: Ke8\n"
        "3 #2\n{c}\nWhite: Ke1 Rh1\nBlack: Ke8\n";
    {
        TProblemCollection open = Read(Open), other = Read(twice);
        const std::string before = ProblemFileText(open);
        TRemoveResult r = RemoveProblemsPresentIn(open, other, 2);
        // Two copies of one position remove 1 and 4; 2 is the current problem.
        EXPECT_EQ(r.m_mapRemoved.size(), 2u);
        EXPECT_TRUE(r.m_mapRemoved.count(1) && r.m_mapRemoved.count(4));
        EXPECT_TRUE(r.m_bCurrentProblemMatched);
        EXPECT_EQ(open.m_mapProblems.size(), 1u);
        UndoRemove(open, r);
        EXPECT_EQ(ProblemFileText(open), before);
    }
    {
        // The first of the two matches is current: neither copy removes anything.
        TProblemCollection open = Read(Open), other = Read(twice);
        TRemoveResult r = RemoveProblemsPresentIn(open, other, 1);
        EXPECT_TRUE(r.m_bCurrentProblemMatched);
        EXPECT_EQ(r.m_mapRemoved.size(), 1u);  // only 2, by problem 3 of the other file
        EXPECT_TRUE(r.m_mapRemoved.count(2));
    }
}

TEST(CollectionMerge, SamePositionTextAndFenIndex) {
    const TProblemCollection open = Read(Open);
    EXPECT_EQ(FindProblemWithSamePosition(open, 4), "1. #2 one");
    EXPECT_EQ(FindProblemWithSamePosition(open, 1), "4. #2 four");
    EXPECT_EQ(FindProblemWithSamePosition(open, 2), "");
    const auto index = BuildCollectionFenIndex(open);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("4k3/8/8/8/8/8/8/3QK3")->m_nId, 4u);  // the later problem wins
}

TEST(CollectionMerge, TagNamesOfEveryBlockInEitherEncoding) {
    struct TCase {
        const char* m_szText;
        std::vector<std::wstring> m_vTags;
    };
    const TCase cases[] = {
        {"UTF-8\n1 #2\n//#TAGS\n//#wahad\xC5\x82o\n//#pendulum\n{x}\n//#not a tag\n2 #2\n//#TAGS\n//#second\n",
         {L"wahad\u0142o", L"pendulum", L"second"}},
        // Without "UTF-8" first the names are Windows-1250.
        {"1 #2\r\n//#TAGS\r\n//#wahad\xB3o\r\n", {L"wahad\u0142o"}},
        // Blanks and tabs may come before "UTF-8"; anything else may not.
        {" \tUTF-8\n//#TAGS\n//#wahad\xC5\x82o\n", {L"wahad\u0142o"}},
        {"x UTF-8\n//#TAGS\n//#\xB3\n", {L"\u0142"}},
        // Inside a block every "//#" line is a name, "//#TAGS" too.
        {"UTF-8\n//#TAGS\n//#a\n//#TAGS\n//#b\n", {L"a", L"TAGS", L"b"}},
        // Tag lines outside a block, and a block marker with more on its line.
        {"UTF-8\n//#a\n//#TAGS x\n//#b\n", {}},
        {"", {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(ReadTagNamesFromFileText(c.m_szText), c.m_vTags) << c.m_szText;
}

TEST(FenListCheck, BoardPartsAreRecognisedByTheirExactForm) {
    struct Case {
        const char* text;
        bool fen;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3", true},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/3QK3,", false},
        {"4k3/8/8/8/8/8/8/3QK3.", false},
        {"4k3/8/8/8/8/8/8/3KK3", false},
        {"4k3/8/8/8/8/8/8/3QK2", false},
        {"4k3/8/8/8/8/8/8/3QK4", false},
        {"4k3/8/8/8/8/8/3QK3", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FenBoardPartLength(c.text, 0) != 0, c.fen) << c.text;
}

TEST(FenListCheck, MissingPositionsListTheirLines) {
    const TProblemCollection open = Read(Open);
    const std::string text =
        "present 4k3/8/8/8/8/8/8/3QK3 w - - 0 1\n"
        "missing: 4k3/8/8/8/8/8/8/4K1R1\n"
        "no FEN here 4k3/8/8/8/8/8/8/3QK3, and more\n"
        "missing again 4k3/8/8/8/8/8/8/4K1R1 b\n"
        "two missing 4k3/8/8/8/8/8/8/B3K3 4k3/8/8/8/8/8/8/N3K3";
    const TFenListResult r = CheckFenList(text, open);
    EXPECT_EQ(r.m_nFound, 5u);
    EXPECT_EQ(r.m_vMissing, (std::vector<std::string>{"missing: 4k3/8/8/8/8/8/8/4K1R1\n",
                                                      "missing again 4k3/8/8/8/8/8/8/4K1R1 b\n",
                                                      "two missing 4k3/8/8/8/8/8/8/B3K3 4k3/8/8/8/8/8/8/N3K3",
                                                      "two missing 4k3/8/8/8/8/8/8/B3K3 4k3/8/8/8/8/8/8/N3K3"}));
    EXPECT_EQ(FenListOutputPath("/a/list.txt"), "/a/list.txt.FENNotFound.txt");
}

// A line longer than one read goes in pieces of 2,047 characters: a board
// part cut by the split is not recognised, one wholly in a later piece is,
// and a missing one lists its piece.
TEST(FenListCheck, LongLinesAreReadInPieces) {
    const std::string fen = "4k3/8/8/8/8/8/8/4K1R1";
    struct Case {
        size_t pad;  // blanks before the board part
        uint64_t found;
    } cases[] = {{2047 - fen.size(), 1}, {2047 - fen.size() + 1, 0}, {2047 + 5, 1}};
    for (const Case& c : cases) {
        const std::string line = std::string(c.pad, ' ') + fen + "\n";
        const TFenListResult r = ScanFenList(line, [](std::string_view) { return false; });
        EXPECT_EQ(r.m_nFound, c.found) << c.pad;
        ASSERT_EQ(r.m_vMissing.size(), c.found) << c.pad;
        if (c.found) {
            EXPECT_LE(r.m_vMissing[0].size(), 2047u);
        }
        EXPECT_FALSE(r.m_bExceptionCaught);
    }
}

// An exception during the scan keeps what was found before it.
TEST(FenListCheck, AnExceptionKeepsWhatWasFound) {
    const std::string text = "a 4k3/8/8/8/8/8/8/B3K3\nb 4k3/8/8/8/8/8/8/N3K3\nc 4k3/8/8/8/8/8/8/R3K3\n";
    int asked = 0;
    const TFenListResult r = ScanFenList(text, [&](std::string_view) -> bool {
        if (++asked == 3) throw std::runtime_error("lookup");
        return false;
    });
    EXPECT_TRUE(r.m_bExceptionCaught);
    EXPECT_EQ(r.m_nFound, 3u);
    EXPECT_EQ(r.m_vMissing, (std::vector<std::string>{"a 4k3/8/8/8/8/8/8/B3K3\n", "b 4k3/8/8/8/8/8/8/N3K3\n"}));
}

}  // namespace
