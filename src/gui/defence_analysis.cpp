/*
 * Judges Black's replies to a mating attack and picks those worth presenting as defences. Four
 * separate routes do this: counting White's solutions after each reply, striking out replies that
 * are mated soonest, and reading the temporary or the global register. Each lists Black's moves,
 * plays one on a child board through PlayBlack and probes that child, so `board` itself stays in
 * place while replies are compared. The solution count also relies on two mutually recursive tests
 * for forced lines, whose nested solves change the search context and some problem fields; scope
 * guards put these back. The remaining routines test for short mates or reorder records gathered
 * earlier.
 */
#include "gui/defence_analysis.h"

#include "engine/mate/node_services.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/mate/global_register_finders.h"
#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "gui/position_routines.h"
#include "gui/register_lookup.h"
#include "problems/chess_problem.h"
#include "stores/registers/temporary_register.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/quicker_mate.h"
#include "engine/run/solve_run.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The context's data part is put back when the scope ends: the full counts
// run the solve, which resets it.
class TContextDataGuard {
public:
    // A null context is accepted and makes both the saving and the restoring a no-op.
    explicit TContextDataGuard(TSearchContext* context) : m_pContext(context) {
        if (m_pContext) InitDataCopy(m_saved, *m_pContext);
    }
    ~TContextDataGuard() {
        if (m_pContext) CopyDataFrom(*m_pContext, m_saved);
    }
    TContextDataGuard(const TContextDataGuard&) = delete;
    TContextDataGuard& operator=(const TContextDataGuard&) = delete;

private:
    TSearchContext* m_pContext;
    TSearchContextData m_saved;
};

// The problem fields the forced-line test changes: every solution wanted,
// nobody told of them.
class TAllSolutionsQuietly {
public:
    // Guards may nest, as LeadsToForcedLine and HasReplyToForcedLine call each other: an inner
    // guard saves the quiet values set by the outer one, and the unwinding in reverse order ends
    // with the caller's own settings.
    explicit TAllSolutionsQuietly(TChessProblem* problem) : m_pProblem(problem) {
        if (!m_pProblem) return;
        m_bySearchMode = m_pProblem->m_bySearchMode;
        m_bySolutionMode = m_pProblem->m_bySolutionMode;
        m_pfnFound = m_pProblem->m_pfnSolutionFound;
        m_pProblem->m_bySearchMode = 2;
        m_pProblem->m_bySolutionMode = 2;
        m_pProblem->m_pfnSolutionFound = nullptr;
    }
    ~TAllSolutionsQuietly() {
        if (!m_pProblem) return;
        m_pProblem->m_bySearchMode = m_bySearchMode;
        m_pProblem->m_bySolutionMode = m_bySolutionMode;
        m_pProblem->m_pfnSolutionFound = m_pfnFound;
    }
    TAllSolutionsQuietly(const TAllSolutionsQuietly&) = delete;
    TAllSolutionsQuietly& operator=(const TAllSolutionsQuietly&) = delete;

private:
    TChessProblem* m_pProblem;
    uint8_t m_bySearchMode = 0, m_bySolutionMode = 0;
    void (*m_pfnFound)(uint32_t, const char*, uint32_t, const std::wstring&) = nullptr;
};

// White's solutions from `position` within `plies` half-moves (all of them).
int CountSolutions(TChessboard& position, uint16_t plies, TMoveList& solutions) {
    // The solve works on the caller's board, so the board is copied first and put back afterwards,
    // and the guard does the same for the context data. What remains is the result code and the
    // filled `solutions`; callers take a result of zero or less as no usable count and otherwise
    // read the list's size.
    TContextDataGuard data(position.m_pSearchContext);
    const TChessboard saved = position;
    TSolveArgs args;
    args.m_bDepthDiffersFromPliesLeft = plies != position.m_shPliesLeft;
    args.m_bySolveMode = 2;
    const int result = SolveSingleThread(position, plies, solutions, args);
    position = saved;
    return result;
}

