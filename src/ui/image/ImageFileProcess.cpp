#include "ui/image/ImageFileProcess.h"

#include "utils/SessionHooks.h"
#include "core/async/AwaitFuture.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString formatOf(const QByteArray &bytes, int *frames)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QString fmt = QString::fromLatin1(reader.format()).toLower();
    if (frames)
        *frames = reader.imageCount();
    return fmt;
}

QByteArray encodeJpeg(const QImage &img, int quality)
{
    // JPEG has no transparency: lay the picture on white first.
    QImage flat(img.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, img);
    }
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(true);
    if (!writer.write(flat))
        return {};
    return out;
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    reader.setAutoTransform(true); // camera pictures carry their rotation in EXIF
    return reader.read();
}

QByteArray readWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ImageReadError("picture cannot be read");
    return f.readAll();
}

// What the worker hands back: the prepared file, or why there is none.
struct Prepared {
    bool readFailed = false;
    std::optional<QString> path;
};

} // namespace

QByteArray ImageFileProcess::compressForDesktop(const QByteArray &bytes)
{
    int frames = 0;
    const QString fmt = formatOf(bytes, &frames);
    if (fmt == QLatin1String("webp") || fmt.isEmpty())
        return bytes;
    if (fmt == QLatin1String("gif") && frames > 1)
        return bytes; // an animation stays an animation
    const QImage img = decode(bytes);
    if (img.isNull())
        return bytes;
    const QByteArray jpeg = encodeJpeg(img, 80);
    return jpeg.isEmpty() ? bytes : jpeg;
}

std::optional<QByteArray> ImageFileProcess::compressScaled(const QByteArray &bytes, int quality, int minWidth,
                                                          int minHeight)
{
    QImage img = decode(bytes);
    if (img.isNull())
        return std::nullopt;
    // Scale down no further than both minimums allow; never up.
    const double f = qMin(1.0, qMax(double(minWidth) / img.width(), double(minHeight) / img.height()));
    if (f < 1.0)
        img = img.scaled(qMax(1, qRound(img.width() * f)), qMax(1, qRound(img.height() * f)), Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
    const QByteArray out = encodeJpeg(img, quality);
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QString ImageFileProcess::tempDir()
{
    // One folder per user (by a digest of the id), so nothing is shared between accounts.
    const QString uid = session_hooks::userIdOrEmpty();
    const QString sub = uid.isEmpty()
        ? QStringLiteral("anonymous")
        : QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/upload/") + sub;
}

std::optional<QString> ImageFileProcess::writeTempFile(const QByteArray &bytes, const QString &dir)
{
    if (!QDir().mkpath(dir))
        return std::nullopt;
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QTemporaryFile f(dir + QStringLiteral("/XXXXXXXX_kltmp.jpg"));
    f.setAutoRemove(false);
    if (!f.open())
        return std::nullopt;
    if (f.write(bytes) != bytes.size()) {
        f.remove();
        return std::nullopt;
    }
    f.close();
    return f.fileName();
}

QCoro::Task<std::optional<QString>> ImageFileProcess::preProcessFile(const FileItem &item)
{
    const QString path = item.path.value_or(QString());
    const bool desktop = DeviceUtils::isPCDevice();
    const QString dir = tempDir();
    QElapsedTimer timer;
    timer.start();
    // The future is made apart from the co_await: a capturing lambda inside a co_await
    // expression is destroyed twice by this compiler.
    QFuture<Prepared> work = QtConcurrent::run([path, desktop, dir]() -> Prepared {
        Prepared out;
        QByteArray source;
        try {
            source = readWhole(path);
        } catch (const ImageReadError &) {
            out.readFailed = true;
            return out;
        }
        std::optional<QByteArray> bytes;
        if (desktop)
            bytes = compressForDesktop(source);
        else
            bytes = compressScaled(source, 70, 1080, 1920);
        if (!bytes || bytes->isEmpty())
            return out;
        out.path = writeTempFile(*bytes, dir);
        return out;
    });
    const Prepared prepared = co_await awaitFuture(work);
    if (prepared.readFailed)
        throw ImageReadError("picture cannot be read");
    if (!prepared.path) {
        logger::d(QStringLiteral("=========图片压缩失败 ") + path);
        co_return std::nullopt;
    }
    logger::d(QStringLiteral("============预处理图片完成 = %1 ms %2").arg(timer.elapsed()).arg(*prepared.path));
    co_return prepared.path;
}

QCoro::Task<std::optional<QByteArray>> ImageFileProcess::compressImageForMobile(const QString &path, int quality,
                                                                               int minWidth, int minHeight)
{
    QFuture<std::optional<QByteArray>> work =
        QtConcurrent::run([path, quality, minWidth, minHeight]() -> std::optional<QByteArray> {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return compressScaled(f.readAll(), quality, minWidth, minHeight);
    });
    co_return co_await awaitFuture(work);
}
