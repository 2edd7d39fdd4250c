// The script language: reading a script, checking its verbs and their
// arguments, and the setup before the screen opens.
#include "TurnoRoteirizado.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// linha is held by reference and must outlive this object; the database connection is kept by name
// and looked up when used.
TurnoRoteirizado::TurnoRoteirizado(const QString &conexao, LinhaSimulada &linha,
                                   std::function<void(const QString &)> saida)
    : m_conexao(conexao), m_linha(linha), m_saida(std::move(saida))
{
}

TurnoRoteirizado::~TurnoRoteirizado() = default;

// Checks the whole script before a step is played. It stops at the first bad line, leaving the
// steps read before it in m_passos; a new call starts from an empty list. erro must not be null.
bool TurnoRoteirizado::carrega(const QString &texto, QString *erro)
{
    m_passos.clear();
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        QString l = linhas[i];
        // A script with CRLF line ends would otherwise carry the carriage return into the
        // argument, whose trailing characters are kept.
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        // '#' opens a comment only as the first non-blank character; further on it belongs to the
        // argument.
        if (l.trimmed().isEmpty() || l.trimmed().startsWith(QLatin1Char('#')))
            continue;
        // Only the indentation goes: trimming the line itself would also lose the trailing blanks
        // the argument must keep.
        l = l.trimmed().isEmpty() ? l : l.mid(l.indexOf(l.trimmed().at(0)));
        const qsizetype espaco = l.indexOf(QLatin1Char(' '));
        Passo p;
        // Counted from 1 with blank and comment lines included, so messages match the script's own
        // line numbers.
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
        // The check sees the trimmed argument, while the step stores it untrimmed.
        const bool ok = v->argumentoValido(p.argumento.trimmed());
        if (!ok)
            return falha(QStringLiteral("bad argument for %1: '%2'").arg(p.comando, p.argumento));
        m_passos << p;
    }
    return true;
}

// The rows are remembered before the setup statements run, so what these change is not in the
// remembered state. The first failing statement ends the setup; those before it have already run.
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
// A finite number: Qt also reads "nan" and "inf", which weigh nothing.
bool numero(const QString &a)
{
    bool ok = false;
    return std::isfinite(a.toDouble(&ok)) && ok;
}
bool inteiro(const QString &a)
{
    bool ok = false;
    // A failed conversion returns 0 and passes the range test, so ok is what refuses text and
    // numbers too large for int.
    return a.toInt(&ok) >= 0 && ok;
}
// "<select or path> = <number>"
bool comparacao(const QString &a)
{
    // The last '=' separates the number, since the select may hold others: "select count(*) from T
    // where A = 1 = 3" expects 3. An '=' in first place is refused, as nothing precedes it.
    const qsizetype igual = a.lastIndexOf(QLatin1Char('='));
    bool ok = igual > 0;
    if (ok)
        (void)a.mid(igual + 1).trimmed().toDouble(&ok);
    return ok;
}
// "down", "up", "slow <ms>" or "refuse <status>"
bool servico(const QString &a)
{
    // Even an empty argument splits into one (empty) word, so p[0] exists.
    const QStringList p = a.simplified().split(QLatin1Char(' '));
    if (p.size() == 1)
        return p[0] == QLatin1String("down") || p[0] == QLatin1String("up");
    bool ok = false;
    // value(1) gives an empty string if the word is missing; a third word is refused just below.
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
    // The argument comes trimmed, so a blank in it has text on both sides.
    return a.contains(QLatin1Char(' '));
}
// "<badge> <1|2> <id>"
bool classificacao(const QString &a)
{
    const QStringList p = a.simplified().split(QLatin1Char(' '));
    int banda = 0;
    // The comma operator assigns banda before comparing it, and only when there are three words.
    // "2001.017.101A 2 5" passes; a half of "x" converts to 0 and fails.
    bool ok = p.size() == 3 && (banda = p[1].toInt(), banda == 1 || banda == 2);
    if (ok)
        (void)p[2].toInt(&ok);
    return ok;
}
} // namespace argumento

const TurnoRoteirizado::Verbo *TurnoRoteirizado::verbo(const QString &nome)
{
    // The table is static, so the pointers returned stay valid until the program ends. setup-sql
    // has no step function, so its executa must not be called. start, stop and click share
    // passoBotao, which can tell them apart by the Passo it is given.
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
    // Names must match exactly, including case; carrega reports a null result as an unknown step.
    for (const Verbo &v : verbos)
        if (nome == QLatin1String(v.nome))
            return &v;
    return nullptr;
}
