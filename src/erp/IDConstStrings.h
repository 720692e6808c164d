#pragma once

#include <QString>

inline const QString IDConstStringRequestTimeout = QStringLiteral("请求超时，请稍后重试");
inline const QString IDConstStringRequesting = QStringLiteral("正在请求，请稍后");
inline const QString IDConstStringRequestSucceeded = QStringLiteral("请求成功");
inline const QString IDConstStringRequestFailed = QStringLiteral("请求失败，请稍后重试");
inline const QString IDConstStringNetworkUnavailable = QStringLiteral("当前网络不可用，请检查网络");
inline const QString IDConstStringNoData = QStringLiteral("暂无数据");
// A parameter value that would change the meaning of the parameter text:
// the one character the parameter text cannot carry, named for the user.
inline const QString IDConstStringIllegalParameter = QStringLiteral("不能包含字符&");
