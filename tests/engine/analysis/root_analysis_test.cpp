// The root analysis and the early steps of the white-move analysis: the
// tablebase and register probe gate, the tablebase keys of candidates, the
// register's proofs for first moves, the merge of move lists, the promotion
// race flag after a capture and the march set-up's nesting and avoid list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/mate/global_register_finders.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/root_analysis.h"
#include "engine/run/solve_run.h"
#include "engine/analysis/tablebase_keys.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/analysis/white_move_analysis_frame.h"
#include "engine/support/search_test_support.h"
#include "stores/tablebase/lichess_settings.h"

namespace {

TMove M(const char* text) {
    const auto sq = [](const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); };
    TMove m{sq(text), sq(text + 2), 0, 0};
    if (text[4] == 'q') m.m_byPromotion = KIND_QUEEN;
    return m;
}

std::string Texts(const TMove* moves, int count, bool sorted) {
    std::vector<std::string> t;
    for (int i = 0; i < count; ++i) t.push_back(MoveText(moves[i]));
    if (sorted) std::sort(t.begin(), t.end());
    std::string s;
    for (const std::string& x : t) s += (s.empty() ? "" : " ") + x;
    return s;
}

// ---------------------------------------------------------------- probe gate

struct LevelsGuard {
    int16_t saved = GetLichessSettings().m_shLichessLevels.load();
    decltype(GetLichessProblemServices().m_pfnLichessLevels) savedProblem = GetLichessProblemServices().m_pfnLichessLevels;
    ~LevelsGuard() {
        GetLichessSettings().m_shLichessLevels = saved;
        GetLichessProblemServices().m_pfnLichessLevels = savedProblem;
    }
};

int16_t g_nProblemLevels = -1;

TEST(ProbeGate, MovesPlayedMenAndPliesLeft) {
    LevelsGuard guard;
    GetLichessSettings().m_shLichessLevels = 1;
    GetLichessProblemServices().m_pfnLichessLevels = [](const TChessProblem*) { return g_nProblemLevels; };
    const struct {
        const char* name;
        const char* fen;
        uint16_t rootPlies;
        std::vector<const char*> line;
        int16_t problemLevels;
        bool open;
    } cases[] = {
        {"root of a #7, six men", "7k/8/8/8/8/PPP5/8/K6R w", 13, {}, -1, true},
        {"root of a #6, six men", "7k/8/8/8/8/PPP5/8/K6R w", 11, {}, -1, false},
        {"root of a #7, eight men", "7k/8/8/8/8/PPPPP3/8/K6R w", 13, {}, -1, false},
        {"second move, program levels 1", "7k/8/8/8/8/PPP5/8/K6R w", 17, {"a1b1", "h8g8"}, -1, false},
        {"second move, problem levels 2", "7k/8/8/8/8/PPP5/8/K6R w", 17, {"a1b1", "h8g8"}, 2, true},
        {"second move, too few plies left", "7k/8/8/8/8/PPP5/8/K6R w", 15, {"a1b1", "h8g8"}, 2, false},
    };
    for (const auto& c : cases) {
        g_nProblemLevels = c.problemLevels;
        FakeProblem problem;
        TestPosition pos(c.fen, c.rootPlies);
        problem.Attach(pos.Board());
        TChessboard* b = c.line.empty() ? &pos.Board() : PlayLine(pos.Board(), c.line);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(white_move_analysis::IsProbeGateOpen(*b), c.open) << c.name;
        // Neither the exact proof of a key nor the last pass takes an
        // answer from outside.
        b->m_pSearchContext->m_bExactProof = true;
        EXPECT_FALSE(white_move_analysis::IsProbeGateOpen(*b)) << c.name << ", exact proof";
        b->m_pSearchContext->m_bExactProof = false;
        const uint8_t pass = b->m_byPass;
        b->m_byPass = 2;
        EXPECT_FALSE(white_move_analysis::IsProbeGateOpen(*b)) << c.name << ", pass 2";
        b->m_byPass = pass;
        Detach(pos.Board());
    }
}

// ---------------------------------------------------------------- tablebase keys

