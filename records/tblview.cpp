/*
 * Builds the table browser, a search box over a dataset grid with buttons to pick, add and change
 * rows. ShowTblView resets and attaches the caller's Ttablafilter, reopens the dataset and places
 * a Tftblview near the mouse. Each search keystroke or active toggle then edits that shared filter
 * and reopens the same dataset, so the grid shows the filtered rows. Choose stores the current
 * row's bookmark before accepting. In the modal style, ShowTblView reads it after exec and moves
 * the dataset's cursor there.
 */
#include "records/tblview.h"

#include "widgets/dbgrid.h"
#include "records/recordedit.h"
#include "core/tablafilter.h"
#include "core/errorlog.h"
#include "ui/help.h"
#include "ui/screenscale.h"
#include "ui/translate.h"
#include "widgets/focusedit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zorb {

namespace {

// Buttons are at least 110 by 44 pixels. With auto-default off, no button becomes the dialog's
// default on focus, so Enter in the search box is left to eventFilter.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(110, 44);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TblViewOptions TblViewOptions::Parse(const QString& text)
{
    TblViewOptions o;
    for (const QString& item : text.toLower().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const int eq = int(item.indexOf(QLatin1Char('=')));
        const QString name = (eq < 0 ? item : item.left(eq)).trimmed();
        // An item without "=" has an empty value. So "enbledit" alone leaves editing on, while
        // "enbleditid" alone sets keyEditable false, as any value but "1" does; with repeated
        // "enbleditid" items the last one counts.
        const QString value = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        if (name == QLatin1String("enbledit") && value == QLatin1String("0"))
            o.editEnabled = false;
        else if (name == QLatin1String("enbleditid"))
            o.keyEditable = value == QLatin1String("1");
    }
    return o;
}

QRect TblViewGeometry(const QPoint& mouse, int width, int height, const QRect& screen)
{
    // Worked example: screen 0,0 1920x1080, mouse at (1800,1000), size 800x500. That gives left
    // 1400 and top 750. The right edge pulls left to 1120, the 30-pixel bottom margin pulls top to
    // 550, and the 90% limit of 972 pulls top to 472, giving (1120,472,800,500).
    int left = mouse.x() - width / 2;
    int top = mouse.y() - height / 2;
    if (left + width > screen.right() + 1)
        left = screen.right() + 1 - width;
    if (top + height > screen.bottom() + 1 - 30)
        top = screen.bottom() + 1 - 30 - height;
    // The width cap comes after the edge checks and recentres the window on the screen, dropping
    // the left taken from the mouse.
    if (width > screen.width() * 3 / 4) {
        width = screen.width() * 3 / 4;
        left = screen.left() + (screen.width() - width) / 2;
    }
    const int limit = screen.top() + screen.height() * 9 / 10;
    if (top + height > limit)
        top = limit - height;
    if (top < 0)
        top = 50;
    return QRect(left, top, width, height);
}

QString TblViewTitle(const QString& title)
{
    QString t = title;
    t.remove(QLatin1Char('&'));
    return t;
}

Tftblview::Tftblview(TDataset& ds, Ttablafilter& filter, const QString& keyField, const TblViewOptions& options,
                     const QString& editCaptionKey, QWidget* owner)
    : QDialog(owner), m_ds(ds), m_filter(filter), m_keyField(keyField), m_options(options),
      m_captionKey(editCaptionKey)
{
    setObjectName(QStringLiteral("ftblview"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);

    auto* searchRow = new QHBoxLayout;
    ceflt = new TFocusEdit(this);
    ceflt->setObjectName(QStringLiteral("ceflt"));
    ceflt->setMinimumHeight(36);
    ceflt->setClearButtonEnabled(true);
    btnaktiv = Button(this, "btnaktiv", QStringLiteral("Csak aktívak"));
    btnaktiv->setCheckable(true);
    // Starts checked to match the filter, which ShowTblView resets to active only before this
    // dialog is built.
    btnaktiv->setChecked(true);
    btnfilter = Button(this, "btnfilter", QStringLiteral("Szűrt / Minden"));
    btnfilter->hide();
    searchRow->addWidget(ceflt, 1);
    searchRow->addWidget(btnaktiv);
    searchRow->addWidget(btnfilter);
    top->addLayout(searchRow);

    grdview = new TDBGrid(this);
    grdview->setObjectName(QStringLiteral("grdview"));
    grdview->setDataset(&ds);
    top->addWidget(grdview, 1);

    auto* buttons = new QHBoxLayout;
    btnuj = Button(this, "btnuj", QStringLiteral("&Új"));
    btnedit = Button(this, "btnedit", QStringLiteral("&Módosít"));
    btnok = Button(this, "btnok", QStringLiteral("OK"));
    btnvissza = Button(this, "btnvissza", QStringLiteral("Vissza"));
    buttons->addWidget(btnuj);
    buttons->addWidget(btnedit);
    buttons->addStretch(1);
    buttons->addWidget(btnok);
    buttons->addWidget(btnvissza);
    top->addLayout(buttons);
    btnuj->setVisible(options.editEnabled);
    btnedit->setVisible(options.editEnabled);

    connect(ceflt, &QLineEdit::textChanged, this, Logged(ceflt, [this](const QString& t) { SearchChanged(t); }));
    connect(btnaktiv, &QPushButton::clicked, this, Logged(btnaktiv, [this] { ToggleActive(); }));
    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { Choose(); }));
    // Rejecting leaves m_chosen untouched, so chosen() stays empty.
    connect(btnvissza, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdview, &QAbstractItemView::doubleClicked, this, Logged(grdview, [this] { Choose(); }));
    connect(grdview, &TDBGrid::rowChosen, this, Logged(grdview, [this] { Choose(); }));
    connect(btnuj, &QPushButton::clicked, this, Logged(btnuj, [this] { NewRecord(); }));
    connect(btnedit, &QPushButton::clicked, this, Logged(btnedit, [this] { EditRecord(); }));
    // The filter lets the arrow, page and Enter keys reach the grid and Choose while the operator
    // types in the search box.
    ceflt->installEventFilter(this);

