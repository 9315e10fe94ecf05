// The problem selector: a box over the problem number in which the user
// types a problem's number (Enter goes there) or picks it from the list; in
// list mode every problem is listed with its stipulation and description.
// Moving through the list shows each problem at once.
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <cstdlib>

#include "gui/board_surface.h"
#include "gui/main_window.h"
#include "problems/chess_problem.h"

namespace {

// The leading decimal number of a text, 0 when it has none.
uint32_t LeadingNumber(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    return s.empty() || s[0] < '0' || s[0] > '9' ? 0 : static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10));
}

// Enter in the number box: the typed number is gone to, or nothing happens.
class TSelectorKeys : public QObject {
public:
    TSelectorKeys(QObject* parent, std::function<void()> enter, std::function<void()> escape)
        : QObject(parent), m_fnEnter(std::move(enter)), m_fnEscape(std::move(escape)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_fnEnter();
                return true;
            }
            if (key == Qt::Key_Escape) {
                m_fnEscape();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fnEnter, m_fnEscape;
};

// The focus going elsewhere in the window closes the box (not its own list
// popping up, nor another window coming to the front).
class TSelectorFocus : public QObject {
public:
    TSelectorFocus(QObject* parent, std::function<void()> left) : QObject(parent), m_fnLeft(std::move(left)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) m_fnLeft();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fnLeft;
};

}  // namespace

void TMainWindow::OpenProblemSelector(bool listMode) {
    CloseProblemSelector();
    if (!m_bReady || ConfirmSaveChangedProblem(false) != 0) return;
    const auto& problems = m_session.Collection().m_mapProblems;
    if (problems.empty()) return;
    auto* box = new QComboBox(m_pSurface);
    box->setObjectName(QStringLiteral("c501"));
    box->setEditable(!listMode);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(listMode ? 16 : 8);
    int current = 0;
    for (const auto& [id, p] : problems) {
        QString item = QString::number(id);
        if (listMode) {
            // At most the first 1000 characters of a description.
            const std::wstring description = p.m_wsDescription.substr(0, 1000);
            item += QStringLiteral(". #") + QString::number((p.m_shPlies + 1) / 2) + QStringLiteral(" ") +
                    QString::fromStdWString(description);
        }
        if (id == m_session.CurrentId()) current = box->count();
        box->addItem(item, QVariant::fromValue(id));
    }
    box->setCurrentIndex(current);
    // Over the problem number; the list below the side panel's left edge.
    const QRect number = m_pSurface->ProblemNumberRect();
    if (listMode) {
        box->setGeometry(400, number.top() + 27, 234, box->sizeHint().height());
    } else {
        const int digits = int(QString::number(problems.rbegin()->first).size());
        box->setGeometry(number.left(), number.top() + 2, std::max(number.width(), (digits + 2) * 10) + 24,
                         box->sizeHint().height());
    }
    // Moving through the list shows the problems; a final choice closes the box.
    connect(box, &QComboBox::currentIndexChanged, this, [this, box](int index) {
        if (index < 0 || box != m_pSelector) return;
        const uint32_t id = box->itemData(index).toUInt();
        if (id != m_session.CurrentId()) NavigateToProblem(id);
    });
    connect(box, &QComboBox::activated, this, [this, box](int) {
        if (box == m_pSelector) QTimer::singleShot(0, this, [this] { CloseProblemSelector(); });
    });
    // Escape or the focus gone: this box closes, not one opened after it.
    const auto closeLater = [this, guard = QPointer<QComboBox>(box)] {
        QTimer::singleShot(0, this, [this, guard] {
            if (guard != nullptr && guard == m_pSelector) CloseProblemSelector();
        });
    };
    if (box->lineEdit() != nullptr) {
        box->lineEdit()->selectAll();
        box->lineEdit()->installEventFilter(new TSelectorKeys(
            box,
            [this, box] {
                // A number without a problem leaves the box open.
                const uint32_t id = LeadingNumber(box->currentText());
                if (m_session.Collection().m_mapProblems.count(id) == 0) return;
                NavigateToProblem(id);
                QTimer::singleShot(0, this, [this] { CloseProblemSelector(); });
            },
            closeLater));
        box->lineEdit()->installEventFilter(new TSelectorFocus(box, closeLater));
    }
    box->installEventFilter(new TSelectorFocus(box, closeLater));
    m_pSelector = box;
    box->show();
    box->setFocus();
    if (listMode) box->showPopup();
}

void TMainWindow::CloseProblemSelector() {
    if (m_pSelector == nullptr) return;
    QComboBox* box = m_pSelector;
    m_pSelector = nullptr;
    box->hide();
    box->deleteLater();
    OnProblemShown();  // what the box only passed over is loaded for the problem it leaves shown
    Repaint();
}

void TMainWindow::NavigateToProblem(uint32_t id) {
    if (id == m_session.CurrentId() || m_session.Collection().m_mapProblems.count(id) == 0) return;
    const TNavigationGuard navigation(m_bNavigating);
    if (!navigation.Held()) return;
    // As every move to another problem: a run, the unsaved changes and the
    // memory of the problem left are dealt with first.
    if (LeaveCurrentProblem()) m_session.ShowProblemById(id, true);
    UpdateMenuState();
    Repaint();
}
