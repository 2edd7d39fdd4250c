#include "TurnoRoteirizado.h"

#include "LinhaSimulada.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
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
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QWidget *>(QStringLiteral("btnIniciarPesagem")))
            return w;
    return nullptr;
}

template <typename T> T *componente(const QString &nome)
{
    QWidget *t = tela();
    return t ? t->findChild<T *>(nome) : nullptr;
}

} // namespace

TurnoRoteirizado::TurnoRoteirizado(const QString &conexao, LinhaSimulada &linha,
                                   std::function<void(const QString &)> saida)
    : m_conexao(conexao), m_linha(linha), m_saida(std::move(saida))
{
}

TurnoRoteirizado::~TurnoRoteirizado() = default;

namespace {

// A carcass of the demo lot the built-in shift weighs, and its badge without
// the half ("2001.017.101").
struct Carcaca {
    QString id, cracha;
};

// The built-in shift as data: what befalls the carcass at each place of the
// shift (0-based) besides weighing both halves, its halves' gross weights and
// the occurrences recorded on each half.
enum class Evento {
    Nenhum,
    BandaBSemPesagem, // banda B to the rendering plant: recorded without weighing
    CrachaRecusado,   // then a badge classified at the line is refused
    Estorno,          // banda B reversed once its label is out, and weighed again 1.5 kg heavier
};

Evento eventoDe(int i)
{
    switch (i) {
    case 1: return Evento::BandaBSemPesagem;
    case 2: return Evento::CrachaRecusado;
    case 3: return Evento::Estorno;
    default: return Evento::Nenhum;
    }
}

double pesoBruto(int i, int banda)
{
    return 100.0 + ((i * 37 + banda * 11) % 450) / 10.0;
}

QStringList ocorrenciasDe(int i, int banda)
{
    if (i % 5 != 0)
        return {};
    return banda == 0 ? QStringList{QStringLiteral("HEM-D")}
                      : QStringList{QStringLiteral("CON-T"), QStringLiteral("ESF-P")};
}

// Writes the built-in shift's script, step by step, and counts what the shift
// must leave: one weighing record and one DIF record per carcass, the net
// weights (gross less the 2.5 kg tare), the occurrences, one label per
// registration and the service's requests per the modes the shift runs in
// (grading per half read, classification of band 1, and of band 2 for a banda
// B, rescue weights per registration).
class GeradorTurno
{
public:
    QString r;
    int registros = 0, consultas = 0, classificacoes = 0, resgates = 0, ocorrencias = 0;
    double somaPesos = 0;

    void registra(bool bandaB)
    {
        ++registros;
        ++consultas;
        classificacoes += bandaB ? 2 : 1;
        ++resgates;
    }

    void pesa(const Carcaca &c, int b, double bruto, const QStringList &ocorrenciasDaBanda)
    {
        const QString banda = b == 0 ? QStringLiteral("A") : QStringLiteral("B");
        r += QStringLiteral("badge %1%2\n").arg(c.cracha, banda);
        r += QStringLiteral("expect-status Aguardando Pesagem..\n");
        for (const QString &o : ocorrenciasDaBanda) {
            r += QStringLiteral("select cmbOcorrencia %1\nclick btnAdicionarOcorrencia\n").arg(o);
            ++ocorrencias;
        }
        r += QStringLiteral("hang %1\n").arg(bruto, 0, 'f', 1);
        r += QStringLiteral("expect-status Aguardando Leitura Crachá.. \n");
        r += QStringLiteral("expect-sql SELECT PESO_BANDA%1_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE "
                            "ID_REGISTRO_ABATE = %2 = %3\n")
                 .arg(b + 1)
                 .arg(c.id)
                 .arg(bruto - 2.5, 0, 'f', 1);
        r += QStringLiteral("remove\n");
        registra(b == 1);
    }

