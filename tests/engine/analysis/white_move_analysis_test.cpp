// The white-move analysis: its frame and exits, the candidate evaluation on
// real positions, the short mate tests through the register, and the keys
// of both paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/mate/mate_search.h"
#include "engine/analysis/move_hints.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

using namespace white_move_analysis;

namespace {

TMove M(const char* text) {
    const auto sq = [](const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); };
    return TMove{sq(text), sq(text + 2), 0, 0};
}

struct AnalysisRun {
    uint8_t result = 0;
    uint8_t marked = 0;
    std::vector<TMove> moves;
};

AnalysisRun Analyse(TChessboard& b, std::vector<TMove> moves) {
    AnalysisRun run;
    run.moves = moves;
    bool mate = true;
    const uint8_t nesting = b.m_pSearchContext->m_byWhiteMoveAnalysisNesting;
    run.result = AnalyseWhiteMoves(b, uint8_t(moves.size()), run.moves.data(), &mate, &run.marked, false, nullptr);
    EXPECT_FALSE(mate) << "these positions are too big for the tablebase step";
    EXPECT_EQ(b.m_pSearchContext->m_byWhiteMoveAnalysisNesting, nesting) << "nesting not restored";
    return run;
}

std::vector<TMove> AllMoves(TChessboard& b) {
    TMove list[NODE_MOVE_LIST_SIZE];
    uint8_t n = 0;
    if (b.m_chWhiteChecker >= 0) n = b.GenerateWhiteCheckEvasions(list);
    else
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] & COLOUR_WHITE) n = uint8_t(n + b.GenerateWhitePieceMoves(uint8_t(s), list + n));
    return std::vector<TMove>(list, list + n);
}

bool Accepted(TChessboard& b, TMove m) {
    TChessboard* child = PrepareChild(b);
    return child && MakeWhiteMove(*child, m);
}

// ---------------------------------------------------------------- frame

// King and pawn: no white figure, so the main path judges.
constexpr const char* kPinnedPawn = "7k/8/8/8/1b6/8/3P4/4K3 w";

TEST(AnalyseWhiteMoves, CountsAndRefusedCandidates) {
    TestPosition pos(kPinnedPawn, 9);
    TChessboard& b = pos.Board();
    EXPECT_EQ(Analyse(b, {}).result, 0);
    // d2-d3 leaves the king to the bishop: refused, behind the kept count.
    const AnalysisRun run = Analyse(b, {M("d2d3"), M("e1f1"), M("e1e2")});
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.moves[2].m_byFrom, M("d2d3").m_byFrom);
    EXPECT_EQ(run.moves[2].m_chScore, 127);
    EXPECT_EQ(b.m_pSearchContext->m_bAnalyseDeepPath, 0);
}

TEST(AnalyseWhiteMoves, SkipWorstMovesCut) {
    const struct { int kept, result; } cases[] = {{0, 0}, {24, 24}, {25, 25}, {30, 25}, {31, 25}, {40, 32}, {200, 160}};
    for (const auto& c : cases) EXPECT_EQ(CutWorstMoves(uint8_t(c.kept)), c.result) << c.kept;

    // The heuristic cuts the list in every pass and in safe mode (it only
    // leaves candidates out); without it the whole list is searched. The
    // knight rule keeps the main path, the two rooks the deep path.
    FakeProblem problem;
    const struct { const char* fen; uint32_t mask; uint8_t pass; bool safe; bool cut; } runs[] = {
        {"4k3/8/8/8/8/8/8/R2QK2R w", SH_SKIPWORSTWHITEMOVES | SH_CAPTUREKNIGHT, 1, false, true},
        {"4k3/8/8/8/8/8/8/R2QK2R w", SH_SKIPWORSTWHITEMOVES | SH_CAPTUREKNIGHT, 2, false, true},
        {"4k3/8/8/8/8/8/8/R2QK2R w", SH_SKIPWORSTWHITEMOVES | SH_CAPTUREKNIGHT, 1, true, true},
        {"4k3/8/8/8/8/8/8/R2QK2R w", SH_CAPTUREKNIGHT, 1, false, false},
        {"4k3/8/8/8/8/8/8/R2QK2R w", SH_SKIPWORSTWHITEMOVES, 2, true, true},
        {"4k3/8/8/8/8/8/8/R2QK2R w", 0, 2, false, false},
    };
    for (const auto& c : runs) {
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        b.m_nHeuristics = c.mask;
        b.m_byPass = c.pass;
        problem.m_bSafeMode = c.safe;
        problem.Attach(b);
        const std::vector<TMove> moves = AllMoves(b);
        int legal = 0;
        for (const TMove& m : moves) legal += Accepted(b, m);
        ASSERT_GE(legal, 30);
        EXPECT_EQ(Analyse(b, moves).result, c.cut ? CutWorstMoves(uint8_t(legal)) : legal)
            << std::hex << c.mask << " pass " << int(c.pass) << " safe " << c.safe;
        Detach(b);
    }
}

