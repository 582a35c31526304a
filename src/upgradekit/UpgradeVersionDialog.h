#pragma once
#include "upgradekit/UpgradeVersionInfo.h"

#include <QWidget>

class Overlay;
class KitButton;

// The update dialog's content: heading, version, change lines, and the ignore and download
// buttons. Both buttons close the dialog; download also opens the (https) download address.
class UpgradeVersionDialog : public QWidget {
    Q_OBJECT
public:
    explicit UpgradeVersionDialog(const UpgradeVersionInfo &info, QWidget *parent = nullptr);

    // Opens it in the app's dialog frame; a tap outside does not close it.
    static Overlay *show(QWidget *context, const UpgradeVersionInfo &info);

    KitButton *ignoreButton() const { return m_ignore; }
    KitButton *downloadButton() const { return m_download; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

private:
    void download();
    UpgradeVersionInfo m_info;
    KitButton *m_ignore;
    KitButton *m_download;
};