// A board without a problem has no run to stop, so it reports false.
bool IsStopRequested(const TChessboard& board) {
    const TChessProblem* p = board.m_pProblem;
    return p != nullptr && p->GetRunState() > RUN_STATE_SKIP;
}

// Zero means that the move could not be played or no child board was available, and callers skip
// it. Positive means it stands on `*slot`. The callers treat a negative result as a reply that
// White's mate does not reach. MakeBlackMove works on a copy, as `move` is const here.
int8_t PlayBlack(TChessboard& board, const TMove& move, TChessboard** slot) {
    *slot = PrepareChild(board);
    if (*slot == nullptr) return 0;
    TMove m = move;
    return int8_t(MakeBlackMove(*(*slot), m, false));
}

std::string LastText(const TChessboard& slot) {
    std::string text;
    LastMoveText(slot, text);
    return text;
}

// The quicker-mate member with the largest odd cap not above `cap`.
bool QuickerMateWithin(TChessboard& board, int cap) {
    using TMember = bool (*)(TChessboard&);
    static constexpr TMember kMembers[] = {LookForQuickerMate1,  LookForQuickerMate3,  LookForQuickerMate5,
                                           LookForQuickerMate7,  LookForQuickerMate9,  LookForQuickerMate11,
                                           LookForQuickerMate13, LookForQuickerMate15, LookForQuickerMate17};
    // An even cap rounds down: 12 gives (12 - 1) / 2 = 5, the member for 11, while 13 gives 6, the
    // member for 13. Caps above 17 use the last member, and caps below 1 the first.
    const int index = std::clamp((cap - 1) / 2, 0, 8);
    return kMembers[index](board);
}

// A White move whose mate within `depth` half-moves the registers prove.
bool FindWhiteMoveWithStoredMate(TChessboard& board, uint16_t depth) {
    // Equal from and to squares mark the empty move, that is, no stored mate was found.
    const TMove move = FindKnownMatingMove(board, depth);
    return move.m_byFrom != move.m_byTo;
}

}  // namespace

// ------------------------------------------------------------ by the number of solutions