    // Without weighing: the destination "GRAXARIA" stops the weighing and
    // offers "CONFIRMAR"; the half is recorded with weight 0.
    void bandaBSemPesagem(const Carcaca &c)
    {
        r += QStringLiteral("# Banda B goes to the rendering plant: recorded without weighing.\n"
                            "select dbcDestino GRAXARIA\n"
                            "badge %1B\n"
                            "expect-status Aguardando Pesagem .. \n"
                            "click btnConfirma\n"
                            "expect-status Aguardando Leitura Crachá.. \n"
                            "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %2 "
                            "AND CLASSIFICADO_DIF_BANDA_B = 1 = 1\n"
                            "select dbcDestino LIBERADA\n"
                            "start\n")
                 .arg(c.cracha, c.id);
        registra(true);
    }

    void crachaRecusado()
    {
        r += QStringLiteral(
            "# Badge 0101 of lot 16 was classified at the line: refused, nothing written.\n"
            "stop\n"
            "badge 0101.016.041A\n"
            "expect-message Etiqueta já Classificada.\n"
            "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 2101 = 0\n"
            "start\n");
    }

    void estorno(const Carcaca &c)
    {
        r += QStringLiteral("# Reversal of the last half (banda B) once its label is out, and a new\n"
                            "# weighing of it.\n"
                            "expect-labels %2\n"
                            "answer Yes\n"
                            "click btnEstornar\n"
                            "expect-message Deseja estornar a ultima pesagem?\n"
                            "expect-status Pesagem Estornada ..\n"
                            "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = "
                            "%1 AND PESO_BANDA2_SAIDA IS NULL = 1\n"
                            "start\n")
                 .arg(c.id)
                 .arg(registros);
    }
};

} // namespace