TEST(AnalyseWhiteMoves, StopForAllThreadsReturnsTheListUnsorted) {
    FakeProblem problem;
    problem.m_byRunState = RUNSTATE_STOP;
    problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
    TestPosition pos(kPinnedPawn, 9);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    std::vector<TMove> moves = {M("d2d3"), M("e1f1"), M("e1e2")};
    for (TMove& m : moves) m.m_chScore = 42;
    const AnalysisRun run = Analyse(b, moves);
    EXPECT_EQ(run.result, 3);
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_TRUE(TMove::IsSameMove(run.moves[i], moves[i]));
        EXPECT_EQ(run.moves[i].m_chScore, 42);
    }
    Detach(b);
}

TEST(AnalyseWhiteMoves, SafeModeRepetitionStaysKeptBehindTheOthers) {
    TestPosition pos("4k3/p7/8/8/8/8/P7/4K3 w", 11);
    TChessboard* b = PlayLine(pos.Board(), {"e1d1", "e8d8", "d1e1", "d8e8"});
    ASSERT_NE(b, nullptr);
    for (const uint8_t pass : {uint8_t(1), uint8_t(2)}) {
        b->m_byPass = pass;
        const AnalysisRun run = Analyse(*b, {M("e1d1"), M("e1f1"), M("a2a3")});
        EXPECT_EQ(run.result, 3);
        const bool repeats = run.moves[2].m_byTo == M("e1d1").m_byTo && run.moves[2].m_chScore == 126;
        EXPECT_EQ(repeats, pass == 2) << "safe mode (pass 2) alone marks the repetition";
    }
}

// The key white figure's move off its line to the black king: dropped
// unsearched below the root (in safe mode too), kept behind the ordinary
// keys at the root; moves along the line stay.
TEST(AnalyseWhiteMoves, KeyFigureLeavingItsLine) {
    FakeProblem problem;
    for (const bool root : {true, false})
        for (const bool safe : {false, true}) {
            TestPosition pos("4k3/4n3/8/8/8/8/8/4R1KR w", 9);
            TChessboard& b = pos.Board();
            b.m_nHeuristics = SH_KEYWHITEFIGURE;
            b.m_pSearchContext->m_byKeyWhiteFigureSquare = M("e1e2").m_byFrom;
            b.m_pSearchContext->m_bKeyWhiteFigureIsRook = true;
            if (!root) b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 2);
            problem.m_bSafeMode = safe;
            problem.Attach(b);
            const std::vector<TMove> moves = AllMoves(b);
            int legal = 0, offLine = 0;
            for (const TMove& m : moves) {
                legal += Accepted(b, m);
                offLine += m.m_byFrom == M("e1e2").m_byFrom && FileOf(m.m_byTo) != 4;
            }
            ASSERT_EQ(offLine, 5);
            const AnalysisRun run = Analyse(b, moves);
            Detach(b);
            ASSERT_EQ(b.m_pSearchContext->m_bAnalyseDeepPath, 1) << "two rooks take the deep path";
            EXPECT_EQ(run.result, root ? legal : legal - offLine) << root << safe;
            for (const TMove& m : run.moves) {
                if (m.m_byFrom != M("e1e2").m_byFrom) continue;
                const uint8_t key = uint8_t(m.m_chScore);
                if (FileOf(m.m_byTo) != 4) EXPECT_EQ(key, root ? 127 : 255) << MoveText(m) << root << safe;
                else EXPECT_LT(key, 127) << MoveText(m) << root << safe;
            }
        }
}

