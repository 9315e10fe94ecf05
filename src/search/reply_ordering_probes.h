#pragma once
// The questions the reply ordering asks about each reply before it scores
// it (internal to the ordering): does the reply repeat a position of the
// line, does its check settle the node, what does the temporary register
// know of the position after it, and (members without heuristic
// verification) does the surrounded-king probe cut it.
#include <cstdint>

#include "core/chessboard.h"

namespace reply_ordering {

// The repetitions seen in one sweep.
struct TRepetitionSweep {
    bool m_bSeen = false;
    uint16_t m_shCandidate = 599;  // smallest depth of a marked repetition
    int8_t m_chSafeMode = -1;      // the problem's safe mode, read at the first need
};

enum class TRepetition : uint8_t {
    None,        // no repetition that counts
    ScoreFirst,  // a long way back: the reply is searched first (score -128)
    Marked,      // the sweep is marked; it ends with the repetition verdict
    Verdict,     // the verdict at once (the reply slot's depth entry is raised)
};
// `reply`: the reply board (White to move), child of `node`.
TRepetition ProbeRepetition(TChessboard& node, TChessboard& reply, TRepetitionSweep& sweep);

// The check probe (the reply checks White, outside short mode): the sites
// at which the check proves no mate, as bits: 1 << 2 the reply mates White,
// 1 << 3 every white move allows a black mating check, 1 << 4 every white
// move allows a short black mate. Stops at the first site unless `allSites`
// (the reporting members go on).
unsigned ProbeCheck(TChessboard& node, TChessboard& reply, bool captured, bool allSites);

// The register probe: 0, or -1 doubtful, -2 no mate (first solve pass only
// counts a doubtful answer).
int ProbeRegister(TChessboard& node, TChessboard& reply);

// The forced-mate probe of the members without heuristic verification:
// true when the surrounded-king probe cuts the reply. The reply board gets
// the node's entry mask and parameter word for the probe only.
bool ProbeSurroundedKing(TChessboard& reply, const TMove& move, uint32_t entryMask, uint32_t entryParams,
                         bool recordReason);

}  // namespace reply_ordering
