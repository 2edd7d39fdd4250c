// The built-in shift of the demo station, written as a script.
#include "TurnoRoteirizado.h"

#include "LinhaSimulada.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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
