// Playing a script's steps on the open DIF screen.
#include "TurnoRoteirizado.h"

#include "LinhaSimulada.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

namespace {

// The open DIF screen: the top-level window holding the weighing button.
QWidget *tela()
{
    // Hidden windows are skipped, so a closed but still allocated screen counts as no screen. The
    // search is repeated at each call and keeps no pointer between steps.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QWidget *>(QStringLiteral("btnIniciarPesagem")))
            return w;
    return nullptr;
}

// Gives null both when the screen is gone and when no child has this name and type, so callers
// test the result before using it.
template <typename T> T *componente(const QString &nome)
{
    QWidget *t = tela();
    return t ? t->findChild<T *>(nome) : nullptr;
}

} // namespace

// Polls the condition about every 20 ms until it holds, the time is up or the run is interrupted.
// The expect steps rest on it, either directly or through confere(), because the screen answers a
// step some time after it is played.
bool TurnoRoteirizado::aguarda(const std::function<bool()> &condicao, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (true) {
        // Tested before the clock, so even a limit of 0 ms gives the condition one chance.
        if (condicao())
            return true;
        if (relogio.elapsed() >= ms || LinhaSimulada::interrompida())
            return false;
        // The nested event loop lets the screen, its timers and its sockets go on working between
        // two polls. A plain sleep in this thread would freeze the very thing being waited for.
        QEventLoop laco;
        QTimer::singleShot(20, &laco, &QEventLoop::quit);
        laco.exec();
    }
}

// Returns the first column of the first row as text. On failure it sets *erro, but it does not
// clear it on success, so the caller empties it before each call.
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

// Looks the command up in the verb table and calls the method it points to. An unknown command
// fails, while a verb without a method counts as done.
bool TurnoRoteirizado::executaPasso(const Passo &p)
{
    const Verbo *v = verbo(p.comando);
    if (!v || !v->executa)
        return v != nullptr; // setup-sql: played before the screen opened
    m_saida(QStringLiteral("[%1] %2 %3").arg(p.linha).arg(p.comando, p.argumento));
    // The handler gets both the trimmed argument and the step itself, whose p.argumento keeps its
    // spaces for the checks that need them.
    return (this->*v->executa)(p, p.argumento.trimmed());
}

// Holds for the expect steps that follow, until another timeout step replaces it.
bool TurnoRoteirizado::passoTimeout(const Passo &, const QString &arg)
{
    m_timeout = arg.toInt();
    return true;
}

bool TurnoRoteirizado::passoEspera(const Passo &, const QString &arg)
{
    // The condition never holds, so the full time passes with events being handled. An
    // interruption ends the wait early and still returns true; executa() then notices it before
    // the next step.
    aguarda([] { return false; }, arg.toInt());
    return true;
}

bool TurnoRoteirizado::passoCracha(const Passo &, const QString &arg)
{
    return m_linha.leitor(arg.toUtf8());
}

bool TurnoRoteirizado::passoProximoCracha(const Passo &, const QString &)
{
    const QString cracha = m_linha.proximoCracha();
    m_saida(QStringLiteral("    badge %1").arg(cracha.isEmpty() ? QStringLiteral("(none left)") : cracha));
    return !cracha.isEmpty() && m_linha.leitor(cracha.toUtf8());
}

bool TurnoRoteirizado::passoPendura(const Passo &, const QString &arg)
{
    // The scale takes text commands: an argument of 102.5 is sent as "hang 102.5".
    return m_linha.balanca("hang " + arg.toLatin1());
}

bool TurnoRoteirizado::passoRetira(const Passo &, const QString &)
{
    return m_linha.balanca("remove");
}

bool TurnoRoteirizado::passoBalanca(const Passo &, const QString &arg)
{
    return m_linha.balanca(arg.toLatin1());
}

bool TurnoRoteirizado::passoMemoria(const Passo &, const QString &)
{
    // The host's resident memory as the kernel counts it.
    QFile f(QStringLiteral("/proc/self/status"));
    qint64 kb = -1;
    // From a line such as "VmRSS:   51200 kB" the label is cut off and the first word kept, 51200.
    // If the file or the line is absent, kb stays -1 and the step fails.
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.startsWith("VmRSS:"))
                kb = l.mid(6).trimmed().split(' ').value(0).toLongLong();
    m_saida(QStringLiteral("    Resident memory: %1 kB (%2 label(s) printed)").arg(kb).arg(m_linha.etiquetas().size()));
    return kb > 0;
}