TMove FindBestLookingDefences(TChessboard& board, uint16_t depth, const TMove* threat,
                              std::vector<TDefenceRecord>* records) {
    TChessProblem* p = board.m_pProblem;
    // A destructor restores the flag because the stop request in the loop leaves the function by
    // an exception.
    struct TRefutationsMode {
        TChessProblem* p;
        bool saved;
        ~TRefutationsMode() {
            if (p) p->m_bRefutationsMode = saved;
        }
    } mode{p, p ? p->m_bRefutationsMode : false};
    if (p) p->m_bRefutationsMode = true;

    TMove moves[256];
    const uint8_t count = ListBlackMovesForAnalysis(board, moves);
    if (records) records->clear();
    std::vector<TDefenceRecord> local;
    int best = -1;
    // The reply that leaves White the fewest solutions wins, since it is the hardest to answer. On
    // equal counts the earlier move stays `best`, and the others join it in `local`.
    unsigned least = 255, threatMatches = 0;
    for (uint16_t pass = 1; pass == 1 || pass < depth; pass = uint16_t(pass + 2)) {
        best = -1;
        bool ended = false;
        for (uint8_t i = 0; i < count && !ended; ++i) {
            if (IsStopRequested(board)) throw std::runtime_error("Thread stopped");
            TChessboard* slot = nullptr;
            const int8_t made = PlayBlack(board, moves[i], &slot);
            if (made == 0) continue;
            if (made < 0) {
                best = -1;
                ended = true;
                break;
            }
            // Quick refutations: the reply loses at once.
            if (slot->m_shPliesLeft > 1 && IsMateInOne(*slot)) continue;
            // Replies that lose quickly are passed over at first and admitted step by step if no
            // candidate is left. With depth 7 the passes are 1, 3 and 5: the first applies these
            // three tests, the second drops the mate-in-one test, and the third keeps just
            // FindMatePlain.
            if (depth > 1) {
                if (pass == 1 && IsMateInOne(*slot)) continue;
                if (pass <= 3 && depth > 3 && MateInTwoOnSlot(*slot)) continue;
                if (pass <= 5 && depth > 5 && FindMatePlain(*slot)) continue;
            }
            TMoveList solutions;
            // If White has no solution after a reply, or the count fails, comparing the numbers of
            // solutions has no meaning, so the pass ends without a best reply.
            if (CountSolutions(*slot, depth, solutions) <= 0) {
                best = -1;
                ended = true;
                break;
            }
            unsigned n = unsigned(solutions.size());
            TDefenceRecord record{moves[i], LastText(*slot), false};
            // White's single solution is the threat itself, so this reply does nothing against it.
            // The mark later moves the record behind those that force White to find something
            // else.
            if (threat != nullptr && n == 1 && TMove::IsSameMove(solutions.m_vMoves[0], *threat)) {
                record.m_bThreat = true;
                ++threatMatches;
            }
            // A single solution that goes on to a forced line ranks as 0, ahead of an ordinary
            // single solution. With counts 3, 1 and a forced 1, the third reply is chosen.
            if (slot->m_shPliesLeft > 4 && n == 1 && LeadsToForcedLine(*slot, solutions.m_vMoves[0])) n = 0;
            if (n < least) {
                least = n;
                best = i;
                local.clear();
                local.push_back(record);
            } else if (n == least) {
                local.push_back(record);
            }
        }
        if (!ended && best >= 0) break;
        if (pass >= depth) break;
    }
    if (records) *records = local;
    if (best < 0) return TMove{};
    if (threatMatches == 0) return moves[best];
    // Replies that meet the threat come first, and the stable sort keeps the move order within
    // both groups. The returned move is then the front record, which may differ from
    // `moves[best]`.
    std::vector<TDefenceRecord> ordered = local;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TDefenceRecord& a, const TDefenceRecord& b) { return !a.m_bThreat && b.m_bThreat; });
    if (records) *records = ordered;
    return ordered.front().m_Move;
}

// Looks for one Black reply after which White has exactly one solution, and again after that
// solution, down to the last half-move. With 3 half-moves left after the reply, the single
// solution is played and some next reply must leave a single mating move at 1. A reply with a
// negative result ends the test with false.
bool HasReplyToForcedLine(TChessboard& board) {
    TContextDataGuard data(board.m_pSearchContext);
    TMove moves[256];
    const uint8_t count = ListBlackMovesForAnalysis(board, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* slot = nullptr;
        const int8_t made = PlayBlack(board, moves[i], &slot);
        if (made == 0) continue;
        if (made < 0) return false;
        TMoveList solutions;
        if (CountSolutions(*slot, slot->m_shPliesLeft, solutions) <= 0) continue;
        if (solutions.size() == 1 && (slot->m_shPliesLeft == 1 || LeadsToForcedLine(*slot, solutions.m_vMoves[0])))
            return true;
    }
    return false;
}

// Plays White's move on a child board and asks whether Black can keep White to single solutions
// from there. A refused move or a missing child board gives false.
bool LeadsToForcedLine(TChessboard& board, const TMove& move) {
    TAllSolutionsQuietly fields(board.m_pProblem);
    TChessboard* slot = PrepareChild(board);
    if (slot == nullptr) return false;
    TMove m = move;
    if (MakeWhiteMove(*slot, m) == MOVE_REFUSED) return false;
    return HasReplyToForcedLine(*slot);
}

