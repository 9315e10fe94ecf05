#pragma once
// What the window shows and edits, without Qt: the open collection, the
// current problem, the displayed position and the line of moves played on
// it, the moves taken back, set-up mode, the undo and redo of position
// edits, the history of viewed problems and the change snapshot that tells
// whether the current problem has unsaved changes.
//
// The line of play lives in the ply stack of a search context that the
// session owns (the play root, a copy of the current problem's start
// position); the problem's own records are only changed by set-up edits.
// One thread (the window's) uses a session.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "problems/problem_collection.h"
#include "problems/variants.h"

// The state of one problem before an edit (stipulation, squares, texts).
struct TUndoSnapshot {
    uint16_t m_shPlies = 1;
    uint8_t m_aSquares[64] = {};
    std::wstring m_wsDescription;
    TVariantMap m_mapVariants;
    std::set<std::wstring> m_setTags;
};

// The status line after a White move: in a direct-mate problem
// "Stalemate" or the threats; else (and in every problem type) the kind of
// mate, or the no-mate text of the last move.
std::string WhiteMoveStatus(TChessboard& after, bool directMate = true);
// Only its first part, "Stalemate" or the threats (else empty): what a move
// played from the position details says, since its line already tells the
// move's result.
std::string WhiteMoveThreatStatus(TChessboard& after);
// The status line after a Black move: what the precalculated data know of
// the position ("#3 in current position", "No mate in this position"), or
// "#1 in current position", or what the problem's temporary register holds
// ("Temp.reg.: #3 (or less) in the current position", or no mate within the
// half-moves left); empty when nothing is known.
std::string AfterBlackMoveStatus(TChessboard& after, int language, TAggregatedTemporaryChessboardRegister* reg = nullptr);

class TBoardSession {
public:
    TBoardSession();
    ~TBoardSession();
    TBoardSession(const TBoardSession&) = delete;
    TBoardSession& operator=(const TBoardSession&) = delete;

    // ------------------------------------------------ collection and problem
    TProblemCollection& Collection() { return m_collection; }
    // Takes the problems over, empties history, taken-back lists and the
    // undo stacks, makes the known tag names those of its problems, and shows
    // the first problem (a new problem with the two kings when there is none).
    void AssignCollection(TProblemCollection&& collection);
    TChessProblem* CurrentProblem();
    uint32_t CurrentId() const { return m_nCurrentId; }
    // Shows the problem's start position (a game: the position its moves
    // had reached when it was left); recordHistory pushes its id.
    bool ShowProblemById(uint32_t id, bool recordHistory);
    // Told after every problem is made the shown one, also by a new problem
    // and an assigned collection: the window loads what belongs to it.
    void SetProblemShownHook(std::function<void()> hook) { m_fnProblemShown = std::move(hook); }
    // Shows the current problem's start position again after it was
    // replaced in place (a paste): the undo steps and the change snapshot
    // stay, so the replacement can be undone and counts as a change.
    void ShowStartPosition();
    // Next (+1) or previous (-1) problem, wrapping at either end.
    bool NavigateProblems(int step);
    // A new problem with a white king on e1 and a black king on e8, id last + 1.
    uint32_t NewProblem();
    // A game against the engine from the initial array (255 half-moves),
    // id last + 1, in set-up mode; the history is left as it is.
    uint32_t NewGameProblem();

    // ------------------------------------------------ history
    const std::vector<uint32_t>& ViewedProblems() const { return m_vViewed; }
    int ViewedIndex() const { return m_nViewedIndex; }
    int PushViewedProblem(uint32_t id);
    bool HistoryBack();
    bool HistoryForward();
    // Drops every entry of `id`; the position goes back by one for each
    // entry dropped at or before it.
    void RemoveFromHistory(uint32_t id);
    // Empties the history (position -1): merging and removing problems
    // start it afresh, so that it never names a problem that is gone.
    void ClearHistory();

    // ------------------------------------------------ the shown position
    TChessboard* DisplayedBoard() { return m_pDisplayed; }
    const TChessboard* DisplayedBoard() const { return m_pDisplayed; }
    bool IsAtStart() const { return m_pDisplayed == &m_playRoot; }
    // Set-up mode: on while the start position is shown and not switched off.
    bool IsSetupMode() const { return !m_bSetupModeOff && IsAtStart(); }
    // Leaves set-up mode; false (with the engine's text) for a position that
    // cannot start a mate task; set-up mode is left either way.
    bool LeaveSetupMode(std::string& error);
    void EnterSetupMode();
    // The same, the shown position first becoming the start position (a game
    // edited where it stands; the moves made are dropped).
    void EnterSetupModeAtShownPosition();
    // Texts of the moves played from the start position, in order.
    std::vector<std::string> MoveTexts() const;
    int MovesMade() const;

