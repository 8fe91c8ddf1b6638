/*
 * Implements KeldUi on a small Qt window: a centred status label above a gradient progress bar.
 * The first show with a task set queues runTask on a zero-delay timer, so the window is painted
 * before the task starts. While the task runs, closeEvent refuses to close the window; afterwards
 * runTask emits finished with the result and closes it. Status and progress updates process
 * pending non-input events so the window repaints during the task's long calls, and every box
 * converts CR LF to LF.
 */
#include "backup/keldwindow.h"

#include "common/dirs.h"
#include "widgets/gradientprogressbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zorb {

namespace {

// Message texts carry CR LF line breaks; the boxes want plain LF.
QString BoxText(const QString& text)
{
    QString s = text;
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

QString DefaultKeldConfigPath(const QString& programPath)
{
    const QFileInfo fi(programPath);
    // completeBaseName drops only the last suffix, so "keld.x.exe" gives "keld.x.ini".
    return JoinPath(fi.path(), fi.completeBaseName() + QStringLiteral(".ini"));
}

KeldWindow::KeldWindow(QWidget* parent) : QWidget(parent)
{
    lblstatus = new QLabel(this);
    lblstatus->setAlignment(Qt::AlignCenter);
    lblstatus->setWordWrap(true);
    pbar = new GradientProgressBar(this);
    // A range of 0 to 1 keeps the bar determinate and empty until the task sets its own range.
    pbar->setRange(0, 1);
    pbar->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblstatus);
    layout->addWidget(pbar);
    resize(420, 110);
}

void KeldWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs at most once; showing the window before setTask starts nothing, and a later show can
    // still start it.
    if (m_started || !m_task)
        return;
    m_started = true;
    QTimer::singleShot(0, this, &KeldWindow::runTask);
}

void KeldWindow::closeEvent(QCloseEvent* event)
{
    if (m_running)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void KeldWindow::runTask()
{
    m_running = true;
    // m_running blocks closeEvent for the whole run, so a user close request cannot end the window
    // mid-task.
    m_ok = m_task->run();
    m_running = false;
    emit finished(m_ok);
    close();
}

void KeldWindow::setStatus(const QString& text)
{
    lblstatus->setText(text);
    // User input is excluded so clicks and keys do not act on the window while the task is still
    // inside its call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void KeldWindow::setProgressVisible(bool visible)
{
    pbar->setVisible(visible);
}

void KeldWindow::setProgressRange(int maximum)
{
    // Zero or a negative maximum becomes 1, because Qt shows a busy indicator when both range ends
    // are 0.
    pbar->setRange(0, maximum > 0 ? maximum : 1);
}

void KeldWindow::setProgress(int value)
{
    if (pbar->value() != value)
        pbar->setValue(value);
    // The archive is written inside one call: let the bar repaint meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString KeldWindow::chooseFolder(const QString& title, const QString& startDir)
{
    QFileDialog dialog(this, title, startDir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The size is fixed first so rect() gives the real dialog size for centring on the
        // screen's available area.
        dialog.adjustSize();
        dialog.move(area.center() - dialog.rect().center());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

QString KeldWindow::chooseArchive(const QString& filter, const QString& startDir)
{
    const QString path = QFileDialog::getOpenFileName(this, windowTitle(), startDir, filter);
    return path.isEmpty() ? QString() : QDir::toNativeSeparators(path);
}

KeldUi::Answer KeldWindow::ask(const QString& text)
{
    switch (QMessageBox::question(this, windowTitle(), BoxText(text),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void KeldWindow::information(const QString& text)
{
    QMessageBox::information(this, windowTitle(), BoxText(text));
}

void KeldWindow::warning(const QString& text)
{
    QMessageBox::warning(this, windowTitle(), BoxText(text));
}

void KeldWindow::stop(const QString& text)
{
    QMessageBox::critical(this, QStringLiteral("Stop"), BoxText(text));
}

} // namespace zorb
