/*
 * Runs the searches that the window starts on one position of a line of moves, and words their
 * results for the status line or a message box. A TAnalysisLine rebuilds the position from its
 * start; a White position is then answered from the global register where possible and otherwise
 * searched depth by depth, while a Black position gets a search for the best defence. Both paths
 * hand back a TRunOutcome with moves, texts and flags. They share the problem's run state, search
 * mode and registers and the board's search context, so local guard objects put much of what a run
 * changes back on every exit. The regression check replays a stored variant through these same two
 * runs.
 */
#include "gui/window_searches.h"

#include <algorithm>

#include "board/chess_exception.h"
#include "engine/mate/global_register_finders.h"
#include "board/legal_moves.h"
#include "engine/bookkeeping/global_register_flag.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "gui/defence_analysis.h"
#include "gui/engine_move.h"
#include "gui/analysis_problem_services.h"
#include "engine/mate/node_steps.h"
#include "engine/mate/node_members.h"
#include "gui/gui_log.h"
#include "gui/position_routines.h"
#include "gui/precalculated_results.h"
#include "gui/window_texts.h"
#include "platform/clock.h"
#include "problems/chess_problem.h"
#include "problems/mate_kinds.h"
#include "problems/move_notation.h"
#include "problems/position_text.h"
#include "problems/problem_heuristics.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "problems/variants.h"
#include "stores/registers/solved_problems_db.h"
#include "stores/registers/temporary_register.h"
#include "engine/mate/mate_search.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/relaxation.h"
#include "engine/run/scheduler.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

namespace {

const char* T(const TText& text, int language) { return SelectLanguageText(text, language); }

// Waits while the run is paused; false once a skip or a stop is asked.
bool WaitWhilePaused(const TChessProblem& p) {
    while (p.GetRunState() == RUN_STATE_PAUSED) platform::SleepMs(100);
    // The test relies on the numeric order of the run states: whatever is at or above
    // RUN_STATE_SKIP ends the work, so a new state has to be placed on the proper side of it.
    return p.GetRunState() < RUN_STATE_SKIP;
}

// The context's data part and the position come back after a search.
struct TSavedSearchState {
    TChessboard& position;
    TChessboard saved;
    TSearchContextData data;
    // Both copies are taken here, before the search touches anything; the context is copied as
    // data because the board merely points to it.
    explicit TSavedSearchState(TChessboard& p) : position(p), saved(p) { InitDataCopy(data, *p.m_pSearchContext); }
    ~TSavedSearchState() {
        // The board goes back first, since the next line reaches the context through the board's
        // pointer.
        position = saved;
        CopyDataFrom(*position.m_pSearchContext, data);
    }
    // A copy would restore the same board a second time from its own destructor.
    TSavedSearchState(const TSavedSearchState&) = delete;
    TSavedSearchState& operator=(const TSavedSearchState&) = delete;
};

void SetBucketCounts(TChessProblem& p, TAggregatedTemporaryChessboardRegister* local) {
    // The size follows the length of the whole problem, not of the position shown; without a root
    // board the problem's own number of plies is taken. `local` may be null. When given, it gets
    // the same count as the problem's register, with which RunBlackDefence swaps its contents.
    const uint16_t total = p.m_pRootBoard ? p.m_pRootBoard->m_shPliesTotal : p.m_shPlies;
    const uint32_t buckets = ChooseTempRegBucketCount(total, TempRegBudgetMB());
    p.TemporaryRegister().SetBucketCount(buckets, true);
    if (local) local->SetBucketCount(buckets, true);
}

// Run settings copied from the options for a search of a shown position.
void PrepareRunSettings(TChessProblem& p, TChessboard& position) {
    const TProgramOptions& o = ProgramOptions();
    // Safe mode holds unless quick mode is on in the options and the problem itself doesn't ask
    // for safe mode.
    p.m_bSafeModeCopy = !o.QuickMode || (p.m_nOptions & OPT_SAFEMODE) != 0;
    p.m_bSafeMode = p.m_bSafeModeCopy;
    // A negative level count in the problem means that it has no setting of its own, so the
    // program option is used; 0 is a real setting.
    const int16_t levels = p.m_shSchedulerLevels >= 0 ? p.m_shSchedulerLevels : o.SchedulerLevels.load();
    // The lower bound of 0 matters because of the narrowing: -1 stored as uint8_t would become 255
    // levels.
    p.m_byRunSchedulerLevels = uint8_t(std::max<int16_t>(0, GetSchedulerLevelsForDepth(position, levels)));
    p.m_run.m_fProgressPercent = 0.0f;
    p.m_run.m_llPositionCount = 0;
}

void StoreInDatabase(TChessProblem& p, TChessboard& position, bool result, const TMove* move, bool defence) {
    // A stopped run proves nothing, so its result is left out. Short positions are left out too:
    // 13 plies left is the least that gets stored.
    if (p.GetRunState() == RUN_STATE_STOP || position.m_shPliesLeft <= 12 || !FitsSolvedProblemsDatabase(position))
        return;
    const uint32_t word = move ? move->AsUInt32() : 0;
    try {
        // The two kinds of record treat a missing move differently: a defence gets the address of
        // the word even if it is 0, while a mate result gets a null pointer.
        if (defence) p.SolvedProblemsRegister().InsertDefence(position.m_shPliesLeft, position.m_aBoard, result, &word, true);
        else p.SolvedProblemsRegister().Insert(position.m_shPliesLeft, position.m_aBoard, result, move ? &word : nullptr, true);
    } catch (const ChessException&) {
        // A result that contradicts a stored one is not stored.
    }
}

}  // namespace

// ------------------------------------------------------------ the line

TAnalysisLine::TAnalysisLine(const TChessboard& start, const std::vector<TMove>& moves) {
    // The assignment below copies the whole board, pointer to the context included. The line's own
    // context is therefore remembered and put back, or the line would work in, and later free, the
    // context of `start`.
    TSearchContext* context = m_start.m_pSearchContext;
    m_start = start;
    m_start.m_pSearchContext = context;
    AttachSolveRun(m_start);
    context->m_pOwnerBoard = &m_start;
    context->m_pLineRootBoard = &m_start;
    // Each move is tried on the board reached so far, and the resulting board becomes the base of
    // the next one. A move that yields no board ends the construction with an exception.
    for (const TMove& m : moves) {
        TChessboard* next = TryGeneratedMove(*m_pShown, m);
        if (next == nullptr) throw ChessException("Illegal move");
        m_pShown = next;
    }
}

// A board got from Shown() uses this context, so it must not outlive the line.
TAnalysisLine::~TAnalysisLine() { FreeSearchContext(m_start); }

// ------------------------------------------------------------ mate by depths

