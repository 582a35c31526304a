#pragma once
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class Overlay;
class KitButton;
class KLTextArea;
class QValidator;

// The alert box of the program: title, message and a cancel/confirm row, or a caller's content.
class KLDialogReact : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QWidget *content = nullptr;      // replaces title, message and buttons
        std::optional<QString> title;    // default "提示"
        QWidget *messageWidget = nullptr;
        std::optional<QString> message;
        std::optional<QString> confirmText; // default "确定"
        std::optional<QString> cancelText;  // default "取消"
        QColor themeColor;                  // confirm fill; default the secondary colour
        std::function<void()> confirmCallback;
        std::function<void()> cancelCallback;
        std::optional<QMargins> contentPadding; // default 24 left/right, 20 top/bottom
        bool withCancel = false;
    };
    explicit KLDialogReact(const Options &o, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

    // A dialog button: rounded 8, 16/6 padding, the label centred.
    static KitButton *buildActionButton(const QString &text, const QColor &fill, const QColor &textColor);
    // Cancel: hint colour at 10 % behind a hint-coloured label; closes the dialog, then runs onTap.
    static KitButton *buildCancelButton(QWidget *dialogContent, const QString &text = QString(),
                                        std::function<void()> onTap = {});

private:
    int m_naturalWidth = 300;
};

namespace platform_utils {
struct DialogReactArgs {
    bool barrierDismissible = true;
    std::function<void()> cancelCallback;
    std::function<void()> confirmCallback;
    QString confirmText = QStringLiteral("确定");
    QWidget *messageWidget = nullptr;
    QColor themeColor;
    bool withCancel = true;
};
// The confirm-or-cancel question of the program. Returns the overlay (closes on its own).
Overlay *showDialogReact(QWidget *context, const std::optional<QString> &title,
                         const std::optional<QString> &message, const DialogReactArgs &args = {});
} // namespace platform_utils

namespace kelora_dialog {
struct TextFieldArgs {
    QColor confirmColor;              // default the secondary colour
    // Input filters of the built field, applied in order after every edit (old text, new text)
    // -> text to keep; a validator (taken over) refuses what it finds Invalid.
    QList<std::function<QString(const QString &, const QString &)>> inputFormatters;
    QValidator *validator = nullptr;
    bool keepDialogIfConfirm = false;
    std::optional<QString> message;
    bool numberKeyboard = false;      // digits only
    KLTextArea *textField = nullptr;  // replaces the built field; confirm reads its text
};
// One text field (1 to 6 lines, growing with its text) with cancel and confirm. Enter confirms,
// Shift+Enter starts a new line; onConfirm receives the field's text.
Overlay *showTextFieldAlertDialog(QWidget *context, const std::optional<QString> &title,
                                  const std::optional<QString> &text, const QString &hint,
                                  std::function<void(const QString &)> onConfirm, const TextFieldArgs &args = {});
// The modal spinner. A tap or the back key closes it (and runs onDismiss) only when dismissible.
Overlay *showLoadingDialog(QWidget *context, bool dismissible = false, std::function<void()> onDismiss = {});
} // namespace kelora_dialog

namespace base {
// Asks the user to type back a random four-digit code; runs callback only on an exact match.
Overlay *showConfirmCodeDialog(QWidget *context, std::function<void()> callback);
// The code generator (tests pin it).
void setConfirmCodeSourceForTest(std::function<int()> source);
} // namespace base

// Rows of simple option dialogs.
class KLSimpleDialogTitle : public QWidget {
    Q_OBJECT
public:
    explicit KLSimpleDialogTitle(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class KLSimpleDialogOption : public QWidget {
    Q_OBJECT
public:
    KLSimpleDialogOption(const QString &text, std::function<void()> onPressed, const QColor &color = QColor(),
                         QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    std::function<void()> m_onPressed;
};

namespace base {
// A simple dialog: a title row, one row per option, a cancel row. Options do not close it: their
// actions close it first (closeOverlayOf), then act.
Overlay *showSimpleOptionDialog(QWidget *context, const QString &title,
                                const QList<QPair<QString, std::function<void()>>> &options);
} // namespace base
