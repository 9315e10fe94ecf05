/*
 * Routes core's questions about a problem to a plain struct. The constructor keeps a copy of the
 * global access table and then points seven of its entries at lambdas; entries it does not set
 * keep their earlier value. Tests pass AsProblem() where core wants a problem, and each lambda
 * turns that pointer back with Of(). The table is shared, so nested records have to be destroyed
 * in reverse order of creation, or an older table returns too early.
 */
#pragma once
// A problem record as core's problem readers see it, for tests: the readers
// are installed for the life of the object and the previous ones put back.
#include <atomic>

#include "core/problem_access.h"

struct FakeProblemRecord {
    TZugzwangIndicationMap m_Indications;
    std::set<uint32_t> m_SelectedFirstMoves;
    std::set<uint8_t> m_SeaSnakeSquares;
    std::atomic<uint8_t> m_byRunState{0};
    std::atomic<int16_t> m_shRunStateThread{0};
    int16_t m_shSearchPlies = 599;
    TSolutionReporting m_Reporting{};
    std::wstring m_wsDescription = L"fake";
    bool m_bStopRelaxHeuristics = false;

    FakeProblemRecord() : m_Saved(GetProblemAccess()) {
        TProblemAccess& a = GetProblemAccess();
        a.m_pfnZugzwangIndications = [](const TChessProblem* p) -> const TZugzwangIndicationMap* {
            return &Of(p).m_Indications;
        };
        a.m_pfnSelectedFirstMoves = [](const TChessProblem* p) -> const std::set<uint32_t>* {
            return &Of(p).m_SelectedFirstMoves;
        };
        a.m_pfnSeaSnakeSquares = [](const TChessProblem* p) -> const std::set<uint8_t>* {
            return &Of(p).m_SeaSnakeSquares;
        };
        a.m_pfnRunStateLocked = [](const TChessProblem* p, int16_t* thread) {
            *thread = Of(p).m_shRunStateThread.load();
            return Of(p).m_byRunState.load();
        };
        a.m_pfnSearchPlies = [](const TChessProblem* p) { return Of(p).m_shSearchPlies; };
        a.m_pfnSolutionReporting = [](const TChessProblem* p) {
            TSolutionReporting r = Of(p).m_Reporting;
            // Set on the copy at call time: it points into this record, so it is valid only while
            // the record lives.
            r.m_pDescription = &Of(p).m_wsDescription;
            return r;
        };
        a.m_pfnSetStopRelaxHeuristics = [](TChessProblem* p) { Of(p).m_bStopRelaxHeuristics = true; };
    }
    ~FakeProblemRecord() { GetProblemAccess() = m_Saved; }
    FakeProblemRecord(const FakeProblemRecord&) = delete;
    FakeProblemRecord& operator=(const FakeProblemRecord&) = delete;

    // A handle only: the memory holds no TChessProblem, so it may be read only through Of().
    TChessProblem* AsProblem() { return reinterpret_cast<TChessProblem*>(this); }
    static FakeProblemRecord& Of(const TChessProblem* p) {
        return *reinterpret_cast<FakeProblemRecord*>(const_cast<TChessProblem*>(p));
    }

private:
    TProblemAccess m_Saved;
};
