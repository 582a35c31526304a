/*
 * Collects a reply's bytes as its signals arrive and aborts once the announced or buffered length
 * passes the cap. The handlers and finish() share m_tooLarge, which stops further reading once
 * set.
 */
#include "core/network/CappedBody.h"

#include "core/network/AbsRequest.h"

#include <QNetworkReply>
#include <QNetworkRequest>

const qint64 CappedBody::kMaxBytes = AbsRequest::kMaxReplyBytes;

CappedBody::CappedBody(QNetworkReply *reply, qint64 maxBytes) : m_reply(reply), m_max(maxBytes)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_receiving, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (!m_tooLarge && length.isValid() && length.toLongLong() > m_max)
            cutOff();
    });
    reply->setReadBufferSize(AbsRequest::kReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, &m_receiving, [this] {
        if (!m_tooLarge && !readWithinLimit())
            cutOff();
    });
}

bool CappedBody::readWithinLimit()
{
    // Checked before reading: with a cap of 100 and 80 held, 20 waiting bytes fit and 21 fail.
    if (m_reply->bytesAvailable() > m_max - m_body.size())
        return false;
    m_body += m_reply->read(m_reply->bytesAvailable());
    return true;
}

void CappedBody::cutOff()
{
    // Flag and body are settled before abort(), whose signals may run other handlers within the
    // call.
    m_tooLarge = true;
    m_body = QByteArray();
    m_reply->abort();
}

bool CappedBody::finish()
{
    if (!m_tooLarge && !readWithinLimit()) {
        m_tooLarge = true;
        m_body = QByteArray();
    }
    return !m_tooLarge;
}
