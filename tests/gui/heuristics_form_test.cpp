// The heuristics dialog as values: what the form shows for a position, and
// every rule of the check that writes a selection back, one case each.
#include "gui/heuristics_form.h"
#include "gui/analysis_problem_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "engine/bookkeeping/make_move.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "problems/board_fixture.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

// Ke8, a black bishop on e5 (on the long diagonal, on the e-file); White
// Ka2, Nb1, Re1, Rh1.
const char* const kPosition = "4k3/8/8/4b3/8/8/K7/1N2R2R w - - 0 1";

// A position with its own problem attached, the setting most of these tests start from. The
// problem is declared before the fixture, so it is built first and destroyed last, and the board's
// pointer to it stays valid for the whole life of the fixture.
struct Prompted {
    TChessProblem problem;
    TBoardFixture f{kPosition};
    // AttachSolveRun follows the change of m_pProblem, here and wherever else in these tests a
    // board is attached or detached. Keep that order: the later calls work through the board's
    // m_pSearchContext.
    Prompted() { f.board.m_pProblem = &problem; AttachSolveRun(f.board); }
    // Runs before the members are destroyed, so the board has let go of the problem while both
    // still exist. Boards that are not wrapped in this struct have to be detached by hand in the
    // same two steps.
    ~Prompted() { f.board.m_pProblem = nullptr; AttachSolveRun(f.board); }
    TSearchContext& Context() { return *f.board.m_pSearchContext; }
};

// One row: `edit` changes a form just filled from the position, then the form is checked against
// the same position. `accepted` and `message` are independent, since a selection can be accepted
// with a warning. An empty `message` demands that nothing at all was said.
struct Case {
    const char* name;
    std::function<void(THeuristicsForm&)> edit;
    bool accepted;
    const char* message;  // a part of the last message, "" for none
    // Runs after refusals as well as after acceptances, so a row can also state what a refused
    // selection must leave untouched.
    std::function<void(Prompted&)> check;
};

// For the rows where the verdict and the message say everything.
void NoCheck(Prompted&) {}

