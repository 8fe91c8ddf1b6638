#pragma once

// The history of one ticket: a table of its events, oldest first (time, event, station,
// user, what changed, the weights after it). Opened from the ticket editor in view mode and
// from the ticket view of the list.

#include "tickets/tickethistory.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace zorb {

class TFTicketHistory : public QDialog
{
    Q_OBJECT

public:
    // Reads the history of ticket merlegid from db.
    TFTicketHistory(SqlConnection& db, int merlegid, QWidget* owner = nullptr);

    QTableWidget* grhistory = nullptr;
    QPushButton* btnclose = nullptr;

    // The translated name of an event ("ftickethistory.event.<name>").
    static QString EventText(const QString& event);
    // The reader's name of a ticket column or of what an event notes
    // ("ftickethistory.field.<name>"); an unknown one keeps its own name.
    static QString FieldText(const QString& column);
};

// Shows the history of ticket merlegid, modal over owner.
void ShowTicketHistory(SqlConnection& db, int merlegid, QWidget* owner);

} // namespace zorb
