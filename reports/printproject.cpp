/*
 * Turns a print request into a printout. PrintProjectFile picks the project file from the mode and
 * an option, and OpenPrintProject opens it or builds the operator's message. CompanyHeaderParams
 * and the request's own parameters fill the project, AdjustTicketPage reshapes a ticket, and
 * PrintProject executes the report and hands the snapshot to the environment's output. The preview
 * geometry goes to the output as parsed text and comes back through PrintRun, so the output may
 * change it (and the copies) and have the change stored. Every hook in PrintEnv may be empty; opt
 * and tr then give the default.
 */
#include "reports/printproject.h"

#include "common/textformat.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <exception>

namespace zorb::reports {

namespace {

// How far below its designed top a centred logo goes, mm.
constexpr double kCentredLogoDrop = 5;

} // namespace

PreviewGeometry ParsePreviewGeometry(const QString& text)
{
    PreviewGeometry g;
    const QStringList parts = text.split(QLatin1Char('|'));
    const int w = parts.value(0).trimmed().toInt(), h = parts.value(1).trimmed().toInt();
    const double zoom = parts.value(2).trimmed().toDouble();
    // Each part is replaced only when positive. "800|abc|120.6" gives width 800, height 560 (toInt
    // of "abc" is 0) and zoom 120.6; missing parts come back empty from value() and keep their
    // defaults too.
    if (w > 0)
        g.width = w;
    if (h > 0)
        g.height = h;
    if (zoom > 0)
        g.zoom = zoom;
    return g;
}

QString PreviewGeometryText(const PreviewGeometry& g)
{
    // qRound makes a fractional zoom differ from its round trip: stored "780|560|94.4" is parsed
    // and written back as "780|560|94", which PrintProject then sees as a change and stores.
    return QStringLiteral("%1|%2|%3").arg(g.width).arg(g.height).arg(qRound(g.zoom));
}

QString PrintProjectFile(const PrintEnv& pe, const PrintRequest& request)
{
    QString name;
    // A user list ignores request.key and the option; only the orientation chooses the name, so
    // the name is never empty here.
    if (request.mode == PrintMode::List)
        name = request.portrait ? QStringLiteral("rvlista-portrait") : QStringLiteral("rvlista");
    else
        name = pe.opt(request.key, request.defaultFile).trimmed();
    // An option holding only blanks trims to empty and falls back to defaultFile as well.
    if (name.isEmpty())
        name = request.defaultFile;
    // ".zrp" is always appended, so the option and defaultFile hold the name without extension:
    // "ticket.zrp" would look for "ticket.zrp.zrp".
    return QDir(pe.reportDir).filePath(name + QStringLiteral(".zrp"));
}

namespace {

QString MissingFileText(const PrintEnv& pe, const QString& file)
{
    // The template's %s gets the path in the platform's separators.
    return FormatText(pe.tr(QStringLiteral("prt.nincsminta"), QStringLiteral("A nyomtatási minta nem található: %s")),
                      {QDir::toNativeSeparators(file)});
}

} // namespace

QString MissingProjectText(const PrintEnv& pe, const PrintRequest& request)
{
    const QString file = PrintProjectFile(pe, request);
    // An empty string means the file is there; isFile counts a directory of that name as missing.
    return QFileInfo(file).isFile() ? QString() : MissingFileText(pe, file);
}

bool OpenPrintProject(const PrintEnv& pe, const QString& file, ReportProject& project, QString* error)
{
    // Checked before open so a missing file gets the "not found" text rather than the engine's
    // reason.
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = MissingFileText(pe, file);
        return false;
    }
    QString reason;
    if (project.open(file, &reason))
        return true;
    if (error) {
        // A file that does not parse: the engine's reason after the file's name ("line 3: ...");
        // one that cannot be read has nothing more to say.
        const QString named = file + QStringLiteral(": ");
        const QString detail = reason.startsWith(named) ? reason.mid(named.size()) : QString();
        *error = FormatText(pe.tr(QStringLiteral("prt.hibasminta"), QStringLiteral("A nyomtatási minta nem nyitható meg: %s")),
                            {QDir::toNativeSeparators(file)})
                 + (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + u')');
    }
    return false;
}

