/*
 * Holds the start-up messages as one text per language, with "key=text" entries joined by "@", and
 * looks them up by key. Start-up messages go through a replaceable handler that writes to standard
 * error by default. Windowless runs are given the offscreen platform.
 */
#include "core/builtinmsg.h"

#include "common/cmdline.h"
#include "common/text.h"

#include <QByteArray>

#include <utility>

#include <cstdio>

namespace zorb {

namespace {

QString BuiltInTable(const QString& code)
{
    // Lowercased, so that "HU" or "En" pick the same table.
    const QString c = code.toLower();
    if (c == QLatin1String("hu"))
        return QStringLiteral("db=Az adatbázis nem nyitható meg!|%s@e=Hiba@egy=A program "
                              "egyszerre csak egy példányban futhat a gépen!@lang=A zorbp.ini "
                              "[prg] lang nyelve (%s) ismeretlen.|Elérhető nyelvek: %s.|A program "
                              "magyarul fut tovább.@opt=Ismeretlen parancssori kapcsoló: %s");
    if (c == QLatin1String("en"))
        return QStringLiteral("db=I could not open the database!|%s@e=Error@egy=This program "
                              "can only run one instance on the machine!@lang=The language in "
                              "zorbp.ini [prg] lang (%s) is unknown.|Available languages: %s.|The "
                              "program goes on in Hungarian.@opt=Unknown command-line option: %s");
    if (c == QLatin1String("ro"))
        return QStringLiteral("db=Baza de date nu poate fi deschis!|%s@e=Eroare@egy=Acest "
                              "program poate rula doar un singur exemplu pe computer!@lang=Limba "
                              "din zorbp.ini [prg] lang (%s) este necunoscută.|Limbi disponibile: "
                              "%s.|Programul continuă în maghiară.@opt=Opţiune necunoscută în linia de "
                              "comandă: %s");
    // Empty for any other code; HasBuiltInMessages and the Hungarian fallback both rest on this.
    return QString();
}

} // namespace

bool HasBuiltInMessages(const QString& code)
{
    return !BuiltInTable(code).isEmpty();
}

QString BuiltInMessage(const QString& key, const QString& code)
{
    QString table = BuiltInTable(code);
    if (table.isEmpty())
        table = BuiltInTable(QStringLiteral("hu"));
    // Walks the entries from field 1; an empty field ends the walk with an empty result, so an
    // unknown key yields an empty text.
    for (int i = 1;; ++i) {
        const QString entry = GetField(i, QLatin1Char('@'), table);
        if (entry.isEmpty())
            return QString();
        // For the entry "e=Error", field 1 "e" is compared with key and field 2 "Error" is
        // returned.
        if (GetField(1, QLatin1Char('='), entry) == key)
            return GetField(2, QLatin1Char('='), entry);
    }
}

namespace {

// Without a window system a box would wait for ever: the text goes to standard error.
void WriteStartupMessageToStderr(const QString& caption, const QString& text, StartupIcon)
{
    QString body = text;
    // The "|" line breaks of the message texts become real line breaks.
    body.replace(QLatin1Char('|'), QLatin1Char('\n'));
    const QByteArray out = (caption.isEmpty() ? body : caption + QStringLiteral(": ") + body).toLocal8Bit();
    std::fprintf(stderr, "%s\n", out.constData());
    std::fflush(stderr);
}

StartupMessageHandler& Handler()
{
    // A function-local static, so the default is in place before any handler is set, whatever the
    // order of static initialization.
    static StartupMessageHandler handler = WriteStartupMessageToStderr;
    return handler;
}

} // namespace

void SetStartupMessageHandler(StartupMessageHandler handler)
{
    // Calling an empty std::function throws bad_function_call, so an empty handler falls back to
    // the standard error writer.
    Handler() = handler ? std::move(handler) : StartupMessageHandler(WriteStartupMessageToStderr);
}

void ShowStartupMessage(const QString& caption, const QString& text, StartupIcon icon)
{
    Handler()(caption, text, icon);
}

const QStringList& ZorbOptionNames()
{
    static const QStringList names = {
        QStringLiteral("P"),       QStringLiteral("TMP"),    QStringLiteral("LOG"),
        QStringLiteral("SETUP"),   QStringLiteral("NOLOGIN"), QStringLiteral("VERIFY"),
        QStringLiteral("PRINT"),   QStringLiteral("TICKET"), QStringLiteral("PDF"),
    };
    return names;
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
    const CommandLineOptions options(args);
    // The offscreen platform is chosen only when one of these windowless runs meets an environment
    // with no platform and no display; otherwise the platform is left to Qt.
    if ((options.has(QStringLiteral("SETUP")) || options.has(QStringLiteral("PRINT"))
         || options.has(QStringLiteral("VERIFY")) || options.helpAsked()
         || !options.unknown(ZorbOptionNames()).isEmpty())
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

void ShowOpenError(const QString& path, const QString& code)
{
    QString text = BuiltInMessage(QStringLiteral("db"), code);
    // A plain replace of every "%s" with the path, without the placeholder rules of FormatText.
    text.replace(QStringLiteral("%s"), path);
    ShowStartupMessage(BuiltInMessage(QStringLiteral("e"), code), text, StartupIcon::Error);
}

} // namespace zorb
