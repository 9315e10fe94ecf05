#include "gui/form_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString Name(int id) { return QStringLiteral("c%1").arg(id); }

// Help texts stay up long enough to be read. As a paragraph of rich text a
// long one wraps into a tip narrower than the screen (plain text stays one
// line), and its escaped quotes and ampersands read as themselves.
void SetHelp(QWidget* w, const char* help) {
    if (*help == 0) return;
    w->setToolTip(QStringLiteral("<p>") + QString::fromUtf8(help).toHtmlEscaped() + QStringLiteral("</p>"));
    w->setToolTipDuration(32000);
}

}  // namespace

TFormDialog::TFormDialog(QWidget* owner, const QString& caption, const std::vector<TControlSpec>& controls, int columns)
    : QDialog(owner) {
    setWindowTitle(caption);
    auto* outer = new QVBoxLayout(this);
    auto* content = new QWidget(this);
    std::vector<QGroupBox*> sections;
    QGroupBox* section = nullptr;
    QVBoxLayout* sectionLayout = nullptr;
    auto newSection = [&](const char* title) {
        section = new QGroupBox(QString::fromUtf8(title), content);
        sectionLayout = new QVBoxLayout(section);
        sectionLayout->setSpacing(2);
        sections.push_back(section);
    };
    // A long radio group (the forced-mate levels) takes several buttons per row.
    constexpr int kRadiosPerRow = 4;
    std::map<int, int> groupSizes;
    for (const TControlSpec& c : controls)
        if (c.m_kind == TControlKind::Radio) ++groupSizes[c.m_nGroup];
    std::map<int, std::pair<QGridLayout*, int>> radioGrids;
    for (size_t i = 0; i < controls.size(); ++i) {
        const TControlSpec& c = controls[i];
        if (c.m_kind == TControlKind::Section || section == nullptr) newSection(c.m_kind == TControlKind::Section ? c.m_szText : "");
        if (c.m_kind == TControlKind::Section) continue;
        const QString text = QString::fromUtf8(c.m_szText);
        QWidget* widget = nullptr;
        switch (c.m_kind) {
        case TControlKind::Check: {
            auto* box = new QCheckBox(text, section);
            m_mapButtons[c.m_nId] = box;
            widget = box;
            break;
        }
        case TControlKind::Radio: {
            auto* radio = new QRadioButton(text, section);
            QButtonGroup*& group = m_mapGroups[c.m_nGroup];
            if (group == nullptr) group = new QButtonGroup(this);
            group->addButton(radio);
            m_mapButtons[c.m_nId] = radio;
            if (groupSizes[c.m_nGroup] > kRadiosPerRow) {
                auto& [grid, placed] = radioGrids[c.m_nGroup];
                if (grid == nullptr) {
                    grid = new QGridLayout();
                    grid->setSpacing(2);
                    sectionLayout->addLayout(grid);
                }
                radio->setObjectName(Name(c.m_nId));
                SetHelp(radio, c.m_szHelp);
                grid->addWidget(radio, placed / kRadiosPerRow, placed % kRadiosPerRow);
                ++placed;
                continue;
            }
            widget = radio;
            break;
        }
        case TControlKind::Edit: {
            auto* row = new QWidget(section);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            // "before|after": a label on each side of the field (a unit).
            const qsizetype bar = text.indexOf(QLatin1Char('|'));
            const QString before = bar < 0 ? text : text.left(bar);
            if (!before.isEmpty()) h->addWidget(new QLabel(before, row));
            auto* edit = new QLineEdit(row);
            if (c.m_nMaxLength > 0) edit->setMaxLength(c.m_nMaxLength);
            edit->setObjectName(Name(c.m_nId));
            SetHelp(edit, c.m_szHelp);
            h->addWidget(edit, 1);
            if (bar >= 0) h->addWidget(new QLabel(text.mid(bar + 1), row));
            m_mapEdits[c.m_nId] = edit;
            const int id = c.m_nId;
            connect(edit, &QLineEdit::textChanged, this, [this, id] {
                if (m_fnEdited) m_fnEdited(id);
            });
            sectionLayout->addWidget(row);
            continue;
        }
        case TControlKind::Label: {
            auto* label = new QLabel(text, section);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            if (c.m_nId != 0) m_mapLabels[c.m_nId] = label;
            label->setObjectName(c.m_nId != 0 ? Name(c.m_nId) : QString());
            SetHelp(label, c.m_szHelp);
            // A caption whose check box has no text of its own: both on one
            // row, the box first, as a check box with its label reads.
            const TControlSpec* next = i + 1 < controls.size() ? &controls[i + 1] : nullptr;
            if (next != nullptr && next->m_kind == TControlKind::Check && *next->m_szText == 0) {
                auto* row = new QWidget(section);
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                auto* box = new QCheckBox(row);
                box->setObjectName(Name(next->m_nId));
                SetHelp(box, next->m_szHelp);
                m_mapButtons[next->m_nId] = box;
                label->setParent(row);
                label->setBuddy(box);
                h->addWidget(box, 0, Qt::AlignTop);
                h->addWidget(label, 1);
                sectionLayout->addWidget(row);
                ++i;
                continue;
            }
            widget = label;
            break;
        }
        case TControlKind::Section: break;
        }
        if (c.m_nId != 0) widget->setObjectName(Name(c.m_nId));
        SetHelp(widget, c.m_szHelp);
        sectionLayout->addWidget(widget);
    }
    // The sections fill the columns in their order, each one going to the
    // column that is shortest so far, so that no column runs far below the others.
    auto* columnsLayout = new QHBoxLayout(content);
    columnsLayout->setContentsMargins(0, 0, 0, 0);
    std::vector<QVBoxLayout*> columnLayouts;
    std::vector<int> heights(size_t(std::max(columns, 1)), 0);
    for (size_t c = 0; c < heights.size(); ++c) {
        columnLayouts.push_back(new QVBoxLayout());
        columnsLayout->addLayout(columnLayouts.back(), 1);
    }
    for (QGroupBox* s : sections) {
        const size_t c = size_t(std::min_element(heights.begin(), heights.end()) - heights.begin());
        columnLayouts[c]->addWidget(s);
        heights[c] += s->sizeHint().height() + columnLayouts[c]->spacing();
    }
    for (QVBoxLayout* c : columnLayouts) c->addStretch(1);

    // A dialog taller or wider than the screen scrolls its fields; OK and
    // Cancel stay in view below them.
    const QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize wanted = content->sizeHint();
    const QSize room(available.width() - 40, available.height() - 140);
    if (wanted.height() > room.height() || wanted.width() > room.width()) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("fields"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        scroll->setMinimumSize(std::min(wanted.width() + bar + 4, room.width()), std::min(wanted.height() + bar + 4, room.height()));
        outer->addWidget(scroll, 1);
    } else {
        // As wide as the fields ask: a narrower dialog would wrap the
        // captions into more lines than their rows were measured for.
        content->setMinimumWidth(wanted.width());
        outer->addWidget(content, 1);
    }
    m_pExtraButtons = new QWidget(this);
    auto* extra = new QHBoxLayout(m_pExtraButtons);
    extra->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pExtraButtons);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("c1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("c2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormDialog::Accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    setMaximumSize(available.size());
}

