#pragma once

#include "platform/Shell.h"

#include <QList>
#include <QStringList>

// Records what would have been opened or started.
class RecordingShell final : public Shell {
public:
    struct Run {
        QString program;
        QStringList arguments;
    };

    QStringList opened;
    QList<Run> runs;

    void open(const QString& fileOrLink) override { opened.append(fileOrLink); }
    void run(const QString& program, const QStringList& arguments) override
    {
        runs.append({program, arguments});
    }
};
