#pragma once

// The database away, as the operator sees it (the watch itself is core/connectionwatch.h).
// While the watch is offline, every window of the program carries a red strip along its
// top edge (its laid-out content moves down under it), "Az adatbázis nem érhető el — újrakapcsolódás… (12:03:04 óta)" in the
// operator's language with the time the connection was lost: the windows open at that
// moment and those opened later (message boxes excepted: the strip would cover their
// text). When the watch is online again the strips go. An action that failed because the
// database cannot be reached says so in a message box (the failure notice of
// core/errorlog.h) instead of ending without a word.

#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>

#include <exception>

namespace zorb {

class ConnectionWatch;

// The strip on one window (object name "lbldbnotice").
class TConnectionBanner : public QLabel
{
    Q_OBJECT

public:
    explicit TConnectionBanner(QWidget* window);
    // Along the top edge of its window, the window's top margin widened by its height so
    // that the window's layout puts nothing under it.
    void place();
    // Gives the window its margin back (before the strip goes).
    void release();

private:
    int m_addedTop = 0;
};

class ConnectionNotice : public QObject
{
    Q_OBJECT

public:
    // Installs the failure notice; watch outlives this.
    explicit ConnectionNotice(ConnectionWatch& watch, QObject* parent = nullptr);
    // Takes the strips and the failure notice away.
    ~ConnectionNotice() override;

    // The strip's text for the moment of the loss (translated, "%s" = the time).
    QString bannerText() const;
    // The message of an action that failed because the database cannot be reached.
    static QString failureText();
    static QString failureCaption();

    // The strip of a window, nullptr when it has none.
    static TConnectionBanner* bannerOf(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBanners();
    void removeBanners();
    void addBanner(QWidget* window);
    void tellFailure(const std::exception& e);

    ConnectionWatch& m_watch;
    QList<QPointer<TConnectionBanner>> m_banners;
    bool m_shown = false;
    bool m_telling = false;
};

} // namespace zorb
