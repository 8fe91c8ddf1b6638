#pragma once

// Helpers of the backup tool tests: a scripted answerer in place of the window, a project
// tree in a temporary folder, outside checks of archives (unzip, Python's zipfile), and on
// Linux a copy of the test process that runs one task (to be killed, to run beside this
// one, or to see a small disk of its own).

#include "backup/keldtask.h"
#include "common/inifile.h"
#include "platform/ziparchive.h"
#include "common/codepage.h"
#include "support/testutil.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace kt {

// Answers the task's questions from a script and records everything it was shown.
class ScriptedUi : public zorb::KeldUi
{
public:
    QStringList events;       // "status:…", "info:…", "warning:…", "stop:…", "ask:…", "folder:…", "archive:…"
    std::vector<int> progress; // every position set
    int progressMax = -1;
    bool progressVisible = false;

    QString folderAnswer;      // empty = cancel
    QString archiveAnswer;     // empty = cancel
    Answer answer = Answer::Yes;
    std::function<void()> onAsk;            // runs while the question is open
    std::function<void(int)> onProgress;    // runs at every position set

    void setStatus(const QString& t) override { events << QStringLiteral("status:") + t; }
    void setProgressVisible(bool v) override { progressVisible = v; }
    void setProgressRange(int m) override { progressMax = m; }
    void setProgress(int v) override
    {
        progress.push_back(v);
        if (onProgress)
            onProgress(v);
    }
    QString chooseFolder(const QString& title, const QString& start) override
    {
        events << QStringLiteral("folder:") + title + QLatin1Char('|') + start;
        return folderAnswer;
    }
    QString chooseArchive(const QString& filter, const QString& start) override
    {
        events << QStringLiteral("archive:") + filter + QLatin1Char('|') + start;
        return archiveAnswer;
    }
    Answer ask(const QString& t) override
    {
        events << QStringLiteral("ask:") + t;
        if (onAsk)
            onAsk();
        return answer;
    }
    void information(const QString& t) override { events << QStringLiteral("info:") + t; }
    void warning(const QString& t) override { events << QStringLiteral("warning:") + t; }
    void stop(const QString& t) override { events << QStringLiteral("stop:") + t; }

    QStringList startingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& e : events)
            if (e.startsWith(prefix))
                out << e.mid(prefix.size());
        return out;
    }
};

// A project: data folder with a few files, an output folder and keld.ini from the fixture.
struct Project
{
    QTemporaryDir tmp;
    QString data;
    QString out;
    QString ini;

    // base: the folder the project is made in (the temporary folder unless given).
    explicit Project(const QString& base = QDir::tempPath())
        : tmp(base + QStringLiteral("/keld-XXXXXX"))
    {
        data = tmp.filePath(QStringLiteral("data"));
        out = tmp.filePath(QStringLiteral("out"));
        ini = tmp.filePath(QStringLiteral("keld.ini"));
        QDir().mkpath(out);
        file(QStringLiteral("merleg.fdb"), "weighing database");
        file(QStringLiteral("zorb.fdb"), QByteArray(200000, 'z'));
        file(QStringLiteral("log/zorb.log"), "log line\r\n");
        file(QStringLiteral("temp/work_temp.fdb"), "scratch");
        file(QStringLiteral("photo/2024/kép 1.jpg"), QByteArray("\xff\xd8\xff", 3) + QByteArray(5000, '\x11'));
        QByteArray ini1250 = testutil::readBytes(testutil::fixturePath(QStringLiteral("backup/fixtures/keld.ini")));
        ini1250.replace("@DATA@", zorb::ToCp1250(data));
        testutil::writeBytes(ini, ini1250);
    }

    QString path(const QString& rel) const { return data + QLatin1Char('/') + rel; }
    void file(const QString& rel, const QByteArray& bytes) const { testutil::writeBytes(path(rel), bytes); }
    QByteArray read(const QString& rel) const { return testutil::readBytes(path(rel)); }

    // Adds "key=value" lines to section cfg (before the next section).
    void setKeys(const QStringList& lines) const
    {
        QString text = zorb::FromCp1250(testutil::readBytes(ini));
        text.replace(QStringLiteral("\r\n\r\n[other]"),
                     QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n[other]"));
        testutil::writeBytes(ini, zorb::ToCp1250(text));
    }
    QString iniText() const { return zorb::FromCp1250(testutil::readBytes(ini)); }

    QStringList outFiles() const { return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Archive entry name of a data file (its full path without the leading "/").
    QString entry(const QString& rel) const { return QDir::cleanPath(path(rel)).mid(1); }
};

// --- Runs of the task as the window does them
inline const QDateTime kMay1(QDate(2024, 5, 1), QTime(17, 30, 5));

inline const QString kDone = QStringLiteral("A feladatot sikeresen elvégeztük.");
inline const QString kFailed = QStringLiteral("A mentést nem tudtam elvégezni!");

inline zorb::KeldTask MakeTask(ScriptedUi& ui, const Project& p, QStringList args, const QDateTime& at = kMay1)
{
    args << QStringLiteral("/CFG=") + p.ini;
    zorb::KeldTask task(ui, zorb::CommandLineOptions(args), QStringLiteral("/nonexistent/keld.ini"));
    task.setClock([at] { return at; });
    return task;
}

// One whole run as the window does it: start-up, then the task.
inline bool RunKeld(ScriptedUi& ui, const Project& p, const QStringList& args, const QDateTime& at = kMay1)
{
    zorb::KeldTask task = MakeTask(ui, p, args, at);
    return task.start() && task.run();
}

inline QStringList SilentTo(const QString& dir, QStringList more = {})
{
    return QStringList{QStringLiteral("/silent"), QStringLiteral("/backupdir=") + dir} + more;
}

inline QString IniKey(const Project& p, const QString& key)
{
    return zorb::IniFile(p.ini).readString(QStringLiteral("cfg"), key, QStringLiteral("<missing>"));
}

// keld's files under dir (".keld-…": locks, unpacked files never put in place) and
// temporary archives.
inline QStringList Leftovers(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (QFileInfo(f).fileName().startsWith(QLatin1String(".keld-")) || f.endsWith(QLatin1String(".tmp"))
            || f.contains(QLatin1String(".zip.tmp.")))
            out << f;
    }
    return out;
}

inline QByteArray EntryData(const QString& archive, const QString& name)
{
    zorb::ZipReader z;
    if (!z.open(archive))
        return {};
    const QList<zorb::ZipEntryInfo> entries = z.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).name == name) {
            QBuffer buf;
            buf.open(QIODevice::WriteOnly);
            z.readEntry(i, &buf);
            return buf.data();
        }
    }
    return {};
}

