/*
 * Builds the form dialogs of the solver from tables of controls, one table for each kind of form.
 * MakeSolverDialog picks the table and caption for a kind and hands both to a TFormDialog; it
 * neither fills in values nor shows the dialog. The control ids are the contract with the rest of
 * the program: the code that fills, checks and reads a form finds its fields by these numbers, so
 * an id changed here must change there too. The options table is kept in three languages and
 * turned into plain control rows for the language asked for, with shared help texts filled in on
 * the way.
 */
#include "gui/solver_dialogs.h"

#include <QAbstractButton>
#include <map>

#include "gui/form_dialog.h"
#include "gui/window_texts.h"
#include "stores/registers/register_commands.h"

namespace {

using K = TControlKind;

// The heuristics dialog: its labels and help texts are English in every
// language; only the caption follows the language.
std::vector<TControlSpec> HeuristicsControls() {
    // Each row gives id, kind, label, radio group, help text and a number for edit fields; values
    // left out at the end take the defaults of TControlSpec. Radio buttons with the same group
    // number exclude each other: 1043 and 1044 form group 1, the four FFM choices from 1621 on
    // form group 3. The order of rows matters more than the order of ids. Label 1032 begins a
    // sentence that checks 1030 and 1031 finish, and 1082 and 1084 only make sense below 1080.
    // Sections all carry id 0, so no section can be found by its id.
    return {
        {0, K::Section, "Black king"},
        {1010, K::Check, "Don't let bl.king move (unless immed.mate)", 0,
         "In a pass with this heuristic, mate counts as doubtful after any black king move that is not followed by an "
         "immediate mate."},
        {1015, K::Check, "allow exc", 0,
         "The black king is to be forced back at once after any move of its own (moves of blocked black pawns "
         "excepted)."},
        {1020, K::Check, "Don't let bl.king out of the edge", 0,
         "The black king has to stay on the edge line; otherwise mate counts as doubtful unless it is immediate."},
        {1025, K::Check, "incl.b2/b7/g2/g7"},
        {1032, K::Label, "Don't let bl.king"},
        {1030, K::Check, "out of ext.edge", 0, "The black king has to stay on the edge line or the line next to it."},
        {1031, K::Check, "move unless on the edge", 0,
         "The black king has to stay on the line next to the edge or move onto the edge only."},
        {1041, K::Check, "Keep king near corner, max.", 0,
         "The black king has to stay near a corner. Give the maximum distance and its unit: c2 is 3 squares, or 2 king "
         "moves, from the corner."},
        {1042, K::Edit, "", 0, "", 7},
        {1043, K::Radio, "squares", 1},
        {1044, K::Radio, "moves away", 1},
        {1040, K::Check, "Assert black king surrounded", 0,
         "Mate counts as doubtful when more than three unattacked squares surround the black king (with many "
         "exceptions)."},
        {1046, K::Check, "strict (max 2 free sqrs)"},
        {0, K::Section, "Dynamically relax edge/ext.edge heuristics"},
        {1407, K::Check, "on advanced pawn", 0,
         "Relax the edge heuristics dynamically on an advanced white pawn, on captured black figures, and after the "
         "deferred check."},
        {1420, K::Edit, "on figure(s) captured (0 = off)", 0, "", 7},
        {1416, K::Check, "also pawn(s)"},
        {1440, K::Edit, "defer check (moves)", 0, "", 7},
        {1445, K::Check, "applicable for ext.edge version ONLY", 0,
         "The dynamic relaxation then applies to the ext.edge form only."},
        {1450, K::Check, "skip defer check if balance change impossible"},
        {1452, K::Check, "let program automatically dyn.relax heuristics", 0,
         "The engine may relax the edge heuristics by itself; keep this on."},
        {0, K::Section, "Pieces"},
        {1211, K::Check, "Sweeping white rook", 0,
         "The zugzwang type in which a white rook on the first line forces black pawns forward."},
        {1060, K::Check, "Don't recede black king", 0, "The white king must not step back from the black king (miniatures)."},
        {1050, K::Check, "Are kings near?", 0,
         "The white king must stand next to the black king in the final mate, so mate is doubtful once it cannot get "
         "there in time (miniatures)."},
        {1070, K::Check, "Save queen/rook", 0,
         "Mate counts as doubtful once the last white major piece is captured (with exceptions such as a coming "
         "promotion)."},
        {1080, K::Check, "Don't lose any figures", 0,
         "Mate counts as doubtful once any white figure is captured, optionally also pawns or pawns near promotion."},
        {1082, K::Check, "including pawns"},
        {1084, K::Check, "including promotable pawns"},
        {1090, K::Check, "Don't leave main diagonal (wh.bishop)", 0, "A white bishop on the main diagonal must not leave it."},
        {1091, K::Edit, "Black piece not let leave main diagonal: ", 0, "", 7},
        {1100, K::Check, "Don't let promoted", 0, "Mate counts as doubtful once a black promoted figure (or queen) can move."},
        {1102, K::Radio, "queen", 2},
        {1104, K::Radio, "any figure move", 2},
        {1106, K::Check, "strict (less exceptions)"},
        {1110, K::Check, "Don't let black queen check twice", 0,
         "Mate counts as doubtful once a black queen checks the white king a second time."},
        {0, K::Section, "Figures not let unblock"},
        {1120, K::Check, "Don't let unblock figure", 0,
         "The given black figures must not move more than one square from their squares; blocked figures and figures "
         "merely not to be let go are two cases."},
        {1131, K::Edit, "#1", 0, "", 7}, {1132, K::Edit, "#2", 0, "", 7}, {1133, K::Edit, "#3", 0, "", 7},
        {1134, K::Edit, "#4", 0, "", 7}, {1135, K::Edit, "#5", 0, "", 7}, {1136, K::Edit, "#6", 0, "", 7},
        {1137, K::Edit, "#7", 0, "", 7}, {1138, K::Edit, "#8", 0, "", 7},
        {1139, K::Check, "let program apply this heuristics dynamically", 0,
         "SH_DONTLETFIGUREUNBLOCK may be set during the analysis (on by default); switching it off simplifies the "
         "analysis."},
        {0, K::Section, "Patterns"},
        {1178, K::Check, "Try reduce pos.to global reg. (endgame tablebase)", 0,
         "A reduced position without some white pieces is looked up in the endgame tables; mate counts as doubtful "
         "when even that position is not mate."},
        {1180, K::Check, "Check position on 3 moves to mate", 0,
         "Sub-positions with a final mate in 3 are checked for whether that mate looks possible."},
        {1170, K::Check, "Single queen mate", 0,
         "Every piece but the white queen and the black king is an immobile defender, and mate falls on dead-end "
         "squares."},
        {1172, K::Label, ""},
        {1174, K::Check, "Skip worst wh.moves", 0, "Experimental: skips the worst White moves; never set by the engine."},
        {1210, K::Check, "One color play possible", 0,
         "Legacy heuristic for opposite-coloured bishops: White moves only to squares the black bishops cannot reach; "
         "black bishop moves are skipped."},
        {1190, K::Check, "Key white figure", 0,
         "A safely placed white figure pins an important black figure; moves of that figure are not analysed."},
        {1200, K::Edit, "", 0, "", 7},
        {1300, K::Check, "Key line (vertical)", 0, "A legacy heuristic, no longer used."},
        {1310, K::Edit, "", 0, "", 7},
        {1320, K::Check, "Key diagonal", 0, "A legacy heuristic, no longer used."},
        {1330, K::Edit, "", 0, "", 7},
        {1340, K::Edit, "", 0, "", 7},
        {0, K::Section, "Zugzwang and sea snake"},
        {1370, K::Check, "Zugzwang position to return to", 0, "Detects a kind of zugzwang position."},
        {1371, K::Edit, "after", 0, "", 1023},
        {1350, K::Check, "Capture black knight", 0, "Capturing a black knight is the prerequisite of mate (legacy)."},
        {1360, K::Check, "Sea snake", 0,
         "The dual-zugzwang type with a black pendulum piece and a white king manoeuvre on a triangle. Set by hand it "
         "may not work as expected: only its detection by the engine fills all its data."},
        {1362, K::Edit, "approach", 0, "", 7},
        {1366, K::Edit, "turn back", 0, "", 7},
        {1375, K::Edit, "pendulum", 0, "", 7},
        {1376, K::Edit, "-", 0, "", 7},
        {1377, K::Edit, "only after", 0, "", 1023},
        {0, K::Section, "FindForcedMate"},
        {1600, K::Check, "First run FindForcedMate", 0,
         "White's moves are reduced to checks and mate threats, with built-in exceptions."},
        {1619, K::Label, "FFM with other heuristics"},
        {1621, K::Radio, "No", 3},
        {1620, K::Radio, "Yes", 3},
        {1622, K::Radio, "Partially", 3, "The other heuristics are then used only near the end of the analysis (the usual setting)."},
        {1623, K::Radio, "Partially + initial pass with edge heur.", 3,
         "A forced-mate run with a selected set of heuristics comes first and is then relaxed into a run of the kind "
         "\"Partially\"."},
        {1601, K::Radio, "check+excps", 4}, {1602, K::Radio, "threat #1", 4}, {1603, K::Radio, "#1+", 4},
        {1604, K::Radio, "#2", 4}, {1605, K::Radio, "#2+", 4}, {1611, K::Radio, "#3", 4},
        {1612, K::Radio, "#4", 4}, {1614, K::Radio, "#5", 4},
        {1606, K::Check, "add captures of fig.in bl.king neighborh.in FFM #2/#2+..."},
        {1631, K::Edit, "Let relax FFM ... time(s) and", 0,
         "Use this field to instruct the engine how many FindForcedMate runs are needed. For example if #1 is selected "
         "and this field specifies to perform 2 relaxations, also passes FFM#1+ and FFM#2 will be run. After last FFM "
         "run, this heuristics will be taken off.",
         7},
        {1615, K::Check, "run the whole FFM cycle twice (first with all other heuristics on)"},
        {0, K::Section, "Passes"},
        {1608, K::Check, "Let relax heuristics", 0,
         "Later passes with relaxed heuristics are named 1b, 1c, 1d and so on; the relaxation is automatic in a fixed "
         "order, and \"Show\" lists the whole path."},
        {1610, K::Check, "Let program run pass 2 (without heuristics)", 0,
         "Pass 2 runs without heuristics, except that quick mode (set in the options) still applies in it."},
        {1609, K::Check, "Enable heur.fallback", 0,
         "Heuristics fallback applies stricter heuristics later in a variant when the position type changes."},
        {1626, K::Edit, "Depth for quicker mate\n(empty for default)", 0,
         "Every analysed position is first searched for a short mate. Leave this field blank for default depth "
         "(usually #7, rarely engine selects #6 or #8), which is recommended.",
         14},
        {222, K::Label, ""},
    };
}

// One row of the options table before a language is chosen. OptionsControls turns each row into
// one TControlSpec, in the same order, so the row order here is the order of the finished list.
struct TOptionLabel {
    // Section headings use 0. The other ids are what the options code looks for, such as 951 for
    // the edit whose typed value refreshes label 952.
    int m_nId;
    TControlKind m_kind;
    // The texts stand in the order Polish, English, Ukrainian. An empty text is used where a label
    // row of its own, just above, already names the field.
    TText m_text;
    // Above 0 for radio buttons only, and the same for all buttons of one choice. It is also the
    // key under which these buttons share a help text, so two separate choices must not use the
    // same number within this dialog.
    int m_nGroup;
    // Must not be null, because the loop reads its first character. An empty string means that the
    // row has no help of its own; radio buttons and field 230 may then borrow one.
    const char* m_szHelp;
};

// The options dialog: every label in the three languages.
std::vector<TControlSpec> OptionsControls(int language) {
    // The table holds all three languages at once, so a single static copy serves every call and
    // the language is applied only in the loop below. Many settings take two rows: a label with
    // the text, then an edit or check with empty texts, as 960 followed by 925. Such pairs must
    // stay together. Labels 952 and 970 start empty because the window writes a live memory text
    // into them while 951 or 969 is edited. In each radio group the first button carries the help,
    // which the loop hands on to the others.
    static const TOptionLabel labels[] = {
        {0, K::Section, {"Wątki", "Threads", "Потоки"}, 0, ""},
        {861, K::Edit, {"Liczba wątków ^ liczba poziomów wielowątkowości", "Num.of threads ^ num.of multithreading levels",
                        "Кількість потоків ^ кількість рівнів багатопотоковості"}, 0,
         "The thread count applies to the first move of the analysis only; the rest is analysed in one thread with the "
         "temporary data of the first move. It is chosen from the hardware, and the engine may force more threads."},
        {866, K::Edit, {"^", "^", "^"}, 0,
         "How many of White's first moves are analysed in several threads (4^2 gives up to 16 threads). The default is "
         "1 level with at most 4 processors and 2 otherwise; the engine may force the levels."},
        {960, K::Label, {"Liczba poziomów schedulera (domyślnie=6, wył.=0)", "Num.of scheduler levels (default=6, off=0)",
                         "Кількість рівнів планувальника (типово=6, вимк.=0)"}, 0, ""},
        {925, K::Edit, {"", "", ""}, 0,
         "The scheduler switches between threads for White moves beyond the multithreading levels (up to the 8th move "
         "by default; 6 levels by default, at most 9). It does not work in FindForcedMate passes, breaks the order of "
         "log lines, and slows some positions down."},
        {971, K::Label, {"Własny scheduler", "Custom scheduler", "Власний планувальник"}, 0, ""},
        {972, K::Check, {"", "", ""}, 0, "The custom scheduler uses the scheduler in specific positions outside the scheduler "
                                         "levels; keep it on."},
        {961, K::Label, {"Liczba poziomów obserwatora (domyślnie=0, wył.=0)", "Num.of observer levels (default=0, off=0)",
                         "Кількість рівнів спостерігача (типово=0, вимк.=0)"}, 0, ""},
        {926, K::Edit, {"", "", ""}, 0, ""},
        {0, K::Section, {"Pamięć", "Memory", "Пам'ять"}, 0, ""},
        {910, K::Label, {"Dodawaj powtórzone pozycje do danych tymczasowych", "Add repeated positions to temporary data",
                         "Додавати повторені позиції до тимчасових даних"}, 0, ""},
        {921, K::Radio, {"Tak (tryb szybki)", "Yes (quick mode)", "Так (швидкий режим)"}, 1,
         "Safe mode does not add positions after a repetition to the temporary data of doubtful positions; quick mode "
         "is an implicit heuristic that does, which can in rare cases miss a solution, so the engine forces safe mode "
         "in some positions."},
        {922, K::Radio, {"Nie (tryb bezpieczny)", "No (safe mode)", "Ні (безпечний режим)"}, 1, ""},
        {950, K::Label, {"Maks. % RAM dla danych tymczasowych problemu", "Max. % of RAM that temporary data of a problem can occupy",
                         "Макс. % RAM для тимчасових даних задачі"}, 0, ""},
        {951, K::Edit, {"", "", ""}, 0,
         "The share of memory for the temporary data of the problem being solved; beyond it the results of the "
         "simplest positions (usually mates in 2) are removed."},
        {952, K::Label, {"", "", ""}, 0, ""},
        {968, K::Label, {"Maks. % pamięci dla danych prekalkulowanych", "Max. % of memory that precalculated/Nalimov data can occupy",
                         "Макс. % пам'яті для попередньо обчислених даних"}, 0, ""},
        {969, K::Edit, {"", "", ""}, 0,
         "The share of memory for precalculated data loaded from disk, beyond which the least recently used data is "
         "removed; the data are of the program's own format."},
        {970, K::Label, {"", "", ""}, 0, ""},
        {988, K::Label, {"Liczba poziomów ruchów z rozwiązaniami z https://tablebase.lichess.ovh (domyślnie=1, wył.=0, "
                         "także w GUI wył.=-1)",
                         "Num.of move levels with solutions taken from https://tablebase.lichess.ovh (default=1, off=0, "
                         "even in GUI off=-1)",
                         "Кількість рівнів ходів з розв'язками з https://tablebase.lichess.ovh (типово=1, вимк.=0, у GUI "
                         "вимк.=-1)"}, 0, ""},
        {987, K::Edit, {"", "", ""}, 0,
         "The online 7-piece tablebase is asked for the positions of that many first White moves (default 1: only the "
         "problem's position); its answers are kept per problem in the folder SavedTmpSyzygyData."},
        {965, K::Label, {"Zawsze czyść dane tymczasowe przy starcie rozwiązywania", "Always clear temporary data when starting solving",
                         "Завжди очищувати тимчасові дані на початку розв'язування"}, 0, ""},
        {966, K::Check, {"", "", ""}, 0, "Clearing the temporary data at every start forces a fresh analysis; meant for testing."},
        {0, K::Section, {"Okno", "Window", "Вікно"}, 0, ""},
        {930, K::Label, {"Zawsze pokazuj okno wyboru heurystyk", "Always display heuristics selection dialog",
                         "Завжди показувати вікно вибору евристик"}, 0, ""},
        {940, K::Check, {"", "", ""}, 0,
         "The heuristics dialog is then shown at every start of a search of the main problem; otherwise only when "
         "Ctrl is held while starting, or with the \"Select heuristics\" commands."},
        {974, K::Label, {"Zawsze pokazuj wariant główny przy przejściu do problemu", "Always display main variant when navigating to a problem",
                         "Завжди показувати основний варіант при переході до задачі"}, 0, ""},
        {973, K::Check, {"", "", ""}, 0, "Showing the main variant on navigation may spoil the solution for a user who wants to solve alone."},
        {975, K::Label, {"Używaj wariantu głównego jako wskazówek sortowania", "Use main variant as sort indications for engine (can speed up solving)",
                         "Використовувати основний варіант як вказівки сортування"}, 0, ""},
        {976, K::Radio, {"Nie", "No", "Ні"}, 2,
         "The White moves of the main variant (with the third choice, of all variants) are sorted as the best moves."},
        {977, K::Radio, {"Tak", "Yes", "Так"}, 2, ""},
        {978, K::Radio, {"Także inne warianty", "Also other variants", "Також інші варіанти"}, 2, ""},
        {980, K::Label, {"Minimalizuj program do obszaru powiadomień", "Minimize program to notification area (sys.tray)",
                         "Згортати програму в область сповіщень"}, 0, ""},
        {982, K::Radio, {"Nie", "No", "Ні"}, 3, "Normal, always to the notification area, or to the notification area only with Ctrl."},
        {983, K::Radio, {"Tak", "Yes", "Так"}, 3, ""},
        {984, K::Radio, {"Tylko z klawiszem Ctrl", "Only with Ctrl key", "Лише з клавішею Ctrl"}, 3, ""},
        {985, K::Label, {"Zapisuj pełny log analizy (niezalecane)", "Write full log of analysis (unrecommended)",
                         "Записувати повний журнал аналізу (не рекомендовано)"}, 0, ""},
        {986, K::Check, {"", "", ""}, 0,
         "The full log writes one file per thread, slows the analysis, can grow huge, holds position ids, and should be "
         "used with the scheduler off."},
        {992, K::Label, {"Ostrzegaj, jeśli to nie pierwsza instancja programu", "Warn if not the first instance of program",
                         "Попереджати, якщо це не перший екземпляр програми"}, 0, ""},
        {989, K::Radio, {"Nie", "No", "Ні"}, 4,
         "The three second-instance behaviours; a second instance shares the problem file and the memory ratios."},
        {990, K::Radio, {"Tak", "Yes", "Так"}, 4, ""},
        {991, K::Radio, {"Tylko informacja w pasku stanu", "Only info in status bar", "Лише інформація в рядку стану"}, 4, ""},
        {993, K::Label, {"Włącz ręczne sterowanie silnikiem", "Enable manual engine control", "Увімкнути ручне керування рушієм"}, 0, ""},
        {995, K::Radio, {"Nie", "No", "Ні"}, 5,
         "Manual engine control can cause missed or false solutions; its skip commands are in the progress panel's "
         "context menu."},
        {994, K::Radio, {"Tak (niezalecane)", "Yes (not recommended)", "Так (не рекомендовано)"}, 5, ""},
        {996, K::Label, {"Używaj predefiniowanych ustawień dla znanych kompozycji", "Use predefined optimized settings for known compositions",
                         "Використовувати попередньо визначені налаштування для відомих композицій"}, 0, ""},
        {997, K::Radio, {"Nie", "No", "Ні"}, 6, "Predefined settings exist for some known compositions; the third choice marks them in green."},
        {998, K::Radio, {"Tak", "Yes", "Так"}, 6, ""},
        {999, K::Radio, {"Tak+oznacz takie problemy", "Yes+mark such problems", "Так+позначати такі задачі"}, 6, ""},
        {224, K::Label, {"Automatyczny zapis danych tymczasowych", "Autosave of temporary data", "Автозбереження тимчасових даних"}, 0, ""},
        {229, K::Edit, {"co", "every", "кожні"}, 0,
         "The automatic save of the temporary data protects very long analyses (256 MB every 4 hours recommended); 0 MB "
         "or 0 minutes switches it off, and after a forced shutdown the program offers to resume."},
        {230, K::Edit, {"min.; rozmiar pliku:|MB", "min.; file size:|MB", "хв.; розмір файлу:|MB"}, 0, ""},
    };
    // The buttons of a group and the two auto-save fields share one help
    // text: each of them shows it.
    std::map<int, const char*> groupHelp;
    // Carries the help of edit 229 over to edit 230. These two are edits in group 0, so the
    // sharing by radio group does not reach them. It starts as an empty string and not as null, so
    // a row always gets a valid text.
    const char* autoSaveHelp = "";
    std::vector<TControlSpec> out;
    // A single pass from top to bottom: help is only handed downwards, from a row to later ones.
    // Moving a row that has a help text below the rows that borrow it would leave those without
    // help.
    for (const TOptionLabel& l : labels) {
        const char* help = l.m_szHelp;
        // Only radio buttons share by group. The other rows are all in group 0, and without this
        // test they would pass one help text on to every later row that has none.
        if (l.m_kind == K::Radio) {
            // The reference points into the map, so assigning to it stores the text for the rest
            // of the group. The first use of a group creates its entry with a null pointer, which
            // is why the borrowing branch tests for null: a first button without help simply keeps
            // its empty string.
            const char*& shared = groupHelp[l.m_nGroup];
            // A button with its own text replaces the shared one, and a button without takes it.
            // In group 1, row 921 stores the text on safe and quick mode, and row 922, whose help
            // is empty, then shows the same text.
            if (*help) shared = help;
            else if (shared) help = shared;
        }
        // Row 229 has to come before row 230 in the table; in the other order 230 would still find
        // the empty starting value.
        if (l.m_nId == 229) autoSaveHelp = help;
        // Replaces whatever help row 230 has in the table, so a text written there would not
        // appear. The text for both fields is edited in row 229.
        if (l.m_nId == 230) help = autoSaveHelp;
        // The number 14 goes to every row, whatever its kind, so unlike the heuristics table this
        // one cannot give a single edit field its own value. The help pointers refer to string
        // literals and stay valid after the function returns.
        out.push_back({l.m_nId, l.m_kind, SelectLanguageText(l.m_text, language), l.m_nGroup, help, 14});
    }
    return out;
}

// One edit field and below it the syntax it accepts, written as label rows. The labels are only
// text: the entry is checked by AcceptSortIndications when the user confirms, and a refused entry
// brings a message and leaves the dialog open. A change of the accepted syntax therefore has to be
// repeated in these lines.
std::vector<TControlSpec> SortIndicationControls() {
    // The edit has an empty label, so the caption of the dialog and the lines under it must
    // explain the field. In that syntax \"~Kg1-h1\" asks for the move to be tried last, and a
    // number with a dot in front ties an indication to one move.
    return {
        {1007, K::Edit, "", 0, "", 1023},
        {1800, K::Label, "Syntax: [ ~ ] [n.] [F] sqrFrom [| - | : | > ] sqrTo [ + | * ]"},
        {1801, K::Label, "Moves should be separated with a comma or semicolon."},
        {1802, K::Label, "  ~ means a suggestion to sort this move as the worst"},
        {1803, K::Label, "  * only if this piece cannot be captured after the move"},
        {1804, K::Label, "  > means a move that is not a capture ('-' is for any move)"},
        {1805, K::Label, "  n is an optional move number"},
    };
}

}  // namespace

