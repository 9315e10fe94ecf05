// The pin test of the mate classification and the equality of variant maps.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/predicates/mate_classification.h"
#include "engine/predicates/variant_map_equality.h"
#include "engine/support/test_boards.h"

namespace {

// A man counts as pinned only if it is the sole one between the white piece and the king and does
// not itself move along that line. From a4 a bishop pins the rook on d7 but not a bishop there. A
// pawn on e5 counts against a rook on e1 although it could still advance on the file.
TEST(MateClassification, BlackPiecePinnedByWhitePiece) {
    const struct {
        const char* name;
        const char* fen;
        const char* white;
        const char* pinned;  // "" = 0
    } cases[] = {
        {"a rook on the king's file with nothing between checks", "4k3/8/8/8/8/8/8/K3R3 b", "e1", ""},
        {"a bishop against a black bishop on its diagonal", "4k3/3b4/8/8/B7/8/8/K7 w", "a4", ""},
        {"a bishop against a black rook on its diagonal", "4k3/3r4/8/8/B7/8/8/K7 w", "a4", "d7"},
        {"a rook against a knight with a pawn behind it", "4k3/8/4p3/4n3/8/8/8/K3R3 w", "e1", ""},
        {"a rook against a knight", "4k3/8/8/4n3/8/8/8/K3R3 w", "e1", "e5"},
        {"a rook against a pawn on the file", "4k3/8/8/4p3/8/8/8/K3R3 w", "e1", "e5"},
        {"a rook against a black rook on the file", "4k3/8/8/4r3/8/8/8/K3R3 w", "e1", ""},
        {"a rook on a diagonal does not pin", "4k3/3n4/8/8/R7/8/8/K7 w", "a4", ""},
        {"a white piece first", "4k3/8/8/4n3/4N3/8/8/K3R3 w", "e1", ""},
        {"no common line", "4k3/8/8/8/8/8/8/K2R4 w", "d1", ""},
        {"a queen pins along a diagonal", "4k3/3n4/8/8/Q7/8/8/K7 w", "a4", "d7"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // None is reported as 0 here, not as NO_SQUARE, so callers must test for 0.
        EXPECT_EQ(FindBlackPiecePinnedByWhitePiece(t.board, Sq(c.white)), *c.pinned ? Sq(c.pinned) : 0) << c.name;
    }
}

// It has no operator==, so std::map's own comparison would not compile for it; values are compared
// through IsEqual.
struct FakeVariant {
    int moves;
    bool IsEqual(const FakeVariant& other) const { return moves == other.moves; }
};
using FakeVariantMap = std::map<std::wstring, FakeVariant>;

// Keys are compared as text, not by wstring length. Where wchar_t has 32 bits, U+1F600 is one unit
// in the first map and two in the second: less 0x10000 it leaves 0xF600, whose upper bits give
// 0xD83D and lower ten bits 0xDE00. The row with the extra key Zz shows that walking the smaller
// map alone is not enough.
TEST(MateClassification, VariantMapsEqual) {
    const struct {
        const char* name;
        FakeVariantMap a, b;
        bool expected;
    } cases[] = {
        {"two empty maps", {}, {}, true},
        {"the same entries", {{L"Main variant", {3}}, {L"Try", {1}}}, {{L"Main variant", {3}}, {L"Try", {1}}}, true},
        {"keys differing only in letter case", {{L"Main variant", {3}}}, {{L"main variant", {3}}}, false},
        {"a value differs", {{L"Try", {1}}}, {{L"Try", {2}}}, false},
        {"sizes differ", {{L"Try", {1}}}, {{L"Try", {1}}, {L"Zz", {1}}}, false},
        {"a key one character longer", {{L"Try", {1}}}, {{L"Try ", {1}}}, false},
        // U+1F600 as one code point and as its UTF-16 surrogate pair.
        {"the same UTF-16 text", {{L"\U0001F600", {1}}}, {{std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, {1}}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(AreWstringKeyedMapsEqual(c.a, c.b), c.expected) << c.name;
}

}  // namespace
