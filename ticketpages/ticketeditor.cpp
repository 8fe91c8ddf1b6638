/*
 * A modal ticket editor: it lays out a weighing page, a lookup grid page and a data panel, and
 * keeps the ticket being edited in m_state. Each lookup edit is bound to a master dataset. Focus
 * entering an edit puts its dataset on the grid, typing filters it, and leaving writes the chosen
 * id into the ticket and runs the follow-up for vehicle, article or movement kind. Every number
 * change runs Recalc, which reads the fields, computes and shows the results. While m_filling is
 * set, text changes made by the code do not trigger a recalculation. Closing runs done, which
 * saves through saveOrKeep and falls back to the weighing journal when the database write fails.
 * OpenTicketEditor shows the required order: SetMode, then SetMjegy, then exec.
 */
#include "ticketpages/ticketeditor.h"

#include "common/text.h"
#include "common/textformat.h"
#include "common/wallclock.h"
#include "core/errorlog.h"
#include "core/sqlkit.h"
#include "core/tablafilter.h"
#include "platform/dataset.h"
#include "ticketpages/tickethistorywindow.h"
#include "tickets/masterrecords.h"
#include "tickets/ticketvalue.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"
#include "widgets/dbgrid.h"
#include "widgets/weightdisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QStyleHints>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace zorb {

namespace {

// The format of the gross and tare weighing times shown in lmjbttoido and lmjtaraido.
const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss";
// The width of every row label, so the controls of all rows start in one column.
constexpr int kLabelWidth = 120;
constexpr int kEditWidth = 200;

// The Latin-1 name becomes the object name; findChild below looks up the grey labels by these
// names.
QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Right aligned at the fixed label width, so the rows built by Row line up under each other.
QLabel* RowLabel(QWidget* parent, const char* name, const QString& text)
{
    QLabel* l = Label(parent, name, text);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFixedWidth(kLabelWidth);
    return l;
}

// A maxLength of 0 or less keeps QLineEdit's own limit.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(kEditWidth);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Holds the name looked up for a bound edit (see takeRow). The name is a QString, since the
// definable rows build it from "lmjx" plus the field name.
QLabel* GreyLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::gray);
    l->setPalette(p);
    l->setMinimumWidth(120);
    return l;
}

// autoDefault is off so that a focused button does not become the dialog's default button and get
// pressed by Enter typed in an edit.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumHeight(32);
    return b;
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setMinimumSize(32, 28);
    return b;
}

// One row of the data panel: the label and the controls after it; hiding the row closes
// it up.
QWidget* Row(QWidget* parent, QVBoxLayout* panel, QLabel* label, std::initializer_list<QWidget*> controls)
{
    // Each label and control is reparented into the row widget. SetRowVisible relies on this: it
    // hides a control's parent, which is the whole row.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    if (label) {
        label->setParent(row);
        h->addWidget(label);
    }
    for (QWidget* c : controls) {
        c->setParent(row);
        h->addWidget(c);
    }
    h->addStretch(1);
    panel->addWidget(row);
    return row;
}

// Does nothing for a null control or one without a parent. The unit deduction label and edit are
// not in a Row, so layoutRows toggles them one by one instead.
void SetRowVisible(QWidget* control, bool visible)
{
    if (control && control->parentWidget())
        control->parentWidget()->setVisible(visible);
}

QString IntText(int value)
{
    return QString::number(value);
}

} // namespace

// A lookup binding: the master table behind an edit, its grey label, filter and target.
struct Tfmjegy::TGr
{
    // Owned by the binding; the destructor closes it before deleting the binding.
    std::unique_ptr<TDataset> ds;
    // Built with the binding's filter fields and attached to ds; enterLookup resets it and
    // typeLookup sets its text.
    std::unique_ptr<Ttablafilter> filter;
    QLineEdit* edit = nullptr;
    QLabel* grey = nullptr;
    QString table;
    QString keyCol;
    QString displayCol;
    // Empty for code-list bindings; enterLookup then takes the caption from the field definition
    // named by codeList.
    QString captionKey;
    QString codeList;       // TABLA of a code-list field
    int* keyTarget = nullptr; // the ticket's id field; none: the edit's text is the value
    QVariant key;           // the chosen key (null: none)
};

// The controls are built before the translation runs, and the definable rows after it. ScaleForm
// comes last, once every row exists.
Tfmjegy::Tfmjegy(const TicketEnv& env, const TicketEditorServices& services, QWidget* owner)
    : QDialog(owner), m_env(env), m_services(services)
{
    setObjectName(QStringLiteral("Tfmjegy"));
    setWindowTitle(QStringLiteral("Mérlegjegy"));
    setModal(true);
    TicketClear(m_state.ticket, m_env);
    buildControls();
    TranslateWindow(this, QStringLiteral("fmjegy"));
    // The weight display's marks have texts of their own.
    TWeightDisplay::Texts marks;
    marks.stable = Translate(QStringLiteral("suly.stabil"), QStringLiteral("STABIL"));
    marks.motion = Translate(QStringLiteral("suly.mozog"), QStringLiteral("mozgásban"));
    marks.noSignal = Translate(QStringLiteral("suly.nincsjel"), QStringLiteral("Nincs jel"));
    lmerleg->setTexts(marks);
    // The definable rows carry their own captions: made after the translation.
    buildDefinableRows();
    ScaleForm(this);
    InstallHelpKey(this);
    // The editor's own parameters are used when given, the environment's otherwise. The loaded
    // list is kept so Save stores it again only when it has changed.
    m_remarksLoaded = RemarkChoices(m_services.params ? m_services.params : m_env.params);
    emjmegj->addItems(m_remarksLoaded);
    // Index -1 leaves the remark empty instead of showing the first stored remark.
    emjmegj->setCurrentIndex(-1);
    m_saveRequested = false;
    // The journal reports entries it has stored; journalStored keeps only the one this editor
    // wrote.
    if (m_services.journal)
        connect(m_services.journal, &TWeighingJournal::entryStored, this, &Tfmjegy::journalStored);
}

// The weight display is detached here only when done did not already do it. The bindings are plain
// pointers owned by m_bindings, so each dataset is closed and its binding deleted.
Tfmjegy::~Tfmjegy()
{
    if (m_weightAttached && m_services.detachWeight)
        m_services.detachWeight(lmerleg);
    for (TGr* g : m_bindings) {
        g->ds->close();
        delete g;
    }
}

