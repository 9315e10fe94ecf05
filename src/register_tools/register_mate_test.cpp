// The generator's mate test by the registers (see register_mate_test.h).
#include "register_tools/register_mate_test.h"

#include <atomic>
#include <string>

#include "engine/bookkeeping/material_test.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_tests.h"
#include "register_tools/generation_marks.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/position_type.h"
#include "stores/global_register/register_cache.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

namespace {

constexpr uint64_t kNoIndex = UINT64_MAX;
constexpr uint8_t kNoSlot = 255;
// Room for the pseudo-legal moves of one side (a list of 7 men stays far below).
constexpr unsigned kMoveRoom = 320;

// White king squares a1, b1, c1, d1, b2, c2, d2, c3, d3, d4 as digits 0..9.
constexpr int8_t kTriangleDigit[64] = {
    0,  1,  2,  3,  -1, -1, -1, -1,  //
    -1, 4,  5,  6,  -1, -1, -1, -1,  //
    -1, -1, 7,  8,  -1, -1, -1, -1,  //
    -1, -1, -1, 9,  -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

std::string NoRegisterText(TChessboard& board) {
    return "No global register found for position type " + GetPosTypeOfBoard(board);
}

bool HasPawnsOnBoard(const TChessboard& b) { return b.m_aPieceCounts[PC_WP] + b.m_aPieceCounts[PC_BP] != 0; }

// The letter's place in the type name when it occurs there once; no slot for
// a repeated letter (its digit depends on the order of the equal men).
uint8_t SlotOfLetter(const TGlobalRegister& reg, uint8_t piece) {
    const char letter = char(LetterByPieceCode[piece]);
    const std::string& t = reg.m_strType;
    const size_t first = t.find(letter);
    if (first == std::string::npos || t.find(letter, first + 1) != std::string::npos) return kNoSlot;
    return uint8_t(first);
}

// The man's slot: its letter's place, or the place of its king digit.
uint8_t SlotOfMan(const TGlobalRegister& reg, uint8_t piece) {
    const size_t L = reg.m_strType.size();
    if (piece == WHITE_KING) return uint8_t(L + 1);
    if (piece == BLACK_KING) return uint8_t(L);
    return SlotOfLetter(reg, piece);
}

// The white king stands where the index needs no folding.
template <bool Pawns>
bool IsWhiteKingFolded(const TChessboard& b) {
    const unsigned f = b.m_byWhiteKingFile, r = b.m_byWhiteKingRank;
    if constexpr (Pawns) return f <= 3;
    else return f <= 3 && r <= 3 && f >= r;
}

template <bool Pawns>
uint64_t FullIndex(const TGlobalRegister& reg, const TChessboard& b) {
    if constexpr (Pawns) return reg.GetIndexWithPawns(b);
    else return reg.GetIndexWithoutPawns(b);
}

// The successor's index by the moved man's weight, kNoIndex when the slot
// gives none.
template <bool Pawns>
uint64_t ShortcutIndex(const TGlobalRegister& reg, uint64_t index, uint8_t slot, const TMove& m) {
    if (slot == kNoSlot || index == kNoIndex) return kNoIndex;
    const int f = m.m_byFrom, t = m.m_byTo;
    const uint64_t w = reg.m_anIndexWeights[slot];
    if (slot == reg.m_strType.size() + 1) {  // the white king: folded before and after
        int64_t df;
        if constexpr (Pawns) {
            if ((f & 7) > 3 || (t & 7) > 3) return kNoIndex;
            df = int64_t((t >> 3) * 4 + (t & 7)) - int64_t((f >> 3) * 4 + (f & 7));
        } else {
            if (kTriangleDigit[f] < 0 || kTriangleDigit[t] < 0) return kNoIndex;
            df = int64_t(kTriangleDigit[t]) - int64_t(kTriangleDigit[f]);
        }
        return uint64_t(int64_t(index) + int64_t(w) * df);
    }
    return uint64_t(int64_t(index) + int64_t(w) * (int64_t(t) - int64_t(f)));
}

template <bool Pawns>
uint64_t SuccessorIndex(const TGlobalRegister& reg, const TChessboard& next, uint64_t index, uint8_t slot,
                        const TMove& m) {
    const uint64_t i = ShortcutIndex<Pawns>(reg, index, slot, m);
    return i != kNoIndex ? i : FullIndex<Pawns>(reg, next);
}

// The value of the board's entry in the register of its own type: found,
// read and released at once. Throws when the type has no register.
uint16_t LookUpOwnType(TChessboard& board) {
    TGlobalRegisterAccessGuard guard(FindGlobalRegister(board));
    if (!guard.Get()) throw NoRegisterText(board);
    TGlobalRegister& reg = *guard.Get();
    // A register held in its generation marks has no mate lengths.
    if (reg.m_bStatusMap || reg.m_bGenerating) return kNoRegisterAnswer;
    return reg.IsMateByIndex(board);
}

// White mates within `within` half-moves by the register's answer v.
bool IsMateInTime(uint16_t v, int within) { return int16_t(v) > 0 && int(v) <= within; }

// A finished register read as the Black members read another type's data.
struct TFinishedRegister {
    static uint16_t WhiteAnswer(TGlobalRegister& reg, uint64_t i) {
        if (reg.m_bStatusMap || reg.m_bGenerating) return kNoRegisterAnswer;
        return reg.IsMateAtIndex(i);
    }
};

// ---------------------------------------------------------------- Black

template <bool Pawns>
bool BlackEnPassantRefutes(TChessboard& next, const TMove& reply);

// The Black to move question over the replies, each settled by the material
// test or looked up: in `reg` through Reader when the reply keeps the type
// (reg may be null: every reply is then looked up in its own type), else in
// the register of its own type.
template <bool Pawns, class Reader, bool Shortcut>
bool BlackLosesT(TChessboard& b, TGlobalRegister* reg, int16_t a, uint64_t index) {
    const bool inCheck = b.m_chBlackChecker >= 0;
    const size_t L = reg ? reg->m_strType.size() : 0;
    bool shortcuts = false;
    if constexpr (Shortcut) shortcuts = !inCheck && IsWhiteKingFolded<Pawns>(b);
    unsigned counted = 0;
    TMove moves[kMoveRoom];

    // False: the reply escapes.
    auto tryReplies = [&](unsigned n, uint8_t slot) {
        for (unsigned i = 0; i < n; ++i) {
            TMove reply = moves[i];
            if (b.m_aBoard[reply.m_byFrom] == BLACK_KING && reply.m_byFrom == SquareOf(4, 7) &&
                (reply.m_byTo == SquareOf(2, 7) || reply.m_byTo == SquareOf(6, 7)))
                continue;  // castling: the register's positions hold no such right
            TChessboard* next = PrepareChild(b);
            if (!next) return false;
            const uint8_t made = MakeBlackMoveForGenerator(*next, reply);
            if (made == MOVE_REFUSED) continue;
            if (int8_t(made) < 0) return false;
            ++counted;
            const uint8_t material = IsMatePossibleWithMaterial(*next);
            if (material == 1) continue;
            if (material == 0) return false;
            uint16_t v;
            if (reg && reply.PromotionKind() == 0 && MenBesidesKings(*next) == L) {
                const uint64_t at = SuccessorIndex<Pawns>(*reg, *next, index, slot, reply);
                v = at == kNoIndex ? kNoRegisterAnswer : Reader::WhiteAnswer(*reg, at);
            } else {
                v = LookUpOwnType(*next);
            }
            if (IsMateInTime(v, a - 1)) continue;
            if constexpr (Pawns) {
                if (BlackEnPassantRefutes<Pawns>(*next, reply)) continue;
            }
            return false;
        }
        return true;
    };

    if (inCheck) {
        if (!tryReplies(b.GenerateBlackCheckEvasions(moves), kNoSlot)) return false;
    } else {
        // One man at a time, pieces before pawns: the first escape ends the test.
        for (const bool pawns : {false, true})
            for (uint8_t s = 0; s < 64; ++s) {
                const uint8_t piece = b.m_aBoard[s];
                if (!(piece & COLOUR_BLACK) || ((piece & KIND_MASK) == KIND_PAWN) != pawns) continue;
                const unsigned n = b.GenerateBlackPieceMoves(s, moves);
                if (n == 0) continue;
                const uint8_t slot = shortcuts && !pawns && reg ? SlotOfMan(*reg, piece) : kNoSlot;
                if (!tryReplies(n, slot)) return false;
            }
    }
    return counted > 0 || inCheck;
}

// A black double step the lookup did not refute is still lost when White's
// en-passant capture mates at once or leads to a lost position.
template <bool Pawns>
bool BlackEnPassantRefutes(TChessboard& next, const TMove& reply) {
    const int to = reply.m_byTo;
    if (next.m_aBoard[to] != BLACK_PAWN || next.m_shPliesLeft < 1 || reply.m_byFrom != to + 16) return false;
    for (const int side : {-1, 1}) {
        const int file = (to & 7) + side;
        if (file < 0 || file > 7 || next.m_aBoard[to + side] != WHITE_PAWN) continue;
        TChessboard* ep = PrepareChild(next);
        if (!ep) continue;
        TMove capture{uint8_t(to + side), uint8_t(to + 8), 0, 0};
        if (MakeWhiteMoveForGenerator(*ep, capture) == MOVE_REFUSED) continue;
        bool refuted;
        if (ep->m_shPliesLeft == 0)
            refuted = ep->m_chBlackChecker >= 0 && !ep->CanBlackEscapeCheck();
        else
            refuted = FindMateByGlobalRegisterAfterCapture<true>(*ep, int16_t(ep->m_shPliesLeft));
        if (refuted) return true;
    }
    return false;
}

// ---------------------------------------------------------------- White

// After a white double step beside a black pawn: Black's en-passant capture,
// which the register cannot know, must lose too. True when every such
// capture is illegal or loses within a - 2 half-moves.
bool WhiteDoubleStepSurvivesEnPassant(TChessboard& next, const TMove& m, int16_t a) {
    const int to = m.m_byTo;
    if (next.m_aBoard[to] != WHITE_PAWN || to != m.m_byFrom + 16) return true;
    for (const int side : {-1, 1}) {
        const int file = (to & 7) + side;
        if (file < 0 || file > 7 || next.m_aBoard[to + side] != BLACK_PAWN) continue;
        if (next.m_shPliesLeft < 2) throw std::string("Za małe m_nMoves!!!");
        TChessboard* ep = PrepareChild(next);
        if (!ep) return false;
        TMove capture{uint8_t(to + side), uint8_t(to - 8), 0, 0};
        const uint8_t made = MakeBlackMoveForGenerator(*ep, capture);
        if (int8_t(made) < 0) return false;
        if (made == MOVE_REFUSED) continue;
        const uint8_t material = IsMatePossibleWithMaterial(*ep);
        if (material == 0) return false;
        if (material == 255) {
            // An unknown entry proves nothing: the move fails.
            const uint16_t v = LookUpOwnType(*ep);
            if (v == kNoRegisterAnswer || !IsMateInTime(v, a - 2)) return false;
        }
    }
    return true;
}

// A promotion: the small endings by their rules, else Black's question in
// the register of the new type. 1 mates, 0 fails, 2 mates and ends the test.
template <bool Pawns>
int PromotionResult(TChessboard& next, const TMove& m, int16_t a) {
    const uint8_t kind = m.PromotionKind();
    const uint8_t* n = next.m_aPieceCounts;
    const unsigned white = n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] + n[PC_WP];
    if ((kind == KIND_BISHOP || kind == KIND_KNIGHT) && n[PC_WP] == 0 && white == 1) {
        const unsigned black = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] + n[PC_BP];
        if (black == 0) return 0;
        if (black == 1 && !(kind == KIND_KNIGHT && n[PC_BP] == 1))
            return next.m_chBlackChecker >= 0 && !next.CanBlackEscapeCheck() ? 2 : 0;
        if (black == 2 && kind == KIND_BISHOP && n[PC_BQ] + n[PC_BR] > 0) {
            const bool mated = next.m_chBlackChecker >= 0 && !next.CanBlackEscapeCheck();
            return mated || AreAllBlackRepliesMatedInOneCopy(next) ? 2 : 0;
        }
    }
    TGlobalRegisterAccessGuard guard(FindGlobalRegister(next));
    if (!guard.Get()) throw NoRegisterText(next);
    TGlobalRegister& reg = *guard.Get();
    const bool pawns = HasPawnsOnBoard(next);
    const uint64_t index = pawns ? reg.GetIndexWithPawns(next) : reg.GetIndexWithoutPawns(next);
    const bool lost = pawns ? BlackLosesT<true, TFinishedRegister, true>(next, &reg, int16_t(a - 1), index)
                            : BlackLosesT<false, TFinishedRegister, true>(next, &reg, int16_t(a - 1), index);
    return lost ? 1 : 0;
}

