/*
 * Creates a network manager on the first call for a slot and records it in one shared list, which
 * a Qt post routine later drains.
 */
#include "core/network/AppNetwork.h"

#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <utility>

namespace app_network {
namespace {
QList<QPointer<QNetworkAccessManager>> &owned()
{
    static QList<QPointer<QNetworkAccessManager>> list;
    return list;
}

// Runs from the application object's destructor before it lets go of itself.
void deleteOwned()
{
    // Entries whose manager is already gone read as null, and deleting null does nothing.
    const QList<QPointer<QNetworkAccessManager>> list = std::exchange(owned(), {});
    for (const QPointer<QNetworkAccessManager> &nam : list)
        delete nam.data();
}
} // namespace

QNetworkAccessManager *manager(QPointer<QNetworkAccessManager> &slot)
{
    if (!slot) {
        slot = new QNetworkAccessManager(QCoreApplication::instance());
        if (owned().isEmpty())
            qAddPostRoutine(deleteOwned);
        owned().append(slot);
    }
    return slot;
}
} // namespace app_network