void Tfmjegy::buildControls()
{
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);

    // Left: the weighing page and the lookup grid.
    mjnotebook = new QTabWidget(this);
    mjnotebook->setObjectName(QStringLiteral("mjnotebook"));
    mjnotebook->setMinimumWidth(380);
    // The pages are created without a parent; addTab reparents them into the notebook.
    pgmeres = new QWidget;
    pgmeres->setObjectName(QStringLiteral("pgmeres"));
    pgtable = new QWidget;
    pgtable->setObjectName(QStringLiteral("pgtable"));
    mjnotebook->addTab(pgmeres, QStringLiteral("Mérés"));
    mjnotebook->addTab(pgtable, QStringLiteral("Törzsadatok"));
    {
        auto* v = new QVBoxLayout(pgmeres);
        lmerleg = new TWeightDisplay(pgmeres);
        lmerleg->setObjectName(QStringLiteral("lmerleg"));
        lmerleg->setMinimumHeight(70);
        v->addWidget(lmerleg);
        // The position labels and the leave button start hidden.
        lpozicio = Label(pgmeres, "lpozicio", QStringLiteral("mérési pozícióban"));
        lpozicioNincs = Label(pgmeres, "lpozicioNincs", QStringLiteral("nincs mérési pozícióban"));
        btnTavozhat = ToolButton(pgmeres, "btnTavozhat", QStringLiteral("->"), QStringLiteral("A gépjármű távozhat"));
        lpozicio->hide();
        lpozicioNincs->hide();
        btnTavozhat->hide();
        auto* pos = new QHBoxLayout;
        pos->addWidget(lpozicio);
        pos->addWidget(lpozicioNincs);
        pos->addWidget(btnTavozhat);
        pos->addStretch(1);
        v->addLayout(pos);
        // The manual-entry boxes decide through applyManual whether the gross and tare edits can
        // be typed in.
        chkmanbtto = new QCheckBox(QStringLiteral("bruttó érték kézi bevitele"), pgmeres);
        chkmanbtto->setObjectName(QStringLiteral("chkmanbtto"));
        chkmantara = new QCheckBox(QStringLiteral("tára érték kézi bevitele"), pgmeres);
        chkmantara->setObjectName(QStringLiteral("chkmantara"));
        v->addWidget(chkmanbtto);
        v->addWidget(chkmantara);
        auto* kalo = new QHBoxLayout;
        // The unit deduction row sits on the weighing page. layoutRows shows or hides it by
        // movement kind, and readFields reads it.
        lmjkalo = Label(pgmeres, "lmjkalo", QStringLiteral("egységnyi levonás:"));
        emjkalo = Edit(pgmeres, "emjkalo");
        emjkalo->setFixedWidth(110);
        kalo->addWidget(lmjkalo);
        kalo->addWidget(emjkalo);
        kalo->addStretch(1);
        v->addLayout(kalo);
        v->addStretch(1);
    }
    {
        auto* v = new QVBoxLayout(pgtable);
        grlnev = Label(pgtable, "grlnev", QString());
        QFont f = grlnev->font();
        f.setBold(true);
        grlnev->setFont(f);
        v->addWidget(grlnev);
        // The grid takes no focus, so a click on a row leaves the focus in the lookup edit.
        // takeGridRow depends on this.
        grgr = new TDBGrid(pgtable);
        grgr->setObjectName(QStringLiteral("grgr"));
        grgr->setFocusPolicy(Qt::NoFocus);
        grgr->horizontalHeader()->setStretchLastSection(true);
        v->addWidget(grgr, 1);
        auto* b = new QHBoxLayout;
        // Checked means active records only; it mirrors the current binding's filter->activeOnly,
        // see enterLookup.
        grbtnaktiv = Button(pgtable, "grbtnaktiv", QStringLiteral("Aktív / Minden"));
        grbtnaktiv->setCheckable(true);
        grbtnaktiv->setChecked(true);
        grbtnaktiv->setToolTip(QStringLiteral("Aktív / Minden"));
        // While Kötés is unchecked, clicks on the grid take nothing into the edit.
        grbtnkot = Button(pgtable, "grbtnkot", QStringLiteral("Kötés"));
        grbtnkot->setCheckable(true);
        grbtnkot->setChecked(true);
        grbtnnew = Button(pgtable, "grbtnnew", QStringLiteral("&Új"));
        grbtnedit = Button(pgtable, "grbtnedit", QStringLiteral("&Javít"));
        // No focus for these buttons, so pressing one does not send a FocusOut to the current
        // lookup edit and does not run exitLookup.
        for (QPushButton* x : {grbtnaktiv, grbtnkot, grbtnnew, grbtnedit}) {
            x->setFocusPolicy(Qt::NoFocus);
            b->addWidget(x);
        }
        v->addLayout(b);
    }
    top->addWidget(mjnotebook, 1);

    // Right: the ticket's data.
    auto* right = new QVBoxLayout;
    mjprop = new QFrame(this);
    mjprop->setObjectName(QStringLiteral("mjprop"));
    mjprop->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QVBoxLayout(mjprop);
    panel->setSpacing(4);

    // showTitle fills this with the ticket number and state.
    lblmerlegid = Label(mjprop, "lblmerlegid", QString());
    QFont big = lblmerlegid->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblmerlegid->setFont(big);
    panel->addWidget(lblmerlegid);
    // Hidden until applyMovementKind finds a sample number.
    lmintaszam = Label(mjprop, "lmintaszam", QString());
    lmintaszam->hide();
    panel->addWidget(lmintaszam);

    // The grey labels of these five rows are named "lmjx" plus the field. The addBinding calls
    // below find them by those names.
    lmjcikk = RowLabel(mjprop, "lmjcikk", QStringLiteral("Cikk:"));
    emjcikk = Edit(mjprop, "emjcikk", 50);
    Row(mjprop, panel, lmjcikk, {emjcikk, GreyLabel(mjprop, QStringLiteral("lmjxcikk"))});
    lmjfrsz = RowLabel(mjprop, "lmjfrsz", QStringLiteral("Gépjármű:"));
    emjfrsz = Edit(mjprop, "emjfrsz", TicketWidth::frsz);
    Row(mjprop, panel, lmjfrsz, {emjfrsz, GreyLabel(mjprop, QStringLiteral("lmjxfrsz"))});
    lmjmnem = RowLabel(mjprop, "lmjmnem", QStringLiteral("Mozgásnem:"));
    emjmnem = Edit(mjprop, "emjmnem", 8);
    Row(mjprop, panel, lmjmnem, {emjmnem, GreyLabel(mjprop, QStringLiteral("lmjxmnem"))});
    lmjpartner = RowLabel(mjprop, "lmjpartner", QStringLiteral("Ügyfél:"));
    emjpartner = Edit(mjprop, "emjpartner", 50);
    Row(mjprop, panel, lmjpartner, {emjpartner, GreyLabel(mjprop, QStringLiteral("lmjxpartner"))});
    lmjfuvar = RowLabel(mjprop, "lmjfuvar", QStringLiteral("Fuvarozó:"));
    emjfuvar = Edit(mjprop, "emjfuvar", 50);
    Row(mjprop, panel, lmjfuvar, {emjfuvar, GreyLabel(mjprop, QStringLiteral("lmjxfuvar"))});

    // One validator for all whole-number weight and quantity edits: -99999999 to 99999999.
    auto* intValidator = new QIntValidator(-99999999, 99999999, this);
    // Accepts spaces and digits, at most one '.' or ',' separator, then digits. For example "12,5"
    // and " 3.75" pass, but "1.2.3" and "-4" do not.
    auto* decimalValidator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ 0-9]*[.,]?[0-9]*")), this);

    lmjdb = RowLabel(mjprop, "lmjdb", QStringLiteral("Mennyiség:"));
    emjdb = Edit(mjprop, "emjdb");
    emjdb->setValidator(intValidator);
    lmegys = Label(mjprop, "lmegys", QString());
    // lmegys shows the article's unit after the quantity.
    Row(mjprop, panel, lmjdb, {emjdb, lmegys});

    lmjbtto = RowLabel(mjprop, "lmjbtto", QStringLiteral("Bruttó:"));
    emjbtto = Edit(mjprop, "emjbtto");
    emjbtto->setValidator(intValidator);
    btnbtto = ToolButton(mjprop, "btnbtto", QStringLiteral("B"), QStringLiteral("Bruttó mérlegelés"));
    lmjbttoido = Label(mjprop, "lmjbttoido", QString());
    Row(mjprop, panel, lmjbtto, {emjbtto, btnbtto, lmjbttoido});

    lmjtara = RowLabel(mjprop, "lmjtara", QStringLiteral("Tára:"));
    emjtara = Edit(mjprop, "emjtara");
    emjtara->setValidator(intValidator);
    btntara = ToolButton(mjprop, "btntara", QStringLiteral("T"), QStringLiteral("Tára mérlegelés"));
    lmjtaraido = Label(mjprop, "lmjtaraido", QString());
    Row(mjprop, panel, lmjtara, {emjtara, btntara, lmjtaraido});

    lmjlevonas = RowLabel(mjprop, "lmjlevonas", QStringLiteral("Levonás:"));
    emjlevonas = Edit(mjprop, "emjlevonas");
    emjlevonas->setValidator(intValidator);
    Row(mjprop, panel, lmjlevonas, {emjlevonas});

    // The net weight is computed by Recalc and is never typed in.
    lmjnetto = RowLabel(mjprop, "lmjnetto", QStringLiteral("Nettó:"));
    lmjnettoertek = Label(mjprop, "lmjnettoertek", QString());
    lmjnettoertek->setFont(big);
    Row(mjprop, panel, lmjnetto, {lmjnettoertek});

    // These four drying rows are shown together through rows.drying in layoutRows.
    lmjszemet = RowLabel(mjprop, "lmjszemet", QStringLiteral("Szemét%:"));
    emjszemet = Edit(mjprop, "emjszemet");
    emjszemet->setValidator(decimalValidator);
    Row(mjprop, panel, lmjszemet, {emjszemet});
    lmjviz = RowLabel(mjprop, "lmjviz", QStringLiteral("Víz%:"));
    emjviz = Edit(mjprop, "emjviz");
    emjviz->setValidator(decimalValidator);
    Row(mjprop, panel, lmjviz, {emjviz});
    lmjveszteseg = RowLabel(mjprop, "lmjveszteseg", QStringLiteral("Veszteség:"));
    lmjvesztesegertek = Label(mjprop, "lmjvesztesegertek", QString());
    Row(mjprop, panel, lmjveszteseg, {lmjvesztesegertek});
    lmjtiszta = RowLabel(mjprop, "lmjtiszta", QStringLiteral("Tiszta súly:"));
    lmjtisztaertek = Label(mjprop, "lmjtisztaertek", QString());
    lmjtisztaertek->setFont(big);
    Row(mjprop, panel, lmjtiszta, {lmjtisztaertek});

    // The definable rows go here, above the remark (buildDefinableRows).
    lmjmegj = RowLabel(mjprop, "lmjmegj", QStringLiteral("Megjegyzés:"));
    // An editable combo with NoInsert: Enter does not add the typed text to the list. Only the +
    // button does (addRemark).
    emjmegj = new QComboBox(mjprop);
    emjmegj->setObjectName(QStringLiteral("emjmegj"));
    emjmegj->setEditable(true);
    emjmegj->setInsertPolicy(QComboBox::NoInsert);
    emjmegj->setFixedWidth(kEditWidth + 120);
    emjmegj->lineEdit()->setMaxLength(TicketWidth::megj);
    btnmegjadd = ToolButton(mjprop, "btnmegjadd", QStringLiteral("+"), QStringLiteral("Felvétel a listába"));
    btnmegjdel = ToolButton(mjprop, "btnmegjdel", QStringLiteral("-"), QStringLiteral("Törlés a listából"));
    Row(mjprop, panel, lmjmegj, {emjmegj, btnmegjadd, btnmegjdel});
    // buildDefinableRows counts on the remark row and this stretch being the last two items of the
    // panel.
    panel->addStretch(1);
    right->addWidget(mjprop, 1);

    auto* buttons = new QHBoxLayout;
    btnEkaer = Button(this, "btnEkaer", QStringLiteral("&Ekáer"));
    // The EKAER button exists only when the option is on.
    btnEkaer->setVisible(m_env.options.ekaer);
    btnhistory = Button(this, "btnhistory", QStringLiteral("&Történet"));
    // Hidden here; shown only in view-only mode for a stored ticket (SetMjegy, SetMode).
    btnhistory->hide();
    btnmjsave = Button(this, "btnmjsave", QStringLiteral("&Mentés"));
    btnmjexit = Button(this, "btnmjexit", QStringLiteral("&Kilépés"));
    btnmjsave->setMinimumWidth(130);
    btnmjexit->setMinimumWidth(130);
    buttons->addWidget(btnEkaer);
    buttons->addWidget(btnhistory);
    buttons->addStretch(1);
    buttons->addWidget(btnmjsave);
    buttons->addWidget(btnmjexit);
    right->addLayout(buttons);
    top->addLayout(right, 0);

    // The plate is upper case (before the lookup sees the text).
    connect(emjfrsz, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toUpper()) {
            const int pos = emjfrsz->cursorPosition();
            emjfrsz->setText(text.toUpper());
            emjfrsz->setCursorPosition(pos);
        }
    });

    // Lookups.
    addBinding(emjmnem, findChild<QLabel*>(QStringLiteral("lmjxmnem")), QStringLiteral("TMNEM"), {},
               QStringLiteral("MNEMID"), QStringLiteral("ROVIDNEV"), QStringLiteral("ROVIDNEV,HOSSZUNEV"),
               QStringLiteral("fmjegy.grmnem"), &m_state.ticket.mnem);
    addBinding(emjfuvar, findChild<QLabel*>(QStringLiteral("lmjxfuvar")), QStringLiteral("TPARTNER"), {},
               QStringLiteral("PARTNERID"), QStringLiteral("PARTNERNEV"), QStringLiteral("PARTNERNEV"),
               QStringLiteral("fmjegy.grfuvar"), &m_state.ticket.fuvar);
    addBinding(emjpartner, findChild<QLabel*>(QStringLiteral("lmjxpartner")), QStringLiteral("TPARTNER"), {},
               QStringLiteral("PARTNERID"), QStringLiteral("PARTNERNEV"), QStringLiteral("PARTNERNEV"),
               QStringLiteral("fmjegy.grugyfel"), &m_state.ticket.partner);
    addBinding(emjcikk, findChild<QLabel*>(QStringLiteral("lmjxcikk")), QStringLiteral("TCIKK"), {},
               QStringLiteral("CIKKID"), QStringLiteral("CIKKNEV"), QStringLiteral("CIKKNEV"),
               QStringLiteral("fmjegy.grcikk"), &m_state.ticket.cikk);
    addBinding(emjfrsz, findChild<QLabel*>(QStringLiteral("lmjxfrsz")), QStringLiteral("TGK"), {},
               QStringLiteral("GKID"), QStringLiteral("FRSZ"), QStringLiteral("FRSZ"),
               QStringLiteral("fmjegy.grgk"), &m_gkid);

    // Number fields: every change recalculates; entering one shows the weighing page.
    for (QLineEdit* e : {emjdb, emjbtto, emjtara, emjlevonas, emjszemet, emjviz, emjkalo}) {
        connect(e, &QLineEdit::textChanged, this, Logged(this, [this] {
                    if (!m_filling)
                        Recalc();
                }));
    }
    // Through eventFilter, focus in any of these edits or a click on any of these labels brings
    // the weighing page to the front, except in view-only mode.
    for (QObject* o : std::initializer_list<QObject*>{emjdb, emjbtto, emjtara, emjlevonas, emjszemet, emjviz,
                                                      lmjdb, lmjbtto, lmjtara, lmjlevonas, lmjnetto, lmjnettoertek,
                                                      lmjszemet, lmjviz, lmjveszteseg, lmjtiszta})
        o->installEventFilter(this);
    // Leaving the impurity field with method 2 raises a low impurity.
    connect(emjszemet, &QLineEdit::editingFinished, this, Logged(this, [this] {
                const double s = DecimalFromInput(emjszemet->text());
                const double raised = ImpurityForMethod(m_state.ticket.szaritalg, s);
                if (raised != s)
                    emjszemet->setText(DecimalText(raised, 2));
            }));

    connect(chkmanbtto, &QCheckBox::toggled, this, Logged(this, [this](bool on) { manualToggled(true, on); }));
    connect(chkmantara, &QCheckBox::toggled, this, Logged(this, [this](bool on) { manualToggled(false, on); }));
    connect(btnbtto, &QToolButton::clicked, this, Logged(this, [this] { Weigh(true); }));
    connect(btntara, &QToolButton::clicked, this, Logged(this, [this] { Weigh(false); }));
    // The keys act only while their button is visible and enabled, so hiding the buttons in
    // SetMode also turns the keys off.
    auto* keyGross = new QShortcut(QKeySequence(QStringLiteral("Ctrl+B")), this);
    connect(keyGross, &QShortcut::activated, this, Logged(this, [this] {
                if (btnbtto->isVisible() && btnbtto->isEnabled())
                    Weigh(true);
            }));
    auto* keyTare = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), this);
    connect(keyTare, &QShortcut::activated, this, Logged(this, [this] {
                if (btntara->isVisible() && btntara->isEnabled())
                    Weigh(false);
            }));
    // The save button is hidden in view-only mode, so F2 does nothing there.
    auto* keySave = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(keySave, &QShortcut::activated, this, [this] {
        if (btnmjsave->isVisible())
            btnmjsave->click();
    });
    // A refused weight check keeps the dialog open. Otherwise accept leads to done, which does the
    // real save through saveOrKeep because m_saveRequested is set.
    connect(btnmjsave, &QPushButton::clicked, this, Logged(this, [this] {
                if (!checkWeightsBeforeSave())
                    return;
                m_saveRequested = true;
                accept();
            }));
    // The member pointer to the virtual reject dispatches to the override below, so the
    // unsaved-weight question runs on exit too.
    connect(btnmjexit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnhistory, &QPushButton::clicked, this, Logged(this, [this] {
                if (m_env.db && m_state.ticket.merlegid > 0)
                    ShowTicketHistory(*m_env.db, m_state.ticket.merlegid, this);
            }));
    connect(btnEkaer, &QPushButton::clicked, this, Logged(this, [this] { ChooseEkaer(); }));

    // m_current is the binding whose edit last got the focus (enterLookup). Without one, or with
    // Kötés off, a click only moves the grid cursor.
    connect(grgr, &QAbstractItemView::clicked, this, Logged(this, [this](const QModelIndex& index) {
                if (m_current && grbtnkot->isChecked()) {
                    // The second click of a double click lands on the next field's list:
                    // it takes nothing there.
                    if (m_lastGridTake.isValid() && m_lastGridTake.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval())
                        return;
                    m_lastGridTake.start();
                    takeRow(*m_current, index.row());
                    takeGridRow(*m_current);
                }
            }));
    // The grid's dataset is reopened so the active-only filter takes effect at once.
    connect(grbtnaktiv, &QPushButton::toggled, this, Logged(this, [this](bool on) {
                if (!m_current)
                    return;
                m_current->filter->activeOnly = on;
                m_current->ds->close();
                m_current->ds->open();
            }));
    connect(grbtnnew, &QPushButton::clicked, this, Logged(this, [this] { newRecord(); }));
    connect(grbtnedit, &QPushButton::clicked, this, Logged(this, [this] { editRecord(); }));
    connect(btnmegjadd, &QToolButton::clicked, this, Logged(this, [this] { addRemark(); }));
    connect(btnmegjdel, &QToolButton::clicked, this, Logged(this, [this] { deleteRemark(); }));
    connect(btnTavozhat, &QToolButton::clicked, this, [] {});

    // Both weight edits start locked, since neither manual box is checked yet.
    applyManual(true);
    applyManual(false);
}

