/*
 * Carries out the commands of a command-line tool for keyed data files. RunDataFileTool takes the
 * command word and hands the remaining arguments to one handler per command. Each handler splits
 * its arguments with parseArgs, checks names and files, then reads or changes the file through
 * TDataFile. Errors leave as exceptions: UsageError gives exit status 2, while Failure and
 * DataFileError give exit status 1; RunDataFileTool catches all three and writes them to err.
 * BuildDataFile turns a line-based text description into the bytes of a whole file, and build
 * writes those bytes under a DataFileLock and can also write a make-style dependency file.
 */
#include "tools/datafiletool.h"

#include "common/codepage.h"
#include "core/datafile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace zorb {

namespace {

// A command line that cannot be carried out as given (exit status 2).
struct UsageError
{
    // RunDataFileTool prints this after the program name, then adds a line telling the user to run
    // help.
    QString message;
};

// A command that failed (exit status 1).
struct Failure
{
    // RunDataFileTool prints this after the program name, with no usage hint.
    QString message;
};

// Unwinds to RunDataFileTool, which turns it into exit status 1; callers count on it not
// returning, so code after a fail call runs only when its check passed.
[[noreturn]] void fail(const QString& message)
{
    throw Failure{message};
}

// Unwinds to RunDataFileTool, which turns it into exit status 2 and adds the usage hint.
[[noreturn]] void usage(const QString& message)
{
    throw UsageError{message};
}

// Writes UTF-8 whatever the system locale is, so help text and listings come out the same
// everywhere.
void writeText(QIODevice& device, const QString& text)
{
    device.write(text.toUtf8());
}

// The pattern allows an optional sign and 1 to 10 digits. That keeps toLongLong in range and turns
// away spaces, hex and empty text; the range check then narrows the result to 32 bits. For
// example, "2147483648" matches the pattern but is above the maximum and gives false, while
// "-2147483648" passes. On false, value is left as it was.
bool parseInt32(const QString& text, qint32& value)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    value = static_cast<qint32>(v);
    return true;
}

// Length is counted in code page 1250 bytes, the form stored in the file, not in QString units. An
// empty or over-long name is a usage error (status 2), and it is raised before any file is opened.
void checkName(const QString& name, const QString& what)
{
    if (name.isEmpty())
        usage(QStringLiteral("%1 name is empty").arg(what));
    if (ToCp1250(name).size() > TDataFile::MaxNameLength)
        usage(QStringLiteral("%1 name longer than %2 characters: \"%3\"")
                  .arg(what)
                  .arg(TDataFile::MaxNameLength)
                  .arg(name));
}

// get, list, set and delete all need FILE to exist already; a directory is refused as "not a
// file". Both cases throw Failure (status 1).
void requireFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        fail(QStringLiteral("%1: no such file").arg(path));
    if (!info.isFile())
        fail(QStringLiteral("%1: not a file").arg(path));
}

// Reads the whole file into memory; if it cannot be opened, the message carries Qt's error string.
QByteArray readWholeFile(const QString& path)
{
    requireFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed or short
// write leaves any old file untouched; writing fewer bytes than given also counts as a failure.
void saveWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

// Picks the arguments after the command apart: options (with a value when listed in
// withValue) and positional arguments.
struct Parsed
{
    // Arguments in the order given, including a lone "-" and everything after "--".
    QStringList positional;
    QMap<QString, QString> options; // name -> value ("" for a flag)
};

// Options in flags take no value; options in withValue take the next argument even if it begins
// with "-". A repeated option keeps its last value, because QMap::insert replaces. Example: ["-o",
// "x", "f", "--", "-s"] gives options {-o: x} and positional [f, -s].
Parsed parseArgs(const QStringList& args, const QStringList& flags, const QStringList& withValue)
{
    Parsed p;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // The "--" itself is dropped; every later argument is positional.
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            if (flags.contains(a)) {
                p.options.insert(a, QString());
            } else if (withValue.contains(a)) {
                // An option that needs a value and is the last argument is a usage error.
                if (i + 1 >= args.size())
                    usage(QStringLiteral("%1 needs a value").arg(a));
                p.options.insert(a, args.at(++i));
            } else {
                usage(QStringLiteral("unknown option %1").arg(a));
            }
        } else {
            p.positional.append(a);
        }
    }
    return p;
}

