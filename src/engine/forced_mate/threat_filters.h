#pragma once
// The threat-move filters of the forced-mate candidate lists: each adds
// every further White move of the node's position that forces something: it
// checks, leaves Black a single legal reply (VerifyHeuristics 1 only),
// captures onto an open line to the black king, wins a piece near the black
// king, threatens mate (test A, or the deeper test B for a safe capture with
// few black pieces left), or, with White ahead in material, confines the
// black king.
//
// One body, AddThreatMovesT; its twelve members differ only in the two
// threat tests, the single-reply rule and whether the near-king capture rule
// needs a white queen or rook. The names the other texts use are aliases.
#include <cstdint>
#include <iterator>

#include "engine/predicates/chessboard.h"
#include "engine/forced_mate/pass_tests.h"

namespace ffm {

// White to move. Appends behind `count` entries of `list` (room for
// NODE_MOVE_LIST_SIZE) and returns the new count.
template <PassTest A, PassTest B, bool SingleReply, bool NearKingNeedsHeavy>
uint8_t AddThreatMovesT(TChessboard& board, uint8_t count, TMove* list);

using TThreatFilter = uint8_t (*)(TChessboard& board, uint8_t count, TMove* list);

struct TThreatFilterMember {
    const char* m_szName;
    uint8_t m_byType;  // candidate type; 1 stands for types 1, 2, 5 and 6
    bool m_bVerify;    // VerifyHeuristics 1 (else 0 and -1)
    PassTest m_TestA, m_TestB;
    bool m_bNearKingNeedsHeavy;
    TThreatFilter m_pfn;
};

template <PassTest A, PassTest B, bool V, bool H>
constexpr TThreatFilterMember ThreatFilterRow(const char* name, uint8_t type) {
    return TThreatFilterMember{name, type, V, A, B, H, &AddThreatMovesT<A, B, V, H>};
}

inline constexpr TThreatFilterMember kThreatFilters[] = {
    ThreatFilterRow<PassTest::Capped, PassTest::WithinDepth, true, false>("AddThreatMoves", 1),
    ThreatFilterRow<PassTest::Capped, PassTest::WithinDepth, false, false>("AddThreatMovesNoVerify", 1),
    ThreatFilterRow<PassTest::InOneThorough, PassTest::Capped, true, true>("AddThreatMovesType4", 4),
    ThreatFilterRow<PassTest::InOneThorough, PassTest::Capped, false, true>("AddThreatMovesType4NoVerify", 4),
    ThreatFilterRow<PassTest::ShortThreat, PassTest::Plain, true, false>("AddThreatMovesType5", 5),
    ThreatFilterRow<PassTest::ShortThreat, PassTest::Plain, false, false>("AddThreatMovesType5NoVerify", 5),
    ThreatFilterRow<PassTest::Plain, PassTest::WithinDepth, true, false>("AddThreatMovesType7", 7),
    ThreatFilterRow<PassTest::Plain, PassTest::WithinDepth, false, false>("AddThreatMovesType7NoVerify", 7),
    ThreatFilterRow<PassTest::WithinDepth, PassTest::WithinDepth, true, false>("AddThreatMovesType8", 8),
    ThreatFilterRow<PassTest::WithinDepth, PassTest::WithinDepth, false, false>("AddThreatMovesType8NoVerify", 8),
    ThreatFilterRow<PassTest::Quicker9, PassTest::WithinDepth, true, false>("AddThreatMovesType9", 9),
    ThreatFilterRow<PassTest::Quicker9, PassTest::WithinDepth, false, false>("AddThreatMovesType9NoVerify", 9),
};
static_assert(std::size(kThreatFilters) == 12);

// The member of a filter type (1, 4, 5, 7, 8, 9) and VerifyHeuristics group.
constexpr const TThreatFilterMember& ThreatFilterFor(int type, bool verify) {
    for (const TThreatFilterMember& m : kThreatFilters)
        if (m.m_byType == type && m.m_bVerify == verify) return m;
    return kThreatFilters[0];
}

inline uint8_t AddThreatMoves(TChessboard& b, uint8_t c, TMove* l) { return kThreatFilters[0].m_pfn(b, c, l); }
inline uint8_t AddThreatMovesNoVerify(TChessboard& b, uint8_t c, TMove* l) { return kThreatFilters[1].m_pfn(b, c, l); }
inline uint8_t AddThreatMovesType4(TChessboard& b, uint8_t c, TMove* l) { return kThreatFilters[2].m_pfn(b, c, l); }
inline uint8_t AddThreatMovesType4NoVerify(TChessboard& b, uint8_t c, TMove* l) {
    return kThreatFilters[3].m_pfn(b, c, l);
}
inline uint8_t AddThreatMovesType5(TChessboard& b, uint8_t c, TMove* l) { return kThreatFilters[4].m_pfn(b, c, l); }
inline uint8_t AddThreatMovesType5NoVerify(TChessboard& b, uint8_t c, TMove* l) {
    return kThreatFilters[5].m_pfn(b, c, l);
}
inline uint8_t AddThreatMovesType7(TChessboard& b, uint8_t c, TMove* l) { return kThreatFilters[6].m_pfn(b, c, l); }
inline uint8_t AddThreatMovesType7NoVerify(TChessboard& b, uint8_t c, TMove* l) {
    return kThreatFilters[7].m_pfn(b, c, l);
}
inline uint8_t AddThreatMovesType8(TChessboard& b, uint8_t c, TMove* l) { return kThreatFilters[8].m_pfn(b, c, l); }
inline uint8_t AddThreatMovesType8NoVerify(TChessboard& b, uint8_t c, TMove* l) {
    return kThreatFilters[9].m_pfn(b, c, l);
}
inline uint8_t AddThreatMovesType9(TChessboard& b, uint8_t c, TMove* l) { return kThreatFilters[10].m_pfn(b, c, l); }
inline uint8_t AddThreatMovesType9NoVerify(TChessboard& b, uint8_t c, TMove* l) {
    return kThreatFilters[11].m_pfn(b, c, l);
}

}  // namespace ffm
