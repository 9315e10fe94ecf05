// One body per appender family: the forcing-move appender over a member
// table, the mate-in-one adders over first-only, the pawn advances over the
// threat test.
#include "engine/forced_mate/forcing_appenders.h"

#include "board/geometry.h"
#include "engine/predicates/blocked_black_pieces.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/candidate_predicates.h"
#include "engine/mate/threat_tests.h"
#include "engine/predicates/white_captures.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/candidate_filter_tests.h"

using candidate_predicates::IsListed;

namespace {

// Plays `move` on the next ply slot of p; null when refused (or no slot).
// The move gets the score byte the make-move writes.
TChessboard* Play(TChessboard& p, TMove& move) {
    // The child lives in the ply slot after p, so the next Play on the same p writes over it.
    // Callers finish their tests on one child before they try the next move.
    TChessboard* c = PrepareChild(p);
    if (c == nullptr || MakeWhiteMove(*c, move) == MOVE_REFUSED) return nullptr;
    return c;
}

// Writes behind the list when there is room; false when full.
bool Append(TMove* list, uint8_t& count, const TMove& move) {
    // The last entry of the room is never filled from here: once count reaches kCandidateListRoom
    // - 1 the move is refused and count stays as it is.
    if (count >= kCandidateListRoom - 1) return false;
    list[count++] = move;
    return true;
}

// The test leans on the numeric order of the kind codes, so renumbering them would change which
// men count. The king is shut out by name.
bool IsBlackFigure(uint8_t code) {
    const uint8_t kind = code & KIND_MASK;
    return (code & COLOUR_BLACK) && kind >= KIND_BISHOP && kind != KIND_KING;
}

// ------------------------------------------------------------ forcing appender

enum class TSafeCapture : uint8_t { Off, On, WithRookOrQueen };

// One row of settings for ForcingT. The row is passed as a template argument by reference, so it
// must be a constant with static storage, and each row gets its own instance of the loop.
struct TForcingMember {
    bool m_bFirstOnly;
    bool m_bSingleReply;
    TSafeCapture m_SafeCapture;
    // Handed as a pair to RunThreatChoice, which gets both and the child board. Rows that name the
    // same test twice run that test whichever of the two is chosen.
    TThreatTest m_pfnQuick, m_pfnFull;
    // Holds for each row that does not name its own; only kForcing replaces it.
    TThreatTest m_pfnConfining = &IsConfiningWhiteMove;
};

// The two helpers differ only in the first flag: Every collects all passing moves, First stops
// after one. Neither takes a confining test, so their rows keep the default.
constexpr TForcingMember Every(bool single, TSafeCapture safe, TThreatTest q, TThreatTest f) { return {false, single, safe, q, f}; }
constexpr TForcingMember First(bool single, TSafeCapture safe, TThreatTest q, TThreatTest f) { return {true, single, safe, q, f}; }
constexpr auto kOn = TSafeCapture::On, kOff = TSafeCapture::Off, kHeavy = TSafeCapture::WithRookOrQueen;

// Every member, one row each. The general appender judges Black's remaining
// moves in a confinement by their safety, the generator members by the
// usable-move test.
constexpr TForcingMember kForcingNoVerify = Every(false, kOff, &HasWhiteMateInOneThreat, &HasWhiteShortMateThreat);
// Written out in braces because Every cannot set the confining test. So this row differs from
// kForcingNoVerify in two fields, the single-reply flag and the confinement test, while the other
// NoVerify rows differ from their partner in the flag alone.
constexpr TForcingMember kForcing = {false, true, kOff, &HasWhiteMateInOneThreat, &HasWhiteShortMateThreat,
                                     &IsConfiningWhiteMoveBySafeMoves};
constexpr TForcingMember kFirst = First(true, kOff, &HasWhiteMateInOneThreat, &HasWhiteShortMateThreat);
constexpr TForcingMember kFirstNoVerify = First(false, kOff, &HasWhiteMateInOneThreat, &HasWhiteShortMateThreat);
constexpr TForcingMember kFirstCappedDeep = First(true, kOn, &ThreatensMateCapped, &ThreatensMateWithinDepth);
constexpr TForcingMember kFirstCappedDeepNoVerify = First(false, kOn, &ThreatensMateCapped, &ThreatensMateWithinDepth);
constexpr TForcingMember kFirstThoroughCapped = First(true, kHeavy, &ThreatensMateInOneThorough, &ThreatensMateCapped);
constexpr TForcingMember kFirstThoroughCappedNoVerify = First(false, kHeavy, &ThreatensMateInOneThorough, &ThreatensMateCapped);
constexpr TForcingMember kFirstShortPlain = First(true, kOn, &HasWhiteShortMateThreat, &ThreatensMatePlain);
constexpr TForcingMember kFirstShortPlainNoVerify = First(false, kOn, &HasWhiteShortMateThreat, &ThreatensMatePlain);
constexpr TForcingMember kFirstPlainDeep = First(true, kOn, &ThreatensMatePlain, &ThreatensMateWithinDepth);
constexpr TForcingMember kFirstPlainDeepNoVerify = First(false, kOn, &ThreatensMatePlain, &ThreatensMateWithinDepth);
constexpr TForcingMember kFirstDeep = First(true, kOn, &ThreatensMateWithinDepth, &ThreatensMateWithinDepth);
constexpr TForcingMember kFirstDeepNoVerify = First(false, kOn, &ThreatensMateWithinDepth, &ThreatensMateWithinDepth);
constexpr TForcingMember kFirstQuickerDeep = First(true, kOn, &ThreatensQuickerMate, &ThreatensMateWithinDepth);
constexpr TForcingMember kFirstQuickerDeepNoVerify = First(false, kOn, &ThreatensQuickerMate, &ThreatensMateWithinDepth);
// The kThreat rows repeat the settings of the kFirst rows from kFirstCappedDeep on, with
// collecting in place of stopping: kThreat matches kFirstCappedDeep, kThreat4
// kFirstThoroughCapped, kThreat5 kFirstShortPlain, kThreat7 kFirstPlainDeep, kThreat8 kFirstDeep
// and kThreat9 kFirstQuickerDeep. A change to one side should be weighed for the other.
constexpr TForcingMember kThreat = Every(true, kOn, &ThreatensMateCapped, &ThreatensMateWithinDepth);
constexpr TForcingMember kThreatNoVerify = Every(false, kOn, &ThreatensMateCapped, &ThreatensMateWithinDepth);
constexpr TForcingMember kThreat4 = Every(true, kHeavy, &ThreatensMateInOneThorough, &ThreatensMateCapped);
constexpr TForcingMember kThreat4NoVerify = Every(false, kHeavy, &ThreatensMateInOneThorough, &ThreatensMateCapped);
constexpr TForcingMember kThreat5 = Every(true, kOn, &HasWhiteShortMateThreat, &ThreatensMatePlain);
constexpr TForcingMember kThreat5NoVerify = Every(false, kOn, &HasWhiteShortMateThreat, &ThreatensMatePlain);
constexpr TForcingMember kThreat7 = Every(true, kOn, &ThreatensMatePlain, &ThreatensMateWithinDepth);
constexpr TForcingMember kThreat7NoVerify = Every(false, kOn, &ThreatensMatePlain, &ThreatensMateWithinDepth);
constexpr TForcingMember kThreat8 = Every(true, kOn, &ThreatensMateWithinDepth, &ThreatensMateWithinDepth);
constexpr TForcingMember kThreat8NoVerify = Every(false, kOn, &ThreatensMateWithinDepth, &ThreatensMateWithinDepth);
constexpr TForcingMember kThreat9 = Every(true, kOn, &ThreatensQuickerMate, &ThreatensMateWithinDepth);
constexpr TForcingMember kThreat9NoVerify = Every(false, kOn, &ThreatensQuickerMate, &ThreatensMateWithinDepth);

// Needs both boards: p, before the move, still shows the captured man and the figure count, while
// c, after it, shows whether Black can take back.
bool PassesSafeCapture(TSafeCapture rule, TChessboard& p, TChessboard& c, const TMove& m) {
    if (rule == TSafeCapture::Off) return false;
    // The stricter rule asks for a white rook or queen on the board before the move, so a piece
    // gained by promoting with this very capture does not count.
    if (rule == TSafeCapture::WithRookOrQueen && p.m_aPieceCounts[PC_WR] + p.m_aPieceCounts[PC_WQ] == 0) return false;
    if (!IsBlackFigure(p.m_aBoard[m.m_byTo])) return false;
    // The distance runs from the capture square to the black king, and the captured figure is
    // still in the count: with four black figures before the capture the rule holds, with five it
    // fails.
    if (KingDistance(m.m_byTo, p.BlackKingSquare()) > 3 || BlackFigureCount(p) > 4) return false;
    if (CanBlackCapturePieceOnSquare(c, m.m_byTo)) return false;
    return !IsBlackPieceOnSquareBlocked(p, int8_t(FileOf(m.m_byTo)), int8_t(RankOf(m.m_byTo)));  // the captured figure had a move
}

// Generates all white moves, plays each one not yet listed and appends it when any rule of the row
// accepts the child. Returns the new count, which equals n when nothing passed. The score written
// by the make-move goes into the list with the move.
template <const TForcingMember& M>
uint8_t ForcingT(TChessboard& p, uint8_t n, TMove* list) {
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t total = node_support::GenerateAllWhiteMoves(p, moves);
    // Duplicates are sought only among the entries present on entry; moves appended by this loop
    // are not compared with each other.
    const uint8_t listed = n;
    for (uint8_t i = 0; i < total; ++i) {
        TMove m = moves[i];
        if (IsListed(list, listed, m)) continue;
        TChessboard* c = Play(p, m);
        if (c == nullptr) continue;
        // The rules from the cheapest on; the first that passes decides.
        bool passes = c->m_chBlackChecker >= 0;
        // Left out in the NoVerify rows: there a quiet move with one legal reply must pass by one
        // of the later rules.
        if (!passes && M.m_bSingleReply) passes = HasBlackExactlyOneLegalMove(*c);
        // A capture by a piece whose line to the black king is open. The capturer is read from the
        // child, so a pawn that promotes while capturing counts as its new piece. An en passant
        // capture does not pass here, since its target square was empty.
        if (!passes)
            passes = p.m_aBoard[m.m_byTo] != NO_PIECE && c->m_aBoard[m.m_byTo] != WHITE_PAWN &&
                     IsLineToBlackKingClear(*c, m.m_byTo);
        if (!passes) passes = PassesSafeCapture(M.m_SafeCapture, p, *c, m);
        // From here on the tests look for White's threats rather than at the move itself, so they
        // run only for moves the rules above did not settle.
        if (!passes) passes = RunThreatChoice(M.m_pfnQuick, M.m_pfnFull, *c);
        if (!passes) passes = M.m_pfnConfining(*c);
        if (!passes) continue;
        // A full list ends the whole loop, since no later move could be stored either.
        if (!Append(list, n, m)) break;
        if constexpr (M.m_bFirstOnly) return n;
    }
    return n;
}

// ------------------------------------------------------------ mate-in-one adders

enum class TThreatMover : uint8_t { Capture, Pawn, Bishop };

// Plays the candidate moves of one kind and keeps those after which White threatens mate in one. K
// fixes at compile time which moves are generated and which filters apply; FirstOnly stops at the
// first hit.
template <TThreatMover K, bool FirstOnly>
uint8_t MateInOneThreatsT(TChessboard& p, uint8_t n, TMove* list) {
    // With fewer than two plies left the list comes back unchanged.
    if (p.m_shPliesLeft < 2) return n;
    TMove moves[NODE_MOVE_LIST_SIZE];
    unsigned total = 0;
    if constexpr (K == TThreatMover::Capture) {
        total = GenerateAllWhitePieceCaptures(p, moves);
    } else {
        const uint8_t piece = K == TThreatMover::Pawn ? WHITE_PAWN : WHITE_BISHOP;
        // The moves of all pawns or all bishops are packed into one array, each piece writing
        // behind the moves of the one before.
        for (uint8_t s = 0; s < 64; ++s)
            if (p.m_aBoard[s] == piece) total += p.GenerateWhitePieceMoves(s, moves + total);
    }
    const uint8_t listed = n;
    for (unsigned i = 0; i < total; ++i) {
        TMove m = moves[i];
        if constexpr (K != TThreatMover::Capture) {
            if (p.m_aBoard[m.m_byTo] != NO_PIECE) continue;  // to empty squares only
        }
        // The bishop adder compares with nothing listed.
        if (K != TThreatMover::Bishop && IsListed(list, listed, m)) continue;
        TChessboard* c = Play(p, m);
        if (c == nullptr) continue;
        if constexpr (K != TThreatMover::Pawn) {
            // An early way out: the threat test would turn down a checking move anyway, so this
            // saves only the work.
            if (c->m_chBlackChecker >= 0) continue;
        }
        if constexpr (K == TThreatMover::Capture) {
            // A pawn may stay where Black can take it, any other capturer may not. The man is read
            // from the child, so a pawn promoted by the capture is held to the stricter rule.
            // Attacks by the black king count too.
            if (c->m_aBoard[m.m_byTo] != WHITE_PAWN && c->IsSquareAttackedByBlack(FileOf(m.m_byTo), RankOf(m.m_byTo)))
                continue;
        }
        if constexpr (K == TThreatMover::Bishop) {
            // Unlike a pawn move, a bishop move to a square Black attacks is dropped even if it
            // would threaten mate.
            if (c->IsSquareAttackedByBlack(FileOf(m.m_byTo), RankOf(m.m_byTo))) continue;
        }
        // The threat test says no whenever Black is in check, so a checking
        // pawn move never passes.
        if (!HasWhiteMateInOneThreat(*c)) continue;
        if (!Append(list, n, m)) break;
        if constexpr (FirstOnly) return n;
    }
    return n;
}

// ------------------------------------------------------------ captures

template <bool FirstOnly>
uint8_t QueenOrCheckerT(TChessboard& p, uint8_t n, TMove* list) {
    // Collects captures that remove a black queen or the man giving check to White, and leaves out
    // those that check the black king. As in the adders above, fewer than two plies left means no
    // work.
    if (p.m_shPliesLeft < 2) return n;
    TMove captures[NODE_MOVE_LIST_SIZE];
    const uint8_t total = GenerateAllWhitePieceCaptures(p, captures);
    const uint8_t listed = n;
    for (uint8_t i = 0; i < total; ++i) {
        TMove c = captures[i];
        // A negative checker value means White is not in check, so it must be ruled out before the
        // value is used as a square.
        const bool checker = p.m_chWhiteChecker >= 0 && c.m_byTo == uint8_t(p.m_chWhiteChecker);
        if (p.m_aBoard[c.m_byTo] != BLACK_QUEEN && !checker) continue;
        if (IsListed(list, listed, c)) continue;
        TChessboard* child = Play(p, c);
        // A capture that leaves the white king attacked is refused by the make-move, so taking one
        // of two checkers drops out here.
        if (child == nullptr || child->m_chBlackChecker >= 0) continue;
        if (!Append(list, n, c)) break;
        if constexpr (FirstOnly) return n;
    }
    return n;
}

// ------------------------------------------------------------ pawn advances

template <TThreatTest Threat>
bool EveryReplyKeepsThreat(TChessboard& c) {
    // Black is to move on c. For each legal reply White needs at least one answer after which
    // Threat holds again; one reply without such an answer fails the whole move. Reply and answer
    // are played on deeper slots, so c itself stays intact through the loop.
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t nr = node_support::GenerateBlackReplies(c, replies);
    for (uint8_t i = 0; i < nr; ++i) {
        TChessboard* d = PrepareChild(c);
        // With no slot for the reply nothing can be shown, so the answer is no.
        if (d == nullptr) return false;
        const uint8_t made = MakeBlackMove(*d, replies[i], false);
        // Refusal is tested before the high bit, so an illegal reply is skipped and never taken
        // for an escape.
        if (made == MOVE_REFUSED) continue;
        if (made & 0x80) return false;  // ruled an escape
        TMove answers[NODE_MOVE_LIST_SIZE];
        const uint8_t na = node_support::GenerateAllWhiteMoves(*d, answers);
        bool kept = false;
        // The loop stops at the first answer that keeps the threat. An answer that is refused or
        // finds no slot counts as not keeping it.
        for (uint8_t j = 0; j < na && !kept; ++j) {
            TMove a = answers[j];
            TChessboard* e = Play(*d, a);
            kept = e != nullptr && Threat(*e);
        }
        if (!kept) return false;
    }
    return true;  // also when Black has no reply at all
}

// The pawn may make the step toward `to` without leaving a pin line.
bool PinLegal(const TChessboard& p, uint8_t from, uint8_t to) {
    // The vector from the white king to the pawn decides whether a pin is possible at all: off a
    // shared file, rank or diagonal the step is allowed at once.
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    const int vf = FileOf(from) - kf, vr = RankOf(from) - kr;
    if (!(vf == 0 || vr == 0 || std::abs(vf) == std::abs(vr))) return true;
    const int df = FileOf(to) - FileOf(from), dr = RankOf(to) - RankOf(from);
    // The cross product is 0 when the step runs along the king's line. With the king on e1 and a
    // pawn on e6 the vector is (0,5): the push (0,1) gives 0*5 - 1*0 = 0 and is allowed, while the
    // capture toward d7, (-1,1), gives -5, so the pin itself must be looked up.
    if (df * vr - dr * vf == 0) return true;  // along the line through the king
    return !p.IsPinnedToWhiteKing(FileOf(from), RankOf(from));
}

// From the 6th rank the promotion square must be empty and, with the pawn
// lifted, unattacked but for the black king.
bool PromotionSquareFree(TChessboard& p, uint8_t pawn, uint8_t square) {
    if (p.m_aBoard[square] != NO_PIECE) return false;
    // The board is changed in place for the attack test, so the pawn must be put back before any
    // return. Lifting it lets a black rook behind the pawn on its file reach the promotion square.
    p.m_aBoard[pawn] = NO_PIECE;
    const bool attacked = p.IsSquareAttackedByBlackExceptKing(FileOf(square), RankOf(square));
    p.m_aBoard[pawn] = WHITE_PAWN;
    return !attacked;
}

// Works in two passes: first the steps of pawns on the 6th and 7th ranks are collected from p,
// then each is played and kept only if every black reply leaves White the threat. Checking moves
// are not filtered out.
template <TThreatTest Threat>
uint8_t PawnAdvancesT(TChessboard& p, uint8_t n, TMove* list) {
    // The advance, the reply and White's answer use three plies, so at least four must be left for
    // the threat to have one.
    if (p.m_shPliesLeft <= 3) return n;
    // Room for eight pawns with three steps each, 8 * 3 = 24, the most a side can have; add does
    // not check the bound itself.
    TMove collected[24];
    uint8_t k = 0;
    // Squares 40 to 47 are the 6th rank, 48 to 55 the 7th.
    for (uint8_t s = 40; s < 56; ++s) {
        if (p.m_aBoard[s] != WHITE_PAWN) continue;
        const bool seventh = s >= 48;
        const uint8_t f = FileOf(s);
        auto add = [&](uint8_t to, bool capture, uint8_t promotionSquare) {
            // A capture needs a black man on the target and a push an empty square, so the same
            // lambda serves both.
            const bool target = capture ? (p.m_aBoard[to] & COLOUR_BLACK) != 0 : p.m_aBoard[to] == NO_PIECE;
            if (!target || !PinLegal(p, s, to)) return;
            // For a pawn on the 7th rank the third argument lies off the board (48 + 16 = 64), so
            // the seventh test must come first and keep it from being read.
            if (!seventh && !PromotionSquareFree(p, s, promotionSquare)) return;
            // A step from the 7th rank is entered as a queen promotion only; no underpromotion is
            // tried.
            collected[k++] = TMove{s, to, uint8_t(seventh ? KIND_QUEEN : 0), 0};
        };
        // The promotion square is the one straight ahead of the target. For a pawn on e6, square
        // 44, the push goes to 52 with 60 behind it, the capture to the left to 51 with 59, the
        // one to the right to 53 with 61.
        add(uint8_t(s + 8), false, uint8_t(s + 16));
        // The file tests stop the capture from wrapping round the board: from a6, square 40,
        // adding 7 would give 47, which is h6.
        if (f > 0) add(uint8_t(s + 7), true, uint8_t(s + 15));
        if (f < 7) add(uint8_t(s + 9), true, uint8_t(s + 17));
    }
    const uint8_t listed = n;
    for (uint8_t i = 0; i < k; ++i) {
        TMove m = collected[i];
        if (IsListed(list, listed, m)) continue;
        TChessboard* c = Play(p, m);
        if (c == nullptr || !EveryReplyKeepsThreat<Threat>(*c)) continue;
        if (!Append(list, n, m)) break;
    }
    return n;
}

}  // namespace