// Each definable field gets a row with a label named "lmj" plus its name and a control named "xmj"
// plus its name. Every definition appends exactly one control, so index i of m_defControls matches
// index i of m_env.fields; layoutRows, fillControls, Save and ExportTemplate all rely on this.
void Tfmjegy::buildDefinableRows()
{
    auto* panel = static_cast<QVBoxLayout*>(mjprop->layout());
    // Above the remark row: the remark row and the closing stretch are the last two items.
    int at = panel->count() - 2;
    // Digits, spaces, '-', '.' and ',' in any order, for numeric free-text fields only.
    auto* numeric = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9 .,]*")), this);
    for (const Tmezodef& def : m_env.fields) {
        auto* row = new QWidget(mjprop);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* label = new QLabel(def.caption + QLatin1Char(':'), row);
        label->setObjectName(QStringLiteral("lmj") + def.name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFixedWidth(kLabelWidth);
        h->addWidget(label);
        QWidget* control = nullptr;
        if (def.kind == MezodefKind::Choice) {
            auto* c = new QComboBox(row);
            c->addItems(def.choices);
            c->setMaxVisibleItems(12);
            c->setCurrentIndex(-1);
            c->setFixedWidth(kEditWidth);
            control = c;
        } else {
            auto* e = new QLineEdit(row);
            e->setFixedWidth(kEditWidth);
            if (def.maxLength > 0)
                e->setMaxLength(def.maxLength);
            if (def.kind == MezodefKind::FreeText && def.numeric())
                e->setValidator(numeric);
            control = e;
        }
        control->setObjectName(QStringLiteral("xmj") + def.name);
        h->addWidget(control);
        if (def.kind == MezodefKind::CodeList) {
            auto* grey = GreyLabel(row, QStringLiteral("lmjx") + def.name);
            h->addWidget(grey);
            // The control is a QLineEdit here, since only Choice makes a combo. A code-list
            // binding has no caption key and no id target: its key is the chosen value itself, and
            // the TKOD query is limited to the rows whose TABLA is the field's name.
            addBinding(static_cast<QLineEdit*>(control), grey, QStringLiteral("TKOD"),
                       QStringLiteral("SELECT * FROM TKOD WHERE TABLA = :ptabla"), QStringLiteral("KODID"),
                       QStringLiteral("NEV"), QStringLiteral("NEV"), QString(), nullptr, def.name);
        }
        h->addStretch(1);
        panel->insertWidget(at++, row);
        m_defControls << control;
        m_defLabels << label;
    }
}