// A hint with no pattern puts its move first (-128); one whose two-letter
// pattern matches the seventh rank comes next (-128 + level 3 - 2).
TEST(AnalyseWhiteMoves, StoredHintsKeyTheirMoves) {
    static TMoveHints hints;
    hints = TMoveHints{};
    hints.m_byHintMaxLetters = 2;
    TMoveHint first;
    first.m_chFrom = int8_t(M("e1e2").m_byFrom);
    first.m_chTo = int8_t(M("e1e2").m_byTo);
    TMoveHint second;
    second.m_chTo = int8_t(M("d2d4").m_byTo);
    second.m_sPattern = "PP6";
    TMoveHint unmatched;
    unmatched.m_chTo = int8_t(M("d2d3").m_byTo);
    unmatched.m_sPattern = "P7";  // does not describe the rank
    hints.m_mapHints[1] = {first, unmatched};
    hints.m_mapHints[0] = {second};
    FakeProblem problem;
    problem.m_Calls.m_pfnMoveHints = [](const TRunProblemFields&) -> const TMoveHints* { return &hints; };
    TestPosition pos("7k/PP6/8/8/8/8/3P4/4K3 w", 9);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    const AnalysisRun run = Analyse(b, {M("d2d3"), M("d2d4"), M("e1f1"), M("e1e2")});
    Detach(b);
    EXPECT_EQ(run.result, 4);
    EXPECT_EQ(run.moves[0].m_byTo, M("e1e2").m_byTo);
    EXPECT_EQ(run.moves[0].m_chScore, -128);
    EXPECT_EQ(run.moves[1].m_byTo, M("d2d4").m_byTo);
    EXPECT_EQ(run.moves[1].m_chScore, -127);
}

// An indication hint keys its move only while the problem's stored
// indications match the line; the key of the hint's list is passed on.
TEST(AnalyseWhiteMoves, IndicationHintsAskTheStoredIndications) {
    static TMoveHints hints;
    hints = TMoveHints{};
    TMoveHint indicated;
    indicated.m_chTo = int8_t(M("e1e2").m_byTo);
    indicated.m_bIndication = true;
    hints.m_mapHints[0] = {indicated};
    hints.m_bHintsForAllMoves = true;
    static std::vector<int16_t> asked;
    static bool matches;
    for (const bool match : {false, true}) {
        matches = match;
        asked.clear();
        FakeProblem problem;
        problem.m_Calls.m_pfnMoveHints = [](const TRunProblemFields&) -> const TMoveHints* { return &hints; };
        problem.m_Calls.m_pfnMatchStoredIndication = [](const TRunProblemFields&, int16_t key, const TChessboard&) {
            asked.push_back(key);
            return matches;
        };
        TestPosition pos("7k/PP6/8/8/8/8/3P4/4K3 w", 9);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        const AnalysisRun run = Analyse(b, {M("d2d3"), M("d2d4"), M("e1f1"), M("e1e2")});
        Detach(b);
        EXPECT_EQ(run.result, 4);
        EXPECT_FALSE(asked.empty());
        for (const int16_t key : asked) EXPECT_EQ(key, 0);
        const bool first = run.moves[0].m_byTo == M("e1e2").m_byTo && run.moves[0].m_chScore == -128;
        EXPECT_EQ(first, match) << (match ? "a matching indication" : "no matching indication");
    }
}

// ---------------------------------------------------------------- keys

// The score the analysis gives `move` among all White's moves.
int ScoreOf(TChessboard& b, TMove move) {
    const AnalysisRun run = Analyse(b, AllMoves(b));
    for (const TMove& m : run.moves)
        if (m.m_byFrom == move.m_byFrom && m.m_byTo == move.m_byTo) return m.m_chScore;
    ADD_FAILURE() << "move not in the list";
    return 0;
}

TEST(AnalysisKeys, SweepingRookHeuristicMarksDownTheStackCapture) {
    // The king takes d4 between d5 and d3, neither of which Black guards.
    TestPosition pos("7k/8/8/3pK3/3p4/3p4/8/R7 w", 15);
    TChessboard& b = pos.Board();
    b.m_nHeuristics = 0;
    const int plain = ScoreOf(b, M("e5d4"));
    b.m_nHeuristics = SH_SWEEPINGWHITEROOK;
    EXPECT_EQ(ScoreOf(b, M("e5d4")), plain + 12);
}

