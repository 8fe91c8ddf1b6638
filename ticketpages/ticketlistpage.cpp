/*
 * Builds the ticket list page and runs its searches. The page has a filter panel, a season
 * cumulation header, a grid bound to a windowed dataset, and labels for the totals. Every user
 * action ends in Search, which runs three steps in order. SetFilter turns the widgets into a
 * TicketFilter and, through FilterStr, into m_conditions. Requery counts the totals with
 * ListTotals and reopens the dataset with those conditions and the sort. The status summary is
 * then rebuilt. The lookup keys (set by pick, cleared by typing), m_settingText, m_sort,
 * m_cumulationStart and m_deliveryNote are shared between the handlers, and Requery depends on
 * SetFilter having run first.
 */
#include "ticketpages/ticketlistpage.h"

#include <algorithm>

#include "ticketpages/filtermore.h"

#include "common/textformat.h"
#include "core/errorlog.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"
#include "widgets/dbgrid.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zorb {

namespace {

// The form name under which TranslateWindow translates the page's widgets; it also prefixes the
// hint key in Retranslate.
const QString kForm = QStringLiteral("fmain");

// Display settings of the list's columns: title (empty: the field name), visible, width.
struct ColumnSetting
{
    // A first letter in lower case makes setupDataset add the column as a calculated field instead
    // of a query column.
    const char* name;
    // A title beginning with '@' is set as it stands; any other title goes through ColumnCaption
    // for table "tmerleg".
    const char* title;
    // Default visibility; "mintaszam" ignores it and follows the sample number option.
    bool visible;
    // Zero leaves the dataset's own width; a calculated field also gets this width when it is
    // created.
    int width;
    // "weight" selects kWeight and "time" selects kTime; any other non-empty text, such as "#.##",
    // becomes "0.00".
    const char* format;
};

// Thousands grouping without decimals, e.g. 12345 shows as 12,345 under the locale's separator.
const QString kWeight = QStringLiteral("#,##0");
// The same pattern the period's date edits display, so the list and the filter read alike.
const QString kTime = QStringLiteral("yyyy.MM.dd. HH:mm");

// The order of the listed columns; the definable fields follow MEGJ.
const ColumnSetting kColumns[] = {
    {"mjegyid", "Mérlegjegy", true, 10, ""},
    {"CRIDO", "", true, 12, "time"},
    {"PRINTIDO", "", true, 12, "time"},
    {"MERLEGID", "@MERLEGID", false, 0, ""},
    {"PRE", "@PRE", false, 0, ""},
    {"MSRSZ", "@sorszám", false, 0, ""},
    {"MEV", "@MEV", false, 0, ""},
    {"FLAG", "@FLAG", false, 0, ""},
    {"FRSZ", "Gépjármű", true, 8, ""},
    {"CIKK", "@CIKK", false, 0, ""},
    {"CIKKNEV", "Cikk", true, 10, ""},
    {"MNEM", "@MNEM", false, 0, ""},
    {"MNEMNEV", "", true, 8, ""},
    {"PARTNER", "@PARTNER", false, 0, ""},
    {"PARTNERNEV", "Ügyfél", true, 12, ""},
    {"BTTO", "", true, 7, "weight"},
    {"TARA", "Tára", true, 7, "weight"},
    {"NETTO", "", true, 7, "weight"},
    {"nettopm", "Nettó+/-", false, 7, "weight"},
    {"FUVAR", "", false, 9, ""},
    {"FUVARNEV", "", true, 12, ""},
    {"DB", "@DB", false, 0, ""},
    {"MEGYS", "@MEGYS", false, 0, ""},
    {"dbmegys", "Mennyiség", true, 8, ""},
    {"MEGJ", "", true, 5, ""},
    {"SZEMET", "", false, 0, "#.##"},
    {"VIZ", "", false, 0, "#.##"},
    {"TISZTA", "", false, 0, "weight"},
    {"tisztapm", "Tiszta+/-", false, 7, "weight"},
    {"BTTOIDO", "", false, 0, ""},
    {"TARAIDO", "", false, 0, ""},
    {"KEZIBTTO", "", false, 0, ""},
    {"KEZITARA", "", false, 0, ""},
    {"MNEMTIPUS", "@MNEMTIPUS", false, 0, ""},
    {"LEVONAS", "Levonás", false, 0, "weight"},
    {"LEVOK", "@LEVOK", false, 0, ""},
    {"SZARITALG", "@SZARITALG", false, 0, ""},
    {"ELOROSTA", "", false, 0, "weight"},
    {"ROSTA", "", false, 0, "weight"},
    {"VIZELVONAS", "", false, 0, "weight"},
    {"SZALLIDC", "", true, 20, ""},
    {"SZALLIDO", "", false, 0, ""},
    {"SZALLMINTA", "", false, 0, ""},
    {"DEF", "@DEF", false, 0, ""},
    {"SZINKRON", "", false, 1, ""},
    {"mintaszam", "", false, 10, ""},
    {"BIMG", "", false, 0, ""},
    {"TIMG", "", false, 0, ""},
};

// Pads with three spaces on each side; every total label's text passes through here.
QString Spaced(const QString& text)
{
    return QStringLiteral("   ") + text + QStringLiteral("   ");
}

// A translated list of items separated by '|'. Callers read it with value(i), so a translation
// with fewer items leaves the missing buttons with empty text.
QStringList Items(const QString& key, const QString& def)
{
    return Translate(key, def).split(QLatin1Char('|'));
}

// A flat, hand-cursor button that opens a lookup when clicked; pick passes its caption to the
// lookup as the title.
QPushButton* LookupButton(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(32);
    return b;
}

// The common minimum size for the lookup edits and the definable field edits.
QLineEdit* Edit(const QString& name)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setMinimumHeight(32);
    e->setMinimumWidth(110);
    return e;
}

