#pragma once
#include "ui/bill/CalculatePanelState.h"

#include <QAbstractButton>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

// One key of the keypad.
class InputCell : public QAbstractButton {
    Q_OBJECT
public:
    InputCell(int code, const QString &label, QWidget *parent = nullptr);
    int code() const { return m_code; }
    QString label() const { return m_label; }
    void setLabelColor(const QColor &c);
    void setLabelSize(qreal px, bool bold);
    // Backspace only: a long press clears the text.
    void setLongPress(std::function<void()> onLongPress);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int m_code;
    QString m_label;
    QColor m_color;
    qreal m_px = 18;
    bool m_bold = false;
    std::function<void()> m_onLongPress;
    QTimer m_longPress;
    bool m_longFired = false;
};

// The calculator keypad at the foot of the bill editor: a 4 x 4 grid of cells.
class CalculatePanel : public QWidget {
    Q_OBJECT
public:
    CalculatePanel(CalculatePanelState::SaveCallback onSave, CalculatePanelState::ValueChanged onValueChanged,
                   bool canSaveAgain, double initValue, QWidget *parent = nullptr);

    CalculatePanelState &state() { return *m_state; }
    // The colour of the "保存" cell follows the bill type.
    void setBillType(int type);
    InputCell *cell(int code) const { return m_cells.value(code); }

    // Spacing of the keypad and of the editor's chips row.
    static int getButtonMargin(const QWidget *context);
    static double getButtonRatio(const QWidget *context);
    // A fixed width-to-height ratio of the cells, for a keypad that does not span the window
    // (none: the ratio of the window's width class).
    void setCellRatio(std::optional<double> ratio);
    double cellRatio() const;

    // The height the keys want at a width: cells of the width class's ratio. A short window
    // gives the keypad less, down to minimumSizeHint, and the rows shrink to fit it.
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The least height of one row of keys: a comfortable click and a readable label.
    static constexpr int kLeastCellHeight = 32;

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void relayout();
    std::unique_ptr<CalculatePanelState> m_state;
    QList<InputCell *> m_cells;
    std::optional<double> m_cellRatio;
};
