#include "app/settlementlink.h"

#include "core/datamodule.h"
#include "reportwin/previewwindow.h"

#include <QDir>
#include <QFileInfo>

namespace zorb {

SettlementServices MakeSettlementServices(DataModule& dm)
{
    SettlementServices s;
    const QString reports = QDir(dm.dataDir()).filePath(QStringLiteral("reports"));
    s.reportDir = QFileInfo(reports).isDir() ? reports : dm.dataDir();
    s.preview = [](QWidget* owner, const QString& title, reports::Snapshot snapshot) {
        PreviewSettings settings;
        settings.modal = true;
        ShowPreview(title, std::move(snapshot), settings, owner);
    };
    return s;
}

} // namespace zorb
