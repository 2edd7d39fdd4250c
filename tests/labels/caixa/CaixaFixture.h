#pragma once

// A box of the demo plant's deboning line, and the steps run on the test's own
// connection with the messages they show recorded.
#include "HostDbFixture.h"
#include "labels/TContextoCaixa.h"

#include "session/RotinasSessao.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct MensagemCaixa {
    QString texto;
    int fonte = 0;
    bool som = false;
};

// Order 601, item 801 (product 1001, 500 kg + 5 %), lot 15, 10 pieces, 20 kg,
// produced today, valid for 30 days.
inline TEtiqueta caixaDemo()
{
    TEtiqueta e;
    const QDateTime agora = QDateTime::currentDateTime();
    e.idTabelaPcp = 601.0;
    e.idItemTabelaPcp = 801.0;
    e.numeroLote = 15;
    e.idParametroLote = 1;
    e.sequencialProduto = 1001;
    e.codigoProduto = QStringLiteral("1001");
    e.unidadeMedidaProduto = QStringLiteral("KG");
    e.qtdPC = 10;
    e.pesoLiquido = 20;
    e.pesoBruto = 21.5;
    e.tara = 1.5;
    e.taraEmbalagem = 0.5;
    e.taraCaixa = 1;
    e.dataProducao = DataHoraEmDias(QDateTime(agora.date(), QTime(0, 0)));
    e.dataImpressa = e.dataProducao;
    e.dataValidade = DataHoraEmDias(QDateTime(agora.date().addDays(30), QTime(0, 0)));
    e.idLinhaProducao = 2;
    e.codigoEmpresa = 1.0;
    e.idIdioma = 1.0;
    e.tipoMovimento = 3;
    e.especieMovimento = QStringLiteral("PRD");
    e.codigoSif = QStringLiteral("4321");
    e.nomeTerminal = QStringLiteral("ESTACAO-DEMO");
    e.tipoPrateleira = QStringLiteral("P");
    return e;
}

// Runs the steps in the test's thread on the fixture's connection.
struct CaixaDireta {
    TEtiqueta e = caixaDemo();
    bool validou = true;
    TEstadoCaixa estado;
    QList<MensagemCaixa> mensagens;

    TContextoCaixa contexto()
    {
        return TContextoCaixa{e, validou, estado, QStringLiteral("Data_Base"), [this](const QString &t, int f, bool s) {
                                  mensagens.append({t, f, s});
                              }};
    }
    QStringList textos() const
    {
        QStringList r;
        for (const auto &m : mensagens)
            r << m.texto;
        return r;
    }
};

inline QString dataBr(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}
