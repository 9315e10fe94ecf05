// The single-thread solve run, the console progress line and the texts of
// moves.
#include "engine/run/solve_run.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <mutex>
#include <vector>

#include "board/chess_exception.h"
#include "board/legal_moves.h"
#include "engine/bookkeeping/material_test.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/run/search_context.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "engine/forced_mate/first_move_loop.h"
#include "engine/run/key_proof.h"
#include "engine/mate/mate_search.h"
#include "engine/run/moves_log.h"
#include "engine/mate/node_members.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/relaxation.h"
#include "engine/run/search_hooks.h"
#include "engine/run/solve_root.h"
#include "engine/run/solve_stages.h"
#include "engine/analysis/tablebase_keys.h"
#include "engine/bookkeeping/make_move.h"

std::atomic<int32_t> SolvingTimeLimit{-1};
std::atomic<FILE*> g_pConsoleProgressStream{stdout};


// ------------------------------------------------------------ move texts

std::string FormatMoveOnBoard(const TChessboard& before, const TMove& move) {
    if (move.m_byFrom > 63 || move.m_byTo > 63) return std::string();
    const uint8_t piece = before.m_aBoard[move.m_byFrom];
    const uint8_t target = before.m_aBoard[move.m_byTo];
    bool capture = target != NO_PIECE && move.m_byFrom != move.m_byTo;
    // En passant: a pawn changing file onto an empty square.
    if (!capture && (piece & KIND_MASK) == KIND_PAWN && FileOf(move.m_byFrom) != FileOf(move.m_byTo)) capture = true;
    return move.ToText(piece, capture);
}

void WriteLastMoveText(const TChessboard& board, char* buffer) {
    const TMove& move = board.m_LastMove;
    if (board.m_pParent != nullptr) {
        const std::string text = FormatMoveOnBoard(*board.m_pParent, move);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return;
    }
    if (move.m_byTo > 63) {
        buffer[0] = 0;
        return;
    }
    move.Format(buffer, board.m_aBoard[move.m_byTo], false);
}

TMove LastMoveText(const TChessboard& board, std::string& out) {
    char buffer[8];
    WriteLastMoveText(board, buffer);
    out = buffer;
    return board.m_LastMove;
}

// ------------------------------------------------------------ progress line

TWatchReport MakeWatchReport(const TSearchContext& context) {
    TWatchReport r;
    r.m_nThreadKey = ProgressThreadKey(context);
    r.m_shWorkerId = context.m_shWorkerId;
    r.m_byMaxThreadsPerSplit = context.m_byMaxThreadsPerSplit;
    r.m_bySubPassLetterIndex = context.m_bySubPassLetterIndex;
    r.m_byRelaxationSlot = context.m_byRelaxationSlot;
    r.m_chVerifyHeuristics = context.m_chVerifyHeuristics;
    r.m_bFFMPreliminary = context.m_bFFMPreliminary;
    r.m_bFFMCustom = context.m_bFFMCustom;
    return r;
}

uint64_t ProgressThreadKey(const TSearchContext& context) {
    uint64_t key = reinterpret_cast<uintptr_t>(context.m_pPlyStack);
    for (const TSearchContext* c = &context; c->m_pParentContext != nullptr; c = c->m_pParentContext)
        key = reinterpret_cast<uintptr_t>(c->m_pParentPlyStack);
    return key;
}

std::string BuildConsoleProgressLine(const TChessboard& board, size_t width, const TWatchReport* watch) {
    // The moves of the line, root first: walk up the parents of the search
    // context's line (the records before the line root carry no search move).
    const TChessboard* lineRoot =
        board.m_pSearchContext != nullptr ? board.m_pSearchContext->m_pLineRootBoard : nullptr;
    std::vector<const TChessboard*> chain;
    for (const TChessboard* b = &board; b != nullptr && b->m_pParent != nullptr && b != lineRoot; b = b->m_pParent)
        chain.push_back(b);
    std::string moves;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        char text[8];
        WriteLastMoveText(**it, text);
        moves += text;
        moves += ' ';
    }
    const TProblemProgress progress = ProgressOf(ProblemFieldsOf(board));
    // The relaxation letter: a pass after relaxation steps carries 'a', 'b', ...
    std::string letter;
    const uint8_t letterIndex = board.m_pSearchContext != nullptr ? board.m_pSearchContext->m_bySubPassLetterIndex
                                : watch != nullptr                ? watch->m_bySubPassLetterIndex
                                                                  : 0;
    if (letterIndex != 0) letter = static_cast<char>('a' + (letterIndex - 1) % 26);
    char head[96];
    std::snprintf(head, sizeof head, "Pass %d%s, %08" PRIX32 " %" PRIu32 "/%" PRIu32 " ", int(board.m_byPass),
                  letter.c_str(), board.m_nHeuristics, progress.m_nRegisterEntries, progress.m_nDoubtfulEntries);
    char tail[64];
    std::snprintf(tail, sizeof tail, "%0.1f%% %" PRId64, double(progress.m_fPercent), progress.m_llPositions);
    std::string line = std::string(head) + moves + tail;
    if (line.size() > width)
        line.resize(width);
    else
        line.append(width - line.size(), ' ');
    return line;
}

