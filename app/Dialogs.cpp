/*
 * Answers the Dialogs interface with real Qt dialogs. Each call opens one modal box over parent
 * and turns its outcome into a plain value, so callers see a cancelled dialog as an empty string
 * or list, nullopt or -1 and need no Qt result codes. The progress dialog is the exception: it is
 * handed to the caller, whose work then drives it.
 */
#include "app/Dialogs.h"

#include "app/ListChooser.h"
#include "app/ProgressDialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

QString QtDialogs::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList QtDialogs::openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                QString* selectedFilter, ExistingFile existing)
{
    // A dialog object is used instead of Qt's static getSaveFileName, which offers no way to set a
    // default suffix that follows the chosen filter.
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, existing == ExistingFile::CallerDecides);
    // selectedFilter works both ways: a non-empty value preselects that filter, and the user's
    // choice is written back only on acceptance, so cancelling leaves the caller's string as it
    // was.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    // A name typed without extension gets the chosen filter's one here rather than from the
    // caller afterwards, so the dialog's own overwrite question covers the file written.
    const auto takeSuffix = [&dialog](const QString& nameFilter) {
        // Matches only a filter ending in one plain pattern: "Image (*.png)" gives "png". "Image
        // (*.png *.jpg)" does not match, so the capture is empty and no suffix is added.
        static const QRegularExpression single(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
        dialog.setDefaultSuffix(single.match(nameFilter).captured(1));
    };
    // filterSelected reports later changes by the user, so the filter selected at the start has to
    // be applied by hand.
    takeSuffix(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

QString QtDialogs::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QMessageBox::StandardButton QtDialogs::question(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

int QtDialogs::choice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                      const QStringList& buttons, const QString& informative)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setInformativeText(informative);
    // Kept in the order of the labels, because the position in this list is the return value. With
    // "Add", "Open", "Cancel", pressing Open returns 1 and Escape returns 2.
    QList<QAbstractButton*> pushButtons;
    for (const QString& label : buttons) {
        // A "Cancel" label is the box's own Cancel button, so Escape closes the box with it.
        if (label == QLatin1String("Cancel"))
            pushButtons.append(box.addButton(QMessageBox::Cancel));
        else
            pushButtons.append(box.addButton(label, QMessageBox::ActionRole));
    }
    box.exec();
    return int(pushButtons.indexOf(box.clickedButton()));
}

std::optional<QString> QtDialogs::text(QWidget* parent, const QString& title, const QString& label,
                                       const QString& initial)
{
    // An empty line is a valid answer, so only ok can tell it from a cancelled dialog.
    bool ok = false;
    const QString value = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int QtDialogs::chooseRow(QWidget* parent, const QStringList& names, const QString& title)
{
    ListChooser chooser(parent, names, title);
    // An accepted chooser with no current row also gives -1, since that is what currentRow returns
    // then.
    return chooser.exec() == QDialog::Accepted ? chooser.list->currentRow() : -1;
}

void QtDialogs::information(QWidget* parent, const QString& title, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setDetailedText(details);
    box.exec();
}

std::unique_ptr<Progress> QtDialogs::progress(QWidget* parent, const QString& title)
{
    // The caller owns the dialog and ends it by destroying the pointer.
    return std::make_unique<ProgressDialog>(parent, title);
}
