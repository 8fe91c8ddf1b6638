/*
 * Holds three option tabs that work through the shared OptionsServices. TOptPersonal reads the
 * ticket logo, its size and position and the signer from the params, and writes them on Save; the
 * logo path is written as soon as a file is chosen. TOptParams shows the option rows of one
 * section in a grid and writes a value as soon as its cell changes. TOptFields edits the definable
 * fields in a grid, checks a typed name against the list's field names, and stores every row on
 * its button. Each grid tab raises a flag (m_filling, m_checking) while it fills itself, so its
 * own changes are not taken as the operator's edits.
 */
#include "options/optionspages.h"

#include "common/textformat.h"
#include "core/optionrows.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "ui/translate.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zorb {

namespace {

// Without params the default is returned, so each tab still opens without a parameter source.
QString Opt(const OptionsServices& s, const QString& key, const QString& def = {})
{
    return s.params ? s.params->readText(key, def) : def;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Widths and positions on the ticket are entered in whole millimetres from 0 to 300.
QSpinBox* MmEdit(QWidget* parent, const char* name)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setRange(0, 300);
    return e;
}

} // namespace

// --- personal tab ----------------------------------------------------------------------------

TOptPersonal::TOptPersonal(const OptionsServices& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("pcoptszemelyes"));
    auto* layout = new QVBoxLayout(this);
    gbmjegy = new QGroupBox(QStringLiteral("logo a mérlegjegyen"), this);
    gbmjegy->setObjectName(QStringLiteral("gbmjegy"));
    auto* g = new QGridLayout(gbmjegy);
    imlogo = new QLabel(gbmjegy);
    imlogo->setObjectName(QStringLiteral("imlogo"));
    imlogo->setFixedSize(240, 120);
    imlogo->setFrameShape(QFrame::StyledPanel);
    imlogo->setAlignment(Qt::AlignCenter);
    g->addWidget(imlogo, 0, 0, 4, 1);
    btnsellogo = Button(gbmjegy, "btnsellogo", QStringLiteral("Kép kiválasztása"));
    g->addWidget(btnsellogo, 0, 1, 1, 3);
    auto* lszel = new QLabel(QStringLiteral("Szélesség (mm):"), gbmjegy);
    lszel->setObjectName(QStringLiteral("llogoszel"));
    g->addWidget(lszel, 1, 1);
    elogoszel = MmEdit(gbmjegy, "elogoszel");
    g->addWidget(elogoszel, 1, 2);
    auto* lpoz = new QLabel(QStringLiteral("Pozíció:"), gbmjegy);
    lpoz->setObjectName(QStringLiteral("llogopoz"));
    g->addWidget(lpoz, 2, 1);
    rblogocenter = new QRadioButton(QStringLiteral("középen, fent"), gbmjegy);
    rblogocenter->setObjectName(QStringLiteral("rblogocenter"));
    g->addWidget(rblogocenter, 2, 2, 1, 3);
    rblogopos = new QRadioButton(gbmjegy);
    rblogopos->setObjectName(QStringLiteral("rblogopos"));
    auto* posRow = new QHBoxLayout;
    posRow->addWidget(rblogopos);
    elogoposx = MmEdit(gbmjegy, "elogoposx");
    posRow->addWidget(elogoposx);
    auto* lx = new QLabel(QStringLiteral("x"), gbmjegy);
    lx->setObjectName(QStringLiteral("llogox"));
    posRow->addWidget(lx);
    elogoposy = MmEdit(gbmjegy, "elogoposy");
    posRow->addWidget(elogoposy);
    auto* lmm = new QLabel(QStringLiteral("mm"), gbmjegy);
    lmm->setObjectName(QStringLiteral("llogomm"));
    posRow->addWidget(lmm);
    posRow->addStretch();
    g->addLayout(posRow, 3, 2, 1, 3);
    // The two radio buttons are put in one exclusive group: either the centred position or an
    // explicit x and y.
    auto* group = new QButtonGroup(this);
    group->addButton(rblogocenter);
    group->addButton(rblogopos);
    layout->addWidget(gbmjegy);

    auto* signerRow = new QHBoxLayout;
    auto* lal = new QLabel(QStringLiteral("Aláíró a mérlegjegyen:"), this);
    lal->setObjectName(QStringLiteral("lalairo"));
    signerRow->addWidget(lal);
    cbalairok = new QComboBox(this);
    cbalairok->setObjectName(QStringLiteral("cbalairok"));
    cbalairok->setEditable(true);
    cbalairok->setInsertPolicy(QComboBox::NoInsert);
    cbalairok->setMinimumWidth(300);
    signerRow->addWidget(cbalairok);
    signerRow->addStretch();
    layout->addLayout(signerRow);
    layout->addStretch();

    // chooseLogo is optional; an empty path from it means nothing was chosen, and nothing changes.
    connect(btnsellogo, &QPushButton::clicked, this, [this] {
        if (m_services.chooseLogo) {
            const QString file = m_services.chooseLogo(this);
            if (!file.isEmpty())
                SetLogo(file);
        }
    });
    // The x and y edits are enabled only with the explicit position. The lambda is also called
    // once after Load, because toggled fires only when the state actually changes.
    auto positionEnabled = [this] {
        elogoposx->setEnabled(rblogopos->isChecked());
        elogoposy->setEnabled(rblogopos->isChecked());
    };
    connect(rblogopos, &QRadioButton::toggled, this, positionEnabled);
    Load();
    positionEnabled();
}

