#pragma once

#include <QString>

// The language of every screen, chosen by the data module's language dispatcher
// from the session parameter "LANGUAGE": 1 Portuguese (default), 2 Spanish, 3 English.
int IdiomaAtivo();
void DefineIdioma(int idioma); // anything but 1, 2 or 3 selects 1

// The text of the active language.
QString Traduz(const QString &portugues, const QString &espanhol, const QString &ingles);
