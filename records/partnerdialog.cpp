/*
 * Builds and runs the partner edit dialog: a grid of labelled edits, a country code with a "+"
 * picker button and a name label, a red tax-number warning label and an active check box. The
 * constructor fills the controls either from a blank record (key 0) or from the stored row, then
 * wires event filters so the tax check and country name follow what is typed. record() reads the
 * controls back into a PartnerRecord, save() writes it with SavePartner and keeps the returned
 * key, and PartnerEdit runs the whole dialog through RunMasterDialog.
 */
#include "records/partnerdialog.h"

#include "records/recordkit.h"
#include "core/errorlog.h"
#include "ui/dialogkit.h"
#include "ui/translate.h"
#include "widgets/focusedit.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zorb {

TFPartner::TFPartner(MasterData& md, qint64 key, QWidget* owner) : TMasterDialog(md, key, owner)
{
    setObjectName(QStringLiteral("fpartner"));
    setWindowTitle(QStringLiteral("Partner"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setVerticalSpacing(8);
    enev = NewRecEdit(this, "enev", 50);
    eadoszam = NewRecEdit(this, "eadoszam", 30, true);
    lAdoszamError = new QLabel(this);
    lAdoszamError->setObjectName(QStringLiteral("lAdoszamError"));
    // The palette is copied and only its WindowText role is set red, so this one label's text
    // turns red without touching the other widgets.
    QPalette red = lAdoszamError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lAdoszamError->setPalette(red);
    eOrszag = NewRecEdit(this, "eOrszag", 2, true);
    eOrszag->setMaximumWidth(60);
    eOrszagbtn = NewRecSmallButton(this, "eOrszagbtn", QStringLiteral("+"));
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
    // Puts the label in column 0 and the control in column 1 of the current row, then advances
    // row. With an extra widget both share a horizontal box where the extra gets stretch 1, so the
    // control keeps its own width and the extra takes the rest.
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
    // The warning gets a row of its own directly under the tax-number edit; row++ moves past it so
    // the country row follows.
    grid->addWidget(lAdoszamError, row++, 1);
    // The country row holds three widgets (code, picker, name), so it is built by hand instead of
    // with addRow; the label's buddy is the code edit.
    auto* country = new QWidget(this);
    auto* ch = new QHBoxLayout(country);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(eOrszag);
    ch->addWidget(eOrszagbtn);
    ch->addWidget(lOrszagx, 1);
    grid->addWidget(NewRecLabel(this, "lorszag", QStringLiteral("Ország:"), eOrszag), row, 0);
    grid->addWidget(country, row++, 1);
    // The empty widget soaks up the spare width, so the narrow postcode edit stays at the left
    // instead of spreading across the column.
    addRow("lirszam", QStringLiteral("Irányítószám:"), eIrszam, new QWidget(this));
    addRow("lvaros", QStringLiteral("Település:"), eVaros);
    addRow("lutca", QStringLiteral("Cím:"), eUtca);
    addRow("ltel", QStringLiteral("Telefon:"), eTel);
    addRow("lemail", QStringLiteral("Email:"), eEmail);
    addRow("lmegj", QStringLiteral("Megjegyzés:"), emegj);
    grid->addWidget(chkaktiv, row++, 1);
    grid->addWidget(buttonRow(), row++, 0, 1, 2);

    // Both edits route their events to eventFilter below, which reruns the tax check and the
    // country name lookup.
    eadoszam->installEventFilter(this);
    eOrszag->installEventFilter(this);
    connect(eOrszagbtn, &QPushButton::clicked, this, Logged(eOrszagbtn, [this] { PickCountry(); }));
    FinishDialog(this, QStringLiteral("fpartner"));

    // A new partner starts with country RO when the master data's language code is RO and HU
    // otherwise. CountryLeft then fills the name label, since a blank record carries no country
    // name.
    if (m_key == 0) {
        PartnerRecord r;
        r.country = m_md.languageCode() == QLatin1String("RO") ? QStringLiteral("RO") : QStringLiteral("HU");
        showRecord(r);
        CountryLeft();
    } else {
        // When the row cannot be read, value_or shows an empty PartnerRecord, and the title still
        // carries the key.
        showRecord(ReadPartner(m_md.db(), m_key).value_or(PartnerRecord()));
        setWindowTitle(QStringLiteral("%1 (%2)").arg(enev->text()).arg(m_key));
    }
    // Runs once after filling, so the warning already matches the loaded tax number before any
    // typing.
    CheckTaxNumber();
    setRequired(enev, QStringLiteral("fpartner.nevkotelezo"), QStringLiteral("A partner nevét meg kell adni."));
    enev->setFocus();
}

void TFPartner::showRecord(const PartnerRecord& r)
{
    enev->setText(r.name);
    eadoszam->setText(r.taxNumber);
    eOrszag->setText(r.country);
    lOrszagx->setText(r.countryName);
    eIrszam->setText(r.postcode);
    eVaros->setText(r.town);
    eUtca->setText(r.street);
    eTel->setText(r.phone);
    eEmail->setText(r.email);
    emegj->setText(r.remark);
    chkaktiv->setChecked(r.active);
}

PartnerRecord TFPartner::record() const
{
    PartnerRecord r;
    r.name = enev->text();
    r.taxNumber = eadoszam->text();
    r.country = eOrszag->text();
    r.countryName = lOrszagx->text();
    r.postcode = eIrszam->text();
    r.town = eVaros->text();
    r.street = eUtca->text();
    r.phone = eTel->text();
    r.email = eEmail->text();
    r.remark = emegj->text();
    r.active = chkaktiv->isChecked();
    return r;
}

void TFPartner::CheckTaxNumber()
{
    // The warning shows only when the ekaer option is on and the tax number is blank after
    // trimming; "  " counts as blank. In every other case the label is cleared.
    const bool missing = m_md.options().ekaer && eadoszam->text().trimmed().isEmpty();
    lAdoszamError->setText(missing ? Translate(QStringLiteral("fpartner.ekaeradoszam"),
                                               QStringLiteral("EKÁER kezeléséhez kötelező!"))
                                   : QString());
}

void TFPartner::CountryLeft()
{
    showCountryName(CountryList::Address, eOrszag, lOrszagx);
}

void TFPartner::PickCountry()
{
    pickCountry(CountryList::Address, eOrszag, lOrszagx);
}

bool TFPartner::eventFilter(QObject* watched, QEvent* event)
{
    // The tax check reruns on every key release and on focus loss, but the country name only on
    // focus loss. The event is always passed on to the base filter, so nothing is swallowed here.
    if (watched == eadoszam && (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut))
        RunLogged(eadoszam, [this] { CheckTaxNumber(); });
    else if (watched == eOrszag && event->type() == QEvent::FocusOut)
        RunLogged(eOrszag, [this] { CountryLeft(); });
    return TMasterDialog::eventFilter(watched, event);
}

void TFPartner::save()
{
    PartnerRecord r = record();
    // m_key takes the key SavePartner returns, so a new partner (key 0) gets its real key here and
    // later saves update that row.
    m_key = SavePartner(m_md.db(), m_key, r);
    eOrszag->setText(r.country); // an unknown country was stored empty
}

bool PartnerEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    return RunMasterDialog<TFPartner>(key, owner, outKey);
}

} // namespace zorb
