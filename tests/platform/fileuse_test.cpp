/*
 * Checks the Linux file-use helpers against real second processes. A Holder starts a shell that
 * opens or flock-locks a file, prints "ready" and then blocks on standard input until that input
 * is closed or the process is killed. The first test runs IsFileLocked and FilesInUse against each
 * kind of hold. The second forks a child that switches user to show that the lock is seen even
 * when the holder's descriptors are not. The third tests FileLock's own locking, and how it is
 * freed when a holder is killed.
 */
#include "platform/fileuse.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace zorb;

#ifdef Q_OS_LINUX

namespace {

// A second process that holds a file in some way until it is told to end (or killed).
class Holder
{
public:
    // shell: a command that opens or locks "$1", says "ready" and waits for a line.
    Holder(const QString& shell, const QString& path)
    {
        // Output and errors stay apart, so the first line read is what the script printed and not
        // a diagnostic.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOLD is what the scripts run once they have the file: it prints the ready line and
        // blocks until a line or end of input arrives.
        env.insert(QStringLiteral("HOLD"), QStringLiteral("echo ready; read line"));
        p.setProcessEnvironment(env);
        // With sh -c the word after the script becomes $0, so the path lands in $1, where every
        // script expects it.
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), shell, QStringLiteral("holder"), path});
        // Ready only if the process started, a line arrived within 10 s, and that line is exactly
        // "ready". A script that dies early leaves ready false, so the tests stop instead of
        // hanging.
        ready = p.waitForStarted(10000) &&
            testutil::waitFor([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, 10000) &&
            p.readLine().trimmed() == "ready";
    }
    ~Holder() { end(); }
    // Closing standard input makes the pending read return, so the script exits and its
    // descriptors and locks go with it. A second call returns at once because the process has
    // already finished.
    void end()
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.closeWriteChannel();
        if (!p.waitForFinished(5000)) {
            // If the process ignores end of input for 5 s, it is killed instead.
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // Kills without letting the script finish, so any release of the hold comes from the process
    // dying.
    void kill()
    {
        p.kill();
        p.waitForFinished(5000);
    }
    // Every script execs, so this pid is also that of the process that holds the file.
    qint64 pid() const { return p.processId(); }

    QProcess p;
    bool ready = false;
};

// One process each, so that killing it ends every hold it has.
const QString kOpenOnly = QStringLiteral("exec 3<\"$1\"; exec sh -c \"$HOLD\"");
// Builds a script in which python3 replaces the shell, opens "$1" for appending (creating it if
// absent) and takes flock in the given mode before printing ready; e.g. "LOCK_SH" becomes
// fcntl.LOCK_SH.
QString LockHolder(const char* mode)
{
    return QStringLiteral("exec python3 -c 'import fcntl, sys\n"
                          "f = open(sys.argv[1], \"ab\")\n"
                          "fcntl.flock(f, fcntl.%1)\n"
                          "print(\"ready\", flush=True)\n"
                          "sys.stdin.readline()' \"$1\"")
        .arg(QString::fromLatin1(mode));
}
const QString kSharedLock = LockHolder("LOCK_SH");
const QString kExclusiveLock = LockHolder("LOCK_EX");

} // namespace

