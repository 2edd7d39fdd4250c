#pragma once

// A DIF station on a real host database (demo plant: carcasses 1001..1040,
// badges 0001..0040 of lot 401, species BOI with minimum 40 kg and a 2.5 kg
// tare) with registration, occurrences and reversal plugged into the weighing
// session, plus a way to make the host database refuse its Nth row write.

#include "GravadorMensagens.h"
#include "dif/DIFStatements.h"
#include "dif/EstornoPesagemDIF.h"
#include "HostDbFixture.h"
#include "dif/OcorrenciasPesagemDIF.h"
#include "dif/PesagemDIFSession.h"
#include "dif/RegistroPesagemDIF.h"
#include "dif/tela/OperadorCaixasDIF.h"
#include "framework/MessageService.h"
#include "labels/TEtiqueta.h"
#include "BalancaGenerica.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <sqlite3.h>

namespace regdif {

// What the session showed.
class ViewRegistro : public PesagemDIFView
{
public:
    QStringList mensagens;
    QList<bool> errosMensagem;
    int somErro = 0, somOK = 0;
    int bandaHabilitada = 0;
    QString etiqueta;
    std::function<void()> aoRepintar;

    void mostraPesos(const QString &, const QString &, const QString &) override {}
    void corLiquido(CorPeso) override {}
    void mostraTara(const QString &) override {}
    void mostrarMensagem(bool erro, const QString &m) override
    {
        mensagens << m;
        errosMensagem << erro;
    }
    void TocaSomErro() override { ++somErro; }
    void TocaSomOK() override { ++somOK; }
    void mostraPesagemIniciada(bool) override {}
    void mostraPainelSemPeso(bool) override {}
    void mostraTextoEtiqueta(const QString &t) override { etiqueta = t; }
    void focaEtiqueta() override {}
    void mostraBanda(const QString &) override {}
    void habilitaBanda() override { ++bandaHabilitada; }
    void mostraCarcaca(const QString &, const QString &, const QString &, const QString &, const QString &) override {}
    void selecionaQualidade(const QVariant &) override {}
    void processaEventosPendentes() override
    {
        if (aoRepintar)
            aoRepintar();
    }
};

// A generic frame of the station's scale: STX, status, six digits with one
// implied decimal, ETX.
inline QString quadro(double kg, bool estavel = true)
{
    return QStringLiteral("\x02") + (estavel ? QLatin1Char('S') : QLatin1Char('M')) +
           QString::number(qRound64(kg * 10)).rightJustified(6, QLatin1Char('0')) + QStringLiteral("\x03");
}

// The badge label of carcass n (1..40), half "A", "B" or "" (first half not weighed).
inline QString cracha(int n, const QString &banda)
{
    return QStringLiteral("%1.015.%2%3").arg(n, 4, 10, QLatin1Char('0')).arg(n, 3, 10, QLatin1Char('0')).arg(banda);
}

// Makes the host database refuse the Nth row written (insert, update or delete
// on any table, the SQLite host's sequences included) from the moment it is
// armed. On SQLite, temporary triggers on the connection ask a counting
// function before every row; on PostgreSQL, triggers on every table of the
// test's own database count in a sequence, which no rollback takes back, and
// read the target from another (the server's own sequences are no rows: a
// NEXTVAL is not counted there).
class FalhaInjetada
{
public:
    explicit FalhaInjetada(const HostDbFixture &fx) : m_fx(fx)
    {
        if (fx.engine() == HostEngine::Postgres)
            preparaPostgres();
        else
            preparaSqlite();
    }