std::set<uint16_t> BuildDepthSet(const TChessboard& position, int16_t storedShortestMate, bool snapshotApplied) {
    // The full depth is in the set from the start, so the set is never empty; SearchMateByDepths
    // relies on that when it reads the last element.
    const uint16_t q = position.m_shPliesLeft;
    std::set<uint16_t> depths{q};
    if (q > 1) depths.insert(1);
    // Zero or less means that no mate is stored. A stored length of q or more adds nothing to the
    // plain search at q.
    if (storedShortestMate > 0 && storedShortestMate < q) depths.insert(uint16_t(storedShortestMate));
    // Each pair reads: with more than `first` plies left, also search at depth `second`. For q = 9
    // the pairs with 4 and 6 apply and the one with 9 does not, which gives 1, 3, 5, 9. For q = 15
    // all five apply: 1, 3, 5, 7, 9, 11, 15.
    static constexpr std::pair<uint16_t, uint16_t> kSteps[] = {{4, 3}, {6, 5}, {9, 7}, {11, 9}, {13, 11}};
    for (const auto& [above, depth] : kSteps) {
        // The limits rise, so the first one that isn't exceeded ends the list.
        if (q <= above) break;
        depths.insert(depth);
    }
    // A position still in the context's queen-and-rook pattern skips 13.
    const bool inPattern = node_support::MatchesQueenRookPattern(position);
    // Depth 13 is a costly extra step, taken for q of 16 or more and dropped when a restored
    // snapshot comes with a stored mate, or when a flag, a heuristic or the pattern speaks against
    // it. With all conditions met, q = 17 gives 1, 3, 5, 7, 9, 11, 13, 17.
    if (q > 15 && (!snapshotApplied || storedShortestMate <= 0) && (position.m_shBoardFlags & 0x4) == 0 &&
        (position.m_nHeuristics & 0x10) == 0 && !inPattern)
        depths.insert(13);
    return depths;
}

std::string StripMoveSuffix(const std::string& text) {
    // The characters are tried in the order of this list, and the first one present decides the
    // cut: "Ra1+" becomes "Ra1". A text with none of them comes back whole.
    for (char c : {'+', 'x', '='}) {
        const size_t at = text.find(c);
        if (at != std::string::npos) return text.substr(0, at);
    }
    return text;
}

// Orders by origin, target and promotion piece, nothing else. Two promotions of one pawn on the
// same square thus remain two different moves, while any other data in the move can't split one
// move into two.
bool TMoveKeyOrder::operator()(const TMove& a, const TMove& b) const {
    if (a.m_byFrom != b.m_byFrom) return a.m_byFrom < b.m_byFrom;
    if (a.m_byTo != b.m_byTo) return a.m_byTo < b.m_byTo;
    return a.PromotionKind() < b.PromotionKind();
}

// Rewrites the list so that the shortest mates come first. Depths a:5, b:3, c:3 give b, c, a.
// RunCurrentPositionSearch counts on this order when it takes the front move for the threats and
// the database.
void RebuildSolutionList(TMoveList& list, const TDepthMap& depths) {
    list.m_vMoves.clear();
    std::vector<std::pair<uint16_t, TMove>> byDepth;
    for (const auto& [move, depth] : depths) byDepth.emplace_back(depth, move);
    // The sort is stable, so moves of equal depth keep the order of the map and the list doesn't
    // depend on when each was found.
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [depth, move] : byDepth) list.Push(move);
}

// Takes one text of a move out of the group of `depth`. An unknown depth or move changes nothing.
// A group may be left empty; BuildGroupedSolutionText passes over it.
void RemoveSolutionText(TSolutionTextMap& texts, const std::string& text, uint16_t depth) {
    auto it = texts.find(depth);
    if (it == texts.end()) return;
    const std::string key = StripMoveSuffix(text);
    auto& list = it->second;
    for (auto t = list.begin(); t != list.end(); ++t)
        if (StripMoveSuffix(*t) == key) {
            list.erase(t);
            return;
        }
}

// Joins the groups by rising depth. A group's length is written when the next one starts, so the
// last group carries none: depth 3 with "Qa1" and depth 5 with "Rb2" and "Rc2" give "Qa1", then
// "(#2)", the bar, and "Rb2, Rc2". With texts from the register the lengths are left out.
std::string BuildGroupedSolutionText(const TSolutionTextMap& texts, bool registerTexts) {
    std::string out;
    // -1 stands for no group written yet, which keeps a separator from opening the text.
    int previous = -1;
    for (const auto& [depth, list] : texts) {
        if (list.empty()) continue;
        if (previous >= 0) {
            if (!registerTexts) out += " (#" + std::to_string(previous / 2 + 1) + ") ";
            out += " | ";
        }
        for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i];
        previous = depth;
    }
    return out;
}