// ------------------------------------------------------------ names

uint8_t AppendForcingWhiteMovesNoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kForcingNoVerify>(p, n, l); }
// This and the following names only bind a table row to ForcingT. They share one contract: n
// entries are already in l, new ones go behind them, and the new count comes back.
uint8_t AppendForcingWhiteMoves(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kForcing>(p, n, l); }
uint8_t AppendFirstForcingWhiteMove(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kFirst>(p, n, l); }
uint8_t AppendFirstForcingWhiteMoveNoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kFirstNoVerify>(p, n, l); }
uint8_t AppendFirstForcingWhiteMoveCappedDeep(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kFirstCappedDeep>(p, n, l); }
uint8_t AppendFirstForcingWhiteMoveCappedDeepNoVerify(TChessboard& p, uint8_t n, TMove* l) {
    return ForcingT<kFirstCappedDeepNoVerify>(p, n, l);
}
uint8_t AppendFirstForcingWhiteMoveThoroughCapped(TChessboard& p, uint8_t n, TMove* l) {
    return ForcingT<kFirstThoroughCapped>(p, n, l);
}
uint8_t AppendFirstForcingWhiteMoveThoroughCappedNoVerify(TChessboard& p, uint8_t n, TMove* l) {
    return ForcingT<kFirstThoroughCappedNoVerify>(p, n, l);
}
uint8_t AppendFirstForcingWhiteMoveShortPlain(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kFirstShortPlain>(p, n, l); }
uint8_t AppendFirstForcingWhiteMoveShortPlainNoVerify(TChessboard& p, uint8_t n, TMove* l) {
    return ForcingT<kFirstShortPlainNoVerify>(p, n, l);
}
uint8_t AppendFirstForcingWhiteMovePlainDeep(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kFirstPlainDeep>(p, n, l); }
uint8_t AppendFirstForcingWhiteMovePlainDeepNoVerify(TChessboard& p, uint8_t n, TMove* l) {
    return ForcingT<kFirstPlainDeepNoVerify>(p, n, l);
}
uint8_t AppendFirstForcingWhiteMoveDeep(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kFirstDeep>(p, n, l); }
uint8_t AppendFirstForcingWhiteMoveDeepNoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kFirstDeepNoVerify>(p, n, l); }
uint8_t AppendFirstForcingWhiteMoveQuickerDeep(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kFirstQuickerDeep>(p, n, l); }
uint8_t AppendFirstForcingWhiteMoveQuickerDeepNoVerify(TChessboard& p, uint8_t n, TMove* l) {
    return ForcingT<kFirstQuickerDeepNoVerify>(p, n, l);
}
// The type number in these names selects a row at compile time; the unnumbered pair uses kThreat,
// whose quick test is the capped one.
uint8_t AddThreatMovesNoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreatNoVerify>(p, n, l); }
uint8_t AddThreatMoves(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat>(p, n, l); }
uint8_t AddThreatMovesType4NoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat4NoVerify>(p, n, l); }
uint8_t AddThreatMovesType4(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat4>(p, n, l); }
uint8_t AddThreatMovesType5NoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat5NoVerify>(p, n, l); }
uint8_t AddThreatMovesType5(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat5>(p, n, l); }
uint8_t AddThreatMovesType7NoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat7NoVerify>(p, n, l); }
uint8_t AddThreatMovesType7(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat7>(p, n, l); }
uint8_t AddThreatMovesType8NoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat8NoVerify>(p, n, l); }
uint8_t AddThreatMovesType8(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat8>(p, n, l); }
uint8_t AddThreatMovesType9NoVerify(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat9NoVerify>(p, n, l); }
uint8_t AddThreatMovesType9(TChessboard& p, uint8_t n, TMove* l) { return ForcingT<kThreat9>(p, n, l); }

