// Pictures of the DIF screen in each state of a weighing. scripts/screenshots.sh
// runs this under Xvfb with PESAGEM_SCREENSHOTS_DIR set to docs/screenshots; in
// the test run they go to a temporary folder and are only checked to be pictures.
#include "dif/DIFStatements.h"
#include "HostDbFixture.h"
#include "dif/PesagemDIFSession.h"
#include "framework/TDBLookupComboBox.h"
#include "dif/tela/TF_PesagemDIF.h"
#include "framework/MessageService.h"
#include "framework/TSpeedButton.h"
#include "BalancaGenerica.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

// Drives one screen through a whole weighing in a single test and saves a picture at each stop. No
// device takes part: scale frames, badge texts and the loss of the scale are handed straight to
// the session, and the screen is grabbed after each. The steps depend on one another, since every
// picture shows the state the earlier calls left behind. A failed check inside the picture helper
// is recorded but returns only from the helper.
class tst_dif_Screenshots : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Chosen in initTestCase(); when it falls back to m_tmp, the pictures vanish with that folder.
    QString m_dir;

    void salva(QWidget *w, const QString &nome)
    {
        // Runs the event loop briefly so pending repaints land before the grab.
        QTest::qWait(50);
        const QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        const QString arq = QDir(m_dir).filePath(nome + QStringLiteral(".png"));
        QVERIFY(p.save(arq));
        // Reads the file back from disk; an unreadable image has width 0 and fails here too.
        QVERIFY(QImage(arq).width() >= 300);
    }

    // Builds a frame of start byte, S or M, six digits in tenths of a kilo and end byte: 131.2
    // unstable gives M001312. Rounding keeps a product just under a whole number from losing a
    // tenth.
    static QString quadro(double kg, bool estavel)
    {
        return QStringLiteral("\x02") + (estavel ? QLatin1Char('S') : QLatin1Char('M')) +
               QString::number(qRound64(kg * 10)).rightJustified(6, QLatin1Char('0')) + QStringLiteral("\x03");
    }

private slots:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("PESAGEM_SCREENSHOTS_DIR");
        if (m_dir.isEmpty())
            m_dir = m_tmp.path();
        QDir().mkpath(m_dir);
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        qputenv("ClientName", "ESTACAO-DEMO");
    }

    void estados()
    {
        HostDbFixture fx;
        fx.fixaDiaDoServidor();
        fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '', TIPO_LEITOR = 'L'"));
        fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1 WHERE ID_REGISTRO_ABATE = 1009"));
        QStringList caixas;
        // Answers OK at once, so no modal box blocks the test, and keeps the text for the refusal
        // picture.
        MessageService::setResponder(
            [&caixas](MessageService::Kind, const QString &, const QString &texto, MessageService::Buttons) {
                caixas << texto;
                return MessageService::ResultOk;
            });

        TF_PesagemDIF t;
        t.sessao().setRegistroPesagem([](double) {});
        t.show();
        t.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        PesagemDIFSession &s = t.sessao();
        // The changed copy must be handed back and applied before the first frame, so the session
        // parses the layout quadro() writes.
        TParametrizacaoPeriferico p = s.parametroPerifericoAtual();
        teste::configuraBalancaGenerica(p);
        s.defineParametroPeriferico(p);
        s.SetConfiguracaoBalanca();
        salva(&t, QStringLiteral("TF_PesagemDIF_1_parada"));

        t.btnIniciarPesagem->click();
        s.LeituraGenerica(quadro(0, true));
        salva(&t, QStringLiteral("TF_PesagemDIF_2_aguardando_cracha"));

        s.leituraLeitor(QStringLiteral("0007.015.007A"));
        s.LeituraGenerica(quadro(131.2, false));
        salva(&t, QStringLiteral("TF_PesagemDIF_3_instavel"));
        // The scale falls silent mid-swing, then talks again.
        s.dispositivoSemComunicacao(PesagemDIFView::Dispositivo::Balanca, true);
        QCOMPARE(t.lblMensagem->text(), QStringLiteral("Balança sem comunicação - Estabilizando Peso.."));
        salva(&t, QStringLiteral("TF_PesagemDIF_8_balanca_sem_comunicacao"));
        s.dispositivoSemComunicacao(PesagemDIFView::Dispositivo::Balanca, false);
        QCOMPARE(t.lblMensagem->text(), QStringLiteral("Estabilizando Peso.."));

        s.LeituraGenerica(quadro(126.4, true));
        salva(&t, QStringLiteral("TF_PesagemDIF_4_estavel"));

        s.LeituraGenerica(quadro(12.0, false));
        salva(&t, QStringLiteral("TF_PesagemDIF_5_abaixo_do_minimo"));

        // Leaves the cursor on the first row with a nonzero PESAGEM_CARCACA_DIF, because the panel
        // follows the current row; it is rewound after the picture.
        db::Query &destinos = t.statements().Q_SiglaTipificacao;
        for (destinos.first(); !destinos.eof(); destinos.next())
            if (destinos.fieldByName(QStringLiteral("PESAGEM_CARCACA_DIF")).asFloat() != 0)
                break;
        s.AjustaPainelPesagem();
        QVERIFY(t.pnlConfirmaSemPeso->isVisible());
        salva(&t, QStringLiteral("TF_PesagemDIF_6_sem_peso"));
        destinos.first();
        s.AjustaPainelPesagem();

        // The second click on the same button stops the weighing before the next badge is read.
        t.btnIniciarPesagem->click();
        s.leituraLeitor(QStringLiteral("0009.015.009A"));
        // Exactly one also proves that no earlier step raised a message.
        QCOMPARE(caixas.size(), 1);
        // The responder swallowed the real box, so an equal one is built, and shown without exec()
        // to let the test go on.
        QMessageBox caixa(QMessageBox::Critical, MessageService::defaultCaption(MessageService::Error), caixas.at(0),
                          QMessageBox::Ok, &t);
        caixa.show();
        QVERIFY(QTest::qWaitForWindowExposed(&caixa));
        salva(&t, QStringLiteral("TF_PesagemDIF_7_recusa"));
        salva(&caixa, QStringLiteral("TF_PesagemDIF_7_recusa_mensagem"));
        caixa.hide();
        t.close();
        MessageService::clearResponder();
    }
};

QTEST_MAIN(tst_dif_Screenshots)
#include "tst_dif_Screenshots.moc"