    // ------------------------------------------------ moves on the board
    // Plays a move on the displayed position: validates the start position
    // first ("Invalid position: ..." in `status`, nothing played), then the
    // move's legality; the status after a white move tells stalemate or mate.
    enum class TPlayResult { Made, Illegal, InvalidPosition, NoMovesLeft };
    TPlayResult PlayMove(TMove move, std::string& status);
    // Is the move from `from` to `to` a pawn promotion the side may play?
    bool IsPromotionMove(uint8_t from, uint8_t to) const;
    bool TakeBackMove();
    // Replays the last move taken back; false when there is none or it no
    // longer fits ("Illegal move"). `status` gets the status line of the
    // move (empty after a Black move).
    bool RedoMove(std::string& error, std::string* status = nullptr);
    void TakeBackAllMoves(bool clearList);
    const TTakenBackList& TakenBackMoves() const;
    void SetTakenBackMoves(TTakenBackList list) { TakenBackList() = std::move(list); }
    // Forgets the taken-back moves of every problem: nothing is left to redo.
    void ClearTakenBackLists() {
        m_mapTakenBack.clear();
        m_mapGameMovesMade.clear();
    }
    // A move played by other means: keeps the list when it is its next move.
    void PopMadeMove(const TMove& move);
    // Makes the solve's key move from the start position.
    bool PlayKeyMove(const TMove& move);
    // The moves from the start position to the shown one, first first.
    std::vector<TMove> LineMoves() const;
    // Plays a move an analysis found on the shown position (no set-up
    // check, no questions); false when it does not fit.
    bool PlayFoundMove(const TMove& move);

    // ------------------------------------------------ set-up edits
    void SetupPlacePiece(uint8_t square, uint8_t piece);
    void SetupRemovePiece(uint8_t square);
    void SetupMovePiece(uint8_t from, uint8_t to);
    // Stipulation +/- moves (clamped to mate in 1..300).
    bool ChangeStipulationLength(int delta);
    // The problem-type commands: a selfmate of n moves becomes a direct mate
    // of n moves (PROBLEM_DIRECT_MATE), a direct mate a selfmate
    // (PROBLEM_SELFMATE); the moves made are taken back. True when the
    // stipulation changed, so that what was searched for the old one is stale.
    bool SetProblemType(uint8_t type);

    // ------------------------------------------------ edits of the problem record
    // One undo step, then `edit` on the current problem (texts, tags,
    // variants); the board stays where it is.
    void EditProblem(const std::function<void(TChessProblem&)>& edit);
    // The moves made are taken back and forgotten, one undo step is kept,
    // then `edit` changes the start position, which is shown.
    void EditStartPosition(const std::function<void(TChessProblem&)>& edit);
    // Drops the newest undo step; with restore the problem first goes back
    // to it (a paste that failed half-way).
    bool PopUndoSnapshot(bool restore);
    // Plays a typed move list from the shown position; false (nothing
    // played) when any move of it does not fit.
    bool PlayMoveText(const std::string& text);
    // Tags of every problem into `language`; the current problem's change
    // snapshot follows, so a translation is no change. The known tag names
    // become those of the collection.
    void TranslateTags(int language);

    // ------------------------------------------------ variants
    enum class TVariantPlay { Played, InvalidMove, TooLong };
    struct TVariantPlayResult {
        TVariantPlay m_result = TVariantPlay::Played;
        std::string m_sMoveText;  // the move that could not be played
    };
    // Plays the variant from the start position (moves made before are
    // taken back and forgotten). With takeBack its moves are then taken back
    // into the redo list, so that Redo steps through the variant; without,
    // the board stays at its last position. A variant longer than the
    // stipulation stops where the half-moves end.
    TVariantPlayResult PlayVariant(const TVariant& variant, bool takeBack);