TEST(HeuristicsSelection, EveryRuleOfTheCheck) {
    const Case cases[] = {
        {"both ext-edge forms: a warning, the strict form wins",
         [](auto& f) { f.Check(1030, true), f.Check(1031, true); }, true, "Conflict of heuristics: select only one",
         [](Prompted& p) {
             // Boxes 1030 and 1031 share this one mask bit. What tells them apart is
             // m_bExtEdgeStrict in the search context, so both the bit and the flag have to be
             // looked at to know which form won.
             EXPECT_TRUE(p.f.board.m_nHeuristics & SH_KEEPKINGWITHINEXTEDGE);
             EXPECT_TRUE(p.Context().m_bExtEdgeStrict);
         }},
        {"don't let the king move and not out of the edge", [](auto& f) { f.Check(1010, true), f.Check(1020, true); },
         false, "Conflict of heuristics (\"Don't let black king move\"", NoCheck},
        {"allow exc without don't let the king move", [](auto& f) { f.Check(1015, true); }, false,
         "while 'allow exc' is on", NoCheck},
        {"don't let the king move with the ext edge", [](auto& f) { f.Check(1010, true), f.Check(1030, true); }, true,
         "",
         [](Prompted& p) {
             // The edge and the extended edge are separate bits and may be on together, in
             // contrast to 1010 with 1020, which are two forms of the same bit and are refused as
             // a pair.
             EXPECT_EQ(p.f.board.m_nHeuristics & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE),
                       uint32_t(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE));
             EXPECT_TRUE(p.Context().m_bKeepKingOnEdgeStrict);
         }},
        {"corner distance 5 squares", [](auto& f) { f.Check(1041, true), f.SetText(1042, "5"); }, true, "",
         [](Prompted& p) { EXPECT_EQ(p.Context().m_chNearCornerDistance, 5); }},
        {"corner distance 2 moves", [](auto& f) { f.Check(1041, true), f.Check(1043, false), f.SetText(1042, "2"); },
         true, "", [](Prompted& p) { EXPECT_EQ(p.Context().m_chNearCornerDistance, -2); }},
        {"corner distance 3 moves", [](auto& f) { f.Check(1041, true), f.Check(1043, false), f.SetText(1042, "3"); },
         false, "Invalid maximum distance from corner", NoCheck},
        {"corner distance 0", [](auto& f) { f.Check(1041, true), f.SetText(1042, "0"); }, false,
         "Invalid maximum distance", NoCheck},
        {"corner distance -1", [](auto& f) { f.Check(1041, true), f.SetText(1042, "-1"); }, false,
         "Invalid maximum distance", NoCheck},
        {"corner distance empty", [](auto& f) { f.Check(1041, true), f.SetText(1042, ""); }, false,
         "Invalid maximum distance", NoCheck},
        {"captured figures 3", [](auto& f) { f.SetText(1420, "3"), f.Check(1416, true); }, true, "",
         [](Prompted& p) {
             // The count goes into a byte field, which is why 3 is taken over here while 300, a
             // proper number but above 255, is refused in a later row.
             EXPECT_EQ(p.Context().m_byEdgeRelaxCaptures, 3);
             EXPECT_TRUE(p.Context().m_bEdgeRelaxCountPawns);
         }},
        {"captured figures empty", [](auto& f) { f.SetText(1420, ""); }, false, "Invalid number of figures to capture",
         NoCheck},
        {"captured figures x", [](auto& f) { f.SetText(1420, "x"); }, false, "Invalid number of figures", NoCheck},
        {"captured figures 300 do not fit a byte", [](auto& f) { f.SetText(1420, "300"); }, false,
         "Invalid number of figures", NoCheck},
        {"defer without a trigger", [](auto& f) { f.SetText(1440, "2"); }, false,
         "Defer check is meaningful only when", NoCheck},
        {"defer on an advanced pawn", [](auto& f) { f.SetText(1440, "2"), f.Check(1407, true); }, true, "",
         [](Prompted& p) { EXPECT_EQ(p.Context().m_shEdgeRelaxDeferMoves, 2); }},
        {"defer field not a number", [](auto& f) { f.SetText(1440, "two"); }, false, "Invalid number of moves to defer",
         NoCheck},
        {"both options of don't lose figures", [](auto& f) { f.Check(1082, true), f.Check(1084, true); }, false,
         "Only one of additional options", NoCheck},
        {"a sub-option alone turns don't lose figures on", [](auto& f) { f.Check(1084, true); }, true, "",
         [](Prompted& p) {
             // The main box 1080 is not ticked by the edit. Sub-option 1084 sets the heuristic's
             // bit by itself and selects mode 2; mode 1 belongs to 1082, and since one mode value
             // holds the choice, ticking both is refused.
             EXPECT_TRUE(p.f.board.m_nHeuristics & SH_DONTLOSEANYFIGURES);
             EXPECT_EQ(p.Context().m_byDontLoseAnyFiguresMode, 2);
         }},
        {"a square field that is no square", [](auto& f) { f.SetText(1091, "Z9"); }, false,
         "Invalid piece (Black figure not let leave main diagonal)", NoCheck},
        {"the black bishop on the long diagonal", [](auto& f) { f.Check(1090, true), f.SetText(1091, " Be5 "); }, true,
         "", [](Prompted& p) { EXPECT_EQ(p.Context().m_byMainDiagonalSquare, SquareOf(4, 4)); }},
        {"an empty square of the long diagonal", [](auto& f) { f.SetText(1091, "D4"); }, false,
         "Improper field (Black figure not let leave main diagonal)", NoCheck},
        {"unblock without its first square", [](auto& f) { f.Check(1120, true); }, false,
         "Invalid piece (Figure not let unblock #1)", NoCheck},
        {"unblock squares 1 and 3",
         [](auto& f) { f.Check(1120, true), f.SetText(1131, "E5"), f.SetText(1133, "e8"); }, true, "",
         [](Prompted& p) {
             // The filled fields are packed without gaps: 1131 and 1133 are typed and 1132 is left
             // empty, which gives a count of 2 with e5 at index 0 and e8 at index 1. Field 1131 is
             // the exception that must be filled, as the row before shows. Lower case is accepted.
             EXPECT_EQ(p.Context().m_byDLFUCount, 2);
             EXPECT_EQ(p.Context().m_aDLFUSquares[0], SquareOf(4, 4));
             EXPECT_EQ(p.Context().m_aDLFUSquares[1], SquareOf(4, 7));
             // The board holds its own list of the same squares next to the one in the search
             // context. It has no count to go with it here; the entry after the last square is
             // 0xFF, so with two squares index 2 holds the end mark.
             EXPECT_EQ(p.f.board.m_aDLFUBoardSquares[1], SquareOf(4, 7));
             EXPECT_EQ(p.f.board.m_aDLFUBoardSquares[2], 0xFF);
         }},
        {"unblock on an empty square", [](auto& f) { f.Check(1120, true), f.SetText(1131, "D4"); }, false,
         "Improper field: Figure not let unblock #1", NoCheck},
        {"a knight as key white figure", [](auto& f) { f.Check(1190, true), f.SetText(1200, "B1"); }, false,
         "Invalid key white figure", NoCheck},
        {"a rook without a line to the king", [](auto& f) { f.Check(1190, true), f.SetText(1200, "H1"); }, false,
         "Invalid key white figure (pinned piece not found)", NoCheck},
        {"the rook on the king's file behind the bishop", [](auto& f) { f.Check(1190, true), f.SetText(1200, "E1"); },
         true, "",
         [](Prompted& p) {
             // From the rook on e1 the file leads over the bishop on e5 to the king on e8, so e5
             // is stored as the pinned square. The rook on h1 shares no line with the king, which
             // is why the row above ends with no pinned piece found.
             EXPECT_EQ(p.Context().m_byKeyPinnedSquare, SquareOf(4, 4));
             EXPECT_TRUE(p.Context().m_bKeyWhiteFigureIsRook);
         }},
        {"key line c", [](auto& f) { f.Check(1300, true), f.SetText(1310, "c"); }, true, "",
         [](Prompted& p) { EXPECT_EQ(p.problem.m_byKeyLineFile, 2); }},
        {"key line C3", [](auto& f) { f.Check(1300, true), f.SetText(1310, "C3"); }, false, "Invalid field Key line",
         NoCheck},
        {"key diagonal a1-h8", [](auto& f) { f.Check(1320, true), f.SetText(1330, "A1"), f.SetText(1340, "H8"); }, true,
         "", [](Prompted& p) { EXPECT_EQ(p.problem.m_aKeyDiagonalSquares, int16_t(0 | 63 << 8)); }},
        {"key diagonal a1-b3", [](auto& f) { f.Check(1320, true), f.SetText(1330, "A1"), f.SetText(1340, "B3"); },
         false, "Invalid field Key diagonal", NoCheck},
        {"the sea snake tick goes to the problem for the next choice", [](auto& f) {
             // Fills the approach square (1362) and both pendulum squares (1375, 1376), so that
             // the tick is accepted. The turn-back square 1366 is left empty and does not stand in
             // the way.
             f.Check(1360, true), f.SetText(1362, "c3"), f.SetText(1375, "d4"), f.SetText(1376, "d5");
         }, true, "", [](Prompted& p) { EXPECT_TRUE(p.problem.m_bSeaSnakeOption); }},
        {"sea snake with a bad move", [](auto& f) {
             // The same valid squares as in the row before, plus a move in the "only after" field
             // whose target e9 is not on the board. The move is thus the one difference between
             // the accepted and the refused row.
             f.Check(1360, true), f.SetText(1362, "c3"), f.SetText(1375, "d4"), f.SetText(1376, "d5"),
                 f.SetText(1377, "Re1-e9");
         }, false, "Sea snake: Only after", NoCheck},
        {"sea snake together with forced mate", [](auto& f) {
             // The count field 1631 gets a valid "0" because an empty one is refused as soon as
             // 1600 is ticked. Without it the row could meet that message before the conflict it
             // is about.
             f.Check(1360, true), f.SetText(1362, "c3"), f.SetText(1375, "d4"), f.SetText(1376, "d5"),
                 f.Check(1600, true), f.SetText(1631, "0");
         }, false, "FindForcedMate cannot be used together with SeaSnake.", NoCheck},
        {"a bad move for the zugzwang", [](auto& f) { f.Check(1370, true), f.SetText(1371, "Rh1-a8"); }, false,
         "Invalid move for SH_ZUGZWANG", [](Prompted& p) { EXPECT_TRUE(p.problem.m_mapZugzwangIndications.empty()); }},
        {"a zugzwang after Rh1-h2", [](auto& f) { f.Check(1370, true), f.SetText(1371, "Rh1-h2"); }, true, "",
         [](Prompted& p) { EXPECT_EQ(p.problem.m_mapZugzwangIndications.size(), 1u); }},
        {"relaxation count not digits", [](auto& f) { f.Check(1600, true), f.SetText(1631, "2x"); }, false,
         "Invalid value in field with number of heuristics relaxations", NoCheck},
        {"relaxation count 2 at #2+", [](auto& f) {
             // Button 1605 stands for level 6, and the count raises the level step by step: 6 + 3
             // = 9 is the #5 level, the highest one offered. Hence 2 is accepted here and 4 is
             // refused with "max = 3". Box 1608 is ticked because with relaxation off the count
             // would bring a note instead of silence.
             f.Check(1600, true), f.Check(1605, true), f.SetText(1631, "2"), f.Check(1608, true);
         }, true, "",
         [](Prompted& p) {
             // The chosen level and the permitted number of relaxations are stored apart; the
             // count of 2 is not added to the level of 6.
             EXPECT_EQ(p.Context().m_chFFMLevel, 6);
             EXPECT_EQ(p.Context().m_chFFMLevelLimit, 2);
         }},
        {"relaxation count with a blank", [](auto& f) { f.Check(1600, true), f.SetText(1631, " 1"); }, false,
         "Invalid value in field with number of heuristics relaxations for FFM", NoCheck},
        {"relaxation count empty", [](auto& f) { f.Check(1600, true), f.SetText(1631, ""); }, false,
         "Invalid value in field with number of heuristics relaxations for FFM", NoCheck},
        {"relaxation count 4 at #2+", [](auto& f) { f.Check(1600, true), f.Check(1605, true), f.SetText(1631, "4"); },
         false, "Number of heuristics relaxations for FFM is too large (max = 3 => #5)", NoCheck},
        {"relaxation count while relaxation is off",
         [](auto& f) { f.Check(1600, true), f.Check(1608, false), f.SetText(1631, "1"); }, true,
         "Note: relaxation of heuristics is off, so setting for FFM (1 time(s)) will be ignored", NoCheck},
        {"quicker-mate depth 7", [](auto& f) { f.SetText(1626, " 7 "); }, true, "",
         [](Prompted& p) { EXPECT_EQ(p.problem.m_shLookForQuickerMateDepth, 13); }},
        {"quicker-mate depth 17", [](auto& f) { f.SetText(1626, "17"); }, false,
         "Value of depth for quicker mate is out of range.", NoCheck},
        {"quicker-mate depth 0", [](auto& f) { f.SetText(1626, "0"); }, false, "out of range", NoCheck},
        {"quicker-mate depth empty", [](auto& f) { f.SetText(1626, ""); }, true, "",
         [](Prompted& p) { EXPECT_EQ(p.problem.m_shLookForQuickerMateDepth, -1); }},
        {"every box cleared", [](auto&) {}, true, "",
         [](Prompted& p) {
             // The edit does nothing: a form filled from this position has no heuristic ticked, so
             // the mask that is written back is 0. With no heuristic to apply, the board is left
             // at pass 2.
             EXPECT_EQ(p.f.board.m_nHeuristics, 0u);
             EXPECT_EQ(p.f.board.m_byPass, 2);
         }},
    };
    // Each row gets its own problem, position and message list, so the rows do not depend on their
    // order and a message can come from no other row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prompted p;
        // A depth that is neither the "none" value -1 nor the result of any row. The row with the
        // empty field expects -1, which shows that the field was read and the 5 was not simply
        // left standing.
        p.problem.m_shLookForQuickerMateDepth = 5;
        THeuristicsForm form = FillHeuristicsForm(p.f.board);
        // The fill has put the preset depth into this field. It is blanked before the edit, so
        // rows about other rules carry no depth, while the depth rows type their own text over the
        // blank.
        form.SetText(1626, "");
        c.edit(form);
        std::vector<std::string> messages;
        EXPECT_EQ(ValidateHeuristicsSelection(form, p.f.board, messages, 1), c.accepted);
        // The expected text may stand in any of the messages, as one check can report more than
        // one thing.
        if (*c.message) {
            const bool told = std::any_of(messages.begin(), messages.end(),
                                          [&](const std::string& m) { return m.find(c.message) != std::string::npos; });
            // Read when the expectation fails, and then the list may well be empty, so back()
            // needs the guard. In the other branch a failure means that there is a message, and
            // front() can be used directly.
            EXPECT_TRUE(told) << (messages.empty() ? std::string("no message") : messages.back());
        } else {
            EXPECT_TRUE(messages.empty()) << messages.front();
        }
        c.check(p);
    }
}

