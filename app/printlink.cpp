/*
 * Builds the print environments and print callbacks used by the window and by the command line.
 * MakePrintEnv fills in options, parameter write-back, translation and logging from the data
 * module. The ticket, design-check and list services add a preview output over the owner widget,
 * while HeadlessPrint and HeadlessListPrint add a PDF output and drop write-back. Failures in the
 * window are logged and shown in a warning box; failures on the command line go to stderr with
 * exit code 2.
 */
#include "app/printlink.h"

#include "common/cmdline.h"
#include "common/textformat.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "core/params.h"
#include "core/users.h"
#include "reportwin/listprinting.h"
#include "reportwin/ticketprinting.h"
#include "ticketpages/ticketlistpage.h"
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
    // A blank or whitespace-only full name falls back to the login name.
    return u.fullName.trimmed().isEmpty() ? u.userName : u.fullName;
}

} // namespace

QString ReportFolder(const DataModule& dm)
{
    const QString reports = QDir(dm.dataDir()).filePath(QStringLiteral("reports"));
    // The folder is checked on every call, so a reports folder created later is used by the next
    // print.
    return QFileInfo(reports).isDir() ? reports : dm.dataDir();
}

reports::PrintEnv MakePrintEnv(DataModule& dm, const TicketEnv& env)
{
    reports::PrintEnv pe;
    pe.reportDir = ReportFolder(dm);
    pe.dataDir = dm.dataDir();
    // With no params object, every option reads as its default and writes are dropped, so printing
    // still runs.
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
    // env is captured by value while dm is captured by reference, so the data module must outlive
    // the returned service.
    return [&dm, env, owner](int merlegid, const QString& reportKey) {
        // owner is asked at each print, so the preview sits over whatever widget it returns then;
        // without an owner the preview has no parent.
        QWidget* parent = owner ? owner() : nullptr;
        reports::PrintEnv pe = MakePrintEnv(dm, env);
        pe.output = PreviewOutput(parent);
        QString error;
        if (!Merlegjegynyomtat(pe, env, merlegid, reportKey, LoggedInName(), &error)) {
            // The error text is wrapped in runtime_error only to pass it to LogException, then it
            // is shown unchanged to the operator.
            LogException(parent, std::runtime_error(error.toStdString()));
            QMessageBox::warning(parent, Translate(QStringLiteral("fmjegy.caption"), QStringLiteral("Mérlegjegy")), error);
        }
    };
}

std::function<QString(const QString&)> MakeTicketDesignCheck(DataModule& dm, const TicketEnv& env)
{
    return [&dm, env](const QString& reportKey) { return TicketDesignMissing(MakePrintEnv(dm, env), reportKey); };
}

namespace {

// What the list page shows: its conditions, order, totals, texts and the grid's captions.
ListPrintContext PageListContext(TTicketListPage& page, const QString& title)
{
    ListPrintContext c;
    c.title = title;
    c.period = page.PrtTolIgString();
    c.filterText = page.PrtSzukitesiFeltetelek();
    c.condition = page.conditions().list;
    c.sort = page.sort();
    c.totals = page.totals();
    c.caption = [&page](const QString& field) {
        const TDataset& ds = page.dataset();
        const int i = ds.fieldIndex(field);
        const QString title = i >= 0 ? ds.field(i).title : QString();
        // A title starting with '@' prints as an empty caption, and so does a field the dataset
        // does not have.
        return title.startsWith(QLatin1Char('@')) ? QString() : title;
    };
    return c;
}

void ShowPrintFailure(QWidget* parent, const QString& title, const QString& error)
{
    LogException(parent, std::runtime_error(error.toStdString()));
    QMessageBox::warning(parent, title, error);
}

} // namespace