void TOptPersonal::Load()
{
    cbalairok->clear();
    // The offered signers are stored in one text, separated by "|"; empty parts are skipped.
    const QStringList signers = Opt(m_services, QStringLiteral("mjegy.alairok")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    cbalairok->addItems(signers);
    cbalairok->setEditText(Opt(m_services, QStringLiteral("mjegy.alairo")));
    const QString logo = Opt(m_services, QStringLiteral("mjegy.logonev"));
    imlogo->clear();
    // A missing or unreadable logo file leaves the preview blank; a readable one is scaled into
    // the fixed 240x120 label, keeping its aspect ratio.
    if (!logo.isEmpty() && QFileInfo::exists(logo)) {
        const QPixmap pm(logo);
        if (!pm.isNull())
            imlogo->setPixmap(pm.scaled(imlogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // "cxt" is the default used when no position is stored.
    const LogoPosition p = ParseLogoPosition(Opt(m_services, QStringLiteral("mjegy.logopoz"), QStringLiteral("cxt")));
    rblogocenter->setChecked(p.centred);
    rblogopos->setChecked(!p.centred);
    elogoposx->setValue(p.x);
    elogoposy->setValue(p.y);
    // An empty or non-numeric width reads as 0.
    elogoszel->setValue(Opt(m_services, QStringLiteral("mjegy.logoszel")).toInt());
}

void TOptPersonal::write(const QString& key, const QString& value)
{
    // Without the program database nothing is written.
    if (m_services.programDb)
        WriteParam(*m_services.programDb, m_services.params, key, value, QString());
}

void TOptPersonal::SetLogo(const QString& file)
{
    // The path is written at once and does not wait for Save.
    write(QStringLiteral("mjegy.logonev"), file);
    const QPixmap pm(file);
    imlogo->clear();
    if (!pm.isNull())
        imlogo->setPixmap(pm.scaled(imlogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TOptPersonal::Save()
{
    const QString signer = cbalairok->currentText().trimmed();
    // The signer is written even when empty, which clears the stored one.
    write(QStringLiteral("mjegy.alairo"), signer);
    QStringList offered;
    for (int i = 0; i < cbalairok->count(); ++i)
        offered << cbalairok->itemText(i);
    // The offered list is rewritten only when a non-empty signer is not yet among the items; the
    // combo box is then refilled and the typed text put back.
    if (!signer.isEmpty() && !offered.contains(signer)) {
        const QStringList kept = SignersAfterChoice(offered, signer);
        write(QStringLiteral("mjegy.alairok"), SignersText(kept));
        cbalairok->clear();
        cbalairok->addItems(kept);
        cbalairok->setEditText(signer);
    }
    write(QStringLiteral("mjegy.logoszel"), QString::number(elogoszel->value()));
    write(QStringLiteral("mjegy.logopoz"),
          LogoPositionText({rblogocenter->isChecked(), elogoposx->value(), elogoposy->value()}));
}

// --- options grid ---------------------------------------------------------------------------

TOptParams::TOptParams(const OptionsServices& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    // The grid has three columns; only the value column can be edited, because ShowSection makes
    // the other two read-only.
    setObjectName(QStringLiteral("pcoptpar"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lsz = new QLabel(QStringLiteral("Szekciók:"), this);
    lsz->setObjectName(QStringLiteral("lszekciok"));
    top->addWidget(lsz);
    eszekciok = new QComboBox(this);
    eszekciok->setObjectName(QStringLiteral("eszekciok"));
    eszekciok->setMinimumWidth(220);
    top->addWidget(eszekciok);
    btnoptjav = Button(this, "btnoptjav", QStringLiteral("módosítások érvényesítése"));
    btnoptdef = Button(this, "btnoptdef", QStringLiteral("alapértelmezett érték"));
    top->addWidget(btnoptjav);
    top->addWidget(btnoptdef);
    top->addStretch();
    layout->addLayout(top);
    grpar = new QTableWidget(0, 3, this);
    grpar->setObjectName(QStringLiteral("grpar"));
    grpar->setHorizontalHeaderLabels({QStringLiteral("KOD"), QStringLiteral("ERTEK"), QStringLiteral("NEV")});
    grpar->verticalHeader()->hide();
    grpar->setSelectionMode(QAbstractItemView::SingleSelection);
    grpar->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // Column widths are measured in average characters of the grid's font, plus room for margins.
    const int ch = grpar->fontMetrics().averageCharWidth();
    grpar->setColumnWidth(0, 28 * ch + 12); // the longest keys are read whole
    grpar->horizontalHeader()->setStretchLastSection(true);
    grpar->setColumnWidth(1, 30 * ch + 12);
    grpar->setColumnWidth(2, 80 * ch + 12);
    layout->addWidget(grpar, 1);

    connect(eszekciok, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_filling)
            ShowSection(i);
    });
    // Only edits of the value column are written; key and name changes cannot come from the
    // operator.
    connect(grpar, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item->column() == 1)
            post(item->row());
    });
    connect(btnoptjav, &QPushButton::clicked, this, &TOptParams::Apply);
    connect(btnoptdef, &QPushButton::clicked, this, &TOptParams::SetDefault);
}

void TOptParams::Open()
{
    // Filling the combo box sets its current index by itself, and the flag keeps that from loading
    // a section. setCurrentIndex(0) may not emit, since the index is already 0, so ShowSection(0)
    // is called directly.
    m_filling = true;
    eszekciok->clear();
    eszekciok->addItems(Translate(QStringLiteral("sys.szekciok"), QStringLiteral("Program")).split(QLatin1Char('|')));
    m_filling = false;
    eszekciok->setCurrentIndex(0);
    ShowSection(0);
}

void TOptParams::Close()
{
    grpar->setCurrentCell(-1, -1); // an open edit is posted first
    m_filling = true;
    // Clearing the rows emits item signals, and the flag keeps them from being written.
    grpar->setRowCount(0);
    m_filling = false;
}

void TOptParams::ShowSection(int index)
{
    // Without the program database the grid keeps its current rows.
    if (!m_services.programDb)
        return;
    // The section index and the "sys.szekcio" parameter together give the key prefix of the rows
    // shown.
    const QString prefix = OptionSectionPrefix(Opt(m_services, QStringLiteral("sys.szekcio")), index);
    // An empty languageCode in the services means the current language.
    const QString language = m_services.languageCode.isEmpty() ? CurrentLanguageCode() : m_services.languageCode;
    const QList<OptionRow> rows = ReadOptionRows(*m_services.programDb, prefix, language);
    m_filling = true;
    grpar->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const OptionRow& o = rows.at(r);
        auto* key = new QTableWidgetItem(o.key);
        key->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        auto* value = new QTableWidgetItem(o.value);
        // The default value is kept in the value item itself, where markRow and SetDefault find
        // it.
        value->setData(Qt::UserRole, o.defaultValue);
        auto* name = new QTableWidgetItem(o.description);
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        name->setToolTip(o.description);
        grpar->setItem(r, 0, key);
        grpar->setItem(r, 1, value);
        grpar->setItem(r, 2, name);
        markRow(r);
    }
    m_filling = false;
    // The value cell of the first row becomes current, ready for typing.
    if (!rows.isEmpty())
        grpar->setCurrentCell(0, 1);
}

void TOptParams::markRow(int row)
{
    QTableWidgetItem* value = grpar->item(row, 1);
    if (!value)
        return;
    OptionRow o;
    o.value = value->text();
    o.defaultValue = value->data(Qt::UserRole).toString();
    QFont f = grpar->font();
    // A value that differs from its default is shown in bold.
    f.setBold(OptionDiffersFromDefault(o));
    const bool wasFilling = m_filling;
    // setFont emits itemChanged; the flag is set to keep the row from being written again, then
    // restored to its earlier state so a surrounding fill stays guarded.
    m_filling = true;
    value->setFont(f);
    m_filling = wasFilling;
}

void TOptParams::post(int row)
{
    QTableWidgetItem* key = grpar->item(row, 0);
    QTableWidgetItem* value = grpar->item(row, 1);
    if (!key || !value || !m_services.programDb)
        return;
    // valueWritten is emitted and m_changed set only when the write succeeds; the bold mark is
    // refreshed either way.
    if (WriteOptionValue(*m_services.programDb, key->text(), value->text())) {
        m_changed = true;
        emit valueWritten();
    }
    markRow(row);
}

void TOptParams::Apply()
{
    // Clicking the button ends an open edit, which posts it; the commit keeps its context.
    if (QWidget* editor = grpar->indexWidget(grpar->currentIndex()))
        editor->clearFocus();
    // Nothing is committed when no transaction is active or there is no database.
    if (m_services.programDb && m_services.programDb->transaction().isActive())
        m_services.programDb->transaction().commitRetaining();
}

void TOptParams::SetDefault()
{
    // Without a current row, or without a value item, nothing changes.
    const int row = grpar->currentRow();
    if (row < 0 || !grpar->item(row, 1))
        return;
    QTableWidgetItem* value = grpar->item(row, 1);
    value->setText(value->data(Qt::UserRole).toString()); // posts through itemChanged
}

// --- definable fields ----------------------------------------------------------------------

TOptFields::TOptFields(const OptionsServices& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    // Six columns; the event filter catches the grid losing focus while a typed name is still
    // unchecked.
    setObjectName(QStringLiteral("pcoptdef"));
    auto* layout = new QVBoxLayout(this);
    sg = new QTableWidget(0, 6, this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->verticalHeader()->hide();
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setColumnWidth(1, 80 * 2);
    sg->setColumnWidth(3, 40 * 2);
    sg->setColumnWidth(4, 400);
    sg->setColumnWidth(5, 50 * 2);
    sg->installEventFilter(this);
    layout->addWidget(sg, 1);
    auto* bottom = new QHBoxLayout;
    sghlplabel = new QLabel(this);
    sghlplabel->setObjectName(QStringLiteral("sghlplabel"));
    sghlplabel->setWordWrap(true);
    bottom->addWidget(sghlplabel, 1);
    btnoptdefok = Button(this, "btnoptdefok", QStringLiteral("módosítások érvényesítése"));
    bottom->addWidget(btnoptdefok);
    layout->addLayout(bottom);

    sgpopup = new QMenu(this);
    sgpopup->setObjectName(QStringLiteral("sgpopup"));
    // Each menu entry carries a translated text with its "&" mnemonic and a fixed object name.
    for (const auto& [name, key, text] :
         {std::tuple{"sgpopupszoveg", "fmain.sgpopupszoveg", "&Szöveg"}, std::tuple{"sgpopupvalasztek", "fmain.sgpopupvalasztek", "&Választék"},
          std::tuple{"sgpopuplista", "fmain.sgpopuplista", "&Lista"}}) {
        QAction* a = sgpopup->addAction(Translate(QString::fromLatin1(key), QString::fromUtf8(text)));
        a->setObjectName(QString::fromLatin1(name));
    }

    connect(sg, &QTableWidget::currentCellChanged, this, [this](int row, int column, int previousRow, int) {
        // Leaving the name cell just typed in tests the name.
        if (m_editRow >= 0 && !(row == m_editRow && column == 0) && !checkName(m_editRow)) {
            const int back = m_editRow;
            // The return to the name cell is queued, so the current-cell change under way finishes
            // first.
            QMetaObject::invokeMethod(this, [this, back] { sg->setCurrentCell(back, 0); }, Qt::QueuedConnection);
            return;
        }
        (void)previousRow;
        cellSelected(row, column);
    });
    // A change in the name column marks that row for checking, except while Fill writes the cells.
    connect(sg, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (column == 0 && !m_checking)
            m_editRow = row;
    });
    connect(sg, &QTableWidget::cellClicked, this, &TOptFields::clicked);
    connect(btnoptdefok, &QPushButton::clicked, this, [this] { Store(); });
}

// The "&" is removed so the text matches what clicked writes into the type cell; FreeText uses the
// same text as the fallback.
QString TOptFields::kindText(MezodefKind kind) const
{
    switch (kind) {
    case MezodefKind::Choice: return Translate(QStringLiteral("fmain.sgpopupvalasztek"), QStringLiteral("Választék")).remove(QLatin1Char('&'));
    case MezodefKind::CodeList: return Translate(QStringLiteral("fmain.sgpopuplista"), QStringLiteral("Lista")).remove(QLatin1Char('&'));
    case MezodefKind::FreeText: break;
    }
    return Translate(QStringLiteral("fmain.sgpopupszoveg"), QStringLiteral("Szöveg")).remove(QLatin1Char('&'));
}

void TOptFields::Fill()
{
    // Without the weighing database the grid shows only the blank row.
    m_stored = m_services.weighingDb ? LoadMezodefs(*m_services.weighingDb) : QList<Tmezodef>();
    m_checking = true;
    sg->setHorizontalHeaderLabels(
        Translate(QStringLiteral("deffieldhead"), QStringLiteral("Név|Felirat|Típus|Hossz|Választék|Opciók")).split(QLatin1Char('|')));
    // One row more than stored, left blank, for a new field.
    sg->setRowCount(int(m_stored.size()) + 1);
    for (int r = 0; r <= m_stored.size(); ++r) {
        const Tmezodef d = r < m_stored.size() ? m_stored.at(r) : Tmezodef();
        const QStringList cells = r < m_stored.size()
            ? QStringList{d.name, d.caption, kindText(d.kind), QString::number(d.maxLength), d.choices.join(QLatin1Char(',')), d.options}
            : QStringList{QString(), QString(), QString(), QString(), QString(), QString()};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c == 2)
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled); // chosen from the menu
            sg->setItem(r, c, item);
        }
    }
    m_checking = false;
    // A fresh fill has no unchecked name.
    m_editRow = -1;
    sghlplabel->clear();
}

QList<QStringList> TOptFields::rows() const
{
    QList<QStringList> out;
    for (int r = 0; r < sg->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << (sg->item(r, c) ? sg->item(r, c)->text() : QString());
        out << cells;
    }
    return out;
}

void TOptFields::cellSelected(int row, int column)
{
    (void)row;
    // A column of -1, when no cell is current, leaves the help text as it was.
    if (column >= 0)
        sghlplabel->setText(Translate(QStringLiteral("fmain.sghlp"), QStringLiteral("Súgó az oszlophoz: ")) + QString::number(column));
}

bool TOptFields::checkName(int row)
{
    QTableWidgetItem* item = sg->item(row, 0);
    if (!item)
        return true;
    // The mark is cleared before the checks; it is set again only when the name is taken.
    const QString id = MezodefIdentifier(item->text());
    m_editRow = -1;
    // An empty identifier, or no source of list field names, passes.
    if (id.isEmpty() || !m_services.listFieldNames)
        return true;
    // The list shows the definable fields as columns too: a field keeps its own name.
    const QString stored = MezodefName(id);
    // A name already stored as a definable field is that field's own column in the list, not a
    // clash.
    if (std::any_of(m_stored.begin(), m_stored.end(), [&](const Tmezodef& d) { return d.name == stored; }))
        return true;
    for (const QString& taken : m_services.listFieldNames()) {
        // The comparison is case-insensitive; a clash is shown to the operator when ask is set,
        // and fails in any case.
        if (taken.compare(id, Qt::CaseInsensitive) == 0) {
            if (m_services.ask)
                m_services.ask(this, Translate(QStringLiteral("fmain.pcoptdef"), QStringLiteral("Definiálható mezők")),
                               FormatText(Translate(QStringLiteral("fmain.sgfoglaltnev"),
                                                    QStringLiteral("A(z) %s név már foglalt, válasszon másikat!")),
                                          {item->text()}),
                               QStringLiteral("OK"), 1, 1);
            m_editRow = row; // stays until it is changed
            return false;
        }
    }
    return true;
}

bool TOptFields::eventFilter(QObject* watched, QEvent* event)
{
    // A pending name is checked when the grid loses focus, unless a persistent editor is open on
    // the current item; on failure the name cell is made current again and the grid refocused
    // after the event.
    if (watched == sg && event->type() == QEvent::FocusOut && m_editRow >= 0 && !sg->isPersistentEditorOpen(sg->currentItem())) {
        const int row = m_editRow;
        if (!checkName(row))
            QMetaObject::invokeMethod(this, [this, row] { sg->setCurrentCell(row, 0); sg->setFocus(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void TOptFields::clicked(int row, int column)
{
    auto nameOf = [this](int r) { return r >= 0 && sg->item(r, 0) ? sg->item(r, 0)->text().trimmed() : QString(); };
    // A click in a row with no name, outside the name column, moves to that row's name cell, or to
    // the row above when that is also unnamed. For example, with rows 5 and 6 unnamed, a click on
    // row 6, column 3 goes to row 5, column 0.
    if (nameOf(row).isEmpty() && column != 0) {
        int target = row;
        if (row > 0 && nameOf(row - 1).isEmpty())
            target = row - 1;
        sg->setCurrentCell(target, 0);
        return;
    }
    // Once the last row has a name, a blank row is appended, so a blank row always trails the
    // grid.
    if (!nameOf(sg->rowCount() - 1).isEmpty()) {
        const int r = sg->rowCount();
        sg->insertRow(r);
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem;
            if (c == 2)
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            sg->setItem(r, c, item);
        }
    }
    // The type column is chosen only from the menu, which opens under the cell; the chosen text
    // without "&" goes into the cell.
    if (column == 2) {
        const QRect cell = sg->visualItemRect(sg->item(row, column));
        if (QAction* a = sgpopup->exec(sg->viewport()->mapToGlobal(cell.bottomLeft())))
            sg->item(row, 2)->setText(a->text().remove(QLatin1Char('&')));
    }
}

bool TOptFields::Store()
{
    // A typed name that clashes stops the save before anything is read.
    if (m_editRow >= 0 && !checkName(m_editRow))
        return false;
    const QList<Tmezodef> defs = MezodefsFromRows(rows());
    const QStringList removed = RemovedMezodefs(m_stored, defs);
    const QString caption = Translate(QStringLiteral("fmain.pcoptdef"), QStringLiteral("Definiálható mezők"));
    if (!removed.isEmpty()) {
        const QString text = Translate(QStringLiteral("deffieldpropdel"), QStringLiteral("A következő mezők törlődnek:"))
                             + QLatin1Char('|') + removed.join(QLatin1Char('|')) + QStringLiteral("||")
                             + Translate(QStringLiteral("deffieldcont"), QStringLiteral("Folytatja a mentést?"));
        // Removing fields needs a confirmation. Only answer 1 continues, 0 counts as 2, and 3 also
        // reloads the grid from storage; without ask the answer is 2, so removals are not saved
        // unconfirmed.
        int answer = m_services.ask ? m_services.ask(this, caption, text,
                                                     Translate(QStringLiteral("deffieldans"), QStringLiteral("Mentés|Mégsem|Visszaállítás")),
                                                     2, 2)
                                    : 2;
        if (answer == 0)
            answer = 2;
        if (answer == 3)
            Fill();
        if (answer != 1)
            return false;
    }
    if (!m_services.weighingDb)
        return false;
    StoreMezodefs(*m_services.weighingDb, defs);
    // The stored rows become the new reference for the next removal check, and stored() tells
    // listeners.
    m_stored = defs;
    emit stored();
    if (m_services.ask)
        m_services.ask(this, caption,
                       Translate(QStringLiteral("deffieldsavesucc"),
                                 QStringLiteral("A mezők mentése sikerült. A változás a program következő indításakor lép életbe.")),
                       QStringLiteral("OK"), 1, 1);
    return true;
}

} // namespace zorb
