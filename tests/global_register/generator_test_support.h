#pragma once
// The generator tests' fixture: a fresh start-up directory (the register
// files of each test are its own), the problem's run state, and positions
// of a type from its name.
#include <atomic>
#include <string>

#include "global_register/generator.h"
#include "register_test_support.h"

namespace register_test {

// Kings on a1 and h5, the men of the type on a3, b3, c3, d3, a4 (no man
// gives the black king check).
inline void PlaceType(Board& b, const std::string& type) {
    static const char* kSquares[] = {"a3", "b3", "c3", "d3", "a4"};
    b.board.ClearSquares();
    b.board.m_aBoard[Sq("a1")] = WHITE_KING;
    b.board.m_aBoard[Sq("h5")] = BLACK_KING;
    for (size_t i = 0; i < type.size() && i < 5; ++i) b.board.m_aBoard[Sq(kSquares[i])] = PieceCodeByLetter[uint8_t(type[i])];
    b.board.m_shPliesLeft = b.board.m_shPliesTotal = 21;
    if (!b.board.RebuildDerivedFields(true)) ADD_FAILURE() << "no position of type " << type;
}

class GeneratorFiles : public RegisterFiles {
protected:
    void TearDown() override {
        GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = nullptr;
        GetGlobalRegisterTestHooks().m_bForceStatusMapForm = false;
        RegisterFiles::TearDown();
    }
    TRegisterJob Job() {
        TRegisterJob job;
        job.m_pRunState = &m_RunState;
        job.m_nThreads = 4;
        return job;
    }
    // The window's precalculation command for a position of the type.
    uint8_t Generate(const std::string& type) {
        Board b({{WHITE_KING, 0}, {BLACK_KING, 63}});
        PlaceType(b, type);
        TRegisterJob job = Job();
        return PrecalculatePositionsOfType(b.board, job);
    }

    std::atomic<uint8_t> m_RunState{0};
};

}  // namespace register_test
