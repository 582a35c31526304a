#pragma once
#include <QByteArray>
#include <QObject>
#include <utility>

class QNetworkReply;

// The body of a reply from outside, taken as it arrives and only while it fits under the cap: a
// reply whose announced length or arrived bytes would pass it is aborted there and then, so the
// network stops sending and nothing more piles up. Read only at the end, a streamed reply far
// beyond the cap would land in memory whole before it is dropped. Made right after the request
// is sent; its reactions end with it.
class CappedBody {
public:
    // The cap of every reply read: the one of the server's requests.
    static const qint64 kMaxBytes;

    explicit CappedBody(QNetworkReply *reply, qint64 maxBytes = kMaxBytes);
    CappedBody(const CappedBody &) = delete;
    CappedBody &operator=(const CappedBody &) = delete;

    // Takes what is left once the reply has finished; false when the body passed the cap.
    bool finish();
    bool tooLarge() const { return m_tooLarge; }
    QByteArray take() { return std::exchange(m_body, QByteArray()); }

private:
    bool readWithinLimit();
    // Aborting may finish the reply, and so end the coroutine that owns this, within the call:
    // nothing of this is touched after it.
    void cutOff();

    QNetworkReply *m_reply;
    qint64 m_max;
    bool m_tooLarge = false;
    QByteArray m_body;
    QObject m_receiving;
};
