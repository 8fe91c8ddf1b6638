#pragma once

// What the settlement windows need from other folders; the program wires them.

#include "reports/snapshot.h"

#include <QString>

#include <functional>

class QWidget;

namespace zorb {

struct SettlementServices
{
    // Shows a report run's pages in the report preview, modally; title is the preview's.
    std::function<void(QWidget* owner, const QString& title, reports::Snapshot snapshot)> preview;
    // The folder of the report project files (the data directory).
    QString reportDir;
    // The company header of printouts and the producer text of the statistics footer.
    QString companyName;
    QString producer = QStringLiteral("DELVOR BT.");
};

} // namespace zorb
