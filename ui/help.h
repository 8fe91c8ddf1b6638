#pragma once

// Help: a folder of HTML pages per language under the program directory, one page per
// window and notebook page, named by the keywords of zorbhlp.ind:
//   hlp/zorb-<code>/<keyword>.htm    a topic        hlp/zorb-<code>/index.htm  the contents
//   hlp/korvan_felhasznaloi_kezikonyv-<code>.pdf  the manual
// (code in lower case). Pages open in the system's browser, the manual in the PDF viewer.

#include <QString>

#include <functional>

class QWidget;

namespace zorb {

// The program directory that holds hlp/; set at start.
void SetHelpDirectory(const QString& programDir);
QString HelpDirectory();

// The topic file of a keyword: the keyword itself when it already holds ".htm", otherwise
// keyword + ".htm"; empty for an empty keyword.
QString HelpTopicFile(const QString& keyword);
// The first keyword found from widget up through its parents; empty when none has one.
QString HelpKeywordFor(const QWidget* widget);

QString HelpFolder(const QString& code);
QString HelpContentsPath(const QString& code);
QString HelpTopicPath(const QString& code, const QString& keyword);
QString ManualPath(const QString& code);

// Opens the topic of the control (the contents without a topic), the contents, the manual,
// in the current language.
void ShowHelpFor(const QWidget* widget);
void ShowHelpContents();
void ShowManual();

// What opens a help document; by default the desktop's opener, which tells the operator,
// with the document's path, when the file is missing or no program on the system opens it
// (the "m.sugo.nincsfajl" and "m.sugo.nincsnezo" messages). Replaceable (tests keep a record
// instead of starting a browser). Returns the previous opener.
using DocumentOpener = std::function<void(const QString& path)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);

// Gives a window F1 help: F1 opens the topic of the control that has the focus.
void InstallHelpKey(QWidget* window);

} // namespace zorb
