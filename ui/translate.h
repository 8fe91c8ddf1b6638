#pragma once

// Translating windows: every window, when it is created, takes its caption, the captions
// of its labels, buttons, check boxes, group boxes, tab pages and actions, and the hints of
// its tool buttons from the language store by key:
//   <window key>.caption                the window caption
//   <window key>.<object name>          a caption
//   <window key>.<object name>.hint     a tool button's hint
// A caption of one character or none ("-", "X", an icon button) is left alone, and a key
// missing from the store shows the key itself. Help keywords come from zorbhlp.ind.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

namespace zorb {

class LanguageStore;
class TDataFile;

// The language store that windows translate with (owned by the start-up). Without one,
// Translate gives the key (or the default).
void SetCurrentLanguageStore(LanguageStore* store);
LanguageStore* CurrentLanguageStore();
// Current language code, upper case ("HU"); "HU" without a store.
QString CurrentLanguageCode();

QString Translate(const QString& key);
QString Translate(const QString& key, const QString& def);
// Translate("onoff.on") or Translate("onoff.off").
QString OnOffText(bool on);
// Translate(key) with every "|" turned into a line break.
QString TranslateLines(const QString& key);

// Object class names whose caption is translated and those whose hint is (exact class
// names, as the toolkit's meta-object reports them).
bool IsCaptionKind(const QObject* object);
bool IsHintKind(const QObject* object);

// Caption and hint of one object; false when the object has no caption of its own.
QString CaptionOf(const QObject* object);
void SetCaptionOf(QObject* object, const QString& text);

// Translates the window: its caption, then every named object it holds, depth first in
// creation order, then ApplyHelpKeywords.
void TranslateWindow(QWidget* window, const QString& key);

// --- help keywords -------------------------------------------------------------------------

// zorbhlp.ind of the program directory (created empty when missing); set at start.
void SetHelpIndexPath(const QString& path);
QString HelpIndexPath();

// The dynamic property that carries a control's help keyword.
inline constexpr const char* HelpKeywordProperty = "helpKeyword";
QString HelpKeyword(const QWidget* widget);
void SetHelpKeyword(QWidget* widget, const QString& keyword);

// Section = the window's object name: an entry named like the window gives the window's
// keyword, an entry named like one of its controls gives that control's; names beginning
// with ";" and names of no control are skipped.
void ApplyHelpKeywords(QWidget* window);
void ApplyHelpKeywords(QWidget* window, TDataFile& index);

// Entries "notebook@<page>" of a section: page name (lower case) -> keyword.
QHash<QString, QString> PageHelpKeywords(TDataFile& index, const QString& section);

// --- column captions ---------------------------------------------------------------------

// The caption of a dataset column: Translate(lower(prefix + "." + column), "") or, when
// that is empty, def.
QString ColumnCaption(const QString& prefix, const QString& column, const QString& def);

// Every list that shows dataset columns registers how it re-captions them; the
// registration ends with owner. ApplyColumnCaptions runs them all (after a language change).
void RegisterColumnCaptions(QObject* owner, std::function<void()> apply);
void ApplyColumnCaptions();

} // namespace zorb