template <bool Pawns, class Marks>
bool WhiteMatesT(TChessboard& b, TGlobalRegister& reg, int16_t a, uint64_t index) {
    if (a == 1) return IsMateInOne(b);
    if (b.m_shPliesLeft == 1) throw std::string("m_nMoves cannot be ==1 in FindMateByGlobalRegister");
    TMove moves[kMoveRoom];
    uint8_t slotOfSquare[64];
    std::fill(std::begin(slotOfSquare), std::end(slotOfSquare), kNoSlot);
    unsigned n = 0;
    if (b.m_chWhiteChecker >= 0) {
        n = b.GenerateWhiteCheckEvasions(moves);
    } else {
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t piece = b.m_aBoard[s];
            if (!(piece & COLOUR_WHITE)) continue;
            slotOfSquare[s] = SlotOfMan(reg, piece);
            n += b.GenerateWhitePieceMoves(s, moves + n);
        }
    }
    const size_t L = reg.m_strType.size();
    for (unsigned i = 0; i < n; ++i) {
        TChessboard* next = PrepareChild(b);
        if (!next) return false;
        TMove m = moves[i];
        if (MakeWhiteMoveForGenerator(*next, m) == MOVE_REFUSED) continue;
        if (m.PromotionKind() != 0) {
            const int r = PromotionResult<Pawns>(*next, m, a);
            if (r == 2) return true;
            if (r == 0) continue;
        } else if (MenBesidesKings(*next) != L) {
            if (!FindMateByGlobalRegisterAfterCapture(*next, int16_t(a - 1))) continue;
        } else {
            const uint64_t at = SuccessorIndex<Pawns>(reg, *next, index, slotOfSquare[m.m_byFrom], m);
            if (at == kNoIndex || !Marks::BlackLost(reg, at)) continue;
        }
        if (WhiteDoubleStepSurvivesEnPassant(*next, m, a)) return true;
    }
    return false;
}

}  // namespace

