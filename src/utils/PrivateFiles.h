#pragma once
#include <QFileDevice>
#include <QString>

#include <functional>

// Files the program writes hold the user's own money records and pictures: folders are 0700 and
// files 0600, whatever the umask would give.
namespace private_files {

inline constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes the folder with its missing parents; the folder and every level between it and `from`
// (the program's own folder that holds it, such as its cache folder) are made 0700, also when
// they were there already. Only the folder itself is changed when `from` is empty or does not
// hold it. False when the folder cannot be made.
bool makeFolder(const QString &folder, const QString &from = QString());

// From now on every file and folder this process creates, the toolkit's own included (the file
// dialog's QtProject.conf), is its owner's alone from the moment it is made (umask 077), not made
// at the default mode and narrowed afterwards. A file meant for others is given its mode on
// purpose.
void keepNewFilesPrivate();

// Runs `launch` (which starts another program: a browser, a file viewer) under the umask the
// process had before keepNewFilesPrivate, so the programs it starts make their own files as the
// user set them. What launch returns.
bool underStartingUmask(const std::function<bool()> &launch);

} // namespace private_files
