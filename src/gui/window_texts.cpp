/*
 * Holds the words the user reads, from message boxes and status lines to the menu bar, in Polish,
 * English and Ukrainian side by side, and picks one of the three by language number. A caller
 * passes an entry to SelectLanguageText and then fills its %1 or joins further text to it, so
 * spaces, colons and line ends at the edges of a text matter. The menu tables depend on each other
 * by position: a command names its menu by index into MenuTitles. They are built at first use and
 * stay constant; the language option is the one outside setting read here.
 */
#include "gui/window_texts.h"

#include "problems/program_options.h"

// Number 0 gives Polish and 2 gives Ukrainian; everything else falls through to English, so 1, 7
// and -1 all return m_szEnglish and an unknown number still yields readable text. A further
// language needs a test here besides its field in TText, or it would show as English. Nothing is
// allocated: the result is the entry's own text and must not be freed.
const char* SelectLanguageText(const TText& text, int language) {
    if (language == 0) return text.m_szPolish;
    if (language == 2) return text.m_szUkrainian;
    return text.m_szEnglish;
}

// Reads the language option anew at each call, so a text picked after a change of language comes
// in the new one, while a message already put together stays as it was. The runs declared in
// window_searches.h take the language as a number instead; with the overload above, such a run
// keeps one language from start to end.
const char* SelectLanguageText(const TText& text) { return SelectLanguageText(text, ProgramOptions().LanguageId); }