void expectCount(const Parsed& p, int count, const QString& command)
{
    if (p.positional.size() != count)
        usage(QStringLiteral("%1 takes %2 arguments, %3 given")
                  .arg(command)
                  .arg(count)
                  .arg(p.positional.size()));
}

// One value kind chosen among the given options.
QString onlyOneOf(const Parsed& p, const QStringList& kinds, const QString& def)
{
    // Walks kinds in order: a second kind that is present is a usage error naming both, and when
    // none is present the result is def. Example: --int alone gives "--int", while --text together
    // with --raw is refused.
    QString chosen;
    for (const QString& k : kinds) {
        if (!p.options.contains(k))
            continue;
        if (!chosen.isEmpty())
            usage(QStringLiteral("%1 and %2 exclude each other").arg(chosen, k));
        chosen = k;
    }
    return chosen.isEmpty() ? def : chosen;
}

int cmdList(const QStringList& args, QIODevice& out)
{
    // list takes no options, so any argument beginning with "-" (other than a lone "-") before
    // "--" is a usage error.
    const Parsed p = parseArgs(args, {}, {});
    if (p.positional.size() != 1 && p.positional.size() != 2)
        usage(QStringLiteral("list takes FILE and an optional SECTION"));
    const QString file = p.positional.at(0);
    requireFile(file);
    TDataFile df(file, true);
    // The listing is built in full before it is written, so a DataFileError from the file leaves
    // no partial output on out.
    QString text;
    if (p.positional.size() == 2) {
        QStringList names;
        df.ReadNames(p.positional.at(1), names);
        for (const QString& n : names)
            text += n + QLatin1Char('\n');
    } else {
        // The length goes in a separate arg call because it is a number, not a string.
        for (const DataFileEntryInfo& e : df.ReadIndex())
            text += QStringLiteral("%1\t%2\t%3\n").arg(e.section, e.name).arg(e.length);
    }
    writeText(out, text);
    return 0;
}

QString noEntry(const QString& file, const QString& section, const QString& name)
{
    return QStringLiteral("%1: no entry \"%2\" in section \"%3\"").arg(file, name, section);
}

int cmdGet(const QStringList& args, QIODevice& out)
{
    // --text, --int and --raw are both flags and exclusive kinds; -o names the output file.
    const Parsed p = parseArgs(args, {"--text", "--int", "--raw"}, {"-o"});
    expectCount(p, 3, QStringLiteral("get"));
    const QString kind = onlyOneOf(p, {"--text", "--int", "--raw"}, QStringLiteral("--text"));
    const QString file = p.positional.at(0), section = p.positional.at(1),
                  name = p.positional.at(2);
    // Names are checked before the file is touched, so an over-long name is a usage error even
    // when FILE is missing.
    checkName(section, QStringLiteral("Section"));
    checkName(name, QStringLiteral("Entry"));
    requireFile(file);

    TDataFile df(file, true);
    QByteArray data;
    // A negative result means the entry is absent, which is reported as a Failure naming file,
    // section and name.
    if (df.ReadToStream(section, name, data) < 0)
        fail(noEntry(file, section, name));
    QByteArray result;
    if (kind == QLatin1String("--raw")) {
        result = data;
    } else if (kind == QLatin1String("--int")) {
        // An integer needs at least 4 bytes; for example a 2-byte entry fails with "holds 2
        // bytes". Once this passes, ReadInteger reads the entry a second time, and its default of
        // 0 is never used because the entry is known to exist.
        if (data.size() < 4)
            fail(QStringLiteral("%1: entry \"%2\" in section \"%3\" holds %4 bytes, not an integer")
                     .arg(file, name, section)
                     .arg(data.size()));
        result = QByteArray::number(df.ReadInteger(section, name, 0)) + '\n';
    } else {
        // A text stops at its first zero byte; for example, the bytes "abc\0xyz" print as "abc".
        const int zero = data.indexOf('\0');
        if (zero >= 0)
            data.truncate(zero);
        result = FromCp1250(data).toUtf8() + '\n';
    }
    // The result is complete before anything is written, and -o goes through saveWholeFile, so a
    // failed write leaves OUTFILE as it was.
    if (p.options.contains(QStringLiteral("-o")))
        saveWholeFile(p.options.value(QStringLiteral("-o")), result);
    else
        out.write(result);
    return 0;
}

