/*
 * Adds a hidden service menu to the options button. A ServiceMenu owned by the window filters the
 * button's mouse releases and opens the menu on Shift+right-click. From the menu the operator can
 * toggle the serial log, recalculate drying for every listed ticket, or run an SQL script against
 * the weighing or program database. While the serial log runs, each logged packet also appears in
 * the status bar.
 */
#include "app/servicelink.h"

#include "common/dirs.h"
#include "core/datamodule.h"
#include "core/errorlog.h"
#include "platform/dataset.h"
#include "platform/fbdatabase.h"
#include "scale/tserial.h"
#include "shell/mainwindow.h"
#include "ticketpages/ticketlistpage.h"
#include "tickets/delimitedexport.h"
#include "tickets/ticketlist.h"
#include "ui/translate.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

namespace zorb {

namespace {

// The listed tickets with the columns the recalculation reads.
QList<TicketRow> ListedRows(TDataset& ds)
{
    // All rows are fetched first, so the recalculation covers the whole list and not only the rows
    // fetched so far.
    while (!ds.atEnd())
        ds.fetchMore();
    static const char* const columns[] = {"MERLEGID", "NETTO", "CIKK", "SZARITALG", "SZEMET", "VIZ",
                                          "ELOROSTA", "ROSTA", "VIZELVONAS", "TISZTA"};
    QList<int> fields;
    // Column indexes are looked up once. A column the dataset lacks gives -1 and is left out of
    // every row, so each row carries only the columns that exist.
    for (const char* c : columns)
        fields << ds.fieldIndex(QString::fromLatin1(c));
    QList<TicketRow> rows;
    rows.reserve(ds.fetchedRows());
    for (int r = 0; r < ds.fetchedRows(); ++r) {
        TicketRow row;
        for (int i = 0; i < int(std::size(columns)); ++i)
            if (fields.at(i) >= 0)
                row.insert(QString::fromLatin1(columns[i]), ds.value(r, fields.at(i)));
        rows << row;
    }
    return rows;
}

class ServiceMenu : public QObject
{
public:
    ServiceMenu(Tfmerlegmain& window, DataModule& dm, Tserial& link, const TicketEnv& env)
        : QObject(&window), m_window(window), m_button(window.btnopcio), m_dm(dm), m_link(link), m_env(env)
    {
        // The filter sees the button's events before the button does, so a release it consumes
        // never reaches the button.
        m_button->installEventFilter(this);
        // While the serial log runs, every packet it writes is shown in the status bar.
        connect(&link, &Tserial::packetLogged, &window, [this](const QString& text) { m_window.setStatusText(text); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The button is known by its address: while the main window is being destroyed its
        // children still get events, and the window's own members are gone by then.
        if (watched == m_button && event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            // Only a right-button release with Shift held opens the menu and is consumed; every
            // other event goes on as normal.
            if (me->button() == Qt::RightButton && (me->modifiers() & Qt::ShiftModifier)) {
                RunLogged(&m_window, [this] { showMenu(); });
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void showMenu()
    {
        QMenu menu(&m_window);
        menu.setObjectName(QStringLiteral("MenuSrv"));
        // The label names what choosing it will do: onoff.off while the log is on, onoff.on while
        // it is off.
        QAction* log = menu.addAction(Translate(QStringLiteral("fmain.mnuseriallog"), QStringLiteral("Soros napló "))
                                      + Translate(m_link.logger().isOn() ? QStringLiteral("onoff.off")
                                                                         : QStringLiteral("onoff.on")));
        log->setObjectName(QStringLiteral("acseriallog"));
        QAction* recalc = menu.addAction(Translate(QStringLiteral("fmain.acrecalc"),
                                                   QStringLiteral("Terményszárítás újrakalkulálása")));
        recalc->setObjectName(QStringLiteral("acrecalc"));
        QAction* import = menu.addAction(Translate(QStringLiteral("fmain.acimport"), QStringLiteral("Adatimport")));
        import->setObjectName(QStringLiteral("acimport"));
        QAction* zorbImport = menu.addAction(Translate(QStringLiteral("fmain.aczorbimport"), QStringLiteral("ZORB Import")));
        zorbImport->setObjectName(QStringLiteral("aczorbimport"));
        // exec blocks until a choice is made; cancelling returns null, which matches none of the
        // actions.
        QAction* chosen = menu.exec(QCursor::pos());
        if (chosen == log)
            m_link.SerialLog(m_link.logger().isOn() ? 0 : 1);
        else if (chosen == recalc)
            recalculate();
        else if (chosen == import)
            importScript(m_dm.weighingDb());
        else if (chosen == zorbImport)
            importScript(m_dm.programDb());
    }

    void recalculate()
    {
        auto* page = m_window.findChild<TTicketListPage*>();
        if (!page || !page->dataset().isOpen())
            return;
        // The current ticket's key is saved first, so Requery can return to it after the
        // recalculation.
        const QVariant key = page->dataset().keyValue();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The wait cursor is restored on both the normal path and the throwing path, and the
        // exception is rethrown to RunLogged in eventFilter.
        try {
            RecalcDrying(m_env, ListedRows(page->dataset()));
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        page->Requery(key); // the list stays on the same ticket
    }

    void importScript(SqlConnection& target)
    {
        const QString file = QFileDialog::getOpenFileName(&m_window, QString(), m_dm.programDir(),
                                                          QStringLiteral("SQL (*.sql *.SQL)"));
        if (file.isEmpty())
            return;
        try {
            // Only fb::FbError is caught here; the import log is written to !adatimport.log in the
            // program folder.
            SqlImport(target, file, JoinPath(m_dm.programDir(), QStringLiteral("!adatimport.log")));
        } catch (const fb::FbError& e) {
            // Nothing of the script stays; the operator sees why.
            LogException(&m_window, e);
            QMessageBox::warning(&m_window, Translate(QStringLiteral("fmain.acimport"), QStringLiteral("Adatimport")),
                                 e.text());
        }
    }

    Tfmerlegmain& m_window;
    QObject* m_button; // the options button, compared only
    DataModule& m_dm;
    Tserial& m_link;
    // m_env is held by reference, so the TicketEnv passed to AttachServiceMenu must outlive the
    // window.
    const TicketEnv& m_env;
};

} // namespace

void AttachServiceMenu(Tfmerlegmain& window, DataModule& dm, Tserial& link, const TicketEnv& env)
{
    // The window owns the menu through the QObject parent set in the constructor, so the pointer
    // is not kept.
    new ServiceMenu(window, dm, link, env);
}

} // namespace zorb
