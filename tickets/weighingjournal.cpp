/*
 * Keeps the station's weighing journal: it turns entries into tab-separated lines with escaped
 * values and back, stores an entry into the weighing database, and keeps the journal file and its
 * retry timer. Add rewrites the whole file through write and arms the single-shot retry timer. The
 * timer calls replay, and Replay stores each entry with StoreJournalEntry, then calls Remove,
 * which rewrites the file again and emits the signals. m_entries changes only after write
 * succeeds, so memory and disk agree. m_replaying keeps a Replay round from starting inside
 * another.
 */
#include "tickets/weighingjournal.h"

#include "common/codepage.h"
#include "common/durablefile.h"
#include "common/wallclock.h"
#include "core/errorlog.h"
#include "tickets/ekaer.h"

#include <QFile>
#include <QUuid>

namespace zorb {

namespace {

// The format has whole seconds and no zone, so a time read back by fromString comes back as local
// time without milliseconds.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The backslash itself is doubled so that Unescape can tell an escape from a plain backslash. Tabs
// and line breaks become two-character escapes, so a remark holding "a<TAB>b" stays one item when
// the line is split on tabs.
QString Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses Escape: a backslash followed by t, r or n gives that control character, and followed by
// anything else gives that character, so a doubled backslash gives one backslash.
QString Unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash as the last character has nothing after it, so it is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar n = text.at(++i);
        out += n == QLatin1Char('t')   ? QChar(u'\t')
               : n == QLatin1Char('r') ? QChar(u'\r')
               : n == QLatin1Char('n') ? QChar(u'\n')
                                       : n;
    }
    return out;
}

// An invalid time is written as an empty value, and TimeFrom turns an empty value back into an
// invalid QDateTime, so "no time" round-trips.
QString TimeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(kTimeFormat) : QString();
}

QDateTime TimeFrom(const QString& text)
{
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, kTimeFormat);
}

QString Number(double v)
{
    return QString::number(v, 'g', 17);
}

// The record's fields by name, in the order they are written.
QList<std::pair<QString, QString>> TicketItems(const Tmerlegjegy& t)
{
    // The lambda takes qint64, so every integer field, including the quint8 ones, converts without
    // a cast. The booleans are written as 1 or 0.
    auto n = [](qint64 v) { return QString::number(v); };
    return {
        {QStringLiteral("MERLEGID"), n(t.merlegid)},
        {QStringLiteral("PRE"), t.pre},
        {QStringLiteral("MEV"), n(t.mev)},
        {QStringLiteral("MSRSZ"), n(t.msrsz)},
        {QStringLiteral("FLAG"), t.flag},
        {QStringLiteral("FRSZ"), t.frsz},
        {QStringLiteral("CIKK"), n(t.cikk)},
        {QStringLiteral("CIKKNEV"), t.cikknev},
        {QStringLiteral("MNEM"), n(t.mnem)},
        {QStringLiteral("MNEMNEV"), t.mnemnev},
        {QStringLiteral("MNEMTIPUS"), t.mnemtipus},
        {QStringLiteral("PARTNER"), n(t.partner)},
        {QStringLiteral("PARTNERNEV"), t.partnernev},
        {QStringLiteral("FUVAR"), n(t.fuvar)},
        {QStringLiteral("FUVARNEV"), t.fuvarnev},
        {QStringLiteral("DB"), n(t.db)},
        {QStringLiteral("BTTO"), n(t.btto)},
        {QStringLiteral("BTTOIDO"), TimeText(t.bttoido)},
        {QStringLiteral("KEZIBTTO"), n(t.kezibtto ? 1 : 0)},
        {QStringLiteral("TARA"), n(t.tara)},
        {QStringLiteral("TARAIDO"), TimeText(t.taraido)},
        {QStringLiteral("KEZITARA"), n(t.kezitara ? 1 : 0)},
        {QStringLiteral("LEVOK"), n(t.levok)},
        {QStringLiteral("LEVONAS"), n(t.levonas)},
        {QStringLiteral("NETTO"), n(t.netto)},
        {QStringLiteral("SZARITALG"), n(t.szaritalg)},
        {QStringLiteral("SZEMET"), Number(t.szemet)},
        {QStringLiteral("VIZ"), Number(t.viz)},
        {QStringLiteral("ELOROSTA"), n(t.elorosta)},
        {QStringLiteral("ROSTA"), n(t.rosta)},
        {QStringLiteral("VIZELVONAS"), n(t.vizelvonas)},
        {QStringLiteral("TISZTA"), n(t.tiszta)},
        {QStringLiteral("MEGJ"), t.megj},
        {QStringLiteral("BIMG"), t.bimg},
        {QStringLiteral("TIMG"), t.timg},
        {QStringLiteral("DEF"), t.def},
        {QStringLiteral("EKAERID"), n(t.ekaerid)},
    };
}

