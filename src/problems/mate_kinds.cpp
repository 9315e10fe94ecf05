/*
 * Plays moves on child slots of a position to tell mates, classify them as model or ideal, and
 * collect the shortest mating moves or threats. Threat finding plays White's move, lets Black pass
 * and then runs the mating-move search on the result. That search lists unfiltered moves, lets the
 * move makers refuse illegal ones, and hands what remains after a reply to the mate predicates.
 * Text routines turn the moves and mate kinds into strings. A child slot is reused by the next
 * trial at the same level, so a result must be read before the next move is prepared.
 */
#include "problems/mate_kinds.h"

#include <algorithm>
#include <set>

#include "board/legal_moves.h"
#include "engine/predicates/mate_classification.h"
#include "engine/run/search_context.h"
#include "problems/chess_problem.h"
#include "problems/move_notation.h"
#include "problems/position_text.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "stores/registers/temporary_register.h"
#include "engine/mate/mate_search.h"
#include "engine/run/solve_run.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// 0 selects Polish and 2 Ukrainian; any other value falls back to English.
const char* Pick(int language, const char* polish, const char* english, const char* ukrainian) {
    return language == 0 ? polish : language == 2 ? ukrainian : english;
}

// Longer problems get more buckets, but the largest size also needs a budget above 8192 MB: a
// total of 23 gives 0x400000 with 16384 MB and 0x80000 with 8192 MB.
uint32_t BucketCountFor(uint16_t rootTotal) {
    if (rootTotal < 15) return 0x4000;
    if (rootTotal < 23 || TempRegBudgetMB() <= 8192) return 0x80000;
    return 0x400000;
}

}  // namespace

// Black's replies of the listing rule: every piece's moves and the null
// move of one-colour play, or the check evasions.
uint8_t ListBlackMovesForAnalysis(const TChessboard& board, TMove* out) {
    // Only -1 means no check, so a double check, stored as SEVERAL_SQUARES, also takes the evasion
    // path.
    if (board.m_chBlackChecker != -1) return board.GenerateBlackCheckEvasions(out);
    uint8_t n = 0;
    for (uint8_t sq = 0; sq < 64; ++sq)
        if (board.m_aBoard[sq] & COLOUR_BLACK) n = uint8_t(n + board.GenerateBlackPieceMoves(sq, out + n));
    // The pass comes last, after the real moves, and is not offered when Black is in check.
    if (board.m_byOneColorPlay & 3) out[n++] = BlackPassMove(board);
    return n;
}

uint8_t ListWhiteMovesForAnalysis(const TChessboard& board, TMove* out) {
    if (board.m_chWhiteChecker != -1) return board.GenerateWhiteCheckEvasions(out);
    uint8_t n = 0;
    for (uint8_t sq = 0; sq < 64; ++sq)
        if (board.m_aBoard[sq] & COLOUR_WHITE) n = uint8_t(n + board.GenerateWhitePieceMoves(sq, out + n));
    return n;
}

// Mate in two on a position with `left` half-moves: directly with 2 or 3,
// else on a copy cut to 3 half-moves in the following slot.
bool MateInTwoOnSlot(TChessboard& slot) {
    if (slot.m_shPliesLeft <= 1) return IsMateInOne(slot);
    if (slot.m_shPliesLeft <= 3) return IsMateInTwo(slot);
    TChessboard* copy = PrepareChild(slot);
    if (copy == nullptr) return false;
    // The copy stands in for the slot itself, not for a position after it, so it takes over the
    // slot's parent.
    copy->m_pParent = slot.m_pParent;
    copy->m_shPliesLeft = 3;
    return IsMateInTwo(*copy);
}

// ------------------------------------------------------------ move-text lists

bool TMoveTextList::Contains(const TMove& move) const {
    return std::any_of(m_vItems.begin(), m_vItems.end(),
                       [&](const TMoveText& t) { return TMove::IsSameMove(t.m_Move, move); });
}

// Duplicates are judged by the move alone; the text plays no part.
bool TMoveTextList::Push(const TMove& move, const std::string& text) {
    if (m_bUnique && Contains(move)) return false;
    m_vItems.push_back({move, text});
    return true;
}

// ------------------------------------------------------------ mate kinds

uint8_t GetCheckState(const TChessboard& board) {
    const int8_t checker = board.IsWhiteToMove() ? board.m_chWhiteChecker : board.m_chBlackChecker;
    if (checker < 0) return 0;
    // SEVERAL_SQUARES is not a square, so it has to be told apart before the checker is used as
    // one.
    return checker == SEVERAL_SQUARES ? 2 : 1;
}

