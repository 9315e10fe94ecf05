#pragma once
// Does a White move threaten mate? After the move (Black to move) Black is
// allowed to pass and a short mate search runs for White. One body serves
// every depth: the members differ only in the second test that follows the
// mate-in-one test on the pass position. A move that gives check is never a
// threat. The reply-wise family asks whether every Black reply can be met by
// a White move after which the member's pass test holds.
//
// Scratch positions go into the ply-stack slots below the position; the
// position itself and the slots above it are left alone.
#include <cstdint>

#include "engine/predicates/chessboard.h"

namespace ffm {

enum class PassTest : uint8_t {
    MateInOne,       // HasWhiteMateInOneThreat: the mate in one alone
    InOneThorough,   // ThreatensMateInOneThorough
    Capped,          // ThreatensMateCapped: never deeper than five half-moves
    Plain,           // ThreatensMatePlain
    Quicker9,        // ThreatensMateQuicker9
    WithinDepth,     // ThreatensMateWithinDepth
    ShortThreat,     // HasWhiteShortMateThreat: mate in at most two moves
};

// Black to move, at least two half-moves left (fewer answer no).
template <PassTest T>
bool ThreatensMateAfterPass(TChessboard& board);
// Black to move: every reply is met by a White move after which the pass
// test T holds. Two or fewer half-moves left answer no.
template <PassTest T>
bool AnswersEveryReplyWithThreatT(TChessboard& board);

// The pass position of `board` (Black to move, not in check) in the next
// slot: last move from = to = the black king's square, one half-move fewer,
// its slot's depth value cleared. Null when there is no slot.
TChessboard* MakeBlackPassPosition(TChessboard& board);

// The names the other texts use.
inline bool HasWhiteMateInOneThreat(TChessboard& b) { return ThreatensMateAfterPass<PassTest::MateInOne>(b); }
inline bool ThreatensMateInOneThorough(TChessboard& b) {
    return ThreatensMateAfterPass<PassTest::InOneThorough>(b);
}
inline bool ThreatensMateCapped(TChessboard& b) { return ThreatensMateAfterPass<PassTest::Capped>(b); }
inline bool ThreatensMatePlain(TChessboard& b) { return ThreatensMateAfterPass<PassTest::Plain>(b); }
inline bool ThreatensMateQuicker9(TChessboard& b) { return ThreatensMateAfterPass<PassTest::Quicker9>(b); }
inline bool ThreatensMateWithinDepth(TChessboard& b) {
    return ThreatensMateAfterPass<PassTest::WithinDepth>(b);
}
inline bool HasWhiteShortMateThreat(TChessboard& b) {
    return ThreatensMateAfterPass<PassTest::ShortThreat>(b);
}

inline bool AnswersEveryReplyWithThreatInOneThorough(TChessboard& b) {
    return AnswersEveryReplyWithThreatT<PassTest::InOneThorough>(b);
}
inline bool AnswersEveryReplyWithShortThreat(TChessboard& b) {
    return AnswersEveryReplyWithThreatT<PassTest::ShortThreat>(b);
}
inline bool AnswersEveryReplyWithThreatCapped(TChessboard& b) {
    return AnswersEveryReplyWithThreatT<PassTest::Capped>(b);
}
inline bool AnswersEveryReplyWithThreatPlain(TChessboard& b) {
    return AnswersEveryReplyWithThreatT<PassTest::Plain>(b);
}
inline bool AnswersEveryReplyWithThreatWithinDepth(TChessboard& b) {
    return AnswersEveryReplyWithThreatT<PassTest::WithinDepth>(b);
}
inline bool AnswersEveryReplyWithThreatQuicker9(TChessboard& b) {
    return AnswersEveryReplyWithThreatT<PassTest::Quicker9>(b);
}

}  // namespace ffm