void SearchMateByDepths(TChessProblem& problem, TChessboard& position, TChessboard& lineRoot,
                        const std::set<uint16_t>& depths, bool noRegister, bool promptRequest, int16_t searchFlags,
                        bool& found, TMoveList& solutions, std::string& text, int language) {
    // Bit 2 of the search mode asks for all solutions; without it the first depth that yields a
    // key ends both loops below.
    const bool allSolutions = (problem.m_bySearchMode & 2) != 0;
    const uint16_t startPlies = position.m_shPliesLeft;
    TDepthMap depthOf;
    TSolutionTextMap texts;
    int last = -1;
    bool registerTexts = false;
    auto wanted = [&] { return (!found || allSolutions) && problem.GetRunState() < RUN_STATE_SKIP; };

    // The first round searches nothing: it collects keys which the temporary register already
    // holds. When it finds one and a single solution is enough, the second round stops before its
    // first depth.
    if (!noRegister) {
        for (uint16_t depth : depths) {
            if (!wanted() || !WaitWhilePaused(problem)) break;
            if (depth < 2) continue;
            // The depth is set before the fit test and the lookup, as both work on the position
            // with the plies it has left.
            SetTaskDepthAndValidate(&position, depth, false, &lineRoot);
            if (!FitsSolvedProblemsDatabase(position)) continue;
            TMove keys[256];
            const uint8_t n = FindKeyMovesInTemporaryRegister(position, keys);
            for (uint8_t i = 0; i < n; ++i) {
                // The depths rise, so a key met before is already noted with its shorter mate.
                if (depthOf.count(keys[i])) continue;
                solutions.Push(keys[i]);
                depthOf[keys[i]] = depth;
                // The length of a group is appended when the next group begins, as in
                // BuildGroupedSolutionText; within one depth a comma is enough. For a key at depth
                // 3 followed by one at 5, `last` is 3 and the number written is 3 / 2 + 1 = 2.
                if (!text.empty())
                    text += last == depth ? ", "
                                          : " (#" + std::to_string(last / 2 + 1) + T(texts::OrLess, language) + " | ";
                registerTexts = true;
                std::string moveText = FormatSolutionMovesWithKinds(position, {keys[i]}, false);
                text += moveText;
                texts[depth].push_back(moveText);
                if (allSolutions && problem.m_pfnSolutionFound) {
                    const std::string plain = FormatMoveOnBoard(position, keys[i]);
                    problem.m_pfnSolutionFound(keys[i].AsUInt32(), plain.c_str(), problem.m_nId, std::wstring());
                }
                last = depth;
                // This ends the round after the present depth, not at once: the other keys of the
                // same depth are still taken.
                found = true;
            }
        }
    }

    bool expectedPassesSet = false;
    const uint16_t lastDepth = *depths.rbegin();
    for (uint16_t depth : depths) {
        if (!wanted() || !WaitWhilePaused(problem)) break;
        SetTaskDepthAndValidate(&position, depth, false, &lineRoot);
        if (promptRequest) HeuristicsDialogFirst = true;
        TSearchContext& context = *position.m_pSearchContext;
        // What the previous depth left in the arrays per ply doesn't apply to this one. The flags
        // likewise start again from the caller's value before the register flag is worked out for
        // the new depth.
        context.ClearPlyArrays();
        position.m_shSearchFlags = searchFlags;
        UpdateGlobalRegisterFlag(position);
        context.m_byRelaxationSlot = 0;
        // The estimate is made once, at the first depth of 8 or more; shorter searches leave it as
        // it was.
        if (!expectedPassesSet && depth >= 8) {
            expectedPassesSet = true;
            const int64_t a = int64_t(CountRemainingRelaxations(position, true).m_ullSteps),
                          b = int64_t(CountRemainingRelaxations(position, false).m_ullSteps);
            // The last depth counts b relaxation steps and its first pass, each other depth a
            // steps and a first pass, and pass 2 adds one. With a = 2, b = 4, seven depths and
            // pass 2 on: 5 + 3 * 6 + 1 = 24.
            problem.m_run.m_llExpectedPasses =
                b + 1 + (a + 1) * int64_t(depths.size() - 1) + (context.m_bRunPass2 ? 1 : 0);
        }
        TMoveList keys;
        int result = 0;
        bool pass2 = context.m_bRunPass2;
        {
            TSavedSearchState saved(position);
            TSolveArgs args;
            args.m_bDepthDiffersFromPliesLeft = depth != startPlies;
            // Every key of the last depth is wanted when nothing narrows the
            // search; all of them at every depth when all solutions are (one
            // key per shorter depth would hide the others).
            args.m_bySolveMode = allSolutions || (depth == lastDepth && position.m_nHeuristics == 0) ? 2 : 1;
            result = SolveSingleThread(position, depth, keys, args);
            // Read inside the block, because the guard's destructor then overwrites the context
            // with the data saved before the search.
            pass2 = context.m_bRunPass2;
        }
        // The user's choice in the heuristics dialog outlives the depth: the
        // result tells when it left the pass without heuristics out.
        context.m_bRunPass2 = pass2;
        found = found || result > 0;
        // The root analysis asked for the heuristics; a cancel stopped the run.
        if (problem.m_bStopRequested.load()) break;
        // The count starts again after each short depth, so the total shown covers the deeper
        // searches.
        if (depth <= 7) problem.m_run.m_llPositionCount = 0;
        for (const TMove& key : keys.m_vMoves) {
            auto it = depthOf.find(key);
            // A key is taken when it is new or when this mate is shorter than the one noted. The
            // latter happens with register keys: one noted at 9 and now found at 5 moves to the
            // group of 5.
            if (it != depthOf.end() && it->second <= depth) continue;
            // The former depth has to be read before depthOf is overwritten below, since the text
            // is still filed under it.
            int oldDepth = -1;
            if (it == depthOf.end()) solutions.Push(key);
            else oldDepth = it->second;
            depthOf[key] = depth;
            const std::string moveText = FormatSolutionMovesWithKinds(position, {key}, false);
            texts[depth].push_back(moveText);
            if (oldDepth >= 0) RemoveSolutionText(texts, moveText, uint16_t(oldDepth));
            // The whole text is built anew from the groups, because a key may have changed its
            // group; the text that the register round put together is replaced.
            text = BuildGroupedSolutionText(texts, registerTexts);
            last = depth;
            RebuildSolutionList(solutions, depthOf);
        }
    }
}

// ------------------------------------------------------------ the register path

