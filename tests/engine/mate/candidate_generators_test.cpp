// The white candidate generators: captures by one piece, the rules of the
// forcing-move appender one at a time, duplicates and first-only members,
// the stage table of the forced-mate generators, and the small tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/ffm_generators.h"
#include "engine/forced_mate/forcing_appenders.h"
#include "engine/forced_mate/indication_source.h"
#include "engine/predicates/line_predicates.h"
#include "engine/predicates/white_captures.h"
#include "engine/support/search_test_support.h"

namespace {

std::vector<std::string> Texts(const TMove* moves, unsigned n) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    return out;
}
bool Has(const std::vector<std::string>& v, const std::string& m) { return std::find(v.begin(), v.end(), m) != v.end(); }
uint8_t Sq(const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); }

// ------------------------------------------------------------ captures

TEST(WhitePieceCaptures, OrderPromotionsEnPassantChecksAndPins) {
    struct Case {
        const char* about;
        const char* fen;
        const char* square;
        std::vector<std::string> captures;
    };
    const Case cases[] = {
        {"queen: lines first, then diagonals", "k7/8/8/3p4/8/1p1Q1p2/8/1n5K w", "d3", {"d3d5", "d3f3", "d3b3", "d3b1"}},
        {"rook along the first rank", "k7/8/8/8/8/8/7K/r6R w", "h1", {"h1a1"}},
        {"bishop never wraps", "k7/8/8/8/7B/p7/8/7K w", "h4", {}},
        {"king: down, down-left, down-right, up, up-left, up-right, left, right", "k7/8/8/2nnn3/2nKn3/2nnn3/8/8 w",
         "d4", {"d4d3", "d4c3", "d4e3", "d4d5", "d4c5", "d4e5", "d4c4", "d4e4"}},
        {"7th-rank pawn: Q R B N left, then right", "k3r1r1/5P2/8/8/8/8/8/7K w", "f7",
         {"f7e8q", "f7e8r", "f7e8b", "f7e8n", "f7g8q", "f7g8r", "f7g8b", "f7g8n"}},
        {"en passant after the double step", "k7/8/8/3pP3/8/8/8/7K w - d6", "e5", {"e5d6"}},
        {"knight jump order", "k7/8/8/2p1p3/1p3p2/3N4/1p3p2/2n1n2K w", "d3",
         {"d3c1", "d3c5", "d3b2", "d3b4", "d3e1", "d3e5", "d3f2", "d3f4"}},
        // White in check: the checking pawn just came d7-d5.
        {"en passant of the checking pawn", "8/8/8/2kpP3/4K3/8/8/8 w - d6", "e5", {"e5d6"}},
        {"capture of the checker diagonally ahead", "8/8/8/k7/8/3p4/4P3/4K3 w", "e2", {"e2d3"}},
        {"double check by the queen and the knight", "8/8/8/k7/8/3n4/4P3/3qK3 w", "e2", {}},
        {"pinned along the file the capture leaves", "k3r3/8/8/8/8/3n4/4P3/4K3 w", "e2", {}},
        {"the same capture without the pin", "k7/8/8/8/8/3n4/4P3/4K3 w", "e2", {"e2d3"}},
        {"the checker on the eighth rank: four promotions", "3n3k/4PK2/8/8/8/8/8/8 w", "e7",
         {"e7d8q", "e7d8r", "e7d8b", "e7d8n"}},
        {"double check", "8/8/8/k7/8/3p4/4P3/r3K3 w", "e2", {}},
        {"empty square", "k7/8/8/8/8/8/8/7K w", "d4", {}},
        {"black piece", "k7/8/8/8/3p4/8/8/7K w", "d4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        TMove out[16];
        const uint8_t n = GenerateWhitePieceCaptures(pos.Board(), Sq(c.square), out);
        EXPECT_EQ(Texts(out, n), c.captures);
    }
}

// ------------------------------------------------------------ forcing appender rules

using TAppender = uint8_t (*)(TChessboard&, uint8_t, TMove*);
std::vector<std::string> Append(TAppender appender, const char* fen, uint16_t plies = 7, std::vector<TMove> listed = {}) {
    TestPosition pos(fen, plies);
    TMove list[kCandidateListRoom];
    std::copy(listed.begin(), listed.end(), list);
    const uint8_t n = appender(pos.Board(), uint8_t(listed.size()), list);
    return Texts(list + listed.size(), n - listed.size());
}

TEST(ForcingAppender, EachRuleAlone) {
    // Check: the only rule every member has.
    EXPECT_TRUE(Has(Append(&AppendForcingWhiteMovesNoVerify, "k7/8/1K6/8/8/8/8/7R w"), "h1h8"));
    // Battery: the knight lands in front of the rook on the king's file; a
    // pawn that stays a pawn does not count as the front piece.
    EXPECT_TRUE(Has(Append(&AppendForcingWhiteMovesNoVerify, "4k3/8/q7/4p3/8/3N4/8/4R2K w"), "d3e5"));
    EXPECT_FALSE(Has(Append(&AppendForcingWhiteMovesNoVerify, "4k3/8/q7/4p3/3P4/8/8/4R2K w"), "d4e5"));
    // Single reply: Rb1 leaves the king a7 alone, threatens nothing and
    // confines nothing; only the members with the rule take it.
    EXPECT_TRUE(Has(Append(&AppendForcingWhiteMoves, "k7/8/2K5/8/8/8/8/7R w"), "h1b1"));
    EXPECT_FALSE(Has(Append(&AppendForcingWhiteMovesNoVerify, "k7/8/2K5/8/8/8/8/7R w"), "h1b1"));
    // Threat: a quiet rook move keeps Rg8 mate in hand.
    EXPECT_TRUE(Has(Append(&AppendForcingWhiteMovesNoVerify, "k7/8/1K6/8/8/8/8/6R1 w"), "g1g2"));
    // Confinement: Rb7 leaves Black no move and no flight.
    EXPECT_TRUE(Has(Append(&AppendForcingWhiteMovesNoVerify, "k7/7R/2K5/8/8/8/8/8 w"), "h7b7"));
    EXPECT_FALSE(Has(Append(&AppendForcingWhiteMovesNoVerify, "k7/7R/2K5/8/8/8/8/8 w", 1), "h7b7"))
        << "nothing confines with 2 half-moves or fewer left after the move";
}

TEST(ForcingAppender, SafeCaptureOfAnActiveFigureNearTheKing) {
    struct Case {
        const char* about;
        const char* fen;
        bool safeMember, plainMember;
    };
    const Case cases[] = {
        {"the knight had a move", "7k/8/7n/8/8/4B3/P7/1K6 w", true, false},
        {"every knight target held", "6bk/5p2/7n/5p2/6p1/4B3/8/1K6 w", false, false},
        {"five black figures", "1rr3bk/5p2/7n/5p2/6p1/4B3/8/1Kb5 w", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        EXPECT_EQ(Has(Append(&AddThreatMovesNoVerify, c.fen), "e3h6"), c.safeMember);
        EXPECT_EQ(Has(Append(&AppendForcingWhiteMovesNoVerify, c.fen), "e3h6"), c.plainMember);
    }    // Each condition of the rule alone, on Bxh6 of a knight with a move.
    struct Bound {
        const char* about;
        const char* fen;
        bool passes;
    } bounds[] = {
        {"four black figures", "r1r4k/8/7n/8/8/4B3/P7/bK6 w", true},
        {"five black figures", "r1r4k/n7/7n/8/8/4B3/P7/bK6 w", false},
        {"the knight three squares from the king", "4k3/8/7n/8/8/4B3/P7/1K6 w", true},
        {"four squares from the king", "3k4/8/7n/8/8/4B3/P7/1K6 w", false},
        {"a black pawn retakes", "7k/6p1/7n/8/8/4B3/P7/1K6 w", false},
    };
    for (const Bound& c : bounds) {
        SCOPED_TRACE(c.about);
        EXPECT_EQ(Has(Append(&AddThreatMovesNoVerify, c.fen), "e3h6"), c.passes);
    }
}

TEST(ForcingAppender, ListedMovesFirstOnlyAndDuplicates) {
    const char* fen = "k7/8/1K6/8/8/8/8/7R w";
    const std::vector<std::string> all = Append(&AppendForcingWhiteMovesNoVerify, fen);
    ASSERT_FALSE(all.empty());
    const std::vector<std::string> first = Append(&AppendFirstForcingWhiteMoveNoVerify, fen);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], all[0]) << "first-only stops at the first passing move";
    TestPosition pos(fen, 7);
    TMove listed = {Sq("h1"), Sq("h8"), 0, 0};
    const std::vector<std::string> again = Append(&AppendForcingWhiteMovesNoVerify, fen, 7, {listed});
    EXPECT_FALSE(Has(again, "h1h8")) << "a listed move is not tried again";
    EXPECT_EQ(again.size() + 1, all.size());
    // The bishop adder does not compare with the list.
    const char* bishop = "k7/8/1K6/8/8/8/8/B5R1 w";
    const std::vector<std::string> b = Append(&AppendBishopMovesThreateningMateInOne, bishop);
    ASSERT_FALSE(b.empty());
    TMove first_b{Sq(b[0].c_str()), Sq(b[0].c_str() + 2), 0, 0};
    EXPECT_TRUE(Has(Append(&AppendBishopMovesThreateningMateInOne, bishop, 7, {first_b}), b[0]));
    EXPECT_FALSE(Has(Append(&AppendPawnMovesThreateningMateInOne, "k7/8/1K6/8/8/8/P7/6R1 w", 7, {TMove{Sq("a2"), Sq("a3"), 0, 0}}),
                     "a2a3"));
    // With 1 half-move left the mate-in-one adders add nothing.
    EXPECT_TRUE(Append(&AppendBishopMovesThreateningMateInOne, bishop, 1).empty());
}

