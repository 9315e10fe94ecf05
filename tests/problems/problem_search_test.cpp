// The problem search on a fixture collection: every criterion, the similar
// pass, stopping, heuristics through a scripted analyser, the find-dialog
// checks and the choice of the match to show.
#include "problems/problem_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>

#include "board/chessboard_id.h"
#include "problems/problem_file.h"
#include "problems/position_text.h"
#include "platform/temp_folder.h"
#include "platform/atomic_file.h"
#include "problems/text_encoding.h"

namespace {

// Runs SearchProblems over five small problems parsed from one text and compares the ids found
// with sets worked out by hand. Search fills a fresh criteria object, so a table row changes only
// the fields it names, while later tests hand in hooks: a gate, a running flag, an analyser and a
// log folder. The remaining tests cover the copy made beside a solve, the dialog's checks and the
// step between matches. The expected sets rest on the fixture's men, tags and descriptions, so a
// change there must be carried into them.
const char* const Fixture =
    "UTF-8\n"
    "1 #2\n//#TAGS\n//#miniature\n{Morphy study}\nWhite: Ke1 Qd1\nBlack: Ke8\n"
    "2 #3\n//#TAGS\n//#miniature\n//#zugzwang\n{AxB Study}\nWhite: Kc3 Rh1 a2 b2\nBlack: Ka8\n"
    "3 #5\n{A.B problem}\nWhite: Kg1 Qd1 Rf1 Bc1 Nb1\nBlack: Ke5 d6 e6 Rd8\n"
    "4 #2\n{solved one}\nWhite: Kh1 Rb1 Rc1\nBlack: Kh8 h7\n"
    "5 #2\n{kings alone}\nWhite: Ke1\nBlack: Ke8\n";

// Problem 4 gets its solved mark here, after reading, which gives the unsolved criterion one
// problem to leave out. The reader returns its errors, so an empty result means the text was
// accepted.
TProblemCollection Collection() {
    TProblemCollection c;
    EXPECT_TRUE(ReadProblemFileText(Fixture, c).empty());
    c.m_mapProblems.at(4).m_bSolvedMark1 = true;
    return c;
}

// The hooks stay empty, so nothing stops the search early. Pass out to see more than the ids, such
// as m_bySimilar.
std::set<int32_t> Search(const TProblemCollection& c, const std::function<void(TFindCriteria&)>& set,
                         TFindResults* out = nullptr) {
    TFindCriteria criteria;
    set(criteria);
    TFindResults r;
    SearchProblems(c, criteria, TSearchHooks{}, r);
    if (out) *out = r;
    return r.m_setIds;
}

// With true as its last argument GetFEN writes only the placement of the men; a caller that needs
// a whole FEN adds the remaining fields itself, as fen3 does.
std::string BoardPartOf(const TProblemCollection& c, uint32_t id) {
    std::string fen;
    GetFEN(c.m_mapProblems.at(id).GetRootBoard(), fen, true);
    return fen;
}

// Unless m_bRegularExpression is set the name is plain text: A.B finds only problem 3 as text, but
// as an expression its dot also matches the x of AxB in problem 2.
TEST(ProblemSearch, EveryCriterionOnTheFixture) {
    const TProblemCollection c = Collection();
    TChessboardId id;
    id.Encode(c.m_mapProblems.at(2).GetRootBoard()->m_aBoard);
    const std::wstring idText = Utf8ToWide(id.ToAlphanum6());
    const std::wstring fen3 = Utf8ToWide(BoardPartOf(c, 3) + " w - - 0 1");
    struct Case {
        const char* name;
        std::function<void(TFindCriteria&)> set;
        std::set<int32_t> expected;
    };
    // In m_aCounts the first index picks the kind of men, the second is 0 for the lower bound and
    // 1 for the upper. Figures include the kings, major figures do not: problem 3 has seven
    // figures, of which Qd1, Rf1 and Rd8 are major. So a minimum of 6 figures finds it alone,
    // while a minimum of 2 major figures also finds problem 4 with its two rooks.
    const Case cases[] = {
        {"nothing", [](TFindCriteria&) {}, {1, 2, 3, 4, 5}},
        {"words any case", [](TFindCriteria& k) { k.m_wsName = L"study"; }, {1, 2}},
        {"words case sensitive", [](TFindCriteria& k) { k.m_wsName = L"Study"; k.m_bCaseSensitive = true; }, {2}},
        {"dot literal", [](TFindCriteria& k) { k.m_wsName = L"A.B"; }, {3}},
        {"dot in expression", [](TFindCriteria& k) { k.m_wsName = L"A.B"; k.m_bRegularExpression = true; }, {2, 3}},
        {"expression searches", [](TFindCriteria& k) { k.m_wsName = L"st.dy$"; k.m_bRegularExpression = true; }, {1, 2}},
        {"position id", [&](TFindCriteria& k) { k.m_wsName = idText; }, {2}},
        {"FEN in the name", [&](TFindCriteria& k) { k.m_wsName = fen3; }, {3}},
        {"tags", [](TFindCriteria& k) { k.m_setTags = {L"miniature"}; }, {1, 2}},
        {"every tag", [](TFindCriteria& k) { k.m_setTags = {L"miniature", L"zugzwang"}; }, {2}},
        {"FEN text", [&](TFindCriteria& k) { k.m_sFen = BoardPartOf(c, 4); }, {4}},
        {"stipulation", [](TFindCriteria& k) { k.m_nMateFrom = 3; k.m_nMateTo = 5; }, {2, 3}},
        {"king on the edge", [](TFindCriteria& k) { k.m_bBlackKingOnEdge = true; }, {1, 2, 4, 5}},
        {"unsolved", [](TFindCriteria& k) { k.m_bUnsolvedOnly = true; }, {1, 2, 3, 5}},
        // Any count off its default brings the other defaults in: 3 men at
        // least, 2 white men at least, so the kings alone drop out.
        {"pawns", [](TFindCriteria& k) { k.m_aCounts[9][0] = 1; }, {2, 3, 4}},
        {"white pawns 2", [](TFindCriteria& k) { k.m_aCounts[10][0] = 2; }, {2}},
        {"black figures", [](TFindCriteria& k) { k.m_aCounts[5][0] = 2; }, {3}},
        {"major figures", [](TFindCriteria& k) { k.m_aCounts[6][0] = 2; }, {3, 4}},
        {"white major", [](TFindCriteria& k) { k.m_aCounts[7][1] = 1; }, {1, 2}},
        {"black major", [](TFindCriteria& k) { k.m_aCounts[8][0] = 1; }, {3}},
        {"men", [](TFindCriteria& k) { k.m_aCounts[0][1] = 3; }, {1}},
        {"figures", [](TFindCriteria& k) { k.m_aCounts[1][0] = 6; }, {3}},
        {"white men", [](TFindCriteria& k) { k.m_aCounts[2][0] = 5; }, {3}},
        {"black men", [](TFindCriteria& k) { k.m_aCounts[3][0] = 2; }, {3, 4}},
        {"white figures", [](TFindCriteria& k) { k.m_aCounts[4][0] = 3; }, {3, 4}},
        {"black pawns", [](TFindCriteria& k) { k.m_aCounts[11][0] = 2; }, {3}},
        {"default counts keep kings alone", [](TFindCriteria& k) { k.m_wsName = L"kings"; }, {5}},
    };
    for (const Case& k : cases) EXPECT_EQ(Search(c, k.set), k.expected) << k.name;

    // An expression that does not compile is not swallowed: std::regex_error leaves
    // SearchProblems, so the caller has to be ready to catch it.
    EXPECT_THROW(Search(c, [](TFindCriteria& k) { k.m_wsName = L"(a"; k.m_bRegularExpression = true; }),
                 std::regex_error);
}

// The similar pass comes only after an exact pass without a match; m_bySimilar tells which of the
// two gave the ids, 1 after the moved knight and 0 after the exact board.
TEST(ProblemSearch, SimilarPositionsAfterAnExactPassFindsNothing) {
    const TProblemCollection c = Collection();
    TFindResults r;
    // Problem 3's position with the knight on c3 instead of b1: 12 men.
    std::string moved = BoardPartOf(c, 3);
    uint8_t squares[64];
    std::memcpy(squares, c.m_mapProblems.at(3).GetRootBoard()->m_aBoard, 64);
    squares[String2Square("c3")] = squares[String2Square("b1")];
    squares[String2Square("b1")] = 0;
    TChessboard b(false);
    std::memcpy(b.m_aBoard, squares, 64);
    GetFEN(&b, moved, true);
    EXPECT_EQ(Search(c, [&](TFindCriteria& k) { k.m_wsName = Utf8ToWide(moved); }, &r), std::set<int32_t>{3});
    EXPECT_EQ(r.m_bySimilar, 1);
    // An exact match gives no second pass; similar-only leaves it out.
    EXPECT_EQ(Search(c, [&](TFindCriteria& k) { k.m_wsName = Utf8ToWide(BoardPartOf(c, 3)); }, &r),
              std::set<int32_t>{3});
    EXPECT_EQ(r.m_bySimilar, 0);
    // Similar-only leaves problem 3 out because it is the same position, and no other problem is
    // close enough, so the set is empty.
    EXPECT_EQ(Search(c, [&](TFindCriteria& k) {
                  k.m_wsName = Utf8ToWide(BoardPartOf(c, 3));
                  k.m_bSimilarOnly = true;
              }),
              std::set<int32_t>{});
    // A moved man counts once although two squares differ, b1 now empty and c3 now filled.
    EXPECT_EQ(FENDistance(squares, BoardPartOf(c, 3), false), 1);
    uint8_t mirrored[64];
    // Flipping the low three bits of a square mirrors the file and keeps the rank: b1 is 1 and 1 ^
    // 7 = 6, which is g1.
    for (int sq = 0; sq < 64; ++sq) mirrored[sq ^ 7] = c.m_mapProblems.at(3).GetRootBoard()->m_aBoard[sq];
    // With true as last argument the mirror image is at distance 1, not 0; with false the men are
    // compared where they stand and the distance is larger.
    EXPECT_EQ(FENDistance(mirrored, BoardPartOf(c, 3), true), 1);
    EXPECT_GT(FENDistance(mirrored, BoardPartOf(c, 3), false), 1);
    // A text that is no FEN gives -1, so test for that before comparing the result with an upper
    // limit.
    EXPECT_EQ(FENDistance(squares, "not a fen", true), -1);
}

// Beside a solve the search runs on a copy: the solved problem's board as
// it was when the solve began (a piece the solve has lifted for a moment is
// not missing), with the texts the window changed since; the other
// problems and the solved marks as they are.
TEST(ProblemSearch, ACopyBesideASolveTakesTheSolvedBoardAsItWas) {
    TProblemCollection live = Collection();
    const std::string before = BoardPartOf(live, 3);
    // Taken before the knight is lifted below: this record supplies the board of problem 3 in the
    // search copy, while the live record supplies its description.
    const TChessProblem held(live.m_mapProblems.at(3));
    TChessProblem& solved = live.m_mapProblems.at(3);
    solved.m_pRootBoard->m_aBoard[String2Square("b1")] = 0;  // the solve's lifted knight
    solved.m_wsDescription = L"edited during the solve";

    const TProblemCollection beside = CopyProblemsForSearch(live, &held);
    EXPECT_EQ(BoardPartOf(beside, 3), before);
    EXPECT_EQ(beside.m_mapProblems.at(3).m_wsDescription, L"edited during the solve");
    EXPECT_TRUE(beside.m_mapProblems.at(4).m_bSolvedMark1);
    EXPECT_EQ(Search(beside, [&](TFindCriteria& k) { k.m_wsName = Utf8ToWide(before); }), std::set<int32_t>{3});

    const TProblemCollection plain = CopyProblemsForSearch(live);
    EXPECT_NE(BoardPartOf(plain, 3), before) << "without a solve the live board counts";
    EXPECT_TRUE(plain.m_mapProblems.at(4).m_bSolvedMark1);
}

// The run's gate is asked before each problem: a false there stops the
// search with the matches found before it, also between the exact pass and
// the pass over similar positions.
TEST(ProblemSearch, TheGateBeforeEachProblemStopsTheSearch) {
    const TProblemCollection c = Collection();
    struct Row {
        int allowed;  // calls answered true
        std::set<int32_t> found;
        int calls;
    } rows[] = {{0, {}, 1}, {2, {1, 2}, 3}, {5, {1, 2, 3, 4, 5}, 5}};
    // With 2 calls allowed, problems 1 and 2 are searched and the third call, made before problem
    // 3, ends the run. With 5 allowed the loop ends by itself, and as these criteria hold no FEN
    // there is no sixth question.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.allowed);
        int calls = 0;
        TSearchHooks hooks;
        hooks.m_fnGoOn = [&] { return ++calls <= row.allowed; };
        TFindResults r;
        SearchProblems(c, TFindCriteria{}, hooks, r);
        EXPECT_EQ(r.m_setIds, row.found);
        EXPECT_EQ(calls, row.calls);
    }
    // A FEN found nowhere: the similar pass runs only when the gate agrees.
    TFindCriteria fen;
    fen.m_wsName = L"8/8/8/8/8/8/8/K6k w - - 0 1";
    int calls = 0;
    TSearchHooks hooks;
    hooks.m_fnGoOn = [&] { return ++calls <= 5; };
    TFindResults r;
    SearchProblems(c, fen, hooks, r);
    EXPECT_EQ(calls, 6) << "five problems, then the question before the second pass";
    EXPECT_EQ(r.m_bySimilar, 0);
}