QLabel* Label(const QString& name, const QString& caption = {})
{
    auto* l = new QLabel(caption);
    l->setObjectName(name);
    return l;
}

} // namespace

// Rewrites each '?' in order as :p1, :p2 and so on, pairing each name with the parameter at the
// same position. For example, "A=? AND B=?" with [5, "x"] gives "A=:p1 AND B=:p2" and {p1: 5, p2:
// "x"}. A '?' without a matching parameter binds an invalid QVariant.
QPair<QString, QVariantHash> NamedParameters(const SqlCommand& command)
{
    QString sql;
    QVariantHash values;
    int n = 0;
    for (const QChar ch : command.sql) {
        if (ch != QLatin1Char('?')) {
            sql += ch;
            continue;
        }
        const QString name = QStringLiteral("p%1").arg(++n);
        sql += QLatin1Char(':') + name;
        values.insert(name, command.params.value(n - 1));
    }
    return {sql, values};
}

// build must come before setupDataset and Retranslate, because those set texts on the radio
// buttons and titles on m_ds. The constructor only sets the filter; the dataset stays closed until
// the first Search.
TTicketListPage::TTicketListPage(const TicketEnv& env, TicketListServices services, QWidget* parent)
    : QWidget(parent), m_env(env), m_services(std::move(services))
{
    setObjectName(QStringLiteral("pnlview"));
    m_cumulation = m_env.options.list.seasonCumulation;
    if (m_cumulation && m_env.db) {
        // A stored start that does not parse as yyyy-MM-dd leaves m_cumulationStart as it was.
        const QDate start = QDate::fromString(ReadStateValue(*m_env.db, QStringLiteral("gongyoliteskezdete")),
                                              QStringLiteral("yyyy-MM-dd"));
        if (start.isValid())
            m_cumulationStart = start;
    }
    build();
    setupDataset();
    TranslateWindow(this, kForm);
    Retranslate();
    ScaleForm(this);
    InstallHelpKey(this);

    const QDate today = QDate::currentDate();
    // The period ends today at 00:00 and starts at the season start computed for today. SetFilter
    // may then move the end to the value FilterStr settles on.
    dtig->setDateTime(QDateTime(today, QTime(0, 0)));
    dttol->setDateTime(QDateTime(SeasonStart(m_env.options.list.seasonStart, today), QTime(0, 0)));
    SetFilter();
}

// m_ds is destroyed after this body but before QWidget deletes the grid child, so the grid is
// detached here to avoid holding a deleted model.
TTicketListPage::~TTicketListPage()
{
    if (grmerlegview)
        grmerlegview->setModel(nullptr);
}

