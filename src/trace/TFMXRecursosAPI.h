#pragma once

#include <QString>
#include <memory>

namespace db {
class Query;
}

// Resource paths of the integration's operations (OKTRA_MAT.INTEGRACAO_RECURSO),
// looked up before every operation so a path changed in the ERP applies at once.
// The id of the last lookup keys the integration log.
class TFMXRecursosAPI
{
public:
    TFMXRecursosAPI(const QString &ADBNAME, const QString &ANomeAPI, int AIDAPI);
    ~TFMXRecursosAPI();
    TFMXRecursosAPI(const TFMXRecursosAPI &) = delete;
    TFMXRecursosAPI &operator=(const TFMXRecursosAPI &) = delete;

    const QString &DBNAME() const { return FDBNAME; }
    const QString &NOMEAPI() const { return FNOMEAPI; }
    qint64 ULTIMOIDINTEGRACAO() const { return FULTIMOIDINTEGRACAO; }

    // The path of a resource name, trimmed; raises "<name> , Recurso não
    // encontrado/não cadastrado" when there is no row or the path is blank.
    QString ObtemRecurso(const QString &nomeRecurso);

    QString EnviaCorrelacionamentoAbate() { return ObtemRecurso(QStringLiteral("EnviaCorrelacionamentoAbate")); }
    QString EnviaClassificacaoAbate() { return ObtemRecurso(QStringLiteral("EnviaClassificacaoAbate")); }
    QString SolicitaCodigoBarras() { return ObtemRecurso(QStringLiteral("SolicitaCodigoBarras")); }
    QString AtualizaPesoResgate() { return ObtemRecurso(QStringLiteral("AtualizaPesoResgate")); }
    QString AtualizaPeso() { return ObtemRecurso(QStringLiteral("AtualizaPeso")); }
    QString EscalaAbate() { return ObtemRecurso(QStringLiteral("EscalaAbate")); }
    QString CancelaPeso() { return ObtemRecurso(QStringLiteral("CancelaPeso")); }
    QString CancelaPesoMorto() { return ObtemRecurso(QStringLiteral("CancelaPesoMorto")); }
    QString ConsultaSequencialIA() { return ObtemRecurso(QStringLiteral("ConsultaSequencial")); }

private:
    QString FDBNAME;
    QString FNOMEAPI;
    int FIDAPI = 0;
    qint64 FULTIMOIDINTEGRACAO = 0;
    std::unique_ptr<db::Query> FBuscaRecurso;
};
