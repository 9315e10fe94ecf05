#pragma once
// The window's user-visible texts: one row per text with its Polish,
// English and Ukrainian forms, picked at the point of use by LanguageId
// (0 Polish, 2 Ukrainian, anything else English). Qt-free, so that tests
// can check the table.
#include <string>
#include <vector>

struct TText {
    const char* m_szPolish;
    const char* m_szEnglish;
    const char* m_szUkrainian;
};

// The form for `language`; the second form reads ProgramOptions().LanguageId.
const char* SelectLanguageText(const TText& text, int language);
const char* SelectLanguageText(const TText& text);

namespace texts {
// Message-box captions.
extern const TText Information, Error, Warning, Question;
extern const TText ProgramTitle;  // "Quorvel - Solvantic" in every language
extern const TText Initialization;
extern const TText ProblemsInFile;          // "Number of chess problems in this file: "
extern const TText SecondInstanceNote;      // the note box of a second instance
extern const TText SecondInstanceStatus;    // its status-line form
// The auto-save resume offer (English only): head, path, then a tail.
extern const char* const ResumeOfferHead;
extern const char* const ResumeOfferInfo;
extern const char* const ResumeOfferAsk;
extern const char* const ResumeOfferMismatch;
extern const TText FileChangedWarn, FileChangedAsk;
extern const TText SearchPending;           // "Search for solution of the current problem is pending"
extern const TText PendingSearchesQuit;     // "... %d problem(s).\nAre you sure you want to quit?"
extern const TText ToolUnavailableWhileSolving;
extern const TText LastProblemNewOne;
extern const TText NavigationCaption, StopSearchToNavigate, RemovingTemporaryData;
extern const TText NotFoundSolutions, MoreThanOneSolution, MateSearchResult;
// Notes after "Not found any solutions for #n" when the user shortened the passes.
extern const TText NoSolutionNote, OnlyOnePassNote, Pass2SkippedNote;
extern const TText SolutionsFoundSoFar;
extern const TText NoMoreMovesStipulation;  // "No more moves can be made because of stipulation #%d"
extern const TText ErrorSavingFile;
extern const TText LanguageDuringRegression;
extern const TText SetupHelp, SetupHeading;
extern const TText StopPending, OpeningFile;
extern const TText GlobalRegisterLoadPending;  // a stop while a register file is read
extern const TText MovesMadeSoFar, PositionDetails;
extern const TText StipulationToolUnavailable;
extern const TText UnsavedCaption;
// Searches of a shown position.
extern const TText OrLess, FromRegister, NotePass2Off, NoSolutionFound, ResultOfAnalysis;
extern const TText AnalysisStoppedByUser, NoValidMoveFound, StoppedByUser, EquivalentMoves;
extern const TText OnlyReplyPreventingShortMate, OnlyReplyNoDefence, OnlyReply, OnlyReplyShortMateNoDefence;
extern const TText NoDefenceBestLooks, RefutedWith;
extern const TText DefenceThreadCompleted, FollowingMovesFound;  // "... in problem " id " has completed successfully."
extern const TText NoDataInTemporaryRegister;
extern const TText ClearingOnStart;
// The questions before a brute-force (OK, Cancel) and a hybrid run (Yes, No, Cancel).
extern const TText BruteForceQuestion, HybridQuestion;
extern const TText ScalingWarning;
extern const TText EditGamePositionQuestion;  // OK, Cancel
  // Yes/No: No dismisses it for good
extern const TText WaitText, GameThreadCompleted, NoMoveFoundOfProblem, MoveMadeOfProblem;
extern const TText ThreadCompletedWithError, BecauseOfError, AnErrorHasOccurred;
extern const TText RefutationsFoundSoFar;
// A start-position search that did not run to its end: stopped by the user
// (with the keys found until then, or none), or cancelled in the
// heuristics dialog.
extern const TText SearchStoppedKeysSoFar, SearchStoppedNoKey, SearchCancelledInDialog;
// After a finished search of a problem with a stored answer: it agrees, or
// the stored keys follow.
extern const TText AgreesWithStoredAnswer, StoredAnswerIs;
extern const TText ThreadsHelp;  // the help of the threads button (Help menu)
}  // namespace texts

// One command of the menus: its id, popup position in the menu bar, texts
// and key (Qt's portable key text, empty for none).
struct TMenuCommand {
    int m_nId;
    int m_nPopup;
    TText m_text;
    const char* m_szShortcut;
    bool m_bCheckable;
};
const std::vector<TMenuCommand>& MenuCommands();
// Titles of the popups of the menu bar by position: File, Position,
// Problem, View, Variant, Advanced, Priority, Help, Language (which keeps
// its three-language title).
const std::vector<TText>& MenuTitles();
// The popup of the problem types (195-197): not on the bar but the first
// item of the Problem popup; its popup position follows the bar's popups.
constexpr int kProblemTypePopup = 9;
const TText& ProblemTypePopupTitle();
// The texts of the two Solve items: for White's mate, or for Black's best
// defence when Black is to move in the shown position.
const TText& SolveCommandText(bool allSolutions, bool blackToMove);