// Does `move` pass the member's rules? Every other legal move is listed
// before the call, so first-only members try this one alone.
bool Passes(TAppender appender, const char* fen, const char* move, uint16_t plies) {
    TestPosition pos(fen, plies);
    TMove list[kCandidateListRoom];
    uint8_t n = 0;
    bool legal = false;
    for (const TMove& m : LegalMoves(pos.Board())) {
        if (MoveText(m) == move)
            legal = true;
        else
            list[n++] = m;
    }
    EXPECT_TRUE(legal) << move;
    return appender(pos.Board(), n, list) == n + 1 && MoveText(list[n]) == move;
}

// The mate-in-one adders behind Ra8# (which each move below keeps): a
// capture only with its piece safe afterwards (a pawn needs not be), pawn
// moves only to empty squares, nothing with a single half-move left.
TEST(MateInOneAdders, SquareTests) {
    struct Row {
        const char* about;
        TAppender appender;
        const char* fen;
        uint16_t plies;
        std::vector<std::string> moves;
    } rows[] = {
        {"a knight onto a guarded square is left out, a pawn is not", &AppendSafeCapturesThreateningMateInOne,
         "7k/6pp/2p5/3n4/4PN2/8/8/R5K1 w", 7, {"e4d5"}},
        {"both onto an unguarded square", &AppendSafeCapturesThreateningMateInOne, "7k/6pp/8/3n4/4PN2/8/8/R5K1 w", 7,
         {"e4d5", "f4d5"}},
        {"captures with one half-move left", &AppendSafeCapturesThreateningMateInOne, "7k/6pp/8/3n4/4PN2/8/8/R5K1 w", 1,
         {}},
        {"pawn moves to empty squares only", &AppendPawnMovesThreateningMateInOne, "7k/6pp/8/3n4/4P3/8/1P6/R5K1 w", 7,
         {"b2b3", "b2b4", "e4e5"}},
        {"pawn moves with one half-move left", &AppendPawnMovesThreateningMateInOne, "7k/6pp/8/3n4/4P3/8/1P6/R5K1 w", 1,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        EXPECT_EQ(Append(row.appender, row.fen, row.plies), row.moves);
    }
}

// Rg2 threatens Rg8#, which Black's one move Kb8 does not stop: a threat
// with no single defence is no candidate of the root loops' appender; the
// general adder takes it.
TEST(ForcingAppender, MateThreatsNeedASingleDefence) {
    const char* fen = "k7/8/1K6/8/8/8/8/6R1 w";
    EXPECT_FALSE(Has(Append(&AppendMateThreatsAndConfiningMoves, fen), "g1g2"));
    EXPECT_TRUE(Has(Append(&AddThreatMovesNoVerify, fen), "g1g2"));
}

TEST(ForcingAppender, MemberSettings) {
    // With 3 half-moves left the threat tests reduce to a mate in one after
    // the pass and nothing confines, so each fixture passes by one rule only.
    const char* singleReply = "k7/8/2K5/8/8/8/8/7R w";              // Rb1: Ka7 is the one reply
    const char* safeCapture = "7k/8/7n/8/8/4B3/P7/1K6 w";           // Bxh6 wins an active knight
    const char* safeCaptureRook = "7k/8/7n/8/8/4B3/P7/RK6 w";       // the same with a white rook
    enum Safe { Off, On, WithRookOrQueen };
    struct Case {
        const char* name;
        TAppender appender;
        bool single;
        Safe safe;
    };
    const Case cases[] = {
        {"AppendForcingWhiteMovesNoVerify", &AppendForcingWhiteMovesNoVerify, false, Off},
        {"AppendForcingWhiteMoves", &AppendForcingWhiteMoves, true, Off},
        {"AppendFirstForcingWhiteMove", &AppendFirstForcingWhiteMove, true, Off},
        {"AppendFirstForcingWhiteMoveNoVerify", &AppendFirstForcingWhiteMoveNoVerify, false, Off},
        {"AppendFirstForcingWhiteMoveCappedDeep", &AppendFirstForcingWhiteMoveCappedDeep, true, On},
        {"AppendFirstForcingWhiteMoveCappedDeepNoVerify", &AppendFirstForcingWhiteMoveCappedDeepNoVerify, false, On},
        {"AppendFirstForcingWhiteMoveThoroughCapped", &AppendFirstForcingWhiteMoveThoroughCapped, true, WithRookOrQueen},
        {"AppendFirstForcingWhiteMoveThoroughCappedNoVerify", &AppendFirstForcingWhiteMoveThoroughCappedNoVerify, false,
         WithRookOrQueen},
        {"AppendFirstForcingWhiteMoveShortPlain", &AppendFirstForcingWhiteMoveShortPlain, true, On},
        {"AppendFirstForcingWhiteMoveShortPlainNoVerify", &AppendFirstForcingWhiteMoveShortPlainNoVerify, false, On},
        {"AppendFirstForcingWhiteMovePlainDeep", &AppendFirstForcingWhiteMovePlainDeep, true, On},
        {"AppendFirstForcingWhiteMovePlainDeepNoVerify", &AppendFirstForcingWhiteMovePlainDeepNoVerify, false, On},
        {"AppendFirstForcingWhiteMoveDeep", &AppendFirstForcingWhiteMoveDeep, true, On},
        {"AppendFirstForcingWhiteMoveDeepNoVerify", &AppendFirstForcingWhiteMoveDeepNoVerify, false, On},
        {"AppendFirstForcingWhiteMoveQuickerDeep", &AppendFirstForcingWhiteMoveQuickerDeep, true, On},
        {"AppendFirstForcingWhiteMoveQuickerDeepNoVerify", &AppendFirstForcingWhiteMoveQuickerDeepNoVerify, false, On},
        {"AddThreatMoves", &AddThreatMoves, true, On},
        {"AddThreatMovesNoVerify", &AddThreatMovesNoVerify, false, On},
        {"AddThreatMovesType4", &AddThreatMovesType4, true, WithRookOrQueen},
        {"AddThreatMovesType4NoVerify", &AddThreatMovesType4NoVerify, false, WithRookOrQueen},
        {"AddThreatMovesType5", &AddThreatMovesType5, true, On},
        {"AddThreatMovesType5NoVerify", &AddThreatMovesType5NoVerify, false, On},
        {"AddThreatMovesType7", &AddThreatMovesType7, true, On},
        {"AddThreatMovesType7NoVerify", &AddThreatMovesType7NoVerify, false, On},
        {"AddThreatMovesType8", &AddThreatMovesType8, true, On},
        {"AddThreatMovesType8NoVerify", &AddThreatMovesType8NoVerify, false, On},
        {"AddThreatMovesType9", &AddThreatMovesType9, true, On},
        {"AddThreatMovesType9NoVerify", &AddThreatMovesType9NoVerify, false, On},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Passes(c.appender, singleReply, "h1b1", 3), c.single);
        EXPECT_EQ(Passes(c.appender, safeCapture, "e3h6", 3), c.safe == On);
        EXPECT_EQ(Passes(c.appender, safeCaptureRook, "e3h6", 3), c.safe != Off);
    }
}

