/*
 * Holds the program-wide log state: the log directory, the failure notice and the print trace
 * switch. Every error line goes through WriteErrorLine, which opens the versioned error log in the
 * log directory and swallows any failure. RunLogged ties these together: it runs a callable, then
 * sends what escapes it to the error log and to the notice. The print trace file is created afresh
 * at the first LogPrint after it is switched on.
 */
#include "core/errorlog.h"

#include "common/dirs.h"
#include "common/version.h"
#include "core/applog.h"

#include <QCoreApplication>

#include <typeinfo>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace zorb {

namespace {

QString g_logDir;
FailureNotice g_failureNotice;
bool g_printLog = false;
bool g_printLogStarted = false;

// With GCC or Clang the name is demangled into a malloc'd buffer that is freed here, or returned
// raw when that fails. Other compilers only lose a leading "class " or "struct ": "class
// std::runtime_error" gives "std::runtime_error".
QString Demangle(const char* name)
{
#if defined(__GNUC__) || defined(__clang__)
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && out) {
        const QString text = QString::fromLatin1(out);
        std::free(out);
        return text;
    }
    return QString::fromLatin1(name);
#else
    QString text = QString::fromLatin1(name);
    if (text.startsWith(QLatin1String("class ")))
        text = text.mid(6);
    else if (text.startsWith(QLatin1String("struct ")))
        text = text.mid(7);
    return text;
#endif
}

QString Dir()
{
    // An empty setting, whether never set or set to empty, falls back to the executable's folder.
    return g_logDir.isEmpty() ? QCoreApplication::applicationDirPath() : g_logDir;
}

void WriteErrorLine(const QString& text)
{
    try {
        const QString path = ErrorLogPath();
        // Opened again for every line, so no handle is kept between errors.
        OpenLog(path);
        WriteLog(path, text);
    } catch (...) {
        // The error log is the last resort; nothing more can be done here.
    }
}

} // namespace

void SetProgramLogDirectory(const QString& dir)
{
    g_logDir = WithoutTrailingSeparator(dir);
}

QString ProgramLogDirectory()
{
    return Dir();
}

QString ErrorLogPath()
{
    return JoinPath(Dir(), QStringLiteral("!zorberr.") + VersionText(VersionForm::Long)
                               + QStringLiteral(".log"));
}

QString PrintLogPath()
{
    return JoinPath(Dir(), QStringLiteral("!zorb.prtlog.") + VersionText(VersionForm::Long)
                               + QStringLiteral(".log"));
}

void SetPrintLogEnabled(bool on)
{
    g_printLog = on;
    // Clearing the flag makes the next LogPrint create the file afresh, even when the switch was
    // already on.
    g_printLogStarted = false;
}

bool PrintLogEnabled()
{
    return g_printLog;
}

void LogPrint(const QString& text)
{
    if (!g_printLog)
        return;
    if (!g_printLogStarted) {
        // Only the first line after switching on creates the file; later lines are only written to
        // it.
        CreateLog(PrintLogPath());
        g_printLogStarted = true;
    }
    WriteLog(PrintLogPath(), text);
}

QString ExceptionClassName(const std::exception& e)
{
    return Demangle(typeid(e).name());
}

QString SenderClassName(const QObject* sender)
{
    return sender ? QString::fromLatin1(sender->metaObject()->className()) : QStringLiteral("nil");
}

void LogException(const QObject* sender, const std::exception& e)
{
    WriteErrorLine(QString::fromUtf8(e.what()) + QStringLiteral(" [") + ExceptionClassName(e)
                   + QStringLiteral("], Sender:") + SenderClassName(sender));
}

void LogUnknownException(const QObject* sender)
{
    WriteErrorLine(QStringLiteral("unknown exception [unknown], Sender:") + SenderClassName(sender));
}

void LogErrorNote(const QString& text)
{
    WriteErrorLine(text);
}

void SetFailureNotice(FailureNotice notice)
{
    g_failureNotice = std::move(notice);
}

void NoticeFailure(const QObject* sender, const std::exception& e)
{
    if (!g_failureNotice)
        return;
    try {
        // A copy: the notice may be replaced while it shows its message.
        const FailureNotice notice = g_failureNotice;
        notice(sender, e);
    } catch (...) {
    }
}

bool RunLogged(const QObject* sender, const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        LogException(sender, e);
        NoticeFailure(sender, e);
    } catch (...) {
        LogUnknownException(sender);
    }
    return false;
}

} // namespace zorb
