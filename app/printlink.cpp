#include "app/printlink.h"

#include "common/cmdline.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "core/params.h"
#include "core/users.h"
#include "reportwin/ticketprinting.h"
#include "tickets/deffields.h"
#include "tickets/ticketenv.h"
#include "ui/translate.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <stdexcept>

namespace zorb {

namespace {

// The name printed as the issuer when mjegy.alairo is not set.
QString LoggedInName()
{
    const TUserRec& u = CurrentUser();
    return u.fullName.trimmed().isEmpty() ? u.userName : u.fullName;
}

} // namespace

QString ReportFolder(const DataModule& dm)
{
    const QString reports = QDir(dm.dataDir()).filePath(QStringLiteral("reports"));
    return QFileInfo(reports).isDir() ? reports : dm.dataDir();
}

reports::PrintEnv MakePrintEnv(DataModule& dm, const TicketEnv& env)
{
    reports::PrintEnv pe;
    pe.reportDir = ReportFolder(dm);
    pe.dataDir = dm.dataDir();
    pe.option = [&dm](const QString& key, const QString& def) {
        return dm.params() ? dm.params()->readText(key, def) : def;
    };
    pe.writeParam = [&dm](const QString& key, const QString& value, const QString& def) {
        if (dm.params())
            dm.writeParam(key, value, def);
    };
    pe.translate = env.translate;
    pe.log = [](const QString& line) { LogPrint(line); };
    return pe;
}

std::function<void(int, const QString&)> MakeTicketPrintService(DataModule& dm, const TicketEnv& env,
                                                                  std::function<QWidget*()> owner)
{
    return [&dm, env, owner](int merlegid, const QString& reportKey) {
        QWidget* parent = owner ? owner() : nullptr;
        reports::PrintEnv pe = MakePrintEnv(dm, env);
        pe.output = PreviewOutput(parent);
        QString error;
        if (!Merlegjegynyomtat(pe, env, merlegid, reportKey, LoggedInName(), &error)) {
            LogException(parent, std::runtime_error(error.toStdString()));
            QMessageBox::warning(parent, Translate(QStringLiteral("fmjegy.caption"), QStringLiteral("Mérlegjegy")), error);
        }
    };
}

bool HeadlessPrintAsked(const CommandLineOptions& options)
{
    return options.has(QStringLiteral("PRINT"));
}

int HeadlessPrint(DataModule& dm, const LanguageStore& language, const CommandLineOptions& options)
{
    const auto failed = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        return 2;
    };
    const QString report = options.value(QStringLiteral("PRINT")).trimmed().toLower();
    if (report != kTicketReport && report != kDeliveryNoteReport)
        return failed(QStringLiteral("-PRINT: unknown report \"%1\" (%2, %3)")
                          .arg(report, kTicketReport, kDeliveryNoteReport));
    bool ok = false;
    const int merlegid = options.value(QStringLiteral("TICKET")).trimmed().toInt(&ok);
    if (!ok || merlegid <= 0)
        return failed(QStringLiteral("-TICKET: the ticket's MERLEGID is missing"));
    const QString pdf = options.value(QStringLiteral("PDF")).trimmed();
    if (pdf.isEmpty())
        return failed(QStringLiteral("-PDF: the output file is missing"));

    try {
        const TicketEnv env = MakeTicketEnv(dm, &language, LoadMezodefs(dm.weighingDb()));
        reports::PrintEnv pe = MakePrintEnv(dm, env);
        pe.output = PdfOutput(QFileInfo(pdf).absoluteFilePath());
        // A printout from a script changes no setting of the station.
        pe.writeParam = nullptr;
        QString error;
        if (!Merlegjegynyomtat(pe, env, merlegid, report, LoggedInName(), &error))
            return failed(error);
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    return 0;
}

} // namespace zorb
