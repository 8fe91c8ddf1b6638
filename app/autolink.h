#pragma once

// The automatic weighing on the main window: the "auto mód" button beside the ticket list
// opens the automatic window (weighing/autowindow.h), whose template ticket is held by a
// ticket editor in template mode; remote messages of the TCP weight server go to the
// window's log while it is open.

#include "ticketpages/ticketeditor.h"
#include "weighing/autowindow.h"

#include <functional>
#include <memory>

namespace zorb {

class DataModule;
class Tfmerlegmain;
class Tserial;

// The TFILE key of the template and of the remote running flag.
inline const QString kAutoTemplateKey = QStringLiteral("sys.remotecontroll.sablon");
inline const QString kRemoteRunningKey = QStringLiteral("sys.remotecontroll.futasban");

// The template as a ticket editor without weighing that never saves on closing, loaded from
// and stored to TFILE of env.db.
std::unique_ptr<AutoTemplate> MakeEditorTemplate(const TicketEnv& env, const TicketEditorServices& services,
                                                 QWidget* owner);

// The window's services on env.db (template, remote flag, question box, and the weighing
// journal of the editor services); showTicket and remoteButton are left to the caller.
AutoWindowServices MakeAutoWindowServices(const TicketEnv& env,
                                          std::function<TicketEditorServices()> editorServices);

// Registers the button and the remote messages on window (before its Create()). Every
// argument outlives the window.
void AttachAutoWeighing(Tfmerlegmain& window, Tserial& link, DataModule& dm, const TicketEnv& env,
                        std::function<TicketEditorServices()> editorServices);

} // namespace zorb
