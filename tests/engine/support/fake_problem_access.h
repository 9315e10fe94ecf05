#pragma once
// A problem as the engine's readers see it, for tests: fields of its own,
// with a run, entered in the register of problem fields for the life of the
// object under an address that no record has.
#include "engine/run/run.h"
#include "engine/run/run_problem_fields.h"

struct FakeProblemRecord : TRunProblemFields {
    TSolveRun m_Run;

    FakeProblemRecord() {
        m_pOwner = AsProblem();
        m_pRun = &m_Run;
        m_shSearchPlies = 599;
        RegisterProblemFields(AsProblem(), this);
    }
    ~FakeProblemRecord() { RegisterProblemFields(AsProblem(), nullptr); }
    FakeProblemRecord(const FakeProblemRecord&) = delete;
    FakeProblemRecord& operator=(const FakeProblemRecord&) = delete;

    TChessProblem* AsProblem() { return reinterpret_cast<TChessProblem*>(this); }
};
