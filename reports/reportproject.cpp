/*
 * Reads and writes report projects in a line-based text format ("report 1" header, then param,
 * page, band and component lines) and runs them into a Snapshot of laid-out pages. openText parses
 * the lines into m_pages and m_params, and toText writes them back in the same form. The find and
 * create methods look up or add pages, bands and components by case-insensitive name. execute
 * walks each page design with a Run, which stacks bands downward from the top margin and starts a
 * new page when a band would cross the bottom margin. Along the way it keeps Calc totals, places
 * group footers when a group key changes and places footers after the last row. The row sources
 * come from m_views, keyed by each data band's view name.
 */
#include "reports/reportproject.h"

#include "common/textformat.h"
#include "reports/rowsource.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>

namespace zorb::reports {

namespace {

// Stands for the page count in texts until the run knows it.
const QString kTotalPagesMark = QStringLiteral("\x01TP\x01");
// Millimetres per typographic point; a 10 pt font is about 3.53 mm high.
const double kPointMm = 25.4 / 72.0;

// Splits a line into words; a word may be key=value and values may be quoted.
QStringList SplitWords(const QString& line, bool* ok)
{
    // A quote may open mid-word, so text="a b" gives the single word text=a b, without its quotes.
    // Inside quotes a backslash takes the next character literally, except that \n becomes a
    // newline. An unclosed quote clears *ok, but the words read so far are still returned.
    QStringList words;
    QString cur;
    bool inWord = false, quoted = false;
    *ok = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // A backslash that ends the line inside quotes has nothing to escape, so it is kept as
            // itself.
            if (c == u'\\' && i + 1 < line.size()) {
                const QChar n = line.at(++i);
                cur += n == u'n' ? QChar(u'\n') : n;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            // Setting inWord here makes "" yield an empty word instead of nothing.
            quoted = inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << cur;
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (quoted)
        *ok = false;
    if (inWord)
        words << cur;
    return words;
}

// Inverse of SplitWords' escaping: backslash before " and \, newline as \n, so the value reads
// back unchanged.
QString Quote(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'"' || c == u'\\')
            out += u'\\', out += c;
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + u'"';
}

QString Num(double v)
{
    return GeneralNumberText(v);
}

// Order must follow ReportComponent::Kind, since parsing casts indexOf to the kind and writing
// uses at(kind).
const QStringList kComponentWords = {"text", "datatext", "calc", "line", "rect", "picture"};
// Order must follow ReportBand::Kind for the same index-to-enum reason.
const QStringList kBandKinds = {"title", "header", "data", "groupfooter", "footer"};

// Anything other than "center" or "right", including an empty value, gives left.
int ParseAlign(const QString& s)
{
    if (s == u"center")
        return Qt::AlignHCenter;
    if (s == u"right")
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QString AlignText(int a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// Parts are joined by '+' and unknown ones are ignored; "bold+italic" gives StyleBold |
// StyleItalic.
int ParseStyle(const QString& s)
{
    int bits = 0;
    for (const QString& w : s.split(u'+', Qt::SkipEmptyParts)) {
        if (w == u"bold")
            bits |= StyleBold;
        else if (w == u"italic")
            bits |= StyleItalic;
        else if (w == u"underline")
            bits |= StyleUnderline;
    }
    return bits;
}

QString StyleText(int bits)
{
    QStringList w;
    if (bits & StyleBold)
        w << QStringLiteral("bold");
    if (bits & StyleItalic)
        w << QStringLiteral("italic");
    if (bits & StyleUnderline)
        w << QStringLiteral("underline");
    return w.join(u'+');
}

// Writes a component as one line that openText reads back. Empty, zero and default attributes are
// left out and take their defaults again when parsed.
void WriteComponent(QStringList& out, const ReportComponent& c)
{
    QString l = kComponentWords.at(c.kind) + u' ' + c.name;
    l += QStringLiteral(" left=%1 top=%2 width=%3 height=%4").arg(Num(c.left), Num(c.top), Num(c.width), Num(c.height));
    if (!c.text.isEmpty())
        l += QStringLiteral(" text=") + Quote(c.text);
    if (!c.field.isEmpty())
        l += QStringLiteral(" field=") + Quote(c.field);
    if (!c.format.isEmpty())
        l += QStringLiteral(" format=") + Quote(c.format);
    if (!c.file.isEmpty())
        l += QStringLiteral(" file=") + Quote(c.file);
    if (!c.font.isEmpty())
        l += QStringLiteral(" font=") + Quote(c.font);
    if (c.size > 0)
        l += QStringLiteral(" size=") + Num(c.size);
    if (c.style)
        l += QStringLiteral(" style=") + StyleText(c.style);
    // Left alignment is omitted because ParseAlign returns it when no align is given.
    if (!(c.alignment & Qt::AlignLeft))
        l += QStringLiteral(" align=") + AlignText(c.alignment);
    if (!c.visible)
        l += QStringLiteral(" visible=0");
    // Pen is written only for shapes; the other kinds get the parse default of 0.2 when read.
    if (c.kind == ReportComponent::Line || c.kind == ReportComponent::Rect)
        l += QStringLiteral(" pen=") + Num(c.pen);
    out << l;
}

// The height a component takes in its band: its own, or its font's lines.
double ComponentHeight(const ReportComponent& c, const QString& text = {})
{
    // An explicit height wins over the font-based height.
    if (c.height > 0)
        return c.height;
    if (c.kind == ReportComponent::Line || c.kind == ReportComponent::Rect || c.kind == ReportComponent::Picture)
        return 0;
    const double pt = c.size > 0 ? c.size : 10;
    // Example: 10 pt text with one newline is 10 × 0.3528 × 1.25 × 2 ≈ 8.82 mm.
    return pt * kPointMm * 1.25 * std::max<qsizetype>(1, text.count(u'\n') + 1);
}

} // namespace

// m_fileName is set before parsing, so it stays set even when the text fails. execute later
// resolves pictures against its directory.
bool ReportProject::open(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open the report project %1").arg(fileName);
        return false;
    }
    m_fileName = fileName;
    QString err;
    const bool ok = openText(QString::fromUtf8(f.readAll()), &err);
    if (!ok && error)
        *error = fileName + QStringLiteral(": ") + err;
    return ok;
}

// Restarts the project from the text. On any error the lambda empties pages and params and marks
// the project closed. Separators default to " " and "," unless the header names others.
bool ReportProject::openText(const QString& text, QString* error)
{
    auto fail = [&](int line, const QString& what) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(what);
        m_pages.clear();
        m_params.clear();
        m_open = false;
        return false;
    };
    m_pages.clear();
    m_params.clear();
    m_views.clear();
    m_name.clear();
    m_thousands = QStringLiteral(" ");
    m_decimal = QStringLiteral(",");
    bool sawHeader = false;
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        bool ok = true;
        QStringList words = SplitWords(line, &ok);
        if (!ok)
            return fail(n + 1, QStringLiteral("unfinished quoted value"));
        QMap<QString, QString> attr;
        QStringList plain;
        for (const QString& w : words) {
            // eq > 0 keeps a word that starts with '=' plain. On param lines every word stays
            // plain, so a value containing '=' is kept whole.
            const qsizetype eq = w.indexOf(u'=');
            if (eq > 0 && words.value(0) != u"param")
                attr[w.left(eq)] = w.mid(eq + 1);
            else
                plain << w;
        }
        const QString kw = plain.value(0);
        auto number = [&](const QString& key, double def) {
            if (!attr.contains(key))
                return def;
            bool good = false;
            const double v = attr.value(key).toDouble(&good);
            return good ? v : def;
        };
        // The first line that is neither blank nor a comment must be the header "report 1";
        // anything else fails.
        if (!sawHeader) {
            if (kw != u"report" || plain.value(1) != u"1")
                return fail(n + 1, QStringLiteral("not a report project of version 1"));
            sawHeader = true;
            m_name = attr.value(QStringLiteral("name"));
            if (attr.contains(QStringLiteral("thousands")))
                m_thousands = attr.value(QStringLiteral("thousands"));
            if (attr.contains(QStringLiteral("decimal")))
                m_decimal = attr.value(QStringLiteral("decimal"));
        } else if (kw == u"param") {
            if (plain.size() < 2)
                return fail(n + 1, QStringLiteral("parameter without a name"));
            // A missing value gives an empty string, and a repeated name overwrites the earlier
            // value.
            m_params[plain.at(1)] = plain.value(2);
        } else if (kw == u"page") {
            ReportPage& p = m_pages.emplace_back();
            p.name = plain.value(1);
            p.width = number(QStringLiteral("width"), 210);
            p.height = number(QStringLiteral("height"), 297);
            // Margins are taken only when exactly four comma-separated parts are given; a part
            // that is not a number reads as 0.
            const QStringList m = attr.value(QStringLiteral("margins")).split(u',');
            if (m.size() == 4) {
                p.marginLeft = m[0].toDouble();
                p.marginTop = m[1].toDouble();
                p.marginRight = m[2].toDouble();
                p.marginBottom = m[3].toDouble();
            }
        } else if (kw == u"band") {
            if (m_pages.empty())
                return fail(n + 1, QStringLiteral("band before any page"));
            // A band with no kind is a data band.
            const qsizetype kind = kBandKinds.indexOf(attr.value(QStringLiteral("kind"), QStringLiteral("data")));
            if (kind < 0)
                return fail(n + 1, QStringLiteral("unknown band kind"));
            ReportBand& b = m_pages.back().bands.emplace_back();
            b.name = plain.value(1);
            b.kind = ReportBand::Kind(kind);
            // Any print value other than "every" means the band prints on the first page only.
            b.print = attr.value(QStringLiteral("print")) == u"every" ? ReportBand::EveryPage : ReportBand::FirstPage;
            b.height = number(QStringLiteral("height"), 5);
            b.view = attr.value(QStringLiteral("view"));
            b.group = attr.value(QStringLiteral("group"));
        } else if (kComponentWords.contains(kw)) {
            if (m_pages.empty())
                return fail(n + 1, QStringLiteral("component before any page"));
            ReportPage& p = m_pages.back();
            // A component joins the page's last band if it has one, otherwise the page itself.
            // Page-level components must therefore come before the first band line, which is the
            // order toText writes.
            ReportComponent& c = p.bands.empty() ? p.components.emplace_back() : p.bands.back().components.emplace_back();
            c.kind = ReportComponent::Kind(kComponentWords.indexOf(kw));
            c.name = plain.value(1);
            c.left = number(QStringLiteral("left"), 0);
            c.top = number(QStringLiteral("top"), 0);
            c.width = number(QStringLiteral("width"), 0);
            c.height = number(QStringLiteral("height"), 0);
            c.text = attr.value(QStringLiteral("text"));
            c.field = attr.value(QStringLiteral("field"));
            c.format = attr.value(QStringLiteral("format"));
            c.file = attr.value(QStringLiteral("file"));
            c.font = attr.value(QStringLiteral("font"));
            c.size = number(QStringLiteral("size"), 0);
            c.style = ParseStyle(attr.value(QStringLiteral("style")));
            c.alignment = ParseAlign(attr.value(QStringLiteral("align")));
            // Only the exact value "0" hides a component.
            c.visible = attr.value(QStringLiteral("visible"), QStringLiteral("1")) != u"0";
            c.pen = number(QStringLiteral("pen"), 0.2);
        } else {
            return fail(n + 1, QStringLiteral("unknown word %1").arg(kw));
        }
    }
    if (!sawHeader)
        return fail(1, QStringLiteral("empty report project"));
    m_open = true;
    // Stores the text as toText writes it, not the input text, so close() can parse it again to
    // throw away later edits.
    m_openedText = toText();
    return true;
}

