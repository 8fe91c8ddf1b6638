#pragma once

// The result window of an outside command: while the command runs it shows a waiting text
// (the window stays live), then the command's output, and closes itself after a countdown
// in the OK button's caption, or waits for OK when no time is set.

#include <QDialog>
#include <QProcess>
#include <QTimer>

class QLabel;
class QPushButton;

namespace zorb {

class TFTimedMess : public QDialog
{
    Q_OBJECT

public:
    // seconds: how long the output stays after the command ended; 0 or less: until OK.
    TFTimedMess(const QString& caption, const QString& text, int seconds, const QString& workDir,
                const QString& command, QWidget* owner = nullptr);
    ~TFTimedMess() override;

    bool commandRunning() const { return m_process.state() != QProcess::NotRunning; }
    int secondsLeft() const { return m_seconds; }

    QLabel* lMess = nullptr;
    QPushButton* Button1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void start();
    void commandEnded();
    void tick();

    QString m_workDir;
    QString m_command;
    int m_seconds = 0;
    bool m_started = false;
    bool m_ended = false;
    QProcess m_process;
    QByteArray m_output;
};

// Shows the window modally for the command and returns when it has closed.
void RunCommandWithResult(QWidget* owner, const QString& caption, const QString& text, int seconds,
                          const QString& workDir, const QString& command);

} // namespace zorb
