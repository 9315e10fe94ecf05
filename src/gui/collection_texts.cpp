/*
 * Holds the wording of messages shown around a chess problem collection in Polish, English and
 * Ukrainian, and builds the longer summaries from it. The constants are either whole messages or
 * fragments that are joined around a number, a name or an error text, so their leading and
 * trailing spaces and line breaks are part of the layout. The functions at the end pick the
 * language with SelectLanguageText, put counts and details between the fragments, and return plain
 * strings without showing anything. They keep no state between calls apart from constant texts, so
 * the result depends on the arguments alone.
 */
#include "gui/collection_texts.h"

namespace texts {
// The strings are matched to languages by position: Polish first, then English, then Ukrainian. A
// new text must keep this order, because nothing in the initializer would reveal a swap.
const TText UnsavedChanges{"Dokonałeś zmian w bieżącym problemie.\nCzy chcesz je zachować?",
                           "There are changes in the current problem.\nDo you want to save them?",
                           "У поточній проблемі є зміни.\nЗберегти їх?"};
const TText SaveFailedInQuestion{"Błąd zapisu do pliku", "Error saving to file", "Помилка збереження у файл "};
const TText SearchesWillStop{"Trwające wątki poszukiwania mata zostaną zatrzymane.\nCzy chcesz kontynuować?",
                             "All pending threads of mate search will be stopped.\nDo you want to continue?",
                             "Усі незавершені ланцюжки пошуку мату будуть зупинені.\nПродовжити?"};
const TText ReadErrorCaption{"Wystąpił błąd", "An error occurred", "Сталась помилка"};
const TText OpenErrorStatus{"Błąd otwarcia pliku", "Error opening file", "Помилка відкриття файлу"};
// Ends with a line break so that the description of the existing problem starts on its own line.
// DuplicatePositionQuestion opens with two line breaks and can therefore follow that description
// directly, separated by a blank line.
const TText DuplicatePosition{"Identyczna pozycja już istnieje w tym pliku jako następujący problem:\n",
                              "The same position already exists in this file as the following problem:\n",
                              "Така сама позиція вже існує в цьому файлі, як і така проблема:\n"};
const TText DuplicatePositionQuestion{"\n\nCzy mimo to chcesz zapisać zmiany?", "\n\nDo you want to save changes anyway?",
                                      "\n\nВи все одно хочете зберегти зміни? "};
const TText WriteFailed{"Błąd zapisu do pliku", "Error writing to file", "Помилка запису у файл"};
// SummaryStart and SummaryEnd enclose the count in FormatOpenedFileSummary. With 5 problems the
// English result is "The opened file contains 5 chess problem(s)"; the spaces around the number
// come from these two fragments.
const TText SummaryStart{"Otwarty plik zawiera ", "The opened file contains ", "Відкритий файл містить "};
const TText SummaryEnd{" problem(ów) szachowy(ch)", " chess problem(s)", " шахові завдання "};
// Both hints begin with a line break because AppendCollectionHint adds them straight after the
// text it is given.
const TText HintFew{
    "\nPrzykładowe kompozycje możesz znaleźć w pliku sample_problems.cp (Ctrl+O lub z menu: Plik->Otwórz plik...)",
    "\nYou can find sample compositions in file sample_problems.cp (Ctrl+O or from menu: File->Open file...)",
    "\nВи можете знайти зразки композицій у файлі sample_problems.cp (Ctrl+O або з меню: Файл->Відкрити файл...)"};
const TText HintMany{
    "\nMożesz przeszukiwać zawartość pliku używając Ctrl+F lub z menu: Problem -> Znajdź problem",
    "\nYou can search the contents of the file using Ctrl+F or from menu: Problem -> Find problem",
    "\nВи можете шукати вміст файлу за допомогою Ctrl+F або з меню: Проблема -> Знайти проблему"};
const TText MergeCount{"Dołączonych problemów: ", "Appended problems: ", "Додані проблеми: "};
const TText MergeOtherStipulation{"\nPonadto niektóre problemy różnią się w #n:\n",
                                  "\nMoreover some problems differ only by stipulation (#n): \n",
                                  "\nПричому деякі проблеми відрізняються лише на #n:\n"};
// Also used by FormatRemoveSummary, despite its name, so the wording has to suit removed problems
// as well as appended ones. The quoted 'No' refers to the answer that rejects the changes.
const TText SaveQuestionOfMerge{"\n\nCzy zapisać zmiany? (wybierz 'Nie', aby je odrzucić)",
                                "\n\nDo you want to save changes? (select 'No' to reject them)",
                                "\n\nЗберегти зміни? (виберіть «Ні», щоб відхилити їх)"};
const TText RemoveCount{"Usuniętych problemów: ", "Removed problems: ", "Вилучені проблеми: "};
const TText RemoveCurrent{"\nUwaga: bieżący problem nie może zostać usunięty.",
                          "\nWarning: the current problem cannot be removed.",
                          "\nПопередження: поточну проблему неможливо усунути."};
const TText TagImportError{"Błąd odczytu pliku.", "Error reading file.", "Помилка читання файлу."};
const TText VariantPrompt{"Wybierz/wpisz nazwę", "Select/enter name", "Виберіть/введіть назву"};
// InvalidMoveStart and InvalidMoveEnd go around the move: "Move " + move + " in the stored variant
// is invalid". The fragments supply the spaces on both sides.
const TText InvalidMoveStart{"Posunięcie ", "Move ", "хід "};
const TText InvalidMoveEnd{" w zapisanym wariancie jest niepoprawne", " in the stored variant is invalid",
                           " у збереженому варіанті недійсний"};
const TText TooLongStart{"Zapisany wariant jest za długi: ", "The stored variant is too long: ",
                         "Збережений варіант задовгий: "};
// The joint after the number differs by language: English and Ukrainian start with a space, as in
// "5 moves", while Polish attaches a hyphenated ending, as in "5-posunięciowy". Adding a space in
// the joining code would break the Polish form.
const TText TooLongEnd{"-posunięciowy", " moves", " ходів"};
const TText OverwriteStart{"Wariant ", "Variant ", "Варіант "};
const TText OverwriteEnd{" już istnieje. Czy chcesz go nadpisać?\n", " already exists. Do you want to overwrite it?\n",
                         " вже існує. Ви хочете перезаписати його?\n"};
const TText RemoveVariantStart{"Czy na pewno chcesz usunąć wariant ", "Do you really want to delete variant ",
                               "Ви дійсно хочете видалити варіант "};
// The three rename fragments take two names, the current one and then the wanted one: "Cannot
// rename variant A to B (such variant already exists)". The closing part refers to the second
// name, so the order of the names matters.
const TText RenameRefusedStart{"Nie można zmienić nazwy wariantu ", "Cannot rename variant ",
                               "Неможливо перейменувати варіант "};
const TText RenameRefusedMiddle{" na ", " to ", "\n на "};
const TText RenameRefusedEnd{" (wariant o tej nazwie już istnieje)", " (such variant already exists)",
                             " (такий варіант вже є)"};
const TText NoTagsToRemove{"Brak tagów przypisanych do tego problemu", "No tags are assigned to this problem",
                           "Для цієї проблеми не призначено тегів"};
const TText TagBoxRemove{"Wybierz tag do usunięcia", "Select tag/label to remove", "Виберіть тег/мітку для видалення "};
const TText TagBoxAdd{"Wybierz lub wpisz tag", "Select or enter tag/label", "Виберіть або введіть тег/мітку "};
const TText TagNotInList{"Wybierz z listy tag do usunięcia", "Select the tag to delete from the list",
                         "Виберіть зі списку тег, який потрібно видалити "};
// The final line break puts the tag on a line of its own below the question; NewTagQuestion is
// laid out the same way.
const TText RemoveTagQuestion{"Czy na pewno chcesz usunąć poniższy tag z tego problemu?\n",
                              "Are you sure you want to delete the following tag from this problem?\n",
                              "Ви впевнені, що хочете видалити наступний тег із цієї проблеми?\n"};
const TText NewTagQuestion{"Czy na pewno chcesz utworzyć nowy, poniższy tag?\n",
                           "Are you sure you want to create a new tag:\n", "Ви впевнені, що хочете створити новий тег:\n"};
const TText CommentRefused{"Możliwe jest dodawanie komentarzy tylko do ruchów będących częścią wariantu.",
                           "You can add comments only to moves that belong to a variant",
                           "Ви можете додавати коментарі лише до ходів, які належать до варіанта"};
// The same note in every language (only its caption is translated).
const TText CommentNoBracket{"Komentarze nie mogą zawierać znaku ']'", "Komentarze nie mogą zawierać znaku ']'",
                             "Komentarze nie mogą zawierać znaku ']'"};
const TText ClipboardFailed{"Operacja nie powiodła się", "Operation failed", "Операція не вдалася"};
const TText FenUnavailable{"Kod FEN niedostępny", "FEN code is unavailable", "Код FEN недоступний"};
const TText NotStartPosition{"Bieżąca pozycja nie jest pozycją wyjściową problemu.\nCzy chcesz mimo to kontynuować?",
                             "Current position is not a starting position of the problem.\nDo you want to continue?",
                             "Поточна позиція не є початковою позицією проблеми.\nПродовжити?"};
// Castling and en passant rights depend on the moves played earlier, which a bare position doesn't
// show. That is why the same placement of pieces can be read differently once it is separated from
// its problem. Adjacent literals are joined by the compiler with nothing between them, so the
// space at the end of each split piece is needed.
const TText ReinterpretedPosition{
    "Bieżąca pozycja traktowana niezależnie może być interpretowana odmiennie niż oryginalny problem (kwestie bicia "
    "w przelocie i/lub roszady)\nCzy chcesz mimo to kontynuować?",
    "Current position treated independently can be interpreted in another way than the original/starting position "
    "(castling and/or en-passant issues)\nDo you want to continue?",
    "Поточну позицію, що розглядається незалежно, можна інтерпретувати інакше, ніж вихідну/початкову позицію "
    "(проблеми рокірування та/або взяття на проході)\nПродовжити?"};
const TText IncludeComments{"Czy dodać także komentarze?", "Do you want to include comments?", "Хочете додати коментарі?"};
const TText AnalysisPending{"Analiza problemu w toku - modyfikacja pozycji nie jest możliwa.",
                            "Analysis pending - position cannot be modified",
                            "Виконується аналіз проблеми - зміна елемента неможлива."};
// Unlike ClipboardFailed, this one ends with a colon and a line break, ready for a reason to be
// appended.
const TText PasteFailedPrefix{"Operacja nie powiodła się:\n", "Operation failed:\n", "Операція не вдалася:\n"};
const TText MirrorCastlingNote{"Uwaga: w lustrzanym odbiciu zmieniają się możliwości roszowalności",
                               "Note: in the mirror position possibilities of castling are changed",
                               "Примітка: при дзеркальному відображенні здібності до рокіровки змінюються"};
// The same notes after a pasted picture.
const TText MirrorCastlingNotePicture{"Uwaga: w lustrzanym odbiciu zmieniają się możliwości roszowalności",
                                      "Note: in mirror position possiblities of castling are changed",
                                      "Примітка: у дзеркальному положенні змінюються можливості рокіровки"};
const TText MirrorVariantsNotePicture{"Nie wszystkie zawarte w pozycji warianty zostały poprawnie obrócone (roszada).",
                                      "Some variants that position contains were not rotated properly (castling)",
                                      "Не всі варіанти, включені в позицію, були повернуті правильно (рокірування)"};
// Polish and English match MirrorVariantsNotePicture, but the Ukrainian wording differs, so
// replacing one constant with the other would change what Ukrainian users see.
const TText MirrorVariantsNote{"Nie wszystkie zawarte w pozycji warianty zostały poprawnie obrócone (roszada).",
                               "Some variants that position contains were not rotated properly (castling)",
                               "Не всі варіанти, включені в позицію, були правильно повернені (рокірування)."};
// FEN has fields for castling rights and for the en passant square. This note tells the user that
// they aren't taken into account and which standard assumptions apply instead.
const TText FenNoteStandardWay{
    "Uwaga: Program nie uwzględnia dodatkowych informacji o roszadzie ani biciu w przelocie (problemy są "
    "rozwiązywane w standardowy sposób: wszystkie dostępne roszady są traktowane jako możliwe; bicie w przelocie nie "
    "jest możliwe w pierwszym ruchu)",
    "Note: Program does not consider additional information about castling or en passant (problems are solved in a "
    "standard way: all available castlings are treated as possible; en passant is not possible in the first move)",
    "Примітка: програма не враховує додаткову інформацію про рокірування чи взяття на проході (задачі "
    "розв'язуються стандартно: усі доступні рокірування вважаються можливими; взяття на проході неможливе в першому "
    "ході)"};
const TText PasteError{"Błąd wczytywania danych ze schowka", "Error pasting data from clipboard",
                       "Помилка завантаження даних із буфера обміну"};
const TText ImageNotRecognised{"Nie udało się rozpoznanie bitmapy", "Image was not recognized properly",
                               "Зображення не було розпізнано належним чином"};
const TText ImageFormat{"Program nie obsługuje tego formatu", "Program is unable handle this format",
                        "Програма не підтримує цей формат"};
// The Polish text equals that of AnalysisPending, while the English and Ukrainian texts differ, so
// the two constants aren't interchangeable.
const TText PositionLocked{"Analiza problemu w toku - modyfikacja pozycji nie jest możliwa.",
                           "Analysis pending - position modification is not possible",
                           "Аналіз очікується - зміна позиції неможлива"};
const TText StartPositionEdit{
    "Operacja będzie wykonana na pozycji startowej problemu. Czy chcesz kontynuować?",
    "Operation will be performed on a starting position of the problem. Do you want to continue?",
    "Операція буде виконана на початковій позиції проблеми. Ви хочете продовжити?"};
const TText FenErrorOpening{"Błąd otwarcia pliku ", "Error opening file ", "Помилка відкриття файлу "};
const TText NoFenFound{"Nie znaleziono kodów FEN w tym pliku", "No FEN codes found in this file",
                       "У цьому файлі не знайдено кодів FEN"};
const TText AllFenPresent{
    "Wszystkie kody FEN z tego pliku są już obecne w bieżącym pliku .cp otwartym w oknie programu.",
    "All FEN codes found in this file are already present in the current .cp file opened in program window.",
    "Усі коди FEN з цього файлу вже є в поточному файлі .cp, відкритому у вікні програми."};
const TText OnlySimilarFound{"Znalezione jedynie podobne pozycje", "Only similar positions found",
                             "Знайдено лише схожі позиції"};
const TText FoundSimilar{"Znalezione podobne problemy: ", "Found similar problems: ", "Знайдено схожі задачі: "};
const TText FoundMatching{"Znalezione problemy: ", "Found problems that match criteria: ",
                          "Знайдено задачі, що відповідають критеріям: "};
const TText UseF3{" (F3/Shift+F3 aby przejść do następnego/poprzedniego problemu)",
                  " (use F3/Shift+F3 to navigate to next/previous matching problem)",
                  " (F3/Shift+F3 - наступна/попередня задача)"};
// ProblemOf, OfWord and ThatMatch are made to be joined around two numbers, as in "Problem 2 of 5
// that match criteria". Ukrainian ThatMatch begins with a comma instead of a space, so the
// separator belongs in the fragment and not in the joining code.
const TText ProblemOf{"Problem ", "Problem ", "Проблема "};
const TText OfWord{" z ", " of ", " із "};
const TText ThatMatch{" spełniających kryteria", " that match criteria", ", які відповідають критеріям"};
const TText NoProblemFound{"Nie znaleziono problemu spełniającego kryteria", "No problem found that matches search criteria",
                           "Не знайдено жодної проблеми, яка відповідає критеріям пошуку"};
const TText IllegalExpression{"Nieprawidłowe wyrażenie regularne.\n\nSzczegóły błędu:\n",
                              "Illegal regular expression.\n\nError details:\n",
                              "Неприпустимий регулярний вираз.\n\nДеталі помилки:\n"};
const TText SearchFailed{"Wystąpił błąd podczas wyszukiwania", "An error occurred during search",
                         "Під час пошуку сталася помилка"};
const TText HeuristicsPending{
    "Rozwiązywanie problemu w toku - do jego zakończenia przeszukiwanie problemów wg heurystyk nie jest dostępne.",
    "Problem solving is pending - search by heuristics is unavailable until solving is complete.",
    "Problem solving is pending - search by heuristics is unavailable until solving is complete."};
const TText HeuristicsSlow{
    "Wybrane są heurystyki - poszukiwanie może być czasochłonne. Czy kontynuować?",
    "Search by heuristics is selected - such search may be time-consuming. Do you want to continue?",
    "Search by heuristics is selected - such search may be time-consuming. Do you want to continue?"};
// %1 the matches so far, %2 the share of the problems examined (one decimal).
const TText FindProgress{"Znalezione problemy: %1...\n%2%", "Problems found: %1...\n%2%", "Знайдені проблеми: %1...\n%2%"};
}  // namespace texts

