/*
 * Plays a station's scale, badge reader, label printer and traceability service on this machine,
 * and points the station's database parameters at them. preparaLote makes sure the demo lot has
 * enough unweighed carcasses; inicia starts the two device processes, the service and the printer
 * capture, and writes their addresses last, once they are known. After that, balanca and leitor
 * send lines to the processes, while recolheChamadas gathers the requests the service received
 * into the list and the counters. encerra undoes a start from whatever step it reached, and is
 * called by inicia on failure, by the destructor and by the signal notifier, which finds the
 * objects through a shared set.
 */
#include "LinhaSimulada.h"

#include "CapturaEtiquetas.h"
#include "TraceSimulatorThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <utility>
#include <unistd.h>

namespace {

// A reader string of the station (e.g. char(2)) in the simulator's escapes.
QString escapa(const QString &s)
{
    // Control characters and the backslash become \x and two hex digits: char(2) gives \x02 and a
    // backslash gives \x5c. The backslash has to be escaped too, or a literal one would read as
    // the start of an escape.
    QString r;
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c == QLatin1Char('\\'))
            r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    return r;
}

// Returns the first line the program prints, which must be a device path beginning with a slash.
// Failure is told by filling erro, not by the return value, and success leaves erro untouched, so
// the caller has to clear it beforehand.
QString iniciaSimulador(QProcess &p, const QString &programa, const QStringList &args, QString *erro)
{
    p.setProgram(programa);
    p.setArguments(args);
    // The simulator ends with the host, also when the host is killed.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The modifier above runs in the child before the program is loaded. Linux sends the
    // parent-death signal when the thread that started the child ends, so that thread must live as
    // long as the simulators.
    p.start();
    if (!p.waitForStarted(5000)) {
        *erro = QStringLiteral("cannot start %1: %2").arg(programa, p.errorString());
        return {};
    }
    // Waits for a full line in up to 50 steps of 100 ms, about 5 seconds. If none comes, the
    // string read fails the slash test and the program's error output goes into the message.
    for (int i = 0; i < 50 && !p.canReadLine(); ++i)
        p.waitForReadyRead(100);
    const QString porta = QString::fromLocal8Bit(p.readLine()).trimmed();
    if (!porta.startsWith(QLatin1Char('/')))
        *erro = QStringLiteral("%1 gave no device: %2").arg(programa, QString::fromLocal8Bit(p.readAllStandardError()));
    return porta;
}

// Asks in growing steps: end of input (after a "quit" if wanted), then terminate, then kill. Each
// step waits up to 2 seconds, so a process that ignores the first two can hold the caller for
// about 4 seconds before it is killed.
void paraSimulador(QProcess &p, bool comandoQuit)
{
    if (p.state() == QProcess::NotRunning)
        return;
    if (comandoQuit)
        p.write("quit\n");
    // The channel closes only after pending data has been written, so the "quit" above still gets
    // out.
    p.closeWriteChannel();
    if (!p.waitForFinished(2000)) {
        p.terminate();
        if (!p.waitForFinished(2000)) {
            p.kill();
            p.waitForFinished(2000);
        }
    }
}

// Lines started in this process, stopped on a termination signal.
QSet<LinhaSimulada *> &linhasVivas()
{
    // Created on first use, so it is ready for a line built at any time. The set has no lock:
    // lines must be created and destroyed on the thread that runs the signal notifier.
    static QSet<LinhaSimulada *> s;
    return s;
}
// The handler writes to end 1 and the notifier reads end 0; -1 means encerraNoSinal has not set
// them up.
int g_sinal[2] = {-1, -1};
// Set by the notifier in the event loop and not inside the signal handler, which is why a plain
// bool is enough.
bool g_interrompida = false;

// Does nothing but write one byte, because write() is among the few calls allowed inside a signal
// handler. Stopping processes or touching Qt objects is left to the notifier.
void aoSinal(int)
{
    const char c = 's';
    (void)!::write(g_sinal[1], &c, 1);
}

