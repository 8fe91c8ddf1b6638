#include "common/cmdline.h"

#include <QCoreApplication>

namespace zorb {

CommandLineOptions::CommandLineOptions(const QStringList& args)
{
    for (const QString& a : args)
        m_entries << normalise(a);
}

CommandLineOptions CommandLineOptions::fromApplication()
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return CommandLineOptions(args);
}

QString CommandLineOptions::normalise(const QString& arg)
{
    QString s = arg;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('/')))
        s.remove(0, 1);
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    if (colon >= 0 && (eq < 0 || colon < eq))
        s[colon] = QLatin1Char('=');
    return s;
}

qsizetype CommandLineOptions::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString& e = m_entries.at(i);
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        const QString n = eq < 0 ? e : e.left(eq);
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool CommandLineOptions::has(const QString& name) const
{
    return indexOf(name) >= 0;
}

QString CommandLineOptions::value(const QString& name) const
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        return {};
    const QString& e = m_entries.at(i);
    const qsizetype eq = e.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : e.mid(eq + 1);
}

} // namespace zorb
