/*
 * Decides whether a usable display exists and, when it does, shows start-up messages in message
 * boxes.
 */
#include "ui/startupmessage.h"

#include "core/builtinmsg.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace zorb {

bool IsHeadless()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void InstallStartupMessageBoxes()
{
    SetStartupMessageHandler([](const QString& caption, const QString& text, StartupIcon icon) {
        if (IsHeadless()) {
            // Headless: the handler removes itself so that ShowStartupMessage takes its default
            // route instead of coming back here, then installs itself again.
            SetStartupMessageHandler({});
            ShowStartupMessage(caption, text, icon);
            InstallStartupMessageBoxes();
            return;
        }
        QString body = text;
        // "|" in a message marks a line break.
        body.replace(QLatin1Char('|'), QLatin1Char('\n'));
        QMessageBox box(icon == StartupIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                        caption, body, QMessageBox::Ok);
        box.exec();
    });
}

} // namespace zorb
