#pragma once
// The find dialog: the criteria of a search over all problems, kept between
// openings by the caller. OK stores the values and stays open while one of
// them is out of range (the message names it); Reset puts every value back
// to its default but keeps the remembered tags.
#include <QDialog>
#include <QStringList>

#include "problems/problem_search.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    TFindDialog(QWidget* owner, TFindCriteria& criteria, const QStringList& tags);

    // Reads the controls into the criteria; the first fault's text, empty
    // when they hold (then the dialog closes with OK).
    QString Commit();
    void Reset();

private:
    void Fill();
    TFindCriteria& m_criteria;
    QStringList m_tags;
    QLineEdit* m_pName;
    QLineEdit* m_pFen;
    QCheckBox *m_pCase, *m_pRegex, *m_pEdge, *m_pUnsolved, *m_pSafeMode, *m_pRelaxed;
    QLineEdit* m_aMate[2];
    QLineEdit* m_aCounts[kCountPairs][2];
    QComboBox *m_pTag1, *m_pTag2, *m_pHeuristic;
};