// Unknown names are ignored, so a line with extra items still loads. toInt gives 0 for text that
// is no number, and the integer is computed once even for the text fields, which do not use it.
void SetTicketItem(Tmerlegjegy& t, const QString& name, const QString& v)
{
    const int i = v.toInt();
    if (name == QLatin1String("MERLEGID")) t.merlegid = i;
    else if (name == QLatin1String("PRE")) t.pre = v;
    else if (name == QLatin1String("MEV")) t.mev = i;
    else if (name == QLatin1String("MSRSZ")) t.msrsz = i;
    else if (name == QLatin1String("FLAG")) t.flag = v;
    else if (name == QLatin1String("FRSZ")) t.frsz = v;
    else if (name == QLatin1String("CIKK")) t.cikk = i;
    else if (name == QLatin1String("CIKKNEV")) t.cikknev = v;
    else if (name == QLatin1String("MNEM")) t.mnem = i;
    else if (name == QLatin1String("MNEMNEV")) t.mnemnev = v;
    else if (name == QLatin1String("MNEMTIPUS")) t.mnemtipus = v;
    else if (name == QLatin1String("PARTNER")) t.partner = i;
    else if (name == QLatin1String("PARTNERNEV")) t.partnernev = v;
    else if (name == QLatin1String("FUVAR")) t.fuvar = i;
    else if (name == QLatin1String("FUVARNEV")) t.fuvarnev = v;
    else if (name == QLatin1String("DB")) t.db = i;
    else if (name == QLatin1String("BTTO")) t.btto = i;
    else if (name == QLatin1String("BTTOIDO")) t.bttoido = TimeFrom(v);
    else if (name == QLatin1String("KEZIBTTO")) t.kezibtto = i != 0;
    else if (name == QLatin1String("TARA")) t.tara = i;
    else if (name == QLatin1String("TARAIDO")) t.taraido = TimeFrom(v);
    else if (name == QLatin1String("KEZITARA")) t.kezitara = i != 0;
    else if (name == QLatin1String("LEVOK")) t.levok = quint8(i);
    else if (name == QLatin1String("LEVONAS")) t.levonas = i;
    else if (name == QLatin1String("NETTO")) t.netto = i;
    else if (name == QLatin1String("SZARITALG")) t.szaritalg = quint8(i);
    else if (name == QLatin1String("SZEMET")) t.szemet = v.toDouble();
    else if (name == QLatin1String("VIZ")) t.viz = v.toDouble();
    else if (name == QLatin1String("ELOROSTA")) t.elorosta = i;
    else if (name == QLatin1String("ROSTA")) t.rosta = i;
    else if (name == QLatin1String("VIZELVONAS")) t.vizelvonas = i;
    else if (name == QLatin1String("TISZTA")) t.tiszta = i;
    else if (name == QLatin1String("MEGJ")) t.megj = v;
    else if (name == QLatin1String("BIMG")) t.bimg = v;
    else if (name == QLatin1String("TIMG")) t.timg = v;
    else if (name == QLatin1String("DEF")) t.def = v;
    else if (name == QLatin1String("EKAERID")) t.ekaerid = i;
}

// Any source other than Automatic is written as "editor". When reading, any value other than
// "automatic" becomes Editor.
QString SourceName(JournalSource s)
{
    return s == JournalSource::Automatic ? QStringLiteral("automatic") : QStringLiteral("editor");
}