// Links the resource names stored in the database to the simulator's operations. inicia skips a
// database row whose name is not in this list.
const QList<QPair<QString, TraceSimulator::Operation>> &operacoes()
{
    using Op = TraceSimulator::Operation;
    static const QList<QPair<QString, Op>> ops{
        {QStringLiteral("EnviaCorrelacionamentoAbate"), Op::Correlacionamento},
        {QStringLiteral("EnviaClassificacaoAbate"), Op::ClassificacaoAbate},
        {QStringLiteral("SolicitaCodigoBarras"), Op::CodigoBarras},
        {QStringLiteral("AtualizaPesoResgate"), Op::PesoResgate},
        {QStringLiteral("AtualizaPeso"), Op::AtualizaPeso},
        {QStringLiteral("EscalaAbate"), Op::EscalaAbate},
        {QStringLiteral("CancelaPeso"), Op::CancelaPeso},
        {QStringLiteral("CancelaPesoMorto"), Op::CancelaPesoMorto},
        {QStringLiteral("ConsultaSequencial"), Op::ConsultaSequencial},
    };
    return ops;
}

// The grade the demo service gives a half: 3 (MEDIANA) mostly, the others now and then.
int classeDemo(int sequencia, int banda)
{
    // The grade depends only on the carcass number and the half, so preparaLote and inicia give
    // the same half the same grade. Carcass 1 reads index 3 for half 1 (grade 3) and index 4 for
    // half 2 (grade 2); the pattern repeats every five carcasses.
    static const int classes[] = {3, 3, 4, 3, 2, 3, 5, 3, 1, 4};
    return classes[(sequencia * 2 + banda) % 10];
}

} // namespace

LinhaSimulada::LinhaSimulada(const QString &conexao, std::function<void(const QString &)> saida)
    : m_conexao(conexao), m_saida(std::move(saida))
{
    // An empty function is replaced by one that does nothing, so the other methods can call
    // m_saida without testing it.
    if (!m_saida)
        m_saida = [](const QString &) {};
    linhasVivas().insert(this);
}

LinhaSimulada::~LinhaSimulada()
{
    // Taken out of the set first, so the signal notifier can no longer reach an object that is
    // being destroyed. encerra then returns at once if the line is not running.
    linhasVivas().remove(this);
    encerra();
}

