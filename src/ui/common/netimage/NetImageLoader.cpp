/*
 * Fetches pictures by address and hands them out as raw bytes or as pixmaps drawn to a wanted
 * size. A request marks the address as running, then on a later turn of the event loop tries the
 * disk copy and, failing that, the network. Both ways end in finish, which clears the running
 * mark, records a failure, updates the waiting widgets and emits the signal. The maps share one
 * key, the fully encoded address. Bytes and drawn pixmaps sit in separate caches with their own
 * budgets, so either can be evicted while the other stays.
 */
#include "ui/common/netimage/NetImageLoader.h"

#include "ui/base/Monotonic.h"
#include "utils/PrivateFiles.h"
#include "utils/logger.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>

namespace {
// Budgets and insert costs are both in KB. The largest download, 20 MB, costs 20480 of these
// 24576; QCache deletes at once an object that costs more than the whole budget.
constexpr int kBytesBudgetKb = 24 * 1024;
constexpr int kDrawnBudgetKb = 48 * 1024;
// Counts time without any bytes moving, not the whole transfer, so a slow download that keeps
// progressing is not cut.
constexpr int kTransferTimeoutMs = 20000;

QString keyOf(const QUrl &url) { return url.toString(QUrl::FullyEncoded); }

bool looksLikeSvg(const QByteArray &bytes)
{
    // Only the first 1024 bytes are searched: after an XML declaration or a comment, the svg tag
    // must begin within them, or the bytes are treated as a raster picture.
    const QByteArray head = bytes.left(1024).trimmed();
    return head.startsWith("<svg") || ((head.startsWith("<?xml") || head.startsWith("<!--")) && head.contains("<svg"));
}

// Only pictures are kept: an error page or a cut-off body is a failure, not a cache entry.
bool isPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    if (looksLikeSvg(bytes))
        return QSvgRenderer(bytes).isValid();
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    return reader.canRead();
}

// Returns an image of exactly the given size, with transparency where the picture does not reach,
// or a null image when the bytes do not decode. A 200x100 picture in a 50x50 box becomes 100x50
// under Cover, drawn at x = -25 so both sides are cropped; under Contain it becomes 50x25, drawn
// at y = 12.5.
QImage drawInto(const QByteArray &bytes, const QSize &size, NetImageLoader::Fit fit)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (looksLikeSvg(bytes)) {
        QSvgRenderer svg(bytes);
        if (!svg.isValid())
            return {};
        // The proportions come from the view box, then from the default size; with neither, the
        // drawing is taken to have the shape of the target and fills it.
        QSizeF natural = svg.viewBoxF().size();
        if (natural.isEmpty())
            natural = svg.defaultSize();
        if (natural.isEmpty())
            natural = size;
        const QSizeF drawn = natural.scaled(QSizeF(size), fit == NetImageLoader::Fit::Cover ? Qt::KeepAspectRatioByExpanding
                                                                                            : Qt::KeepAspectRatio);
        svg.render(&p, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn));
        return out;
    }
    QImage img = QImage::fromData(bytes);
    if (img.isNull())
        return {};
    const QImage scaled = img.scaled(size, fit == NetImageLoader::Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
    p.drawImage(QPointF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0), scaled);
    return out;
}
} // namespace

NetImageLoader *NetImageLoader::instance()
{
    // Never deleted, so widgets can call it for as long as they live. It belongs to the thread of
    // the first caller, where its timers and replies are then handled.
    static NetImageLoader *loader = new NetImageLoader;
    return loader;
}

NetImageLoader::NetImageLoader()
    : m_nam(new QNetworkAccessManager(this))
    , m_bytes(kBytesBudgetKb)
    , m_drawn(kDrawnBudgetKb)
{
    // Only names the folder; storeOnDisk makes it when a picture is first written. The location
    // depends on the application name, which must be set before the first instance() call.
    m_cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/netimage");
}

bool NetImageLoader::isAllowedUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString NetImageLoader::cacheDir() const { return m_cacheDir; }

void NetImageLoader::setCacheDirForTest(const QString &dir) { m_cacheDir = dir; }

