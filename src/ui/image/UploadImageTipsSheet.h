#pragma once
#include <QWidget>
#include <functional>

// Reminds the user of the rules for uploaded pictures before a cover or an avatar is picked.
// "好的，知道了" closes the sheet and then runs onConfirm; "取消" only closes it.
class UploadImageTipsSheet : public QWidget {
    Q_OBJECT
public:
    explicit UploadImageTipsSheet(std::function<void()> onConfirm = {}, QWidget *parent = nullptr);
    static UploadImageTipsSheet *show(QWidget *context, std::function<void()> onConfirm = {});

    void confirm();
    void cancel();
    void openPolicy();

    static constexpr int kPictureHeight = 120;

private:
    std::function<void()> m_onConfirm;
};
