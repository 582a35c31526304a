#pragma once
#include "ui/common/netimage/NetImageLoader.h"

#include <QUrl>
#include <QWidget>

// A picture from the network at a fixed size: the neutral placeholder while it loads or when it
// failed, then the picture (SVG drawn at the view's size, other pictures decoded at it).
class NetImageView : public QWidget {
    Q_OBJECT
public:
    NetImageView(const QUrl &url, const QSize &size, NetImageLoader::Fit fit = NetImageLoader::Fit::Contain,
                 qreal cornerRadius = 0, QWidget *parent = nullptr);

    // A new address is a new request: a failed one is tried again.
    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }
    // Whether the picture (not the placeholder) is on screen now.
    bool showsPicture() const;

    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QUrl m_url;
    QSize m_size;
    NetImageLoader::Fit m_fit;
    qreal m_radius;
};
