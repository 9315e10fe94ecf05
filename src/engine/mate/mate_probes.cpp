// One body for the four probes: the member's settings pick the candidate
// list, the bound, the three-move extension and whether a failure is stored.
#include "engine/mate/mate_probes.h"

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/candidate_predicates.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/predicates/white_captures.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

namespace {

enum class TProbeCandidates : uint8_t { Checks, Wide, AllMoves };

struct TProbeMember {
    TProbeCandidates m_Candidates;
    uint16_t m_shBound;     // 3 or 5 half-moves
    bool m_bExtension;      // a refuting reply may be answered by a forcing check
    bool m_bStoresFailure;  // the whole legal list failed: no mate in two, stored
};

constexpr TProbeMember kIn2{TProbeCandidates::Checks, 3, false, false};
constexpr TProbeMember kIn2Wide{TProbeCandidates::Wide, 3, false, false};
constexpr TProbeMember kIn2Or3{TProbeCandidates::Wide, 5, true, false};
constexpr TProbeMember kIn2Or3AllMoves{TProbeCandidates::AllMoves, 5, true, true};

// After Black's reply (White to move): a check that leaves Black at most two
// legal replies, each of them (made, not ruled an escape) allowing a mate in
// one, or none while in check.
bool CheckForcesMateInOne(TChessboard& next) {
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t nc = GenerateWhiteChecks(next, checks);
    for (uint8_t i = 0; i < nc; ++i) {
        TChessboard* checked = PrepareChild(next);
        if (checked == nullptr || MakeWhiteMove(*checked, checks[i]) == MOVE_REFUSED) continue;
        if (checked->m_chBlackChecker < 0) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t legal = checked->FilterLegalBlackMoves(replies, checked->GenerateBlackCheckEvasions(replies));
        if (legal > 2) continue;
        bool answers = true;
        for (uint8_t j = 0; j < legal && answers; ++j) {
            TChessboard* last = PrepareChild(*checked);
            if (last == nullptr) {
                answers = false;
                break;
            }
            const uint8_t made = MakeBlackMove(*last, replies[j], false);
            // A reply the make-move refuses is no defence, as in the two-move
            // search; one ruled an escape (top bit) is.
            if (made == MOVE_REFUSED) continue;
            answers = made < 128 && IsMateInOne(*last);
        }
        if (answers) return true;
    }
    return false;
}

// The mate-in-two search over `list`; `extended` tells whether the mating
// candidate needed the extension (a mate in three), `inconclusive` that a
// candidate could not be searched for want of ply slots (no proof then).
bool SearchMate(TChessboard& board, const TMove* list, uint8_t count, bool extension, bool& extended,
                bool& inconclusive) {
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) {
            inconclusive = true;
            return false;
        }
        TMove candidate = list[i];
        if (MakeWhiteMove(*child, candidate) == MOVE_REFUSED) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t nr = node_support::GenerateBlackReplies(*child, replies);
        bool made = false, refuted = false, usedExtension = false;
        for (uint8_t j = 0; j < nr && !refuted; ++j) {
            TChessboard* next = PrepareChild(*child);
            if (next == nullptr) {
                refuted = inconclusive = true;
                break;
            }
            const uint8_t answer = MakeBlackMove(*next, replies[j], false);
            if (answer == MOVE_REFUSED) continue;
            made = true;
            if (answer != MOVE_MADE) {
                refuted = true;
            } else if (!IsMateInOne(*next)) {
                if (extension && next->m_shPliesLeft >= 2 && CheckForcesMateInOne(*next))
                    usedExtension = true;
                else
                    refuted = true;
            }
        }
        if (refuted) continue;
        if (made || child->m_chBlackChecker >= 0) {  // stalemate is no mate
            extended = usedExtension;
            return true;
        }
    }
    return false;
}

uint8_t CandidateList(TChessboard& board, TProbeCandidates kind, TMove* out) {
    switch (kind) {
    case TProbeCandidates::Checks: return GenerateWhiteChecks(board, out);
    case TProbeCandidates::Wide: return BuildWideMateProbeList(board, out);
    case TProbeCandidates::AllMoves: return node_support::GenerateAllWhiteMoves(board, out);
    }
    return 0;
}

template <const TProbeMember& M>
bool ProbeT(TChessboard& board) {
    const uint16_t left = board.m_shPliesLeft;
    const uint16_t bound = left < M.m_shBound ? left : M.m_shBound;
    const bool faithful = CanUseSquaresAsKey(board);
    if (faithful && MayLookUpTemporaryRegister(board)) {
        const uint8_t stored = TemporaryRegisterFindMain(board, bound);
        if (stored == REG_MATE) return true;
        if (stored == REG_NO_MATE) return false;
    }
    TMove list[NODE_MOVE_LIST_SIZE];
    const uint8_t count = CandidateList(board, M.m_Candidates, list);
    if (count == 0 && !M.m_bStoresFailure) return false;
    bool extended = false, inconclusive = false;
    const bool mate = SearchMate(board, list, count, M.m_bExtension, extended, inconclusive);
    if (mate) {
        if (MayStore(board)) TemporaryRegisterInsert(board, extended ? 5 : 3, true);
        return true;
    }
    if (M.m_bStoresFailure && !inconclusive && MayStore(board)) TemporaryRegisterInsert(board, 3, false);
    return false;
}

}  // namespace

uint8_t BuildWideMateProbeList(TChessboard& board, TMove* out) {
    uint8_t n = GenerateWhiteChecks(board, out);
    if (KingDistance(board.WhiteKingSquare(), board.BlackKingSquare()) <= 3)
        n = candidate_predicates::AppendKingApproachMoves(board, out, n);
    TMove captures[NODE_MOVE_LIST_SIZE];
    uint8_t nc = GenerateAllWhitePieceCaptures(board, captures);
    nc = candidate_predicates::FilterCapturesNearBlackKing(board, captures, nc);
    const uint8_t listed = n;
    for (uint8_t i = 0; i < nc; ++i)
        if (!candidate_predicates::IsListed(out, listed, captures[i])) out[n++] = captures[i];
    return n;
}

bool FindMateIn2WithTempRegister(TChessboard& board) { return ProbeT<kIn2>(board); }
bool FindMateIn2WithTempRegisterWide(TChessboard& board) { return ProbeT<kIn2Wide>(board); }
bool FindMateIn2Or3WithTempRegister(TChessboard& board) { return ProbeT<kIn2Or3>(board); }
bool FindMateIn2Or3WithTempRegisterAllMoves(TChessboard& board) { return ProbeT<kIn2Or3AllMoves>(board); }