void TTicketListPage::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);

    pnfilter = new QFrame;
    pnfilter->setObjectName(QStringLiteral("pnfilter"));
    pnfilter->setFrameShape(QFrame::StyledPanel);
    auto* fl = new QVBoxLayout(pnfilter);
    fl->setContentsMargins(4, 4, 4, 4);
    fl->setSpacing(4);

    // Row 1: state, period, movement type.
    auto* row1 = new QHBoxLayout;
    rgtipus = new QGroupBox(QStringLiteral("Típus"));
    rgtipus->setObjectName(QStringLiteral("rgtipus"));
    // The button ids 0–2 are cast to TicketState in filter(), so their order must match that enum.
    // The texts are set in Retranslate.
    m_state = new QButtonGroup(this);
    auto* tl = new QHBoxLayout(rgtipus);
    tl->setContentsMargins(4, 2, 4, 2);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton;
        r->setMinimumHeight(28);
        m_state->addButton(r, i);
        tl->addWidget(r);
    }
    m_state->button(0)->setChecked(true);
    row1->addWidget(rgtipus);

    auto* period = new QGridLayout;
    ldttol = Label(QStringLiteral("ldttol"), QStringLiteral("Kezdő:"));
    ldtig = Label(QStringLiteral("ldtig"), QStringLiteral("Záró:"));
    dttol = new QDateTimeEdit;
    dttol->setObjectName(QStringLiteral("dttol"));
    dtig = new QDateTimeEdit;
    dtig->setObjectName(QStringLiteral("dtig"));
    // Both edits use the same display format as kTime.
    for (QDateTimeEdit* e : {dttol, dtig}) {
        e->setDisplayFormat(QStringLiteral("yyyy.MM.dd. HH:mm"));
        e->setCalendarPopup(true);
        e->setMinimumHeight(30);
    }
    period->addWidget(ldttol, 0, 0);
    period->addWidget(dttol, 0, 1);
    period->addWidget(ldtig, 1, 0);
    period->addWidget(dtig, 1, 1);
    row1->addLayout(period);

    rgmnem = new QGroupBox(QStringLiteral("Mozgásnem"));
    rgmnem->setObjectName(QStringLiteral("rgmnem"));
    m_movement = new QButtonGroup(this);
    auto* ml = new QHBoxLayout(rgmnem);
    ml->setContentsMargins(4, 2, 4, 2);
    // The ids 0–4 are cast to MovementFilter. PrtSzukitesiFeltetelek treats id 0 as no movement
    // condition.
    for (int i = 0; i < 5; ++i) {
        auto* r = new QRadioButton;
        r->setMinimumHeight(28);
        m_movement->addButton(r, i);
        ml->addWidget(r);
    }
    m_movement->button(0)->setChecked(true);
    row1->addWidget(rgmnem);
    row1->addStretch(1);
    fl->addLayout(row1);

    // Row 2: the lookups.
    auto* row2 = new QHBoxLayout;
    lmcikk = LookupButton(QStringLiteral("lmcikk"), QStringLiteral("Cikk:"));
    emcikk = Edit(QStringLiteral("emcikk"));
    lmpartner = LookupButton(QStringLiteral("lmpartner"), QStringLiteral("Ügyfél:"));
    empartner = Edit(QStringLiteral("empartner"));
    lmfuvar = LookupButton(QStringLiteral("lmfuvar"), QStringLiteral("Fuvarozó:"));
    emfuvar = Edit(QStringLiteral("emfuvar"));
    lmnem = LookupButton(QStringLiteral("lmnem"), QStringLiteral("Mozgásnem:"));
    emmnem = Edit(QStringLiteral("emmnem"));
    // Each lookup button is followed by its edit, which takes the stretch.
    for (auto [b, e] :
         {std::pair{lmcikk, emcikk}, {lmpartner, empartner}, {lmfuvar, emfuvar}, {lmnem, emmnem}}) {
        row2->addWidget(b);
        row2->addWidget(e, 1);
    }
    fl->addLayout(row2);

    // Row 3: plate, remark, the buttons.
    auto* row3 = new QHBoxLayout;
    lmfrsz = LookupButton(QStringLiteral("lmfrsz"), QStringLiteral("Gépjármű:"));
    emfrsz = Edit(QStringLiteral("emfrsz"));
    lbmj = Label(QStringLiteral("lbmj"), QStringLiteral("Megjegyzés:"));
    emj = new QComboBox;
    emj->setObjectName(QStringLiteral("emj"));
    emj->setEditable(true);
    emj->setMinimumHeight(32);
    emj->setMinimumWidth(160);
    // The empty first item lets an empty remark mean no remark condition. The remaining items come
    // from parameter "merlegmegj" in section "file", split at '|' with empty pieces dropped.
    emj->addItem(QString());
    if (m_env.params)
        for (const QString& s : m_env.params->read(QStringLiteral("file"), QStringLiteral("merlegmegj"))
                                    .split(QLatin1Char('|'), Qt::SkipEmptyParts))
            emj->addItem(s);
    btnfilter = new QPushButton(QStringLiteral("Keresés"));
    btnfilter->setObjectName(QStringLiteral("btnfilter"));
    btnfilternull = new QPushButton(QStringLiteral("Alaphelyzet"));
    btnfilternull->setObjectName(QStringLiteral("btnfilternull"));
    btnfilternull->setToolTip(QStringLiteral("Keresési feltételek alaphelyzetbe állítása"));
    btnfiltermore = new QPushButton(QStringLiteral("További keresési feltételek"));
    btnfiltermore->setObjectName(QStringLiteral("btnfiltermore"));
    // Shown when option attekint.oraperc is "1" or prt.szallev is set. It is also forced visible
    // below when any definable field went to the hidden panel.
    btnfiltermore->setVisible(m_env.option(QStringLiteral("attekint.oraperc")).trimmed() ==
                                  QLatin1String("1") ||
                              !m_env.option(QStringLiteral("prt.szallev")).trimmed().isEmpty());
    for (QPushButton* b : {btnfilter, btnfilternull, btnfiltermore}) {
        b->setMinimumHeight(40);
        b->setMinimumWidth(110);
    }
    row3->addWidget(lmfrsz);
    row3->addWidget(emfrsz, 1);
    row3->addWidget(lbmj);
    row3->addWidget(emj, 2);
    row3->addStretch(1);
    row3->addWidget(btnfiltermore);
    row3->addWidget(btnfilternull);
    row3->addWidget(btnfilter);
    fl->addLayout(row3);

    // Row 4: the definable fields marked searchable ("K" in their options).
    // The first three go on the panel; the fourth and later on the hidden panel that the
    // window of more search conditions shows.
    QHBoxLayout* row4 = nullptr;
    // The hidden panel is never added to a layout. Its widgets exist only so value() and filter()
    // can read the fourth and later fields; the filterMore window edits copies of them.
    pnFilterMore = new QFrame(this);
    pnFilterMore->setObjectName(QStringLiteral("pnFilterMore"));
    pnFilterMore->hide();
    auto* hidden = new QVBoxLayout(pnFilterMore);
    for (const Tmezodef& f : m_env.fields) {
        if (!f.options.contains(QLatin1Char('K')))
            continue;
        // The first three searchable fields share row 4 of the panel. The fourth and each later
        // one get their own row on the hidden panel.
        const bool onPanel = m_fieldControls.size() < 3;
        QHBoxLayout* target = nullptr;
        if (onPanel) {
            if (!row4)
                row4 = new QHBoxLayout;
            target = row4;
        } else {
            target = new QHBoxLayout;
            hidden->addLayout(target);
        }
        FieldControl fc;
        fc.field = f;
        fc.hidden = !onPanel;
        // A CodeList field gets a flat button that opens pickCode; any other kind gets a plain
        // label. The index captured is the position this control will take when it is appended
        // below.
        if (f.kind == MezodefKind::CodeList) {
            fc.codeButton = new QPushButton(f.caption + QLatin1Char(':'));
            fc.codeButton->setObjectName(QStringLiteral("lmj") + f.name);
            fc.codeButton->setFlat(true);
            const int index = int(m_fieldControls.size());
            connect(fc.codeButton, &QPushButton::clicked, this, Logged(this, [this, index] { pickCode(index); }));
            target->addWidget(fc.codeButton);
        } else {
            fc.caption = Label(QStringLiteral("lmj") + f.name, f.caption + QLatin1Char(':'));
            target->addWidget(fc.caption);
        }
        // A Choice field gets a combo whose empty first item means no condition, and choosing an
        // item searches at once. Every other kind gets an edit, and only FreeText limits its
        // length.
        if (f.kind == MezodefKind::Choice) {
            fc.choice = new QComboBox;
            fc.choice->setObjectName(QStringLiteral("cmj") + f.name);
            fc.choice->setMinimumHeight(32);
            fc.choice->setMaxVisibleItems(12);
            fc.choice->addItem(QString());
            fc.choice->addItems(f.choices);
            fc.choice->setMinimumWidth(140);
            target->addWidget(fc.choice);
            connect(fc.choice, &QComboBox::activated, this, Logged(this, [this] { Search(); }));
        } else {
            fc.edit = Edit(QStringLiteral("emj") + f.name);
            if (f.kind == MezodefKind::FreeText && f.maxLength > 0)
                fc.edit->setMaxLength(f.maxLength);
            target->addWidget(fc.edit);
            connect(fc.edit, &QLineEdit::returnPressed, this, Logged(this, [this] { Search(); }));
            if (fc.codeButton) {
                // Typing searches by the text: the picked code is forgotten.
                const int index = int(m_fieldControls.size());
                connect(fc.edit, &QLineEdit::textEdited, this, [this, index] { m_fieldControls[index].codeKey = 0; });
            }
        }
        // Appending in this order keeps the indices captured by the lambdas above pointing at the
        // right control.
        m_fieldControls << fc;
    }
    if (std::any_of(m_fieldControls.begin(), m_fieldControls.end(), [](const FieldControl& fc) { return fc.hidden; }))
        btnfiltermore->setVisible(true);
    // The same row ends with the buttons other windows hang on the list (photos,
    // statistics, settlement).
    if (!row4)
        row4 = new QHBoxLayout;
    // The stretch goes in before addListButton appends, so buttons added later line up at the
    // right end of the row.
    row4->addStretch(1);
    fl->addLayout(row4);
    // Kept for addListButton, which appends to this row after construction.
    m_toolRow = row4;
    root->addWidget(pnfilter);

    // The season cumulation above the grid.
    pnListHeader = new QFrame;
    pnListHeader->setObjectName(QStringLiteral("pnListHeader"));
    pnListHeader->setFrameShape(QFrame::StyledPanel);
    // A mouse release on the header or on any of its four labels opens editCumulation through
    // eventFilter.
    pnListHeader->setCursor(Qt::PointingHandCursor);
    auto* hl = new QHBoxLayout(pnListHeader);
    hl->setContentsMargins(4, 2, 4, 2);
    lPrevNetto = Label(QStringLiteral("lPrevNetto"));
    lPrevTiszta = Label(QStringLiteral("lPrevTiszta"));
    ltotalnetto = Label(QStringLiteral("ltotalnetto"));
    ltotaltiszta = Label(QStringLiteral("ltotaltiszta"));
    for (QLabel* l : {lPrevNetto, lPrevTiszta, ltotalnetto, ltotaltiszta}) {
        hl->addWidget(l);
        l->installEventFilter(this);
    }
    hl->addStretch(1);
    pnListHeader->installEventFilter(this);
    // The header only appears when the season cumulation is on.
    pnListHeader->setVisible(m_cumulation);
    root->addWidget(pnListHeader);

    grmerlegview = new TDBGrid;
    grmerlegview->setObjectName(QStringLiteral("grmerlegview"));
    // Mouse tracking makes the viewport send MouseMove without a pressed button, which eventFilter
    // reports as activity.
    grmerlegview->setMouseTracking(true);
    grmerlegview->viewport()->installEventFilter(this);
    grmerlegview->horizontalHeader()->setSectionsClickable(true);
    grmerlegview->horizontalHeader()->setCursor(Qt::PointingHandCursor);
    root->addWidget(grmerlegview, 1);

    auto* bottom = new QHBoxLayout;
    lsumnettobe = Label(QStringLiteral("lsumnettobe"));
    lsumnettoki = Label(QStringLiteral("lsumnettoki"));
    lsumnetto = Label(QStringLiteral("lsumnetto"));
    lsumtiszta = Label(QStringLiteral("lsumtiszta"));
    lfiltermore = Label(QStringLiteral("lfiltermore"));
    QFont bold = lsumnetto->font();
    bold.setBold(true);
    for (QLabel* l : {lsumnettobe, lsumnettoki, lsumnetto, lsumtiszta, lPrevNetto, lPrevTiszta, ltotalnetto,
                      ltotaltiszta})
        l->setFont(bold);
    // The clean total is shown only with crop drying on, though SetSummaCimkek sets its text
    // either way.
    lsumtiszta->setVisible(m_env.options.cropDrying.on);
    bottom->addWidget(lsumnettobe);
    bottom->addWidget(lsumnettoki);
    bottom->addWidget(lsumnetto);
    bottom->addWidget(lsumtiszta);
    bottom->addStretch(1);
    bottom->addWidget(lfiltermore);
    root->addLayout(bottom);

    // F3 runs Search from anywhere in the window.
    auto* acmjfilter = new QAction(this);
    acmjfilter->setObjectName(QStringLiteral("acmjfilter"));
    acmjfilter->setShortcut(QKeySequence(Qt::Key_F3));
    acmjfilter->setShortcutContext(Qt::WindowShortcut);
    addAction(acmjfilter);

    connect(acmjfilter, &QAction::triggered, this, Logged(this, [this] { Search(); }));
    connect(btnfilter, &QPushButton::clicked, this, Logged(this, [this] { Search(); }));
    connect(btnfilternull, &QPushButton::clicked, this, Logged(this, [this] { ResetFilter(); }));
    connect(btnfiltermore, &QPushButton::clicked, this, Logged(this, [this] { filterMore(); }));
    connect(m_state, &QButtonGroup::idClicked, this, Logged(this, [this] { Search(); }));
    connect(m_movement, &QButtonGroup::idClicked, this, Logged(this, [this] { Search(); }));
    connect(lmcikk, &QPushButton::clicked, this,
            Logged(this, [this] { pick(ListLookup::Article, lmcikk, emcikk, &m_articleKey); }));
    connect(lmpartner, &QPushButton::clicked, this,
            Logged(this, [this] { pick(ListLookup::Partner, lmpartner, empartner, &m_partnerKey); }));
    connect(lmfuvar, &QPushButton::clicked, this,
            Logged(this, [this] { pick(ListLookup::Carrier, lmfuvar, emfuvar, &m_carrierKey); }));
    connect(lmnem, &QPushButton::clicked, this,
            Logged(this, [this] { pick(ListLookup::MovementKind, lmnem, emmnem, &m_kindKey); }));
    connect(lmfrsz, &QPushButton::clicked, this,
            Logged(this, [this] { pick(ListLookup::Vehicle, lmfrsz, emfrsz, nullptr); }));
    // Typing after a pick goes back to the search by name.
    for (auto [edit, key] : {std::pair{emcikk, &m_articleKey},
                             {empartner, &m_partnerKey},
                             {emfuvar, &m_carrierKey},
                             {emmnem, &m_kindKey}}) {
        // The key is captured by pointer to the member, so the lambda clears the right key for
        // each edit.
        int* k = key;
        connect(edit, &QLineEdit::textEdited, this, [this, k] {
            // Text the page sets itself runs with m_settingText on, so the key it just stored
            // stays.
            if (!m_settingText)
                *k = 0;
        });
        connect(edit, &QLineEdit::returnPressed, this, Logged(this, [this] { Search(); }));
    }
    connect(emfrsz, &QLineEdit::returnPressed, this, Logged(this, [this] { Search(); }));
    // Clicking a column title sorts by that column through TitleClick.
    connect(grmerlegview->horizontalHeader(), &QHeaderView::sectionClicked, this,
            Logged(this, [this](int column) { TitleClick(column); }));
}

