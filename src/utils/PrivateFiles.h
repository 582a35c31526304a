#pragma once
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QUrl>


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

// Starts `program` with `arguments`, detached, under the umask the process had before
// keepNewFilesPrivate, so that it makes its own files as the user set them. The mask is set in
// the started program alone (a shell sets it and then becomes the program): this process keeps
// its private mask throughout, also for files its other threads make meanwhile. False when it
// could not be started.
bool startForUser(const QString &program, const QStringList &arguments);

// Opens url with the desktop's opener (xdg-open), started by startForUser. Without one, with the
// toolkit's opener, whose programs then keep this program's private mask.
bool openUrlForUser(const QUrl &url);

} // namespace private_files
