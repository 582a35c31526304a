#pragma once
#include "ui/common/StyledLabel.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// A label of a sliding segmented control: the text with 12 px on the left and right.
class CupertinoSegmentedControlItemWidget : public StyledLabel {
    Q_OBJECT
public:
    explicit CupertinoSegmentedControlItemWidget(const QString &text, QWidget *parent = nullptr);
};

// An iOS-style sliding segmented control: equal segments on a rounded track, the chosen one on a
// raised thumb that slides to a newly tapped segment. Segments are any views (usually
// CupertinoSegmentedControlItemWidget). A tap on another segment selects it and reports its index.
class CupertinoSlidingSegmentedControl : public QWidget {
    Q_OBJECT
public:
    CupertinoSlidingSegmentedControl(const QList<QWidget *> &children, int groupValue,
                                     std::function<void(int)> onValueChanged, QWidget *parent = nullptr);

    int groupValue() const { return m_value; }
    // Selects without reporting (the owner changed the value).
    void setGroupValue(int index);
    int count() const { return int(m_children.size()); }
    QRect segmentRect(int index) const;
    // The thumb's left edge now (it slides between segments).
    qreal thumbX() const { return m_thumbX; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void moveThumbTo(int index);
    void placeChildren();
    qreal segmentWidth() const;
    QList<QPointer<QWidget>> m_children;
    int m_value;
    std::function<void(int)> m_onValueChanged;
    qreal m_thumbX = 0;
    QVariantAnimation *m_anim = nullptr;
};
