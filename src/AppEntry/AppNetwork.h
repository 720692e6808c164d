#pragma once

#include "ImageLoader.h"
#include "NetworkAccess.h"

// The app's network for the life of the application object: make it after
// the application and let it go before. Its kept-alive TLS connections close
// as it goes, and closing one looks up the TLS backend through the
// application object; left to the client's own manager, a child of the
// application, they would close after it and warn of a null connect.
// The ERP client and the picture loader share it, and with it the TLS trust.
class AppNetwork
{
public:
    AppNetwork();
    ~AppNetwork();
    AppNetwork(const AppNetwork &) = delete;
    AppNetwork &operator=(const AppNetwork &) = delete;

private:
    platform::NetworkAccess m_manager;
    platform::NetworkImageLoader m_images;
};