// Guarantees at least carcacas carcasses with neither half weighed, adding only the missing ones.
// It reads the lot without a lock, returns if that is enough, and otherwise locks, reads again and
// inserts in one transaction. It may run before or after inicia. On failure the transaction is
// rolled back and erro, which must not be null, holds the reason.
bool LinhaSimulada::preparaLote(int carcacas, QString *erro)
{
    QSqlDatabase d = QSqlDatabase::database(m_conexao);
    const bool pg = d.driverName() == QLatin1String("QPSQL");
    QSqlQuery q(d);
    auto executa = [&](const QString &sql) {
        if (q.exec(sql))
            return true;
        *erro = QStringLiteral("demo lot: %1").arg(q.lastError().text());
        return false;
    };
    // The lot as it is: whether it exists, its carcasses and how many have
    // neither half weighed.
    struct Estado {
        bool existe = false;
        int ja = 0, livres = 0;
    };
    // Fills the state with two queries. It is called once before the lock and once under it,
    // overwriting each field on success.
    auto le = [&](Estado *e) {
        if (!executa(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = %1")
                         .arg(kIdLoteDemo)) ||
            !q.next())
            return false;
        e->existe = q.value(0).toInt() > 0;
        // Ends the SELECT, which on SQLite would otherwise go on holding its read lock.
        q.finish();
        if (!executa(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN R.ID_CARCACA_PESAGEM IS NULL AND "
                                    "COALESCE(R.CLASSIFICADO_DIF, 0) = 0 AND COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) = "
                                    "0 THEN 1 ELSE 0 END) FROM OKTRA_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = %1")
                         .arg(kIdLoteDemo)) ||
            !q.next())
            return false;
        e->ja = q.value(0).toInt();
        // SUM over a lot without carcasses is NULL, which toInt turns into 0.
        e->livres = q.value(1).toInt();
        q.finish();
        return true;
    };
    Estado e;
    if (!le(&e))
        return false;
    // A lot with enough carcasses left is used as it is: several hosts share one
    // plant database and its lot.
    if (e.existe && e.livres >= carcacas)
        return true;

    // Created or grown by one host at a time: the lot's own lock on the server,
    // the database's write lock on SQLite; then read again, as another host may
    // have grown it meanwhile.
    const bool emTransacao = pg ? d.transaction() : q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!emTransacao) {
        *erro = QStringLiteral("demo lot: %1").arg(pg ? d.lastError().text() : q.lastError().text());
        return false;
    }
    // Ends the transaction the way it was begun: through the driver on PostgreSQL, as plain SQL on
    // SQLite. There BEGIN IMMEDIATE was sent by hand, because an ordinary BEGIN takes the write
    // lock only at the first write. It returns false so that callers can return its result
    // directly.
    auto desfaz = [&] {
        if (pg)
            d.rollback();
        else
            q.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // The advisory lock belongs to the transaction, so commit or rollback releases it and no
    // unlock is needed. The second read must come after the lock, or it could miss carcasses added
    // while waiting.
    if ((pg && !executa(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kIdLoteDemo))) || !le(&e))
        return desfaz();
    if (e.existe && e.livres >= carcacas) {
        desfaz(); // grown by another host meanwhile
        return true;
    }
    // Carcasses already used plus those wanted. With 44 in the lot, 10 of them free and 44 wanted,
    // the total is 44 + 44 - 10 = 78, so numbers 45 to 78 are added.
    const int total = e.ja + carcacas - e.livres;
    const int maximo = 999 - kPrimeiraSequencia + 1; // three digits of sequence on the badge
    if (total > maximo) {
        *erro = QStringLiteral("the demo lot holds at most %1 carcasses; %2 are weighed already")
                    .arg(maximo)
                    .arg(e.ja - e.livres);
        return desfaz();
    }
    // Today on the server, in each engine's words.
    const QString hoje =
        pg ? QStringLiteral("CURRENT_DATE") : QStringLiteral("datetime('now', 'localtime', 'start of day')");
    bool ok = true;
    if (!e.existe) {
        // The lot of the demo owner's purchase order, slaughtered today, for the
        // domestic market (DESTINO_ABATE 1).
        ok = executa(QStringLiteral("INSERT INTO OKTRA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, "
                                    "NUMERO_LOTE, SEQUENCIA, DATA, ID_DESTINO_ABATE) VALUES (%1, 301, %2, 3, %3, 1)")
                         .arg(kIdLoteDemo)
                         .arg(kNumeroLoteDemo)
                         .arg(hoje)) &&
             executa(QStringLiteral("INSERT INTO OKTRA_PEC.LOTE_ABATE_CURRAL (ID_LOTE_ABATE_CURRAL, ID_LOTE_ABATE, "
                                    "NUMERO_CURRAL, QUANTIDADE) VALUES (%1, %2, 'C-11', 0)")
                         .arg(kIdLoteDemo + 101)
                         .arg(kIdLoteDemo));
    }
    // Carcasses ja+1 .. total. PROCEDENCIA_CLASSFINAL holds the market
    // destination's id: the classification sent to the traceability service
    // carries it as a number.
    bool linhasOk = true;
    if (ok)
        linhasOk = q.prepare(
            QStringLiteral(
                "INSERT INTO OKTRA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE, "
                "CRACHA, SEQUENCIA_ABATE, ID_ESPECIE, SEXO, ID_IDADE, ID_RACA, ID_CARCACA_PESAGEM, CLASSIFICADO, "
                "CLASSIFICADO_DIF, CLASSIFICADO_BANDA_B, CLASSIFICADO_DIF_BANDA_B, PROCEDENCIA_CLASSFINAL, "
                "NUMERO_BRINCO, TAG_RFID, IMPRIMIU, SEGUNDA_VIA) VALUES (?, 1, %1, ?, ?, ?, 1, ?, ?, 1, NULL, 0, "
                "NULL, 0, NULL, '1', ?, ?, 0, 0)")
                .arg(hoje));
    // Numbers continue from the row count, so single rows must not be deleted from the lot or a
    // new id would collide with an existing one. The record id is 3000 plus the number, and inicia
    // subtracts 3000 to get the number back for the grade.
    for (int i = e.ja + 1; ok && linhasOk && i <= total; ++i) {
        // The eight values are bound by position and must keep the order of the question marks.
        // Carcass 4 gets record 3004, sex F, age id 2, ear tag 105500001240004 and RFID tag "982
        // 000092000004".
        q.addBindValue(3000 + i);
        q.addBindValue(kIdLoteDemo);
        q.addBindValue(QStringLiteral("%1").arg(kPrimeiroCracha - 1 + i, 4, 10, QLatin1Char('0')));
        q.addBindValue(kPrimeiraSequencia - 1 + i);
        q.addBindValue(i % 4 == 0 ? QStringLiteral("F") : QStringLiteral("M"));
        q.addBindValue(1 + i % 3);
        q.addBindValue(QStringLiteral("1055%1").arg(1240000 + i, 11, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("982 %1").arg(92000000 + i, 12, 10, QLatin1Char('0')));
        linhasOk = q.exec();
    }
    // executa has already worded its own failures; only an error of the prepared insert still
    // needs its message.
    if (!linhasOk)
        *erro = QStringLiteral("demo lot: %1").arg(q.lastError().text());
    // Both quantities are set from the total and not increased by the number added, so growing the
    // lot again does not count a carcass twice. A new lot's pen, inserted with 0, gets its real
    // quantity here.
    ok = ok && linhasOk &&
         executa(QStringLiteral("UPDATE OKTRA_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = %1 WHERE ID_LOTE_ABATE = %2")
                     .arg(total)
                     .arg(kIdLoteDemo)) &&
         executa(QStringLiteral("UPDATE OKTRA_PEC.ORDEM_COMPRA_GADO SET QUANTIDADE_CABECAS = 40 + %1 "
                                "WHERE ID_ORDEM_COMPRA_GADO = 301")
                     .arg(total));
    if (!ok)
        return desfaz();
    if (pg ? !d.commit() : !q.exec(QStringLiteral("COMMIT"))) {
        *erro = QStringLiteral("demo lot: %1").arg(pg ? d.lastError().text() : q.lastError().text());
        desfaz();
        return false;
    }
    // Done only after the commit, so the service never holds grades for carcasses that were rolled
    // back. Without a running service this is skipped, and inicia sets the grades for the whole
    // lot when it starts.
    if (m_servico)
        for (int i = e.ja + 1; i <= total; ++i)
            for (int banda = 1; banda <= 2; ++banda)
                defineClassificacao(QStringLiteral("%1").arg(kPrimeiroCracha + i - 1, 4, 10, QLatin1Char('0')), banda,
                                    classeDemo(i, banda), QString());
    return true;
}