template <bool White, bool Pawns, TGenerationMarks K>
bool FindMateByGlobalRegister(TChessboard& board, TGlobalRegister& reg, int16_t a, uint64_t index) {
    using Marks = TMarksOf<K>;
    if constexpr (White) return WhiteMatesT<Pawns, Marks>(board, reg, a, index);
    else return BlackLosesT<Pawns, Marks, true>(board, &reg, a, index);
}

#define QUORVEL_MATE_TEST_MEMBERS(K)                                                                 \
    template bool FindMateByGlobalRegister<true, true, K>(TChessboard&, TGlobalRegister&, int16_t, uint64_t);  \
    template bool FindMateByGlobalRegister<true, false, K>(TChessboard&, TGlobalRegister&, int16_t, uint64_t); \
    template bool FindMateByGlobalRegister<false, true, K>(TChessboard&, TGlobalRegister&, int16_t, uint64_t); \
    template bool FindMateByGlobalRegister<false, false, K>(TChessboard&, TGlobalRegister&, int16_t, uint64_t);
QUORVEL_MATE_TEST_MEMBERS(TGenerationMarks::StatusMap)
QUORVEL_MATE_TEST_MEMBERS(TGenerationMarks::Packed)
QUORVEL_MATE_TEST_MEMBERS(TGenerationMarks::Plain)
#undef QUORVEL_MATE_TEST_MEMBERS

