#pragma once
// The open collection: problems by id and the file they came from.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/spin_lock.h"
#include "problems/chess_problem.h"

// A record of the file that could not be read, with the comment and blank
// lines before it, kept as it stood so that a save writes it back unchanged.
struct TUnreadProblemRecord {
    // Id of the problem read before it in the file (-1: none); a save writes
    // the record after the problems up to that id.
    int64_t m_nAfterId = -1;
    std::vector<std::string> m_vLines;
};

struct TProblemCollection {
    // Problems by id. Map nodes never move, so the boards' m_pProblem links
    // stay valid while a problem is in the map.
    std::map<uint32_t, TChessProblem> m_mapProblems;
    std::filesystem::path m_wsFilePath;
    int m_hChangeNotification = -1;  // folder watch, -1 none
    uint64_t m_ullLastWriteTime = 0;   // of the open file, ns since the epoch
    // Records that could not be read, in file order.
    std::vector<TUnreadProblemRecord> m_vUnreadRecords;
    // Lines after the last problem of the file (comments), kept verbatim.
    std::vector<std::string> m_vTrailingLines;
};

// Held while problems of the open collection are counted or inserted.
extern platform::CriticalSection g_csProblemCollection;

// Tags met in any loaded problem (the tag editor offers them).
extern std::set<std::wstring> g_setKnownTagNames;
