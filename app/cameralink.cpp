/*
 * Creates a TCamera parented to the window and hands it to the measurement. Its texts are
 * translated through Translate, its messages appear as warnings titled with the "merleges" text,
 * and its exceptions are logged against the camera.
 */
#include "app/cameralink.h"

#include "core/errorlog.h"
#include "scale/camera.h"
#include "scale/measure.h"
#include "shell/mainwindow.h"
#include "ui/translate.h"

#include <QMessageBox>

namespace zorb {

TCamera* AttachCamera(Tfmerlegmain& window, Tserial& link, Measurement& measurement)
{
    auto* camera = new TCamera(link, &window);
    camera->setTranslate([](const QString& key, const QString& def) { return Translate(key, def); });
    camera->setMessageHandler([&window](const QString& text) {
        QMessageBox::warning(&window, Translate(QStringLiteral("merleges"), QStringLiteral("Mérleg")), text);
    });
    // Errors are logged, not shown.
    camera->setErrorHandler([camera](const std::exception& e) { LogException(camera, e); });
    measurement.setCamera(camera); // the measurement goes before the window
    return camera;
}

} // namespace zorb
