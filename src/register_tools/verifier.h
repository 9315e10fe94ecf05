#pragma once
// Verification of a type's data file: for every index that stands for a
// legal position with White to move, the shortest mate is recomputed from
// the values stored for the positions two half-moves later (in the same
// register, or in the registers of smaller types after a capture or a
// promotion; en passant, which no index can hold, is recomputed apart) and
// compared with the value stored for the index.
//
// A disagreement is a fault: a line "index,FEN board,stored,recomputed"
// (half-moves) goes to "PrecalcFailures<type>.txt" in the start-up folder
// ("..._pass2.txt" in a second pass). A fault is fixable when the
// recomputation proves a mate where none is stored, or a shorter one; fixed
// entries are written to the plain data file and stored in memory, so that
// later indexes are checked against them. A second pass re-checks the
// listed indexes and every index stored as no mate.
//
// The indexes are spread over one worker per processor core, each with a
// position and search context of its own. The run follows the job's run
// state (pause, stop) like a search of the problem.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/predicates/chessboard.h"
#include "register_tools/generator.h"

class TGlobalRegister;

// Set by the survey for the types it verifies: no questions, no boxes of
// the verification's own, no fixes, no second pass.
extern std::atomic<bool> g_bPrecalcVerificationBatch;
// The number of faults of the last run that reached the loop.
extern std::atomic<uint64_t> g_nLastVerificationFaults;

// What a run found.
struct TVerificationCounts {
    uint64_t m_nFaults = 0;
    uint64_t m_nFixable = 0;
    uint64_t m_nFixed = 0;
    // The text that ended the loop early ("Cancelled by user" for a stop),
    // or empty.
    std::string m_sError;
};

// Verifies the data of the shown position's type on the calling thread (the
// window runs it on a worker). The parameter's low 16 bits are non-zero for
// a partially generated file: a stored no mate is then accepted where the
// recomputed mate is at least as long as the file's longest. Returns 1 when
// the loop ran to its end, else 0. Outside batch mode the run state is 3
// afterwards (the run is over); in batch mode only the user's Stop sets it.
uint8_t VerifyPrecalcDataThreadProc(const TChessboard& shown, TRegisterJob& job, uint32_t parameter,
                                    TVerificationCounts* counts = nullptr);

// The name of the failure file of a type ("PrecalcFailures%s.txt", with
// "_pass2" for a second pass) in the start-up folder.
std::filesystem::path PrecalcFailureFileName(const std::string& type, bool secondPass);

// White to move: the shortest mate in half-moves by the values stored two
// half-moves later (0: none). Throws a std::string when a needed register
// is missing and the material does not decide.
uint16_t RecomputeMateByRegister(TChessboard& position, TGlobalRegister& reg);
// The same over White's en-passant captures only.
uint16_t RecomputeMateByEnPassant(TChessboard& position, TGlobalRegister& reg);