QMap<QString, QString> CompanyHeaderParams(const PrintEnv& pe, const QDateTime& now)
{
    QMap<QString, QString> p;
    p[QStringLiteral("cegnev")] = pe.opt(QStringLiteral("prt.cegnev"));
    // The option keeps the company lines on one line with "|" between them; the report gets real
    // line breaks.
    p[QStringLiteral("cegadatok")] = pe.opt(QStringLiteral("prt.cegadatok")).replace(QLatin1Char('|'), QLatin1Char('\n'));
    p[QStringLiteral("keszitette")] = pe.opt(QStringLiteral("prt.keszitette"));
    p[QStringLiteral("keszult")] = FormatText(pe.tr(QStringLiteral("l.keszult"), QStringLiteral("Készült: %s")),
                                              {now.toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    return p;
}

void AdjustTicketPage(const PrintEnv& pe, ReportProject& project)
{
    // A project without the ticket page passes through unchanged, so any project can be printed in
    // Ticket mode.
    ReportPage* page = project.findPage(QStringLiteral("merlegjegy.Page1"));
    if (!page)
        return;

    // Logos: logo1, logo2, ... until one is missing.
    QString logo = pe.opt(QStringLiteral("mjegy.logonev")).trimmed();
    // Only a relative name is joined to dataDir; an absolute path, or an empty dataDir, leaves it
    // as written.
    if (!logo.isEmpty() && QFileInfo(logo).isRelative() && !pe.dataDir.isEmpty())
        logo = QDir(pe.dataDir).filePath(logo);
    const bool logoThere = !logo.isEmpty() && QFileInfo(logo).isFile();
    // A width that is not a number parses to 0 and leaves each logo at its designed size.
    const double width = pe.opt(QStringLiteral("mjegy.logoszel"), QStringLiteral("30")).trimmed().toDouble();
    const QString position = pe.opt(QStringLiteral("mjegy.logopoz")).trimmed().toLower();
    for (int n = 1;; ++n) {
        ReportComponent* c = project.findComponent(page, QStringLiteral("logo%1").arg(n));
        // The scan stops at the first gap or non-picture: with logo1 and logo3 but no logo2, logo3
        // is left alone.
        if (!c || c->kind != ReportComponent::Picture)
            break;
        c->visible = logoThere;
        if (!logoThere)
            continue;
        c->file = logo;
        if (width > 0)
            c->setSize(width, 0); // the height follows the picture
        // The position option is lowercased, so "CXT" matches too. A 30 mm logo on a 210 mm page
        // goes to left 90 mm, its own designed top plus 5 mm.
        if (position == QLatin1String("cxt")) {
            c->setPosition((page->width - c->width) / 2, c->top + kCentredLogoDrop);
        } else if (const QStringList xy = position.split(QLatin1Char('x')); xy.size() == 2) {
            bool okLeft = false, okTop = false;
            const double left = xy.at(0).trimmed().toDouble(&okLeft), down = xy.at(1).trimmed().toDouble(&okTop);
            if (okLeft && okTop)
                c->setPosition(left, c->top + down);
        }
    }

    // The default "0", or text that is not a number, leaves the designed page height.
    const double height = pe.opt(QStringLiteral("prt.merlegjegy-oldalmagassag"), QStringLiteral("0")).trimmed().toDouble();
    if (height > 0)
        page->height = height;

    // Either line may be missing from the project; only those found are hidden.
    if (pe.opt(QStringLiteral("prt.merlegjegy-alairas3")).isEmpty())
        for (const char* name : {"alairas3vonal", "alairas3vonal2"})
            if (ReportComponent* c = project.findComponent(page, QString::fromLatin1(name)))
                c->visible = false;
}

bool PrintProject(const PrintEnv& pe, const PrintRequest& request, QString* error)
{
    // The trace is optional, so each step logs through this guard.
    const auto log = [&pe](const QString& line) {
        if (pe.log)
            pe.log(line);
    };
    // Sets the message when the caller asked for one and returns false, so each failure is a
    // single return.
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    log(QStringLiteral("fn.PrintProject(var: %1, def: %2, title:%3)").arg(request.key, request.defaultFile, request.title));
    const QString file = PrintProjectFile(pe, request);

    PrintRun run;
    run.mode = request.mode;
    // The raw text is kept to compare with what the output leaves in run.preview.
    const QString stored = pe.opt(kPreviewOption, kPreviewDefault);
    run.preview = ParsePreviewGeometry(stored);
    log(QStringLiteral("fn.PrintProject/saveprop=%1 ok").arg(stored));

    int storedCopies = 1;
    // Only tickets take their copies from the option; "0", "-2" or "x" all become 1. Other modes
    // print once and never store copies.
    if (request.mode == PrintMode::Ticket) {
        bool ok = false;
        storedCopies = pe.opt(kCopiesOption, QStringLiteral("1")).trimmed().toInt(&ok);
        if (!ok || storedCopies < 1)
            storedCopies = 1;
    }
    run.copies = storedCopies;
    log(QStringLiteral("fn.PrintProject/copies=%1 ok").arg(run.copies));

    // One instant serves both the job title and the header's made-at line, so the two always
    // agree.
    const QDateTime now = pe.now ? pe.now() : QDateTime::currentDateTime();
    run.title = request.title;
    // The job title uses "HH-mm" while the header line uses "HH:mm".
    run.jobTitle = request.title + QStringLiteral(" (") + now.toString(QStringLiteral("yyyy-MM-dd HH-mm"))
                   + QLatin1Char(')');
    const QMap<QString, QString> header = CompanyHeaderParams(pe, now);
    log(QStringLiteral("fn.PrintProject/SetStdRVParams ok"));

    ReportProject project;
    QString openError;
    if (!OpenPrintProject(pe, file, project, &openError))
        return fail(openError);
    log(QStringLiteral("fn.PrintProject/Open ok"));
    // The caller's parameters may replace the header's (a report of its own company line).
    for (auto it = header.constBegin(); it != header.constEnd(); ++it)
        project.setParameter(it.key(), it.value());
    for (auto it = request.params.constBegin(); it != request.params.constEnd(); ++it)
        project.setParameter(it.key(), it.value());

    // Data views are bound before any page changes, in every mode.
    if (request.bindData)
        request.bindData(project);
    // Fixed reports get no page changes; a list is laid out only when the caller gave layoutList.
    if (request.mode == PrintMode::Ticket)
        AdjustTicketPage(pe, project);
    else if (request.mode == PrintMode::List && request.layoutList)
        request.layoutList(project);
    log(QStringLiteral("fn.PrintProject/RaveProjectBeallitasok ok"));

    run.snapshot = project.execute(request.title);
    // A run without pages is rejected before the output is called, and the project is closed on
    // this path too.
    if (run.snapshot.pages.isEmpty()) {
        project.close();
        return fail(QStringLiteral("%1: the report has no page").arg(QDir::toNativeSeparators(file)));
    }
    bool done = false;
    QString outputError;
    // Only std::exception is turned into a message; anything else thrown by the output leaves this
    // function without closing the project.
    try {
        // With no output hook the run counts as not printed.
        done = pe.output ? pe.output(run) : false;
    } catch (const std::exception& e) {
        outputError = QString::fromUtf8(e.what());
    }
    // On failure nothing the operator changed is stored.
    if (!done) {
        project.close();
        return fail(outputError.isEmpty() ? QStringLiteral("%1: not printed").arg(request.title) : outputError);
    }
    log(QStringLiteral("fn.PrintProject/Execute ok"));

    // What the operator changed in the preview is kept for the next printout.
    const QString back = PreviewGeometryText(run.preview);
    // Written only when the text differs, and only when a writer is set.
    if (back != stored && pe.writeParam)
        pe.writeParam(kPreviewOption, back, kPreviewDefault);
    // Copies are stored for tickets only, and only a changed value of at least 1.
    if (request.mode == PrintMode::Ticket && run.copies != storedCopies && run.copies >= 1 && pe.writeParam)
        pe.writeParam(kCopiesOption, QString::number(run.copies), QStringLiteral("1"));

    project.close();
    log(QStringLiteral("fn.PrintProject/Close ok"));
    return true;
}

} // namespace zorb::reports
