#pragma once

// The backup tool's window: a status line and a progress bar. It runs its task on the
// first activation, shows the task's questions and messages, and closes when done.

#include "backup/keldtask.h"

#include <QWidget>

class QLabel;

namespace zorb {

class GradientProgressBar;

class KeldWindow : public QWidget, public KeldUi
{
    Q_OBJECT
public:
    explicit KeldWindow(QWidget* parent = nullptr);

    // The task to run when the window is first shown (not owned).
    void setTask(KeldTask* task) { m_task = task; }
    bool succeeded() const { return m_ok; }

    QLabel* statusLabel() const { return lblstatus; }
    GradientProgressBar* progressBar() const { return pbar; }

    void setStatus(const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgressRange(int maximum) override;
    void setProgress(int value) override;
    QString chooseFolder(const QString& title, const QString& startDir) override;
    QString chooseArchive(const QString& filter, const QString& startDir) override;
    Answer ask(const QString& text) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void stop(const QString& text) override;

signals:
    void finished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    // While the task runs the window stays: the task ends it.
    void closeEvent(QCloseEvent* event) override;

private:
    void runTask();

    QLabel* lblstatus = nullptr;
    GradientProgressBar* pbar = nullptr;
    KeldTask* m_task = nullptr;
    bool m_started = false;
    bool m_running = false;
    bool m_ok = false;
};

// The configuration file beside the program: its path with the extension ".ini".
QString DefaultKeldConfigPath(const QString& programPath);

} // namespace zorb
