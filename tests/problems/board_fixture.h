#pragma once
// A position with its own search context, set up from a FEN, for the tests
// of the window's move handling.
#include <string>

#include "engine/predicates/chessboard.h"
#include "board/fen_setup.h"
#include "engine/run/search_context.h"

struct TBoardFixture {
    TChessboard board{true};
    explicit TBoardFixture(const std::string& fen) {
        const TFenSetup setup = SetUpFromFenBoard(board, fen);
        SetSideToMove(board, setup.m_bWhiteToMove, 9);
    }
    ~TBoardFixture() { FreeSearchContext(board); }
    TBoardFixture(const TBoardFixture&) = delete;
    TBoardFixture& operator=(const TBoardFixture&) = delete;
};

inline TMove MoveOf(const char* from, const char* to, uint8_t promotion = 0) {
    return TMove{SquareOf(from[0] - 'a', from[1] - '1'), SquareOf(to[0] - 'a', to[1] - '1'), promotion, 0};
}
