#pragma once
// The two one-field dialogs as values: the sort indications of a problem
// and a move entered by the user.
#include <string>

#include "engine/predicates/chessboard.h"
#include "gui/dialog_form.h"

class TChessProblem;

// Dialog 1005: the field shows the problem's indications joined by "; ".
TDialogForm FillSortIndicationsForm(const TChessProblem& problem);
// OK: replaces the problem's indications by the field's (trimmed); false
// with the parser's message, the indications unchanged.
bool AcceptSortIndications(const TDialogForm& form, TChessProblem& problem, std::string& message);

// Dialog 1008 OK: the move of the field in full notation (castling read as
// White's); false with the parser's message.
bool AcceptEnteredMove(const TDialogForm& form, TMove& move, std::string& message);