uint8_t AppendMateThreatsAndConfiningMoves(TChessboard& p, uint8_t n, TMove* list) {
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t total = node_support::GenerateAllWhiteMoves(p, moves);
    const uint8_t listed = n;
    for (uint8_t i = 0; i < total; ++i) {
        TMove m = moves[i];
        if (IsListed(list, listed, m)) continue;
        TChessboard* c = Play(p, m);
        if (c == nullptr) continue;
        // The deep threat test runs only when Black has a single defence, which spares it for most
        // quiet moves. A check earns no pass of its own here, unlike in ForcingT; it must meet one
        // of these two conditions.
        const bool passes = (candidate_predicates::HasSingleBlackDefence(*c) && ThreatensMateWithinDepth(*c)) ||
                            IsConfiningWhiteMove(*c);
        if (passes && !Append(list, n, m)) break;
    }
    return n;
}

uint8_t AppendSafeCapturesThreateningMateInOne(TChessboard& p, uint8_t n, TMove* l) {
    return MateInOneThreatsT<TThreatMover::Capture, false>(p, n, l);
}
uint8_t AppendFirstSafeCaptureThreateningMateInOne(TChessboard& p, uint8_t n, TMove* l) {
    return MateInOneThreatsT<TThreatMover::Capture, true>(p, n, l);
}
// The pawn variants do not ask whether the target square is attacked, which the capture and bishop
// variants do.
uint8_t AppendPawnMovesThreateningMateInOne(TChessboard& p, uint8_t n, TMove* l) {
    return MateInOneThreatsT<TThreatMover::Pawn, false>(p, n, l);
}
uint8_t AppendFirstPawnMoveThreateningMateInOne(TChessboard& p, uint8_t n, TMove* l) {
    return MateInOneThreatsT<TThreatMover::Pawn, true>(p, n, l);
}
uint8_t AppendBishopMovesThreateningMateInOne(TChessboard& p, uint8_t n, TMove* l) {
    return MateInOneThreatsT<TThreatMover::Bishop, false>(p, n, l);
}
uint8_t AppendFirstBishopMoveThreateningMateInOne(TChessboard& p, uint8_t n, TMove* l) {
    return MateInOneThreatsT<TThreatMover::Bishop, true>(p, n, l);
}

