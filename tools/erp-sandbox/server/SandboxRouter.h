#pragma once

#include "ErpService.h"
#include "GiftPictures.h"
#include "HttpRequestParser.h"
#include "MapService.h"

// Sends each request to the ERP endpoints, the map look-ups, the gift
// pictures or the ticket-type icons; anything else is a JSON 404 or 405.
HttpReply routeRequest(ErpService &erp, const MapService &map, const GiftPictures &pictures,
                       const HttpRequest &request);