// The measured weights stored onto an open ticket: its row as it is now in the transaction,
// the journal's weights with their times, the net and the drying results that follow.
FieldList MeasuredColumns(const TicketEnv& env, const SqlRow& row, const JournalEntry& e, QStringList& details)
{
    // The ticket is built from the row as it is now, so the weight that was not measured, the
    // deduction and the drying inputs keep what another station may have stored meanwhile.
    Tmerlegjegy t;
    t.btto = row.value(QStringLiteral("BTTO")).toInt();
    t.tara = row.value(QStringLiteral("TARA")).toInt();
    t.levonas = row.value(QStringLiteral("LEVONAS")).toInt();
    t.cikk = row.value(QStringLiteral("CIKK")).toInt();
    t.szaritalg = quint8(row.value(QStringLiteral("SZARITALG")).toInt());
    t.szemet = row.value(QStringLiteral("SZEMET")).toDouble();
    t.viz = row.value(QStringLiteral("VIZ")).toDouble();
    FieldList f;
    const Tmerlegjegy& j = e.ticket;
    // Each measured weight is written with its time, NULL when the journal has no valid time, and
    // with its KEZI flag set to 0. The image column is written only when the journal holds one, so
    // an existing image is not blanked.
    if (e.gross) {
        t.btto = j.btto;
        f.add(QStringLiteral("BTTO"), j.btto);
        f.addNullable(QStringLiteral("BTTOIDO"), j.bttoido.isValid() ? QVariant(WholeSecondsOf(j.bttoido)) : QVariant());
        f.add(QStringLiteral("KEZIBTTO"), 0);
        if (!j.bimg.isEmpty())
            f.add(QStringLiteral("BIMG"), j.bimg);
        details << QStringLiteral("gross=%1").arg(j.btto) << QStringLiteral("grosstime=") + TimeText(j.bttoido);
    }
    if (e.tare) {
        t.tara = j.tara;
        f.add(QStringLiteral("TARA"), j.tara);
        f.addNullable(QStringLiteral("TARAIDO"), j.taraido.isValid() ? QVariant(WholeSecondsOf(j.taraido)) : QVariant());
        f.add(QStringLiteral("KEZITARA"), 0);
        if (!j.timg.isEmpty())
            f.add(QStringLiteral("TIMG"), j.timg);
        details << QStringLiteral("tare=%1").arg(j.tara) << QStringLiteral("taretime=") + TimeText(j.taraido);
    }
    // Example: gross 30000, tare 12000 and deduction 500 give a net of 17500. The clean weight
    // starts equal to the net so that the drying computation works from it.
    t.netto = t.btto - t.tara - t.levonas;
    t.tiszta = t.netto;
    // When the drying computation fails, its results are reset to zero, and the clean weight is
    // set back to the net.
    if (!TicketComputeDrying(env, t)) {
        t.elorosta = t.rosta = t.vizelvonas = 0;
        t.tiszta = t.netto;
    }
    // The net and the drying fields are written even when only one weight was measured, because
    // both depend on the row's other weight.
    f.add(QStringLiteral("NETTO"), t.netto);
    AddDryingFields(f, TicketDryingResult(t));
    return f;
}

} // namespace

// The header items come first, then the ticket's items in TicketItems order. measured is "GT",
// "G", "T" or empty. The time and the source name are not escaped because they never hold a tab or
// a line break.
QString JournalLine(const JournalEntry& e)
{
    QStringList items{QStringLiteral("id=") + Escape(e.id),
                      QStringLiteral("recorded=") + TimeText(e.recorded),
                      QStringLiteral("source=") + SourceName(e.source),
                      QStringLiteral("database=") + Escape(e.database),
                      QStringLiteral("machine=") + Escape(e.machine),
                      QStringLiteral("user=") + Escape(e.user),
                      QStringLiteral("measured=") + QString(e.gross ? QStringLiteral("G") : QString()) +
                          QString(e.tare ? QStringLiteral("T") : QString())};
    for (const auto& [name, value] : TicketItems(e.ticket))
        items << name + QLatin1Char('=') + Escape(value);
    return items.join(QLatin1Char('\t'));
}

