// A list of tickets to PDF: ten columns laid out at run time, the rows run into a page
// snapshot, the snapshot written as PDF. Prints the times of the run and of the PDF.
//
//   bench_reports [rows] [pdf file]     (from the build folder; default 2000 rows, a temporary file)

#include "reports/reportoutput.h"
#include "reports/reportproject.h"
#include "reports/rowsource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace zorb::reports;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTemporaryDir dir;
    const QString pdf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("list.pdf"));

    QElapsedTimer total;
    total.start();
    ReportProject project;
    QString error;
    const QString file = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/reports/list.zrp"));
    if (!project.open(file, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QStringList fields = {"mjegyid", "printido", "frsz", "cikknev", "partnernev",
                                "mnemnev", "btto", "tara", "netto", "megj"};
    TableRowSource rows(fields);
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("A-%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("2026-03-01 08:%1").arg(i % 60),
                     QStringLiteral("RSZ-%1").arg(i % 900), QStringLiteral("búza"),
                     QStringLiteral("Partner %1").arg(i % 17), QStringLiteral("be"), 30000.0 + i, 14000.0,
                     16000.0 + i, QStringLiteral("megjegyzés")});
    ReportPage* page = project.findPage(QStringLiteral("MainPage"));
    ReportBand* header = project.findBand(page, QStringLiteral("merlegdatBand"));
    ReportBand* data = project.findBand(page, QStringLiteral("merlegdatDataBand"));
    ReportBand* foot = project.findBand(page, QStringLiteral("merlegdatfoot"));
    double left = 0;
    for (const QString& f : fields) {
        const bool right = f == u"btto" || f == u"tara" || f == u"netto";
        ReportComponent* h = project.createComponent(header, ReportComponent::Text, QStringLiteral("c_") + f);
        h->text = f;
        h->setPosition(left, 0);
        h->setSize(17, 0);
        h->setFont(QStringLiteral("Arial"), 9, StyleBold);
        h->alignment = right ? Qt::AlignRight : Qt::AlignLeft;
        ReportComponent* d = project.createComponent(data, ReportComponent::DataText, f);
        d->field = f;
        d->setPosition(left, 0);
        d->setSize(17, 0);
        d->setFont(QStringLiteral("Arial"), 9, 0);
        d->alignment = h->alignment;
        if (right) {
            d->format = QStringLiteral("#,##0");
            ReportComponent* t = project.createComponent(foot, ReportComponent::Calc, QStringLiteral("f_") + f);
            *t = *d;
            t->kind = ReportComponent::Calc;
            t->name = QStringLiteral("f_") + f;
            t->top = 1.5;
        }
        left += 17.2 + (right ? 0.5 : 0);
    }
    project.setDataView(QStringLiteral("merlegdat"), &rows);

    QElapsedTimer t;
    t.start();
    const Snapshot snap = project.execute(QStringLiteral("Forgalom"));
    const qint64 runMs = t.restart();
    WritePdf(snap, pdf);
    const qint64 pdfMs = t.elapsed();
    project.close();
    std::printf("%d rows, %lld pages: run %lld ms, PDF %lld ms, in all %lld ms (%lld bytes)\n", count,
                qlonglong(snap.pages.size()), qlonglong(runMs), qlonglong(pdfMs), qlonglong(total.elapsed()),
                qlonglong(QFileInfo(pdf).size()));
    return 0;
}
