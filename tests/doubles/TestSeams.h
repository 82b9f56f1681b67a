#pragma once

#include "doubles/RecordingMessageBoxes.h"
#include "doubles/RecordingShell.h"
#include "doubles/ScriptedClock.h"
#include "doubles/ScriptedHttpClient.h"
#include "doubles/ScriptedIdentity.h"
#include "platform/RegistryStore.h"
#include "platform/Seams.h"

#include <QTemporaryDir>

// The doubles a window under test is built with; the registry store lives in a
// temporary folder of its own. The site answers nothing unless a test scripts it, and
// the clock reads 2024/3/7 08:00 in UTC, and the user "tester" runs it on a machine of
// one adapter.
struct TestSeams {
    RecordingMessageBoxes boxes;
    RecordingShell shell;
    QTemporaryDir storeDir;
    RegistryStore registry{storeDir.filePath("registry.json")};

    ScriptedHttpClient http;
    ScriptedClock clock{{QDateTime(QDate(2024, 3, 7), QTime(8, 0), Qt::UTC)}, 0};
    ScriptedIdentity identity{"tester", {"00:1A:2B:3C:4D:5E"}};

    Seams seams() { return {shell, boxes, registry, http, clock, identity}; }
};
