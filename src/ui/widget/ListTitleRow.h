#pragma once
#include "ui/theme/Theme.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class StyledLabel;

// A label-and-value row of information sheets and detail pages: the title in the medium-body
// style at the start, the trailing view (or text) at the end; taps run onTap.
class ListTitleRow : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::function<void()> onTap;
        std::optional<TextStyle> trailingStyle; // absent: a plain 14 px style
        QWidget *trailingWidget = nullptr;      // wins over the trailing text
    };
    ListTitleRow(const QString &title, const std::optional<QString> &trailing, const Args &args, QWidget *parent = nullptr);

    StyledLabel *titleLabel() const { return m_title; }
    // The trailing text label; null when a trailing widget was given.
    StyledLabel *trailingLabel() const { return m_trailingText; }
    QWidget *trailingWidget() const { return m_trailingWidget; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    std::function<void()> m_onTap;
    StyledLabel *m_title = nullptr;
    StyledLabel *m_trailingText = nullptr;
    QPointer<QWidget> m_trailingWidget;
    bool m_hover = false;
};