QString NetImageLoader::cacheFileOf(const QUrl &url) const
{
    // The hash gives a name of 40 hex characters whatever the address holds or however long it is.
    // The file has the picture's bytes alone, with no expiry, so a readable copy is used instead
    // of a new download.
    const QByteArray digest = QCryptographicHash::hash(keyOf(url).toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_cacheDir + QLatin1Char('/') + QString::fromLatin1(digest);
}

// Running loads and waiting widgets are left in place, so a load under way still ends in finish
// and wakes its widgets.
void NetImageLoader::clearMemory()
{
    m_bytes.clear();
    m_drawn.clear();
    m_failedAt.clear();
    m_httpError.clear();
}

NetImageLoader::State NetImageLoader::state(const QUrl &url) const
{
    const QString key = keyOf(url);
    // Bytes in memory win over the other marks, since cacheBytes can supply them while a load of
    // the same address runs. Once they are evicted, a loaded address reads as Idle again.
    if (m_bytes.contains(key))
        return State::Ready;
    if (m_running.contains(key))
        return State::Loading;
    if (m_failedAt.contains(key))
        return State::Failed;
    return State::Idle;
}

NetImageLoader::State NetImageLoader::request(const QUrl &url, bool retryFailed)
{
    const QString key = keyOf(url);
    if (m_bytes.contains(key))
        return State::Ready;
    if (m_running.contains(key))
        return State::Loading;
    if (!isAllowedUrl(url)) {
        // Refused without touching the network or the disk; reported once, never retried. No
        // address at all (no avatar chosen yet, a currency without a logo) is no picture, not
        // something wrong.
        if (!m_failedAt.contains(key)) {
            m_failedAt.insert(key, monotonic::nowMs());
            if (!url.isEmpty())
                logger::w(QStringLiteral("netimage: not an http(s) address, refused"));
        }
        // No finished signal follows a refusal, so the caller has to act on the returned state.
        return State::Failed;
    }
    if (auto it = m_failedAt.constFind(key); it != m_failedAt.constEnd()) {
        // After a failure at 10000 ms, a painter asking at 35000 still gets Failed; from 40000 on
        // it starts a new load.
        if (!retryFailed && monotonic::nowMs() - *it < kPaintRetryAfterMs)
            return State::Failed;
        m_failedAt.erase(it);
        m_httpError.remove(key);
    }
    // The disk copy is read on the next turn of the event loop, so a painter never waits on it.
    m_running.insert(key, nullptr);
    // Each path from here must reach finish, directly or through the reply, or the address would
    // stay Loading forever.
    QTimer::singleShot(0, this, [this, url] {
        if (loadFromDisk(url))
            finish(url, true);
        else
            startDownload(url);
    });
    return State::Loading;
}

bool NetImageLoader::loadFromDisk(const QUrl &url)
{
    QFile f(cacheFileOf(url));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (!isPicture(bytes)) {
        f.close();
        f.remove(); // a damaged copy is fetched again
        return false;
    }
    // The cache owns the new array. The cost is at least 1, so a 500-byte icon, which divides down
    // to 0, still counts against the budget.
    m_bytes.insert(keyOf(url), new QByteArray(bytes), qMax<qsizetype>(1, bytes.size() / 1024));
    return true;
}

void NetImageLoader::startDownload(const QUrl &url)
{
    QNetworkRequest req(url);
    req.setTransferTimeout(kTransferTimeoutMs);
    // Redirects are followed, except from https to http. The result is filed under the address
    // asked for, not the one it led to.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_nam->get(req);
    m_running.insert(keyOf(url), reply);
    // An announced size over the limit stops the transfer early; when the size is unknown, total
    // is -1 and the received count decides. abort() makes the reply finish with an error, so it
    // takes the normal failure path.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxDownloadBytes || total > kMaxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onReplyFinished(reply, url); });
}

void NetImageLoader::onReplyFinished(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After an error the partial body is dropped, and isPicture then rejects the empty array.
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    const bool ok = status >= 200 && status < 300 && isPicture(bytes);
    QString httpError;
    if (ok) {
        m_bytes.insert(keyOf(url), new QByteArray(bytes), qMax<qsizetype>(1, bytes.size() / 1024));
        storeOnDisk(url, bytes);
    } else {
        logger::w(QStringLiteral("netimage: load failed, http %1").arg(status));
        // Status 0 is no answer at all (no connection, time-out), not an HTTP error.
        if (status > 0 && (status < 200 || status >= 300)) {
            const QString reason =
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
            httpError = QStringLiteral("HTTP %1").arg(status);
            // HTTP/2 sends no reason phrase, so the text may end at the number.
            if (!reason.isEmpty())
                httpError += QLatin1Char(' ') + reason;
        }
    }
    finish(url, ok, httpError);
}

bool NetImageLoader::cacheBytes(const QUrl &url, const QByteArray &bytes)
{
    if (!isAllowedUrl(url) || !isPicture(bytes))
        return false;
    const QString key = keyOf(url);
    m_failedAt.remove(key);
    m_httpError.remove(key);
    // Drawn copies of an older picture at this address are stale.
    const QString prefix = key + QLatin1Char('|');
    // keys() returns a separate list, so removing inside the loop is fine. The bar ending the
    // prefix keeps an address ending in /a from matching one ending in /ab.
    for (const QString &k : m_drawn.keys())
        if (k.startsWith(prefix))
            m_drawn.remove(k);
    m_bytes.insert(key, new QByteArray(bytes), qMax<qsizetype>(1, bytes.size() / 1024));
    storeOnDisk(url, bytes);
    return true;
}

void NetImageLoader::storeOnDisk(const QUrl &url, const QByteArray &bytes)
{
    // Pictures of shared books are the user's own: the cache folder (and the program's cache
    // folder above it) is 0700, each picture 0600.
    if (!private_files::makeFolder(m_cacheDir, QStandardPaths::writableLocation(QStandardPaths::CacheLocation)))
        return;
    // QSaveFile replaces the old file only on commit, so a failed write leaves no half picture.
    // Permissions are set before any bytes go in.
    QSaveFile f(cacheFileOf(url));
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(private_files::kFileMode) || f.write(bytes) != bytes.size()
        || !f.commit())
        logger::w(QStringLiteral("netimage: cache write failed"));
}