TEST(ProblemSearch, StopHeuristicsLogsAndCriteriaTexts) {
    const TProblemCollection c = Collection();
    TFindCriteria k;
    std::atomic<bool> running{false};
    TSearchHooks hooks;
    hooks.m_pRunning = &running;
    TFindResults r;
    // The flag is false from the start, so nothing is found although default criteria fit all five
    // problems.
    SearchProblems(c, k, hooks, r);
    EXPECT_TRUE(r.m_setIds.empty());

    // A scripted analysis: problem 2 chooses 0x4 with the strict king form,
    // problem 3 reaches it only after a relaxation step.
    THeuristicsAnalyser analyser;
    std::map<uint32_t, int> steps;
    analyser.m_fnAnalyse = [&](TChessProblem& p, bool) {
        steps[p.m_nId] = 0;
        THeuristicsAnswer a;
        a.m_nMask = p.m_nId == 2 ? 0x4 : 0x10;
        a.m_byKing = p.m_nId == 2 ? 1 : 0;
        a.m_bSafeMode = p.m_nId == 1;
        a.m_sText = "start";
        return a;
    };
    analyser.m_fnRelaxStep = [&](TChessProblem& p) {
        THeuristicsAnswer a;
        // The first step gets the relaxed answer and later ones a default answer, which ends the
        // relaxation: the log below holds one relaxed line per problem.
        if (steps[p.m_nId]++ > 0) return a;
        a.m_nMask = p.m_nId == 3 ? 0x4 : 0x8;
        a.m_byKing = 1;
        a.m_bTimeDependent = true;
        a.m_sText = "relaxed";
        return a;
    };
    platform_test::TempFolder folder;
    running = true;
    hooks.m_pAnalyser = &analyser;
    hooks.m_LogFolder = folder.path();
    k.m_nHeuristicsMask = 0x4;
    k.m_byKingMode = 1;
    SearchProblems(c, k, hooks, r);
    EXPECT_EQ(r.m_setIds, std::set<int32_t>{2});
    k.m_bRelaxed = true;
    // Problem 3 now joins through its relaxation step. Problem 2 stays in although its own step
    // answers 0x8, so a fit at the start is not lost later.
    SearchProblems(c, k, hooks, r);
    EXPECT_EQ(r.m_setIds, (std::set<int32_t>{2, 3}));
    std::string log;
    ASSERT_FALSE(platform::ReadRegularFile(folder.path() / "SearchProblems.log", 1 << 20, log));
    // This log lists only the matches with the texts of their steps, the next one all the problems
    // analysed. Both hold the relaxed run alone, so a search starts its logs afresh.
    EXPECT_EQ(log, "2\n\tstart\n\trelaxed* (time-dependent relaxation)\n3\n\tstart\n\trelaxed* (time-dependent relaxation)\n");
    ASSERT_FALSE(platform::ReadRegularFile(folder.path() / "SearchHeuristics.log", 1 << 20, log));
    EXPECT_EQ(log, "1\n2\n3\n4\n5\n");
    ASSERT_GE(r.m_vCriteria.size(), 1u);
    EXPECT_EQ(r.m_vCriteria.back(), L"Search by the following heuristics: SH_KEEPKINGONTHEEDGE");

    TFindCriteria safe;
    safe.m_bForcedSafeModeOnly = true;
    // Results are replaced, not added to: r still held 2 and 3, and only problem 1, analysed as
    // safe mode, is left.
    SearchProblems(c, safe, hooks, r);
    EXPECT_EQ(r.m_setIds, std::set<int32_t>{1});

    TFindCriteria all;
    all.m_wsName = L"x";
    all.m_setTags = {L"a", L"b"};
    all.m_nMateFrom = 2;
    all.m_bBlackKingOnEdge = true;
    all.m_aCounts[9][0] = 1;
    // The texts describe the criteria and not the matches, so they are written although no problem
    // fits. A bound left alone shows its default, as in from #2 to #300.
    SearchProblems(c, all, TSearchHooks{}, r);
    EXPECT_EQ(r.m_vCriteria,
              (std::vector<std::wstring>{L"Search for problems by FEN or with description containing: x",
                                         L"Search for problems tagged/labelled with: a, b",
                                         L"Search by stipulation (num.of moves) : from #2 to #300",
                                         L"Search positions when black king on band only",
                                         L"Search by num.of pawns on board: from 1 to 62"}));
}