namespace texts {
// The strings of an entry stand in the order Polish, English, Ukrainian; two swapped strings would
// compile and show the wrong language. A const at namespace scope has internal linkage in C++
// unless declared extern before, so a text used by other sources needs its extern declaration too.
const TText Information{"Informacja", "Information", "Інформація"};
const TText Error{"Błąd", "Error", "Помилка"};
const TText Warning{"Ostrzeżenie", "Warning", "Увага"};
const TText Question{"Pytanie", "Question", "Питання"};
// The same in all three languages, yet kept as a TText so that callers pick it in the same way as
// any other text.
const TText ProgramTitle{"Quorvel - Solvantic", "Quorvel - Solvantic", "Quorvel - Solvantic"};
// The space at the end is part of the text in each language: it parts the dots from whatever is
// joined on behind.
const TText Initialization{"Inicjalizacja... ", "Initialization... ", "Ініціалізація... "};
// Made for joining, not for filling in: the count goes straight after the colon and space, so 12
// problems read "Number of chess problems in this file: 12". Texts that need the number elsewhere
// in the sentence carry %1 instead.
const TText ProblemsInFile{"Liczba problemów szachowych w tym pliku: ", "Number of chess problems in this file: ",
                           "Кількість шахових задач у цьому файлі: "};
// Adjacent literals are joined by the compiler, and only the comma at the end of a literal starts
// the next language. A comma lost here would run two languages together in one field, a comma too
// many would cut a sentence and push the rest into the wrong language. The same holds for the
// other long texts below.
const TText SecondInstanceNote{
    "Uwaga:\nPonieważ nie jest to pierwsza uruchomiona instancja programu, pliki .lichess zostaną otwarte tylko do "
    "odczytu.\n\nNależy też szczególnie uważać przy zapisie plików problemów (.cp) - choć instancje programu "
    "ostrzegają i proponują synchronizację/przeładowanie",
    "Note:\nSince it is not the first running instance of the program, it will be opened in read-only mode for "
    ".lichess files.\n\nAlso particular care should be taken while saving problem files (.cp) - although program "
    "instances warn and suggest sychronization/reload",
    "Примітка:\nОскільки це не перший запущений екземпляр програми, файли .lichess буде відкрито лише для "
    "читання.\n\nТакож слід бути особливо уважним під час збереження файлів задач (.cp) - хоча екземпляри програми "
    "попереджають і пропонують синхронізацію/перезавантаження"};
// The short form of the note above, for a place that shows further text: the line end it closes
// with lets the next message start on a line of its own.
const TText SecondInstanceStatus{"UWAGA: To nie jest pierwsza uruchomiona instancja programu.\n",
                                 "WARNING: This is not the first instance of the program running.\n",
                                 "УВАГА: Це не перший запущений екземпляр програми.\n"};
// The resume offer exists in English only; its caption follows the language.
const char* const ResumeOfferHead =
    "The last program analysis seems to have been closed forcibly.\n\nPartial solution data is available in file\n";
// Goes after ResumeOfferHead and the file name. The head ends with a line end and this begins with
// one, so the name stands alone on its line between them. This ending only informs and asks
// nothing. It quotes the English wording of the Advanced menu and of command 194 in MenuCommands,
// so a change of either must be made here as well.
const char* const ResumeOfferInfo =
    "\n(you can load it using menu 'Advanced->Read temporary register from file' and restart analysis)\n\nIf this "
    "data is not needed, you can delete this file manually to prevent displaying this information again.";
// The alternative to ResumeOfferInfo, after the same head and file name, for when the analysis can
// be resumed at once. It closes with a question, so it needs a box with an answer to choose,
// whereas the other two endings need no more than an acknowledgement.
const char* const ResumeOfferAsk =
    "\n(you can load it using menu 'Advanced->Read temporary register from file' and restart analysis)\n\nDo you "
    "want to use it automatically and resume interrupted analysis?";
// Continues the sentence that ResumeOfferHead began, hence the small "but" after the empty line;
// it makes no sense on its own. It covers the case where register file and .ini do not belong
// together, and so offers no automatic resume. Its closing advice on deleting the file is the same
// as in ResumeOfferInfo and should be changed along with it.
const char* const ResumeOfferMismatch =
    "\n\nbut its description (.ini) was written for another register file, so it cannot be resumed automatically "
    "(another program run may have saved in the same folder).\n\nIf this data is not needed, you can delete this "
    "file manually to prevent displaying this information again.";
// The form that only warns: the user is told to reopen the file by hand and, since that loses
// unsaved changes, to save them to another file first. It asks nothing, so no answer may be read
// from its box.
const TText FileChangedWarn{
    "Otwarty plik został zmieniony przez inną aplikację.\n\nZaleca się ponowne jego otwarcie (zamknij i otwórz go "
    "ponownie)\n\nWszystkie niezapisane zmiany zostaną utracone.\nJeśli chcesz je zachować, zapisz je do innego "
    "pliku (Plik... Zapisz jako).",
    "The opened file has been changed by an external application.\n\nIt is strongly recommended to reopen it (close "
    "and open it again)\n\nAny unsaved changes will be lost.\nIf you want to save them, it is recommended to save to "
    "another file (File... Save As).",
    "Відкритий файл було змінено іншою програмою.\n\nНаполегливо рекомендується відкрити його знову (закрити й "
    "відкрити)\n\nУсі незбережені зміни буде втрачено.\nЩоб зберегти їх, рекомендується зберегти в інший файл "
    "(Файл... Зберегти як)."};
// Opens with the same advice as FileChangedWarn but ends by offering the reload, so the answer
// decides. It says nothing of unsaved changes being lost; where there are some, FileChangedWarn is
// the text that tells the user.
const TText FileChangedAsk{
    "Otwarty plik został zmieniony przez inną aplikację.\n\nZaleca się ponowne jego otwarcie (zamknij i otwórz go "
    "ponownie)\n\nCzy chcesz ponownie wczytać plik?",
    "The opened file has been changed by an external application.\n\nIt is strongly recommended to reopen it (close "
    "and open it again)\n\nDo you want to reload the file?",
    "Відкритий файл було змінено іншою програмою.\n\nНаполегливо рекомендується відкрити його знову (закрити й "
    "відкрити)\n\nБажаєте перезавантажити файл?"};
const TText SearchPending{"Rozwiązywanie bieżącego problemu jest w toku",
                          "Search for solution of the current problem is pending",
                          "Пошук розв'язку поточної задачі триває"};
// %1 stands for the number of problems still being searched and has to be replaced before the text
// is shown. Its place differs by language, in brackets in Polish and inside the sentence in the
// other two, which is why plain joining would not do. Every translation must keep its %1, or the
// number disappears in that language.
const TText PendingSearchesQuit{"Rozwiązywanie problemów w toku (%1).\nCzy na pewno chcesz opuścić program?",
                                "Search for solution is pending for %1 problem(s).\nAre you sure you want to quit?",
                                "Очікується пошук рішення для %1 проблем.\nВи впевнені, що хочете вийти?"};
const TText ToolUnavailableWhileSolving{"Narzędzie jest niedostępne podczas analizy pozycji przez silnik",
                                        "The tool is unavailable when engine is analysing a position",
                                        "Інструмент недоступний, поки рушій аналізує позицію"};
// Statement and question in one text: a yes means that a new problem is created, so the box needs
// a way to decline.
const TText LastProblemNewOne{"To ostatni problem szachowy na tej liście.\nCzy chcesz utworzyć nowy?",
                              "This is the last problem.\nDo you want to create a new one?",
                              "Це остання проблема.\nВи хочете створити нову?"};
const TText NavigationCaption{"Nawigacja pomiędzy problemami", "Navigation between problems",
                              "Навігація між проблемами"};
// The first line of ClearingOnStart below is this same text in each language; keep the two alike
// when rewording.
const TText RemovingTemporaryData{"Usuwanie danych tymczasowych z pamięci...", "Removing temporary data from memory...",
                                  "Видалення тимчасових даних з пам'яті..."};
// Unlike SearchPending, which just states that a search is running, this asks whether to end it,
// so the navigation depends on the answer.
const TText StopSearchToNavigate{"Trwa poszukiwanie mata. Czy chcesz przerwać trwające zadanie?",
                                 "Search for mate pending. Do you want to stop this task?",
                                 "Пошук мату на розгляді. Ви хочете припинити це завдання?"};
// Ends with the bare "#" so that the number of moves follows without a space: for a mate in 3 the
// joined text reads "Not found any solutions for #3". A space added at the end would break the
// usual notation.
const TText NotFoundSolutions{"Nie znaleziono żadnych rozwiązań dla #", "Not found any solutions for #",
                              "Не знайдено жодного розв'язку для #"};
// Heading for the remarks that may follow a result without solutions. It brings its own empty line
// before and line end after, so it belongs between the result and the first remark, and only when
// at least one remark follows; otherwise an empty heading is shown.
const TText NoSolutionNote{"\n\nUwaga:\n", "\n\nNote:\n", "\n\nПримітка:\n"};
// One remark under NoSolutionNote. Tab and star at the front and the line end at the back make
// each remark a complete list line, so remarks can be joined in any number without separators.
// This one tells that the heuristics were not relaxed, so a missing solution may be due to them.
const TText OnlyOnePassNote{
    "\t* był tylko jeden przebieg z heurystykami (rozluźnianie heurystyk wyłączono na życzenie użytkownika)\n",
    "\t* there was only one pass with heuristcs (relaxation of heuristics was switched off by user's request)\n",
    "\t* був лише один прохід з евристиками (послаблення евристик вимкнено на вимогу користувача)\n"};
// The companion remark, built as the same kind of list line: here the pass without heuristics was
// left out. For the reader it means that the absence of a solution is not proven, because moves
// the heuristics discarded were not examined again.
const TText Pass2SkippedNote{"\t* przebieg bez heurystyk pominięto (na życzenie użytkownika)\n",
                             "\t* pass without heuristics has been skipped (on user's request)\n",
                             "\t* прохід без евристик пропущено (на вимогу користувача)\n"};
// %1 takes the solutions found, as text, not their number: the colon before it announces a list.
const TText MoreThanOneSolution{"Znaleziono więcej niż jedno rozwiązanie: %1", "More than one solution found: %1",
                                "Знайдено більше одного розв'язку: %1"};
const TText MateSearchResult{"Wynik szukania mata", "Mate search result", "Результат пошуку мату"};
// Joined with the list of solutions while the search still runs; RefutationsFoundSoFar below is
// its counterpart for moves that refute. The space after the colon is part of the text.
const TText SolutionsFoundSoFar{"Dotąd znalezione rozwiązania: ", "Solutions found so far: ",
                                "Знайдені розв'язки: "};
// %1 is the number of moves and follows "#" directly, so 3 gives "#3". In a direct mate that is 2
// × 3 - 1 = 5 half-moves, three by White and two by Black, after which the line on the board is at
// its end.
const TText NoMoreMovesStipulation{"Nie można wykonać więcej ruchów z powodu warunku #%1",
                                   "No more moves can be made because of stipulation #%1",
                                   "Більше ходів зробити не можна через умову #%1"};
// Names neither the file nor the cause and has no colon at its end; a caller that adds either must
// bring its own separator.
const TText ErrorSavingFile{"Błąd zapisu do pliku", "Error saving to file", "Помилка запису у файл"};
const TText LanguageDuringRegression{"Języka nie można zmienić podczas testu regresyjnego.",
                                     "Language cannot be changed during regression test.",
                                     "Мову не можна змінити під час регресійного тесту."};
// SetupHelp below starts with this same text as its first line in all three languages. Reword both
// together, so that heading and help go on naming the mode alike.
const TText SetupHeading{"Tryb ustawiania pozycji", "Position setting mode", "Режим розстановки позиції"};
// Line ends inside the text form its paragraphs; the breaks between the literals do not show. The
// first paragraph tells the way out of the mode, the next two how to remove and place pieces, the
// last how to undo. The undo and redo keys it names are set in MenuCommands for commands 208 and
// 209, so a new shortcut there has to be carried over into each language here.
const TText SetupHelp{
    "Tryb ustawiania pozycji\n(użyj narzędzia \"ręka\" - w prawym dolnym rogu szachownicy - aby wyjść z trybu "
    "ustawiania pozycji)\n\nPrzeciągnij tutaj figury, które chcesz usunąć z szachownicy (możesz też użyć prawego "
    "przycisku myszy)\n\nAby postawić figurę, przeciągnij ją na szachownicę z prostokąta powyżej (albo kliknij "
    "figurę powyżej, a potem pole szachownicy). Możesz też wkleić kod FEN pozycji do okna programu.\n\nKażdą zmianę "
    "można cofnąć (Ctrl+Z) lub ponowić (Ctrl+Y)",
    "Position setting mode\n(use the \"hand\" tool - at the bottom right corner of the board - to exit the position "
    "setting mode)\n\nHere drag'n'drop pieces you want to remove from chessboard (alternatively, you can use the "
    "right mouse button to do this)\n\nTo place a piece on the board, drag it onto the board from the rectangle above "
    "(alternatively, you can click on the piece above and then on the square on the board where you want to place "
    "it). Also note that you can paste the FEN code of the position into the program window.\n\nEvery change can be "
    "undone (Cltr+Z) or redone (Ctrl+Y)",
    "Режим розстановки позиції\n(скористайтеся інструментом \"рука\" - у правому нижньому куті дошки - щоб вийти з "
    "режиму розстановки)\n\nПеретягніть сюди фігури, які хочете прибрати з дошки (або скористайтеся правою кнопкою "
    "миші)\n\nЩоб поставити фігуру, перетягніть її на дошку з прямокутника вище (або клацніть фігуру вище, а потім "
    "поле дошки). Також можна вставити FEN-код позиції у вікно програми.\n\nКожну зміну можна скасувати (Ctrl+Z) "
    "або повторити (Ctrl+Y)"};
const TText StopPending{"Zatrzymywanie w toku...", "Stop pending...", "Зупинка триває..."};
// The longer form of StopPending for a stop asked for while the global register is being loaded:
// it prepares the user for a wait of some seconds, so that the program does not seem to hang.
const TText GlobalRegisterLoadPending{
    "Wczytywanie rejestru globalnego w toku. Zatrzymanie może potrwać kilka sekund...",
    "Global register load pending. Stopping may take a few seconds...",
    "Завантаження глобального реєстру триває. Зупинка може тривати кілька секунд..."};
const TText OpeningFile{"Otwieranie pliku...", "Opening file...", "Відкриття файлу..."};
const TText MovesMadeSoFar{"Wykonane ruchy", "Moves made so far", "Зроблені ходи"};
const TText PositionDetails{"Szczegóły pozycji", "Position details", "Подробиці позиції"};
// Besides refusing, it tells the way round: switch to the position setting mode first, and that
// works only while no analysis runs. If the rule for when the stipulation may be changed is
// altered, this advice must be altered too.
const TText StipulationToolUnavailable{
    "Narzędzie do zmiany warunku (długości analizy) jest obecnie niedostępne.\n\nPrzełącz się w tryb ustawiania "
    "pozycji (narzędzie 'ręka' w prawym dolnym rogu szachownicy - jest dostępne, gdy analiza pozycji nie trwa)",
    "Tool to change stipulation (length of analysis) is currently unavailable.\n\nSwitch to position setting mode "
    "(tool 'hand' in right bottom of chessboard - it is available when position analysis is not pending)",
    "Інструмент зміни умови (довжини аналізу) зараз недоступний.\n\nПерейдіть у режим розстановки позиції "
    "(інструмент 'рука' у правому нижньому куті дошки - доступний, коли аналіз позиції не триває)"};
const TText UnsavedCaption{"Niezapisane zmiany", "Unsaved changes", "Незбережені зміни"};
// A fragment with a closing bracket but no opening one: the text before it must have opened the
// bracket. Used alone or after a text without "(", it leaves the brackets unbalanced. The space at
// each end parts it from its neighbours.
const TText OrLess{" lub mniej) ", " or less) ", " або менше) "};
// A suffix to be put behind a finished text, hence the space in front. It marks a result as read
// from the register, not searched.
const TText FromRegister{" (z rejestru)", " (from register)", " (з реєстру)"};
// Also a suffix, with the space in front included. It reminds the user that a run with this
// setting does not examine what the heuristics leave out.
const TText NotePass2Off{
    " UWAGA: Przebieg bez heurystyk jest obecnie wyłączony (zobacz okno wyboru heurystyk)",
    " NOTE: Pass without heuristics is currently switched off (see heuristics selection dialog box)",
    " УВАГА: Прохід без евристик зараз вимкнено (див. вікно вибору евристик)"};
const TText NoSolutionFound{"Nie znaleziono rozwiązania", "No solution found", "Розв'язку не знайдено"};
const TText ResultOfAnalysis{"Wynik poszukiwania mata", "Result of analysis", "Результат аналізу"};
// A complete statement for a stopped analysis. StoppedByUser below says the same as a bracketed
// suffix with a space in front, for use behind a result that is shown all the same; the two are
// not interchangeable.
const TText AnalysisStoppedByUser{"Analiza przerwana przez użytkownika", "Analysis stopped by user",
                                  "Аналіз зупинено користувачем"};
const TText NoValidMoveFound{"Nie znaleziono poprawnego ruchu", "No valid move found", "Не знайдено жодного допустимого ходу"};
const TText StoppedByUser{" (przerwane przez użytkownika)", " (stopped by user)", " (зупинено користувачем)"};
// The line end at the front puts the list below the text it is added to, so this must come after
// that text and never open a message. The English form is the one window_searches.h gives for
// EquivalentMovesText, which lists the moves after the first and gives an empty text for fewer
// than two.
const TText EquivalentMoves{"\nRuchy równoważne: ", "\nEquivalent moves: ", "\nРівноцінні ходи: "};
// First of four texts for a position with a single reply, which combine two separate facts:
// whether the reply averts a short mate and whether it is a defence against the mate asked for.
// This one states the first fact and adds no reservation about the second. The move is joined on
// behind the colon and space in all four.
const TText OnlyReplyPreventingShortMate{"Jedyna odpowiedź zapobiegająca szybkiemu matowi: ",
                                         "The only reply that prevents short mate: ",
                                         "Єдина відповідь, що запобігає швидкому мату: "};
// The case with the reservation only: the single reply does not save Black within the stipulation,
// and nothing is claimed about a short mate.
const TText OnlyReplyNoDefence{"Jedyna odpowiedź (nie jest obroną przed matem) : ",
                               "The only reply (not a defence against mate) : ",
                               "Єдина відповідь (не захищає від мату) : "};
// The neutral case: one reply exists, and the text makes no claim about short mates or about
// defending.
const TText OnlyReply{"Jedyna odpowiedź: ", "The only reply: ", "Єдина відповідь: "};
// Both facts at once: the reply puts off a quick mate but still loses within the stipulation. The
// two do not contradict each other, since a longer mate can remain after the short one is averted.
const TText OnlyReplyShortMateNoDefence{
    "Jedyna odpowiedź zapobiegająca szybkiemu matowi (nie jest obroną przed matem) : ",
    "The only reply that prevents short mate (not a defence against mate) : ",
    "Єдина відповідь, що запобігає швидкому мату (не захищає від мату) : "};
// For several replies none of which holds: the move joined on is merely the one that looks best
// and must not be presented as a refutation. Where there is a single reply, the texts above fit
// instead.
const TText NoDefenceBestLooks{"Nie znaleziono obrony przed matem. Najlepiej wygląda: ",
                               "Not found any defence against mate. The best looks: ",
                               "Не знайдено захисту від мату. Найкраще виглядає: "};
// The opposite outcome: the move joined on does prevent the mate in the requested number of moves.
// It is a strong claim, so it belongs only to a reply that the search has shown to hold, not to
// the best-looking one.
const TText RefutedWith{"Mat w zadanej liczbie ruchów został obalony przez: ",
                        "Mate in the requested stipulation was refuted with: ",
                        "Мат у заданій умові спростовано ходом: "};
// %1 identifies the problem. It is needed because the search runs on a thread of its own and may
// end while another problem is on the board.
const TText DefenceThreadCompleted{"Wątek szukający obrony czarnych w problemie %1 zakończył działanie sukcesem.",
                                   "Thread looking for black's defence in problem %1 has completed successfully.",
                                   "Потік пошуку захисту чорних у задачі %1 успішно завершено."};
// Ends with the colon and without a space, unlike most texts here that announce a list, so the
// caller has to put a space or a line end before the first move.
const TText FollowingMovesFound{"Znaleziono następujące ruchy:", "The following moves have been found:",
                                "Знайдено такі ходи:"};
// A warning, not a refusal: it announces that a defence will still be shown, but may be wrong,
// since the temporary register holds nothing to base it on. window_searches.h describes such a
// warning for the warn callback of RunBlackDefence.
const TText NoDataInTemporaryRegister{
    "Brak danych w rejestrze tymczasowym.\n\nPrzedstawiona obrona czarnych może być niepoprawna.",
    "No data in temporary register.\n\nDefence by black that will be presented may be incorrect.",
    "Немає даних у тимчасовому реєстрі.\n\nПоказаний захист чорних може бути неправильним."};
// RemovingTemporaryData with a second line that gives the reason: the data goes because an option
// asks for it at the start of solving, not because the user has just chosen to clear it.
const TText ClearingOnStart{
    "Usuwanie danych tymczasowych z pamięci...\n(włączona jest opcja czyszczenia tych danych na starcie rozwiązywania)",
    "Removing temporary data from memory...\n(the option to clear this data on start solving is on)",
    "Видалення тимчасових даних з пам'яті...\n(увімкнено опцію очищення цих даних на початку розв'язування)"};
// Asks for consent before a run that sets aside the user's heuristics and many settings. The run
// is meant for showing that no solution exists, so a refusal must leave everything as it was.
const TText BruteForceQuestion{
    "Rozwiązywanie metodą brute force to rozwiązywanie bez żadnych heurystyk i z wieloma ustawieniami zmienionymi "
    "tak, by jak najszybciej wykluczyć istnienie jakichkolwiek rozwiązań.\n\nCzy kontynuować?",
    "Brute force run is a run without any heuristics and with many settings overridden for optimized search to exclude "
    "existence of any solutions.\n\nDo you want to continue?",
    "Розв'язування методом brute force - це розв'язування без жодних евристик і з багатьма зміненими налаштуваннями, "
    "щоб якнайшвидше виключити існування будь-яких розв'язків.\n\nПродовжити?"};
// Here "No" does not cancel: both answers go on with the hybrid run and differ only in its first
// phase. "Yes" takes the standard heuristics, "No" opens the heuristics selection window. Code
// that treats "No" as a refusal, as it may for BruteForceQuestion, would contradict the text. The
// second phase overrides settings whichever answer is given.
const TText HybridQuestion{
    "Hybrydowe rozwiązywanie brute force składa się z dwóch faz:\n* zwykłego rozwiązywania z heurystykami w celu "
    "znalezienia jednego rozwiązania\n* rozwiązywania brute force, by upewnić się, że nie ma innych rozwiązań.\n\n"
    "W drugiej fazie (brute force) wiele ustawień jest zmienionych (liczba wątków, harmonogram, MTL, tryb "
    "bezpieczny, głębokość LFQM).\n\n* Wybierz 'Tak', by w pierwszej fazie użyć zwykłych heurystyk\n* Wybierz "
    "'Nie', by wybrać heurystyki pierwszej fazy w oknie wyboru heurystyk",
    "Hybrid brute force run consists of two phases:\n* a standard run with heuristics to find one solution\n* a brute "
    "force run to make sure that no other solutions exist.\n\nNote that in the second phase (brute force run) many "
    "settings are overridden (number of threads, scheduler, MTL, safe mode, LFQM depth).\n\n* Select 'Yes' to "
    "proceed with standard heuristics for the first stage\n* Select 'No' to display heuristics selection window (for "
    "the first stage of hybrid brute force)",
    "Гібридне розв'язування brute force складається з двох фаз:\n* звичайного розв'язування з евристиками, щоб знайти "
    "один розв'язок\n* розв'язування brute force, щоб переконатися, що інших розв'язків немає.\n\nУ другій фазі "
    "(brute force) багато налаштувань змінено (кількість потоків, планувальник, MTL, безпечний режим, глибина "
    "LFQM).\n\n* Виберіть 'Так', щоб у першій фазі використати звичайні евристики\n* Виберіть 'Ні', щоб вибрати "
    "евристики першої фази у вікні вибору евристик"};
// The answer to this box is a setting, not a decision about the scaling: "No" means that the
// message is not to be shown again, and any other answer lets it return. The text names the
// button, so the box must offer "No" under that name in each language.
const TText ScalingWarning{
    "Wygląda na to, że włączone jest niestandardowe skalowanie ekranu (niestandardowe powiększenie wyświetlanych "
    "elementów na stosunkowo małych monitorach o dużej rozdzielczości, by były lepiej widoczne).\n\nNiestandardowe "
    "skalowanie może czasem powodować problemy z wyświetlaniem w tym programie. Jeśli wystąpią takie problemy, zaleca "
    "się przełączenie na standardowe skalowanie lub wyłączenie skalowania (zmniejszenie do 100%) w ustawieniach "
    "ekranu.\n\nWybierz 'Nie', by ten komunikat nie był więcej wyświetlany.",
    "It looks like non-standard display scaling is on (it is a non-standard enlargement of displayed elements on "
    "relatively small monitors with high resolution to make them more visible).\n\nNon-standard scaling can "
    "occasionally cause display problems in this program. If you experience such problems, it is recommended to "
    "switch to standard scaling or set scaling off (reduce to 100%) in display settings.\n\nSelect 'No' to prevent "
    "displaying this message again.",
    "Схоже, увімкнено нестандартне масштабування екрана (нестандартне збільшення елементів на порівняно малих "
    "моніторах з високою роздільною здатністю, щоб їх було краще видно).\n\nНестандартне масштабування іноді може "
    "спричиняти проблеми з відображенням у цій програмі. Якщо виникнуть такі проблеми, рекомендується перейти на "
    "стандартне масштабування або вимкнути масштабування (зменшити до 100%) у налаштуваннях екрана.\n\nВиберіть "
    "'Ні', щоб це повідомлення більше не показувалося."};
// Starting to edit drops the moves made so far, so the question has to come before anything is
// changed; afterwards a "no" could not bring them back.
const TText EditGamePositionQuestion{
    "Czy na pewno chcesz zacząć edycję bieżącej pozycji?\n(wszystkie dotąd wykonane ruchy zostaną wtedy utracone)",
    "Do you really want to start editting current position?\n(all the moves made so far will be lost in such case)",
    "Ви справді хочете почати редагування поточної позиції?\n(усі зроблені досі ходи буде втрачено)"};
const TText WaitText{"...czekaj...", "...wait...", "...зачекайте..."};
const TText GameThreadCompleted{"Wątek zakończył pracę.", "A thread has completed.", "Потік завершив роботу."};
// The problem's number is joined on at the end, after the space. As the engine's move is found on
// a thread of its own, the number tells the user which board is meant when another one is in view.
const TText NoMoveFoundOfProblem{"Nie znaleziono ruchu na szachownicy problemu nr ",
                                 "No move found on chessboard of problemm no ",
                                 "Не знайдено ходу на дошці задачі № "};
// The counterpart for a move that was found and played; for problem 12 it reads "Move made on
// chessboard of problem no 12". Both texts must keep the number last, because it is joined on and
// not filled into a %1.
const TText MoveMadeOfProblem{"Wykonano ruch na szachownicy problemu nr ", "Move made on chessboard of problem no ",
                              "Зроблено хід на дошці задачі № "};
const TText ThreadCompletedWithError{"Wątek zakończył pracę z błędem.", "A thread has completed with error.",
                                     "Потік завершив роботу з помилкою."};
// A link between two texts: the space in front parts it from the statement before, and the error's
// own message follows the colon. Without a message to follow it would leave the sentence hanging.
const TText BecauseOfError{" z powodu błędu: ", " because of the following error: ", " через помилку: "};
const TText AnErrorHasOccurred{"Wystąpił błąd", "An error has occurred", "Сталася помилка"};
// The counterpart of SolutionsFoundSoFar for Black: the list joined on names the replies that
// refute the mate.
const TText RefutationsFoundSoFar{"Dotąd znalezione obalenia: ", "Refutations found so far: ", "Знайдені спростування: "};
// For a search stopped after at least one solution was found; the list follows the colon. As the
// search did not finish, the list may be incomplete and says nothing about other solutions.
const TText SearchStoppedKeysSoFar{"Szukanie przerwane przez użytkownika - rozwiązania znalezione do tej chwili: ",
                                   "Search stopped by user - solutions found until then: ",
                                   "Пошук зупинено користувачем - розв'язки, знайдені до того часу: "};
// For a stop before the first solution. It is worded so as not to claim that there is none, which
// NoSolutionFound would do; a stopped search has not shown that.
const TText SearchStoppedNoKey{"Szukanie przerwane przez użytkownika przed znalezieniem rozwiązania",
                               "Search stopped by user before any solution was found",
                               "Пошук зупинено користувачем до того, як знайдено розв'язок"};
// Suffix for a result equal to the solution stored with the problem. It is complete in itself, so
// nothing is joined on behind it.
const TText AgreesWithStoredAnswer{" - zgodne z zapisanym rozwiązaniem", " - as the stored solution",
                                   " - збігається із збереженим розв'язком"};
// The suffix for the other case: the stored solution has to follow the colon, so that the user
// sees both answers in one line. Exactly one of the two suffixes fits a result, and neither fits a
// problem without a stored solution.
const TText StoredAnswerIs{" - zapisane rozwiązanie: ", " - stored solution: ", " - збережений розв'язок: "};
// Describes behaviour that is decided elsewhere: which part of the button raises and which lowers
// the number of threads, and the default of one level of multithreading, or two from 6 cores on. A
// processor with 4 cores thus gets one level, one with 8 gets two. If those defaults or the button
// change, this help has to follow in every language.
const TText ThreadsHelp{
    "Kliknij przycisk z ikoną wątków u dołu, aby zmniejszyć liczbę wątków silnika, albo u góry, aby ją zwiększyć. "
    "Liczba wątków jest pomarańczowa, gdy przekracza liczbę rdzeni procesora, czerwona, gdy przekracza liczbę rdzeni "
    "i procesorów logicznych razem, a zielona, gdy jest mniejsza; wtedy lepszym narzędziem jest koligacja procesorów "
    "(menu \"Priorytet\").\n\nOtwórz okno Opcje, aby zmienić także liczbę poziomów wielowątkowości (domyślnie "
    "równolegle analizowane są tylko różne możliwości pierwszego ruchu, chyba że procesor ma co najmniej 6 rdzeni - "
    "wtedy domyślnie wybierane są dwa poziomy wielowątkowości)",
    "Click the button with the thread icon at its bottom to decrease number of engine threads or at its top in order "
    "to increase number of engine threads.\n\nOpen Options dialog box to be able to change also number of levels of "
    "multithreading (by default only various possibilities of the first move are analyzed in parallel, unless your "
    "processor has at least 6 cores - in such case two levels of multithreading are selected by default)",
    "Клацніть кнопку з піктограмою потоків унизу, щоб зменшити кількість потоків рушія, або вгорі, щоб її "
    "збільшити.\n\nВідкрийте вікно Параметри, щоб змінити також кількість рівнів багатопотоковості (типово "
    "паралельно аналізуються лише різні можливості першого ходу, якщо процесор не має щонайменше 6 ядер - тоді "
    "типово вибираються два рівні багатопотоковості)"};
// Tells that the search never began because the dialog was cancelled, as distinct from the texts
// for a search stopped while it was running.
const TText SearchCancelledInDialog{"Szukanie anulowane w oknie wyboru heurystyk",
                                    "Search cancelled in the heuristics selection dialog",
                                    "Пошук скасовано у вікні вибору евристик"};
}  // namespace texts

