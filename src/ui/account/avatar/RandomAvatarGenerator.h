#pragma once
#include <QString>
#include <QUrl>

// The avatar addresses: random pictures of the resource host, and uploaded pictures of the
// image host.
class RandomAvatarGenerator {
public:
    static constexpr int kCount = 748;
    // "http://<resource host>/avatar/randv1_<1..748>.png", drawn uniformly.
    static QString getRandomImageKey();
    static QString assembleUploadUserAvatar(const QString &key);
    static bool isRandomAvatar(const QString &url);
    // The address to load the picture from: https for the program's own hosts, which serve it.
    static QUrl loadUrl(const QString &avatar);
};