TEST(TablebaseKeys, MateKeyFromTheAnswer) {
    const struct {
        uint16_t plies;
        int16_t dtm;
        int8_t result;
        int16_t key;
    } cases[] = {
        {9, -4, LICHESS_LOSS, 5},                     // Black mated 4 half-moves after White's move
        {9, -5, LICHESS_LOSS, 5},                     // odd distances stand
        {9, LICHESS_NO_DTM, LICHESS_LOSS, LICHESS_KEY_WIN},
        {9, LICHESS_NO_DTM, LICHESS_WIN, LICHESS_KEY_LOSS},
        {9, LICHESS_NO_DTM, LICHESS_DRAW, 0},
        {9, LICHESS_NO_DTM, LICHESS_NO_RESULT, LICHESS_KEY_NONE},
        {9, 0, LICHESS_NO_RESULT, 0},
        {8, 6, LICHESS_WIN, 6},                       // Black to move: the distance as given
        {8, LICHESS_NO_DTM, LICHESS_WIN, LICHESS_KEY_WIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LichessMateKey(c.plies, c.dtm, c.result), c.key) << c.plies << " " << c.dtm << " " << int(c.result);
}

struct KeyCase {
    const char* name;
    std::vector<std::pair<int16_t, const char*>> answer;  // key -> move
    const char* kept;                                     // in list order
};

TLichessMoveMap MapOf(const KeyCase& c) {
    TLichessMoveMap map;
    for (const auto& [key, move] : c.answer) InsertMoveIntoSet(map[key], M(move));
    return map;
}

TEST(TablebaseKeys, CandidateFilterKeepsWhatTheAnswerSupports) {
    // Five half-moves left; the candidates a1a2 b1b2 c1c2 in that order.
    const KeyCase cases[] = {
        {"only draws: the list stays", {{0, "a1a2"}, {0, "b1b2"}, {0, "c1c2"}}, "a1a2 b1b2 c1c2"},
        {"a mate in 7 alone stays", {{7, "a1a2"}, {0, "b1b2"}}, "a1a2 b1b2 c1c2"},
        {"a mate in 7 goes when a mate in 3 is shown", {{7, "a1a2"}, {3, "b1b2"}, {0, "c1c2"}}, "b1b2"},
        {"an unlisted candidate goes", {{5, "a1a2"}, {LICHESS_KEY_WIN, "b1b2"}}, "a1a2 b1b2"},
        {"no result keeps the move", {{LICHESS_KEY_NONE, "c1c2"}, {LICHESS_KEY_LOSS, "a1a2"}}, "c1c2"},
    };
    TestPosition pos("7k/8/8/8/8/8/8/K7 w", 5);
    for (const KeyCase& c : cases) {
        const TLichessMoveMap map = MapOf(c);
        for (const bool root : {false, true}) {
            TMove moves[] = {M("a1a2"), M("b1b2"), M("c1c2")};
            const uint8_t n = root ? FilterRootMovesByLichessKeys(pos.Board(), moves, 3, map)
                                   : FilterMovesByLichessKeys(pos.Board(), moves, 3, map);
            EXPECT_EQ(Texts(moves, n, false), c.kept) << c.name << (root ? " (root)" : "");
        }
    }
}

// The fallback of a run whose root list the answer shortened: a second run
// over the first moves the answer took out, only when the first found no
// mate on its own terms (not stopped, not timed out, no thread request).
TEST(TablebaseKeys, AShortenedRunThatFindsNoMateSearchesTheRest) {
    TestPosition pos("7k/8/8/8/8/8/8/K7 w", 5);
    TLichessMoveMap supportsA;
    InsertMoveIntoSet(supportsA[3], M("a1a2"));
    InsertMoveIntoSet(supportsA[0], M("b1b2"));
    TLichessMoveMap supportsAll;
    for (const char* m : {"a1a2", "b1b2", "c1c2"}) InsertMoveIntoSet(supportsAll[5], M(m));
    struct Case {
        const char* name;
        const TLichessMoveMap* map;
        int result;
        bool stopped, hit;
        uint8_t requested;
        std::vector<std::string> lists;  // the root list of each run
    };
    const Case cases[] = {
        {"no mate among the kept: the rest", &supportsA, 0, false, false, 0, {"a1a2", "b1b2 c1c2"}},
        {"a mate among the kept", &supportsA, 1, false, false, 0, {"a1a2"}},
        {"stopped", &supportsA, -1, true, false, 0, {"a1a2"}},
        {"stopped after its passes", &supportsA, 0, true, false, 0, {"a1a2"}},
        {"time limit", &supportsA, 0, false, true, 0, {"a1a2"}},
        {"threads asked for", &supportsA, 0, false, false, 8, {"a1a2"}},
        {"nothing taken out", &supportsAll, 0, false, false, 0, {"a1a2 b1b2 c1c2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lists;
        bool stopped = false, hit = false;
        uint8_t requested = 0;
        TSolveArgs args;
        args.m_pbStopped = &stopped;
        args.m_pbTimeLimitHit = &hit;
        args.m_pbyRequestedThreads = &requested;
        const int result = RunWithTablebaseFallback(args, [&](const TSolveArgs& a) {
            EXPECT_EQ(IsTablebaseFallbackRun(), !lists.empty());
            TMove moves[] = {M("a1a2"), M("b1b2"), M("c1c2")};
            lists.push_back(Texts(moves, ApplyRootTablebaseFilter(pos.Board(), moves, 3, *c.map), false));
            *a.m_pbStopped = c.stopped;
            *a.m_pbTimeLimitHit = c.hit;
            *a.m_pbyRequestedThreads = c.requested;
            return c.result;
        });
        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stopped, c.stopped);
        EXPECT_EQ(hit, c.hit);
        EXPECT_EQ(requested, c.requested);
    }
    // Outside a run the filter is the plain one.
    TMove moves[] = {M("a1a2"), M("b1b2"), M("c1c2")};
    EXPECT_EQ(Texts(moves, ApplyRootTablebaseFilter(pos.Board(), moves, 3, supportsA), false), "a1a2");
    EXPECT_FALSE(IsTablebaseFallbackRun());
}

TEST(TablebaseKeys, WinningMovesLeadShortestFirst) {
    TestPosition pos("7k/8/8/8/8/8/8/K7 w", 9);
    TLichessMoveMap map;
    InsertMoveIntoSet(map[7], M("a1a2"));
    InsertMoveIntoSet(map[3], M("c1c2"));
    InsertMoveIntoSet(map[11], M("d1d2"));  // beyond the nine half-moves left
    InsertMoveIntoSet(map[0], M("b1b2"));
    EXPECT_TRUE(HasExactLichessMateKey(map));
    TMove moves[] = {M("a1a2"), M("b1b2"), M("c1c2"), M("d1d2")};
    uint8_t winning = 0;
    EXPECT_EQ(SelectLichessWinningMoves(pos.Board(), moves, 4, map, &winning), 4);
    EXPECT_EQ(winning, 2);
    EXPECT_EQ(Texts(moves, 4, false), "c1c2 a1a2 b1b2 d1d2");

    TLichessMoveMap vague;
    InsertMoveIntoSet(vague[LICHESS_KEY_WIN], M("a1a2"));
    InsertMoveIntoSet(vague[0], M("b1b2"));
    InsertMoveIntoSet(vague[LICHESS_KEY_LOSS], M("c1c2"));
    EXPECT_FALSE(HasExactLichessMateKey(vague));
}

TEST(TablebaseKeys, MalformedAnswerGroupsNothing) {
    TestPosition pos("7k/8/8/8/8/8/8/K7 w", 9);
    TLichessMoveMap map;
    TLichessAnswer broken;  // move count -1
    EXPECT_FALSE(GroupLichessMovesByMateKey(&broken, map, pos.Board()));
    EXPECT_FALSE(GroupLichessMovesByMateKey(nullptr, map, pos.Board()));
    EXPECT_TRUE(map.empty());
}

// ---------------------------------------------------------------- pieces of the root analysis

TEST(RootAnalysisPieces, MergeAndAnswerCounts) {
    TestPosition pos("7k/8/8/8/8/8/8/K7 w", 9);
    TMove dst[8] = {};
    const TMove src[] = {M("a1a2"), M("a1b2")};
    EXPECT_EQ(MergeMoveLists(pos.Board(), dst, 0, src, 2, nullptr), 2) << "an empty list takes every move";
    EXPECT_EQ(Texts(dst, 2, false), "a1a2 a1b2");

    TMoveAnswerCounts counts;
    counts[uint32_t(M("a1b1").m_byFrom) | uint32_t(M("a1b1").m_byTo) << 8] = 4;
    EXPECT_EQ(GetAnswerCountFromMap(M("a1b1"), counts), 4);
    EXPECT_EQ(GetAnswerCountFromMap(M("a1a2"), counts), 0);
    const TMove more[] = {M("a1b1"), M("a1a2")};
    EXPECT_EQ(MergeMoveLists(pos.Board(), dst, 2, more, 2, &counts), 3) << "a1a2 is overwritten, a1b1 appended";
    EXPECT_EQ(Texts(dst, 3, false), "a1a2 a1b2 a1b1");
    EXPECT_EQ(dst[2].m_chScore, 4);
    EXPECT_EQ(dst[0].m_chScore, 0);
}

TEST(RootAnalysisPieces, ControlAroundTheBlackKing) {
    const struct {
        const char* fen;
        int white, black;
    } cases[] = {
        // In the corner the 5 x 5 box keeps 8 squares; the rook covers a7
        // and a6, its own square is off the box, the king's square never counts.
        {"k7/8/8/8/8/8/8/R6K w", 2, 0},
        {"k7/8/8/8/8/8/8/1R5K w", 3, 0},
        {"k7/8/8/8/8/8/8/7K w", 0, 0},
        {"k7/8/1n6/8/8/8/8/7K w", 0, 1},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(CountWhiteControlAroundBlackKing(pos.Board()), c.white) << c.fen;
        EXPECT_EQ(CountBlackControlAroundBlackKing(pos.Board()), c.black) << c.fen;
    }
}

TEST(RootAnalysisPieces, QuietThreatsNeverCountChecks) {
    // Rh1-h7 threatens Rh8 mate; Rh1-h8 is a check and Ra1-a2 threatens nothing.
    TestPosition pos("k7/8/1K6/8/8/8/8/R6R w", 9);
    const TMove threat[] = {M("h1h7")};
    const TMove check[] = {M("h1h8")};
    EXPECT_EQ(CountQuietThreatMoves(pos.Board(), 1, threat), 1);
    EXPECT_EQ(CountQuietThreatMoves(pos.Board(), 1, check), 0);
}

TEST(RootAnalysisPieces, QuietThreatsOfAPieceBlackCanWinDoNotCount) {
    // Rh1xh7 threatens Rh8 mate; a knight on g5 takes the rook back, and the
    // pawn the rook took does not make up for it.
    const struct {
        const char* fen;
        int count;
    } cases[] = {
        {"k7/7p/1K6/8/8/8/8/7R w", 1},
        {"k7/7p/1K6/6n1/8/8/8/7R w", 0},
        {"k7/7p/1K6/6b1/8/8/8/7R w", 1},  // the bishop does not reach h7
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 9);
        const TMove capture[] = {M("h1h7")};
        EXPECT_EQ(CountQuietThreatMoves(pos.Board(), 1, capture), c.count) << c.fen;
    }
}

// ---------------------------------------------------------------- the root analysis

// A global register that answers every position through a function.
class FunctionCache : public TGlobalRegisterFinders {
public:
    std::function<uint16_t(const TChessboard&)> answer = [](const TChessboard&) { return uint16_t(0xFFFF); };
    int uses = 0;
    uint32_t MaxMemRatioForPrecalculatedData() const override { return 20; }
    TGlobalRegister* FindGlobalRegisterForSearch(TChessboard&) override { return Take(); }
    TGlobalRegister* FindGlobalRegister(TChessboard&) override { return Take(); }
    void Release(TGlobalRegister*) override { --uses; }
    TGlobalRegisterHolding Holding(const TGlobalRegister&) const override { return {true, false, false, 0}; }
    const TGlobalRegister* FindMappedRegister(uint64_t) override { return nullptr; }
    uint16_t IsMateByIndex(TGlobalRegister&, const TChessboard& b) override { return answer(b); }

private:
    TGlobalRegister* Take() {
        ++uses;
        return reinterpret_cast<TGlobalRegister*>(this);
    }
};

std::vector<TMove> RootMoves(TChessboard& b) { return LegalMoves(b); }

// After the move Black has no legal move and is not in check.
bool Stalemates(TChessboard& b, const TMove& move) {
    TChessboard* after = PlayLine(b, {MoveText(move).c_str()});
    return after && after->m_chBlackChecker < 0 && LegalMoves(*after).empty();
}

// The moves a plain search could still find keys among: every legal move
// but the stalemates.
std::string NonStalemating(TChessboard& b, const std::function<bool(const TMove&)>& keep) {
    std::vector<TMove> expected;
    for (const TMove& m : RootMoves(b))
        if (!Stalemates(b, m) && keep(m)) expected.push_back(m);
    return Texts(expected.data(), int(expected.size()), true);
}

TEST(AnalyseRootWhiteMoves, RegisterProofsDropAndLead) {
    // Queen and king against king, nine half-moves left: after White's first
    // move and Black's reply seven are left. Qh2-c7 stalemates and always
    // goes; after Qh2-b8+ Kxb8 the make-move's own verdict stands, which
    // proves nothing here, so the sacrifice always stays.
    const char* fen = "k7/8/8/8/8/8/7Q/4K3 w";
    const struct {
        const char* name;
        std::function<uint16_t(const TChessboard&)> answer;
        const char* kept;  // "all", "none", "queen" (the queen's moves), Qb8+ always
    } cases[] = {
        {"nothing generated proves nothing", [](const TChessboard&) { return uint16_t(0xFFFF); }, "all"},
        {"mates within the plies left", [](const TChessboard&) { return uint16_t(7); }, "all"},
        {"mates one half-move too long", [](const TChessboard&) { return uint16_t(9); }, "none"},
        {"no mate", [](const TChessboard&) { return uint16_t(0); }, "none"},
        {"no mate with the queen left on h2",
         [](const TChessboard& b) { return b.m_aBoard[M("h2h2").m_byFrom] == WHITE_QUEEN ? uint16_t(0) : uint16_t(0xFFFF); },
         "queen"},
    };
    FunctionCache cache;
    SetGlobalRegisterFinders(&cache);
    for (const auto& c : cases) {
        cache.answer = c.answer;
        TestPosition pos(fen, 9);
        TChessboard& b = pos.Board();
        std::vector<TMove> moves = RootMoves(b);
        const uint8_t total = uint8_t(moves.size());
        const uint8_t n = AnalyseRootWhiteMoves(b, total, moves.data());
        const std::string kept = c.kept;
        const std::string expected = NonStalemating(b, [&](const TMove& m) {
            const bool queen = m.m_byFrom == M("h2h2").m_byFrom;
            return kept == "all" || (kept == "queen" && queen) || TMove::IsSameMove(m, M("h2b8"));
        });
        EXPECT_EQ(Texts(moves.data(), n, true), expected) << c.name;
        EXPECT_EQ(b.m_pSearchContext->m_byWhiteMoveAnalysisNesting, 0) << c.name;
    }
    SetGlobalRegisterFinders(nullptr);
    EXPECT_EQ(cache.uses, 0) << "every register found is released";
}

TEST(AnalyseRootWhiteMoves, WithoutRegistersOnlyStalematesGo) {
    // Positions of the mate-search table: the analysis orders, and drops
    // only first moves that stalemate.
    const char* fens[] = {
        "8/1P6/2R5/1k6/2N5/2K5/8/8 w", "7k/8/8/8/5K2/8/8/6R1 w", "8/8/8/8/8/8/k7/2K4R w",
        "8/P7/8/2K5/3B4/1Q6/7k/8 w",   "4k3/8/8/8/1P6/8/8/R3K2R w",
    };
    for (const char* fen : fens)
        for (const uint16_t plies : {5, 7, 9}) {
            TestPosition pos(fen, plies);
            TChessboard& b = pos.Board();
            std::vector<TMove> moves = RootMoves(b);
            const uint8_t n = AnalyseRootWhiteMoves(b, uint8_t(moves.size()), moves.data());
            EXPECT_EQ(Texts(moves.data(), n, true), NonStalemating(b, [](const TMove&) { return true; }))
                << fen << " plies " << plies;
        }
}

TEST(AnalyseRootWhiteMoves, KeptOrderServesOnlyTheSameInputs) {
    // Rook, knight and pawn against the king: the mask is cut for the
    // analysis, which then orders without heuristics. The kept order is
    // reversed by hand, so an analysis that took it shows it, and one that
    // analysed afresh shows the analysis' own order.
    const char* fen = "8/1P6/2R5/1k6/2N5/2K5/8/8 w";
    const char* mirrored = "8/6P1/5R2/6k1/5N2/5K2/8/8 w";
    auto mirror = [](TMove m) {
        m.m_byFrom = uint8_t((m.m_byFrom & 0x38) + 7 - (m.m_byFrom & 7));
        m.m_byTo = uint8_t((m.m_byTo & 0x38) + 7 - (m.m_byTo & 7));
        return m;
    };
    auto analyse = [](TChessboard& b, std::vector<TMove>& moves, TRootOrder* order) {
        moves.resize(AnalyseRootWhiteMoves(b, uint8_t(moves.size()), moves.data(), false, order));
        return Texts(moves.data(), int(moves.size()), false);
    };
    TRootOrder kept;
    std::string own;
    {
        TestPosition pos(fen, 5);
        std::vector<TMove> moves = RootMoves(pos.Board());
        own = analyse(pos.Board(), moves, &kept);
        ASSERT_TRUE(kept.m_aKept[0].m_bKept);
        ASSERT_FALSE(kept.m_aKept[1].m_bKept);
        ASSERT_GE(kept.m_aKept[0].m_vMoves.size(), 3u);
    }
    std::vector<TMove>& keptMoves = kept.m_aKept[0].m_vMoves;
    std::reverse(keptMoves.begin(), keptMoves.end());
    const std::string reversed = Texts(keptMoves.data(), int(keptMoves.size()), false);
    ASSERT_NE(reversed, own);
    std::vector<TMove> mirroredOrder;
    for (const TMove& m : keptMoves) mirroredOrder.push_back(mirror(m));
    const std::string reversedMirrored = Texts(mirroredOrder.data(), int(mirroredOrder.size()), false);

    const struct {
        const char* name;
        const char* fen;
        std::function<void(TChessboard&, std::vector<TMove>&)> change;
        bool replayed;
    } cases[] = {
        {"the same position", fen, [](TChessboard&, std::vector<TMove>&) {}, true},
        {"the same moves in another order", fen,
         [](TChessboard&, std::vector<TMove>& m) { std::reverse(m.begin(), m.end()); }, true},
        {"the mirror image", mirrored, [](TChessboard&, std::vector<TMove>&) {}, true},
        {"the pass without heuristics", fen, [](TChessboard& b, std::vector<TMove>&) { b.m_byPass = 2; }, false},
        {"other search flags", fen,
         [](TChessboard& b, std::vector<TMove>&) { b.m_shSearchFlags = int16_t(b.m_shSearchFlags ^ 0x2); }, false},
        {"a move fewer", fen, [](TChessboard&, std::vector<TMove>& m) { m.pop_back(); }, false},
        {"a heuristic the cut keeps", fen,
         [](TChessboard& b, std::vector<TMove>&) { b.m_nHeuristics = SH_SINGLEQUEENMATE; }, false},
        {"another position", "8/1P6/2R5/1k6/2N5/3K4/8/8 w", [](TChessboard&, std::vector<TMove>&) {}, false},
    };
    for (const auto& c : cases) {
        TRootOrder order = kept;
        TestPosition pos(c.fen, 5);
        std::vector<TMove> moves = RootMoves(pos.Board());
        c.change(pos.Board(), moves);
        TestPosition freshPos(c.fen, 5);
        std::vector<TMove> fresh = RootMoves(freshPos.Board());
        c.change(freshPos.Board(), fresh);
        const std::string expected = c.replayed ? (std::string(c.fen) == mirrored ? reversedMirrored : reversed)
                                                : analyse(freshPos.Board(), fresh, nullptr);
        EXPECT_EQ(analyse(pos.Board(), moves, &order), expected) << c.name;
        EXPECT_EQ(pos.Board().m_pSearchContext->m_byWhiteMoveAnalysisNesting, 0) << c.name;
    }

    // The pass without heuristics keeps its order beside the first passes':
    // the mirror pass after it still finds both.
    TRootOrder order = kept;
    {
        TestPosition pos(fen, 5);
        pos.Board().m_byPass = 2;
        std::vector<TMove> moves = RootMoves(pos.Board());
        analyse(pos.Board(), moves, &order);
        EXPECT_TRUE(order.m_aKept[1].m_bKept);
    }
    TestPosition pos(mirrored, 5);
    std::vector<TMove> moves = RootMoves(pos.Board());
    EXPECT_EQ(analyse(pos.Board(), moves, &order), reversedMirrored);

    // A root with a line before it (here the double step that opens an
    // en-passant capture): its analysis reads that line, which no mirror
    // pass and no other position shares; nothing is kept.
    for (const bool line : {false, true}) {
        TestPosition p(line ? "8/1P6/2R5/1k1pP3/2N5/2K5/8/8 w - d6" : "8/1P6/2R5/1k1pP3/2N5/2K5/8/8 w", 5);
        ASSERT_EQ(p.Board().m_pParent != nullptr, line);
        TRootOrder fresh;
        std::vector<TMove> m = RootMoves(p.Board());
        analyse(p.Board(), m, &fresh);
        EXPECT_EQ(fresh.m_aKept[0].m_bKept, !line) << (line ? "with" : "without") << " a line";
    }
}

// ---------------------------------------------------------------- no-move table

TEST(NoMoveTable, ReducedPositionAndMissingTable) {
    // Black to move after White's candidate; rook and black pawns come off.
    const struct {
        const char* name;
        const char* fen;
        bool registers;
        uint16_t expected;
    } cases[] = {
        {"no legal reply once reduced", "k7/P7/1K6/8/7p/8/8/7R b", false, 1},
        {"the king takes the pawn", "k7/P7/2K5/8/7p/8/8/7R b", true, 0},
        {"no register of the reduced type", "8/k7/8/1P6/7p/8/8/K6R b", false, 0},
        {"the table file is missing", "8/k7/8/1P6/7p/8/8/K6R b", true, 0},
    };
    FunctionCache cache;
    for (const auto& c : cases) {
        SetGlobalRegisterFinders(c.registers ? &cache : nullptr);
        TestPosition pos(c.fen, 10);
        TChessboard& b = pos.Board();
        const TChessboard before = b;
        EXPECT_EQ(white_move_analysis::ProbeNoMoveTable(b), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << c.name << ": the board changed";
    }
    SetGlobalRegisterFinders(nullptr);
    EXPECT_EQ(cache.uses, 0);
}

// ---------------------------------------------------------------- promotion race after a capture

TEST(PromotionRaceAfterCapture, FlagOnlyWhenThePromotionIsStopped) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<const char*> line;
        bool flag;
    } cases[] = {
        {"root: no test", "8/4kNP1/8/8/8/8/8/7K w", {}, false},
        {"no capture: no test", "8/4kNP1/8/8/8/8/8/7K w", {"h1h2", "e7e6"}, false},
        {"promotion square out of the king's reach", "8/6P1/8/8/8/k7/1N6/7K w", {"h1h2", "a3b2"}, false},
        {"black king next to the promotion square", "8/4kNP1/8/8/8/8/8/7K w", {"h1h2", "e7f7"}, true},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 9);
        TChessboard* b = c.line.empty() ? &pos.Board() : PlayLine(pos.Board(), c.line);
        ASSERT_NE(b, nullptr) << c.name;
        b->m_shSearchFlags = int16_t(b->m_shSearchFlags & ~0x2);
        white_move_analysis::TestPromotionRaceAfterCapture(*b);
        EXPECT_EQ((b->m_shSearchFlags & 0x2) != 0, c.flag) << c.name;
    }
}

