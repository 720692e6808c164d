#pragma once

#include <QtGlobal>

// Puts all state of the ERP client back as at a first start: running requests
// cancelled, the account blank (its push id and agent too), the push upload
// idle, no session remembered as ended, an empty configuration, and the
// transport's time-out, CA source and network manager back to their defaults.
// Every test world starts and ends with it.
void resetErpState();

// Ends the session for the ERP client, first of what the switch to sign-in
// does: nothing sent in the session tells the staff member anything from now
// on (a refusal or time-out of a change, shown on the sign-in screen, would
// read as the sign-in's own), what was sent under the app's request receiver
// reaches no one, every running request is cancelled and the account's
// session is removed.
void endErpSession();
// The session requests are sent in now: a new number after each
// endErpSession().
quint64 erpSession();