TEST(ForcingAppender, ConfiningAppenderAndEnPassantScore) {
    // A check passes the threat-and-confinement appender only by confining:
    // Rh8 mate does, Rh8+ Ka7 does not, though every forcing member has it.
    EXPECT_TRUE(Passes(&AppendMateThreatsAndConfiningMoves, "k7/8/1K6/8/8/8/8/7R w", "h1h8", 7));
    EXPECT_FALSE(Passes(&AppendMateThreatsAndConfiningMoves, "k7/8/2K5/8/8/8/8/7R w", "h1h8", 7));
    EXPECT_TRUE(Passes(&AppendForcingWhiteMovesNoVerify, "k7/8/2K5/8/8/8/8/7R w", "h1h8", 7));
    // A quiet move that leaves Black only moves losing a piece: the general
    // appender confines by safe black moves, the generator members by usable
    // ones (a double check far from the white king is usable).
    EXPECT_TRUE(Passes(&AppendForcingWhiteMoves, "7k/5B1p/5K1P/8/1N6/2nN4/8/b7 w", "b4c2", 7));
    EXPECT_FALSE(Passes(&AppendForcingWhiteMovesNoVerify, "7k/5B1p/5K1P/8/1N6/2nN4/8/b7 w", "b4c2", 7));
    // An en-passant capture is appended with the score byte the make-move
    // wrote.
    TestPosition pos("8/2k5/8/3pP3/8/8/8/R3K3 w - d6", 7);
    TMove list[kCandidateListRoom];
    const uint8_t n = AppendForcingWhiteMovesNoVerify(pos.Board(), 0, list);
    const auto texts = Texts(list, n);
    const auto at = std::find(texts.begin(), texts.end(), "e5d6");
    ASSERT_NE(at, texts.end());
    EXPECT_EQ(list[at - texts.begin()].m_chScore, 1);
}

TEST(CaptureAppenders, QueenOrCheckerAndLoneQueen) {
    // Two white knights can take the queen; the queen-or-checker stage lists
    // both, its first-only twin one. (The white pawn keeps the captures from
    // being refused as knight endings against a bare king.)
    const char* fen = "k7/8/8/3q4/8/2N1N3/P7/7K w";
    EXPECT_EQ(Append(&AppendQuietCapturesOfQueenOrChecker, fen).size(), 2u);
    EXPECT_EQ(Append(&AppendFirstQuietCaptureOfQueenOrChecker, fen).size(), 1u);
    EXPECT_EQ(Append(&AppendCapturesOfLoneBlackQueen, fen).size(), 2u);
    EXPECT_TRUE(Append(&AppendCapturesOfLoneBlackQueen, "k7/r7/8/3q4/8/2N1N3/8/7K w").empty()) << "queen and rook";
    // A capture of the queen that gives check is not a quiet capture (the
    // pawn keeps it from being refused as a knight ending).
    EXPECT_FALSE(Has(Append(&AppendQuietCapturesOfQueenOrChecker, "8/2k5/8/3q4/8/4N3/8/K7 w"), "e3d5"));
    EXPECT_FALSE(Has(Append(&AppendQuietCapturesOfQueenOrChecker, "8/2k5/8/3q4/8/4N3/P7/K7 w"), "e3d5"));
    EXPECT_TRUE(Has(Append(&AppendQuietCapturesOfQueenOrChecker, "8/1k6/8/3q4/8/4N3/P7/K7 w"), "e3d5"));
    // In check by the knight b3: its captures, not the rook's.
    EXPECT_EQ(Append(&AppendQuietCapturesOfQueenOrChecker, "k7/8/8/8/8/1n6/P3r3/K1N5 w"),
              (std::vector<std::string>{"c1b3", "a2b3"}));
}

