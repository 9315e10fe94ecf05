#pragma once
// What the generation, the verification and the window's register tools
// share: a private position with its own search context, the settings a run
// changes for its duration (put back on every way out), and the texts of
// their boxes.
#include <cstdint>
#include <string>

#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"
#include "register_tools/generator.h"
#include "register_tools/precalc_settings.h"
#include "engine/run/run.h"

// A copy of a position that owns its search context (the caller's position
// and its context are left alone).
class TOwnedBoard {
public:
    explicit TOwnedBoard(const TChessboard& from) : board(true) { Assign(from); }
    ~TOwnedBoard() { FreeSearchContext(board); }
    TOwnedBoard(const TOwnedBoard&) = delete;
    TOwnedBoard& operator=(const TOwnedBoard&) = delete;
    void Assign(const TChessboard& from) {
        TSearchContext* ctx = board.m_pSearchContext;
        board = from;
        board.m_pSearchContext = ctx;
        ctx->m_pRun = RunOf(from);
        board.m_pParent = nullptr;
    }
    TChessboard board;
};

// The settings a generation or verification changes, put back at its end.
class TPrecalcRunSettings {
public:
    explicit TPrecalcRunSettings(TRegisterJob& job);
    ~TPrecalcRunSettings();
    TPrecalcRunSettings(const TPrecalcRunSettings&) = delete;
    TPrecalcRunSettings& operator=(const TPrecalcRunSettings&) = delete;

    // The two questions about slow data access (Yes keeps the setting,
    // Cancel clears it for the run); false when the user answered No.
    // `quiet` clears both without asking.
    bool AskAboutDataAccess(const char* diskAccessQuestion, bool quiet);
    // Asks whether to go on with an extra data folder; false on No.
    bool AskAboutPrecalcPath();
    // The register's memory limit becomes 90 % of physical memory and the
    // problem's temporary register takes its small share.
    void RaiseMemoryLimit();

private:
    TRegisterJob& m_Job;
    int32_t m_nUsePacked, m_nForceDisk;
    uint64_t m_nBudget;
    bool m_bTemporaryShareTaken = false;
};

// An empty board as the line root of the generator's positions: no castling
// is ever generated (the register's positions hold no castling right).
TChessboard& NoCastlingRoot();

// The generation of a custom type after the command's common preparation
// (S the fixed squares, C the capturable ones, code the type's code).
uint8_t GenerateCustomType(TChessboard& root, TRegisterJob& job, const TSquareList& S, const TSquareList& C,
                           uint64_t code);