// Each step that fails after the folder exists calls encerra, which stops what is already up and
// lets inicia be tried again. The terminal must have a row in PARAMETRO_BALANCA, since the scale
// and reader framing comes from it. erro must not be null; an empty pasta means a new temporary
// folder.
bool LinhaSimulada::inicia(const QString &terminal, const QString &scalesim, const QString &readersim, QString *erro,
                           const QString &pasta)
{
    if (m_iniciada) {
        *erro = QStringLiteral("the line is already running");
        return false;
    }
    // A job writing to a printer that has gone gets an error, not the signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Process id and current milliseconds in the name keep two hosts, or two starts of one host,
    // from sharing a folder.
    m_pasta = pasta.isEmpty() ? QDir::temp().filePath(QStringLiteral("pesagem-dif-linha-%1-%2")
                                                          .arg(QCoreApplication::applicationPid())
                                                          .arg(QDateTime::currentMSecsSinceEpoch()))
                              : pasta;
    if (!QDir().mkpath(m_pasta)) {
        *erro = QStringLiteral("cannot create %1").arg(m_pasta);
        return false;
    }
    m_iniciada = true; // from here on encerra undoes what was started
    QSqlDatabase d = QSqlDatabase::database(m_conexao);
    QSqlQuery q(d);

    // Scale and reader, framed as the station's parameters say.
    q.prepare(QStringLiteral("SELECT CARACTER_ESTAB, POSICOES_ESTAB, POSICOES_PESO, TAMANHO_STRING, NUMERO_DECIMAIS, "
                             "INICIO_STRING, FIM_STRING, STRING_INICIO_LEITOR, STRING_FIM_LEITOR "
                             "FROM OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = ?"));
    q.addBindValue(terminal);
    if (!q.exec() || !q.next()) {
        *erro = QStringLiteral("no peripheral parameters for the station %1 %2").arg(terminal, q.lastError().text());
        encerra();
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
                                     QString::number(m_taxaBalanca),
                                     QStringLiteral("--journal"),
                                     diarioBalanca(),
                                     QStringLiteral("--link"),
                                     QDir(m_pasta).filePath(QStringLiteral("ttyBALANCA"))};
    // The link has to stay the last argument of both lists, because last() picks it up below as
    // the station's port. The reader strings are taken here, before finish() drops the row.
    const QStringList argsLeitor = {QStringLiteral("--start"), escapa(q.value(7).toString()),
                                    QStringLiteral("--stop"),  escapa(q.value(8).toString()),
                                    QStringLiteral("--link"),  QDir(m_pasta).filePath(QStringLiteral("ttyLEITOR"))};
    q.finish();
    // Needed because iniciaSimulador reports failure only through erro; an old message left in it
    // would look like a failed start. The device paths it returns are not used, as the station is
    // given the links.
    erro->clear();
    iniciaSimulador(m_balanca, scalesim, argsBalanca, erro);
    if (erro->isEmpty())
        iniciaSimulador(m_leitor, readersim, argsLeitor, erro);
    if (!erro->isEmpty()) {
        encerra();
        return false;
    }
    // The station knows each device by its link, as a plant knows a USB adapter by
    // its stable name: a device unplugged and plugged back comes back under it.
    const QString portaBalanca = argsBalanca.last();
    const QString portaLeitor = argsLeitor.last();
    m_saida(QStringLiteral("Scale simulator on %1, reader simulator on %2").arg(portaBalanca, portaLeitor));

    // The traceability and grading service, with the integration's own credentials.
    m_servico = std::make_unique<TraceSimulatorThread>();
    TraceSimulator *sim = m_servico->simulator();
    // m_recolhe as the context makes the slot run in that object's thread, so m_chamadas is not
    // touched from the service's thread. The connection also ends with m_recolhe.
    QObject::connect(sim, &TraceSimulator::requestJournaled, &m_recolhe, [this] { recolheChamadas(); });
    QString cnpj;
    // Only the digits are kept: a value written 12.345/0001 becomes 123450001.
    if (q.exec(QStringLiteral("SELECT CGC FROM OKTRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")) && q.next())
        cnpj = q.value(0).toString().remove(QRegularExpression(QStringLiteral("[^0-9]")));
    q.finish();
    if (q.exec(QStringLiteral("SELECT ID_INTEGRACAO_API, USUARIO, SENHA FROM OKTRA_MAT.INTEGRACAO_API "
                              "ORDER BY ID_INTEGRACAO_API"))) {
        // The row with id 1 gives the traceability credentials and any other row the grading ones,
        // in id order. This and the paths below are set before the service starts, so they are in
        // place for its first request.
        while (q.next()) {
            if (q.value(0).toInt() == 1)
                sim->setTraceCredentials(cnpj, q.value(1).toString(), q.value(2).toString());
            else
                sim->setGradingCredentials(q.value(1).toString(), q.value(2).toString());
        }
    }
    q.finish();
    if (q.exec(QStringLiteral("SELECT NOME_RECURSO, STORED_PROCEDURE FROM OKTRA_MAT.INTEGRACAO_RECURSO"))) {
        while (q.next())
            for (const auto &op : operacoes())
                if (op.first == q.value(0).toString())
                    sim->setOperationPath(op.second, q.value(1).toString());
    }
    q.finish();
    QString e;
    if (!m_servico->start(&e)) {
        *erro = QStringLiteral("traceability service simulator: %1").arg(e);
        encerra();
        return false;
    }
    // Kept so that levantaServico can reopen the same ports: the address with this port is written
    // to the database and must still hold after an outage.
    m_portaHttp = sim->httpPort();
    m_portaHttps = sim->httpsPort();
    const QString ca = QDir(m_pasta).filePath(QStringLiteral("servico-ca.pem"));
    {
        // The inner block closes the file, and so flushes the certificate to disk, before its path
        // is published. An empty certificate counts as a failure, like a failed write.
        QFile f(ca);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(sim->certificatePem()) <= 0) {
            *erro = QStringLiteral("cannot write %1").arg(ca);
            encerra();
            return false;
        }
    }
    // The module trusts the service through the installation setting, as a
    // plant trusts its own certificate authority.
    qputenv("PESAGEMDIF_TRACE_CA_FILE", QFile::encodeName(ca));
    m_saida(QStringLiteral("Traceability service simulator on %1 (certificate %2)").arg(urlServico(), ca));

    // The label printer.
    m_impressora = std::make_unique<CapturaEtiquetas>(QDir(m_pasta).filePath(QStringLiteral("impressora/lp0")),
                                                      QDir(m_pasta).filePath(QStringLiteral("etiquetas")));
    if (!m_impressora->liga(&e)) {
        *erro = e;
        encerra();
        return false;
    }
    m_saida(QStringLiteral("Label printer on %1, labels kept in %2").arg(portaImpressora(), pastaEtiquetas()));

    // Comes last because the addresses of the printer and the service exist only once both are
    // running.
    if (!gravaParametros(terminal, erro, portaBalanca, portaLeitor)) {
        encerra();
        return false;
    }
    // Grades for the demo lot's halves.
    if (q.exec(QStringLiteral("SELECT CRACHA, ID_REGISTRO_ABATE - 3000 FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                              "ID_LOTE_ABATE = %1")
                   .arg(kIdLoteDemo)))
        while (q.next())
            for (int banda = 1; banda <= 2; ++banda)
                defineClassificacao(q.value(0).toString(), banda, classeDemo(q.value(1).toInt(), banda), QString());
    return true;
}

