/*
 * Builds four master record dialogs on the TMasterDialog base: partner, movement kind, vehicle and
 * code, plus the cumulation start dialog and the entry functions that run them. Each record
 * dialog's constructor lays out its widgets and then either fills defaults for key 0 or loads the
 * row through ReadRecord. OK calls Confirm, which checks canSave, runs the subclass save through
 * SaveGuarded and accepts on success. Each save collects its column values into a FieldList and
 * hands them to WriteRecord, which inserts with RETURNING to learn the new key or updates by the
 * current key.
 */
#include "records/masterdialogs.h"

#include "records/masterdata.h"
#include "records/recordkit.h"
#include "records/tblview.h"
#include "core/errorlog.h"
#include "ui/translate.h"
#include "widgets/focusedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zorb {

namespace {

QPushButton* SmallButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(44, 36);
    // With autoDefault off, a focused "+" or "-" button does not become the dialog's default
    // button for Enter.
    b->setAutoDefault(false);
    return b;
}

// Clears a radio group's choice (an exclusive group does not let the last one go).
void ClearChoice(QButtonGroup* group)
{
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    // Exclusivity is restored afterwards, so later clicks still allow only one choice.
    group->setExclusive(true);
}

void SetChoice(QButtonGroup* group, int index)
{
    // Any index outside the group, e.g. -1, or 3 for three buttons, clears the choice. An index
    // inside the group is looked up with button(index), which relies on Radio having been given
    // ids 0..n-1 in order.
    if (index < 0 || index >= int(group->buttons().size())) {
        ClearChoice(group);
        return;
    }
    group->button(index)->setChecked(true);
}

QRadioButton* Radio(QGroupBox* box, QButtonGroup* group, QBoxLayout* layout, const char* name, int id)
{
    auto* r = new QRadioButton(box);
    r->setObjectName(QString::fromLatin1(name));
    r->setMinimumHeight(28);
    // The id is what checkedId reports and what SetChoice looks up; every caller here numbers them
    // from 0 in creation order.
    group->addButton(r, id);
    layout->addWidget(r);
    return r;
}

QVariant Flag(const QCheckBox* c)
{
    // Stored as 1 or 0, matching the loaders, which treat only a value of 1 as checked.
    return c->isChecked() ? 1 : 0;
}

// Used only to show the tare time in its label.
const char* const kTareTimeFormat = "yyyy-MM-dd hh:mm:ss";

} // namespace

// --- common ----------------------------------------------------------------------------------

TMasterDialog::TMasterDialog(MasterData& md, qint64 key, QWidget* owner)
    : QDialog(owner), m_md(md), m_key(key)
{
    setModal(true);
    btnok = NewRecButton(this, "btnok", QStringLiteral("OK"));
    btnvissza = NewRecButton(this, "btnvissza", QStringLiteral("Vissza"));
    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { Confirm(); }));
    connect(btnvissza, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TMasterDialog::buttonRow()
{
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 8, 0, 0);
    h->addStretch(1);
    h->addWidget(btnok);
    h->addWidget(btnvissza);
    return w;
}

void TMasterDialog::Confirm()
{
    // An empty required name returns without any message, leaving the dialog open.
    if (!canSave())
        return;
    // save throws on a database error; SaveGuarded then returns false and the dialog stays open
    // with everything typed.
    if (!SaveGuarded(this, [this] { save(); }))
        return;
    m_saved = true;
    accept();
}

void TMasterDialog::WriteRecord(const QString& table, const QString& keyColumn, const FieldList& fields,
                                bool commit)
{
    // Key 0 means a new record; the INSERT's RETURNING value becomes m_key, which key() then
    // reports to RunEdit.
    if (m_key == 0) {
        const SqlCommand cmd =
            BuildStatement(SqlKind::Insert, table, fields, QStringLiteral("RETURNING ") + keyColumn);
        m_key = RunStatement(m_md.db(), cmd, keyColumn, commit);
    } else {
        // The current key is passed as the extra bound value for the WHERE placeholder.
        const SqlCommand cmd = BuildStatement(SqlKind::Update, table, fields,
                                              QStringLiteral("WHERE ") + keyColumn + QStringLiteral(" = ?"),
                                              {m_key});
        // An empty key column means nothing is read back; m_key stays as it was.
        RunStatement(m_md.db(), cmd, QString(), commit);
    }
}

// Binds m_key to the first placeholder and copies only the first row, with column names
// upper-cased so callers can look up "PARTNERNEV" whatever case the driver gives. Returns false
// when there is no row; the constructors ignore this, leaving their fields empty.
bool TMasterDialog::ReadRecord(const QString& sql, QHash<QString, QVariant>& row)
{
    SqlConnection& db = m_md.db();
    fb::Statement st(db.transaction());
    st.prepare(sql);
    st.bind(0, m_key);
    st.execute();
    const bool found = st.next();
    if (found)
        for (int i = 0; i < st.columnCount(); ++i)
            row.insert(st.columnName(i).toUpper(), st.value(i));
    st.close();
    // commitRetaining ends the read while keeping the connection's transaction open for later
    // statements.
    db.transaction().commitRetaining();
    return found;
}

// --- partner ---------------------------------------------------------------------------------