// Needs at least one record. When the front record is an underpromotion, the queen promotion
// between the same squares takes its place, unless that one is marked as leaving the threat and
// the front one is not. The swap changes the caller's vector.
TDefenceRecord PickPresentedDefence(std::vector<TDefenceRecord>& records) {
    TDefenceRecord& first = records.front();
    const uint8_t kind = first.m_Move.PromotionKind();
    if (kind != 0 && kind != KIND_QUEEN) {
        for (size_t i = 1; i < records.size(); ++i) {
            const TDefenceRecord& r = records[i];
            if (r.m_Move.m_byFrom == first.m_Move.m_byFrom && r.m_Move.m_byTo == first.m_Move.m_byTo &&
                r.m_Move.PromotionKind() == KIND_QUEEN && (!r.m_bThreat || first.m_bThreat)) {
                std::swap(records[0], records[i]);
                break;
            }
        }
    }
    return records.front();
}

// The highest result wins, and a tie goes to the move that TIndicatedMoveOrder puts first: with
// 40, 75 and 75 the order decides between the last two. Records marked as threat or lacking a
// result are passed over. If none remains, the function returns false and leaves the records as
// they were; otherwise the winner changes places with the front record.
bool ChooseDefenceByResults(std::vector<TDefenceRecord>& records,
                            const std::map<uint32_t, int64_t, TIndicatedMoveOrder>& results) {
    const TIndicatedMoveOrder before;
    const TDefenceRecord* best = nullptr;
    int64_t most = 0;
    for (const TDefenceRecord& r : records) {
        if (r.m_bThreat) continue;
        const auto it = results.find(r.m_Move.AsUInt32());
        if (it == results.end()) continue;
        if (best == nullptr || it->second > most ||
            (it->second == most && before(r.m_Move.AsUInt32(), best->m_Move.AsUInt32()))) {
            best = &r;
            most = it->second;
        }
    }
    if (best == nullptr) return false;
    if (!TMove::IsSameMove(best->m_Move, records.front().m_Move))
        std::swap(records.front(), records[static_cast<size_t>(best - records.data())]);
    return true;
}

// ------------------------------------------------------------ by elimination

TMove PresentDefenceFromTemporaryRegister(TChessboard& board, const std::function<void()>& warn) {
    // Replies are struck out in rounds, those mated soonest first, until one is left or the rounds
    // are over. The legal filter lets an empty list and a single reply be settled at once.
    TMove moves[256];
    const uint8_t count = board.FilterLegalBlackMoves(moves, ListBlackMovesForAnalysis(board, moves));
    if (count == 0) return TMove{};
    if (count == 1) return moves[0];
    std::set<uint8_t> left;
    for (uint8_t i = 0; i < count; ++i) left.insert(i);
    // Sets the longest direct search. With 8 half-moves left the limit is 7, so the rounds are 1,
    // 3, 5 and 7, and round 9 asks the register. With 20 left the limit is 13 and round 15 asks
    // the register.
    const int limit = std::min<int>(board.m_shPliesLeft - 1, 13);
    int answers = 0;
    TSearchContext* context = board.m_pSearchContext;
    for (int w = 1; left.size() > 1; w += 2) {
        const bool registerPass = w > limit;
        // The size test inside the round keeps the last reply from being erased, so `left` is
        // never empty when its first element is returned.
        for (auto it = left.begin(); it != left.end() && left.size() > 1;) {
            TChessboard* slot = nullptr;
            const int8_t made = PlayBlack(board, moves[*it], &slot);
            if (made < 0) return moves[*it];
            if (made == 0) {
                it = left.erase(it);
                continue;
            }
            bool mated = false;
            if (!registerPass) {
                if (w == 1) mated = IsMateInOne(*slot);
                else if (w == 3) mated = MateInTwoOnSlot(*slot);
                else {
                    // The child's own count is cut to the length of this round, so that a longer
                    // mate does not strike the reply out too early.
                    slot->m_shPliesLeft = uint16_t(w);
                    mated = FindMate(*slot, true) == NODE_MATE;
                }
            } else {
                // With the quicker-mate nesting active, the lookup covers a range of lengths
                // instead of one: 11 half-moves left and 2 extra moves give 11 to 15.
                const bool quicker = context && context->m_byQuickerMateNesting && context->m_shQuickerMateExtraMoves;
                TAggregatedTemporaryChessboardRegister* reg =
                    slot->m_pProblem ? slot->m_pProblem->m_TemporaryRegister.get() : nullptr;
                if (reg && slot->m_shPliesTotal > 9 && (slot->m_shPliesLeft > 2 || quicker) &&
                    FitsSolvedProblemsDatabase(*slot)) {
                    TOneColourBishopMarker marker(*slot);
                    // A blocked marker yields 254, which is neither counted as an answer nor taken
                    // as a mate. Of the counted answers, just 1 strikes the reply out.
                    const uint8_t a = marker.Blocked() ? uint8_t(254) :
                        quicker ? reg->FindWithLongerMate(slot->m_shPliesLeft,
                                                          uint16_t(slot->m_shPliesLeft + 2 * context->m_shQuickerMateExtraMoves),
                                                          *slot, slot->m_nHeuristics, slot->m_nHeurParams)
                                : reg->Find(slot->m_shPliesLeft, *slot, slot->m_nHeuristics, slot->m_nHeurParams);
                    if (a == 1 || a == 0 || a == 255) ++answers;
                    mated = a == 1;
                }
            }
            it = mated ? left.erase(it) : std::next(it);
        }
        if (registerPass) {
            // Up to 14 half-moves left, the direct rounds reach the full length (14 - 1 = 13), so
            // a silent register matters only beyond that.
            if (answers == 0 && board.m_shPliesLeft > 14 && warn) warn();
            break;
        }
    }
    // Among several survivors the first in the move list is taken.
    return moves[*left.begin()];
}

