/*
 * Finds short startup messages in built-in per-language tables and shows them as a message box or,
 * when there is no GUI platform, as a line on stderr. Each table is one string of entries split by
 * '@', and each entry is a key and its text split by '='. A '|' in a text becomes a line break
 * when shown. ShowOpenError puts these together: the "db" text with the path in place of %s, shown
 * under the "e" caption.
 */
#include "startup/builtinmsg.h"

#include "common/cmdline.h"
#include "common/text.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace zorb {

namespace {

QString BuiltInTable(const QString& code)
{
    // The code is lowercased, so "EN" and "en" pick the same table; any other code gives an empty
    // table.
    const QString c = code.toLower();
    if (c == QLatin1String("hu"))
        return QStringLiteral("db=Az adatbázis nem nyitható meg!|%s@e=Hiba@egy=A program "
                              "egyszerre csak egy példányban futhat a gépen!");
    if (c == QLatin1String("en"))
        return QStringLiteral("db=I could not open the database!|%s@e=Error@egy=This program "
                              "can only run one instance on the machine!");
    if (c == QLatin1String("ro"))
        return QStringLiteral("db=Baza de date nu poate fi deschis!|%s@e=Eroare@egy=Acest "
                              "program poate rula doar un singur exemplu pe computer!");
    return QString();
}

} // namespace

QString BuiltInMessage(const QString& key, const QString& code)
{
    const QString table = BuiltInTable(code);
    if (table.isEmpty())
        return QString();
    // Scans fields 1, 2, … until an empty one; an unknown key yields an empty string. Example: key
    // "e" with code "en" matches the second entry and returns "Error".
    for (int i = 1;; ++i) {
        const QString entry = GetField(i, QLatin1Char('@'), table);
        if (entry.isEmpty())
            return QString();
        if (GetField(1, QLatin1Char('='), entry) == key)
            return GetField(2, QLatin1Char('='), entry);
    }
}

bool IsHeadless()
{
    // No application object, or only a QCoreApplication, counts as headless, since a message box
    // needs a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void ShowStartupMessage(const QString& caption, const QString& text, StartupIcon icon)
{
    QString body = text;
    body.replace(QLatin1Char('|'), QLatin1Char('\n'));
    if (IsHeadless()) {
        // With a caption the line reads "Error: text"; with an empty caption only the text is
        // printed.
        const QByteArray out = (caption.isEmpty() ? body : caption + QStringLiteral(": ") + body)
                                   .toLocal8Bit();
        std::fprintf(stderr, "%s\n", out.constData());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(icon == StartupIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    caption, body, QMessageBox::Ok);
    box.exec();
}

void UseOffscreenForHeadlessSetup(int argc, char** argv)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#else
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Only with the SETUP option and none of the three variables set; a platform the user chose is
    // kept. This must run before the GUI application is created, because that is when
    // QT_QPA_PLATFORM is read.
    if (CommandLineOptions(args).has(QStringLiteral("SETUP"))
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

void ShowOpenError(const QString& path, const QString& code)
{
    QString text = BuiltInMessage(QStringLiteral("db"), code);
    text.replace(QStringLiteral("%s"), path);
    ShowStartupMessage(BuiltInMessage(QStringLiteral("e"), code), text, StartupIcon::Error);
}

} // namespace zorb
