/*
 * Plays a text script against the open weighing screen, with two child processes in the place of
 * the scale and the badge reader. The text is parsed into m_passos, the simulators are started and
 * their device paths written to the station's row, then the steps run in order and are checked
 * against the status label, the messages collected in m_mensagens and the host database. Steps
 * must be loaded before the station is prepared, because preparation runs the setup SQL among
 * them, and the screen must already be open when playing starts. The tables are photographed
 * before the shift so that the closing summary can print just the difference.
 */
#include "TurnoRoteirizado.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// The open DIF screen: the top-level window holding the weighing button.
QWidget *tela()
{
    // The window is looked up again on each call and not kept, so a screen that closes between two
    // steps gives null here instead of a dangling pointer. Hidden windows are passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QWidget *>(QStringLiteral("btnIniciarPesagem")))
            return w;
    return nullptr;
}

// Null means either that the screen is closed or that it has no child with this name and this
// type, so callers test the result before using it.
template <typename T> T *componente(const QString &nome)
{
    QWidget *t = tela();
    return t ? t->findChild<T *>(nome) : nullptr;
}

// A reader string of the station (e.g. char(2)) in the simulator's escapes.
QString escapa(const QString &s)
{
    // Control characters and the backslash become \x and two hex digits: char(2) turns into \x02
    // and a backslash into \x5c, so a literal backslash cannot be taken for the start of an
    // escape. Other characters pass unchanged.
    QString r;
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c == QLatin1Char('\\'))
            r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

// Starts a simulator and returns the device path that it prints as its first output line. Failure
// is told through erro, which is left untouched on success, so the caller must pass it in empty.
QString iniciaSimulador(QProcess &p, const QString &programa, const QStringList &args, QString *erro)
{
    p.setProgram(programa);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(5000)) {
        *erro = QStringLiteral("cannot start %1: %2").arg(programa, p.errorString());
        return {};
    }
    // Waits for a whole line, at most 50 times 100 ms, about five seconds. If the process dies
    // early the waits return at once and the loop runs out quickly.
    for (int i = 0; i < 50 && !p.canReadLine(); ++i)
        p.waitForReadyRead(100);
    const QString porta = QString::fromLocal8Bit(p.readLine()).trimmed();
    // Silence and an error text both fail here, since neither starts with a slash. The process may
    // still be running at this point; encerra stops it later.
    if (!porta.startsWith(QLatin1Char('/')))
        *erro = QStringLiteral("%1 gave no device: %2").arg(programa, QString::fromLocal8Bit(p.readAllStandardError()));
    return porta;
}

