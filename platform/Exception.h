#pragma once

#include <QString>

#include <exception>
#include <string>

// Base class of every failure the system raises. The message is what a user or a
// debug message box would show.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), utf8Message(Message.toStdString()) {}

    const char* what() const noexcept override { return utf8Message.c_str(); }

    QString Message;

private:
    std::string utf8Message;
};

// A text that does not denote a valid value (date, time, number).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