TEST(ProblemSearch, FindDialogChecksAndCountFields) {
    struct Case {
        std::function<void(TFindCriteria&)> set;
        const char* message;
    };
    // An empty message means the criteria may be used. The default counts ask for at least 3 men,
    // so a lower bound of 2 is refused, as is a reversed pair such as 5 to 4.
    const Case cases[] = {
        {[](TFindCriteria&) {}, ""},
        {[](TFindCriteria& k) { k.m_nMateFrom = 0; }, "Improper number of moves"},
        {[](TFindCriteria& k) { k.m_nMateTo = 301; }, "Improper number of moves\n\nmax = 300"},
        {[](TFindCriteria& k) { k.m_nMateFrom = 5; k.m_nMateTo = 4; }, "Improper number of moves"},
        {[](TFindCriteria& k) { k.m_aCounts[0][0] = 2; }, "Improper number of pieces on chessboard."},
        // 300 would pass as 44 once narrowed to a byte.
        {[](TFindCriteria& k) { k.m_aCounts[1][1] = 300; }, "Improper number of figures on chessboard."},
        {[](TFindCriteria& k) { k.m_aCounts[11][0] = 5; k.m_aCounts[11][1] = 4; },
         "Improper number of black pawns on chessboard."},
    };
    for (const Case& k : cases) {
        TFindCriteria criteria;
        k.set(criteria);
        EXPECT_EQ(ValidateFindCriteria(criteria), k.message);
    }
    // Blanks around the number are ignored and an all-blank field gives the default, here 3.
    // Letters alone give 0 and not the default; letters after the digits are dropped.
    EXPECT_EQ(ParseCountField(L"  12 ", 3), 12);
    EXPECT_EQ(ParseCountField(L"   ", 3), 3);
    EXPECT_EQ(ParseCountField(L"abc", 3), 0);
    EXPECT_EQ(ParseCountField(L"7x", 3), 7);
    // One value carries both settings: 5 gives mask 0x4 with king mode 1, the pair used in the
    // heuristics test above.
    const THeuristicChoice strict = HeuristicChoiceOfValue(5);
    EXPECT_EQ(strict.m_nMask, 0x4u);
    EXPECT_EQ(strict.m_byKingMode, 1);
    EXPECT_EQ(HeuristicChoiceOfValue(511).m_chForceMateMode, -1);
    EXPECT_EQ(HeuristicChoiceOfValue(0x40).m_nMask, 0x40u);
}

