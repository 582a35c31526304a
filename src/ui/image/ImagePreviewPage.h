#pragma once
#include "ui/base/BasePage.h"
#include "ui/image/FileItem.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QUrl>

class QLabel;
class ActivityIndicator;

// One picture fitted into the view, zoomable between 1× and 2.5× (wheel or pinch). A horizontal
// drag pages, a tap closes.
class PreviewView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewView(QWidget *parent = nullptr);
    void setItem(const FileItemPtr &item);
    double zoom() const { return m_zoom; }
    void setZoom(double z);
    // What the view shows: "picture", "loading", "failed" or "none".
    QString stateName() const;
    // The text shown instead of a picture: "NONE", or "加载失败 " and, after an HTTP error, its
    // message; empty while there is a picture or it loads.
    QString messageText() const;
    static constexpr double kMaxZoom = 2.5;
    // The picture shown: a local file as read, a remote one decoded once when its bytes are in.
    QImage currentImage();

signals:
    void swiped(int direction); // +1 next, -1 previous
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool event(QEvent *e) override;

private:
    FileItemPtr m_item;
    QUrl m_url;
    QImage m_local;
    QImage m_remote; // m_url's bytes decoded; every repaint of a pan or zoom draws it again
    QUrl m_remoteUrl;
    double m_zoom = 1.0;
    QPointF m_pan, m_press, m_last;
    bool m_moved = false;
    ActivityIndicator *m_spinner;
};

// The pictures of a record full screen, one at a time.
class ImagePreviewPage : public BasePage {
    Q_OBJECT
public:
    ImagePreviewPage(QList<FileItemPtr> images, int initialIndex, bool canSave, QWidget *parent = nullptr);
    static ImagePreviewPage *open(QWidget *context, QList<FileItemPtr> images, int initialIndex, bool canSave);

    int index() const { return m_index; }
    QString titleText() const;
    void showIndex(int index);
    PreviewView *view() const { return m_view; }
    // The shown picture's full address (its url, else the full form of its key).
    QUrl currentUrl() const;
    // Saves the shown picture (the Save button).
    QCoro::Task<> saveImage();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QList<FileItemPtr> m_images;
    int m_index = 0;
    QLabel *m_title;
    PreviewView *m_view;
};