// m_env.db must be set, since the dataset is built on it. Without an SQL text the binding reads
// the whole table; with one, the query gets the code list as :ptabla. The binding is owned by
// m_bindings and freed in the destructor.
void Tfmjegy::addBinding(QLineEdit* edit, QLabel* grey, const QString& table, const QString& sql,
                         const QString& keyCol, const QString& displayCol, const QString& filterFields,
                         const QString& captionKey, int* keyTarget, const QString& codeList)
{
    auto* g = new TGr;
    g->ds = std::make_unique<TDataset>(m_env.db->db());
    if (sql.isEmpty()) {
        g->ds->setTableName(table);
    } else {
        g->ds->setSql(sql);
        g->ds->setParam(QStringLiteral("ptabla"), codeList);
    }
    g->ds->setKeyField(keyCol);
    // The side grid shows the looked-up name and what tells rows apart.
    struct Columns
    {
        const char* table;
        const char* prefix;
        QStringList fields;
    };
    // The grid's visible columns and their captions for each known table; a table not listed keeps
    // the dataset's default columns.
    static const Columns columns[] = {
        {"TMNEM", "tmnem", {QStringLiteral("ROVIDNEV"), QStringLiteral("HOSSZUNEV")}},
        {"TPARTNER", "tpartner", {QStringLiteral("PARTNERNEV"), QStringLiteral("CIM_VAROS")}},
        {"TCIKK", "tcikk", {QStringLiteral("CIKKNEV"), QStringLiteral("VIZ"), QStringLiteral("MEGYS")}},
        {"TGK", "tgk", {QStringLiteral("FRSZ"), QStringLiteral("DTARA")}},
        {"TKOD", "tkod", {QStringLiteral("NEV"), QStringLiteral("MEGJ")}},
    };
    for (const Columns& c : columns) {
        if (table != QLatin1String(c.table))
            continue;
        g->ds->setVisibleFields(c.fields);
        for (const QString& f : c.fields)
            g->ds->setFieldTitle(f, ColumnCaption(QString::fromLatin1(c.prefix), f, f));
        // The first column, the looked-up name, is made wide.
        g->ds->setFieldWidth(c.fields.first(), 24);
    }
    g->filter = std::make_unique<Ttablafilter>(filterFields);
    // The filter gets the same query text as the dataset.
    if (!sql.isEmpty())
        g->filter->SetQuery(sql);
    g->filter->AttachTo(*g->ds);
    g->ds->setFiltered(true);
    g->edit = edit;
    g->grey = grey;
    g->table = table;
    g->keyCol = keyCol;
    g->displayCol = displayCol;
    g->captionKey = captionKey;
    g->codeList = codeList;
    g->keyTarget = keyTarget;
    m_bindings << g;
    edit->installEventFilter(this);
    // Only typing starts a lookup; text set by the code does not.
    connect(edit, &QLineEdit::textEdited, this, Logged(this, [this, g](const QString& text) { typeLookup(*g, text); }));
}

// A linear search; nullptr tells eventFilter that the object is not a lookup edit.
Tfmjegy::TGr* Tfmjegy::bindingOf(QObject* edit) const
{
    for (TGr* g : m_bindings) {
        if (g->edit == edit)
            return g;
    }
    return nullptr;
}

QLabel* Tfmjegy::greyLabel(QLineEdit* edit) const
{
    const TGr* g = bindingOf(edit);
    return g ? g->grey : nullptr;
}

TDataset* Tfmjegy::lookupDataset(QLineEdit* edit) const
{
    const TGr* g = bindingOf(edit);
    return g ? g->ds.get() : nullptr;
}

// The name is normalised by MezodefName first. The result is nullptr when no definable field has
// that name.
QWidget* Tfmjegy::definableControl(const QString& name) const
{
    const QString wanted = QStringLiteral("xmj") + MezodefName(name);
    for (QWidget* c : m_defControls) {
        if (c->objectName() == wanted)
            return c;
    }
    return nullptr;
}

// Events are watched, never eaten: every branch returns the base class's result.
bool Tfmjegy::eventFilter(QObject* watched, QEvent* event)
{
    if (TGr* g = bindingOf(watched)) {
        if (event->type() == QEvent::FocusIn) {
            RunLogged(this, [&] { enterLookup(*g); });
        } else if (event->type() == QEvent::FocusOut) {
            // A focus loss caused by another window or a popup (a question, the record editor)
            // does not count as leaving, so the choice is not checked while the user is elsewhere.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window coming up (a question) is no leaving.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                RunLogged(this, [&] { exitLookup(*g); });
        }
        return QDialog::eventFilter(watched, event);
    }
    // Other line edits and labels with this filter only switch to the weighing page. Lookup edits
    // were handled above and switch to the grid page instead.
    if ((event->type() == QEvent::FocusIn && qobject_cast<QLineEdit*>(watched)) ||
        (event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(watched))) {
        if (!(m_mode & kEditorViewOnly))
            mjnotebook->setCurrentWidget(pgmeres);
    }
    return QDialog::eventFilter(watched, event);
}

// Turning red off restores the dialog's own text colour, not Qt's default.
void Tfmjegy::setRed(QLineEdit* edit, bool red)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, red ? QColor(Qt::red) : palette().color(QPalette::Text));
    edit->setPalette(p);
}

// Sets the binding that grid clicks and the grid buttons work on, titles the grid, clears the old
// filter text and shows the full list again.
void Tfmjegy::enterLookup(TGr& gr)
{
    m_current = &gr;
    mjnotebook->setCurrentWidget(pgtable);
    if (gr.captionKey.isEmpty()) {
        // A code-list binding is titled with the caption of the field definition named by
        // codeList.
        for (const Tmezodef& d : m_env.fields) {
            if (d.name == gr.codeList)
                grlnev->setText(d.caption);
        }
    } else {
        grlnev->setText(m_env.tr(gr.captionKey));
    }
    gr.filter->Reset();
    {
        // The blocker keeps the toggled handler from reopening the dataset a second time; it is
        // reopened just below.
        const QSignalBlocker block(grbtnaktiv);
        grbtnaktiv->setChecked(gr.filter->activeOnly);
    }
    gr.ds->close();
    gr.ds->open();
    grgr->setDataset(gr.ds.get());
}

// Leading spaces are dropped, and the edit is rewritten when any were typed. Exactly one matching
// row is taken at once. No match, or more than one, clears the key and turns the text red. For
// example, "Ko" matching three partners stays red until enough is typed to leave one.
void Tfmjegy::typeLookup(TGr& gr, const QString& typed)
{
    QString text = typed;
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    if (text != typed)
        gr.edit->setText(text);
    gr.filter->filterText = text;
    gr.ds->close();
    gr.ds->open();
    // Every row is fetched, so fetchedRows counts all the matches and not just the first batch.
    gr.ds->fetchAll();
    if (gr.ds->fetchedRows() == 1) {
        takeRow(gr, 0);
    } else {
        gr.grey->clear();
        gr.key = QVariant();
        if (gr.keyTarget)
            *gr.keyTarget = 0;
        setRed(gr.edit, true);
    }
}

// An out-of-range row does nothing. The edit keeps what was typed; the display name goes to the
// grey label until exitLookup copies it into the edit.
void Tfmjegy::takeRow(TGr& gr, int row)
{
    if (row < 0 || row >= gr.ds->fetchedRows())
        return;
    gr.ds->setCurrentRow(row);
    gr.grey->setText(gr.ds->value(row, gr.displayCol).toString());
    gr.key = gr.ds->value(row, gr.keyCol);
    if (gr.keyTarget)
        *gr.keyTarget = gr.key.toInt();
    setRed(gr.edit, false);
}

void Tfmjegy::takeGridRow(TGr& gr)
{
    // The edit still has the focus (the grid takes none): moving on runs the exit step.
    if (gr.edit->hasFocus())
        focusNextChild();
    else
        exitLookup(gr);
}

void Tfmjegy::exitLookup(TGr& gr)
{
    // With an id target, chosen means an id above 0. A code list, which has no target, counts as
    // chosen when any key is set.
    const bool chosen = gr.keyTarget ? *gr.keyTarget > 0 : !gr.key.isNull();
    // An unknown plate keeps its text and is red only when there is text. Any other unchosen
    // lookup is cleared.
    if (!chosen) {
        if (gr.keyTarget == &m_gkid) {
            // A plate that is not in the vehicle table is still the ticket's plate.
            setRed(gr.edit, !gr.edit->text().isEmpty());
        } else {
            setRed(gr.edit, true);
            gr.edit->clear();
        }
        gr.grey->clear();
        return;
    }
    setRed(gr.edit, false);
    // The edit takes the looked-up name, for example "Ko" becomes the partner's full name. With no
    // grey text the typed text stays.
    if (!gr.grey->text().isEmpty())
        gr.edit->setText(gr.grey->text());
    gr.grey->clear();
    // The follow-ups run only after a real choice, so an unknown plate or an empty article changes
    // nothing else.
    if (gr.keyTarget == &m_gkid)
        exitVehicle();
    else if (gr.keyTarget == &m_state.ticket.cikk)
        exitArticle();
    else if (gr.keyTarget == &m_state.ticket.mnem)
        applyMovementKind();
}

