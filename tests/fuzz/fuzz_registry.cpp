// The per-user store's file: the input is written as the store, then read, changed and
// deleted from through the store's own operations. The store's writes leave files
// beside it (a kept corrupt store, the lock), so the folder is emptied after each input.
#include "FuzzSupport.h"
#include "platform/LumoraError.h"
#include "platform/RegistryStore.h"

namespace {

const QString kPackageKey = QStringLiteral("SOFTWARE\\Zunvy\\Qelto\\|home|u|Bots Pack|");
const QString kSettingsKey = kPackageKey + QStringLiteral("\\Settings");
const QString kNewsKey = kPackageKey + QStringLiteral("\\News");

// Reads a value of either type; a missing value or one of the other type is a clear error.
void ReadValue(const RegistryStore& store, const QString& key, const QString& name)
{
    try {
        if (store.valueType(key, name) == RegistryStore::ValueType::String)
            store.readString(key, name);
        else
            store.readInteger(key, name);
    } catch (const LumoraError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzFolder() + QStringLiteral("registry.json");
    WriteFuzzFile(path, FuzzBytes(data, size));
    RegistryStore store(path);
    store.keyExists(kSettingsKey);
    ReadValue(store, kSettingsKey, QStringLiteral("MainForm_Top"));
    ReadValue(store, kNewsKey, QStringLiteral("LastDate"));
    if (store.createKey(kSettingsKey)) {
        store.writeInteger(kSettingsKey, QStringLiteral("MainForm_Top"), 120);
        ReadValue(store, kSettingsKey, QStringLiteral("MainForm_Top"));
        store.createKey(kNewsKey);
        store.writeString(kNewsKey, QStringLiteral("LastDate"), QStringLiteral("2024/3/7"));
        store.deleteKey(kPackageKey);
    }
    ClearFuzzFolder();
    return 0;
}
