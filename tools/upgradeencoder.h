#pragma once

// Build time: the upgrade scripts made from the SQL sources in the form the schema files are
// kept in (core/sql). The line encoding and the running are in core/upgrade.h.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zorb {

// Splits an SQL source in the form the schema files are kept in into statements: "--"
// comment lines and blank lines dropped, statements ended by the current terminator
// (";", changed with "SET TERM x ;" as in isql), COMMIT statements dropped. A statement of
// several lines that holds a PSQL body (CREATE/ALTER/RECREATE TRIGGER, PROCEDURE, FUNCTION,
// PACKAGE, EXECUTE BLOCK) keeps its line breaks; any other has its lines joined by a space.
// Throws UpgradeError (with the line number) for a statement left open at the end.
QStringList SplitSqlSource(const QString& text);

// The script lines for statements: a statement with line breaks becomes a "|" statement
// (which may then hold no "|" of its own and at most 4096 characters). Throws UpgradeError
// for a statement that cannot travel. header lines are written first as "#" comments.
QStringList EncodeScript(const QStringList& statements, const QStringList& header = {});

// The whole script file for the given SQL sources (in order): one "#" title line, then one
// encoded statement per line, each ended by CR LF. "@DBVER@" in a source becomes dbver.
QByteArray BuildUpgradeScript(const QStringList& sqlSources, const QString& title,
                              const QString& dbver);

} // namespace zorb