// The engine switched the heuristic on and leaves the figures to each line:
// the dialog shows no square, and OK on the untouched dialog keeps that.
TEST(HeuristicsSelection, UnblockChosenByTheEngineWithoutSquares) {
    // The rows differ in whether the heuristic was already on in the position and in what the user
    // then does to the dialog. The same form, with 1120 ticked and no square typed, is accepted in
    // the first case and refused in the second.
    struct TUnblockCase {
        const char* name;
        bool engineOn;
        std::function<void(THeuristicsForm&)> edit;
        bool accepted;
    };
    // Acceptance without squares rests on the mask the board had before the check. If the bit was
    // set, empty fields mean that the engine's choice is kept; if the user ticks the box anew, the
    // first square is required. Typing a square gives up the exemption, so E5 in the second field
    // with the first one empty is refused.
    const TUnblockCase cases[] = {
        {"untouched", true, [](auto&) {}, true},
        {"untouched, the engine's heuristic off", false, [](auto& f) { f.Check(1120, true); }, false},
        {"a square typed", true, [](auto& f) { f.SetText(1132, "E5"); }, false},  // #1 empty again
        {"unticked", true, [](auto& f) { f.Check(1120, false); }, true},
    };
    for (const TUnblockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prompted p;
        // Bit on, count 0 and the dynamic flag set together make up the state the engine leaves
        // behind. The last two are set in the "off" row too, so that the mask bit alone makes the
        // difference.
        if (c.engineOn) p.f.board.m_nHeuristics = SH_DONTLETFIGUREUNBLOCK;
        p.Context().m_byDLFUCount = 0;
        p.Context().m_bApplyDLFUDynamically = true;
        THeuristicsForm form = FillHeuristicsForm(p.f.board);
        EXPECT_EQ(form.Checked(1120), c.engineOn);
        c.edit(form);
        std::vector<std::string> messages;
        EXPECT_EQ(ValidateHeuristicsSelection(form, p.f.board, messages, 1), c.accepted);
        // After a refusal the mask is what it was before, which need not agree with the form: in
        // the second row the box is ticked and the bit is off. The comparison therefore holds for
        // accepted rows alone.
        if (c.accepted) {
            EXPECT_EQ((p.f.board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0, form.Checked(1120));
        }
        // Holds for all four rows: the accepted ones have no squares to store, and the refused
        // ones must not leave a typed square such as E5 counted.
        EXPECT_EQ(p.Context().m_byDLFUCount, 0);
    }
}

// The check writes settings step by step into the board and the problem, so a refusal has to undo
// what earlier steps wrote. The form asks for a key line and the sea snake before the part that
// fails, and both belong to the problem, not to the board's mask.
TEST(HeuristicsSelection, ARefusalPutsEverySettingBack) {
    Prompted p;
    p.f.board.m_nHeuristics = SH_AREKINGSNEAR;
    THeuristicsForm form = FillHeuristicsForm(p.f.board);
    form.Check(1300, true);
    form.SetText(1310, "c");
    form.Check(1360, true);
    form.Check(1600, true);
    form.SetText(1631, "9");  // refused in a late step
    std::vector<std::string> messages;
    EXPECT_FALSE(ValidateHeuristicsSelection(form, p.f.board, messages, 1));
    // 0xFF means no key line, the value before the check; a leftover from the form would read 2,
    // for file c.
    EXPECT_EQ(p.problem.m_byKeyLineFile, 0xFF) << "the key line of an earlier step is not left applied";
    EXPECT_FALSE(p.problem.m_bSeaSnakeOption) << "nor the sea snake tick";
    EXPECT_EQ(p.f.board.m_nHeuristics, uint32_t(SH_AREKINGSNEAR));
}

// The way from the settings to the form, first with one set of values and then with the strict
// flag and the depth reversed on the same position.
TEST(HeuristicsForm, ShowsThePositionsSettings) {
    Prompted p;
    p.f.board.m_nHeuristics = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGNEARCORNER;
    p.Context().m_bKeepKingOnEdgeStrict = true;
    // The sign carries the unit. Negative values are king moves: -2 is shown as "2" with the
    // squares box 1043 unticked. Positive values are squares: 3 is shown as "3" with 1043 ticked.
    p.Context().m_chNearCornerDistance = -2;
    // The depth is kept in plies and shown in moves, n moves being 2n - 1 plies: 13 is shown as
    // "7", and typing 7 stores 13 again. The value -1 means no depth and gives an empty field.
    p.problem.m_shLookForQuickerMateDepth = 13;
    THeuristicsForm form = FillHeuristicsForm(p.f.board);
    EXPECT_TRUE(form.Checked(1010));
    EXPECT_FALSE(form.Checked(1020));
    EXPECT_EQ(form.Text(1042), "2");
    EXPECT_FALSE(form.Checked(1043));
    EXPECT_FALSE(form.Checked(1044));
    EXPECT_EQ(form.Text(1626), "7");
    // The heuristic's bit stays on; the strict flag alone moves the tick from 1010 to 1020.
    p.Context().m_bKeepKingOnEdgeStrict = false;
    p.problem.m_shLookForQuickerMateDepth = -1;
    form = FillHeuristicsForm(p.f.board);
    EXPECT_FALSE(form.Checked(1010));
    EXPECT_TRUE(form.Checked(1020));
    EXPECT_EQ(form.Text(1626), "");
    EXPECT_EQ(form.Text(222), "> Quick Mode implicit heuristics ON (see Options)");
}

// What the dialog shows when it opens, one rule of the fill per row: the
// position's mask, its search context and its problem.
struct TFillCase {
    const char* name;
    std::function<void(Prompted&)> setup;
    std::map<int, bool> checks;
    std::map<int, std::string> texts;
};

class HeuristicsFill : public ::testing::TestWithParam<TFillCase> {};

// One test per row of the table below, so a failing rule is reported under the row's own name and
// the other rows still run.
TEST_P(HeuristicsFill, ShowsTheSetting) {
    const TFillCase& c = GetParam();
    Prompted p;
    // Rows that do not set the mask therefore run with every heuristic off. The rows that set a
    // flag or a square without its heuristic rely on this.
    p.f.board.m_nHeuristics = 0;
    c.setup(p);
    const THeuristicsForm form = FillHeuristicsForm(p.f.board);
    for (const auto& [id, checked] : c.checks) EXPECT_EQ(form.Checked(id), checked) << id;
    for (const auto& [id, text] : c.texts) EXPECT_EQ(form.Text(id), text) << id;
}

// Returns a reference, so that a row can assign the whole mask through it.
uint32_t& Mask(Prompted& p) { return p.f.board.m_nHeuristics; }

// The last argument makes the test names from the rows' names. GoogleTest requires these to be
// unique and made of letters and digits, so a new row needs a name without blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Table, HeuristicsFill,
    ::testing::Values(
        TFillCase{"EdgeStrictAllowingExceptions",
                  [](Prompted& p) {
                      // One bit is shown by two boxes: 1010 when the strict flag is set, 1020 when
                      // it is not. The exceptions box 1015 goes with the strict form.
                      Mask(p) = SH_KEEPKINGONTHEEDGE;
                      p.Context().m_bKeepKingOnEdgeStrict = true;
                      p.Context().m_bKeepKingOnEdgeAlmostStrict = true;
                  },
                  {{1010, true}, {1015, true}, {1020, false}},
                  {}},
        TFillCase{"ExceptionsOnlyWithTheStrictForm",
                  [](Prompted& p) {
                      // The almost-strict flag is set here as well, but without the strict flag it
                      // is not shown: 1015 depends on both. The corner flag has its own box, 1025,
                      // and is shown with the plain form.
                      Mask(p) = SH_KEEPKINGONTHEEDGE;
                      p.Context().m_bKeepKingOnEdgeStrict = false;
                      p.Context().m_bKeepKingOnEdgeAlmostStrict = true;
                      p.Context().m_bKeepKingOnEdgeInclCorner = true;
                  },
                  {{1010, false}, {1015, false}, {1020, true}, {1025, true}},
                  {}},
        TFillCase{"StrictFlagWithoutTheHeuristic",
                  [](Prompted& p) { p.Context().m_bKeepKingOnEdgeStrict = true; },
                  {{1010, false}, {1020, false}, {1030, false}, {1031, false}},
                  {}},
        TFillCase{"ExtendedEdge",
                  [](Prompted& p) {
                      Mask(p) = SH_KEEPKINGWITHINEXTEDGE;
                      p.Context().m_bExtEdgeStrict = false;
                  },
                  {{1030, true}, {1031, false}},
                  {}},
        TFillCase{"ExtendedEdgeStrict",
                  [](Prompted& p) {
                      Mask(p) = SH_KEEPKINGWITHINEXTEDGE;
                      p.Context().m_bExtEdgeStrict = true;
                  },
                  {{1030, false}, {1031, true}},
                  {}},
        TFillCase{"NearCornerInSquares",
                  [](Prompted& p) {
                      Mask(p) = SH_KEEPKINGNEARCORNER;
                      p.Context().m_chNearCornerDistance = 3;
                  },
                  {{1041, true}, {1043, true}, {1044, false}},
                  {{1042, "3"}}},
        TFillCase{"SurroundedStrict",
                  [](Prompted& p) {
                      // Here the strict box is an addition: 1040 and 1046 are both ticked. That
                      // differs from the edge heuristics, where the strict box takes the place of
                      // the plain one.
                      Mask(p) = SH_ASSERTBLACKKINGSURROUNDED;
                      p.Context().m_bAssertBKSStrict = true;
                  },
                  {{1040, true}, {1046, true}},
                  {}},
        TFillCase{"SurroundedStrictFlagAlone", [](Prompted& p) { p.Context().m_bAssertBKSStrict = true; },
                  {{1040, false}, {1046, false}},
                  {}},
        TFillCase{"DynamicEdgeRelaxation",
                  [](Prompted& p) {
                      // None of these settings belongs to a bit of the mask, which is 0 in this
                      // row, so they are shown whatever heuristics are on.
                      TSearchContext& c = p.Context();
                      c.m_bEdgeRelaxOnAdvancedPawn = true;
                      c.m_byEdgeRelaxCaptures = 3;
                      c.m_bEdgeRelaxCountPawns = true;
                      c.m_shEdgeRelaxDeferMoves = 12;
                      c.m_bEdgeRelaxExtEdgeOnly = true;
                      c.m_bSkipDeferIfNoBalanceChange = true;
                      c.m_bAutoEdgeRelax = false;
                  },
                  {{1407, true}, {1416, true}, {1445, true}, {1450, true}, {1452, false}},
                  {{1420, "3"}, {1440, "12"}}},
        TFillCase{"DontLoseFiguresIncludingPawns",
                  [](Prompted& p) {
                      Mask(p) = SH_DONTLOSEANYFIGURES;
                      p.Context().m_byDontLoseAnyFiguresMode = 1;
                  },
                  {{1080, true}, {1082, true}, {1084, false}},
                  {}},
        TFillCase{"DontLoseFiguresIncludingPromotablePawns",
                  [](Prompted& p) {
                      Mask(p) = SH_DONTLOSEANYFIGURES;
                      p.Context().m_byDontLoseAnyFiguresMode = 2;
                  },
                  {{1080, true}, {1082, false}, {1084, true}},
                  {}},
        TFillCase{"DontLoseFiguresModeWithoutTheHeuristic",
                  [](Prompted& p) { p.Context().m_byDontLoseAnyFiguresMode = 2; }, {{1080, false}, {1084, false}}, {}},
        TFillCase{"MainDiagonalSquare",
                  [](Prompted& p) {
                      Mask(p) = SH_DONTLEAVEMAINDIAGONAL;
                      p.Context().m_byMainDiagonalSquare = SquareOf(4, 4);
                  },
                  {{1090, true}},
                  {{1091, "E5"}}},
        TFillCase{"NoMainDiagonalSquare", [](Prompted& p) { p.Context().m_byMainDiagonalSquare = 0xFF; }, {},
                  {{1091, ""}}},
        TFillCase{"PromotedQueen",
                  [](Prompted& p) {
                      // Two bits share the main box 1100. The queen's bit ticks 1102 and the
                      // general figure's bit, in the next row, ticks 1104; the strict flag adds
                      // 1106 to either.
                      Mask(p) = SH_DONTLETPROMOTEDQUEENMOVE;
                      p.Context().m_bDontLetPromotedStrict = true;
                  },
                  {{1100, true}, {1102, true}, {1104, false}, {1106, true}},
                  {}},
        TFillCase{"PromotedFigure", [](Prompted& p) { Mask(p) = SH_DONTLETPROMOTEDFIGUREMOVE; },
                  {{1100, true}, {1102, false}, {1104, true}, {1106, false}},
                  {}},
        TFillCase{"UnblockSquares",
                  [](Prompted& p) {
                      // The count decides how many entries are shown. The third entry holds a1, a
                      // real square, yet field 1133 stays empty because the count is 2.
                      Mask(p) = SH_DONTLETFIGUREUNBLOCK;
                      p.Context().m_byDLFUCount = 2;
                      p.Context().m_aDLFUSquares[0] = SquareOf(4, 4);
                      p.Context().m_aDLFUSquares[1] = SquareOf(4, 7);
                      p.Context().m_aDLFUSquares[2] = SquareOf(0, 0);  // beyond the count
                      p.Context().m_bApplyDLFUDynamically = true;
                  },
                  {{1120, true}, {1139, true}},
                  {{1131, "E5"}, {1132, "E8"}, {1133, ""}, {1138, ""}}},
        TFillCase{"UnblockSquaresWithoutTheHeuristic",
                  [](Prompted& p) {
                      p.Context().m_byDLFUCount = 1;
                      p.Context().m_aDLFUSquares[0] = SquareOf(4, 4);
                      p.Context().m_bApplyDLFUDynamically = false;
                  },
                  {{1120, false}, {1139, false}},
                  {{1131, ""}}},
        // Lower case, from the lowest byte, up to the first free byte.
        TFillCase{"SingleQueenSquares",
                  [](Prompted& p) {
                      // Four squares are packed into one number, one per byte, numbered from a1 =
                      // 0 along the ranks. The lowest byte 0x32 is 50 = 6 * 8 + 2, which is c7;
                      // 0x0A is 10 = 1 * 8 + 2, which is c2; 0xFF ends the list. The top byte 0x00
                      // would be a1 but lies behind the end and is not shown.
                      Mask(p) = SH_SINGLEQUEENMATE;
                      p.Context().m_nSingleQueenMateSquares = 0x00FF0A32;
                  },
                  {{1170, true}},
                  {{1172, "c7, c2"}}},
        TFillCase{"FourSingleQueenSquares",
                  [](Prompted& p) {
                      // All four bytes are in use: 50, 10, 0 and 63 give c7, c2, a1 and h8. Zero
                      // is the square a1 and does not end the list; 0xFF does.
                      Mask(p) = SH_SINGLEQUEENMATE;
                      p.Context().m_nSingleQueenMateSquares = 0x3F000A32;
                  },
                  {},
                  {{1172, "c7, c2, a1, h8"}}},
        TFillCase{"SingleQueenSquaresWithoutTheHeuristic",
                  [](Prompted& p) { p.Context().m_nSingleQueenMateSquares = 0xFFFFFF32; }, {{1170, false}},
                  {{1172, ""}}},
        TFillCase{"KeyFigureLineAndDiagonal",
                  [](Prompted& p) {
                      // The line is a file index, so 2 is shown as "C". The diagonal packs its two
                      // ends into 16 bits, the first in the low byte: a1 = 0 and h8 = 63 give 63 *
                      // 256 = 16128. As squares end at 63, the value cannot become negative in the
                      // signed field.
                      Mask(p) = SH_KEYWHITEFIGURE | SH_KEYLINE | SH_KEYDIAGONAL;
                      p.Context().m_byKeyWhiteFigureSquare = SquareOf(4, 0);
                      p.problem.m_byKeyLineFile = 2;
                      p.problem.m_aKeyDiagonalSquares = int16_t(SquareOf(0, 0) | (SquareOf(7, 7) << 8));
                  },
                  {{1190, true}, {1300, true}, {1320, true}},
                  {{1200, "E1"}, {1310, "C"}, {1330, "A1"}, {1340, "H8"}}},
        TFillCase{"KeyFieldsWithoutTheirHeuristics",
                  [](Prompted& p) {
                      p.Context().m_byKeyWhiteFigureSquare = SquareOf(4, 0);
                      p.problem.m_byKeyLineFile = 2;
                      p.problem.m_aKeyDiagonalSquares = int16_t(SquareOf(0, 0) | (SquareOf(7, 7) << 8));
                  },
                  {{1190, false}, {1300, false}, {1320, false}},
                  {{1200, ""}, {1310, ""}, {1330, ""}, {1340, ""}}},
        TFillCase{"NoKeyFigureSquare",
                  [](Prompted& p) {
                      // The value 64 is one past the last square and stands for no square here,
                      // whereas the main diagonal's square uses 0xFF for that. The box is still
                      // ticked, with an empty field beside it.
                      Mask(p) = SH_KEYWHITEFIGURE;
                      p.Context().m_byKeyWhiteFigureSquare = 64;
                  },
                  {{1190, true}},
                  {{1200, ""}}},
        TFillCase{"ZugzwangMovesInKeyOrder",
                  [](Prompted& p) {
                      // Indexing the map inserts an entry with an empty value, which is enough
                      // because the field is made from the keys. The map is sorted by the moves'
                      // numeric codes, not by the order of insertion, so the expected text is
                      // chosen by comparing the two codes.
                      Mask(p) = SH_ZUGZWANG;
                      p.problem.m_mapZugzwangIndications[MoveOf("h1", "h2").AsUInt32()];
                      p.problem.m_mapZugzwangIndications[MoveOf("b1", "c3").AsUInt32()];
                  },
                  {{1370, true}},
                  {{1371, MoveOf("h1", "h2").AsUInt32() < MoveOf("b1", "c3").AsUInt32() ? "Rh1-h2 Nb1-c3"
                                                                                           : "Nb1-c3 Rh1-h2"}}},
        TFillCase{"SeaSnakeSquares",
                  [](Prompted& p) {
                      // The fill shows both heuristics when both bits are set, although the check
                      // refuses that pair when a selection is written back. The second pendulum
                      // square is 64, no square, and leaves its field empty.
                      Mask(p) = SH_SEASNAKE | SH_FINDFORCEDMATE;
                      p.Context().m_bySeaSnakeApproachSquare = SquareOf(2, 2);
                      p.Context().m_bySeaSnakeTurnBackSquare = SquareOf(3, 3);
                      p.Context().m_bySeaSnakePendulumSquare1 = SquareOf(4, 4);
                      p.Context().m_bySeaSnakePendulumSquare2 = 64;
                      p.problem.m_setSeaSnakeAfterMoves.insert(MoveOf("b1", "c3").AsUInt32());
                  },
                  {{1360, true}, {1600, true}},
                  {{1362, "C3"}, {1366, "D4"}, {1375, "E5"}, {1376, ""}, {1377, "Nb1-c3"}}},
        TFillCase{"ForcedMatePartiallyWithAnInitialPass",
                  [](Prompted& p) {
                      // The four ways of combining the search with the other heuristics come from
                      // one value and one flag: 1 ticks 1620, 0 ticks 1621, and -1 ticks 1622, or
                      // 1623 if a preliminary pass is wanted. Level 9 is button 1614.
                      Mask(p) = SH_FINDFORCEDMATE;
                      TSearchContext& c = p.Context();
                      c.m_chVerifyHeuristics = -1;
                      c.m_bFFMPreliminary = true;
                      c.m_chFFMLevel = 9;
                      c.m_bFFMAddKingZoneCaptures = true;
                      c.m_chFFMLevelLimit = 2;
                      c.m_bFFMCustom = true;
                  },
                  {{1600, true}, {1620, false}, {1621, false}, {1622, false}, {1623, true}, {1614, true},
                   {1612, false}, {1606, true}, {1615, true}},
                  {{1631, "2"}}},
        TFillCase{"ForcedMatePartially",
                  [](Prompted& p) {
                      // The bit is off, so 1600 is unticked, but the mode and level buttons still
                      // show the stored values. This differs from the square fields, which are
                      // blank without their heuristic.
                      p.Context().m_chVerifyHeuristics = -1;
                      p.Context().m_bFFMPreliminary = false;
                      p.Context().m_chFFMLevel = 2;
                  },
                  {{1600, false}, {1622, true}, {1623, false}, {1601, true}, {1602, false}},
                  {}},
        TFillCase{"ForcedMateWithOrWithoutTheOthers",
                  [](Prompted& p) { p.Context().m_chVerifyHeuristics = 0; },
                  {{1620, false}, {1621, true}, {1622, false}, {1623, false}},
                  {}},
        TFillCase{"ForcedMateWithTheOthers",
                  [](Prompted& p) {
                      // The preliminary flag is set on purpose: it selects 1623 when the value is
                      // -1 and must have no effect at 1.
                      p.Context().m_chVerifyHeuristics = 1;
                      p.Context().m_bFFMPreliminary = true;
                  },
                  {{1620, true}, {1621, false}, {1622, false}, {1623, false}},
                  {}},
        TFillCase{"Passes",
                  [](Prompted& p) {
                      // The three pass settings are shown without any heuristic in the mask. A
                      // depth of 1 ply is 1 move, the smallest depth the field takes.
                      p.Context().m_bLetRelaxHeuristics = false;
                      p.Context().m_bRunPass2 = true;
                      p.Context().m_bHeuristicsFallback = true;
                      p.problem.m_shLookForQuickerMateDepth = 1;
                  },
                  {{1608, false}, {1610, true}, {1609, true}},
                  {{1626, "1"}}}),
    [](const ::testing::TestParamInfo<TFillCase>& info) { return std::string(info.param.name); });