TEST(ScoringTrials, RecaptureAndKingDrive) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    } recaptures[] = {
        {"no black reply takes on the square", "k7/8/8/8/8/3P4/8/K7 b", "d3", true},
        {"the pawn is taken and nothing promotes", "k7/8/8/8/4p3/3P4/8/K7 b", "d3", false},
        // b5xa4, then the sixth-rank pawn's capture route e6xd7 with d8
        // free answers the recapture.
        {"the sixth-rank pawn's capture route", "6k1/3n4/4P3/1p6/P7/8/8/7K b", "a4", true},
        {"the king covers the capture square", "2k5/3n4/4P3/1p6/P7/8/8/7K b", "a4", false},
        {"the king steps next to the promotion square", "5k2/3n4/4P3/1p6/P7/8/8/7K b", "a4", false},
        // The black king beside the pawn's file on the eighth rank: the
        // direct push fails (the knight takes on e7), the route e6xf7 does not.
        {"the route is tried beside the king as well", "3k4/5p2/2n1P3/1p6/P7/8/8/4R2K b", "a4", true},
    };
    for (const auto& c : recaptures) {
        TestPosition pos(c.fen, 8);
        const uint8_t square = M(std::string(c.square).append(c.square).c_str()).m_byFrom;
        EXPECT_EQ(white_move_analysis::DoesRecaptureLeavePromotion(pos.Board(), square), c.expected) << c.name;
    }
    TestPosition quiet("k7/8/8/8/8/8/8/K6R b", 8);
    EXPECT_FALSE(white_move_analysis::IsCheckedKingDrivenToEdge(quiet.Board())) << "not in check";
    TestPosition takes("k7/1R6/8/8/8/8/8/K7 b", 8);
    EXPECT_FALSE(white_move_analysis::IsCheckedKingDrivenToEdge(takes.Board())) << "the checker can be taken";
    TestPosition interpose("kr6/8/8/8/8/8/8/K3Q3 b", 8);
    EXPECT_FALSE(white_move_analysis::IsCheckedKingDrivenToEdge(interpose.Board())) << "an interposition";
}

