#pragma once

#include <QString>

class TFMXUtils
{
public:
    // Restores the characters the JSON writer put out as "\uXXXX" escapes, so
    // the slaughter schedule reaches the service with "ã" and blanks as such.
    // Only real escapes are restored (an escaped backslash followed by "u" is
    // text), every code unit is restored whole (not only its low byte), and
    // control characters, quotes and backslashes stay escaped so the text is
    // still valid JSON.
    static QString ReplaceHexToString(const QString &texto);
};