// Only queues the answer, so a script places it before the step that raises the question, as the
// built-in shift does ahead of btnEstornar.
bool TurnoRoteirizado::passoResposta(const Passo &, const QString &arg)
{
    m_respostas << arg;
    return true;
}

// Understands "down", "slow" and "refuse", the last two followed by a number. Another word, or
// none, brings the service up, and that is the one case that can fail here.
bool TurnoRoteirizado::passoServico(const Passo &, const QString &arg)
{
    const QStringList a = arg.simplified().split(QLatin1Char(' '));
    if (a[0] == QLatin1String("down")) {
        m_linha.derrubaServico();
        return true;
    }
    if (a[0] == QLatin1String("slow")) {
        m_linha.servicoLento(a[1].toInt());
        return true;
    }
    if (a[0] == QLatin1String("refuse")) {
        m_linha.servicoRecusa(a[1].toInt());
        return true;
    }
    QString erro;
    const bool ok = m_linha.levantaServico(&erro);
    if (!ok)
        m_saida(QStringLiteral("    %1").arg(erro));
    return ok;
}

bool TurnoRoteirizado::passoImpressora(const Passo &, const QString &arg)
{
    if (arg == QLatin1String("off")) {
        m_linha.desligaImpressora();
        return true;
    }
    QString erro;
    const bool ok = m_linha.ligaImpressora(&erro);
    if (!ok)
        m_saida(QStringLiteral("    %1").arg(erro));
    return ok;
}

bool TurnoRoteirizado::passoClassificacao(const Passo &, const QString &arg)
{
    const QStringList a = arg.simplified().split(QLatin1Char(' '));
    // Only the first four characters of the badge are passed on: 0101.016.041A becomes 0101.
    m_linha.defineClassificacao(a[0].left(4), a[1].toInt(), a[2].toInt(), QString());
    return true;
}

// The argument splits at its first space, so the item text may itself contain spaces.
bool TurnoRoteirizado::passoSeleciona(const Passo &, const QString &arg)
{
    const qsizetype espaco = arg.indexOf(QLatin1Char(' '));
    const QString nome = arg.left(espaco), texto = arg.mid(espaco + 1).trimmed();
    auto *cb = componente<QComboBox>(nome);
    // A partial match is enough: a script can give just HEM-D for an item with a longer text. The
    // first item containing it wins.
    const int i = cb ? cb->findText(texto, Qt::MatchContains) : -1;
    if (i < 0) {
        m_saida(QStringLiteral("    no selector %1 with an item '%2'").arg(nome, texto));
        return false;
    }
    // As the operator picking the item: the selection, then the drop-down closing.
    cb->setCurrentIndex(i);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so slots
    // connected to it would otherwise not run.
    emit cb->activated(i);
    // closeUp is not a signal of QComboBox itself, so it is looked up by name and raised only on
    // selectors whose class declares it.
    if (cb->metaObject()->indexOfSignal("closeUp()") >= 0)
        QMetaObject::invokeMethod(cb, "closeUp");
    return true;
}

// Compares with the whole list of labels, not with those added since the last check, so scripts
// give running totals. In the built-in shift the reversal step expects 8: two labels for each of
// the first four carcasses.
bool TurnoRoteirizado::esperaEtiquetas(const Passo &, const QString &arg)
{
    const int esperado = arg.toInt();
    return confere(QStringLiteral("labels printed"), [&](bool *ok) {
        const int n = int(m_linha.etiquetas().size());
        *ok = n == esperado;
        return QString::number(n);
    });
}

bool TurnoRoteirizado::esperaEtiqueta(const Passo &, const QString &arg)
{
    return confere(QStringLiteral("last label"), [&](bool *ok) {
        const QStringList e = m_linha.etiquetas();
        if (e.isEmpty()) {
            *ok = false;
            return QStringLiteral("none printed");
        }
        // The file is read again at each poll, so a label still being written can match on a later
        // one.
        QFile f(e.last());
        const QString texto = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        *ok = texto.contains(arg);
        return QFileInfo(e.last()).fileName();
    });
}

bool TurnoRoteirizado::esperaChamadas(const Passo &, const QString &arg)
{
    // Splitting at the last '=' leaves any earlier one in the path.
    const qsizetype igual = arg.lastIndexOf(QLatin1Char('='));
    const QString caminho = arg.left(igual).trimmed();
    const int esperado = arg.mid(igual + 1).trimmed().toInt();
    return confere(QStringLiteral("requests on %1").arg(caminho), [&](bool *ok) {
        const int n = m_linha.chamadasEm(caminho);
        *ok = n == esperado;
        return QString::number(n);
    });
}