// Going back to the opened state means parsing the saved text again. That parse sets m_open, so
// the project is marked closed afterwards.
void ReportProject::close()
{
    if (!m_openedText.isEmpty())
        openText(m_openedText);
    m_views.clear();
    m_open = false;
}

// Writes the header, then params in the map's key order, then each page's own components before
// its bands, matching the order openText needs.
QString ReportProject::toText() const
{
    QStringList out;
    QString head = QStringLiteral("report 1");
    if (!m_name.isEmpty())
        head += QStringLiteral(" name=") + Quote(m_name);
    head += QStringLiteral(" thousands=") + Quote(m_thousands) + QStringLiteral(" decimal=") + Quote(m_decimal);
    out << head;
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        out << QStringLiteral("param ") + it.key() + u' ' + Quote(it.value());
    for (const ReportPage& p : m_pages) {
        out << QStringLiteral("page %1 width=%2 height=%3 margins=%4,%5,%6,%7")
                   .arg(p.name, Num(p.width), Num(p.height), Num(p.marginLeft), Num(p.marginTop), Num(p.marginRight),
                        Num(p.marginBottom));
        for (const ReportComponent& c : p.components)
            WriteComponent(out, c);
        for (const ReportBand& b : p.bands) {
            QString l = QStringLiteral("band %1 kind=%2 print=%3 height=%4")
                            .arg(b.name, kBandKinds.at(b.kind),
                                 b.print == ReportBand::EveryPage ? QStringLiteral("every") : QStringLiteral("first"),
                                 Num(b.height));
            if (!b.view.isEmpty())
                l += QStringLiteral(" view=") + Quote(b.view);
            if (!b.group.isEmpty())
                l += QStringLiteral(" group=") + Quote(b.group);
            out << l;
            for (const ReportComponent& c : b.components)
                WriteComponent(out, c);
        }
    }
    return out.join(u'\n') + u'\n';
}