// For White, each generated evasion is played until one is accepted, since the generator does not
// prove legality; `classify` has no effect there. For Black, the 0 to 2 of ClassifyMate are
// shifted by one onto the mate kinds, so an ideal mate, 2, becomes 3. When no child slot is
// available, the answer is no mate.
uint8_t GetCheckmateKind(TChessboard& board, bool classify) {
    if (board.IsWhiteToMove()) {
        if (board.m_chWhiteChecker == -1) return MATE_KIND_NONE;
        TMove evasions[MAX_MOVES];
        const uint8_t n = board.GenerateWhiteCheckEvasions(evasions);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* copy = PrepareChild(board);
            if (copy == nullptr) return MATE_KIND_NONE;
            if (MakeWhiteMove(*copy, evasions[i]) != MOVE_REFUSED) return MATE_KIND_NONE;
        }
        return MATE_KIND_CHECKMATE;
    }
    if (board.m_chBlackChecker == -1 || board.CanBlackEscapeCheck()) return MATE_KIND_NONE;
    return classify ? uint8_t(1 + ClassifyMate(board)) : uint8_t(MATE_KIND_CHECKMATE);
}

// Expects a black king already mated. It first gathers the white pieces that cover the king's
// square and the flights, rejecting a flight covered twice. Then each white piece left over must
// justify itself by a pin without which Black could parry the check. One idle piece lowers the
// result from ideal to model.
uint8_t ClassifyMate(TChessboard& board) {
    const uint8_t king = board.BlackKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    // Entries as the attacker list writes them: a pinned attacker counts
    // towards the total, but its square alone does not make it take part.
    std::set<uint8_t> participants;
    for (int dr = -1; dr <= 1; ++dr) {
        for (int df = -1; df <= 1; ++df) {
            const int f = kf + df, r = kr + dr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t sq = SquareOf(f, r);
            // A square blocked by a black piece needs no guard, so its attackers are neither
            // counted nor made participants.
            if (sq != king && (board.m_aBoard[sq] & COLOUR_BLACK)) continue;
            uint8_t attackers[64];
            // The king is lifted off so that a line piece also reaches the squares behind him: a
            // rook on e1 checking a king on e4 covers e5 as well. He must be put back before any
            // return.
            board.m_aBoard[king] = NO_PIECE;
            const uint8_t n = board.ListWhiteAttackersOfSquarePinFlagged(uint8_t(f), uint8_t(r), attackers);
            board.m_aBoard[king] = BLACK_KING;
            // The king's own square is exempt, so a double check alone does not make the mate
            // impure.
            if (sq != king && n > 1) return 0;  // a flight covered twice: impure
            participants.insert(attackers, attackers + n);
        }
    }
    const unsigned whiteMen = 1u + board.m_aPieceCounts[PC_WQ] + board.m_aPieceCounts[PC_WR] +
                              board.m_aPieceCounts[PC_WB] + board.m_aPieceCounts[PC_WN] + board.m_aPieceCounts[PC_WP];
    // With king, queen and rook, whiteMen is 3; three different entries in the set mean that every
    // white man takes part.
    if (participants.size() == whiteMen) return 2;
    // From here on the checker is used as a single square, which a double check does not have.
    if (board.m_chBlackChecker == SEVERAL_SQUARES) return 1;

    const uint8_t checker = uint8_t(board.m_chBlackChecker);
    const bool contactOrKnight =
        std::max(std::abs(FileOf(checker) - kf), std::abs(RankOf(checker) - kr)) <= 1 ||
        board.m_aBoard[checker] == WHITE_KNIGHT;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t piece = board.m_aBoard[sq];
        if (!(piece & COLOUR_WHITE) || participants.count(sq)) continue;
        const uint8_t kind = piece & KIND_MASK;
        // These kinds cannot pin, so outside the set they have no role left.
        if (kind == KIND_KING || kind == KIND_PAWN || kind == KIND_KNIGHT) return 1;
        if (FindBlackPiecePinnedByWhitePiece(board, sq) == 0) return 1;
        // Nothing can step between a knight or an adjacent checker and the king, so capturing the
        // checker is the only parry to test.
        if (contactOrKnight) {
            // Does the pin keep a black piece from taking the checker?
            board.m_aBoard[sq] = NO_PIECE;
            uint8_t capturer = 0;
            const bool found =
                board.FindBlackNonKingPieceCapturingOnSquare(FileOf(checker), RankOf(checker), &capturer);
            // Put back before the result is looked at, so that the board is unchanged on either
            // path.
            board.m_aBoard[sq] = piece;
            if (!found) return 1;
            continue;
        }
        // A line check from afar: does the pin keep a black piece from
        // taking the checker or from stepping between?
        TChessboard probe = board;
        probe.m_pSearchContext = nullptr;
        probe.SetPiece(sq, NO_PIECE);
        // The signs give one step from the checker towards the king. With the checker on h1 and
        // the king on e4, df is -1 and dr is 1, so h1, g2 and f3 are tried: h1 for a capture, the
        // other two for a piece stepping in.
        const int df = (kf > FileOf(checker)) - (kf < FileOf(checker));
        const int dr = (kr > RankOf(checker)) - (kr < RankOf(checker));
        bool needed = false;
        for (int f = FileOf(checker), r = RankOf(checker); SquareOf(f, r) != king; f += df, r += dr) {
            if (SquareOf(f, r) == checker) {
                needed = probe.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r));
            } else {
                uint8_t of = 0, orank = 0;
                needed = probe.FindBlackPieceMovingToSquare(uint8_t(f), uint8_t(r), &of, &orank);
            }
            if (needed) break;
        }
        // The pin holds back no parry, so this piece is superfluous and the mate is not ideal.
        if (!needed) return 1;
    }
    return 2;
}

