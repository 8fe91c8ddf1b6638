/*
 * Edits master rows. RecordEdit sends four known dataset names to their own dialogs and every
 * other dataset to GenericRecordEdit, then reopens the dataset at the saved key. GenericRecordEdit
 * finds the table, reads the column kinds from the Firebird system tables, and builds one InfoLine
 * per stored dataset field from its title and either the defaults or the current row. It then
 * shows a TInfoBox whose save callback turns each control back into text and inserts or updates
 * the row. TInfoBox keeps its controls in the same order as its lines, and Confirm runs the save
 * under SaveGuarded.
 */
#include "records/recordedit.h"

#include "platform/dataset.h"
#include "records/masterdata.h"
#include "records/codedialog.h"
#include "records/movementkinddialog.h"
#include "records/partnerdialog.h"
#include "records/vehicledialog.h"
#include "records/recordkit.h"
#include "core/tablafilter.h"
#include "core/errorlog.h"
#include "core/sqlkit.h"
#include "tickets/masterrecords.h"
#include "ui/dialogkit.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"
#include "widgets/focusedit.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace zorb {

namespace {

QStringList PipedList(const QString& text)
{
    // Empty parts are dropped, so "A=1||B=2|" gives two entries and an empty string gives an empty
    // list.
    return text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

bool IsNewKey(const QVariant& key)
{
    // A key counts as new when it is invalid, null, or when its trimmed text is empty or exactly
    // "0"; QVariant(0) and " 0 " are new, "00" is not.
    if (!key.isValid() || key.isNull())
        return true;
    const QString t = key.toString().trimmed();
    return t.isEmpty() || t == QLatin1String("0");
}

InfoKind KindOfType(int type, int scale)
{
    switch (type) {
    case 14: // CHAR
    case 37: // VARCHAR
    case 261: // BLOB
        return InfoKind::Text;
    case 7: // SMALLINT
        // A SMALLINT with scale 0 or more is edited as a 0/1 check box. A negative scale marks a
        // decimal column (scale -2 stores 12.34 as 1234), so it is edited as a real number, the
        // same as INTEGER and BIGINT below.
        return scale < 0 ? InfoKind::Real : InfoKind::Check;
    case 10: // FLOAT
    case 27: // DOUBLE PRECISION
        return InfoKind::Real;
    case 8:  // INTEGER
    case 16: // BIGINT
        return scale < 0 ? InfoKind::Real : InfoKind::Integer;
    // Any type code not listed is edited as an integer.
    default:
        return InfoKind::Integer;
    }
}

} // namespace

// Returns an empty list for an unknown table. The name is upper-cased to match RDB$RELATION_NAME,
// and the field name is trimmed because that column is space-padded. The label and value of each
// line are left empty for the caller.
QList<InfoLine> TableColumns(SqlConnection& db, const QString& table)
{
    QList<InfoLine> lines;
    ForEachRow(
        db,
        {QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_SCALE "
                        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                        "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"),
         {table.toUpper()}},
        [&](const fb::Statement& st) {
            InfoLine l;
            l.field = st.value(0).toString();
            l.kind = KindOfType(int(st.value(1).toLongLong()), int(st.value(3).toLongLong()));
            // A size of 0 later leaves the text editor without a length limit.
            l.size = int(st.value(2).toLongLong());
            lines << l;
        },
        {.ownStatement = true});
    return lines;
}

// --- TInfoBox --------------------------------------------------------------------------------

TInfoBox::TInfoBox(const QString& caption, const QList<InfoLine>& lines, QWidget* owner)
    : QDialog(owner), m_lines(lines)
{
    setObjectName(QStringLiteral("TInfoBox"));
    setWindowTitle(caption);
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setVerticalSpacing(8);
    int row = 0;
    // Each line gets exactly one control, appended to m_controls in line order; control(int),
    // control(field) and text() rely on the two lists sharing indexes.
    for (const InfoLine& l : m_lines) {
        QWidget* c = nullptr;
        switch (l.kind) {
        case InfoKind::Check: {
            auto* box = new QCheckBox(this);
            box->setMinimumHeight(30);
            // Any nonzero stored value ticks the box; a null value converts to 0 and leaves it
            // unticked.
            box->setChecked(l.value.toLongLong() != 0);
            c = box;
            break;
        }
        case InfoKind::Text: {
            auto* e = new TFocusEdit(this);
            if (l.size > 0)
                e->setMaxLength(l.size);
            e->setText(l.value.isNull() ? QString() : l.value.toString());
            // The width follows the column size clamped to 8..40 average characters plus 16
            // pixels: size 2 gets room for 8 characters, size 50 for 40.
            e->setMinimumWidth(std::min(std::max(l.size, 8), 40) * e->fontMetrics().averageCharWidth() + 16);
            c = e;
            break;
        }
        case InfoKind::Integer: {
            auto* e = new TFocusEdit(this);
            // Allows only an optional minus and digits; an empty text is accepted, so a value can
            // be cleared to NULL.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), e));
            e->setText(l.value.isNull() ? QString() : QString::number(l.value.toLongLong()));
            c = e;
            break;
        }
        case InfoKind::Real: {
            auto* e = new TFocusEdit(this);
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9 ]*([.,][0-9]*)?")), e));
            e->setText(l.value.isNull() ? QString() : FloatSqlText(l.value.toDouble()));
            c = e;
            break;
        }
        }
        // The object name is "e" plus the lower-case field, so field NEV gives "enev".
        c->setObjectName(QStringLiteral("e") + l.field.toLower());
        c->setMinimumHeight(32);
        auto* label = new QLabel(l.label + QLatin1Char(':'), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(c);
        grid->addWidget(label, row, 0);
        grid->addWidget(c, row, 1);
        m_controls << c;
        ++row;
    }
    btnok = NewRecButton(this, "btnok", QStringLiteral("OK"));
    grid->addWidget(btnok, row, 0, 1, 2, Qt::AlignHCenter);
    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { Confirm(); }));
    // Enter in the last edit confirms.
    for (int i = int(m_controls.size()) - 1; i >= 0; --i)
        if (qobject_cast<TFocusEdit*>(m_controls.at(i))) {
            // Scanning from the end skips trailing check boxes, so the Enter filter sits on the
            // last text edit only.
            m_controls.at(i)->installEventFilter(this);
            break;
        }
    FinishDialog(this, QString());
    // With no lines there are no controls, and only OK is shown.
    if (!m_controls.isEmpty())
        m_controls.first()->setFocus();
}

