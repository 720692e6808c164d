#include "AppNetwork.h"

#include "IDNetWorking.h"

AppNetwork::AppNetwork()
{
    IDNetWorking::setNetworkAccessManager(&m_manager);
}

AppNetwork::~AppNetwork()
{
    IDNetWorking::cancelAllRequest();
    IDNetWorking::setNetworkAccessManager(nullptr);
}