template <bool Pawns>
bool FindMateByGlobalRegisterAfterCapture(TChessboard& board, int16_t a) {
    return BlackLosesT<Pawns, TFinishedRegister, false>(board, nullptr, a, kNoIndex);
}
template bool FindMateByGlobalRegisterAfterCapture<true>(TChessboard&, int16_t);
template bool FindMateByGlobalRegisterAfterCapture<false>(TChessboard&, int16_t);

bool FindMateByGlobalRegisterAfterCapture(TChessboard& board, int16_t a) {
    return HasPawnsOnBoard(board) ? FindMateByGlobalRegisterAfterCapture<true>(board, a)
                                  : FindMateByGlobalRegisterAfterCapture<false>(board, a);
}

uint64_t ShortcutSuccessorIndex(const TGlobalRegister& reg, const TChessboard& before, uint64_t index,
                                const TMove& move) {
    const uint8_t piece = before.m_aBoard[move.m_byFrom];
    const bool white = (piece & COLOUR_WHITE) != 0;
    if (white ? before.m_chWhiteChecker >= 0 : before.m_chBlackChecker >= 0) return kNoIndex;
    if (reg.m_bHasPawns) {
        if (!IsWhiteKingFolded<true>(before)) return kNoIndex;
        if (!white && (piece & KIND_MASK) == KIND_PAWN) return kNoIndex;
        return ShortcutIndex<true>(reg, index, SlotOfMan(reg, piece), move);
    }
    if (!IsWhiteKingFolded<false>(before)) return kNoIndex;
    return ShortcutIndex<false>(reg, index, SlotOfMan(reg, piece), move);
}

