#include "app/settlementlink.h"

#include "core/datamodule.h"
#include "reportwin/previewwindow.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace zorb {

namespace {

const QString kPreviewKey = QStringLiteral("sys.ravepreview");
const QString kPreviewDefault = QStringLiteral("780|560|94");

// "width|height|zoom" of the preview window.
PreviewSettings ReadPreview(const QString& text)
{
    PreviewSettings s;
    const QStringList parts = text.split(QLatin1Char('|'));
    const int w = parts.value(0).trimmed().toInt(), h = parts.value(1).trimmed().toInt();
    const double zoom = parts.value(2).trimmed().toDouble();
    if (w > 0 && h > 0)
        s.size = QSize(w, h);
    if (zoom > 0)
        s.zoom = zoom;
    return s;
}

QString PreviewText(const PreviewSettings& s)
{
    return QStringLiteral("%1|%2|%3").arg(s.size.width()).arg(s.size.height()).arg(qRound(s.zoom));
}

} // namespace

SettlementServices MakeSettlementServices(DataModule& dm)
{
    SettlementServices s;
    const QString reports = QDir(dm.dataDir()).filePath(QStringLiteral("reports"));
    s.reportDir = QFileInfo(reports).isDir() ? reports : dm.dataDir();
    // Fixed reports: one copy, the preview's size and zoom kept from one printout to the next.
    s.preview = [&dm](QWidget* owner, const QString& title, reports::Snapshot snapshot) {
        const QString stored = dm.params() ? dm.params()->readText(kPreviewKey, kPreviewDefault) : kPreviewDefault;
        PreviewSettings settings = ReadPreview(stored);
        settings.copies = 1;
        settings.modal = true;
        const QString back = PreviewText(ShowPreview(title, std::move(snapshot), settings, owner));
        if (back != stored && dm.params())
            dm.writeParam(kPreviewKey, back, kPreviewDefault);
    };
    return s;
}

} // namespace zorb
