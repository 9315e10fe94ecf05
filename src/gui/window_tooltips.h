#pragma once
// The hints of the window's painted areas: each area's fixed base text
// (Polish, shown in every language) and its title in English or Ukrainian
// (none in Polish), and when a hint is switched off by the window's state.
// Qt-free: the surface looks the area up and shows the text.
#include <string>
#include <vector>

enum class TTipArea {
    Stipulation, BackMove, RedoMove, Save, SetupToggle, Threads, Options, Description, Tags, ProgressPanel,
    ProblemTitle, RegisterCount, StartStop, PreviousProblem, NextProblem, MainVariantMarker, ThreadPeek,
    RemainingMoves
};

// What the texts depend on.
struct TTipState {
    bool m_bSearching = false;   // a search of the current problem runs
    bool m_bAtStart = true;      // the start position is shown
    bool m_bReplayable = false;  // taken-back moves wait to be replayed
    bool m_bChanged = false;     // the problem has unsaved changes
    bool m_bThreadPeek = false;  // a search runs with two threads or more
    std::vector<std::string> m_vTags;  // the problem's tags (UTF-8)
};

struct TTip {
    std::string m_sTitle;  // empty in Polish
    std::string m_sText;   // empty: no hint now
};

TTip TooltipFor(TTipArea area, const TTipState& state, int language);
