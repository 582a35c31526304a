/*
 * Gathers small helpers that mostly hand their work on: toasts, the browser and the clipboard go
 * out through seams, while expiry stamps live in KV. recordExpire and isExpired form a pair, the
 * first storing the current time and the second measuring from it, both on kclock. Upload keys
 * join the user id, or the time when there is none, to a fresh UUID. No state is kept here.
 */
#include "core/functions.h"

#include "utils/Clock.h"
#include "utils/IdGen.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/kv/KV.h"
#include "core/PackageUtils.h"
#include "utils/logger.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

namespace functions {

void toast(const QString &message) { seams::showToast(message, false); }

void toastError(const QString &message) { seams::showToast(message, true); }

bool recordExpire(const QString &key) { return KV::saveUserInt(key, kclock::nowMs()); }

bool isExpired(const QString &key, qint64 intervalMs)
{
    const std::optional<qint64> stamp = KV::getUserInt(key);
    if (!stamp)
        return true;
    // The limit itself still counts as fresh: with stamp 1000 and interval 500, time 1500 gives
    // false and 1501 gives true.
    return kclock::nowMs() - *stamp > intervalMs;
}

QString md5_encode(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString encodePwd(const QString &password) { return md5_encode(password); }

std::optional<QString> getUploadFileKey(int kind)
{
    switch (kind) {
    case 1:
    case 2:
        return _generateUploadFileKey(std::nullopt);
    case 3:
        return _generateUploadFileKey(QStringLiteral("importfile/"));
    default:
        return std::nullopt;
    }
}

QString _generateUploadFileKey(const std::optional<QString> &prefix)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kclock::nowMs());
    QString user = session_hooks::userIdOrEmpty();
    // Without a user id the key starts with the local time to the second; the UUID keeps two keys
    // from the same second apart.
    if (user.isEmpty())
        user = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString uuid = QUuid::createUuid().toString(QUuid::Id128);
    return prefix.value_or(QString()) + user + QLatin1Char('_') + uuid;
}

void openUrl(const QString &url)
{
    const QString scheme = QUrl(url.trimmed()).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        toast(QStringLiteral("暂未支持"));
        return;
    }
    const QString full = PackageUtils::beautyWebUrl(url.trimmed());
    logger::d(QStringLiteral("openUrl=") + full);
    seams::openUrl(full);
}

void copyToClipboard(const QString &text, const QString &message)
{
    // Returns before the toast too, so no message appears when nothing was copied.
    if (text.isEmpty())
        return;
    // No haptic tap: desktop systems have none.
    seams::copyText(text);
    toast(message);
}

QString getFileName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString getCategoryFirstChar(const std::optional<QString> &name)
{
    if (!name || name->isEmpty()) {
        logger::d(QStringLiteral("getCategoryFirstChar: empty name"));
        return QStringLiteral("-");
    }
    const QString &n = *name;
    // An emoji outside the 16-bit range takes two QChars; taking one would leave half a surrogate
    // pair.
    if (n.size() >= 2 && n.at(0).isHighSurrogate() && n.at(1).isLowSurrogate())
        return n.left(2);
    return n.left(1);
}

double string2Double(const QString &text) { return KLMoneyFormatter::string2Double(text); }

qint64 generateId() { return id_gen::next(); }

} // namespace functions
