#include "problems/problem_heuristics.h"

#include "engine/run/search_context.h"
#include "stores/global_register/register_cache.h"
#include "engine/heuristics/heuristics_text.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/relaxation.h"
#include "engine/run/solve_root.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

THeuristicsAnswer Describe(const TChessProblem& problem, const TChessboard& root) {
    THeuristicsAnswer a;
    const TSearchContext& c = *root.m_pSearchContext;
    a.m_nMask = root.m_nHeuristics;
    a.m_bSafeMode = problem.m_bSafeMode;
    a.m_chVerify = c.m_chVerifyHeuristics;
    a.m_byKing = c.m_bKeepKingOnEdgeStrict ? uint8_t(1 + (c.m_bKeepKingOnEdgeAlmostStrict ? 1 : 0)) : uint8_t(0);
    a.m_sText = HeuristicsText(root, false, SearchHeuristicsInputs(root));
    return a;
}

uint32_t BucketCountFor(uint16_t plies) {
    if (plies < 15) return 0x4000;
    if (plies < 23 || ProgramOptions().TempRegBudgetMB.load() <= 8192) return 0x80000;
    return 0x400000;
}

}  // namespace

THeuristicsAnswer AnalyseProblemHeuristics(TChessProblem& problem, bool release) {
    TChessboard* root = problem.GetRootBoard();
    if (root == nullptr) return {};
    EnsureRootContext(*root);
    // The choice reads the stipulation from the start position's half-moves.
    const solve_root::TRunPlies plies(*root, problem.m_shPlies);
    if (root->m_chBlackChecker >= 0) {
        THeuristicsAnswer a = Describe(problem, *root);
        a.m_nMask = 0;
        a.m_bSafeMode = false;
        return a;
    }
    // The choice starts as a solve in quick mode would: safe mode only by the
    // problem's own option, so that what is on afterwards is forced by the
    // position, not left from an earlier solve with the quick mode off.
    problem.m_bSafeMode = (problem.m_nOptions & OPT_SAFEMODE) != 0;
    problem.SetRunState(RUNSTATE_RUN, RUNSTATE_ALL_THREADS);
    problem.TemporaryRegister().SetBucketCount(BucketCountFor(problem.m_shPlies), false);
    problem.m_vKeyMoves.clear();
    problem.m_pCurrentBoard = nullptr;
    TSearchContext& context = *root->m_pSearchContext;
    solve_root::ResetRootContext(context);
    context.m_pLineRootBoard = root;
    root->m_byPass = 1;
    solve_root::ChooseRootHeuristics(*root);
    if (release) {
        problem.TemporaryRegister().Clear(0, true);
        GetGlobalRegisterCache().UnloadAll(false);
    }
    return Describe(problem, *root);
}

THeuristicsAnswer RelaxProblemHeuristicsStep(TChessProblem& problem) {
    TChessboard* root = problem.GetRootBoard();
    if (root == nullptr || root->m_pSearchContext == nullptr) return {};
    const solve_root::TRunPlies plies(*root, problem.m_shPlies);
    const uint8_t result = TryRelaxSpecialHeuristics(*root);
    if (result == RELAX_NOTHING) return {};
    THeuristicsAnswer a = Describe(problem, *root);
    a.m_bTimeDependent = (result & 0x80) != 0;
    return a;
}

uint32_t SolveCopyOfProblem(TChessProblem& problem, const TSearchContextData& settings) {
    const TChessboard* start = problem.GetRootBoard();
    if (start == nullptr) return 0;
    // A start board not set up yet (no kings where the record says) has
    // nothing to choose from.
    const uint8_t whiteKing = start->WhiteKingSquare(), blackKing = start->BlackKingSquare();
    if (whiteKing >= 64 || blackKing >= 64 || start->m_aBoard[whiteKing] != WHITE_KING ||
        start->m_aBoard[blackKing] != BLACK_KING)
        return 0;
    // What the choice writes into the problem belongs to a real solve.
    const bool safeMode = problem.m_bSafeMode;
    const int16_t quickerMateDepth = problem.m_shLookForQuickerMateDepth;
    uint32_t mask = 0;
    try {
        TChessboard copy(true);
        struct TFree {
            TChessboard& board;
            ~TFree() { FreeSearchContext(board); }
        } release{copy};
        TSearchContext* context = copy.m_pSearchContext;
        copy = *start;
        copy.m_pSearchContext = context;
        copy.m_pParent = nullptr;
        CopyDataFrom(*context, settings);
        AttachSolveRun(copy);
        context->m_pOwnerBoard = &copy;
        context->m_bOwnsMovesLog = false;
        const solve_root::TRunPlies plies(copy, problem.m_shPlies);
        solve_root::ResetRootContext(*context);
        context->m_pLineRootBoard = &copy;
        copy.m_byPass = 1;
        // Black in check cannot start a mate task: nothing is chosen.
        if (copy.m_chBlackChecker < 0) {
            solve_root::ChooseRootHeuristics(copy);
            mask = copy.m_nHeuristics;
        }
    } catch (...) {
        mask = 0;
    }
    problem.m_bSafeMode = safeMode;
    problem.m_shLookForQuickerMateDepth = quickerMateDepth;
    return mask;
}