TEST(CaptureAppenders, CapturesNearTheBlackKing) {
    struct Case {
        const char* about;
        const char* fen;
        std::vector<std::string> captures;
    };
    const Case cases[] = {
        {"a queen three squares off on a free diagonal", "7k/8/8/4q3/8/8/8/1K2R3 w", {"e1e5"}},
        {"the diagonal toward the king is blocked", "7k/8/5P2/4q3/8/8/8/1K2R3 w", {}},
        {"a knight three files off is never considered", "7k/8/4n3/8/8/8/8/1K2R3 w", {}},
        {"a knight two files off", "7k/8/5n2/8/8/8/8/1K3R2 w", {"f1f6"}},
        {"a defended queen", "7k/8/3p4/4q3/8/8/8/1K2R3 w", {}},
        {"a figure next to the king is defended by it", "7k/6r1/8/8/8/8/8/1K4R1 w", {}},
        {"two white pieces take it", "7k/8/8/4q3/8/3N4/8/1K2R3 w", {"d3e5", "e1e5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        std::vector<std::string> got = Append(&AppendCapturesNearBlackKing, c.fen);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.captures);
    }
    EXPECT_TRUE(Append(&AppendCapturesNearBlackKing, "7k/8/8/4q3/8/8/8/1K2R3 w", 7, {TMove{Sq("e1"), Sq("e5"), 0, 0}}).empty())
        << "a listed capture is not appended again";

    // The queen has just come to e5: with 5 or more half-moves left a capture
    // counts only when it threatens mate (Re8 with the rook on a7), with
    // fewer it never does.
    struct Moved {
        const char* about;
        const char* fen;  // Black to move: the queen goes e2-e5
        uint16_t plies;   // before Black's move
        bool appended;
    } moved[] = {
        {"a mate threat after the capture", "7k/R7/8/8/8/8/4q3/1K2R3 b", 6, true},
        {"no threat after the capture", "7k/8/8/8/8/8/4q3/1K2R3 b", 6, false},
        {"fewer than 5 half-moves left", "7k/R7/8/8/8/8/4q3/1K2R3 b", 4, false},
    };
    for (const Moved& c : moved) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, c.plies);
        TChessboard* p = PlayLine(pos.Board(), {"e2e5"});
        TMove list[kCandidateListRoom];
        const uint8_t n = AppendCapturesNearBlackKing(*p, 0, list);
        EXPECT_EQ(Has(Texts(list, n), "e1e5"), c.appended);
    }
}

// ------------------------------------------------------------ pawn advances

