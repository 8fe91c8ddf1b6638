/*
 * Starts outside programs and documents, and runs command lines through the system shell. For a
 * file, opener decides between starting it directly with its parameters split like a command line,
 * or handing it to the platform's document opener (rundll32 with FileProtocolHandler, open, or
 * xdg-open). ShellOpen then either starts that detached or waits for it, polling while events are
 * handled. SetShellCommand only prepares a QProcess. RunCommandCapture uses it to collect the
 * merged output while the window repaints.
 */
#include "common/process.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace zorb {

namespace {
// On Windows only the extension decides, and the file need not exist; elsewhere it must be an
// existing file with the executable permission.
bool isProgram(const QFileInfo& fi)
{
#ifdef Q_OS_WIN
    const QString ext = fi.suffix().toLower();
    return ext == QLatin1String("exe") || ext == QLatin1String("com") || ext == QLatin1String("bat")
           || ext == QLatin1String("cmd");
#else
    return fi.isFile() && fi.isExecutable();
#endif
}

// Program and arguments that open file the way the desktop would.
void opener(const QString& verb, const QString& file, const QString& parameters, QString& program,
            QStringList& args)
{
    const QFileInfo fi(file);
    // A name with no slash, backslash or colon that is not an existing file counts as a program on
    // the search path, so "notepad" runs directly, while an existing "report.pdf" goes to the
    // opener.
    if (isProgram(fi) || (!fi.exists() && !file.contains(QLatin1Char('/')) && !file.contains(QLatin1Char('\\'))
                          && !file.contains(QLatin1Char(':')))) {
        // A program, or a bare program name to be found on the search path.
        program = file;
        args = QProcess::splitCommand(parameters);
        return;
    }
    // The verb does not change the outcome; every document goes to the same opener.
    Q_UNUSED(verb);
#if defined(Q_OS_WIN)
    program = QStringLiteral("rundll32");
    args = {QStringLiteral("url.dll,FileProtocolHandler"), file};
#elif defined(Q_OS_MACOS)
    program = QStringLiteral("open");
    args = {file};
#else
    program = QStringLiteral("xdg-open");
    args = {file};
#endif
}
} // namespace

int ShellOpen(const QString& verb, const QString& file, const QString& parameters, bool wait,
              ShowMode show, const QString& workDir)
{
    Q_UNUSED(show);
    QString program;
    QStringList args;
    opener(verb, file, parameters, program, args);
    if (program.isEmpty())
        return -1;
    // Detached start gives 0 as soon as the process is started; its exit code is never seen.
    if (!wait)
        return QProcess::startDetached(program, args, workDir) ? 0 : -1;

    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    // The child writes straight to this process's own standard output and error.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    if (!p.waitForStarted(10000))
        return -1;
    // Poll every 100 ms while the window keeps handling its events.
    while (!p.waitForFinished(100))
        if (p.state() == QProcess::NotRunning)
            break;
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A crash gives -1, the same value as a failed start.
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

void SetShellCommand(QProcess& p, const QString& command, const QString& workDir)
{
#ifdef Q_OS_WIN
    p.setProgram(QStringLiteral("cmd.exe"));
    // setNativeArguments hands the text to cmd.exe exactly as written, without adding quotes
    // around it.
    p.setNativeArguments(QStringLiteral("/C ") + command);
#else
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments({QStringLiteral("-c"), command});
#endif
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
}

QString RunCommandCapture(const QString& command, const QString& workDir)
{
    QProcess p;
    SetShellCommand(p, command, workDir);
    p.start();
    if (!p.waitForStarted(10000))
        return {};
    QByteArray out;
    // Output is read at least every 100 ms, and the last readAll after the loop catches whatever
    // arrived between the final read and the end of the process.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        out += p.readAll();
        // Let the window repaint, but take no clicks while the command runs.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    out += p.readAll();
    // The bytes are decoded with the local 8-bit encoding, not with code page 1250.
    return QString::fromLocal8Bit(out);
}

} // namespace zorb
