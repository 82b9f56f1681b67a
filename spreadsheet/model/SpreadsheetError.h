#pragma once

#include <QString>

#include <stdexcept>

namespace spreadsheet {

// The spreadsheet component's one error type: its text is what an error box shows, and
// what() holds the same text in UTF-8.
class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace spreadsheet
