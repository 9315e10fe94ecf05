#pragma once
// Compile-time settings of the forced-mate search: what tells one member of
// the node, of the first-move loop and of the worker dispatch from another.
//
// The node (FindForcedMate) is one template over NodeSettings. Its grid has
// 720 cells: 10 levels x VerifyHeuristics {1, 0, -1} x moves log x temporary
// register x extra pruning test x quicker-mate depth {9, 11, 0x7fff}. A few
// members lie outside the grid (the short searches of the pruning test and
// the refutation searches of the candidate expansion).
//
// The first-move loop (FindForcedMateFirstMoves) is one template over
// LoopSettings: 10 levels x VerifyHeuristics x moves log x quicker-mate class
// (the level's default depth, or the depth the problem sets), 120 members.
#include <cstdint>

namespace ffm {

// Temporary-register use of a node: none, lookup and store, store only.
enum class Reg : uint8_t { Off, On, StoreOnly };

// The node's body: the ordinary one, or the level-2 node of the prelude of
// levels 7 to 9 (no quick search, every reply answered by the level-2 node
// and, when the line repeats a knight tour, the level-3 node).
enum class Body : uint8_t { Main, Level2Then3 };

inline constexpr int16_t kExplicitDepth = 0x7fff;  // the member for a depth the user sets

struct NodeSettings {
    int8_t level;
    int8_t verify;  // VerifyHeuristics: 1, 0, -1
    bool log;
    Reg reg;
    bool extraPruning;
    int16_t qmDepth;  // grid: 9, 11, 0x7fff; outside it 0, 3, 7
    bool canSplit = true;
    Body body = Body::Main;
    constexpr bool operator==(const NodeSettings&) const = default;
};

struct LoopSettings {
    int8_t level;
    int8_t verify;
    bool log;
    bool explicitQm;  // the problem sets m_shLookForQuickerMateDepth (0 or more)
    constexpr bool operator==(const LoopSettings&) const = default;
};

// ------------------------------------------------------------ bounds
// The loop calls its nodes with 32766 and the level-2-then-3 prelude with
// 32767; a node's half-move budget is 2 x bound - 1, so neither limits.
inline constexpr uint16_t kRootBound = 0x7fff;
inline constexpr uint16_t kReplyBound = 0x7ffe;
inline constexpr uint16_t kWorkerBound = 0x7fff;
inline constexpr uint8_t kKnightTourPairs = 8;
inline constexpr uint8_t kLevelRetry = 3;

// ------------------------------------------------------------ the grid

inline constexpr int kLevels = 10;
inline constexpr int kGridSize = 720;
inline constexpr int8_t kVerifyByIndex[3] = {-1, 0, 1};
inline constexpr int16_t kDepthByIndex[3] = {9, 11, kExplicitDepth};

constexpr int VerifyIndex(int v) { return v == -1 ? 0 : v == 0 ? 1 : v == 1 ? 2 : -1; }
constexpr int DepthIndex(int d) { return d == 9 ? 0 : d == 11 ? 1 : d == kExplicitDepth ? 2 : -1; }

// The worker dispatch's order: level, VerifyHeuristics, log, then register
// (on before off), extra pruning (on before off), depth (9, 11, 0x7fff).
constexpr int GridIndex(const NodeSettings& s) {
    const int v = VerifyIndex(s.verify), d = DepthIndex(s.qmDepth);
    if (s.level < 0 || s.level >= kLevels || v < 0 || d < 0 || s.reg == Reg::StoreOnly || !s.canSplit ||
        s.body != Body::Main)
        return -1;
    const int reg = s.reg == Reg::On ? 0 : 1, prune = s.extraPruning ? 0 : 1;
    return ((((s.level * 3 + v) * 2 + int(s.log)) * 2 + reg) * 2 + prune) * 3 + d;
}

constexpr NodeSettings GridSettings(int i) {
    const int d = i % 3, prune = (i / 3) % 2, reg = (i / 6) % 2, log = (i / 12) % 2, v = (i / 24) % 3, level = i / 72;
    return NodeSettings{int8_t(level), kVerifyByIndex[v], log != 0, reg == 0 ? Reg::On : Reg::Off,
                        prune == 0, kDepthByIndex[d]};
}

constexpr bool GridRoundTrips() {
    for (int i = 0; i < kGridSize; ++i)
        if (GridIndex(GridSettings(i)) != i) return false;
    return true;
}
static_assert(GridRoundTrips(), "every grid cell has exactly one index");

// ------------------------------------------------------------ outside the grid

// The short searches of the special-heuristics pruning test, and the level-3
// node the second of them retries with.
inline constexpr NodeSettings kFindShortMateForPruning{3, 0, false, Reg::On, false, 3};
inline constexpr NodeSettings kFindShortMateForPruningB{0, 0, false, Reg::On, true, 0};
inline constexpr NodeSettings kShortSearchLevel3Node{3, 0, false, Reg::On, true, 0};
// The refutation searches of the candidate expansion: store only, no split.
inline constexpr NodeSettings kNoSplitLevel2{2, 1, false, Reg::StoreOnly, false, 7, false};
inline constexpr NodeSettings kNoSplitLevel3{3, 1, false, Reg::StoreOnly, false, 7, false};

static_assert(GridIndex(kFindShortMateForPruning) < 0 && GridIndex(kFindShortMateForPruningB) < 0 &&
              GridIndex(kShortSearchLevel3Node) < 0 && GridIndex(kNoSplitLevel2) < 0 && GridIndex(kNoSplitLevel3) < 0);

// The level-2-then-3 node of the prelude, one per VerifyHeuristics value and
// quicker-mate class (11, the default of levels 7 to 9, or the user's).
constexpr NodeSettings Level2Then3Node(int8_t verify, bool explicitQm) {
    return NodeSettings{2, verify, false, Reg::On, false, explicitQm ? kExplicitDepth : int16_t(11), true,
                        Body::Level2Then3};
}

// ------------------------------------------------------------ derived members
// What a node calls besides itself; all keep VerifyHeuristics and depth.

// The member that answers each reply: the node itself, or the level-2 node
// for the level-2-then-3 body.
constexpr NodeSettings FirstOf(const NodeSettings& s);

// The level-3 retry of levels 0 to 2 after a failed reply search in a
// knight-tour line: the same settings at level 3.
constexpr NodeSettings RetryOf(const NodeSettings& s) {
    if (s == kNoSplitLevel2) return kNoSplitLevel3;
    NodeSettings r = s;
    r.level = kLevelRetry;
    r.body = Body::Main;
    return r;
}
// The reply search of the level-2-then-3 node: level 2 without log or
// extra pruning.
constexpr NodeSettings Level2Of(const NodeSettings& s) {
    return NodeSettings{2, s.verify, false, Reg::On, false, s.qmDepth};
}
// The queen-capture pre-search of the nodes of levels 7 to 9, called on the
// node's own position with its own bound: the plain level-2 member of the
// node's VerifyHeuristics, register use and depth, without log or extra
// pruning.
constexpr NodeSettings PreSearchOf(const NodeSettings& s) {
    return NodeSettings{2, s.verify, false, s.reg, false, s.qmDepth};
}
constexpr NodeSettings FirstOf(const NodeSettings& s) { return s.body == Body::Level2Then3 ? Level2Of(s) : s; }

// ------------------------------------------------------------ loop members

inline constexpr int kLoopMembers = 120;

// [VerifyHeuristics 1, 0, -1][log][class][level].
constexpr int LoopIndex(const LoopSettings& l) {
    const int v = l.verify == 1 ? 0 : l.verify == 0 ? 1 : 2;
    return ((v * 2 + int(l.log)) * 2 + int(l.explicitQm)) * kLevels + l.level;
}
constexpr LoopSettings LoopAt(int i) {
    constexpr int8_t verify[3] = {1, 0, -1};
    return LoopSettings{int8_t(i % kLevels), verify[i / 40], ((i / 20) % 2) != 0, ((i / 10) % 2) != 0};
}

constexpr int16_t DefaultDepth(int level) { return level <= 6 ? 9 : 11; }

// The node that answers each reply: the loop's level, VerifyHeuristics and
// log, register on, no extra pruning test.
constexpr NodeSettings ReplyNode(const LoopSettings& l) {
    return NodeSettings{l.level, l.verify, l.log, Reg::On, false, l.explicitQm ? kExplicitDepth : DefaultDepth(l.level)};
}
// The level-3 retry of levels 0 to 2: the level-3 node of the same class.
constexpr NodeSettings RetryNode(const LoopSettings& l) {
    NodeSettings s = ReplyNode(l);
    s.level = kLevelRetry;
    s.qmDepth = l.explicitQm ? kExplicitDepth : DefaultDepth(kLevelRetry);
    return s;
}
constexpr bool HasRetry(int level) { return level <= 2; }
constexpr bool HasLevel2Then3Prelude(int level) { return level >= 7; }

// The pass's VerifyHeuristics group: the "-Preliminary" and "-Custom" forms
// always run the VerifyHeuristics 1 members.
constexpr int8_t ChooseVerifyGroup(int8_t verify, bool preliminary, bool custom) {
    if (verify == 1 || preliminary || custom) return 1;
    return verify == 0 ? 0 : -1;
}

// ------------------------------------------------------------ compiled members
// The members a solve can reach get compiled instances: the loops' reply
// nodes (register on, no extra pruning test, the level's default depth or
// the user's), the level-2 node of the prelude and its level-3 retry (depth
// 11, no log), and the members outside the grid. Their calls and split
// copies stay inside this set. Every other grid cell runs the shared
// instance, which reads the same settings at run time.
constexpr bool IsOffGridMember(const NodeSettings& s) {
    if (s == kFindShortMateForPruning || s == kFindShortMateForPruningB || s == kShortSearchLevel3Node ||
        s == kNoSplitLevel2 || s == kNoSplitLevel3)
        return true;
    for (const int8_t v : kVerifyByIndex)
        if (s == Level2Then3Node(v, false) || s == Level2Then3Node(v, true)) return true;
    return false;
}
// The main nodes: the members the first-move loops call for their replies
// (12 per level).
constexpr bool IsMainNode(const NodeSettings& s) {
    return GridIndex(s) >= 0 && s.reg == Reg::On && !s.extraPruning &&
           (s.qmDepth == kExplicitDepth || s.qmDepth == DefaultDepth(s.level));
}
constexpr bool IsCompiledMember(const NodeSettings& s) {
    if (GridIndex(s) < 0) return IsOffGridMember(s);
    if (IsMainNode(s)) return true;
    return s.reg == Reg::On && !s.extraPruning && !s.log && s.qmDepth == 11 && (s.level == 2 || s.level == kLevelRetry);
}

// What a compiled member calls is compiled too.
constexpr bool CallsStayCompiled(const NodeSettings& s) {
    if (!IsCompiledMember(FirstOf(s))) return false;
    if (s.level <= 2 && !IsCompiledMember(RetryOf(FirstOf(s)))) return false;
    return s.level < 7 || s.body != Body::Main || IsCompiledMember(PreSearchOf(s));
}
constexpr bool CompiledMembersClosed() {
    for (int i = 0; i < kGridSize; ++i)
        if (IsCompiledMember(GridSettings(i)) && !CallsStayCompiled(GridSettings(i))) return false;
    for (const NodeSettings& s : {kFindShortMateForPruning, kFindShortMateForPruningB, kShortSearchLevel3Node,
                                  kNoSplitLevel2, kNoSplitLevel3})
        if (!CallsStayCompiled(s)) return false;
    for (const int8_t v : kVerifyByIndex)
        if (!CallsStayCompiled(Level2Then3Node(v, false)) || !CallsStayCompiled(Level2Then3Node(v, true))) return false;
    for (int i = 0; i < kLoopMembers; ++i) {
        const LoopSettings l = LoopAt(i);
        if (!IsCompiledMember(ReplyNode(l)) || (HasRetry(l.level) && !IsCompiledMember(RetryNode(l)))) return false;
    }
    return true;
}
static_assert(CompiledMembersClosed(), "a solve never leaves the compiled members");

// ------------------------------------------------------------ texts

inline constexpr const char* kNoImplementationLevelText =
    "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for bAllowExceptions";
inline constexpr const char* kNoImplementationVerifyText =
    "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for VerifyHeuristics";
inline constexpr const char* kNoImplementationDepthText =
    "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for m_shLookForQuickerMateDepth";

}  // namespace ffm