// After a queen promotion, a move that keeps White's material gain earns
// four coarse points; the problem's option leaves that follow-up out.
TEST(AnalysisKeys, QueenPromotionFollowUpAndTheProblemOption) {
    int keys[2] = {};
    for (const bool off : {false, true}) {
        FakeProblem problem;
        problem.m_bNoPromotionFollowUp = off;
        TestPosition pos("k7/4P3/8/8/8/8/r7/4K3 w", 15);
        TChessboard* b = PlayLine(pos.Board(), {"e7e8q", "a8b7"});
        ASSERT_NE(b, nullptr);
        problem.Attach(*b);
        b->m_nHeuristics = SH_CAPTUREKNIGHT;  // the main path
        keys[off] = ScoreOf(*b, M("e8f7"));
        Detach(*b);
    }
    EXPECT_EQ(keys[1] - keys[0], 16);
}

TEST(AnalysisKeys, DeepPathKeyNeverDropsAKeptCandidate) {
    const struct { int score, key; } cases[] = {{0, 0},   {5, 5},     {252, 252}, {253, 253}, {254, 253},
                                                {300, 253}, {-1, 253}, {-2, 254},  {-3, 253},  {-4, 0}, {-300, 0}};
    for (const auto& c : cases) EXPECT_EQ(DeepPathKey(int16_t(c.score)), c.key) << c.score;
    const struct { int key, shifted; } shifts[] = {{0, 0}, {1, 0}, {253, 252}, {254, 253}, {255, 255}};
    for (const auto& c : shifts) EXPECT_EQ(ShiftDeepPathKey(uint8_t(c.key)), c.shifted) << c.key;
    const struct { int key, shifted; } mainShifts[] = {{-128, -128}, {-127, -128}, {0, -1}, {126, 125}, {127, 127}};
    for (const auto& c : mainShifts) EXPECT_EQ(ShiftMainPathKey(int8_t(c.key)), c.shifted) << c.key;
}

// The promotion scan of both paths: a blocked pawn does not count, a safe
// capture of the checker does, and the first pawn from a7 that passes wins.
TEST(AnalysisKeys, PromotionScan) {
    const struct { const char* fen; const char* pawn; } cases[] = {
        {"n6k/P7/8/8/8/8/8/K7 w", "none"},
        {"1r5k/P7/8/8/8/8/8/1K6 w", "a7"},
        {"1r5k/P7/8/8/8/8/8/K6r w", "none"},
        {"n7/P6P/8/8/8/8/8/K3k3 w", "h7"},
        {"7k/P6P/8/8/8/8/8/K7 w", "a7"},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 9);
        const uint8_t s = FindSafelyPromotingPawn(pos.Board());
        EXPECT_EQ(s > 63 ? std::string("none") : MoveText(TMove{s, s, 0, 0}).substr(0, 2), c.pawn) << c.fen;
    }
}

