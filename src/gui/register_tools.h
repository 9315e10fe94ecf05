#pragma once
// The tools of the global register that the Advanced menu offers (its
// status, the verification of its files, the positions of a type by index,
// the longest mate of a type, the generation of its data). They belong to
// the register's own subsystem; the window reaches them through this
// interface, so that tests can put a double in their place.
#include <functional>
#include <string>

#include "engine/predicates/chessboard.h"
#include "register_tools/generator.h"
#include "register_tools/precalc_settings.h"

class TChessProblem;

// The long tools (the survey, the verification of a type, the generation)
// run on a thread of the window's for the problem shown, as a search of it
// would: the job carries the problem's run state, which the window's Pause,
// Resume and Stop set, and passes the status texts on.
// What a register tool says: the tool's own text (a found mate, an index),
// or the text of the box in which the register refused.
struct TToolAnswer {
    std::string m_sText;
    bool m_bFound = false;  // the tool's own text, not a refusal
};

class TRegisterTools {
public:
    virtual ~TRegisterTools() = default;
    // Texts for an information box; empty when there is nothing more to
    // show (the register already spoke through its own boxes).
    virtual std::string GlobalRegisterStatus() = 0;
    virtual std::string VerifyPrecalcFilesOnDisk(bool checkValues, const TChessboard* resumeFrom, TRegisterJob& job) = 0;
    virtual TToolAnswer ShowMaxMateOfType(TChessboard& board, bool backwards) = 0;
    virtual TToolAnswer PositionInformation(TChessboard& board) = 0;
    // The verification of one type asks its questions again: the survey's
    // batch mode ends here.
    virtual std::string VerifyPrecalcData(TChessboard& board, bool partial, TRegisterJob& job) = 0;
    // The start position of `problem` becomes the position of the type
    // with that index, or the next (+1) or previous (-1) one; false with a
    // message when it cannot (the problem is then left as it was).
    virtual bool PastePositionOfTypeByIndex(TChessProblem& problem, const std::string& index, std::string& message) = 0;
    virtual bool StepPositionOfType(TChessProblem& problem, int direction, std::string& message) = 0;
    // 1 success, 0 failure, anything else cancelled.
    virtual int GeneratePrecalcData(TChessProblem& problem, TRegisterJob& job) = 0;
};

// The job of a tool's run for `problem`: its run state starts at running
// (a stop of an earlier run must not end this one) and is the job's.
TRegisterJob StartRegisterJob(TChessProblem& problem);

// A position of a register's type as the start of `problem`: such
// positions hold no castling right and no en passant.
void SetStartPositionOfType(TChessProblem& problem, const TChessboard& board);

// The installed tools; the register's own tools unless a double is set.
TRegisterTools& RegisterTools();
void SetRegisterTools(TRegisterTools* tools);

// Where the register's boxes and questions go: the window sets this at
// start-up and clears it (an empty sink) when it goes. Without a sink the
// register writes its messages to stderr and answers every question No.
struct TRegisterPromptSink {
    std::function<void(const std::string& caption, const std::string& text, TPromptIcon icon)> m_fnShow;
    // `withCancel`: Yes/No/Cancel, else Yes/No.
    std::function<TPromptAnswer(const std::string& caption, const std::string& text, bool withCancel)> m_fnAsk;
    // Puts a text on the clipboard (any thread).
    std::function<void(const std::string& text)> m_fnCopyText;
};
void SetRegisterPromptSink(TRegisterPromptSink sink);