// The foot line tells whether quick mode applies to the problem.
TEST(HeuristicsForm, ModeLine) {
    const struct {
        bool safe, quickSetting;
        const char* line;
    } rows[] = {
        {false, true, "> Quick Mode implicit heuristics ON (see Options)"},
        {false, false, "> Quick Mode implicit heuristics ON (see Options)"},
        {true, true, "> Safe Mode forced by engine"},
        {true, false, "> Safe Mode (Quick Mode heuristics is OFF)"},
    };
    // The option is shared by the whole program, so its value is saved here and put back after the
    // loop. The expectations in between do not end the test when they fail, so the last line is
    // reached in that case too.
    const bool saved = ProgramOptions().QuickMode.load();
    for (const auto& r : rows) {
        Prompted p;
        p.problem.m_bSafeMode = r.safe;
        ProgramOptions().QuickMode = r.quickSetting;
        EXPECT_EQ(HeuristicsModeLineText(p.f.board, 1), r.line) << r.safe << r.quickSetting;
        EXPECT_EQ(FillHeuristicsForm(p.f.board).Text(222), r.line);
    }
    ProgramOptions().QuickMode = saved;
}

// With the sea snake off and White first moves known after which it
// applies, the dialog shows it on for those moves only, its approach and
// turn-back fields closed, and the forced-mate search off in the position.
TEST(HeuristicsForm, SeaSnakeAfterSomeMovesOnly) {
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known ? "moves known" : "no moves");
        Prompted p;
        p.f.board.m_nHeuristics = SH_FINDFORCEDMATE | SH_AREKINGSNEAR;
        if (known) p.problem.m_setSeaSnakeAfterMoves.insert(MoveOf("e1", "e4").AsUInt32());
        const THeuristicsForm form = FillHeuristicsForm(p.f.board);
        EXPECT_EQ(form.Checked(1360), known);
        EXPECT_EQ(form.m_setDisabled.count(1362) != 0, known);
        EXPECT_EQ(form.m_setDisabled.count(1366) != 0, known);
        // The pendulum fields stay open, as do the moves in 1377.
        EXPECT_EQ(form.m_setDisabled.count(1375), 0u);
        EXPECT_EQ(form.Checked(1600), !known);
        EXPECT_EQ((p.f.board.m_nHeuristics & SH_FINDFORCEDMATE) != 0, !known);
        EXPECT_EQ(form.Text(1377), known ? "Re1-e4" : "");
        // The fill has taken a bit out of the mask, and m_nHeurParams is derived from the board's
        // heuristics. It must be computed again after the change, or the two would disagree.
        if (known) {
            EXPECT_EQ(p.f.board.m_nHeurParams, ComputeHeurParams(p.f.board));
        }
    }
}

