#pragma once

// Running the built programs from the app tests: the path of a program of the build, and
// one run of it without a display (it must need none), with its exit code and output.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace apptest {

struct ProcessRun
{
    int code = -1; // -1: did not start, did not end, or crashed
    QString out;
    QString err;
};

// One run of program in the given environment.
inline ProcessRun Execute(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForStarted(30000) || !p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not run: ") + program;
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// One run with no display at all.
inline ProcessRun ExecuteHeadless(const QString& program, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return Execute(program, args, env);
}

// One run on the offscreen platform (a program that shows a window).
inline ProcessRun ExecuteOffscreen(const QString& program, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return Execute(program, args, env);
}

inline QString Tool(const char* name)
{
#ifdef Q_OS_WIN
    return QDir(QStringLiteral(ZORB_BUILD_DIR)).filePath(QStringLiteral("app/%1.exe").arg(QLatin1String(name)));
#else
    return QDir(QStringLiteral(ZORB_BUILD_DIR)).filePath(QStringLiteral("app/%1").arg(QLatin1String(name)));
#endif
}

} // namespace apptest