// Stops at the second reply that escapes, since the answer is then false. `reply` may already hold
// the first one by then, so it has a meaning only when the result is true.
bool FindOnlyReplyPreventingShortMate(TChessboard& board, TMove& reply) {
    TMove moves[256];
    const uint8_t count = ListBlackMovesForAnalysis(board, moves);
    int escaping = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* slot = nullptr;
        const int8_t made = PlayBlack(board, moves[i], &slot);
        if (made == 0) continue;
        bool mated = false;
        if (made > 0) {
            // The longer tests run only where more half-moves are left than they need: with 5 left
            // the first two apply, and with 7 FindMatePlain joins them. A reply with a negative
            // result counts as escaping.
            const uint16_t left = slot->m_shPliesLeft;
            mated = IsMateInOne(*slot) || (left > 3 && MateInTwoOnSlot(*slot)) || (left > 5 && FindMatePlain(*slot)) ||
                    (left > 7 && FindMatePlainDeep(*slot));
        }
        if (mated) continue;
        if (++escaping > 1) return false;
        reply = moves[i];
    }
    return escaping == 1;
}

bool IsStoredMateAfterReply(TChessboard& board, const TMove& reply) {
    TChessboard* slot = nullptr;
    return PlayBlack(board, reply, &slot) == 1 && IsStoredMateInTemporaryRegister(*slot);
}

// White needs one move after which each legal reply runs into FindMatePlainDeep. The first reply
// that does not rejects the move and goes on to White's next one.
bool IsMateInNineHalfMoves(TChessboard& board) {
    TMove moves[256];
    const uint8_t count = ListWhiteMovesForAnalysis(board, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* after = PrepareChild(board);
        if (after == nullptr) return false;
        TMove m = moves[i];
        if (MakeWhiteMove(*after, m) == MOVE_REFUSED) continue;
        TMove replies[256];
        const uint8_t n = ListBlackMovesForAnalysis(*after, replies);
        bool made = false, rejected = false;
        for (uint8_t r = 0; r < n && !rejected; ++r) {
            TChessboard* slot = nullptr;
            const int8_t result = PlayBlack(*after, replies[r], &slot);
            if (result == 0) continue;
            made = true;
            rejected = result < 0 || !FindMatePlainDeep(*slot);
        }
        if (rejected) continue;
        // With no legal reply, the move wins only if Black stands in check; otherwise it is
        // stalemate.
        if (made || after->m_chBlackChecker != -1) return true;
    }
    return false;
}