QString TurnoRoteirizado::roteiroPadrao(const QString &conexao, int carcacas, QString *motivo)
{
    if (carcacas < 4) {
        *motivo = QStringLiteral("the demo shift needs at least 4 carcasses");
        return {};
    }
    // The first carcasses of the demo lot with neither half through the DIF,
    // so that every run on the same database weighs new halves.
    QSqlDatabase d = QSqlDatabase::database(conexao);
    QSqlQuery q(d);
    if (!q.exec(
            QStringLiteral("SELECT R.ID_REGISTRO_ABATE, R.CRACHA, L.NUMERO_LOTE, R.SEQUENCIA_ABATE FROM "
                           "OKTRA_PEC.REGISTRO_ABATE R "
                           "JOIN OKTRA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE "
                           "WHERE R.ID_LOTE_ABATE = %1 AND R.ID_CARCACA_PESAGEM IS NULL "
                           "AND COALESCE(R.CLASSIFICADO, 0) = 0 AND COALESCE(R.CLASSIFICADO_BANDA_B, 0) = 0 "
                           "AND NOT EXISTS (SELECT 1 FROM OKTRA_PEC.REGISTRO_ABATE_DIF D WHERE D.ID_REGISTRO_ABATE = "
                           "R.ID_REGISTRO_ABATE) ORDER BY R.SEQUENCIA_ABATE")
                .arg(LinhaSimulada::kIdLoteDemo))) {
        *motivo = QStringLiteral("the demo plant's carcasses cannot be read: %1").arg(q.lastError().text());
        return {};
    }
    QList<Carcaca> lista;
    while (lista.size() < carcacas && q.next())
        lista << Carcaca{q.value(0).toString(), QStringLiteral("%1.%2.%3")
                                                    .arg(q.value(1).toString())
                                                    .arg(q.value(2).toInt(), 3, 10, QLatin1Char('0'))
                                                    .arg(q.value(3).toInt(), 3, 10, QLatin1Char('0'))};
    q.finish();
    if (lista.size() < carcacas) {
        *motivo = QStringLiteral("the demo lot has %1 unweighed carcass(es) left, the shift needs %2")
                      .arg(lista.size())
                      .arg(carcacas);
        return {};
    }
    auto conta = [&](const QString &select) {
        QSqlQuery c(d);
        return c.exec(select) && c.next() ? c.value(0).toInt() : 0;
    };
    const QString lote = QString::number(LinhaSimulada::kIdLoteDemo);
    const int pesagensLote =
        conta(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = ") + lote);
    const int ocorrenciasAntes = conta(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA"));
    const int difAntes = conta(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF"));

    GeradorTurno g;
    g.r = QStringLiteral(
        "# Demo shift: quality from the grading service (mode 2), labels on the\n"
        "# simulated printer, classification and rescue weights sent to the service.\n"
        "setup-sql UPDATE OKTRA_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 2, ID_API_CLASS_AUTO_CARCACA = 2, "
        "MODO_CLASSIFICACAO_FINAL = 2, LOCAL_IMP_ETQ_RASTREABILIDADE = 1\n"
        "timeout 20000\n"
        "start\n");
    for (int i = 0; i < lista.size(); ++i) {
        const Carcaca &c = lista[i];
        if (i > 0 && i % 50 == 0)
            g.r += QStringLiteral("memory\n");
        g.r += QStringLiteral("# Carcass %1 (%2 of %3)\n").arg(c.id).arg(i + 1).arg(lista.size());
        const double a = pesoBruto(i, 0);
        double b = pesoBruto(i, 1);
        switch (eventoDe(i)) {
        case Evento::BandaBSemPesagem:
            g.pesa(c, 0, a, ocorrenciasDe(i, 0));
            g.bandaBSemPesagem(c);
            g.somaPesos += a - 2.5;
            continue;
        case Evento::Estorno:
            g.pesa(c, 0, a, ocorrenciasDe(i, 0));
            g.pesa(c, 1, b, ocorrenciasDe(i, 1));
            g.estorno(c);
            b += 1.5;
            g.pesa(c, 1, b, {});
            break;
        case Evento::CrachaRecusado:
        case Evento::Nenhum:
            g.pesa(c, 0, a, ocorrenciasDe(i, 0));
            g.pesa(c, 1, b, ocorrenciasDe(i, 1));
            if (eventoDe(i) == Evento::CrachaRecusado)
                g.crachaRecusado();
            break;
        }
        g.somaPesos += a + b - 5.0;
    }

    // What the shift left.
    QString &r = g.r;
    r += QStringLiteral("stop\nmemory\n# What the shift left.\n");
    r += QStringLiteral("expect-sql SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = %1 = %2\n")
             .arg(lote)
             .arg(pesagensLote + lista.size());
    r += QStringLiteral("expect-sql SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF = %1\n")
             .arg(difAntes + lista.size());
    r +=
        QStringLiteral("expect-sql SELECT COUNT(*) FROM (SELECT ID_CARCACA_PESAGEM FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                       "ID_LOTE_ABATE = %1 AND ID_CARCACA_PESAGEM IS NOT NULL GROUP BY ID_CARCACA_PESAGEM HAVING "
                       "COUNT(*) > 1) DUPLICADAS = 0\n")
            .arg(lote);
    QStringList ids;
    for (const Carcaca &c : std::as_const(lista))
        ids << c.id;
    r += QStringLiteral("expect-sql SELECT ROUND(SUM(CP.PESO1 + CP.PESO2), 1) FROM OKTRA_PEC.CARCACA_PESAGEM CP WHERE "
                        "CP.ID_CARCACA_PESAGEM IN (SELECT ID_CARCACA_PESAGEM FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                        "ID_REGISTRO_ABATE IN (%1)) = %2\n")
             .arg(ids.join(QLatin1Char(',')))
             .arg(g.somaPesos, 0, 'f', 1);
    r += QStringLiteral("expect-sql SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA = %1\n")
             .arg(ocorrenciasAntes + g.ocorrencias);
    r += QStringLiteral("expect-labels %1\n").arg(g.registros);
    r += QStringLiteral("expect-calls /grading/consulta-sequencial = %1\n").arg(g.consultas);
    r += QStringLiteral("expect-calls /Ecotrace/EnviaClassificacaoAbate = %1\n").arg(g.classificacoes);
    r += QStringLiteral("expect-calls /Ecotrace/AtualizaPesoResgate = %1\n").arg(g.resgates);
    return r;
}

bool TurnoRoteirizado::carrega(const QString &texto, QString *erro)
{
    m_passos.clear();
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        QString l = linhas[i];
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (l.trimmed().isEmpty() || l.trimmed().startsWith(QLatin1Char('#')))
            continue;
        l = l.trimmed().isEmpty() ? l : l.mid(l.indexOf(l.trimmed().at(0)));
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
        const Verbo *v = verbo(p.comando);
        if (!v)
            return falha(QStringLiteral("unknown step '%1'").arg(p.comando));
        const bool ok = v->argumentoValido(p.argumento.trimmed());
        if (!ok)
            return falha(QStringLiteral("bad argument for %1: '%2'").arg(p.comando, p.argumento));
        m_passos << p;
    }
    return true;
}

bool TurnoRoteirizado::prepara(QString *erro)
{
    QSqlDatabase d = QSqlDatabase::database(m_conexao);
    imprimeResumo(true);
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

bool TurnoRoteirizado::aguarda(const std::function<bool()> &condicao, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (true) {
        if (condicao())
            return true;
        if (relogio.elapsed() >= ms || LinhaSimulada::interrompida())
            return false;
        QEventLoop laco;
        QTimer::singleShot(20, &laco, &QEventLoop::quit);
        laco.exec();
    }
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

// The script's verbs: how each one's argument (trimmed) is checked when the
// script is read, and the step that plays it (setup-sql runs in prepara).
namespace argumento {
bool qualquer(const QString &)
{
    return true;
}
bool texto(const QString &a)
{
    return !a.isEmpty();
}
bool numero(const QString &a)
{
    bool ok = false;
    (void)a.toDouble(&ok);
    return ok;
}
bool inteiro(const QString &a)
{
    bool ok = false;
    return a.toInt(&ok) >= 0 && ok;
}
// "<select or path> = <number>"
bool comparacao(const QString &a)
{
    const qsizetype igual = a.lastIndexOf(QLatin1Char('='));
    bool ok = igual > 0;
    if (ok)
        (void)a.mid(igual + 1).trimmed().toDouble(&ok);
    return ok;
}
// "down", "up", "slow <ms>" or "refuse <status>"
bool servico(const QString &a)
{
    const QStringList p = a.simplified().split(QLatin1Char(' '));
    if (p.size() == 1)
        return p[0] == QLatin1String("down") || p[0] == QLatin1String("up");
    bool ok = false;
    const int n = p.value(1).toInt(&ok);
    if (p.size() != 2 || !ok)
        return false;
    if (p[0] == QLatin1String("slow"))
        return n >= 0 && n <= 600000;
    return p[0] == QLatin1String("refuse") && n >= 400 && n <= 599;
}
bool desligaLiga(const QString &a)
{
    return a == QLatin1String("off") || a == QLatin1String("on");
}
// "<objectName> <text>"
bool seletor(const QString &a)
{
    return a.contains(QLatin1Char(' '));
}
// "<badge> <1|2> <id>"
bool classificacao(const QString &a)
{
    const QStringList p = a.simplified().split(QLatin1Char(' '));
    int banda = 0;
    bool ok = p.size() == 3 && (banda = p[1].toInt(), banda == 1 || banda == 2);
    if (ok)
        (void)p[2].toInt(&ok);
    return ok;
}
} // namespace argumento

const TurnoRoteirizado::Verbo *TurnoRoteirizado::verbo(const QString &nome)
{
    static const Verbo verbos[] = {
        {"setup-sql", &argumento::texto, nullptr},
        {"timeout", &argumento::inteiro, &TurnoRoteirizado::passoTimeout},
        {"wait", &argumento::inteiro, &TurnoRoteirizado::passoEspera},
        {"badge", &argumento::texto, &TurnoRoteirizado::passoCracha},
        {"badge-next", &argumento::qualquer, &TurnoRoteirizado::passoProximoCracha},
        {"hang", &argumento::numero, &TurnoRoteirizado::passoPendura},
        {"remove", &argumento::qualquer, &TurnoRoteirizado::passoRetira},
        {"scale", &argumento::texto, &TurnoRoteirizado::passoBalanca},
        {"memory", &argumento::qualquer, &TurnoRoteirizado::passoMemoria},
        {"answer", &argumento::texto, &TurnoRoteirizado::passoResposta},
        {"service", &argumento::servico, &TurnoRoteirizado::passoServico},
        {"printer", &argumento::desligaLiga, &TurnoRoteirizado::passoImpressora},
        {"grade", &argumento::classificacao, &TurnoRoteirizado::passoClassificacao},
        {"select", &argumento::seletor, &TurnoRoteirizado::passoSeleciona},
        {"start", &argumento::qualquer, &TurnoRoteirizado::passoBotao},
        {"stop", &argumento::qualquer, &TurnoRoteirizado::passoBotao},
        {"click", &argumento::texto, &TurnoRoteirizado::passoBotao},
        {"expect-status", &argumento::qualquer, &TurnoRoteirizado::esperaStatus},
        {"expect-message", &argumento::texto, &TurnoRoteirizado::esperaMensagem},
        {"expect-sql", &argumento::comparacao, &TurnoRoteirizado::esperaSql},
        {"expect-labels", &argumento::inteiro, &TurnoRoteirizado::esperaEtiquetas},
        {"expect-label", &argumento::texto, &TurnoRoteirizado::esperaEtiqueta},
        {"expect-calls", &argumento::comparacao, &TurnoRoteirizado::esperaChamadas},
    };
    for (const Verbo &v : verbos)
        if (nome == QLatin1String(v.nome))
            return &v;
    return nullptr;
}

bool TurnoRoteirizado::executaPasso(const Passo &p)
{
    const Verbo *v = verbo(p.comando);
    if (!v || !v->executa)
        return v != nullptr; // setup-sql: played before the screen opened
    m_saida(QStringLiteral("[%1] %2 %3").arg(p.linha).arg(p.comando, p.argumento));
    return (this->*v->executa)(p, p.argumento.trimmed());
}

bool TurnoRoteirizado::passoTimeout(const Passo &, const QString &arg)
{
    m_timeout = arg.toInt();
    return true;
}

bool TurnoRoteirizado::passoEspera(const Passo &, const QString &arg)
{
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
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &l : f.readAll().split('\n'))
            if (l.startsWith("VmRSS:"))
                kb = l.mid(6).trimmed().split(' ').value(0).toLongLong();
    m_saida(QStringLiteral("    Resident memory: %1 kB (%2 label(s) printed)").arg(kb).arg(m_linha.etiquetas().size()));
    return kb > 0;
}

bool TurnoRoteirizado::passoResposta(const Passo &, const QString &arg)
{
    m_respostas << arg;
    return true;
}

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
    m_linha.defineClassificacao(a[0].left(4), a[1].toInt(), a[2].toInt(), QString());
    return true;
}

bool TurnoRoteirizado::passoSeleciona(const Passo &, const QString &arg)
{
    const qsizetype espaco = arg.indexOf(QLatin1Char(' '));
    const QString nome = arg.left(espaco), texto = arg.mid(espaco + 1).trimmed();
    auto *cb = componente<QComboBox>(nome);
    const int i = cb ? cb->findText(texto, Qt::MatchContains) : -1;
    if (i < 0) {
        m_saida(QStringLiteral("    no selector %1 with an item '%2'").arg(nome, texto));
        return false;
    }
    // As the operator picking the item: the selection, then the drop-down closing.
    cb->setCurrentIndex(i);
    emit cb->activated(i);
    if (cb->metaObject()->indexOfSignal("closeUp()") >= 0)
        QMetaObject::invokeMethod(cb, "closeUp");
    return true;
}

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
        QFile f(e.last());
        const QString texto = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        *ok = texto.contains(arg);
        return QFileInfo(e.last()).fileName();
    });
}

