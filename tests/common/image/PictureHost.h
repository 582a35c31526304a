#pragma once
// The fake picture host wired into the program's uploads, image URLs and image cache.
#include "utils/ImageHost.h"
#include "core/network/ObjectUpload.h"
#include "fakeserver/PictureHandlers.h"
#include "ui/common/netimage/NetImageLoader.h"

namespace picture_host {

// Starts the host and attaches it to the server; uploads and image URLs go to it and downloaded
// images are cached in cacheDir. The handlers belong to the caller; false when it did not start.
inline bool start(PictureHandlers &pics, const QString &cacheDir)
{
    if (!pics.start())
        return false;
    pics.attach();
    object_upload::setUploadUrl(pics.uploadUrl());
    image_host::setHost(pics.imageHost());
    NetImageLoader::instance()->setCacheDirForTest(cacheDir);
    return true;
}

// Uploads and image URLs no longer go to the fake host.
inline void forget()
{
    object_upload::setUploadUrl(QString());
    image_host::setHost(QString());
}

} // namespace picture_host