// Writes the addresses in one transaction, so the station does not find a mix of old and new ones.
// The service and the printer must be up, as their addresses are read from them here. Only the
// first UPDATE is limited to the terminal; the other two change each row of their tables. encerra
// does not put the earlier values back.
bool LinhaSimulada::gravaParametros(const QString &terminal, QString *erro, const QString &portaBalanca,
                                    const QString &portaLeitor)
{
    QSqlDatabase d = QSqlDatabase::database(m_conexao);
    if (!d.transaction()) {
        *erro = d.lastError().text();
        return false;
    }
    QSqlQuery q(d);
    auto executa = [&](const QString &sql, const QVariantList &valores) {
        q.prepare(sql);
        for (const QVariant &v : valores)
            q.addBindValue(v);
        if (q.exec())
            return true;
        *erro = QStringLiteral("cannot write the station's parameters: %1").arg(q.lastError().text());
        return false;
    };
    // The chain stops at the first statement that fails, so erro keeps that statement's message.
    const bool ok =
        executa(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = ?, PORTA_LEITOR = ?, TIPO_LEITOR = 'S', "
                               "PORTA_IMPRESSORA_1 = ? WHERE ESTACAO = ?"),
                {portaBalanca, portaLeitor, portaImpressora(), terminal}) &&
        executa(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = ?"), {portaImpressora()}) &&
        executa(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = ?"), {urlServico()});
    if (!ok) {
        d.rollback();
        return false;
    }
    if (!d.commit()) {
        *erro = d.lastError().text();
        return false;
    }
    return true;
}

// Already true while inicia is still starting the devices, and false again as soon as encerra
// begins.
bool LinhaSimulada::iniciada() const
{
    return m_iniciada;
}

// The flag is cleared first, so a second call, such as the destructor's after a signal, returns at
// once. m_impressora is switched off but kept, so the label folder and list can still be read
// afterwards; the service is destroyed, and urlServico is empty from then on.
void LinhaSimulada::encerra()
{
    if (!m_iniciada)
        return;
    m_iniciada = false;
    paraSimulador(m_balanca, true);
    // No "quit" for the reader: each line it receives is a badge, so it would read the word as
    // one. Closing its input is the request to end.
    paraSimulador(m_leitor, false);
    if (m_impressora)
        m_impressora->desliga();
    // The service's requests stay countable once it is gone.
    recolheChamadas();
    m_servico.reset();
    m_saida(QStringLiteral("Simulators stopped"));
}

// The line end is added here, so commands are passed without one. True means the bytes were
// written to the process, not that it acted on them.
bool LinhaSimulada::escreve(QProcess &p, const QByteArray &comando)
{
    if (p.state() != QProcess::Running)
        return false;
    p.write(comando + '\n');
    return p.waitForBytesWritten(2000);
}

// Sends one command and waits for its answer, so true means the simulator accepted it. A refusal
// or a missing answer is printed through m_saida.
bool LinhaSimulada::balanca(const QByteArray &comando)
{
    if (!escreve(m_balanca, comando))
        return false;
    // The simulator answers each command with a line: "ok", or "error: " and why
    // (a mistyped command is refused, not queued).
    QElapsedTimer relogio;
    relogio.start();
    // Waits in steps of 100 ms for up to 5 seconds, and stops early if the process ends. Whether a
    // line is there is tested again below, since the loop can end for any of three reasons.
    while (!m_balanca.canReadLine() && relogio.elapsed() < 5000 && m_balanca.state() == QProcess::Running)
        m_balanca.waitForReadyRead(100);
    if (!m_balanca.canReadLine()) {
        m_saida(QStringLiteral("    the scale simulator did not answer '%1'").arg(QString::fromLatin1(comando)));
        return false;
    }
    const QByteArray resposta = m_balanca.readLine().trimmed();
    if (resposta != "ok") {
        m_saida(QStringLiteral("    scale simulator: %1").arg(QString::fromLocal8Bit(resposta)));
        return false;
    }
    return true;
}

// Unlike balanca, it reads no answer: true only says that the badge was written to the simulator.
bool LinhaSimulada::leitor(const QByteArray &cracha)
{
    // One line is one badge: a line end inside would read as two.
    if (cracha.contains('\n') || cracha.contains('\r'))
        return false;
    return escreve(m_leitor, cracha);
}

// Takes the first carcass in slaughter order with a half not yet classified, and gives half A
// until it is done, then B. Nothing is marked here, so the same badge comes back until the
// database records the half. Empty means none is left, or the query failed.
QString LinhaSimulada::proximoCracha() const
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    if (!q.exec(QStringLiteral("SELECT R.CRACHA, L.NUMERO_LOTE, R.SEQUENCIA_ABATE, "
                               "CASE WHEN COALESCE(R.CLASSIFICADO_DIF, 0) = 0 THEN 'A' ELSE 'B' END "
                               "FROM OKTRA_PEC.REGISTRO_ABATE R JOIN OKTRA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = "
                               "R.ID_LOTE_ABATE WHERE R.ID_LOTE_ABATE = %1 AND (COALESCE(R.CLASSIFICADO_DIF, 0) = 0 "
                               "OR COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) = 0) ORDER BY R.SEQUENCIA_ABATE")
                    .arg(kIdLoteDemo)) ||
        !q.next())
        return {};
    // Lot and sequence are padded to three digits: badge 0007, lot 12, sequence 5, half A gives
    // 0007.012.005A.
    return QStringLiteral("%1.%2.%3%4")
        .arg(q.value(0).toString())
        .arg(q.value(1).toInt(), 3, 10, QLatin1Char('0'))
        .arg(q.value(2).toInt(), 3, 10, QLatin1Char('0'))
        .arg(q.value(3).toString());
}