void TTicketListPage::setupDataset()
{
    // Rows are keyed by MERLEGID and fetched 100 at a time, so Requery and TitleClick can reopen
    // the list at a kept row.
    m_ds = std::make_unique<TDataset>(m_env.db->db());
    m_ds->setObjectName(QStringLiteral("qrymerleg"));
    m_ds->setKeyField(QStringLiteral("MERLEGID"));
    m_ds->setFetchBatch(100);
    QStringList order;
    for (const ColumnSetting& c : kColumns) {
        const QString name = QString::fromUtf8(c.name);
        // Upper-case names come from the query. Lower-case names are filled by the calculation
        // below.
        const bool calculated = name.at(0).isLower();
        if (calculated)
            m_ds->addCalculatedField(name, QString::fromUtf8(c.title), c.width);
        order << name;
        // The definable fields follow MEGJ as calculated fields 10 characters wide, titled by
        // their captions.
        if (name == QLatin1String("MEGJ"))
            for (const Tmezodef& f : m_env.fields) {
                m_ds->addCalculatedField(f.name, f.caption, 10);
                order << f.name;
            }
    }
    // For each row, the query fields are collected by name and passed to TicketListValues. Only
    // the values whose keys are fields of the dataset are written back; others are ignored.
    m_ds->setCalcFields([this](const TDataset& d, TDataset::Row& r) {
        TicketRow row;
        for (int i = 0; i < d.fieldCount() && i < r.size(); ++i)
            if (!d.field(i).calculated)
                row.insert(d.field(i).name, r.at(i));
        const QVariantMap v = TicketListValues(m_env, row);
        for (auto it = v.constBegin(); it != v.constEnd(); ++it) {
            const int i = d.fieldIndex(it.key());
            if (i >= 0 && i < r.size())
                r[i] = it.value();
        }
    });
    QStringList visible;
    for (const ColumnSetting& c : kColumns) {
        const QString name = QString::fromUtf8(c.name);
        bool show = c.visible;
        // The sample number column follows the option, whatever the table says.
        if (name == QLatin1String("mintaszam"))
            show = m_env.options.sampleNumber.column;
        if (show)
            visible << name;
        // The definable fields are always visible, even when MEGJ itself is hidden.
        if (name == QLatin1String("MEGJ"))
            for (const Tmezodef& f : m_env.fields)
                visible << f.name;
    }
    m_ds->setVisibleFields(visible);
    for (const ColumnSetting& c : kColumns) {
        const QString name = QString::fromUtf8(c.name);
        // Definable fields are not in the table, so they keep the width given when they were
        // added.
        if (c.width > 0)
            m_ds->setFieldWidth(name, c.width);
        const QString format = QString::fromUtf8(c.format);
        if (format == QLatin1String("weight"))
            m_ds->setFieldFormat(name, kWeight);
        else if (format == QLatin1String("time"))
            m_ds->setFieldFormat(name, kTime);
        else if (!format.isEmpty())
            m_ds->setFieldFormat(name, QStringLiteral("0.00"));
    }
}