// Asks first and forces later: the quit line and the closed input give the simulator two seconds
// to end by itself before it is killed. A process that never started or has already ended is left
// alone, so repeated calls do no harm.
void paraSimulador(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.write("quit\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(2000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace

TurnoRoteirizado::TurnoRoteirizado(const QString &conexao, std::function<void(const QString &)> saida)
    : m_conexao(conexao), m_saida(std::move(saida))
{
}

// Ending the simulators may still report through m_saida, so whatever that callback refers to must
// outlive this object.
TurnoRoteirizado::~TurnoRoteirizado()
{
    encerra();
}

// Returns the script as text in the format carrega reads, built from what the database holds now.
// An empty result means failure, with the cause in motivo.
QString TurnoRoteirizado::roteiroPadrao(const QString &conexao, QString *motivo)
{
    // The first two carcasses of the demo lot not yet weighed (species with a
    // 40 kg minimum), so that every run of the demo weighs new halves.
    QSqlDatabase d = QSqlDatabase::database(conexao);
    QSqlQuery q(d);
    if (!q.exec(QStringLiteral(
            "SELECT R.ID_REGISTRO_ABATE, R.CRACHA, L.NUMERO_LOTE, R.SEQUENCIA_ABATE FROM OKTRA_PEC.REGISTRO_ABATE R "
            "JOIN OKTRA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE "
            "WHERE R.ID_LOTE_ABATE = 401 AND R.ID_ESPECIE = 1 AND R.ID_CARCACA_PESAGEM IS NULL "
            "AND COALESCE(R.CLASSIFICADO, 0) = 0 AND COALESCE(R.CLASSIFICADO_BANDA_B, 0) = 0 "
            "AND NOT EXISTS (SELECT 1 FROM OKTRA_PEC.REGISTRO_ABATE_DIF D WHERE D.ID_REGISTRO_ABATE = "
            "R.ID_REGISTRO_ABATE) ORDER BY R.SEQUENCIA_ABATE"))) {
        *motivo = QStringLiteral("the demo plant's carcasses cannot be read: %1").arg(q.lastError().text());
        return {};
    }
    struct Carcaca {
        QString id, cracha;
    };
    QList<Carcaca> carcacas;
    // The size is tested before q.next(), so no third row is fetched. The badge pads lot and
    // sequence to three digits: badge 0101, lot 16 and sequence 41 give 0101.016.041, and the
    // banda letter is appended when the step is written.
    while (carcacas.size() < 2 && q.next())
        carcacas << Carcaca{q.value(0).toString(), QStringLiteral("%1.%2.%3")
                                                       .arg(q.value(1).toString())
                                                       .arg(q.value(2).toInt(), 3, 10, QLatin1Char('0'))
                                                       .arg(q.value(3).toInt(), 3, 10, QLatin1Char('0'))};
    q.finish();
    if (carcacas.size() < 2) {
        *motivo = QStringLiteral("no demo carcasses left to weigh");
        return {};
    }
    // The count before the shift is the base of the script's last check. Four halves make two
    // carcasses, so with 10 weighings present the script ends by expecting 12.
    int pesagens = 0;
    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM")) && q.next())
        pesagens = q.value(0).toInt();
    q.finish();

    // The setup-sql lines are run by preparaEstacao, before the other steps are played; the
    // timeout sets how long the expect steps after it may wait.
    QString r = QStringLiteral(
        "# Demo shift: manual quality, no traceability service, no labels.\n"
        "setup-sql UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 0, LOCAL_IMP_ETQ_RASTREABILIDADE = 0\n"
        "setup-sql UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = 'ECOTRACE'\n"
        "timeout 5000\n"
        "start\n");
    // Indexed by carcass, then by half. They are written with one decimal, so 131.0 gives "hang
    // 131.0".
    const double pesos[2][2] = {{123.4, 110.0}, {131.0, 129.6}};
    for (int c = 0; c < carcacas.size(); ++c) {
        for (int b = 0; b < 2; ++b) {
            const QString banda = b == 0 ? QStringLiteral("A") : QStringLiteral("B");
            r += QStringLiteral("# Carcass %1, banda %2.\n").arg(carcacas[c].id, banda);
            r += QStringLiteral("badge %1%2\n").arg(carcacas[c].cracha, banda);
            r += QStringLiteral("expect-status Aguardando Pesagem..\n");
            r += QStringLiteral("hang %1\n").arg(pesos[c][b], 0, 'f', 1);
            // The last equals sign separates the query from the expected number: "... > 0 = 1"
            // asks for one row with a positive weight. Half A reads PESO_BANDA1_SAIDA and half B
            // reads PESO_BANDA2_SAIDA.
            r += QStringLiteral("expect-sql SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE "
                                "= %1 AND PESO_BANDA%2_SAIDA > 0 = 1\n")
                     .arg(carcacas[c].id)
                     .arg(b + 1);
            // The blank before the line end belongs to the expected text; expect-status compares
            // exactly, so removing it would make the step fail.
            r += QStringLiteral("expect-status Aguardando Leitura Crachá.. \n");
            r += QStringLiteral("remove\n");
        }
        // Played once, between the two carcasses. The message is awaited before the zero count is
        // checked, because a count of zero would also hold before the badge had been handled; the
        // closing start lets the second carcass be weighed.
        if (c == 0)
            r += QStringLiteral(
                "# Badge 0101 of lot 16 was classified at the line: refused, nothing written.\n"
                "stop\n"
                "badge 0101.016.041A\n"
                "expect-message Etiqueta já Classificada.\n"
                "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 2101 = 0\n"
                "start\n");
    }
    r += QStringLiteral("expect-sql SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM = %1\n").arg(pesagens + 2);
    r += QStringLiteral("stop\n");
    return r;
}

// Checks the whole script before anything is played, so a typing error near the end does not
// surface halfway through a shift. It stops at the first bad line; m_passos then holds the steps
// before it and should not be played.
bool TurnoRoteirizado::carrega(const QString &texto, QString *erro)
{
    static const QStringList conhecidos = {
        QStringLiteral("setup-sql"),     QStringLiteral("timeout"),       QStringLiteral("badge"),
        QStringLiteral("hang"),          QStringLiteral("remove"),        QStringLiteral("scale"),
        QStringLiteral("start"),         QStringLiteral("stop"),          QStringLiteral("click"),
        QStringLiteral("wait"),          QStringLiteral("expect-status"), QStringLiteral("expect-sql"),
        QStringLiteral("expect-message")};
    m_passos.clear();
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        QString l = linhas[i];
        // A carriage return left by CR LF line ends would stay in the argument and spoil the exact
        // comparison of expect-status.
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (l.trimmed().isEmpty() || l.trimmed().startsWith(QLatin1Char('#')))
            continue;
        // Cuts leading blanks but keeps trailing ones, by looking for the first character that is
        // not blank. Blank lines were skipped above, so at(0) has a character to read.
        l = l.trimmed().isEmpty() ? l : l.mid(l.indexOf(l.trimmed().at(0)));
        // The first space ends the command. Without one, as in "start", the whole line is the
        // command and the argument is empty.
        const qsizetype espaco = l.indexOf(QLatin1Char(' '));
        Passo p;
        p.linha = i + 1;
        p.comando = espaco < 0 ? l.trimmed() : l.left(espaco);
        // The argument keeps its trailing blanks: the status line's texts end in one.
        p.argumento = espaco < 0 ? QString() : l.mid(espaco + 1);
        auto falha = [&](const QString &porque) {
            *erro = QStringLiteral("script line %1: %2").arg(p.linha).arg(porque);
            return false;
        };
        if (!conhecidos.contains(p.comando))
            return falha(QStringLiteral("unknown step '%1'").arg(p.comando));
        bool ok = true;
        // The conversions here serve as checks; the values are converted again when the step is
        // played. For wait and timeout both tests are needed: "abc" converts to 0, which passes
        // the range test but clears ok, while "-5" converts well and fails the range test.
        if (p.comando == QLatin1String("hang"))
            (void)p.argumento.trimmed().toDouble(&ok);
        else if (p.comando == QLatin1String("wait") || p.comando == QLatin1String("timeout"))
            ok = p.argumento.trimmed().toInt(&ok) >= 0 && ok;
        else if (p.comando == QLatin1String("expect-sql")) {
            // Split at the last equals sign because the query may contain others: "SELECT COUNT(*)
            // FROM T WHERE ID = 7 = 1" runs the query up to 7 and expects 1. The expected number
            // must therefore be written even when the query itself ends in a comparison.
            const qsizetype igual = p.argumento.lastIndexOf(QLatin1Char('='));
            ok = igual > 0;
            if (ok)
                (void)p.argumento.mid(igual + 1).trimmed().toDouble(&ok);
        } else if (p.comando == QLatin1String("badge") || p.comando == QLatin1String("scale") ||
                   p.comando == QLatin1String("click") || p.comando == QLatin1String("setup-sql") ||
                   p.comando == QLatin1String("expect-message"))
            ok = !p.argumento.trimmed().isEmpty();
        if (!ok)
            return falha(QStringLiteral("bad argument for %1: '%2'").arg(p.comando, p.argumento));
        m_passos << p;
    }
    return true;
}

// Makes the simulators speak the format configured for this station, then points the station at
// them. The order matters: the parameters are read first, the device paths are known once the
// simulators run, and the tables are photographed before the setup SQL. Pass erro in empty, since
// its being empty is what tells that a simulator started.
bool TurnoRoteirizado::preparaEstacao(const QString &terminal, const QString &scalesim, const QString &readersim,
                                      QString *erro)
{
    QSqlDatabase d = QSqlDatabase::database(m_conexao);
    QSqlQuery q(d);
    q.prepare(QStringLiteral("SELECT CARACTER_ESTAB, POSICOES_ESTAB, POSICOES_PESO, TAMANHO_STRING, NUMERO_DECIMAIS, "
                             "INICIO_STRING, FIM_STRING, STRING_INICIO_LEITOR, STRING_FIM_LEITOR "
                             "FROM OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = ?"));
    q.addBindValue(terminal);
    if (!q.exec() || !q.next()) {
        *erro = QStringLiteral("no peripheral parameters for the station %1 %2").arg(terminal, q.lastError().text());
        return false;
    }
    const QString estavel = q.value(0).toString().left(1);
    const QStringList argsBalanca = {QStringLiteral("--stable-char"),
                                     estavel.isEmpty() ? QStringLiteral("S") : estavel,
                                     QStringLiteral("--moving-char"),
                                     estavel == QLatin1String("I") ? QStringLiteral("M") : QStringLiteral("I"),
                                     QStringLiteral("--stable-position"),
                                     QString::number(q.value(1).toInt()),
                                     QStringLiteral("--position"),
                                     QString::number(q.value(2).toInt()),
                                     QStringLiteral("--width"),
                                     QString::number(q.value(3).toInt()),
                                     QStringLiteral("--decimals"),
                                     QString::number(q.value(4).toInt()),
                                     QStringLiteral("--start"),
                                     QString::number(q.value(5).toInt()),
                                     QStringLiteral("--end"),
                                     QString::number(q.value(6).toInt()),
                                     QStringLiteral("--rate"),
                                     QStringLiteral("20")};
    // Escaped because these strings may hold control characters, which the simulator receives in
    // written form on its command line.
    const QStringList argsLeitor = {QStringLiteral("--start"), escapa(q.value(7).toString()), QStringLiteral("--stop"),
                                    escapa(q.value(8).toString())};
    q.finish();

    const QString portaBalanca = iniciaSimulador(m_balanca, scalesim, argsBalanca, erro);
    if (!erro->isEmpty())
        return false;
    const QString portaLeitor = iniciaSimulador(m_leitor, readersim, argsLeitor, erro);
    if (!erro->isEmpty())
        return false;
    m_saida(QStringLiteral("Scale simulator on %1, reader simulator on %2").arg(portaBalanca, portaLeitor));

    // This changes the station's row in the host database itself, and encerra does not put the
    // earlier ports back.
    q.prepare(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = ?, PORTA_LEITOR = ?, TIPO_LEITOR = 'S' "
                             "WHERE ESTACAO = ?"));
    q.addBindValue(portaBalanca);
    q.addBindValue(portaLeitor);
    q.addBindValue(terminal);
    if (!q.exec()) {
        *erro = QStringLiteral("cannot write the station's ports: %1").arg(q.lastError().text());
        return false;
    }
    // Photographed before the setup SQL, so rows that those statements change in the summarised
    // tables are printed as part of the shift.
    imprimeResumo(true);
    // Setup statements run here in script order, wherever they stand in the script; one written
    // after a badge step still runs before it. The first failure ends the preparation, and the
    // statements before it are not undone here.
    for (const Passo &p : std::as_const(m_passos)) {
        if (p.comando != QLatin1String("setup-sql"))
            continue;
        m_saida(QStringLiteral("[%1] setup-sql %2").arg(p.linha).arg(p.argumento));
        QSqlQuery s(d);
        if (!s.exec(p.argumento)) {
            *erro = QStringLiteral("script line %1: %2").arg(p.linha).arg(s.lastError().text());
            return false;
        }
    }
    return true;
}

