#pragma once

#include "platform/Localizer.h"

// The launcher's resource strings. Texts are always fetched through the repository by
// these identifiers, e.g. ResourceStrings().text(LumoraLangZ::BotName), so they show the
// package's translation where it has one and the default text otherwise.
namespace LumoraLangZ {

inline constexpr QLatin1StringView BotName("BotName");
inline constexpr QLatin1StringView BotNameBadge("BotNameBadge");
inline constexpr QLatin1StringView Bots("Bots");
inline constexpr QLatin1StringView ContentOf("ContentOf");
inline constexpr QLatin1StringView HowToUse("HowToUse");
inline constexpr QLatin1StringView ReadMore("ReadMore");
inline constexpr QLatin1StringView ZunvyBotSeries("ZunvyBotSeries");
inline constexpr QLatin1StringView CheckUpdate("CheckUpdate");
inline constexpr QLatin1StringView BotsUsage("BotsUsage");
inline constexpr QLatin1StringView BotsUsageBtn("BotsUsageBtn");
inline constexpr QLatin1StringView MajorUpdateNoticeTitle("MajorUpdateNoticeTitle");
inline constexpr QLatin1StringView MajorUpdateTitle("MajorUpdateTitle");
inline constexpr QLatin1StringView MajorUpdateNotice("MajorUpdateNotice");
inline constexpr QLatin1StringView MajorUpdateGetButton("MajorUpdateGetButton");
inline constexpr QLatin1StringView NewsNoticeTitle("NewsNoticeTitle");
inline constexpr QLatin1StringView NewsCheckButton("NewsCheckButton");
inline constexpr QLatin1StringView UpdateConfirmation("UpdateConfirmation");
inline constexpr QLatin1StringView NoNewUpdate("NoNewUpdate");
inline constexpr QLatin1StringView UpdateWarning("UpdateWarning");

// Every resource string of the launcher with its default text.
QList<ResourceString> DefaultStrings();

// Registers the strings under the product "Custom Resource Strings"; the program does
// this before the main window exists and unregisters them after it is gone.
void RegisterStrings(ResourceStringRepository& repository = ResourceStrings());
void UnregisterStrings(ResourceStringRepository& repository = ResourceStrings());

} // namespace LumoraLangZ
