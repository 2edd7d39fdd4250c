// The weighing's state machine as an operator meets it: a session on a real
// host database (the registration real, its pause 0), brought to a state by a
// few steps, then one event; the next state, the rows the weighing wrote and
// the message the operator was shown. Every move of the transition table is
// also checked against the session's flags.
//
// Steps, separated by ';':
//   le:T       the reader reads T            digita:T  T typed in the badge field
//   sai        the badge field is left       inicia    the start/stop button
//   q:P, q~:P  a stable / moving frame of P kg gross
//   semPeso    a destination recorded without weighing chosen; comPeso the first one
//   f5, confirma   F5, "CONFIRMAR"           oc:B      an occurrence (first code) for band B
//   reconecta  the scale's port lost and back
//   fecha      the screen asked to close (answered no)
//   gancho:X   the registration replaced by a hook that, inside, asks for step X
//              as an operator's action (quandoLivre); the order is logged
#include "RegistroDIFFixture.h"
#include "dif/EstadoPesagemDIF.h"
#include "dif/LinhaStatusDIF.h"

#include <QTest>

using namespace regdif;

// The columns of transicoes_data and the QFETCH calls in transicoes carry this enum through Qt's
// meta-type system, so it has to be declared here, before either uses it.
Q_DECLARE_METATYPE(EstadoPesagemDIF)

class tst_EstadoPesagemDIF : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_e.reset(); }

    void tabelaCoerente_data() { HostDbFixture::addEngineRows(); }
    void tabelaCoerente();
    void transicoes_data();
    void transicoes();

private:
    void passo(const QString &p);
    // Runs a ';' separated list in order and stops at the first step that fails. Empty pieces are
    // skipped, so a row whose list is "" runs nothing, which is how a state already reached at
    // start is written.
    void passos(const QString &ps)
    {
        // A step that throws is the row's failure (the general error handling
        // would have shown it), not the end of the table.
        for (const QString &p : ps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            try {
                passo(p.trimmed());
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("step %1 threw: %2").arg(p, QString::fromUtf8(e.what()))));
            }
            // A failed check inside passo returns from passo only. Without this test the remaining
            // steps would still run on a session in an unexpected state.
            if (QTest::currentTestFailed())
                return;
        }
    }

    std::unique_ptr<Estacao> m_e;
    // The step "fecha" logs its outcome here too, so a row can check the answer of podeFechar
    // without a hook.
    QStringList m_ordem; // what the hook saw, in order
};

void tst_EstadoPesagemDIF::init()
{
    // Comes before the Estacao is built, so a row skipped here creates none.
    PESAGEM_SKIP_WITHOUT_ENGINE();
    // cleanup has already emptied m_e. Otherwise the assignment would build the new station while
    // the previous one was still alive.
    m_e = std::make_unique<Estacao>();
    m_ordem.clear();
}

// Every state of the table says consistently what it is.
void tst_EstadoPesagemDIF::tabelaCoerente()
{
    using namespace estado_dif;
    for (const Transicao &t : tabela()) {
        const QString linha = nome(t.de) + QStringLiteral(" + ") + nome(t.evento);
        // Armed only while running; readings count only for an accepted half.
        for (EstadoPesagemDIF e : {t.de, t.para}) {
            // These checks are implications written as "not p, or q": this one fails just when a
            // state is armed and not started.
            QVERIFY2(!armada(e) || iniciada(e), qPrintable(linha));
            QVERIFY2(leituraPausada(e) || temBanda(e), qPrintable(linha));
            // Without weighing and running exclude each other, which is why the start button must
            // leave SemPesoComBanda as it is.
            QVERIFY2(!(semPeso(e) && iniciada(e)), qPrintable(linha));
        }
        // Registering starts only from a half accepted, and never from a disarmed stable weight.
        if (registrando(t.para) && !registrando(t.de))
            QVERIFY2(temBanda(t.de), qPrintable(linha));
        // Checks the lookup against the very entry being walked, so proximo cannot answer
        // differently from the table.
        QCOMPARE(proximo(t.de, t.evento), t.para);
        // One move per pair.
        int n = 0;
        // Each match adds 1 and t matches itself, so the count is 1 for a unique pair and 2 if the
        // same state and event were listed twice.
        for (const Transicao &u : tabela())
            n += u.de == t.de && u.evento == t.evento;
        QVERIFY2(n == 1, qPrintable(linha));
    }
    // The state must stay put in these two cases: a stable weight does not arm a disarmed scale,
    // and start is refused without weighing. The rows "i" and "c" below check the same through the
    // session.
    QCOMPARE(proximo(EstadoPesagemDIF::Desarmada, EventoPesagemDIF::EstavelAcimaDoMinimo), EstadoPesagemDIF::Desarmada);
    QCOMPARE(proximo(EstadoPesagemDIF::SemPesoComBanda, EventoPesagemDIF::Inicia), EstadoPesagemDIF::SemPesoComBanda);
}

