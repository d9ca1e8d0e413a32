/*
 * Builds the UTF-8 text of an application desktop entry. Each value goes through
 * EscapeDesktopEntryValue, and the Exec line is made by quoting the program and each argument,
 * joining them with spaces, and then escaping the joined string as one value. Because the quoting
 * comes before the value escaping, each backslash that quoting adds is doubled again.
 */
#include "DesktopEntry.h"

QString EscapeDesktopEntryValue(const QString& value) {
    QString escaped;
    // Room for a few escapes; the string grows past this as needed.
    escaped.reserve(value.size() + 8);
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value.at(index);
        if (character == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (character == u'\n')
            escaped += QStringLiteral("\\n");
        else if (character == u'\t')
            escaped += QStringLiteral("\\t");
        else if (character == u'\r')
            escaped += QStringLiteral("\\r");
        else if (character == u' ' && index == 0)
            escaped += QStringLiteral("\\s");
        else
            escaped += character;
    }
    return escaped;
}

QString QuoteExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar character : argument) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += u'\\';
        // Example: "50%" becomes "50%%", so it can never be read as a field code such as %f.
        if (character == u'%')
            quoted += u'%';
        quoted += character;
    }
    quoted += u'"';
    return quoted;
}

QString DesktopEntryExec(const QString& program, const QStringList& arguments) {
    QStringList quoted{QuoteExecArgument(program)};
    for (const QString& argument : arguments)
        quoted << QuoteExecArgument(argument);
    // Worked order: the argument a\b is quoted to "a\\b", and the value escaping then gives
    // "a\\\\b".
    return EscapeDesktopEntryValue(quoted.join(u' '));
}

QByteArray DesktopEntryText(const QString& name, const QString& comment, const QString& icon, const QString& program,
                            const QStringList& arguments) {
    // The group header and Type come first, and every key line ends with a newline.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + EscapeDesktopEntryValue(name) + u'\n';
    if (!comment.isEmpty())
        text += QStringLiteral("Comment=") + EscapeDesktopEntryValue(comment) + u'\n';
    if (!icon.isEmpty())
        text += QStringLiteral("Icon=") + EscapeDesktopEntryValue(icon) + u'\n';
    text += QStringLiteral("Exec=") + DesktopEntryExec(program, arguments) + u'\n';
    return text.toUtf8();
}