ListPrintServices MakeListPrintServices(DataModule& dm, const TicketEnv& env, std::function<QWidget*()> owner)
{
    // printWith holds the steps both list printouts share: find the list page under the owner,
    // build a preview environment, gather the page's context, run the given printer and report any
    // failure.
    const auto printWith = [&dm, env, owner](const QString& title, const std::function<bool(const reports::PrintEnv&,
                                                                                            const ListPrintContext&,
                                                                                            QString*)>& print) {
        QWidget* parent = owner ? owner() : nullptr;
        auto* page = parent ? parent->findChild<TTicketListPage*>() : nullptr;
        // With no owner or no list page under it, nothing is printed and nothing is shown.
        if (!page)
            return;
        reports::PrintEnv pe = MakePrintEnv(dm, env);
        pe.output = PreviewOutput(parent);
        QString error;
        if (!print(pe, PageListContext(*page, title), &error))
            ShowPrintFailure(parent, title, error);
    };
    ListPrintServices s;
    s.printList = [env, printWith](const QString& listId, const QString& title) {
        printWith(title, [&env, &listId](const reports::PrintEnv& pe, const ListPrintContext& c, QString* error) {
            return PrintUserList(pe, env, listId, c, error);
        });
    };
    s.printDrying = [env, printWith](const QString& title) {
        printWith(title, [&env](const reports::PrintEnv& pe, const ListPrintContext& c, QString* error) {
            return PrintDryingList(pe, env, c, error);
        });
    };
    return s;
}

bool HeadlessPrintAsked(const CommandLineOptions& options)
{
    return options.has(QStringLiteral("PRINT"));
}

namespace {

// A user list of the identifier with the list page's first filter, to a PDF.
int HeadlessListPrint(DataModule& dm, const LanguageStore& language, const QString& listId, const QString& pdf,
                      const std::function<int(const QString&)>& failed)
{
    try {
        const TicketEnv env = MakeTicketEnv(dm, &language, LoadMezodefs(dm.weighingDb()));
        QString caption;
        if (listId == TrafficListId())
            caption = env.tr(QStringLiteral("ll.cim"), QStringLiteral("Forgalmi lista (%s)"));
        for (const UserListDef& l : ReadUserLists(*env.db))
            if (l.id == listId && listId != TrafficListId())
                caption = l.caption;
        // An id that is neither the traffic list nor a stored list leaves caption empty and is
        // refused with exit code 2.
        if (caption.isEmpty())
            return failed(QStringLiteral("-PRINT: no report or list \"%1\" (%2, %3 or a list of deflistak)")
                              .arg(listId, kTicketReport, kDeliveryNoteReport));
        ListPrintContext context = DefaultListContext(env, QDate::currentDate());
        const QString state =
            env.tr(QStringLiteral("mainlistaszuro"), QStringLiteral("lezáratlan|befejezett|törölt")).section(u'|', 0, 0);
        // The traffic caption gets the state through FormatText. A stored caption loses its '&'
        // marks and becomes caption, " - ", the state and the translated ll.mjegyek text.
        context.title = listId == TrafficListId()
                            ? FormatText(caption, {state})
                            : caption.remove(u'&') + QStringLiteral(" - ") + state + u' '
                                  + env.tr(QStringLiteral("ll.mjegyek"), QStringLiteral("mérlegjegyek"));
        reports::PrintEnv pe = MakePrintEnv(dm, env);
        pe.output = PdfOutput(pdf);
        // Like the headless ticket printout, a headless list run writes no parameter back.
        pe.writeParam = nullptr;
        QString error;
        if (!PrintUserList(pe, env, listId, context, &error))
            return failed(error);
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    return 0;
}

} // namespace

int HeadlessPrint(DataModule& dm, const LanguageStore& language, const CommandLineOptions& options)
{
    const auto failed = [](const QString& text) {
        // The message is converted with toLocal8Bit for the console and flushed at once.
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        return 2;
    };
    const QString report = options.value(QStringLiteral("PRINT")).trimmed().toLower();
    const QString pdf = options.value(QStringLiteral("PDF")).trimmed();
    if (pdf.isEmpty())
        return failed(QStringLiteral("-PDF: the output file is missing"));
    // Any report other than the two ticket reports is treated as a list identifier, and the PDF
    // path is made absolute first.
    if (report != kTicketReport && report != kDeliveryNoteReport)
        return HeadlessListPrint(dm, language, report, QFileInfo(pdf).absoluteFilePath(), failed);
    bool ok = false;
    const int merlegid = options.value(QStringLiteral("TICKET")).trimmed().toInt(&ok);
    // Non-numeric, zero or negative TICKET values are refused; for example "12a" fails toInt, and
    // "0" fails the range check.
    if (!ok || merlegid <= 0)
        return failed(QStringLiteral("-TICKET: the ticket's MERLEGID is missing"));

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
