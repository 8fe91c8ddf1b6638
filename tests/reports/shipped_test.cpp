// The report designs the installation ships, run with a full set of ticket values: every
// text fits its box and no two texts overlap, in Hungarian and in English captions. With
// ZORB_REPORT_OUT set, the PDFs are left in that folder to be looked at.

#include "reports/reportoutput.h"
#include "reports/reportproject.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zorb::reports;

namespace {

// The shipped designs sit in the data folder next to the fixtures folder.
const QString kShipped = QStringLiteral(ZORB_TEST_FIXTURES "/../data/reports/");

// Ticket values as the ticket printout fills them, long where a field can be long.
QMap<QString, QString> TicketValues(bool english)
{
    // Values for the parameters the ticket and delivery-note designs read, long where a field can
    // be long. The company data and the remark each span two lines.
    QMap<QString, QString> v = {
        {"cegnev", "Kalász Mezőgazdasági Szolgáltató Kft."},
        {"cegadatok", "6725 Szeged, Kenyérgyári út 12.\nAdószám: 12345678-2-06"},
        {"keszitette", "zorb 1.0"},
        {"keszult", "Készült: 2026-03-01 10:15"},
        {"id", "2026/000154"},
        {"flag", "lezárt"},
        {"frsz", "ABC-123 / XYZ-987"},
        {"partnernev", "Aranykalász Szövetkezet, Hódmezővásárhely"},
        {"fuvarnev", "Gyors Fuvar Bt., Makó"},
        {"mnemnevhosszu", "Beérkezés terményszárításra"},
        {"cikknev", "Takarmánybúza 2026"},
        {"cikkmegj", "GMO-mentes, tárolás a 3. silóban"},
        {"db", "20 t"},
        {"btto", "32 000 kg"},
        {"tara", "12 000 kg"},
        {"netto", "20 000 kg"},
        {"bttoido", "2026-03-01  08:12"},
        {"taraido", "Kézi adatrögzítés"},
        {"levonas", "Levonás: 200 kg"},
        {"xlevonas", "veszteség 1 154 kg"},
        {"c_tiszta", "tiszta:"},
        {"tiszta", "18 846 kg"},
        {"vizszemet", "Szemét: 2.00%, Víz: 16.50%"},
        {"mintaszam", "Mintaszám: 26/0154"},
        {"c_def00", "Szállítólevél:"},
        {"def00", "SZL-2026-0099"},
        {"c_def01", "Tábla:"},
        {"def01", "Kisréti dűlő 14"},
        {"c_def02", "Raktár:"},
        {"def02", "3. siló"},
        {"c_def03", "Szerződés:"},
        {"def03", "T-2026/12"},
        {"c_def04", "Fuvarlevél:"},
        {"def04", "CMR 445566"},
        {"c_megj", "Minőség: I. osztály, Megjegyzés: a pótkocsi ponyvája sérült\nA mérlegjegy hiteles mérésről készült."},
        {"c_printido", "Lezárva: 2026-03-01"},
        {"alairo", "Kovács Péter"},
        {"alairas3", "átvevő"},
        {"lab", "A mérleg hitelesítve 2026. február 10-én, hitelesítési szám: OMH-12/2026"},
        {"c_merlegjegy", "MÉRLEGJEGY"},
        {"c_partnernev", "Partner:"},
        {"c_fuvarnev", "Fuvarozó:"},
        {"c_frsz", "Rendszám:"},
        {"c_mnemnev", "Mozgásnem:"},
        {"c_cikknev", "Termény:"},
        {"c_brutto", "Bruttó"},
        {"c_tara", "Tára"},
        {"c_netto", "Nettó"},
        {"c_kiallito", "kiállító"},
        {"c_gkvez", "gépkocsivezető"},
        {"c_szallito", "SZÁLLÍTÓLEVÉL"},
        {"c_szallidc", "Sorszám:"},
        {"szallidc", "SZL-2026/000123"},
        {"c_szallido", "Kelt:"},
        {"szallido", "2026.03.01"},
        {"c_mjegy", "Mérlegjegy:"},
        {"printido", "2026-03-01  09:41"},
        {"c_mennyiseg", "Mennyiség"},
        {"c_atvevo", "Átvevő"},
    };
    // The English pass replaces the captions and two word-like texts. The ticket data stay the
    // same, so only caption widths change between the passes.
    if (english) {
        v["c_merlegjegy"] = "WEIGHING TICKET";
        v["c_partnernev"] = "Partner:";
        v["c_fuvarnev"] = "Carrier:";
        v["c_frsz"] = "Plate:";
        v["c_mnemnev"] = "Movement:";
        v["c_cikknev"] = "Article:";
        v["c_brutto"] = "Gross";
        v["c_tara"] = "Tare";
        v["c_netto"] = "Net";
        v["c_kiallito"] = "issued by";
        v["c_gkvez"] = "driver";
        v["c_tiszta"] = "clean:";
        v["taraido"] = "Manual entry";
        v["alairas3"] = "received by";
        v["c_szallito"] = "DELIVERY NOTE";
        v["c_szallidc"] = "No.:";
        v["c_szallido"] = "Date:";
        v["c_mjegy"] = "Weighing ticket:";
        v["c_mennyiseg"] = "Quantity";
        v["c_atvevo"] = "Received by";
    }
    return v;
}

// Where the text is drawn: its measured width placed by its alignment inside its box.
QRectF InkBox(const SnapshotItem& it, const QPaintDevice& device)
{
    // Builds the item's font from its family, point size and style bits, so the measured width
    // matches what is drawn.
    QFont font(it.fontFamily);
    font.setPointSizeF(it.fontSize);
    font.setBold(it.fontStyle & StyleBold);
    font.setItalic(it.fontStyle & StyleItalic);
    const QFontMetricsF fm(font, &device);
    // Widths come in device pixels and are turned into millimetres at the device's logical dpi.
    // The widest line of a multi-line text sets the width.
    const double mmPerPx = 25.4 / device.logicalDpiX();
    double w = 0;
    for (const QString& line : it.text.split(u'\n'))
        w = std::max(w, fm.horizontalAdvance(line) * mmPerPx);
    double x = it.rect.left();
    if (it.alignment & Qt::AlignRight)
        x = it.rect.right() - w;
    else if (it.alignment & Qt::AlignHCenter)
        x = it.rect.center().x() - w / 2;
    // Only the width is measured; the height is the box's own.
    return QRectF(x, it.rect.top(), w, it.rect.height());
}

// Every text of a shipped design fits its box, on the page, without overlapping another.
void CheckTextsFit(const QString& name)
{
    // A small image set to 600 dpi, that is 600 / 0.0254 ≈ 23 622 dots per metre, serves only as
    // the device for font metrics, so widths do not depend on the screen.
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(600 / 0.0254));
    device.setDotsPerMeterY(qRound(600 / 0.0254));
    for (bool english : {false, true}) {
        ReportProject project;
        QString error;
        ASSERT_TRUE(project.open(kShipped + name + QStringLiteral(".zrp"), &error)) << error.toStdString();
        const auto values = TicketValues(english);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            project.setParameter(it.key(), it.value());
        const Snapshot snap = project.execute(name);
        // Each shipped design is expected to fit on one page with these values.
        ASSERT_EQ(snap.pages.size(), 1);
        const SnapshotPage& page = snap.pages.first();
        QList<std::pair<QString, QRectF>> boxes;
        for (const SnapshotItem& it : page.items) {
            // Pictures, lines and empty texts are skipped.
            if (it.kind != SnapshotItem::Text || it.text.isEmpty())
                continue;
            const QRectF ink = InkBox(it, device);
            // A text may run at most 0.2 mm past the width of its box.
            EXPECT_LE(ink.width(), it.rect.width() + 0.2) << name.toStdString() << ": " << it.text.toStdString() << (english ? " (en)" : " (hu)");
            EXPECT_TRUE(QRectF(QPointF(0, 0), page.size).contains(ink)) << it.text.toStdString();
            // Two texts count as overlapping only when they share more than 0.1 mm both across and
            // down. Each text is checked against all the texts before it, so every pair is checked
            // once.
            for (const auto& [text, other] : boxes)
                EXPECT_FALSE(ink.intersected(other).width() > 0.1 && ink.intersected(other).height() > 0.1)
                    << it.text.toStdString() << " / " << text.toStdString();
            boxes.append({it.text, ink});
        }
        const QString out = qEnvironmentVariable("ZORB_REPORT_OUT");
        // The PDF is kept only when ZORB_REPORT_OUT is set, named after the design with -hu or -en
        // added.
        if (!out.isEmpty())
            WritePdf(snap, QDir(out).filePath(name + (english ? QStringLiteral("-en.pdf") : QStringLiteral("-hu.pdf"))));
    }
}

} // namespace

TEST(ShippedReports, TicketTextsFitTheirBoxesAndDoNotOverlap)
{
    CheckTextsFit(QStringLiteral("rvmerlegjegy"));
}

TEST(ShippedReports, DeliveryNoteTextsFitTheirBoxesAndDoNotOverlap)
{
    CheckTextsFit(QStringLiteral("rvszallito"));
}