// Polls the condition while events keep being processed, so the screen and its timers go on
// working during the wait. The condition is tested before the time, so one that already holds
// returns at once and a limit of 0 still gets one test.
bool TurnoRoteirizado::aguarda(const std::function<bool()> &condicao, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (true) {
        if (condicao())
            return true;
        if (relogio.elapsed() >= ms)
            return false;
        // A short local event loop of about 20 ms between tests. Sleeping here instead would
        // freeze the screen whose change is being awaited.
        QEventLoop laco;
        QTimer::singleShot(20, &laco, &QEventLoop::quit);
        laco.exec();
    }
}

// True means that the line was handed to the process, not that the simulator obeyed it; the effect
// is checked by a later expect step.
bool TurnoRoteirizado::escreveSimulador(QProcess &p, const QByteArray &comando)
{
    if (p.state() != QProcess::Running)
        return false;
    p.write(comando + '\n');
    return p.waitForBytesWritten(2000);
}

QString TurnoRoteirizado::consultaNumero(const QString &select, QString *erro) const
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    if (!q.exec(select)) {
        *erro = q.lastError().text();
        return {};
    }
    if (!q.next()) {
        *erro = QStringLiteral("no row");
        return {};
    }
    const QString v = q.value(0).toString();
    q.finish();
    return v;
}