// With an empty mask the answer is an empty path and one message, not a path with an empty pass.
TEST(HeuristicsForm, RelaxationPathAndItsEmptyMask) {
    Prompted p;
    std::vector<std::string> messages;
    EXPECT_EQ(HeuristicsRelaxationPath(p.f.board, messages, 1), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "No heuristics selected.");
    p.f.board.m_nHeuristics = SH_AREKINGSNEAR;
    // The list still holds the message of the first call, which is why it is not examined again
    // after this one.
    const std::string path = HeuristicsRelaxationPath(p.f.board, messages, 1);
    EXPECT_EQ(path.rfind("Pass 1: ", 0), 0u) << path;
    EXPECT_EQ(p.f.board.m_nHeuristics, uint32_t(SH_AREKINGSNEAR)) << "the dry run leaves the settings as they were";
}

// One line per pass, 1, 1b, 1c and so on; the forced-mate search that
// begins with a preliminary pass shows its first pass with the extended
// edge in place of the edge and the surrounded king.
TEST(HeuristicsForm, RelaxationPathPassByPass) {
    for (const bool preliminary : {false, true}) {
        SCOPED_TRACE(preliminary ? "preliminary pass" : "no preliminary pass");
        Prompted p;
        // Holds the two heuristics that the preliminary pass replaces and one, the nearness of the
        // kings, that it does not. Relaxation is switched on below so that there is more than one
        // pass to look at.
        const uint32_t mask = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED | SH_AREKINGSNEAR;
        p.f.board.m_nHeuristics = mask;
        p.Context().m_bFFMPreliminary = preliminary;
        p.Context().m_bLetRelaxHeuristics = true;
        std::vector<std::string> messages;
        const std::string path = HeuristicsRelaxationPath(p.f.board, messages, 1);
        EXPECT_TRUE(messages.empty());
        std::vector<std::string> lines;
        // Splits the path at the blank lines. In the last round no separator is found, so substr
        // takes the rest of the text and `at` becomes npos, which ends the loop.
        for (size_t at = 0; at != std::string::npos;) {
            const size_t next = path.find("\n\n", at);
            lines.push_back(path.substr(at, next == std::string::npos ? next : next - at));
            at = next == std::string::npos ? next : next + 2;
        }
        ASSERT_GE(lines.size(), 2u) << path;
        EXPECT_EQ(lines[0].rfind("Pass 1: ", 0), 0u);
        size_t passes = lines.size();
        // The path may close with a remark about relaxation by time. It is not a pass and has no
        // letter, so it is left out of the count.
        if (lines.back().rfind("* time-dependent relaxation", 0) == 0) --passes;
        for (size_t i = 1; i < passes; ++i)
            EXPECT_EQ(lines[i].rfind(std::string("Pass 1") + char('a' + i), 0), 0u) << lines[i];
        const std::string& first = lines[0];
        // The exchange concerns the first pass's line alone: the edge and the surrounded king are
        // gone from it and the extended edge has come in, though the mask on the board still has
        // the first two and not the third.
        EXPECT_EQ(first.find("SH_KEEPKINGONTHEEDGE") != std::string::npos, !preliminary) << first;
        EXPECT_EQ(first.find("SH_ASSERTBLACKKINGSURROUNDED") != std::string::npos, !preliminary) << first;
        EXPECT_EQ(first.find("SH_KEEPKINGWITHINEXTEDGE") != std::string::npos, preliminary) << first;
        EXPECT_EQ(p.f.board.m_nHeuristics, mask) << "the dry run leaves the settings as they were";
        EXPECT_EQ(p.Context().m_bFFMPreliminary, preliminary);
    }
}

