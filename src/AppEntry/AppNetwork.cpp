#include "AppNetwork.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"

AppNetwork::AppNetwork()
{
    IDNetWorking::setNetworkAccessManager(&m_manager);
    m_images.setNetworkAccessManager(&m_manager);
    // The configured CAs, read per download since the configuration is
    // loaded later. No client certificate: it identifies the device to the
    // ERP alone, not to every host a picture address names.
    m_images.setTlsSource(
        [] { return IDNetWorking::sslConfiguration(KMAppConfig::current(), false); });
    platform::ImageLoader::setPlainHttpCheck(
        [](const QString &host) { return KMAppConfig::current().allowsPlainHttp(host); });
    platform::ImageLoader::setInstance(&m_images);
}

AppNetwork::~AppNetwork()
{
    platform::ImageLoader::setInstance(nullptr);
    platform::ImageLoader::setPlainHttpCheck({});
    IDNetWorking::cancelAllRequest();
    IDNetWorking::setNetworkAccessManager(nullptr);
}
