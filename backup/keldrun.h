#pragma once

// The temporary files of one keld run, and the clean-up of those that killed runs left.
//
// A run has a tag ("<pid>x<4 hex digits>"). Before it writes any temporary file into a
// folder tree (a project folder, the backup folder) it takes a lock file
// ".keld-<tag>.lock" at the top of that tree and holds it locked until it ends; its
// temporary files are named ".keld-<tag>-<n>…". The system frees the lock when the process
// ends, however it ends. So a run that finds files of another tag whose locks it can take
// knows that their run is dead and removes them; files whose lock is held belong to a
// keld running right now and stay.
//
// A restore also writes into the lock file, before it replaces any file, which files it
// is about to replace and under which names the old ones are kept ("R<tab>target<tab>
// kept") and which files it is about to create ("N<tab>target"), and empties it when
// every file is in place. A run that finds such a journal of a dead run puts the old files back: a restore
// killed while it replaced files is undone, not left half done.

#include "platform/fileuse.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace zorb {

class KeldRun
{
public:
    KeldRun();
    // Removes the lock files; one whose journal is not empty stays for the next run.
    ~KeldRun();
    KeldRun(const KeldRun&) = delete;
    KeldRun& operator=(const KeldRun&) = delete;

    QString tag() const { return m_tag; }

    // Takes the lock at the top of folder (once per folder). False when it cannot be
    // written there.
    bool mark(const QString& folder);
    bool isMarked(const QString& folder) const;

    // A new name for a temporary file in dir: ".keld-<tag>-<n>" and suffix.
    QString tempPath(const QString& dir, const QString& suffix = QString());

    // Journal of the replacements under folder (marked before): steps are noted, then
    // written all at once before the first is taken.
    void journalReplace(const QString& folder, const QString& target, const QString& kept);
    void journalCreate(const QString& folder, const QString& target);
    bool writeJournals();
    // Every journal emptied: the files are in place, or put back.
    void clearJournals();

private:
    struct Mark
    {
        QString folder;
        std::unique_ptr<FileLock> lock;
        QByteArray noted;
        bool journal = false; // steps written and not yet cleared
    };
    Mark* markOf(const QString& folder);

    QString m_tag;
    int m_next = 0;
    QList<Mark*> m_marks;
};

// Tag of a keld file name (".keld-<tag>.lock", ".keld-<tag>-…"); empty for other names.
QString KeldFileTag(const QString& fileName);

// Removes what dead runs left among files (keld's files found in the trees a run looks
// at; files of ownTag are left alone): their unfinished restores are put back, their
// temporary files and locks removed. Files of a tag whose lock someone holds stay. Files
// from keld versions that had no tags (".keld-" and six characters, archives ending in
// ".zip.tmp" and libzip's ".zip.tmp.XXXXXX") go when no process has them open and they
// have not changed for a day. Returns the files removed.
QStringList RemoveStaleKeldFiles(const QStringList& files, const QString& ownTag);

// The locks at the top of folders that other keld runs hold right now (a restore into
// them, say).
QStringList LiveRunsIn(const QStringList& folders, const QString& ownTag);

// Older keld versions' temporary archive names: "<name>.zip.tmp", "<name>.zip.tmp.XXXXXX".
bool IsOldTempArchiveName(const QString& fileName);

} // namespace zorb