QWidget* TInfoBox::control(const QString& field) const
{
    // Case-insensitive, first match wins; nullptr when the field has no line, for example when it
    // was excluded.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return m_controls.at(i);
    return nullptr;
}

QString TInfoBox::text(int i) const
{
    // Every control that is not a check box was created as a TFocusEdit, so the static_cast below
    // holds.
    QWidget* c = m_controls.at(i);
    if (auto* box = qobject_cast<QCheckBox*>(c))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const QString t = static_cast<TFocusEdit*>(c)->text();
    switch (m_lines.at(i).kind) {
    case InfoKind::Real:
        return FloatSqlText(t);
    case InfoKind::Integer: {
        bool ok = false;
        // The text is trimmed and parsed; empty or unparsable text such as "-" gives an empty
        // string, which the generic save turns into NULL.
        const qint64 v = t.trimmed().toLongLong(&ok);
        return ok ? QString::number(v) : QString();
    }
    default:
        return t;
    }
}

void TInfoBox::Confirm()
{
    // Without a save function OK just closes the dialog. When the save throws, SaveGuarded reports
    // it and returns false, so the dialog stays open with its values.
    if (m_save && !SaveGuarded(this, [this] { m_save(*this); }))
        return;
    accept();
}

bool TInfoBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Both Return and keypad Enter confirm, and returning true consumes the key so the edit
        // never sees it.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            RunLogged(watched, [this] { Confirm(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- GenericRecordEdit -----------------------------------------------------------------------

