/*
 * Compares a second problem collection with the open one by start squares, moves or removes
 * records accordingly, and reads tag names out of raw file bytes. Records travel between ordered
 * maps as map nodes, so they are not copied and keep their addresses. Merging and removing each
 * return a result that the matching undo function needs, and these four functions hold
 * g_csProblemCollection while they change the maps.
 */
#include "problems/collection_merge.h"

#include <cstring>
#include <mutex>

#include "board/chessboard_id.h"
#include "board/letter_case_code.h"
#include "problems/position_text.h"
#include "problems/text_encoding.h"

// Rounds up: 3 half-moves give 2 moves, and so do 4.
int ProblemMoves(const TChessProblem& problem) { return (problem.m_shPlies + 1) / 2; }

// A problem without a start board matches nothing, not even another such problem.
bool HaveSamePosition(const TChessProblem& a, const TChessProblem& b) {
    const TChessboard* x = a.GetRootBoard();
    const TChessboard* y = b.GetRootBoard();
    return x && y && std::memcmp(x->m_aBoard, y->m_aBoard, 64) == 0;
}

std::string FindProblemWithSamePosition(const TProblemCollection& collection, uint32_t id) {
    auto self = collection.m_mapProblems.find(id);
    if (self == collection.m_mapProblems.end()) return {};
    for (const auto& [otherId, p] : collection.m_mapProblems)
        if (otherId != id && HaveSamePosition(p, self->second))
            return std::to_string(otherId) + ". #" + std::to_string(ProblemMoves(p)) + " " + WideToUtf8(p.m_wsDescription);
    return {};
}

std::unordered_map<std::string, const TChessProblem*> BuildCollectionFenIndex(const TProblemCollection& collection) {
    std::unordered_map<std::string, const TChessProblem*> index;
    std::string fen;
    for (const auto& [id, p] : collection.m_mapProblems) {
        if (!p.GetRootBoard()) continue;
        GetFEN(p.GetRootBoard(), fen, true);
        // The pointers refer to the collection's own records and hold as long as those stay in
        // existence.
        index[fen] = &p;
    }
    return index;
}

TMergeResult MergeProblems(TProblemCollection& open, TProblemCollection& other) {
    TMergeResult result;
    std::lock_guard<platform::CriticalSection> lock(g_csProblemCollection);
    for (auto it = other.m_mapProblems.begin(); it != other.m_mapProblems.end();) {
        const TChessProblem& p = it->second;
        const TChessProblem* match = nullptr;
        // Problems appended earlier in this run are searched too, so a position that occurs twice
        // in `other` is appended once and its second record stays behind.
        for (const auto& [id, q] : open.m_mapProblems)
            if (HaveSamePosition(q, p)) {
                match = &q;
                break;
            }
        if (match == nullptr) {
            // With open ids 3 and 7 the first appended problem gets 8 and the next one 9.
            const uint32_t id = open.m_mapProblems.empty() ? 1 : open.m_mapProblems.rbegin()->first + 1;
            // The iterator steps on before its node is taken out; afterwards it could no longer
            // lead to the next record of `other`.
            auto node = other.m_mapProblems.extract(it++);  // the record stays where it is
            node.key() = id;
            node.mapped().m_nId = id;
            open.m_mapProblems.insert(std::move(node));
            result.m_setAppended.insert(id);
            continue;
        }
        // A differing move count is recorded, not applied. A later match with the same open
        // problem overwrites the entry if its count differs too.
        if (ProblemMoves(*match) != ProblemMoves(p))
            result.m_mapOtherStipulation[match->m_nId] = static_cast<int16_t>(ProblemMoves(p));
        ++it;
    }
    return result;
}

void UndoMerge(TProblemCollection& open, const TMergeResult& result) {
    std::lock_guard<platform::CriticalSection> lock(g_csProblemCollection);
    // The merge leaves the problems already open unchanged, so taking out the appended ids is
    // enough. Those records are destroyed, not handed back to the other collection.
    for (uint32_t id : result.m_setAppended) {
        auto it = open.m_mapProblems.find(id);
        if (it == open.m_mapProblems.end()) continue;
        it->second.Release();
        open.m_mapProblems.erase(it);
    }
}

TRemoveResult RemoveProblemsPresentIn(TProblemCollection& open, const TProblemCollection& other, uint32_t currentId) {
    TRemoveResult result;
    std::lock_guard<platform::CriticalSection> lock(g_csProblemCollection);
    for (const auto& [otherId, p] : other.m_mapProblems)
        for (auto it = open.m_mapProblems.begin(); it != open.m_mapProblems.end(); ++it) {
            if (!HaveSamePosition(it->second, p)) continue;
            // A hit on the current problem ends the search as well: if 4 and 9 share the position
            // and 4 is current, 9 stays.
            if (it->first == currentId) result.m_bCurrentProblemMatched = true;
            else result.m_mapRemoved.insert(open.m_mapProblems.extract(it));
            break;  // only the first match counts
        }
    return result;
}

// The removed ids must still be free, since a map refuses a node whose key is taken. Afterwards
// `result` holds no removed problems.
void UndoRemove(TProblemCollection& open, TRemoveResult& result) {
    std::lock_guard<platform::CriticalSection> lock(g_csProblemCollection);
    while (!result.m_mapRemoved.empty()) open.m_mapProblems.insert(result.m_mapRemoved.extract(result.m_mapRemoved.begin()));
}

std::vector<std::wstring> ReadTagNamesFromFileText(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string line(bytes.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    bool utf8 = false;
    if (!lines.empty()) {
        const size_t first = lines[0].find_first_not_of(" \t");
        utf8 = first != std::string::npos && lines[0].compare(first, 5, "UTF-8") == 0;
    }
    std::vector<std::wstring> tags;
    bool inBlock = false;
    for (const std::string& line : lines) {
        if (inBlock) {
            if (line.rfind("//#", 0) == 0) {  // "//#TAGS" here too: the name "TAGS"
                const std::string name = line.substr(3);
                tags.push_back(Utf8ToWide(utf8 ? name : Windows1250ToUtf8(name)));
                continue;
            }
            inBlock = false;
            continue;  // the line that ends a block is not looked at
        }
        // The whole line has to match, so a trailing blank keeps the block closed; a "\r" was
        // already cut off above.
        if (line == "//#TAGS") inBlock = true;
    }
    return tags;
}

