#pragma once

// The ticket export file: one small text file per closed, voided or restored ticket in a
// drop folder that stock keeping or invoicing programs watch, laid out by a template of
// "{name}" placeholders filled with ticket values.
//
// Options: export.mjegy-csv (the folder; empty: no export), export.mjegy-minta (the
// template file, relative to the data folder without a path; none: the built-in
// template), export.mjegy-fnev ("mode.extension": mode "srsz" numbers the files, any other
// names them after the ticket number; extension "CSV" when none). The counter of the
// numbered names is export.merleg.srsz in VX.

#include "tickets/ticket.h"

#include <QString>

namespace zorb {

// The template used when no template file is set or it is missing or empty.
QString BuiltInExportTemplate();

// Every "{name}" replaced by TicketValue(name); text outside braces copied as it stands;
// a "{" without its "}" drops the rest.
QString ExpandExportTemplate(const TicketEnv& env, const Tmerlegjegy& ticket, const QString& templ);

// The next value of the numbered file names' counter. Safe with several stations: the
// counter is increased by a guarded update that only succeeds on the value it read, and
// retried when another station got there first, so no two calls ever get the same value.
// Throws fb::FbError when the database keeps refusing.
int NextExportCounter(SqlConnection& db);

// The file name (without folder) for a ticket: "25000124.CSV" in numbered mode (takes the
// next counter value), "K1-25-0012.CSV" otherwise.
QString ExportFileName(const TicketEnv& env, const Tmerlegjegy& ticket, const QDate& today);

// Outcome of one export.
struct ExportResult
{
    bool written = false; // false also when the export is switched off
    QString path;         // the file written
    QString error;        // why a switched-on export failed
};

// Writes the file of ticket merlegid (after its state change was stored). dataDir is where
// a template named without a path is looked for. The file appears whole or not at all: it
// is written under a temporary name in the same folder and renamed into place, replacing
// an older file of the same name.
ExportResult ExportTicketFile(const TicketEnv& env, int merlegid, const QString& dataDir);

} // namespace zorb
