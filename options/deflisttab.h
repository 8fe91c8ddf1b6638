#pragma once

// "definiálható listák": the operator's own printed lists of the tickets. The lists on the
// left, the caption of the chosen one with the buttons to add, reset, delete and save; the
// fields offered and the list's columns side by side; width, alignment and weight of the
// chosen column; the page orientation and the list's total width against the usable one.
// The state is ListDesigner's; this tab shows it and passes the operator's actions on.

#include "options/listdesigner.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace zorb {

class TOptDefLists : public QWidget
{
    Q_OBJECT

public:
    TOptDefLists(SqlConnection* weighingDb, std::function<QList<ListField>()> fields, QWidget* parent = nullptr);

    ListDesigner& designer() { return m_designer; }

    // Reads the lists and the fields (at start).
    void ListakLoad();
    // The tab is shown: the fields offered again.
    void RefillFields();
    // Texts the window translation does not reach (the caption edit's placeholder, the
    // hints of the arrow buttons) and the total width, in the current language.
    void Retranslate();
    void ShowTotal();

    // The operator's actions, as the controls call them.
    void ListSelected(int index);
    void CaptionEntered();
    void NewListClicked();
    void AddClicked();
    void RemoveClicked();
    void ColumnSelected(int index);
    void ColumnPropsChanged();
    void PortraitChanged();
    void DefaultClicked();
    void DeleteClicked();
    void SaveClicked();

    QListWidget* ldlistak = nullptr;
    QLineEdit* ldeListaNev = nullptr;
    QPushButton* ldbtAddlista = nullptr;
    QListWidget* ldforras = nullptr;
    QListWidget* ldcel = nullptr;
    QPushButton* ldadd = nullptr;
    QPushButton* lddel = nullptr;
    QSpinBox* ldemezoszel = nullptr;
    QCheckBox* ldcbjobbra = nullptr;
    QCheckBox* ldcbbold = nullptr;
    QCheckBox* ldportrait = nullptr;
    QLabel* ldlbtotal = nullptr;
    QProgressBar* ldprindszel = nullptr;
    QPushButton* ldbtDefault = nullptr;
    QPushButton* ldbtTorles = nullptr;
    QPushButton* ldbtMentes = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLists();
    void showFields();
    void showColumns();
    void showColumnProps();
    void showListButtons();

    ListDesigner m_designer;
    bool m_showing = false;
};

} // namespace zorb