TEST(FileUse, OpenOrLockedFilesOfOtherProcessesAreFound)
{
    struct Case
    {
        const char* what;
        QString shell; // empty: nobody holds the file
        bool locked;
    };
    // Only flock holds count as locked: a file merely open in another process is in use but not
    // locked.
    const Case cases[] = {
        {"nobody", QString(), false},
        {"open for reading", kOpenOnly, false},
        {"shared lock, as a SuperClassic engine", kSharedLock, true},
        {"exclusive lock, as a Super engine", kExclusiveLock, true},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case, so no hold from an earlier case reaches the next.
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("merleg.fdb"));
        const QString other = tmp.filePath(QStringLiteral("zorb.fdb"));
        ASSERT_TRUE(testutil::writeBytes(file, "data"));
        ASSERT_TRUE(testutil::writeBytes(other, "data"));
        std::unique_ptr<Holder> h;
        if (!c.shell.isEmpty()) {
            h = std::make_unique<Holder>(c.shell, file);
            ASSERT_TRUE(h->ready) << c.what;
        }
        EXPECT_EQ(IsFileLocked(file), c.locked) << c.what;
        // Of the three paths only the held one may be reported; the idle file and the missing one
        // are left out instead of failing the call.
        const QList<FileInUse> used = FilesInUse({other, file, tmp.filePath(QStringLiteral("missing"))});
        // In the "nobody" case h stays null and nothing may be reported.
        if (!h) {
            EXPECT_TRUE(used.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(used.size(), 1) << c.what;
        EXPECT_EQ(used.at(0).path, file) << c.what;
        // the holder's process is named (as root every process is visible)
        if (geteuid() == 0) {
            EXPECT_TRUE(used.at(0).holder.contains(QStringLiteral("pid ")))
                << used.at(0).holder.toStdString();
        }
        // Once the holder has exited, both checks must come back clean for the same file.
        h->end();
        EXPECT_FALSE(IsFileLocked(file)) << c.what;
        EXPECT_TRUE(FilesInUse({file}).isEmpty()) << c.what;
    }
}

TEST(FileUse, EngineLockIsSeenByAUserWhoCannotSeeTheEnginesFiles)
{
    // A database server runs under its own account: its descriptors are hidden from other
    // users, its lock on the database is not.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to look as another user";
    QTemporaryDir tmp;
    // Owner rwx and others r-x only, so the other user can still reach the file inside the
    // directory.
    QFile::setPermissions(tmp.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString file = tmp.filePath(QStringLiteral("merleg.fdb"));
    ASSERT_TRUE(testutil::writeBytes(file, "data"));
    Holder engine(kSharedLock, file);
    ASSERT_TRUE(engine.ready);

    // The child reports back through a pipe, since it runs under another user id.
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeFd[0]);
        QByteArray seen = "none";
        // The group is changed first because, once the user id has been dropped, setgid would be
        // refused. If either call fails, the child reports "none".
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            const QList<FileInUse> used = FilesInUse({file});
            seen = used.isEmpty() ? QByteArray("not found") : used.at(0).holder.toUtf8();
        }
        [[maybe_unused]] const ssize_t n = ::write(pipeFd[1], seen.constData(),
                                                   static_cast<size_t>(seen.size()));
        // _exit leaves at once, so the child's copies of the Holder and the temporary directory
        // are never destroyed; that could otherwise end the hold or remove the directory under the
        // parent.
        _exit(0);
    }
    ::close(pipeFd[1]);
    QByteArray seen;
    char buf[256];
    // Reads until end of file. This only comes because the parent closed its own write end above
    // and the child's end closes when it exits.
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;)
        seen.append(buf, n);
    ::close(pipeFd[0]);
    waitpid(child, nullptr, 0);
    // python3 replaced the shell, so the holder is named by that process name and by the pid that
    // QProcess started.
    EXPECT_EQ(seen, QStringLiteral("python3, pid %1").arg(engine.pid()).toUtf8());
}

TEST(FileUse, LockIsHeldAgainstOtherProcessesAndFreedWhenItsHolderDies)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral(".keld-test.lock"));
    {
        FileLock lock;
        // The lock file does not exist yet, and the call with true succeeds; the last line of this
        // test shows that false on an absent path fails.
        ASSERT_TRUE(lock.tryLock(path, true));
        EXPECT_TRUE(lock.append("first\n"));
        EXPECT_TRUE(lock.append("second\n"));
        EXPECT_EQ(lock.readAll(), QByteArray("first\nsecond\n"));
        // another process cannot take it, and reads what was written
        EXPECT_EQ(
            QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")}),
            1);
        EXPECT_EQ(testutil::readBytes(path), QByteArray("first\nsecond\n"));
        FileLock second;
        // A second FileLock in this same process is refused as well.
        EXPECT_FALSE(second.tryLock(path, false));
        lock.removeAndUnlock();
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // a holder killed outright leaves the file, and its lock can be taken at once
    Holder h(kExclusiveLock, path);
    ASSERT_TRUE(h.ready);
    FileLock lock;
    // The Holder's append-mode open recreated the file removed above, and its exclusive lock
    // refuses ours.
    EXPECT_FALSE(lock.tryLock(path, false));
    h.kill();
    // Right after the kill the lock can be taken, with no waiting.
    EXPECT_TRUE(lock.tryLock(path, false));
    EXPECT_FALSE(lock.tryLock(tmp.filePath(QStringLiteral("none.lock")), false));
}

#endif