// Returns the text followed by one hint chosen by the size of the collection. Up to 9 problems,
// including 0, give the pointer to the sample file; from 10 on the user is told how to search.
std::string AppendCollectionHint(const std::string& text, size_t problems, int language) {
    return text + SelectLanguageText(problems < 10 ? texts::HintFew : texts::HintMany, language);
}

// Reports unreadable records compactly: the first error is given in full and the others only as a
// number. With 3 errors the English text ends in the first error's text followed by " (and 2
// more)"; with exactly one error there is no such ending.
std::string FormatUnreadRecords(const std::vector<TProblemFileError>& errors, int language) {
    static const TText kHead{
        "Nie można odczytać niektórych problemów z pliku; nie są pokazywane (zapis zachowuje je w pliku bez zmian):\n",
        "Some problems of the file cannot be read and are not shown (a save keeps them in the file as they stand):\n",
        "Деякі задачі файлу неможливо прочитати, їх не показано (збереження залишає їх у файлі без змін):\n"};
    // Every translation must contain %1, since the replacement below uses the result of find
    // without checking it. If the mark were missing, replace would get npos as its position and
    // throw std::out_of_range.
    static const TText kMore{" (i jeszcze %1)", " (and %1 more)", " (і ще %1)"};
    // An empty result means there is nothing to report. The test must come before front(), which
    // is undefined on an empty vector.
    if (errors.empty()) return {};
    std::string text = SelectLanguageText(kHead, language) + errors.front().Text();
    if (errors.size() > 1) {
        std::string more = SelectLanguageText(kMore, language);
        // The number is put into the ending before it is joined to the message, so a "%1" that
        // happens to occur in the error text is left alone. The size is at least 2 here, so the
        // subtraction gives 1 or more.
        more.replace(more.find("%1"), 2, std::to_string(errors.size() - 1));
        text += more;
    }
    return text;
}

