/*
 * Shows a lost database connection on screen and reports failed actions. ConnectionNotice follows
 * the watch's lost and restored signals. On loss it puts a TConnectionBanner on each visible
 * top-level window that TakesBanner accepts, and, through an application-wide event filter, on
 * windows shown later. On restore it removes the filter and every banner. Each banner pushes its
 * window's top contents margin down by its own height and remembers what it added, so release
 * gives back exactly that.
 */
#include "ui/connectionnotice.h"

#include "common/textformat.h"
#include "core/connectionwatch.h"
#include "core/errorlog.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace zorb {

namespace {

// Lets bannerOf find a window's banner among its direct children.
const QString kBannerName = QStringLiteral("lbldbnotice");

// Windows that carry the strip: real windows, not menus, hints or message boxes.
bool TakesBanner(const QWidget* w)
{
    if (!w || !w->isWindow() || qobject_cast<const TConnectionBanner*>(w))
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    // Message boxes get no strip, since it would cover their text.
    return !qobject_cast<const TCustomMessage*>(w) && !qobject_cast<const QMessageBox*>(w);
}

QString LostTimeText(const QDateTime& at)
{
    // Empty when the watch holds no valid time. Otherwise the time alone for today, and two-digit
    // year, month and day before it for an earlier day.
    if (!at.isValid())
        return QString();
    return at.date() == QDate::currentDate() ? at.toString(QStringLiteral("hh:mm:ss"))
                                              : at.toString(QStringLiteral("yy-MM-dd hh:mm:ss"));
}

} // namespace

TConnectionBanner::TConnectionBanner(QWidget* window) : QLabel(window)
{
    setObjectName(kBannerName);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // The banner paints its own red background, which the style sheet below sets.
    setAutoFillBackground(true);
    // The strip covers the top of the window but takes no click: what lies under it still
    // works for the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel { background: #b00000; color: white; font-weight: bold; "
                                 "padding: 5px 12px; }"));
    QFont f = font();
    // The inherited size is made 15% larger.
    f.setPointSizeF(f.pointSizeF() * 1.15);
    setFont(f);
}

void TConnectionBanner::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const int w = window->width();
    // With word wrap the height depends on the width, so heightForWidth is asked first; sizeHint
    // is used when it reports no value.
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    // The margin changes only by the difference, so repeated calls do not pile up. With a top
    // margin of 9 and h 30 it becomes 39; if h later becomes 48 it becomes 39 - 30 + 48 = 57.
    if (h != m_addedTop) {
        QMargins m = window->contentsMargins();
        m.setTop(std::max(0, m.top() - m_addedTop + h));
        m_addedTop = h;
        window->setContentsMargins(m);
    }
    setGeometry(0, 0, w, h);
    // Keeps the strip above children added after it.
    raise();
}

void TConnectionBanner::release()
{
    QWidget* window = parentWidget();
    if (!window || m_addedTop == 0)
        return;
    QMargins m = window->contentsMargins();
    // Takes away only what place added; max(0) keeps the margin from going negative if it was
    // lowered in the meantime.
    m.setTop(std::max(0, m.top() - m_addedTop));
    m_addedTop = 0;
    window->setContentsMargins(m);
}

ConnectionNotice::ConnectionNotice(ConnectionWatch& watch, QObject* parent) : QObject(parent), m_watch(watch)
{
    // The handlers run in this object's thread context and stop when it is destroyed.
    connect(&m_watch, &ConnectionWatch::lost, this, [this] { showBanners(); });
    connect(&m_watch, &ConnectionWatch::restored, this, [this] { removeBanners(); });
    SetFailureNotice([this](const QObject*, const std::exception& e) { tellFailure(e); });
    // Offline already at construction: the strips appear at once, with no lost signal needed.
    if (!m_watch.online())
        showBanners();
}

ConnectionNotice::~ConnectionNotice()
{
    // The hook is cleared first, so no failure reaches this object while it is going.
    SetFailureNotice({});
    removeBanners();
}

QString ConnectionNotice::bannerText() const
{
    return FormatTexts(Translate(QStringLiteral("dbkapcsolat.nincs"),
                                 QStringLiteral("Az adatbázis nem érhető el — újrakapcsolódás… (%s óta)")),
                       {LostTimeText(m_watch.lostAt())});
}

QString ConnectionNotice::failureText()
{
    return Translate(QStringLiteral("dbkapcsolat.muvelet"),
                     QStringLiteral("Az adatbázis nem érhető el, a művelet nem fejeződött be.|A program újra "
                                    "kapcsolódik; utána próbálja újra (egy félbeszakadt mentésnél előbb nézze meg, "
                                    "megtörtént-e)."));
}

QString ConnectionNotice::failureCaption()
{
    return Translate(QStringLiteral("dbkapcsolat.cim"), QStringLiteral("Adatbázis"));
}

TConnectionBanner* ConnectionNotice::bannerOf(const QWidget* window)
{
    return window ? window->findChild<TConnectionBanner*>(kBannerName, Qt::FindDirectChildrenOnly) : nullptr;
}

void ConnectionNotice::showBanners()
{
    // Acts on the watch's current state, not on the signal alone.
    if (m_watch.online())
        return;
    // m_shown records that the filter is installed, so it is installed and removed only once.
    if (!m_shown) {
        m_shown = true;
        // Windows opened while the database is away get the strip too.
        qApp->installEventFilter(this);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && TakesBanner(w))
            addBanner(w);
    }
    // Existing strips get the current text and are placed again, since a new text can change their
    // height.
    const QString text = bannerText();
    for (const QPointer<TConnectionBanner>& b : m_banners) {
        if (b) {
            b->setText(text);
            b->place();
        }
    }
}

void ConnectionNotice::addBanner(QWidget* window)
{
    // One strip per window.
    if (bannerOf(window))
        return;
    auto* banner = new TConnectionBanner(window);
    banner->setText(bannerText());
    banner->place();
    banner->show();
    // Held by QPointer: a strip destroyed together with its window turns null and is skipped.
    m_banners << banner;
}

void ConnectionNotice::removeBanners()
{
    if (m_shown) {
        qApp->removeEventFilter(this);
        m_shown = false;
    }
    for (const QPointer<TConnectionBanner>& b : m_banners) {
        if (b) {
            // The margin goes back before the strip is deleted, while the window is still its
            // parent.
            b->release();
            delete b.data();
        }
    }
    m_banners.clear();
}

bool ConnectionNotice::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // A window shown while offline gets its strip here.
            if (TakesBanner(w) && !bannerOf(w))
                addBanner(w);
        }
        break;
    case QEvent::Resize:
    case QEvent::ChildAdded:
        if (watched->isWidgetType()) {
            if (TConnectionBanner* b = bannerOf(static_cast<QWidget*>(watched)))
                QTimer::singleShot(0, b, [b] { b->place(); });
        }
        break;
    default:
        break;
    }
    // The event is never swallowed.
    return QObject::eventFilter(watched, event);
}

void ConnectionNotice::tellFailure(const std::exception& e)
{
    // Only unavailability errors are told. m_telling allows one pending or open box at a time;
    // failures in the meantime are dropped.
    if (!m_watch.isUnavailable(e) || m_telling)
        return;
    // Told from the event loop: the failure may have come out of any event (a paint too).
    m_telling = true;
    QTimer::singleShot(0, this, [this] {
        // An open modal dialog owns the box first, so the box comes up above it.
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
        TCustomMessage::Ask(owner, failureCaption(), failureText(), QStringLiteral("OK"), 1, 1);
        m_telling = false;
    });
}

} // namespace zorb
