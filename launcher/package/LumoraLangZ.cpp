/*
 * Supplies the default text of each launcher resource string. It also adds the whole set to a
 * ResourceStringRepository, or removes it, under the product key kCustomResourceStrings.
 * DefaultStrings builds a new list on every call and pairs each identifier from the header with
 * its text. RegisterStrings hands that list to the repository, and UnregisterStrings removes it by
 * the same key. Both default to the shared ResourceStrings() repository, so a call without
 * arguments always acts on the same one.
 */
#include "launcher/package/LumoraLangZ.h"

namespace LumoraLangZ {

// Each entry pairs an identifier with its default text. Identifiers left out of this list have no
// default in the repository. The Bots text is "Package Content " followed by 62 em dashes
// (U+2014), built at run time with QString's repeat constructor. BotsUsage and MajorUpdateNotice
// are HTML paragraphs.
QList<ResourceString> DefaultStrings()
{
    // The backslashes in BotsUsage are part of its text.
    return {
        {BotName, QStringLiteral("Qelto")},
        {BotNameBadge, QStringLiteral("Automation Bot Package")},
        {Bots, QStringLiteral("Package Content ") + QString(62, QChar(0x2014))},
        {ContentOf, QStringLiteral("Content of")},
        {HowToUse, QStringLiteral("How to Use")},
        {ReadMore, QStringLiteral("Important news to check...")},
        {ZunvyBotSeries, QStringLiteral("From Zunvy Bot Series")},
        {CheckUpdate, QStringLiteral("Check for Update...")},
        {BotsUsage,
         QStringLiteral(R"(<P align="left">To read the guide and <A href=\"#\">important tips )"
                        R"(before running this bot</A> click on the button below</P>)")},
        {BotsUsageBtn, QStringLiteral("Help and important tips before run")},
        {MajorUpdateNoticeTitle, QStringLiteral("Major Update Notice")},
        {MajorUpdateTitle, QStringLiteral("Major Update Released")},
        {MajorUpdateNotice,
         QStringLiteral("<P>A major update has been released for the current package, which "
                        "cannot be downloaded automatically. Please refer to your user panel "
                        "through the following button and download it from there...</P>")},
        {MajorUpdateGetButton, QStringLiteral("Get the Update...")},
        {NewsNoticeTitle, QStringLiteral("Important News Notice")},
        {NewsCheckButton, QStringLiteral("Read the News...")},
        {UpdateConfirmation, QStringLiteral("An update available. Do you want to get it?")},
        {NoNewUpdate, QStringLiteral("There is no new update. Do you want to re-download all "
                                     "the files of the product?")},
        {UpdateWarning,
         QStringLiteral("Your software version is out of date. If the software does not have "
                        "the latest update, there is no guarantee that it will function "
                        "properly. Therefore, to ensure the correct operation of the software, "
                        "it is better to get its updates")},
    };
}

void RegisterStrings(ResourceStringRepository& repository)
{
    // The list is built anew here, so each registration gets the current defaults.
    repository.registerProduct(kCustomResourceStrings, DefaultStrings());
}

void UnregisterStrings(ResourceStringRepository& repository)
{
    // Removal needs only the product key that registration used.
    repository.unregisterProduct(kCustomResourceStrings);
}

} // namespace LumoraLangZ
