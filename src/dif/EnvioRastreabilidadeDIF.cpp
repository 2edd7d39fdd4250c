#include "EnvioRastreabilidadeDIF.h"

#include "DIFStatements.h"
#include "PesagemDIFView.h"
#include "base/PesagemError.h"
#include "devices/LogEstacao.h"
#include "session/Idioma.h"
#include "session/RotinasSessao.h"
#include "trace/ClienteRastreabilidade.h"
#include "trace/ConversaoJSON.h"
#include "trace/MapasJSON.h"
#include "trace/ReenvioRastreabilidade.h"

#include <QCoreApplication>
#include <utility>

namespace {

QString texto(db::Query &q, const char *coluna)
{
    return q.fieldByName(dif::col(coluna)).asString();
}

QString mensagemDe(const std::exception &e)
{
    if (const auto *p = dynamic_cast<const PesagemError *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

// The request text of the dataset's current record; one that cannot be made
// (a column that does not convert) makes the send not sendable, with why. A
// database failure is the registration's.
void preparaCorpo(EnvioRastreabilidade &e, db::Query &ds, const TMapaJSON &mapa)
{
    try {
        e.corpo = ConversaoJSON::RegistroParaJSON(&ds, mapa);
    } catch (const DbError &) {
        throw;
    } catch (const std::exception &ex) {
        e.corpo.clear();
        e.situacao = FilaEnviosRastreabilidade::kNaoEnviavel;
        e.motivo = mensagemDe(ex);
    }
}

// A reason put inside a sentence: without its own closing full stop.
QString motivoNaFrase(const QString &motivo)
{
    QString m = motivo.trimmed();
    while (m.endsWith(QLatin1Char('.')))
        m.chop(1);
    return m;
}

QString avisoRecusa(const QString &motivo)
{
    return Traduz(QStringLiteral("Pesagem registrada. O serviço de rastreabilidade recusou o envio: %1. "
                                 "O envio ficou guardado para o setor de TI."),
                  QStringLiteral("Pesaje registrado. El servicio de trazabilidad rechazó el envío: %1. "
                                 "El envío quedó guardado para el sector de TI."),
                  QStringLiteral("Weighing registered. The traceability service refused the send: %1. "
                                 "The send is kept for IT."))
        .arg(motivoNaFrase(motivo));
}

QString avisoNaoEnviavel(const QString &motivo)
{
    return Traduz(QStringLiteral("Pesagem registrada. O envio à rastreabilidade não pôde ser montado: %1. "
                                 "Ficou guardado para o setor de TI."),
                  QStringLiteral("Pesaje registrado. El envío a la trazabilidad no pudo armarse: %1. "
                                 "Quedó guardado para el sector de TI."),
                  QStringLiteral("Weighing registered. The traceability send could not be made: %1. "
                                 "It is kept for IT."))
        .arg(motivoNaFrase(motivo));
}

QString avisoSemFila(const QString &motivo)
{
    return Traduz(QStringLiteral("Pesagem registrada. O envio à rastreabilidade não foi feito (%1) e não pôde ser "
                                 "guardado: falta no banco a tabela de envios (setor de TI: executar "
                                 "docs/dif_envio_rastreabilidade.sql)."),
                  QStringLiteral("Pesaje registrado. El envío a la trazabilidad no se hizo (%1) y no pudo "
                                 "guardarse: falta en la base la tabla de envíos (sector de TI: ejecutar "
                                 "docs/dif_envio_rastreabilidade.sql)."),
                  QStringLiteral("Weighing registered. The traceability send did not go (%1) and could not be "
                                 "kept: the database lacks the sends table (IT: run "
                                 "docs/dif_envio_rastreabilidade.sql)."))
        .arg(motivoNaFrase(motivo));
}

QString avisoConfiguracao(const QString &motivo)
{
    return Traduz(QStringLiteral("Pesagem registrada. O envio à rastreabilidade ficou pendente: %1. "
                                 "Setor de TI: verificar a integração ECOTRACE."),
                  QStringLiteral("Pesaje registrado. El envío a la trazabilidad quedó pendiente: %1. "
                                 "Sector de TI: verificar la integración ECOTRACE."),
                  QStringLiteral("Weighing registered. The traceability send is pending: %1. "
                                 "IT: check the ECOTRACE integration."))
        .arg(motivoNaFrase(motivo));
}

QString marcaDoModulo()
{
    return QStringLiteral("%1#%2").arg(NomeTerminal()).arg(QCoreApplication::applicationPid()).left(90);
}

} // namespace

EnvioRastreabilidadeDIF::EnvioRastreabilidadeDIF(Pesagem &pesagem) : m_s(pesagem)
{
}

EnvioRastreabilidadeDIF::~EnvioRastreabilidadeDIF() = default;

// The marks name this running module: a station that starts again waits for
// the claims of the one that died to run out.
QString EnvioRastreabilidadeDIF::marcaTela()
{
    return marcaDoModulo() + QStringLiteral("#tela");
}

QString EnvioRastreabilidadeDIF::marcaReenvio()
{
    return marcaDoModulo() + QStringLiteral("#reenvio");
}

void EnvioRastreabilidadeDIF::iniciaReenvio()
{
    if (m_reenvio)
        return;
    DIFStatements &st = m_s.statements();
    const QString base = st.database();
    if (!m_sondada) {
        // Looked at once, outside any transaction: a statement on a missing
        // table would spoil a registration's transaction on some engines.
        m_sondada = true;
        m_filaAusente = !FilaEnviosRastreabilidade::existe(base);
        if (m_filaAusente)
            LogEstacao::registra(QStringLiteral("traceability sends: the database has no outbox table "
                                                "(OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE; IT: run "
                                                "docs/dif_envio_rastreabilidade.sql): sends go directly and are "
                                                "not kept"));
    }
    if (m_filaAusente)
        return;
    try {
        if (!st.abreTestaMetodo() && FilaEnviosRastreabilidade::contaPendentes(base) == 0)
            return;
    } catch (const std::exception &e) {
        LogEstacao::registra(QStringLiteral("traceability sends: outbox not read (%1)").arg(mensagemDe(e)));
        return;
    }
    m_reenvio =
        std::make_unique<ReenvioRastreabilidade>(base, marcaReenvio(), ReenvioRastreabilidade::ajustesDaInstalacao());
    m_reenvio->setRegistro([](const QString &linha) { LogEstacao::registra(linha); });
    // Delivered on the screen's thread, and never after the resender is gone.
    // The operator counts halves: a half's sends are one.
    QObject::connect(m_reenvio.get(), &ReenvioRastreabilidade::pendentesMudaram, m_reenvio.get(), [this, base](int n) {
        try {
            m_s.view().mostraEnviosPendentes(n > 0 ? FilaEnviosRastreabilidade::contaBandasPendentes(base) : 0);
        } catch (const std::exception &) {
            m_s.view().mostraEnviosPendentes(n);
        }
    });
    m_reenvio->start();
}

void EnvioRastreabilidadeDIF::removePendentesDaBanda(const QString &base, double idRegistroAbate, const QString &banda)
{
    FilaEnviosRastreabilidade::removeDaBanda(base, qint64(idRegistroAbate), banda, {marcaTela(), marcaReenvio()});
}

void EnvioRastreabilidadeDIF::EnviaClassificacaoEcoTrace(const QString &banda, double idRegistro, double idLote)
{
    DIFStatements &st = m_s.statements();
    db::Query &ds = st.Q_EnviaClassificacaoAbate;
    auto recorda = [&](int nrBanda) {
        st.abreEnviaClassificacaoAbate(nrBanda, m_s.terminalDIF(), double(qint64(idLote)), double(qint64(idRegistro)));
        ds.first();
        QString identificador;
        if (!ds.isEmpty())
            identificador = QStringLiteral("Lote %1 - Sequêncial %2 - Banda %3")
                                .arg(texto(ds, "nr_lote_abate"), texto(ds, "nr_sequencial"), texto(ds, "nr_banda"));
        // One request per record, from the current one to the last.
        for (; !ds.eof(); ds.next()) {
            EnvioRastreabilidade e;
            e.tipo = FilaEnviosRastreabilidade::kClassificacao;
            e.identificador = identificador;
            preparaCorpo(e, ds, MapasJSON::MapaClassificacaoAbate());
            m_registrados.append(e);
        }
    };
    recorda(1);
    if (banda == QLatin1String("B") || banda == QLatin1String("AB"))
        recorda(2);
}

void EnvioRastreabilidadeDIF::EnviaPesoResgateEcoTrace(double idRegistro, double idLote)
{
    DIFStatements &st = m_s.statements();
    db::Query &pcg = st.Q_ParametroCompraGado;
    const bool modoFinal =
        pcg.isOpen() && !pcg.isEmpty() && pcg.fieldByName(QStringLiteral("MODO_CLASSIFICACAO_FINAL")).asFloat() == 2;
    if (!modoFinal || !m_s.terminalDIF())
        return;
    db::Query &ds = st.Q_EnviaPesoResgate;
    st.abreEnviaPesoResgate(idLote, idRegistro);
    ds.first();
    EnvioRastreabilidade e;
    e.tipo = FilaEnviosRastreabilidade::kPesoResgate;
    if (!ds.isEmpty())
        e.identificador = QStringLiteral("Lote %1 - Banda 1 e 2 - Sequência %2")
                              .arg(texto(ds, "NUMERO_LOTE"), texto(ds, "SEQUENCIA"));
    preparaCorpo(e, ds, MapasJSON::MapaPesoResgate());
    m_registrados.append(e);
}

void EnvioRastreabilidadeDIF::registraEnvios(const QString &banda, double idRegistroAbate, double idLoteAbate)
{
    m_registrados.clear();
    DIFStatements &st = m_s.statements();
    if (!st.abreTestaMetodo())
        return;
    iniciaReenvio();
    EnviaClassificacaoEcoTrace(banda, idRegistroAbate, idLoteAbate);
    EnviaPesoResgateEcoTrace(idRegistroAbate, idLoteAbate);
    for (EnvioRastreabilidade &e : m_registrados) {
        e.codigoEmpresa = m_s.codigoEmpresa();
        e.idRegistroAbate = qint64(idRegistroAbate);
        e.idLoteAbate = qint64(idLoteAbate);
        e.banda = banda.left(1);
        e.nomeTerminal = NomeTerminal();
    }
    if (m_filaAusente) {
        m_direto = true;
        return;
    }

    const QString base = st.database();
    // Straight from here only while the service answers in time and the
    // carcass has no send waiting: the service hears a carcass's sends in
    // their order.
    m_direto = (!m_reenvio || m_reenvio->enviaDireto()) &&
               FilaEnviosRastreabilidade::contaPendentesDaCarcaca(base, qint64(idRegistroAbate)) == 0;
    QString estacao;
    QDateTime reservaAte;
    if (m_direto && m_reenvio) {
        // Claimed for the screen at once: the resenders leave them alone
        // while the screen sends them.
        estacao = marcaTela();
        reservaAte = FilaEnviosRastreabilidade::agora(base).addSecs(m_reenvio->ajustes().reservaS);
    }
    for (EnvioRastreabilidade &e : m_registrados)
        e.id = FilaEnviosRastreabilidade::registra(base, e, estacao, reservaAte);
}

QString EnvioRastreabilidadeDIF::enviaRegistrados()
{
    const QList<EnvioRastreabilidade> envios = std::exchange(m_registrados, {});
    QStringList avisos;
    QList<EnvioRastreabilidade> pendentes;
    for (const EnvioRastreabilidade &e : envios) {
        if (e.situacao == FilaEnviosRastreabilidade::kNaoEnviavel)
            avisos << (m_filaAusente ? avisoSemFila(e.motivo) : avisoNaoEnviavel(e.motivo));
        else
            pendentes.append(e);
    }
    if (!pendentes.isEmpty()) {
        if (m_direto) {
            const Desfecho d = envia(pendentes);
            if (!d.recusa.isEmpty())
                avisos << (m_filaAusente ? avisoSemFila(d.recusa) : avisoRecusa(d.recusa));
            if (!d.semEnviar.isEmpty())
                avisos << avisoSemFila(d.semEnviar);
            else if (!d.configuracao.isEmpty())
                avisos << avisoConfiguracao(d.configuracao);
        } else if (m_reenvio) {
            m_reenvio->deixados(int(pendentes.size()));
        }
    }
    avisos.removeDuplicates();
    return avisos.join(QLatin1Char('\n'));
}

EnvioRastreabilidadeDIF::Desfecho EnvioRastreabilidadeDIF::envia(const QList<EnvioRastreabilidade> &envios)
{
    Desfecho d;
    const QString base = m_s.statements().database();
    const QString tela = marcaTela();
    ReenvioRastreabilidade *reenvio = m_filaAusente ? nullptr : m_reenvio.get();
    qsizetype i = 0;
    // The sends not made here go to the resender, unclaimed, in their order.
    auto deixaOResto = [&](qsizetype desde) {
        if (!reenvio || desde >= envios.size())
            return;
        for (qsizetype j = desde; j < envios.size(); ++j)
            FilaEnviosRastreabilidade::libera(base, envios[j].id, tela);
        reenvio->deixados(int(envios.size() - desde));
    };
    try {
        for (; i < envios.size(); ++i) {
            const EnvioRastreabilidade &e = envios[i];
            // The claim held anew for this send (one send may take a minute);
            // a claim another station took over, or a half reversed meanwhile,
            // leaves the rest to the resenders.
            if (reenvio &&
                !FilaEnviosRastreabilidade::renova(
                    base, e, tela, FilaEnviosRastreabilidade::agora(base).addSecs(reenvio->ajustes().reservaS))) {
                deixaOResto(i + 1);
                break;
            }
            QString motivo;
            int feitas = 0;
            auto r = TFMXEcoTrace::ResultadoEnvio::NaoEntregue;
            try {
                r = ReenvioRastreabilidade::envia(base, e, m_nam, &motivo, 0, 3, &feitas);
            } catch (const DbError &) {
                throw;
            } catch (const std::exception &ex) {
                // Settings that fail (a port that is not a number, no
                // resource): nothing went out, and only IT can mend it.
                motivo = mensagemDe(ex);
                d.configuracao = motivo;
            }
            if (m_filaAusente) {
                if (r == TFMXEcoTrace::ResultadoEnvio::Recusado) {
                    if (d.recusa.isEmpty())
                        d.recusa = motivo;
                } else if (r != TFMXEcoTrace::ResultadoEnvio::Enviado) {
                    // Nothing would keep the rest either: not tried now.
                    d.semEnviar = motivo;
                    break;
                }
                continue;
            }
            switch (r) {
            case TFMXEcoTrace::ResultadoEnvio::Enviado:
                FilaEnviosRastreabilidade::marcaEnviado(base, e.id, tela, feitas);
                if (reenvio)
                    reenvio->respondeu();
                continue;
            case TFMXEcoTrace::ResultadoEnvio::Recusado:
                FilaEnviosRastreabilidade::marcaRecusado(base, e.id, tela, motivo, feitas);
                if (d.recusa.isEmpty())
                    d.recusa = motivo;
                if (reenvio)
                    reenvio->respondeu();
                continue;
            case TFMXEcoTrace::ResultadoEnvio::SemResposta:
                // It may have reached the service: the resender sends it
                // again later, with a longer wait for the answer.
                FilaEnviosRastreabilidade::marcaFalha(
                    base, e.id, tela, motivo, feitas,
                    reenvio ? FilaEnviosRastreabilidade::agora(base).addMSecs(reenvio->pausaDaLinhaMs(feitas))
                            : QDateTime());
                if (reenvio)
                    reenvio->lento(motivo);
                break;
            case TFMXEcoTrace::ResultadoEnvio::NaoEntregue:
                // The service is down: this send and the ones after it wait
                // for the resender, in their order.
                FilaEnviosRastreabilidade::marcaFalha(base, e.id, tela, motivo, feitas, QDateTime());
                if (reenvio)
                    reenvio->semResposta(motivo);
                break;
            }
            deixaOResto(i + 1);
            if (reenvio)
                reenvio->deixados(1);
            break;
        }
    } catch (const std::exception &ex) {
        // The database failed while the sends were marked: the rows stay
        // pending, claimed by the screen until the claim runs out; then the
        // resenders send them.
        LogEstacao::registra(QStringLiteral("traceability sends: outbox not updated (%1)").arg(mensagemDe(ex)));
    }
    return d;
}
