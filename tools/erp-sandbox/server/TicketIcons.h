#pragma once

#include "ErpService.h"

#include <QByteArray>
#include <QString>

// The ticket-type icons ("GET /icons/<name>.png") that the ticket types of
// the demo data name in their "ico_url": small tickets in each type's colour,
// drawn when asked, at the size the owner list shows them.
namespace TicketIcons {

inline constexpr int kWidth = 23;
inline constexpr int kHeight = 18;

bool handles(const QString &path);
// The PNG of a known icon; empty for any other path.
QByteArray iconPng(const QString &path);
HttpReply get(const QString &path);

} // namespace TicketIcons