// Without a vehicle record nothing else changes. The ticket's plate becomes the stored spelling.
void Tfmjegy::exitVehicle()
{
    const std::optional<VehicleRecord> v = ReadVehicle(*m_env.db, m_gkid);
    if (!v)
        return;
    m_state.ticket.frsz = v->plate;
    // The carrier or partner is filled only while the ticket has none, the vehicle has one, and
    // the edit can be changed. A choice made by hand is never overwritten.
    const auto fill = [this](QLineEdit* edit, int& target, qint64 key, const QString& name) {
        if (target > 0 || key <= 0 || !edit->isEnabled() || edit->isReadOnly())
            return;
        target = int(key);
        edit->setText(name);
        setRed(edit, false);
        if (TGr* g = bindingOf(edit))
            g->key = int(key);
    };
    fill(emjfuvar, m_state.ticket.fuvar, v->carrier, v->carrierName);
    fill(emjpartner, m_state.ticket.partner, v->partner, v->partnerName);
    // The tare is written under m_filling so textChanged does not recalculate before the tare time
    // is set; showTimes and one Recalc follow.
    const auto takeTare = [&] {
        const bool was = m_filling;
        m_filling = true;
        emjtara->setText(IntText(v->tare));
        m_filling = was;
        m_state.ticket.taraido = v->tareTime;
        showTimes();
        Recalc();
    };
    // StoredTareRule compares the typed tare with the vehicle's stored one and decides whether to
    // keep, take, or ask.
    switch (StoredTareRule(emjtara->text(), v->tare)) {
    case StoredTare::Keep:
        break;
    case StoredTare::Take:
        takeTare();
        break;
    case StoredTare::Ask: {
        // The question shows the current tare and the stored tare. Answer 1, the first button,
        // takes the stored one; closing the question counts as that default.
        const QString text = FormatTexts(m_env.tr(QStringLiteral("fmjegy.taramodositas.txt")),
                                         {emjtara->text().trimmed(), IntText(v->tare)});
        if (ask(m_env.tr(QStringLiteral("fmjegy.taramodositas.cim")), text, m_env.tr(QStringLiteral("igennem")), 1, 2) == 1)
            takeTare();
        break;
    }
    }
}

void Tfmjegy::exitArticle()
{
    // ApplyArticle loads the article's data into m_state; the unit and the recalculated values are
    // then shown.
    ApplyArticle(m_env, m_state, m_state.ticket.cikk);
    lmegys->setText(m_state.articleUnit);
    Recalc();
}

void Tfmjegy::applyMovementKind()
{
    // The kind rules are kept in m_kind, where layoutRows reads them.
    m_kind = ReadKindRules(m_env, m_state.ticket.mnem);
    // The typed impurity goes into the ticket first, so ApplyKindRules works on what is on screen.
    // The edit is rewritten only when the rules changed the value.
    const double before = m_state.ticket.szemet = DecimalFromInput(emjszemet->text());
    ApplyKindRules(m_env, m_state, m_kind);
    if (m_state.ticket.szemet != before) {
        const bool was = m_filling;
        m_filling = true;
        emjszemet->setText(DecimalText(m_state.ticket.szemet, 2));
        m_filling = was;
    }
    // The sample number label stays hidden when SampleNumber returns an empty text.
    const QString sample = SampleNumber(m_env, m_state.ticket.merlegid, m_state.ticket.mnemtipus);
    lmintaszam->setText(m_env.tr(QStringLiteral("mintaszam")) + QStringLiteral(": ") + sample);
    lmintaszam->setVisible(!sample.isEmpty());
    layoutRows();
    Recalc();
}

void Tfmjegy::layoutRows()
{
    // Rows are hidden by the movement kind and the definable fields. value(i) gives false for a
    // field that RowsForKind did not report, which hides that row.
    const KindRows rows = RowsForKind(m_kind, m_env.fields);
    SetRowVisible(emjdb, rows.quantity);
    emjdb->setReadOnly(!rows.quantity);
    lmjkalo->setVisible(rows.unitDeduction);
    emjkalo->setVisible(rows.unitDeduction);
    SetRowVisible(emjlevonas, rows.deduction);
    emjlevonas->setReadOnly(rows.deductionReadOnly);
    for (QWidget* w : {static_cast<QWidget*>(emjszemet), static_cast<QWidget*>(emjviz),
                       static_cast<QWidget*>(lmjvesztesegertek), static_cast<QWidget*>(lmjtisztaertek)})
        SetRowVisible(w, rows.drying);
    for (int i = 0; i < m_defControls.size(); ++i)
        SetRowVisible(m_defControls.at(i), rows.fields.value(i));
    // The layout is brought up to date before adjustSize, so the dialog shrinks to the rows that
    // are still shown.
    if (layout())
        layout()->activate();
    adjustSize();
    keepOnScreen();
}

// Moves the dialog up by as much as its frame runs past the bottom of the screen, but never above
// the top. For example, with the available bottom at 1040 and the frame bottom at 1100 it moves up
// 60 px; from y 30 with the top at 0 it stops at 0. Nothing happens while the dialog is hidden, so
// showEvent calls it again.
void Tfmjegy::keepOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || !isVisible())
        return;
    const QRect avail = screen->availableGeometry();
    QRect g = frameGeometry();
    if (g.bottom() > avail.bottom())
        move(x(), qMax(avail.top(), y() - (g.bottom() - avail.bottom())));
}

void Tfmjegy::readFields()
{
    Tmerlegjegy& t = m_state.ticket;
    t.db = IntFromDigits(emjdb->text());
    t.btto = IntFromDigits(emjbtto->text());
    t.tara = IntFromDigits(emjtara->text());
    // The deduction is read only in container mode; in the other modes it is computed, and
    // showCalculated writes it.
    if (t.levok == kDeductionContainer)
        t.levonas = IntFromDigits(emjlevonas->text());
    // In per-unit mode an untouched field leaves m_state.unitDeduction as it was; the flag is
    // cleared so the next call sees only new typing.
    if (emjkalo->isModified() || t.levok != kDeductionPerUnit)
        m_state.unitDeduction = DecimalFromInput(emjkalo->text());
    emjkalo->setModified(false);
    t.szemet = DecimalFromInput(emjszemet->text());
    t.viz = DecimalFromInput(emjviz->text());
    t.kezibtto = chkmanbtto->isChecked();
    t.kezitara = chkmantara->isChecked();
}

void Tfmjegy::Recalc()
{
    // Guards against a nested call from a text change made while the results are being shown.
    if (m_inRecalc)
        return;
    m_inRecalc = true;
    readFields();
    TicketRecalc(m_env, m_state);
    showCalculated();
    m_inRecalc = false;
}

void Tfmjegy::showCalculated()
{
    const Tmerlegjegy& t = m_state.ticket;
    const bool was = m_filling;
    m_filling = true;
    // None: both deductions show 0. Container: the unit deduction shows 0 and the typed deduction
    // stays. Per unit: the computed deduction is shown. These writes run under m_filling, so they
    // do not trigger another Recalc.
    if (t.levok == kDeductionNone) {
        emjlevonas->setText(IntText(0));
        emjkalo->setText(IntText(0));
    } else if (t.levok == kDeductionContainer) {
        emjkalo->setText(IntText(0));
    } else {
        emjlevonas->setText(IntText(t.levonas));
    }
    m_filling = was;
    lmjnettoertek->setText(IntText(t.netto));
    lmjnettoertek->setStyleSheet(t.netto < 0 ? QStringLiteral("color: red") : QString());
    // The loss is net minus clean weight: net 10000 and clean 9400 show 600. Both stay empty when
    // the ticket is not dried.
    if (m_state.dried) {
        lmjvesztesegertek->setText(IntText(t.netto - t.tiszta));
        lmjtisztaertek->setText(IntText(t.tiszta));
    } else {
        lmjvesztesegertek->clear();
        lmjtisztaertek->clear();
    }
    // The moisture label turns red when the moisture is below the article's base moisture.
    lmjviz->setStyleSheet(MoistureBelowBase(t.viz, m_state.article.baseMoisture) ? QStringLiteral("color: red")
                                                                                  : QString());
}

void Tfmjegy::showTimes()
{
    const Tmerlegjegy& t = m_state.ticket;
    const QString manual = m_env.tr(QStringLiteral("keziadatrogzites"));
    // A hand-typed weight has no weighing time: it is marked as typed in.
    lmjbttoido->setText(chkmanbtto->isChecked() ? manual
                        : t.bttoido.isValid()   ? t.bttoido.toString(QString::fromLatin1(kTimeFormat))
                                                : QString());
    lmjtaraido->setText(chkmantara->isChecked() ? manual
                        : t.taraido.isValid()   ? t.taraido.toString(QString::fromLatin1(kTimeFormat))
                                                : QString());
}

void Tfmjegy::showTitle()
{
    const Tmerlegjegy& t = m_state.ticket;
    // A closed ticket (non-zero msrsz) shows its number and the translation of "flag_" plus its
    // lower-case flag; an unclosed one shows only the unclosed text.
    if (t.msrsz != 0)
        lblmerlegid->setText(t.mjegyid + QLatin1Char(' ') + m_env.tr(QStringLiteral("flag_") + t.flag.toLower()));
    else
        lblmerlegid->setText(m_env.tr(QStringLiteral("flag_lezaratlan")));
}

// The weight edit can be typed in only while its manual box is checked; otherwise only weighing
// fills it.
void Tfmjegy::applyManual(bool gross)
{
    QCheckBox* box = gross ? chkmanbtto : chkmantara;
    QLineEdit* edit = gross ? emjbtto : emjtara;
    edit->setEnabled(box->isChecked());
    edit->setReadOnly(!box->isChecked());
}

void Tfmjegy::manualToggled(bool gross, bool on)
{
    applyManual(gross);
    // When fillControls sets the boxes, only the editability changes; the stored times are left
    // alone.
    if (m_filling)
        return;
    QDateTime& time = gross ? m_state.ticket.bttoido : m_state.ticket.taraido;
    QLabel* label = gross ? lmjbttoido : lmjtaraido;
    // Turning manual entry on drops the weighing time. Turning it off clears the label only when
    // no time is left.
    if (on) {
        time = QDateTime();
        label->setText(m_env.tr(QStringLiteral("keziadatrogzites")));
    } else if (!time.isValid()) {
        label->clear();
    }
    Recalc();
}

