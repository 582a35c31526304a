#pragma once
#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class NetImageView;
class QLabel;
class QHBoxLayout;

// Shows the avatar and offers a new random one. The owner receives every new address and decides
// when to send it. Without an avatar the editor makes a random one at once and reports it.
class AvatarChangeWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> avatar;
        bool uploadOffered = false;
        bool foldable = false;
        std::function<void(const QString &)> onChanged;
    };
    explicit AvatarChangeWidget(const Options &o, QWidget *parent = nullptr);

    QString current() const { return m_current.value_or(QString()); }
    bool isFolded() const { return m_folded; }
    void newRandom();
    void setFolded(bool on);
    // The camera button: the upload tips, a picture from a file, the square crop, the upload.
    void chooseOwnPhoto();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    QCoro::Task<> uploadCropped(QString path);
    Options m_o;
    std::optional<QString> m_current;
    bool m_folded = false;
    NetImageView *m_image;
    QWidget *m_badge;
    QWidget *m_unfolded;
    QLabel *m_credit;
};
