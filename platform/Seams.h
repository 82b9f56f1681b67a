#pragma once

#include "platform/ClientIdentity.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "platform/RegistryStore.h"
#include "platform/Shell.h"

// The program's ways into the outside world, handed to the windows that need them:
// real ones in the program, recording doubles in tests.
struct Seams {
    Shell& shell;
    MessageBoxes& messageBoxes;
    RegistryStore& registry;
    HttpClient& http;
    Clock& clock;
    ClientIdentity& identity;
};