// Refused while the camera is still taking the previous weighing's snapshots, with only a status
// message.
void Tfmjegy::Weigh(bool gross)
{
    if (m_services.cameraOn && m_services.cameraOn() && m_services.snapshotInProgress &&
        m_services.snapshotInProgress()) {
        if (m_services.status)
            m_services.status(m_env.tr(QStringLiteral("meres.folyamatban")));
        return;
    }
    QLineEdit* edit = gross ? emjbtto : emjtara;
    const QString current = edit->text().trimmed();
    // An empty tare or gross, or one of "0", counts as not weighed yet. Otherwise the second
    // button, no new weighing, is both the default and the escape answer, and only answer 1 weighs
    // again.
    if (!current.isEmpty() && current != QLatin1String("0")) {
        const QString already = m_env.tr(gross ? QStringLiteral("marmertelbtto") : QStringLiteral("marmerteltara"));
        if (ask(m_env.tr(QStringLiteral("merlegeles")), already, m_env.tr(QStringLiteral("ujmeresvagynem")), 2, 2) != 1)
            return;
    }
    const QString prompt = m_env.tr(gross ? QStringLiteral("abruttomeres") : QStringLiteral("atarameres"));
    const int weight = m_services.measure ? m_services.measure(prompt) : 0;
    // The photo references are taken even when no weight came back.
    if (m_services.cameraOn && m_services.cameraOn()) {
        const QString refs = m_services.photoList ? m_services.photoList() : QString();
        (gross ? m_bimg : m_timg) = refs;
        if (m_services.status)
            m_services.status(m_env.tr(QStringLiteral("olvasottfotok")) + refs);
    }
    // A weight of 0 or less changes no field, flag or time; only the Recalc below runs.
    if (weight > 0) {
        QCheckBox* box = gross ? chkmanbtto : chkmantara;
        {
            // Blocked so manualToggled does not run; it would clear the weighing time set just
            // below.
            const QSignalBlocker block(box);
            box->setChecked(false);
        }
        applyManual(gross);
        const bool was = m_filling;
        m_filling = true;
        edit->setText(IntText(weight));
        m_filling = was;
        (gross ? m_state.ticket.bttoido : m_state.ticket.taraido) = WholeSecondsOf(LocalNow());
        showTimes();
        // m_unsavedWeight drives the question in reject and the journal fallback in saveOrKeep.
        // The gross and tare flags go into the journal entry, and m_weighedSinceJournal marks an
        // existing entry as behind the screen.
        m_unsavedWeight = true;
        (gross ? m_grossMeasured : m_tareMeasured) = true;
        m_weighedSinceJournal = true;
    }
    Recalc();
}

void Tfmjegy::reject()
{
    // The question comes only with a weight not yet saved, when closing may save, and outside
    // view-only mode; any other case closes at once.
    if (m_unsavedWeight && !m_noSaveOnClose && !(m_mode & kEditorViewOnly)) {
        // The journal path applies when this editor's entry is still pending and holds the latest
        // weighing. Closing the question counts as answer 1, which closes and leaves the entry in
        // the journal.
        if (journalPending() && !m_weighedSinceJournal) {
            // The weight waits in the journal: kept there, given up, or back to the editor.
            const int answer = ask(
                m_env.tr(QStringLiteral("fmjegy.mentetlen.cim"), QStringLiteral("Mérlegjegy")),
                m_env.tr(QStringLiteral("fmjegy.naplo.txt"),
                         QStringLiteral("A mérlegjegy még nincs elmentve, de a mért súly a helyi naplóban van:|az "
                                        "adatbázis elérhetővé válásakor magától mentődik.|Elvetéskor a mérés "
                                        "elvész.")),
                m_env.tr(QStringLiteral("fmjegy.naplo.gombok"), QStringLiteral("Naplóban hagy|Elvetés|Vissza")), 1,
                3);
            // Discarding removes the journal entry. If removal fails, the error is shown and the
            // editor stays open.
            if (answer == 2) {
                QString error;
                if (!m_services.journal->Remove(m_journal.id, &error)) {
                    ask(m_env.tr(QStringLiteral("fmjegy.mentetlen.cim"), QStringLiteral("Mérlegjegy")), error,
                        QStringLiteral("OK"), 1, 1);
                    return;
                }
                m_journal = {};
            } else if (answer != 1) {
                return; // back to the editor
            }
            QDialog::reject();
            return;
        }
        // Closing this question counts as answer 1, Save. A failed weight check keeps the editor
        // open; a passed one goes on through accept and done.
        const int answer =
            ask(m_env.tr(QStringLiteral("fmjegy.mentetlen.cim"), QStringLiteral("Mérlegjegy")),
                m_env.tr(QStringLiteral("fmjegy.mentetlen.txt"),
                         QStringLiteral("A mért súly még nincs elmentve.|Elmenti a mérlegjegyet?")),
                m_env.tr(QStringLiteral("fmjegy.mentetlen.gombok"), QStringLiteral("Mentés|Elvetés|Vissza")), 1, 3);
        if (answer == 1) {
            if (checkWeightsBeforeSave()) {
                m_saveRequested = true;
                accept();
            }
            return;
        }
        if (answer != 2)
            return; // back to the editor
        // Discarding also removes a pending journal entry. If removal fails, the editor stays open
        // without a message.
        if (journalPending() && !m_services.journal->Remove(m_journal.id))
            return;
        m_journal = {};
    }
    QDialog::reject();
}

bool Tfmjegy::journalPending() const
{
    return m_services.journal && !m_journal.id.isEmpty() && m_services.journal->isPending(m_journal.id);
}

// error must not be null, since the missing-journal case writes to it. A pending entry of this
// editor is replaced under the same id and first time rather than added beside it.
bool Tfmjegy::journalMeasuredWeight(QString* error)
{
    if (!m_services.journal) {
        *error = QStringLiteral("no journal");
        return false;
    }
    JournalEntry e = m_services.journal->MakeEntry(m_state.ticket, JournalSource::Editor, m_grossMeasured,
                                                   m_tareMeasured);
    if (journalPending()) {
        // The editor's own entry is replaced: its id and the time it first went there stay.
        e.id = m_journal.id;
        e.recorded = m_journal.recorded;
    }
    if (!m_services.journal->Add(e, error))
        return false;
    // The marked copy becomes the editor's entry; later saves pass it to TicketSave and
    // journalPending checks it.
    m_journal = e.mark();
    m_weighedSinceJournal = false;
    return true;
}

// Entries written by other sources are ignored.
void Tfmjegy::journalStored(const QString& id, int merlegid)
{
    if (id.isEmpty() || id != m_journal.id)
        return;
    // The journal stored this editor's weighing: a later save changes that ticket.
    if (m_state.ticket.merlegid == 0)
        m_state.ticket.merlegid = merlegid;
    // A weight taken after the entry was written is still unsaved, so the flags stay set in that
    // case.
    if (!m_weighedSinceJournal) {
        m_unsavedWeight = false;
        m_grossMeasured = false;
        m_tareMeasured = false;
    }
}

// On failure m_saveRequested is reset so done keeps the window open, and the operator is told. An
// unsaved weight goes to the journal when it can; the message says whether it did. The message
// parts are joined with '|', and "||" comes before the error text.
bool Tfmjegy::saveOrKeep()
{
    QString failure;
    try {
        Save();
        return true;
    } catch (const fb::FbError& e) {
        failure = e.text();
        LogException(this, e);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        LogException(this, e);
    } catch (...) {
        failure = QStringLiteral("?");
        LogUnknownException(this);
    }
    m_saveRequested = false;
    QString text = m_env.tr(QStringLiteral("fmjegy.mentesihiba.txt"),
                            QStringLiteral("A mérlegjegyet nem sikerült elmenteni az adatbázisba."));
    if (m_unsavedWeight) {
        QString journalError;
        if (journalMeasuredWeight(&journalError))
            text += QLatin1Char('|') +
                    m_env.tr(QStringLiteral("fmjegy.mentesihiba.naplo"),
                             QStringLiteral("A mért súly a helyi naplóba került, és az adatbázis elérhetővé "
                                            "válásakor magától mentődik; kilépéskor sem vész el.|A Mentés később újra "
                                            "megpróbálható."));
        else
            text += QLatin1Char('|') +
                    FormatText(m_env.tr(QStringLiteral("fmjegy.mentesihiba.nincsnaplo"),
                                        QStringLiteral("A mért súlyt a helyi naplóba sem lehetett írni (%s).|"
                                                       "Jegyezze fel a súlyt, és ne lépjen ki az ablakból!")),
                               {journalError});
    } else {
        text += QLatin1Char('|') + m_env.tr(QStringLiteral("fmjegy.mentesihiba.ujra"),
                                            QStringLiteral("Az adatok az ablakban maradnak: a Mentés később újra "
                                                           "megpróbálható."));
    }
    text += QStringLiteral("||") + failure.simplified();
    ask(m_env.tr(QStringLiteral("fmjegy.mentetlen.cim"), QStringLiteral("Mérlegjegy")), text, QStringLiteral("OK"), 1,
        1);
    return false;
}