// Turns one step into the call the screen or device would make. Badge readings, typing and scale
// frames call the session directly, while buttons and keys go through quandoLivre, which holds an
// action back while a registration is running.
void tst_EstadoPesagemDIF::passo(const QString &p)
{
    PesagemDIFSession &s = *m_e->sessao;
    // Takes everything after the first colon, so "gancho:le:X" hands on "le:X" whole. "digita:"
    // gives an empty text, which is how a row clears the badge field.
    const QString arg = p.section(QLatin1Char(':'), 1);
    if (p.startsWith(QLatin1String("le:"))) {
        s.leituraLeitor(arg);
    } else if (p.startsWith(QLatin1String("digita:"))) {
        s.etiquetaDigitada(arg);
    } else if (p == QLatin1String("sai")) {
        s.saiEtiqueta();
    } else if (p == QLatin1String("inicia")) {
        s.quandoLivre([&s] { s.botaoIniciarParar(); });
    } else if (p.startsWith(QLatin1String("q:")) || p.startsWith(QLatin1String("q~:"))) {
        // "q~:" does not begin with "q:", so the second argument is false for a moving frame and
        // true for a stable one.
        s.LeituraGenerica(quadro(arg.toDouble(), p.startsWith(QLatin1String("q:"))));
    } else if (p == QLatin1String("semPeso") || p == QLatin1String("comPeso")) {
        db::Query &destinos = m_e->st->Q_SiglaTipificacao;
        // destinoEscolhido takes no argument, so the query has to stand on the wanted destination
        // first. If none is found the step fails here and the session is not told of a choice.
        QVERIFY(Estacao::seleciona(destinos, QStringLiteral("PESAGEM_CARCACA_DIF"), p == QLatin1String("semPeso")));
        s.destinoEscolhido();
    } else if (p == QLatin1String("f5")) {
        s.quandoLivre([&s] { s.teclaF5(); });
    } else if (p == QLatin1String("confirma")) {
        s.quandoLivre([&s] { s.btnConfirmaClick(); });
    } else if (p.startsWith(QLatin1String("oc:"))) {
        // Every "oc" step uses the same first code, which lets row "h" note one code twice under
        // different bands.
        m_e->st->Q_Ocorrencia.first();
        s.quandoLivre([&s, arg] { s.ocorrencias().btnAdicionarOcorrenciaClick(arg); });
    } else if (p == QLatin1String("reconecta")) {
        s.balancaReconectando();
    } else if (p == QLatin1String("fecha")) {
        // The answer has to be set before podeFechar runs, because the question is asked inside
        // that call.
        m_e->resposta = MessageService::ResultNo;
        m_ordem << (s.podeFechar() ? QStringLiteral("fechou") : QStringLiteral("ficou"));
    } else if (p.startsWith(QLatin1String("gancho:"))) {
        // The hook ignores the weight and writes nothing itself, so a row using it expects no
        // classified carcass. It logs its start and end so that the place of the deferred action
        // can be seen between or after them.
        s.setRegistroPesagem([this, &s, arg](double) {
            m_ordem << QStringLiteral("registro");
            // The text is captured by copy because the action may run after the hook has returned.
            // For "inicia" the expected log is "registro;fim do registro;inicia"; an action run at
            // once would put "inicia" in the middle.
            s.quandoLivre([this, arg] {
                m_ordem << arg;
                passo(arg);
            });
            m_ordem << QStringLiteral("fim do registro");
        });
    } else {
        // A misspelt step fails the row instead of being passed over, which could let a row
        // expecting "0" succeed for nothing.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + p));
    }
}