// Empty until inicia has chosen a folder; the path stays available after encerra.
QString LinhaSimulada::diarioBalanca() const
{
    return m_pasta.isEmpty() ? QString() : QDir(m_pasta).filePath(QStringLiteral("balanca.log"));
}

QString LinhaSimulada::pastaEtiquetas() const
{
    return m_impressora ? m_impressora->pasta() : QString();
}

QStringList LinhaSimulada::etiquetas() const
{
    return m_impressora ? m_impressora->etiquetas() : QStringList();
}

QString LinhaSimulada::portaImpressora() const
{
    return m_impressora ? m_impressora->porta() : QString();
}

// Stops only the printer; the capture object stays, so ligaImpressora can switch the same one on
// again.
void LinhaSimulada::desligaImpressora()
{
    if (m_impressora)
        m_impressora->desliga();
}

// erro may be null here. Without a capture object the call fails with its own message, since there
// is nothing to switch on.
bool LinhaSimulada::ligaImpressora(QString *erro)
{
    QString e;
    const bool ok = m_impressora && m_impressora->liga(&e);
    if (erro)
        *erro = m_impressora ? e : QStringLiteral("the line is not running");
    return ok;
}

// Still gives the address while derrubaServico has the service down, because it depends on the
// object and the stored port and not on a listening socket.
QString LinhaSimulada::urlServico() const
{
    return m_servico ? QStringLiteral("https://127.0.0.1:%1").arg(m_portaHttps) : QString();
}