uint8_t AppendQuietCapturesOfQueenOrChecker(TChessboard& p, uint8_t n, TMove* l) { return QueenOrCheckerT<false>(p, n, l); }
uint8_t AppendFirstQuietCaptureOfQueenOrChecker(TChessboard& p, uint8_t n, TMove* l) { return QueenOrCheckerT<true>(p, n, l); }

// Scans the box of three squares each way around the black king for undefended black pieces that
// guard the king's zone, and lists White's captures of them. Captures are found from the target
// square, not from the full move list.
uint8_t AppendCapturesNearBlackKing(TChessboard& p, uint8_t n, TMove* list) {
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy) {
            const int f = kf + dx, r = kr + dy;
            if ((dx == 0 && dy == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t s = uint8_t(r * 8 + f), code = p.m_aBoard[s];
            const bool heavy = code == BLACK_ROOK || code == BLACK_QUEEN;
            // Rooks and queens count in the whole box, bishops and knights only within two
            // squares. With the king on g8 a rook on d5 (three files, three ranks away) is looked
            // at, a knight there is not.
            const bool minor = (code == BLACK_BISHOP || code == BLACK_KNIGHT) && std::abs(dx) <= 2 && std::abs(dy) <= 2;
            if (!heavy && !minor) continue;
            bool justMoved = false;
            // A piece that has just arrived on its square is handled more strictly: at least five
            // plies must be left, and the capture must also carry a capped mate threat. The parent
            // test comes first, so the last move is not consulted on a board without a parent.
            if (p.m_pParent != nullptr && p.m_LastMove.m_byTo == s) {
                if (p.m_shPliesLeft < 5) continue;
                justMoved = true;
            }
            if (!candidate_predicates::DoesBlackFigureGuardKingZone(p, s)) continue;
            if (p.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) continue;  // defended
            TMove captures[64];
            // The tracked generator is used only while the board keeps its piece squares up to
            // date; otherwise the plain one does the work.
            const uint8_t nc = p.m_bPieceSquaresTracked ? GenerateWhiteCapturesOnSquareTracked(p, captures, s)
                                                         : GenerateWhiteCapturesOnSquare(p, captures, s);
            for (uint8_t i = 0; i < nc; ++i) {
                TMove c = captures[i];
                c.m_chScore = 0;  // appended unplayed: no make-move wrote it
                // Only these captures are played here, and Play then replaces the zero score. The
                // others enter the list without a make-move having accepted them.
                if (justMoved) {
                    TChessboard* child = Play(p, c);
                    if (child == nullptr || !ThreatensMateCapped(*child)) continue;
                }
                // Compares with the current count n, so captures added earlier in this scan are
                // covered as well.
                if (IsListed(list, n, c)) continue;
                // Returns rather than breaks, since a break would leave only the innermost of the
                // three loops.
                if (!Append(list, n, c)) return n;
            }
        }
    return n;
}

// Applies only when Black has exactly one queen and no rook; in any other case the list comes back
// unchanged.
uint8_t AppendCapturesOfLoneBlackQueen(TChessboard& p, uint8_t n, TMove* list) {
    if (p.m_aPieceCounts[PC_BQ] != 1 || p.m_aPieceCounts[PC_BR] != 0) return n;
    uint8_t q = 0;
    while (q < 64 && p.m_aBoard[q] != BLACK_QUEEN) ++q;
    // Guards the capture generator against a square off the board should the piece count and the
    // board disagree.
    if (q == 64) return n;
    TMove captures[64];
    const uint8_t k = p.m_bPieceSquaresTracked ? GenerateWhiteCapturesOnSquareTracked(p, captures, q)
                                                : GenerateWhiteCapturesOnSquare(p, captures, q);
    const uint8_t listed = n;
    for (uint8_t i = 0; i < k; ++i) {
        captures[i].m_chScore = 0;
        // Append is reached only for a move not yet listed, so a duplicate is passed over while a
        // full list ends the loop.
        if (!IsListed(list, listed, captures[i]) && !Append(list, n, captures[i])) break;
    }
    return n;
}

// Looks for a white line piece aimed at the black king with exactly one white man between, and
// appends the legal moves by which that man leaves the line. While White is in check nothing is
// added.
uint8_t AppendWhiteDiscoveredCheckMoves(TChessboard& p, uint8_t n, TMove* list) {
    if (p.m_chWhiteChecker >= 0) return n;
    const uint8_t king = p.BlackKingSquare(), listed = n;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_aBoard[s];
        // Alignment is needed for the walk below as well: its steps of one square meet the king's
        // square only if both lie on one line.
        if (!(code & COLOUR_WHITE) || !AreSquaresAligned(s, king)) continue;
        const bool straight = FileOf(s) == FileOf(king) || RankOf(s) == RankOf(king);
        // Kinds are tested as bits: the rook bit on a file or rank, the bishop bit on a diagonal.
        // Knight and king are excluded by name, whatever bits their codes carry.
        if (!(code & (straight ? KIND_ROOK : KIND_BISHOP)) || (code & KIND_MASK) == KIND_KNIGHT ||
            (code & KIND_MASK) == KIND_KING)
            continue;
        // The one man between must be White's.
        const int df = SignOf(int(FileOf(king)) - int(FileOf(s))), dr = SignOf(int(RankOf(king)) - int(RankOf(s)));
        // The walk counts every man between and remembers the last. With a rook on e1, a knight on
        // e4 and the king on e8 it passes e2 to e7 and ends with men 1 and front e4; a second man
        // on e6 would make it 2 and end the attempt.
        uint8_t front = NO_SQUARE, men = 0;
        for (int f = FileOf(s) + df, r = RankOf(s) + dr; SquareOf(f, r) != king; f += df, r += dr)
            if (p.m_aBoard[SquareOf(f, r)] != NO_PIECE) front = SquareOf(f, r), ++men;
        if (men != 1 || !(p.m_aBoard[front] & COLOUR_WHITE)) continue;
        TMove moves[64];
        const uint8_t k = p.GenerateWhitePieceMoves(front, moves);
        for (uint8_t i = 0; i < k; ++i) {
            TMove m = moves[i];
            // A move along the line keeps it closed.
            if (IsSquareBetween(m.m_byTo, s, king) || IsListed(list, listed, m) || IsListed(list + listed, uint8_t(n - listed), m))
                continue;
            // The move is played only to learn whether it is legal and to get its score; the child
            // board is not examined. A refused move is skipped, a full list ends the search.
            if (Play(p, m) != nullptr && !Append(list, n, m)) return n;
        }
    }
    return n;
}