    // ------------------------------------------------ undo of position edits
    void PushUndoSnapshot(bool clearRedo);
    // Undo and redo of an edit. While a search of the problem runs
    // (`searching`) only a step that changes nothing but the description or
    // the tags is taken, and the board is left as it is.
    bool UndoPositionEdit(bool searching = false);
    bool RedoPositionEdit(bool searching = false);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The top step differs from the current problem in its description or
    // tags only (same stipulation, squares and variants).
    bool CanUndoTextOnly() const { return IsTextOnlyStep(m_undo); }
    bool CanRedoTextOnly() const { return IsTextOnlyStep(m_redo); }
    // The setting ShowMainVariant: with the start position of a valid
    // problem shown and nothing waiting to be replayed, the main variant
    // becomes the list of moves to replay (the board stays at the start).
    bool ShowMainVariantIfWanted();

    // ------------------------------------------------ change tracking
    // The state the change test compares with: taken when a problem is
    // shown from a file, saved or created. A new problem (never saved)
    // reads as changed until the next snapshot of a stored problem.
    void SnapshotProblemState(bool newProblem);
    bool IsProblemChanged() const;
    // The problem's own sort indications (not those a run adds from the
    // built-in tables or from a variant) against the snapshot's.
    bool AreSortIndicationsChanged(const TMoveIndications& indications) const;
    // The problem counts as changed until the next snapshot (the file it
    // came from was changed by another program and could not be read again).
    void MarkProblemChanged() { m_change.m_bMarked = true; }
    // Throws the unsaved changes away. A new problem that was never saved is
    // dropped with its history entries and the last problem is shown (true;
    // when it was the only one, a default problem takes its place). A
    // stored problem gets back what the snapshot holds (false): edits
    // already saved stay, and so do edits that made no undo step.
    bool RevertProblemChanges();

    // ------------------------------------------------ a search of the start board
    // A search of the problem makes and takes back its moves on the
    // problem's own start board. From LendRoot until ReturnRoot (after the
    // search thread has ended) the comparisons above read the squares as
    // they were when it began, never the board the search is writing.
    void LendRoot(uint32_t problemId);
    void ReturnRoot() { m_bRootLent = false; }
    // The start position shown, out of the set-up mode, for a found key
    // about to be played on it.
    void ShowStartForKeyMove() {
        ResetPlayRoot();
        m_bSetupModeOff = true;
    }

private:
    TChessProblem& AddBlankProblem();
    uint32_t ShowNewProblem(TChessProblem& p, TChessboard& board, bool recordHistory);
    // The start squares of `p`: the copy taken by LendRoot while its search runs.
    const uint8_t* RootSquares(const TChessProblem& p) const;
    void ResetPlayRoot();
    void RebuildTagNameSet();
    TUndoSnapshot MakeSnapshot() const;
    void RestoreSnapshot(const TUndoSnapshot& s);
    // Undo and redo: restores the top of `source`, keeping the present state on `target`.
    bool StepPositionEdit(std::deque<TUndoSnapshot>& source, std::deque<TUndoSnapshot>& target, bool searching);
    bool IsTextOnlyStep(const std::deque<TUndoSnapshot>& stack) const;
    TTakenBackList& TakenBackList();
    void EditStartSquares();

    TProblemCollection m_collection;
    uint32_t m_nCurrentId = 0;
    TChessboard m_playRoot{true};
    bool m_bRootLent = false;
    uint32_t m_nLentId = 0;
    uint8_t m_aLentSquares[64] = {};
    TChessboard* m_pDisplayed = &m_playRoot;
    bool m_bSetupModeOff = true;
    std::map<uint32_t, TTakenBackList> m_mapTakenBack;
    // Moves made in each game when it was left (they wait on its taken-back
    // list): a game is shown again where it stood.
    std::map<uint32_t, int> m_mapGameMovesMade;
    std::function<void()> m_fnProblemShown;
    std::deque<TUndoSnapshot> m_undo, m_redo;
    std::vector<uint32_t> m_vViewed;
    int m_nViewedIndex = -1;

    // Replaced whole by every snapshot, never merged.
    struct TChangeSnapshot {
        bool m_bNew = false;
        bool m_bMarked = false;
        int m_nType = -1;       // -1 for a new problem
        int16_t m_shMoves = 0;  // (m_shPlies + 1) / 2
        std::wstring m_wsDescription;
        uint8_t m_aSquares[64] = {};
        // A game's board after the moves played in it.
        bool m_bHasCurrentBoard = false;
        uint8_t m_aCurrentSquares[64] = {};
        std::set<std::wstring> m_setTags;
        TVariantMap m_mapVariants;
        TMoveIndications m_mapSortIndications;
    } m_change;
};