// The place of a title in this list is its number in MenuCommands: 0 is File, 1 Position, 2
// Problem, 3 View, 4 Variant, 5 Advanced, 6 Priority, 7 Help and 8 Language. A title inserted
// anywhere but at the end moves all later menus, and their commands would land under the wrong
// title unless each number is raised too. The "&" stands before the key letter.
const std::vector<TText>& MenuTitles() {
    // Each title's key letter is its own in every language (Alt+letter
    // opens one menu); the Language title is the same in all three.
    static const std::vector<TText> titles = {
        {"&Plik", "&File", "&Файл"},
        {"P&ozycja", "&Position", "&Позиція"},
        {"P&roblem", "P&roblem", "&Задача"},
        {"&Widok", "&View", "&Вигляд"},
        {"W&ariant", "Var&iant", "Ва&ріант"},
        {"&Zaawansowane", "&Advanced", "&Додатково"},
        {"Priory&tet", "Priori&ty", "Пріори&тет"},
        {"Pomo&c", "&Help", "Довід&ка"},
        {"&Language/Język/Mова", "&Language/Język/Mова", "&Language/Język/Mова"},
    };
    // A reference to the one list, which is built at the first call and lives until the program
    // ends. Each entry holds all three languages, so a change of language needs no new list, only
    // a new pick.
    return titles;
}