// Maps types 3 to 9 to the table entry type - 3, so the order of the table matters: type 6 gives
// entry 3, the capped threat. For 4, 5, 7, 8 and 9 the number stands for the same test as the
// quick test of AddThreatMovesType4 to 9. Any other type returns n unchanged.
uint8_t AppendPawnAdvancesKeepingThreatOfType(int type, TChessboard& p, uint8_t n, TMove* list) {
    static constexpr uint8_t (*kMembers[7])(TChessboard&, uint8_t, TMove*) = {
        &AppendPawnAdvancesKeepingMateInOneThreat, &AppendPawnAdvancesKeepingThoroughThreat,
        &AppendPawnAdvancesKeepingShortThreat,    &AppendPawnAdvancesKeepingCappedThreat,
        &AppendPawnAdvancesKeepingPlainThreat,    &AppendPawnAdvancesKeepingDeepThreat,
        &AppendPawnAdvancesKeepingQuickerThreat};
    return type >= 3 && type <= 9 ? kMembers[type - 3](p, n, list) : n;
}

// The seven names differ only in the threat that must survive each black reply; the collecting of
// pawn steps is the same for all.
uint8_t AppendPawnAdvancesKeepingMateInOneThreat(TChessboard& p, uint8_t n, TMove* l) {
    return PawnAdvancesT<&HasWhiteMateInOneThreat>(p, n, l);
}
uint8_t AppendPawnAdvancesKeepingThoroughThreat(TChessboard& p, uint8_t n, TMove* l) {
    return PawnAdvancesT<&ThreatensMateInOneThorough>(p, n, l);
}
uint8_t AppendPawnAdvancesKeepingShortThreat(TChessboard& p, uint8_t n, TMove* l) {
    return PawnAdvancesT<&HasWhiteShortMateThreat>(p, n, l);
}
uint8_t AppendPawnAdvancesKeepingCappedThreat(TChessboard& p, uint8_t n, TMove* l) {
    return PawnAdvancesT<&ThreatensMateCapped>(p, n, l);
}
uint8_t AppendPawnAdvancesKeepingPlainThreat(TChessboard& p, uint8_t n, TMove* l) {
    return PawnAdvancesT<&ThreatensMatePlain>(p, n, l);
}
uint8_t AppendPawnAdvancesKeepingDeepThreat(TChessboard& p, uint8_t n, TMove* l) {
    return PawnAdvancesT<&ThreatensMateWithinDepth>(p, n, l);
}
uint8_t AppendPawnAdvancesKeepingQuickerThreat(TChessboard& p, uint8_t n, TMove* l) {
    return PawnAdvancesT<&ThreatensQuickerMate>(p, n, l);
}
