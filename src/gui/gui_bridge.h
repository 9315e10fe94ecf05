#pragma once
// The one object through which engine threads reach the window. Engine
// callbacks copy what they need before returning (the boards they pass
// belong to the search) and hand it over under a lock, at most once per
// 500 ms; the window takes it on a timer. Work for the window thread is
// posted with a queued call, never run on the engine's thread.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "gui/progress_panel.h"

class TChessProblem;
class TChessboard;
struct TWatchReport;

class TGuiBridge : public QObject {
    Q_OBJECT
public:
    // Made by the window on its thread; engine callbacks find it here.
    static TGuiBridge* Instance();
    explicit TGuiBridge(QObject* parent = nullptr);
    ~TGuiBridge() override;

    // Runs `fn` on the window's thread (queued; never waits).
    void Post(std::function<void()> fn);
    // Runs `fn` on the window's thread and waits for it (at once when called
    // there): for a worker that asks the user, as the heuristics prompt
    // does. False, with `fn` never run, once the window is going away.
    bool Call(std::function<void()> fn);
    // The window is going: waiting calls return false and new ones refuse.
    void Close();

    // The problem whose progress is shown (null: none). Its thread lines
    // start afresh and the next report is shown at once.
    void SetObservedProblem(const TChessProblem* problem);
    TProgressReport Snapshot() const;
    // The thread whose reports alone are shown (-1: all, shown as "A"),
    // and the worker id it reported last (what Pause addresses).
    void SetPeekedThread(int16_t line);
    int16_t PeekedThread() const { return m_shPeekedThread.load(); }
    int16_t PeekedWorkerId() const { return m_shPeekedWorkerId.load(); }
    // The line number of a thread by the key of its ply stack (0 none).
    int16_t ThreadLine(const void* key) const;
    // Reports the engine made and the ones let through.
    uint64_t ReportCount() const { return m_nReports.load(); }

    // "Solutions found so far: ..." of a problem (empty when none), in the
    // texts the engine gave.
    std::string SolutionsText(uint32_t problemId) const;
    // The moves the key callback reported for a problem, in their order;
    // `refutations` tells whether they came as refutations.
    std::vector<uint32_t> SolutionMoves(uint32_t problemId, bool& refutations) const;
    // Told (on the engine's thread, after the move is recorded) of every new
    // reported move: lets a test act at that point of a search.
    void SetSolutionHook(std::function<void(uint32_t problemId)> hook);

    // Engine callbacks (any thread).
    static void ProgressCallback(TChessboard* board, const void* key);
    static void SolutionFound(uint32_t move, const char* text, uint32_t problemId, const std::wstring& description);
    // The same for the refutations of Black's best defence ("Refutations
    // found so far: ").
    static void RefutationFound(uint32_t move, const char* text, uint32_t problemId, const std::wstring& description);
    // Installed as the problem's pass-start callback: the window's progress
    // output replaces the console's for each pass.
    static void PassStarting(TChessProblem* problem);

private:
    void OnProgress(TChessboard* board, const TWatchReport* watch);
    void OnThreadEnded(const void* key);
    void OnSolution(uint32_t move, const char* text, uint32_t problemId, bool refutation);

    std::shared_ptr<std::atomic<bool>> m_pClosing = std::make_shared<std::atomic<bool>>(false);
    mutable std::mutex m_mutex;  // guards the snapshot, the throttle and the solutions
    std::atomic<const TChessProblem*> m_pObserved{nullptr};
    TProgressReport m_snapshot;
    TProgressLineMap m_lines;
    // The tick of the last report shown from below a line's root; set into
    // the past when the shown problem or the peeked thread changes.
    int64_t m_nLastUpdateTick = 0;
    std::atomic<int16_t> m_shPeekedThread{-1}, m_shPeekedWorkerId{-1};
    std::atomic<uint64_t> m_nReports{0};
    struct TReported {
        std::set<uint32_t> m_setKeys;  // from, to and promotion kind
        std::vector<uint32_t> m_vMoves;
        std::string m_sText;
        bool m_bRefutations = false;
    };
    std::map<uint32_t, TReported> m_mapSolutions;
    std::function<void(uint32_t)> m_fnSolutionHook;
};