// Sets the translated texts. Titles go on the dataset columns, with empty titles falling back to
// the field name.
void TTicketListPage::Retranslate()
{
    const QStringList states = Items(QStringLiteral("mainlistaszuro"),
                                     QStringLiteral("lezáratlan|befejezett|törölt"));
    for (int i = 0; i < 3; ++i)
        m_state->button(i)->setText(states.value(i));
    const QStringList moves = Items(QStringLiteral("mainmnemszuro"),
                                    QStringLiteral("minden|saját|bevétel|kiadás|idegen"));
    for (int i = 0; i < 5; ++i)
        m_movement->button(i)->setText(moves.value(i));
    btnfilternull->setToolTip(Translate(kForm + QStringLiteral(".btnfilternull.hint"),
                                        QStringLiteral("Keresési feltételek alaphelyzetbe állítása")));
    for (const ColumnSetting& c : kColumns) {
        const QString name = QString::fromUtf8(c.name);
        QString title = QString::fromUtf8(c.title);
        if (title.isEmpty())
            title = name;
        // A title marked with '@' is set with the '@' still in it.
        if (!title.startsWith(QLatin1Char('@')))
            title = ColumnCaption(QStringLiteral("tmerleg"), name, title);
        m_ds->setFieldTitle(name, title);
    }
    for (const Tmezodef& f : m_env.fields)
        m_ds->setFieldTitle(f.name, f.caption);
    // Captions of the definable fields are their own, not translations.
    for (const FieldControl& fc : m_fieldControls)
        fc.setCaptionText(fc.field.caption + QLatin1Char(':'));
    // A closed dataset takes the titles when it opens; an open one must refresh its fields and
    // widen again.
    if (m_ds->isOpen()) {
        m_ds->refreshFields();
        widenColumns();
    }
    SetSummaCimkek();
}

