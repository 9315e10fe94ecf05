/*
 * Sorts the legal moves of a position by the mate length that stored results give them, with
 * positive keys for White's mates and negative ones for Black's. GroupMovesByPrecalculatedResult
 * plays each move, asks the global registers about what follows, and falls back on short searches
 * and material tests when they have no answer. Black's mates are found by swapping the colours and
 * turning the board over, since the lookups answer for White as the mating side.
 * GroupTablebaseMovesByResult fills a similar map from an online tablebase answer without playing
 * any moves.
 */
#include "gui/precalculated_results.h"

#include <algorithm>
#include <cstdlib>

#include "engine/mate/global_register_finders.h"
#include "engine/bookkeeping/material_test.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/pawn_structure.h"
#include "engine/run/search_context.h"
#include "gui/register_lookup.h"
#include "engine/mate/mate_search.h"
#include "engine/run/solve_run.h"
#include "stores/tablebase/lichess_answer.h"
#include "engine/bookkeeping/make_move.h"

namespace {

bool IsOnEdge(uint8_t square) {
    const int f = FileOf(square), r = RankOf(square);
    return f == 0 || f == 7 || r == 0 || r == 7;
}
bool IsCorner(uint8_t square) { return square == 0 || square == 7 || square == 56 || square == 63; }

// The move that led to `position` took a piece.
bool LastMoveCaptured(const TChessboard& position) {
    // The target square is looked up in the parent, because in the position itself the moved piece
    // already stands there.
    const TChessboard* before = position.m_pParent;
    const TMove& m = position.m_LastMove;
    return before != nullptr && m.m_byTo < 64 && m.m_byFrom != m.m_byTo && before->m_aBoard[m.m_byTo] != NO_PIECE;
}

unsigned CountBlackMenAround(const TChessboard& b, uint8_t king, bool withKingSquare) {
    unsigned n = 0;
    for (int dr = -1; dr <= 1; ++dr)
        for (int df = -1; df <= 1; ++df) {
            // Squares off the board are skipped, so a king on a1 has only a2, b1 and b2 looked at.
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if (f < 0 || f > 7 || r < 0 || r > 7 || (df == 0 && dr == 0 && !withKingSquare)) continue;
            const uint8_t s = SquareOf(f, r);
            if (s != king && (b.m_aBoard[s] & COLOUR_BLACK)) ++n;
        }
    return n;
}

TMaterialVerdict Marked(TChessboard& position) {
    // The verdict is the same as a plain Undecided, but the flag stays on the position.
    // ScreenWhiteMaterial therefore changes its argument and cannot take a const board.
    position.m_shBoardFlags |= BF_MINOR_CLASSIFIED;
    return TMaterialVerdict::Undecided;
}

// A color-swapped, upside-down copy of `after` with one half-move more, and
// its mate length from the global register: 0xFFFF when none answers.
uint16_t LookUpMirrored(const TChessboard& after, bool* registerFound) {
    TChessboard mirrored = after;
    // The parent and context belong to the line with the original colours and would not match the
    // mirrored board.
    mirrored.m_pParent = nullptr;
    mirrored.m_pSearchContext = nullptr;
    mirrored.MirrorWithColoursSwapped();
    mirrored.RebuildDerivedFields(true);
    ++mirrored.m_shPliesLeft;
    ++mirrored.m_shPliesTotal;
    TGlobalRegisterUse use(core_registers::FindGlobalRegister(mirrored));
    *registerFound = static_cast<bool>(use);
    // A register may exist and still give no answer, for instance when castling rights remain.
    // registerFound keeps the two cases apart, as GroupWhiteToMove turns to the material test only
    // when there is no register.
    if (!use || !mirrored.HasNoCastlingOrEnPassantRights()) return 0xFFFF;
    return GlobalRegisterFinders()->IsMateByIndex(*use.get(), mirrored);
}

uint8_t GroupWhiteToMove(TChessboard& board, TMoveResultMap& map) {
    uint8_t result = 1;
    TMove moves[256];
    const uint8_t n = ListWhiteMovesForAnalysis(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* after = PrepareChild(board);
        if (after == nullptr) break;
        TMove m = moves[i];
        if (MakeWhiteMoveForGui(*after, m) == MOVE_REFUSED) continue;
        TMove replies[256];
        const uint8_t nr = ListBlackMovesForAnalysis(*after, replies);
        // Holds the longest mate over Black's replies, in half-moves after the reply. It drops to
        // 0 as soon as one reply escapes the mate, which also ends the loop.
        int w = 1;
        bool undecided = false, replyMade = false;
        for (uint8_t r = 0; r < nr && w != 0 && !undecided; ++r) {
            TChessboard* reply = PrepareChild(*after);
            if (reply == nullptr) break;
            const int8_t made = int8_t(MakeBlackMoveForGui(*reply, replies[r], false));
            if (made < 0) {
                w = 0;
                continue;
            }
            if (made == 0) continue;
            replyMade = true;
            if (!reply->HasNoCastlingOrEnPassantRights()) {
                undecided = true;
                continue;
            }
            uint16_t j = LookUpGlobalRegisterMate(*reply);
            // No register answer: a mate in one counts as 1 and material that cannot mate as 0.
            // Anything else leaves the whole move undecided, since one unknown reply could be the
            // best defence.
            if (j == 0xFFFF) {
                if (IsMateInOne(*reply)) j = 1;
                else if (IsMatePossibleWithMaterial(*reply) == 0) j = 0;
                else {
                    undecided = true;
                    continue;
                }
            }
            if (j == 0) w = 0;
            else w = std::max<int>(w, j);
        }
        bool blackMates = false;
        // White has no forced mate after this move, so the question turns round: does Black, now
        // to move, have one?
        if (w == 0 && !undecided) {
            bool found = false;
            const uint16_t rc = LookUpMirrored(*after, &found);
            if (found && rc != 0xFFFF && rc > 0) {
                w = -int(rc);
                blackMates = true;
            } else if (!found) {
                // The context stays: the material test may play moves after it.
                TChessboard mirrored = *after;
                mirrored.m_pParent = nullptr;
                mirrored.MirrorWithColoursSwapped();
                mirrored.RebuildDerivedFields(true);
                // Black's material might mate but no register can tell, so the call returns 0
                // while the map is still filled.
                if (IsMatePossibleWithMaterial(mirrored) != 0) result = 0;
            }
        }
        // Half-moves become full moves that include the one being grouped: a longest reply value
        // of 1 gives 1/2+2 = 2, a mate in two, and 3 gives 3. For Black's mates the division
        // rounds towards zero: -1 gives -1 and -3 gives -2.
        int16_t key;
        if (!replyMade) key = after->m_chBlackChecker != -1 ? 1 : RESULT_NO_MATE;
        else if (undecided) key = RESULT_NO_DATA;
        else if (blackMates) key = int16_t(w / 2 - 1);
        else key = w != 0 ? int16_t(w / 2 + 2) : RESULT_NO_MATE;
        map[key].insert({moves[i], FormatMoveOnBoard(board, moves[i])});
    }
    return result;
}

uint8_t GroupBlackToMove(TChessboard& board, TMoveResultMap& map) {
    TMove moves[256];
    const uint8_t n = ListBlackMovesForAnalysis(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* after = PrepareChild(board);
        if (after == nullptr) break;
        const int8_t made = int8_t(MakeBlackMoveForGui(*after, moves[i], false));
        if (made == 0) continue;
        const TMoveText entry{moves[i], FormatMoveOnBoard(board, moves[i])};
        if (made < 0) {
            map[RESULT_NO_MATE].insert(entry);
            continue;
        }
        bool undecided = false, whiteNoMate = false;
        int h = -1;
        // The material screen comes first, as it can settle the move without a register. Pawns
        // alone stay undecided here because the last argument is true.
        if (ScreenWhiteMaterial(*after, LastMoveCaptured(*after), true) == TMaterialVerdict::NoMate) {
            whiteNoMate = true;
        } else if (!after->HasNoCastlingOrEnPassantRights()) {
            undecided = true;
        } else {
            uint16_t v = LookUpGlobalRegisterMate(*after);
            if (v == 0xFFFF) {
                if (IsMateInOne(*after)) v = 1;
                else undecided = true;
            }
            if (!undecided) {
                if (v == 0) whiteNoMate = true;
                else h = v;
            }
        }
        int16_t key;
        if (h > 0) {
            // White is to move here, so a value of 1 gives key 1, a mate on the next move, and 3
            // gives key 2.
            key = int16_t(h / 2 + 1);
        } else if (undecided) {
            key = RESULT_NO_DATA;
        } else {
            // White has no mate: does Black mate, as the colour-swapped side?
            (void)whiteNoMate;
            TChessboard mirrored = *after;
            // Only the parent is cleared. The search context stays, as moves are played from this
            // copy below.
            mirrored.m_pParent = nullptr;
            mirrored.MirrorWithColoursSwapped();
            mirrored.RebuildDerivedFields(true);
            ++mirrored.m_shPliesLeft;
            ++mirrored.m_shPliesTotal;
            TGlobalRegisterUse use(core_registers::FindGlobalRegister(mirrored));
            bool answered = static_cast<bool>(use);
            int m = 0;
            if (answered) {
                TMove mm[256];
                // In the mirrored copy Black's moves are the replies of the real White, and the
                // lookup after each tells whether the real Black mates.
                const uint8_t nm = ListBlackMovesForAnalysis(mirrored, mm);
                bool anyMade = false;
                for (uint8_t k = 0; k < nm && answered; ++k) {
                    TChessboard* next = PrepareChild(mirrored);
                    if (next == nullptr) {
                        answered = false;
                        break;
                    }
                    const int8_t r = int8_t(MakeBlackMoveForGui(*next, mm[k], false));
                    if (r == 0) continue;
                    anyMade = true;
                    // One reply that avoids the mate settles the matter: m goes back to 0 and the
                    // loop ends, whatever longer mates were found before.
                    if (r < 0) {
                        m = 0;
                        break;
                    }
                    if (!next->HasNoCastlingOrEnPassantRights()) {
                        answered = false;
                        break;
                    }
                    const uint16_t v = LookUpGlobalRegisterMate(*next);
                    if (v == 0xFFFF) {
                        answered = false;
                        break;
                    }
                    if (v == 0) {
                        m = 0;
                        break;
                    }
                    // The reply itself adds a half-move. A value of 1 after it makes m 2, and
                    // ~(2/2) is -2: Black mates in two, counting the move being grouped. A mate on
                    // the spot has m = 1 and gets ~0 = -1.
                    m = std::max<int>(m, v + 1);
                }
                // No reply at all: in check it is mate, otherwise stalemate.
                if (answered && !anyMade) m = mirrored.m_chBlackChecker != -1 ? 1 : 0;
            }
            // An unanswered lookup shares the key of no mate, because White has already been found
            // to have none by this point.
            if (!answered) key = RESULT_NO_MATE;
            else if (m == 0) key = RESULT_NO_MATE;
            else key = int16_t(~(m / 2));
        }
        map[key].insert(entry);
    }
    return 1;
}

}  // namespace

