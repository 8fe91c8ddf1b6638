#include "app/outsidelink.h"

#include "common/dirs.h"
#include "common/process.h"
#include "common/text.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "core/params.h"
#include "core/startdata.h"
#include "shell/bigbutton.h"
#include "shell/mainwindow.h"
#include "shell/timedmess.h"
#include "tickets/ekaer.h"
#include "tools/installer.h"
#include "ui/translate.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

namespace zorb {

namespace {

QString Param(DataModule& dm, const QString& key, const QString& def = {})
{
    return dm.params() ? dm.params()->readText(key, def) : def;
}

// The command of the ikp (button) or zkp (closing) keys with its result window.
void RunConfiguredCommand(QWidget* owner, DataModule& dm, const QString& prefix, const QString& defaultSeconds)
{
    const QString command = Param(dm, QStringLiteral("export.%1-parancs").arg(prefix));
    if (command.trimmed().isEmpty())
        return;
    RunCommandWithResult(owner, Param(dm, QStringLiteral("export.%1-formcim").arg(prefix)),
                         Param(dm, QStringLiteral("export.%1-uzenet").arg(prefix)),
                         IntFromDigits(Param(dm, QStringLiteral("export.%1-ido").arg(prefix), defaultSeconds)),
                         Param(dm, QStringLiteral("export.%1-dir").arg(prefix)), command);
}

// The export program with the parameters of key; nothing when it is not set or not there.
void RunExportProgram(DataModule& dm, const QString& parameterKey)
{
    const QString program = Param(dm, QStringLiteral("export.kulsoprogram.program")).trimmed();
    if (program.isEmpty())
        return;
    QString dir = Param(dm, QStringLiteral("export.kulsoprogram.dir")).trimmed();
    if (dir.isEmpty())
        dir = dm.programDir();
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/'))))
        dir.chop(1);
    dir = QDir::fromNativeSeparators(dir);
    const QString path = JoinPath(dir, program);
    if (!QFileInfo::exists(path))
        return;
    ShellOpen(QStringLiteral("open"), path, Param(dm, parameterKey), false, ShowMode::Normal, dir);
}

} // namespace

void AttachOutsidePrograms(Tfmerlegmain& window, DataModule& dm, DataStartup& startup)
{
    // The backup tool beside the program, on its own; the program does not wait for it.
    QPushButton* btnsave = BigButton(nullptr, "btnsave", Translate(QStringLiteral("fmain.btnsave"), QStringLiteral("Mentés")));
    btnsave->setToolTip(Translate(QStringLiteral("fmain.btnsave.hint"), QStringLiteral("Mentés")));
    window.addHomeButton(btnsave);
    QObject::connect(btnsave, &QPushButton::clicked, &window, Logged(&window, [&dm] {
        const QString dir = dm.programDir();
        ShellOpen(QStringLiteral("open"), JoinPath(dir, ExecutableName(QStringLiteral("keld"))),
                  Param(dm, QStringLiteral("prg.biztonsagimentes"), QStringLiteral("/mode=rot7")), false,
                  ShowMode::Normal, dir);
    }));

    // The EKAER program, which keeps the EKAER numbers, on its own with the data folder as its
    // working folder; shown while EKAER handling is on.
    QPushButton* btnEkaer = BigButton(nullptr, "btnEkaer", Translate(QStringLiteral("fmain.btnEkaer"), QStringLiteral("EKÁER")));
    btnEkaer->setToolTip(Translate(QStringLiteral("fmain.btnEkaer.hint"), QStringLiteral("EKAER program indítása")));
    window.addHomeButton(btnEkaer);
    btnEkaer->setVisible(dm.siteOptions().ekaer);
    QObject::connect(btnEkaer, &QPushButton::clicked, &window, Logged(&window, [&dm] {
        const QString program = EkaerProgramPath(Param(dm, QStringLiteral("prg.ekaer-exe")), dm.dataDir());
        if (!program.isEmpty())
            ShellOpen(QStringLiteral("open"), program, QString(), false, ShowMode::Normal, dm.dataDir());
    }));

    // The command button: the weighing database is let go while the command runs, so the
    // command may use its file, and opened again afterwards.
    QObject::connect(window.runBtn, &QPushButton::clicked, &window, Logged(&window, [&window, &dm, &startup] {
        dm.weighingDb().close();
        RunConfiguredCommand(&window, dm, QStringLiteral("ikp"), QStringLiteral("0"));
        startup.ConnectWeighingDatabase(QString());
    }));

    // The closing command, once the weighing database is closed.
    window.addHook(MainHook::Closing, [&dm](Tfmerlegmain& w) {
        RunConfiguredCommand(&w, dm, QStringLiteral("zkp"), QStringLiteral("10"));
    });

    // The export program: at start and then every so many minutes; its button runs it with
    // the menu's parameters.
    const int minutes = dm.siteOptions().outsideProgram.timerMinutes;
    if (minutes > 0) {
        auto* timer = new QTimer(&window);
        timer->setObjectName(QStringLiteral("kulsoProgram"));
        timer->setInterval(minutes * 60 * 1000);
        QObject::connect(timer, &QTimer::timeout, &window, Logged(&window, [&dm] {
            RunExportProgram(dm, QStringLiteral("export.kulsoprogram.parameter"));
        }));
        RunExportProgram(dm, QStringLiteral("export.kulsoprogram.parameter"));
        timer->start();
        QPushButton* btnexport = BigButton(nullptr, "btnexport", Translate(QStringLiteral("fmain.btnexport"), QStringLiteral("Export")));
        btnexport->setToolTip(Translate(QStringLiteral("fmain.btnexport.hint"), QStringLiteral("Export")));
        window.addHomeButton(btnexport);
        QObject::connect(btnexport, &QPushButton::clicked, &window, Logged(&window, [&dm] {
            RunExportProgram(dm, QStringLiteral("export.kulsoprogram.parametermenu"));
        }));
    }
}

} // namespace zorb
