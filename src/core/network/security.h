#pragma once
#include <QString>
#include <QtGlobal>

// The request id and request token that let the server check that a request comes from this
// app and is fresh. The fixed parts are shared with the server and live here alone.
namespace security {
QString md5Hex(const QString &text);
// Uses the current second of the program's clock.
QString buildRequestId(qint64 versionCode, const QString &pkg, const QString &ctrl, const QString &act);
// The same for a given second (the server side checks a window of seconds).
QString buildRequestIdAt(qint64 epochSec, qint64 versionCode, const QString &pkg, const QString &ctrl,
                         const QString &act);
QString buildRequestToken(const QString &reqId, const QString &ctrl, const QString &act);
QString _encreqid(const QString &reqId);
} // namespace security
