/*
 * Proves mates by playing moves on child boards and asking stored results about the positions
 * reached. A white move counts when it mates at once or when AreAllBlackRepliesProvenMated finds a
 * stored or immediate mate after each legal reply. The two functions that look for white moves
 * share that test and ask it for generated moves in order. Limits are in half-moves and shrink by
 * two from a white move to the positions after the replies. A result that is not settled is kept
 * apart from a refutation, but neither makes a move proven.
 */
#include "engine/mate/proven_mates.h"

#include "board/legal_moves.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;

namespace {

// Unsettled differs from Refuted in that it doesn't end the walk over the replies: a later reply
// may still refute.
enum class Proof { Proven, Refuted, Unsettled };

// A lookup is worth asking and keyed faithfully (same gate for the white
// position and the positions after the replies).
bool MayAskTemporaryRegister(const TChessboard& b) {
    // With fewer than three half-moves left, the register is asked only inside a quicker-mate
    // search that has extra moves set.
    const TSearchContext& ctx = Context(b);
    return b.m_shPliesTotal >= 10 &&
           (b.m_shPliesLeft >= 3 || (ctx.m_byQuickerMateNesting != 0 && ctx.m_shQuickerMateExtraMoves != 0)) &&
           CanUseSquaresAsKey(b);
}

unsigned MenOnBoard(const TChessboard& b) {
    // Starts at two for the kings, which the piece counts leave out.
    unsigned men = 2;
    for (uint8_t c : b.m_aPieceCounts) men += c;
    return men;
}

// The position after a black reply (White to move): is its mate within
// `limit` half-moves proven?
Proof ProveAfterReply(TChessboard& p, uint16_t limit) {
    if (MayAskTemporaryRegister(p)) {
        const uint8_t answer = TemporaryRegisterFind(p, limit, limit);
        // Answers 1 to 127 prove the mate. 253 and REG_NOTHING leave the question open for the
        // tests below; the rest refute at once.
        if (answer >= 1 && answer <= 127) return Proof::Proven;
        if (answer != 253 && answer != REG_NOTHING) return Proof::Refuted;  // no mate, or doubtful
    }
    if (IsMateInOne(p)) return Proof::Proven;
    const TSearchContext& ctx = Context(p);
    uint16_t v = 0xFFFF;
    if (p.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND)
        v = GlobalRegisterMateDepth(p);
    else if (MenOnBoard(p) <= 6 && ctx.m_byReplyOrderingNesting != 0 && ctx.m_pReplyOrderingStartBoard != nullptr &&
             ctx.m_pReplyOrderingStartBoard->m_shPliesLeft >= 16)
        v = GlobalRegisterMateDepthLoading(p);
    if (v == 0xFFFF) return Proof::Unsettled;  // no register, or not generated: proves nothing
    // A stored mate that is too long refutes as well: a depth of 7 against a limit of 5 is no
    // proof.
    return v == 0 || v > limit ? Proof::Refuted : Proof::Proven;
}

// Is `move` a White move whose mate within n is proven? Below three
// half-moves only an immediate mate counts (n - 2 would wrap).
bool IsProvenMatingMove(TChessboard& board, const TMove& move, uint16_t n) {
    TChessboard* child = PrepareChild(board);
    if (child == nullptr) return false;
    TMove played = move;
    if (!MakeWhiteMove(*child, played)) return false;
    if (child->m_chBlackChecker >= 0 && !child->CanBlackEscapeCheck()) return true;
    // The white move and the reply use two half-moves, so n = 5 leaves 3 for each position after a
    // reply.
    return n >= 3 && AreAllBlackRepliesProvenMated(*child, uint16_t(n - 2)) == PROVEN_ALL_MATED;
}

}  // namespace

uint8_t AreAllBlackRepliesProvenMated(TChessboard& board, uint16_t n, bool perPosition) {
    // With perPosition, n isn't used at all, so its zero is left alone.
    if (n == 0 && !perPosition) n = static_cast<uint16_t>(board.m_shPliesLeft - 1);
    TMove replies[MAX_MOVES];
    const uint8_t count = GenerateBlackMoveList(board, replies);
    bool allProven = true, legal = false;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* next = PrepareChild(board);
        if (next == nullptr) return PROVEN_UNSETTLED;
        TMove reply = replies[i];
        const uint8_t made = MakeBlackMove(*next, reply, false);
        // A refused move is no legal reply and is passed over. Another failure to make the move
        // gives up the proof, because that reply can't be examined.
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return PROVEN_REFUTED;
        legal = true;
        switch (ProveAfterReply(*next, perPosition ? next->m_shPliesLeft : n)) {
        case Proof::Refuted: return PROVEN_REFUTED;
        case Proof::Unsettled: allProven = false; break;
        case Proof::Proven: break;
        }
    }
    if (legal) return allProven ? PROVEN_ALL_MATED : PROVEN_UNSETTLED;
    // Black has no legal reply here: in check that is mate, otherwise stalemate, which refutes.
    return board.m_chBlackChecker >= 0 ? PROVEN_ALL_MATED : PROVEN_REFUTED;
}

TMove FindProvenWhiteMatingMove(TChessboard& board, TMove* out, uint16_t n) {
    TMove found{0, 0, 0, 0};
    if (n == 0) n = board.m_shPliesLeft;
    if (MayAskTemporaryRegister(board)) {
        TMove moves[MAX_MOVES];
        const uint8_t count = GenerateWhiteMoveList(board, moves);
        for (uint8_t i = 0; i < count; ++i)
            if (IsProvenMatingMove(board, moves[i], n)) {
                found = moves[i];
                break;
            }
    }
    if (out) *out = found;
    return found;
}

TMove ListProvenWhiteMatingMoves(TChessboard& board, TMove* first, TMove* list, uint8_t* count) {
    TMove found{0, 0, 0, 0};
    uint8_t listed = 0;
    const uint16_t n = board.m_shPliesLeft;
    if (MayAskTemporaryRegister(board) && TemporaryRegisterFind(board, n, n) == REG_MATE) {
        TMove moves[MAX_MOVES];
        const uint8_t total = GenerateWhiteMoveList(board, moves);
        for (uint8_t i = 0; i < total; ++i) {
            if (!IsProvenMatingMove(board, moves[i], n)) continue;
            // Without a list the first proven move is enough, so the remaining moves are not
            // tested.
            if (list == nullptr) {
                found = moves[i];
                break;
            }
            list[listed++] = moves[i];
        }
    }
    if (list != nullptr) {
        // *count is written even when nothing was found; *first is then left untouched, because
        // the function returns before the assignment.
        if (count) *count = listed;
        if (listed == 0) return found;
        found = list[0];
    }
    if (first) *first = found;
    return found;
}
