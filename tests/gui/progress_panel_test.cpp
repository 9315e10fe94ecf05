// The progress panel without Qt: the texts of its items, the colours of the
// heuristics list, the flow layout (measured at 6 pixels a character and 14
// a row), the numbering of the analysed line and the lines of the threads.
#include "gui/progress_panel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/run/observed_context.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

namespace {

// A wrapWidth of 0 or less means one row, however long. A text wider than the limit takes the full
// width and its rows are rounded up: 120 characters are 720 pixels, at 555 that is (720 + 554) /
// 555 = 2 rows, so 555 by 28.
TTextSize Measure(const std::string& text, int wrapWidth) {
    const int w = int(text.size()) * 6;
    if (wrapWidth <= 0 || w <= wrapWidth) return {w, 14};
    const int rows = (w + wrapWidth - 1) / wrapWidth;
    return {wrapWidth, rows * 14};
}

TProgressView View() {
    TProgressView v;
    v.m_report.m_byPass = 1;
    v.m_nRegisterEntries = 1000000;
    return v;
}

TProgressLine Line(const char* move, uint16_t slot, uint16_t halfMove) {
    TProgressLine l;
    l.m_sMove = move;
    l.m_shPlySlot = slot;
    l.m_shHalfMove = halfMove;
    return l;
}

// Takes the first item whose whole text is equal. The pointer leads into the layout's own vector,
// so it is void once that layout is assigned anew or gone.
const TPanelItem* Find(const TProgressPanelLayout& l, const std::string& text) {
    for (const TPanelItem& i : l.m_vItems)
        if (i.m_sText == text) return &i;
    return nullptr;
}

// The letter comes from the relaxation step, 1 for b and 2 for c, and appears in passes 0 and 1.
// The heuristics mask follows in hexadecimal when it is not 0. Every expected text ends in a
// space.
TEST(ProgressPanelTexts, PassItem) {
    struct Row {
        uint8_t pass, step;
        uint32_t mask;
        bool safe;
        const char* text;
    } rows[] = {
        {1, 0, 0, false, "Pass 1 "},
        {1, 1, 0, false, "Pass 1b "},  // the first relaxation step
        {0, 2, 0, false, "Pass 0c "},
        {2, 1, 0, false, "Pass 2 "},   // no letter from pass 2 on
        {1, 0, 0x204, false, "Pass 1 SH(204h) "},
        {1, 0, 0x80000000, true, "Pass 1 SH(80000000h) Safe mode ON "},
        {1, 0, 0x10A0C, false, "Pass 1 SH(10a0ch) "},  // lower-case digits
    };
    for (const Row& r : rows) {
        TProgressView v = View();
        v.m_report.m_byPass = r.pass;
        v.m_report.m_byRelaxationStep = r.step;
        v.m_report.m_nHeuristics = r.mask;
        v.m_bSafeModeOn = r.safe;
        EXPECT_EQ(PassItemText(v), r.text);
    }
}

TEST(ProgressPanelTexts, MemoryAndThreadsItem) {
    TProgressView v = View();
    EXPECT_EQ(MemoryItemText(v), "TR=125MB");
    v.m_nRegisterEntries = 8000000;
    EXPECT_EQ(MemoryItemText(v), "TR=1.0GB");
    v.m_bRegisterCleaning = true;
    v.m_nGlobalRegisterBytes = 3u << 20;
    // The first number, the list and the last number give 4*2*4+3. An empty list and a last number
    // of 0 add nothing, so 1 stays 1 in the check below.
    v.m_sThreads = ThreadsItemText(4, {2, 4}, 3);
    EXPECT_EQ(MemoryItemText(v), "TR=1.0GB cleaning GR=3MB Thrds=4*2*4+3");
    EXPECT_EQ(ThreadsItemText(1, {}, 0), "1");
}

TEST(ProgressPanelTexts, HeuristicEntries) {
    // For this heuristic the parameter, in upper or lower case, picks another name altogether; the
    // name passed last is used when the parameter is empty.
    EXPECT_EQ(HeuristicEntryText(SH_KEEPKINGONTHEEDGE, "STRICT", 0, "SH_KEEPKINGONTHEEDGE"), "SH_DONTLETKINGMOVE");
    EXPECT_EQ(HeuristicEntryText(SH_KEEPKINGONTHEEDGE, "strict", 0, "SH_KEEPKINGONTHEEDGE"), "SH_DONTLETKINGMOVE");
    EXPECT_EQ(HeuristicEntryText(SH_KEEPKINGONTHEEDGE, "ALMOST_STRICT", 0, "SH_KEEPKINGONTHEEDGE"),
              "SH_DONTLETKINGMOVE(excptns)");
    EXPECT_EQ(HeuristicEntryText(SH_KEEPKINGONTHEEDGE, "", 0, "SH_KEEPKINGONTHEEDGE"), "SH_KEEPKINGONTHEEDGE");
    EXPECT_EQ(HeuristicEntryText(SH_CAPTUREKNIGHT, "", 12, "SH_CAPTUREKNIGHT"), "SH_CAPTUREKNIGHT(12)");
    EXPECT_EQ(HeuristicEntryText(SH_CAPTUREKNIGHT, "B4", 12, "SH_CAPTUREKNIGHT"), "SH_CAPTUREKNIGHT(B4, 12)");
    EXPECT_EQ(HeuristicEntryText(SH_KEYLINE, "", 12, "SH_KEYLINE"), "SH_KEYLINE") << "only the knight capture has it";
}

TEST(ProgressPanelTexts, HeuristicColours) {
    const TRgb orange{255, 69, 0}, grey{200, 200, 200}, pale{200, 200, 255}, blue{0, 0, 255};
    struct Row {
        const char* name;
        uint32_t mask;
        bool preliminary, custom;
        // 1 is verified, 0 not verified and -1 partly verified. It matters once the mask holds the
        // forced mate and the report is not preliminary.
        int8_t verify;
        uint32_t bit;
        TRgb colour;
    } rows[] = {
        {"no forced mate", SH_KEYLINE, false, false, 0, SH_KEYLINE, blue},
        {"preliminary: the forced mate", SH_FINDFORCEDMATE | SH_KEYLINE, true, false, 1, SH_FINDFORCEDMATE, orange},
        {"preliminary: the extended edge", SH_FINDFORCEDMATE | SH_KEEPKINGWITHINEXTEDGE, true, false, 1,
         SH_KEEPKINGWITHINEXTEDGE, orange},
        {"preliminary: another bit", SH_FINDFORCEDMATE | SH_KEYLINE, true, false, 0, SH_KEYLINE, blue},
        {"not verified: others grey", SH_FINDFORCEDMATE | SH_KEYLINE, false, false, 0, SH_KEYLINE, grey},
        {"not verified: the forced mate itself", SH_FINDFORCEDMATE, false, false, 0, SH_FINDFORCEDMATE, blue},
        {"partly verified: others pale", SH_FINDFORCEDMATE | SH_KEYLINE, false, false, -1, SH_KEYLINE, pale},
        {"partly verified, custom", SH_FINDFORCEDMATE | SH_KEYLINE, false, true, -1, SH_KEYLINE, blue},
        {"verified", SH_FINDFORCEDMATE | SH_KEYLINE, false, false, 1, SH_KEYLINE, blue},
    };
    for (const Row& r : rows) {
        TProgressReport rep;
        rep.m_nHeuristics = r.mask;
        rep.m_bFFMPreliminary = r.preliminary;
        rep.m_bFFMCustom = r.custom;
        rep.m_chVerifyHeuristics = r.verify;
        // The rows fix an order of choice. Without the forced mate in the mask the colour is blue.
        // Then a preliminary report marks two bits orange and leaves another blue even when
        // nothing is verified. After that the verify value turns the bits other than the forced
        // mate grey or pale.
        EXPECT_EQ(HeuristicColour(rep, r.bit), r.colour) << r.name;
    }
}

TEST(ProgressPanelLayout, HeaderAndPassItemPlaces) {
    TProgressView v = View();
    // Of the last three arguments the first shows the heuristics list, the second is the index of
    // the hovered line, -1 for none, and the third numbers the lines by slot and not by move. 555
    // and 32 are the width and height the items must fit in.
    TProgressPanelLayout l = LayoutProgressPanel(v, 555, 32, Measure, false, -1, false);
    EXPECT_EQ(l.m_passItem.m_nX, 0) << "an empty solutions text starts with the pass item";
    EXPECT_EQ(l.m_passItem.m_nY, 0);
    const TPanelItem* memory = Find(l, "TR=125MB");
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_colour, (TRgb{128, 128, 128}));
    EXPECT_EQ(memory->m_rect.m_nX, l.m_passItem.m_nWidth + 5) << "5 pixels between items";

