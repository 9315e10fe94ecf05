#pragma once
// The questions the reply ordering asks about each reply before it scores
// it (internal to the ordering): does the reply repeat a position of the
// line, does its check settle the node, what does the temporary register
// know of the position after it, and (members without heuristic
// verification) does the surrounded-king probe cut it.
#include <cstdint>

#include "engine/predicates/chessboard.h"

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

// The tests of the short mate searches that follow the sort (members with
// heuristic verification), on the node board and the reply board:
// a kept reply is searched by the iterative short-mate search when the line
// is light (`light`), or the reply promotes, takes a white figure, goes to a
// listed square, is a pawn move White can answer by a capture there, or,
// under SH_ASSERTBLACKKINGSURROUNDED, a king move after which the king can
// still walk two steps.
bool IsVerificationCandidate(TChessboard& node, TChessboard& reply, const TMove& move, bool light);
// Every kept reply is worth that search: few half-moves played and no heavy
// white piece, or the previous black reply took something that counts or
// promoted, or the one before it took something and White answered it with
// check. `pawnAware`: a pawn taken near a king with room counts too.
bool IsLightMaterialLine(TChessboard& node, bool pawnAware);
// Deep in a short-mode line the searches run only when both sides together
// have at most one figure and one of the last nine moves promoted or took a
// figure.
bool IsRecentMaterialChange(const TChessboard& node);

}  // namespace reply_ordering
