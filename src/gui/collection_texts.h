#pragma once
// Texts of the collection commands (files, merge, variants, tags, clipboard,
// position edits, find), one row per text in Polish, English and Ukrainian,
// and the summaries that the commands build from them. Qt-free.
#include <cstddef>
#include <string>
#include <vector>

#include "gui/window_texts.h"
#include "problems/collection_merge.h"
#include "problems/problem_file.h"

namespace texts {
extern const TText UnsavedChanges, SaveFailedInQuestion, SearchesWillStop, ReadErrorCaption, OpenErrorStatus;
extern const TText DuplicatePosition, DuplicatePositionQuestion, WriteFailed, SummaryStart, SummaryEnd, HintFew,
    HintMany;
extern const TText MergeCount, MergeOtherStipulation, SaveQuestionOfMerge, RemoveCount, RemoveCurrent, TagImportError;
extern const TText VariantPrompt, InvalidMoveStart, InvalidMoveEnd, TooLongStart, TooLongEnd, OverwriteStart,
    OverwriteEnd, RemoveVariantStart, RenameRefusedStart, RenameRefusedMiddle, RenameRefusedEnd;
extern const TText NoTagsToRemove, TagBoxRemove, TagBoxAdd, TagNotInList, RemoveTagQuestion, NewTagQuestion,
    CommentRefused, CommentNoBracket;
extern const TText ClipboardFailed, FenUnavailable, NotStartPosition, ReinterpretedPosition, IncludeComments,
    AnalysisPending, PasteFailedPrefix, MirrorCastlingNote, MirrorVariantsNote, MirrorCastlingNotePicture,
    MirrorVariantsNotePicture, FenNoteStandardWay, PasteError,
    ImageNotRecognised, ImageFormat;
extern const TText PositionLocked, StartPositionEdit;
extern const TText FenErrorOpening, NoFenFound, AllFenPresent;
extern const TText OnlySimilarFound, FoundSimilar, FoundMatching, UseF3, ProblemOf, OfWord, ThatMatch, NoProblemFound,
    IllegalExpression, SearchFailed, HeuristicsPending, HeuristicsSlow, FindProgress;
}  // namespace texts

// The records of a file that could not be read, for the box shown after
// the file was opened: the first error, and how many more there are.
std::string FormatUnreadRecords(const std::vector<TProblemFileError>& errors, int language);

// "The opened file contains n chess problem(s)" and its hint line.
std::string FormatOpenedFileSummary(size_t problems, int language);
std::string AppendCollectionHint(const std::string& text, size_t problems, int language);
// The report of a merge or a remove; asksToSave: the save question ends it.
std::string FormatMergeSummary(const TMergeResult& r, const TProblemCollection& open, int language);
std::string FormatRemoveSummary(const TRemoveResult& r, int language);
