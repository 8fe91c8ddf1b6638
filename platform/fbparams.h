#pragma once

// Named statement parameters: ":name" rewritten to the client's "?" placeholders.

#include <QString>
#include <QStringList>

namespace zorb::fb {

// Rewrites ":name" parameters to "?" and returns the names in order (empty when the
// statement keeps its ":" as PSQL). Exposed for the tests.
QString RewriteNamedParams(const QString& sql, QStringList* names);

} // namespace zorb::fb
