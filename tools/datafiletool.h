#pragma once

// zorbdat: the service and build tool for keyed data files (zorb.dat, zorb.lgo,
// zorbhlp.ind). It lists, reads, writes and deletes entries and builds whole files from
// plain-text descriptions; the installation data is made with it at build time.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace zorb {

// Runs one zorbdat command; args are the arguments after the program name. Results go to
// out, messages to err. Returns the exit status: 0 done, 1 failed, 2 wrong usage. A failed
// command changes no file.
int RunDataFileTool(const QStringList& args, QIODevice& out, QIODevice& err);

// The help text of the tool, with the description format.
QString DataFileToolUsage();

// The bytes of a keyed data file made from a text description (see DataFileToolUsage).
// usedFiles receives the description and every file it names. Throws DataFileError with
// "path:line: message" for a faulty description.
QByteArray BuildDataFile(const QString& descriptionPath, QStringList* usedFiles = nullptr);

// Text as stored in a keyed data file: the Romanian letters with comma below become their
// cedilla forms (code page 1250 has only those). Throws DataFileError when other characters
// have no code page 1250 form.
QString TextForDataFile(const QString& text);

} // namespace zorb