// Repeats each row for each engine. A new row must give nine values in the order of these columns,
// with "-" where the message or the order is not to be checked.
void tst_EstadoPesagemDIF::transicoes_data()
{
    QTest::addColumn<QString>("passos"); // to the state
    QTest::addColumn<EstadoPesagemDIF>("estado");
    QTest::addColumn<QString>("evento"); // steps
    QTest::addColumn<EstadoPesagemDIF>("proximo");
    QTest::addColumn<QString>("mensagem"); // the box shown, else the status line ("-": not checked)
    QTest::addColumn<QString>("depois");   // steps after the event, before the rows are read
    QTest::addColumn<QString>("sql");      // the rows written
    QTest::addColumn<QString>("linhas");
    QTest::addColumn<QString>("ordem"); // what the hook saw ("-": not checked)

    using S = EstadoPesagemDIF;
    // Counts carcasses with either half classified, so "0" shows that no half was registered,
    // whichever one it might have been.
    const QString classificadas =
        QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE BETWEEN 1001 AND 1040 "
                       "AND (CLASSIFICADO_DIF = 1 OR CLASSIFICADO_DIF_BANDA_B = 1)");
    // Writes the carcass followed by one digit for half A and one for half B, a null counting as
    // 0: "1005:01" is carcass 1005 with only half B classified.
    const QString banda = QStringLiteral(
        "SELECT ID_REGISTRO_ABATE || ':' || COALESCE(CLASSIFICADO_DIF, 0) || COALESCE(CLASSIFICADO_DIF_BANDA_B, 0) "
        "FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE BETWEEN 1001 AND 1040 AND (CLASSIFICADO_DIF = 1 OR "
        "CLASSIFICADO_DIF_BANDA_B = 1)");
    // MAX reduces the answer to one value, and 'nenhum' stands for no weighing at all, so it
    // cannot be confused with "1004:0", a registration with 0 kg. Being the maximum, it also shows
    // a later carcass registered by mistake.
    const QString pesoA = QStringLiteral(
        "SELECT COALESCE(MAX(R.ID_REGISTRO_ABATE || ':' || CP.PESO1), 'nenhum') FROM OKTRA_PEC.REGISTRO_ABATE R JOIN "
        "OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM WHERE R.CLASSIFICADO_DIF = 1 "
        "AND R.ID_REGISTRO_ABATE BETWEEN 1001 AND 1040");
    // Gives the rows stored and the distinct pairs of code and band. One stored row reads "1:1";
    // the same pair stored twice would read "2:1".
    const QString ocorrencias =
        QStringLiteral("SELECT COUNT(*) || ':' || COUNT(DISTINCT ID_OCORRENCIA_QUALIDADE || BANDA) FROM "
                       "OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = 1012");
    const QString aguardandoCracha = LinhaStatusDIF::aguardandoCracha();
    // Messages are compared exactly, spaces included; this text differs from the "Aguardando
    // Pesagem.." shown when the scale arms again.
    const QString aceito = QStringLiteral("Aguardando Pesagem .. ");

    for (HostEngine motor : HostDbFixture::engines()) {
        auto row = [motor](const char *nome) -> QTestData & { return HostDbFixture::newEngineRow(motor, nome); };

        // --- the moves as the operator makes them
        row("stopped: start without a badge waits for one (j: the line says so)")
            << "" << S::Parada << "inicia" << S::AguardandoCracha << aguardandoCracha << "q:0;q:120" << classificadas
            << "0"
            << "-";
        row("waiting: a badge accepted, armed") << "inicia" << S::AguardandoCracha << "le:0002.015.002A" << S::Armada
                                                << aceito << "q:120" << pesoA << "1002:117.5"
                                                << "-";
        row("stopped: a badge accepted") << "" << S::Parada << "le:0002.015.002A" << S::ParadaComBanda << aceito
                                         << "inicia;q:120" << pesoA << "1002:117.5"
                                         << "-";
        // The second 120 kg comes without the hook being emptied, so badge 0004 must not be
        // registered: the result stays at 1003 and would be "1004:117.5" otherwise. The 117.5 is
        // the 120 gross less 2.5.
        row("armed: a stable weight registers, the next badge is awaited disarmed")
            << "le:0003.015.003A;inicia" << S::Armada << "q:120" << S::AguardandoCrachaDesarmada
            << "Aguardando Leitura Crachá.. "
            << "le:0004.015.004A;q:120" << pesoA << "1003:117.5"
            << "-";
        // After the reconnection the half is kept but the scale is disarmed. The 10 kg frame arms
        // it, and only then does 120 kg register.
        row("disarmed: below the minimum arms again")
            << "le:0003.015.003A;inicia;reconecta" << S::Desarmada << "q:10" << S::Armada << "Aguardando Pesagem.."
            << "q:120" << pesoA << "1003:117.5"
            << "-";
        // The setup registers 1003, stops and starts again, then accepts 0004. Reading 0003 once
        // more is therefore refused, and the count of 1 is that first weighing.
        row("armed: a refused badge stops")
            << "le:0003.015.003A;inicia;q:120;inicia;inicia;le:0004.015.004A" << S::Armada << "le:0003.015.003A"
            << S::Parada << "OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada."
            << "" << classificadas << "1"
            << "-";
        // The expected message "" means that an empty status line was written, which differs from
        // "(nothing shown)".
        row("armed: stop keeps the half")
            << "le:0003.015.003A;inicia" << S::Armada << "inicia" << S::ParadaComBanda << ""
            << "inicia;q:120" << pesoA << "1003:117.5"
            << "-";
        row("CONFIRMAR panel: F5 registers with 0 kg")
            << "le:0004.015.004A;semPeso" << S::SemPesoComBanda << "f5" << S::SemPeso << "Aguardando Leitura Crachá.. "
            << "" << pesoA << "1004:0"
            << "-";
        row("CONFIRMAR panel: another destination brings the scale back, stopped")
            << "le:0004.015.004A;semPeso" << S::SemPesoComBanda << "comPeso" << S::ParadaComBanda << "-"
            << "inicia;q:120" << pesoA << "1004:117.5"
            << "-";

        // --- the faults an operator met
        row("a: a traceability label that is no number lets the accepted carcass go")
            << "le:0017.015.017A;inicia" << S::Armada << "le:R00000000I2345" << S::AguardandoCracha
            << "'00000000I2345' não é um número válido."
            << "q:0;q:121;semPeso;f5;confirma" << classificadas << "0"
            << "-";
        row("a: ... also with the weighing stopped") << "le:0017.015.017A" << S::ParadaComBanda << "le:R00000000I2345"
                                                     << S::Parada << "'00000000I2345' não é um número válido."
                                                     << "inicia;q:0;q:121" << classificadas << "0"
                                                     << "-";
        // Only the last letter of the badge is small, and the digits "01" show that half B was
        // classified and not half A.
        row("b: small letters from the reader name the half they say")
            << "" << S::Parada << "le:0005.015.005b" << S::ParadaComBanda << aceito << "inicia;q:120" << banda
            << "1005:01"
            << "-";
        row("c: start refused while CONFIRMAR is shown")
            << "le:0006.015.006A;semPeso" << S::SemPesoComBanda << "inicia" << S::SemPesoComBanda
            << LinhaStatusDIF::semPesoNaoInicia() << "q:0;q:120" << classificadas << "0"
            << "-";
        row("d: typed and cleared, start waits for a badge")
            << "digita:1;digita:" << S::Parada << "inicia" << S::AguardandoCracha << aguardandoCracha << ""
            << classificadas << "0"
            << "-";
        // Clearing the field does not change the state at once; the half is let go only when
        // CONFIRMAR finds no badge.
        row("d: typed and cleared over a half, CONFIRMAR asks for the badge")
            << "le:0007.015.007A;semPeso;digita:1;digita:" << S::SemPesoComBanda << "confirma" << S::SemPeso
            << "Informe a Etiqueta."
            << "" << classificadas << "0"
            << "-";
        row("d: ... and F5 likewise") << "le:0007.015.007A;semPeso;digita:1;digita:" << S::SemPesoComBanda << "f5"
                                      << S::SemPeso << "Informe a Etiqueta."
                                      << "" << classificadas << "0"
                                      << "-";
        // The second badge is typed without leaving the field, so it is still pending when F5 is
        // pressed, and F5 must not be what looks it up.
        row("e: F5 with the panel hidden looks nothing up and registers nothing")
            << "le:0008.015.008A;digita:0009.015.009A" << S::ParadaComBanda << "f5" << S::ParadaComBanda
            << "(nothing shown)"
            << "" << classificadas << "0"
            << "-";
        row("f: an action asked inside a registration (hook) waits for its end")
            << "le:0010.015.010A;inicia;gancho:inicia" << S::Armada << "q:120" << S::ParadaComBanda << "-"
            << "" << classificadas << "0"
            << "registro;fim do registro;inicia";
        row("g: closing with a half accepted asks first")
            << "le:0011.015.011A" << S::ParadaComBanda << "fecha" << S::ParadaComBanda
            << QStringLiteral(
                   "A banda lida e as ocorrências informadas não foram gravadas e serão perdidas. Deseja sair?")
            << "" << classificadas << "0"
            << "ficou";
        // No half is accepted here, so the question depends on the noted occurrences alone.
        row("g: ... and with occurrences noted before any badge")
            << "oc:AB" << S::Parada << "fecha" << S::Parada
            << QStringLiteral(
                   "A banda lida e as ocorrências informadas não foram gravadas e serão perdidas. Deseja sair?")
            << "" << classificadas << "0"
            << "ficou";
        // AB already covers half A, so noting the code again for A must not add a second row when
        // 1012 is registered.
        row("h: a code noted for AB and again for the half is stored once")
            << "oc:AB;le:0012.015.012A;oc:A;inicia" << S::Armada << "q:120" << S::AguardandoCrachaDesarmada << "-"
            << "" << ocorrencias << "1:1"
            << "-";
        row("i: a stable weight while disarmed says the hook must be emptied")
            << "le:0013.015.013A;inicia;reconecta" << S::Desarmada << "q:120" << S::Desarmada
            << LinhaStatusDIF::esvazieGancho() << "" << classificadas << "0"
            << "-";
        // With the same 2.5 taken off, 42 gross is 39.5 net, under the 40 named in the message, so
        // the scale stays armed and nothing is written.
        row("i: a stable net not above the minimum says so")
            << "le:0001.015.001A;inicia" << S::Armada << "q:0;q:42" << S::Armada << LinhaStatusDIF::abaixoDoMinimo(40)
            << "" << classificadas << "0"
            << "-";
    }
}