    v.m_sHeader = "Solutions found so far: Ra1-a6";
    l = LayoutProgressPanel(v, 555, 32, Measure, false, -1, false);
    EXPECT_EQ(l.m_passItem.m_nY, 0) << "after a one-row header on its row";
    // The header takes four characters more than its own text, and the gap of 5 follows: (30 + 4)
    // * 6 + 5 = 209.
    EXPECT_EQ(l.m_passItem.m_nX, int(v.m_sHeader.size() + 4) * 6 + 5);

    v.m_sHeader = std::string(120, 'x');  // two rows
    // The height is 60 because a third row would end at 42 and be left out of a panel of 32.
    l = LayoutProgressPanel(v, 555, 60, Measure, false, -1, false);
    EXPECT_EQ(l.m_passItem.m_nX, 0);
    EXPECT_GE(l.m_passItem.m_nY, 28) << "below a header of two rows";
}

TEST(ProgressPanelLayout, HeuristicsListOnlyWhileShownAndNotEmpty) {
    TProgressView v = View();
    v.m_report.m_nHeuristics = SH_KEYLINE;
    v.m_report.m_vHeuristics = {{SH_KEYLINE, "SH_KEYLINE(E)"}};
    TProgressPanelLayout l = LayoutProgressPanel(v, 555, 32, Measure, false, -1, false);
    EXPECT_EQ(Find(l, "SH_KEYLINE(E)"), nullptr);
    EXPECT_FALSE(l.m_vItems[0].m_bYellow);
    l = LayoutProgressPanel(v, 555, 32, Measure, true, -1, false);
    ASSERT_NE(Find(l, "SH_KEYLINE(E)"), nullptr);
    EXPECT_EQ(Find(l, "SH_KEYLINE(E)")->m_colour, (TRgb{0, 0, 255}));
    EXPECT_TRUE(Find(l, PassItemText(v))->m_bYellow) << "the pass item is yellow while its list shows";
    // The vector of heuristics still holds its entry, so here it is the mask that decides whether
    // the list is shown.
    v.m_report.m_nHeuristics = 0;
    l = LayoutProgressPanel(v, 555, 32, Measure, true, -1, false);
    EXPECT_EQ(Find(l, "SH_KEYLINE(E)"), nullptr) << "an empty mask shows no list";
    EXPECT_FALSE(Find(l, PassItemText(v))->m_bYellow);
}

