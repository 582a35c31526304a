#pragma once
#include "ui/image/FileItem.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <stdexcept>

// Prepares pictures before they are uploaded: desktop systems re-encode a still picture as a
// full-size JPEG of quality 80; phones scale towards a minimum size. The work runs on a thread of
// the background pool (QtConcurrent); the awaiting coroutine resumes on the GUI thread.
//
// Only raster pictures are taken in (JPEG, PNG, GIF, WebP, BMP), told by their content, never by
// the file's name: a format that can name other files (SVG) would bring them along. A picture
// whose data is cut short or damaged is no picture, and one whose decoded size would pass
// kMaxDecodeMB is refused before it is decoded.
class ImageFileProcess {
public:
    // The largest picked file that is taken in; a larger one is refused before it is read.
    static constexpr qint64 kMaxSourceBytes = 50LL * 1024 * 1024;
    // The most memory one decoded picture (or animation frame) may take, at 4 bytes a pixel: a
    // 48-megapixel photo fits (192 MB); a small file claiming 12000 x 12000 pixels does not. The
    // program's image allocation limit is set to the same bound.
    static constexpr int kMaxDecodeMB = 256;
    static constexpr qint64 kMaxDecodeBytes = qint64(kMaxDecodeMB) * 1024 * 1024;

    // The prepared copy's path (a new temporary file), or none when it could not be written.
    // Throws ImageReadError when the picked file cannot be read, and ImageRefused when it is not
    // a picture, is larger than kMaxSourceBytes, or is a link.
    static QCoro::Task<std::optional<QString>> preProcessFile(const FileItem &item);
    // The picture scaled down as far as the minimum width and height allow, as JPEG bytes of the
    // quality; none when the file cannot be decoded.
    static QCoro::Task<std::optional<QByteArray>> compressImageForMobile(const QString &path, int quality,
                                                                        int minWidth, int minHeight);

    // The synchronous steps (they run on the worker; tests call them directly).
    // The picked file's bytes. The file itself must be a regular file: a link is not followed
    // (it could name any file the user can read) and is refused like a file over the limit or a
    // device; a file that is gone or unreadable throws ImageReadError.
    static QByteArray readPicked(const QString &path);
    // Desktop: a still picture becomes a baseline JPEG of quality 80 at full size; a WebP that
    // decodes is passed on as its header measures it (bytes after that are dropped); a GIF
    // animation is written again from its picture blocks up to its end (comments, other
    // extensions and bytes after the end are dropped), as Qt has no GIF writer. None when the
    // data is not a picture of the formats taken in or is damaged; throws
    // ImageRefused::tooManyPixels when its decoded size passes kMaxDecodeBytes.
    static std::optional<QByteArray> compressForDesktop(const QByteArray &bytes);
    // The first frame scaled down towards the minimums, as JPEG; none and throws as above.
    static std::optional<QByteArray> compressScaled(const QByteArray &bytes, int quality, int minWidth, int minHeight);
    // A local picture for showing (tiles, preview, crop), under the same rules as an upload: a
    // null image when the file is a link, too large, no raster picture, damaged or too large
    // to decode. A valid scaledTo decodes it small, covering that size.
    static QImage readLocal(const QString &path, const QSize &scaledTo = QSize());
    // Writes the bytes into a new temporary file of the per-user upload folder and returns its
    // path (unpredictable name ending in "_kltmp.jpg", mode 0600); none when it cannot.
    static std::optional<QString> writeTempFile(const QByteArray &bytes, const QString &dir);
    // The per-user folder of prepared pictures, under the cache location (made 0700).
    static QString tempDir();
};

struct ImageReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A picked file that is not taken in; what() is the message for the person (UTF-8).
struct ImageRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }

    static ImageRefused notAPicture();
    static ImageRefused tooLarge();
    static ImageRefused aLink();
    // Its decoded size would pass ImageFileProcess::kMaxDecodeBytes.
    static ImageRefused tooManyPixels();
};
