#pragma once
// Short forcing tests that judge a sea-snake line: which black replies
// escape the short mate tests, whether a white check leaves Black one named
// reply, whether Black can contest a file above a square, whether Black
// escapes the plan, and whether White wins by a capture or a quiet move.

#include <cstdint>

#include "board/position.h"

struct TSeaSnakeRecord;           // engine/run/search_context.h

// --- sea-snake finder and its forcing lines ---
// Keeps, in order, the black replies that are made normally and are not
// mated by the short tests; returns their count.
uint8_t KeepBlackRepliesEscapingMate(TChessboard& board, TMove* moves, uint8_t count);
// A white check mates, or leaves Black one escaping reply, from -> to.
bool HasWhiteCheckForcingReply(TChessboard& board, uint8_t from, uint8_t to);
// Black can contest the file above (file, rank); the man on `except`
// and the context's m_SnakeIgnoredSquares do not count.
bool IsFileAboveContestedByBlack(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t except);
// White forces mate or a queen Black cannot win within four moves.
bool CanWhiteForceMateOrQueen(TChessboard& board);
// Black to move against the context's sea-snake plan: some reply is not
// answered by a quick mate or by the plan's forcing lines.
bool HasBlackReplyEscapingSeaSnake(TChessboard& board);
// White to move after the black move `blackMove` (from << 8 | to): 1
// when White mates shortly, wins with a capture every reply to which is
// mated, or has a move after which no reply but blackMove's repetition
// escapes a short mate (with a list, every such move is tried and the
// king steps among them are added). 0 otherwise.
uint8_t HasWhiteForcingWinAfterCaptures(TChessboard& board, uint16_t blackMove, TSmallSquareList* kingSquares,
                                        const TSeaSnakeRecord* state);