void ConsoleProgressCallback(TChessboard* board, const void* key) {
    if (board == nullptr) return;  // a thread's end: nothing to print
    FILE* stream = g_pConsoleProgressStream.load(std::memory_order_acquire);
    if (stream == nullptr) return;
    const std::string line = BuildConsoleProgressLine(*board, 79, static_cast<const TWatchReport*>(key)) + '\r';
    // Written as it is: move texts and descriptions never act as a format.
    std::fputs(line.c_str(), stream);
    std::fflush(stream);
}

// ------------------------------------------------------------ the solve run

namespace {

constexpr int16_t ROOT_WORKER = 0;

}  // namespace

static int SolveSingleThreadRun(TChessboard& root, uint16_t plies, TMoveList& keyMoves, const TSolveArgs& args) {
    TSearchContext* context = root.m_pSearchContext;
    if (context == nullptr) throw ChessException("The solve run needs a position that owns a search context");
    if ((plies & 1) == 0 || plies > MAX_PLIES)
        throw ChessException("The solve run needs White to move and at most 599 half-moves");
    TSolveRun* const solveRun = RunOf(root);
    if (args.m_pbTimeLimitHit) *args.m_pbTimeLimitHit = false;
    if (args.m_pbStopped) *args.m_pbStopped = false;

    solve_root::TRootSolveCount running;
    solve_root::ResetRootContext(*context);
    context->m_shWorkerId = ROOT_WORKER;
    context->m_byMaxThreadsPerSplit = 1;
    context->m_nStartHeuristics = root.m_nHeuristics;
    context->m_pLineRootBoard = &root;
    const uint64_t startTick = platform::GetTickCount64();
    context->m_llLastProgressTick = startTick;

    const solve_root::TRunPlies runPlies(root, plies);
    const solve_root::TRunMask runMask(root);

    const bool allSolutions =
        args.m_bySolveMode == 0 ? WantsAllSolutionsOf(ProblemFieldsOf(root)) : (args.m_bySolveMode & 2) != 0;

    if (args.m_bChooseHeuristics) solve_root::ChooseRootHeuristics(root, args.m_pRootCandidates);
    // A run without the solve's keys keeps the root analysis' order for its
    // own passes.
    TRootOrder ownOrder;
    TRootOrder* const order = args.m_pRootCandidates != nullptr ? &args.m_pRootCandidates->m_Order : &ownOrder;
    std::vector<TMove> moves = solve_root::BuildRootMoveList(root, true, order);

    // The passes: the first under the mask the choice (or the user) gave,
    // then one relaxation step after each pass that leaves work to do, and a
    // last pass without heuristics when that is allowed.
    solve_root::TPassPlan plan = solve_root::StartPasses(root, startTick);
    SetProgressPercentOf(solveRun, 0.0f);

    // Material that cannot force a mate needs no search.
    if (IsMatePossibleWithMaterial(root) == 0) {
        SetProgressPercentOf(solveRun, 100.0f);
        return 0;
    }

    solve_root::TRunWatch watch(solveRun, SolvingTimeLimit.load(std::memory_order_acquire), startTick);
    TKeyProof proof(args.m_pProvenKeys);
    TFirstMoveHistory history;
    bool stopped = false;
    int found = 0;
    for (;;) {
        proof.StartPass(root);
        std::vector<TMove> passMoves = solve_root::PassRootMoves(root, plan, moves, keyMoves.m_vMoves, order);
        const int64_t passStart = StageClockNs();
        const int64_t passPositions = PositionCountOf(solveRun) - g_KeyProofTotals.m_llPositions.load();
        const int64_t passProofNs = g_SolveStages.m_aNs[STAGE_PROOFS].load(std::memory_order_relaxed);
        const TPassKind passKind = root.m_byPass >= 2          ? PASS_WITHOUT_HEURISTICS
                                   : root.m_nHeuristics != 0 ? PASS_HEURISTICS
                                                             : PASS_FIRST_PLAIN;
        bool doubtful = false;
        size_t searched = 0;
        for (size_t i = 0; i < passMoves.size(); ++i) {
            if (!solve_root::WaitWhilePaused(solveRun, ROOT_WORKER)) {
                stopped = true;
                break;
            }
            // A pass with the forced-mate heuristic ("First run FindForcedMate")
            // tries the forcing lines first; the full search follows when they
            // prove nothing. The loop plays the move itself, in the child's slot.
            const bool forcedMate = plies > 1 && (root.m_nHeuristics & SH_FINDFORCEDMATE) != 0 &&
                                    ffm::ForcedMateProvesKeyMove(root, passMoves[i], args.m_bLogMoves);
            TChessboard* child = PrepareChild(root);
            if (child == nullptr) break;
            TMove move = passMoves[i];
            if (MakeWhiteMove(*child, move) == MOVE_REFUSED) continue;
            context->m_LineKeyMove = move;
            // The line's first move opens the moves log with the pass line.
            if (args.m_bLogMoves) LogMoveToMovesLogger(*child, nullptr, true);
            watch.SetLine(*child);
            const int64_t movePositions = PositionCountOf(solveRun) - g_KeyProofTotals.m_llPositions.load();
            AddPositionCountTo(solveRun, 1);

            int8_t answer;
            if (forcedMate)
                answer = NODE_MATE;
            else if (plies == 1)
                answer = solve_root::IsMateAfterWhiteMove(*child) ? NODE_MATE : NODE_NO_MATE;
            else  // SolveSingleThreadLogging: the logging twin of the node (LogMoves)
                answer = args.m_bLogMoves ? FindMateBlackToMoveLogging(*child) : FindMateBlackToMove(*child);
            bool mate = answer == NODE_MATE;
            if (mate && !proof.Confirm(root, passMoves[i], plies)) {
                // Not a key: the pass's verdict on the move is left open.
                mate = false;
                answer = NODE_DOUBTFUL;
            }

            if (solve_root::IsRootSkipPending(solveRun, plies, ROOT_WORKER)) {
                // The move's search was abandoned: no mate proves nothing, a mate
                // found before the request stands. Unless skipped, the move is
                // swapped with the next (mode 1) or searched again last.
                const uint8_t mode = solve_root::ServeRootSkipRequest(solveRun, ROOT_WORKER);
                if (!mate && mode != 0 && i + 1 < passMoves.size()) {
                    if (mode == 1) {
                        std::swap(passMoves[i], passMoves[i + 1]);
                    } else {
                        passMoves.erase(passMoves.begin() + static_cast<std::ptrdiff_t>(i));
                        passMoves.push_back(move);
                    }
                    --i;  // the move now at i comes next
                }
                if (!mate) continue;
            }
            history.Count(passKind, passMoves[i].AsUInt32(), mate, answer == NODE_NO_MATE,
                          PositionCountOf(solveRun) - g_KeyProofTotals.m_llPositions.load() - movePositions);
            if (mate) {
                ++found;
                keyMoves.Push(passMoves[i]);
                AddKeyMoveTo(ProblemFieldsOf(root), passMoves[i], FormatMoveOnBoard(root, passMoves[i]));
            } else if (answer != NODE_NO_MATE) {
                doubtful = true;  // a cut, a repetition or a doubtful entry decided it
            }
            ++searched;
            SetProgressPercentOf(solveRun,
                                      100.0f * float(searched) / float(std::max<size_t>(passMoves.size(), 1)));
            if (IsStopForThread(solveRun, ROOT_WORKER)) {
                stopped = true;
                break;
            }
            if (mate && !allSolutions) break;
        }
        const int64_t passNs = StageClockNs() - passStart;
        AddStageNs(STAGE_PASSES, passNs);
        CountPass(passKind,
                  PositionCountOf(solveRun) - g_KeyProofTotals.m_llPositions.load() - passPositions,
                  passNs - (g_SolveStages.m_aNs[STAGE_PROOFS].load(std::memory_order_relaxed) - passProofNs));
        if (stopped || watch.Hit()) break;
        if (!solve_root::NextPass(root, plan, plies, allSolutions || found == 0, doubtful)) break;
        PassStartingOf(solveRun, platform::GetTickCount64(), plan.m_llExpectedPasses);
        SetProgressPercentOf(solveRun, 0.0f);
    }
    watch.Finish();
    if (args.m_pbPass2Skipped) *args.m_pbPass2Skipped = plan.m_bPass2Skipped;

    if (args.m_pbTimeLimitHit) *args.m_pbTimeLimitHit = watch.Hit();
    if (args.m_pbStopped) *args.m_pbStopped = stopped;
    if (found > 0) return found;
    return stopped ? -1 : 0;
}

int SolveSingleThread(TChessboard& root, uint16_t plies, TMoveList& keyMoves, const TSolveArgs& args) {
    return RunWithTablebaseFallback(args,
                                    [&](const TSolveArgs& a) { return SolveSingleThreadRun(root, plies, keyMoves, a); });
}
