#pragma once

#include "session/RotinasSessao.h"

#include <QDateTime>
#include <QString>

// Balance of a traced item received from outside: what its reception lots
// brought in and what the production lots traced to it took out.
struct TRastreioOrigem {
    double idOrdemRecebimento = 0;
    QDateTime dataRecebimento;
    double idRastreioOrigem = 0;
    double pesoRecepcionado = 0;
    double pesoProduzido = 0;
    double saldoProduzir = 0;
    QString unidadeMedida;
};

// The balance of the received item; every number 0 and the unit empty when the
// item is ignored, unknown or has no traced lots yet. Database errors reach the
// caller.
TRastreioOrigem BuscaRastreioOrigem(double idRastreioOrigem, const QString &database = kDataBase);
