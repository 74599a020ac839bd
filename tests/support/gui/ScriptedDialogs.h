#pragma once

#include "app/Dialogs.h"
#include "renderware/Progress.h"

#include <QList>
#include <QVariant>

#include <deque>

// Answers the window's dialogs from a queue and records every one that was asked.
// An unexpected dialog (nothing queued for it) fails the running test.
class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        QString kind;   // "open", "openMany", "save", "overwrite", "folder", "question", "warning", "choice", "text",
                        // "choose", "information"
        QString title;  // caption or title
        QString text;   // text, label, start directory or filter, whichever the dialog shows
        QStringList extra; // buttons of a choice, names of a choose
        QString informative = {}; // the smaller text of a choice
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton; // of a question
        QMessageBox::StandardButtons buttons = QMessageBox::NoButton;    // of a question
    };

    // Queue the answer for the next dialog of that kind.
    void answer(const QString& kind, const QVariant& value) { answers.push_back({kind, value}); }

    QList<Asked> asked;
    bool allAnswered() const { return answers.empty(); }

    QString openFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter) override;
    QStringList openFileNames(QWidget*, const QString& caption, const QString& dir, const QString& filter) override;
    // A "save" answer is the path typed, or a list of it and the filter left selected (the
    // first filter when not given). As Qt's dialog does, a name typed without suffix gets the
    // filter's single one, and that path is returned. Where the dialog asks about existing
    // files and the path exists, the "replace?" question the user said Yes to is recorded
    // after it as an "overwrite" with the path as text.
    QString saveFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter,
                         QString* selectedFilter = nullptr, ExistingFile existing = ExistingFile::DialogAsks) override;
    QString existingDirectory(QWidget*, const QString& caption, const QString& dir) override;
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    void warning(QWidget*, const QString& title, const QString& text) override;
    int choice(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
               const QStringList& buttons, const QString& informative = {}) override;
    std::optional<QString> text(QWidget*, const QString& title, const QString& label,
                                const QString& initial) override;
    // A "choose" answer is the row to return.
    int chooseRow(QWidget*, const QStringList& names, const QString& title) override;

    // Information boxes need no answer; they are recorded with their details in extra.
    void information(QWidget*, const QString& title, const QString& text, const QString& details) override;

    // A progress that records every step reported into steps, and asks to stop as scripted
    // by cancelDuring.
    std::unique_ptr<Progress> progress(QWidget*, const QString& title) override;
    struct Step {
        QString title; // the progress's
        QString name;
        std::int64_t total;
        ProgressUnit unit;
        bool cancellable;
        std::int64_t done = 0;
    };
    QList<Step> steps;
    // The user presses Cancel once step has begun and after units of it are done; work that
    // cannot stop at that point never learns of it, as the dialog offers no Cancel then.
    void cancelDuring(const QString& step, std::int64_t after = 0) { cancelAt = {step, after}; }
    std::optional<std::pair<QString, std::int64_t>> cancelAt;

    // Warnings asked so far, as their texts.
    QStringList warnings() const;

private:
    QVariant next(const QString& kind);
    std::deque<std::pair<QString, QVariant>> answers;
};
