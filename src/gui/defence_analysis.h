#pragma once
// Black's defence in a position shown on the board (Black to move): which
// reply to present. By the number of White's solutions after each reply,
// with a preference for replies that lead into a forced line; by elimination
// with growing depths and the temporary register; the only reply that
// escapes the short mates; and what the temporary and the global registers
// already know of every reply.
//
// Every routine plays on the ply slots after the board in its own search
// context; the caller makes sure no other search of the problem runs.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <map>

#include "engine/predicates/chessboard.h"
#include "problems/mate_kinds.h"

// A reply as FindBestLookingDefences rates it: the threat flag is set when
// White's only solution after it is the threat move the caller named.
struct TDefenceRecord {
    TMove m_Move{};
    std::string m_sText;
    bool m_bThreat = false;
};

// Undecided answers of the register routines.
constexpr uint8_t DEFENCE_UNDECIDED = 254;
constexpr int DEFENCE_NO_ANSWER = -1;

// The reply that leaves White the fewest solutions within `depth`
// half-moves; the empty move when none is chosen. Throws
// std::runtime_error "Thread stopped" when the problem's run state asks to
// stop. `threat`: White's threat move or null.
TMove FindBestLookingDefences(TChessboard& board, uint16_t depth, const TMove* threat,
                              std::vector<TDefenceRecord>* records);
// TChessboard::HasReplyToForcedLine, Black to move: some reply leaves White
// exactly one solution that mates at once or leads on to a forced line.
bool HasReplyToForcedLine(TChessboard& board);
// TChessboard::LeadsToForcedLine, White to move: the move is accepted and
// HasReplyToForcedLine holds after it.
bool LeadsToForcedLine(TChessboard& board, const TMove& move);
// The first record, or one with the same squares that promotes to a queen
// (and without the threat flag unless the first has it) moved to the front.
TDefenceRecord PickPresentedDefence(std::vector<TDefenceRecord>& records);
// Among several best-looking defences, the reply whose search in the last
// level-1 loop took the most positions (`results`, the problem's result map)
// goes first; among equals the smallest move (from, to, promotion kind).
// Records with the threat flag or without a result take no part. True when
// some record had a result.
bool ChooseDefenceByResults(std::vector<TDefenceRecord>& records,
                            const std::map<uint32_t, int64_t, TIndicatedMoveOrder>& results);

// The reply that survives growing mate searches and the temporary register
// longest (lowest index among the survivors); the only legal reply at once;
// the empty move without a legal reply. `warn` is told when the register
// knew nothing of a deep position (the presented defence may be wrong).
TMove PresentDefenceFromTemporaryRegister(TChessboard& board, const std::function<void()>& warn);
// True and the reply when exactly one reply escapes White's short mates.
bool FindOnlyReplyPreventingShortMate(TChessboard& board, TMove& reply);
// The reply is made and the temporary register holds a mate after it.
bool IsStoredMateAfterReply(TChessboard& board, const TMove& reply);
// White to move: some move mates at once or every reply is met by a mate
// that FindMatePlainDeep finds.
bool IsMateInNineHalfMoves(TChessboard& board);

// What the problem's temporary register knows of every reply: 254 when it
// cannot decide, 0 when some reply escapes (the escaping replies listed),
// 1 when every reply is mated (the replies with the longest mate listed).
// `all`: every refutation is wanted, not a quick answer.
uint8_t FindDefenceInTemporaryRegister(TChessboard& board, TMoveTextList& list, bool all);
// The global register's longest mate over Black's replies (half-moves), 0
// when some reply escapes, -1 when it cannot answer for every reply. The
// chosen reply first; with `all` also the other replies that hold out
// beyond the half-moves left.
int FindDefenceInGlobalRegister(TChessboard& board, TMoveTextList& list, bool all);