bool TurnoRoteirizado::esperaChamadas(const Passo &, const QString &arg)
{
    const qsizetype igual = arg.lastIndexOf(QLatin1Char('='));
    const QString caminho = arg.left(igual).trimmed();
    const int esperado = arg.mid(igual + 1).trimmed().toInt();
    return confere(QStringLiteral("requests on %1").arg(caminho), [&](bool *ok) {
        const int n = m_linha.chamadasEm(caminho);
        *ok = n == esperado;
        return QString::number(n);
    });
}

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
    if ((c == QLatin1String("start") && !iniciar) || (c == QLatin1String("stop") && iniciar)) {
        m_saida(QStringLiteral("    already %1")
                    .arg(c == QLatin1String("start") ? QLatin1String("started") : QLatin1String("stopped")));
        return true;
    }
    b->click();
    return true;
}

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
    const qsizetype igual = p.argumento.lastIndexOf(QLatin1Char('='));
    const QString select = p.argumento.left(igual).trimmed();
    const double esperado = p.argumento.mid(igual + 1).trimmed().toDouble();
    QString visto, erro;
    const bool ok = aguarda(
        [&] {
            erro.clear();
            visto = consultaNumero(select, &erro);
            return erro.isEmpty() && qFuzzyCompare(visto.toDouble() + 1.0, esperado + 1.0);
        },
        m_timeout);
    m_saida(QStringLiteral("    %1: %2")
                .arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED"), erro.isEmpty() ? visto : erro));
    return ok;
}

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
            if (!p.comando.startsWith(QLatin1String("expect")))
                m_saida(QStringLiteral("    FAILED: step could not be played"));
        }
        if (!tela()) {
            m_saida(QStringLiteral("Scripted shift: the DIF screen closed at line %1").arg(p.linha));
            ++m_falhas;
            return false;
        }
    }
    m_saida(QStringLiteral("Scripted shift played: %1 step(s), %2 failed").arg(m_passos.size()).arg(m_falhas));
    return m_falhas == 0;
}