bool FindKeyMovesByGlobalRegister(TChessboard& position, uint16_t stipulationPlies, TRegisterPath& out) {
    const uint16_t q = position.m_shPliesLeft;
    // With fewer than 3 plies there is no room for a move, a reply and a mate, so these positions
    // are left to the search.
    if (q < 3) return false;
    {
        // This is a mere test that a register for the position is there. The block ends the use
        // before the loops below take one for each reply.
        TGlobalRegisterUse probe(core_registers::FindGlobalRegister(position));
        if (!probe) return false;
    }
    const uint32_t keptHeuristics = position.m_nHeuristics;
    // The parameters are derived from the heuristics, so they are computed anew whenever the
    // heuristics change, here and again in the guard. The guard is needed because the loops can
    // leave the function at several places.
    position.m_nHeuristics &= SH_SINGLEQUEENMATE;
    position.m_nHeurParams = ComputeHeurParams(position);
    struct TRestore {
        TChessboard& p;
        uint32_t h;
        ~TRestore() {
            p.m_nHeuristics = h;
            p.m_nHeurParams = ComputeHeurParams(p);
        }
    } restore{position, keptHeuristics};

    // Groups the White moves by the length of their mate in plies; 0 collects those that don't
    // mate.
    std::map<uint16_t, std::vector<TMove>> byLength;
    TMove moves[256];
    const uint8_t count = ListWhiteMovesForAnalysis(position, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* after = PrepareChild(position);
        if (after == nullptr) return false;
        // The move is made from a copy, so the list keeps the move as it was generated.
        TMove m = moves[i];
        if (MakeWhiteMove(*after, m) == MOVE_REFUSED) continue;
        TMove replies[256];
        const uint8_t nr = ListBlackMovesForAnalysis(*after, replies);
        bool noMate = false, replyMade = false;
        int longest = 0;
        for (uint8_t r = 0; r < nr && !noMate; ++r) {
            TChessboard* reply = PrepareChild(*after);
            if (reply == nullptr) return false;
            TMove rm = replies[r];
            const uint8_t made = MakeBlackMove(*reply, rm, false);
            if (made == MOVE_REFUSED) continue;
            replyMade = true;
            if (made == MOVE_MADE_BLACK_ESCAPES) {
                noMate = true;
                break;
            }
            unsigned men = 0;
            for (uint8_t c : reply->m_aPieceCounts) men += c;
            // The lookup is tried for five men at most and without castling or en passant rights.
            // Other positions go to the material test below.
            if (men > 0 && men <= 5 && reply->HasNoCastlingOrEnPassantRights()) {
                TGlobalRegisterUse use(core_registers::FindGlobalRegister(*reply));
                if (use) {
                    reply->m_shSearchFlags = int16_t(reply->m_shSearchFlags | SF_GLOBAL_REGISTER_AT_HAND);
                    const uint16_t j = GlobalRegisterFinders()->IsMateByIndex(*use.get(), *reply);
                    // 0xFFFF means that the register has no answer, which makes the whole path
                    // useless. 0 means no mate, which refutes the White move. Any other value is a
                    // length in plies, and the longest counts because Black picks the reply that
                    // holds out longest.
                    if (j == 0xFFFF) return false;
                    if (j == 0) noMate = true;
                    else longest = std::max<int>(longest, j);
                    continue;
                }
            }
            // No register serves this reply, so the flag must not claim one while the material is
            // tested.
            reply->m_shSearchFlags = int16_t(reply->m_shSearchFlags & ~SF_GLOBAL_REGISTER_AT_HAND);
            // Looked up on the board before the reply: on `reply` the target square already holds
            // the piece that moved.
            const bool captured = after->m_aBoard[rm.m_byTo] != NO_PIECE && rm.m_byFrom != rm.m_byTo;
            // Too little material settles the move as no mate. Anything else leaves the reply
            // unknown, and with one unknown reply the function gives up so that the caller
            // searches.
            if (ScreenWhiteMaterial(*reply, captured, false) == TMaterialVerdict::NoMate) noMate = true;
            else return false;
        }
        uint16_t length;
        // Without a legal reply the check decides: mate has length 1, stalemate 0. Otherwise
        // White's move and Black's reply are added to the register's length, so a longest mate of
        // 3 gives 5.
        if (noMate) length = 0;
        else if (!replyMade) length = after->m_chBlackChecker != -1 ? 1 : 0;
        else length = uint16_t(longest + 2);
        byLength[length].push_back(moves[i]);
    }
    for (const auto& [length, group] : byLength) {
        if (length == 0) continue;
        // Counts the mating move from the start of the problem, not from this position. With a
        // stipulation of 9 plies, 5 left and a mate of 3 plies: (9 - 5 + 3 + 1) / 2 = 4, so mate
        // falls on move 4.
        const int n = (stipulationPlies - q + length + 1) / 2;
        const std::string movesText = FormatSolutionMovesWithKinds(position, group, false);
        // A mate that fits into the plies left is set off by a bar; a longer one is shown after
        // ">>" with its move number.
        if (!out.m_sSolutionText.empty()) out.m_sSolutionText += length <= q ? " | " : " >> #" + std::to_string(n) + " ";
        else if (length > q) out.m_sSolutionText += " >> #" + std::to_string(n) + " ";
        out.m_sSolutionText += movesText;
        // Longer mates go into the text but are no keys. As the lengths rise, an empty key list at
        // this point means that no move mates in time, and the longer ones then explain the
        // missing solution.
        if (length <= q) out.m_vKeys.insert(out.m_vKeys.end(), group.begin(), group.end());
        else if (out.m_vKeys.empty()) out.m_sNoSolutionText += " >> #" + std::to_string(n) + " " + movesText;
    }
    // True says that the register has settled the question, even when no key was found; the caller
    // then doesn't search.
    return true;
}

// ------------------------------------------------------------ current position

TRunOutcome RunCurrentPositionSearch(TChessProblem& p, TChessboard& position, int language,
                                     const std::function<uint64_t()>& promptMs) {
    TRunOutcome out;
    const uint64_t start = platform::GetTickCount64();
    // Time spent in prompts is measured as a difference and taken off the elapsed time further
    // down.
    const uint64_t promptAtStart = promptMs ? promptMs() : 0;
    const uint16_t q = position.m_shPliesLeft;
    // For the search the position counts as a problem of its own, with just the plies it has left.
    // Its place in the line is put back after the search.
    position.m_shPliesTotal = q;
    TSearchContext& context = *position.m_pSearchContext;
    // Kept across the reset of the context, which would otherwise lose the root that the searches
    // need as `lineRoot`.
    TChessboard* lineRoot = context.m_pLineRootBoard;
    context.ResetPositionDataForWindow();
    context.m_pLineRootBoard = lineRoot;
    context.m_byRelaxationSlot = 0;
    SetBucketCounts(p, nullptr);
    p.m_bCurrentPositionSearch = true;
    p.m_shSearchPlies = q;
    PrepareRunSettings(p, position);
    struct TEnd {
        TChessProblem& p;
        ~TEnd() {
            p.m_bCurrentPositionSearch = false;
            p.m_shSearchPlies = p.m_shPlies;
        }
    } end{p};

    UpdateGlobalRegisterFlag(position);
    const int16_t searchFlags = position.m_shSearchFlags;
    // Comes before the lookup of the shortest mate, which takes the position's heuristics and
    // parameters as part of its query.
    const bool snapshot = RestoreHeuristicsSnapshot(p, position);
    const int16_t shortest =
        p.TemporaryRegister().FindShortestMate(q, position, position.m_nHeuristics, position.m_nHeurParams);
    position.m_byPass = 1;
    position.ValidatePosition(false);
    const std::set<uint16_t> depths = BuildDepthSet(position, shortest, snapshot);

    TRegisterPath path;
    TMoveList solutions;
    std::string solutionText, noSolutionText;
    bool fromRegister = false;
    if (FindKeyMovesByGlobalRegister(position, p.m_shPlies, path)) {
        fromRegister = true;
        solutions.m_vMoves = path.m_vKeys;
        solutionText = path.m_sSolutionText;
        noSolutionText = path.m_sNoSolutionText;
    } else {
        p.SetRunState(RUN_STATE_RUNNING, RUN_STATE_ALL_THREADS);
        bool found = !solutions.m_vMoves.empty();
        // A dialog asked for is asked at every depth: the first shows it, the
        // later ones take the heuristics chosen there.
        SearchMateByDepths(p, position, *lineRoot, depths, false, HeuristicsDialogFirst.load(), searchFlags, found,
                           solutions, solutionText, language);
    }
    const uint64_t prompt = promptMs ? promptMs() - promptAtStart : 0;
    const uint64_t total = platform::GetTickCount64() - start;
    // The values are unsigned, so a prompt time above the total would wrap round to a huge number;
    // it gives 0 instead.
    out.m_nElapsedMs = total > prompt ? total - prompt : 0;
    // The position goes back to its place in the line.
    position.m_shPliesTotal = uint16_t(((p.m_shPlies + 1) / 2) * 2 - 1);
    position.m_shPliesLeft = q;
    context.m_pLineRootBoard = lineRoot;
    out.m_bStopped = p.GetRunState() == RUN_STATE_STOP;

    std::string threat;
    if (!solutions.m_vMoves.empty() && p.m_byType == PROBLEM_DIRECT_MATE) {
        if (position.m_byPass > 2) position.m_byPass = 2;
        TMatingMovesMap threats;
        if (FindThreatsAfterMove(position, solutions.m_vMoves.front(), threats)) FormatThreatsText(threat, threats, true, language);
    }
    std::string result = solutions.m_vMoves.empty() ? noSolutionText : solutionText;
    if (!solutions.m_vMoves.empty() && result.empty())
        result = FormatSolutionMovesWithKinds(position, solutions.m_vMoves, false);
    if (fromRegister) out.m_sStatus = result + T(texts::FromRegister, language) + threat;
    else out.m_sStatus = result + " (" + FormatSolveSeconds(out.m_nElapsedMs) + " sec.)" + threat;
    // An answer from the register needs no entry in the database. An empty list is stored as no
    // mate, which is why StoreInDatabase has to drop stopped runs.
    if (!fromRegister) {
        const TMove* first = solutions.m_vMoves.empty() ? nullptr : &solutions.m_vMoves.front();
        StoreInDatabase(p, position, first != nullptr, first, false);
    }
    out.m_vMoves = solutions.m_vMoves;
    out.m_bPlay = !out.m_vMoves.empty();
    // The message box is for a finished run without a solution; after a stop, an empty list says
    // nothing about the position.
    if (out.m_vMoves.empty() && !out.m_bStopped) {
        if (!context.m_bRunPass2) {
            if (!noSolutionText.empty()) noSolutionText += "; ";
            noSolutionText += T(texts::NotePass2Off, language);
        }
        out.m_sBox = T(texts::NoSolutionFound, language);
        if (!noSolutionText.empty()) out.m_sBox += " (" + noSolutionText + ")";
    }
    return out;
}

