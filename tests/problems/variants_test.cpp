// Variants as text, compared, mirrored and named for the UI language; the
// line played on a board measured against them; theme tags translated.
#include "problems/variants.h"

#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "problems/board_fixture.h"
#include "problems/chess_problem.h"
#include "problems/move_notation.h"
#include "problems/program_options.h"
#include "problems/theme_tags.h"

namespace {

// White's moves at even places, Black's at odd ones.
TVariant MakeVariant(const std::wstring& name, std::initializer_list<const char*> moves,
                     std::initializer_list<std::pair<int, const wchar_t*>> comments = {}) {
    TVariant v;
    v.m_wsName = name;
    bool white = true;
    for (const char* text : moves) {
        TVariantMove m;
        m.m_sMoveText = text;
        // The text does not name the side: "0-0" is e1 to g1 for White but e8 to g8 for Black, so
        // the colour has to alternate with the moves.
        m.m_Move.ParseFullDescription(text, white);
        v.m_vMoves.push_back(m);
        white = !white;
    }
    // Comment places count half-moves from 0, so {1, L"forced"} belongs to Black's first reply. A
    // place must be below the number of moves, as the index is not checked.
    for (const auto& [i, c] : comments) v.m_vMoves[i].m_wsComment = c;
    return v;
}

// White plays Ra1-a6. If b7 takes the rook, b6-b7 mates; if the bishop leaves b8, Ra6:a7 mates.
const char* const MateInTwo = "kbK5/pp6/1P6/8/8/8/8/R7";

TEST(Variants, FormatAsTextNumbersCommentsMarksAndReferences) {
    TBoardFixture start(MateInTwo);
    const TVariant main = MakeVariant(L"Main variant", {"Ra1-a6", "b7:a6", "b6-b7"}, {{1, L"forced"}});
    // Shares exactly one half-move with the main line, while the next variant shares none; the
    // reference cases below depend on these two lengths.
    const TVariant firstOnly = MakeVariant(L"x", {"Ra1-a6", "a7-a5"});
    const TVariant other = MakeVariant(L"y", {"Ra1-a5"});
    struct Case {
        const char* name;
        bool comments, numbers, withStart;
        const TVariant *ref1, *ref2;
        uint8_t nameFlag;
        const char* expected;
    };
    // The file form puts the name in braces and comments in square brackets; the numbered form
    // uses parentheses, and name flag 255 leaves the name out. With two references the longer
    // common beginning is cut: 0 and 1 half-moves give 1, so the text opens with Black's move as
    // "1. ...". Mate marks appear only when a start board is given.
    const Case cases[] = {
        {"file form", true, false, false, nullptr, nullptr, 0, "{Main variant}Ra1-a6 b7:a6 [forced] b6-b7"},
        {"numbers and marks", true, true, true, nullptr, nullptr, 255, "1.Ra1-a6 b7:a6 (forced) 2.b6-b7x ideal mate"},
        {"without comments", false, true, true, nullptr, nullptr, 255, "1.Ra1-a6 b7:a6 2.b6-b7x ideal mate"},
        {"black move opens", true, true, true, &firstOnly, nullptr, 255, "1. ...b7:a6 (forced) 2.b6-b7x ideal mate"},
        {"either reference", true, true, true, &other, &firstOnly, 255, "1. ...b7:a6 (forced) 2.b6-b7x ideal mate"},
        {"reference elsewhere", false, true, false, &other, nullptr, 255, "1.Ra1-a6 b7:a6 2.b6-b7"},
    };
    std::string text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same string serves each case, so the formatter has to replace its contents rather
        // than append to them.
        main.FormatAsText(text, c.comments, c.nameFlag, c.numbers, c.ref1, c.ref2, c.withStart ? &start.board : nullptr,
                          false);
        EXPECT_EQ(text, c.expected);
    }
    // The last argument selects short notation, which drops the source square, the dash and the
    // capture colon, but keeps a pawn's source file when it captures: b7:a6 becomes ba6.
    main.FormatAsText(text, false, 255, true, nullptr, nullptr, &start.board, true);
    EXPECT_EQ(text, "1.Ra6 ba6 2.b7x ideal mate");

    // A comment before a Black move brings its number back; check, double
    // check and stalemate marks.
    TBoardFixture queen("k7/8/2Q5/8/8/8/8/K7");
    MakeVariant(L"c", {"Qc6-c8", "Ka8-a7", "Qc8-c7"}, {{0, L"check"}}).FormatAsText(text, true, 255, true, nullptr,
                                                                                     nullptr, &queen.board, false);
    EXPECT_EQ(text, "1.Qc6-c8+ (check) 1. ...Ka8-a7 2.Qc8-c7+");
    // From c7 the queen covers a7, b7 and b8 without attacking a8, so Black is stalemated and the
    // mark is an equals sign.
    MakeVariant(L"s", {"Qc6-c7"}).FormatAsText(text, false, 255, false, nullptr, nullptr, &queen.board, false);
    EXPECT_EQ(text, "Qc6-c7=");
    TBoardFixture twoCheckers("4k3/8/8/8/4N3/8/8/4R2K");
    // The knight gives check from f6 and, by leaving the e-file, opens the rook's line from e1 to
    // e8: two checkers, hence the double plus.
    MakeVariant(L"d", {"Ne4-f6"}).FormatAsText(text, false, 255, false, nullptr, nullptr, &twoCheckers.board, false);
    EXPECT_EQ(text, "Ne4-f6++");
}