// Moves the service's journal into this object. It runs on each journaled request, before each
// query and in encerra before the service is destroyed, so no reader has to wait for the signal.
// The counters are right only as long as takeJournal hands out each entry once.
void LinhaSimulada::recolheChamadas()
{
    if (!m_servico)
        return;
    for (const TraceSimulator::JournalEntry &e : m_servico->simulator()->takeJournal()) {
        // The bodies of the two login requests are replaced, so user names and passwords do not
        // stay in the list.
        const bool auth = e.path == TraceSimulator::kTraceAuthPath || e.path == TraceSimulator::kGradingAuthPath;
        m_chamadas << Chamada{QString::fromLatin1(e.method), QString::fromUtf8(e.target),
                              auth ? QByteArray("<credentials>") : e.body};
        ++m_chamadasPorCaminho[QString::fromUtf8(e.path)];
    }
    // Drops the oldest entries beyond the limit: three too many removes the first three. The
    // counters per path are not reduced.
    if (m_chamadas.size() > kChamadasGuardadas)
        m_chamadas.remove(0, m_chamadas.size() - kChamadasGuardadas);
}

// Holds only the latest calls, up to kChamadasGuardadas; for numbers use totalChamadas or
// chamadasEm.
QList<LinhaSimulada::Chamada> LinhaSimulada::chamadas()
{
    recolheChamadas();
    return m_chamadas;
}

// Adds up the counters and not the list's size, so calls already dropped from the list still
// count.
qsizetype LinhaSimulada::totalChamadas()
{
    recolheChamadas();
    qsizetype total = 0;
    for (const int n : std::as_const(m_chamadasPorCaminho))
        total += n;
    return total;
}

// The path must match the journal's path field, not the full target kept in Chamada. A path that
// was not called gives 0.
int LinhaSimulada::chamadasEm(const QString &caminho)
{
    recolheChamadas();
    return m_chamadasPorCaminho.value(caminho);
}