bool GenericRecordEdit(const QString& keyField, const QVariant& keyValue, TDataset& ds, QVariant& outNewKey,
                       QWidget* owner, const QString& defaults, const QString& excluded, const QString& caption)
{
    // Set first, so every early return leaves outNewKey equal to keyValue.
    outNewKey = keyValue;
    MasterData* md = MasterData::current();
    // The table name comes from the dataset, then from its filter's table name, and only then is
    // it parsed out of the dataset's SQL.
    QString table = ds.tableName();
    if (table.isEmpty()) {
        const Ttablafilter* f = md ? md->filter(ds) : nullptr;
        table = f && !f->tableName.isEmpty() ? f->tableName : QueryTableName(ds.sql());
    }
    // The table name is also checked as an SQL identifier before it reaches any statement text. On
    // failure a message naming the dataset's class and object is shown, and nothing is edited.
    if (table.isEmpty() || !IsSqlIdentifier(table) || !md) {
        TCustomMessage::Ask(owner, QStringLiteral("TInfoBox"), ds.metaObject()->className() + QStringLiteral(" ")
                                                                  + ds.objectName(),
                            QStringLiteral("OK"), 1, 1);
        return false;
    }
    SqlConnection& db = md->db();
    // The dataset must be open so its stored field names, titles and current-row values can be
    // read below.
    if (!ds.isOpen())
        ds.open();

    const bool isNew = IsNewKey(keyValue);
    const QStringList defaultList = PipedList(defaults);
    const QStringList excludedList = PipedList(excluded);
    const QList<InfoLine> columns = TableColumns(db, table);
    bool keyIsText = false;
    // Decides whether the key column is text; when several columns match, the last one wins.
    for (const InfoLine& c : columns)
        if (c.field.compare(keyField, Qt::CaseInsensitive) == 0)
            keyIsText = c.kind == InfoKind::Text;

    QList<InfoLine> lines;
    for (const QString& name : ds.storedFieldNames()) {
        const bool isKey = name.compare(keyField, Qt::CaseInsensitive) == 0;
        // A text key (a country code) is not given by the database: a new row needs it typed.
        const bool keyTyped = isKey && isNew && keyIsText;
        // Excluded fields are skipped, except a text key on a new row, which must stay so the
        // operator can type it.
        if (excludedList.contains(name, Qt::CaseInsensitive) && !keyTyped)
            continue;
        InfoLine line;
        line.field = name;
        // A field with no matching table column keeps the Text kind and size 0.
        for (const InfoLine& c : columns)
            if (c.field.compare(name, Qt::CaseInsensitive) == 0) {
                line.kind = c.kind;
                line.size = c.size;
            }
        line.label = ds.field(ds.fieldIndex(name)).title;
        if (isNew) {
            // Each default is split at its first "="; eq > 0 ignores entries such as "=x" or ones
            // with no "=", and a later duplicate overrides an earlier one ("AKTIV=1|AKTIV=0" gives
            // "0").
            for (const QString& d : defaultList) {
                const int eq = int(d.indexOf(QLatin1Char('=')));
                if (eq > 0 && d.left(eq).compare(name, Qt::CaseInsensitive) == 0)
                    line.value = d.mid(eq + 1);
            }
        } else {
            // An existing row takes its values from the dataset's current row.
            line.value = ds.value(name);
        }
        lines << line;
    }

    TInfoBox box(caption, lines, owner);
    if (isNew && keyIsText)
        if (auto* e = qobject_cast<TFocusEdit*>(box.control(keyField)))
            e->setUpperCase(true);
    bool saved = false;
    QVariant newKey = keyValue;
    // The callback captures locals by reference and runs inside Confirm. If it throws, saved stays
    // false and the dialog stays open for another try.
    box.setSave([&](const TInfoBox& b) {
        FieldList fields;
        QString typedKey;
        for (int i = 0; i < b.lineCount(); ++i) {
            const InfoLine& l = b.line(i);
            QString v = b.text(i);
            if (l.field.compare(keyField, Qt::CaseInsensitive) == 0) {
                // The key text is always trimmed and upper-cased, so " hu " is saved as "HU".
                v = v.trimmed().toUpper();
                typedKey = v;
            }
            // Empty numbers go in as NULL, not as an empty text.
            if ((l.kind == InfoKind::Real || l.kind == InfoKind::Integer) && v.isEmpty())
                fields.addNullable(l.field, QVariant());
            else
                fields.add(l.field, v);
        }
        // A new text-keyed row with an empty key is refused by throwing, which SaveGuarded shows.
        // The key field's title replaces "%s" in the message.
        if (isNew && keyIsText && typedKey.isEmpty())
            throw fb::FbError(Translate(QStringLiteral("rec.emptykey"), QStringLiteral("A kulcs (%s) nem lehet üres."))
                                  .replace(QStringLiteral("%s"), ds.field(ds.fieldIndex(keyField)).title));
        if (isNew) {
            const QVariant id = InsertMasterRow(db, table, keyField, fields);
            // A numeric key takes the id the insert returns, while a text key takes the typed
            // value.
            newKey = keyIsText ? QVariant(typedKey) : QVariant(id.toLongLong());
        } else {
            // The update finds the row by the original keyValue, even when the key field itself is
            // among the edited fields.
            UpdateMasterRow(db, table, keyField, keyValue, fields);
        }
        saved = true;
    });
    box.exec();
    if (saved)
        outNewKey = newKey;
    return saved;
}

// --- RecordEdit ------------------------------------------------------------------------------

void RecordEdit(const QString& keyField, const QVariant& keyValue, TDataset& ds, QWidget* owner,
                const QString& defaults, const QString& excluded, const QString& caption)
{
    // Only an invalid or null key stops here; 0 or an empty text goes on to create a new row.
    if (!keyValue.isValid() || keyValue.isNull())
        return;
    const QString name = ds.objectName().toLower();
    bool saved = false;
    QVariant newKey;
    if (name == QLatin1String("tblmnem") || name == QLatin1String("tblgk") || name == QLatin1String("qrykod")
        || name == QLatin1String("tblpartner")) {
        // The dedicated dialogs take integer keys. out starts as the given key, and newKey ends up
        // as a LongLong.
        qint64 out = keyValue.toLongLong();
        if (name == QLatin1String("tblmnem"))
            saved = MnemEdit(keyValue.toLongLong(), owner, out);
        else if (name == QLatin1String("tblgk"))
            saved = GkEdit(keyValue.toLongLong(), owner, out);
        else if (name == QLatin1String("qrykod"))
            saved = KodEdit(keyValue.toLongLong(), owner, out);
        else
            saved = PartnerEdit(keyValue.toLongLong(), owner, out);
        newKey = out;
    } else {
        saved = GenericRecordEdit(keyField, keyValue, ds, newKey, owner, defaults, excluded, caption);
    }
    if (!saved)
        return;
    const bool numeric = newKey.typeId() == QMetaType::LongLong || newKey.typeId() == QMetaType::Int;
    // A numeric key reopens at that row when it is -1 or above (key 12 reopens at 12), otherwise
    // plain reopen; any non-null non-numeric key reopens at that key.
    if (numeric ? newKey.toLongLong() > -1 : !newKey.isNull())
        ds.reopenAt(newKey);
    else
        ds.reopen();
}

} // namespace zorb