TFPartner::TFPartner(MasterData& md, qint64 key, QWidget* owner) : TMasterDialog(md, key, owner)
{
    setObjectName(QStringLiteral("fpartner"));
    setWindowTitle(QStringLiteral("Partner"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setVerticalSpacing(8);
    enev = NewRecEdit(this, "enev", 50);
    eadoszam = NewRecEdit(this, "eadoszam", 30, true);
    // A red label under the tax number that shows the EKAER warning from CheckTaxNumber.
    lAdoszamError = new QLabel(this);
    lAdoszamError->setObjectName(QStringLiteral("lAdoszamError"));
    QPalette red = lAdoszamError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lAdoszamError->setPalette(red);
    eOrszag = NewRecEdit(this, "eOrszag", 2, true);
    eOrszag->setMaximumWidth(60);
    eOrszagbtn = SmallButton(this, "eOrszagbtn", QStringLiteral("+"));
    lOrszagx = new QLabel(this);
    lOrszagx->setObjectName(QStringLiteral("lOrszagx"));
    eIrszam = NewRecEdit(this, "eIrszam", 8, true);
    eIrszam->setMaximumWidth(120);
    eVaros = NewRecEdit(this, "eVaros", 50);
    eUtca = NewRecEdit(this, "eUtca", 50);
    eTel = NewRecEdit(this, "eTel", 50);
    eEmail = NewRecEdit(this, "eEmail", 50);
    emegj = NewRecEdit(this, "emegj", 50);
    chkaktiv = NewRecCheck(this, "chkaktiv", QStringLiteral("Aktív"));
    enev->setMinimumWidth(360);

    int row = 0;
    // With extra set, the edit and extra share the cell and extra takes the stretch. The postcode
    // row passes an empty QWidget as extra, so the narrow edit stays at the left instead of
    // widening.
    auto addRow = [&](const char* labelName, const QString& text, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(NewRecLabel(this, labelName, text, w), row, 0);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(w);
            h->addWidget(extra, 1);
            grid->addLayout(h, row, 1);
        } else {
            grid->addWidget(w, row, 1);
        }
        ++row;
    };
    addRow("lnev", QStringLiteral("Név:"), enev);
    addRow("ladoszam", QStringLiteral("Adószám:"), eadoszam);
    // The warning label takes its own row in column 1, directly under the tax number.
    grid->addWidget(lAdoszamError, row++, 1);
    auto* country = new QWidget(this);
    auto* ch = new QHBoxLayout(country);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(eOrszag);
    ch->addWidget(eOrszagbtn);
    ch->addWidget(lOrszagx, 1);
    grid->addWidget(NewRecLabel(this, "lorszag", QStringLiteral("Ország:"), eOrszag), row, 0);
    grid->addWidget(country, row++, 1);
    addRow("lirszam", QStringLiteral("Irányítószám:"), eIrszam, new QWidget(this));
    addRow("lvaros", QStringLiteral("Település:"), eVaros);
    addRow("lutca", QStringLiteral("Cím:"), eUtca);
    addRow("ltel", QStringLiteral("Telefon:"), eTel);
    addRow("lemail", QStringLiteral("Email:"), eEmail);
    addRow("lmegj", QStringLiteral("Megjegyzés:"), emegj);
    grid->addWidget(chkaktiv, row++, 1);
    grid->addWidget(buttonRow(), row++, 0, 1, 2);

    // eventFilter watches these two edits to rerun the tax check and the country name lookup.
    eadoszam->installEventFilter(this);
    eOrszag->installEventFilter(this);
    connect(eOrszagbtn, &QPushButton::clicked, this, Logged(eOrszagbtn, [this] { PickCountry(); }));
    FinishRecordDialog(this, QStringLiteral("fpartner"));

    // New partner: active, with the country defaulting to "RO" when the run's language code is RO
    // and "HU" otherwise; CountryLeft then shows that country's name.
    if (m_key == 0) {
        chkaktiv->setChecked(true);
        eOrszag->setText(m_md.languageCode() == QLatin1String("RO") ? QStringLiteral("RO") : QStringLiteral("HU"));
        CountryLeft();
    } else {
        QHash<QString, QVariant> r;
        // The LEFT JOIN keeps a partner whose country code is not in TORSZAG; ORSZAGNEV is then
        // empty.
        ReadRecord(QStringLiteral("SELECT p.*, o.NEV AS ORSZAGNEV FROM TPARTNER p "
                                  "LEFT JOIN TORSZAG o ON o.KOD = p.CIM_ORSZAG WHERE p.PARTNERID = ?"),
                   r);
        enev->setText(r.value(QStringLiteral("PARTNERNEV")).toString());
        eadoszam->setText(r.value(QStringLiteral("ADOSZAM")).toString());
        eOrszag->setText(r.value(QStringLiteral("CIM_ORSZAG")).toString());
        lOrszagx->setText(r.value(QStringLiteral("ORSZAGNEV")).toString());
        eIrszam->setText(r.value(QStringLiteral("CIM_IRSZAM")).toString());
        eVaros->setText(r.value(QStringLiteral("CIM_VAROS")).toString());
        eUtca->setText(r.value(QStringLiteral("CIM_UTCA")).toString());
        eTel->setText(r.value(QStringLiteral("TEL")).toString());
        eEmail->setText(r.value(QStringLiteral("EMAIL")).toString());
        emegj->setText(r.value(QStringLiteral("MEGJ")).toString());
        // Only a stored 1 counts as active; null or any other value leaves the box unchecked.
        chkaktiv->setChecked(r.value(QStringLiteral("AKTIV")).toLongLong() == 1);
        // The title shows the name and key, e.g. "Name (42)".
        setWindowTitle(QStringLiteral("%1 (%2)").arg(enev->text()).arg(m_key));
    }
    // Runs for both new and loaded records, so the warning is visible from the start.
    CheckTaxNumber();
    enev->setFocus();
}

void TFPartner::CheckTaxNumber()
{
    // Only with the site's ekaer option on; spaces alone count as missing. This is a warning only,
    // since canSave does not check it.
    const bool missing = m_md.options().ekaer && eadoszam->text().trimmed().isEmpty();
    lAdoszamError->setText(missing ? Translate(QStringLiteral("fpartner.ekaeradoszam"),
                                               QStringLiteral("EKÁER kezeléséhez kötelező!"))
                                   : QString());
}

void TFPartner::CountryLeft()
{
    // CountryName gives empty text for a code not in TORSZAG, which save also relies on.
    lOrszagx->setText(CountryName(m_md.db(), QStringLiteral("TORSZAG"), eOrszag->text()));
}

void TFPartner::PickCountry()
{
    TDataset& ds = m_md.tblorszag();
    if (ShowTblView(this, TblViewStyle::Modal, QStringLiteral("Országok"), QString(), QStringLiteral("orszag.edit"),
                    QStringLiteral("KOD"), *m_md.filter(ds), ds)) {
        eOrszag->setText(ds.value(QStringLiteral("KOD")).toString());
        lOrszagx->setText(ds.value(QStringLiteral("NEV")).toString());
    }
}

bool TFPartner::eventFilter(QObject* watched, QEvent* event)
{
    // The tax check runs on every key release and on leaving the edit, while the country name
    // refreshes only on leaving. Every event is still passed on to the base class.
    if (watched == eadoszam && (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut))
        RunLogged(eadoszam, [this] { CheckTaxNumber(); });
    else if (watched == eOrszag && event->type() == QEvent::FocusOut)
        RunLogged(eOrszag, [this] { CountryLeft(); });
    return TMasterDialog::eventFilter(watched, event);
}

bool TFPartner::canSave() const
{
    // Any non-empty text passes, spaces included.
    return !enev->text().isEmpty();
}

void TFPartner::save()
{
    // A code that is not in TORSZAG is cleared before writing, so CIM_ORSZAG holds either a listed
    // code or empty text; e.g. an unknown code "XX" is stored empty.
    if (CountryName(m_md.db(), QStringLiteral("TORSZAG"), eOrszag->text()).isEmpty())
        eOrszag->clear();
    FieldList f;
    f.add(QStringLiteral("PARTNERNEV"), enev->text());
    f.add(QStringLiteral("ADOSZAM"), eadoszam->text());
    f.add(QStringLiteral("CIM_ORSZAG"), eOrszag->text());
    f.add(QStringLiteral("CIM_IRSZAM"), eIrszam->text());
    f.add(QStringLiteral("CIM_VAROS"), eVaros->text());
    f.add(QStringLiteral("CIM_UTCA"), eUtca->text());
    f.add(QStringLiteral("TEL"), eTel->text());
    f.add(QStringLiteral("EMAIL"), eEmail->text());
    f.add(QStringLiteral("MEGJ"), emegj->text());
    f.add(QStringLiteral("AKTIV"), Flag(chkaktiv));
    // No commit argument is given here, unlike Tfmnem::save.
    WriteRecord(QStringLiteral("TPARTNER"), QStringLiteral("PARTNERID"), f);
}

// --- movement kind ---------------------------------------------------------------------------

Tfmnem::Tfmnem(MasterData& md, qint64 key, QWidget* owner) : TMasterDialog(md, key, owner)
{
    setObjectName(QStringLiteral("fmnem"));
    setWindowTitle(QStringLiteral("Mozgásnem"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(16, 16, 16, 16);
    auto* grid = new QGridLayout;
    emnrovidnev = NewRecEdit(this, "emnrovidnev", 8);
    emnrovidnev->setMaximumWidth(140);
    emnhosszunev = NewRecEdit(this, "emnhosszunev", 50);
    emnhosszunev->setMinimumWidth(320);
    emnSzallminta = NewRecEdit(this, "emnSzallminta", 20);
    lmnSzallminta = NewRecLabel(this, "lmnSzallminta", QStringLiteral("Szállev. minta"), emnSzallminta);
    grid->addWidget(NewRecLabel(this, "lmnrovidnev", QStringLiteral("Rövidítés:"), emnrovidnev), 0, 0);
    grid->addWidget(emnrovidnev, 0, 1, Qt::AlignLeft);
    grid->addWidget(NewRecLabel(this, "lmnhosszunev", QStringLiteral("Megnevezés:"), emnhosszunev), 1, 0);
    grid->addWidget(emnhosszunev, 1, 1);
    grid->addWidget(lmnSzallminta, 2, 0);
    grid->addWidget(emnSzallminta, 2, 1);
    top->addLayout(grid);

    auto* mid = new QHBoxLayout;
    rgtipus = new QGroupBox(QStringLiteral("Típus"), this);
    rgtipus->setObjectName(QStringLiteral("rgtipus"));
    auto* tl = new QVBoxLayout(rgtipus);
    m_tipus = new QButtonGroup(this);
    // Ids 0, 1 and 2 match TIPUS "B", "K" and "X" in save, and the order the loader maps them in.
    rgtipusItems << Radio(rgtipus, m_tipus, tl, "rgtipus_b", 0) << Radio(rgtipus, m_tipus, tl, "rgtipus_k", 1)
                 << Radio(rgtipus, m_tipus, tl, "rgtipus_x", 2);
    mid->addWidget(rgtipus);

    auto* checks = new QVBoxLayout;
    chkszarit = NewRecCheck(this, "chkszarit", QStringLiteral("Terményszárítás"));
    chkdb = NewRecCheck(this, "chkdb", QStringLiteral("Mennyiség"));
    chklevonas = NewRecCheck(this, "chklevonas", QStringLiteral("Levonás"));
    checks->addWidget(chkszarit);
    checks->addWidget(chkdb);
    checks->addWidget(chklevonas);
    rglevonas = new QGroupBox(QStringLiteral("Levonás"), this);
    rglevonas->setObjectName(QStringLiteral("rglevonas"));
    auto* ll = new QVBoxLayout(rglevonas);
    m_levonas = new QButtonGroup(this);
    // Id 0 stands for KONTENER and id 1 for KALO, both in save and in the loader.
    rglevonasItems << Radio(rglevonas, m_levonas, ll, "rglevonas_1", 0)
                   << Radio(rglevonas, m_levonas, ll, "rglevonas_2", 1);
    checks->addWidget(rglevonas);
    mid->addLayout(checks);

    auto* defBox = new QVBoxLayout;
    defBox->setSpacing(2);
    // One checkbox per definable field, in the order of m_md.fields(). defText and the loader pair
    // defBoxes[i] with fields().at(i), so the field list must not change while the dialog is open.
    for (const Tmezodef& d : m_md.fields()) {
        auto* c = new QCheckBox(this);
        c->setObjectName(QStringLiteral("chkmnem") + d.name);
        c->setMinimumHeight(20);
        defBox->addWidget(c);
        defBoxes << c;
    }
    defBox->addStretch(1);
    mid->addLayout(defBox);
    top->addLayout(mid);

    chkmnemaktiv = NewRecCheck(this, "chkmnemaktiv", QStringLiteral("Aktív"));
    top->addWidget(chkmnemaktiv);
    top->addWidget(buttonRow());

    connect(chklevonas, &QCheckBox::clicked, this, Logged(chklevonas, [this] { DeductionChanged(); }));
    FinishRecordDialog(this, QStringLiteral("fmnem"));
    // Texts that come from their own keys, not from the window's.
    const char* tipusKeys[] = {"_bevetel", "_kiadas", "_idegen"};
    const char* tipusTexts[] = {"Bevétel", "Kiadás", "Idegen"};
    for (int i = 0; i < 3; ++i)
        rgtipusItems[i]->setText(Translate(QLatin1String(tipusKeys[i]), QString::fromUtf8(tipusTexts[i])));
    rglevonasItems[0]->setText(Translate(QStringLiteral("_levonas1"), QStringLiteral("Konténer")));
    rglevonasItems[1]->setText(Translate(QStringLiteral("_levonas2"), QStringLiteral("Káló")));
    for (int i = 0; i < defBoxes.size(); ++i)
        defBoxes[i]->setText(m_md.fields().at(i).caption);
    // Hidden widgets are still saved with whatever value they hold.
    chkszarit->setVisible(m_md.options().cropDrying.on);
    const bool pattern = m_md.options().deliveryNotes;
    emnSzallminta->setVisible(pattern);
    lmnSzallminta->setVisible(pattern);

    // New movement kind: the first type, no deduction with the deduction group disabled, and
    // active.
    if (m_key == 0) {
        setTipusIndex(0);
        chklevonas->setChecked(false);
        setLevonasIndex(-1);
        rglevonas->setEnabled(false);
        chkmnemaktiv->setChecked(true);
    } else {
        QHash<QString, QVariant> r;
        ReadRecord(QStringLiteral("SELECT * FROM TMNEM WHERE MNEMID = ?"), r);
        emnrovidnev->setText(r.value(QStringLiteral("ROVIDNEV")).toString());
        emnhosszunev->setText(r.value(QStringLiteral("HOSSZUNEV")).toString());
        emnSzallminta->setText(r.value(QStringLiteral("SZALLMINTA")).toString());
        const QString tipus = r.value(QStringLiteral("TIPUS")).toString();
        // "B" maps to 0 and "K" to 1; anything else, "X" or empty included, maps to 2.
        setTipusIndex(tipus == QLatin1String("B") ? 0 : tipus == QLatin1String("K") ? 1 : 2);
        chkszarit->setChecked(r.value(QStringLiteral("SZARIT")).toLongLong() == 1);
        chkdb->setChecked(r.value(QStringLiteral("DB")).toLongLong() == 1);
        const bool kontener = r.value(QStringLiteral("KONTENER")).toLongLong() == 1;
        const bool kalo = r.value(QStringLiteral("KALO")).toLongLong() == 1;
        // Deduction is checked when either flag is set; when both are set, KONTENER wins as index
        // 0.
        chklevonas->setChecked(kontener || kalo);
        setLevonasIndex(kontener ? 0 : kalo ? 1 : -1);
        rglevonas->setEnabled(chklevonas->isChecked());
        const QString def = r.value(QStringLiteral("DEF")).toString();
        for (int i = 0; i < defBoxes.size(); ++i)
            defBoxes[i]->setChecked(MezodefAppliesToKind(m_md.fields().at(i), def));
        chkmnemaktiv->setChecked(r.value(QStringLiteral("AKTIV")).toLongLong() == 1);
    }
    emnrovidnev->setFocus();
}

int Tfmnem::tipusIndex() const
{
    // -1 when no type is chosen.
    return m_tipus->checkedId();
}

int Tfmnem::levonasIndex() const
{
    return m_levonas->checkedId();
}

void Tfmnem::setTipusIndex(int i)
{
    SetChoice(m_tipus, i);
}

void Tfmnem::setLevonasIndex(int i)
{
    SetChoice(m_levonas, i);
}

void Tfmnem::DeductionChanged()
{
    // Unchecking deduction also clears the choice, so save writes 0 to both KONTENER and KALO.
    rglevonas->setEnabled(chklevonas->isChecked());
    if (!chklevonas->isChecked())
        setLevonasIndex(-1);
}

// Example: fields A and B with only A checked give "A=1|B=0|", trailing bar included; with no
// fields the text is empty.
QString Tfmnem::defText() const
{
    QString text;
    for (int i = 0; i < defBoxes.size(); ++i)
        text += m_md.fields().at(i).name + QLatin1Char('=') + (defBoxes[i]->isChecked() ? QLatin1Char('1') : QLatin1Char('0'))
            + QLatin1Char('|');
    return text;
}

void Tfmnem::save()
{
    static const char* const types = "BKX";
    const int t = tipusIndex();
    const int l = levonasIndex();
    FieldList f;
    f.add(QStringLiteral("ROVIDNEV"), emnrovidnev->text());
    f.add(QStringLiteral("HOSSZUNEV"), emnhosszunev->text());
    f.add(QStringLiteral("SZALLMINTA"), emnSzallminta->text());
    // Index 0 gives 'B'; -1 (nothing chosen) or any out-of-range index gives 'X'.
    f.add(QStringLiteral("TIPUS"), QString(QLatin1Char(t >= 0 && t < 3 ? types[t] : 'X')));
    // With no deduction chosen (-1), both flags are written as 0.
    f.add(QStringLiteral("KONTENER"), l == 0 ? 1 : 0);
    f.add(QStringLiteral("KALO"), l == 1 ? 1 : 0);
    f.add(QStringLiteral("SZARIT"), Flag(chkszarit));
    f.add(QStringLiteral("DB"), Flag(chkdb));
    f.add(QStringLiteral("DEF"), defText());
    f.add(QStringLiteral("AKTIV"), Flag(chkmnemaktiv));
    // Passes false for commit, unlike the other dialogs.
    WriteRecord(QStringLiteral("TMNEM"), QStringLiteral("MNEMID"), f, false);
}

// --- vehicle ---------------------------------------------------------------------------------

TFGk::TFGk(MasterData& md, qint64 key, QWidget* owner) : TMasterDialog(md, key, owner)
{
    setObjectName(QStringLiteral("fgk"));
    setWindowTitle(QStringLiteral("Gépjármű"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setVerticalSpacing(8);
    enev = NewRecEdit(this, "enev", 20, true);
    enev->setMinimumWidth(200);
    eOrszag = NewRecEdit(this, "eOrszag", 3, true);
    eOrszag->setMaximumWidth(60);
    eOrszagbtn = SmallButton(this, "eOrszagbtn", QStringLiteral("+"));
    lOrszagx = new QLabel(this);
    lOrszagx->setObjectName(QStringLiteral("lOrszagx"));
    // Read-only; the ids are kept in m_partner and m_carrier and change only through the pick and
    // clear buttons.
    epartner = NewRecEdit(this, "epartner", 0);
    epartner->setReadOnly(true);
    epartner->setMinimumWidth(300);
    epartnerbtn = SmallButton(this, "epartnerbtn", QStringLiteral("+"));
    epartnerdel = SmallButton(this, "epartnerdel", QStringLiteral("-"));
    efuvar = NewRecEdit(this, "efuvar", 0);
    efuvar->setReadOnly(true);
    efuvar->setMinimumWidth(300);
    efuvarbtn = SmallButton(this, "efuvarbtn", QStringLiteral("+"));
    efuvardel = SmallButton(this, "efuvardel", QStringLiteral("-"));
    // Read-only; the tare changes only by measuring or clearing.
    etara = NewRecEdit(this, "etara", 0);
    etara->setReadOnly(true);
    etara->setAlignment(Qt::AlignRight);
    etara->setMaximumWidth(120);
    btnMer = NewRecButton(this, "btnMer", QStringLiteral("Tára mérése"));
    etaradel = SmallButton(this, "etaradel", QStringLiteral("-"));
    ltaraido = new QLabel(this);
    ltaraido->setObjectName(QStringLiteral("ltaraido"));
    rgtipus = new QGroupBox(QStringLiteral("Típus"), this);
    rgtipus->setObjectName(QStringLiteral("rgtipus"));
    auto* tl = new QHBoxLayout(rgtipus);
    m_tipus = new QButtonGroup(this);
    // Ids 0 and 1 match the letters "I" and "S", which the loader finds with "IS".indexOf.
    rgtipusItems << Radio(rgtipus, m_tipus, tl, "rgtipus_i", 0) << Radio(rgtipus, m_tipus, tl, "rgtipus_s", 1);
    emegj = NewRecEdit(this, "emegj", 80);
    chkaktiv = NewRecCheck(this, "chkaktiv", QStringLiteral("Aktív"));

    // Builds one row of widgets. With stretchLast, ++i reaches the count only for the last widget,
    // which alone gets stretch 1; e.g. in {eOrszag, eOrszagbtn, lOrszagx} the label stretches.
    // Without it, a trailing stretch packs every widget to the left.
    auto line = [this](std::initializer_list<QWidget*> ws, bool stretchLast) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        int i = 0;
        for (QWidget* x : ws)
            h->addWidget(x, stretchLast && ++i == int(ws.size()) ? 1 : 0);
        if (!stretchLast)
            h->addStretch(1);
        return w;
    };
    int row = 0;
    grid->addWidget(NewRecLabel(this, "lfrsz", QStringLiteral("Frsz:"), enev), row, 0);
    grid->addWidget(line({enev}, false), row++, 1);
    grid->addWidget(NewRecLabel(this, "lorszag", QStringLiteral("Ország:"), eOrszag), row, 0);
    grid->addWidget(line({eOrszag, eOrszagbtn, lOrszagx}, true), row++, 1);
    grid->addWidget(NewRecLabel(this, "lpartner", QStringLiteral("Partner:"), epartnerbtn), row, 0);
    grid->addWidget(line({epartner, epartnerbtn, epartnerdel}, false), row++, 1);
    grid->addWidget(NewRecLabel(this, "lfuvar", QStringLiteral("Fuvar:"), efuvarbtn), row, 0);
    grid->addWidget(line({efuvar, efuvarbtn, efuvardel}, false), row++, 1);
    grid->addWidget(NewRecLabel(this, "ltara", QStringLiteral("Tára:"), btnMer), row, 0);
    grid->addWidget(line({etara, btnMer, etaradel, ltaraido}, true), row++, 1);
    grid->addWidget(rgtipus, row++, 1);
    grid->addWidget(NewRecLabel(this, "lmegj", QStringLiteral("Megjegyzés:"), emegj), row, 0);
    grid->addWidget(emegj, row++, 1);
    grid->addWidget(chkaktiv, row++, 1);
    grid->addWidget(buttonRow(), row++, 0, 1, 2);

    eOrszag->installEventFilter(this);
    connect(eOrszagbtn, &QPushButton::clicked, this, Logged(eOrszagbtn, [this] { PickCountry(); }));
    connect(epartnerbtn, &QPushButton::clicked, this, Logged(epartnerbtn, [this] { PickPartner(false); }));
    connect(efuvarbtn, &QPushButton::clicked, this, Logged(efuvarbtn, [this] { PickPartner(true); }));
    connect(epartnerdel, &QPushButton::clicked, this, Logged(epartnerdel, [this] { ClearPartner(false); }));
    connect(efuvardel, &QPushButton::clicked, this, Logged(efuvardel, [this] { ClearPartner(true); }));
    connect(btnMer, &QPushButton::clicked, this, Logged(btnMer, [this] { MeasureTare(); }));
    connect(etaradel, &QPushButton::clicked, this, Logged(etaradel, [this] { ClearTare(); }));
    FinishRecordDialog(this, QStringLiteral("fgk"));
    rgtipusItems[0]->setText(Translate(QStringLiteral("fgk.idegen"), QStringLiteral("Idegen")));
    rgtipusItems[1]->setText(Translate(QStringLiteral("fgk.sajat"), QStringLiteral("Saját")));

    if (m_key == 0) {
        chkaktiv->setChecked(true);
        // A new vehicle starts with no type chosen; save then writes "I".
        SetChoice(m_tipus, -1);
    } else {
        QHash<QString, QVariant> r;
        ReadRecord(QStringLiteral("SELECT g.*, p.PARTNERNEV, f.PARTNERNEV AS FUVARNEV, o.NEV AS ORSZAGNEV FROM TGK g "
                                  "LEFT JOIN TPARTNER p ON p.PARTNERID = g.PARTNER "
                                  "LEFT JOIN TPARTNER f ON f.PARTNERID = g.FUVAR "
                                  "LEFT JOIN TGKORSZAG o ON o.KOD = g.ORSZAG WHERE g.GKID = ?"),
                   r);
        enev->setText(r.value(QStringLiteral("FRSZ")).toString());
        eOrszag->setText(r.value(QStringLiteral("ORSZAG")).toString());
        lOrszagx->setText(r.value(QStringLiteral("ORSZAGNEV")).toString());
        // A null PARTNER or FUVAR becomes 0, meaning none.
        m_partner = r.value(QStringLiteral("PARTNER")).toLongLong();
        m_carrier = r.value(QStringLiteral("FUVAR")).toLongLong();
        epartner->setText(r.value(QStringLiteral("PARTNERNEV")).toString());
        efuvar->setText(r.value(QStringLiteral("FUVARNEV")).toString());
        const QString jelleg = r.value(QStringLiteral("JELLEG")).toString().left(1).toUpper();
        // The first letter is upper-cased, so "s" maps to 1 and "I" to 0; an unknown letter gives
        // -1 from indexOf, and SetChoice then clears the choice.
        SetChoice(m_tipus, jelleg.isEmpty() ? -1 : int(QStringLiteral("IS").indexOf(jelleg)));
        m_tare = int(r.value(QStringLiteral("DTARA")).toLongLong());
        const QDateTime t = r.value(QStringLiteral("DTARAIDO")).toDateTime();
        // Only times after 1899-12-30 00:00 are kept; that date or an earlier one counts as no
        // time, and the label stays blank.
        if (t.isValid() && t > QDateTime(QDate(1899, 12, 30), QTime(0, 0)))
            m_tareTime = t;
        emegj->setText(r.value(QStringLiteral("MEGJ")).toString());
        chkaktiv->setChecked(r.value(QStringLiteral("AKTIV")).toLongLong() == 1);
    }
    // Runs for both new and loaded vehicles; a new one shows "0".
    showTare();
    enev->setFocus();
}

int TFGk::tipusIndex() const
{
    return m_tipus->checkedId();
}

void TFGk::showTare()
{
    etara->setText(QString::number(m_tare));
    ltaraido->setText(m_tareTime.isValid() ? m_tareTime.toString(QLatin1String(kTareTimeFormat)) : QString());
}

void TFGk::CountryLeft()
{
    lOrszagx->setText(CountryName(m_md.db(), QStringLiteral("TGKORSZAG"), eOrszag->text()));
}

void TFGk::PickCountry()
{
    TDataset& ds = m_md.tblGkOrszag();
    if (ShowTblView(this, TblViewStyle::Modal, QStringLiteral("Országok"), QString(),
                    QStringLiteral("gkorszag.edit"), QStringLiteral("KOD"), *m_md.filter(ds), ds)) {
        eOrszag->setText(ds.value(QStringLiteral("KOD")).toString());
        lOrszagx->setText(ds.value(QStringLiteral("NEV")).toString());
    }
}

void TFGk::PickPartner(bool carrier)
{
    // Partner and carrier both come from the partner dataset; only the browser title differs.
    TDataset& ds = m_md.tblpartner();
    const QString title = carrier ? QStringLiteral("Fuvarozók") : QStringLiteral("Partnerek");
    if (!ShowTblView(this, TblViewStyle::Modal, title, QString(), QStringLiteral("partner.edit"),
                     QStringLiteral("PARTNERID"), *m_md.filter(ds), ds))
        return;
    const QString name = ds.value(QStringLiteral("PARTNERNEV")).toString();
    const qint64 id = ds.value(QStringLiteral("PARTNERID")).toLongLong();
    if (carrier) {
        efuvar->setText(name);
        m_carrier = id;
    } else {
        epartner->setText(name);
        m_partner = id;
    }
}

void TFGk::ClearPartner(bool carrier)
{
    if (carrier) {
        efuvar->clear();
        m_carrier = 0;
    } else {
        epartner->clear();
        m_partner = 0;
    }
}

void TFGk::MeasureTare()
{
    // Asks for photos as well. A result of 0 or less, from no measure function or a busy camera,
    // leaves the tare, its time and the cleared flag unchanged.
    const int w = m_md.Measure(Translate(QStringLiteral("atarameres")), true);
    if (w > 0) {
        m_tare = w;
        m_tareTime = QDateTime::currentDateTime();
        // A new measurement cancels an earlier clear, because a positive tare is written anyway.
        m_tareCleared = false;
        showTare();
    }
}

void TFGk::ClearTare()
{
    // Removing a tare the vehicle already had: the stored one goes too.
    if (m_key != 0 && m_tare > 0)
        m_tareCleared = true;
    // Also runs for a new vehicle or a tare of 0, where it only resets the display.
    m_tare = 0;
    m_tareTime = QDateTime();
    showTare();
}

bool TFGk::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eOrszag && event->type() == QEvent::FocusOut)
        RunLogged(eOrszag, [this] { CountryLeft(); });
    return TMasterDialog::eventFilter(watched, event);
}

bool TFGk::canSave() const
{
    return !enev->text().isEmpty();
}

void TFGk::save()
{
    if (CountryName(m_md.db(), QStringLiteral("TGKORSZAG"), eOrszag->text()).isEmpty())
        eOrszag->clear();
    FieldList f;
    f.add(QStringLiteral("FRSZ"), enev->text());
    f.add(QStringLiteral("ORSZAG"), eOrszag->text());
    f.add(QStringLiteral("FUVAR"), m_carrier);
    f.add(QStringLiteral("PARTNER"), m_partner);
    // A positive tare writes the weight and its time, null when there is none. A cleared stored
    // tare writes 0 and null. Otherwise DTARA and DTARAIDO are left out of the statement.
    if (m_tare > 0) {
        f.add(QStringLiteral("DTARA"), m_tare);
        f.add(QStringLiteral("DTARAIDO"), m_tareTime.isValid() ? QVariant(m_tareTime) : QVariant());
    } else if (m_tareCleared) {
        f.add(QStringLiteral("DTARA"), 0);
        f.add(QStringLiteral("DTARAIDO"), QVariant());
    }
    const int t = tipusIndex();
    // Only index 1 gives "S"; index 0 and no choice (-1) both give "I".
    f.add(QStringLiteral("JELLEG"), t == 1 ? QStringLiteral("S") : QStringLiteral("I"));
    f.add(QStringLiteral("MEGJ"), emegj->text());
    f.add(QStringLiteral("AKTIV"), Flag(chkaktiv));
    WriteRecord(QStringLiteral("TGK"), QStringLiteral("GKID"), f);
}

// --- code ------------------------------------------------------------------------------------

TFKod::TFKod(MasterData& md, qint64 key, QWidget* owner) : TMasterDialog(md, key, owner)
{
    setObjectName(QStringLiteral("fkod"));
    setWindowTitle(QStringLiteral("Kód"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    enev = NewRecEdit(this, "enev", 30);
    enev->setMinimumWidth(320);
    emegj = NewRecEdit(this, "emegj", 80);
    chkaktiv = NewRecCheck(this, "chkaktiv", QStringLiteral("Aktív"));
    grid->addWidget(NewRecLabel(this, "lnev", QStringLiteral("Megnevezés"), enev), 0, 0);
    grid->addWidget(enev, 0, 1);
    grid->addWidget(NewRecLabel(this, "lmegj", QStringLiteral("Megjegyzés:"), emegj), 1, 0);
    grid->addWidget(emegj, 1, 1);
    grid->addWidget(chkaktiv, 2, 1);
    grid->addWidget(buttonRow(), 3, 0, 1, 2);
    FinishRecordDialog(this, QStringLiteral("fkod"));
    if (m_key == 0) {
        chkaktiv->setChecked(true);
    } else {
        QHash<QString, QVariant> r;
        // The single placeholder is bound to the record's key by ReadRecord.
        ReadRecord(QStringLiteral("SELECT * FROM TKod WHERE KodID = ?"), r);
        enev->setText(r.value(QStringLiteral("NEV")).toString());
        emegj->setText(r.value(QStringLiteral("MEGJ")).toString());
        chkaktiv->setChecked(r.value(QStringLiteral("AKTIV")).toLongLong() == 1);
    }
    enev->setFocus();
}

bool TFKod::canSave() const
{
    return !enev->text().isEmpty();
}

void TFKod::save()
{
    FieldList f;
    // TABLA comes from the qrykod query's ptabla parameter at save time, so the code belongs to
    // whichever table that parameter names then.
    f.add(QStringLiteral("TABLA"), m_md.qrykod().param(QStringLiteral("ptabla")).toString());
    f.add(QStringLiteral("NEV"), enev->text());
    f.add(QStringLiteral("MEGJ"), emegj->text());
    f.add(QStringLiteral("AKTIV"), Flag(chkaktiv));
    WriteRecord(QStringLiteral("TKod"), QStringLiteral("KodID"), f);
}

// --- cumulation start ------------------------------------------------------------------------

TfTeremtesEdit::TfTeremtesEdit(SqlConnection& weighingDb, const QDate& start, QWidget* owner)
    : QDialog(owner), m_db(weighingDb)
{
    setObjectName(QStringLiteral("fteremtes"));
    setWindowTitle(QStringLiteral("Dátum beállítása"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(16, 16, 16, 16);
    // An invalid start falls back to today, so the edit never opens without a date.
    dtTeremtes = new QDateEdit(start.isValid() ? start : QDate::currentDate(), this);
    dtTeremtes->setObjectName(QStringLiteral("dtTeremtes"));
    dtTeremtes->setCalendarPopup(true);
    dtTeremtes->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtTeremtes->setMinimumHeight(36);
    lteremtes = new QLabel(QStringLiteral("A göngyölítés kezdődátuma:"), this);
    lteremtes->setObjectName(QStringLiteral("lteremtes"));
    lteremtes->setBuddy(dtTeremtes);
    top->addWidget(lteremtes);
    top->addWidget(dtTeremtes);
    btnok = NewRecButton(this, "btnok", QStringLiteral("OK"));
    btnvissza = NewRecButton(this, "btnvissza", QStringLiteral("Vissza"));
    btnok->setDefault(true);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(btnok);
    h->addWidget(btnvissza);
    top->addLayout(h);
    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { Confirm(); }));
    connect(btnvissza, &QPushButton::clicked, this, &QDialog::reject);
    FinishRecordDialog(this, QStringLiteral("fteremtes"));
    dtTeremtes->setFocus();
}

QDate TfTeremtesEdit::date() const
{
    return dtTeremtes->date();
}

void TfTeremtesEdit::Confirm()
{
    // The date is written before accept; when the write fails SaveGuarded returns false and the
    // dialog stays open.
    if (SaveGuarded(this, [this] {
            WriteStateValue(m_db, QStringLiteral("gongyoliteskezdete"), date().toString(QStringLiteral("yyyy-MM-dd")));
        }))
        accept();
}

// --- entries ---------------------------------------------------------------------------------

namespace {

template <typename Dialog>
bool RunEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    // outKey is preset, so the caller gets the given key back on Vissza or when there is no
    // MasterData, in which case no dialog is shown.
    outKey = key;
    MasterData* md = MasterData::current();
    if (!md)
        return false;
    Dialog dlg(*md, key, owner);
    // exec's result is not used; saved() decides, since Confirm sets it just before accept.
    dlg.exec();
    if (dlg.saved())
        outKey = dlg.key();
    return dlg.saved();
}

} // namespace

bool PartnerEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    // The four entries differ only in the dialog type they run.
    return RunEdit<TFPartner>(key, owner, outKey);
}

bool MnemEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    return RunEdit<Tfmnem>(key, owner, outKey);
}

bool GkEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    return RunEdit<TFGk>(key, owner, outKey);
}

bool KodEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    return RunEdit<TFKod>(key, owner, outKey);
}

bool GongyolitesEdit(QWidget* owner, SqlConnection& weighingDb, QDate& start)
{
    TfTeremtesEdit dlg(weighingDb, start, owner);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // start changes only on accept.
    start = dlg.date();
    return true;
}

bool GongyolitesEdit(QWidget* owner, QDate& start)
{
    MasterData* md = MasterData::current();
    // Without a current MasterData there is no connection to write to, so it returns false without
    // showing the dialog.
    return md ? GongyolitesEdit(owner, md->db(), start) : false;
}

} // namespace zorb
