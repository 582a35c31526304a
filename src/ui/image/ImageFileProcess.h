#pragma once
#include "ui/image/FileItem.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

// Prepares pictures before they are uploaded: desktop systems re-encode a still picture as a
// full-size JPEG of quality 80; phones scale towards a minimum size. The work runs on a thread of
// the global pool (QtConcurrent); the awaiting coroutine resumes on the GUI thread.
class ImageFileProcess {
public:
    // The prepared copy's path (a new temporary file), or none when compression gave nothing.
    // Throws ImageReadError when the picked file cannot be read.
    static QCoro::Task<std::optional<QString>> preProcessFile(const FileItem &item);
    // The picture scaled down as far as the minimum width and height allow, as JPEG bytes of the
    // quality; none when the file cannot be decoded.
    static QCoro::Task<std::optional<QByteArray>> compressImageForMobile(const QString &path, int quality,
                                                                        int minWidth, int minHeight);

    // The synchronous steps (they run on the worker; tests call them directly).
    // Desktop: a still picture becomes a baseline JPEG of quality 80 at full size; WebP,
    // animations and data that does not decode are passed on unchanged.
    static QByteArray compressForDesktop(const QByteArray &bytes);
    static std::optional<QByteArray> compressScaled(const QByteArray &bytes, int quality, int minWidth, int minHeight);
    // Writes the bytes into a new temporary file of the per-user upload folder and returns its
    // path (unpredictable name ending in "_kltmp.jpg", mode 0600); none when it cannot.
    static std::optional<QString> writeTempFile(const QByteArray &bytes, const QString &dir);
    // The per-user folder of prepared pictures, under the cache location (made 0700).
    static QString tempDir();
};

struct ImageReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
