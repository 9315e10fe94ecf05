/*
 * Looks up the hint of one painted area in a constant table and returns it as a text and a title.
 * The lookup comes first, then the window's state may switch the hint off, and only then are the
 * strings filled in, so an early return hands back an empty hint. Nothing is kept between calls:
 * the result depends on the table and the arguments alone, and the caller passes the current state
 * each time.
 */
#include "gui/window_tooltips.h"

#include "gui/window_texts.h"

namespace {

// One row of the table, found by m_area. The pointers refer to string literals, so a row owns
// nothing and stays valid for the whole run.
struct TTipTexts {
    TTipArea m_area;
    const char* m_szBase;  // Polish
    const char* m_szEnglish;
    const char* m_szUkrainian;
};

// Rows are matched by area, not by position, so their order is free and need not follow the enum.
// An area without a row gets no hint.
const TTipTexts kTips[] = {
    {TTipArea::Stipulation, "Kliknij u dołu/u góry, by zmniejszyć/zwiększyć ilość ruchów (w trybie ustawiania pozycji)",
     "Click at the top/bottom to increase/decrease number of moves (stipulation) in pos.setting mode",
     "Клацніть угорі/унизу, щоб збільшити/зменшити кількість ходів (умову) в режимі розстановки"},
    {TTipArea::BackMove, "Cofnij ostatni ruch (prawy klawisz: kilka ruchów)", "Move back (right click: move back a few moves)",
     "Хід назад (права кнопка: кілька ходів назад)"},
    {TTipArea::RedoMove, "Ponów wykonanie ruchu (prawy klawisz: kilka ruchów)", "Redo move (right click: redo a few moves)",
     "Повторити хід (права кнопка: повторити кілька ходів)"},
    {TTipArea::Save, "Zapisz zmiany do pliku", "Save changes to file", "Зберегти зміни у файл"},
    {TTipArea::SetupToggle, "Zacznij/zakończ ustawianie pozycji", "Start/stop position setting",
     "Почати/закінчити розстановку позиції"},
    {TTipArea::Threads,
     "Kliknij u dołu/u góry, by zmniejszyć/zwiększyć ilość wątków (dotyczy tylko analizy pierwszego ruchu)",
     "Click at the bottom/top of icon to decrease/increase number of engine threads (applies to 1st move)",
     "Клацніть унизу/угорі, щоб зменшити/збільшити кількість потоків (лише для 1-го ходу)"},
    {TTipArea::Options, "Opcje programu", "Program options", "Параметри програми"},
    {TTipArea::Description,
     "Zmiana opisu (można tworzyć linki do Pdb/Yacpdb/Meson/Brannoch/Gameknot/chessStar, np. Y123)",
     "Change description. You can use links to Pdb/Yacpdb/Meson/Brannoch/Gameknot/chessStar, e.g. Y123",
     "Змінити опис. Можна посилатися на Pdb/Yacpdb/Meson/Brannoch/Gameknot/chessStar, напр. Y123"},
    {TTipArea::Tags, "Kliknij, aby dodać taga (etykietę)", "Click to add a tag to the problem",
     "Клацніть, щоб додати тег до задачі"},
    {TTipArea::ProgressPanel, "Kliknij, aby zmienić rozmiar panelu postępu",
     "Click to change size of progress information area", "Клацніть, щоб змінити розмір панелі поступу"},
    {TTipArea::ProblemTitle, "Kliknij, aby wybrać inny problem (prawy klawisz: lista z opisem problemu)",
     "Click to select another problem (right click: list with problem descriptions)",
     "Клацніть, щоб вибрати іншу задачу (права кнопка: список з описами)"},
    {TTipArea::RegisterCount,
     "Ilość pozycji w rejestrze tymczasowym (mat/brak mata/mat wątpliwy/mat nie jest wątpliwy)",
     "Number of positions in temporary register (either checkmate or not, mate doubtful or not doubtful)",
     "Кількість позицій у тимчасовому регістрі (мат чи ні, сумнівний чи ні)"},
    {TTipArea::StartStop, "Start/stop (prawy klawisz: wszystkie rozwiązania/pauza; +Ctrl: okno wyboru heurystyk)",
     "Start/stop (right click: find all solutions/pause; +Ctrl: display heuristics selection dialog)",
     "Старт/стоп (права кнопка: усі розв'язки/пауза; +Ctrl: вікно вибору евристик)"},
    {TTipArea::PreviousProblem, "Poprzedni problem", "Previous problem", "Попередня задача"},
    {TTipArea::NextProblem, "Następny problem", "Next problem", "Наступна задача"},
    {TTipArea::MainVariantMarker, "Oznacz jako wariant główny (prawy klawisz: menu kontekstowe)",
     "Mark as main variant (right click: display context menu)",
     "Позначити як основний варіант (права кнопка: контекстне меню)"},
    {TTipArea::ThreadPeek,
     "Kliknij u dołu/u góry, aby zmienić podglądany wątek (A = losowo informacja z różnych wątków)",
     "Click at the bottom/top of the icon to change thread to peek (A = info from various threads)",
     "Клацніть унизу/угорі значка, щоб змінити потік для перегляду (A = відомості з різних потоків)"},
    {TTipArea::RemainingMoves, "Zaznacz, aby wyświetlać pozostałą ilość ruchów",
     "Check this box to display remaining number of moves (instead of ordinal numbering)",
     "Позначте, щоб показувати кількість ходів, що залишилися (замість порядкової нумерації)"},
};

// Heads the list of tags in the hint's text, which follows the language, unlike the base texts of
// the table.
const TText kTagsWord{"Tagi", "Tags", "Теги"};

}  // namespace