// ---------------------------------------------------------------- hand-over of the deep path

TEST(AnalyseWhiteMoves, FlatDeepListAtTheRootGoesToTheMainPath) {
    // Two rooks against the bare king in the corner: the deep path's keys
    // come out flat. At the root with few figures the main path orders the
    // list instead; below the root the deep path keeps it. Nothing is lost.
    const struct {
        const char* fen;
        bool root;
        bool deep;
    } cases[] = {
        {"7k/8/8/8/8/8/8/RR2K3 w", true, false},
        {"7k/8/8/8/8/8/8/RR2K3 w", false, true},
        {"8/8/8/4k3/8/8/8/R3K2R w", true, true},  // keys that differ stay with the deep path
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        if (!c.root) b.m_shPliesTotal = 11;
        std::vector<TMove> moves = LegalMoves(b);
        const std::string before = Texts(moves.data(), int(moves.size()), true);
        bool mate = false;
        uint8_t marked = 0;
        const uint8_t n = AnalyseWhiteMoves(b, uint8_t(moves.size()), moves.data(), &mate, &marked, false, nullptr);
        EXPECT_EQ(b.m_pSearchContext->m_bAnalyseDeepPath != 0, c.deep) << c.fen << (c.root ? " at the root" : "");
        EXPECT_EQ(Texts(moves.data(), n, true), before) << c.fen;
    }
}

