#pragma once

#include <QString>
#include <QStringView>

// The digits 0 to 9 of a text, in order; every other character is dropped.
QString SomenteNumeros(QStringView texto);