// Whatever path runs and whatever the keys, every candidate the make-move
// accepts stands within the returned count, and nothing else does.
TEST(AnalyseWhiteMoves, EveryAcceptedCandidateIsSearched) {
    std::mt19937 rng(2024);
    TestPosition pos;
    int tested = 0, deep = 0;
    while (tested < 40) {
        if (!pos.Randomize(rng, 5, 9)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        b.m_shPliesTotal = 11;
        b.m_byPass = uint8_t(1 + tested % 2);
        const std::vector<TMove> moves = AllMoves(b);
        int legal = 0;
        for (const TMove& m : moves) legal += Accepted(b, m);
        const AnalysisRun run = Analyse(b, moves);
        deep += b.m_pSearchContext->m_bAnalyseDeepPath;
        ASSERT_EQ(run.result, legal) << pos.Fen();
        for (int i = 0; i < int(run.moves.size()); ++i) {
            TMove m = run.moves[i];
            m.m_byPromotion &= KIND_MASK;
            EXPECT_EQ(Accepted(b, m), i < run.result) << pos.Fen() << " " << MoveText(m);
        }
    }
    EXPECT_GT(deep, 0) << "the deep path should run on some of these";
}

// ---------------------------------------------------------------- evaluation

int16_t Evaluate(TChessboard& b, TMove move, TCandidateMoveInfo& info) {
    info = TCandidateMoveInfo(move);
    return EvaluateWhiteCandidateMove(b, info, 0, false, 0, false);
}

TEST(CandidateEvaluation, CodesOnRealPositions) {
    {
        TestPosition pos(kPinnedPawn, 9);
        TCandidateMoveInfo info(M("d2d3"));
        EXPECT_EQ(Evaluate(pos.Board(), M("d2d3"), info), CANDIDATE_REFUSED);
    }
    {
        // The quiet key of a mate in two (castling), tested at depth 3 at
        // the top of a mate-in-three search: every reply mated.
        TestPosition pos("8/8/8/8/5R2/6k1/8/4K2R w", 5);
        TCandidateMoveInfo info(M("e1g1"));
        EXPECT_EQ(Evaluate(pos.Board(), M("e1g1"), info), 0);
        EXPECT_GT(info.m_byLegalReplies, 0);
        EXPECT_FALSE(info.m_bStalemate);
        // A move that lets the king go has open replies.
        EXPECT_GT(Evaluate(pos.Board(), M("h1h2"), info), 0);
    }
    {
        TestPosition pos("k7/8/1K6/2Q5/8/8/8/8 w", 5);
        TCandidateMoveInfo info(M("c5c7"));
        EXPECT_EQ(Evaluate(pos.Board(), M("c5c7"), info), 0);
        EXPECT_TRUE(info.m_bStalemate);
        EXPECT_EQ(info.m_byLegalReplies, 0);
    }
    {
        // A pass is White's null move on the next slot.
        TestPosition pos("k7/8/1K6/2Q5/8/8/8/8 w", 5);
        TChessboard& b = pos.Board();
        const uint8_t k = b.WhiteKingSquare();
        TCandidateMoveInfo info(TMove{k, k, 0, 0});
        const int16_t code = Evaluate(b, TMove{k, k, 0, 0}, info);
        EXPECT_GE(code, 0);
        ASSERT_NE(info.m_pAfterMove, nullptr);
        EXPECT_TRUE(info.m_pAfterMove->m_LastMove.IsPass());
        EXPECT_EQ(info.m_pAfterMove->m_shPliesLeft, b.m_shPliesLeft - 1);
        EXPECT_EQ(std::memcmp(info.m_pAfterMove->m_aBoard, b.m_aBoard, 64), 0);
    }
}

// The recapture minimum of the king-zone score (read by the material-offer
// rule): the least score over the open replies that take on the candidate's
// target, whatever the other open replies score.
TEST(CandidateEvaluation, ZoneScoreOverRecapturesOnly) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        std::vector<const char*> recaptures;
    } cases[] = {
        {"a pawn takes", "4k3/8/8/2p5/8/8/6N1/3R2BK w", "d1d4", {"c5d4"}},
        {"pawn and knight take", "4k3/8/8/1np5/8/8/6N1/3R2BK w", "d1d4", {"c5d4", "b5d4"}},
        {"nothing takes", "4k3/8/8/2p5/8/8/6N1/3R2BK w", "d1d3", {}},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 5);
        TChessboard& b = pos.Board();
        int expected = 32767;
        for (const char* reply : c.recaptures) {
            TChessboard* after = PlayLine(b, {c.move, reply});
            ASSERT_NE(after, nullptr) << c.name;
            expected = std::min(expected, int(ScoreBlackKingZone(*after)));
        }
        TCandidateMoveInfo info(M(c.move));
        EXPECT_GT(Evaluate(b, M(c.move), info), int(c.recaptures.size())) << c.name << ": other open replies";
        EXPECT_EQ(info.m_shLowestZoneScoreOnTarget, expected) << c.name;
    }
}

// The watched pawn of the deep path on the seventh rank: a black king
// reply beside the square in front of it stops it, unless the pawn can
// still promote safely by a capture.
TEST(CandidateEvaluation, WatchedSeventhRankPawn) {
    const struct {
        const char* name;
        const char* fen;
        bool stopped;
    } cases[] = {
        // Ke6-f7 stands beside g8; the other king moves do not.
        {"nothing to take", "8/6P1/4k3/8/8/8/R7/K7 w", true},
        {"the pawn takes the knight on h8", "7n/6P1/4k3/8/8/8/R7/K7 w", false},
        {"the knight on h8 guarded", "7n/6P1/4k3/8/8/7r/R7/K7 w", true},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 9);
        TCandidateMoveInfo info(M("a1b1"));
        info.m_byWatchedPawnSquare = M("g7g8").m_byFrom;
        EvaluateWhiteCandidateMove(pos.Board(), info, 1, false, 0, false);
        EXPECT_FALSE(info.m_bWatchedPawnCaptured) << c.name;
        EXPECT_EQ(info.m_bWatchedPawnStopped, c.stopped) << c.name;
    }
}

// ---------------------------------------------------------------- register