// ------------------------------------------------------------ Black's best defence

TRunOutcome RunBlackDefence(TChessProblem& p, TChessboard& board, bool quick, bool useDatabase, int language,
                            const std::function<void()>& warn) {
    TRunOutcome out;
    const uint16_t left = board.m_shPliesLeft;
    p.m_run.m_llPositionCount = 0;
    p.m_run.m_fProgressPercent = 0.0f;
    TAggregatedTemporaryChessboardRegister local;
    SetBucketCounts(p, &local);
    TSearchContext& context = *board.m_pSearchContext;
    context.m_byRelaxationSlot = 0;
    if (board.m_byPass == 0) board.m_byPass = 1;

    // What is known before anything is searched.
    const bool all = !quick;
    TMoveTextList temporary;
    // The temporary register is asked from 12 plies on. Below that the verdict stays undecided,
    // and later steps have to find it.
    uint8_t verdict = left > 11 ? FindDefenceInTemporaryRegister(board, temporary, all) : DEFENCE_UNDECIDED;
    TMove legal[MAX_MOVES];
    const uint8_t legalCount = GenerateLegalBlackMoves(board, legal);
    bool single = legalCount == 1, shortMate = false;
    TMove singleReply = single ? legal[0] : TMove{};
    if (!single) {
        board.m_nHeurParams = ComputeHeurParams(board);
        TMove only{};
        if (FindOnlyReplyPreventingShortMate(board, only)) {
            single = shortMate = true;
            singleReply = only;
        }
    }
    // The report names an only reply found here even when the search had to
    // run after it; the short-mate flag says which kind it was.
    const bool onlyBeforeSearch = single;
    // An only reply answers the quick question at once. For the full answer it must also be known
    // that the reply loses; if no such mate is stored, the search has to run after all.
    if (single && !quick && !IsStoredMateAfterReply(board, singleReply)) single = false;
    TMoveTextList global;
    const int globalLength = FindDefenceInGlobalRegister(board, global, all);
    const bool globalAnswered = globalLength != DEFENCE_NO_ANSWER;

    // The analysis works on a fresh register; the problem's own is put back.
    TAggregatedTemporaryChessboardRegister& problemRegister = p.TemporaryRegister();
    // The contents change places, not the objects, so references to the problem's register stay
    // valid and see the fresh one during the search.
    problemRegister.SwapContents(local);
    struct TSwapBack {
        TAggregatedTemporaryChessboardRegister& a;
        TAggregatedTemporaryChessboardRegister& b;
        TChessProblem& p;
        bool back = false;
        // Runs once by hand before the report and again from the destructor; the flag keeps the
        // second call from swapping the contents back again.
        void Back() {
            if (back) return;
            back = true;
            a.SwapContents(b);
            p.m_bRefutationsMode = false;
        }
        ~TSwapBack() {
            Back();
            p.m_shSearchPlies = p.m_shPlies;
        }
    } swapBack{problemRegister, local, p};
    p.m_bRefutationsMode = true;
    p.m_shSearchPlies = left;
    // Every refutation is wanted unless the quick answer is enough.
    p.m_bySearchMode = uint8_t(quick ? (p.m_bySearchMode & ~2) | 1 : (p.m_bySearchMode & ~1) | 2);
    p.m_mapPositionCosts.Clear();
    p.m_bLookForQuickerMate = quick;
    PrepareRunSettings(p, board);
    if (left == 0) return out;

    // The position must be valid.
    p.SetRunState(RUN_STATE_RUNNING, RUN_STATE_ALL_THREADS);
    board.m_byPass = 1;
    board.ValidatePosition(true);
    // The excluded root moves double as the list of refutations: the steps below add to it, and
    // the report reads it. Entries of an earlier run would show up as defences here.
    ClearExcludedRootMoves(p);

    // The solved-problems database.
    bool fromDatabase = false;
    if (verdict != DEFENCE_UNDECIDED) {
        if (!temporary.empty()) SetRootMoveExclusion(p, temporary.m_vItems.front().m_Move);
    } else if (!single && !globalAnswered && useDatabase && FitsSolvedProblemsDatabase(board)) {
        uint32_t word = 0;
        const uint8_t stored = p.SolvedProblemsRegister().Find(left, board.m_aBoard, &word);
        if (stored != DEFENCE_UNDECIDED) {
            fromDatabase = true;
            // The database keeps whether Black has a defence, the verdict whether he is mated, so
            // the value is turned round. A verdict of 1 is stored as false, read back as 0 and
            // becomes 1 again.
            verdict = stored == 0 ? 1 : 0;
            SetRootMoveExclusion(p, TMove::FromUInt32(word));
            if (!temporary.empty()) SetRootMoveExclusion(p, temporary.m_vItems.front().m_Move);
        }
    }

    // The search. The level-1 black node reports each refutation as the
    // problem's found move: here that is the refutation report.
    uint8_t result = verdict;
    const auto savedFoundForDefence = p.m_pfnSolutionFound;
    // Puts the callback back on every way out, including exceptions and the early returns.
    struct TRestoreFound {
        TChessProblem& p;
        decltype(p.m_pfnSolutionFound) saved;
        ~TRestoreFound() { p.m_pfnSolutionFound = saved; }
    } restoreFound{p, savedFoundForDefence};
    p.m_pfnSolutionFound = p.m_pfnRefutationFound;
    if (verdict == DEFENCE_UNDECIDED && !single && !globalAnswered) {
        // The heuristics come from a snapshot, else from the board, and are worked out on a copy
        // of the problem if neither has them.
        if (!RestoreHeuristicsSnapshot(p, board) && board.m_nHeuristics == 0) {
            board.m_nHeuristics = SolveCopyOfProblem(p, *board.m_pSearchContext);
            board.m_nHeurParams = ComputeHeurParams(board);
        }
        // Mate found under heuristics ends the loop. Any other result may be due to them, so they
        // are relaxed step by step until mate is found or nothing is left to relax. The cast makes
        // large byte values negative: 253 reads as -3.
        do {
            context.ClearPlyArrays();
            if (board.m_nHeuristics == 0) board.m_nHeurParams = ComputeHeurParams(board);
            result = FindMateBlackToMoveLevel1(board);
        } while (int8_t(result) <= 0 && TryRelaxSpecialHeuristics(board) != 0);
        // A negative result is still open, so the position is searched once more with no
        // heuristics at all. Pass number, heuristics and parameters are set together before it and
        // put back together afterwards.
        if (int8_t(result) < 0) {
            // The verification pass without heuristics.
            const uint32_t kept = board.m_nHeuristics;
            board.m_byPass = 2;
            board.m_nHeuristics = 0;
            board.m_nHeurParams = ComputeHeurParams(board);
            context.ClearPlyArrays();
            UpdateGlobalRegisterFlag(board);
            result = FindMateBlackToMoveLevel1(board);
            if (result == 253) result = 0;
            board.m_byPass = 1;
            board.m_nHeuristics = kept;
            board.m_nHeurParams = ComputeHeurParams(board);
        }
        verdict = result;
    }
    // A result that is still negative counts as not mated, so Black is taken to have a defence.
    if (int8_t(result) < 0 && !single && !globalAnswered) result = verdict = 0;
    // What follows reads the problem's own register (the defences that its
    // solve stored), and reports speak of solutions again.
    swapBack.Back();

    // A stop: what was found so far is reported.
    if (p.GetRunState() != RUN_STATE_RUNNING) {
        // With at least one refutation in the list the function goes on and reports it, marked as
        // stopped.
        if (GetExcludedRootMoves(p).empty()) {
            // Nothing to report: the problem is not left in the stopped state.
            p.LockRunState();
            p.m_run.m_shRunStateThread.store(RUN_STATE_ALL_THREADS);
            // Both parts of the run state change under one lock, so that a thread which takes the
            // lock doesn't see one without the other.
            p.m_run.m_byRunState.store(RUN_STATE_RUNNING);
            p.UnlockRunState();
            out.m_bStopped = true;
            out.m_sStatus = T(texts::AnalysisStoppedByUser, language);
            return out;
        }
        out.m_bStopped = true;
    }

    // The defences to report.
    std::vector<TMoveText> equivalent = globalAnswered ? global.m_vItems : temporary.m_vItems;
    // This value matches no index, so EquivalentMovesText writes no bar unless
    // ListEquivalentDefences sets a real count.
    size_t unflagged = SIZE_MAX;
    if (globalAnswered) {
        if (!global.empty()) out.m_vMoves = {global.m_vItems.front().m_Move};
    } else if (single) {
        out.m_vMoves = {singleReply};
    } else {
        TMove defence{};
        std::vector<TMove> excluded = GetExcludedRootMoves(p);
        // Choosing the best-looking defence needs further searches, so it is limited to lost
        // positions with few plies left; 10 plies are allowed just for the full answer.
        if (verdict == 1 && (left < 9 || (left == 10 && !quick)) && !excluded.empty()) {
            try {
                TMatingMovesMap threats;
                // The bounds rise and the first with an answer ends the loop, so the threats
                // collected are the shortest ones. A bound must stay below the plies left.
                for (uint16_t bound : {1, 3, 5, 7, 9}) {
                    if (left <= bound) break;
                    if (CollectRepliesMatedWithin(board, bound, threats)) break;
                }
                const TMove* threat = nullptr;
                // A threat guides the choice when there is exactly one; several give no clear
                // measure.
                if (threats.size() == 1 && threats.begin()->second.size() == 1)
                    threat = &threats.begin()->second.m_vItems.front().m_Move;
                TChessboard* after = PrepareChild(board);
                TMove first = excluded.front();
                if (after != nullptr && MakeBlackMove(*after, first, false) != MOVE_REFUSED) {
                    const uint16_t l = after->m_shPliesLeft;
                    // Finds how fast White mates after the first defence, trying short lengths
                    // first. Mate within `l` plies is already known from the verdict, so reaching
                    // l needs no search: with l = 5, mates of 1 and 3 plies are tried, and then 5
                    // is taken as it is.
                    uint16_t bound = l;
                    if (l == 1 || IsMateInOne(*after)) bound = 1;
                    else if (l == 3 || MateInTwoOnSlot(*after)) bound = 3;
                    else if (l == 5 || FindMatePlain(*after)) bound = 5;
                    else if (l == 7 || FindMatePlainDeep(*after)) bound = 7;
                    else if (l == 9 || IsMateInNineHalfMoves(*after)) bound = 9;
                    std::vector<TDefenceRecord> records;
                    const uint8_t searchMode = p.m_bySearchMode;
                    auto found = p.m_pfnSolutionFound;
                    // The searches for the choice try many replies; without this, each could be
                    // reported to the window as a refutation.
                    p.m_pfnSolutionFound = nullptr;
                    p.m_bySearchMode = 2;
                    // A guard rather than plain assignments, because an exception from these
                    // searches is swallowed below and the run goes on with the mode and callback.
                    struct TPut {
                        TChessProblem& p;
                        uint8_t mode;
                        void (*found)(uint32_t, const char*, uint32_t, const std::wstring&);
                        ~TPut() {
                            p.m_bySearchMode = mode;
                            p.m_pfnSolutionFound = found;
                        }
                    } put{p, searchMode, found};
                    FindBestLookingDefences(board, bound, threat, &records);
                    if (!records.empty()) {
                        if (records.size() > 1) ChooseDefenceByResults(records, p.MoveResults());
                        defence = records.size() == 1 ? records[0].m_Move : PickPresentedDefence(records).m_Move;
                        equivalent = ListEquivalentDefences(records, unflagged);
                    }
                }
            } catch (...) {
                // The choice of the best-looking defence is an extra: the
                // refutations found stand.
            }
        }
        // Equal zero squares are the mark of an empty move: nothing was chosen above, so the
        // temporary register supplies the defence.
        if (defence.m_byFrom == 0 && defence.m_byTo == 0) {
            defence = PresentDefenceFromTemporaryRegister(board, warn);
            SetRootMoveExclusion(p, defence);
        }
        if (!fromDatabase) StoreInDatabase(p, board, verdict == 0, &defence, true);
        // Read again, since the line above may have added the register's defence to the list.
        excluded = GetExcludedRootMoves(p);
        ShowDefenceFirst(excluded, equivalent, defence);
        out.m_vMoves = excluded;
    }

    // The report.
    if (out.m_vMoves.empty() || (out.m_vMoves.size() == 1 && out.m_vMoves[0].m_byFrom == 0 && out.m_vMoves[0].m_byTo == 0)) {
        out.m_vMoves.clear();
        out.m_sBox = T(texts::NoValidMoveFound, language);
        return out;
    }
    std::string moves = FormatMoveListText(board, out.m_vMoves);
    if (out.m_bStopped) moves += T(texts::StoppedByUser, language);
    const std::string note = fromDatabase ? T(texts::FromRegister, language) : "";
    // A length from the global register means mate here only if it fits: 9 plies with 7 left is a
    // successful defence, and 0 is no mate.
    const bool mate = (!globalAnswered && verdict == 1) || (globalAnswered && globalLength != 0 && globalLength <= left);
    if (single) {
        if (shortMate) out.m_sStatus = T(texts::OnlyReplyPreventingShortMate, language) + moves;
        else if (IsStoredMateAfterReply(board, singleReply))
            out.m_sStatus = T(texts::OnlyReplyNoDefence, language) + moves + note;
        else out.m_sStatus = T(texts::OnlyReply, language) + moves;
    } else if (mate) {
        // Reached when an only reply was known but its loss had to be proved by the search; the
        // text still names it as the only reply.
        if (onlyBeforeSearch)
            out.m_sStatus = T(shortMate ? texts::OnlyReplyShortMateNoDefence : texts::OnlyReplyNoDefence, language) +
                            moves + note;
        else out.m_sStatus = T(texts::NoDefenceBestLooks, language) + moves + note;
    } else {
        out.m_sStatus = T(texts::RefutedWith, language) + moves + note;
    }
    out.m_sStatus += EquivalentMovesText(equivalent, unflagged, language);
    out.m_bPlay = true;
    return out;
}