    // 0 counts without failing.
    void arma(int alvo)
    {
        m_alvo = alvo;
        m_contador = 0;
        if (m_fx.engine() == HostEngine::Postgres) {
            m_fx.scalar(QStringLiteral("SELECT setval('hostdb.falha_alvo', %1, true)").arg(alvo));
            m_fx.scalar(QStringLiteral("SELECT setval('hostdb.falha_contador', 1, false)"));
        }
    }
    int escritas() const
    {
        if (m_fx.engine() == HostEngine::Postgres)
            return m_fx
                .scalar(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM "
                                       "hostdb.falha_contador"))
                .toInt();
        return m_contador;
    }
    int gatilhos() const { return m_gatilhos; }
    bool falhou() const { return m_alvo > 0 && escritas() >= m_alvo; }

private:
    void preparaSqlite()
    {
        const QVariant h = m_fx.db().driver()->handle();
        m_handle = *static_cast<sqlite3 *const *>(h.data());
        sqlite3_create_function_v2(m_handle, "falha_injetada", 0, SQLITE_UTF8, this, &FalhaInjetada::conta, nullptr,
                                   nullptr, nullptr);
        QStringList esquemas;
        QSqlQuery q(m_fx.db());
        q.exec(QStringLiteral("SELECT name FROM pragma_database_list WHERE name <> 'temp'"));
        while (q.next())
            esquemas << q.value(0).toString();
        int n = 0;
        for (const QString &e : esquemas) {
            QSqlQuery t(m_fx.db());
            t.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")
                       .arg(e));
            QStringList tabelas;
            while (t.next())
                tabelas << t.value(0).toString();
            for (const QString &tabela : tabelas)
                for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
                    QSqlQuery c(m_fx.db());
                    if (c.exec(QStringLiteral("CREATE TEMP TRIGGER falha_%1 BEFORE %2 ON %3.%4 WHEN falha_injetada() "
                                              "BEGIN SELECT RAISE(ABORT, 'ORA-20999: falha injetada na escrita'); "
                                              "END")
                                   .arg(++n)
                                   .arg(QLatin1String(op), e, tabela)))
                        ++m_gatilhos;
                }
        }
    }

    void preparaPostgres()
    {
        m_fx.exec(QStringLiteral("CREATE SEQUENCE hostdb.falha_contador MINVALUE 1"));
        m_fx.exec(QStringLiteral("CREATE SEQUENCE hostdb.falha_alvo MINVALUE 0"));
        m_fx.exec(QStringLiteral("SELECT setval('hostdb.falha_alvo', 0, true)"));
        m_fx.exec(QStringLiteral("CREATE FUNCTION hostdb.falha_injetada() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                                 "DECLARE alvo bigint := (SELECT last_value FROM hostdb.falha_alvo);\n"
                                 "BEGIN\n"
                                 "  IF nextval('hostdb.falha_contador') = alvo AND alvo > 0 THEN\n"
                                 "    RAISE EXCEPTION 'ORA-20999: falha injetada na escrita';\n"
                                 "  END IF;\n"
                                 "  RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;\n"
                                 "END $$"));
        QSqlQuery t(m_fx.db());
        t.exec(QStringLiteral(
            "SELECT schemaname || '.' || tablename FROM pg_tables WHERE schemaname NOT IN "
            "('pg_catalog', 'information_schema', 'oracle', 'public') AND schemaname NOT LIKE 'pg_temp%'"));
        QStringList tabelas;
        while (t.next())
            tabelas << t.value(0).toString();
        for (const QString &tabela : tabelas) {
            QSqlQuery c(m_fx.db());
            if (c.exec(QStringLiteral("CREATE TRIGGER falha_injetada BEFORE INSERT OR UPDATE OR DELETE ON %1 FOR "
                                      "EACH ROW EXECUTE FUNCTION hostdb.falha_injetada()")
                           .arg(tabela)))
                m_gatilhos += 3;
        }
    }

    static void conta(sqlite3_context *ctx, int, sqlite3_value **)
    {
        auto *self = static_cast<FalhaInjetada *>(sqlite3_user_data(ctx));
        ++self->m_contador;
        sqlite3_result_int(ctx, self->m_alvo > 0 && self->m_contador == self->m_alvo ? 1 : 0);
    }

    const HostDbFixture &m_fx;
    sqlite3 *m_handle = nullptr;
    int m_alvo = 0;
    int m_contador = 0;
    int m_gatilhos = 0;
};

