/*
 * Builds the list-designer tab and connects each control to a handler that passes the operator's
 * action to the owned ListDesigner and then redraws the affected widgets from its state. The
 * lists, offered fields, move buttons, list columns and column properties sit in five columns side
 * by side. Data goes one way: control, handler, m_designer, then the show* helpers read back
 * lists(), available(), columns() and the current indices. The m_showing flag is raised while
 * those helpers refill widgets, so the signals the refills raise (current row, spin value,
 * toggles) are not taken as the operator's actions. ListakLoad has to run before the tab shows
 * anything, since the designer starts with no lists.
 */
#include "options/deflisttab.h"

#include "core/errorlog.h"
#include "ui/translate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace zorb {

namespace {

// Sets the object name from a Latin-1 C string and returns the same pointer, so a widget can be
// created and named in one expression.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label gets the given widget as its buddy, so the label's mnemonic moves the focus to that
// widget.
QLabel* Caption(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = Named(new QLabel(text, parent), name);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// Every widget is created with this tab as its parent, so Qt owns and deletes them; the designer
// keeps the database and the field provider for its own loads.
TOptDefLists::TOptDefLists(SqlConnection* weighingDb, std::function<QList<ListField>()> fields, QWidget* parent)
    : QWidget(parent), m_designer(weighingDb, std::move(fields))
{
    setObjectName(QStringLiteral("pcoptdeflist"));

    ldlistak = Named(new QListWidget(this), "ldlistak");
    ldeListaNev = Named(new QLineEdit(this), "ldeListaNev");
    ldeListaNev->setMaxLength(60);
    ldbtAddlista = Named(new QPushButton(QStringLiteral("Új lista"), this), "ldbtAddlista");
    ldbtDefault = Named(new QPushButton(QStringLiteral("Alapértelmezett"), this), "ldbtDefault");
    ldbtTorles = Named(new QPushButton(QStringLiteral("Lista törlése"), this), "ldbtTorles");
    ldbtMentes = Named(new QPushButton(QStringLiteral("Lista mentése"), this), "ldbtMentes");
    ldforras = Named(new QListWidget(this), "ldforras");
    ldcel = Named(new QListWidget(this), "ldcel");
    ldadd = Named(new QPushButton(QStringLiteral(">"), this), "ldadd");
    lddel = Named(new QPushButton(QStringLiteral("<"), this), "lddel");
    ldemezoszel = Named(new QSpinBox(this), "ldemezoszel");
    // Widths outside 0..150 are clamped by the spin box. A stored width is rounded on the way in,
    // so 12.5 mm shows as 13.
    ldemezoszel->setRange(0, 150);
    ldemezoszel->setSuffix(QStringLiteral(" mm"));
    ldcbjobbra = Named(new QCheckBox(QStringLiteral("jobbra igazít"), this), "ldcbjobbra");
    ldcbbold = Named(new QCheckBox(QStringLiteral("félkövér"), this), "ldcbbold");
    ldportrait = Named(new QCheckBox(QStringLiteral("Nyomtatás álló lapra"), this), "ldportrait");
    ldlbtotal = Named(new QLabel(QStringLiteral("a lista szélessége:"), this), "ldlbtotal");
    ldlbtotal->setWordWrap(true);
    ldlbtotal->setContentsMargins(0, 3, 0, 3); // room for the accents of capitals (Ö, Ă)
    ldprindszel = Named(new QProgressBar(this), "ldprindszel");
    ldprindszel->setTextVisible(false);
    // The maximum is set by ShowTotal, which uses the usable width of the current orientation.
    ldprindszel->setMinimum(0);

    // Single selection keeps one current row, and that row is all the handlers read through
    // currentRow().
    for (QListWidget* box : {ldlistak, ldforras, ldcel}) {
        box->setSelectionMode(QAbstractItemView::SingleSelection);
        box->setMinimumWidth(200);
    }
    for (QPushButton* b : {ldadd, lddel})
        b->setFixedWidth(48);

    // Lists and what is done with them.
    auto* listsCol = new QVBoxLayout;
    listsCol->addWidget(Caption(this, "lbldlistak", QStringLiteral("Definiálható listák"), ldlistak));
    listsCol->addWidget(ldlistak, 1);
    listsCol->addWidget(ldeListaNev);
    listsCol->addWidget(ldbtAddlista);
    listsCol->addSpacing(8);
    listsCol->addWidget(ldbtDefault);
    listsCol->addWidget(ldbtTorles);
    listsCol->addWidget(ldbtMentes);

    auto* sourceCol = new QVBoxLayout;
    sourceCol->addWidget(Caption(this, "lbldforras", QStringLiteral("Választék"), ldforras));
    sourceCol->addWidget(ldforras, 1);

    auto* moveCol = new QVBoxLayout;
    moveCol->addStretch();
    moveCol->addWidget(ldadd);
    moveCol->addWidget(lddel);
    moveCol->addStretch();

    auto* targetCol = new QVBoxLayout;
    targetCol->addWidget(Caption(this, "lbldcel", QStringLiteral("Lista-elemek"), ldcel));
    targetCol->addWidget(ldcel, 1);

    auto* propsCol = new QVBoxLayout;
    propsCol->addWidget(Caption(this, "lbldmezoszel", QStringLiteral("a mező szélessége:"), ldemezoszel));
    propsCol->addWidget(ldemezoszel);
    propsCol->addWidget(ldcbjobbra);
    propsCol->addWidget(ldcbbold);
    propsCol->addSpacing(16);
    propsCol->addWidget(ldportrait);
    propsCol->addSpacing(8);
    propsCol->addWidget(ldlbtotal);
    propsCol->addWidget(ldprindszel);
    propsCol->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(listsCol, 3);
    layout->addLayout(sourceCol, 3);
    layout->addLayout(moveCol);
    layout->addLayout(targetCol, 3);
    layout->addLayout(propsCol, 2);

    // Lets eventFilter catch Return and Enter in the caption edit, so a typed caption is applied
    // as a rename.
    ldeListaNev->installEventFilter(this);
    // While showLists sets the current row itself, m_showing is true and the list is not loaded a
    // second time.
    connect(ldlistak, &QListWidget::currentRowChanged, this, Logged(this, [this](int row) {
        if (!m_showing)
            ListSelected(row);
    }));
    connect(ldbtAddlista, &QPushButton::clicked, this, Logged(this, [this] { NewListClicked(); }));
    connect(ldadd, &QPushButton::clicked, this, Logged(this, [this] { AddClicked(); }));
    connect(lddel, &QPushButton::clicked, this, Logged(this, [this] { RemoveClicked(); }));
    // A double click on an offered field or on a column does the same as the arrow buttons.
    connect(ldforras, &QListWidget::itemDoubleClicked, this, Logged(this, [this](QListWidgetItem*) { AddClicked(); }));
    connect(ldcel, &QListWidget::itemDoubleClicked, this, Logged(this, [this](QListWidgetItem*) { RemoveClicked(); }));
    connect(ldcel, &QListWidget::currentRowChanged, this, Logged(this, [this](int row) {
        if (!m_showing)
            ColumnSelected(row);
    }));
    // Each step of the spin box reaches SetColumnProps; the designer returns false when the
    // resulting spec is unchanged, and then nothing is redrawn.
    connect(ldemezoszel, &QSpinBox::valueChanged, this, Logged(this, [this](int) {
        if (!m_showing)
            ColumnPropsChanged();
    }));
    for (QCheckBox* box : {ldcbjobbra, ldcbbold}) {
        connect(box, &QCheckBox::toggled, this, Logged(this, [this](bool) {
            if (!m_showing)
                ColumnPropsChanged();
        }));
    }
    connect(ldportrait, &QCheckBox::toggled, this, Logged(this, [this](bool) {
        if (!m_showing)
            PortraitChanged();
    }));
    connect(ldbtDefault, &QPushButton::clicked, this, Logged(this, [this] { DefaultClicked(); }));
    connect(ldbtTorles, &QPushButton::clicked, this, Logged(this, [this] { DeleteClicked(); }));
    connect(ldbtMentes, &QPushButton::clicked, this, Logged(this, [this] { SaveClicked(); }));

    // No list is chosen yet, so all three list buttons are hidden and the caption edit stays
    // writable.
    showListButtons();
    Retranslate();
}

// ShowTotal is run here too, because the total-width text comes from a translated format.
void TOptDefLists::Retranslate()
{
    ldeListaNev->setPlaceholderText(Translate(QStringLiteral("fmain.ldeListaNev.placeholder"), QStringLiteral("a lista neve")));
    ldadd->setToolTip(Translate(QStringLiteral("fmain.ldadd.hint"), QStringLiteral("A kijelölt mező a listába kerül")));
    lddel->setToolTip(Translate(QStringLiteral("fmain.lddel.hint"), QStringLiteral("A kijelölt oszlop kikerül a listából")));
    ShowTotal();
}

// --- showing the state -------------------------------------------------------------------------

void TOptDefLists::showLists()
{
    // Each list item keeps the list identifier in Qt::UserRole; the row order matches
    // m_designer.lists(), so a row index can be handed straight to SelectList.
    m_showing = true;
    ldlistak->clear();
    for (const UserListDef& l : m_designer.lists()) {
        auto* item = new QListWidgetItem(l.caption, ldlistak);
        item->setData(Qt::UserRole, l.id);
    }
    // With no list chosen this gets -1, which leaves no current row; clearSelection also drops any
    // highlighted row.
    ldlistak->setCurrentRow(m_designer.currentList());
    if (m_designer.currentList() < 0)
        ldlistak->clearSelection();
    m_showing = false;
}

void TOptDefLists::showFields()
{
    m_showing = true;
    ldforras->clear();
    // The offered fields keep their name in Qt::UserRole; the row order is that of available(),
    // which AddClicked relies on when it passes the current row.
    for (const ListField& f : m_designer.available()) {
        auto* item = new QListWidgetItem(f.title, ldforras);
        item->setData(Qt::UserRole, f.name);
    }
    m_showing = false;
}

void TOptDefLists::showColumns()
{
    m_showing = true;
    ldcel->clear();
    // The item text is title, ", " and spec, for example a title T with spec 20;RB shows as "T,
    // 20;RB".
    for (const DesignedColumn& c : m_designer.columns()) {
        auto* item = new QListWidgetItem(c.text(), ldcel);
        item->setData(Qt::UserRole, c.field);
    }
    ldcel->setCurrentRow(m_designer.currentColumn());
    ldportrait->setChecked(m_designer.portrait());
    // The flag is dropped before showColumnProps, because that method raises and clears m_showing
    // on its own; called inside this guard it would end the guard early.
    m_showing = false;
    showColumnProps();
    ShowTotal();
}

void TOptDefLists::showColumnProps()
{
    const int i = m_designer.currentColumn();
    // With no column chosen the property widgets keep whatever values they last showed.
    if (i < 0)
        return;
    const DesignedColumn& c = m_designer.columns().at(i);
    const UserListColumn stored = c.stored();
    m_showing = true;
    ldemezoszel->setValue(int(std::lround(stored.widthMm())));
    ldcbjobbra->setChecked(stored.rightAligned());
    ldcbbold->setChecked(stored.bold());
    m_showing = false;
}

void TOptDefLists::showListButtons()
{
    // The traffic list can be reset to its default but not deleted; any chosen list can be saved,
    // and the caption of the traffic list cannot be edited.
    const bool chosen = m_designer.current() != nullptr;
    const bool traffic = m_designer.currentIsTraffic();
    ldbtDefault->setVisible(chosen && traffic);
    ldbtTorles->setVisible(chosen && !traffic);
    ldbtMentes->setVisible(chosen);
    ldeListaNev->setReadOnly(traffic);
}

void TOptDefLists::ShowTotal()
{
    // totalText feeds the total width to %.1f and the usable width to %d, in that order.
    const QString format = Translate(QStringLiteral("deflistw"), QStringLiteral("Összes szélesség: %.1f mm, használható: %d mm"));
    ldlbtotal->setText(m_designer.totalText(format));
    QPalette p = ldlbtotal->palette();
    // Red marks a list wider than the usable width; otherwise the tab's own text colour is put
    // back.
    p.setColor(QPalette::WindowText, m_designer.tooWide() ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    ldlbtotal->setPalette(p);
    ldprindszel->setMaximum(m_designer.usableWidthMm());
    // The bar value is capped at its maximum, so an over-wide list shows a full bar. For example,
    // a total of 212.6 mm rounds to 213, and with 190 mm usable the value is 190.
    ldprindszel->setValue(std::min(int(std::lround(m_designer.totalWidthMm())), m_designer.usableWidthMm()));
}

// --- the operator's actions --------------------------------------------------------------------

void TOptDefLists::ListakLoad()
{
    // The designer reloads with no list chosen and no columns, so the caption edit and its tooltip
    // are emptied to match.
    m_designer.ListakLoad();
    showLists();
    showFields();
    showColumns();
    ldeListaNev->clear();
    ldeListaNev->setToolTip(QString());
    showListButtons();
}

void TOptDefLists::RefillFields()
{
    // Column titles may change here as well as the offered fields, so both lists are redrawn.
    m_designer.RefillFields();
    showFields();
    showColumns();
}

void TOptDefLists::ListSelected(int index)
{
    // The caption is also put in the tooltip, because NewListClicked passes that tooltip as the
    // hint that tells whether the operator has typed a new name.
    m_designer.SelectList(index);
    const UserListDef* l = m_designer.current();
    ldeListaNev->setText(l ? l->caption : QString());
    ldeListaNev->setToolTip(l ? l->caption : QString());
    showFields();
    showColumns();
    showListButtons();
}

void TOptDefLists::CaptionEntered()
{
    // Rename returns false with no list chosen, for the traffic list, for an empty cleaned text or
    // for an unchanged caption, and then nothing is redrawn.
    if (m_designer.Rename(ldeListaNev->text())) {
        const UserListDef* l = m_designer.current();
        if (QListWidgetItem* item = ldlistak->item(m_designer.currentList()))
            item->setText(l->caption);
        // The edit gets the cleaned caption back, so removed "|" signs and line breaks disappear
        // from view.
        ldeListaNev->setText(l->caption);
    }
}

void TOptDefLists::NewListClicked()
{
    // An empty or blank edit does nothing, before the designer is asked.
    if (ldeListaNev->text().trimmed().isEmpty())
        return;
    // After the traffic list, which makes the edit read-only, the operator must be able to type
    // the new name.
    ldeListaNev->setReadOnly(false);
    // If the text still equals the tooltip (the chosen list's caption), the designer drops the
    // choice and the edit is cleared for a new name; any other text adds a list.
    switch (m_designer.NewList(ldeListaNev->text(), ldeListaNev->toolTip())) {
    case ListDesigner::NewListResult::Added: {
        const UserListDef* l = m_designer.current();
        ldeListaNev->setText(l->caption);
        ldeListaNev->setToolTip(l->caption);
        // The new list is the last one and the current one, so showLists selects it; showColumns
        // shows it empty.
        showLists();
        showFields();
        showColumns();
        showListButtons();
        ldlistak->setFocus();
        break;
    }
    case ListDesigner::NewListResult::StartNew:
        ldeListaNev->clear();
        ldeListaNev->setToolTip(QString());
        showLists();
        showListButtons();
        ldeListaNev->setFocus();
        break;
    case ListDesigner::NewListResult::Ignored: break;
    }
}

void TOptDefLists::AddClicked()
{
    // A result of -1 means no offered field was selected or the row was out of range, and nothing
    // changes.
    if (m_designer.AddColumn(ldforras->currentRow()) < 0)
        return;
    showFields();
    // The new column is chosen by the designer, so its 20 mm width appears in the property
    // widgets.
    showColumns();
}

void TOptDefLists::RemoveClicked()
{
    // Removing puts the field back at the end of the offered list, so both lists are redrawn.
    if (!m_designer.RemoveColumn(ldcel->currentRow()))
        return;
    showFields();
    showColumns();
}

void TOptDefLists::ColumnSelected(int index)
{
    // An out-of-range index leaves no column chosen, and showColumnProps then leaves the widgets
    // as they were.
    m_designer.SelectColumn(index);
    showColumnProps();
}

void TOptDefLists::ColumnPropsChanged()
{
    // All three widgets are read together, so one change rewrites the whole spec of the chosen
    // column.
    if (!m_designer.SetColumnProps(ldemezoszel->value(), ldcbjobbra->isChecked(), ldcbbold->isChecked()))
        return;
    const int i = m_designer.currentColumn();
    // Only this item's text is replaced, so the current row of ldcel stays where it is.
    if (QListWidgetItem* item = ldcel->item(i))
        item->setText(m_designer.columns().at(i).text());
    ShowTotal();
}

void TOptDefLists::PortraitChanged()
{
    // The usable width depends on the orientation, so the total text, its colour and the bar are
    // recomputed.
    m_designer.SetPortrait(ldportrait->isChecked());
    ShowTotal();
}

void TOptDefLists::DefaultClicked()
{
    // The default columns replace the current ones and the offered fields are rebuilt, so both
    // lists are redrawn.
    m_designer.LoadDefault();
    showFields();
    showColumns();
}

void TOptDefLists::DeleteClicked()
{
    // The traffic list or no chosen list gives false; the removal reaches the database only with
    // the next Save.
    if (!m_designer.DeleteList())
        return;
    ldeListaNev->clear();
    ldeListaNev->setToolTip(QString());
    showLists();
    showFields();
    showColumns();
    showListButtons();
}

void TOptDefLists::SaveClicked()
{
    // Without a chosen list or without a database nothing is stored and the widgets stay as they
    // are.
    if (!m_designer.Save(ldeListaNev->text()))
        return;
    const UserListDef* l = m_designer.current();
    // Save may have renamed the list through the edit's text, so the row and the edit show the
    // cleaned caption.
    if (QListWidgetItem* item = ldlistak->item(m_designer.currentList()))
        item->setText(l->caption);
    ldeListaNev->setText(l->caption);
    ldeListaNev->setToolTip(l->caption);
}

// Return or Enter without Shift in the caption edit runs CaptionEntered and is consumed here;
// every other event and key goes on to QWidget.
bool TOptDefLists::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ldeListaNev && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            RunLogged(this, [this] { CaptionEntered(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zorb