// Plays one step and returns false when it fails. The trimmed argument is used for most commands,
// while expect-status needs the untouched one for its trailing blank.
bool TurnoRoteirizado::executaPasso(const Passo &p)
{
    const QString &c = p.comando;
    const QString arg = p.argumento.trimmed();
    // Already run by preparaEstacao; running it again here could undo what the shift has written.
    if (c == QLatin1String("setup-sql"))
        return true;
    m_saida(QStringLiteral("[%1] %2 %3").arg(p.linha).arg(c, p.argumento));
    if (c == QLatin1String("timeout")) {
        m_timeout = arg.toInt();
        return true;
    }
    if (c == QLatin1String("wait")) {
        // The condition never holds, so this is a plain pause that keeps the screen alive.
        aguarda([] { return false; }, arg.toInt());
        return true;
    }
    if (c == QLatin1String("badge"))
        return escreveSimulador(m_leitor, arg.toUtf8());
    if (c == QLatin1String("hang"))
        return escreveSimulador(m_balanca, "hang " + arg.toLatin1());
    if (c == QLatin1String("remove"))
        return escreveSimulador(m_balanca, "remove");
    if (c == QLatin1String("scale"))
        return escreveSimulador(m_balanca, arg.toLatin1());
    if (c == QLatin1String("start") || c == QLatin1String("stop") || c == QLatin1String("click")) {
        const QString nome = c == QLatin1String("click") ? arg : QStringLiteral("btnIniciarPesagem");
        auto *b = componente<QAbstractButton>(nome);
        if (!b) {
            m_saida(QStringLiteral("    no button %1 on the screen").arg(nome));
            return false;
        }
        // One button starts and stops: clicked only when it offers what is asked.
        // Its caption is in the session's language ("&Parar Pesagem", "&Parar
        // Pesaje", "&Stop Weighing" while a weighing runs).
        const bool iniciar = !b->text().contains(QLatin1String("Parar")) && !b->text().contains(QLatin1String("Stop"));
        // Asking for the state already reached counts as success: "start" while the caption reads
        // "&Parar Pesagem" must not click, since the click would stop the weighing. The click
        // command skips this test and presses the button whatever its caption.
        if ((c == QLatin1String("start") && !iniciar) || (c == QLatin1String("stop") && iniciar)) {
            m_saida(QStringLiteral("    already %1")
                        .arg(c == QLatin1String("start") ? QLatin1String("started") : QLatin1String("stopped")));
            return true;
        }
        // Qt ignores click() on a disabled button, so success here does not prove that anything
        // happened; a following expect step does.
        b->click();
        return true;
    }
    if (c == QLatin1String("expect-status")) {
        // Kept outside the condition so that the last text seen can be printed when the wait
        // fails.
        QString visto;
        const bool ok = aguarda(
            [&] {
                auto *l = componente<QLabel>(QStringLiteral("lblMensagem"));
                visto = l ? l->text() : QStringLiteral("(no screen)");
                return visto == p.argumento;
            },
            m_timeout);
        m_saida(QStringLiteral("    %1: status '%2'").arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED"), visto));
        return ok;
    }
    if (c == QLatin1String("expect-message")) {
        qsizetype achada = -1;
        const bool ok = aguarda(
            [&] {
                // Messages that arrived before this step count too, since an answer may come while
                // an earlier step is still being played. The oldest one containing the text is
                // taken.
                for (qsizetype i = 0; i < m_mensagens.size() && achada < 0; ++i)
                    if (m_mensagens[i].contains(arg))
                        achada = i;
                return achada >= 0;
            },
            m_timeout);
        // Drops the match and the messages before it: a match at index 2 removes three. Expected
        // messages must therefore be listed in the script in the order in which they appear. On
        // failure the list stays as it was.
        if (ok)
            m_mensagens.remove(0, achada + 1); // seen: a later step waits for a new one
        m_saida(QStringLiteral("    %1").arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED: no such message")));
        return ok;
    }
    if (c == QLatin1String("expect-sql")) {
        const qsizetype igual = p.argumento.lastIndexOf(QLatin1Char('='));
        const QString select = p.argumento.left(igual).trimmed();
        const double esperado = p.argumento.mid(igual + 1).trimmed().toDouble();
        QString visto, erro;
        const bool ok = aguarda(
            [&] {
                // A query error does not end the wait; it is cleared and the query tried again
                // until the time is up, and the last error is what gets printed.
                erro.clear();
                visto = consultaNumero(select, &erro);
                // One is added to both sides because qFuzzyCompare does not work against zero: an
                // expected count of 0 becomes a comparison of 1.0 with 1.0.
                return erro.isEmpty() && qFuzzyCompare(visto.toDouble() + 1.0, esperado + 1.0);
            },
            m_timeout);
        m_saida(QStringLiteral("    %1: %2")
                    .arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED"), erro.isEmpty() ? visto : erro));
        return ok;
    }
    // A command accepted by carrega but given no branch above ends here as a failed step, so a new
    // command must be added in both places.
    return false;
}

// A failed step is counted and the script goes on, so one run shows as many failures as possible.
// Losing the screen is what ends it early, as later steps would have nothing to act on.
bool TurnoRoteirizado::executa()
{
    m_falhas = 0;
    if (!tela()) {
        m_saida(QStringLiteral("Scripted shift: the DIF screen is not open"));
        ++m_falhas;
        return false;
    }
    for (const Passo &p : std::as_const(m_passos)) {
        if (!executaPasso(p)) {
            ++m_falhas;
            if (!p.comando.startsWith(QLatin1String("expect")))
                m_saida(QStringLiteral("    FAILED: step could not be played"));
        }
        // Tested after the last step as well, so a script that closes the screen itself is
        // reported as failed.
        if (!tela()) {
            m_saida(QStringLiteral("Scripted shift: the DIF screen closed at line %1").arg(p.linha));
            ++m_falhas;
            return false;
        }
    }
    m_saida(QStringLiteral("Scripted shift played: %1 step(s), %2 failed").arg(m_passos.size()).arg(m_falhas));
    return m_falhas == 0;
}

// Works in two modes that share m_antes under the title. With fotografa the rows are stored and
// nothing is printed; without it, the rows not found in the stored set are printed. Both calls
// must use the same title and columns, or old rows would pass for new ones.
void TurnoRoteirizado::imprimeTabela(const QString &titulo, const QString &select, bool fotografa)
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    if (!q.exec(select)) {
        // A failed photograph is silent and leaves nothing stored, so if the later query succeeds,
        // the rows it returns are printed as written by the shift.
        if (!fotografa)
            m_saida(QStringLiteral("%1: %2").arg(titulo, q.lastError().text()));
        return;
    }
    QList<QStringList> linhas;
    QStringList cabecalho;
    for (int i = 0; i < q.record().count(); ++i)
        cabecalho << q.record().fieldName(i);
    // The header is the first line of the list, so it takes part in the column widths, and the row
    // count printed below subtracts one for it.
    linhas << cabecalho;
    QSet<QString> &antes = m_antes[titulo];
    while (q.next()) {
        QStringList l;
        // NULL is shown as a dash, which keeps it apart from empty text in both the printout and
        // the comparison key. As the key is the whole row, one changed weight makes the row new
        // and it is printed in its new state; deleted rows are not reported.
        for (int i = 0; i < cabecalho.size(); ++i)
            l << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        // Rows as they were before the shift are left out: what is printed is
        // what the shift wrote or changed.
        const QString chave = l.join(QLatin1Char('\t'));
        if (fotografa)
            antes.insert(chave);
        else if (!antes.contains(chave))
            linhas << l;
    }
    if (fotografa)
        return;
    QList<int> larguras(cabecalho.size(), 0);
    for (const QStringList &l : std::as_const(linhas))
        for (int i = 0; i < l.size(); ++i)
            larguras[i] = std::max(larguras[i], int(l[i].size()));
    m_saida(QStringLiteral("%1 written by the shift (%2 row(s))").arg(titulo).arg(linhas.size() - 1));
    for (const QStringList &l : std::as_const(linhas)) {
        QString s;
        for (int i = 0; i < l.size(); ++i)
            s += QStringLiteral("  ") + l[i].leftJustified(larguras[i]);
        m_saida(s);
    }
}

// Called with true before the shift and with false after it. The queries live here once so that
// both passes compare the same columns.
void TurnoRoteirizado::imprimeResumo(bool fotografa)
{
    imprimeTabela(QStringLiteral("DIF records"),
                  QStringLiteral("SELECT ID_REGISTRO_ABATE, PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA FROM "
                                 "OKTRA_PEC.REGISTRO_ABATE_DIF ORDER BY ID_REGISTRO_ABATE"),
                  fotografa);
    imprimeTabela(QStringLiteral("Weighings"),
                  QStringLiteral("SELECT ID_CARCACA_PESAGEM, ID_LOTE_ABATE, PESO1, PESO2, CARCACA1, CARCACA2, "
                                 "ID_CLASSIFICACAO_PESAGEM, NOME_TERMINAL FROM OKTRA_PEC.CARCACA_PESAGEM "
                                 "ORDER BY ID_CARCACA_PESAGEM"),
                  fotografa);
    // Limited to records linked to a weighing, so a carcass not yet weighed is missing from the
    // photograph and appears as new once the shift has linked it.
    imprimeTabela(
        QStringLiteral("Slaughter record flags"),
        QStringLiteral("SELECT ID_REGISTRO_ABATE, CRACHA, ID_CARCACA_PESAGEM, CLASSIFICADO, CLASSIFICADO_DIF, "
                       "CLASSIFICADO_BANDA_B, CLASSIFICADO_DIF_BANDA_B, ULTIMA_BANDA_CLASSIFICADA FROM "
                       "OKTRA_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM IS NOT NULL "
                       "ORDER BY ID_REGISTRO_ABATE"),
        fotografa);
    imprimeTabela(QStringLiteral("Occurrences"),
                  QStringLiteral("SELECT ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, "
                                 "BANDA FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA ORDER BY "
                                 "ID_REGISTRO_ABATE_OCORRENCIA"),
                  fotografa);
}

// Can be called more than once, and also after a preparation that started just one simulator.
// Whether anything ran is noted before stopping, so that a second call, such as the destructor's,
// prints nothing.
void TurnoRoteirizado::encerra()
{
    const bool iniciados = m_balanca.state() != QProcess::NotRunning || m_leitor.state() != QProcess::NotRunning;
    paraSimulador(m_balanca);
    paraSimulador(m_leitor);
    if (iniciados && m_balanca.state() == QProcess::NotRunning && m_leitor.state() == QProcess::NotRunning)
        m_saida(QStringLiteral("Simulators stopped"));
}
