#pragma once

// The options page's own tabs: "személyes" (the ticket logo and signer), "a program
// paraméterei" (the stored options of one section, with their defaults and descriptions)
// and "definiálható mezők" (the definable ticket fields). The main window holds them on
// its options notebook; the program wires the services.

#include "tickets/deffields.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace zorb {

class ParamStore;
class SqlConnection;

struct OptionsServices
{
    SqlConnection* programDb = nullptr;
    SqlConnection* weighingDb = nullptr;
    ParamStore* params = nullptr; // options read at start; the personal tab writes through
    QString languageCode;         // of the descriptions; empty: the language in use
    // Column names of the ticket list (a definable field may not take one).
    std::function<QStringList()> listFieldNames;
    // A question with "|"-separated buttons; the 1-based answer (0: closed).
    std::function<int(QWidget* owner, const QString& caption, const QString& text, const QString& buttons,
                      int defaultButton, int escapeAnswer)>
        ask;
    // The picture of the logo is chosen (empty: cancelled).
    std::function<QString(QWidget* owner)> chooseLogo;
};

// "személyes": logo and signer of the ticket printout.
class TOptPersonal : public QWidget
{
    Q_OBJECT

public:
    TOptPersonal(const OptionsServices& services, QWidget* parent = nullptr);
    // Fills the controls from the options.
    void Load();
    // Stores the signer, the signer list, the logo width and position (leaving the page).
    void Save();
    // Stores a chosen logo file at once and shows it.
    void SetLogo(const QString& file);

    QGroupBox* gbmjegy = nullptr;
    QLabel* imlogo = nullptr;
    QPushButton* btnsellogo = nullptr;
    QSpinBox* elogoszel = nullptr;
    QRadioButton* rblogocenter = nullptr;
    QRadioButton* rblogopos = nullptr;
    QSpinBox* elogoposx = nullptr;
    QSpinBox* elogoposy = nullptr;
    QComboBox* cbalairok = nullptr;

private:
    void write(const QString& key, const QString& value);
    OptionsServices m_services;
};

// "a program paraméterei": the options of one section.
class TOptParams : public QWidget
{
    Q_OBJECT

public:
    TOptParams(const OptionsServices& services, QWidget* parent = nullptr);
    // Fills the sections and shows the first one (entering the options page).
    void Open();
    // Posts a pending edit and empties the grid (leaving the page).
    void Close();
    // Shows the options of section index of the box.
    void ShowSection(int index);
    // Posts the current row's edit (btnoptjav).
    void Apply();
    // The current row back to its default (btnoptdef).
    void SetDefault();
    // Whether a value was written since the program started.
    bool changed() const { return m_changed; }

    QComboBox* eszekciok = nullptr;
    QTableWidget* grpar = nullptr;
    QPushButton* btnoptjav = nullptr;
    QPushButton* btnoptdef = nullptr;

signals:
    void valueWritten();

private:
    void post(int row);
    void markRow(int row);
    OptionsServices m_services;
    bool m_filling = false;
    bool m_changed = false;
};

// "definiálható mezők": the definable ticket fields.
class TOptFields : public QWidget
{
    Q_OBJECT

public:
    TOptFields(const OptionsServices& services, QWidget* parent = nullptr);
    // Fills the grid from the stored definitions (the tab is shown).
    void Fill();
    // Stores the grid's definitions, asking first when some were removed (btnoptdefok).
    // Returns whether they were stored.
    bool Store();
    // The grid rows below the titles, cells as typed.
    QList<QStringList> rows() const;
    // The text a kind is shown with.
    QString kindText(MezodefKind kind) const;

    QTableWidget* sg = nullptr;
    QLabel* sghlplabel = nullptr;
    QPushButton* btnoptdefok = nullptr;
    QMenu* sgpopup = nullptr;

signals:
    void stored();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cellSelected(int row, int column);
    bool checkName(int row);
    void clicked(int row, int column);
    OptionsServices m_services;
    QList<Tmezodef> m_stored;
    int m_editRow = -1;
    bool m_checking = false;
};

} // namespace zorb