int cmdSet(const QStringList& args)
{
    // All three kinds take a value; unlike get, there is no default kind.
    const Parsed p = parseArgs(args, {}, {"--text", "--int", "--file"});
    expectCount(p, 3, QStringLiteral("set"));
    const QString kind = onlyOneOf(p, {"--text", "--int", "--file"}, QString());
    if (kind.isEmpty())
        usage(QStringLiteral("set needs --text TEXT, --int NUMBER or --file INFILE"));
    const QString file = p.positional.at(0), section = p.positional.at(1),
                  name = p.positional.at(2);
    checkName(section, QStringLiteral("Section"));
    checkName(name, QStringLiteral("Entry"));
    const QString value = p.options.value(kind);

    // The value is converted before FILE is opened, so a bad number, an unreadable INFILE or an
    // unencodable character stops the command with FILE unchanged.
    QByteArray data;
    if (kind == QLatin1String("--int")) {
        qint32 v = 0;
        if (!parseInt32(value, v))
            usage(QStringLiteral("not a whole number of 32 bits: \"%1\"").arg(value));
        data = TDataFile::IntegerBytes(v);
    } else if (kind == QLatin1String("--file")) {
        data = readWholeFile(value);
    } else {
        // TextForDataFile throws DataFileError for a character outside code page 1250;
        // RunDataFileTool reports it with FILE in front.
        data = TDataFile::TextBytes(TextForDataFile(value));
    }
    requireFile(file);
    // Opened without the second argument that list and get pass.
    TDataFile df(file);
    df.WriteEntry(section, name, data);
    return 0;
}

int cmdDelete(const QStringList& args)
{
    const Parsed p = parseArgs(args, {}, {});
    expectCount(p, 3, QStringLiteral("delete"));
    const QString file = p.positional.at(0), section = p.positional.at(1),
                  name = p.positional.at(2);
    checkName(section, QStringLiteral("Section"));
    checkName(name, QStringLiteral("Entry"));
    requireFile(file);
    TDataFile df(file);
    // The lookup comes first, so deleting a missing entry is reported as a failure instead of
    // ending quietly.
    if (!df.FindEntry(section, name))
        fail(noEntry(file, section, name));
    df.DeleteEntry(section, name);
    return 0;
}

// A path as a make-style dependency file writes it.
QString depfilePath(const QString& path)
{
    QString p = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    p.replace(QLatin1Char(' '), QLatin1String("\\ "));
    p.replace(QLatin1Char('#'), QLatin1String("\\#"));
    p.replace(QLatin1Char('$'), QLatin1String("$$"));
    return p;
}

