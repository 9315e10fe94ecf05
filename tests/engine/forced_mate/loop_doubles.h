#pragma once
// Doubles of the routines the first-move loop calls: the test scripts their
// answers and reads what the loop asked, in order.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/detail/first_move_loop_body.h"
#include "engine/forced_mate/settings.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/search_test_support.h"
#include "wait_until.h"

namespace ffm_test {

using ffm::LoopSettings;
using ffm::NodeSettings;

struct LoopScript {
    // Answers. Defaults: the generator lists the assigned move alone, every
    // node proves its reply, the ordering keeps the legal replies.
    std::function<uint8_t(TChessboard&, TMove*, const TMove&)> generate;
    std::function<uint8_t(TChessboard&, const NodeSettings&)> node;
    std::function<int(TChessboard&, int, TMove*)> order;
    std::function<int8_t(TChessboard&)> fullSearch;  // default: no mate
    bool knightTour = false;
    bool promotedPawn = false;
    uint8_t level2Then3 = 0;

    // What the loop asked.
    std::atomic<int> generated{0};
    std::vector<std::pair<int, bool>> generators;  // level, VerifyHeuristics 1
    std::vector<bool> knightFlags;
    std::atomic<int> nodeCount{0};
    std::vector<NodeSettings> nodes;
    std::vector<int> levelAtNode;  // the context's level byte during each node call
    std::vector<std::pair<bool, bool>> orders;  // VerifyHeuristics 1, log
    int fullSearches = 0;
    int level2Then3Calls = 0;
    std::vector<std::string> log;
};

inline LoopScript* g_pScript = nullptr;

struct ScriptedDeps : ffm::LoopDeps {
    template <int L, bool Verify>
    static uint8_t GenerateFirstMoves(TChessboard& b, TMove* list, const TMove& assigned, bool knightTour) {
        LoopScript& s = *g_pScript;
        s.generators.push_back({L, Verify});
        s.knightFlags.push_back(knightTour);
        s.generated.fetch_add(1);
        if (s.generate) return s.generate(b, list, assigned);
        list[0] = assigned;
        return 1;
    }
    template <NodeSettings S>
    static uint8_t Node(TChessboard& b, uint16_t bound) {
        EXPECT_EQ(bound, ffm::kReplyBound);
        LoopScript& s = *g_pScript;
        s.nodes.push_back(S);
        s.levelAtNode.push_back(b.m_pSearchContext->m_chFFMLevel);
        const uint8_t answer = s.node ? s.node(b, S) : uint8_t(1);
        s.nodeCount.fetch_add(1);
        return answer;
    }
    template <int8_t V, bool Explicit>
    static uint8_t Level2Then3(TChessboard&, uint16_t bound) {
        EXPECT_EQ(bound, ffm::kRootBound);
        ++g_pScript->level2Then3Calls;
        return g_pScript->level2Then3;
    }
    template <bool Verify, bool Log>
    static int OrderReplies(TChessboard& b, int count, TMove* replies) {
        g_pScript->orders.push_back({Verify, Log});
        if (g_pScript->order) return g_pScript->order(b, count, replies);
        return b.FilterLegalBlackMoves(replies, static_cast<uint8_t>(count));
    }
    static int8_t FullMateSearch(TChessboard& b, bool) {
        ++g_pScript->fullSearches;
        return g_pScript->fullSearch ? g_pScript->fullSearch(b) : int8_t(0);
    }
    static bool KnightTourRepetition(const TChessboard&) { return g_pScript->knightTour; }
    static bool PromotedBlackPawn(const TChessboard&, uint8_t) { return g_pScript->promotedPawn; }
    static void LogMove(TChessboard& b, const TMove& m) { g_pScript->log.push_back("move " + MoveText(m) + " " + std::to_string(b.m_shPliesLeft)); }
    static void LogResult(TChessboard& b, uint8_t r) {
        g_pScript->log.push_back("result " + std::to_string(r) + " " + std::to_string(b.m_shPliesLeft));
    }
};

// A test's script, installed for its lifetime.
struct ScopedScript : LoopScript {
    ScopedScript() { g_pScript = this; }
    ~ScopedScript() { g_pScript = nullptr; }
};

// Runs the loop member L with the doubles on `root`, the assigned move given
// as MoveText writes it.
template <LoopSettings L>
uint8_t RunLoop(TChessboard& root, const char* assigned) {
    TMove m{};
    for (const TMove& legal : LegalMoves(root))
        if (MoveText(legal) == assigned) m = legal;
    EXPECT_NE(m.m_byFrom, m.m_byTo) << assigned << " is not legal here";
    root.m_pSearchContext->m_nAssignedFirstMove = m;
    return ffm::FindForcedMateFirstMoves<L, ScriptedDeps>(root, ffm::kRootBound);
}

inline TMove MoveOf(const char* text) {
    return TMove{SquareOf(text[0] - 'a', text[1] - '1'), SquareOf(text[2] - 'a', text[3] - '1'), 0, 0};
}

// The temporary register as a spy: what was stored, and for how many
// half-moves.
struct RegisterSpy {
    struct Entry {
        std::string squares;
        uint16_t plies;
        bool mate;
    };
    static inline std::vector<Entry> s_entries;
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard& b, uint16_t plies, bool mate) {
        s_entries.push_back({std::string(reinterpret_cast<const char*>(b.m_aBoard), 64), plies, mate});
    }
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};

    RegisterSpy() {
        s_entries.clear();
        SetTemporaryRegisterLink(&kLink);
    }
    ~RegisterSpy() { SetTemporaryRegisterLink(nullptr); }
};

}  // namespace ffm_test
