/*
 * Builds the search form and carries values between its controls and the caller's criteria. The
 * constructor creates the controls and then calls Fill, which shows the criteria; OK runs Commit,
 * which parses and checks the controls and writes them back. Reset replaces the criteria by
 * defaults and calls Fill again. Fill and Commit have to agree on the default of each count,
 * because a default is shown as an empty field.
 */
#include "gui/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/window_texts.h"
#include "engine/heuristics/heuristics_text.h"
#include "problems/position_text.h"

namespace {

QString Tr(const TText& t) { return QString::fromUtf8(SelectLanguageText(t)); }

// Row i here labels m_aCounts[i] and takes its defaults from CountRules[i], so the three have to
// keep the same order.
const TText CountLabels[kCountPairs] = {
    {"Ilość bierek na szachownicy:", "Num.of pieces on board:", "Num.of pieces on board:"},
    {"Ilość figur na szachownicy:", "Num.of figures on board:", "Num.of figures on board:"},
    {"w tym białych:", "including white pieces:", "including white pieces:"},
    {"w tym czarnych:", "including black pieces:", "including black pieces:"},
    {"w tym białych figur:", "including white figures:", "including white figures:"},
    {"w tym czarnych figur:", "including black figures:", "including black figures:"},
    {"Ilość ciężkich figur:", "Number of major figures:", "Number of major figures:"},
    {"w tym białych:", "incl.white major figures:", "incl.white major figures:"},
    {"w tym czarnych:", "incl.black major figures:", "incl.black major figures:"},
    {"Ilość pionków:", "Number of pawns:", "Number of pawns:"},
    {"w tym białych:", "Including white pawns:", "Including white pawns:"},
    {"w tym czarnych:", "Including black pawns:", "Including black pawns:"},
};

QLineEdit* CountEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(62);
    e->setMaximumWidth(60);
    return e;
}

// A limit at its default shows as an empty field: with default 1, a value of 1 gives no text and 3
// gives "3". Commit hands the same default to ParseCountField.
QString CountText(int value, int dflt) { return value == dflt ? QString() : QString::number(value); }

}  // namespace

