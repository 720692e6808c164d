#pragma once

#include "ErpService.h"
#include "HttpRequestParser.h"
#include "MapService.h"

// Sends each request to the ERP endpoints or the map look-ups; anything
// else is a JSON 404 or 405.
HttpReply routeRequest(ErpService &erp, const MapService &map, const HttpRequest &request);
