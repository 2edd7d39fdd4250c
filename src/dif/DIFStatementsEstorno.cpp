#include "DIFStatements.h"
#include "DIFStatementsSql.h"

// The statement texts of a reversal: the terminal's last weighing, and the
// writes by key (with the completion of an occurrence noted before its badge,
// and the row of the halves each station weighed).
// They are written in the ERP's dialect with ANSI joins; the SQLite host runs
// them through its registered functions.

using namespace dif::sqltexto;

// ---- the terminal's last weighing ------------------------------------------------

// The station's last weighings, newest first. Where the module's table of the
// halves each station weighed is installed, a station's are the halves it
// weighed itself, in the order it registered them; without it, the halves of
// the weighing records the station made (the record names only the station
// that weighed the carcass's first half).
namespace {

QString ultimoPesoBanda(bool porEstacao, const char *banda)
{
    const bool a = QLatin1String(banda) == QLatin1String("A");
    const QString dataPesagem = a ? QStringLiteral("R.DATA_PESAGEM_BANDA_A") : QStringLiteral("R.DATA_PESAGEM_BANDA_B");
    QString s =
        QStringLiteral("SELECT %1 DATA_PESAGEM,\n"
                       "       '%2' BANDA,\n"
                       "       CP.ID_CARCACA_PESAGEM,\n"
                       "       CP.%3 PESO,\n"
                       "       CP.PESO1 + CP.PESO2 PESO_TOTAL,\n"
                       "       CP.ID_ESPECIE_GADO,\n"
                       "       R.ID_REGISTRO_ABATE,\n"
                       "       R.SEQUENCIA_ABATE,\n"
                       "       LA.NUMERO_LOTE,\n"
                       "       CASE WHEN R.DATA_PESAGEM_BANDA_A IS NOT NULL AND R.DATA_PESAGEM_BANDA_B IS NOT NULL "
                       "THEN 2\n"
                       "            ELSE 1\n"
                       "       END POSSUI_DUAS_BANDAS,\n"
                       "       %4 ORDEM\n")
            .arg(dataPesagem, QLatin1String(banda), a ? QStringLiteral("PESO1") : QStringLiteral("PESO2"),
                 porEstacao ? QStringLiteral("E.ID_PESAGEM_ESTACAO") : QStringLiteral("0"));
    if (porEstacao)
        s += QStringLiteral("  FROM OKTRA_PEC.DIF_PESAGEM_ESTACAO E\n"
                            "  JOIN OKTRA_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = E.ID_REGISTRO_ABATE\n"
                            "  JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM\n"
                            "  JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
                            " WHERE E.NOME_TERMINAL = :nome_terminal\n"
                            "   AND E.DATA_ABATE = :data_abate\n"
                            "   AND E.BANDA = '%1'\n"
                            "   AND NOT EXISTS (SELECT 1\n"
                            "                     FROM OKTRA_PEC.DIF_PESAGEM_ESTACAO N\n"
                            "                    WHERE N.ID_REGISTRO_ABATE = E.ID_REGISTRO_ABATE\n"
                            "                      AND N.BANDA = E.BANDA\n"
                            "                      AND N.ID_PESAGEM_ESTACAO > E.ID_PESAGEM_ESTACAO)\n")
                 .arg(QLatin1String(banda));
    else
        s += QStringLiteral("  FROM OKTRA_PEC.CARCACA_PESAGEM CP\n"
                            "  JOIN OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM\n"
                            "  JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
                            " WHERE R.DATA_ABATE = :data_abate\n"
                            "   AND CP.NOME_TERMINAL = :nome_terminal\n");
    s += QStringLiteral("   AND %1 IS NOT NULL\n"
                        "   AND NVL(R.%2, 0) = 1\n")
             .arg(dataPesagem, a ? QStringLiteral("CLASSIFICADO_DIF") : QStringLiteral("CLASSIFICADO_DIF_BANDA_B"));
    return s;
}

} // namespace

