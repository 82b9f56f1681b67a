// The launcher's catalogue work on a package of 10 000 bots, timed next to a plain walk
// of the same folders. The package is generated once in a temporary folder.

#include "BenchResult.h"
#include "launcher/package/Catalogue.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kBotCount = 10'000;
constexpr int kFilesPerBot = 20;
constexpr int kAccountBotIndex = 9'000;
constexpr double kGoalRatio = 2.0;

void Touch(const fs::path& file)
{
    std::ofstream{file};
}

std::string LastListed(const fs::path& folder)
{
    std::string last;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        last = entry.path().filename();
    return last;
}

// A bot folder's file names in creation order: documents and videos, then the one file
// that makes the folder a bot. They are picked from many candidates in a probe folder so
// that the bot file is listed after the others where the file system allows: the order
// of a listing follows the names alone (a hash of each, or creation order), the same in
// every folder.
std::vector<std::string> BotFileNames(const fs::path& probeFolder, const std::string& botExtension)
{
    constexpr int kCandidates = 50;
    const char* const documentExtensions[] = {".pdf", ".txt", ".mp4"};
    fs::create_directory(probeFolder);
    for (int i = 0; i < kCandidates; ++i)
        Touch(probeFolder / ("Document " + std::to_string(i) + documentExtensions[i % 3]));
    for (int i = 0; i < kCandidates; ++i)
        Touch(probeFolder / ("Bot " + std::to_string(i) + botExtension));
    std::vector<std::string> listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(probeFolder))
        listing.push_back(entry.path().filename());
    fs::remove_all(probeFolder);

    // The first documents listed, then the last bot file listed.
    const auto isBotFile = [](const std::string& name) { return name.starts_with("Bot "); };
    std::vector<std::string> names;
    std::remove_copy_if(listing.begin(), listing.end(), std::back_inserter(names), isBotFile);
    names.resize(kFilesPerBot - 1);
    names.push_back(*std::find_if(listing.rbegin(), listing.rend(), isBotFile));
    return names;
}

// Bots/ with its own script, two engines, the support files and the bot folders, half
// of them with a script and half with a workbook; one of them is the account bot.
struct LargePackage {
    LargePackage()
    {
        const fs::path bots = root / "Bots";
        fs::create_directories(bots / "3rd-party files" / "Lumora Files");
        for (const char* file : {"Zunvy Bots.zbs", "Zunvy Bots Engine.exe", "Engine.exe"})
            Touch(bots / file);

        const std::vector<std::string> fileSets[] = {BotFileNames(root / "probe", ".zbs"),
                                                     BotFileNames(root / "probe", ".xlsx")};
        int botFileLast = 0;
        for (int index = 0; index < kBotCount; ++index) {
            const fs::path folder = bots / ("Bot " + std::to_string(index)
                                            + (index == kAccountBotIndex ? "_Account" : ""));
            fs::create_directory(folder);
            const std::vector<std::string>& names = fileSets[index % 2];
            for (const std::string& name : names)
                Touch(folder / name);
            botFileLast += LastListed(folder) == names.back();
        }
        std::printf("Generated %d bot folders of %d files; the script or workbook is listed "
                    "last in %d of them.\n", kBotCount, kFilesPerBot, botFileLast);
    }
    ~LargePackage() { fs::remove_all(root); }

    const fs::path root = fs::temp_directory_path() / ("lumora-bench-" + std::to_string(getpid()));
};

// What the launcher's window creation does with the package's folders.
void CatalogueScan(benchmark::State& state, const QString& appFolder)
{
    const QString botsFolder = appFolder + QStringLiteral("Bots");
    for (auto _ : state) {
        const QString script = FindBotsFolderScript(botsFolder);
        benchmark::DoNotOptimize(ClassifyEngineExecutables(botsFolder, script));
        QString tutorialsFolder = FindTutorialsFolder(appFolder);
        QStringList botFolders{botsFolder}; // the bots folder has a script of its own
        ScanBotFolders(botsFolder, tutorialsFolder, botFolders);
        benchmark::DoNotOptimize(PromoteAccountBot(botFolders, false));
    }
}

// What any program pays to read the same folders: every entry's name and type, through
// the library the launcher lists folders with...
void FilesystemWalk(benchmark::State& state, const fs::path& botsFolder)
{
    for (auto _ : state) {
        std::size_t seen = 0;
        for (const fs::directory_entry& folder : fs::directory_iterator(botsFolder)) {
            if (!folder.is_directory())
                continue;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
                seen += entry.path().filename().native().size() + entry.is_directory();
        }
        benchmark::DoNotOptimize(seen);
    }
}

// ...and through the bare system calls, the least any listing costs.
void ReaddirWalk(benchmark::State& state, const fs::path& botsFolder)
{
    const auto isDotEntry = [](const dirent* entry) {
        return std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
    };
    for (auto _ : state) {
        std::size_t seen = 0;
        DIR* bots = opendir(botsFolder.c_str());
        while (const dirent* folder = readdir(bots)) {
            if (folder->d_type != DT_DIR || isDotEntry(folder))
                continue;
            DIR* bot = fdopendir(openat(dirfd(bots), folder->d_name, O_RDONLY | O_DIRECTORY));
            while (const dirent* entry = readdir(bot))
                seen += isDotEntry(entry) ? 0 : std::strlen(entry->d_name) + (entry->d_type == DT_DIR);
            closedir(bot);
        }
        closedir(bots);
        benchmark::DoNotOptimize(seen);
    }
}

// Reports as usual and keeps each benchmark's median time.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    MedianKeeper() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char* argv[])
{
    benchmark::Initialize(&argc, argv);
    const LargePackage package;
    const QString appFolder = QFile::decodeName(package.root.c_str()) + '/';

    const fs::path botsFolder = package.root / "Bots";
    for (auto* benchmark : {
             benchmark::RegisterBenchmark("catalogue scan", CatalogueScan, appFolder),
             benchmark::RegisterBenchmark("plain walk, std::filesystem", FilesystemWalk, botsFolder),
             benchmark::RegisterBenchmark("plain walk, readdir", ReaddirWalk, botsFolder),
         })
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto scan = reporter.medians.find("catalogue scan");
    if (scan == reporter.medians.end())
        return 0;
    std::printf("\n");
    for (const char* walk : {"plain walk, std::filesystem", "plain walk, readdir"}) {
        if (reporter.medians.contains(walk))
            std::printf("Catalogue scan / %-28s = %.2f (goal: at most %.1f)\n", walk,
                        scan->second / reporter.medians[walk], kGoalRatio);
    }
    if (reporter.medians.contains("plain walk, readdir"))
        PrintResult("catalogue scan of 10 000 bots", scan->second, "ms", "readdir walk",
                    reporter.medians["plain walk, readdir"], "at most 2");
    return 0;
}
