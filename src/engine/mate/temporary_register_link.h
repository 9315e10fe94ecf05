#pragma once
// The search's side of the temporary register: when a position may be
// looked up or stored (the faithful-key rule and the store conditions), the
// lookups and stores of the nodes with the one-colour marker, and the link
// to the problem's register (or a test's spy in its place).
#include <cstdint>

#include "engine/predicates/chessboard.h"

class TAggregatedTemporaryChessboardRegister;

// Answers of the temporary register to the nodes.
enum : uint8_t {
    REG_NO_MATE = 0,
    REG_MATE = 1,
    REG_LONGER_MATE = 2,  // a mate within the quicker-mate allowance
    REG_NOTHING = 254,
    REG_DOUBTFUL = 255,
};

// May the position be keyed by its 64 squares: no en-passant capture open
// to the side to move, and the castling rights its squares imply are the
// real ones (the faithful key).
bool CanUseSquaresAsKey(const TChessboard& board);
// Store conditions shared by the nodes and the short searches: more than 9
// half-moves in the search, 3 or more left, no skip or stop for the thread,
// not abandoned by the scheduler, and a faithful key.
bool MayStore(const TChessboard& board);
// Lookup condition shared by the nodes and the short searches: more than 9
// half-moves in the search, and 3 or more left or a quicker-mate search with
// an allowance running (the caller checks CanUseSquaresAsKey).
bool MayLookUpTemporaryRegister(const TChessboard& board);

// One-colour play: while it lives, a black bishop byte stands on the first
// empty square from b1 (mode 1) or a1 (mode 2) in steps of two, as the
// registers key such positions; nothing happens outside one-colour play.
// When every square of that colour is taken the key cannot be made (Blocked):
// the position is then neither looked up nor stored, lest it share the key
// of a position in normal play.
class TOneColourMarker {
public:
    explicit TOneColourMarker(TChessboard& board);
    ~TOneColourMarker();
    TOneColourMarker(const TOneColourMarker&) = delete;
    TOneColourMarker& operator=(const TOneColourMarker&) = delete;
    bool Blocked() const { return m_bBlocked; }

private:
    TChessboard& m_Board;
    uint8_t m_bySquare = 0xFF;
    bool m_bBlocked = false;
};

// Lookup for `pliesLeft` (maxPlies > pliesLeft asks for a longer mate within
// the allowance), main table and the sub-register of the board's heuristics
// key. The one-colour marker is placed meanwhile.
uint8_t TemporaryRegisterFind(TChessboard& board, uint16_t pliesLeft, uint16_t maxPlies);
// Lookup in the main table only (the short searches): 1, 0 or 254.
uint8_t TemporaryRegisterFindMain(TChessboard& board, uint16_t plies);
// Proven result (mate or no mate) for `plies`, through the register's store
// protocol (room, cleanup).
void TemporaryRegisterInsert(TChessboard& board, uint16_t plies, bool mate);
// Doubtful result, kept apart by the heuristics key.
void TemporaryRegisterInsertDoubtful(TChessboard& board, uint16_t plies);

// The register behind the functions above. Null restores the problem's own
// register (ProblemTemporaryRegister); tests put a spy here.
struct TTemporaryRegisterLink {
    uint8_t (*m_pfnFind)(TChessboard& board, uint16_t pliesLeft, uint16_t maxPlies);
    void (*m_pfnInsert)(TChessboard& board, uint16_t plies, bool mate);
    void (*m_pfnInsertDoubtful)(TChessboard& board, uint16_t plies);
};
void SetTemporaryRegisterLink(const TTemporaryRegisterLink* link);

// While one lives, this thread's searches keep their results in `reg`
// instead of the problem's register: a search whose answers ignore some
// defences must not leave them where the solve (or an auto-save running
// beside it) reads them, and the problem's register is never swapped out.
class TScopedTemporaryRegister {
public:
    explicit TScopedTemporaryRegister(TAggregatedTemporaryChessboardRegister& reg);
    ~TScopedTemporaryRegister();
    TScopedTemporaryRegister(const TScopedTemporaryRegister&) = delete;
    TScopedTemporaryRegister& operator=(const TScopedTemporaryRegister&) = delete;

private:
    TAggregatedTemporaryChessboardRegister* m_pPrevious;
};
// This thread's scoped register, else the register of the problem `board`
// belongs to (its fields' call); null without either.
TAggregatedTemporaryChessboardRegister* ProblemTemporaryRegister(const TChessboard& board);
// The register a search on `board` uses: its context's override when set
// (see TSearchContextData::m_pRegisterOverride), else the problem's.
TAggregatedTemporaryChessboardRegister* TemporaryRegisterOf(const TChessboard& board);