void NetImageLoader::finish(const QUrl &url, bool ok, const QString &httpError)
{
    const QString key = keyOf(url);
    m_running.remove(key);
    m_httpError.remove(key);
    if (!ok) {
        m_failedAt.insert(key, monotonic::nowMs());
        if (!httpError.isEmpty())
            m_httpError.insert(key, httpError);
    }
    // The list is taken out whole, so a registration serves one load; widgets deleted meanwhile
    // read as null and are skipped.
    const QList<QPointer<QWidget>> waiters = m_waiters.take(key);
    for (const QPointer<QWidget> &w : waiters)
        if (w)
            w->update();
    // Emitted last, when the maps are settled: a slot sees the final state and may request the
    // address again.
    emit finished(url, ok);
}

QByteArray NetImageLoader::data(const QUrl &url) const
{
    if (const QByteArray *b = m_bytes.object(keyOf(url)))
        return *b;
    return {};
}

QString NetImageLoader::httpErrorText(const QUrl &url) const
{
    const QString key = keyOf(url);
    return m_failedAt.contains(key) ? m_httpError.value(key) : QString();
}

bool NetImageLoader::isSvg(const QUrl &url) const { return looksLikeSvg(data(url)); }

QPixmap NetImageLoader::pixmap(const QUrl &url, const QSize &pixelSize, Fit fit)
{
    if (pixelSize.isEmpty())
        return {};
    const QString key = keyOf(url);
    const QString drawnKey = key + QStringLiteral("|%1x%2|%3").arg(pixelSize.width()).arg(pixelSize.height()).arg(int(fit));
    if (const QPixmap *pm = m_drawn.object(drawnKey))
        return *pm;
    if (request(url, false) != State::Ready)
        return {};
    const QImage img = drawInto(data(url), pixelSize, fit);
    if (img.isNull())
        return {};
    auto *pm = new QPixmap(QPixmap::fromImage(img));
    // Copied before the insert, because the cache may delete an oversized pixmap immediately.
    const QPixmap copy = *pm;
    m_drawn.insert(drawnKey, pm, qMax<qsizetype>(1, qsizetype(img.sizeInBytes() / 1024)));
    return copy;
}

void NetImageLoader::repaintWhenReady(const QUrl &url, QWidget *widget)
{
    if (!widget)
        return;
    // Starts no load itself: a widget registered when nothing is running waits until some later
    // request ends.
    QList<QPointer<QWidget>> &list = m_waiters[keyOf(url)];
    for (const QPointer<QWidget> &w : std::as_const(list))
        if (w == widget)
            return;
    list.append(widget);
}

namespace netimage {
void paintPlaceholder(QPainter &p, const QRectF &r, qreal radius, bool failed)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Neutral grey that reads on light and dark cards alike.
    p.setBrush(QColor(0x88, 0x90, 0x99, failed ? 0x33 : 0x26));
    p.drawRoundedRect(r, radius, radius);
    if (failed && r.width() >= 16) {
        // a small broken-picture mark: a frame with a diagonal
        const qreal m = r.width() * 0.3;
        // A 48 px square gets a 14.4 px margin and a 2 px line.
        const QRectF in = r.adjusted(m, m, -m, -m);
        p.setPen(QPen(QColor(0x88, 0x90, 0x99, 0x99), qMax<qreal>(1.0, r.width() / 24.0)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(in);
        p.drawLine(in.topLeft(), in.bottomRight());
    }
    p.restore();
}
} // namespace netimage