// The third argument asks for the first match whatever the current problem, the fourth looks
// backwards. Otherwise the nearest id above or below the current one is taken, which need not be a
// match itself: from 7 the next is 9. Nothing wraps round, so from 9 forwards and from 2 backwards
// the answer is nullopt. m_nIndex follows the chosen match.
TEST(ProblemSearch, NextAndPreviousMatchFromTheCurrentProblem) {
    TFindResults r;
    r.m_setIds = {2, 5, 9};
    EXPECT_EQ(ChooseFindTarget(r, 7, true, false), 2u);
    EXPECT_EQ(ChooseFindTarget(r, 2, false, false), 5u);
    EXPECT_EQ(r.m_nIndex, 1u);
    EXPECT_EQ(ChooseFindTarget(r, 5, false, false), 9u);
    EXPECT_EQ(r.m_nIndex, 2u);
    EXPECT_EQ(ChooseFindTarget(r, 9, false, false), std::nullopt);
    EXPECT_EQ(ChooseFindTarget(r, 7, false, false), 9u);  // from a problem between matches
    EXPECT_EQ(ChooseFindTarget(r, 9, false, true), 5u);
    EXPECT_EQ(r.m_nIndex, 1u);
    EXPECT_EQ(ChooseFindTarget(r, 2, false, true), std::nullopt);
    r.m_setIds.clear();
    EXPECT_EQ(ChooseFindTarget(r, 2, true, false), std::nullopt);
}

}  // namespace