// Kept out of MenuTitles because a title there would take up a menu number. The commands of this
// popup, 195 to 197, carry kProblemTypePopup in place of such a number, and so are told apart from
// the commands of the numbered menus.
const TText& ProblemTypePopupTitle() {
    static const TText title{"&Typ problemu", "Problem &type", "&Тип задачі"};
    return title;
}

// The wording of the two solving commands depends on who is to move: White looks for solutions,
// Black for the best defence. With Black to move, allSolutions means the more thorough search and
// not a list of solutions.
const TText& SolveCommandText(bool allSolutions, bool blackToMove) {
    // The order is fixed by the index computed below: the two texts for White first, then the two
    // for Black, the plain search before the full one in each pair. The first two are the same as
    // the texts of commands 140 and 141 in MenuCommands and should be reworded together with them.
    // Inside this function the name hides the namespace texts.
    static const TText texts[4] = {
        {"&Rozwiąż problem", "&Solve problem", "&Розв'язати задачу"},
        {"Znajdź &wszystkie rozwiązania (prawy klawisz na przycisku Start)",
         "Find &all solutions(right click on Start button)", "Знайти &всі розв'язки (права кнопка на кнопці Старт)"},
        {"Znajdź najlepszą obronę &czarnych", "Find best defence for &black", "Знайти найкращий захист &чорних"},
        {"Znajdź najlepszą obronę czarnych - dokładniejsze szukanie\tprawy klawisz",
         "Find best defence for black - more &thorough search\tright mouseclick",
         "Знайти найкращий захист чорних - &ретельніший пошук\tправа кнопка"},
    };
    // Black to move adds 2 and all solutions adds 1, so the index stays within 0 to 3 for any
    // input. For example, Black to move with all solutions gives 2 + 1 = 3, the thorough search
    // for a defence; White with a single solution gives 0.
    return texts[(blackToMove ? 2 : 0) + (allSolutions ? 1 : 0)];
}

