#pragma once

#include <QString>

// The language of the session's screens: 1 Portuguese, 2 Spanish, 3 English.
// The data module sets it from the session parameter "LANGUAGE"; screens read
// it when they translate their texts.
int IdiomaSessao();
void SetIdiomaSessao(int idioma);

// The text of the session's language; an empty Spanish or English text keeps the
// Portuguese one.
QString Traduz(const QString &pt, const QString &es, const QString &en);
