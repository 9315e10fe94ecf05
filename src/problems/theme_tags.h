#pragma once
// The theme tags that the program knows in its three languages, and the
// translation of a problem's tags when a file is read or the UI language
// changes. Tags that are in no language's names stay as they are.
#include <set>
#include <string>
#include <vector>

class TChessProblem;

// One theme: its Polish, English and Ukrainian names. The Ukrainian names
// are the English ones (the table has no Ukrainian forms of its own).
struct TThemeTagRow {
    std::wstring m_aNames[3];
};
// Alias g_vecThemeTags: 52 rows in a fixed order; two rows share the English
// name "stalemate avoidance" and two rows are equal.
const std::vector<TThemeTagRow>& ThemeTags();

// Puts the problem's tags into `language` (0 Polish, 1 English, 2
// Ukrainian): a tag that is a name of another language becomes the name of
// the first row that has it. The same removals and additions go to
// knownTags and, when given, to the tag copy of the change snapshot, so that
// the translation is no change.
void TranslateProblemTags(TChessProblem& problem, int language, std::set<std::wstring>& knownTags,
                          std::set<std::wstring>* snapshotTags = nullptr);