uint8_t GetMoveMateKind(const TChessboard& board, const TMove& move) {
    TChessboard* copy = PrepareChild(board);
    if (copy == nullptr) return MATE_KIND_NONE;
    TMove m = move;
    // With one half-move left the light variant is enough to reach the position that is then
    // judged.
    const uint8_t made = board.m_shPliesLeft == 1 ? MakeWhiteMoveLightForGui(*copy, m) : MakeWhiteMoveForGui(*copy, m);
    if (made == MOVE_REFUSED) return MATE_KIND_NONE;
    return GetCheckmateKind(*copy, true);
}

// ------------------------------------------------------------ no-mate text

std::string NoMateText(TChessboard& board, int language) {
    if (board.m_shPliesLeft != 0) return {};
    std::string text = Pick(language, "Ostatni ruch, brak mata. ", "Last move, no mate. ", "Останній хід, мату немає. ");
    if (board.m_chBlackChecker == -1) return text;
    TMove moves[MAX_MOVES];
    // The generator fills `moves` and the filter then works on the same array, so the first n
    // entries are the legal defences.
    const uint8_t n = board.FilterLegalBlackMoves(moves, board.GenerateBlackCheckEvasions(moves));
    text += n == 1 ? Pick(language, "Obrona: ", "Defence: ", "Захист: ") : Pick(language, "Obrony: ", "Defences: ", "Захисти: ");
    for (uint8_t i = 0; i < n; ++i) {
        if (i) text += ", ";
        text += FormatMoveOnBoard(board, moves[i]);
    }
    return text;
}

// ------------------------------------------------------------ mating moves and threats