// ---------------------------------------------------------------- the march set-up

TEST(KingMarchSetUp, OutermostAnalysisOnly) {
    const struct {
        uint8_t nesting, base, quicker, shortMate;
        bool open;
    } cases[] = {
        {1, 0, 0, 0, true},  // the node's own analysis
        {2, 0, 0, 0, false}, // the analysis the queen-line search runs inside it
        {3, 2, 0, 0, true},  // outermost of a nested search's context
        {2, 2, 0, 0, false},
        {1, 0, 1, 0, false}, // inside the quicker-mate search
        {1, 0, 0, 1, false}, // inside a short-mate search
    };
    TestPosition pos("7k/8/8/8/8/8/8/KQ6 w", 19);
    TSearchContext& ctx = *pos.Board().m_pSearchContext;
    for (const auto& c : cases) {
        ctx.m_byWhiteMoveAnalysisNesting = c.nesting;
        ctx.m_byAnalyseNestingBase = c.base;
        ctx.m_byQuickerMateNesting = c.quicker;
        ctx.m_byShortMateNesting = c.shortMate;
        EXPECT_EQ(white_move_analysis::IsMarchSetUpNestingOpen(pos.Board()), c.open)
            << int(c.nesting) << "/" << int(c.base) << "/" << int(c.quicker) << "/" << int(c.shortMate);
    }
    ctx.m_byWhiteMoveAnalysisNesting = ctx.m_byAnalyseNestingBase = ctx.m_byQuickerMateNesting = ctx.m_byShortMateNesting = 0;
}

