/*
 * Works out help document paths for the current language and opens them through a replaceable
 * opener. Paths start at HelpDirectory, which is the directory set at start or else the
 * application directory, then add hlp/ and the lower-cased language code. A topic comes from the
 * help keyword found by walking up from the focused widget. The opener starts as OpenWithDesktop,
 * which checks the file and warns in the operator's language when it cannot open it.
 */
#include "ui/help.h"

#include "common/dirs.h"
#include "common/process.h"
#include "ui/translate.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QShortcut>
#include <QWidget>

namespace zorb {

namespace {

// Empty until SetHelpDirectory is called; HelpDirectory then falls back to the application
// directory.
QString g_helpDir;

// Tells the operator why a help document did not open, with its path.
void SayNotOpened(const QString& key, const QString& hungarian, const QString& path)
{
    QString text = Translate(key, hungarian);
    // "%s" takes the path in native form and "|" marks line breaks.
    text.replace(QStringLiteral("%s"), QDir::toNativeSeparators(path));
    text.replace(QLatin1Char('|'), QLatin1Char('\n'));
    QMessageBox::warning(QApplication::activeWindow(), Translate(QStringLiteral("m.sugo.cim"), QStringLiteral("Súgó")),
                         text);
}

void OpenWithDesktop(const QString& path)
{
    // A topic may name a place in its page ("page.htm#part"): the file is the page.
    const QString file = path.section(QLatin1Char('#'), 0, 0);
    if (!QFileInfo::exists(file)) {
        SayNotOpened(QStringLiteral("m.sugo.nincsfajl"), QStringLiteral("A fájl nem található:|%s"), file);
        return;
    }
    // A negative result from ShellOpen counts as no program to open the file.
    if (ShellOpen(QStringLiteral("open"), path, QString(), false, ShowMode::Normal, HelpDirectory()) < 0)
        SayNotOpened(QStringLiteral("m.sugo.nincsnezo"),
                     QStringLiteral("Ezen a gépen nincs program, amely megnyitná ezt a fájlt:|%s"), file);
}

DocumentOpener& Opener()
{
    // Created on first use, so the default is in place before any call.
    static DocumentOpener opener = OpenWithDesktop;
    return opener;
}

QString Code(const QString& code)
{
    // "HU" gives the folder "zorb-hu".
    return code.toLower();
}

} // namespace

void SetHelpDirectory(const QString& programDir)
{
    g_helpDir = WithoutTrailingSeparator(programDir);
}

QString HelpDirectory()
{
    return g_helpDir.isEmpty() ? QCoreApplication::applicationDirPath() : g_helpDir;
}

QString HelpTopicFile(const QString& keyword)
{
    const QString k = keyword.trimmed();
    if (k.isEmpty())
        return QString();
    // ".htm" is looked for anywhere in the keyword, so "page.html" or "x.htm#a" stays as it is,
    // while "orders" becomes "orders.htm".
    return k.contains(QLatin1String(".htm"), Qt::CaseInsensitive) ? k : k + QStringLiteral(".htm");
}

QString HelpKeywordFor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString k = HelpKeyword(w);
        // A keyword of only white space counts as none, and the search goes on to the parent.
        if (!k.trimmed().isEmpty())
            return k;
    }
    return QString();
}

QString HelpFolder(const QString& code)
{
    return JoinPath(JoinPath(HelpDirectory(), QStringLiteral("hlp")),
                    QStringLiteral("zorb-") + Code(code));
}

QString HelpContentsPath(const QString& code)
{
    return JoinPath(HelpFolder(code), QStringLiteral("index.htm"));
}

QString HelpTopicPath(const QString& code, const QString& keyword)
{
    const QString file = HelpTopicFile(keyword);
    // Without a keyword the contents page opens.
    return file.isEmpty() ? HelpContentsPath(code) : JoinPath(HelpFolder(code), file);
}

QString ManualPath(const QString& code)
{
    return JoinPath(JoinPath(HelpDirectory(), QStringLiteral("hlp")),
                    QStringLiteral("korvan_felhasznaloi_kezikonyv-") + Code(code)
                        + QStringLiteral(".pdf"));
}

void ShowHelpFor(const QWidget* widget)
{
    Opener()(HelpTopicPath(CurrentLanguageCode(), HelpKeywordFor(widget)));
}

void ShowHelpContents()
{
    Opener()(HelpContentsPath(CurrentLanguageCode()));
}

void ShowManual()
{
    Opener()(ManualPath(CurrentLanguageCode()));
}

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    DocumentOpener old = Opener();
    // An empty opener brings back the desktop default.
    Opener() = opener ? std::move(opener) : DocumentOpener(OpenWithDesktop);
    return old;
}

void InstallHelpKey(QWidget* window)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("qt_helpkey"));
    // F1 acts only while this window is active.
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [window] {
        QWidget* focus = QApplication::focusWidget();
        // The focused control counts only when it lies inside this window; otherwise the window's
        // own topic opens.
        ShowHelpFor(focus && window->isAncestorOf(focus) ? focus : window);
    });
}

} // namespace zorb