// A project with one backup made, whose data was changed afterwards.
struct Restorable : Project
{
    QString archive;

    Restorable()
    {
        ScriptedUi ui;
        zorb::KeldTask task = MakeTask(ui, *this, SilentTo(out, {QStringLiteral("/silend")}));
        if (task.start() && task.run())
            archive = task.archivePath();
        file(QStringLiteral("merleg.fdb"), "changed since");
        QFile::remove(path(QStringLiteral("log/zorb.log")));
    }

    bool unchanged() const
    {
        return read(QStringLiteral("merleg.fdb")) == "changed since"
            && !QFileInfo::exists(path(QStringLiteral("log/zorb.log"))) && Leftovers(data).isEmpty();
    }
};

inline QString Damaged(const QString& path)
{
    return QStringLiteral("Az archívumot (%1)\r\nsajnos nem tudom megnyitni, mert sérült.").arg(path);
}

// Runs a program and returns its exit code (-1 when it did not run).
inline int Run(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// What Python's zipfile makes of an archive: names, comment (bytes as Latin-1 text),
// compression methods, and the name of the first bad entry (testzip).
struct PythonView
{
    bool ok = false;
    QStringList names;
    QByteArray comment;
    QList<int> methods;
    QString badEntry;
};

inline PythonView ReadWithPython(const QString& archive)
{
    static const char* script =
        "import sys, json, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(json.dumps({'names': z.namelist(), 'comment': z.comment.hex(),\n"
        "  'methods': [i.compress_type for i in z.infolist()], 'bad': z.testzip()}))\n";
    QByteArray out;
    PythonView v;
    if (Run(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), archive}, &out) != 0)
        return v;
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    for (const QJsonValue& n : o.value(QStringLiteral("names")).toArray())
        v.names << n.toString();
    v.comment = QByteArray::fromHex(o.value(QStringLiteral("comment")).toString().toLatin1());
    for (const QJsonValue& m : o.value(QStringLiteral("methods")).toArray())
        v.methods << m.toInt();
    v.badEntry = o.value(QStringLiteral("bad")).toString();
    v.ok = true;
    return v;
}

// unzip -t: true when every entry tests OK.
inline bool UnzipTestPasses(const QString& archive)
{
    return Run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}) == 0;
}

#ifdef Q_OS_LINUX

// A copy of this process (fork) that runs body and ends. The copy can tell the parent a
// line and wait for its go; body's result comes back to the parent.
class Forked
{
public:
    explicit Forked(const std::function<QByteArray(Forked&)>& body)
    {
        if (pipe(m_up) != 0 || pipe(m_down) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(m_up[0]);
            ::close(m_down[1]);
            const QByteArray result = body(*this);
            tell("result " + result.toBase64());
            _exit(0);
        }
        ::close(m_up[1]);
        ::close(m_down[0]);
    }
    ~Forked()
    {
        if (m_pid > 0) {
            ::close(m_down[1]);
            wait();
            ::close(m_up[0]);
        }
    }
    Forked(const Forked&) = delete;
    Forked& operator=(const Forked&) = delete;

    // In the copy: a line to the parent, and waiting for its go.
    void tell(const QByteArray& line)
    {
        const QByteArray l = line + '\n';
        [[maybe_unused]] const ssize_t n = ::write(m_up[1], l.constData(), static_cast<size_t>(l.size()));
    }
    void waitForGo()
    {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(m_down[0], &c, 1);
    }

    // In the parent: the copy's next line (empty when it has ended), its go, and its end.
    QByteArray next()
    {
        QByteArray line;
        char c;
        while (::read(m_up[0], &c, 1) == 1 && c != '\n')
            line += c;
        if (line.startsWith("result "))
            m_result = QByteArray::fromBase64(line.mid(7));
        return line;
    }
    void go() { [[maybe_unused]] const ssize_t n = ::write(m_down[1], "g", 1); }
    // Waits for the end: the signal that killed the copy, 0 when it ended by itself.
    int wait()
    {
        while (!next().isEmpty()) {
        }
        if (m_pid > 0 && !m_waited) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            m_waited = true;
        }
        return m_signal;
    }
    QByteArray result()
    {
        wait();
        return m_result;
    }

private:
    pid_t m_pid = -1;
    int m_up[2] = {-1, -1};
    int m_down[2] = {-1, -1};
    bool m_waited = false;
    int m_signal = 0;
    QByteArray m_result;
};

// In a Forked copy: a disk of the given size over folder, seen by this process only (a
// mount namespace of its own). False where the system allows no such mount.
inline bool MountSmallDisk(const QString& folder, qint64 bytes)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWNS) != 0) {
        // without the right to mount: as the root of a user namespace of our own
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        auto put = [](const char* file, const QByteArray& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return false;
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const QByteArray options = "size=" + QByteArray::number(bytes);
    return mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

#endif

} // namespace kt
