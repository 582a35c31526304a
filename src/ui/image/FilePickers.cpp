/*
 * Sends each file dialog request to a replacement function when one is set, otherwise to the Qt
 * dialog, with the caller's top-level window as parent. The replacements sit in function-local
 * statics, and setting an empty one brings the Qt dialog back.
 */
#include "ui/image/FilePickers.h"

#include <QFileDialog>

namespace {
file_pickers::ImagesChooser &imagesChooser()
{
    static file_pickers::ImagesChooser c;
    return c;
}
file_pickers::SaveChooser &saveChooser()
{
    static file_pickers::SaveChooser c;
    return c;
}
} // namespace

namespace file_pickers {

std::optional<QStringList> chooseImages(QWidget *context)
{
    if (imagesChooser())
        return imagesChooser()(context);
    // Cancelling gives an empty list inside a set optional, so this branch never returns none.
    return QFileDialog::getOpenFileNames(context ? context->window() : nullptr, QString(), QString(),
                                         QStringLiteral("images (*.jpg *.png)"));
}

void setImagesChooser(ImagesChooser chooser) { imagesChooser() = std::move(chooser); }

QString chooseSaveFile(QWidget *context, const QString &suggestedPath)
{
    if (saveChooser())
        return saveChooser()(context, suggestedPath);
    return QFileDialog::getSaveFileName(context ? context->window() : nullptr, QString(), suggestedPath,
                                        QStringLiteral("JPEG (*.jpg)"));
}

void setSaveChooser(SaveChooser chooser) { saveChooser() = std::move(chooser); }

} // namespace file_pickers