struct KeyedRegister {
    static inline std::map<std::pair<std::string, uint16_t>, bool> s_Entries;
    static inline int s_nFinds = 0, s_nStores = 0;
    static std::string Squares(const TChessboard& b) { return std::string(b.m_aBoard, b.m_aBoard + 64); }
    static uint8_t Find(TChessboard& b, uint16_t plies, uint16_t) {
        ++s_nFinds;
        const auto it = s_Entries.find({Squares(b), plies});
        return it == s_Entries.end() ? REG_NOTHING : it->second ? REG_MATE : REG_NO_MATE;
    }
    static void Insert(TChessboard& b, uint16_t plies, bool mate) {
        ++s_nStores;
        s_Entries[{Squares(b), plies}] = mate;
    }
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

TEST(ShortMateTests, MateInThreeIsStoredUnderKeyFiveAndAnsweredFromIt) {
    const TTemporaryRegisterLink link{&KeyedRegister::Find, &KeyedRegister::Insert, &KeyedRegister::InsertDoubtful};
    SetTemporaryRegisterLink(&link);
    KeyedRegister::s_Entries.clear();
    TestPosition pos("8/8/8/8/5R2/6k1/8/4K2R w", 9);
    TChessboard& b = pos.Board();
    b.m_shPliesTotal = 11;
    const std::string squares = KeyedRegister::Squares(b);
    EXPECT_TRUE(FindMateIn3WithTempRegister(b));
    ASSERT_EQ(KeyedRegister::s_Entries.count({squares, 5}), 1u);
    EXPECT_TRUE((KeyedRegister::s_Entries[{squares, 5}]));
    // The second call is answered by the stored entry: nothing is stored again.
    const int stores = KeyedRegister::s_nStores;
    EXPECT_TRUE(FindMateIn3WithTempRegister(b));
    EXPECT_EQ(KeyedRegister::s_nStores, stores);
    // A stored no-mate is believed as well.
    KeyedRegister::s_Entries[{squares, 5}] = false;
    EXPECT_FALSE(FindMateIn3WithTempRegister(b));
    // Too short a search stores nothing.
    KeyedRegister::s_Entries.clear();
    b.m_shPliesTotal = 9;
    EXPECT_TRUE(FindMateIn3WithTempRegister(b));
    EXPECT_EQ(KeyedRegister::s_Entries.size(), 0u);
    SetTemporaryRegisterLink(nullptr);
}

// A register that calls every position mated, and counts the asks.
struct MatedRegister {
    static inline int s_nFinds = 0;
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return ++s_nFinds, REG_MATE; }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

// In a search from the current position a reply two half-moves from the
// horizon is asked in the temporary register only while a quicker-mate
// search with an allowance runs on the context.
TEST(CandidateEvaluation, ShortReplyAskedInTheRegisterOnlyInAQuickerMateSearch) {
    const TTemporaryRegisterLink link{&MatedRegister::Find, &MatedRegister::Insert, &MatedRegister::InsertDoubtful};
    const struct {
        uint8_t nesting;
        int16_t extra;
        bool asked;
    } rows[] = {{0, 0, false}, {1, 0, false}, {0, 2, false}, {1, 2, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "nesting " << int(r.nesting) << ", allowance " << r.extra);
        FakeProblem problem;
        TestPosition pos("7k/8/8/8/8/8/8/R5K1 w", 3);
        TChessboard& b = pos.Board();
        b.m_shPliesTotal = 11;
        problem.Attach(b);
        problem.m_bCurrentPositionSearch = true;
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_byQuickerMateNesting = r.nesting;
        ctx.m_shQuickerMateExtraMoves = r.extra;
        SetTemporaryRegisterLink(&link);
        TCandidateMoveInfo info(M("g1g2"));
        Evaluate(b, M("g1g2"), info);
        SetTemporaryRegisterLink(nullptr);
        ctx.m_byQuickerMateNesting = 0;
        ctx.m_shQuickerMateExtraMoves = 0;
        EXPECT_EQ(info.m_bReplyMatedInRegister, r.asked);
    }
}

TEST(ShortMateTests, AgreeWithBruteForce) {
    std::mt19937 rng(77);
    TestPosition pos;
    int tested = 0;
    while (tested < 60) {
        if (!pos.Randomize(rng, 3, 5)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        EXPECT_EQ(FindMateIn3WithTempRegister(b), OracleWhiteMates(b, 5)) << pos.Fen();
    }
}

}  // namespace
