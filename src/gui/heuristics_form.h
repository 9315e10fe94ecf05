#pragma once
// The heuristics dialog as values: the state of its controls (check boxes,
// radio buttons and edit fields by their control numbers), filled from the
// prompted position, and the check that writes a selection back into the
// position, its search context and its problem. The Qt dialog only shows a
// form and reads it back, so every rule is testable without a window.
//
// Controls (numbers of the dialog): edge heuristics 1010 don't let the king
// move, 1015 allow exc, 1020 not out of the edge, 1025 incl. b2/b7/g2/g7,
// 1030/1031 ext. edge, 1041/1042/1043/1044 near corner, 1040/1046 assert
// surrounded; dynamic relaxation 1407, 1420, 1416, 1440, 1445, 1450, 1452;
// 1211 sweeping rook, 1060, 1050, 1070, 1080/1082/1084, 1090/1091 main
// diagonal, 1100/1102/1104/1106 promoted pieces, 1110, 1120/1131-1138/1139
// unblock, 1178, 1180, 1170/1172, 1174, 1210, 1190/1200 key figure,
// 1300/1310 key line, 1320/1330/1340 key diagonal, 1370/1371 zugzwang,
// 1350, 1360/1362/1366/1375/1376/1377 sea snake, 1600 forced mate with
// 1620/1621/1622/1623 and levels 1601-1605, 1611, 1612, 1614, 1606, 1631,
// 1615, 1608, 1610, 1609, 1626 quicker-mate depth, 222 the mode line.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "gui/dialog_form.h"

class TChessProblem;

using THeuristicsForm = TDialogForm;

// Every control of the dialog that carries a value, in the dialog's order:
// the check boxes and radio buttons, and the edit fields.
const std::vector<int>& HeuristicsFormCheckControls();
const std::vector<int>& HeuristicsFormEditControls();

// The heuristic settings of a position, its search context and its problem,
// taken together (THeuristicsSnapshot): a refused selection and the dry run
// of the relaxation put them back, and the choice of a run's first prompt
// is applied to its later prompts.
class THeuristicsSnapshot {
public:
    void Capture(const TChessboard& position);
    // Writes the settings back; false (nothing written) when `position` has
    // other squares than the captured one.
    bool ApplyTo(TChessboard& position) const;
    bool IsValid() const { return m_bValid; }
    void Clear() { m_bValid = false; }

private:
    struct TState;
    std::shared_ptr<const TState> m_pState;
    bool m_bValid = false;
};

// FillHeuristicsDialog: the form for the prompted position. Looks for a sea
// snake along a forced line when the heuristic is off (which may switch
// the forced-mate search off in the position).
THeuristicsForm FillHeuristicsForm(TChessboard& position);
// HeuristicsModeLineText.
std::string HeuristicsModeLineText(const TChessboard& position, int language);

// ValidateHeuristicsSelection: checks the form and writes it into the
// position, its search context and its problem. Every message (refusal or
// notice) goes to `messages` in order. On a refusal everything is put back
// as it was and false is returned.
bool ValidateHeuristicsSelection(const THeuristicsForm& form, TChessboard& position, std::vector<std::string>& messages,
                                 int language);

// ReadSquareField: 0..63, 255 for an empty field when allowed, 254 (with
// the message "Invalid piece (" label ")") otherwise.
uint8_t ReadSquareField(const std::string& text, const std::string& label, bool allowEmpty,
                        std::vector<std::string>& messages, int language);

// The relaxation path of "Show": one line per pass from the selected
// settings; the position's settings are as before afterwards. Empty with
// the message "No heuristics selected." when the mask is 0.
std::string HeuristicsRelaxationPath(TChessboard& position, std::vector<std::string>& messages, int language);