TEST(ProgressPanelLayout, LinesNumberedByMoveOrBySlot) {
    TProgressView v = View();
    // A search from the shown position after 1.e4 e5: White's moves are
    // the problem's moves 2 and 3, made in slots 5 and 3.
    v.m_report.m_vLines = {Line("Ng1-f3", 5, 3), Line("Nb8-c6", 4, 4), Line("Bf1-b5", 3, 5)};
    // Half-moves 3 and 5 give the numbers (3 + 1) / 2 = 2 and (5 + 1) / 2 = 3. The hovered line is
    // given by its index in the report, 1, and not by its number or slot.
    TProgressPanelLayout l = LayoutProgressPanel(v, 555, 32, Measure, false, 1, false);
    EXPECT_NE(Find(l, "2."), nullptr);
    EXPECT_NE(Find(l, "3."), nullptr);
    EXPECT_EQ(Find(l, "1."), nullptr);
    EXPECT_TRUE(Find(l, "Nb8-c6")->m_bYellow) << "the hovered line";
    EXPECT_FALSE(Find(l, "Ng1-f3")->m_bYellow);
    const TPanelItem* two = Find(l, "2.");
    EXPECT_EQ(l.m_vLineRects[0].m_nX, two->m_rect.m_nX) << "an even line's place starts at its number";
    l = LayoutProgressPanel(v, 555, 32, Measure, false, -1, true);
    EXPECT_NE(Find(l, "5."), nullptr);
    EXPECT_NE(Find(l, "3."), nullptr);
    EXPECT_EQ(Find(l, "2."), nullptr);
}

