#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writing freedesktop desktop entries (.desktop files) that start a program. Values are
// escaped so that no path or argument can change which program starts or what it gets.

// A value of type string or localestring: backslash, newline, tab and carriage return
// become escape sequences, and a leading space is kept as "\s".
QString EscapeDesktopEntryValue(const QString& value);

// One argument of an Exec key, before the value escaping: always in double quotes, with
// '"', '`', '$' and '\' escaped by a backslash and '%' doubled (no field code).
QString QuoteExecArgument(const QString& argument);

// The whole value of the Exec key for the program and its arguments.
QString DesktopEntryExec(const QString& program, const QStringList& arguments);

// The text of an application entry: its name, its comment and its icon (each left out when
// empty) and the command line.
QByteArray DesktopEntryText(const QString& name, const QString& comment, const QString& icon, const QString& program,
                            const QStringList& arguments);