// Items without "=" or with an empty name are skipped. Splitting on tabs before unescaping is
// correct, because escaped values hold no raw tab. Header names are lower case and ticket names
// upper case, so they never collide; any other name goes to SetTicketItem.
std::optional<JournalEntry> JournalEntryFromLine(const QString& line)
{
    JournalEntry e;
    for (const QString& item : line.split(QLatin1Char('\t'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = item.left(eq);
        const QString value = Unescape(item.mid(eq + 1));
        if (name == QLatin1String("id"))
            e.id = value;
        else if (name == QLatin1String("recorded"))
            e.recorded = TimeFrom(value);
        else if (name == QLatin1String("source"))
            e.source = value == QLatin1String("automatic") ? JournalSource::Automatic : JournalSource::Editor;
        else if (name == QLatin1String("database"))
            e.database = value;
        else if (name == QLatin1String("machine"))
            e.machine = value;
        else if (name == QLatin1String("user"))
            e.user = value;
        else if (name == QLatin1String("measured")) {
            e.gross = value.contains(QLatin1Char('G'));
            e.tare = value.contains(QLatin1Char('T'));
        } else
            SetTicketItem(e.ticket, name, value);
    }
    // A line without an id is not an entry; the constructor keeps such lines unchanged in
    // m_foreign.
    if (e.id.isEmpty())
        return std::nullopt;
    return e;
}

// Everything runs in one WithHistory transaction. The lambda returns nothing, so the result is
// copied out through result. The TJOURNAL check comes first, and MarkJournalStored runs in the
// same transaction as the ticket write, so an entry committed once is found on every later try and
// never stored twice.
JournalStoreResult StoreJournalEntry(const TicketEnv& env, const JournalEntry& e)
{
    const JournalMark mark = e.mark();
    JournalStoreResult result;
    WithHistory(env, [&](TicketHistoryTransaction& h) {
        JournalStoreResult r;
        r.merlegid = StoredJournalTicket(h, e.id);
        if (r.merlegid > 0) {
            r.already = true;
            result = r;
            return; // stored before: nothing to write
        }
        const Tmerlegjegy& j = e.ticket;
        QStringList notes = JournalNotes(mark);
        // current is empty for a new ticket (MERLEGID 0) and when ticketRow finds no row. A ticket
        // counts as open while its FLAG is blank after trimming.
        const std::optional<SqlRow> current = j.merlegid > 0 ? h.ticketRow(j.merlegid) : std::nullopt;
        const bool open = current && current->value(QStringLiteral("FLAG")).toString().trimmed().isEmpty();
        // An entry with neither weight measured also takes the insert branch, even when its ticket
        // is open.
        if (open && (e.gross || e.tare)) {
            QStringList details;
            const FieldList f = MeasuredColumns(env, *current, e, details);
            h.execute(BuildStatement(SqlKind::Update, QStringLiteral("TMERLEG"), f,
                                     QStringLiteral("WHERE MERLEGID = ?"), {j.merlegid}));
            // Both weights give an Edit event, gross alone gives Gross, and tare alone gives Tare.
            const HistoryEvent event = e.gross && e.tare ? HistoryEvent::Edit
                                       : e.gross         ? HistoryEvent::Gross
                                                         : HistoryEvent::Tare;
            h.record(event, j.merlegid, details + notes);
            r.merlegid = j.merlegid;
        } else {
            // A new ticket, or one whose ticket is gone or closed meanwhile: a new open ticket
            // with the measurement, never a change of a numbered one.
            Tmerlegjegy t = j;
            // Clearing MERLEGID, MEV, MSRSZ and FLAG makes the insert a fresh open ticket. The
            // note forticket keeps a link to the ticket it was meant for.
            t.merlegid = 0;
            t.mev = 0;
            t.msrsz = 0;
            t.flag.clear();
            if (j.merlegid > 0)
                notes << QStringLiteral("forticket=%1").arg(j.merlegid);
            r.merlegid = InsertTicket(h, TicketColumns(t));
            h.record(e.source == JournalSource::Automatic ? HistoryEvent::Automatic : HistoryEvent::Create,
                     r.merlegid, NewTicketDetails(t) + notes);
        }
        MarkJournalStored(h, mark, r.merlegid);
        result = r;
    });
    return result;
}

// Any other code (a constraint, a lock conflict) returns false, so Replay goes on with the next
// entry.
bool JournalConnectionLost(const fb::FbError& error)
{
    switch (error.gdsCode()) {
    case 335544324: // isc_bad_db_handle: no attachment (any more)
    case 335544528: // isc_shutdown: the database is shut down
    case 335544648: // isc_conn_lost
    case 335544721: // isc_network_error: unable to complete the network request
    case 335544722: // isc_net_connect_err
    case 335544726: // isc_net_read_err
    case 335544727: // isc_net_write_err
    case 335544741: // isc_lost_db_connection
    case 335544856: // isc_att_shutdown: the connection was shut down
    case 335544971: // isc_net_server_shutdown
        return true;
    default:
        return false;
    }
}

// --- the journal ----------------------------------------------------------------------------

TWeighingJournal::TWeighingJournal(const QString& path, const TicketEnv& env, QObject* parent)
    : QObject(parent), m_path(path), m_env(env)
{
    // The timer is single-shot; each later round is armed by scheduleRetry with a growing wait.
    // The constructor does not start it, so the owner calls replay at start-up.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TWeighingJournal::replay);
    QFile f(m_path);
    // A file that cannot be opened, such as a missing one, leaves an empty journal. Lines are
    // split on LF with a trailing CR removed, so files with CRLF and with LF line ends both load.
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = FromCp1250(f.readAll());
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.isEmpty())
                continue;
            if (const std::optional<JournalEntry> e = JournalEntryFromLine(line))
                m_entries << *e;
            else
                m_foreign << line;
        }
    }
}

