/*
 * Turns the shown windows into the tab-separated text described in the header. DescribeWindows
 * walks each visible top-level widget and its named descendants, and WriteWindowDescription stores
 * that text as UTF-8.
 */
#include "ui/windowstate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QSaveFile>
#include <QWidget>

namespace zorb {

namespace {

// Keeps a control's text on its own line: tabs and carriage returns become spaces and line feeds
// become "|", so "a\tb\nc" gives "a b|c".
QString OneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    return text;
}

QString TextOf(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return QString();
}

// isVisible is false when any ancestor is hidden, while isHidden reads only the widget's own flag;
// a control between the two is "covered".
QString StateOf(const QWidget* w)
{
    if (w->isVisible())
        return QStringLiteral("shown");
    return w->isHidden() ? QStringLiteral("hidden") : QStringLiteral("covered");
}

} // namespace

QString DescribeWindows()
{
    QStringList lines;
    const QWidget* active = QApplication::activeWindow();
    lines << QStringLiteral("active\t") + (active ? active->objectName() : QString());
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        lines << QStringLiteral("window\t%1\t%2")
                     .arg(window->objectName(), QString::fromLatin1(window->metaObject()->className()));
        for (const QWidget* w : window->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            // Controls whose own window is another top-level widget, such as a child dialog, are
            // left to that window's own block.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->window() != window)
                continue;
            lines << QStringLiteral("%1\t%2\t%3\t%4")
                         .arg(name, QString::fromLatin1(w->metaObject()->className()), StateOf(w),
                              OneLine(TextOf(w)));
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool WriteWindowDescription(const QString& path)
{
    // QSaveFile replaces path only on commit, so a failed write keeps the old file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(DescribeWindows().toUtf8());
    return f.commit();
}

} // namespace zorb