// Orders by from square, to square and promotion piece. Moves equal in these three count as the
// same entry, whatever their texts say.
bool TMoveTextOrder::operator()(const TMoveText& a, const TMoveText& b) const {
    if (a.m_Move.m_byFrom != b.m_Move.m_byFrom) return a.m_Move.m_byFrom < b.m_Move.m_byFrom;
    if (a.m_Move.m_byTo != b.m_Move.m_byTo) return a.m_Move.m_byTo < b.m_Move.m_byTo;
    return a.m_Move.PromotionKind() < b.m_Move.PromotionKind();
}

TMaterialVerdict ScreenWhiteMaterial(TChessboard& p, bool replyCaptured, bool pawnsOnlyAsked) {
    const unsigned q = p.m_aPieceCounts[PC_WQ], r = p.m_aPieceCounts[PC_WR], b = p.m_aPieceCounts[PC_WB],
                   n = p.m_aPieceCounts[PC_WN], pawns = p.m_aPieceCounts[PC_WP];
    // Only White's light material is judged here: a queen, a rook or more than two minor pieces
    // leave the question open at once.
    if (q + r > 0 || b + n > 2) return TMaterialVerdict::Undecided;
    if (b + n == 0) {
        if (pawns == 0) return TMaterialVerdict::NoMate;
        if (pawnsOnlyAsked) return TMaterialVerdict::Undecided;
        return CanNoWhitePawnPromoteInTime(p) ? TMaterialVerdict::NoMate : TMaterialVerdict::Undecided;
    }
    if (pawns > 0 && n != 2) return TMaterialVerdict::Undecided;  // one minor piece and pawns
    if (b == 2 || (b == 1 && n == 1)) return TMaterialVerdict::Undecided;

    const uint8_t king = p.BlackKingSquare();
    const bool edge = IsOnEdge(king), corner = IsCorner(king);
    const unsigned bq = p.m_aPieceCounts[PC_BQ], br = p.m_aPieceCounts[PC_BR], bb = p.m_aPieceCounts[PC_BB],
                   bn = p.m_aPieceCounts[PC_BN], bp = p.m_aPieceCounts[PC_BP];
    if (b == 1) {
        const unsigned c = CountBlackMenAround(p, king, false);
        if (c == 0) return TMaterialVerdict::NoMate;
        // A lone bishop needs black men that block their own king. One neighbour is enough only in
        // a corner or on b8 or g8; elsewhere, as with a king on e8, it takes two.
        if (corner || c >= 2 || king == SquareOf(1, 7) || king == SquareOf(6, 7)) return Marked(p);
        return TMaterialVerdict::NoMate;
    }
    if (n == 1) {
        const bool rookFilePawn = (FileOf(king) == 0 || FileOf(king) == 7) && HasBlackPawnOnFile(p, FileOf(king));
        // A lone knight is ruled out against at most one black man, except when the king stands on
        // the a- or h-file with a black pawn on that file.
        if (!rookFilePawn && bq + br + bb + bn + bp <= 1) return TMaterialVerdict::NoMate;
        if (bp > 0) return Marked(p);
        // Scores how hemmed in the king is. On the edge with one black neighbour it gets 1+3 = 4,
        // enough with the white king within two squares but not farther away. A corner gives 3+2 =
        // 5 by itself and passes at any distance.
        const unsigned score = CountBlackMenAround(p, king, false) + (edge ? 3 : 0) + (corner ? 2 : 0);
        const uint8_t wk = p.WhiteKingSquare();
        const int distance = std::max(std::abs(FileOf(wk) - FileOf(king)), std::abs(RankOf(wk) - RankOf(king)));
        if (score < (distance > 2 ? 5u : 4u)) return TMaterialVerdict::NoMate;
        return Marked(p);
    }
    // Two knights.
    if (pawns > 0) return TMaterialVerdict::Undecided;
    if (bp > 0) return Marked(p);
    const unsigned figures = bq + br + bb + bn;
    // The parent is the position after White's move, so its last move tells whether White
    // captured; replyCaptured covers Black's move.
    const bool whiteCaptured = p.m_pParent != nullptr && LastMoveCaptured(*p.m_pParent);
    if (figures == 0) return edge && (replyCaptured || whiteCaptured) ? Marked(p) : TMaterialVerdict::NoMate;
    if (bb + bn > 0) return Marked(p);
    if (!edge) return TMaterialVerdict::NoMate;
    // Only queens and rooks are left at this point, so no rooks means queens alone, for which the
    // mate in one is tested instead of the mate in two.
    const bool allQueens = br == 0;
    const bool mate = allQueens ? IsMateInOne(p) : MateInTwoOnSlot(p);
    // A mate found does not become a verdict of its own: the position stays undecided and the
    // caller works out the length.
    return mate ? Marked(p) : TMaterialVerdict::NoMate;
}

