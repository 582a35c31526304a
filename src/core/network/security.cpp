#include "core/network/security.h"

#include "utils/Clock.h"
#include "deploy_config.h"

#include <QCryptographicHash>

namespace security {
namespace {
// The fixed number added into the request id. Deployments give it as decimal digits; a value
// that is not (the build's placeholders) is turned into a stable number so both sides agree.
qint64 fixedNumber()
{
    static const qint64 n = [] {
        const QString s = QString::fromUtf8(deploy::kSignSecret1);
        bool ok = false;
        const qint64 v = s.toLongLong(&ok);
        if (ok)
            return v;
        return md5Hex(s).left(7).toLongLong(nullptr, 16) % 100000000;
    }();
    return n;
}
} // namespace

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString buildRequestIdAt(qint64 epochSec, qint64 versionCode, const QString &pkg, const QString &ctrl,
                         const QString &act)
{
    const qint64 sum = epochSec + versionCode + fixedNumber();
    return md5Hex(pkg + QString::number(sum) + ctrl + act + QString::fromUtf8(deploy::kSignSecret2));
}

QString buildRequestId(qint64 versionCode, const QString &pkg, const QString &ctrl, const QString &act)
{
    return buildRequestIdAt(kclock::nowMs() / 1000, versionCode, pkg, ctrl, act);
}

QString _encreqid(const QString &reqId)
{
    return md5Hex(reqId + QString::fromUtf8(deploy::kSignSecret4));
}

QString buildRequestToken(const QString &reqId, const QString &ctrl, const QString &act)
{
    return md5Hex(reqId + QString::fromUtf8(deploy::kSignSecret3) + ctrl + _encreqid(reqId) + act);
}

} // namespace security
