/*
 * Holds the fixed table of theme names and moves a problem's tags from one language to another
 * with it. ThemeTags expands the literal rows into three names each on first use, and NamesOf
 * builds one lookup set per language from that table. TranslateProblemTags uses the sets to
 * recognise a tag and the table, scanned from the top, to find its counterpart. It collects all
 * changes first and then applies them alike to each tag set it was given.
 */
#include "problems/theme_tags.h"

#include "problems/chess_problem.h"

namespace {

struct TRowText {
    const wchar_t* m_pszPolish;
    const wchar_t* m_pszEnglish;
};

// The order matters where a name occurs twice, because the first matching row wins. "stalemate
// avoidance" turns into "unikanie pata" in Polish, so a tag from the row after it does not survive
// a trip to English and back.
const TRowText Rows[] = {
    {L"roszada", L"castling"},
    {L"d\u0142uga roszada", L"castling long"},
    {L"kr\u00f3tka roszada", L"castling short"},
    {L"klatka", L"skittles setup"},
    {L"w\u0105\u017c morski", L"sea snake"},
    {L"w\u0105\u017c morski", L"sea snake"},
    {L"unikanie pata", L"stalemate avoidance"},
    {L"zagro\u017cenie patem", L"stalemate avoidance"},
    {L"wahad\u0142o", L"pendulum"},
    {L"promocja na go\u0144ca", L"underpromotion to Bishop"},
    {L"promocja na skoczka", L"underpromotion to Knight"},
    {L"promocja na wie\u017c\u0119", L"underpromotion to Rook"},
    {L"wielokrotna promocja na go\u0144ca", L"underpromotion to Bishop (multiple)"},
    {L"wielokrotna promocja na skoczka", L"underpromotion to Knight (multiple)"},
    {L"wielokrotna promocja na skoczka w obronie", L"underpromotion to Black Knight (multiple)"},
    {L"wielokrotna promocja na wie\u017c\u0119", L"underpromotion to Rook (multiple)"},
    {L"wielokrotna promocja na wie\u017c\u0119 w obronie", L"underpromotion to Black Rook (multiple)"},
    {L"wielokrotna promocja na hetmana", L"promotion to Queen (multiple)"},
    {L"wielokrotna promocja na hetmana w obronie", L"promotion to Black Queen (multiple)"},
    {L"podw\u00f3jny szach", L"double check"},
    {L"po\u015bwi\u0119cenie du\u017cej ilo\u015bci materia\u0142u", L"considerable sacrifice"},
    {L"symetryczna pozycja", L"symmetrical position"},
    {L"mat idealny", L"ideal mate"},
    {L"mat wzorowy", L"model mate"},
    {L"w\u015bciek\u0142a wie\u017ca", L"Siegfried (Rook)"},
    {L"w\u015bciek\u0142a dama", L"Siegfried (Queen)"},
    {L"w\u015bciek\u0142y goniec", L"Siegfried (Bishop)"},
    {L"mat Beniowskiego", L"smothered mate"},
    {L"obustronny zugzwang", L"dual zugzwang"},
    {L"mat pionkiem", L"pawn mate"},
    {L"cyfry/litery", L"scaccografia/letters/digits"},
    {L"nieprawid\u0142owa pozycja", L"illegal position"},
    {L"w\u0119dr\u00f3wka hetmana", L"staircase"},
    {L"przes\u0142ona Plachuty", L"Plachutta"},
    {L"przes\u0142ona (Plachuty/Nowotnego etc.)", L"Plachutta/Novotny"},
    {L"przes\u0142ona+kontrprzes\u0142ona", L"Plachutta/Novotny blocking + counterblocking"},
    {L"kontrprzes\u0142ona", L"counterblocking (Plachutta/Novotny)"},
    {L"ruchy jednym pionkiem", L"one pawn's moves"},
    {L"figury z promocji na szachownicy", L"promoted material on board"},
    {L"bicie w przelocie", L"en passant"},
    {L"marsz pionka", L"the pawn's march"},
    {L"przeryw", L"pawn break"},
    {L"nieoczekiwana zmiana miejsc", L"change of places"},
    {L"totalna bierno\u015b\u0107 :)", L"total passivity"},
    {L"Feniks", L"Phoenix"},
    {L"ulubione", L"favourites"},
    {L"w\u0119dr\u00f3wka po diagonali", L"moves on diagonal"},
    {L"zamurowanie", L"bricking up"},
    {L"zamurowanie figury", L"bricking up a figure"},
    {L"w\u0119dr\u00f3wka kr\u00f3la", L"King's walk"},
    {L"odci\u0105gni\u0119cie", L"pulling away"},
    {L"zderoszowanie", L"decastling"},
};
// Stops the build when a row is added or lost without this count being adapted.
static_assert(sizeof(Rows) / sizeof(Rows[0]) == 52);

// The language must be 0, 1 or 2, as it indexes the vector unchecked. The sets are built once, and
// C++ makes that initialisation safe between threads.
const std::set<std::wstring>& NamesOf(int language) {
    static const auto sets = [] {
        std::vector<std::set<std::wstring>> s(3);
        // Names shared by several rows collapse in a set, so a set can tell that a name is known
        // but not which row it came from.
        for (const TThemeTagRow& row : ThemeTags())
            for (int l = 0; l < 3; ++l) s[l].insert(row.m_aNames[l]);
        return s;
    }();
    return sets[language];
}

}  // namespace

const std::vector<TThemeTagRow>& ThemeTags() {
    static const std::vector<TThemeTagRow> table = [] {
        std::vector<TThemeTagRow> t;
        // The English text is given twice because it also fills the third language slot.
        for (const TRowText& r : Rows) t.push_back({{r.m_pszPolish, r.m_pszEnglish, r.m_pszEnglish}});
        return t;
    }();
    return table;
}

void TranslateProblemTags(TChessProblem& problem, int language, std::set<std::wstring>& knownTags,
                          std::set<std::wstring>* snapshotTags) {
    // Any value other than 0 and 2 falls back to English.
    const int target = language == 0 ? 0 : language == 2 ? 2 : 1;
    // Changes are gathered first because erasing from m_setTags inside the loop could invalidate
    // its iterator.
    std::set<std::wstring> remove, add;
    for (const std::wstring& tag : problem.m_setTags)
        for (int l = 0; l < 3; ++l) {
            // The set lookup spares tags of the user's own the scan through the table.
            if (l == target || NamesOf(l).count(tag) == 0) continue;
            for (const TThemeTagRow& row : ThemeTags())
                if (row.m_aNames[l] == tag) {
                    add.insert(row.m_aNames[target]);
                    break;
                }
            remove.insert(tag);
        }
    // All erasing has to come before the inserting. With English as target, "castling" is also
    // found as a name of language 2 and lands in both remove and add; in the other order it would
    // vanish.
    for (std::set<std::wstring>* set : {&problem.m_setTags, &knownTags, snapshotTags}) {
        if (set == nullptr) continue;
        for (const std::wstring& tag : remove) set->erase(tag);
        for (const std::wstring& tag : add) set->insert(tag);
    }
}