    TranslateWindow(this, QStringLiteral("ftblview"));
    InstallHelpKey(this);
    ceflt->setFocus();
}

int Tftblview::preferredWidth() const
{
    return grdview->totalColumnWidth() + 28;
}

void Tftblview::reopen()
{
    m_ds.close();
    m_ds.setFiltered(true);
    m_ds.open();
}

void Tftblview::SearchChanged(const QString& text)
{
    // The filter text is changed while the dataset is closed and takes effect when it is opened
    // again with filtering on.
    m_ds.close();
    m_filter.filterText = text;
    m_ds.setFiltered(true);
    m_ds.open();
}

void Tftblview::ToggleActive()
{
    m_ds.close();
    m_filter.activeOnly = !m_filter.activeOnly;
    btnaktiv->setChecked(m_filter.activeOnly);
    {
        // Blocking signals keeps clear() from firing textChanged, which would reopen the dataset
        // an extra time through SearchChanged. The filter text is cleared by hand below, and the
        // dataset is reopened once.
        const QSignalBlocker block(ceflt);
        ceflt->clear();
    }
    m_filter.filterText.clear();
    reopen();
}

void Tftblview::Choose()
{
    // With no current row, as in an empty grid, the dialog is still accepted but holds no
    // bookmark, so the caller gets none.
    if (m_ds.currentRow() >= 0)
        m_chosen = m_ds.bookmark();
    else
        m_chosen.reset();
    accept();
}

void Tftblview::NewRecord()
{
    const QString excluded = m_options.keyEditable ? QString() : m_keyField;
    // A new row is requested with key 0 and the text "AKTIV=1", which EditRecord does not pass.
    // Focus returns to the grid after either edit.
    RecordEdit(m_keyField, QVariant(qint64(0)), m_ds, this, QStringLiteral("AKTIV=1"), excluded,
               Translate(m_captionKey));
    grdview->setFocus();
}

void Tftblview::EditRecord()
{
    if (m_ds.currentRow() < 0)
        return;
    const QString excluded = m_options.keyEditable ? QString() : m_keyField;
    RecordEdit(m_keyField, m_ds.keyValue(), m_ds, this, QString(), excluded, Translate(m_captionKey));
    grdview->setFocus();
}

bool Tftblview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ceflt && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            // Navigation keys are handed to the grid and swallowed, so the cursor moves through
            // rows while focus stays in the search box.
            QCoreApplication::sendEvent(grdview, event);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            RunLogged(ceflt, [this] { Choose(); });
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<TBookmark> ShowTblView(QWidget* owner, TblViewStyle style, const QString& title,
                                     const QString& options, const QString& editCaptionKey,
                                     const QString& keyField, Ttablafilter& filter, TDataset& ds)
{
    const QPoint mouse = QCursor::pos();
    const TblViewOptions opts = TblViewOptions::Parse(options);
    // Closing first lets the reset filter, carrying the query's SQL when the dataset is a query,
    // be attached and applied on the next open.
    ds.close();
    filter.Reset();
    if (ds.isQuery())
        filter.SetQuery(ds.sql());
    filter.AttachTo(ds);
    ds.setFiltered(true);
    ds.open();

    auto* view = new Tftblview(ds, filter, keyField, opts, editCaptionKey, owner);
    // The height starts at 500 and both sizes go through ScaleForm; the placement below uses the
    // scaled size. A 1024x768 area is used when neither the owner nor the application has a
    // screen.
    view->resize(view->preferredWidth(), 500);
    ScaleForm(view);
    view->setWindowTitle(TblViewTitle(title));
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    view->setGeometry(TblViewGeometry(mouse, view->width(), view->height(), area));

    // The non-modal browser deletes itself on close, and the call returns none at once; a row
    // picked in it later is not returned here.
    if (style == TblViewStyle::NonModal) {
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setModal(false);
        view->show();
        return std::nullopt;
    }
    view->exec();
    // The choice is copied out before the dialog is deleted. The cursor is then set on the chosen
    // row, so callers can read its fields straight from ds.
    const std::optional<TBookmark> chosen = view->chosen();
    delete view;
    if (chosen)
        ds.gotoBookmark(*chosen);
    return chosen;
}

} // namespace zorb