TWeighingJournal::~TWeighingJournal() = default;

JournalEntry TWeighingJournal::MakeEntry(const Tmerlegjegy& ticket, JournalSource source, bool gross,
                                         bool tare) const
{
    JournalEntry e;
    // The id is a fresh UUID without braces. The time is cut to whole seconds, which is all the
    // file keeps. database is empty when the environment has no connection, and an empty database
    // is stored by any database in Replay.
    e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.recorded = WholeSecondsOf(LocalNow());
    e.source = source;
    e.database = m_env.db ? m_env.db->db().name() : QString();
    const HistoryStation station = CurrentHistoryStation(m_env);
    e.machine = station.machine;
    e.user = station.user;
    e.gross = gross;
    e.tare = tare;
    e.ticket = ticket;
    return e;
}

bool TWeighingJournal::isPending(const QString& id) const
{
    return entry(id).has_value();
}

// Linear search in journal order; the first entry with the id wins.
std::optional<JournalEntry> TWeighingJournal::entry(const QString& id) const
{
    for (const JournalEntry& e : m_entries)
        if (e.id == id)
            return e;
    return std::nullopt;
}

// The whole journal is rewritten each time. With no entries and no foreign lines the file is
// deleted instead. Foreign lines go first, then the entries, each in code page 1250 with CRLF. The
// temp file is removed on every failure, so a failed write leaves the old journal in place and no
// temp file behind.
bool TWeighingJournal::write(const QList<JournalEntry>& entries, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (entries.isEmpty() && m_foreign.isEmpty()) {
        if (!RemovePath(m_path))
            return fail(QStringLiteral("%1 cannot be removed").arg(m_path));
        SyncFolderOf(m_path);
        return true;
    }
    QByteArray bytes;
    for (const QString& line : m_foreign)
        bytes += ToCp1250(line) + "\r\n";
    for (const JournalEntry& e : entries)
        bytes += ToCp1250(JournalLine(e)) + "\r\n";
    const QString temp = m_path + QStringLiteral(".tmp");
    {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("%1: %2").arg(temp, f.errorString()));
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            const QString why = f.errorString();
            f.close();
            QFile::remove(temp);
            return fail(QStringLiteral("%1: %2").arg(temp, why));
        }
    }
    if (!SyncFile(temp)) {
        QFile::remove(temp);
        return fail(QStringLiteral("%1 cannot be written to the disk").arg(temp));
    }
    QString why;
    if (!ReplaceFile(temp, m_path, &why)) {
        QFile::remove(temp);
        return fail(why);
    }
    // Syncing the folder after the rename makes the new directory entry itself durable.
    SyncFolderOf(m_path);
    return true;
}

// An entry with an existing id is replaced in its place, which keeps its order; otherwise it is
// appended. pendingChanged fires only when the count grew. The timer is armed with the first delay
// only when no round is waiting or running; a failing Replay arms it itself at its end.
bool TWeighingJournal::Add(const JournalEntry& entry, QString* error)
{
    QList<JournalEntry> entries = m_entries;
    bool replaced = false;
    for (JournalEntry& e : entries)
        if (e.id == entry.id) {
            e = entry;
            replaced = true;
        }
    if (!replaced)
        entries << entry;
    if (!write(entries, error))
        return false;
    m_entries = entries;
    if (!replaced)
        emit pendingChanged(pendingCount());
    if (!m_retry.isActive() && !m_replaying) {
        m_retryMs = m_firstRetryMs;
        scheduleRetry();
    }
    return true;
}

