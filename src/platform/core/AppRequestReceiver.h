#pragma once

class QObject;

namespace platform {

// The receiver of the requests whose answers outlive any screen: a toast on
// the window after the screen that asked has gone, a call that still goes
// out, an archive that is still written. A child of the application, made on
// first use; what only the screen does with such an answer goes through
// whileAlive() (WhileAlive.h). Deleting it drops and stops every such
// request, as the end of the session they were sent in does (the next one
// gets a new receiver), and a test when its app ends.
QObject *appRequestReceiver();

} // namespace platform
