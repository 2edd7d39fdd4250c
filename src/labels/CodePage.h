#pragma once

#include <QByteArray>
#include <QString>

// The workstations this module runs on are Brazilian Windows installations, whose
// 8-bit ("ANSI") code page is Windows-1252. Label files and port output of export
// layouts are written in that code page, whatever the code page of the machine
// the module happens to run on, so the printer receives the same bytes everywhere.
namespace CodePage {

inline constexpr const char *kNome = "Windows-1252";

// Characters the code page cannot represent become '?', as the Windows conversion does.
QByteArray paraCodePage(const QString &texto);
QString deCodePage(const QByteArray &bytes);

} // namespace CodePage
