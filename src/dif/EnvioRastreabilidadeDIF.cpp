#include "EnvioRastreabilidadeDIF.h"

#include "DIFStatements.h"
#include "PesagemDIFSession.h"
#include "base/PesagemError.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXEcoTrace.h"

namespace {

const QString kEcoTrace = QStringLiteral("ECOTRACE");

QString texto(db::Query &q, const char *coluna)
{
    return q.fieldByName(dif::col(coluna)).asString();
}

} // namespace

EnvioRastreabilidadeDIF::EnvioRastreabilidadeDIF(PesagemDIFSession &sessao) : m_s(sessao)
{
}

int EnvioRastreabilidadeDIF::portaNumerica(const QString &porta)
{
    bool ok = false;
    const int valor = porta.trimmed().toInt(&ok);
    if (!ok)
        throw PesagemError(QStringLiteral("'") + porta + QStringLiteral("' não é um valor inteiro válido."));
    return valor;
}

void EnvioRastreabilidadeDIF::EnviaClassificacaoEcoTrace(const QString &banda)
{
    DIFStatements &st = m_s.statements();
    db::Query &ra = st.Q_RegistroAbate;
    const double idLote = ra.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asFloat();
    const double idRegistro = ra.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat();

    const QString base = st.database();
    TFMXAutenticacao autenticacao(base, m_s.codigoEmpresa(), kEcoTrace, 0);
    TFMXEcoTrace cliente(autenticacao.HOST(), portaNumerica(autenticacao.PORTA()), m_nam);
    cliente.setCodigoEmpresaAutenticacao(m_s.codigoEmpresa());
    cliente.setDataBaseNameLog(base);

    db::Query &ds = st.Q_EnviaClassificacaoAbate;
    auto envia = [&](int nrBanda) {
        st.abreEnviaClassificacaoAbate(nrBanda, m_s.terminalDIF(), double(qint64(idLote)), double(qint64(idRegistro)));
        ds.first();
        if (!ds.isEmpty())
            cliente.setIdentificador(
                QStringLiteral("Lote %1 - Sequêncial %2 - Banda %3")
                    .arg(texto(ds, "nr_lote_abate"), texto(ds, "nr_sequencial"), texto(ds, "nr_banda")));
        cliente.EnviaClassificaoAbateEcotraceMETODO(&ds);
    };
    envia(1);
    if (banda == QLatin1String("B") || banda == QLatin1String("AB"))
        envia(2);
}

void EnvioRastreabilidadeDIF::EnviaPesoResgateEcoTrace(double idRegistroAbate, double idLoteAbate)
{
    DIFStatements &st = m_s.statements();
    db::Query &pcg = st.Q_ParametroCompraGado;
    const bool modoFinal =
        pcg.isOpen() && !pcg.isEmpty() && pcg.fieldByName(QStringLiteral("MODO_CLASSIFICACAO_FINAL")).asFloat() == 2;
    if (!modoFinal || !m_s.terminalDIF())
        return;

    const QString base = st.database();
    TFMXAutenticacao autenticacao(base, m_s.codigoEmpresa(), kEcoTrace, 0);
    TFMXEcoTrace cliente(autenticacao.HOST(), portaNumerica(autenticacao.PORTA()), m_nam);
    cliente.setCodigoEmpresaAutenticacao(m_s.codigoEmpresa());
    cliente.setDataBaseNameLog(base);

    db::Query &ds = st.Q_EnviaPesoResgate;
    st.abreEnviaPesoResgate(idLoteAbate, idRegistroAbate);
    ds.first();
    if (!ds.isEmpty())
        cliente.setIdentificador(QStringLiteral("Lote %1 - Banda 1 e 2 - Sequência %2")
                                     .arg(texto(ds, "NUMERO_LOTE"), texto(ds, "SEQUENCIA")));
    cliente.AtualizaPesoResgateEcotraceMETODO(&ds);
}