QAbstractButton* TFormDialog::AddButton(int id, const QString& text, const char* help, std::function<void()> action) {
    auto* button = new QPushButton(text, m_pExtraButtons);
    if (id != 0) button->setObjectName(Name(id));
    SetHelp(button, help);
    m_pExtraButtons->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [action] { action(); });
    return button;
}

void TFormDialog::SetLabelText(int id, const QString& text) {
    if (auto it = m_mapLabels.find(id); it != m_mapLabels.end()) it->second->setText(text);
    else if (auto e = m_mapEdits.find(id); e != m_mapEdits.end()) e->second->setText(text);
}

void TFormDialog::Write(const TDialogForm& form) {
    // Radio groups may show no choice at all: exclusivity off while set.
    for (auto& [group, buttons] : m_mapGroups) buttons->setExclusive(false);
    for (auto& [id, button] : m_mapButtons) {
        button->setChecked(form.Checked(id));
        button->setEnabled(form.m_setDisabled.count(id) == 0);
    }
    for (auto& [group, buttons] : m_mapGroups) buttons->setExclusive(true);
    for (auto& [id, edit] : m_mapEdits) {
        edit->setText(QString::fromStdString(form.Text(id)));
        edit->setEnabled(form.m_setDisabled.count(id) == 0);
    }
    // Only the labels the form speaks of change: the others are captions.
    for (auto& [id, label] : m_mapLabels)
        if (auto it = form.m_mapText.find(id); it != form.m_mapText.end()) label->setText(QString::fromStdString(it->second));
    // A caption that was empty now wraps: the columns measure their rows again.
    for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
}

TDialogForm TFormDialog::Read() const {
    TDialogForm form;
    for (const auto& [id, button] : m_mapButtons) {
        form.Check(id, button->isChecked());
        if (!button->isEnabled()) form.m_setDisabled.insert(id);
    }
    for (const auto& [id, edit] : m_mapEdits) {
        form.SetText(id, edit->text().toStdString());
        if (!edit->isEnabled()) form.m_setDisabled.insert(id);
    }
    for (const auto& [id, label] : m_mapLabels) form.SetText(id, label->text().toStdString());
    return form;
}

void TFormDialog::showEvent(QShowEvent* event) {
    // A window opens at most two thirds of the screen high: captions that
    // wrap would then be cut off at the bottom. The dialog takes the height
    // its fields need at its width, up to the screen.
    if (const QLayout* l = layout(); l != nullptr && l->hasHeightForWidth()) {
        const int needed = l->totalHeightForWidth(width());
        if (needed > height()) resize(width(), std::min(needed, maximumHeight()));
    }
    QDialog::showEvent(event);
}

void TFormDialog::Accept() {
    if (!m_fnAccept || m_fnAccept(Read())) accept();
}
