#pragma once
// A position set up from a FEN text with its own search context, for tests.
#include <memory>
#include <string>

#include "board/perft_cases.h"
#include "engine/predicates/chessboard.h"
#include "board/fen_setup.h"
#include "engine/run/search_context.h"

struct TestBoard {
    explicit TestBoard(const std::string& fen, uint16_t minPlies = 9);
    ~TestBoard();
    TestBoard(const TestBoard&) = delete;
    TestBoard& operator=(const TestBoard&) = delete;

    TChessboard board{true};
    TChessboard enPassantParent;
};

// Moves as sorted texts "e2-e4" / "e7-e8Q" (promotion letter), for
// comparing lists regardless of order.
std::string MovesAsText(const TMove* moves, unsigned count, bool sorted = true);
// The generation order as plain square texts, e.g. "a1-a2 a1-a3".
std::string MoveOrder(const TMove* moves, unsigned count);
uint8_t Sq(const char* name);  // "e4" -> 28

// Plays the move text on the next ply slot of `from`; null when refused.
TChessboard* Play(TChessboard& from, const char* moveText);

