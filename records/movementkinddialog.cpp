/*
 * Builds and runs the movement kind editor. The constructor lays out the names, the delivery
 * pattern, the type and deduction radio groups, the flags and one check box per definable field,
 * then fills them with showRecord. On OK, record() gathers the widgets back into a
 * MovementKindRecord, which save() passes to SaveMovementKind. The type is kept as a letter of
 * kTypes and the field boxes as DEF text. defBoxes and m_md.fields() are matched by position, so
 * both must keep the order set by the constructor's loop.
 */
#include "records/movementkinddialog.h"

#include "records/recordkit.h"
#include "core/errorlog.h"
#include "ui/dialogkit.h"
#include "ui/translate.h"
#include "widgets/focusedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zorb {

namespace {

using Deduction = MovementKindRecord::Deduction;

// The type's letter by the radio index: incoming, outgoing, foreign.
const char kTypes[] = "BKX";

} // namespace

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
    rgtipusItems << NewRecRadio(rgtipus, m_tipus, tl, "rgtipus_b", 0) << NewRecRadio(rgtipus, m_tipus, tl, "rgtipus_k", 1)
                 << NewRecRadio(rgtipus, m_tipus, tl, "rgtipus_x", 2);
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
    rglevonasItems << NewRecRadio(rglevonas, m_levonas, ll, "rglevonas_1", 0)
                   << NewRecRadio(rglevonas, m_levonas, ll, "rglevonas_2", 1);
    checks->addWidget(rglevonas);
    mid->addLayout(checks);

    auto* defBox = new QVBoxLayout;
    defBox->setSpacing(2);
    // One box per definable field, in the order of m_md.fields(); showRecord, defText and the
    // caption loop below all pair box i with field i.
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

    // clicked is emitted only for the operator's clicks, not for setChecked, so showRecord sets
    // the group's enabled state itself.
    connect(chklevonas, &QCheckBox::clicked, this, Logged(chklevonas, [this] { DeductionChanged(); }));
    FinishDialog(this, QStringLiteral("fmnem"));
    // Texts that come from their own keys, not from the window's.
    const char* tipusKeys[] = {"_bevetel", "_kiadas", "_idegen"};
    const char* tipusTexts[] = {"Bevétel", "Kiadás", "Idegen"};
    for (int i = 0; i < 3; ++i)
        rgtipusItems[i]->setText(Translate(QLatin1String(tipusKeys[i]), QString::fromUtf8(tipusTexts[i])));
    rglevonasItems[0]->setText(Translate(QStringLiteral("_levonas1"), QStringLiteral("Konténer")));
    rglevonasItems[1]->setText(Translate(QStringLiteral("_levonas2"), QStringLiteral("Káló")));
    // The captions are set by index, which relies on m_md.fields() still holding the list the
    // boxes were built from.
    for (int i = 0; i < defBoxes.size(); ++i)
        defBoxes[i]->setText(m_md.fields().at(i).caption);
    chkszarit->setVisible(m_md.options().cropDrying.on);
    const bool pattern = m_md.options().deliveryNotes;
    emnSzallminta->setVisible(pattern);
    lmnSzallminta->setVisible(pattern);

    // Key 0 shows an empty record; a key whose record cannot be read also shows an empty one,
    // while m_key keeps the given key.
    showRecord(m_key == 0 ? MovementKindRecord() : ReadMovementKind(m_md.db(), m_key).value_or(MovementKindRecord()));
    emnrovidnev->setFocus();
}

void Tfmnem::showRecord(const MovementKindRecord& r)
{
    emnrovidnev->setText(r.shortName);
    emnhosszunev->setText(r.longName);
    emnSzallminta->setText(r.deliveryPattern);
    // indexOf picks the radio: 'K' gives 1, and a letter not in "BKX" gives -1, which leaves no
    // type chosen.
    setTipusIndex(int(QLatin1String(kTypes).indexOf(r.type)));
    chkszarit->setChecked(r.drying);
    chkdb->setChecked(r.quantity);
    // Levonás is ticked for any deduction but None; the radio then gets 0 for container and 1 for
    // shrinkage.
    chklevonas->setChecked(r.deduction != Deduction::None);
    setLevonasIndex(r.deduction == Deduction::Container ? 0 : r.deduction == Deduction::Shrinkage ? 1 : -1);
    rglevonas->setEnabled(chklevonas->isChecked());
    for (int i = 0; i < defBoxes.size(); ++i)
        defBoxes[i]->setChecked(MezodefAppliesToKind(m_md.fields().at(i), r.def));
    chkmnemaktiv->setChecked(r.active);
}

MovementKindRecord Tfmnem::record() const
{
    const int t = tipusIndex();
    const int l = levonasIndex();
    MovementKindRecord r;
    r.shortName = emnrovidnev->text();
    r.longName = emnhosszunev->text();
    r.deliveryPattern = emnSzallminta->text();
    // With no type chosen (-1) the record is saved as 'X', foreign; index 0 gives 'B', index 1
    // gives 'K'.
    r.type = QLatin1Char(t >= 0 && t < 3 ? kTypes[t] : 'X');
    r.drying = chkszarit->isChecked();
    r.quantity = chkdb->isChecked();
    // The deduction follows the radio alone: a ticked Levonás with no radio chosen is saved as
    // None.
    r.deduction = l == 0 ? Deduction::Container : l == 1 ? Deduction::Shrinkage : Deduction::None;
    r.def = defText();
    r.active = chkmnemaktiv->isChecked();
    return r;
}

int Tfmnem::tipusIndex() const
{
    // The id of the checked radio, or -1 when none is checked.
    return m_tipus->checkedId();
}

int Tfmnem::levonasIndex() const
{
    return m_levonas->checkedId();
}

void Tfmnem::setTipusIndex(int i)
{
    SetRadioChoice(m_tipus, i);
}

void Tfmnem::setLevonasIndex(int i)
{
    SetRadioChoice(m_levonas, i);
}

void Tfmnem::DeductionChanged()
{
    // Unticking also clears the radio choice, so record() then writes Deduction::None.
    rglevonas->setEnabled(chklevonas->isChecked());
    if (!chklevonas->isChecked())
        setLevonasIndex(-1);
}

QString Tfmnem::defText() const
{
    QString text;
    // Example: fields "a" and "b" with only the first box ticked give "a=1|b=0|"; with no
    // definable fields the text is empty.
    for (int i = 0; i < defBoxes.size(); ++i)
        text += m_md.fields().at(i).name + QLatin1Char('=') + (defBoxes[i]->isChecked() ? QLatin1Char('1') : QLatin1Char('0'))
            + QLatin1Char('|');
    return text;
}

void Tfmnem::save()
{
    // m_key takes the key that SaveMovementKind returns, so key() and MnemEdit's outKey report it
    // after an insert.
    m_key = SaveMovementKind(m_md.db(), m_key, record());
}

bool MnemEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    return RunMasterDialog<Tfmnem>(key, owner, outKey);
}

} // namespace zorb