// The whole file is built in memory first, so any error in the description leaves OUTFILE
// untouched. The parent directory is created if needed, and the lock is held only while the bytes
// replace the file. The depfile is written after the target.
int cmdBuild(const QStringList& args)
{
    const Parsed p = parseArgs(args, {}, {"--depfile"});
    expectCount(p, 2, QStringLiteral("build"));
    const QString description = p.positional.at(0), target = p.positional.at(1);
    QStringList used;
    QByteArray bytes;
    try {
        bytes = BuildDataFile(description, &used);
    } catch (const DataFileError& e) {
        // The builder's messages already begin with "path:line", so they pass through unchanged.
        fail(QString::fromStdString(e.what()));
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    {
        // A set or delete running on the same file must not put its older copy back.
        const DataFileLock lock(target);
        TDataFile::ReplaceFileContent(target, bytes);
    }
    if (p.options.contains(QStringLiteral("--depfile"))) {
        // Target first, then each used file on a continuation line. Example: "/w/z.dat: \" then "
        // /w/d.txt \" then "  /w/logo.png", ending in a line break.
        QString dep = depfilePath(target) + QLatin1Char(':');
        for (const QString& u : used)
            dep += QLatin1String(" \\\n  ") + depfilePath(u);
        dep += QLatin1Char('\n');
        // The depfile's directory is created as well, since it may differ from the target's.
        QDir().mkpath(QFileInfo(p.options.value(QStringLiteral("--depfile"))).absolutePath());
        saveWholeFile(p.options.value(QStringLiteral("--depfile")), dep.toUtf8());
    }
    return 0;
}

// An image without alpha is only converted. Otherwise each channel is blended over white by its
// alpha: a=0 gives 255, a=255 keeps c, and a=128 with c=0 gives 255*127/255 = 127.
QImage withoutTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // Transparent parts are laid on white.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage rgb(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y) {
        // After the conversion both images are 32 bits a pixel, so each scan line can be read as
        // an array of QRgb.
        const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(rgb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(src[x]);
            auto mix = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
            dst[x] = qRgb(mix(qRed(src[x])), mix(qGreen(src[x])), mix(qBlue(src[x])));
        }
    }
    return rgb;
}

// Errors are thrown as DataFileError starting with where (the description's "path:line"), so
// BuildDataFile reports the line that named the picture.
QByteArray pictureAsBmp(const QString& path, const QString& where)
{
    QImage image;
    if (!image.load(path))
        throw DataFileError(
            QStringLiteral("%1: cannot read the picture %2").arg(where, path).toStdString());
    QImage rgb = withoutTransparency(image);
    // 96 dots per inch, so that the same source always gives the same bytes.
    rgb.setDotsPerMeterX(3780);
    rgb.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The BMP is encoded into this in-memory buffer instead of a file.
    buffer.open(QIODevice::WriteOnly);
    if (!rgb.save(&buffer, "BMP"))
        throw DataFileError(
            QStringLiteral("%1: cannot convert %2 to BMP").arg(where, path).toStdString());
    return bytes;
}

} // namespace

// Turns the four comma-below letters into their cedilla forms, then round-trips the text through
// code page 1250 and compares it character by character. The first character that comes back
// different is reported with its U+ code in four upper-case hex digits. A zero character is
// refused, since get ends a text at its first zero byte.
QString TextForDataFile(const QString& text)
{
    QString t = text;
    t.replace(QChar(0x0218), QChar(0x015E)); // Ș -> Ş
    t.replace(QChar(0x0219), QChar(0x015F)); // ș -> ş
    t.replace(QChar(0x021A), QChar(0x0162)); // Ț -> Ţ
    t.replace(QChar(0x021B), QChar(0x0163)); // ț -> ţ
    const QString back = FromCp1250(ToCp1250(t));
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (back.at(i) != t.at(i))
            throw DataFileError(
                QStringLiteral("the character \"%1\" (U+%2) has no code page 1250 form")
                    .arg(t.at(i))
                    .arg(QStringLiteral("%1").arg(t.at(i).unicode(), 4, 16, QLatin1Char('0')).toUpper())
                    .toStdString());
    }
    if (t.contains(QChar(0)))
        throw DataFileError("a text cannot hold a zero character");
    return t;
}