// Makes `defence` the first move of both lists, so that the move played and the move named agree.
// In `moves` it overwrites the front entry: A, B, C with defence C becomes C, B. An empty list
// stays empty.
void ShowDefenceFirst(std::vector<TMove>& moves, std::vector<TMoveText>& equivalent, const TMove& defence) {
    const auto same = [&defence](const TMove& m) { return TMove::IsSameMove(m, defence); };
    if (!moves.empty() && !same(moves.front())) {
        moves.front() = defence;
        // A register's defence taken after the first refutation may stand
        // further down the list too: each move is named once.
        moves.erase(std::remove_if(moves.begin() + 1, moves.end(), same), moves.end());
    }
    // The equivalent moves are the ones besides the defence shown.
    const auto shown =
        std::find_if(equivalent.begin(), equivalent.end(), [&same](const TMoveText& e) { return same(e.m_Move); });
    // Brings the entry to the front and keeps the order of the rest: a, b, c with c shown gives c,
    // a, b. EquivalentMovesText leaves out the first entry for this reason.
    if (shown != equivalent.end()) std::rotate(equivalent.begin(), shown, shown + 1);
}

// Copies the records without repeats and counts in `unflagged` those that carry no threat mark.
// That count serves as the index of the first marked move, which holds as long as the unmarked
// records come first.
std::vector<TMoveText> ListEquivalentDefences(const std::vector<TDefenceRecord>& records, size_t& unflagged) {
    std::vector<TMoveText> out;
    unflagged = 0;
    // The records keep the replies of earlier passes too: each move is
    // listed once.
    for (const TDefenceRecord& r : records) {
        const bool listed =
            std::any_of(out.begin(), out.end(), [&r](const TMoveText& e) { return TMove::IsSameMove(e.m_Move, r.m_Move); });
        if (listed) continue;
        out.push_back({r.m_Move, r.m_sText});
        if (!r.m_bThreat) ++unflagged;
    }
    return out;
}

