#pragma once

// Parts of the program that start-up does not need live in shared libraries of their
// own, "liblumora-<name>.so", loaded the first time they are used: the network code, the
// PDF viewer, the spreadsheet component and its window. Each exports one C function that
// returns its table of entry points. Nothing of a module is linked into the launcher, so
// the libraries a module needs (libcurl, Qt Pdf, libzip...) load with it, not at start.

// The table that module `name` returns from its exported function `entry`. Where the
// module is linked into the program (the tests, the benchmarks), the function is found
// in the program itself; otherwise the module is loaded from the program's own folder,
// or from "../lib/lumora" beside it when installed. A module stays loaded until the
// program ends. Raises a LumoraError naming the module and the reason when it cannot be
// loaded.
void* ProgramModuleEntry(const char* name, const char* entry);

template <typename Table>
const Table& LoadProgramModule(const char* name, const char* entry)
{
    using Entry = const Table& (*)();
    // Tried again at the next use when it raised.
    static const Table& table = reinterpret_cast<Entry>(ProgramModuleEntry(name, entry))();
    return table;
}

// The declaration a module's source gives its entry function.
#define LUMORA_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