// With the sea snake off and White moves it may follow, the path starts with
// the pass that applies it after those moves only; the plain pass is 1b and
// the relaxation steps go on from there.
TEST(HeuristicsForm, RelaxationPathBeginsWithTheSeaSnakeAfterItsMoves) {
    // Sixty-four different moves, one from each square. Flipping the lowest bit of the square
    // gives its neighbour on the same rank, 0 to 1 and 1 to 0, so every target is on the board and
    // differs from its origin. That many are summed up as "some moves" instead of being listed.
    std::vector<TMove> many;
    for (uint8_t from = 0; from < 64; ++from) many.push_back(TMove{from, uint8_t(from ^ 1), 0, 0});
    // In the list the numbered moves follow each other without a separator, so "c32." is the
    // square c3 followed by the number of the second move.
    struct Row {
        std::vector<TMove> after;
        const char* list;  // null: no sea-snake pass
    } rows[] = {
        {{}, nullptr},
        {{MoveOf("b1", "c3"), MoveOf("e1", "e4")}, "1. Nb1-c32. Re1-e4"},
        {many, "some moves"},
    };
    // Set by the first row and used by all later ones, so the row without moves must stay first.
    std::string plain;  // the path without a sea snake
    for (const Row& r : rows) {
        SCOPED_TRACE(r.list ? r.list : "none");
        Prompted p;
        p.f.board.m_nHeuristics = SH_AREKINGSNEAR;
        for (const TMove& m : r.after) p.problem.m_setSeaSnakeAfterMoves.insert(m.AsUInt32());
        std::vector<std::string> messages;
        const std::string path = HeuristicsRelaxationPath(p.f.board, messages, 1);
        // The path is a dry run for the problem's list of moves too; its size must be the same
        // afterwards.
        EXPECT_EQ(p.problem.m_setSeaSnakeAfterMoves.size(), r.after.size());
        if (r.list == nullptr) {
            plain = path;
            EXPECT_EQ(path.find("SH_SEASNAKE"), std::string::npos) << path;
            continue;
        }
        // Pass 1 with the sea snake, then the plain pass as 1b, and every
        // later pass one letter on.
        const std::string first = plain.substr(0, plain.find("\n\n"));
        // Everything after the first pass, which is then relettered to make room for the new 1b.
        std::string shifted = plain.substr(first.size());
        // Goes from z downwards so that each label moves once: 1c becomes 1d before 1b becomes 1c.
        // Going upwards, the old 1b would be turned into 1c and then carried on with the next
        // step.
        for (char c = 'z'; c > 'a'; --c) {
            const std::string from = std::string("\n\nPass 1") + char(c - 1), to = std::string("\n\nPass 1") + c;
            for (size_t at = shifted.find(from); at != std::string::npos; at = shifted.find(from, at + to.size()))
                shifted.replace(at, from.size(), to);
        }
        // The 8 characters cut from the plain first pass are "Pass 1: ". What is left, its list of
        // heuristics, comes back unchanged behind the new label "Pass 1b: ".
        EXPECT_EQ(path, first + ", SH_SEASNAKE(after " + r.list + " only)\n\nPass 1b: " + first.substr(8) + shifted);
    }
    // The heuristic already on: no pass of its own.
    Prompted on;
    on.f.board.m_nHeuristics = SH_AREKINGSNEAR | SH_SEASNAKE;
    on.problem.m_setSeaSnakeAfterMoves.insert(MoveOf("b1", "c3").AsUInt32());
    std::vector<std::string> messages;
    EXPECT_EQ(HeuristicsRelaxationPath(on.f.board, messages, 1).find("(after "), std::string::npos);
}