// A dotted name is qualified by the project: "sales.summary" finds page "summary" only when the
// project name is "sales", ignoring case. A name without a dot matches the page name alone.
ReportPage* ReportProject::findPage(const QString& name)
{
    QString page = name;
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        if (name.left(dot).compare(m_name, Qt::CaseInsensitive) != 0)
            return nullptr;
        page = name.mid(dot + 1);
    }
    for (ReportPage& p : m_pages)
        if (p.name.compare(page, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Page-level components are searched before band components, and the first case-insensitive match
// wins, so a duplicate name hides later ones.
ReportComponent* ReportProject::findComponent(ReportPage* page, const QString& name)
{
    if (!page)
        return nullptr;
    for (ReportComponent& c : page->components)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    for (ReportBand& b : page->bands)
        for (ReportComponent& c : b.components)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

ReportBand* ReportProject::findBand(ReportPage* page, const QString& name)
{
    if (!page)
        return nullptr;
    for (ReportBand& b : page->bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

ReportPage* ReportProject::createPage(const QString& name)
{
    ReportPage& p = m_pages.emplace_back();
    p.name = name;
    return &p;
}

ReportBand* ReportProject::createBand(ReportPage* page, const QString& name, ReportBand::Kind kind)
{
    if (!page)
        return nullptr;
    ReportBand& b = page->bands.emplace_back();
    b.name = name;
    b.kind = kind;
    return &b;
}

ReportComponent* ReportProject::createComponent(ReportPage* page, ReportComponent::Kind kind, const QString& name)
{
    if (!page)
        return nullptr;
    ReportComponent& c = page->components.emplace_back();
    c.kind = kind;
    c.name = name;
    return &c;
}

ReportComponent* ReportProject::createComponent(ReportBand* band, ReportComponent::Kind kind, const QString& name)
{
    if (!band)
        return nullptr;
    ReportComponent& c = band->components.emplace_back();
    c.kind = kind;
    c.name = name;
    return &c;
}

// Uses the first run of # 0 , . starting at a # or 0 as the pattern; the text before and after it
// is kept. Example: "Total: #,##0.00 kr" with -1234.5, thousands " " and decimal "," gives "Total:
// -1 234,50 kr". The count of digit marks sets no padding; only the digits after '.' count.
QString ReportProject::formatNumber(double value, const QString& format) const
{
    if (format.isEmpty())
        return GeneralNumberText(value);
    const auto isPattern = [](QChar c) { return c == u'#' || c == u'0' || c == u',' || c == u'.'; };
    qsizetype start = 0;
    while (start < format.size() && format.at(start) != u'#' && format.at(start) != u'0')
        ++start;
    // A format with no # or 0 is returned as it is, like a label.
    if (start == format.size())
        return format;
    qsizetype end = start;
    while (end < format.size() && isPattern(format.at(end)))
        ++end;
    const QString pattern = format.mid(start, end - start);
    const qsizetype dot = pattern.indexOf(u'.');
    // Decimals are the characters after the first '.' in the pattern: "#,##0.00" has 2.
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    const bool grouped = pattern.contains(u',');
    QString digits = QString::number(std::abs(value), 'f', decimals);
    QString intPart = digits.section(u'.', 0, 0);
    const QString frac = digits.section(u'.', 1);
    // Inserts separators every three digits from the right: "1234567" gets one at index 4, then at
    // 1, giving "1 234 567".
    if (grouped)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, m_thousands);
    QString number = intPart;
    if (decimals > 0)
        number += m_decimal + frac;
    // The minus sign is added only when some rounded digit is non-zero, so -0.001 with "0.00"
    // prints "0,00".
    const bool negative = value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return format.left(start) + (negative ? QStringLiteral("-") : QString()) + number + format.mid(end);
}

// ---- the run ----------------------------------------------------------------------------

namespace {

// State of one execute call. page points at the snapshot page being filled, and y is the next free
// vertical position on it in mm. bodyOnPage tells whether a band has been placed since the page's
// headers. totals holds the running sum of each Calc component, keyed by its address in the
// design. images caches loaded pictures by path.
struct Run
{
    ReportProject& project;
    QMap<QString, QString>& params;
    QString baseDir;
    Snapshot snap;
    SnapshotPage* page = nullptr;
    const ReportPage* design = nullptr;
    double y = 0;
    bool bodyOnPage = false;
    int pagesOfDesign = 0;
    QHash<const ReportComponent*, double> totals;
    QHash<QString, QImage> images;

    // A term is one of: a quoted literal without its quotes, Param.name, the current page number,
    // the total-pages mark, or a field of the row. Field names are lower-cased to match
    // currentRow's keys; a missing field gives an empty string.
    QString term(const QString& t, const QVariantMap& row) const
    {
        if (t.size() >= 2 && ((t.startsWith(u'\'') && t.endsWith(u'\'')) || (t.startsWith(u'"') && t.endsWith(u'"'))))
            return t.mid(1, t.size() - 2);
        if (t.startsWith(QStringLiteral("Param."), Qt::CaseInsensitive))
            return params.value(t.mid(6));
        // Counts every page in the snapshot so far, so numbering continues across page designs.
        if (t.compare(QStringLiteral("Report.CurrentPage"), Qt::CaseInsensitive) == 0)
            return QString::number(snap.pages.size());
        // The real count is not known yet, so execute fills in this mark after all pages exist.
        if (t.compare(QStringLiteral("Report.TotalPages"), Qt::CaseInsensitive) == 0)
            return kTotalPagesMark;
        const QVariant v = row.value(t.toLower());
        if (v.typeId() == QMetaType::Double)
            return GeneralNumberText(v.toDouble());
        return v.toString();
    }

    // Expression: terms joined by "+" outside quotes.
    QStringList terms(const QString& expr) const
    {
        // Quotes are kept in each term so that term() can tell literals from names. "'Sum: ' +
        // amount" gives "'Sum: '" and "amount", and an empty expression gives one empty term.
        QStringList out;
        QString cur;
        QChar quote;
        for (QChar c : expr) {
            if (!quote.isNull()) {
                cur += c;
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
                cur += c;
            } else if (c == u'+') {
                out << cur.trimmed();
                cur.clear();
            } else {
                cur += c;
            }
        }
        out << cur.trimmed();
        return out;
    }

    // '+' joins the texts of the terms; it does no arithmetic.
    QString evaluate(const QString& expr, const QVariantMap& row) const
    {
        QString s;
        for (const QString& t : terms(expr))
            s += term(t, row);
        return s;
    }

    // A single bare field name reads the raw row value; the dot test leaves Param. and Report.
    // terms to evaluate. Other text has spaces removed and commas turned to dots, so "1 234,5"
    // becomes 1234.5; text that still fails to parse gives 0.
    double numeric(const QString& expr, const QVariantMap& row) const
    {
        const QStringList ts = terms(expr);
        if (ts.size() == 1 && !ts[0].contains(u'.') && row.contains(ts[0].toLower()))
            return row.value(ts[0].toLower()).toDouble();
        QString s = evaluate(expr, row);
        s.remove(u' ').replace(u',', u'.');
        return s.toDouble();
    }

    QString componentText(const ReportComponent& c, const QVariantMap& row) const
    {
        switch (c.kind) {
        case ReportComponent::Text:
            return c.text;
        case ReportComponent::DataText: {
            // A format applies only when the field is a single row field; otherwise the evaluated
            // text is shown unformatted.
            if (!c.format.isEmpty()) {
                const QStringList ts = terms(c.field);
                if (ts.size() == 1 && row.contains(ts[0].toLower()))
                    return project.formatNumber(row.value(ts[0].toLower()).toDouble(), c.format);
            }
            return evaluate(c.field, row);
        }
        case ReportComponent::Calc:
            // Shows the component's running total at the time it is placed.
            return project.formatNumber(totals.value(&c), c.format);
        default:
            return {};
        }
    }

    // Places the component at x0, y0 plus its own offsets; hidden components, and pictures without
    // a file or image, add nothing.
    void put(const ReportComponent& c, double x0, double y0, const QVariantMap& row)
    {
        if (!c.visible)
            return;
        SnapshotItem it;
        it.rect = QRectF(x0 + c.left, y0 + c.top, c.width, c.height);
        switch (c.kind) {
        case ReportComponent::Text:
        case ReportComponent::DataText:
        case ReportComponent::Calc:
            it.kind = SnapshotItem::Text;
            it.text = componentText(c, row);
            it.fontFamily = c.font.isEmpty() ? QString::fromLatin1(ReportProject::kDefaultFont) : c.font;
            it.fontSize = c.size > 0 ? c.size : 10;
            it.fontStyle = c.style;
            it.alignment = c.alignment;
            it.rect.setHeight(ComponentHeight(c, it.text));
            // Zero width stretches to the right margin. Example: page 210, right margin 10, x0 10
            // and left 5 give 185 mm.
            if (it.rect.width() <= 0)
                it.rect.setWidth(design->width - x0 - c.left - design->marginRight);
            break;
        case ReportComponent::Line:
            it.kind = SnapshotItem::Line;
            it.penWidth = c.pen;
            break;
        case ReportComponent::Rect:
            it.kind = SnapshotItem::Rect;
            it.penWidth = c.pen;
            break;
        case ReportComponent::Picture: {
            it.kind = SnapshotItem::Picture;
            QString path = c.file;
            if (path.isEmpty())
                return;
            // Relative paths are resolved against the project file's folder. Each path is loaded
            // once per run, and a failed load is cached too as a null image.
            if (QFileInfo(path).isRelative() && !baseDir.isEmpty())
                path = baseDir + u'/' + path;
            if (!images.contains(path))
                images.insert(path, QImage(path));
            it.image = images.value(path);
            if (it.image.isNull())
                return;
            // With only a width given, the height keeps the image's aspect ratio: 40 mm wide with
            // an 800×600 image gives 30 mm.
            if (it.rect.height() <= 0 && it.rect.width() > 0)
                it.rect.setHeight(it.rect.width() * it.image.height() / std::max(1, it.image.width()));
            break;
        }
        }
        page->items.append(std::move(it));
    }

    // Returns the larger of the declared height and the lowest visible component's bottom. Only
    // Text components count their own lines; DataText and Calc count as one line because their
    // text depends on the row.
    double bandHeight(const ReportBand& b) const
    {
        double h = b.height;
        for (const ReportComponent& c : b.components)
            if (c.visible)
                h = std::max(h, c.top + ComponentHeight(c, c.kind == ReportComponent::Text ? c.text : QString()));
        return h;
    }

    double bottom() const { return design->height - design->marginBottom; }

    void place(const ReportBand& b, const QVariantMap& row)
    {
        const double h = bandHeight(b);
        // The break happens only when the body already holds a band, so a band taller than the
        // page still lands on a fresh page instead of breaking again and again. The 1e-6 absorbs
        // rounding.
        if (bodyOnPage && y + h > bottom() + 1e-6)
            newPage();
        for (const ReportComponent& c : b.components)
            put(c, design->marginLeft, y, row);
        y += h;
        bodyOnPage = true;
    }

    // Page-level components are placed at page coordinates. Title and header bands follow in
    // design order: all of them on the design's first page, only print=every ones after. These do
    // not set bodyOnPage.
    void newPage()
    {
        SnapshotPage& p = snap.pages.emplace_back();
        p.size = QSizeF(design->width, design->height);
        page = &p;
        y = design->marginTop;
        bodyOnPage = false;
        const bool first = pagesOfDesign == 0;
        ++pagesOfDesign;
        for (const ReportComponent& c : design->components)
            put(c, 0, 0, {});
        for (const ReportBand& b : design->bands)
            if ((b.kind == ReportBand::Title || b.kind == ReportBand::Header)
                && (first || b.print == ReportBand::EveryPage)) {
                for (const ReportComponent& c : b.components)
                    put(c, design->marginLeft, y, {});
                y += bandHeight(b);
            }
    }

    // Keys are lower-cased so that field lookups in terms ignore case.
    QVariantMap currentRow(RowSource& rows, const QStringList& fields) const
    {
        QVariantMap m;
        for (const QString& f : fields)
            m.insert(f.toLower(), rows.value(f));
        return m;
    }

    // Separating values with \x1f keeps "a"+"bc" apart from "ab"+"c". An empty group gives the
    // same key for every row, so its footer comes only after the last row.
    QString groupKey(const ReportBand& b, const QVariantMap& row) const
    {
        QString key;
        for (const QString& f : b.group.split(u'+'))
            key += row.value(f.trimmed().toLower()).toString() + u'\x1f';
        return key;
    }

    // Only the first data band is used. Group footers are checked in design order, and footers are
    // placed last with the values of the final row. Every Calc on the design starts from 0 here.
    void runPage(const ReportPage& d, const QMap<QString, RowSource*>& views)
    {
        design = &d;
        pagesOfDesign = 0;
        newPage();
        const ReportBand* data = nullptr;
        QList<const ReportBand*> groups, footers;
        for (const ReportBand& b : d.bands) {
            if (b.kind == ReportBand::Data && !data)
                data = &b;
            else if (b.kind == ReportBand::GroupFooter)
                groups << &b;
            else if (b.kind == ReportBand::Footer)
                footers << &b;
        }
        QList<const ReportComponent*> calcs;
        for (const ReportBand& b : d.bands)
            for (const ReportComponent& c : b.components)
                if (c.kind == ReportComponent::Calc)
                    calcs << &c, totals[&c] = 0;
        QVariantMap last;
        // Without a data band, or with a view name missing from views, no rows are read; headers
        // and footers still print, footers with an empty row.
        RowSource* rows = data ? views.value(data->view) : nullptr;
        if (rows) {
            const QStringList fields = rows->fieldNames();
            bool has = rows->first();
            QVariantMap row = has ? currentRow(*rows, fields) : QVariantMap();
            while (has) {
                // Totals take the row before the data band is placed, so a Calc on the data band
                // includes the current row.
                for (const ReportComponent* c : calcs)
                    totals[c] += numeric(c->field, row);
                place(*data, row);
                has = rows->next();
                const QVariantMap next = has ? currentRow(*rows, fields) : QVariantMap();
                for (const ReportBand* g : groups) {
                    // The key of this row is compared with the next one's. After the last row
                    // every group closes, and each footer shows the group's last row with its Calc
                    // totals, which then restart.
                    if (has && groupKey(*g, row) == groupKey(*g, next))
                        continue;
                    place(*g, row);
                    for (const ReportComponent& c : g->components)
                        if (c.kind == ReportComponent::Calc)
                            totals[&c] = 0;
                }
                last = row;
                row = next;
            }
        }
        for (const ReportBand* f : footers)
            place(*f, last);
    }
};

} // namespace

Snapshot ReportProject::execute(const QString& title)
{
    // Aggregate initialization follows Run's field order: project, params, base folder, then empty
    // or zero state.
    Run run{*this, m_params, m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath(), {}, {}, {},
            0, false, 0, {}, {}};
    run.snap.title = title;
    for (const ReportPage& d : m_pages)
        run.runPage(d, m_views);
    // Only after all designs have run is the page count known; it replaces the mark from term() in
    // every text item.
    const QString total = QString::number(run.snap.pages.size());
    for (SnapshotPage& p : run.snap.pages)
        for (SnapshotItem& it : p.items)
            if (it.kind == SnapshotItem::Text)
                it.text.replace(kTotalPagesMark, total);
    return run.snap;
}

} // namespace zorb::reports
