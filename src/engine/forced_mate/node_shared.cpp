// The shared run-time instance of the forced-mate node, and the lookup from
// a member's settings to its compiled instance.
#include <array>
#include <utility>

#include "engine/forced_mate/detail/node_body.h"

namespace ffm {

std::atomic<TNodeEntryHook> g_pfnNodeEntryHook{nullptr};

extern const std::array<TNodeCell, kGridSize / kLevels> kNodeCellsLevel0, kNodeCellsLevel1, kNodeCellsLevel2,
    kNodeCellsLevel3, kNodeCellsLevel4, kNodeCellsLevel5, kNodeCellsLevel6, kNodeCellsLevel7, kNodeCellsLevel8,
    kNodeCellsLevel9;

namespace {

// Entry i must point to the table of level i, because CompiledCell divides a grid index into level
// and cell. Only addresses are kept, so it does not matter which file's tables are initialised
// first.
const std::array<TNodeCell, kGridSize / kLevels>* const kCellsByLevel[kLevels] = {
    &kNodeCellsLevel0, &kNodeCellsLevel1, &kNodeCellsLevel2, &kNodeCellsLevel3, &kNodeCellsLevel4,
    &kNodeCellsLevel5, &kNodeCellsLevel6, &kNodeCellsLevel7, &kNodeCellsLevel8, &kNodeCellsLevel9};

struct TOffGridMember {
    NodeSettings settings;
    TNodeCell node;
};
// Members for which GridIndex gives no cell, found by comparing whole settings. A compiled
// off-grid member left out here would still run when looked up by settings, but through the shared
// instance.
constexpr TOffGridMember kOffGrid[] = {
    {kFindShortMateForPruning, &CompiledNode<kFindShortMateForPruning>},
    {kFindShortMateForPruningB, &CompiledNode<kFindShortMateForPruningB>},
    {kShortSearchLevel3Node, &CompiledNode<kShortSearchLevel3Node>},
    {kNoSplitLevel2, &CompiledNode<kNoSplitLevel2>},
    {kNoSplitLevel3, &CompiledNode<kNoSplitLevel3>},
    {Level2Then3Node(1, false), &CompiledNode<Level2Then3Node(1, false)>},
    {Level2Then3Node(1, true), &CompiledNode<Level2Then3Node(1, true)>},
    {Level2Then3Node(0, false), &CompiledNode<Level2Then3Node(0, false)>},
    {Level2Then3Node(0, true), &CompiledNode<Level2Then3Node(0, true)>},
    {Level2Then3Node(-1, false), &CompiledNode<Level2Then3Node(-1, false)>},
    {Level2Then3Node(-1, true), &CompiledNode<Level2Then3Node(-1, true)>},
};

// Null means that the settings have no compiled instance on record, either as an empty grid cell
// or as an unlisted off-grid member; the caller must check before calling.
TNodeCell CompiledCell(const NodeSettings& s) {
    const int i = GridIndex(s);
    // The quotient picks the level and the remainder the cell within it: if a level had 72 cells,
    // index 150 would be cell 6 of level 2.
    if (i >= 0) return (*kCellsByLevel[i / (kGridSize / kLevels)])[size_t(i % (kGridSize / kLevels))];
    for (const TOffGridMember& m : kOffGrid)
        if (m.settings == s) return m.node;
    return nullptr;
}

}  // namespace

uint8_t FindForcedMateShared(const NodeSettings& settings, TChessboard& board, uint16_t bound) {
    return detail::NodeBody(board, bound, detail::RuntimeCell{settings});
}

uint8_t FindForcedMateBySettings(const NodeSettings& settings, TChessboard& board, uint16_t bound) {
    // Both paths take the same board and bound, so a null cell changes which instance runs, not
    // what is asked.
    if (const TNodeCell node = CompiledCell(settings)) return node(board, bound);
    return FindForcedMateShared(settings, board, bound);
}

}  // namespace ffm
