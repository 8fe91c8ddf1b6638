/*
 * Edits one vehicle record in a master dialog. The constructor builds the controls and fills them
 * from ReadVehicle, or from defaults for key 0. The pick, clear and measure handlers keep the
 * partner and carrier keys and the tare state in members beside the widgets. record() gathers
 * widgets and members into a VehicleRecord, and save() writes it with SaveVehicle and keeps the
 * key it returns. GkEdit runs the dialog through RunMasterDialog.
 */
#include "records/vehicledialog.h"

#include "records/recordkit.h"
#include "records/tblview.h"
#include "core/errorlog.h"
#include "ui/dialogkit.h"
#include "ui/translate.h"
#include "widgets/focusedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace zorb {

namespace {

const char* const kTareTimeFormat = "yyyy-MM-dd hh:mm:ss";

// The kind's letter by the radio index: foreign, own.
const char kKinds[] = "IS";

} // namespace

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
    eOrszagbtn = NewRecSmallButton(this, "eOrszagbtn", QStringLiteral("+"));
    lOrszagx = new QLabel(this);
    lOrszagx->setObjectName(QStringLiteral("lOrszagx"));
    epartner = NewRecEdit(this, "epartner", 0);
    epartner->setReadOnly(true);
    epartner->setMinimumWidth(300);
    epartnerbtn = NewRecSmallButton(this, "epartnerbtn", QStringLiteral("+"));
    epartnerdel = NewRecSmallButton(this, "epartnerdel", QStringLiteral("-"));
    efuvar = NewRecEdit(this, "efuvar", 0);
    efuvar->setReadOnly(true);
    efuvar->setMinimumWidth(300);
    efuvarbtn = NewRecSmallButton(this, "efuvarbtn", QStringLiteral("+"));
    efuvardel = NewRecSmallButton(this, "efuvardel", QStringLiteral("-"));
    etara = NewRecEdit(this, "etara", 0);
    etara->setReadOnly(true);
    etara->setAlignment(Qt::AlignRight);
    etara->setMaximumWidth(120);
    btnMer = NewRecButton(this, "btnMer", QStringLiteral("Tára mérése"));
    etaradel = NewRecSmallButton(this, "etaradel", QStringLiteral("-"));
    ltaraido = new QLabel(this);
    ltaraido->setObjectName(QStringLiteral("ltaraido"));
    rgtipus = new QGroupBox(QStringLiteral("Típus"), this);
    rgtipus->setObjectName(QStringLiteral("rgtipus"));
    auto* tl = new QHBoxLayout(rgtipus);
    m_tipus = new QButtonGroup(this);
    // The radio ids 0 and 1 are the positions in kKinds, so an id maps straight to the stored
    // letter.
    rgtipusItems << NewRecRadio(rgtipus, m_tipus, tl, "rgtipus_i", 0) << NewRecRadio(rgtipus, m_tipus, tl, "rgtipus_s", 1);
    emegj = NewRecEdit(this, "emegj", 80);
    chkaktiv = NewRecCheck(this, "chkaktiv", QStringLiteral("Aktív"));

    // Lays widgets in one row. With stretchLast, the last one takes the spare width: for {eOrszag,
    // eOrszagbtn, lOrszagx}, i reaches 3, the size, on the label. Otherwise a trailing stretch
    // keeps them packed to the left.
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
    // The partner and carrier labels use the pick button as buddy, not the read-only name box.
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
    FinishDialog(this, QStringLiteral("fgk"));
    // The radio texts are set after FinishDialog, each with its own translation key and default
    // text.
    rgtipusItems[0]->setText(Translate(QStringLiteral("fgk.idegen"), QStringLiteral("Idegen")));
    rgtipusItems[1]->setText(Translate(QStringLiteral("fgk.sajat"), QStringLiteral("Saját")));

    if (m_key == 0) {
        // A new vehicle: foreign (what a vehicle without a kind is stored as), registered
        // where a new partner lives.
        VehicleRecord r;
        r.kind = QLatin1Char(kKinds[0]);
        // The country defaults to "RO" only when the master data's language code is "RO",
        // otherwise to "HU"; CountryLeft then fills in its name.
        r.country = m_md.languageCode() == QLatin1String("RO") ? QStringLiteral("RO") : QStringLiteral("HU");
        showRecord(r);
        CountryLeft();
    } else {
        // When ReadVehicle finds no row for the key, an empty record is shown while m_key keeps
        // the key.
        showRecord(ReadVehicle(m_md.db(), m_key).value_or(VehicleRecord()));
    }
    setRequired(enev, QStringLiteral("fgk.frszkotelezo"), QStringLiteral("A rendszámot meg kell adni."));
    enev->setFocus();
}

