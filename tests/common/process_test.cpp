/*
 * Tests the process helpers on systems other than Windows. RunCommandCapture runs a shell command
 * line in an optional working directory and returns text holding both its standard output and its
 * standard error. ShellOpen starts a program with a parameter string; when asked to wait, it
 * returns the child's exit code and keeps the event loop running meanwhile. It returns -1 when the
 * program cannot be started.
 */
#include "common/process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zorb;

#ifndef Q_OS_WIN
TEST(RunCommandCapture, CollectsOutputAndErrorInWorkDir)
{
    QTemporaryDir dir;
    const QString out = RunCommandCapture(QStringLiteral("echo out; echo err 1>&2; pwd"), dir.path());
    EXPECT_TRUE(out.contains(QStringLiteral("out\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("err\n")));
    // Compared with the canonical path, so a temporary directory reached through a symbolic link
    // still matches.
    EXPECT_TRUE(out.contains(QDir(dir.path()).canonicalPath()));
}

TEST(RunCommandCapture, LargeOutputIsComplete)
{
    // About 109 000 bytes of output; checking both ends shows that no part at the start or the end
    // was dropped.
    const QString out = RunCommandCapture(QStringLiteral("seq 1 20000"));
    EXPECT_TRUE(out.startsWith(QStringLiteral("1\n2\n")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("19999\n20000\n")));
}

TEST(ShellOpen, WaitReturnsExitCodeAndKeepsEventsFlowing)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("job.sh"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nsleep 0.3\necho \"$1\" > \"$2\"\nexit 7\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);

    bool timerFired = false;
    // This 50 ms timer can only fire during the script's 300 ms sleep if ShellOpen processes
    // events while it waits.
    QTimer::singleShot(50, [&] { timerFired = true; });
    const QString target = dir.filePath(QStringLiteral("out.txt"));
    // The double quotes group two words into one argument, so the script gets $1 = two words and
    // $2 = the target path.
    const int rc = ShellOpen(QStringLiteral("open"), script, QStringLiteral("\"two words\" ") + target, true);
    EXPECT_EQ(rc, 7);
    EXPECT_TRUE(timerFired); // the event loop ran while waiting
    QFile o(target);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), QByteArray("two words\n")); // parameters are passed as given, no shell
}

TEST(ShellOpen, MissingProgramFails)
{
    // Both an absolute path that does not exist (waiting) and a bare name not found (not waiting)
    // give -1.
    EXPECT_EQ(ShellOpen(QStringLiteral("open"), QStringLiteral("/nonexistent/prog"), {}, true), -1);
    EXPECT_EQ(ShellOpen(QStringLiteral("open"), QStringLiteral("no-such-program-zorb"), {}, false), -1);
}
#endif
