#pragma once

// Helpers of the backup tool tests: a scripted answerer in place of the window, a project
// tree in a temporary folder, and outside checks of archives (unzip, Python's zipfile).

#include "backup/keldtask.h"
#include "common/codepage.h"
#include "support/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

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

    void setStatus(const QString& t) override { events << QStringLiteral("status:") + t; }
    void setProgressVisible(bool v) override { progressVisible = v; }
    void setProgressRange(int m) override { progressMax = m; }
    void setProgress(int v) override { progress.push_back(v); }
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

    Project()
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

} // namespace kt
