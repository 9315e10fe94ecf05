/*
 * Moves text between one-field dialogs and the values behind them: filling writes the value as
 * text, accepting parses it back. The parsers report bad input by throwing, and the Accept
 * functions turn that into false and a message, which is left untouched on success.
 */
#include "gui/entry_forms.h"

#include "board/chess_exception.h"
#include "problems/chess_problem.h"
#include "problems/sort_indications.h"
#include "problems/text_encoding.h"

TDialogForm FillSortIndicationsForm(const TChessProblem& problem) {
    TDialogForm form;
    form.SetText(1007, SortIndicationsToText(problem.m_mapSortIndications));
    return form;
}

bool AcceptSortIndications(const TDialogForm& form, TChessProblem& problem, std::string& message) {
    try {
        SetProblemSortIndications(problem, FieldText(form.Text(1007), 1023));
        return true;
    } catch (const std::string& e) {
        message = e;
    } catch (const std::wstring& e) {
        message = WideToUtf8(e);
    } catch (const std::exception& e) {
        message = e.what();
    }
    return false;
}

bool AcceptEnteredMove(const TDialogForm& form, TMove& move, std::string& message) {
    // Cleared first, so that a failed parse does not leave the caller's earlier squares in place.
    move.m_byFrom = move.m_byTo = move.m_byPromotion = 0;
    try {
        move.ParseFullDescription(FieldText(form.Text(1009), 1023).c_str(), true);
        return true;
    } catch (const std::string& e) {
        message = e;
    } catch (const std::wstring& e) {
        message = WideToUtf8(e);
    } catch (const ChessException& e) {
        message = e.what();
    } catch (...) {
        message = "An error occurred.";
    }
    return false;
}
