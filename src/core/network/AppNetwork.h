#pragma once
#include <QPointer>

class QNetworkAccessManager;

namespace app_network {
// The network manager kept in `slot`, made on first use. It lives as long as the application
// object and is deleted while that object still exists: its HTTP thread may still be handling a
// connection the server closed, and that work needs the application object. Deleted with the
// application's other children, it would be waited for after the object is gone.
QNetworkAccessManager *manager(QPointer<QNetworkAccessManager> &slot);
} // namespace app_network