// A snapshot holds settings of the board and of the problem together with the position they were
// taken from. Applying it to a different position must fail even though the problem is the same.
TEST(HeuristicsSnapshot, AppliesOnlyToTheSamePosition) {
    Prompted p;
    p.f.board.m_nHeuristics = SH_AREKINGSNEAR;
    p.problem.m_byKeyLineFile = 3;
    THeuristicsSnapshot s;
    s.Capture(p.f.board);
    // Both settings are cleared after the capture, so that the values found at the end can have
    // come from the snapshot alone.
    p.f.board.m_nHeuristics = 0;
    p.problem.m_byKeyLineFile = 0xFF;
    TBoardFixture other("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    other.board.m_pProblem = &p.problem;
    AttachSolveRun(other.board);
    EXPECT_FALSE(s.ApplyTo(other.board));
    // Detached by hand, since this fixture is not a Prompted and would otherwise keep its pointer
    // to that problem.
    other.board.m_pProblem = nullptr;
    AttachSolveRun(other.board);
    EXPECT_TRUE(s.ApplyTo(p.f.board));
    EXPECT_EQ(p.f.board.m_nHeuristics, uint32_t(SH_AREKINGSNEAR));
    EXPECT_EQ(p.problem.m_byKeyLineFile, 3);
}

// The dialog's last choice for a position is kept per problem and given
// back to a later search of that same position only.
TEST(HeuristicsSnapshot, KeptPerProblemForItsPosition) {
    Prompted p;
    // The two problems of this test get different numbers, 41 and 42, so that they can be told
    // apart.
    p.problem.m_nId = 41;
    p.f.board.m_nHeuristics = SH_AREKINGSNEAR;
    THeuristicsSnapshot s;
    s.Capture(p.f.board);
    EXPECT_FALSE(RestoreHeuristicsSnapshot(p.problem, p.f.board)) << "nothing kept yet";
    StoreHeuristicsSnapshot(p.problem, s);
    p.f.board.m_nHeuristics = 0;
    EXPECT_TRUE(RestoreHeuristicsSnapshot(p.problem, p.f.board));
    EXPECT_EQ(p.f.board.m_nHeuristics, uint32_t(SH_AREKINGSNEAR));

    TBoardFixture other("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    other.board.m_pProblem = &p.problem;
    AttachSolveRun(other.board);
    EXPECT_FALSE(RestoreHeuristicsSnapshot(p.problem, other.board)) << "another position of the problem";
    other.board.m_pProblem = nullptr;
    AttachSolveRun(other.board);
    TChessProblem second;
    second.m_nId = 42;
    // Cleared again because the successful restore above has set it. A mask of 0 at the end then
    // shows that the refused restore wrote nothing.
    p.f.board.m_nHeuristics = 0;
    EXPECT_FALSE(RestoreHeuristicsSnapshot(second, p.f.board)) << "another problem";
    EXPECT_EQ(p.f.board.m_nHeuristics, 0u);
}

// Each forced-mate level radio button by its label: what it gives when read,
// and which one the fill ticks for a level the engine chose.
TEST(HeuristicsSelection, ForcedMateLevelRadioButtons) {
    struct LevelCase {
        int control;
        const char* label;
        int level;
    };
    // The control numbers are not consecutive, jumping from 1605 to 1611 and from 1612 to 1614,
    // while the levels run from 2 to 9 without a gap. The level can therefore not be computed from
    // the control number.
    const LevelCase cases[] = {
        {1601, "check+excps", 2}, {1602, "threat #1", 3}, {1603, "#1+", 4}, {1604, "#2", 5},
        {1605, "#2+", 6},         {1611, "#3", 7},        {1612, "#4", 8},  {1614, "#5", 9},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.label);
        Prompted p;
        THeuristicsForm form = FillHeuristicsForm(p.f.board);
        // Sets all eight buttons, so the one the fill had ticked is cleared and exactly one
        // remains.
        for (const LevelCase& other : cases) form.Check(other.control, other.control == c.control);
        form.Check(1600, true);
        form.SetText(1631, "0");
        form.SetText(1626, "");
        std::vector<std::string> messages;
        ASSERT_TRUE(ValidateHeuristicsSelection(form, p.f.board, messages, 1));
        EXPECT_EQ(p.Context().m_chFFMLevel, c.level);

        // A second, fresh position for the way back, so that the tick comes from the level set
        // here and not from the selection just checked.
        Prompted shown;
        shown.f.board.m_nHeuristics = SH_FINDFORCEDMATE;
        shown.Context().m_chFFMLevel = static_cast<int8_t>(c.level);
        const THeuristicsForm filled = FillHeuristicsForm(shown.f.board);
        for (const LevelCase& other : cases) EXPECT_EQ(filled.Checked(other.control), other.control == c.control) << other.label;
    }
}

}  // namespace

