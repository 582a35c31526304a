#pragma once
#include "ui/base/BasePage.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

// The picture under a crop frame of a fixed aspect ratio: drag moves the picture, the wheel (or a
// pinch) zooms it between 1× (the picture just covers the frame) and 2×.
class CropView : public QWidget {
    Q_OBJECT
public:
    explicit CropView(const QImage &image, double aspect, QWidget *parent = nullptr);
    // The chosen area in fractions of the picture; none without a picture.
    std::optional<QRectF> area() const;
    double scale() const { return m_zoom; }
    void setZoom(double zoom);
    void panBy(const QPointF &delta);
    QRectF frameRect() const;
    static constexpr double kMaxZoom = 2.0;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *) override;

private:
    double baseScale() const; // pixels of the view per picture pixel at zoom 1
    QRectF imageRect() const;
    void clampOffset();
    QImage m_image;
    double m_aspect;
    double m_zoom = 1.0;
    QPointF m_offset; // picture centre relative to the frame centre, view pixels
    QPointF m_last;
};

// Cuts a picture to a fixed size and aspect ratio. Closes with the cropped file (a temporary
// JPEG in the per-user cache folder), or with none when cancelled or when cropping failed.
class ImageCropPage : public BasePage {
    Q_OBJECT
public:
    using Result = std::function<void(std::optional<QString>)>;
    ImageCropPage(const QString &imagePath, int width, int height, Result onResult, QWidget *parent = nullptr);
    ~ImageCropPage() override;
    static ImageCropPage *open(QWidget *context, const QString &imagePath, int width, int height, Result onResult);

    CropView *cropView() const { return m_view; }
    // The save action (the done icon).
    void save();
    void cancel();

    // The crop itself: the picture sampled down so that the area comes out near width × height (never
    // below it on both sides, never enlarged), then cut to the area; none when the file cannot be
    // read or the area is empty.
    static std::optional<QImage> cropImage(const QString &path, const QRectF &area, int width, int height);

private:
    void finish(std::optional<QString> result);
    QString m_path;
    int m_width, m_height;
    Result m_onResult;
    CropView *m_view = nullptr;
    bool m_done = false;
};
