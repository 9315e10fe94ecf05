#pragma once
// The values of a dialog's controls by their control numbers: which check
// boxes and radio buttons are checked, the texts of the edit fields and
// labels, and the controls that are disabled. The dialogs' rules work on
// these values, so they are tested without a window.
#include <map>
#include <set>
#include <string>

#include "engine/predicates/chessboard.h"  // TrimString

// An edit field's text as the dialogs read it: its first `maxChars`
// characters without blanks at both ends.
inline std::string FieldText(const std::string& text, size_t maxChars) { return TrimString(text.substr(0, maxChars)); }

struct TDialogForm {
    std::set<int> m_setChecked;
    std::map<int, std::string> m_mapText;
    std::set<int> m_setDisabled;

    bool Checked(int id) const { return m_setChecked.count(id) != 0; }
    void Check(int id, bool on) { on ? void(m_setChecked.insert(id)) : void(m_setChecked.erase(id)); }
    std::string Text(int id) const {
        auto it = m_mapText.find(id);
        return it == m_mapText.end() ? std::string() : it->second;
    }
    void SetText(int id, const std::string& text) { m_mapText[id] = text; }
};