TEST(Variants, ClipboardTextGroupsByCommonBeginningWithTheMainVariant) {
    TChessProblem p;
    p.m_mapVariants[L"Main variant"] = MakeVariant(L"Main variant", {"Ra1-a6", "b7:a6", "b6-b7"});
    p.m_mapVariants[L"a"] = MakeVariant(L"a", {"Ra1-a2"});
    p.m_mapVariants[L"b"] = MakeVariant(L"b", {"Ra1-a6", "a7-a5", "Ra6-a7"});
    p.m_mapVariants[L"c"] = MakeVariant(L"c", {"Ra1-a6", "b8-c7", "Ra6:a7"});
    // Variant "a" comes first in the map but last in the text, because variants sharing moves with
    // the main one are placed before those that share none.
    EXPECT_EQ(FormatVariantsAsText(p, true, nullptr, false),
              "1.Ra1-a6 b7:a6 2.b6-b7\n"
              "1. ...a7-a5 2.Ra6-a7\n"   // b: one move in common, against the main variant
              "1. ...b8-c7 2.Ra6:a7\n"   // c: against the main variant and b
              "1.Ra1-a2\n");             // a: nothing in common
    p.m_mapVariants.erase(L"Main variant");
    // With no main variant the order is that of the map, and "c" is shortened against "b" before
    // it, with which it shares Ra1-a6.
    EXPECT_EQ(FormatVariantsAsText(p, true, nullptr, false),
              "1.Ra1-a2\n1.Ra1-a6 a7-a5 2.Ra6-a7\n1. ...b8-c7 2.Ra6:a7\n");
}

TEST(Variants, ComparisonMirrorAndLanguageOfTheMainVariant) {
    const TVariant a = MakeVariant(L"v", {"Ra1-a6", "b7:a6"}, {{1, L"c"}});
    TVariant b = a;
    // Equality goes by the parsed move, so another spelling of it does not matter; the text
    // comparison does see the difference.
    b.m_vMoves[0].m_sMoveText = "a1-a6";
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.HasSameMoveTexts(b, false));
    b = a;
    b.m_vMoves[1].m_wsComment = L"d";
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.m_wsName = L"w";
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.HasSameMoveTexts(b, false));
    // The second argument adds the name to the comparison; without it only the move texts decide.
    EXPECT_FALSE(a.HasSameMoveTexts(b, true));

    std::wstring comment;
    a.GetMoveComment(3, 2, comment);
    EXPECT_EQ(comment, L"c");
    // The string still holds "c" from the call above, so this also shows that a missing comment
    // empties the output.
    a.GetMoveComment(2, 3, comment);
    EXPECT_EQ(comment, L"");

    TVariant m = MakeVariant(L"m", {"Ra1-b1", "h7-h6", "0-0", "h6-h5"});
    // Castling has no mirror image on the other wing, so the variant is cut before "0-0" and the
    // result is false. The two earlier moves stay, mirrored: a1 (0) becomes h1 (7). The move after
    // castling is lost too.
    EXPECT_FALSE(m.MirrorFiles());
    ASSERT_EQ(m.m_vMoves.size(), 2u);
    EXPECT_EQ(m.m_vMoves[0].m_sMoveText, "Rh1-g1");
    EXPECT_EQ(m.m_vMoves[0].m_Move.m_byFrom, 7);
    EXPECT_EQ(m.m_vMoves[1].m_sMoveText, "a7-a6");
    TVariantMap map;
    map[L"x"] = MakeVariant(L"x", {"Ra1-b1"});
    EXPECT_TRUE(map.MirrorFiles());

    // Polish name found under the English one after the switch; two names kept.
    TVariantMap named;
    named[MainVariantNames[0]] = MakeVariant(MainVariantNames[0], {"Ra1-a6"});
    // The map key and the name stored inside the variant must change together, and the entry under
    // the old key must go.
    named.LocalizeMainVariantName(1);
    ASSERT_EQ(named.count(L"Main variant"), 1u);
    EXPECT_EQ(named.at(L"Main variant").m_wsName, L"Main variant");
    EXPECT_EQ(named.count(MainVariantNames[0]), 0u);
    named[MainVariantNames[2]] = MakeVariant(MainVariantNames[2], {"Ra1-a5"});
    // The English name is already taken, so the variant under the third name is not moved onto it
    // and Ra1-a5 survives beside Ra1-a6.
    named.LocalizeMainVariantName(1);
    EXPECT_EQ(named.size(), 2u);
    EXPECT_EQ(named.at(L"Main variant").m_vMoves[0].m_sMoveText, "Ra1-a6");
    TChessProblem p;
    p.m_mapVariants = named;
    EXPECT_EQ(GetMainVariant(p, 2)->m_vMoves[0].m_sMoveText, "Ra1-a5");
    // Braces enclose the name in the file form, so a name containing them would be read wrongly;
    // they are removed unless the second argument keeps them. Outer spaces go in both cases.
    EXPECT_EQ(CleanVariantName(L"  {x} y} ", false), L"x y");
    EXPECT_EQ(CleanVariantName(L" {x} ", true), L"{x}");
}