TicketFilter TTicketListPage::filter() const
{
    TicketFilter f;
    // checkedId() is -1 when no button is checked, so the state falls back to 0.
    f.state = static_cast<TicketState>(qMax(0, m_state->checkedId()));
    f.from = dttol->dateTime();
    f.to = dtig->dateTime();
    f.movement = static_cast<MovementFilter>(qMax(0, m_movement->checkedId()));
    // Each lookup condition pairs the picked key with the edit's text. A key of 0 means nothing
    // was picked, and only the text applies.
    f.article = {m_articleKey, emcikk->text()};
    f.partner = {m_partnerKey, empartner->text()};
    f.carrier = {m_carrierKey, emfuvar->text()};
    f.kind = {m_kindKey, emmnem->text()};
    f.plate = emfrsz->text();
    f.remark = emj->currentText();
    f.deliveryNote = m_deliveryNote;
    f.cumulationStart = m_cumulationStart;
    // Every searchable field is included, hidden ones too, as (name, value) pairs in control
    // order.
    for (const FieldControl& fc : m_fieldControls)
        f.fields << qMakePair(fc.field.name, fc.value());
    return f;
}

// Turns the widgets into m_conditions without querying. Requery reads the result.
void TTicketListPage::SetFilter()
{
    m_conditions = FilterStr(filter());
    // The end time and plate that FilterStr settled on are written back only when they differ, so
    // an unchanged value sends no change signal.
    if (dtig->dateTime() != m_conditions.to)
        dtig->setDateTime(m_conditions.to);
    if (emfrsz->text() != m_conditions.plate)
        emfrsz->setText(m_conditions.plate);
    // Only one time column shows: CRIDO when the conditions filter on it, otherwise PRINTIDO.
    const bool open = m_conditions.dateColumn == QLatin1String("CRIDO");
    m_ds->setFieldVisible(QStringLiteral("CRIDO"), open);
    m_ds->setFieldVisible(QStringLiteral("PRINTIDO"), !open);
    pnListHeader->setVisible(m_cumulation);
    emit filterSet();
}

int TTicketListPage::listType() const
{
    return qMax(0, m_state->checkedId());
}

// An unknown type finds no button and leaves the current choice, but the list is still searched
// again.
void TTicketListPage::selectListType(int type)
{
    if (QAbstractButton* b = m_state->button(type))
        b->setChecked(true);
    Search();
}

void TTicketListPage::Requery(const QVariant& key)
{
    // The cumulation and the totals first: an error there leaves the list as it was.
    m_totals = ListTotals(*m_env.db, m_conditions, m_cumulation, m_sort);
    // The list keeps a window of rows: the statement in parts, and the row count the totals
    // have just counted.
    const auto [condition, values] = NamedParameters({m_conditions.list.text, m_conditions.list.params});
    QList<TDataset::SortTerm> order;
    // TicketListFrom receives the condition together with every sort expression, not the condition
    // alone.
    QString uses = condition;
    for (const auto& [expression, field] : TicketSortTerms(m_sort)) {
        order.append({expression, field, m_sort.ascending});
        uses += QLatin1Char(' ') + expression;
    }
    // The row to keep is the given key, or else the current row if the dataset is open. With
    // neither, the list opens at its first row.
    const QVariant keep = key.isValid() ? key : (m_ds->isOpen() ? m_ds->keyValue() : QVariant());
    m_ds->close();
    m_ds->setWindow(TicketListSelect(), condition, order, TicketListFrom(uses));
    m_ds->setRowCountHint(m_totals.rows);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        m_ds->setParam(it.key(), it.value());
    if (keep.isValid() && !keep.isNull())
        m_ds->reopenAt(keep);
    else
        m_ds->open();
    // The grid is bound on the first query only; later queries reuse the same dataset.
    if (grmerlegview->model() != m_ds.get()) {
        grmerlegview->setDataset(m_ds.get());
    }
    widenColumns();
    SetSummaCimkek();
    if (m_services.requeried)
        m_services.requeried();
}

QString TTicketListPage::FieldControl::value() const
{
    // An edit takes precedence over a combo. The value is trimmed, and a control with neither
    // gives an empty value, which filter() and the summary treat as no condition.
    return edit ? edit->text().trimmed() : choice ? choice->currentText().trimmed() : QString();
}

QString TTicketListPage::FieldControl::captionText() const
{
    // The code button's caption takes precedence over the label's.
    return codeButton ? codeButton->text() : caption ? caption->text() : QString();
}

void TTicketListPage::FieldControl::setCaptionText(const QString& text) const
{
    if (codeButton)
        codeButton->setText(text);
    else if (caption)
        caption->setText(text);
}

void TTicketListPage::widenColumns()
{
    // The widths in characters are the least; the rows read so far widen a column they
    // would not fit in.
    for (int c = 0; c < m_ds->columnCount(); ++c) {
        // For example, with a least width of 80 px: contents of 50 px go back to 80, and contents
        // of 200 px stay at 200.
        const int least = grmerlegview->columnWidth(c);
        grmerlegview->resizeColumnToContents(c);
        if (grmerlegview->columnWidth(c) < least)
            grmerlegview->setColumnWidth(c, least);
    }
}