// The station: session, statements, registration, occurrences and reversal on
// a fresh host database. The traceability integration is switched off (renamed)
// unless asked for; labels are recorded instead of printed unless asked for.
class Estacao
{
public:
    // A database of its own, or the one given (a traceability environment's, or
    // a plant database several stations share); terminal is the workstation's name.
    explicit Estacao(HostDbFixture *externo = nullptr, bool comRastreabilidade = false,
                     const QString &terminal = QStringLiteral("ESTACAO-DEMO"))
        : m_proprio(externo ? nullptr : std::make_unique<HostDbFixture>()), fx(externo ? *externo : *m_proprio)
    {
        qputenv("ClientName", terminal.toUtf8());
        // A database of its own runs on the demo's slaughter day, whatever the hour.
        if (m_proprio)
            fx.fixaDiaDoServidor();
        if (!comRastreabilidade)
            fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = "
                                   "'ECOTRACE'"));
        GravadorMensagens::limpa();
        MessageService::setResponder(
            [this](MessageService::Kind, const QString &, const QString &, MessageService::Buttons b) {
                if (b == MessageService::Ok)
                    return MessageService::ResultOk;
                return resposta;
            });
        abre();
    }

    ~Estacao()
    {
        fecha();
        MessageService::clearResponder();
    }

    // Screen created and shown again (after changing company parameters).
    void abre()
    {
        fecha();
        st = std::make_unique<DIFStatements>();
        view = std::make_unique<ViewRegistro>();
        // The boxes are the framework's: answered and recorded.
        OperadorCaixasDIF::instala();
        sessao = std::make_unique<PesagemDIFSession>(*st, *view);
        PesagemDIFSession &s = *sessao;
        s.defineEmpresa();
        s.abreListasCriacao();
        s.preparaExibicao();
        s.abreRegistrosDIFDoDia();
        s.completaExibicao();
        s.AjustaPainelPesagem();
        TParametrizacaoPeriferico p = s.parametroPerifericoAtual();
        teste::configuraBalancaGenerica(p);
        p.TempoEspera = 0;
        p.terminalDIF = 1;
        // The frames are handed in: no scale port.
        p.PortaComunicacao.clear();
        s.defineParametroPeriferico(p);
        s.SetConfiguracaoBalanca();
        registro = &s.registro();
        registro->setEsperaMs(0);
        registro->setIniciaEtiqueta([this](const TEtiqueta &e) { etiquetas << e; });
        ocorrencias = &s.ocorrencias();
        estorno = &s.estorno();
    }

    void fecha()
    {
        if (sessao)
            sessao->encerra();
        estorno = nullptr;
        ocorrencias = nullptr;
        registro = nullptr;
        sessao.reset();
        view.reset();
        st.reset();
    }

    void le(const QString &texto) { sessao->leituraLeitor(texto); }

    // The workstation's DIF terminal parameter (0: not a DIF terminal).
    void terminalDIF(int valor)
    {
        TParametrizacaoPeriferico p = sessao->parametroPerifericoAtual();
        p.terminalDIF = valor;
        sessao->defineParametroPeriferico(p);
    }

    // Labels printed for real: the station prints them, layout 1, through the
    // real label job into the file named (a FIFO is a device; anything else is
    // a file on purpose), and the screen is opened again.
    static QString porta(const QString &arquivo)
    {
        return QFileInfo(arquivo).isFile() || !QFileInfo::exists(arquivo) ? QStringLiteral("FILE:") + arquivo : arquivo;
    }
    void imprimeEm(const QString &arquivo)
    {
        fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 1, "
                               "PORTA_IMPRESSAO_ETQ_ABATE = '%1', ID_LAYOUT_ETQ_ABATE = 1")
                    .arg(porta(arquivo)));
        abre();
        registro->setIniciaEtiqueta({});
    }

    // Reads the badge, starts the weighing when stopped, and hangs a half on
    // the hook: empty hook first (below the minimum re-arms), then the stable
    // gross weight.
    void pesa(const QString &badge, double bruto)
    {
        le(badge);
        if (!sessao->iniciada())
            sessao->alternaPesagem();
        quadros({quadro(0), quadro(bruto)});
    }

    void quadros(const QList<QString> &qs)
    {
        for (const QString &q : qs)
            sessao->LeituraGenerica(q);
    }

    // Moves a list's current row to the row whose column holds the value.
    static bool seleciona(db::Query &lista, const QString &coluna, double valor)
    {
        const int c = int(lista.fieldNames().indexOf(coluna));
        for (int i = 0; c >= 0 && i < lista.recordCount(); ++i)
            if (db::variantToDouble(lista.valueAt(i, c)) == valor) {
                lista.moveTo(i);
                return true;
            }
        return false;
    }

    QVariant valor(const QString &sql) const { return fx.scalar(sql); }

    // Every row of the tables a weighing writes, as text, in key order.
    QString estado(const QString &filtroCarcaca = QString()) const
    {
        const QString f = filtroCarcaca.isEmpty() ? QStringLiteral("1 = 1") : filtroCarcaca;
        const QStringList consultas{
            QStringLiteral("SELECT * FROM OKTRA_PEC.REGISTRO_ABATE WHERE %1 ORDER BY ID_REGISTRO_ABATE").arg(f),
            QStringLiteral("SELECT * FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE %1 ORDER BY ID_REGISTRO_ABATE_DIF").arg(f),
            QStringLiteral("SELECT * FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM IN (SELECT "
                           "ID_CARCACA_PESAGEM FROM OKTRA_PEC.REGISTRO_ABATE WHERE %1) OR %2 ORDER BY "
                           "ID_CARCACA_PESAGEM")
                .arg(f, filtroCarcaca.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0")),
            QStringLiteral("SELECT * FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE %1 OR ID_REGISTRO_ABATE IS NULL "
                           "ORDER BY ID_REGISTRO_ABATE_OCORRENCIA")
                .arg(f)};
        QString out;
        for (const QString &sql : consultas) {
            QSqlQuery q(fx.db());
            if (!q.exec(sql))
                return QStringLiteral("erro: ") + sql;
            out += sql.section(QLatin1Char(' '), 3, 3) + QLatin1Char('\n');
            while (q.next()) {
                QStringList campos;
                for (int i = 0; i < q.record().count(); ++i)
                    campos << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
                out += campos.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
        }
        return out;
    }

private:
    std::unique_ptr<HostDbFixture> m_proprio;

public:
    HostDbFixture &fx;
    std::unique_ptr<DIFStatements> st;
    std::unique_ptr<ViewRegistro> view;
    std::unique_ptr<PesagemDIFSession> sessao;
    // The session's own.
    RegistroPesagemDIF *registro = nullptr;
    OcorrenciasPesagemDIF *ocorrencias = nullptr;
    EstornoPesagemDIF *estorno = nullptr;
    QList<TEtiqueta> etiquetas;
    MessageService::Result resposta = MessageService::ResultYes;
};

inline QStringList textosMensagens()
{
    QStringList out;
    for (const MessageService::Record &r : GravadorMensagens::registros())
        out << r.text;
    return out;
}

} // namespace regdif
