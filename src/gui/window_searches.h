#pragma once
// The searches the window runs on a shown position, without the window:
// White's mate from a position of the line (depth by depth, or read from
// the global register), Black's best defence, and the engine's move in a
// game problem. Each runs on a private copy of the line (TAnalysisLine) on
// a thread of its own and returns what the window shows and plays; the
// window never waits for it.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "gui/defence_analysis.h"
#include "problems/mate_kinds.h"

class TChessProblem;

// The shown line on its own ply stack: a copy of the start position (with
// the records before it) and the moves replayed on it.
class TAnalysisLine {
public:
    // Throws ChessException "Illegal move" when a move cannot be replayed.
    TAnalysisLine(const TChessboard& start, const std::vector<TMove>& moves);
    ~TAnalysisLine();
    TAnalysisLine(const TAnalysisLine&) = delete;
    TAnalysisLine& operator=(const TAnalysisLine&) = delete;
    TChessboard& Shown() { return *m_pShown; }
    TChessboard& Start() { return m_start; }

private:
    TChessboard m_start{true};
    TChessboard* m_pShown = &m_start;
};

// ------------------------------------------------------------ mate by depths

// The depths (half-moves) searched from a position with Q half-moves left:
// Q; 1; a shorter mate the temporary register knows; 3, 5, 7, 9, 11 as Q
// allows; 13 for long searches without a snapshot or a known short mate.
std::set<uint16_t> BuildDepthSet(const TChessboard& position, int16_t storedShortestMate, bool snapshotApplied);
// A move text cut before its first "+", else "x", else "=".
std::string StripMoveSuffix(const std::string& text);

struct TMoveKeyOrder {
    bool operator()(const TMove& a, const TMove& b) const;
};
using TDepthMap = std::map<TMove, uint16_t, TMoveKeyOrder>;
using TSolutionTextMap = std::map<uint16_t, std::vector<std::string>>;
// The list refilled with the moves by ascending depth.
void RebuildSolutionList(TMoveList& list, const TDepthMap& depths);
// Removes the first text of `depth` equal to `text` without suffixes.
void RemoveSolutionText(TSolutionTextMap& texts, const std::string& text, uint16_t depth);
// The groups joined in ascending depth; each further group is introduced by
// " (#" n ") " (unless registerTexts) and " | ".
std::string BuildGroupedSolutionText(const TSolutionTextMap& texts, bool registerTexts);

// SearchMateByDepths: key moves already proven by the temporary register,
// then the engine depth by depth, until one depth gives key moves (or every
// depth with all solutions wanted); pause, skip and stop honoured between
// depths. `found`, `solutions` and `text` are in and out.
void SearchMateByDepths(TChessProblem& problem, TChessboard& position, TChessboard& lineRoot,
                        const std::set<uint16_t>& depths, bool noRegister, bool promptRequest, int16_t searchFlags,
                        bool& found, TMoveList& solutions, std::string& text, int language);

// The key moves of a position whose material the global register knows,
// each with its mate length (the window's register path). False (nothing
// decided) when the register or the material rules cannot answer a reply.
struct TRegisterPath {
    std::vector<TMove> m_vKeys;  // the mates within the half-moves left
    std::string m_sSolutionText, m_sNoSolutionText;
};
bool FindKeyMovesByGlobalRegister(TChessboard& position, uint16_t stipulationPlies, TRegisterPath& out);

// ------------------------------------------------------------ the runs

// What a run leaves for the window. An error is shown in a box captioned
// "An error occurred" (or as a thread error when another problem is shown).
struct TRunOutcome {
    std::string m_sError;
    std::vector<TMove> m_vMoves;  // the moves to show; the first is played
    std::string m_sStatus;        // the status line
    std::string m_sBox;           // an information box besides, when not empty
    bool m_bPlay = false;         // play the first move on the board
    bool m_bStopped = false;
    uint64_t m_nElapsedMs = 0;
};

// SolveFromCurrentPositionThreadProc's work on the shown position (White
// to move). `language` picks the texts. `promptMs` (when given) tells the
// milliseconds spent so far in the heuristics dialog: the time shown leaves
// out what the dialog took during the run.
TRunOutcome RunCurrentPositionSearch(TChessProblem& problem, TChessboard& position, int language,
                                     const std::function<uint64_t()>& promptMs = {});
// BlackDefenceThreadProc's work on the shown position (Black to move).
// `quick`: one refutation is enough; `useDatabase`: the solved-problems
// database may answer first. `warn` shows the warning of a register that
// knew nothing.
TRunOutcome RunBlackDefence(TChessProblem& problem, TChessboard& position, bool quick, bool useDatabase, int language,
                            const std::function<void()>& warn);
// The defence chosen to be shown takes the place of the first refutation in
// `moves` (each move then named once) and stands first among `equivalent`,
// the others keeping their order.
void ShowDefenceFirst(std::vector<TMove>& moves, std::vector<TMoveText>& equivalent, const TMove& defence);
// The equivalent defences from the best-looking-defence records, in their
// order, each move once; `unflagged` counts those listed without the threat
// flag (they come first).
std::vector<TMoveText> ListEquivalentDefences(const std::vector<TDefenceRecord>& records, size_t& unflagged);
// "\nEquivalent moves: " and the texts after the first, joined by ", " and
// by " | " before the one at position `unflagged`; empty for fewer than two.
std::string EquivalentMovesText(const std::vector<TMoveText>& equivalent, size_t unflagged, int language);

// GameMoveThreadProc's work: the engine's move in the shown position.
TRunOutcome RunGameMove(TChessboard& position);

// ShowAnalysisSettings' text (English only): the settings with which the
// problem's running analysis works.
std::string AnalysisSettingsText(const TChessProblem& problem);

// The regression run's check of the main variant after a pass: from the
// start position (mirrored in pass 1) with the first key played, Black's
// best defence must find the variant's Black moves and (with GUICHECK) the
// mate search from the shown position its White moves, within
// 2 × m_shGuiCheckMoves - 1 half-moves. The first difference is appended
// to the regression log and ends the check. `keepGoing` false ends it too.
void CheckMainVariantInRegression(TChessProblem& problem, int pass, const std::vector<TMove>& keys, int language,
                                  const std::function<bool()>& keepGoing);