// Names the moves besides the first, which is the one shown, so fewer than two give an empty text.
// The bar stands before index `unflagged`: for a, b, c, d and 2 the result is "b | c, d". With 0
// or 1 no bar is written.
std::string EquivalentMovesText(const std::vector<TMoveText>& equivalent, size_t unflagged, int language) {
    if (equivalent.size() < 2) return {};
    std::string text = T(texts::EquivalentMoves, language);
    for (size_t i = 1; i < equivalent.size(); ++i) {
        if (i > 1) text += i == unflagged ? " | " : ", ";
        text += equivalent[i].m_sText;
    }
    return text;
}

// ------------------------------------------------------------ the game move

TRunOutcome RunGameMove(TChessboard& position) {
    TRunOutcome out;
    position.ValidatePosition(true);
    TMoveList list;
    list.m_bUnique = true;
    ChooseEngineMove(position, list);
    out.m_vMoves = list.m_vMoves;
    out.m_bPlay = !out.m_vMoves.empty();
    // The text is made from the board before the move is played, as it needs the piece on its
    // origin square.
    if (out.m_bPlay) out.m_sStatus = FormatMoveOnBoard(position, out.m_vMoves.front());
    return out;
}

// ------------------------------------------------------------ settings text

std::string AnalysisSettingsText(const TChessProblem& p) {
    std::string t;
    // The first case that applies is the one shown: a hybrid run hides the search mode, and of
    // several stop options the one with the lowest limit wins.
    if (p.m_byHybridPhase != 0) {
        t += "* Hybrid brute force - first heuristical search for single solution, then brute force search for dual(s)\n";
        t += p.m_byHybridPhase == 1
                 ? "  - now running the first (heuristical) phase of hybrid brute force (no solution found yet)\n"
                 : "  - now running the second (brute force) phase of hybrid brute force (at least one solution already "
                   "found)\n";
    } else if (p.m_bySearchMode & 1) {
        t += "* Search for single solution\n";
    } else if (p.m_nOptions & OPT_STOPONDUAL) {
        t += "* Search for no more than 2 solutions\n";
    } else if (p.m_nOptions & OPT_STOPON3SOL) {
        t += "* Search for no more than 3 solutions\n";
    } else if (p.m_nOptions & OPT_STOPON4SOL) {
        t += "* Search for no more than 4 solutions\n";
    } else {
        t += "* Search for all solutions\n";
    }
    t += p.m_bSafeMode ? "* Safe mode is on (implicit quick mode heuristics is off)\n"
                       : "* Quick mode implicit heuristics is on, but it does not affect second pass (without "
                         "heuristics), which is/will be run is safe mode\n";
    // The depth is in plies, the text in moves: 13 gives 13 / 2 + 1 = 7. Zero or less means that
    // no custom depth is set.
    if (p.m_shLookForQuickerMateDepth > 0)
        t += "* Custom depth of search for short mate: #" + std::to_string(p.m_shLookForQuickerMateDepth / 2 + 1) + "\n";
    else
        t += "* Default depth of search for short mate (typically #7, sometimes #6 or #8)\n";
    t += "* Threads = " + std::to_string(p.m_byThreadCount);
    if (p.m_byThreadCount < p.m_byEngineThreads)
        t += " (but forced by engine to " + std::to_string(p.m_byEngineThreads) + ")";
    t += "\n* Multithreading levels = " + std::to_string(p.m_byThreadLevels) + "\n";
    if (p.m_byThreadLevels >= 2) {
        uint64_t v = p.m_byEngineThreads;
        // Each level beyond the first multiplies the threads, by 2 in the brute force phase and
        // otherwise by the thread count. With 4 engine threads, a thread count of 4 and 3 levels
        // this gives 4 * 4 * 4 = 64, or 4 * 2 * 2 = 16 in brute force.
        for (int i = 1; i < p.m_byThreadLevels; ++i) v *= p.m_bBruteForcePhase ? 2 : p.m_byThreadCount;
        t += "* Effective number of main threads = " + std::to_string(v) + "\n";
    }
    if (p.m_byRunSchedulerLevels != 0) {
        // The scheduler takes over where the thread levels end: 2 thread levels and 3 scheduler
        // levels read "from 3 to 5".
        t += "* Scheduler is on: moves from " + std::to_string(p.m_byThreadLevels + 1) + " to " +
             std::to_string(p.m_byThreadLevels + p.m_byRunSchedulerLevels) + " are 'juggled' by scheduler\n";
        t += p.m_bRunCustomScheduler ? "* Custom scheduler is on\n" : "* Custom scheduler is off\n";
    } else {
        t += "* Scheduler is off\n";
    }
    t += "* Initial set of heuristics: " + (p.m_sInitialHeuristics.empty() ? std::string("none") : p.m_sInitialHeuristics);
    return t;
}

