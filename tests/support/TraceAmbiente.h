#pragma once

// A plant's host database with the traceability integration pointed at a
// simulator of the service running on its own thread, on 127.0.0.1 only.

#include "HostDbFixture.h"
#include "TraceSimulatorThread.h"
#include "trace/TFMXEcoTrace.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <memory>

namespace teste {

// Credentials of the demo plant's integration rows, with a password of our own
// that the tests look for in every log.
inline const QString kCnpj = QStringLiteral("45987321000160");
inline const QString kEmail = QStringLiteral("integracao@riosclaro.demo");
inline const QString kSenha = QStringLiteral("Senh@-Secreta-4711");

struct LinhaLog {
    qint64 idRecurso = 0;
    QString datahora;
    QString identificador;
    qint64 chave = 0;
    QString situacao;
    QString jsonEnvio;
    QString jsonRetorno;
    QString mensagem;
};

class TraceAmbiente
{
public:
    explicit TraceAmbiente()
    {
        QString erro;
        if (!sim.start(&erro))
            qFatal("simulator: %s", qPrintable(erro));
        caPath = dir.filePath(QStringLiteral("ca.pem"));
        QFile f(caPath);
        f.open(QIODevice::WriteOnly);
        f.write(sim->certificatePem());
        f.close();
        confiaNoSimulador(true);
        sim->setTraceCredentials(kCnpj, kEmail, kSenha);
        sim->setGradingCredentials(kEmail, kSenha);
        using Op = TraceSimulator::Operation;
        const QList<QPair<Op, QString>> caminhos{
            {Op::Correlacionamento, "/Ecotrace/EnviaCorrelacionamentoAbate"},
            {Op::ClassificacaoAbate, "/Ecotrace/EnviaClassificacaoAbate"},
            {Op::CodigoBarras, "/Ecotrace/SolicitaCodigoBarras"},
            {Op::PesoResgate, "/Ecotrace/AtualizaPesoResgate"},
            {Op::AtualizaPeso, "/Ecotrace/AtualizaPeso"},
            {Op::EscalaAbate, "/Ecotrace/EscalaAbate"},
            {Op::CancelaPeso, "/Ecotrace/CancelaPeso"},
            {Op::CancelaPesoMorto, "/Ecotrace/CancelaPesoMorto"},
            {Op::ConsultaSequencial, "/grading/consulta-sequencial"},
        };
        for (const auto &c : caminhos)
            sim->setOperationPath(c.first, c.second);
        fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET SENHA = '%1'").arg(kSenha));
        usaHttps(true);
    }

    void usaHttps(bool https)
    {
        fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = '%1'")
                    .arg(https ? sim->httpsUrl() : sim->httpUrl()));
    }

    void confiaNoSimulador(bool confia)
    {
        if (confia)
            qputenv("PESAGEMDIF_TRACE_CA_FILE", caPath.toLocal8Bit());
        else
            qunsetenv("PESAGEMDIF_TRACE_CA_FILE");
    }

    void reinicia()
    {
        sim->clearFaults();
        sim->clearJournal();
        sim->setBarcodeOmittedMembers({});
        confiaNoSimulador(true);
        usaHttps(true);
        fx.exec(QStringLiteral("DELETE FROM OKTRA_MAT.INTEGRACAO_LOG"));
        fx.exec(QStringLiteral("DELETE FROM OKTRA_PEC.CARCACA_PESAGEM_ECOTRACE"));
    }

    // The tests count attempts exactly: a local exchange must not time out on a
    // loaded machine, so the client waits longer than the service's 1000 ms
    // unless a test that is about time-outs sets its own limit.
    static constexpr int kLimiteTesteMs = 15000;

    std::unique_ptr<TFMXEcoTrace> cliente(int idApi = 0, int limiteMs = kLimiteTesteMs)
    {
        auto c = std::make_unique<TFMXEcoTrace>(QStringLiteral("127.0.0.1"), 0);
        c->setLimiteRastreabilidadeMs(limiteMs);
        c->setLimiteClassificacaoMs(limiteMs);
        if (idApi != 0)
            c->setIdApiIntegracao(idApi);
        c->setCodigoEmpresaAutenticacao(1);
        c->setDataBaseNameLog(QStringLiteral("Data_Base"));
        c->setIdentificador(QStringLiteral("Lote 4512-3 - Sequêncial 123 - Banda 1"));
        return c;
    }

    QList<LinhaLog> logs() const
    {
        QList<LinhaLog> out;
        QSqlQuery q(fx.db());
        q.exec(QStringLiteral("SELECT ID_INTEGRACAO_RECURSO, DATAHORA_TEXTO, IDENTIFICADOR, CHAVE, SITUACAO, "
                              "JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO FROM OKTRA_MAT.INTEGRACAO_LOG "
                              "ORDER BY ID_INTEGRACAO_LOG"));
        while (q.next()) {
            LinhaLog l;
            l.idRecurso = q.value(0).toLongLong();
            l.datahora = q.value(1).toString();
            l.identificador = q.value(2).toString();
            l.chave = q.value(3).toLongLong();
            l.situacao = q.value(4).toString();
            l.jsonEnvio = q.value(5).toString();
            l.jsonRetorno = q.value(6).toString();
            l.mensagem = q.value(7).toString();
            out.append(l);
        }
        return out;
    }

    QList<TraceSimulator::JournalEntry> pedidos(const QString &caminho) { return sim.simulator()->journalFor(caminho); }

    QTemporaryDir dir;
    QString caPath;
    HostDbFixture fx;
    TraceSimulatorThread sim;
};

} // namespace teste

Q_DECLARE_METATYPE(TraceSimulator::Fault)