// Brings the session to the starting state, runs the event, then checks the state, the flags and
// the message before the later steps run, since those may change all three. The rows are read
// last.
void tst_EstadoPesagemDIF::transicoes()
{
    QFETCH(QString, passos);
    QFETCH(EstadoPesagemDIF, estado);
    QFETCH(QString, evento);
    QFETCH(EstadoPesagemDIF, proximo);
    QFETCH(QString, mensagem);
    QFETCH(QString, depois);
    QFETCH(QString, sql);
    QFETCH(QString, linhas);
    QFETCH(QString, ordem);

    PesagemDIFSession &s = *m_e->sessao;
    this->passos(passos);
    // Compares names rather than enum values, so a failure prints the states in words.
    QCOMPARE(estado_dif::nome(s.estado()), estado_dif::nome(estado));
    // Both counts are taken after the setup steps, so that messages from reaching the state are
    // not mistaken for the event's own.
    const qsizetype caixas = GravadorMensagens::registros().size();
    const qsizetype linhasStatus = m_e->view->mensagens.size();

    this->passos(evento);
    QCOMPARE(estado_dif::nome(s.estado()), estado_dif::nome(proximo));
    // The flags the screen reads follow the state.
    QCOMPARE(s.iniciada(), estado_dif::iniciada(proximo));
    QCOMPARE(s.leituraPausada(), estado_dif::leituraPausada(proximo));
    QCOMPARE(s.armada(), estado_dif::armada(proximo));
    // The scale must be in use exactly while the weighing is started, so stopping has to release
    // it.
    QCOMPARE(s.dispositivos().balancaEmUso(), estado_dif::iniciada(proximo));
    if (mensagem != QLatin1String("-")) {
        QString visto;
        // A box takes precedence: when the event also wrote a status line, only the text of the
        // last box is compared.
        if (GravadorMensagens::registros().size() > caixas)
            visto = GravadorMensagens::registros().last().text;
        else if (m_e->view->mensagens.size() > linhasStatus)
            visto = m_e->view->mensagens.last();
        else
            visto = QStringLiteral("(nothing shown)");
        QCOMPARE(visto, mensagem);
    }

    this->passos(depois);
    // The value is compared as text, so counts and the composed strings share one column.
    QCOMPARE(m_e->valor(sql).toString(), linhas);
    if (ordem != QLatin1String("-"))
        QCOMPARE(m_ordem.join(QLatin1Char(';')), ordem);
}

// The test needs no GUI application: what the screen would show is read from the station's view
// and from the recorded messages.
QTEST_GUILESS_MAIN(tst_EstadoPesagemDIF)
#include "tst_EstadoPesagemDIF.moc"
