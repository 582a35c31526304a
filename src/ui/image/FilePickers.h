#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The system file dialogs of the picture features, replaceable by tests.
namespace file_pickers {

// Several pictures ("jpg", "png"): the chosen paths (empty when cancelled), none when the dialog
// failed.
using ImagesChooser = std::function<std::optional<QStringList>(QWidget *context)>;
std::optional<QStringList> chooseImages(QWidget *context);
void setImagesChooser(ImagesChooser chooser); // empty: the system dialog

// Where to save a file, starting at a suggested path; the empty text when cancelled.
using SaveChooser = std::function<QString(QWidget *context, const QString &suggestedPath)>;
QString chooseSaveFile(QWidget *context, const QString &suggestedPath);
void setSaveChooser(SaveChooser chooser);

} // namespace file_pickers