// The count is used twice: it is printed in the sentence and also passed on to
// AppendCollectionHint to select the hint.
std::string FormatOpenedFileSummary(size_t problems, int language) {
    return AppendCollectionHint(std::string(SelectLanguageText(texts::SummaryStart, language)) +
                                    std::to_string(problems) + SelectLanguageText(texts::SummaryEnd, language),
                                problems, language);
}

// Builds the message in up to three parts: the number of appended problems, the list of problems
// that differ only in the number of moves, and the question about saving. The first part is
// present even when the number is 0.
std::string FormatMergeSummary(const TMergeResult& r, const TProblemCollection& open, int language) {
    std::string out = SelectLanguageText(texts::MergeCount, language) + std::to_string(r.m_setAppended.size());
    if (!r.m_mapOtherStipulation.empty()) {
        out += SelectLanguageText(texts::MergeOtherStipulation, language);
        bool first = true;
        // Each entry pairs the id of a problem in the open collection with the move count found on
        // the other side. If problem 12 is a mate in 3 here and the entry holds 4, the output is
        // "12 #3 vs. #4"; further entries follow after a comma.
        for (const auto& [id, moves] : r.m_mapOtherStipulation) {
            if (!first) out += ", ";
            first = false;
            auto it = open.m_mapProblems.find(id);
            // An id that isn't in the open collection is shown with #0 instead of dereferencing
            // the end iterator.
            const int own = it == open.m_mapProblems.end() ? 0 : ProblemMoves(it->second);
            out += std::to_string(id) + " #" + std::to_string(own) + " vs. #" + std::to_string(moves);
        }
    }
    // Differences in stipulation alone change nothing in the collection's list of appended
    // problems, so the question is asked only when something was appended.
    if (!r.m_setAppended.empty()) out += SelectLanguageText(texts::SaveQuestionOfMerge, language);
    return out;
}

// Builds the removal message from the count, a warning and the question about saving. The last two
// are decided independently: when the current problem matched but the map of removed problems is
// empty, the text reports 0 and the warning, with no question.
std::string FormatRemoveSummary(const TRemoveResult& r, int language) {
    std::string out = SelectLanguageText(texts::RemoveCount, language) + std::to_string(r.m_mapRemoved.size());
    if (r.m_bCurrentProblemMatched) out += SelectLanguageText(texts::RemoveCurrent, language);
    // With nothing removed there is no change to keep or reject, so the question is left out.
    if (!r.m_mapRemoved.empty()) out += SelectLanguageText(texts::SaveQuestionOfMerge, language);
    return out;
}
