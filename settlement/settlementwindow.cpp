/*
 * Builds and runs the crop settlement sheet: a quantity panel with the drying figures and two
 * editable percentages, a fee panel with prices per operation, and the printout. build creates
 * every widget and wires each edit's textChanged to Recalculate; load then reads the settlement
 * options, adapts captions and visibility, and fills the fixed values and the starting edits.
 * Recalculate reads all edits back into m_rec, recomputes it and refreshes the derived labels,
 * keeping m_texts in step so PrintSnapshot prints what is on screen. The constructor's order
 * matters: the widgets must exist before they are named and before load writes into them.
 */
#include "settlement/settlementwindow.h"

#include "common/textformat.h"
#include "core/errorlog.h"
#include "reports/reportproject.h"
#include "ui/dialogkit.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace zorb {

namespace {

const QString kCaption = QStringLiteral("Terményelszámolólap");
// Handed to SettlementDisplay as m_dryingFormat after load translates it and, for per-kg drying,
// removes the degree part.
const QString kDryingFormat = QStringLiteral("Szárítási díj (%.1f °):");

// Either decimal separator is accepted: "12,5" and "12.5" both give 12.5; empty or unparsable text
// gives 0.
double DecimalOf(const QLineEdit* e)
{
    QString t = e->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

// Empty or unparsable text gives 0; the validator limits price text to 9 digits, well within
// qint64.
qint64 WholeOf(const QLineEdit* e)
{
    return e->text().trimmed().toLongLong();
}

// One decimal with a comma, as the percentage edits expect: 12.34 becomes "12,3".
QString OneDecimal(double v)
{
    return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

TFrmElszlap::TFrmElszlap(const TicketEnv& env, const TszaritasRec& totals, SettlementServices services,
                         QWidget* parent)
    : QDialog(parent), m_env(env), m_rec(totals), m_services(std::move(services))
{
    setObjectName(QStringLiteral("TFrmElszlap"));
    setWindowTitle(kCaption);
    build();
    FinishDialog(this, QStringLiteral("felsz"));
    // The value labels get their names after translation: they have no caption of their own.
    const QList<QPair<QLabel*, const char*>> values = {
        {vugyfel, "vugyfel"},     {vtermeny, "vtermeny"},       {vnyers, "vnyers"},
        {vszemet, "vszemet"},     {vszarkiad, "vszarkiad"},     {vnyersvizsz, "vnyersvizsz"},
        {vszarazvizsz, "vszarazvizsz"}, {vvizelvonaskg, "vvizelvonaskg"}, {vszarazkg, "vszarazkg"},
        {vkiadhatokg, "vkiadhatokg"}, {lossznettoft, "lossznettoft"}, {losszbttoft, "losszbttoft"}};
    for (const auto& [label, name] : values)
        label->setObjectName(QString::fromLatin1(name));
    // load comes last: it writes into the widgets build created and ends with the first
    // Recalculate.
    load();
}

void TFrmElszlap::build()
{
    auto* root = new QVBoxLayout(this);
    // Every caption and value label comes from here; a null name leaves the label unnamed, for
    // labels named later or not at all.
    auto label = [this](const char* name, const QString& caption, Qt::Alignment align = Qt::AlignLeft) {
        auto* l = new QLabel(caption, this);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(align | Qt::AlignVCenter);
        // A row is as high as its text: without a little room the accents of capitals
        // (Ü, Ö) are cut off at the top.
        l->setContentsMargins(0, 2, 0, 2);
        return l;
    };
    auto value = [&](Qt::Alignment align = Qt::AlignRight) {
        QLabel* l = label(nullptr, QString(), align);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    // Every edit gets a regex validator, the select-on-focus filter and a recalculation on each
    // text change, so the figures follow typing without a confirm step.
    auto edit = [this](const char* name, const QString& pattern, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(width);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, Logged(this, [this] { Recalculate(); }));
        return e;
    };
    // Up to three digits and one decimal with either separator: the validator lets 999,9 through,
    // so values above 100 are refused separately by PercentAccepted.
    const QString percent = QStringLiteral("^\\d{0,3}([.,]\\d?)?$");
    // Prices are whole numbers of up to 9 digits, read by WholeOf.
    const QString whole = QStringLiteral("^\\d{0,9}$");

    pnMennyiseg = new QFrame(this);
    pnMennyiseg->setObjectName(QStringLiteral("pnMennyiseg"));
    pnMennyiseg->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(pnMennyiseg);
    g->setHorizontalSpacing(12);
    int row = 0;
    auto line = [&](QLabel*& caption, const char* name, const QString& text, QLabel*& val,
                    Qt::Alignment align = Qt::AlignRight) {
        caption = label(name, text);
        val = value(align);
        g->addWidget(caption, row, 0);
        // Left-aligned values (partner and article) span columns 1 to 3 so long names can use the
        // space of the edit and % columns; right-aligned numbers stay in column 1 above the kg
        // figures.
        g->addWidget(val, row, 1, 1, align == Qt::AlignLeft ? 3 : 1);
        ++row;
    };
    line(lugyfel, "lugyfel", QStringLiteral("Ügyfél: "), vugyfel, Qt::AlignLeft);
    line(ltermeny, "ltermeny", QStringLiteral("Termény: "), vtermeny, Qt::AlignLeft);
    line(lnyers, "lnyers", QStringLiteral("Nyers termény: "), vnyers);
    line(lszemet, "lszemet", QStringLiteral("Szemét, porlás ocsu: "), vszemet);
    line(lszarkiad, "lszarkiad", QStringLiteral("Szárításra kiadva: "), vszarkiad);
    line(lnyersvizsz, "lnyersvizsz", QStringLiteral("Nyers termény víztartalma: "), vnyersvizsz);
    line(lszarazvizsz, "lszarazvizsz", QStringLiteral("Száraz termény víztartalma: "), vszarazvizsz);
    line(lvizelvonaskg, "lvizelvonaskg", QStringLiteral("Vízelvonás:"), vvizelvonaskg);
    line(lszarazkg, "lszarazkg", QStringLiteral("Száraz termény mennyisége :"), vszarazkg);
    // The broken grain row breaks the line pattern: caption, computed kg in column 1, the edit in
    // column 2 and a % sign in column 3.
    ltortszem = label("ltortszem", QStringLiteral("Kiadható törtszem:"));
    etortszemsz = edit("etortszemsz", percent, 60);
    ltortszemkg = label("ltortszemkg", QString(), Qt::AlignRight);
    g->addWidget(ltortszem, row, 0);
    g->addWidget(ltortszemkg, row, 1);
    g->addWidget(etortszemsz, row, 2);
    g->addWidget(label(nullptr, QStringLiteral("%")), row, 3);
    ++row;
    ltarvesztsz = label("ltarvesztsz", QStringLiteral("Tárolási veszteség:"));
    etarvesztsz = edit("etarvesztsz", percent, 60);
    ltarvesztkg = label("ltarvesztkg", QString(), Qt::AlignRight);
    // Kept in a member so load can hide it together with the rest of the storage loss row.
    m_storagePercentLabel = label(nullptr, QStringLiteral("%"));
    g->addWidget(ltarvesztsz, row, 0);
    g->addWidget(ltarvesztkg, row, 1);
    g->addWidget(etarvesztsz, row, 2);
    g->addWidget(m_storagePercentLabel, row, 3);
    ++row;
    line(lkiadhatokg, "lkiadhatokg", QStringLiteral("Kiadható száraz termény:"), vkiadhatokg);
    g->setColumnStretch(1, 1);
    root->addWidget(pnMennyiseg);

    pnDijkalk = new QGroupBox(QStringLiteral("Díjkalkuláció"), this);
    pnDijkalk->setObjectName(QStringLiteral("pnDijkalk"));
    auto* f = new QGridLayout(pnDijkalk);
    f->setHorizontalSpacing(8);
    row = 0;
    // caption | km edit | "km" | quantity | price edit | price caption | fee
    auto fee = [&](QLabel*& caption, const char* cname, const QString& ctext, QLabel*& qty, const char* qname,
                   QLineEdit*& price, const char* pname, QLabel*& pcaption, const char* pcname,
                   const QString& pctext, QLabel*& amount, const char* aname) {
        caption = label(cname, ctext);
        qty = label(qname, QString(), Qt::AlignRight);
        price = edit(pname, whole, 80);
        pcaption = label(pcname, pctext);
        amount = label(aname, QString(), Qt::AlignRight);
        QFont b = amount->font();
        b.setBold(true);
        amount->setFont(b);
        f->addWidget(caption, row, 0);
        f->addWidget(qty, row, 3);
        f->addWidget(price, row, 4);
        f->addWidget(pcaption, row, 5);
        f->addWidget(amount, row, 6);
        ++row;
    };
    fee(lro, "lro", QStringLiteral("Előrostálás, nyers termény:"), lroto, "lroto", eroar, "eroar", lroar, "lroar",
        QStringLiteral("Ft/to = "), lroft, "lroft");
    fee(lsz, "lsz", kDryingFormat, lszto, "lszto", eszar, "eszar", lszar, "lszar", QStringLiteral("Ft/°/to = "),
        lszft, "lszft");
    fee(lbe, "lbe", QStringLiteral("Betárolás:"), lbeto, "lbeto", ebear, "ebear", lbear, "lbear",
        QStringLiteral("Ft/to = "), lbeft, "lbeft");
    fee(lki, "lki", QStringLiteral("Kitárolás:"), lkito, "lkito", ekiar, "ekiar", lkiar, "lkiar",
        QStringLiteral("Ft/to = "), lkift, "lkift");
    // Kilometres allow five digits and one decimal; the value is read through WholeKm, not
    // DecimalOf.
    eszallkm = edit("eszallkm", QStringLiteral("^\\d{0,5}([.,]\\d?)?$"), 60);
    lszallkm = label("lszallkm", QStringLiteral("km"));
    // Only the transport row uses columns 1 and 2, so the km edit is placed on that row before fee
    // adds the rest of it.
    f->addWidget(eszallkm, row, 1);
    f->addWidget(lszallkm, row, 2);
    fee(lszall, "lszall", QStringLiteral("Szállítás:"), lszallto, "lszallto", eszallar, "eszallar", lszallar,
        "lszallar", QStringLiteral("Ft/km/to = "), lszallft, "lszallft");
    auto* rule = new QFrame(pnDijkalk);
    rule->setFrameShape(QFrame::HLine);
    f->addWidget(rule, row++, 0, 1, 7);
    auto sum = [&](QLabel*& caption, const char* cname, const QString& ctext, QLabel*& amount) {
        caption = label(cname, ctext);
        amount = value();
        // Sum captions span columns 3 to 5, right-aligned, so they end beside their amounts in
        // column 6.
        f->addWidget(caption, row, 3, 1, 3, Qt::AlignRight);
        f->addWidget(amount, row, 6);
        ++row;
    };
    sum(lossznetto, "lossznetto", QStringLiteral("Összesen:"), lossznettoft);
    sum(losszafac, "losszafac", QStringLiteral("27% áfa:"), losszafa);
    // value() leaves labels unnamed and losszafa is not in the constructor's naming list, so it is
    // named here.
    losszafa->setObjectName(QStringLiteral("losszafa"));
    sum(losszbtto, "losszbtto", QStringLiteral("Fizetendő:"), losszbttoft);
    f->setColumnMinimumWidth(3, 90);
    f->setColumnMinimumWidth(6, 110);
    root->addWidget(pnDijkalk);

    auto* buttons = new QHBoxLayout;
    btnprt = new QPushButton(QStringLiteral("Elszámolólap nyomtatása"), this);
    btnprt->setObjectName(QStringLiteral("btnprt"));
    btnVissza = new QPushButton(QStringLiteral("Vissza"), this);
    btnVissza->setObjectName(QStringLiteral("btnVissza"));
    buttons->addStretch();
    for (QPushButton* b : {btnprt, btnVissza}) {
        b->setMinimumSize(120, 36);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    connect(btnprt, &QPushButton::clicked, this, Logged(this, [this] { Print(); }));
    connect(btnVissza, &QPushButton::clicked, this, Logged(this, [this] { reject(); }));
}

void TFrmElszlap::load()
{
    // Each option is read through the environment's lookup, with the default ReadSettlementOptions
    // supplies.
    m_options = ReadSettlementOptions([this](const QString& key, const QString& def) { return m_env.option(key, def); });
    // A blank configured title keeps the built-in caption.
    if (!m_options.title.trimmed().isEmpty())
        setWindowTitle(m_options.title);
    m_dryingFormat = Translate(QStringLiteral("felsz.lszc"), kDryingFormat);
    const QString& cur = m_options.currency;
    if (m_options.dryingPerKg) {
        // For per-kg drying the price caption's per-degree-per-ton unit is replaced: "Ft/°/to = "
        // becomes "Ft/kg = ", and the loop below then swaps Ft for the currency. A caption that
        // does not match the pattern stays as it is.
        lszar->setText(lszar->text().replace(QRegularExpression(QStringLiteral("°/t\\w*")), QStringLiteral("kg")));
        m_dryingFormat.remove(QStringLiteral(" (%.1f °)"));
    }
    // Every price caption's Ft becomes the configured currency, e.g. "Ft/to = " with currency EUR
    // becomes "EUR/to = ".
    for (QLabel* l : {lroar, lszar, lbear, lkiar, lszallar})
        l->setText(l->text().replace(QStringLiteral("Ft"), cur));
    losszafac->setText(VatCaption(m_options, Translate(QStringLiteral("felsz.afa"), QStringLiteral("áfa:"))));

    // Without the storage loss row the releasable row moves up.
    for (QWidget* w : std::initializer_list<QWidget*>{ltarvesztsz, etarvesztsz, ltarvesztkg, m_storagePercentLabel})
        w->setVisible(m_options.storageLossShown);
    // With the row hidden the storage percentage is forced to 0 so it cannot affect the figures;
    // otherwise the totals' storageLossPercent is the starting value.
    m_rec.storagePercent = m_options.storageLossShown ? m_rec.storageLossPercent : 0;
    pnDijkalk->setVisible(m_options.feesShown);

    const SettlementTexts t = SettlementDisplay(m_rec, m_options, m_dryingFormat);
    vugyfel->setText(t.partner);
    vtermeny->setText(t.article);
    vnyers->setText(t.raw);
    vszemet->setText(t.impurity);
    vvizelvonaskg->setText(t.moistureRemoval);
    vszarkiad->setText(t.givenToDrying);
    vnyersvizsz->setText(t.rawMoisture);
    vszarazvizsz->setText(t.dryMoisture);
    vszarazkg->setText(t.dry);
    // The two percentage edits are filled without emitting textChanged; the Recalculate at the end
    // validates and computes from the complete set of starting values. The price edits are not
    // blocked, so setting them may already recalculate.
    const QSignalBlocker b1(etortszemsz), b2(etarvesztsz);
    etortszemsz->setText(OneDecimal(m_rec.brokenPercent));
    etarvesztsz->setText(OneDecimal(m_rec.storagePercent));
    for (QLineEdit* e : {eroar, eszar, ebear, ekiar, eszallar})
        e->setText(QStringLiteral("0"));
    eszallkm->setText(QStringLiteral("0"));
    Recalculate();
}

bool TFrmElszlap::PercentAccepted(QLineEdit* edit)
{
    // A percentage of the dry crop above 100 would release less than nothing: refused, the
    // edit goes back to the last accepted value.
    const char* const kAccepted = "acceptedText";
    // At most 100 passes and the passing text is remembered as the value to restore: "100" is
    // kept, "100,1" is refused. Empty text reads as 0 and passes.
    if (DecimalOf(edit) <= 100) {
        edit->setProperty(kAccepted, edit->text());
        return true;
    }
    {
        // Blocked so restoring the text does not re-enter Recalculate; an edit that never held an
        // accepted text is cleared, which reads as 0.
        const QSignalBlocker block(edit);
        edit->setText(edit->property(kAccepted).toString());
    }
    const QString caption = edit == etortszemsz ? ltortszem->text() : ltarvesztsz->text();
    // Posted to the event loop so the message opens after the current text change has been
    // handled, not inside it; the caption is captured as the label text at the moment of refusal.
    QTimer::singleShot(0, this, [this, caption] {
        TCustomMessage::Ask(this, windowTitle(),
                            FormatTexts(Translate(QStringLiteral("felsz.szazalekhiba"),
                                                  QStringLiteral("%s a százalék 0 és 100 között lehet.")),
                                        {caption.trimmed()}),
                            QStringLiteral("OK"), 1, 1);
    });
    return false;
}

void TFrmElszlap::Recalculate()
{
    // Validation runs first so an out-of-range entry is already rolled back when its value is read
    // below; the return values are not needed for that.
    PercentAccepted(etortszemsz);
    if (m_options.storageLossShown)
        PercentAccepted(etarvesztsz);
    m_rec.brokenPercent = DecimalOf(etortszemsz);
    // The storage percentage counts only while its row is shown, as in load.
    m_rec.storagePercent = m_options.storageLossShown ? DecimalOf(etarvesztsz) : 0;
    m_rec.preScreenPrice = WholeOf(eroar);
    m_rec.dryingPrice = WholeOf(eszar);
    m_rec.storeInPrice = WholeOf(ebear);
    m_rec.storeOutPrice = WholeOf(ekiar);
    m_rec.km = WholeKm(eszallkm->text());
    m_rec.transportPrice = WholeOf(eszallar);
    // The recalculated record's texts are kept in m_texts so PrintSnapshot prints exactly what is
    // shown.
    RecalculateSettlement(m_rec, m_options);
    m_texts = SettlementDisplay(m_rec, m_options, m_dryingFormat);
    ltortszemkg->setText(m_texts.brokenKg);
    ltarvesztkg->setText(m_texts.storageLossKg);
    vkiadhatokg->setText(m_texts.releasable);
    lroto->setText(m_texts.preScreenQty);
    lszto->setText(m_texts.dryingQty);
    // The drying caption is among the recomputed texts, so it is reset on every change.
    lsz->setText(m_texts.dryingCaption);
    lbeto->setText(m_texts.storeInQty);
    lkito->setText(m_texts.storeOutQty);
    lszallto->setText(m_texts.transportQty);
    lroft->setText(m_texts.preScreenFee);
    lszft->setText(m_texts.dryingFee);
    lbeft->setText(m_texts.storeInFee);
    lkift->setText(m_texts.storeOutFee);
    lszallft->setText(m_texts.transportFee);
    lossznettoft->setText(m_texts.total);
    losszafa->setText(m_texts.vat);
    losszbttoft->setText(m_texts.payable);
}

reports::Snapshot TFrmElszlap::PrintSnapshot(QString* error)
{
    // The report project's name comes from the prt.elszamolas option; with the default the file
    // opened is rvelszamolas.zrp in the report directory.
    const QString file = m_env.option(QStringLiteral("prt.elszamolas"), QStringLiteral("rvelszamolas"));
    reports::ReportProject project;
    // A project that cannot be opened yields an empty snapshot, with error passed to open for the
    // message.
    if (!project.open(QDir(m_services.reportDir).filePath(file + QStringLiteral(".zrp")), error))
        return {};
    const QString title = SettlementTitle(m_options, windowTitle());
    // The VAT caption is taken from the label load set, so the printout uses the same wording as
    // the sheet.
    const QMap<QString, QString> params = SettlementPrintParams(m_rec, m_options, m_texts, losszafac->text(), title,
                                                                QDate::currentDate());
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        project.setParameter(it.key(), it.value());
    project.setParameter(QStringLiteral("cegnev"), m_services.companyName);
    project.setParameter(QStringLiteral("keszitette"), m_services.producer);
    project.setParameter(QStringLiteral("keszult"),
                         FormatText(Translate(QStringLiteral("l.keszult"), QStringLiteral("Készült: %s")),
                                    {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}));
    reports::Snapshot snap = project.execute(title);
    project.close();
    return snap;
}

bool TFrmElszlap::Print()
{
    QString error;
    reports::Snapshot snap = PrintSnapshot(&error);
    // No pages means the project could not be opened or produced nothing; PrintSnapshot's error
    // text leaves in the exception and no preview is shown.
    if (snap.pages.empty())
        throw std::runtime_error(error.toStdString());
    // Without a preview service the report still runs but nothing is displayed, and true is
    // returned.
    if (m_services.preview)
        m_services.preview(this, SettlementTitle(m_options, windowTitle()), std::move(snap));
    return true;
}

bool TFrmElszlap::eventFilter(QObject* watched, QEvent* event)
{
    // Entering an edit selects its text.
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

} // namespace zorb
