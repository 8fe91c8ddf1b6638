#pragma once

// Command-line options of both programs. Each argument is one option: a leading "-" or "/"
// is dropped and a ":" standing before any "=" becomes "=", so "-P:C:\conf" and
// "/P=C:\conf" both give "P=C:\conf". Names compare without letter case.

#include <QString>
#include <QStringList>

namespace zorb {

class CommandLineOptions
{
public:
    CommandLineOptions() = default;
    // args: the arguments after the program name.
    explicit CommandLineOptions(const QStringList& args);
    // From QCoreApplication::arguments() (the program name is skipped).
    static CommandLineOptions fromApplication();

    static QString normalise(const QString& arg);

    bool has(const QString& name) const;
    // Text after "=" of the option, empty when missing or given without a value.
    QString value(const QString& name) const;
    const QStringList& entries() const { return m_entries; }

    // Whether the usage is asked for: -h, -?, -help, --help (or /h, /?, /help).
    bool helpAsked() const;
    // The arguments, as given, whose option name is none of known (compared without
    // letter case): a misspelt or unsupported option that must not pass unnoticed.
    QStringList unknown(const QStringList& known) const;

private:
    static QString nameOf(const QString& entry);
    qsizetype indexOf(const QString& name) const;
    QStringList m_args;
    QStringList m_entries;
};

} // namespace zorb