// An id that is not pending needs no write and returns true. When the last entry leaves, the timer
// is stopped.
bool TWeighingJournal::Remove(const QString& id, QString* error)
{
    if (!isPending(id))
        return true;
    QList<JournalEntry> entries = m_entries;
    entries.removeIf([&](const JournalEntry& e) { return e.id == id; });
    if (!write(entries, error))
        return false;
    m_entries = entries;
    emit pendingChanged(pendingCount());
    if (m_entries.isEmpty())
        m_retry.stop();
    return true;
}

// Example: setRetryDelays(0, 0) gives a first and a longest wait of 1 ms each, and (5000, 2000)
// gives 5000 for both.
void TWeighingJournal::setRetryDelays(int firstMs, int longestMs)
{
    m_firstRetryMs = qMax(1, firstMs);
    m_longestRetryMs = qMax(m_firstRetryMs, longestMs);
    m_retryMs = m_firstRetryMs;
}

// The wait is used first and then doubled for the next round, up to the cap: 5000, 10000, 20000,
// 40000, 60000, 60000, and so on.
void TWeighingJournal::scheduleRetry()
{
    m_retry.start(m_retryMs);
    m_retryMs = qMin(m_longestRetryMs, m_retryMs * 2);
}

void TWeighingJournal::replay()
{
    Replay();
}

// The loop runs over a copy because Remove changes m_entries during it. The guard stops a slot
// connected to entryStored or pendingChanged from starting a nested round.
TWeighingJournal::ReplayResult TWeighingJournal::Replay()
{
    ReplayResult r;
    if (m_replaying || m_entries.isEmpty())
        return r;
    m_replaying = true;
    m_retry.stop();
    const QString database = m_env.db ? m_env.db->db().name() : QString();
    const QList<JournalEntry> entries = m_entries;
    bool connectionLost = false;
    for (const JournalEntry& e : entries) {
        // After a lost connection the remaining entries are counted as failed without a try; they
        // wait for the next round.
        if (connectionLost) {
            ++r.failed;
            continue;
        }
        if (!e.database.isEmpty() && e.database != database) {
            ++r.otherDatabase;
            continue;
        }
        QString failure;
        try {
            // The missing or closed connection is reported with the bad-handle code, so
            // JournalConnectionLost ends the round just as for a real lost connection.
            if (!m_env.db || !m_env.db->db().isOpen())
                throw fb::FbError(QStringLiteral("the weighing database is not open"), 0, 335544324);
            const JournalStoreResult s = StoreJournalEntry(m_env, e);
            ++(s.already ? r.already : r.stored);
            // The EKAER record chosen for a new ticket goes to the ticket it became.
            if (!s.already && e.ticket.ekaerid > 0 && e.ticket.merlegid == 0)
                RunLogged(this, [&] { LinkEkaer(*m_env.db, e.ticket.ekaerid, s.merlegid); });
            QString error;
            // If Remove fails, the entry stays in the journal although its ticket is stored; the
            // next round finds its id in TJOURNAL and only clears it, counted as already.
            // entryStored is still emitted.
            if (!Remove(e.id, &error))
                LogErrorNote(QStringLiteral("weighing journal: entry %1 is stored as ticket %2, but %3")
                                 .arg(e.id)
                                 .arg(s.merlegid)
                                 .arg(error));
            emit entryStored(e.id, s.merlegid);
            continue;
        } catch (const fb::FbError& ex) {
            failure = ex.text();
            connectionLost = JournalConnectionLost(ex);
        } catch (const std::exception& ex) {
            failure = QString::fromUtf8(ex.what());
        }
        ++r.failed;
        if (r.error.isEmpty())
            r.error = failure;
    }
    m_replaying = false;
    // A failure is logged only when its text differs from the last round's, so a long outage with
    // the same error is logged once.
    if (r.failed > 0) {
        if (r.error != m_lastError)
            LogErrorNote(QStringLiteral("weighing journal: %1 weighing(s) not stored yet: %2").arg(r.failed).arg(r.error));
        m_lastError = r.error;
        scheduleRetry();
    } else {
        m_lastError.clear();
        m_retryMs = m_firstRetryMs; // entries of another database wait for it
    }
    return r;
}

} // namespace zorb