// Filter first, then query, then texts: Requery reads the conditions that SetFilter has just set.
void TTicketListPage::Search()
{
    SetFilter();
    Requery();
    // The period text appears only with attekint.oraperc set to "1"; otherwise the label is
    // cleared.
    lfiltermore->setText(m_env.option(QStringLiteral("attekint.oraperc")).trimmed() == QLatin1String("1")
                             ? PrtTolIgString()
                             : QString());
    // Called for its status callback; the returned text is not used here.
    PrtSzukitesiFeltetelek();
}

// Clears the lookups, keys, delivery note and field values, puts the end time at now, and sets the
// movement to id 0. The start time, the state and the remark are left as they are.
void TTicketListPage::ResetFilter()
{
    m_settingText = true;
    for (QLineEdit* e : {emmnem, emfrsz, emcikk, empartner, emfuvar})
        e->clear();
    m_settingText = false;
    dtig->setDateTime(QDateTime::currentDateTime());
    m_movement->button(0)->setChecked(true);
    m_articleKey = m_partnerKey = m_carrierKey = m_kindKey = 0;
    m_deliveryNote.clear();
    for (FieldControl& fc : m_fieldControls) {
        if (fc.edit)
            fc.edit->clear();
        if (fc.choice)
            fc.choice->setCurrentIndex(0);
        fc.codeKey = 0;
    }
    Search();
}

void TTicketListPage::SetSummaCimkek()
{
    // Fills the translated template with the value and pads it. For example, 1500 in "…: %.0n kg"
    // shows the number formatted by FormatText, followed by kg.
    auto put = [](QLabel* l, const QString& key, const QString& def, double value) {
        l->setText(Spaced(FormatText(Translate(key, def), {value})));
    };
    // Without the cumulation, these labels keep their old text; their header is hidden anyway.
    if (m_cumulation) {
        put(lPrevNetto, QStringLiteral("prevnetto"), QStringLiteral("Előző nettó: %.0n kg"),
            double(m_totals.prevNetto));
        put(lPrevTiszta, QStringLiteral("prevtiszta"), QStringLiteral("Előző tiszta: %.0n kg"),
            double(m_totals.prevTiszta));
        // The cumulated figure is the earlier total plus this list's. For example, 1200 before and
        // 300 now shows 1500.
        put(ltotalnetto, QStringLiteral("totalnetto"), QStringLiteral("Göngyölt nettó: %.0n kg"),
            double(m_totals.prevNetto + m_totals.netto));
        put(ltotaltiszta, QStringLiteral("totaltiszta"), QStringLiteral("Göngyölt tiszta: %.0n kg"),
            double(m_totals.prevTiszta + m_totals.tiszta));
    }
    // What came in and what went out, each by its name, and their balance: the balance
    // alone reads like the sum of the net column, which it is not when tickets went out.
    const ListTotalTexts texts = ListTotalsText(m_env, m_totals);
    lsumnettobe->setText(Spaced(texts.in));
    lsumnettoki->setText(Spaced(texts.out));
    lsumnetto->setText(Spaced(texts.balance));
    lsumnettobe->setToolTip(texts.inHint);
    lsumnettoki->setToolTip(texts.outHint);
    lsumnetto->setToolTip(texts.balanceHint);
    put(lsumtiszta, QStringLiteral("sumtiszta"), QStringLiteral("Tiszta összesen: %.0n kg"),
        double(m_totals.tiszta));
}

// The period from the two date edits. The attekint.oraperc option decides whether hours and
// minutes appear in it.
QString TTicketListPage::PrtTolIgString() const
{
    return PeriodText(dttol->dateTime(), dtig->dateTime(),
                      m_env.option(QStringLiteral("attekint.oraperc")).trimmed() == QLatin1String("1"));
}

// Builds the readable list of conditions in use and sends it, without the prefix, to the status
// callback. It returns it with the "ll.szuro" prefix, or an empty string when nothing restricts
// the list.
QString TTicketListPage::PrtSzukitesiFeltetelek()
{
    QStringList parts;
    QString movement;
    // Only a movement other than id 0 names its radio button. A typed kind is added in
    // parentheses, e.g. "X (Y)", or stands alone when there is no movement.
    if (m_movement->checkedId() > 0)
        movement = m_movement->checkedButton()->text();
    const QString kind = emmnem->text().trimmed();
    if (!kind.isEmpty())
        movement = movement.isEmpty() ? kind : movement + QStringLiteral(" (") + kind + QLatin1Char(')');
    if (!movement.isEmpty())
        parts << Translate(QStringLiteral("fmain.lmnem"), QStringLiteral("Mozgásnem:")) + QLatin1Char(' ') +
                movement;
    const std::pair<const char*, QLineEdit*> named[] = {{"fmain.lmfrsz", emfrsz},
                                                        {"fmain.lmcikk", emcikk},
                                                        {"fmain.lmpartner", empartner},
                                                        {"fmain.lmfuvar", emfuvar}};
    for (const auto& [key, edit] : named)
        if (!edit->text().trimmed().isEmpty())
            parts << Translate(QString::fromUtf8(key)) + QLatin1Char(' ') + edit->text().trimmed();
    if (!emj->currentText().isEmpty())
        parts << Translate(QStringLiteral("fmain.lbmj")) + QLatin1Char(' ') + emj->currentText();
    if (!m_deliveryNote.isEmpty())
        parts << Translate(QStringLiteral("ffilter.lSzallIdc"), QStringLiteral("Szállev:")) +
                QLatin1Char(' ') + m_deliveryNote;
    // Hidden fields are listed too, by their caption text.
    for (const FieldControl& fc : m_fieldControls)
        if (!fc.value().isEmpty())
            parts << fc.captionText() + QLatin1Char(' ') + fc.value();
    const QString words = parts.join(QStringLiteral(", "));
    if (m_services.status)
        m_services.status(words);
    return words.isEmpty() ? QString() : Translate(QStringLiteral("ll.szuro")) + QLatin1Char(' ') + words;
}