// ------------------------------------------------------------ regression check

namespace {

bool SameMove(const TMove& a, const TMove& b) {
    return a.m_byFrom == b.m_byFrom && a.m_byTo == b.m_byTo && a.PromotionKind() == b.PromotionKind();
}

// The move's text in `board` (before it is made).
std::string MoveTextIn(const TChessboard& board, const TMove& m) {
    const uint8_t piece = board.m_aBoard[m.m_byFrom];
    // In an en passant capture the target square is empty, so a pawn that changes its file is
    // taken as capturing. The low three bits of a square are its file.
    const bool enPassant = (piece & KIND_MASK) == KIND_PAWN && (m.m_byFrom & 7) != (m.m_byTo & 7);
    return m.ToText(piece, board.m_aBoard[m.m_byTo] != NO_PIECE || enPassant);
}

}  // namespace

// Replays the main variant from the key found and compares each move with what the window's own
// searches choose. It ends without a log entry when no check is asked for, the variant or the key
// is missing, or keepGoing says no; the first wrong move is logged and ends it too.
void CheckMainVariantInRegression(TChessProblem& p, int pass, const std::vector<TMove>& keys, int language,
                                  const std::function<bool()>& keepGoing) {
    const bool withWhite = (p.m_nOptions & OPT_GUICHECK) != 0;
    if (!withWhite && !(p.m_nOptions & OPT_GUICHECKBESTDEFENCE)) return;
    auto it = p.m_mapVariants.find(MainVariantName(language));
    if (it == p.m_mapVariants.end() || keys.empty() || !keepGoing()) return;
    // A copy, so that mirroring it for pass 1 leaves the problem's variant as it is.
    TVariant variant = it->second;
    if (pass == 1) variant.MirrorFiles();
    const std::vector<TVariantMove>& moves = variant.m_vMoves;
    // Three moves to check give a last index of 5. Without the lower limit, 0 moves would give -1
    // and a huge size_t; with it the loop doesn't run.
    const size_t bound = size_t(std::max(0, 2 * int(p.m_shGuiCheckMoves) - 1));

    // The searches run as the window runs them; what they change of the
    // problem is put back.
    const auto savedFound = p.m_pfnSolutionFound;
    const uint8_t savedMode = p.m_bySearchMode;
    struct TRestore {
        TChessProblem& p;
        decltype(p.m_pfnSolutionFound) found;
        uint8_t mode;
        ~TRestore() {
            p.m_pfnSolutionFound = found;
            p.m_bySearchMode = mode;
        }
    } restore{p, savedFound, savedMode};
    const bool all = (p.m_nOptions & OPT_ALLSOLUTIONS) != 0;

    // Starts with the key that was found, which stands for move 0 of the variant; the comparison
    // begins at move 1.
    std::vector<TMove> line{keys.front()};
    // Runs one search on the line; false (logged) when its move is not the
    // variant's move k.
    auto check = [&](size_t k, bool white) {
        // The line is built afresh from the root for each check, so no search sees a board or
        // context that an earlier one has used.
        TAnalysisLine analysis(*p.m_pRootBoard, line);
        TChessboard& shown = analysis.Shown();
        shown.m_pProblem = &p;
        TRunOutcome out;
        if (white) {
            // Worked out from the saved mode, because RunBlackDefence leaves its own mode in the
            // problem.
            p.m_bySearchMode = uint8_t(all ? (savedMode & ~1) | 2 : (savedMode & ~2) | 1);
            out = RunCurrentPositionSearch(p, shown, language);
        } else {
            p.m_pfnSolutionFound = nullptr;
            out = RunBlackDefence(p, shown, !all, false, language, {});
        }
        const TMove expected = moves[k].m_Move;
        const TMove found = out.m_vMoves.empty() ? TMove{} : out.m_vMoves.front();
        // The line grows just on a match, so each check starts from a position that the variant
        // reaches as well.
        if (!out.m_vMoves.empty() && SameMove(found, expected)) {
            line.push_back(found);
            return true;
        }
        // Nothing found reads "-".
        AppendRegressionLog(std::string("Failed: ") + (white ? "Error in auxMate:" : "Error in best defence:") +
                            "\n\nexpected " + MoveTextIn(shown, expected) + "\nfound " + MoveTextIn(shown, found) + "\n");
        return false;
    };
    // Odd indexes are Black's moves, the even ones after them White's. With a bound of 5, Black is
    // checked at 1, 3 and 5 and White at 2 and 4.
    for (size_t k = 1; k <= bound && k < moves.size(); k += 2) {
        if (!keepGoing() || !check(k, false)) return;
        // If White's moves aren't checked, the line doesn't get his reply here. At the end of the
        // variant or the bound, the loop condition then ends the work.
        if (!withWhite || k + 1 > bound || k + 1 >= moves.size() || !keepGoing()) continue;
        if (!check(k + 1, true)) return;
    }
}
