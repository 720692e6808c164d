#pragma once

namespace platform {

// How every service is installed: main() (or a test) hands in the
// implementation to use; nullptr returns to the default this machine has,
// which `T::defaultInstance()` makes on first use. The caller keeps ownership.
template <class T> class Installable
{
public:
    static T &instance() { return s_installed ? *s_installed : T::defaultInstance(); }
    static void setInstance(T *service) { s_installed = service; }
    static bool isInstalled() { return s_installed != nullptr; }

private:
    static inline T *s_installed = nullptr;
};

} // namespace platform
