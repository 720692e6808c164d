/*
 * Keeps the installed shell in one file-level pointer: setAppShell() replaces it, appShell()
 * returns it, and it is null until set.
 */
#include "KMAppShell.h"

namespace {
KMAppShell *g_shell = nullptr;
} // namespace

KMAppShell *appShell()
{
    return g_shell;
}

void setAppShell(KMAppShell *shell)
{
    g_shell = shell;
}
