// The rules of the forced-mate threat filters, one rule per fixture: at 3
// half-moves the threat tests come down to a mate in one after Black's pass
// and the material rule is out of reach, so a move taken there is taken by
// the rule the row names. The rows of the threat rule's two tests run
// deeper.
#include <gtest/gtest.h>

#include <string>

#include "engine/forced_mate/generators.h"
#include "engine/forced_mate/threat_filters.h"
#include "engine/support/search_test_support.h"

namespace {

using namespace ffm;

bool Takes(TThreatFilter filter, const char* fen, uint16_t plies, const char* move) {
    TestPosition pos(fen, plies);
    TMove list[kCandidateListRoom];
    const uint8_t n = filter(pos.Board(), 0, list);
    for (uint8_t i = 0; i < n; ++i)
        if (MoveText(list[i]) == move) return true;
    return false;
}

TEST(ThreatFilterRules, EachRuleAlone) {
    // Bxh6 of a knight that can move, two squares from Kg8 and off its lines.
    const char* nearKing = "6k1/8/7n/8/8/4B3/P7/1K6 w";
    const char* nearKingWithRook = "6k1/8/7n/8/8/4B3/P7/RK6 w";
    struct Row {
        const char* about;
        TThreatFilter filter;
        const char* fen;
        uint16_t plies;
        const char* move;
        bool taken;
    } rows[] = {
        // Rb1 leaves Ka8 the one reply Ka7 and threatens nothing.
        {"single reply: VerifyHeuristics 1", &AddThreatMoves, "k7/8/2K5/8/8/8/8/7R w", 3, "h1b1", true},
        {"single reply: not with VerifyHeuristics 0 or -1", &AddThreatMovesNoVerify, "k7/8/2K5/8/8/8/8/7R w", 3,
         "h1b1", false},
        {"single reply: type 9, VerifyHeuristics 1", &AddThreatMovesType9, "k7/8/2K5/8/8/8/8/7R w", 3, "h1b1", true},
        {"near-king capture of an active knight", &AddThreatMovesNoVerify, nearKing, 3, "e3h6", true},
        {"near-king capture: five black figures", &AddThreatMovesNoVerify, "r1r3k1/b7/7n/8/8/4B3/P7/bK6 w", 3,
         "e3h6", false},
        {"near-king capture: four black figures", &AddThreatMovesNoVerify, "r1r3k1/8/7n/8/8/4B3/P7/bK6 w", 3, "e3h6",
         true},
        {"near-king capture: four squares from the king", &AddThreatMovesNoVerify, "3k4/8/7n/8/8/4B3/P7/1K6 w", 3,
         "e3h6", false},
        {"near-king capture: a black pawn retakes", &AddThreatMovesNoVerify, "6k1/6p1/7n/8/8/4B3/P7/1K6 w", 3, "e3h6",
         false},
        {"near-king capture: the knight had no move", &AddThreatMovesNoVerify, "6k1/5p2/7n/5p2/6p1/4B3/P7/1K6 w", 3,
         "e3h6", false},
        {"near-king capture: a pawn, not the open-line rule", &AddThreatMovesNoVerify, "8/8/8/6k1/8/6n1/5P2/K7 w", 3,
         "f2g3", true},
        // The pawn's square is next to Kg7: without a guard the king retakes.
        {"next to the king, unguarded", &AddThreatMovesNoVerify, "8/6k1/6n1/5P2/8/8/8/K7 w", 3, "f5g6", false},
        {"next to the king, guarded", &AddThreatMovesNoVerify, "8/6k1/6n1/5P2/4B3/8/8/K7 w", 3, "f5g6", true},
        {"type 4 without queen or rook: no near-king rule", &AddThreatMovesType4NoVerify, nearKing, 3, "e3h6", false},
        {"type 4 with a rook", &AddThreatMovesType4NoVerify, nearKingWithRook, 3, "e3h6", true},
        {"type 5 keeps the rule without a rook", &AddThreatMovesType5NoVerify, nearKing, 3, "e3h6", true},
        // Rb7 leaves Ka8 without a move or a flight square.
        {"material rule: three half-moves after the move", &AddThreatMovesNoVerify, "k7/7R/2K5/8/8/8/8/8 w", 4,
         "h7b7", true},
        {"material rule: two half-moves after the move", &AddThreatMovesNoVerify, "k7/7R/2K5/8/8/8/8/8 w", 3, "h7b7",
         false},
        // Nine immobile black pawns against rook and four pawns: White is not ahead.
        {"material rule: no flight and no move, but White not ahead", &AddThreatMovesNoVerify,
         "k7/2p5/2K5/8/p1p1p1p1/p1p1p1p1/P1P1P1P1/1R6 w", 4, "b1b7", false},
        // Rxh5 wins a knight, so the one flight a7 is allowed, but the rook
        // stands en prise to the g6 pawn.
        {"material rule: a white piece left en prise", &AddThreatMovesNoVerify, "k1K5/8/p5p1/7n/8/8/8/7R w", 4,
         "h1h5", false},
        {"material rule: no flight, but Black keeps a pawn move", &AddThreatMovesNoVerify, "k7/7R/2K5/7p/8/8/8/8 w", 4,
         "h7b7", false},
        // Ne4 stands on an open diagonal to Ka8 without giving check.
        {"open line after a knight's capture", &AddThreatMovesNoVerify, "k7/8/8/8/4r3/3P4/5N2/7K w", 3, "f2e4", true},
        {"open line after a pawn's capture: not by that rule", &AddThreatMovesNoVerify, "k7/8/8/8/4r3/3P4/8/7K w", 3,
         "d3e4", false},
        // After Rh6 and Black's pass White mates in four, not sooner: only
        // the within-depth test sees it, and the plain rows take the capped
        // test unless the move took a figure safely.
        {"threat rule: a safe capture with few black figures takes test B", &AddThreatMovesNoVerify,
         "2k5/8/7n/1K6/8/8/8/7R w", 9, "h1h6", true},
        {"threat rule: the same square reached quietly takes test A", &AddThreatMovesNoVerify, "2k5/8/8/1K6/8/8/8/7R w", 9,
         "h1h6", false},
        {"type 8: both tests search within the depth", &AddThreatMovesType8NoVerify, "2k5/8/8/1K6/8/8/8/7R w", 9, "h1h6",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        EXPECT_EQ(Takes(row.filter, row.fen, row.plies, row.move), row.taken);
    }
}

}  // namespace