void TTicketListPage::TitleClick(int column)
{
    activity();
    const int field = m_ds->fieldOfColumn(column);
    // Columns without a field and calculated fields are left out: their values are not in the
    // query, so it cannot order by them.
    if (field < 0 || m_ds->field(field).calculated)
        return;
    // When m_sort reports no change, the list is not queried again.
    if (!m_sort.click(m_ds->field(field).name))
        return;
    // Querying again at the current key keeps the selected row under the new order.
    Requery(m_ds->keyValue());
    // The sort column's title in bold, all others normal.
    m_ds->setBoldField(m_sort.field);
}

void TTicketListPage::pick(ListLookup kind, QPushButton* button, QLineEdit* edit, int* key)
{
    activity();
    // Without a lookup service the button does nothing; a cancelled lookup also leaves the edit
    // and key as they were.
    if (!m_services.lookup)
        return;
    const std::optional<LookupPick> picked = m_services.lookup(this, kind, button->text());
    if (!picked)
        return;
    m_settingText = true;
    edit->setText(picked->name);
    m_settingText = false;
    // The vehicle lookup passes no key, so the plate is searched by its text only. A pick fills
    // the condition but does not search.
    if (key)
        *key = picked->key;
}

void TTicketListPage::pickCode(int fieldControl)
{
    activity();
    FieldControl& fc = m_fieldControls[fieldControl];
    // Needs the service, a code button and an edit. A CodeList field never gets a combo, so it
    // always has the edit.
    if (!m_services.lookupCode || !fc.codeButton || !fc.edit)
        return;
    const std::optional<LookupPick> picked = m_services.lookupCode(this, fc.field.name, fc.codeButton->text());
    if (!picked)
        return;
    // textEdited is not sent for setText, so the key stored next is not cleared by the edit's
    // handler.
    fc.edit->setText(picked->name);
    fc.codeKey = picked->key;
}

void TTicketListPage::editCumulation()
{
    activity();
    if (!m_services.editCumulation)
        return;
    // The service edits a copy; the start is taken and the list queried again only when it returns
    // true.
    QDate start = m_cumulationStart;
    if (m_services.editCumulation(this, start)) {
        m_cumulationStart = start;
        SetFilter();
        Requery(m_ds->keyValue());
    }
}

void TTicketListPage::filterMore()
{
    activity();
    QDateTime from = dttol->dateTime(), to = dtig->dateTime();
    // Copies of the hidden panel's field controls go into the window, their values come back.
    QList<FilterMoreField> fields;
    // Holds pointers to the same controls in the same order as fields, so the values coming back
    // can be matched by index. m_fieldControls is not changed during the call.
    QList<FieldControl*> hiddenControls;
    for (FieldControl& fc : m_fieldControls) {
        if (!fc.hidden)
            continue;
        FilterMoreField f;
        // The window's field is named after the edit or combo it copies.
        f.name = fc.choice ? fc.choice->objectName() : fc.edit->objectName();
        f.caption = fc.field.caption;
        f.choice = fc.choice != nullptr;
        f.choices = fc.field.choices;
        f.maxLength = fc.edit ? fc.edit->maxLength() : 0;
        f.value = fc.value();
        f.codeList = fc.codeButton != nullptr;
        f.codeKey = fc.codeKey;
        fields << f;
        hiddenControls << &fc;
    }
    PickCodeFn pickCode;
    // The window's code lookup returns (key, name). Without a lookupCode service it stays empty.
    if (m_services.lookupCode) {
        pickCode = [this](QWidget* owner, const QString& field,
                          const QString& title) -> std::optional<std::pair<int, QString>> {
            if (const std::optional<LookupPick> picked = m_services.lookupCode(owner, field, title))
                return std::make_pair(picked->key, picked->name);
            return std::nullopt;
        };
    }
    // A cancelled window changes nothing and does not search.
    if (!FilterMoreEdit(this, from, to, m_deliveryNote,
                        !m_env.option(QStringLiteral("prt.szallev")).trimmed().isEmpty(), fields, pickCode))
        return;
    dttol->setDateTime(from);
    dtig->setDateTime(to);
    for (int i = 0; i < fields.size() && i < hiddenControls.size(); ++i) {
        FieldControl& fc = *hiddenControls.at(i);
        if (fc.choice)
            fc.choice->setCurrentIndex(qMax(0, fc.choice->findText(fields.at(i).value)));
        else
            fc.edit->setText(fields.at(i).value);
        fc.codeKey = fields.at(i).codeKey;
    }
    Search();
}

// Reports user activity to the optional service. Each user action calls this first.
void TTicketListPage::activity()
{
    if (m_services.activity)
        m_services.activity();
}

bool TTicketListPage::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the cumulation header or its labels opens the editor and is consumed, so
    // nothing else handles it.
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == pnListHeader || watched == lPrevNetto || watched == lPrevTiszta ||
         watched == ltotalnetto || watched == ltotaltiszta)) {
        RunLogged(this, [this] { editCumulation(); });
        return true;
    }
    // Mouse movement over the grid counts as activity but is passed on unchanged.
    if (event->type() == QEvent::MouseMove && watched == grmerlegview->viewport())
        activity();
    return QWidget::eventFilter(watched, event);
}

// Reparents the button to the filter panel and appends it to row 4 after the stretch. Buttons
// stand in the order they are added.
void TTicketListPage::addListButton(QPushButton* button)
{
    button->setParent(pnfilter);
    button->setMinimumHeight(32);
    button->setMinimumWidth(100);
    m_toolRow->addWidget(button);
}

} // namespace zorb