// ---------------------------------------------------------------- custom types

namespace {

struct TCustomRules {
    const std::set<uint8_t>& fixed;
    const std::set<uint8_t>& capturable;
    TSquareList fixedList;
    const TGlobalRegister* own;

    // A man on a fixed square never moves; a fixed man is taken only on a
    // capturable square.
    bool Allows(const TMove& m) const {
        if (fixed.count(m.m_byFrom)) return false;
        return !fixed.count(m.m_byTo) || capturable.count(m.m_byTo);
    }
};

// White mates within 2n - 3 half-moves after the reply, by the register of
// the reply's type: the custom register itself while the men stay those of
// its type, else the one the cache finds.
uint16_t CustomReplyValue(TChessboard& next, const TCustomRules& rules) {
    const TGlobalRegister* own = rules.own;
    if (own && MenBesidesKings(next) + 2 == own->GetNumberOfPieces() && next.m_LastMove.PromotionKind() == 0 &&
        next.m_pParent && next.m_pParent->m_LastMove.PromotionKind() == 0) {
        const uint64_t i = own->GetCustomTypeIndex(next);
        if (i != kNoIndex) return const_cast<TGlobalRegister*>(own)->IsMateAtIndex(i);
    }
    return LookUpOwnType(next);
}

// Mate in one at once, or within two moves, by the half-moves left.
bool ShortMate(TChessboard& next) {
    if (next.m_shPliesLeft <= 1) return IsMateInOne(next);
    if (next.m_shPliesLeft <= 3) return IsMateInTwo(next);
    TChessboard* copy = PrepareChild(next);
    if (!copy) return false;
    copy->m_shPliesLeft = 3;
    copy->m_pParent = next.m_pParent;
    return IsMateInTwo(*copy);
}

bool CustomWhiteMates(TChessboard& b, int16_t n, const TCustomRules& rules);

// Black to move after White's move: true when every counted reply is met.
bool CustomBlackLoses(TChessboard& b, int16_t n, const TCustomRules& rules) {
    const bool inCheck = b.m_chBlackChecker >= 0;
    TMove moves[kMoveRoom];
    unsigned count = 0;
    if (inCheck) {
        count = b.GenerateBlackCheckEvasions(moves);
    } else {
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aBoard[s] & COLOUR_BLACK) count += b.GenerateBlackPieceMoves(s, moves + count);
        if (b.m_byOneColorPlay & 3) moves[count++] = TMove{b.BlackKingSquare(), b.BlackKingSquare(), 0, 0};
    }
    if (count == 0) return inCheck;
    unsigned counted = 0;
    for (unsigned i = 0; i < count; ++i) {
        TMove reply = moves[i];
        if (!rules.Allows(reply)) continue;
        if (b.m_aBoard[reply.m_byFrom] == BLACK_KING && reply.m_byFrom == SquareOf(4, 7) &&
            (reply.m_byTo == SquareOf(2, 7) || reply.m_byTo == SquareOf(6, 7)))
            continue;
        TChessboard* next = PrepareChild(b);
        if (!next) return false;
        const uint8_t made = MakeBlackMoveForGenerator(*next, reply);
        if (made == MOVE_REFUSED) continue;
        if (int8_t(made) < 0) return false;
        const uint8_t* c = next->m_aPieceCounts;
        const unsigned W = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP];
        const unsigned B = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP];
        const unsigned M = W + B + 1;
        const bool heavy = c[PC_WQ] + c[PC_WR] + c[PC_WP] != 0;
        if (M == 1) return false;
        if (M == 2 && !heavy) return false;
        ++counted;
        // 0 look up, 1 only a mate at once refutes, 2 only a short mate.
        int rule = 0;
        if (M == 3) {
            if (c[PC_WN] == 2) rule = 1;
            else if (B == 0 || heavy || (c[PC_WN] == 1 && c[PC_BP] == 1)) rule = 0;
            else rule = 1;
        } else if (M == 4 && W == 1) {
            if (heavy) rule = 0;
            else if (c[PC_BP] == 0) {
                const unsigned f = next->m_byBlackKingFile, r = next->m_byBlackKingRank;
                if (f != 0 && f != 7 && r != 0 && r != 7) return false;
                rule = 1;
            } else if (c[PC_WN] == 1 || c[PC_BQ] + c[PC_BR] == 0) rule = 0;
            else rule = 2;
        } else if (M == 4 && W == 2 && c[PC_WN] == 2) {
            rule = c[PC_BQ] ? 1 : c[PC_BR] ? 2 : 0;
        }
        bool refuted;
        if (rule == 1) refuted = IsMateInOne(*next);
        else if (rule == 2) refuted = ShortMate(*next);
        else refuted = IsMateInTime(CustomReplyValue(*next, rules), 2 * n - 3);
        if (rule != 0 && !refuted) return false;
        if (!refuted) {
            // En passant, which no register holds.
            const int to = reply.m_byTo;
            if (next->m_aBoard[to] == BLACK_PAWN && next->m_shPliesLeft >= 1 && reply.m_byFrom == to + 16) {
                for (const int side : {-1, 1}) {
                    const int file = (to & 7) + side;
                    if (refuted || file < 0 || file > 7 || next->m_aBoard[to + side] != WHITE_PAWN) continue;
                    TChessboard* ep = PrepareChild(*next);
                    if (!ep) continue;
                    TMove capture{uint8_t(to + side), uint8_t(to + 8), 0, 0};
                    if (MakeWhiteMoveForGenerator(*ep, capture) == MOVE_REFUSED) continue;
                    refuted = ep->m_shPliesLeft == 0 ? ep->m_chBlackChecker >= 0 && !ep->CanBlackEscapeCheck()
                                                     : CustomBlackLoses(*ep, int16_t(n - 1), rules);
                }
            }
            if (!refuted) return false;
        }
    }
    return counted > 0 || inCheck;
}