// ------------------------------------------------------------ from the registers

uint8_t FindDefenceInTemporaryRegister(TChessboard& board, TMoveTextList& list, bool all) {
    // Returns 0 with the replies that avoid mate within the half-moves left, 1 with those that
    // hold out longest, or DEFENCE_UNDECIDED when a reply cannot be judged. The first stage looks
    // for escapes, and the second, run only without them, shortens the mates and groups the
    // replies by length.
    list.clear();
    if (board.m_shPliesLeft <= 2) return DEFENCE_UNDECIDED;
    TMove moves[256];
    const uint8_t count = ListBlackMovesForAnalysis(board, moves);
    std::map<uint16_t, std::vector<uint8_t>> groups;
    for (int stage = 1; stage <= 2; ++stage) {
        for (uint8_t i = 0; i < count; ++i) {
            TChessboard* slot = nullptr;
            const int8_t made = PlayBlack(board, moves[i], &slot);
            if (made == 0) continue;
            if (made < 0 || !FitsSolvedProblemsDatabase(*slot)) return DEFENCE_UNDECIDED;
            const uint16_t left = slot->m_shPliesLeft;
            int length = -1;  // undetermined
            {
                TOneColourBishopMarker marker(*slot);
                uint16_t mate = 0, noMate = 0;
                if (!marker.Blocked() && ReadTemporaryRegisterBounds(*slot, &mate, &noMate)) {
                    // With 7 half-moves left, a mate bound of 5 gives length 5, a no-mate bound of
                    // 7 gives 0, and a no-mate bound of 5 alone leaves the length undetermined.
                    if (mate > 0 && mate <= left) length = mate;
                    else if (noMate >= left) length = 0;
                }
            }
            // A stored short length may not be the shortest, so quicker mates are tried first: a
            // stored 7 becomes 1, 3 or 5 if one of the tests succeeds and otherwise stays 7. An
            // undetermined reply needs a stored mate within the full length, or the whole answer
            // is undecided.
            if (length < 0 || length == 3 || length == 5 || length == 7) {
                if (IsMateInOne(*slot)) length = 1;
                else if (length == 3 || MateInTwoOnSlot(*slot)) length = 3;
                else if (length == 5 || FindMatePlain(*slot)) length = 5;
                else if (length == 7) length = 7;
                else if (FindWhiteMoveWithStoredMate(*slot, left)) length = left;
                else return DEFENCE_UNDECIDED;
            }
            // Steps down two half-moves at a time while the registers still prove a mate: 11
            // becomes 9 if one is known within 9, and stays there if none is known within 7.
            if (stage == 2)
                while (length > 3 && FindWhiteMoveWithStoredMate(*slot, uint16_t(length - 2))) length -= 2;
            if (length == 0) list.Push(moves[i], LastText(*slot));
            else if (stage == 2) groups[uint16_t(length)].push_back(i);
        }
        if (!list.empty()) return 0;
    }
    if (groups.empty()) return DEFENCE_UNDECIDED;
    std::vector<uint8_t> kept = groups.rbegin()->second;
    if (groups.size() > 1) {
        // The longest length is just an upper bound, so its replies must also survive a search up
        // to the second longest: with 11 and 7 the cap is 7. For a costlier second length a lower
        // cap serves if one answer is enough and the gap exceeds two: 19 and 15 with 14 men give
        // 11, while 17 and 15 remain undecided.
        const int n1 = groups.rbegin()->first, n2 = std::next(groups.rbegin())->first;
        unsigned men = 0;
        for (uint8_t piece : board.m_aBoard) men += piece != NO_PIECE;
        int cap;
        if (n2 < 13 || (n2 == 13 && men <= 12)) cap = n2;
        else if (!all && n1 != n2 + 2) cap = men > 12 ? 11 : 13;
        else return DEFENCE_UNDECIDED;
        std::vector<uint8_t> survivors;
        for (uint8_t i : kept) {
            TChessboard* slot = nullptr;
            if (PlayBlack(board, moves[i], &slot) <= 0) continue;
            slot->m_nHeuristics = 0;
            slot->m_nHeurParams = 0;
            slot->m_byPass = 2;
            if (!QuickerMateWithin(*slot, cap)) survivors.push_back(i);
        }
        // If each of the longest replies is mated sooner after all, the grouping by length no
        // longer holds.
        if (survivors.empty()) return DEFENCE_UNDECIDED;
        kept = survivors;
    }
    // The replies are played again because the move text is read from the child board.
    for (uint8_t i : kept) {
        TChessboard* slot = nullptr;
        if (PlayBlack(board, moves[i], &slot) != 0) list.Push(moves[i], LastText(*slot));
    }
    return 1;
}

