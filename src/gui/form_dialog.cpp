#include "gui/form_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Name(int id) { return QStringLiteral("c%1").arg(id); }

// Help texts stay up long enough to be read.
void SetHelp(QWidget* w, const char* help) {
    if (*help == 0) return;
    w->setToolTip(QString::fromUtf8(help).toHtmlEscaped());
    w->setToolTipDuration(32000);
}

}  // namespace

TFormDialog::TFormDialog(QWidget* owner, const QString& caption, const std::vector<TControlSpec>& controls, int columns)
    : QDialog(owner) {
    setWindowTitle(caption);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    outer->addLayout(grid);
    QGroupBox* section = nullptr;
    QVBoxLayout* sectionLayout = nullptr;
    int sections = 0;
    auto newSection = [&](const char* title) {
        section = new QGroupBox(QString::fromUtf8(title), this);
        sectionLayout = new QVBoxLayout(section);
        sectionLayout->setSpacing(2);
        grid->addWidget(section, sections / columns, sections % columns, Qt::AlignTop);
        ++sections;
    };
    for (const TControlSpec& c : controls) {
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
            widget = radio;
            break;
        }
        case TControlKind::Edit: {
            auto* row = new QWidget(section);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            if (*c.m_szText) h->addWidget(new QLabel(text, row));
            auto* edit = new QLineEdit(row);
            if (c.m_nMaxLength > 0) edit->setMaxLength(c.m_nMaxLength);
            edit->setObjectName(Name(c.m_nId));
            SetHelp(edit, c.m_szHelp);
            h->addWidget(edit, 1);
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
            widget = label;
            break;
        }
        case TControlKind::Section: break;
        }
        if (c.m_nId != 0) widget->setObjectName(Name(c.m_nId));
        SetHelp(widget, c.m_szHelp);
        sectionLayout->addWidget(widget);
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
}

QAbstractButton* TFormDialog::AddButton(const QString& text, std::function<void()> action) {
    auto* button = new QPushButton(text, m_pExtraButtons);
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
    for (auto& [id, label] : m_mapLabels) label->setText(QString::fromStdString(form.Text(id)));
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

void TFormDialog::Accept() {
    if (!m_fnAccept || m_fnAccept(Read())) accept();
}