bool CustomWhiteMates(TChessboard& b, int16_t n, const TCustomRules& rules) {
    if (n == 1) return IsMateInOne(b);
    if (b.m_shPliesLeft == 1) throw std::string("m_nMoves cannot be ==1 in FindMateByGlobalRegister");
    TMove moves[kMoveRoom];
    unsigned count = 0;
    if (b.m_chWhiteChecker >= 0) {
        count = b.GenerateWhiteCheckEvasions(moves);
    } else {
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aBoard[s] & COLOUR_WHITE) count += b.GenerateWhitePieceMoves(s, moves + count);
    }
    for (unsigned i = 0; i < count; ++i) {
        TMove m = moves[i];
        if (!rules.Allows(m)) continue;
        TChessboard* next = PrepareChild(b);
        if (!next) return false;
        if (MakeWhiteMoveForGenerator(*next, m) == MOVE_REFUSED) continue;
        // A fixed black man would take the moved man, unless another man checks.
        const int checker = next->m_chBlackChecker;
        const bool otherChecks = checker == SEVERAL_SQUARES || (checker >= 0 && checker != m.m_byTo);
        if (!otherChecks && CanBlackCaptureFromSquares(*next, m.m_byTo, rules.fixedList)) continue;
        if (CustomBlackLoses(*next, n, rules)) return true;
    }
    return false;
}

TCustomRules MakeRules(const std::set<uint8_t>& fixed, const std::set<uint8_t>& capturable, const TGlobalRegister* own) {
    TCustomRules rules{fixed, capturable, {}, own};
    rules.fixedList.Clear();
    for (uint8_t s : fixed) rules.fixedList.AddUnique(s);
    return rules;
}

}  // namespace

bool FindMateByGlobalRegister(TChessboard& board, int16_t n, const std::set<uint8_t>& fixedSquares,
                              const std::set<uint8_t>& capturableSquares, const TGlobalRegister* own) {
    return CustomWhiteMates(board, n, MakeRules(fixedSquares, capturableSquares, own));
}

bool FindMateByGlobalRegisterBlackHalf(TChessboard& board, int16_t n, const std::set<uint8_t>& fixedSquares,
                                       const std::set<uint8_t>& capturableSquares, const TGlobalRegister* own) {
    return CustomBlackLoses(board, n, MakeRules(fixedSquares, capturableSquares, own));
}
