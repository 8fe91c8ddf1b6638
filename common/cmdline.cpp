/*
 * Turns each argument into a normalised entry and keeps it at the same index as the argument as
 * given. Every lookup compares the part before "=" without letter case and takes the first match,
 * so a repeated option counts once. The constructor normalises all arguments up front; has, value,
 * helpAsked and unknown read only the entries, and unknown hands back the original spelling.
 */
#include "common/cmdline.h"

#include <QCoreApplication>

namespace zorb {

CommandLineOptions::CommandLineOptions(const QStringList& args) : m_args(args)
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
    // Only one leading character is dropped, so "--help" becomes "-help".
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('/')))
        s.remove(0, 1);
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    // The colon counts only when it comes before any "=": "P:C:\x" gives "P=C:\x", while "P=a:b"
    // stays as it is.
    if (colon >= 0 && (eq < 0 || colon < eq))
        s[colon] = QLatin1Char('=');
    return s;
}

QString CommandLineOptions::nameOf(const QString& entry)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.left(eq);
}

qsizetype CommandLineOptions::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (nameOf(m_entries.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool CommandLineOptions::helpAsked() const
{
    // "--help" keeps one "-" after the first is dropped.
    for (const char* name : {"h", "?", "help", "-help", "-h"}) {
        // Compares whole entries, so "h=1" does not ask for help.
        if (m_entries.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList CommandLineOptions::unknown(const QStringList& known) const
{
    QStringList out;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (!known.contains(nameOf(m_entries.at(i)), Qt::CaseInsensitive))
            out << m_args.value(i, m_entries.at(i));
    }
    return out;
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
    // "-P" with no "=" gives an empty value just like a missing option; has tells the two apart.
    return eq < 0 ? QString() : e.mid(eq + 1);
}

} // namespace zorb