void TFGk::showRecord(const VehicleRecord& r)
{
    enev->setText(r.plate);
    eOrszag->setText(r.country);
    lOrszagx->setText(r.countryName);
    m_partner = r.partner;
    m_carrier = r.carrier;
    epartner->setText(r.partnerName);
    efuvar->setText(r.carrierName);
    // A kind the program does not know is stored as foreign: shown so.
    SetRadioChoice(m_tipus, qMax(0, int(QLatin1String(kKinds).indexOf(r.kind))));
    m_tare = r.tare;
    m_tareTime = r.tareTime;
    emegj->setText(r.remark);
    chkaktiv->setChecked(r.active);
    showTare();
}

VehicleRecord TFGk::record() const
{
    // checkedId is -1 when no radio is checked, which gives an empty kind; ids 0 and 1 give the
    // letters of kKinds.
    const int t = tipusIndex();
    VehicleRecord r;
    r.plate = enev->text();
    r.country = eOrszag->text();
    r.countryName = lOrszagx->text();
    r.partner = m_partner;
    r.carrier = m_carrier;
    r.partnerName = epartner->text();
    r.carrierName = efuvar->text();
    r.tare = m_tare;
    r.tareTime = m_tareTime;
    // The removal travels separately from tare, which is 0 both after a removal and when no tare
    // was ever measured.
    r.tareRemoved = m_tareCleared;
    r.kind = t >= 0 && t < 2 ? QChar(QLatin1Char(kKinds[t])) : QChar();
    r.remark = emegj->text();
    r.active = chkaktiv->isChecked();
    return r;
}

int TFGk::tipusIndex() const
{
    return m_tipus->checkedId();
}

void TFGk::showTare()
{
    // A tare of 0 shows as "0". The time label is emptied when the time is invalid, as after
    // ClearTare.
    etara->setText(QString::number(m_tare));
    ltaraido->setText(m_tareTime.isValid() ? m_tareTime.toString(QLatin1String(kTareTimeFormat)) : QString());
}

void TFGk::CountryLeft()
{
    showCountryName(CountryList::Vehicle, eOrszag, lOrszagx);
}

void TFGk::PickCountry()
{
    pickCountry(CountryList::Vehicle, eOrszag, lOrszagx);
}

void TFGk::PickPartner(bool carrier)
{
    // Partner and carrier are both picked from the same partner dataset and its filter; only the
    // title differs.
    TDataset& ds = m_md.tblpartner();
    const QString title = carrier ? QStringLiteral("Fuvarozók") : QStringLiteral("Partnerek");
    // After a modal pick, the dataset's cursor stands on the chosen row, which the field reads
    // below rely on. With no pick, nothing changes.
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
        // A key of 0 is the same value a new dialog starts with before any partner or carrier is
        // picked.
        m_carrier = 0;
    } else {
        epartner->clear();
        m_partner = 0;
    }
}

void TFGk::MeasureTare()
{
    const int w = m_md.Measure(Translate(QStringLiteral("atarameres")), true);
    // Only a positive weight is taken; otherwise the previous tare and time stay. A new tare also
    // cancels an earlier removal.
    if (w > 0) {
        m_tare = w;
        m_tareTime = QDateTime::currentDateTime();
        m_tareCleared = false;
        showTare();
    }
}

void TFGk::ClearTare()
{
    // Removing a tare the vehicle already had: the stored one goes too.
    if (m_key != 0 && m_tare > 0)
        m_tareCleared = true;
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

void TFGk::save()
{
    VehicleRecord r = record();
    // m_key takes the key SaveVehicle returns, so a new vehicle's dialog then holds its stored
    // key.
    m_key = SaveVehicle(m_md.db(), m_key, r);
    eOrszag->setText(r.country); // an unknown country was stored empty
}

bool GkEdit(qint64 key, QWidget* owner, qint64& outKey)
{
    return RunMasterDialog<TFGk>(key, owner, outKey);
}

} // namespace zorb
