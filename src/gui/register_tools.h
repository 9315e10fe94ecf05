#pragma once
// The tools of the global register that the Advanced menu offers (its
// status, the verification of its files, the positions of a type by index,
// the longest mate of a type, the generation of its data). They belong to
// the register's own subsystem; the window reaches them through this
// interface, so that the menu works whatever is installed.
#include <string>

#include "core/chessboard.h"

class TChessProblem;

class TRegisterTools {
public:
    virtual ~TRegisterTools() = default;
    // Texts for an information box.
    virtual std::string GlobalRegisterStatus() = 0;
    virtual std::string VerifyPrecalcFilesOnDisk(bool checkValues, const TChessboard* resumeFrom) = 0;
    virtual std::string ShowMaxMateOfType(TChessboard& board, bool backwards) = 0;
    virtual std::string PositionInformation(TChessboard& board) = 0;
    virtual std::string VerifyPrecalcData(TChessboard& board, bool partial) = 0;
    // The start position of `problem` becomes the position of the type
    // with that index, or the next (+1) or previous (-1) one; false with a
    // message when it cannot.
    virtual bool PastePositionOfTypeByIndex(TChessProblem& problem, const std::string& index, std::string& message) = 0;
    virtual bool StepPositionOfType(TChessProblem& problem, int direction, std::string& message) = 0;
    // 1 success, 0 failure, anything else cancelled.
    virtual int GeneratePrecalcData(TChessProblem& problem, bool promotionPawn) = 0;
};

// The installed tools; a stand-in answers until the register's tools are.
TRegisterTools& RegisterTools();
void SetRegisterTools(TRegisterTools* tools);