// Reads the description as UTF-8 and walks its lines, keeping the current section between lines.
// Each entry is encoded and appended, so entries come out in description order. usedFiles gets the
// description first, then every raw or bmp file in the order named.
QByteArray BuildDataFile(const QString& descriptionPath, QStringList* usedFiles)
{
    QFile f(descriptionPath);
    if (!QFileInfo(descriptionPath).isFile() || !f.open(QIODevice::ReadOnly))
        throw DataFileError(
            QStringLiteral("%1: cannot read the description").arg(descriptionPath).toStdString());
    QString all = QString::fromUtf8(f.readAll());
    // A leading byte order mark is dropped, so the first line can still be a heading.
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);
    const QDir base = QFileInfo(descriptionPath).absoluteDir();
    if (usedFiles)
        usedFiles->append(descriptionPath);

    QByteArray content;
    QString section;
    QSet<QString> seen; // section + "\n" + name, lower case
    const QStringList lines = SplitLines(all);
    for (int i = 0; i < lines.size(); ++i) {
        // Line numbers start at 1, so messages read like "desc.txt:7: empty entry name".
        const QString where = QStringLiteral("%1:%2").arg(descriptionPath).arg(i + 1);
        auto bad = [&where](const QString& message) {
            throw DataFileError((where + QLatin1String(": ") + message).toStdString());
        };
        // Lines are trimmed, so indentation is allowed. "#" starts a comment only at the start of
        // a line; a "#" after a value is part of the value.
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                bad(QStringLiteral("a section heading ends with \"]\""));
            // Spaces inside the brackets are dropped: "[ a ]" gives section "a", and "[]" is an
            // error.
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.isEmpty())
                bad(QStringLiteral("empty section name"));
            continue;
        }
        // The line is split at its first "=", so a value may contain "=": "x = a=b" gives name x
        // and value "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            bad(QStringLiteral("expected \"[section]\" or \"name = value\""));
        if (section.isEmpty())
            bad(QStringLiteral("an entry before the first section"));
        QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        QString kind = QStringLiteral("text");
        // The split is at the last ":", so a name may contain colons: "a:b:INT" gives name "a:b"
        // and kind "int". Kinds ignore case, and a name without a colon is text.
        const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            kind = name.mid(colon + 1).trimmed().toLower();
            name = name.left(colon).trimmed();
        }
        if (name.isEmpty())
            bad(QStringLiteral("empty entry name"));
        // Section and name are both lowered, so "[Main] Title" and "[main] title" count as the
        // same entry. The check runs before the value is looked at.
        const QString key = section.toLower() + QLatin1Char('\n') + name.toLower();
        if (seen.contains(key))
            bad(QStringLiteral("entry \"%1\" of section \"%2\" given twice").arg(name, section));
        seen.insert(key);

        QByteArray data;
        if (kind == QLatin1String("text")) {
            // Quotes are removed only when they are at both ends, which keeps any spaces inside
            // them; a lone "\"" stays as it is.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"'))
                && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            try {
                data = TDataFile::TextBytes(TextForDataFile(value));
            } catch (const DataFileError& e) {
                bad(QString::fromStdString(e.what()));
            }
        } else if (kind == QLatin1String("int")) {
            qint32 v = 0;
            if (!parseInt32(value, v))
                bad(QStringLiteral("not a whole number of 32 bits: \"%1\"").arg(value));
            data = TDataFile::IntegerBytes(v);
        } else if (kind == QLatin1String("raw") || kind == QLatin1String("bmp")) {
            if (value.isEmpty())
                bad(QStringLiteral("a file name is needed"));
            // A relative path is taken from the description's directory. It is added to usedFiles
            // before it is read, since the read may throw.
            const QString path = base.filePath(value);
            if (usedFiles)
                usedFiles->append(path);
            if (kind == QLatin1String("bmp")) {
                data = pictureAsBmp(path, where);
            } else {
                QFile in(path);
                if (!in.open(QIODevice::ReadOnly))
                    bad(QStringLiteral("cannot read %1").arg(path));
                data = in.readAll();
            }
        } else {
            bad(QStringLiteral("unknown kind \"%1\" (text, int, raw or bmp)").arg(kind));
        }
        try {
            // EncodeEntry errors are also reported with this line's "path:line".
            content += TDataFile::EncodeEntry(section, name, data);
        } catch (const DataFileError& e) {
            bad(QString::fromStdString(e.what()));
        }
    }
    return content;
}

