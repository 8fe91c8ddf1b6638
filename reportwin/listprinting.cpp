/*
 * Prints ticket lists through report projects. TicketListRowSource loads the listed tickets into
 * memory once, adds computed fields and can cut long texts to the widths of the data band's
 * columns. ListReportParams builds the parameter texts a list report shows: captions, title,
 * period, filter and totals. ListColumnLayouts turns a list's saved columns into column layouts.
 * PrintUserList and PrintDryingList each hand PrintProject a callback that binds or lays out the
 * rows, cuts texts and, for the drying report, breaks wide header captions.
 */
#include "reportwin/listprinting.h"

#include "common/textformat.h"
#include "reports/listlayout.h"
#include "tickets/settlement.h"

#include <QDateTime>
#include <QFontMetricsF>

namespace zorb {

namespace {

const QString kTimeFormat = QStringLiteral("yyyy.MM.dd. HH:mm");
// Texts are measured in a font this many pixels high, so one em is this many pixels.
constexpr int kMetricPixels = 100;
// Millimetres per typographic point, about 0.3528.
constexpr double kMmPerPoint = 25.4 / 72;

// The columns every list report can name, with the list's built-in titles.
struct PrintableColumn
{
    const char* field;
    const char* title;
};
// Each entry gets a caption parameter named by its field in ListReportParams, and ListFieldCaption
// uses its title as a fallback.
const PrintableColumn kPrintable[] = {
    {"mjegyid", "Mérlegjegy"}, {"crido", "Létrehozva"},  {"printido", "Lezárva"},  {"frsz", "Rendszám"},
    {"cikknev", "Cikk"},       {"partnernev", "Partner"}, {"fuvarnev", "Fuvarozó"}, {"mnemnev", "Mozgásnem"},
    {"btto", "Bruttó"},        {"tara", "Tára"},          {"netto", "Nettó"},       {"megj", "Megjegyzés"},
    {"szemet", "Szemét"},      {"elorosta", "Előrosta"},  {"rosta", "Szemét kg"},       {"viz", "Víz"},
    {"vizelvonas", "Vízelvonás"}, {"tiszta", "Tiszta"},   {"nettopm", "Nettó+/-"},  {"tisztapm", "Tiszta+/-"},
    {"dbmegys", "Mennyiség"},  {"szallidc", "Szállítólevél"}, {"levonas", "Levonás"}, {"mintaszam", "Mintaszám"},
};

QString Whole(qint64 value)
{
    return FormatText(QStringLiteral("%.0n"), {double(value)});
}

} // namespace

namespace {

// Captions of the header band too wide for their columns break at a space onto a second line:
// every data text showing Param.<name> (and a quoted suffix) gets its parameter broken.
void WrapHeaderCaptions(reports::ReportProject& project, const QString& page)
{
    // The header band is found by its fixed name; a project without that page or band is left
    // unchanged.
    reports::ReportPage* p = project.findPage(page);
    reports::ReportBand* header = p ? project.findBand(p, QStringLiteral("merlegdatBand")) : nullptr;
    if (!header)
        return;
    for (const reports::ReportComponent& c : header->components) {
        if (c.kind != reports::ReportComponent::DataText)
            continue;
        const QStringList terms = c.field.split(u'+');
        const QString first = terms.value(0).trimmed();
        if (!first.startsWith(QStringLiteral("Param."), Qt::CaseInsensitive))
            continue;
        // Skips the six characters of "Param."; the remaining terms, with quote marks stripped,
        // form the suffix that is measured together with the value.
        const QString name = first.mid(6);
        QString suffix;
        for (qsizetype i = 1; i < terms.size(); ++i)
            suffix += terms.at(i).trimmed().remove(u'\'').remove(u'"');
        const QString value = project.parameter(name);
        // Uses the same defaults the renderer applies, Arial and 10 points, so the measured width
        // matches what is drawn.
        const QString family = c.font.isEmpty() ? QString::fromLatin1(reports::ReportProject::kDefaultFont) : c.font;
        const double points = c.size > 0 ? c.size : 10;
        const bool bold = c.style & reports::StyleBold;
        const auto fits = [&](const QString& text) {
            return reports::TextWidthMm(text, family, points, bold) <= c.width;
        };
        // A value that already holds a line break, or fits together with its suffix, is left
        // alone; this also keeps a second call from breaking it again.
        if (value.contains(u'\n') || fits(value + suffix))
            continue;
        // Tries the spaces from the last one backwards, so the first line becomes the longest
        // prefix that fits. For "A B C" it tries "A B", then "A", and turns that space into a line
        // break. When no prefix fits, the parameter stays unchanged.
        for (qsizetype at = value.lastIndexOf(u' '); at > 0; at = value.lastIndexOf(u' ', at - 1))
            if (fits(value.left(at))) {
                project.setParameter(name, value.left(at) + u'\n' + value.mid(at + 1));
                break;
            }
    }
}

// Long texts of the data band's columns cut to their widths.
void ElideToDataBand(reports::ReportProject& project, const QString& page, TicketListRowSource& rows)
{
    reports::ReportPage* p = project.findPage(page);
    if (const reports::ReportBand* data = p ? project.findBand(p, QStringLiteral("merlegdatDataBand")) : nullptr)
        rows.elideToBand(*data);
}

} // namespace

// ---- rows -----------------------------------------------------------------------------------

TicketListRowSource::TicketListRowSource(const TicketEnv& env, const SqlCondition& condition, const TicketSort& sort)
{
    // Without a database the source has no rows, but it still gets the column fields below.
    const QList<TicketRow> rows = env.db ? ListedTicketRows(*env.db, condition, sort) : QList<TicketRow>();
    // Field names are indexed by their lower-case form so that value() matches any letter case; a
    // name already seen in any case keeps its first position and spelling.
    const auto addField = [this](const QString& name) {
        const QString key = name.toLower();
        if (m_index.contains(key))
            return;
        m_index.insert(key, int(m_fields.size()));
        m_fields << name;
    };
    // Fields are added in this order: the first row's own columns, then the list columns, then the
    // computed szarkiad field.
    if (!rows.isEmpty())
        for (auto it = rows.first().constBegin(); it != rows.first().constEnd(); ++it)
            addField(it.key());
    for (const TicketListColumn& c : TicketListColumns(env))
        addField(c.name);
    addField(QStringLiteral("szarkiad"));

    m_rows.reserve(rows.size());
    for (const TicketRow& row : rows) {
        QVariantList values(m_fields.size());
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            QVariant v = it.value();
            // Date-times become text in kTimeFormat; an invalid date-time becomes an empty text.
            if (v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().isValid() ? v.toDateTime().toString(kTimeFormat) : QString();
            values[m_index.value(it.key().toLower())] = v;
        }
        const QVariantMap computed = TicketListValues(env, row);
        // Values computed by TicketListValues are written after the raw ones and replace any raw
        // value of the same field.
        for (auto it = computed.constBegin(); it != computed.constEnd(); ++it)
            values[m_index.value(it.key().toLower())] = it.value();
        // szarkiad is NETTO minus ROSTA; for example, 12000 and 350 give 11650.
        values[m_index.value(QStringLiteral("szarkiad"))] =
            RowValue(row, QStringLiteral("NETTO")).toLongLong() - RowValue(row, QStringLiteral("ROSTA")).toLongLong();
        m_rows << values;
    }
}

bool TicketListRowSource::first()
{
    m_row = 0;
    return m_row < m_rows.size();
}

bool TicketListRowSource::next()
{
    if (m_row < m_rows.size())
        ++m_row;
    return m_row < m_rows.size();
}

QVariant TicketListRowSource::value(const QString& field) const
{
    if (m_row < 0 || m_row >= m_rows.size())
        return {};
    const auto it = m_index.constFind(field.toLower());
    if (it == m_index.constEnd())
        return {};
    const QVariant v = m_rows.at(m_row).at(it.value());
    const auto cut = m_elide.constFind(it.value());
    // Only text values of fields that have an elision set are cut; non-text values such as numbers
    // are returned unchanged.
    if (cut == m_elide.constEnd() || v.typeId() != QMetaType::QString)
        return v;
    const QFontMetricsF fm(cut->font);
    // The text is measured in the 100-pixel font, so the limit is the width in ems times 100
    // pixels, whatever the report's font size.
    return fm.elidedText(v.toString(), Qt::ElideRight, cut->widthEm * kMetricPixels);
}

void TicketListRowSource::setElision(const QString& field, double widthMm, const QString& family, double points,
                                     bool bold)
{
    const auto it = m_index.constFind(field.toLower());
    if (it == m_index.constEnd() || widthMm <= 0 || points <= 0)
        return;
    Elision e;
    e.font = QFont(family);
    e.font.setPixelSize(kMetricPixels);
    e.font.setBold(bold);
    // The width is turned into ems of the component's font. For example, 30 mm at 10 points is 30
    // / (10 × 0.3528), about 8.5 em, which value() turns into about 850 pixels of the measuring
    // font.
    e.widthEm = widthMm / (points * kMmPerPoint);
    m_elide.insert(it.value(), e);
}

void TicketListRowSource::elideToBand(const reports::ReportBand& band)
{
    for (const reports::ReportComponent& c : band.components) {
        const QString field = c.field.trimmed();
        // Only data texts that show one plain field without a display format are cut. An
        // expression with "+", a Param. or Report. term (it has a dot) or a quoted text is
        // skipped.
        if (c.kind != reports::ReportComponent::DataText || !c.format.isEmpty() || field.contains(u'+')
            || field.contains(u'.') || field.contains(u'\'') || field.contains(u'"'))
            continue;
        setElision(field, c.width, c.font.isEmpty() ? QString::fromLatin1(reports::ReportProject::kDefaultFont) : c.font,
                   c.size > 0 ? c.size : 10, c.style & reports::StyleBold);
    }
}

// ---- parameters -------------------------------------------------------------------------

QString ListFieldFormat(const QString& field)
{
    // Weight fields print as whole numbers with thousands separated, and the two percent fields
    // with two decimals; any other field gets no format.
    static const QStringList weights = {"btto",     "tara",  "netto",      "nettopm", "tiszta",  "tisztapm",
                                        "levonas", "rosta", "vizelvonas", "elorosta", "szarkiad"};
    static const QStringList percents = {"szemet", "viz"};
    const QString f = field.toLower();
    if (weights.contains(f))
        return QStringLiteral("#,##0");
    if (percents.contains(f))
        return QStringLiteral("#,##0.00");
    return {};
}

QString ListFieldCaption(const TicketEnv& env, const QString& field)
{
    const QString f = field.toLower();
    // A caption from the environment's field definitions comes first. A built-in column's title is
    // only the default of its translation, and any other field falls back to its own name as the
    // translation default.
    for (const Tmezodef& d : env.fields)
        if (d.name.compare(field, Qt::CaseInsensitive) == 0)
            return d.caption;
    for (const PrintableColumn& c : kPrintable)
        if (f == QLatin1String(c.field))
            return env.tr(QStringLiteral("tmerleg.") + f, QString::fromUtf8(c.title));
    return env.tr(QStringLiteral("tmerleg.") + f, field);
}

QMap<QString, QString> ListReportParams(const TicketEnv& env, const ListPrintContext& context,
                                        const QList<UserListColumn>& columns)
{
    // A caption supplied by the context is used when it is not empty; otherwise ListFieldCaption
    // decides.
    const auto caption = [&](const QString& field) {
        QString text = context.caption ? context.caption(field) : QString();
        return text.isEmpty() ? ListFieldCaption(env, field) : text;
    };
    QMap<QString, QString> p;
    p[QStringLiteral("listacim")] = context.title;
    p[QStringLiteral("listadatum")] = context.period;
    p[QStringLiteral("listaszures")] = context.filterText;
    p[QStringLiteral("osszesen")] = env.tr(QStringLiteral("l.osszesen"), QStringLiteral("Összesen:"));
    p[QStringLiteral("szarkiad")] = env.tr(QStringLiteral("l.szarkiad"), QStringLiteral("Szárításra kiadva"));
    for (const PrintableColumn& c : kPrintable)
        p[QString::fromLatin1(c.field)] = caption(QString::fromLatin1(c.field));
    // User column captions are keyed by the lower-case field name, the same key ListColumnLayouts
    // uses to look them up, and they overwrite a kPrintable entry with the same key.
    for (const UserListColumn& c : columns)
        p[c.field.toLower()] = caption(c.field);

    const TicketTotals& t = context.totals;
    p[QStringLiteral("sumnetto")] = p[QStringLiteral("sumnettopm")] = Whole(t.netto);
    // The balance printed alone reads like the sum of the net column: the foot of the list
    // says what came in, what went out and their balance, each by its name.
    p[QStringLiteral("sumnettobe")] = Whole(t.nettoIn);
    p[QStringLiteral("sumnettoki")] = Whole(t.nettoOut);
    p[QStringLiteral("sumnettobeki")] = ListTotalsText(env, t).line();
    p[QStringLiteral("sumtiszta")] = p[QStringLiteral("sumtisztapm")] = Whole(t.tiszta);
    // The quantity total is filled in only for a single named unit; a blank unit or the mixed-unit
    // marker leaves the parameter empty.
    const bool oneUnit = !t.unit.trimmed().isEmpty() && t.unit != QString(TicketTotals::MixedUnit());
    p[QStringLiteral("sumdbmegys")] =
        oneUnit ? FormatText(QStringLiteral("%.0n %s"), {double(t.db), t.unit.trimmed()}) : QString();
    return p;
}

QList<UserListColumn> PrintedListColumns(SqlConnection& db, const QString& listId)
{
    QList<UserListColumn> columns = ReadListColumns(db, listId);
    if (columns.isEmpty())
        columns = ReadDefaultListColumns(db, listId);
    return columns;
}

QList<reports::ListColumnLayout> ListColumnLayouts(const TicketEnv& env, const ListPrintContext& context,
                                                   const QList<UserListColumn>& columns)
{
    // Captions come from the same parameter map the report receives, so the column layout and the
    // header texts agree.
    const QMap<QString, QString> captions = ListReportParams(env, context, columns);
    QList<reports::ListColumnLayout> out;
    for (const UserListColumn& c : columns) {
        reports::ListColumnLayout l;
        l.field = c.field;
        l.widthMm = c.widthMm();
        l.bold = c.bold();
        l.right = c.rightAligned();
        l.centred = c.centred();
        l.caption = captions.value(c.field.toLower());
        l.format = ListFieldFormat(c.field);
        out << l;
    }
    return out;
}

// ---- printing -------------------------------------------------------------------------------

bool PrintUserList(const reports::PrintEnv& pe, const TicketEnv& env, const QString& listId,
                   const ListPrintContext& context, QString* error)
{
    if (!env.db) {
        if (error)
            *error = QStringLiteral("no weighing database");
        return false;
    }
    const QList<UserListColumn> columns = PrintedListColumns(*env.db, listId);
    // The row source is shared with the callback so it stays alive while the report runs, because
    // the project does not own the data views bound to it.
    auto rows = std::make_shared<TicketListRowSource>(env, context.condition, context.sort);
    const QList<reports::ListColumnLayout> layout = ListColumnLayouts(env, context, columns);

    reports::PrintRequest request;
    request.mode = reports::PrintMode::List;
    request.key = listId;
    request.title = context.title;
    request.defaultFile = QStringLiteral("rvlista");
    request.portrait = ReadListPortrait(*env.db, listId);
    request.params = ListReportParams(env, context, columns);
    request.layoutList = [rows, layout](reports::ReportProject& project) {
        if (!reports::LayoutListPage(project, layout, rows.get()))
            return;
        ElideToDataBand(project, QStringLiteral("lista.MainPage"), *rows);
    };
    return reports::PrintProject(pe, request, error);
}

bool PrintDryingList(const reports::PrintEnv& pe, const TicketEnv& env, const ListPrintContext& context,
                     QString* error)
{
    // There is no database check here: without a database the row source is empty and the report
    // runs with no data rows.
    auto rows = std::make_shared<TicketListRowSource>(env, context.condition, context.sort);
    reports::PrintRequest request;
    request.mode = reports::PrintMode::Fixed;
    request.key = QStringLiteral("prt.szaritas");
    request.defaultFile = QStringLiteral("rvszaritas");
    request.title = context.title;
    request.params = ListReportParams(env, context);
    request.bindData = [rows](reports::ReportProject& project) {
        project.setDataView(reports::kListDataView, rows.get());
        ElideToDataBand(project, QStringLiteral("szaritas.MainPage"), *rows);
        WrapHeaderCaptions(project, QStringLiteral("szaritas.MainPage"));
    };
    return reports::PrintProject(pe, request, error);
}

ListPrintContext DefaultListContext(const TicketEnv& env, const QDate& today)
{
    TicketFilter filter;
    // The period runs from midnight at the season start, derived from the seasonStart option and
    // today, to midnight today.
    filter.from = QDateTime(SeasonStart(env.options.list.seasonStart, today), QTime(0, 0));
    filter.to = QDateTime(today, QTime(0, 0));
    const TicketConditions conditions = FilterStr(filter);
    ListPrintContext c;
    c.condition = conditions.list;
    // The period ends at the to value that FilterStr returns. The last argument is true only when
    // the attekint.oraperc option, trimmed, is "1".
    c.period = PeriodText(filter.from, conditions.to,
                          env.option(QStringLiteral("attekint.oraperc")).trimmed() == QLatin1String("1"));
    // Totals are read only when there is a database; otherwise they keep their default values.
    if (env.db)
        c.totals = ListTotals(*env.db, conditions, false, c.sort);
    return c;
}

} // namespace zorb