// Keeps a reference to the criteria, not a copy, so the caller's object must outlive the dialog
// and sees what Commit and Reset write at once, even if the dialog is then cancelled.
TFindDialog::TFindDialog(QWidget* owner, TFindCriteria& criteria, const QStringList& tags)
    : QDialog(owner), m_criteria(criteria), m_tags(tags) {
    setWindowTitle(Tr({"Znajdź", "Find", "Знайти"}));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    m_pName = new QLineEdit(this);
    m_pName->setMaxLength(254);
    form->addRow(Tr({"Szukaj w nazwie problemu\n(lub podaj FEN/id pozycji):",
                     "Search in problem description\n(or provide FEN/id):",
                     "Search in problem description\n(or provide FEN/id):"}),
                 m_pName);
    m_pCase = new QCheckBox(Tr({"Uwzgl.wielkość znaków", "Case sensitive", "Case sensitive"}), this);
    m_pRegex = new QCheckBox(Tr({"Wyrażenie regularne", "Regular expression", "Regular expression"}), this);
    auto* flags = new QHBoxLayout();
    flags->addWidget(m_pCase);
    flags->addWidget(m_pRegex);
    form->addRow(QString(), flags);
    // Takes the two member pointers by reference and sets them to the new edits, so each call both
    // lays out a row and initialises the members that Fill and Commit use.
    auto pair = [&](const QString& label, QLineEdit*& from, QLineEdit*& to) {
        auto* row = new QHBoxLayout();
        from = CountEdit(this);
        to = CountEdit(this);
        row->addWidget(new QLabel(Tr({"od", "from", "від"}), this));
        row->addWidget(from);
        row->addWidget(new QLabel(Tr({"do", "to", "до"}), this));
        row->addWidget(to);
        row->addStretch();
        form->addRow(label, row);
    };
    pair(Tr({"Mat w (ilość posunięć):", "Mate in (stipulation):", "Mate in (stipulation):"}), m_aMate[0], m_aMate[1]);
    for (int i = 0; i < kCountPairs; ++i) pair(Tr(CountLabels[i]), m_aCounts[i][0], m_aCounts[i][1]);
    m_pEdge = new QCheckBox(Tr({"Tylko gdy czarny król na bandzie", "Only when black king on the edge",
                                "Only when black king on the edge"}), this);
    m_pUnsolved = new QCheckBox(Tr({"Tylko nierozwiązane problemy", "Only unsolved problems", "Only unsolved problems"}), this);
    form->addRow(QString(), m_pEdge);
    form->addRow(QString(), m_pUnsolved);
    m_pFen = new QLineEdit(this);
    m_pFen->setMaxLength(254);
    form->addRow(Tr({"Szukaj wg FEN (pozycja):", "Search by FEN code:", "Search by FEN code:"}), m_pFen);
    m_pTag1 = new QComboBox(this);
    m_pTag2 = new QComboBox(this);
    for (QComboBox* c : {m_pTag1, m_pTag2}) c->setEditable(true);
    auto* tagRow = new QHBoxLayout();
    tagRow->addWidget(m_pTag1);
    tagRow->addWidget(m_pTag2);
    form->addRow(Tr({"Szukaj wg taga/tagów:", "Search by tag(s):", "Search by tag(s):"}), tagRow);
    m_pHeuristic = new QComboBox(this);
    m_pHeuristic->setEditable(true);
    m_pRelaxed = new QCheckBox(Tr({"uwzgl.rozluźnianie heurystyk:", "Incl.relaxed heuristics:", "Incl.relaxed heuristics:"}), this);
    auto* hRow = new QHBoxLayout();
    hRow->addWidget(m_pRelaxed);
    hRow->addWidget(m_pHeuristic);
    form->addRow(Tr({"Szukaj wg heurystyk:", "Search by heuristics:", "Search by heuristics:"}), hRow);
    m_pSafeMode = new QCheckBox(Tr({"Tylko z wymuszonym SafeMode", "Only with forced SafeMode", "Only with forced SafeMode"}), this);
    form->addRow(QString(), m_pSafeMode);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(Tr({"&Stop", "&Stop", "&Cтоп"}), QDialogButtonBox::RejectRole);
    QPushButton* reset = buttons->addButton(Tr({"Reset", "Reset", "Скинути"}), QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);
    // The button box's accepted signal is not connected, so the accept role alone does not close
    // the dialog. It closes with OK only through accept() here, once Commit returns an empty text.
    connect(ok, &QPushButton::clicked, this, [this] {
        const QString fault = Commit();
        if (fault.isEmpty()) {
            accept();
            return;
        }
        QMessageBox box(QMessageBox::Information, Tr({"Informacja", "Information", "Інформація"}), fault,
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &TFindDialog::Reset);
    // Has to come last: Fill writes to all the controls created above.
    Fill();
}

void TFindDialog::Fill() {
    m_pName->setText(QString::fromStdWString(m_criteria.m_wsName));
    m_pFen->setText(QString::fromStdString(m_criteria.m_sFen));
    m_pCase->setChecked(m_criteria.m_bCaseSensitive);
    m_pRegex->setChecked(m_criteria.m_bRegularExpression);
    m_aMate[0]->setText(CountText(m_criteria.m_nMateFrom, 1));
    m_aMate[1]->setText(CountText(m_criteria.m_nMateTo, 300));
    for (int i = 0; i < kCountPairs; ++i)
        for (int k = 0; k < 2; ++k)
            m_aCounts[i][k]->setText(CountText(m_criteria.m_aCounts[i][k],
                                               k == 0 ? CountRules[i].m_nDefaultFrom : CountRules[i].m_nDefaultTo));
    m_pEdge->setChecked(m_criteria.m_bBlackKingOnEdge);
    m_pUnsolved->setChecked(m_criteria.m_bUnsolvedOnly);
    m_pSafeMode->setChecked(m_criteria.m_bForcedSafeModeOnly);
    // Reset fills the same boxes again, so the old items are cleared first. Qt selects the first
    // item added to an empty box; index -1 undoes that, or an untouched box would add a tag to the
    // search.
    for (QComboBox* c : {m_pTag1, m_pTag2}) {
        c->clear();
        c->addItems(m_tags);
        c->setCurrentIndex(-1);
    }
    // The set is sorted, so tags come back in that order and not by the box they were typed in:
    // "b" and "a" return as "a" and "b". Two boxes show at most two tags.
    auto it = m_criteria.m_setTags.begin();
    if (it != m_criteria.m_setTags.end()) m_pTag1->setCurrentText(QString::fromStdWString(*it++));
    if (it != m_criteria.m_setTags.end()) m_pTag2->setCurrentText(QString::fromStdWString(*it));
    m_pHeuristic->clear();
    for (int i = 0; i < 32; ++i) {
        const uint32_t bit = 1u << i;
        const QString name = QString::fromLatin1(SpecialHeuristicName(bit));
        if (name.startsWith('.')) continue;
        // Two of the bits offer variants, told apart by the item's number. The extra numbers 5, 6,
        // 513 and 511 are not powers of two, so they cannot collide with the entry of another bit.
        // Commit passes the number to HeuristicChoiceOfValue, which splits it into mask and modes.
        if (bit == 0x4) {
            m_pHeuristic->addItem(QStringLiteral("SH_DONTLETKINGMOVE"), 5);
            m_pHeuristic->addItem(QStringLiteral("SH_DONTLETKINGMOVE with exceptions"), 6);
            m_pHeuristic->addItem(name, 4);
        } else if (bit == 0x200) {
            m_pHeuristic->addItem(name + QStringLiteral(" without other heuristics"), 512);
            m_pHeuristic->addItem(name + QStringLiteral(" with other heuristics"), 513);
            m_pHeuristic->addItem(name + QStringLiteral(" partially with other heuristics"), 511);
        } else {
            // Widened so that bit 31 is stored as the positive 2147483648; the cast to int32_t in
            // Commit brings back the same 32 bits.
            m_pHeuristic->addItem(name, static_cast<qlonglong>(bit));
        }
    }
    // The heuristic and its relaxed box start empty whatever the criteria hold, so an OK without a
    // new choice stores no heuristic.
    m_pHeuristic->setCurrentIndex(-1);
    m_pRelaxed->setChecked(false);
}

// Writes into the criteria as it goes. On a bad FEN the name and FEN are already stored and the
// rest keeps its former values; on a count fault the counts are stored too, but the tags, the
// heuristic and the last three flags are not.
QString TFindDialog::Commit() {
    TFindCriteria& c = m_criteria;
    c.m_wsName = m_pName->text().toStdWString();
    c.m_sFen = m_pFen->text().trimmed().toStdString();
    // An empty field means no search by position and skips the check.
    if (!c.m_sFen.empty() && !IsValidFEN(c.m_sFen))
        return Tr({"Nieprawidłowy kod FEN.", "Improper FEN code.", "Недійсний код FEN."});
    c.m_bCaseSensitive = m_pCase->isChecked();
    c.m_bRegularExpression = m_pRegex->isChecked();
    c.m_nMateFrom = ParseCountField(m_aMate[0]->text().toStdWString(), 1);
    c.m_nMateTo = ParseCountField(m_aMate[1]->text().toStdWString(), 300);
    for (int i = 0; i < kCountPairs; ++i) {
        c.m_aCounts[i][0] = ParseCountField(m_aCounts[i][0]->text().toStdWString(), CountRules[i].m_nDefaultFrom);
        c.m_aCounts[i][1] = ParseCountField(m_aCounts[i][1]->text().toStdWString(), CountRules[i].m_nDefaultTo);
    }
    const std::string fault = ValidateFindCriteria(c);
    if (!fault.empty()) return QString::fromStdString(fault);
    c.m_bBlackKingOnEdge = m_pEdge->isChecked();
    c.m_bUnsolvedOnly = m_pUnsolved->isChecked();
    c.m_bForcedSafeModeOnly = m_pSafeMode->isChecked();
    c.m_setTags.clear();
    // Blank boxes add nothing, and the same tag in both boxes gives one entry.
    for (QComboBox* box : {m_pTag1, m_pTag2}) {
        const QString t = box->currentText().left(127).trimmed();
        if (!t.isEmpty()) c.m_setTags.insert(t.toStdWString());
    }
    int32_t value = 0;
    // In an editable box the current index can still point to the item picked before the user
    // typed over it, so the item's number counts only while the text matches. Other text is looked
    // up by name, and an empty box leaves the value 0.
    if (m_pHeuristic->currentIndex() >= 0 && m_pHeuristic->currentText() == m_pHeuristic->itemText(m_pHeuristic->currentIndex()))
        value = static_cast<int32_t>(m_pHeuristic->currentData().toLongLong());
    else if (!m_pHeuristic->currentText().isEmpty())
        value = static_cast<int32_t>(FindSpecialHeuristicByName(m_pHeuristic->currentText().left(127).toStdString().c_str()));
    const THeuristicChoice h = HeuristicChoiceOfValue(value);
    c.m_nHeuristicsMask = h.m_nMask;
    c.m_chForceMateMode = h.m_chForceMateMode;
    c.m_byKingMode = h.m_byKingMode;
    // Relaxing is stored only along with a heuristic or the forced SafeMode filter; ticked alone
    // it becomes false.
    c.m_bRelaxed = (h.m_nMask != 0 || c.m_bForcedSafeModeOnly) && m_pRelaxed->isChecked();
    return {};
}

void TFindDialog::Reset() {
    // Copied before the assignment below, which would empty the set. These are the tags last
    // stored in the criteria: text typed into the boxes since then is replaced by Fill.
    const std::set<std::wstring> tags = m_criteria.m_setTags;
    m_criteria = TFindCriteria{};
    m_criteria.m_setTags = tags;  // the remembered tags stay
    Fill();
}
