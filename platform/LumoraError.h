#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the program: its text is what the error box shows.
class LumoraError : public std::runtime_error {
public:
    explicit LumoraError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The text an error box shows for any exception that escaped a handler.
inline QString ErrorText(const std::exception& error)
{
    if (auto lumoraError = dynamic_cast<const LumoraError*>(&error))
        return lumoraError->message();
    return QString::fromUtf8(error.what());
}
