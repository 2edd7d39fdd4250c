/*
 * Grades the gap between the workstation's clock and the database server's as ok, warning or
 * failure. verifica fetches the server's time, takes the local time right after it and hands both
 * to compara, which does the arithmetic, the grading and the wording without reading a clock or
 * the database itself. A server time that cannot be read becomes a failure, so the list returned
 * holds one result either way.
 */
#include "VerificacaoRelogio.h"

#include "session/Idioma.h"
#include "session/RotinasSessao.h"

namespace {

const QString kGrupo = QStringLiteral("clock");
const QString kNome = QStringLiteral("SYSDATE");

// Formats only the size of the gap, since compara writes the sign itself. Hours are neither padded
// nor wrapped into days: -3725 gives 1:02:05 and 90000 gives 25:00:00.
QString duracao(qint64 s)
{
    s = qAbs(s);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// A positive difference means the workstation is ahead. The gap in days is scaled to seconds and
// rounded, because a fraction such as 1/86400 of a day has no exact binary form: local 08:02:01
// against server 08:00:00 gives +121, a warning.
ResultadoVerificacao VerificacaoRelogio::compara(const QDateTime &servidor, const QDateTime &local)
{
    // Both clocks are read as the ERP compares them: date-times without a zone.
    const qint64 diferenca = qint64(qRound64((DataHoraEmDias(local) - DataHoraEmDias(servidor)) * 86400.0));
    const QString texto = Traduz(QStringLiteral("servidor %1, estação %2 (diferença %3%4)"),
                                 QStringLiteral("servidor %1, estación %2 (diferencia %3%4)"),
                                 QStringLiteral("server %1, workstation %2 (difference %3%4)"))
                              .arg(servidor.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                   local.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                   diferenca < 0 ? QStringLiteral("-") : QStringLiteral("+"), duracao(diferenca));
    const QString acerte =
        Traduz(QStringLiteral("Acerte o relógio desta estação (sincronização de horário com o servidor, NTP) ou o "
                              "do servidor."),
               QStringLiteral("Ajuste el reloj de esta estación (sincronización horaria con el servidor, NTP) o el "
                              "del servidor."),
               QStringLiteral("Set this workstation's clock (time synchronisation with the server, NTP) or the "
                              "server's."));
    // The wider limit goes first, since a gap over it is over the warning limit too. Both tests
    // are strict: exactly 10800 seconds is still a warning and exactly 120 is still ok.
    if (qAbs(diferenca) > kLimiteSegundos)
        return ResultadoVerificacao::falha(kGrupo, kNome,
                                           texto +
                                               Traduz(QStringLiteral(": mais de 3 horas, a tela DIF não abre"),
                                                      QStringLiteral(": más de 3 horas, la pantalla DIF no abre"),
                                                      QStringLiteral(": over 3 hours, the DIF screen does not open")),
                                           acerte);
    if (qAbs(diferenca) > kAvisoSegundos)
        return ResultadoVerificacao::aviso(kGrupo, kNome, texto, acerte);
    return ResultadoVerificacao::ok(kGrupo, kNome, texto);
}

QList<ResultadoVerificacao> VerificacaoRelogio::verifica(const QString &conexao)
{
    try {
        // The server is asked before the local clock is read, so the time its answer takes to
        // arrive counts towards a positive difference.
        const QDateTime servidor = DataServidor(conexao);
        return {compara(servidor, QDateTime::currentDateTime())};
    } catch (const std::exception &e) {
        return {ResultadoVerificacao::falha(kGrupo, kNome, QString::fromUtf8(e.what()),
                                            Traduz(QStringLiteral("Verifique a conexão com o banco."),
                                                   QStringLiteral("Verifique la conexión con la base."),
                                                   QStringLiteral("Check the database connection.")))};
    }
}