TTip TooltipFor(TTipArea area, const TTipState& state, int language) {
    const TTipTexts* t = nullptr;
    // The loop variable must stay a reference: t keeps its address after the loop, and a copy
    // would be gone by then.
    for (const TTipTexts& e : kTips)
        if (e.m_area == area) t = &e;
    TTip tip;
    if (t == nullptr) return tip;
    // The base text switches the hint on and off with the window's state.
    bool on = true;
    // Areas not named here fall to the default and keep their hint in every state, StartStop among
    // them, so it also shows during a search.
    switch (area) {
    case TTipArea::Stipulation:
    case TTipArea::ProgressPanel:
    case TTipArea::Threads:
    case TTipArea::SetupToggle:
    case TTipArea::MainVariantMarker: on = !state.m_bSearching; break;
    // With a default TTipState this is off, because m_bAtStart begins as true.
    case TTipArea::BackMove: on = !state.m_bSearching && !state.m_bAtStart; break;
    case TTipArea::RedoMove: on = !state.m_bSearching && state.m_bReplayable; break;
    case TTipArea::Save: on = state.m_bChanged; break;
    case TTipArea::ThreadPeek: on = state.m_bThreadPeek; break;
    default: break;
    }
    if (!on) return tip;
    tip.m_sText = t->m_szBase;
    // Replaces the base text just assigned, so it must come after it; the title below still comes
    // from the table row. In English, the tags "mate" and "study" give "Tags: mate, study", and an
    // empty list leaves just "Tags".
    if (area == TTipArea::Tags) {
        tip.m_sText = SelectLanguageText(kTagsWord, language);
        for (size_t i = 0; i < state.m_vTags.size(); ++i) tip.m_sText += (i == 0 ? ": " : ", ") + state.m_vTags[i];
    }
    // Any language but 1 and 2 leaves the title empty, as for Polish (0), where the base text
    // already says it.
    if (language == 1) tip.m_sTitle = t->m_szEnglish;
    else if (language == 2) tip.m_sTitle = t->m_szUkrainian;
    return tip;
}
