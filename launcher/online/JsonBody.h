#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <utility>

// A request body for the maker's site: a JSON object of text members on one line,
// {"name":"value", "name":"value"}, in UTF-8. A double quote, a backslash or a control
// character in a value is escaped, so the body is always valid JSON; values without
// them are written as they are.
QByteArray JsonBody(std::initializer_list<std::pair<const char*, QString>> members);
