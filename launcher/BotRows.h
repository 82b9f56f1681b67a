#pragma once

#include <QString>

#include <optional>

// The side bar holds at most this many bot rows; row 1 is the design's template.
inline constexpr int kBotRowCount = 50;

// The row number of a bot-row control from the last one or two digits of its name
// ("Label_BotName_Bot12" gives 12); none when the name does not end in a digit.
std::optional<int> RowNumberFromName(const QString& name);

// The name of a row control: its prefix followed by the row number ("Panel_Btn_Bot" + 5).
QString RowControlName(const char* prefix, int row);