TEST(ProgressPanelLayout, ItemsWrapAndWhatFallsBelowIsLeftOut) {
    TProgressView v = View();
    // 40 moves are far more than two rows of 300 pixels hold. The percentage and position count
    // set below make sure that something short comes after the cut.
    for (int i = 0; i < 40; ++i) v.m_report.m_vLines.push_back(Line("Qd1-h5", uint16_t(60 - i), uint16_t(i + 1)));
    v.m_fPercent = 12.5f;
    v.m_llPositions = 4711;
    const TProgressPanelLayout l = LayoutProgressPanel(v, 300, 32, Measure, false, -1, false);
    int rows = 0, lastY = -1;
    for (const TPanelItem& i : l.m_vItems) {
        EXPECT_LE(i.m_rect.m_nX + i.m_rect.m_nWidth, 300) << i.m_sText;
        EXPECT_LE(i.m_rect.m_nY + i.m_rect.m_nHeight, 32) << i.m_sText;
        // Items come in reading order, so a change of y marks a new row. Two rows of 14 fit into
        // 32, a third does not.
        if (i.m_rect.m_nY != lastY) ++rows, lastY = i.m_rect.m_nY;
    }
    EXPECT_EQ(rows, 2);
    // The vector keeps an entry for undrawn lines too, so its indices still match those of the
    // report's lines; a width of 0 marks them.
    EXPECT_EQ(l.m_vLineRects.back().m_nWidth, 0) << "the last line is not drawn";
    EXPECT_EQ(Find(l, "12.5%"), nullptr) << "nor anything after it";
    size_t drawn = 0;
    while (drawn < l.m_vLineRects.size() && l.m_vLineRects[drawn].m_nWidth > 0) ++drawn;
    // Once one line does not fit, none after it is placed, even if it would fit: what is shown is
    // the start of the analysed line without holes.
    for (size_t i = drawn; i < l.m_vLineRects.size(); ++i) EXPECT_EQ(l.m_vLineRects[i].m_nWidth, 0) << i;
    EXPECT_GT(drawn, 2u);
}

TEST(ProgressPanelLayout, PercentGreenUnlessBlacksDefenceAndNothingWhileStopping) {
    TProgressView v = View();
    v.m_fPercent = 12.5f;
    v.m_llPositions = 4711;
    TProgressPanelLayout l = LayoutProgressPanel(v, 555, 32, Measure, false, -1, false);
    ASSERT_NE(Find(l, "12.5%"), nullptr);
    EXPECT_EQ(Find(l, "12.5%")->m_colour, (TRgb{0, 128, 0}));
    EXPECT_EQ(Find(l, "4711")->m_colour, (TRgb{0, 0, 0}));
    v.m_bHidePercent = true;
    l = LayoutProgressPanel(v, 555, 32, Measure, false, -1, false);
    EXPECT_EQ(Find(l, "12.5%"), nullptr);
    EXPECT_EQ(Find(l, "4711"), nullptr);
    v.m_bStopping = true;
    // Stopping empties the whole panel, the pass and memory items included.
    EXPECT_TRUE(LayoutProgressPanel(v, 555, 32, Measure, false, -1, false).m_vItems.empty());
}

TEST(ProgressThreadLines, OneLevelInTheOrderOfFirstReports) {
    TProgressLineMap map;
    bool single = false;
    // The arguments are the thread's key, its worker id, the number of levels, the workers per
    // split and the out value. Lines count from 1, and 0 means no line.
    EXPECT_EQ(map.Report(0xA0, 0, 1, 1, single), 1);
    EXPECT_EQ(map.Report(0xB0, 0, 1, 1, single), 2);
    EXPECT_TRUE(single) << "the map held one entry before";
    EXPECT_EQ(map.Report(0xA0, 0, 1, 1, single), 1) << "a known thread keeps its line";
    EXPECT_EQ(map.Report(0xC0, 0, 1, 1, single), 3);
    EXPECT_FALSE(single);
    map.Erase(0xB0);
    EXPECT_EQ(map.LineOf(0xB0), 0);
}

TEST(ProgressThreadLines, SeveralLevelsByWorkerId) {
    TProgressLineMap map;
    bool single = false;
    // Four workers a split, two levels: worker ids 4.. are the second level's.
    EXPECT_EQ(map.Report(0xA0, 4, 2, 4, single), 1);
    EXPECT_EQ(map.Report(0xB0, 6, 2, 4, single), 3);
    EXPECT_EQ(map.Report(0xC0, 2, 2, 4, single), 0) << "a first-level worker has no line";
    EXPECT_EQ(map.Report(0xA0, 5, 2, 4, single), 2) << "the thread now works for another worker";
    // 0xC0 was not entered, and 0xA0 counts once though it changed its line.
    EXPECT_EQ(map.Size(), 2u);
}