// Serves click, start and stop. Click names its button in the argument; the other two act on the
// weighing button.
bool TurnoRoteirizado::passoBotao(const Passo &p, const QString &arg)
{
    const QString &c = p.comando;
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
    // Clicking here would do the opposite of what was asked, so the step passes without touching
    // the button.
    if ((c == QLatin1String("start") && !iniciar) || (c == QLatin1String("stop") && iniciar)) {
        m_saida(QStringLiteral("    already %1")
                    .arg(c == QLatin1String("start") ? QLatin1String("started") : QLatin1String("stopped")));
        return true;
    }
    // Directly connected slots run before click() returns. A disabled button ignores the call and
    // the step still passes, so the effect has to be checked by an expect step.
    b->click();
    return true;
}

// Compares with the untrimmed argument, because some status texts end in a space, such as
// "Aguardando Leitura Crachá.. ". The match is exact, and the last text seen is reported on
// failure.
bool TurnoRoteirizado::esperaStatus(const Passo &p, const QString &)
{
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

// Takes the oldest message containing the text and drops it with those before it. With three
// messages and a match on the second, two are removed and the third remains for later steps.
bool TurnoRoteirizado::esperaMensagem(const Passo &, const QString &arg)
{
    qsizetype achada = -1;
    const bool ok = aguarda(
        [&] {
            for (qsizetype i = 0; i < m_mensagens.size() && achada < 0; ++i)
                if (m_mensagens[i].contains(arg))
                    achada = i;
            return achada >= 0;
        },
        m_timeout);
    if (ok)
        m_mensagens.remove(0, achada + 1); // seen: a later step waits for a new one
    m_saida(QStringLiteral("    %1").arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED: no such message")));
    return ok;
}

bool TurnoRoteirizado::esperaSql(const Passo &p, const QString &)
{
    // The query has '=' signs of its own, so only the last one separates the expected value: "...
    // WHERE ID_REGISTRO_ABATE = 2101 = 0" runs the query up to 2101 and expects 0.
    const qsizetype igual = p.argumento.lastIndexOf(QLatin1Char('='));
    const QString select = p.argumento.left(igual).trimmed();
    const double esperado = p.argumento.mid(igual + 1).trimmed().toDouble();
    QString visto, erro;
    const bool ok = aguarda(
        [&] {
            // An error from an earlier poll must not outlive a later query that succeeds.
            erro.clear();
            visto = consultaNumero(select, &erro);
            // qFuzzyCompare works relative to the size of its operands and is of no use against 0,
            // hence the 1.0 added to both sides. NULL converts to 0 and so equals an expected 0.
            return erro.isEmpty() && qFuzzyCompare(visto.toDouble() + 1.0, esperado + 1.0);
        },
        m_timeout);
    m_saida(QStringLiteral("    %1: %2")
                .arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED"), erro.isEmpty() ? visto : erro));
    return ok;
}

// The callback sets the flag and returns the text to show. It runs at each poll, so the line
// printed carries the last value seen.
bool TurnoRoteirizado::confere(const QString &oQue, const std::function<QString(bool *)> &visto)
{
    QString v;
    const bool ok = aguarda(
        [&] {
            bool certo = false;
            v = visto(&certo);
            return certo;
        },
        m_timeout);
    m_saida(QStringLiteral("    %1: %2 %3").arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED"), oQue, v));
    return ok;
}

// Plays the steps in order. A failed step is counted and the script goes on; an interruption or
// the loss of the screen ends it at once.
bool TurnoRoteirizado::executa()
{
    m_falhas = 0;
    if (!tela()) {
        m_saida(QStringLiteral("Scripted shift: the DIF screen is not open"));
        ++m_falhas;
        return false;
    }
    for (const Passo &p : std::as_const(m_passos)) {
        if (LinhaSimulada::interrompida()) {
            m_saida(QStringLiteral("Scripted shift interrupted at line %1").arg(p.linha));
            ++m_falhas;
            return false;
        }
        if (!executaPasso(p)) {
            ++m_falhas;
            // The expect steps print their own FAILED line, so only the others need one here.
            if (!p.comando.startsWith(QLatin1String("expect")))
                m_saida(QStringLiteral("    FAILED: step could not be played"));
        }
        // Checked after each step, the last included: a script that ends by closing the screen
        // fails.
        if (!tela()) {
            m_saida(QStringLiteral("Scripted shift: the DIF screen closed at line %1").arg(p.linha));
            ++m_falhas;
            return false;
        }
    }
    m_saida(QStringLiteral("Scripted shift played: %1 step(s), %2 failed").arg(m_passos.size()).arg(m_falhas));
    return m_falhas == 0;
}
