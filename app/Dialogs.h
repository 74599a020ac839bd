#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Progress;

class QWidget;

// Who speaks up when a save dialog's chosen file exists: the dialog's own "replace?" question,
// or nobody there because the caller refuses or asks about existing files itself (so the user
// hears about it once).
enum class ExistingFile { DialogAsks, CallerDecides };

// Every modal dialog the window opens goes through this interface, so tests can answer them
// with a scripted stand-in instead of blocking on a real dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter) = 0;
    // selectedFilter, when given, receives the filter the user left selected.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr,
                                 ExistingFile existing = ExistingFile::DialogAsks) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;

    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;

    // A message box with custom buttons; returns the index of the pressed button, -1 when closed.
    // informative is the smaller text under text (none when empty).
    virtual int choice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                       const QStringList& buttons, const QString& informative = {}) = 0;

    // Single-line text input; nullopt when cancelled.
    virtual std::optional<QString> text(QWidget* parent, const QString& title, const QString& label,
                                        const QString& initial) = 0;

    // The list chooser (ListChooser); the chosen row, -1 when closed.
    virtual int chooseRow(QWidget* parent, const QStringList& names, const QString& title) = 0;

    // An information box; details (one item a line) can be unfolded under text.
    virtual void information(QWidget* parent, const QString& title, const QString& text, const QString& details) = 0;

    // Where long work of the window reports, titled title (ProgressDialog); it lives as long
    // as the work.
    virtual std::unique_ptr<Progress> progress(QWidget* parent, const QString& title) = 0;
};

// Qt's own dialogs.
class QtDialogs : public Dialogs {
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& dir,
                              const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter, QString* selectedFilter = nullptr,
                         ExistingFile existing = ExistingFile::DialogAsks) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    int choice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
               const QStringList& buttons, const QString& informative = {}) override;
    std::optional<QString> text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial) override;
    int chooseRow(QWidget* parent, const QStringList& names, const QString& title) override;
    void information(QWidget* parent, const QString& title, const QString& text, const QString& details) override;
    std::unique_ptr<Progress> progress(QWidget* parent, const QString& title) override;
};