TEST(ProgressThreadLines, FirstLineBase) {
    struct Row {
        int levels, cap, start, base;
    } rows[] = {{1, 4, 0, 4}, {2, 4, 0, 4}, {3, 4, 0, 20}, {3, 4, 2, 12}, {4, 3, 0, 48}, {3, 100, 0, 6500}};
    // The rows fit the cap times (cap - start + 1) for each level beyond the second: 4 * 5 = 20,
    // with start 2 it is 4 * 3 = 12, and four levels of 3 give 3 * 4 * 4 = 48. One level gives the
    // same as two. At a cap of 100 the factor is 65 and not 101: 100 * 65 = 6500.
    for (const Row& r : rows)
        EXPECT_EQ(ProgressLineBase(r.levels, r.cap, r.start), r.base) << r.levels << " " << r.cap << " " << r.start;
}

}  // namespace

// ------------------------------------------------------------------ reply list

namespace {

// Squares count from a1 = 0 along the ranks, so 12 is e2 and 63 is h8.
TMove M(uint8_t from, uint8_t to, uint8_t promotion = 0) { return TMove{from, to, promotion, 0}; }

// A slot of `n` moves (a1-b1, b1-c1, ...).
TSearchSlotInfo Slot(unsigned n, uint8_t finished, uint8_t current) {
    TSearchSlotInfo s;
    s.m_byFinished = finished;
    s.m_byCurrent = current;
    s.m_byCount = uint8_t(n);
    // The squares repeat after 64 moves, and from and to always differ, so the layout leaves none
    // of these out as it does a move to its own square. The per-reply arrays stay empty, which
    // makes the layout colour by the counters.
    for (unsigned i = 0; i < n; ++i) s.m_vMoves.push_back(M(uint8_t(i % 64), uint8_t((i + 1) % 64)));
    return s;
}

// The same colour can have two meanings. By the counters, grey is finished, green under analysis,
// orange the range a scheduler runs and black still to come. By the per-reply states, red is
// unfinished, green mated, black the smallest finished value and grey a larger one.
const TRgb kRed{128, 0, 0}, kGreenish{0, 128, 0}, kBlackC{0, 0, 0}, kGreyC{128, 128, 128}, kOrange{255, 128, 0};

TEST(ReplyList, TextsPromotionLettersAndWhatIsLeftOut) {
    TSearchSlotInfo s;
    // The 0x20 added to the kind is ignored, so the knight still gets its N. A pawn as promotion
    // prints a blank, like no promotion.
    s.m_vMoves = {M(12, 28),       M(48, 56, KIND_QUEEN), M(48, 57, KIND_KNIGHT | 0x20), M(48, 56, KIND_ROOK),
                  M(48, 56, KIND_BISHOP), M(4, 6, KIND_KING), M(12, 20, KIND_PAWN),
                  M(64, 1),        M(3, 3),               M(48, 56, 3),  // no moves: left out
                  M(63, 0)};
    s.m_byCount = uint8_t(s.m_vMoves.size());
    s.m_byCurrent = 0xFF;
    const std::vector<TReplyCell> cells = LayoutReplyList(s, 435, 130);
    std::vector<std::string> texts;
    for (const TReplyCell& c : cells) texts.push_back(c.m_sText);
    EXPECT_EQ(texts, (std::vector<std::string>{"e2-e4 ", "a7-a8Q", "a7-b8N", "a7-a8R", "a7-a8B", "e1-g1K", "e2-e3 ",
                                               "h8-a1 "}));
    // The written replies stand one under the other, with no gap for the
    // ones left out.
    EXPECT_EQ(cells[7].m_rect.m_nY, 130 + 7 * 15);
    // A cell is one pixel smaller each way than the step of 50 by 15, so neighbours do not touch.
    EXPECT_EQ(cells[0].m_rect.m_nX, 435);
    EXPECT_EQ(cells[0].m_rect.m_nWidth, 49);
    EXPECT_EQ(cells[0].m_rect.m_nHeight, 14);
}

TEST(ReplyList, ColumnsOfTwentyAndAtMost248) {
    // 248 is 12 full columns of 20 and 8 more: the last cell stands in the column with index 12,
    // at 10 + 12 * 50 = 610.
    const std::vector<TReplyCell> cells = LayoutReplyList(Slot(255, 0, 0), 10, 20);
    ASSERT_EQ(cells.size(), 248u);
    EXPECT_EQ(cells[19].m_rect.m_nX, 10);
    EXPECT_EQ(cells[19].m_rect.m_nY, 20 + 19 * 15);
    EXPECT_EQ(cells[20].m_rect.m_nX, 60);
    EXPECT_EQ(cells[20].m_rect.m_nY, 20);
    EXPECT_EQ(cells[247].m_rect.m_nX, 10 + 12 * 50);
    // The count and the moves disagree (a list read while it changed): the
    // shorter wins.
    TSearchSlotInfo s = Slot(3, 0, 0);
    s.m_byCount = 9;
    EXPECT_EQ(LayoutReplyList(s, 0, 0).size(), 3u);
    EXPECT_TRUE(LayoutReplyList(TSearchSlotInfo{}, 0, 0).empty());
}

TEST(ReplyList, ColoursByHowFarTheNodeGot) {
    struct Row {
        // Replies below finished are grey, whatever current says: with 5 and 2 the first five are
        // grey and none is green. When current lies above finished, the replies from finished to
        // current are orange; when they are equal, that one reply is green.
        uint8_t finished, current;
        std::vector<TRgb> colours;  // of six replies
    } rows[] = {
        {2, 4, {kGreyC, kGreyC, kOrange, kOrange, kOrange, kBlackC}},  // the scheduler runs 2..4
        {3, 3, {kGreyC, kGreyC, kGreyC, kGreenish, kBlackC, kBlackC}},
        {0, 0xFF, {kGreenish, kBlackC, kBlackC, kBlackC, kBlackC, kBlackC}},  // none under analysis counts as 0
        {0, 6, {kGreenish, kBlackC, kBlackC, kBlackC, kBlackC, kBlackC}},     // beyond the list too
        {5, 2, {kGreyC, kGreyC, kGreyC, kGreyC, kGreyC, kBlackC}},
        {1, 2, {kGreyC, kOrange, kOrange, kBlackC, kBlackC, kBlackC}},
    };
    for (const Row& r : rows) {
        const std::vector<TReplyCell> cells = LayoutReplyList(Slot(6, r.finished, r.current), 0, 0);
        ASSERT_EQ(cells.size(), 6u);
        for (size_t j = 0; j < 6; ++j)
            EXPECT_EQ(cells[j].m_colour, r.colours[j]) << int(r.finished) << "/" << int(r.current) << " reply " << j;
    }
}

TEST(ReplyList, ColoursByThePerReplyStates) {
    TSearchSlotInfo s = Slot(6, 0, 0);
    // Reply 0 unfinished (with the smallest value of all), 1 mated, 2 and 4
    // the smallest value among the finished, 3 and 5 larger.
    s.m_vValues = {1, 5, 3, 7, 3, 9};
    s.m_vResults = {0, 1, 0, 0, 0, 0};
    // The top bit marks a finished reply: 0x7F lacks it, while 0x80, 0x81 and 0xFF have it
    // whatever the low bits are.
    s.m_vStates = {0x7F, 0x80, 0x81, 0xFF, 0x80, 0x80};
    const std::vector<TRgb> expected = {kRed, kGreenish, kBlackC, kGreyC, kBlackC, kGreyC};
    std::vector<TReplyCell> cells = LayoutReplyList(s, 0, 0);
    ASSERT_EQ(cells.size(), 6u);
    for (size_t j = 0; j < 6; ++j) EXPECT_EQ(cells[j].m_colour, expected[j]) << "reply " << j;
    // Arrays shorter than the list are not read: the counters colour it.
    s.m_vStates.pop_back();
    // Five states for six replies: with finished 0 and current 0 the counters make reply 0 green
    // and the others black.
    cells = LayoutReplyList(s, 0, 0);
    EXPECT_EQ(cells[0].m_colour, kGreenish);
    EXPECT_EQ(cells[5].m_colour, kBlackC);
}

// ------------------------------------------------------------------ slot reader

struct TFakeContext {
    TSearchContext ctx{nullptr};
    TMove list[3] = {M(12, 28), M(6, 21), M(1, 18)};
    TMove deeper[1] = {M(52, 36)};
    // Fills slot 5 with a list of three moves. The context holds a pointer to the array in this
    // object, so the object must stay where it was built: a copy would still point into the first
    // one.
    TFakeContext(uint8_t finished = 1, uint8_t current = 2) {
        ctx.m_aPlyMoveIndex[5] = finished;
        ctx.m_aPlyMoveIndex2[5] = current;
        ctx.m_aPlyMoveCount[5] = 3;
        ctx.m_apPlyMoves[5] = list;
    }
};

TEST(SearchSlotReader, CountersMovesAndTheDeepestSlot) {
    TFakeContext f;
    uint8_t first = 0, second = 0, count = 0;
    TMove moves[255];
    // The result tells whether per-reply arrays were there, not whether the slot was read: the
    // counters and moves are filled in even when it is false. The buffer of 255 holds the largest
    // count a uint8_t can give.
    EXPECT_FALSE(GetSearchSlotInfo(f.ctx, 5, first, second, count, moves)) << "no per-reply arrays";
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(TMove::IsSameMove(moves[1], f.list[1]));
    EXPECT_FALSE(GetSearchSlotInfo(f.ctx, 5, first, second, count, nullptr)) << "the list is optional";

    f.ctx.m_vReplyValues = {4, 5, 6};
    f.ctx.m_vReplyResults = {0, 0, 1};
    f.ctx.m_vReplyStates = {0x80, 0, 0x80};
    // Slots count down as the search goes deeper, and slot 4 has no list yet, so 5 is the deepest.
    TSearchSlotInfo info = ReadSearchSlot(f.ctx, 5);
    EXPECT_TRUE(info.m_bDeepest);
    EXPECT_EQ(info.m_vMoves.size(), 3u);
    EXPECT_EQ(info.m_vResults, (std::vector<uint8_t>{0, 0, 1}));
    // A list in the next deeper slot: this one is not the deepest, and its
    // arrays are not taken.
    f.ctx.m_aPlyMoveCount[4] = 1;
    f.ctx.m_apPlyMoves[4] = f.deeper;
    info = ReadSearchSlot(f.ctx, 5);
    // The context has one set of arrays, and it belongs to the deepest node; next to the moves of
    // slot 5 it would describe the wrong replies.
    EXPECT_FALSE(info.m_bDeepest);
    EXPECT_TRUE(info.m_vStates.empty());
    EXPECT_TRUE(ReadSearchSlot(f.ctx, 4).m_bDeepest);
    // A slot without a list, and one outside the stack.
    info = ReadSearchSlot(f.ctx, 7);
    EXPECT_EQ(info.m_byCount, 0);
    EXPECT_TRUE(info.m_vMoves.empty());
    info = ReadSearchSlot(f.ctx, PLY_STACK_SLOTS);
    EXPECT_EQ(info.m_byCurrent, 0xFF);
    EXPECT_FALSE(info.m_bDeepest);
}

TEST(SearchSlotReader, ObservedContextAndTheSplitWorkersParent) {
    PublishObservedSearchContext(nullptr);
    TSearchSlotInfo info;
    EXPECT_FALSE(ReadObservedSearchSlot(5, info));
    TFakeContext parent(2, 2);
    parent.ctx.m_aPlyMoveIndex2[3] = 9;
    {
        // A worker split at r = 3: it keeps copies of the slots above.
        TFakeContext worker(0, 0xFF);
        worker.ctx.m_pParentContext = &parent.ctx;
        // Slots above 3 are then read from the parent, 3 and below from the worker. The worker's
        // own slot 5 says 0xFF, so the 2 expected there can come only from the parent.
        worker.ctx.m_shSplitPlies = 3;
        worker.ctx.m_aPlyMoveIndex2[2] = 7;
        PublishObservedSearchContext(&worker.ctx);
        ASSERT_TRUE(ReadObservedSearchSlot(5, info));
        EXPECT_EQ(info.m_byCurrent, 2) << "above the split: the parent's slot";
        ASSERT_TRUE(ReadObservedSearchSlot(2, info));
        EXPECT_EQ(info.m_byCurrent, 7) << "below it: the worker's own";
        ASSERT_TRUE(ReadObservedSearchSlot(3, info));
        EXPECT_EQ(info.m_byCurrent, 0xFF) << "the split node's own slot is the worker's";
    }
    // The worker was destroyed at the closing brace without a call to withdraw it; its destruction
    // has to do that, or the observed pointer would dangle.
    EXPECT_FALSE(HasObservedSearchContext()) << "a context that goes stops being observed";
    PublishObservedSearchContext(&parent.ctx);
    ASSERT_TRUE(ReadObservedSearchSlot(5, info));
    EXPECT_EQ(info.m_byFinished, 2);
    PublishObservedSearchContext(nullptr);
}

// A scheduler frees a slot's context after the hook: the panel follows the
// replacement only when the freed context is the one it observes.
TEST(SearchSlotReader, ReleaseHookRetargetsOnlyTheObservedContext) {
    // The finished counts 1, 3 and 5 serve as labels that tell which context was read.
    TFakeContext slot(1, 1), scheduler(3, 3), other(5, 5);
    struct TCase {
        TSearchContext* observed;
        TSearchContext* released;
        TSearchContext* replacement;
        TSearchContext* after;
    };
    const TCase cases[] = {
        {&slot.ctx, &slot.ctx, &scheduler.ctx, &scheduler.ctx},
        {&other.ctx, &slot.ctx, &scheduler.ctx, &other.ctx},
        {&slot.ctx, &slot.ctx, nullptr, nullptr},
        {nullptr, &slot.ctx, &scheduler.ctx, nullptr},
    };
    for (const TCase& c : cases) {
        PublishObservedSearchContext(c.observed);
        // Returns the context observed before the call, also in the row where another one was
        // released. With none observed, the replacement is not published either.
        EXPECT_EQ(RetargetObservedContext(c.released, c.replacement), c.observed);
        TSearchSlotInfo info;
        EXPECT_EQ(ReadObservedSearchSlot(5, info), c.after != nullptr);
        if (c.after != nullptr) {
            EXPECT_EQ(info.m_byFinished, c.after == &scheduler.ctx ? 3 : 5);
        }
        // The freed context withdrawing itself afterwards leaves the replacement.
        ReleaseObservedSearchContext(c.released);
        EXPECT_EQ(HasObservedSearchContext(), c.after != nullptr);
    }
    PublishObservedSearchContext(nullptr);
}

TEST(SearchSlotReader, AHoveredLineFallsBackOnTheObservedContext) {
    TFakeContext observed(2, 1);
    PublishObservedSearchContext(&observed.ctx);
    TProgressLine line;
    line.m_shPlySlot = 5;
    // Four replies here against three in the observed context, so the count tells where the list
    // came from.
    line.m_replies = Slot(4, 0, 0xFF);
    struct Row {
        uint8_t current;
        bool stopping, pliesLeft, fromObserved;
    } rows[] = {
        {0xFF, false, true, true},
        {0xFF, true, true, false},   // stopping: the report's own
        {0xFF, false, false, false}, // no half-moves left
        {3, false, true, false},     // the report knew the reply under analysis
    };
    for (const Row& r : rows) {
        line.m_replies.m_byCurrent = r.current;
        // The observed context is read when the report has no reply under analysis, the search is
        // not stopping and half-moves are left. If one of these fails, the report's own list
        // stays.
        const TSearchSlotInfo s = TakeReplyList(line, r.stopping, r.pliesLeft);
        EXPECT_EQ(s.m_byCount, r.fromObserved ? 3 : 4) << int(r.current) << r.stopping << r.pliesLeft;
    }
    PublishObservedSearchContext(nullptr);
    line.m_replies.m_byCurrent = 0xFF;
    EXPECT_EQ(TakeReplyList(line, false, true).m_byCount, 4) << "nothing published";
}

// The window reads while searches publish and free their contexts: under
// the lock a reader never meets a freed context.
TEST(SearchSlotReader, ReadersAndPublishersOnSeveralThreads) {
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            TSearchSlotInfo info;
            while (!done.load()) {
                if (!ReadObservedSearchSlot(5, info)) continue;
                ++reads;
                // Count, size and last move must fit together; a mismatch would mean that the
                // context was freed or changed during the copy.
                if (info.m_byCount != 3 || info.m_vMoves.size() != 3 || !TMove::IsSameMove(info.m_vMoves[2], M(1, 18))) ++wrong;
            }
        });
    std::vector<std::thread> publishers;
    for (int t = 0; t < 2; ++t)
        publishers.emplace_back([] {
            for (int i = 0; i < 300; ++i) {
                // Built, published and destroyed 300 times by each of two threads. One thread can
                // replace the other's context, so a context that goes must withdraw itself and
                // leave a newer one alone.
                auto f = std::make_unique<TFakeContext>();
                PublishObservedSearchContext(&f->ctx);
                std::this_thread::yield();
            }
        });
    // The order matters: the readers loop until done is set, so joining them before that would
    // never return.
    for (auto& t : publishers) t.join();
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(HasObservedSearchContext());
}

}  // namespace