// Runs stop() in the simulator's own thread and waits for it, so the service is down when this
// returns. Calling it from that thread would deadlock. The object, and with it the credentials and
// grades, is kept.
void LinhaSimulada::derrubaServico()
{
    if (!m_servico)
        return;
    TraceSimulator *sim = m_servico->simulator();
    QMetaObject::invokeMethod(
        sim, [sim] { sim->stop(); }, Qt::BlockingQueuedConnection);
}

// Brings the service back on its earlier ports and also cancels what servicoLento or servicoRecusa
// set, even if the service was not down. erro may be null.
bool LinhaSimulada::levantaServico(QString *erro)
{
    if (!m_servico) {
        if (erro)
            *erro = QStringLiteral("the line is not running");
        return false;
    }
    TraceSimulator *sim = m_servico->simulator();
    bool ok = false;
    QString e;
    const quint16 http = m_portaHttp, https = m_portaHttps;
    sim->clearOperationsFault();
    // A service that still has an HTTPS port is left as it is and counts as success. The lambda
    // can use ok and e by reference because the blocking call returns only after it has run.
    QMetaObject::invokeMethod(
        sim, [&] { ok = sim->httpsPort() != 0 || sim->start(http, https, &e); }, Qt::BlockingQueuedConnection);
    if (erro)
        *erro = e;
    return ok;
}

// The delay stays in force until levantaServico clears the fault.
void LinhaSimulada::servicoLento(int ms)
{
    if (m_servico)
        m_servico->simulator()->setOperationsFault(TraceSimulator::Fault::delay(ms));
}

// Makes the operations answer with the given HTTP status and a JSON error carrying the text in its
// "message" field, until levantaServico clears it.
void LinhaSimulada::servicoRecusa(int status)
{
    if (m_servico)
        m_servico->simulator()->setOperationsFault(TraceSimulator::Fault::jsonError(
            status, QStringLiteral("message"), QStringLiteral("Requisição recusada pelo serviço (%1)").arg(status)));
}

// Does nothing without a service. preparaLote and inicia pass the badge number as sequencia, and 1
// or 2 as banda.
void LinhaSimulada::defineClassificacao(const QString &sequencia, int banda, int idClassificacao, const QString &nome)
{
    if (!m_servico)
        return;
    static const QStringList nomes = {QStringLiteral("MAGRA"), QStringLiteral("ESCASSA"), QStringLiteral("MEDIANA"),
                                      QStringLiteral("UNIFORME"), QStringLiteral("EXCESSIVA")};
    // A name given by the caller wins; otherwise the id picks one, counting from 1, so id 3 gives
    // MEDIANA. An id outside 1 to 5 gets a question mark instead of reading past the list.
    const QString n = !nome.isEmpty()                                           ? nome
                      : idClassificacao >= 1 && idClassificacao <= nomes.size() ? nomes[idClassificacao - 1]
                                                                                : QStringLiteral("?");
    m_servico->simulator()->setGrade(sequencia, banda, idClassificacao, n);
}

// Installs the handling of termination signals once per process; later calls return at once. The
// QCoreApplication must already exist, as it owns the notifier. If the socket pair cannot be made,
// the signals keep their previous action.
void LinhaSimulada::encerraNoSinal()
{
    if (g_sinal[0] >= 0)
        return;
    // SOCK_CLOEXEC keeps the simulators started later from inheriting the two ends.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sinal) != 0)
        return;
    auto *n = new QSocketNotifier(g_sinal[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(n, &QSocketNotifier::activated, n, [] {
        char c;
        (void)!::read(g_sinal[0], &c, 1);
        g_interrompida = true;
        // Works on a copy, so a line leaving the set meanwhile does not disturb the loop.
        const auto linhas = linhasVivas();
        for (LinhaSimulada *l : linhas)
            l->encerra();
        // 130 is the shell's customary code for Ctrl+C, 128 plus signal 2, and is used for all
        // three signals. exit() only ends event loops that are running; other code has to ask
        // interrompida().
        QCoreApplication::exit(130);
    });
    // The handler is installed last, when the socket it writes to exists. SA_RESTART lets many
    // interrupted system calls resume instead of failing with EINTR.
    struct sigaction sa = {};
    sa.sa_handler = aoSinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

// Turns true only after the notifier has run, so a long stretch of work without an event loop does
// not see the signal yet.
bool LinhaSimulada::interrompida()
{
    return g_interrompida;
}
