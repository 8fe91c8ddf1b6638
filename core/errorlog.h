#pragma once

// The error log and the print trace of the program, both next to the executable:
//   "!zorberr." + long version + ".log": one line per exception that reaches the event loop
//     or a handler entry point: message " [" class "], Sender:" sender's class;
//   "!zorb.prtlog." + long version + ".log": the print trace, only when zorbp.ini prg/prtlog
//     is on, created afresh at the first trace line of a run.
// Nothing is shown to the operator, but what a failure notice shows (SetFailureNotice: a
// database that cannot be reached); the program goes on.

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

namespace zorb {

// Folder of the error log and the print trace (the program directory); set at start.
void SetProgramLogDirectory(const QString& dir);
QString ProgramLogDirectory();

QString ErrorLogPath();
QString PrintLogPath();

// The print trace switch (zorbp.ini prg/prtlog). Switching it on again starts a new trace
// file at the next LogPrint.
void SetPrintLogEnabled(bool on);
bool PrintLogEnabled();
// Appends text to the print trace; the first call of a run creates the file afresh.
void LogPrint(const QString& text);

// The class name of an exception as the error log writes it ("std::runtime_error",
// "zorb::fb::FbError").
QString ExceptionClassName(const std::exception& e);
// The class name of an event's sender ("QPushButton"); "nil" without a sender.
QString SenderClassName(const QObject* sender);

// One error log line: OpenLog, then "<message> [<class>], Sender:<sender class>".
// Never throws (a log that cannot be written is given up).
void LogException(const QObject* sender, const std::exception& e);
// For exceptions that are no std::exception.
void LogUnknownException(const QObject* sender);
// One error log line of what support must find there that is no exception (a service
// option used, a refused command line). Never throws.
void LogErrorNote(const QString& text);

// What the operator is told of a failure that a handler entry point caught (RunLogged, the
// application's event guard) beyond its error log line; installed by the windows (a
// database that cannot be reached is said in a message). Without one nothing is shown.
using FailureNotice = std::function<void(const QObject* sender, const std::exception& e)>;
void SetFailureNotice(FailureNotice notice);
// Hands e to the failure notice, when there is one. Never throws.
void NoticeFailure(const QObject* sender, const std::exception& e);

// Runs f; an exception leaving it goes to the error log with sender and to the failure
// notice, and is swallowed. Returns true when f finished normally.
bool RunLogged(const QObject* sender, const std::function<void()>& f);

// A handler entry point: a callable for connect() that runs f through RunLogged. f takes
// the signal's arguments or none.
template <typename F>
auto Logged(const QObject* sender, F f)
{
    return [sender, f](auto&&... args) {
        RunLogged(sender, [&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        });
    };
}

} // namespace zorb