void TurnoRoteirizado::imprimeTabela(const QString &titulo, const QString &select, bool fotografa)
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    if (!q.exec(select)) {
        if (!fotografa)
            m_saida(QStringLiteral("%1: %2").arg(titulo, q.lastError().text()));
        return;
    }
    QList<QStringList> linhas;
    QStringList cabecalho;
    for (int i = 0; i < q.record().count(); ++i)
        cabecalho << q.record().fieldName(i);
    linhas << cabecalho;
    QSet<QString> &antes = m_antes[titulo];
    while (q.next()) {
        QStringList l;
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
    if (fotografa)
        return;
    // The labels: each file with the half, weight and badge it carries.
    const QStringList etiquetas = m_linha.etiquetas();
    m_saida(QStringLiteral("Labels printed to %1 (%2 label(s), folder %3)")
                .arg(m_linha.portaImpressora())
                .arg(etiquetas.size())
                .arg(m_linha.pastaEtiquetas()));
    for (const QString &e : etiquetas) {
        QFile f(e);
        const QString texto = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        QStringList partes;
        for (const QString &rotulo :
             {QStringLiteral("CRACHÁ: "), QStringLiteral("BANDA: "), QStringLiteral("PESO: ")}) {
            const qsizetype i = texto.indexOf(rotulo);
            if (i >= 0)
                partes << rotulo + texto.mid(i + rotulo.size()).section(QLatin1Char('^'), 0, 0).trimmed();
        }
        m_saida(QStringLiteral("  %1  %2 bytes  %3")
                    .arg(QFileInfo(e).fileName())
                    .arg(f.size())
                    .arg(partes.join(QStringLiteral("  "))));
    }
    // The requests the service received.
    const QList<LinhaSimulada::Chamada> chamadas = m_linha.chamadas();
    const qsizetype total = m_linha.totalChamadas();
    m_saida(QStringLiteral("Service requests received at %1 (%2)").arg(m_linha.urlServico()).arg(total));
    if (total > chamadas.size())
        m_saida(QStringLiteral("  (the first %1 not listed)").arg(total - chamadas.size()));
    for (const LinhaSimulada::Chamada &ch : chamadas) {
        QString corpo = QString::fromUtf8(ch.corpo);
        if (corpo.size() > 90)
            corpo = corpo.left(87) + QStringLiteral("...");
        m_saida(QStringLiteral("  %1 %2 %3").arg(ch.metodo, ch.caminho, corpo));
    }
}
