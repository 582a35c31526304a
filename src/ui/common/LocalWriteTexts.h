#pragma once
#include <QString>

// Texts for a change the server has made that this device then failed to store. Doing the change
// again would make it twice on the server, so the message points to a refresh instead.
namespace local_write_texts {
inline QString serverDoneLocalFailed()
{
    return QStringLiteral("服务器已处理，但本机保存失败，请刷新后查看");
}
} // namespace local_write_texts
