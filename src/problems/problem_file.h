#pragma once
// The .cp problem file: a marker line "UTF-8", then one record per problem:
//
//   <id> <stipulation> {option}         header, e.g. "12 #3 NOMIRROR THREADS 4^2"
//   //#TAGS / //#<tag> ...               tags
//   //!VARIANTS / //!{name}moves / //!ENDVARIANTS
//   //@SortIndications:<text>
//   //@EXPECTEDSORTWHITEMOVES:<moves>  (also //@SWM:, //@EXPECTEDSORTWHITEMOVESONLY:)
//   //@Answers: <moves>                 stored key moves, "Ra1-a6, Qd1-d8"
//   //@Heuristics:<NAME>=<text>
//   //<anything else>                   kept verbatim
//   {description}
//   <FEN>  or  White: Ke1 Qd1 a2 / Black: Ke8 f7
//
// Lines between records (comments, blank lines) stay with the record that
// follows. A record is read by this grammar, not split at lines that look
// like a header, so a description may go on with a line such as
// "1999 tourney}". Files without the marker line are read as Windows-1250.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/chess_exception.h"
#include "problems/problem_collection.h"

// A record that could not be read: its id (0 when the header itself is
// unreadable) and the line of the file (1-based) where reading failed.
struct TProblemFileError {
    uint32_t m_nId = 0;
    size_t m_nLine = 0;
    std::string m_sMessage;
    // "Problem 12, line 34: Illegal number of kings." (or "Line 34: ...").
    std::string Text() const;
};

// Thrown by ParseProblemDefinition; m_sMessage is the full text with the
// problem id and line.
class TProblemParseError : public ChessException {
public:
    explicit TProblemParseError(const TProblemFileError& e) : ChessException(e.Text()), m_Error(e) {}
    TProblemFileError m_Error;
};

// Largest .cp file LoadProblemFile reads. A record takes some 100 to 300
// bytes, so this holds hundreds of thousands of problems, far beyond any
// collection, and reading it whole costs little memory; anything larger is
// a wrong file and is refused before it is read.
constexpr uint64_t kMaxProblemFileBytes = uint64_t(64) << 20;

// Reads a .cp file into the collection (problems of the same id are
// replaced). Records that cannot be read are returned as errors and kept
// as they stood, with the comments before them, in m_vUnreadRecords, so
// that a save writes them back unchanged; text outside any record is
// reported and kept the same way. A missing file with `create` set is
// created empty. Throws std::wstring "Error opening file: " + path when the
// file cannot be opened, "Not a regular file: " + path for a folder, device
// or FIFO, and "File too large for a problem file (over 64 MiB): " + path.
std::vector<TProblemFileError> LoadProblemFile(const std::filesystem::path& path, TProblemCollection& collection,
                                               int unused = 0, bool create = false);

// The reader of LoadProblemFile on bytes in memory.
std::vector<TProblemFileError> ReadProblemFileText(std::string_view bytes, TProblemCollection& collection);

// Writes every problem in id order (marker line first), each unread record
// after the problem it followed, through the atomic writer; the previous file is kept as path + ".BAK". Throws
// platform::FileError; the file on disk is then unchanged.
void SaveProblemFile(const std::filesystem::path& path, TProblemCollection& collection, int flag = 0);

// The bytes SaveProblemFile writes.
std::string ProblemFileText(const TProblemCollection& collection);

// The definition text of the position's problem (no id): header, tags,
// variants (only for the start position), stored texts, description and the
// position. A position reached by moves gets the description prefix
// "After " + n + " move(s): ". nameFlag 1 writes a main variant stored under
// its Polish or Ukrainian name as "{Main variant}".
void ProblemToText(const TChessboard* position, std::string& out, bool withVariants, int nameFlag, bool withTags);

// Reads a definition text (as ProblemToText writes it; a leading id is
// allowed) into startPosition's problem and its start position; returns the
// description. Throws TProblemParseError naming the line.
std::wstring ParseProblemDefinition(TChessboard* startPosition, std::wstring& description, const std::string& text,
                                    int flag = 1);

// The question asked before a new file replaces an existing one; answers
// true for "yes". Tests and the console install their own.
using TConfirmOverwritePrompt = std::function<bool(const std::string& question)>;
void SetConfirmOverwritePrompt(TConfirmOverwritePrompt prompt);

// Creates a new problem file holding one empty problem. An existing file is
// kept (false) with flag 0; with flag 1 the prompt asks "File " + path +
// " already exists.\nDo you want to replace it with a new file?" and "no"
// keeps it. True when the file was written.
bool ConfirmOverwriteFile(const std::filesystem::path& path, void* owner, int flag);