// Returns 0 if some reply escapes mate, otherwise the length of the longest mate, or
// DEFENCE_NO_ANSWER. The chosen reply heads the list; `all` adds the others that hold out beyond
// the half-moves left.
int FindDefenceInGlobalRegister(TChessboard& board, TMoveTextList& list, bool all) {
    list.clear();
    unsigned men = 0;
    for (uint8_t piece : board.m_aBoard) men += piece != NO_PIECE;
    if (men > 7 && (board.m_pSearchContext == nullptr || board.m_pSearchContext->m_chSingleQueenMode == -1))
        return DEFENCE_NO_ANSWER;
    TMove moves[256];
    const uint8_t count = board.FilterLegalBlackMoves(moves, ListBlackMovesForAnalysis(board, moves));
    // Stands for an escape and is meant to outrank the mate lengths, so that one escape replaces
    // the best mate found so far.
    constexpr int kEscape = 32767;
    int best = -1, chosen = -1;
    bool answered = true;
    std::map<uint8_t, bool> replies;  // index -> holds out beyond the half-moves left
    auto escape = [&](uint8_t i) {
        // Unless all replies are wanted, the first escape discards the mated ones collected before
        // it; later escapes are added.
        if (!all && best != kEscape) replies.clear();
        replies[i] = true;
        best = kEscape;
        chosen = i;
    };
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* slot = nullptr;
        const int8_t made = PlayBlack(board, moves[i], &slot);
        if (made == 0) continue;
        if (made < 0) {
            escape(i);
            continue;
        }
        TGlobalRegisterUse use(core_registers::FindGlobalRegisterForSearch(*slot));
        if (!use || !slot->HasNoCastlingOrEnPassantRights()) {
            // One unanswered reply does not end the loop, because a later escape can still settle
            // the result.
            answered = false;
            continue;
        }
        const int j = GlobalRegisterFinders()->IsMateByIndex(*use.get(), *slot);
        const bool beyond = j > board.m_shPliesLeft;
        if (j == 0) escape(i);
        else if (j == 0xFFFF) answered = false;
        else if (j == best) replies[i] = beyond;
        else if (j > best) {
            if (!all) replies.clear();
            replies[i] = beyond;
            best = j;
            chosen = i;
        } else if (all && beyond) {
            replies[i] = true;
        }
    }
    // An escape is conclusive whatever the other replies do. A longest mate is not, as an
    // unanswered reply might hold out longer.
    if (best != kEscape && !answered) return DEFENCE_NO_ANSWER;
    if (chosen < 0) return DEFENCE_NO_ANSWER;
    TChessboard* slot = nullptr;
    PlayBlack(board, moves[chosen], &slot);
    list.Push(moves[chosen], slot ? LastText(*slot) : std::string());
    if (all)
        for (const auto& [i, beyond] : replies) {
            if (i == chosen || !beyond) continue;
            if (PlayBlack(board, moves[i], &slot) != 0) list.Push(moves[i], LastText(*slot));
        }
    return best == kEscape ? 0 : best;
}
