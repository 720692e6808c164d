#pragma once

// Puts all state of the ERP client back as at a first start: running requests
// cancelled, the account blank (its push id and agent too), the push upload
// idle, no session remembered as ended, an empty configuration, and the
// transport's time-out, CA source and network manager back to their defaults.
// Every test world starts and ends with it.
void resetErpState();
