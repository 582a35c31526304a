#pragma once
#include "ui/image/FileItem.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class ActivityIndicator;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// One picture tile: the picture cover-fitted into a rounded square under a translucent layer, a
// remove control at the top right, a spinner while it waits or uploads, and "Error" when it has
// failed (it stays so until removed).
class ImageItemWidget : public QWidget {
    Q_OBJECT
public:
    ImageItemWidget(FileItemPtr item, int size, int radius, QWidget *parent = nullptr);
    const FileItemPtr &item() const { return m_item; }
    int status() const { return m_status; }
    // Repaints when the status changed (the percentage is not shown).
    void refreshState(int status, double percent);
    bool isSpinning() const;
    QRect removeRect() const;

signals:
    void tapped(const FileItemPtr &item);
    void removeTapped(const FileItemPtr &item);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void syncSpinner();
    FileItemPtr m_item;
    int m_size, m_radius;
    int m_status = FileItem::STATUS_NONE;
    QImage m_local;
    QString m_localPath;
    ActivityIndicator *m_spinner;
};

// The pictures of a record being edited (at most six): a grid of tiles and the cells that add
// more. New pictures go to the shared upload queue; the editors read the list, whether every
// picture is uploaded, and the object keys.
class ImagePanelWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCount = 6;

    explicit ImagePanelWidget(const QList<FileItemPtr> &images = {}, QWidget *parent = nullptr);
    ~ImagePanelWidget() override;

    // The panel's own list, in display order.
    const QList<FileItemPtr> &images() const { return m_images; }
    // False while a picture has neither address nor key and has not uploaded.
    bool isImagePrepared() const;
    // The keys of the remote pictures in order; none for an empty list.
    std::optional<QStringList> getImageKeys() const;
    void clearImages();
    // Takes picked files in (at most up to six pictures) and queues them for upload.
    void processImage(const QStringList &files);
    // The desktop chooser (login first). The cells call it.
    void startChooseImage();
    void removeImage(const FileItemPtr &item);
    void openPreview(const FileItemPtr &item);

    static int getImageItemSize(const QWidget *context);
    static int getImageCorner(const QWidget *context);
    // The cells as laid out, row by row: "image", "camera", "gallery", "add" or "empty".
    QList<QStringList> cellRows() const { return m_rows; }
    bool showsMaxHint() const;
    QList<ImageItemWidget *> tiles() const;

    // Keys of existing pictures as items (type 1, status 1).
    static QList<FileItemPtr> itemsOfKeys(const std::optional<QStringList> &keys);

signals:
    // The list changed (a picture added, removed or uploaded).
    void imagesChanged();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void rebuild();
    QWidget *buildAddItem(const QString &kind);
    QList<FileItemPtr> m_images;
    QList<QStringList> m_rows;
    QVBoxLayout *m_column;
    QWidget *m_grid = nullptr;
    QLabel *m_hint = nullptr;
    int m_builtSize = 0;
};

// The end of an editor's pictures row: an arrow down while the panel is open, otherwise the
// number of pictures ("n张", empty for none) and an arrow to the right.
class ImageIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ImageIndicator(QWidget *parent = nullptr);
    void setState(ImagePanelWidget *panel, bool open);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *) override;
    QSize sizeHint() const override;

private:
    QString m_text;
    bool m_open = false;
};

namespace permission_helper {
void onNoCameraPermission(QWidget *context);
void onNoImagePermission(QWidget *context);
} // namespace permission_helper