TEST(Variants, TheLinePlayedAgainstTheVariantsAndCollectedWithComments) {
    TChessProblem p;
    TBoardFixture start(MateInTwo);
    p.m_mapVariants[L"Main variant"] = MakeVariant(L"Main variant", {"Ra1-a6", "b7:a6", "b6-b7"}, {{0, L"key"}});
    p.m_mapVariants[L"try"] = MakeVariant(L"try", {"Ra1-a6", "Bb8-c7", "Ra6:a7"}, {{1, L"other"}});
    TChessboard* b = PlayMoveList(start.board, "Ra1-a6 Bb8-c7");
    ASSERT_NE(b, nullptr);
    // Only the common beginning counts: Ra1-a6 agrees, and Bb8-c7 differs from b7:a6, so the count
    // stops at 1.
    EXPECT_EQ(CountMainVariantMovesPlayed(p, *b, {}), 1);
    const TVariant* found = nullptr;
    EXPECT_EQ(FindVariantContainingLine(p, *b, {}, &found), 2);
    // The result points into the problem's own map, so it must not outlive that entry.
    EXPECT_EQ(found, &p.m_mapVariants.at(L"try"));
    // Taken-back moves continue the line (next to replay at the back).
    const TTakenBackList takenBack{{TMove{40, 48, 0, 0}, "Ra6:a7"}};
    // Two moves on the board plus the taken-back a6 to a7 (40 to 48) make the full three.
    EXPECT_EQ(CountVariantMovesPlayed(p.m_mapVariants.at(L"try"), *b, takenBack), 3);

    TVariant made;
    made.m_wsName = L"new";
    // Comments are gathered from different variants: "key" exists only in the main variant and
    // "other" only in "try", yet both reach the new line.
    CollectMadeMovesIntoVariant(p, *b, {}, made);
    ASSERT_EQ(made.m_vMoves.size(), 2u);
    EXPECT_EQ(made.m_vMoves[0].m_sMoveText, "Ra1-a6");
    EXPECT_EQ(made.m_vMoves[0].m_wsComment, L"key");
    EXPECT_EQ(made.m_vMoves[1].m_sMoveText, "Bb8-c7");
    EXPECT_EQ(made.m_vMoves[1].m_wsComment, L"other");
    TChessboard* capture = PlayMoveList(start.board, "Ra1-a6 b7:a6");
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(LastMoveFullText(*capture), "b7:a6");
}

TEST(ThemeTags, TranslationBetweenLanguages) {
    // Adding or removing a theme tag means changing this number as well.
    ASSERT_EQ(ThemeTags().size(), 52u);
    struct Case {
        const wchar_t* tag;
        int to;
        const wchar_t* expected;
    };
    // Translation is not always reversible: the Polish tag in the third-from-first row pair for
    // stalemate becomes "stalemate avoidance", which goes back as "unikanie pata". Language 2 also
    // gives the English tag, and a tag outside the table stays as it is.
    const Case cases[] = {
        {L"wahad\u0142o", 1, L"pendulum"},
        {L"pendulum", 0, L"wahad\u0142o"},
        {L"wahad\u0142o", 2, L"pendulum"},
        {L"zagro\u017cenie patem", 1, L"stalemate avoidance"},
        {L"stalemate avoidance", 0, L"unikanie pata"},
        {L"my own tag", 0, L"my own tag"},
        {L"pendulum", 1, L"pendulum"},
    };
    for (const Case& c : cases) {
        TChessProblem p;
        p.m_setTags = {c.tag};
        std::set<std::wstring> known{c.tag, L"other"};
        std::set<std::wstring> snapshot{c.tag};
        // All three sets have to be renamed in step. "other" is no theme tag and must come through
        // untouched, and the old tag must not remain beside its translation.
        TranslateProblemTags(p, c.to, known, &snapshot);
        EXPECT_EQ(p.m_setTags, std::set<std::wstring>{c.expected});
        EXPECT_EQ(known, (std::set<std::wstring>{c.expected, L"other"}));
        EXPECT_EQ(snapshot, std::set<std::wstring>{c.expected});
    }
}

}  // namespace