uint16_t CollectMatingMoves(TChessboard& board, uint16_t bound, TMatingMovesMap& map) {
    bound = std::min<uint16_t>(bound, board.m_shPliesLeft);
    if (TChessProblem* p = board.m_pProblem) {
        // The size follows the length of the whole problem where its root is known, not that of
        // the position being analysed.
        const uint16_t total = p->m_pRootBoard ? p->m_pRootBoard->m_shPliesTotal : board.m_shPliesTotal;
        p->TemporaryRegister().SetBucketCount(BucketCountFor(total), true);
    }
    TMove moves[MAX_MOVES];
    const uint8_t count = ListWhiteMovesForAnalysis(board, moves);
    for (uint16_t i = 1; i <= bound; i += 2) {
        uint16_t found = 0;
        for (uint8_t m = 0; m < count; ++m) {
            TChessboard* after = PrepareChild(board);
            if (after == nullptr) return 0;
            TMove move = moves[m];
            if (MakeWhiteMove(*after, move) == MOVE_REFUSED) continue;
            bool mating;
            if (i == 1) {
                mating = after->m_chBlackChecker != -1 && !after->CanBlackEscapeCheck();
            } else {
                TMove replies[MAX_MOVES];
                const uint8_t n = after->FilterLegalBlackMoves(replies, ListBlackMovesForAnalysis(*after, replies));
                // A checkmate would have ended the search at length 1, so having no reply here is
                // not a mate.
                if (n == 0) continue;
                mating = true;
                bool replyMade = false;
                for (uint8_t r = 0; r < n && mating; ++r) {
                    TChessboard* reply = PrepareChild(*after);
                    if (reply == nullptr) return 0;
                    TMove rm = replies[r];
                    const int8_t result = int8_t(MakeBlackMove(*reply, rm, true));
                    // A negative result rejects White's move at once, while 0 only means that this
                    // reply could not be played and is skipped.
                    if (result < 0) {
                        mating = false;
                        break;
                    }
                    if (result == 0) continue;
                    replyMade = true;
                    if (i == 3) mating = IsMateInOne(*reply);
                    else if (i == 5) mating = MateInTwoOnSlot(*reply);
                    else if (i == 7) mating = FindMatePlain(*reply);
                    else if (i == 9) mating = FindMatePlainDeep(*reply);
                }
                // If no reply could be played and Black is not in check, `mating` is still true
                // from its start value; this test keeps such a position from passing as a mate.
                mating = mating && (after->m_chBlackChecker != -1 || replyMade);
            }
            if (!mating) continue;
            // The untouched list entry is stored, with its text formed on the board before the
            // move.
            map[i].Push(moves[m], FormatMoveOnBoard(board, moves[m]));
            ++found;
        }
        if (found) return found;
    }
    return 0;
}

// The bound drops in steps of two to keep its parity: with 4 half-moves left, 7 becomes 5 and then
// 3, which is what remains once the pass has used one.
uint16_t CollectRepliesMatedWithin(TChessboard& board, uint16_t bound, TMatingMovesMap& map) {
    if (board.m_shPliesLeft == 0 || board.m_chBlackChecker != -1) return 0;
    while (bound > board.m_shPliesLeft && bound >= 2) bound = uint16_t(bound - 2);
    TChessboard* passed = PrepareChild(board);
    if (passed == nullptr) return 0;
    // The pass is recorded as the black king moving to his own square, and it costs a half-move
    // like any other move.
    passed->m_LastMove = TMove{board.BlackKingSquare(), board.BlackKingSquare(), 0, 0};
    --passed->m_shPliesLeft;
    if (passed->m_pSearchContext) passed->m_pSearchContext->m_aSlotDepth[passed->m_shPliesLeft + 1] = 0;
    passed->m_chWhiteChecker = board.m_chWhiteChecker;
    return CollectMatingMoves(*passed, bound, map);
}

// A checking move yields no threats, because Black may not pass while in check. The mate test runs
// unclassified, as only mate or no mate matters here.
uint16_t FindThreatsAfterMove(TChessboard& board, const TMove& move, TMatingMovesMap& map) {
    if (board.m_shPliesLeft <= 1) return 0;
    TChessboard* after = PrepareChild(board);
    if (after == nullptr) return 0;
    TMove m = move;
    if (MakeWhiteMove(*after, m) == MOVE_REFUSED || GetCheckmateKind(*after, false) != MATE_KIND_NONE) return 0;
    return CollectRepliesMatedWithin(*after, 7, map);
}

void FormatThreatsText(std::string& text, const TMatingMovesMap& map, bool withSeparator, int language) {
    for (const auto& [length, list] : map) {
        if (list.m_vItems.empty()) continue;
        for (size_t i = 0; i < list.m_vItems.size(); ++i) {
            if (text.empty()) {
                if (withSeparator) text += "; ";
                text += Pick(language, "grozi ", "threat: ", "загроза: ");
            }
            if (i > 0) text += ", ";
            text += list.m_vItems[i].m_sText;
        }
        // Half-moves become full moves by integer division: 1 gives #1, 3 gives #2 and 5 gives #3.
        text += " (#" + std::to_string(length / 2 + 1) + ")";
    }
}

// The moves must be White's, since each is played as a white move to find its mate kind. They are
// formatted one at a time so that every kind follows its own move.
std::string FormatSolutionMovesWithKinds(const TChessboard& board, const std::vector<TMove>& moves,
                                         bool showNoSolution) {
    std::string out;
    for (const TMove& move : moves) {
        if (!out.empty()) out += ", ";
        out += FormatSolutionMoves(board, {move}, false);
        out += GetModelIdealMateText(GetMoveMateKind(board, move));
    }
    // Only an empty move list counts as no solution.
    if (out.empty() && moves.empty() && showNoSolution) out = "no solution";
    return out;
}
