/*
 * Plays the user's part in window tests: a dialog call is appended to asked and, unless it needs
 * no answer, takes its result from the front of one queue shared by all kinds. Answers must
 * therefore be queued in the order the dialogs will appear. Recording comes first, so that next
 * can quote the current dialog when it does not match the script. Progress objects work on the
 * same ScriptedDialogs, adding to steps and reading cancelAt.
 */
#include "support/gui/ScriptedDialogs.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

// A mismatch leaves the queue untouched and the test running: with a "save" answer in front, an
// "open" fails the test, gets an invalid QVariant, which reads as an empty name, and the "save"
// stays queued.
QVariant ScriptedDialogs::next(const QString& kind)
{
    if (answers.empty() || answers.front().first != kind) {
        ADD_FAILURE() << "unexpected " << kind.toStdString() << " dialog: "
                      << (asked.isEmpty() ? "" : asked.back().title.toStdString() + " / " + asked.back().text.toStdString());
        return {};
    }
    // Copied out before pop_front destroys the element.
    QVariant value = answers.front().second;
    answers.pop_front();
    return value;
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter)
{
    asked.append({"open", caption, dir, {filter}});
    return next("open").toString();
}

QStringList ScriptedDialogs::openFileNames(QWidget*, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    asked.append({"openMany", caption, dir, {filter}});
    return next("openMany").toStringList();
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter,
                                     QString* selectedFilter, ExistingFile existing)
{
    asked.append({"save", caption, dir, {filter}});
    const QVariant value = next("save");
    // A plain string becomes a list of one; an invalid value becomes a list holding an empty
    // string, so the path comes out empty.
    const QStringList parts = value.typeId() == QMetaType::QStringList ? value.toStringList()
                                                                        : QStringList{value.toString()};
    const QString chosenFilter = parts.size() > 1 ? parts[1] : filter.section(QStringLiteral(";;"), 0, 0);
    if (selectedFilter)
        *selectedFilter = chosenFilter;
    const QString typed = parts.value(0);
    // Qt's dialog adds its filter's single suffix to a name typed without one, as QtDialogs sets
    // it, then asks about that name and returns it.
    static const QRegularExpression single(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
    // Empty unless the filter ends in exactly one pattern: "PNG (*.png)" gives "png", "Images
    // (*.png *.bmp)" gives nothing and the name stays as typed.
    const QString suffix = single.match(chosenFilter).captured(1);
    // Only the last path component counts, so "/tmp/a.b/name" is still without a suffix.
    const bool bare = !typed.isEmpty() && !QFileInfo(typed).fileName().contains('.');
    const QString path = bare && !suffix.isEmpty() ? typed + '.' + suffix : typed;
    if (existing == ExistingFile::DialogAsks && !path.isEmpty() && QFileInfo::exists(path))
        asked.append({"overwrite", caption, path, {}});
    return path;
}

QString ScriptedDialogs::existingDirectory(QWidget*, const QString& caption, const QString& dir)
{
    asked.append({"folder", caption, dir, {}});
    return next("folder").toString();
}

QMessageBox::StandardButton ScriptedDialogs::question(QWidget*, const QString& title, const QString& text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    asked.append({"question", title, text, {}, {}, defaultButton, buttons});
    // A missing answer reads as 0, which is NoButton.
    return QMessageBox::StandardButton(next("question").toInt());
}

void ScriptedDialogs::warning(QWidget*, const QString& title, const QString& text)
{
    // Warnings need no answer; they are only recorded.
    asked.append({"warning", title, text, {}});
}

int ScriptedDialogs::choice(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                            const QStringList& buttons, const QString& informative)
{
    asked.append({"choice", title, text, buttons, informative});
    return next("choice").toInt();
}

std::optional<QString> ScriptedDialogs::text(QWidget*, const QString& title, const QString& label,
                                             const QString& initial)
{
    asked.append({"text", title, label, {initial}});
    const QVariant value = next("text");
    // An invalid QVariant stands for Cancel; an empty string is an answer and comes back as empty
    // text.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

int ScriptedDialogs::chooseRow(QWidget*, const QStringList& names, const QString& title)
{
    asked.append({"choose", title, {}, names});
    return next("choose").toInt();
}

void ScriptedDialogs::information(QWidget*, const QString& title, const QString& text, const QString& details)
{
    asked.append({"information", title, text, details.split('\n', Qt::SkipEmptyParts)});
}

namespace {

// Writes into the steps of the ScriptedDialogs it refers to, which must outlive it. Counts go to
// the step begun last.
class ScriptedProgress : public Progress {
public:
    ScriptedProgress(ScriptedDialogs& dialogs, const QString& title) : dialogs(dialogs), title(title) {}

    void begin(const QString& step, std::int64_t total, ProgressUnit unit, bool cancellable) override
    {
        dialogs.steps.append({title, step, total, unit, cancellable});
        // Checked here too, so that a cancel scripted after 0 units is pressed before any advance.
        press();
    }
    void advance(std::int64_t count) override
    {
        if (dialogs.steps.isEmpty()) {
            ADD_FAILURE() << "progress advanced before any step began";
            return;
        }
        dialogs.steps.back().done += count;
        press();
    }
    bool cancelRequested() override { return pressed && !dialogs.steps.isEmpty() && dialogs.steps.back().cancellable; }

private:
    // Needs at least one step. With a cancel after 10 units and advances of 4, the press comes at
    // 12, as the count need only reach the mark.
    void press()
    {
        const ScriptedDialogs::Step& now = dialogs.steps.back();
        if (dialogs.cancelAt && dialogs.cancelAt->first == now.name && now.done >= dialogs.cancelAt->second)
            pressed = true;
    }

    ScriptedDialogs& dialogs;
    QString title;
    bool pressed = false;
};

} // namespace

std::unique_ptr<Progress> ScriptedDialogs::progress(QWidget*, const QString& title)
{
    return std::make_unique<ScriptedProgress>(*this, title);
}

QStringList ScriptedDialogs::warnings() const
{
    QStringList out;
    for (const Asked& a : asked)
        if (a.kind == "warning")
            out.append(a.text);
    return out;
}