// Only weights typed by hand are checked against the scale capacity. Text that is not a number
// counts as 0. The first weight that is not allowed is shown, focused and selected, and the save
// stops.
bool Tfmjegy::checkWeightsBeforeSave()
{
    const int capacity = m_env.options.scaleCapacityKg;
    for (const bool gross : {true, false}) {
        QCheckBox* box = gross ? chkmanbtto : chkmantara;
        QLineEdit* edit = gross ? emjbtto : emjtara;
        const int value = edit->text().trimmed().toInt();
        if (!box->isChecked() || ManualWeightAllowed(value, capacity))
            continue;
        ask(m_env.tr(QStringLiteral("fmjegy.kezisuly.cim"), QStringLiteral("Kézi súlybevitel")),
            FormatText(m_env.tr(QStringLiteral("fmjegy.kezisuly.txt"),
                                QStringLiteral("A kézzel beírt súly (%s kg) nem lehet negatív, és nem lehet "
                                               "több a mérleg méréshatáránál (%s kg).")),
                       {FormatWhole(value), FormatWhole(capacity)}),
            QStringLiteral("OK"), 1, 1);
        mjnotebook->setCurrentWidget(pgmeres);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    Recalc();
    const Tmerlegjegy& t = m_state.ticket;
    // A tare above a positive gross is offered to be swapped, with "no" as the default; for
    // example gross 8000 and tare 12000. Declining still saves as typed: after the capacity checks
    // the result is always true.
    if (t.btto > 0 && t.tara > t.btto) {
        // As closing does: the tare above the gross is offered to be swapped.
        if (ask(m_env.tr(QStringLiteral("mjegyzarasa")),
                m_env.tr(QStringLiteral("mjegyhiba")) + m_env.tr(QStringLiteral("mjegyhibanetto")),
                m_env.tr(QStringLiteral("mjegyhibanettomo")), 2, 2) == 1)
            swapGrossAndTare();
    }
    return true;
}

// The weights, manual flags and times all change places. The texts are written under m_filling and
// the boxes under signal blockers, so no half-swapped state recalculates and manualToggled does
// not clear either time. Editability, times and one Recalc follow.
void Tfmjegy::swapGrossAndTare()
{
    Tmerlegjegy& t = m_state.ticket;
    const QString gross = emjbtto->text();
    const bool manualGross = chkmanbtto->isChecked();
    const bool was = m_filling;
    m_filling = true;
    emjbtto->setText(emjtara->text());
    emjtara->setText(gross);
    {
        const QSignalBlocker b1(chkmanbtto);
        const QSignalBlocker b2(chkmantara);
        chkmanbtto->setChecked(chkmantara->isChecked());
        chkmantara->setChecked(manualGross);
    }
    m_filling = was;
    std::swap(t.bttoido, t.taraido);
    applyManual(true);
    applyManual(false);
    showTimes();
    Recalc();
}

void Tfmjegy::fillControls()
{
    const Tmerlegjegy& t = m_state.ticket;
    // The whole fill runs under m_filling: no Recalc and no time handling in manualToggled until
    // the end.
    m_filling = true;
    emjfrsz->setText(t.frsz);
    emjcikk->setText(t.cikknev);
    emjmnem->setText(t.mnemnev);
    emjpartner->setText(t.partnernev);
    emjfuvar->setText(t.fuvarnev);
    // The stored ids become the binding keys, so leaving these edits without typing counts as a
    // choice.
    for (TGr* g : m_bindings) {
        if (g->keyTarget && *g->keyTarget > 0)
            g->key = *g->keyTarget;
    }
    if (!t.frsz.isEmpty() && m_env.db) {
        // The vehicle id is looked up by plate, taking the first match. It stays as it was when
        // the ticket has no plate.
        m_gkid = SingleValue(*m_env.db, {QStringLiteral("SELECT FIRST 1 GKID FROM TGK WHERE FRSZ = ?"), {t.frsz}},
                             {.ownStatement = true})
                     .toInt();
    }
    emjlevonas->setText(IntText(t.levonas));
    emjbtto->setText(IntText(t.btto));
    emjtara->setText(IntText(t.tara));
    lmjnettoertek->setText(IntText(t.netto));
    emjdb->setText(IntText(t.db));
    emjkalo->setText(DecimalText(m_state.unitDeduction, 3));
    emjkalo->setModified(false);
    // A remark from the stored list is selected; any other text is set as free text.
    const int at = emjmegj->findText(t.megj);
    if (at >= 0)
        emjmegj->setCurrentIndex(at);
    else
        emjmegj->setEditText(t.megj);
    emjszemet->setText(DecimalText(t.szemet, 3));
    emjviz->setText(DecimalText(t.viz, 3));
    lmjtisztaertek->setText(IntText(t.tiszta));
    chkmanbtto->setChecked(t.kezibtto);
    chkmantara->setChecked(t.kezitara);
    lmegys->setText(m_state.articleUnit);
    m_bimg = t.bimg;
    m_timg = t.timg;
    // The definable values come from the ticket's def text by field name. A combo whose value is
    // not among its items is left with no selection.
    for (int i = 0; i < m_defControls.size() && i < m_env.fields.size(); ++i) {
        const QString value = PipedValue(t.def, m_env.fields.at(i).name);
        if (auto* c = qobject_cast<QComboBox*>(m_defControls.at(i)))
            c->setCurrentIndex(c->findText(value));
        else if (auto* e = qobject_cast<QLineEdit*>(m_defControls.at(i))) {
            e->setText(value);
            // A code-list value that is there counts as chosen.
            if (TGr* g = bindingOf(e))
                g->key = value.isEmpty() ? QVariant() : QVariant(value);
        }
    }
    // The edits stay locked or open by the boxes, and the times are shown, since the toggles did
    // that work silently.
    m_filling = false;
    applyManual(true);
    applyManual(false);
    showTimes();
}

// An existing ticket is loaded from the database. Otherwise a template of tab-separated key-value
// pairs (see ExportTemplate) fills a new one with its article's data. SetMode must come first,
// since the history button reads m_mode.
void Tfmjegy::SetMjegy(int merlegid, const QString& templateText)
{
    TicketClear(m_state.ticket, m_env);
    m_state.unitDeduction = 0;
    if (merlegid > 0) {
        LoadEditState(m_env, m_state, merlegid);
    } else if (!templateText.isEmpty()) {
        TicketFromKeyValues(m_env, m_state.ticket, templateText, QStringLiteral("\t"));
        ApplyArticle(m_env, m_state, m_state.ticket.cikk);
    }
    if (merlegid > 0 || !templateText.isEmpty())
        fillControls();
    // Runs even for an empty ticket, so rows, sample number and results match the movement kind.
    applyMovementKind();
    showTitle();
    Recalc();
    btnhistory->setVisible((m_mode & kEditorViewOnly) && m_state.ticket.merlegid > 0);
}

QStringList Tfmjegy::remarkChoices() const
{
    QStringList items;
    for (int i = 0; i < emjmegj->count(); ++i)
        items << emjmegj->itemText(i);
    return items;
}

// Trimmed and added only when no item with exactly that text exists.
void Tfmjegy::addRemark()
{
    const QString text = emjmegj->currentText().trimmed();
    if (!text.isEmpty() && emjmegj->findText(text) < 0)
        emjmegj->addItem(text);
}

// Removes the item equal to the current text; text typed but not in the list removes nothing.
void Tfmjegy::deleteRemark()
{
    const int at = emjmegj->findText(emjmegj->currentText());
    if (at >= 0)
        emjmegj->removeItem(at);
}

// The ticket as typed, written as tab-separated key-value pairs that SetMjegy reads back. The tare
// replaces the stored one only when it is above 0. m_state.ticket is replaced by this record.
QString Tfmjegy::ExportTemplate()
{
    Recalc();
    Tmerlegjegy t = m_state.ticket;
    t.frsz = emjfrsz->text().left(TicketWidth::frsz);
    t.cikknev = emjcikk->text();
    t.mnemnev = emjmnem->text();
    t.partnernev = emjpartner->text();
    t.fuvarnev = emjfuvar->text();
    t.levonas = IntFromDigits(emjlevonas->text());
    const int tare = IntFromDigits(emjtara->text());
    if (tare > 0)
        t.tara = tare;
    t.megj = emjmegj->currentText().left(TicketWidth::megj);
    QHash<QString, QString> values;
    for (int i = 0; i < m_defControls.size() && i < m_env.fields.size(); ++i) {
        QWidget* c = m_defControls.at(i);
        values.insert(m_env.fields.at(i).name, qobject_cast<QComboBox*>(c) ? static_cast<QComboBox*>(c)->currentText()
                                                                            : static_cast<QLineEdit*>(c)->text());
    }
    t.def = DefTextOf(m_env.fields, values);
    // The record is the template now: its summary shows what was typed and picked.
    m_state.ticket = t;
    return TicketToKeyValues(m_env, t, QStringLiteral("\t"));
}

int Tfmjegy::Save()
{
    // Without a requested save only the steps after the ticket run. A failure of TicketSave is
    // thrown on to saveOrKeep or SaveMeasuredTemplate, and the flags stay set.
    if (m_saveRequested) {
        Recalc();
        Tmerlegjegy& t = m_state.ticket;
        t.frsz = emjfrsz->text().trimmed().left(TicketWidth::frsz);
        t.megj = emjmegj->currentText().left(TicketWidth::megj);
        t.bimg = m_bimg;
        t.timg = m_timg;
        QHash<QString, QString> values;
        for (int i = 0; i < m_defControls.size() && i < m_env.fields.size(); ++i) {
            QWidget* c = m_defControls.at(i);
            values.insert(m_env.fields.at(i).name, qobject_cast<QComboBox*>(c)
                                                       ? static_cast<QComboBox*>(c)->currentText()
                                                       : static_cast<QLineEdit*>(c)->text());
        }
        t.def = DefTextOf(m_env.fields, values);
        // m_automatic is set only by SaveMeasuredTemplate; its tickets get the automatic history
        // event.
        const HistoryEvent event = m_automatic ? HistoryEvent::Automatic : HistoryEvent::Create;
        if (m_journal.id.isEmpty()) {
            TicketSave(m_env, t, event);
        } else {
            // The weighing is in the journal too: stored once, whichever stores it first.
            TicketSave(m_env, t, event, &m_journal);
            if (m_services.journal)
                RunLogged(this, [this] { m_services.journal->Remove(m_journal.id); });
            m_journal = {};
        }
        m_saved = true;
        m_saveRequested = false;
        m_unsavedWeight = false;
        m_grossMeasured = false;
        m_tareMeasured = false;
    }
    // What follows the ticket is written on its own: a failure there goes to the error log and
    // never makes a stored ticket look unsaved (which would store its weighing again).
    RunLogged(this, [this] {
        const QStringList choices = remarkChoices();
        if (choices != m_remarksLoaded) {
            StoreRemarkChoices(*m_env.db, m_services.params, choices);
            m_remarksLoaded = choices;
        }
    });
    // The chosen EKAER record goes to the ticket, saved or not; a new ticket that was not
    // saved has no id, and the record stays free.
    RunLogged(this, [this] {
        const Tmerlegjegy& t = m_state.ticket;
        if (t.ekaerid > 0 && t.merlegid > 0 && m_env.db && !LinkEkaer(*m_env.db, t.ekaerid, t.merlegid) &&
            m_services.status)
            m_services.status(m_env.tr(QStringLiteral("fmjegy.ekaerfoglalt"),
                                       QStringLiteral("Az EKÁER számot közben egy másik mérlegjegy kapta meg.")));
    });
    // The ticket's id: 0 for a new ticket that was not saved.
    return m_state.ticket.merlegid;
}

void Tfmjegy::ChooseEkaer()
{
    if (!m_services.chooseEkaer)
        return;
    // The chooser gets the button's text as its title; cancelling changes nothing.
    const std::optional<EkaerChoice> choice = m_services.chooseEkaer(this, btnEkaer->text());
    if (choice)
        TakeEkaer(*choice);
}

// Applies the chosen EKAER record to the ticket and writes the names into the edits under
// m_filling. The binding keys are reset from the ids it brought, and an edit with a name but no id
// turns red.
void Tfmjegy::TakeEkaer(const EkaerChoice& choice)
{
    Tmerlegjegy& t = m_state.ticket;
    ApplyEkaerChoice(t, choice);
    const bool was = m_filling;
    m_filling = true;
    emjfrsz->setText(t.frsz);
    emjcikk->setText(t.cikknev);
    emjfuvar->setText(t.fuvarnev);
    emjpartner->setText(t.partnernev);
    // The vehicle id is looked up by the new plate, or is 0 without a plate or a database.
    m_gkid = t.frsz.isEmpty() || !m_env.db
                 ? 0
                 : SingleValue(*m_env.db, {QStringLiteral("SELECT FIRST 1 GKID FROM TGK WHERE FRSZ = ?"), {t.frsz}},
                               {.ownStatement = true})
                       .toInt();
    for (QLineEdit* edit : {emjfrsz, emjcikk, emjfuvar, emjpartner}) {
        TGr* g = bindingOf(edit);
        if (!g || !g->keyTarget)
            continue;
        g->key = *g->keyTarget > 0 ? QVariant(*g->keyTarget) : QVariant();
        g->grey->clear();
        setRed(edit, *g->keyTarget <= 0 && !edit->text().isEmpty());
    }
    // The EKAER number also goes into its definable field, when there is one and it is a line
    // edit.
    const int field = EkaerFieldIndex(m_env.fields);
    if (field >= 0 && field < m_defControls.size())
        if (auto* e = qobject_cast<QLineEdit*>(m_defControls.at(field)))
            e->setText(choice.ekaer);
    m_filling = was;
    // The article's drying factors and unit come with it.
    exitArticle();
    // Focus goes to the movement kind, and that edit's focus-in opens its lookup on the grid.
    emjmnem->setFocus();
}

// Saves the template as a new ticket with the given gross and time, marked as an automatic
// weighing. clear puts the weight, time, id, EKAER id, save request and automatic flag back
// afterwards, on success and failure alike, so the template can be used for the next weighing. On
// failure the ticket as attempted is copied first and the exception is rethrown.
int Tfmjegy::SaveMeasuredTemplate(int weight, const QDateTime& at, Tmerlegjegy* attempted)
{
    Tmerlegjegy& t = m_state.ticket;
    // This text change is not under m_filling, so it recalculates and puts the weight into the
    // ticket before Save.
    emjbtto->setText(QString::number(weight));
    t.bttoido = at;
    t.merlegid = 0;
    t.ekaerid = 0;
    showTimes();
    const bool requested = m_saveRequested;
    // The measured ticket is the automatic weighing's in its history.
    const bool automatic = m_automatic;
    m_automatic = true;
    auto clear = [&] {
        m_automatic = automatic;
        t.merlegid = 0;
        t.ekaerid = 0;
        t.bttoido = QDateTime();
        t.btto = 0;
        emjbtto->clear();
        m_saveRequested = requested;
        showTimes();
    };
    int id = 0;
    try {
        m_saveRequested = true;
        id = Save();
    } catch (...) {
        if (attempted)
            *attempted = t; // the ticket as it was to be saved
        clear();
        throw;
    }
    clear();
    return id;
}

void Tfmjegy::done(int result)
{
    // Accept and reject both end here. A failed requested save returns without closing; saveOrKeep
    // has already told the operator.
    if (!m_noSaveOnClose) {
        if (m_saveRequested) {
            if (!saveOrKeep())
                return; // told; the ticket and its weights stay in the window
        } else {
            Save(); // only the remark choices and the EKAER link, which never throw
        }
    }
    // The weight display is detached only once; the destructor checks the same flag.
    if (m_weightAttached && m_services.detachWeight) {
        m_services.detachWeight(lmerleg);
        m_weightAttached = false;
    }
    QDialog::done(result);
}

void Tfmjegy::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base show, since keepOnScreen does nothing while the dialog is hidden.
    keepOnScreen();
}