QString DataFileToolUsage()
{
    // Printed for help, --help and -h.
    return QStringLiteral(
        "zorbdat: reads and writes keyed data files (zorb.dat, zorb.lgo, zorbhlp.ind).\n"
        "\n"
        "Usage:\n"
        "  zorbdat list FILE [SECTION]\n"
        "      Without SECTION: every entry in file order, as \"section<TAB>name<TAB>bytes\".\n"
        "      With SECTION: the entry names of that section, one a line.\n"
        "  zorbdat get FILE SECTION NAME [--text | --int | --raw] [-o OUTFILE]\n"
        "      Prints one entry as text (the default) or as an integer, each followed by a\n"
        "      line break, or its bytes unchanged (--raw). -o writes it to OUTFILE instead.\n"
        "  zorbdat set FILE SECTION NAME (--text TEXT | --int NUMBER | --file INFILE)\n"
        "      Adds or replaces one entry: a text, an integer or the bytes of INFILE.\n"
        "  zorbdat delete FILE SECTION NAME\n"
        "      Removes one entry.\n"
        "  zorbdat build DESCRIPTION OUTFILE [--depfile DEPFILE]\n"
        "      Makes OUTFILE from a text description (below), replacing it as a whole.\n"
        "      --depfile lists the files the description uses, for the build system.\n"
        "  zorbdat help\n"
        "\n"
        "Sections and names ignore letter case and have 1 to 35 characters. FILE must\n"
        "exist; build makes new files. Texts are UTF-8 on the command line and in\n"
        "descriptions and code page 1250 in the file (the Romanian letters with comma\n"
        "below are stored as their cedilla forms). After \"--\" every argument counts as\n"
        "a file, section or name even when it begins with \"-\". A failed command changes\n"
        "nothing; a damaged FILE is refused as a whole (\"Invalid file format.\").\n"
        "set, delete and build hold the lock file FILE.lock while they change FILE, so\n"
        "programs changing the same file at once wait for each other (up to 10 s).\n"
        "Exit status: 0 done, 1 failed (message on standard error), 2 wrong usage.\n"
        "\n"
        "Description (UTF-8 text, one item a line; entries are stored in this order):\n"
        "  # comment              empty lines and lines beginning with \"#\" are skipped\n"
        "  [section]              the section of the entries below\n"
        "  name = text            a text; spaces around it are dropped, \"...\" keeps them\n"
        "  name:int = 1           an integer (32 bits)\n"
        "  name:raw = file        the bytes of a file (path relative to the description)\n"
        "  name:bmp = picture     a picture (XPM, PNG, BMP...) stored as a BMP\n");
}

int RunDataFileTool(const QStringList& args, QIODevice& out, QIODevice& err)
{
    // QStringList::value gives an empty string for a missing item, so running with no arguments
    // ends in "no command given".
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    try {
        if (command == QLatin1String("list"))
            return cmdList(rest, out);
        if (command == QLatin1String("get"))
            return cmdGet(rest, out);
        if (command == QLatin1String("set"))
            return cmdSet(rest);
        if (command == QLatin1String("delete"))
            return cmdDelete(rest);
        if (command == QLatin1String("build"))
            return cmdBuild(rest);
        if (command == QLatin1String("help") || command == QLatin1String("--help")
            || command == QLatin1String("-h")) {
            writeText(out, DataFileToolUsage());
            return 0;
        }
        if (command.isEmpty())
            usage(QStringLiteral("no command given"));
        usage(QStringLiteral("unknown command \"%1\"").arg(command));
    } catch (const UsageError& e) {
        writeText(err, QStringLiteral("zorbdat: %1\nRun \"zorbdat help\" for the usage.\n")
                           .arg(e.message));
        return 2;
    } catch (const Failure& e) {
        writeText(err, QStringLiteral("zorbdat: %1\n").arg(e.message));
        return 1;
    } catch (const DataFileError& e) {
        // File format and file system errors of TDataFile.
        QString message = QString::fromStdString(e.what());
        // Apart from build, DataFileError messages get the first argument after the command in
        // front; for example, "set f.dat s n --text X" with a bad character prints "zorbdat:
        // f.dat: the character ...". build is left out because its messages already name their
        // path.
        if (!rest.isEmpty() && command != QLatin1String("build"))
            message = rest.value(0) + QLatin1String(": ") + message;
        writeText(err, QStringLiteral("zorbdat: %1\n").arg(message));
        return 1;
    }
}

} // namespace zorb
