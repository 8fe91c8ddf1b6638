#include "backup/keldrules.h"

#include "common/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace zorb {

bool MatchesMask(const QString& text, const QString& mask)
{
    // Greedy matching with one back-tracking point: the last "*" seen.
    qsizetype t = 0, m = 0;
    qsizetype starM = -1, starT = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask.at(m) == QLatin1Char('*')) {
            starM = m++;
            starT = t;
        } else if (m < mask.size()
                   && (mask.at(m) == QLatin1Char('?')
                       || mask.at(m).toCaseFolded() == text.at(t).toCaseFolded())) {
            ++m;
            ++t;
        } else if (starM >= 0) {
            m = starM + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

QStringList SplitList(const QString& text)
{
    QStringList items;
    const int count = static_cast<int>(text.count(QLatin1Char(','))) + 1;
    for (int n = 1; n <= count; ++n) {
        const QString item = GetField(n, QLatin1Char(','), text).trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

namespace {

// Every file under dir, files of a folder before its subfolders, by name. Linked folders
// are not entered (they could lead in a circle).
void WalkTree(const QString& dir, QStringList& out)
{
    const QDir d(dir);
    const QFileInfoList files = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : files) {
        if (fi.isFile())
            out << QDir::toNativeSeparators(fi.absoluteFilePath());
    }
    const QFileInfoList dirs =
        d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : dirs) {
        if (!fi.isSymLink())
            WalkTree(fi.absoluteFilePath(), out);
    }
}

} // namespace

QStringList CollectFiles(const QStringList& directories, const QStringList& masks)
{
    QStringList list;
    for (const QString& dir : directories) {
        QStringList tree;
        if (QFileInfo(dir).isDir())
            WalkTree(dir, tree);
        for (const QString& mask : masks) {
            const bool exclude = mask.startsWith(QLatin1Char('-'));
            const QString pattern = exclude ? mask.mid(1) : mask;
            for (const QString& path : tree) {
                if (!MatchesMask(path, pattern))
                    continue;
                if (exclude)
                    list.removeOne(path);
                else
                    list << path;
            }
        }
    }
    return list;
}

namespace {

// Length of the drive part of a path already in "/" form, the separator after it included.
qsizetype DriveLength(const QString& p)
{
    if (p.startsWith(QLatin1String("//"))) {
        // //server/share/
        qsizetype i = p.indexOf(QLatin1Char('/'), 2);
        if (i < 0)
            return p.size();
        i = p.indexOf(QLatin1Char('/'), i + 1);
        return i < 0 ? p.size() : i + 1;
    }
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter())
        return p.size() >= 3 && p.at(2) == QLatin1Char('/') ? 3 : 2;
    qsizetype i = 0;
    while (i < p.size() && p.at(i) == QLatin1Char('/'))
        ++i;
    return i;
}

QString SlashForm(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

} // namespace

QString ArchiveEntryName(const QString& fullPath)
{
    const QString p = SlashForm(fullPath);
    return p.mid(DriveLength(p));
}

QString DriveRoot(const QString& fullPath)
{
    QString p = SlashForm(fullPath);
    if (DriveLength(p) == 0)
        p = SlashForm(QFileInfo(fullPath).absoluteFilePath());
    QString root = p.left(DriveLength(p));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

bool IsSafeEntryName(const QString& name)
{
    const QString p = SlashForm(name);
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || p.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

BackupMode BackupModeOf(const QString& mode)
{
    const QString m = mode.toUpper();
    if (m == QLatin1String("NAPI"))
        return BackupMode::Daily;
    if (m.startsWith(QLatin1String("ROT")))
        return BackupMode::Rotation;
    return BackupMode::Dated;
}

int HighestSlot(const QString& mode, int rotalt)
{
    const int n = IntFromDigits(mode.mid(3));
    const int highest = n > 0 ? n : rotalt;
    return highest < 0 ? 0 : highest;
}

int NextSlot(int lastSlot, int highestSlot)
{
    return lastSlot >= 0 && lastSlot < highestSlot ? lastSlot + 1 : 0;
}

QString SlotText(int slot, int highestSlot)
{
    const int width = static_cast<int>(QString::number(highestSlot).size());
    return QLatin1Char('r') + Pad(QString::number(slot), width, QLatin1Char(' '), PadMode::Left);
}

QString ArchiveSuffix(BackupMode mode, int slot, int highestSlot, const QDateTime& now, const QLocale& locale)
{
    switch (mode) {
    case BackupMode::Daily:
        return DateToText(now, QStringLiteral("dddd"), locale);
    case BackupMode::Rotation:
        return SlotText(slot, highestSlot) + QLatin1Char('-') + DateToText(now, QStringLiteral("yy-mm-dd"), locale);
    case BackupMode::Dated:
        break;
    }
    return DateToText(now, QStringLiteral("yyyy-mm-dd-hhnn"), locale);
}

namespace {

std::filesystem::path FsPath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

bool ReplaceFile(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    std::filesystem::rename(FsPath(from), FsPath(to), ec);
    if (ec && error)
        *error = QString::fromStdString(ec.message());
    return !ec;
}

} // namespace zorb
