// zorb-station [-P:<folder>] [zorb options]: the desktop menu's entry of the installed
// program. It opens the user's own weighbridge station (tools/stationlaunch.h; the folder of
// option P instead when given): "zorb -P:<folder>" with the other options. When there is no
// station there yet, it asks whether to make one, makes it with the installer and
// "zorb -SETUP", and opens it. A new station weighs with the simulated scale until a real
// indicator is set in its zorbp.ini, and the question says so. After the installed program
// was updated, the station gets its new files first (its zorb then runs the upgrades).
//
// For tests only: ZORB_STATION_ANSWER=yes or no answers the question without a window.

#include "common/cmdline.h"
#include "tools/stationlaunch.h"
#include "ui/startupmessage.h"
#include "widgets/custommessage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kCaption = QStringLiteral("zorb – új mérlegállomás");

enum class Answer { Yes, No, NoDisplay };

// Whether to make a new station in dir.
Answer AskNewStation(const QString& dir)
{
    const QString text =
        QStringLiteral("Ezen a gépen még nincs mérlegállomása.||Készüljön új állomás ebben a mappában?|%1||"
                       "Az új állomás SZIMULÁLT mérleggel mér: a kijelzett súly nem valódi mérés. A valódi "
                       "mérleget az állomás zorbp.ini fájljának [merleg] részében kell beállítani (type, com).")
            .arg(QDir::toNativeSeparators(dir));
    const QString answer = qEnvironmentVariable("ZORB_STATION_ANSWER").trimmed().toLower();
    if (!answer.isEmpty())
        return answer == QLatin1String("yes") ? Answer::Yes : Answer::No;
    if (zorb::IsHeadless()) {
        // Nobody could answer a box here: the question goes to standard error, nothing is made.
        std::fprintf(stderr, "%s\n", qUtf8Printable(QString(text).replace(QLatin1Char('|'), QLatin1Char('\n'))));
        return Answer::NoDisplay;
    }
    return zorb::TCustomMessage::Ask(nullptr, kCaption, text, QStringLiteral("Létrehozás|Mégse"), 1, 2) == 1
               ? Answer::Yes
               : Answer::No;
}

void ShowFailure(const QString& text)
{
    std::fprintf(stderr, "zorb-station: %s\n", qUtf8Printable(QString(text).replace(QLatin1Char('|'), QLatin1Char(' '))));
    if (!zorb::IsHeadless())
        zorb::TCustomMessage::Ask(nullptr, kCaption, text, QStringLiteral("OK"), 1, 1);
}

// Runs the station's zorb in place of this process (on Windows: started, and this one ends).
int OpenStation(const QString& dir, const QStringList& extra)
{
    const QString program = zorb::StationProgram(dir);
    const QStringList args = zorb::StationArguments(dir, extra);
#ifdef Q_OS_UNIX
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
    ShowFailure(QStringLiteral("A program nem indítható: %1").arg(program));
    return 1;
#else
    if (!QProcess::startDetached(program, args, dir)) {
        ShowFailure(QStringLiteral("A program nem indítható: %1").arg(QDir::toNativeSeparators(program)));
        return 1;
    }
    return 0;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const zorb::CommandLineOptions options = zorb::CommandLineOptions::fromApplication();
    const QString dir = options.has(QStringLiteral("P")) ? QDir(options.value(QStringLiteral("P"))).absolutePath()
                                                        : zorb::UserStationDir();
    QStringList extra; // every other option goes to zorb
    for (const QString& arg : app.arguments().mid(1)) {
        const QString name = zorb::CommandLineOptions::normalise(arg).section(QLatin1Char('='), 0, 0);
        if (name.compare(QLatin1String("P"), Qt::CaseInsensitive) != 0)
            extra << arg;
    }

    const QString here = QCoreApplication::applicationDirPath();
    const zorb::InstallSources sources{here, zorb::DefaultInstallDataDir(here)};
    if (zorb::StationReady(dir)) {
        const zorb::StationMade refreshed = zorb::RefreshStation(dir, sources);
        for (const QString& line : refreshed.done)
            std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        if (!refreshed.ok) {
            ShowFailure(QStringLiteral("Az állomás frissítése nem sikerült:|") + refreshed.error);
            return 1;
        }
    } else {
        const Answer answer = AskNewStation(dir);
        if (answer != Answer::Yes)
            return answer == Answer::No ? 0 : 1;
        QWidget progress;
        progress.setWindowTitle(kCaption);
        auto* box = new QVBoxLayout(&progress);
        box->addWidget(new QLabel(QStringLiteral("Az új mérlegállomás készül:\n%1\n\nAz adatbázisok létrehozása "
                                                 "eltarthat egy-két percig.")
                                      .arg(QDir::toNativeSeparators(dir))));
        progress.show();
        QCoreApplication::processEvents();
        const zorb::StationMade made = zorb::MakeStation(dir, sources, [] { QCoreApplication::processEvents(); });
        progress.hide();
        for (const QString& line : made.done)
            std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        if (!made.ok) {
            ShowFailure(QStringLiteral("Az új mérlegállomás nem készült el:|") + made.error);
            return 1;
        }
    }
    return OpenStation(dir, extra);
}
