#pragma once

#include "renderware/Progress.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Records every step work reports, with the units done in each, and asks the work to stop
// once the step named in cancelAt has begun and that many units of it are done. It asks
// whatever the step: work that must not stop has to stop asking.
struct RecordingProgress : Progress {
    struct Step {
        QString name;
        std::int64_t total;
        ProgressUnit unit;
        bool cancellable;
        std::int64_t done = 0;
    };
    QList<Step> steps;
    std::optional<std::pair<QString, std::int64_t>> cancelAt;
    bool pressed = false;

    void begin(const QString& step, std::int64_t total, ProgressUnit unit, bool cancellable) override
    {
        steps.append({step, total, unit, cancellable});
        press();
    }
    void advance(std::int64_t count) override
    {
        if (!steps.isEmpty())
            steps.back().done += count;
        press();
    }
    bool cancelRequested() override { return pressed; }

    QStringList names() const
    {
        QStringList out;
        for (const Step& step : steps)
            out.append(step.name);
        return out;
    }

private:
    void press()
    {
        if (cancelAt && !steps.isEmpty() && steps.back().name == cancelAt->first && steps.back().done >= cancelAt->second)
            pressed = true;
    }
};
