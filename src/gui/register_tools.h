#pragma once
// The tools of the global register that the Advanced menu offers (its
// status, the verification of its files, the positions of a type by index,
// the longest mate of a type, the generation of its data). They belong to
// the register's own subsystem; the window reaches them through this
// interface, so that tests can put a double in their place.
#include <functional>
#include <string>

#include "core/chessboard.h"
#include "global_register/precalc_settings.h"

class TChessProblem;

class TRegisterTools {
public:
    virtual ~TRegisterTools() = default;
    // Texts for an information box; empty when there is nothing more to
    // show (the register already spoke through its own boxes).
    virtual std::string GlobalRegisterStatus() = 0;
    virtual std::string VerifyPrecalcFilesOnDisk(bool checkValues, const TChessboard* resumeFrom) = 0;
    virtual std::string ShowMaxMateOfType(TChessboard& board, bool backwards) = 0;
    virtual std::string PositionInformation(TChessboard& board) = 0;
    virtual std::string VerifyPrecalcData(TChessboard& board, bool partial) = 0;
    // The start position of `problem` becomes the position of the type
    // with that index, or the next (+1) or previous (-1) one; false with a
    // message when it cannot (the problem is then left as it was).
    virtual bool PastePositionOfTypeByIndex(TChessProblem& problem, const std::string& index, std::string& message) = 0;
    virtual bool StepPositionOfType(TChessProblem& problem, int direction, std::string& message) = 0;
    // 1 success, 0 failure, anything else cancelled.
    virtual int GeneratePrecalcData(TChessProblem& problem, bool promotionPawn) = 0;
};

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
};
void SetRegisterPromptSink(TRegisterPromptSink sink);