TEST(PawnAdvances, CollectionAndFollowUp) {
    // In most fixtures the black king h8 is boxed in by Rg1 and Nf6, so a
    // pawn move that leaves Black nothing else passes the follow-up at once.
    struct Case {
        const char* about;
        const char* fen;
        const char* move;
        uint16_t plies;
        bool appended;
    };
    const Case cases[] = {
        {"a 7th-rank push as a queen", "7k/1P6/5N2/8/8/8/8/K5R1 w", "b7b8q", 5, true},
        {"never another promotion", "7k/1P6/5N2/8/8/8/8/K5R1 w", "b7b8r", 5, false},
        {"3 half-moves left", "7k/1P6/5N2/8/8/8/8/K5R1 w", "b7b8q", 3, false},
        {"a 7th-rank capture as a queen", "2n4k/1P6/5N2/8/8/8/8/K5R1 w", "b7c8q", 5, true},
        {"a capture of a black pawn", "7k/2p5/1P3N2/8/8/8/8/K5R1 w", "b6c7", 5, true},
        {"a 6th-rank push whose square only the black king guards", "k7/2K5/1PN5/8/8/8/8/8 w", "b6b7", 5, true},
        {"a rook guards the promotion square", "k6r/2K5/1PN5/8/8/8/8/8 w", "b6b7", 5, false},
        {"a rook guards it through the pawn's own square", "k7/2K5/1PN5/8/8/8/8/1r6 w", "b6b7", 5, false},
        // Every black reply would leave White a mate threat: only the
        // guard seen through the lifted pawn keeps e7 out.
        {"a queen guards it through the pawn's own square", "7k/8/4P3/8/K5Q1/3P4/3R4/4q3 w", "e6e7", 7, false},
        {"pinned on a diagonal: the capture along it", "7k/2b5/1P3N2/K7/8/8/8/6R1 w", "b6c7", 5, true},
        {"a reply leaves White no threat", "7k/1P6/8/8/8/8/8/K7 w", "b7b8q", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        EXPECT_EQ(Passes(&AppendPawnAdvancesKeepingMateInOneThreat, c.fen, c.move, c.plies), c.appended);
    }
}

// ------------------------------------------------------------ stage table

TEST(FfmGenerators, StageTableByType) {
    const char* fens[] = {"k7/8/1K6/8/8/8/8/7R w", "6k1/5ppp/8/8/8/8/P7/R5K1 w", "4k3/8/4K3/8/8/8/1Q6/7R w"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TestPosition pos(fen, 7);
        TChessboard& b = pos.Board();
        auto list = [&](uint8_t type, uint8_t flag, bool verify) {
            TMove out[kCandidateListRoom];
            const uint8_t n = verify ? GenerateFFMCandidates(b, type, out, flag) : GenerateFFMCandidatesNoVerify(b, type, out, flag);
            return Texts(out, n);
        };
        EXPECT_TRUE(list(13, 0, false).empty());
        EXPECT_TRUE(list(255, 1, true).empty());
        for (uint8_t t = 10; t <= 12; ++t) EXPECT_EQ(list(t, 0, false), list(9, 0, false)) << int(t);
        for (uint8_t t = 3; t <= 9; ++t) EXPECT_EQ(list(t, 1, false), list(t, 0, false)) << "the flag at type " << int(t);
        EXPECT_EQ(list(0, 0, true), list(0, 0, false)) << "type 0 serves both";
        // Type 0 lists checks only (no queen pair, no indication here).
        for (const std::string& m : list(0, 0, false)) {
            TChessboard* child = PlayLine(b, {m.c_str()});
            EXPECT_GE(child->m_chBlackChecker, 0) << m;
        }
    }
}

// The pawn stages' gates: the sixth-rank moves with at most two flights of
// the black king, the seventh-rank moves without a queen or with one queen
// and fewer than three other pieces; type 0 has neither stage.
TEST(FfmGenerators, PawnStagesByFlightsAndMaterial) {
    struct Row {
        const char* about;
        const char* fen;
        uint8_t type;
        const char* move;
        bool listed;
    } rows[] = {
        {"no white queen", "8/P7/8/7k/8/8/8/K7 w", 3, "a7a8q", true},
        {"one queen and two pieces", "8/P7/8/7k/8/8/8/KQRB4 w", 3, "a7a8q", true},
        {"one queen and three pieces", "8/P7/8/7k/8/8/8/KQRBN3 w", 3, "a7a8q", false},
        {"one queen and three pieces, type 1", "8/P7/8/7k/8/8/8/KQRBN3 w", 1, "a7a8q", false},
        {"three flights", "7k/8/1P6/8/8/8/8/K7 w", 3, "b6b7", false},
        {"one flight", "7k/8/1P6/8/8/8/8/K5R1 w", 3, "b6b7", true},
        {"one flight, type 0", "7k/8/1P6/8/8/8/8/K5R1 w", 0, "b6b7", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 7);
        TMove out[kCandidateListRoom];
        const uint8_t n = GenerateFFMCandidatesNoVerify(pos.Board(), row.type, out, 0);
        EXPECT_EQ(Has(Texts(out, n), row.move), row.listed);
    }
}

// Type 5 near the root (23 half-moves or more in all, at most 5 played)
// takes the general threat adder of type 6; elsewhere its own, which lists
// fewer moves here.
TEST(FfmGenerators, TypeFiveNearTheRoot) {
    struct Row {
        uint16_t total, left;
        bool asTypeSix;
    } rows[] = {{23, 23, true}, {23, 19, true}, {23, 17, false}, {21, 21, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.total << " in all, " << row.left << " left");
        TestPosition pos("8/P7/8/7k/8/8/8/KQRBN3 w", row.left);
        pos.Board().m_shPliesTotal = row.total;
        TMove five[kCandidateListRoom], six[kCandidateListRoom];
        const uint8_t n5 = GenerateFFMCandidatesNoVerify(pos.Board(), 5, five, 0);
        const uint8_t n6 = GenerateFFMCandidatesNoVerify(pos.Board(), 6, six, 0);
        EXPECT_EQ(Texts(five, n5) == Texts(six, n6), row.asTypeSix);
    }
}

// The forcing moves of types 1 and 2 while White is in check: Kb6 steps out
// of the rook's check and keeps Rg8 mate in hand, and only that stage lists
// it. It is listed when White was not in check two half-moves back, or when
// the checker has just moved there and hangs (Be2 attacks h5; Rh1 does too,
// but the rook h7 guards it; with Bf1 no white man can take it; Bxh5 may
// not stalemate Black).
TEST(FfmGenerators, ForcingMovesInCheck) {
    struct Row {
        const char* about;
        const char* fen;
        std::vector<const char*> line;
        bool listed;
    } rows[] = {
        {"no earlier position", "k7/8/8/1K5r/8/8/8/5BR1 w", {}, true},
        {"not in check two half-moves back", "k7/8/8/1K6/7r/3B4/8/6R1 w", {"d3f1", "h4h5"}, true},
        {"in check before, no white man attacks the checker", "k7/8/8/8/1K5r/8/8/5BR1 w", {"b4b5", "h4h5"}, false},
        {"in check before, the checker guarded", "k7/7r/8/8/1K5r/8/8/6RR w", {"b4b5", "h4h5"}, false},
        {"in check before, the checker moved and hangs", "k7/8/8/8/1K5r/8/4B3/6R1 w", {"b4b5", "h4h5"}, true},
        {"in check before, every capture of the checker stalemates", "k7/8/P1N5/8/1K5r/8/4B3/6R1 w",
         {"b4b5", "h4h5"}, false},
        {"in check before, a hanging checker that did not move", "k7/8/8/4n2r/1K6/8/4B3/4b1R1 w", {"b4b5", "e5d3"},
         false},
        {"in check before, a hanging black pawn gives the check", "k7/2p5/8/8/1K5r/8/8/6R1 w", {"b4b5", "c7c6"},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        for (const uint8_t type : {1, 2}) {
            TestPosition pos(row.fen, 9);
            TChessboard* b = PlayLine(pos.Board(), row.line);
            ASSERT_NE(b, nullptr);
            ASSERT_GE(b->m_chWhiteChecker, 0);
            TMove out[kCandidateListRoom];
            const uint8_t n = GenerateFFMCandidatesNoVerify(*b, type, out, 0);
            EXPECT_EQ(Has(Texts(out, n), "b5b6"), row.listed) << int(type);
        }
    }
}

// Types 3 to 9 add the pawn advances only after White's previous move took
// a queen: the same position after Qxe1 of a queen, a rook or a bishop. b7
// threatens nothing itself, but every black reply leaves White a threat.
TEST(FfmGenerators, PawnAdvancesAfterAQueenWasTaken) {
    struct Row {
        const char* about;
        const char* fen;
        bool listed;
    } rows[] = {
        {"a queen taken", "K5k1/8/1P3R2/8/4Q3/8/8/4q3 w", true},
        {"a rook taken", "K5k1/8/1P3R2/8/4Q3/8/8/4r3 w", false},
        {"a bishop taken", "K5k1/8/1P3R2/8/4Q3/8/8/4b3 w", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 9);
        TChessboard* b = PlayLine(pos.Board(), {"e4e1", "g8h8"});
        ASSERT_NE(b, nullptr);
        TMove out[kCandidateListRoom];
        const uint8_t n = GenerateFFMCandidatesNoVerify(*b, 3, out, 0);
        EXPECT_EQ(Has(Texts(out, n), "b6b7"), row.listed);
    }
}

// The captures near the black king (the option "add captures of fig. in
// bl. king neighb.") are no stage of types 0 to 4: Rxf6 takes an undefended
// knight that guards e4 beside the king, and type 3 lists no such capture
// by another stage. (From type 4 on the threat adders list safe captures
// themselves.)
TEST(FfmGenerators, NoNearKingCapturesBelowTypeFive) {
    const char* fen = "8/8/5n2/3k4/8/8/8/1K3R2 w";
    ASSERT_EQ(Append(&AppendCapturesNearBlackKing, fen), (std::vector<std::string>{"f1f6"}));
    for (uint8_t type = 0; type <= 3; ++type) {
        SCOPED_TRACE(int(type));
        TestPosition pos(fen, 7);
        pos.Board().m_pSearchContext->m_bFFMAddKingZoneCaptures = true;
        TMove out[kCandidateListRoom];
        const uint8_t n = GenerateFFMCandidatesNoVerify(pos.Board(), type, out, 0);
        EXPECT_FALSE(Has(Texts(out, n), "f1f6"));
    }
}

TEST(FfmGenerators, QueenCapturesOnlyWithTwoWhiteQueens) {
    // Type 0 lists checks; the quiet capture Nxd5 of the black queen enters
    // only through the queen-capture stage, which needs two white queens.
    struct Case {
        const char* fen;
        bool listed;
    } cases[] = {{"k7/8/8/3q4/8/2N4Q/7K/1Q6 w", true}, {"k7/8/8/3q4/8/2N5/7K/1Q6 w", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 7);
        TMove out[kCandidateListRoom];
        const uint8_t n = GenerateFFMCandidatesType0(pos.Board(), out, 0);
        EXPECT_EQ(Has(Texts(out, n), "c3d5"), c.listed);
    }
}

TEST(FfmGenerators, OrderingLevelsStopAtTheFirstStageThatFinds) {
    TestPosition pos("k7/8/1K6/8/8/8/8/7R w", 7);
    TChessboard& b = pos.Board();
    TMove out[kCandidateListRoom];
    b.m_pSearchContext->m_chFFMLevel = 0;
    const uint8_t n0 = GenerateFFMOrderingCandidates(b, out, 0);
    ASSERT_GE(n0, 1);
    EXPECT_EQ(Texts(out, n0), (std::vector<std::string>{"h1h8", "h1a1"})) << "the legal checks, then return";
    b.m_pSearchContext->m_chFFMLevel = 10;
    EXPECT_EQ(GenerateFFMOrderingCandidates(b, out, 0), 0);
}

// The first stage that lists something ends the ordering's member: checks
// at levels 0 to 2, the sixth-rank pawn before any forcing test at level 3
// (whose full list goes on with Rg8+, Rh1+ and Bc3+).
TEST(FfmGenerators, OrderingMembersReturnTheFirstStage) {
    struct Row {
        int8_t level;
        std::vector<std::string> moves;
    } rows[] = {{0, {"g1g8", "g1h1", "d2c3"}}, {1, {"g1g8", "g1h1", "d2c3"}}, {2, {"g1g8", "g1h1", "d2c3"}}, {3, {"b6b7"}}, {9, {"b6b7"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.level));
        TestPosition pos("7k/8/1P6/8/8/8/3B4/K5R1 w", 7);
        pos.Board().m_pSearchContext->m_chFFMLevel = row.level;
        TMove out[kCandidateListRoom];
        const uint8_t n = GenerateFFMOrderingCandidates(pos.Board(), out, 1);
        EXPECT_EQ(Texts(out, n), row.moves);
    }
}

TEST(FfmGenerators, CandidatesForLevelPickTheTypeMember) {
    TestPosition pos("4k3/8/4K3/8/8/8/1Q6/7R w", 7);
    TChessboard& b = pos.Board();
    TSearchContext& ctx = *b.m_pSearchContext;
    TMove out[kCandidateListRoom], expected[kCandidateListRoom];
    struct Case {
        const char* why;
        int8_t level;
        int8_t verifyHeuristics;
        bool custom;
        bool verifyMember;
    } cases[] = {
        {"no verification: the no-verify member", 3, 0, false, false},
        {"VerifyHeuristics 1: the verify member", 3, 1, false, true},
        {"a custom level verifies though VerifyHeuristics is 0", 3, 0, true, true},
        {"level 0 has one member", 0, 1, false, false},
        {"level 9", 9, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ctx.m_chFFMLevel = c.level, ctx.m_chVerifyHeuristics = c.verifyHeuristics, ctx.m_bFFMCustom = c.custom;
        const uint8_t n = GenerateFFMCandidatesForLevel(b, out, 0);
        const uint8_t m = c.verifyMember ? GenerateFFMCandidates(b, uint8_t(c.level), expected, 0)
                                         : GenerateFFMCandidatesNoVerify(b, uint8_t(c.level), expected, 0);
        EXPECT_EQ(Texts(out, n), Texts(expected, m));
    }
    ctx.m_chFFMLevel = 10;
    EXPECT_EQ(GenerateFFMCandidatesForLevel(b, out, 0), 0) << "no member above level 9";
}

// ------------------------------------------------------------ indicated move

// The problem's indications by move number, as its fields hand them out.
std::vector<std::pair<int16_t, TIndicationEntry>> g_Indications;
uint8_t FakeIndications(const TRunProblemFields&, int16_t number, TIndicationEntry* out, uint8_t room) {
    uint8_t n = 0;
    for (const auto& [k, e] : g_Indications)
        if (k == number && n < room) out[n++] = e;
    return n;
}
TIndicationEntry Indication(const char* move, int16_t number = 0, const TMove* line = nullptr, uint16_t length = 0) {
    const uint8_t from = move[0] == '-' ? NO_SQUARE : Sq(move);
    return {from, Sq(move + 2), 0, number, line, length};
}

TEST(IndicatedMove, ChoiceAndRefusals) {
    FakeProblem problem;
    problem.m_Calls.m_pfnIndicationEntries = &FakeIndications;
    const char* fen = "k7/8/1K6/8/8/8/8/7R w";
    const TMove none[1] = {};
    struct Case {
        const char* about;
        std::vector<std::pair<int16_t, TIndicationEntry>> entries;
        std::vector<TMove> listed;
        bool quickerMate;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {"the first entry of the move number at the root", {{1, Indication("h1h7")}, {1, Indication("h1h6")}}, {}, false, {"h1h7"}},
        {"entries for any move when none for this one", {{2, Indication("h1h7")}, {0, Indication("h1h6")}}, {}, false, {"h1h6"}},
        {"already listed: nothing, and no other entry", {{1, Indication("h1h7")}, {0, Indication("h1h6")}},
         {TMove{Sq("h1"), Sq("h7"), 0, 0}}, false, {}},
        {"no from-square", {{1, Indication("--h7")}, {0, Indication("h1h6")}}, {}, false, {}},
        {"a pass", {{1, Indication("h1h1")}}, {}, false, {}},
        {"a move the piece cannot make", {{1, Indication("h1g3")}}, {}, false, {}},
        {"inside a quicker-mate search", {{1, Indication("h1h7")}}, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        g_Indications = c.entries;
        TestPosition pos(fen, 7);
        problem.Attach(pos.Board());
        pos.Board().m_pSearchContext->m_byQuickerMateNesting = c.quickerMate ? 1 : 0;
        TMove list[kCandidateListRoom];
        std::copy(c.listed.begin(), c.listed.end(), list);
        const uint8_t n = AppendIndicatedMove(pos.Board(), uint8_t(c.listed.size()), list);
        EXPECT_EQ(Texts(list + c.listed.size(), n - c.listed.size()), c.added);
    }

    // Below the root an entry counts only with a stored line that led here
    // (Rh2 Kb8, then White's second move); one of move number below 2 needs
    // no comparison, one without a line is passed over.
    const TMove line[] = {{Sq("h1"), Sq("h2"), 0, 0}, {Sq("a8"), Sq("b8"), 0, 0}};
    const TMove other[] = {{Sq("h1"), Sq("h3"), 0, 0}, {Sq("a8"), Sq("b8"), 0, 0}};
    const TMove longer[] = {{Sq("h1"), Sq("h3"), 0, 0}, {Sq("a8"), Sq("b8"), 0, 0}, line[0], line[1]};
    struct Deep {
        const char* about;
        std::vector<std::pair<int16_t, TIndicationEntry>> entries;
        std::vector<std::string> added;
    };
    const Deep deep[] = {
        {"the line led here", {{2, Indication("h2h8", 2, line, 2)}}, {"h2h8"}},
        {"another line", {{2, Indication("h2h8", 2, other, 2)}}, {}},
        {"no line", {{2, Indication("h2h8", 2)}}, {}},
        {"a stored line too short for its move number", {{2, Indication("h2h8", 2, line, 1)}}, {}},
        {"a line longer than the game so far", {{2, Indication("h2h8", 3, longer, 4)}}, {}},
        {"no line, though no comparison would be needed", {{2, Indication("h2h8", 1)}}, {}},
        {"no line, then any move without comparison", {{2, Indication("h2h8", 2)}, {0, Indication("h2h7", 1, none, 0)}}, {"h2h7"}},
    };
    for (const Deep& c : deep) {
        SCOPED_TRACE(c.about);
        g_Indications = c.entries;
        TestPosition pos(fen, 7);
        problem.Attach(pos.Board());
        TChessboard* b = PlayLine(pos.Board(), {"h1h2", "a8b8"});
        TMove list[kCandidateListRoom];
        const uint8_t n = AppendIndicatedMove(*b, 0, list);
        EXPECT_EQ(Texts(list, n), c.added);
    }
    g_Indications.clear();
}

// ------------------------------------------------------------ small tests

TEST(SmallTests, SortWalledInAndInnerSquares) {
    TMove moves[] = {{0, 1, 0, 5}, {0, 2, 0, 127}, {0, 3, 0, -3}, {0, 4, 0, 5}, {0, 5, 0, 0}};
    SortMoveRecords(moves, moves + 5);
    EXPECT_EQ(moves[0].m_chScore, -3);
    EXPECT_EQ(moves[1].m_chScore, 0);
    EXPECT_EQ(moves[4].m_chScore, 127);

    struct Case {
        const char* fen;
        bool walled;
    };
    for (const Case& c : {Case{"k7/8/8/8/8/8/8/7K w", true}, Case{"rb6/p1p5/p1p5/8/8/8/8/k6K w", true},
                          Case{"rb6/p1p5/2p5/8/8/8/8/k6K w", false}, Case{"rk6/p7/p7/8/8/8/8/7K w", false},
                          Case{"n7/2p5/1p6/8/8/8/8/k6K w", true}, Case{"bk6/1p6/1P6/8/8/8/8/7K w", true},
                          Case{"bk6/1p6/8/8/8/8/8/7K w", false}}) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(AreAllBlackFiguresWalledIn(pos.Board()), c.walled);
    }
    TestPosition pos("k7/8/2n5/8/8/8/1r6/n6K w", 3);
    TSquareList list;
    list.Clear();
    CollectInnerSquaresOfPieceCode(pos.Board().m_aBoard, list, BLACK_KNIGHT);
    CollectInnerSquaresOfPieceCode(pos.Board().m_aBoard, list, BLACK_KNIGHT);
    EXPECT_EQ(list.m_byCount, 1) << "a1 is an edge square; c6 is taken once";
    EXPECT_EQ(CountInnerBlackFiguresOutsideDlfuList(pos.Board()), 2);
    // Listed squares lower the count only where they hold a counted figure,
    // and only within the list's valid entries.
    struct Listed {
        const char* about;
        std::vector<const char*> squares;
        uint8_t valid, count;
    } listed[] = {
        {"an inner figure listed", {"d4"}, 1, 1},
        {"an edge figure listed", {"a4"}, 1, 2},
        {"an entry beyond the valid ones", {"a4", "d4"}, 1, 2},
        {"both valid", {"a4", "d4"}, 2, 1},
    };
    for (const Listed& l : listed) {
        SCOPED_TRACE(l.about);
        TestPosition dlfu("k7/8/8/8/n2r1b2/8/8/7K w", 3);
        TChessboard& b = dlfu.Board();
        std::fill(b.m_aDLFUBoardSquares, b.m_aDLFUBoardSquares + 8, uint8_t(0xFF));
        for (size_t i = 0; i < l.squares.size(); ++i) b.m_aDLFUBoardSquares[i] = Sq(l.squares[i]);
        b.m_pSearchContext->m_byDLFUCount = l.valid;
        EXPECT_EQ(CountInnerBlackFiguresOutsideDlfuList(b), l.count);
    }
}

TEST(SmallTests, RepetitionExceptACapturedBlackPawn) {
    // The rook takes a black pawn, Black's king steps aside and back, the
    // rook returns: the start position but for the pawn.
    struct Case {
        const char* about;
        const char* fen;
        std::vector<const char*> line;
        bool repetition;
    };
    const Case cases[] = {
        {"a pawn next to the black king", "4k3/3p4/8/8/8/8/8/K2R4 w", {"d1d7", "e8f8", "d7d1", "f8e8"}, true},
        {"a pawn far from the king", "4k3/p7/8/8/8/8/8/R3K3 w", {"a1a7", "e8f8", "a7a1", "f8e8"}, false},
        {"a low pawn far from the king", "4k3/8/8/8/8/8/p7/R3K3 w", {"a1a2", "e8f8", "a2a1", "f8e8"}, true},
        {"a knight taken, not a pawn", "4k3/3n4/8/8/8/8/8/K2R4 w", {"d1d7", "e8f8", "d7d1", "f8e8"}, false},
        {"not back where it was", "4k3/3p4/8/8/8/8/8/K2R4 w", {"d1d7", "e8f8", "d7d2", "f8e8"}, false},
        {"a pawn on the third rank far from the king", "4k3/8/8/8/8/p7/8/R3K3 w", {"a1a3", "e8f8", "a3a1", "f8e8"}, false},
        // Only the board after six half-moves of the search is the same but
        // for the pawn b2 (the line's first board and those after two and
        // four differ in the kings' squares).
        {"the board after six half-moves", "4k3/8/8/8/1R6/8/1p6/7K w",
         {"h1h2", "e8e7", "h2g2", "e7f8", "g2g1", "f8g8", "b4b2", "g8f8", "b2b4", "f8g8"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 11);
        TChessboard* b = PlayLine(pos.Board(), c.line);
        EXPECT_EQ(IsRepetitionExceptCapturedBlackPawn(*b), c.repetition);
    }
}

TEST(SmallTests, CapturesThatLeaveBlackFiguresImmobile) {
    struct Case {
        const char* about;
        const char* fen;
        const char* capture;
        bool immobile;
    };
    const Case cases[] = {
        {"the last figure taken", "k7/8/8/8/3n4/8/8/K2R4 w", "d1d4", true},
        {"a pawn taken, no figure left", "k7/8/8/8/3p4/8/8/K2R4 w", "d1d4", false},
        {"a figure left that can move", "kb6/8/8/8/3n4/8/8/K2R4 w", "d1d4", false},
        {"a figure left walled in by its own men", "kb6/p1p5/P1P5/8/3n4/8/8/K2R4 w", "d1d4", true},
        {"walled in, but a pawn beside it can move away", "kb6/p1p5/8/8/3n4/8/8/K2R4 w", "d1d4", false},
        {"no capture", "k7/8/8/8/3n4/8/8/K2R4 w", "d1e1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 7);
        TChessboard* after = PlayLine(pos.Board(), {c.capture});
        EXPECT_EQ(DidCaptureLeaveBlackFiguresImmobile(*after), c.immobile);
    }
    struct Mobile {
        const char* fen;
        bool canMove;
    } mobile[] = {{"k7/8/8/8/8/8/8/K7 w", false}, {"kb6/p1p5/8/8/8/8/8/K7 w", false}, {"kb6/p7/8/8/8/8/8/K7 w", true},
                  {"k7/pp6/n7/8/8/8/8/K7 w", true}};
    for (const Mobile& m : mobile) {
        SCOPED_TRACE(m.fen);
        TestPosition pos(m.fen, 7);
        EXPECT_EQ(HasBlackFigureThatCanMove(pos.Board()), m.canMove);
    }
}

// A white piece's step off a line: excluded directions, the pin rule, the
// pawn's push and captures, the king lifted off its square.
TEST(SmallTests, CanWhitePieceMoveOffLine) {
    struct Row {
        const char* about;
        const char* fen;
        const char* square;
        int8_t dx, dy;
        bool moves;
    } rows[] = {
        {"a black piece", "k7/8/8/8/8/2p5/1P6/K7 w", "c3", 1, 0, false},
        {"a pawn on its own file without a capture", "k7/8/8/8/8/8/1P6/K7 w", "b2", 0, 1, false},
        {"a pawn on a cross line pushes", "k7/8/8/8/8/8/1P6/K7 w", "b2", 1, 0, true},
        {"the push blocked, the only capture on the line", "k7/8/8/8/8/1pp5/1P6/K7 w", "b2", 1, 1, false},
        {"the push blocked, a capture off the line", "k7/8/8/8/8/1pp5/1P6/K7 w", "b2", -1, 1, true},
        {"a pinned bishop steps along the pin", "k7/8/8/4b3/8/2B5/8/K7 w", "c3", 0, 1, true},
        {"a pinned bishop on the pin line itself", "k7/8/8/4b3/8/2B5/8/K7 w", "c3", 1, 1, false},
        {"a bishop on the king's line, not pinned", "k7/8/8/8/8/2B5/8/K7 w", "c3", 1, 1, true},
        {"a rook with only diagonal squares free", "k7/8/8/8/2P5/1PRP4/2P5/K7 w", "c3", 1, 0, false},
        {"the king's one free step is excluded", "kr6/8/8/8/8/8/8/K7 w", "a1", 0, 1, false},
        {"the king's free step off the line", "kr6/8/8/8/8/8/8/K7 w", "a1", 1, 0, true},
        {"the square behind the king on a black line", "k7/8/8/8/8/8/7r/r3K3 w", "e1", 0, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestPosition pos(row.fen, 3);
        const uint8_t s = Sq(row.square);
        EXPECT_EQ(CanWhitePieceMoveOffLine(pos.Board(), FileOf(s), RankOf(s), row.dx, row.dy), row.moves);
    }
}

// The file and box predicates at their bounds.
TEST(SmallTests, FileAndBoxPredicates) {
    TestPosition eighth("7r/8/8/8/8/8/8/K6k w", 3);
    EXPECT_FALSE(IsFileAboveAttackedByBlack(eighth.Board(), 1, 0)) << "the eighth rank is never asked";
    TestPosition seventh("8/7r/8/8/8/8/8/K6k w", 3);
    EXPECT_TRUE(IsFileAboveAttackedByBlack(seventh.Board(), 1, 0));
    EXPECT_FALSE(IsFileAboveAttackedByBlack(seventh.Board(), 1, 6));
    TestPosition pawns("k7/p7/8/8/8/8/1P6/K7 w", 3);
    EXPECT_FALSE(HasWhitePawnBelowOnFile(pawns.Board(), 1, 1));
    EXPECT_TRUE(HasWhitePawnBelowOnFile(pawns.Board(), 1, 2));
    EXPECT_TRUE(HasBlackPawnAheadOnFile(pawns.Board(), 0, 0));
    EXPECT_FALSE(HasBlackPawnAheadOnFile(pawns.Board(), 0, 6));
    EXPECT_FALSE(HasBlackPawnAheadOnFile(pawns.Board(), 1, 0));
    EXPECT_TRUE(HasBlackPawnAheadNearFile(pawns.Board(), 1, 0));
    EXPECT_FALSE(HasBlackPawnAheadNearFile(pawns.Board(), 2, 0));
    // c4 and e4 share a rank: ranks 3..5, tried file by file, c3 covered.
    TestPosition box("k7/8/8/8/8/7r/8/K7 w", 3);
    EXPECT_EQ(FindUnattackedSquareInBox(box.Board(), Sq("c4"), Sq("e4")), Sq("c5"));
}

TEST(SmallTests, LinePredicates) {
    TestPosition pos("k7/8/8/8/8/8/8/K7 w", 3);
    const TChessboard& b = pos.Board();
    EXPECT_FALSE(IsFileAboveAttackedByBlack(b, 0, 6));
    EXPECT_FALSE(HasWhitePawnBelowOnFile(b, 0, 0));
    EXPECT_EQ(FindUnattackedSquareInBox(b, Sq("c4"), Sq("c4")), Sq("b3"));
    TestPosition edge("7k/8/8/8/8/8/8/K7 w", 3);
    EXPECT_EQ(FindUnattackedSquareInBox(edge.Board(), 0, 0), Sq("a2")) << "a1's box is a1..b2 without a1";
    TestPosition pawn("k7/8/8/8/8/2p5/1P6/K7 w", 3);
    EXPECT_TRUE(CanWhitePieceMoveOffLine(pawn.Board(), 1, 1, 0, 1)) << "a capture, never the push, on its own file";
    EXPECT_FALSE(CanWhitePieceMoveOffLine(pawn.Board(), 3, 3, 1, 0)) << "an empty square";
}

}  // namespace