// Each entry gives a command id, the number of its menu in MenuTitles (or kProblemTypePopup), the
// text in three languages, a shortcut that is empty when there is none, and a flag. The flag is
// true for the problem types, the two View commands, the languages and the priorities, and false
// for the rest; a new entry in one of those groups should match its neighbours.
const std::vector<TMenuCommand>& MenuCommands() {
    // Ids are unique but neither ascending nor without gaps: 208 follows 137, and 127 does not
    // occur. A command must therefore be looked up by comparing ids, never by using one as an
    // index. The menu groups do not follow the order of MenuTitles either, as Language (8) stands
    // before Variant (4), so the menu number decides and not the place. A tab inside a text sets
    // off a mouse or key hint; command 164 has such a hint and a shortcut as well.
    static const std::vector<TMenuCommand> commands = {
        {120, 0, {"&Otwórz domyślny plik (myChessProblems.cp)", "&Open defaulf file (myChessProblems.cp)",
                  "&Відкрити типовий файл (myChessProblems.cp)"}, "", false},
        {121, 0, {"Otwórz przykładowe &kompozycje (sample_problems.cp)",
                  "&Open sample compositions (&sample_problems.cp)",
                  "Відкрити &зразки композицій (sample_problems.cp)"}, "", false},
        {122, 0, {"Otwórz plik z problemami szachowymi (.cp) ...", "Open file with chess problems (.cp) ...",
                  "Відкрити файл із шаховими задачами (.cp) ..."}, "Ctrl+O", false},
        {123, 0, {"&Zapisz zmiany", "&Save changes", "&Зберегти зміни"}, "Ctrl+S", false},
        {124, 0, {"Zapisz j&ako...", "Save &as...", "Зберегти &як..."}, "", false},
        {125, 0, {"&Nowy plik", "&New file", "&Новий файл"}, "", false},
        {126, 0, {"&Dołącz problemy z innego pliku .cp...", "&Append problems from another .cp file...",
                  "&Додати задачі з іншого файлу .cp..."}, "", false},
        {128, 0, {"&Usuń problemy obecne w innym pliku .cp...", "&Remove problems that are present in another .cp file...",
                  "&Вилучити задачі, що є в іншому файлі .cp..."}, "", false},
        {129, 0, {"&Wyjście", "E&xit", "&Вихід"}, "", false},

        {137, 1, {"Włącz/wyłącz tryb ustawiania pozycji", "Switch on/off position setting mode",
                  "Увімкнути/вимкнути режим розстановки позиції"}, "", false},
        {208, 1, {"Cofnij ostatnią zmianę", "Undo last change", "Скасувати останню зміну"}, "Ctrl+Z", false},
        {209, 1, {"Ponów ostatnią zmianę", "Redo last change", "Повторити останню зміну"}, "Ctrl+Y", false},
        {210, 1, {"Zwiększ liczbę ruchów (#n)\tKliknij strzałkę w górę", "Increase stipulation (#n)\tClick arrow up",
                  "Збільшити умову (#n)\tКлацніть стрілку вгору"}, "", false},
        {211, 1, {"Zmniejsz liczbę ruchów (#n)\tKliknij strzałkę w dół", "Decrease stipulation (#n)\tClick arrow down",
                  "Зменшити умову (#n)\tКлацніть стрілку вниз"}, "", false},
        {212, 1, {"Zwiększ liczbę ruchów (#n) o 10\tPrawy klawisz na strzałce w górę",
                  "Increase stipulation (#n) by 10\tRight click arrow up",
                  "Збільшити умову (#n) на 10\tПрава кнопка на стрілці вгору"}, "", false},
        {213, 1, {"Zmniejsz liczbę ruchów (#n) o 10\tPrawy klawisz na strzałce w dół",
                  "Decrease stipulation (#n) by 10\tRight click arrow down",
                  "Зменшити умову (#n) на 10\tПрава кнопка на стрілці вниз"}, "", false},
        {132, 1, {"Kopiuj", "Copy", "Копіювати"}, "Ctrl+C", false},
        {298, 1, {"Kopiuj bez wariantów", "Copy without variants", "Копіювати без варіантів"}, "", false},
        {299, 1, {"Kopiuj bez wariantów i tagów", "Copy without variants or tags", "Копіювати без варіантів і тегів"},
         "", false},
        {612, 1, {"Kopiuj kod FEN pozycji", "Copy FEN code of position", "Копіювати код FEN позиції"}, "Ctrl+Shift+C",
         false},
        {131, 1, {"Kopiuj pełny kod FEN pozycji", "Copy full FEN code of position", "Копіювати повний код FEN позиції"},
         "", false},
        {136, 1, {"Kopiuj ruchy - notacja skrócona", "Copy moves - short notation", "Копіювати ходи - скорочена нотація"},
         "", false},
        {135, 1, {"Kopiuj ruchy - notacja pełna", "Copy moves - full notation", "Копіювати ходи - повна нотація"}, "",
         false},
        {216, 1, {"Kopiuj warianty - notacja skrócona", "Copy variants - short notation",
                  "Копіювати варіанти - скорочена нотація"}, "", false},
        {214, 1, {"Kopiuj warianty - notacja pełna", "Copy variants - full notation", "Копіювати варіанти - повна нотація"},
         "", false},
        {133, 1, {"Wklej (pozycję/FEN/ruchy)", "Paste (position/FEN/moves)", "Вставити (позицію/FEN/ходи)"}, "Ctrl+V",
         false},
        {134, 1, {"Wklej jako lustrzane odbicie", "Paste as mirror", "Вставити як дзеркальне відображення"}, "", false},
        {295, 1, {"Przesuń pozycję w lewo", "Shift position left", "Зсунути позицію ліворуч"}, "Ctrl+L", false},
        {296, 1, {"Przesuń pozycję w prawo", "Shift position right", "Зсунути позицію праворуч"}, "Ctrl+R", false},
        {297, 1, {"Przesuń pozycję w górę", "Shift position up", "Зсунути позицію вгору"}, "Ctrl+U", false},
        {305, 1, {"Przesuń pozycję w dół", "Shift position down", "Зсунути позицію вниз"}, "Ctrl+D", false},
        {139, 1, {"Obróć pozycję o 90°", "Rotate position 90°", "Повернути позицію на 90°"}, "", false},
        {138, 1, {"Zamień czarne i białe", "Swap black and white", "Поміняти чорні й білі"}, "", false},
        {232, 1, {"Znajdź pozycję w bazie PDB (w domyślnej przeglądarce)",
                  "Find position in PDB database (in default browser)",
                  "Знайти позицію в базі PDB (у браузері)"}, "", false},
        {233, 1, {"Znajdź pozycję w bazie YACPDB (w domyślnej przeglądarce)",
                  "Find position in YACPDB database (in default browser)",
                  "Знайти позицію в базі YACPDB (у браузері)"}, "", false},

        {195, kProblemTypePopup, {"Dwu-,trzy-/wielochodówka", "Two-,Three-/Moremover", "Дво-,три-/багатоходівка"}, "",
         true},
        {196, kProblemTypePopup, {"Samomat", "Selfmate", "Самомат"}, "", true},
        {197, kProblemTypePopup, {"Pomocniczy mat", "Helpmate", "Кооперативний мат"}, "", true},
        {140, 2, {"&Rozwiąż problem", "&Solve problem", "&Розв'язати задачу"}, "F5", false},
        {141, 2, {"Znajdź &wszystkie rozwiązania (prawy klawisz na przycisku Start)",
                  "Find &all solutions(right click on Start button)",
                  "Знайти &всі розв'язки (права кнопка на кнопці Старт)"}, "Shift+F5", false},
        {288, 2, {"Rozwiąż metodą hybrydową brute force (gdy oczekiwane jest 1 rozwiązanie)",
                  "Solve in hybrid brute force (when 1 solution expected)",
                  "Розв'язати гібридним brute force (коли очікується 1 розв'язок)"}, "", false},
        {234, 2, {"Rozwiąż metodą brute force (gdy oczekiwany jest brak rozwiązań)",
                  "Solve in brute force (when expected no solution)",
                  "Розв'язати методом brute force (коли розв'язків не очікується)"}, "", false},
        {164, 2, {"Rozwiąż i pokaż cały wariant &główny\tAlt+F5 lub środkowy klawisz",
                  "Solve and show whole main &variant\tAlt+F5 or middle-click",
                  "Розв'язати й показати весь основний &варіант\tAlt+F5 або середня кнопка"}, "Alt+F5", false},
        {142, 2, {"&Zatrzymaj rozwiązywanie", "&Stop solving", "&Зупинити розв'язування"}, "", false},
        {143, 2, {"&Pauza (prawy klawisz)", "&Pause (right click)", "&Пауза (права кнопка)"}, "", false},
        {169, 2, {"&Pauza jednego wątku (prawy klawisz + ctrl)", "&Pause one thread (right click + ctrl)",
                  "&Пауза одного потоку (права кнопка + ctrl)"}, "", false},
        {144, 2, {"&Wznów rozwiązywanie", "&Resume solving", "&Відновити розв'язування"}, "", false},
        {150, 2, {"&Cofnij ruch", "&Move back", "&Хід назад"}, "", false},
        {151, 2, {"Po&nów ruch", "Re&do move", "Повт&орити хід"}, "", false},
        {145, 2, {"&Następny problem", "&Next problem", "&Наступна задача"}, "Ctrl+Shift+Right", false},
        {146, 2, {"&Poprzedni problem", "&Previous problem", "&Попередня задача"}, "Ctrl+Shift+Left", false},
        {147, 2, {"&Nowy problem", "&New problem", "&Нова задача"}, "Ctrl+N", false},
        {159, 2, {"Przejdź do &pierwszego problemu", "Go to &first problem", "Перейти до &першої задачі"},
         "Ctrl+Home", false},
        {160, 2, {"Przejdź do &ostatniego problemu", "Go to &last problem", "Перейти до &останньої задачі"},
         "Ctrl+End", false},
        {154, 2, {"Wybierz numer problemu...", "Select problem number...", "Вибрати номер задачі..."}, "Ctrl+G", false},
        {155, 2, {"Wybierz problem z listy...", "Select problem from list...", "Вибрати задачу зі списку..."},
         "Ctrl+Shift+G", false},
        {167, 2, {"Przejdź do poprzednio oglądanego problemu", "Go to previously viewed problem",
                  "Перейти до попередньо переглянутої задачі"}, "Ctrl+-", false},
        {168, 2, {"Powrót z Ctrl-Minus", "Return from Ctrl-Minus", "Повернутися з Ctrl-Minus"}, "Ctrl++", false},

        {156, 2, {"Znajdź problem...", "Find problem...", "Знайти задачу..."}, "Ctrl+F", false},
        {158, 2, {"Znajdź następny", "Find next", "Знайти наступну"}, "F3", false},
        {157, 2, {"Znajdź poprzedni", "Find previous", "Знайти попередню"}, "Shift+F3", false},
        {207, 2, {"Znajdź podobne pozycje", "Find similar positions", "Знайти схожі позиції"}, "", false},
        {161, 2, {"Dodaj tag do problemu...", "Add tag to the problem...", "Додати тег до задачі..."}, "Ctrl+T", false},
        {162, 2, {"Usuń tag z bieżącego problemu...", "Remove tag from current problem...",
                  "Вилучити тег із поточної задачі..."}, "Ctrl+Shift+T", false},
        {325, 2, {"Edytuj opis problemu...", "Edit problem description...", "Редагувати опис задачі..."}, "", false},
        {223, 2, {"Pokaż ustawienia bieżącej analizy", "Show settings of current analysis",
                  "Показати налаштування поточного аналізу"}, "", false},
        {163, 2, {"Dołącz zestaw tagów z innego pliku .cp...", "Append set of tags from other .cp file...",
                  "Додати набір тегів з іншого файлу .cp..."}, "", false},
        {176, 2, {"Dodaj/edytuj &komentarz do ostatniego ruchu\tprawy klawisz", "Add/edit &comment to last move\tright mouseclick",
                  "Додати/змінити &коментар до останнього ходу\tправа кнопка"}, "", false},

        {190, 3, {"&Obróć widok szachownicy", "&Rotate chessboard view", "&Повернути вигляд дошки"}, "", true},
        {192, 3, {"&Powiększ/zmniejsz obszar informacji o postępie", "&Enlarge/minimize progress information area",
                  "&Збільшити/зменшити область інформації про поступ"}, "", true},

        // The language items read the same in every language.
        {285, 8, {"&Polski", "&Polski", "&Polski"}, "", true},
        {286, 8, {"&English", "&English", "&English"}, "", true},
        {287, 8, {"Українськ&а", "Українськ&а", "Українськ&а"}, "", true},

        {270, 4, {"Zapisz ruchy jako wariant główny", "Save moves as main variant", "Зберегти ходи як основний варіант"},
         "", false},
        {271, 4, {"Zapisz ruchy jako wariant...", "Save moves as variant...", "Зберегти ходи як варіант..."}, "", false},
        {274, 4, {"Pokaż wariant główny", "Show main variant", "Показати основний варіант"}, "", false},
        {275, 4, {"Animuj wariant główny", "Animate main variant", "Анімувати основний варіант"}, "", false},
        {276, 4, {"Pokaż wariant...", "Show variant...", "Показати варіант..."}, "", false},
        {277, 4, {"Animuj wariant...", "Animate variant...", "Анімувати варіант..."}, "", false},
        {278, 4, {"Zatrzymaj animację wariantu", "Stop variant animation", "Зупинити анімацію варіанта"}, "", false},
        {280, 4, {"Usuń wariant...", "Remove variant...", "Вилучити варіант..."}, "", false},

        {677, 5, {"Wybierz &heurystyki i znajdź rozwiązanie", "Select &heuristics and find solution",
                  "Вибрати &евристики й знайти розв'язок"}, "Ctrl+F5", false},
        {679, 5, {"Wybierz heurystyki i znajdź wszystkie rozwiązania", "Select heuristics and find all solutions",
                  "Вибрати евристики й знайти всі розв'язки"}, "Ctrl+Shift+F5", false},
        {171, 5, {"Wskazówki &sortowania...", "Sort &indications...", "Вказівки &сортування..."}, "Ctrl+W", false},
        {170, 5, {"&Opcje", "&Options", "&Параметри"}, "", false},
        {218, 5, {"Sprawdź, czy kody FEN z wybranego pliku są w bieżącym pliku...",
                  "Check whether FEN codes of a chosen text file exist in the current file...",
                  "Перевірити, чи є коди FEN вибраного файлу в поточному файлі..."}, "", false},
        {178, 5, {"Zapisz rejestr tymczasowy bieżącego problemu", "Save temporary register of current problem",
                  "Зберегти тимчасовий регістр поточної задачі"}, "", false},
        {193, 5, {"Zapisz rejestr tymczasowy bieżącego problemu jako...",
                  "Save temporary register of current problem as...",
                  "Зберегти тимчасовий регістр поточної задачі як..."}, "", false},
        {179, 5, {"Wczytaj rejestr tymczasowy bieżącego problemu z domyślnego pliku",
                  "Read temporary register of current problem from default file",
                  "Прочитати тимчасовий регістр поточної задачі з типового файлу"}, "", false},
        {194, 5, {"Wczytaj rejestr tymczasowy z pliku...", "Read temporary register from file...",
                  "Прочитати тимчасовий регістр з файлу..."}, "", false},
        {177, 5, {"Wyczyść rejestr tymczasowy bieżącego problemu", "Clear temporary register of current problem",
                  "Очистити тимчасовий регістр поточної задачі"}, "", false},
        {149, 5, {"Pomiń analizę bieżącego ruchu i przejdź do &następnego",
                  "Skip analysis of current move and go to the &next one",
                  "Пропустити аналіз поточного ходу й перейти до &наступного"}, "", false},
        {183, 5, {"Pokaż &id bieżącej pozycji i skopiuj je do schowka",
                  "Display &id of current position and copy it to clipboard",
                  "Показати &id поточної позиції й скопіювати його в буфер обміну"}, "", false},
        {184, 5, {"Uruchom test regresyjny (rozwiąż wszystkie problemy w bieżącym pliku)",
                  "Run regression test (solve all problems in the current file)",
                  "Запустити регресійний тест (розв'язати всі задачі поточного файлу)"}, "", false},
        {215, 5, {"Uruchom szybki test regresyjny (każdy problem rozwiązuj nie dłużej niż 64 s)",
                  "Run quick regression test (solve single problem for no longer than 64 sec.)",
                  "Запустити швидкий регресійний тест (кожну задачу розв'язувати не довше 64 с)"}, "", false},
        {180, 5, {"Pokaż bieżący stan rejestru globalnego (dane prekalkulowane w pamięci)",
                  "Display current status of global register (precalculated data in memory)",
                  "Показати поточний стан глобального регістру (попередньо обчислені дані в пам'яті)"}, "", false},
        {189, 5, {"Sprawdź pliki danych prekalkulowanych (rejestr globalny) na dysku",
                  "Verify files of precalulcated data (global register) on disk",
                  "Перевірити файли попередньо обчислених даних (глобальний регістр) на диску"}, "", false},
        {199, 5, {"Sprawdź pliki danych prekalkulowanych na dysku - wznów od typu bieżącej pozycji",
                  "Verify files of precalulcated data on disk - resume from cur.pos.type",
                  "Перевірити файли попередньо обчислених даних на диску - продовжити з типу поточної позиції"},
         "", false},
        {173, 5, {"Pokaż &maks. #n dla pozycji tego typu + następna pozycja",
                  "Show &max #n for positions of this type + next position",
                  "Показати &макс. #n для позицій цього типу + наступна позиція"}, "Ctrl+M", false},
        {174, 5, {"Pokaż maks. #n dla pozycji tego typu - poprzednia pozycja",
                  "Show max #n for positions of this type - previous position",
                  "Показати макс. #n для позицій цього типу - попередня позиція"}, "Ctrl+Shift+M", false},
        {175, 5, {"&Informacje o pozycji", "&Information about position", "&Інформація про позицію"}, "Ctrl+I", false},
        {205, 5, {"Wklej pozycję tego typu według indeksu", "Paste position of this type by index",
                  "Вставити позицію цього типу за індексом"}, "", false},
        {182, 5, {"Poprzednia pozycja tego typu", "Previous position of this type", "Попередня позиція цього типу"},
         "Ctrl+Shift+P", false},
        {181, 5, {"Następna pozycja tego typu", "Next position of this type", "Наступна позиція цього типу"},
         "Ctrl+Shift+N", false},
        {188, 5, {"Sprawdź poprawność wygenerowanych danych prekalkulowanych (Nalimov) dla tego typu pozycji",
                  "Verify correctness of generated precalculated data (Nalimov) for this position type",
                  "Перевірити правильність згенерованих попередньо обчислених даних (Nalimov) для цього типу позиції"},
         "", false},
        {206, 5, {"Sprawdź poprawność częściowo wygenerowanych danych prekalkulowanych dla tego typu pozycji",
                  "Verify correctness of partially generated precalculated data for this position type",
                  "Перевірити правильність частково згенерованих попередньо обчислених даних для цього типу позиції"},
         "", false},
        {172, 5, {"&Prekalkuluj dane (tablice Nalimova) dla tego typu pozycji",
                  "&Precalculate data (Nalimov tablebases) for this position type",
                  "&Попередньо обчислити дані (таблиці Nalimov) для цього типу позиції"}, "", false},
        {200, 6, {"&Wysoki", "&High", "&Високий"}, "", true},
        {201, 6, {"&Powyżej normalnego", "&Above normal", "&Вище звичайного"}, "", true},
        {202, 6, {"&Normalny", "&Normal", "&Звичайний"}, "", true},
        {203, 6, {"Poniżej &normalnego (zalecane)", "&Below normal (recommended)", "&Нижче звичайного (рекомендовано)"},
         "", true},
        {204, 6, {"&Niski", "&Low", "&Низький"}, "", true},
        {185, 7, {"&O programie", "&About", "&Про програму"}, "", false},
        {187, 7, {"&Otwórz readme.txt", "&Open readme.txt", "&Відкрити readme.txt"}, "", false},
        {198, 7, {"Otwórz &instrukcję (szybki start)", "Open &manual (quick start)",
                  "Відкрити &посібник (швидкий старт)"}, "", false},
        {165, 7, {"&Wątki...", "&Threads...", "&Потоки..."}, "", false},
    };
    // The same list at every call, built once even if two threads ask for it first at the same
    // time, as C++ guarantees for a local static. Pointers and references to its entries stay
    // valid as long as the program runs, because the list is const and never grows.
    return commands;
}