// The zugzwang field lists the black pawns with a safe move as the position
// routine finds them, whatever the dialog's other boxes turn on: a selection
// that keeps Black's king from moving must not make a knight's check a mate.
TEST(HeuristicsSelection, ZugzwangPawnsIgnoreTheSelectionsOtherHeuristics) {
    // Control numbers of boxes to tick in addition to the zugzwang one; the empty entry ticks none
    // and is the plain case to compare with. They are text so that the trace can print them.
    const char* const edits[] = {"", "1010", "1020", "1030", "1040", "1046", "1050", "1060", "1070", "1080", "1110", "1210"};
    for (const char* extra : edits) {
        SCOPED_TRACE(extra);
        TChessProblem problem;
        // Black has the king on h8 and a single pawn on a7, White the king on f6 and the knight on
        // b1. After Kf6-f7 the black king can still go to h7; with that move taken away by a
        // heuristic, a knight's check would look like mate and the pawn's move would seem
        // punishable.
        TBoardFixture f("7k/p7/5K2/8/8/8/8/1N6 w - - 0 1");
        f.board.m_pProblem = &problem;
        AttachSolveRun(f.board);
        THeuristicsForm form = FillHeuristicsForm(f.board);
        form.SetText(1626, "");
        if (*extra) form.Check(std::atoi(extra), true);
        form.Check(1370, true);
        form.SetText(1371, "Kf6-f7");
        std::vector<std::string> messages;
        EXPECT_TRUE(ValidateHeuristicsSelection(form, f.board, messages, 1)) << (messages.empty() ? "" : messages[0]);
        ASSERT_EQ(problem.m_mapZugzwangIndications.size(), 1u);
        // The map has one entry, for Kf6-f7, and the list of pawn squares is the second part of
        // its value.
        const TSmallSquareList& pawns = problem.m_mapZugzwangIndications.begin()->second.second;
        EXPECT_EQ(pawns.m_byCount, 1);
        EXPECT_TRUE(pawns.Contains(SquareOf(0, 6))) << "a7 has a move White cannot punish quickly";
        f.board.m_pProblem = nullptr;
        AttachSolveRun(f.board);
    }
}

// The "automatically relax" box reaches the make-move: with it ticked the
// capture of the black knight drops SH_CAPTUREKNIGHT, without it the
// heuristic stays.
TEST(HeuristicsSelection, AutoRelaxBoxReachesTheCaptureRelaxation) {
    // Runs with the box both ticked and unticked, because a relaxation that happened regardless of
    // the box would pass a test of the ticked case alone.
    for (const bool ticked : {true, false}) {
        TChessProblem problem;
        TBoardFixture f{"4k3/8/8/8/8/8/8/n2QK3 w - - 0 1"};
        SetSideToMove(f.board, true, 11);
        f.board.m_pProblem = &problem;
        AttachSolveRun(f.board);
        THeuristicsForm form = FillHeuristicsForm(f.board);
        form.Check(1452, ticked);
        std::vector<std::string> messages;
        ASSERT_TRUE(ValidateHeuristicsSelection(form, f.board, messages, 1)) << (messages.empty() ? "" : messages[0]);
        // Set after the check, because the check writes the mask from the form, where this
        // heuristic is not ticked. The relaxation setting it has stored is what remains from the
        // dialog.
        f.board.m_nHeuristics = SH_CAPTUREKNIGHT;
        TChessboard* child = PrepareChild(f.board);
        ASSERT_NE(child, nullptr);
        // The queen on d1 takes the knight on a1 over the empty squares b1 and c1.
        TMove capture = MoveOf("d1", "a1");
        ASSERT_EQ(MakeWhiteMove(*child, capture), MOVE_MADE);
        // Compares both directions at once: the bit must be gone when the box was ticked and still
        // be there when it was not. It is read from the child, the board the move was made on.
        EXPECT_EQ((child->m_nHeuristics & SH_CAPTUREKNIGHT) == 0, ticked) << "box ticked: " << ticked;
        f.board.m_pProblem = nullptr;
        AttachSolveRun(f.board);
    }
}