// Help for buttons that are not rows of a control table, since the window adds them when it opens
// the form. Both the kind and the id must match, because an id has a meaning only within its own
// form. The text is English in every language, like the rest of the heuristics dialog.
const char* SolverButtonHelp(TFormKind kind, int id) {
    if (kind == TFormKind::Heuristics && id == 1255)
        return "Sort indications tell the engine which White moves to try first, or last, and can shorten the search "
               "a lot: for example \"Qd1-h5\" sorts that move as the best and \"~Kg1-h1\" as the worst. Instead of "
               "typing them, the options can let the engine use the main variant as sort indications.";
    // An empty string and not null, so the result can be used as text without a test. The \"Show\"
    // button, 1256, ends here as well.
    return "";
}

// The caller receives a new dialog and owns it through the returned pointer. It still has to fill
// in the values, connect the extra buttons and run the dialog. The language affects only the
// heuristics caption and the whole options form; the two move forms are always English, and the
// register form gets its texts from SaveRegisterDialogTexts, which takes no language.
std::unique_ptr<TFormDialog> MakeSolverDialog(QWidget* owner, TFormKind kind, int language) {
    switch (kind) {
    case TFormKind::Heuristics:
        // Only the caption is translated, so the table function needs no language argument.
        return std::make_unique<TFormDialog>(
            owner, QString::fromUtf8(SelectLanguageText({"Wybór heurystyk", "Selection of heuristics", "Вибір евристики "}, language)),
            HeuristicsControls(), 3);
    case TFormKind::Options: {
        // Kept in a variable because the cancel button is renamed before the dialog is handed
        // over. The button is looked up by its object name, \"c2\"; when no such button is found,
        // the dialog keeps the text it was built with.
        auto dialog = std::make_unique<TFormDialog>(
            owner, QString::fromUtf8(SelectLanguageText({"Opcje", "Options", "Параметри"}, language)), OptionsControls(language), 3);
        // Its buttons speak the window's language too.
        if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("c2")))
            cancel->setText(QString::fromUtf8(SelectLanguageText({"&Anuluj", "&Cancel", "&Скасувати"}, language)));
        return dialog;
    }
    case TFormKind::SortIndications: {
        // Wide enough for its caption and the syntax lines in one row each.
        auto dialog = std::make_unique<TFormDialog>(owner, QStringLiteral("Sort indications"), SortIndicationControls(), 1);
        // A lower limit in pixels, not a fixed size: the dialog can still be made wider.
        dialog->setMinimumWidth(520);
        return dialog;
    }
    case TFormKind::EnterMove: {
        // The form has the single field 1009 with no label, so only the caption tells the user
        // what to type. Whether the typed text is a legal move is not decided here.
        auto dialog = std::make_unique<TFormDialog>(owner, QStringLiteral("Enter move"),
                                                    std::vector<TControlSpec>{{1009, K::Edit, "", 0, "", 1023}}, 1);
        dialog->setMinimumWidth(320);
        return dialog;
    }
    case TFormKind::SaveRegister: {
        // The copy t has to live until the dialog is built, since the label of the compress check
        // below is a pointer into one of its strings.
        const TSaveRegisterDialogTexts t = SaveRegisterDialogTexts();
        // Joins label and unit, so that \"Size\" and \"MB\" would read \"Size (MB)\". The result
        // needs a name of its own: c_str() of an unnamed sum would point to freed memory by the
        // time the constructor reads the row.
        const std::string size = t.m_sSizeLabel + " (" + t.m_sUnit + ")";
        // The two rows use named ids in place of plain numbers, kSaveRegisterSize for the edit and
        // kSaveRegisterCompress for the check. Code that reads the form must use the same
        // constants.
        return std::make_unique<TFormDialog>(owner, QString::fromStdString(t.m_sCaption),
                                             std::vector<TControlSpec>{{kSaveRegisterSize, K::Edit, size.c_str(), 0, "", 1023},
                                                                       {kSaveRegisterCompress, K::Check, t.m_sCompress.c_str()}},
                                             1);
    }
    }
    // Reached for any kind without a case above, so a caller that may pass other kinds has to test
    // the pointer before using it. A new solver form needs both a case in this switch and a table
    // of controls.
    return nullptr;
}