TEST(KingMarchSetUp, AvoidListClearedAndLeftEmpty) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
    } cases[] = {
        {"16 half-moves left", "k7/8/8/8/8/8/8/K1Q5 w", 16},
        {"White in check", "k7/8/8/8/8/8/1q6/K1Q5 w", 19},
        {"black king with three moves", "k7/8/8/8/8/8/8/K1Q5 w", 19},
        {"no white queen", "k7/8/8/8/8/8/8/K1R5 w", 19},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 19);
        TChessboard& b = pos.Board();
        b.m_shPliesLeft = c.plies;
        b.m_pSearchContext->m_byWhiteKingAvoidCount = 5;
        CollectKingMarchAvoidSquares(b);
        EXPECT_EQ(b.m_pSearchContext->m_byWhiteKingAvoidCount, 0) << c.name;
    }
}

// After White's pass Kb8 has one move, Ka8; there the queen stands safe and
// White's pass holds (Kb8 is met by Qh8 mate), so the tree is that pass alone,
// replayed with the black king on a8: the rook reaches a7 but not a8, the
// king's square (from the analysed position it would reach a8 too); squares
// more than three steps from the king that the rook can guard are listed, the
// nearer ones it cannot reach are not.
TEST(KingMarchSetUp, AvoidListFollowsThePassLine) {
    TestPosition pos("1k6/8/1K6/8/8/7Q/8/r7 w", 19);
    TChessboard& b = pos.Board();
    CollectKingMarchAvoidSquares(b);
    const TSearchContext& ctx = *b.m_pSearchContext;
    std::vector<std::string> got;
    for (int i = 0; i < ctx.m_byWhiteKingAvoidCount; ++i) {
        const uint8_t s = ctx.m_aWhiteKingAvoidSquares[i];
        got.push_back({char('a' + (s & 7)), char('1' + (s >> 3))});
    }
    const auto listed = [&](const char* sq) { return std::find(got.begin(), got.end(), sq) != got.end(); };
    for (const char* sq : {"a7", "h1", "b2", "e4", "h5"}) EXPECT_TRUE(listed(sq)) << sq;
    for (const char* sq : {"a8", "b8", "b7", "c6", "d5"}) EXPECT_FALSE(listed(sq)) << sq;
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
}

}  // namespace
