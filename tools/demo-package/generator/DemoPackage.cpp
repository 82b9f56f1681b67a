/*
 * Builds a launcher package on disk. WriteDemoPackage fills a Bots folder with five bots of
 * different layouts, adds the shared support files and a Tutorials folder, then writes the version
 * files. WritePackageTemplate builds a smaller skeleton from the same helpers. Every writer here
 * only creates folders and files through the Files, Guide and Workbook helpers, and those throw on
 * the first failure, so a run either finishes or stops with an exception. The writers share no
 * state: each one takes the folder path it writes into and builds its own subfolder or files
 * there.
 */
#include "DemoPackage.h"

#include "Files.h"
#include "Guide.h"
#include "SupportFiles.h"
#include "Workbook.h"

#include <QDir>

namespace {

// Base of the usage-note and tutorial links; each link appends a language segment and a page path
// to it.
const QString Site = "https://www.zunvy.example";

// Joins a file name onto a folder path with QDir::filePath, which inserts the separator; nothing
// is created on disk.
QString In(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// A script lying directly in the bots folder, started by its own engine: the engine
// whose name holds the script's name. Every other script runs on the general engine.
void WriteBotsFolderScript(const QString& bots, const DemoAssets& assets)
{
    // The workbook path in this script points into the Invoice Collector folder that
    // WriteInvoiceCollector creates beside this script.
    WriteTextLines(In(bots, "Daily Report.zbs"), {
        "; Daily Report - collects yesterday's figures and mails a summary",
        "bot \"Daily Report\"",
        "    open workbook \"Bots/Invoice Collector/Invoices.xlsx\"",
        "    read total from \"B5\" into invoiced",
        "    compose mail to \"team@zunvy.example\"",
        "        subject \"Daily report\"",
        "        line \"Invoiced yesterday: {invoiced}\"",
        "    send mail",
        "end",
    });
    // The same engine binary is placed twice. This copy's name contains the script's name, so it
    // is the one that starts Daily Report.
    CopyFileTo(assets.engine, In(bots, "Daily Report Engine.exe"));
    // The second copy is the general engine for the other scripts. CopyFileTo does not overwrite,
    // so if either name already exists in the folder the call throws.
    CopyFileTo(assets.engine, In(bots, "Zunvy Engine.exe"));
}

void WriteInvoiceCollector(const QString& bots, const DemoAssets& assets)
{
    // MakeFolder creates the bot's own folder and returns its path; every file of this bot goes
    // inside it.
    const QString bot = MakeFolder(bots, "Invoice Collector");
    WriteTextLines(In(bot, "Invoice Collector.zbs"), {
        "; Invoice Collector - saves invoices from the mailbox and lists them",
        "bot \"Invoice Collector\"",
        "    open page \"https://mail.zunvy.example/inbox\"",
        "    for each mail with attachment \"*.pdf\" since yesterday",
        "        save attachment to folder \"Invoices\"",
        "        add row to workbook \"Invoices.xlsx\" with number, amount",
        "    end",
        "    notify \"Invoices collected\"",
        "end",
    });
    // Each string becomes one paragraph of the PDF guide; WriteGuide starts a new page when the
    // next paragraph would run past the bottom margin.
    WriteGuide(In(bot, "Invoice Collector Guide.pdf"), "Invoice Collector", {
        "Invoice Collector reads your mailbox, saves every invoice that arrived since its last run "
        "into the folder \"Invoices\" and lists it in the workbook Invoices.xlsx.",
        "Before the first run: sign in to your mailbox once in the browser, so the bot finds an open "
        "session, and close the workbook if it is open in another program.",
        "Start the bot by clicking its script on the content page. It works in a window of its own; "
        "you may go on using the launcher meanwhile.",
        "The workbook keeps a total at its last row. Open it from the content page to check the "
        "figures, correct them if needed and save.",
    });
    // Workbook with an Invoice and an Amount column and three rows of name and amount pairs.
    WriteWorkbook(In(bot, "Invoices.xlsx"), "Invoice", "Amount",
                  {{"INV-1001 Northwind Traders", 1250.00},
                   {"INV-1002 Blue Harbor Studio", 480.50},
                   {"INV-1003 Quayside Print Shop", 97.25}});
    // The assets hold a single clip, copied here under this bot's walkthrough name; WriteTutorials
    // copies the same file again as Introduction.mp4.
    CopyFileTo(assets.video, In(bot, "Invoice Collector Walkthrough.mp4"));
    // The usage note holds one line: the bot's page under the site address.
    WriteTextLines(In(bot, "Usage.txt"), {Site + "/en/bots/invoice-collector"});
}

// Script and guide only: this bot takes no assets, so it gets no video, workbook or usage note.
void WritePriceWatcher(const QString& bots)
{
    const QString bot = MakeFolder(bots, "Price Watcher");
    WriteTextLines(In(bot, "Price Watcher.zbs"), {
        "; Price Watcher - warns when a watched product gets cheaper",
        "bot \"Price Watcher\"",
        "    for each line of \"watch-list.txt\" as address, limit",
        "        open page address",
        "        read price from element \".price\"",
        "        if price < limit then notify \"Cheaper now: {address} at {price}\"",
        "    end",
        "end",
    });
    WriteGuide(In(bot, "Price Watcher Guide.pdf"), "Price Watcher", {
        "Price Watcher visits the shop pages on your watch list and tells you when a price drops "
        "below the limit you set.",
        "Write one product per line in watch-list.txt beside the script: the page address, a comma "
        "and your price limit.",
        "Run the bot once a day, or leave it to the Daily Report, which mentions the cheaper products.",
    });
}

// A bot whose folder name carries "_Account" is the package's account bot: the
// launcher lists it first.
void WriteAccountBot(const QString& bots)
{
    // Only the folder uses the underscore form that carries the marker; the script inside is named
    // with a space.
    const QString bot = MakeFolder(bots, "Instagram_Account");
    WriteTextLines(In(bot, "Instagram Account.zbs"), {
        "; Instagram Account - signs in and keeps the session for the other bots",
        "bot \"Instagram Account\"",
        "    open page \"https://www.instagram.example/accounts/login\"",
        "    ask user for \"user name\", \"password\"",
        "    sign in",
        "    keep session as \"instagram\"",
        "end",
    });
}

// A bot made of a workbook alone.
void WriteBudgetPlanner(const QString& bots)
{
    const QString bot = MakeFolder(bots, "Budget Planner");
    // Four cost rows under the headers Item and Monthly cost; no script, guide or usage note is
    // written for this bot.
    WriteWorkbook(In(bot, "Budget.xlsx"), "Item", "Monthly cost",
                  {{"Hosting", 12.00}, {"Domain names", 2.50}, {"Proxies", 20.00}, {"Mail service", 6.00}});
}

void WriteTutorials(const QString& package, const DemoAssets& assets)
{
    // Tutorials sits directly in the package folder beside Bots, not inside it.
    const QString tutorials = MakeFolder(package, "Tutorials");
    // Each title line ("video ..." or "pdf ...") is followed by its link.
    WriteTextLines(In(tutorials, "links.txt"), {
        "Video: Getting started with Zunvy Demo",
        Site + "/en/tutorials/getting-started",
        "PDF: Quick start guide",
        Site + "/en/tutorials/quick-start",
    });
    // The quick-start guide explains the launcher's side bar, content page and update button in
    // three paragraphs.
    WriteGuide(In(tutorials, "Quick Start.pdf"), "Zunvy Demo: Quick Start", {
        "Welcome to Zunvy Demo. The side bar lists the package's bots; click one to see what it "
        "offers: videos, guides, workbooks and the bot scripts themselves.",
        "Click a script to start the bot. Guides and workbooks open inside the launcher; videos open "
        "in your video player.",
        "The button at the bottom of the side bar checks for updates of the package.",
    });
    // Same asset clip as the Invoice Collector walkthrough.
    CopyFileTo(assets.video, In(tutorials, "Introduction.mp4"));
}

// The badge shows the full version; updates compare the major one.
void WriteVersionFiles(const QString& package, const QString& major, const QString& minor)
{
    // Each version goes into its own one-line text file in the package root, ending with CR LF
    // like every line these helpers write.
    WriteTextLines(In(package, "package-major-version.txt"), {major});
    WriteTextLines(In(package, "package-minor-version.txt"), {minor});
}

} // namespace

// The Bots folder is created before the bot writers that fill it. The asset paths are copied as
// given, so each must name an existing file or the copy throws.
void WriteDemoPackage(const QString& folder, const DemoAssets& assets)
{
    const QString bots = MakeFolder(folder, "Bots");
    WriteBotsFolderScript(bots, assets);
    WriteInvoiceCollector(bots, assets);
    WritePriceWatcher(bots);
    WriteAccountBot(bots);
    WriteBudgetPlanner(bots);
    // The nested support path is created in one MakeFolder call, since mkpath makes every missing
    // parent; the two fonts are copied into it.
    WriteSupportFiles(MakeFolder(bots, "3rd-party files/Lumora Files"), assets.englishFont, assets.persianFont);
    WriteTutorials(folder, assets);
    // Major 1.0 and full version 1.0.3; the template writes 1.0.0 under the same major.
    WriteVersionFiles(folder, "1.0", "1.0.3");
}

// Builds the starting skeleton: one example bot with a script and usage note, the same support
// files as the demo, a tutorials folder with a single guide, and version 1.0.0. Only the two fonts
// are taken from outside, since no engine is copied.
void WritePackageTemplate(const QString& folder, const QString& englishFont, const QString& persianFont)
{
    const QString bots = MakeFolder(folder, "Bots");
    const QString bot = MakeFolder(bots, "Example Bot");
    WriteTextLines(In(bot, "Example Bot.zbs"), {
        "; Example Bot - replace this script with your bot's own",
        "bot \"Example Bot\"",
        "    notify \"Hello from the example bot\"",
        "end",
    });
    WriteTextLines(In(bot, "Usage.txt"), {Site + "/en/bots/example-bot"});
    // Same support-files folder and contents as the demo, so a package made from the template
    // starts with the demo's look and texts.
    WriteSupportFiles(MakeFolder(bots, "3rd-party files/Lumora Files"), englishFont, persianFont);
    const QString tutorials = MakeFolder(folder, "Tutorials");
    WriteGuide(In(tutorials, "Getting Started.pdf"), "Getting Started", {
        "This package was made from the package template. Put each bot in a folder of its own "
        "under Bots, with its scripts, guides, workbooks, videos and a usage note.",
        "Put the package's bot engine beside the bot folders, then run lumora-doctor on the "
        "package folder: it lists whatever the launcher would find wrong.",
    });
    // The full version starts at 1.0.0 under major 1.0.
    WriteVersionFiles(folder, "1.0", "1.0.0");
}
