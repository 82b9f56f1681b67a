#pragma once

#include "doubles/RecordingMessageBoxes.h"
#include "doubles/RecordingShell.h"
#include "platform/RegistryStore.h"
#include "platform/Seams.h"

#include <QTemporaryDir>

// The doubles a window under test is built with; the registry store lives in a
// temporary folder of its own.
struct TestSeams {
    RecordingMessageBoxes boxes;
    RecordingShell shell;
    QTemporaryDir storeDir;
    RegistryStore registry{storeDir.filePath("registry.json")};

    Seams seams() { return {shell, boxes, registry}; }
};