void Tfmjegy::SetMode(int mode)
{
    m_mode = mode;
    // The mode is read as bit flags. Without weighing, the display, weighing buttons and manual
    // boxes go out of use. Without an indicator, only the display and buttons are hidden.
    // Otherwise the display and the position page are attached.
    const bool noWeighing = mode & kEditorNoWeighing;
    const bool viewOnly = mode & kEditorViewOnly;
    if (noWeighing) {
        lmerleg->hide();
        btnbtto->hide();
        btntara->hide();
        chkmanbtto->setEnabled(false);
        chkmantara->setEnabled(false);
    } else if (m_services.indicatorNone && m_services.indicatorNone()) {
        btnbtto->hide();
        btntara->hide();
        lmerleg->hide();
    } else if (m_services.attachWeight) {
        m_services.attachWeight(lmerleg);
        m_weightAttached = true;
        if (m_services.attachBarrier)
            m_services.attachBarrier(pgmeres);
    }
    // View only disables the data panel and the notebook and hides save; focus goes to the article
    // field only in an editable mode.
    if (viewOnly) {
        mjprop->setEnabled(false);
        btnmjsave->hide();
        btnhistory->setVisible(m_state.ticket.merlegid > 0);
        mjnotebook->setCurrentWidget(pgmeres);
        mjnotebook->setEnabled(false);
    } else {
        emjcikk->setFocus();
    }
}

void Tfmjegy::newRecord()
{
    if (!m_current || !m_services.recordEdit)
        return;
    // A new record starts active; for a code list its table is set too. After the record editor,
    // the dataset is reopened on the new key, or simply reopened when nothing was returned.
    const QString defaults = m_current->codeList.isEmpty()
                                 ? QStringLiteral("AKTIV=1")
                                 : QStringLiteral("AKTIV=1|TABLA=") + m_current->codeList;
    const std::optional<QVariant> key =
        m_services.recordEdit(this, m_current->table, 0, defaults,
                              m_env.tr(QStringLiteral("fmjegy.ujrekord"), QStringLiteral("Új valami rögzítése")),
                              m_current->codeList);
    if (key)
        m_current->ds->reopenAt(*key);
    else
        m_current->ds->reopen();
}

void Tfmjegy::editRecord()
{
    // Needs a current row with a non-null key. The dataset is reopened on the returned key, or on
    // the old one when the edit was cancelled.
    if (!m_current || !m_services.recordEdit || m_current->ds->currentRow() < 0)
        return;
    const QVariant current = m_current->ds->keyValue();
    if (current.isNull())
        return;
    const std::optional<QVariant> key = m_services.recordEdit(
        this, m_current->table, current, QString(),
        m_env.tr(QStringLiteral("fmjegy.szerkesztes"), QStringLiteral("Valami szerkesztése")), m_current->codeList);
    m_current->ds->reopenAt(key ? *key : current);
}

// Without a question service the default answer is used, and a closed question (0) also counts as
// the default.
int Tfmjegy::ask(const QString& caption, const QString& text, const QString& buttons, int def, int esc)
{
    if (!m_services.ask)
        return def;
    const int answer = m_services.ask(this, caption, text, buttons, def, esc);
    return answer == 0 ? def : answer;
}

// The editor lives only for this call. The returned id is the saved ticket's, including a new id
// or one adopted from the journal.
TicketEditResult OpenTicketEditor(const TicketEnv& env, const TicketEditorServices& services, int merlegid,
                                  int mode, QWidget* owner)
{
    Tfmjegy editor(env, services, owner);
    editor.SetMode(mode);
    editor.SetMjegy(merlegid);
    editor.exec();
    return {editor.saved(), editor.state().ticket.merlegid};
}

} // namespace zorb
