/*
 * Runs an outside command inside a modal dialog and shows the command's output once it ends. The
 * constructor only builds the window. The first showEvent queues start through a zero-delay timer,
 * so the window is drawn before the process starts. Output is gathered by the readyRead handler
 * and read once more in commandEnded, which runs on finished or on a failure to start.
 * commandEnded then reveals OK and, for a positive seconds count, starts the one-second Timer1,
 * whose tick counts down and accepts at zero. Closing and Escape are refused until commandEnded
 * has run.
 */
#include "shell/timedmess.h"

#include "common/process.h"
#include "ui/screenscale.h"
#include "ui/translate.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorb {

TFTimedMess::TFTimedMess(const QString& caption, const QString& text, int seconds, const QString& workDir,
                         const QString& command, QWidget* owner)
    : QDialog(owner), m_workDir(workDir), m_command(command), m_seconds(seconds)
{
    setObjectName(QStringLiteral("TFTimedMess"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lMess = new QLabel(text, this);
    lMess->setObjectName(QStringLiteral("lMess"));
    lMess->setAlignment(Qt::AlignCenter);
    lMess->setWordWrap(true);
    lMess->setTextFormat(Qt::PlainText); // a command's output is never markup
    lMess->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lMess, 1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Hidden while the command runs, so the dialog offers no way out until commandEnded shows it.
    Button1->hide();
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Timer1, &QTimer::timeout, this, &TFTimedMess::tick);
    // Output is appended as it arrives; commandEnded reads whatever is still buffered.
    connect(&m_process, &QProcess::readyRead, this, [this] { m_output += m_process.readAll(); });
    connect(&m_process, &QProcess::finished, this, &TFTimedMess::commandEnded);
    // Only a start failure ends the wait here; a process that crashes still emits finished, which
    // reaches commandEnded on its own.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            commandEnded();
    });
    resize(480, 240);
    // Translation runs before the caption and text are set again below, so the passed-in texts win
    // over whatever the translation puts there.
    TranslateWindow(this, QStringLiteral("TFTimedMess"));
    // The site's own caption and text, as configured.
    setWindowTitle(caption);
    lMess->setText(text);
    Button1->setText(Translate(QStringLiteral("TFTimedMess.Button1"), QStringLiteral("OK")));
    ScaleForm(this);
}

TFTimedMess::~TFTimedMess()
{
    // The QProcess member dies with the dialog, so a still-running command is killed and given up
    // to 3000 ms to finish first.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void TFTimedMess::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Keeps a second showing of the dialog from starting the command again.
    if (!m_started) {
        m_started = true;
        // The window is drawn first; the command starts from the event loop.
        QTimer::singleShot(0, this, &TFTimedMess::start);
    }
}

void TFTimedMess::start()
{
    SetShellCommand(m_process, m_command, m_workDir);
    m_process.start();
}

void TFTimedMess::commandEnded()
{
    // Makes commandEnded act once, whichever signal reaches it.
    if (m_ended)
        return;
    m_ended = true;
    m_output += m_process.readAll();
    // A command that could not be started shows an empty text and counts down as usual.
    lMess->setText(QString::fromLocal8Bit(m_output));
    Button1->show();
    Button1->setDefault(true);
    Button1->setFocus();
    // With seconds 0 or less the timer never starts and only OK closes the window.
    if (m_seconds > 0)
        Timer1->start();
}

void TFTimedMess::tick()
{
    if (m_seconds <= 0) {
        Timer1->stop();
        return;
    }
    // Example: with seconds 3 the caption goes " (2) OK", " (1) OK", " (0) OK", and the third tick
    // accepts, three seconds after the command ended.
    --m_seconds;
    Button1->setText(QStringLiteral(" (%1) OK").arg(m_seconds));
    if (m_seconds <= 0) {
        Timer1->stop();
        accept();
    }
}

void TFTimedMess::closeEvent(QCloseEvent* event)
{
    // The command's result is shown before anything goes on.
    if (!m_ended) {
        // Ignoring the close keeps the window up while the command still runs.
        event->ignore();
        return;
    }
    Timer1->stop();
    QDialog::closeEvent(event);
}

void TFTimedMess::reject()
{
    // Escape comes through reject and is dropped until the output is shown.
    if (!m_ended)
        return;
    Timer1->stop();
    QDialog::reject();
}

void RunCommandWithResult(QWidget* owner, const QString& caption, const QString& text, int seconds,
                          const QString& workDir, const QString& command)
{
    // The window lives on the stack, so its destructor handles a process still running when exec
    // returns.
    TFTimedMess window(caption, text, seconds, workDir, command, owner);
    window.exec();
}

} // namespace zorb