QString DIFStatements::sqlUltimoPeso(bool porEstacao)
{
    return ultimoPesoBanda(porEstacao, "A") + QStringLiteral("UNION ALL\n") + ultimoPesoBanda(porEstacao, "B") +
           (porEstacao ? QStringLiteral(" ORDER BY ORDEM DESC\n") : QStringLiteral(" ORDER BY DATA_PESAGEM DESC\n"));
}

void DIFStatements::definirUltimoPeso()
{
    Q_UltimoPeso.setSql(sqlUltimoPeso(false));
}

// ---- writes by key ---------------------------------------------------------------

QString DIFStatements::sqlEscrita(Escrita e)
{
    switch (e) {
    case Escrita::ExcluiRegistroDIF:
        return sql(R"SQL(
DELETE FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF
)SQL");
    case Escrita::LimpaSaidaBanda1:
    case Escrita::LimpaSaidaBanda2:
        // The half's exit weight: PESO_BANDA1_SAIDA or PESO_BANDA2_SAIDA.
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE_DIF SET %1 = NULL WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF
)SQL")
            .arg(e == Escrita::LimpaSaidaBanda1 ? QStringLiteral("PESO_BANDA1_SAIDA")
                                                : QStringLiteral("PESO_BANDA2_SAIDA"));
    case Escrita::LimpaBandaA:
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE
   SET DATA_PESAGEM_BANDA_A = NULL, CLASSIFICADO = 0, CLASSIFICADO_DIF = NULL,
       USUARIO_CLASSIFICACAO = NULL, ID_TIPIFICACAO = NULL
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL");
    case Escrita::LimpaBandaB:
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE
   SET DATA_PESAGEM_BANDA_B = NULL, CLASSIFICADO_BANDA_B = 0,
       USUARIO_CLASS_BANDA_B = NULL, DATA_CLASS_BANDA_B = NULL,
       ID_TIPIFICACAO_B = NULL, CLASSIFICADO_DIF_BANDA_B = NULL
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL");
    case Escrita::ZeraPesagemBanda1:
    case Escrita::ZeraPesagemBanda2: {
        // The half's weight and its current account sequence: PESO1 and
        // SEQUENCIAL_CONTA_CORRENTE1, or PESO2 and SEQUENCIAL_CONTA_CORRENTE2.
        const bool a = e == Escrita::ZeraPesagemBanda1;
        return sql(R"SQL(
UPDATE OKTRA_PEC.CARCACA_PESAGEM
   SET %1 = 0, %2 = NULL,
       ID_CLASSIFICACAO_PESAGEM = :ID_CLASSIFICACAO_PESAGEM
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL")
            .arg(a ? QStringLiteral("PESO1") : QStringLiteral("PESO2"),
                 a ? QStringLiteral("SEQUENCIAL_CONTA_CORRENTE1") : QStringLiteral("SEQUENCIAL_CONTA_CORRENTE2"));
    }
    case Escrita::ExcluiPesagem:
        return sql(R"SQL(
DELETE FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL");
    case Escrita::RemovePesagemEstacao:
        return sql(R"SQL(
DELETE FROM OKTRA_PEC.DIF_PESAGEM_ESTACAO WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND BANDA = :BANDA
)SQL");
    case Escrita::GravaPesagemEstacao:
        return sql(R"SQL(
INSERT INTO OKTRA_PEC.DIF_PESAGEM_ESTACAO
  (ID_PESAGEM_ESTACAO, ID_REGISTRO_ABATE, BANDA, ID_CARCACA_PESAGEM, NOME_TERMINAL, DATA_ABATE, DATA_PESAGEM)
SELECT OKTRA_PEC.SQ_DIF_PESAGEM_ESTACAO.NEXTVAL, RA.ID_REGISTRO_ABATE, :BANDA, :ID_CARCACA_PESAGEM, :NOME_TERMINAL,
       RA.DATA_ABATE, SYSDATE
  FROM OKTRA_PEC.REGISTRO_ABATE RA
 WHERE RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
)SQL");
    case Escrita::CompletaOcorrencia:
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA
   SET ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE, BANDA = :BANDA
 WHERE ID_REGISTRO_ABATE_OCORRENCIA = :ID_REGISTRO_ABATE_OCORRENCIA
)SQL");
    }
    return {};
}
