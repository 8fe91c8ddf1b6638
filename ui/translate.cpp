/*
 * Holds the current language store and translates windows by object name. TranslateWindow sets the
 * title from key.caption, then walks the window and every descendant. Captions of a fixed set of
 * exact classes and of tab pages come from key.name, and tool-button hints from key.name.hint. It
 * then attaches help keywords read from the help index file. Column captions are kept as callbacks
 * tied to owner objects, so ApplyColumnCaptions can run them again, skipping owners that are gone.
 */
#include "ui/translate.h"

#include "core/datafile.h"
#include "core/language.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <vector>

namespace zorb {

namespace {

LanguageStore* g_store = nullptr;
QString g_helpIndex;

// owner turns null when its object is destroyed.
struct CaptionRegistration
{
    QPointer<QObject> owner;
    std::function<void()> apply;
};
std::vector<CaptionRegistration> g_captions;

bool ExactClass(const QObject* o, const char* name)
{
    // Compares the exact class name, so a subclass of QLabel or QPushButton does not count.
    return qstrcmp(o->metaObject()->className(), name) == 0;
}

// The tab widget whose page the widget is, or nullptr.
QTabWidget* TabOwner(const QObject* object)
{
    const QWidget* w = qobject_cast<const QWidget*>(object);
    if (!w || !w->parent())
        return nullptr;
    // A tab page's parent is the tab widget's inner stack, so the tab widget is the grandparent;
    // indexOf confirms the page belongs to it.
    auto* tabs = qobject_cast<QTabWidget*>(w->parent()->parent());
    if (tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0)
        return tabs;
    return nullptr;
}

bool TranslatableName(const QString& name)
{
    // Unnamed objects and Qt's own "qt_" objects are left untranslated.
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

void TranslateObject(QObject* o, const QString& key)
{
    const QString name = o->objectName();
    if (!TranslatableName(name))
        return;
    if (IsHintKind(o)) {
        auto* w = static_cast<QWidget*>(o);
        // Only a text longer than one character is replaced, so empty or one-letter placeholders
        // stay as they are.
        if (w->toolTip().size() > 1) {
            const QString hint = Translate(key + QLatin1Char('.') + name + QStringLiteral(".hint"));
            w->setToolTip(hint);
        }
    }
    if (IsCaptionKind(o) && CaptionOf(o).size() > 1)
        SetCaptionOf(o, Translate(key + QLatin1Char('.') + name));
}

void TranslateTree(QObject* parent, const QString& key)
{
    for (QObject* child : parent->children()) {
        TranslateObject(child, key);
        // Recurses into every descendant, actions and menus included.
        TranslateTree(child, key);
    }
}

QWidget* FindControl(QWidget* window, const QString& name)
{
    const auto all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Names match without regard to case; the first match in findChildren order wins.
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    }
    return nullptr;
}

} // namespace

void SetCurrentLanguageStore(LanguageStore* store)
{
    g_store = store;
}

LanguageStore* CurrentLanguageStore()
{
    return g_store;
}

QString CurrentLanguageCode()
{
    // Falls back to "HU" without a store or without a code.
    return g_store && !g_store->code().isEmpty() ? g_store->code() : QStringLiteral("HU");
}

QString Translate(const QString& key)
{
    // Without a store the key itself comes back.
    return g_store ? g_store->Translate(key) : key;
}

QString Translate(const QString& key, const QString& def)
{
    return g_store ? g_store->Translate(key, def) : def;
}

QString OnOffText(bool on)
{
    return Translate(on ? QStringLiteral("onoff.on") : QStringLiteral("onoff.off"));
}

QString TranslateLines(const QString& key)
{
    QString t = Translate(key);
    t.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return t;
}

bool IsCaptionKind(const QObject* o)
{
    static const char* const kinds[] = {"QLabel",   "QPushButton", "QToolButton", "QRadioButton",
                                        "QCheckBox", "QGroupBox",  "QAction",     "QMenu"};
    for (const char* k : kinds) {
        if (ExactClass(o, k))
            return true;
    }
    return TabOwner(o) != nullptr;
}

bool IsHintKind(const QObject* o)
{
    return ExactClass(o, "QToolButton");
}

QString CaptionOf(const QObject* o)
{
    // A tab page is tested first: its caption is the tab's text, whatever its own class is.
    if (QTabWidget* tabs = TabOwner(o))
        return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(static_cast<const QWidget*>(o))));
    if (auto* l = qobject_cast<const QLabel*>(o))
        return l->text();
    // QAbstractButton covers push, tool, radio and check buttons.
    if (auto* b = qobject_cast<const QAbstractButton*>(o))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(o))
        return g->title();
    if (auto* m = qobject_cast<const QMenu*>(o))
        return m->title();
    if (auto* a = qobject_cast<const QAction*>(o))
        return a->text();
    return QString();
}

