#pragma once

#include "platform/Shell.h"

#include <QList>
#include <QStringList>

// Records what would have been opened or started.
class RecordingShell final : public Shell {
public:
    struct Run {
        QString program;
        QString parameters;
    };

    QStringList opened;
    QList<Run> runs;

    void open(const QString& fileOrLink) override { opened.append(fileOrLink); }
    void run(const QString& program, const QString& parameters) override
    {
        runs.append({program, parameters});
    }
};
