#pragma once

#include <QString>

// What a badge text read at the DIF names, before any lookup:
//  - a traceability label: "R" then the record key (characters 2 to 14, digits
//    only), its half A; a text that starts "RA" is a badge label, not one;
//  - a badge label: the slaughter sequence in its first four characters, and
//    the half in character 13 ("A" or "B"); without a half letter the half is
//    the first one of the carcass not yet weighed (the lookup decides: "AB").
// A pure function of the text: no database, no state.
struct CrachaDIF {
    QString texto; // the text, without blanks around it
    bool rastreabilidade = false;
    double idRegistro = 0; // the traceability label's record key
    QString sequencia;     // a badge's first four characters, trimmed
    QString banda;         // "A", "B", or "AB" (decided by the lookup)
    QString erro;          // not empty: the text cannot be read (the system's message)

    bool vazio() const { return texto.isEmpty(); }
    bool valido() const { return !vazio() && erro.isEmpty(); }

    static CrachaDIF interpreta(const QString &texto);
};