void SetCaptionOf(QObject* o, const QString& text)
{
    if (QTabWidget* tabs = TabOwner(o)) {
        tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(o)), text);
        return;
    }
    if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(text);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
}

void TranslateWindow(QWidget* window, const QString& key)
{
    // The title is always replaced, whatever its current length.
    window->setWindowTitle(Translate(key + QStringLiteral(".caption")));
    TranslateObject(window, key);
    TranslateTree(window, key);
    ApplyHelpKeywords(window);
}

void SetHelpIndexPath(const QString& path)
{
    g_helpIndex = path;
}

QString HelpIndexPath()
{
    return g_helpIndex;
}

QString HelpKeyword(const QWidget* widget)
{
    return widget ? widget->property(HelpKeywordProperty).toString() : QString();
}

void SetHelpKeyword(QWidget* widget, const QString& keyword)
{
    widget->setProperty(HelpKeywordProperty, keyword);
}

void ApplyHelpKeywords(QWidget* window)
{
    if (g_helpIndex.isEmpty())
        return;
    try {
        // The index is read again for each window; a DataFileError leaves the window without
        // keywords.
        TDataFile index(g_helpIndex);
        ApplyHelpKeywords(window, index);
    } catch (const DataFileError&) {
        // No usable help index: no keywords.
    }
}

void ApplyHelpKeywords(QWidget* window, TDataFile& index)
{
    const QString section = window->objectName();
    QStringList names;
    index.ReadNames(section, names);
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        // Entries starting with ";" are comments.
        if (name.isEmpty() || name.startsWith(QLatin1Char(';')))
            continue;
        // Read by the raw name, since that is how the entry is stored.
        const QString keyword = index.ReadString(section, raw);
        // An entry named like the section, which is the window's object name, sets the window's
        // own keyword.
        if (name.compare(section, Qt::CaseInsensitive) == 0) {
            SetHelpKeyword(window, keyword);
        } else if (QWidget* control = FindControl(window, name)) {
            SetHelpKeyword(control, keyword);
        }
    }
}

QHash<QString, QString> PageHelpKeywords(TDataFile& index, const QString& section)
{
    QHash<QString, QString> pages;
    QStringList names;
    index.ReadNames(section, names);
    const QString prefix = QStringLiteral("notebook@");
    for (const QString& name : names) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            pages.insert(name.mid(prefix.size()).toLower(), index.ReadString(section, name));
    }
    return pages;
}

QString ColumnCaption(const QString& prefix, const QString& column, const QString& def)
{
    // The key is lower-cased; an empty translation falls back to def.
    const QString text = Translate((prefix + QLatin1Char('.') + column).toLower(), QString());
    return text.isEmpty() ? def : text;
}

void RegisterColumnCaptions(QObject* owner, std::function<void()> apply)
{
    g_captions.push_back({QPointer<QObject>(owner), std::move(apply)});
}

void ApplyColumnCaptions()
{
    // Dead owners are dropped. The loop works on a copy, so a callback that registers more
    // captions does not disturb it, and each owner is checked again because an earlier callback
    // may have destroyed it.
    std::erase_if(g_captions, [](const CaptionRegistration& r) { return r.owner.isNull(); });
    const auto copy = g_captions;
    for (const auto& r : copy) {
        if (r.owner)
            r.apply();
    }
}

} // namespace zorb
