#pragma once

#include <QtGlobal>

namespace ui {

// What the files of the table view share.

// The heights of the pull-to-refresh header and the load-more footer, which
// their own code makes and the layout makes room for.
inline constexpr qreal kTableRefreshHeight = 50;
inline constexpr qreal kTableLoadMoreHeight = 44;

// A new item for a row, section header or footer (View::listItem()). Items
// are told apart across every list of the app.
quint64 newTableItem();

} // namespace ui