uint8_t GroupMovesByPrecalculatedResult(TChessboard& board, TMoveResultMap& map) {
    // Cleared before the early return, so a position with fewer than two half-moves left gives 0
    // and an empty map, not the groups of an earlier call.
    map.clear();
    if (board.m_shPliesLeft < 2) return 0;
    return board.IsWhiteToMove() ? GroupWhiteToMove(board, map) : GroupBlackToMove(board, map);
}

bool GroupTablebaseMovesByResult(const TLichessAnswer* answer, const TChessboard& board, TTablebaseResultMap& map) {
    map.clear();
    if (answer == nullptr || answer->m_shMoveCount < 0) return false;
    const bool white = board.IsWhiteToMove();
    for (const TLichessMoveAnswer& a : answer->m_vMoves) {
        const TMove move{a.m_byFrom, a.m_byTo, a.m_byPromotion, 0};
        const int r = a.m_chResult, m = a.m_shDtm;
        // Serves answers without a usable mate distance. The sign reads differently for each side:
        // below 0 for White and above 0 for Black both mean RESULT_NO_MATE. Values under -1 carry
        // no result and become 0 or RESULT_NO_DATA, depending on zeroDistance.
        auto byResult = [&](bool zeroDistance) -> int {
            if (r < -1) return zeroDistance ? 0 : RESULT_NO_DATA;
            if (r == 0) return 0;
            if (white) return r < 0 ? RESULT_NO_MATE : RESULT_TABLEBASE_LOSS;
            return r > 0 ? RESULT_NO_MATE : RESULT_TABLEBASE_LOSS;
        };
        int key;
        if (m == LICHESS_NO_DTM) key = byResult(false);
        else if (m == 0) key = white && r != 0 && r >= -1 ? byResult(false) : byResult(true);
        else if (!white) key = m;
        else {
            // For White the sign is turned round and a positive even key is raised to the next odd
            // number: -4 becomes 5, while -3 becomes 3. The limit of 32766 keeps the raised key
            // within int16_t.
            key = -m;
            if (key >= 1 && key <= 32766 && key % 2 == 0) ++key;
        }
        // Entries are appended, so each group keeps the order of the answer instead of being
        // sorted by TMoveTextOrder.
        map[int16_t(key)].push_back({move, FormatMoveOnBoard(board, move), a.m_byDtz});
    }
    return true;
}
