/*
 * Loads the device settings of one station (scale, readers, pH reader, printer ports) from the
 * ERP's database into a single record. The fixed part of the query lives in colunas();
 * CarregaParametrizacaoPeriferico adds the condition that picks the scale item, binds the values,
 * opens the query and copies its first row field by field through Linha, which converts each
 * column. The two halves meet in the column names: a name passed to Linha has to be an alias of
 * the select list. When no row matches, the record goes back as it was constructed.
 */
#include "TParametrizacaoPeriferico.h"

#include "ConversoesPeriferico.h"

#include "db/Query.h"

#include <QStringList>

namespace {

// Columns: item over station is NVL(PBI, P), item over model NVL(PBI, B).
const QStringList &colunas()
{
    // NVL falls back on null only, so an item's zero still wins: with SLEEP 0 on the item and 200
    // on the station the result is 0, with null on the item it is 200. BALANCA is joined through
    // the item, so a station without an item has no model row either: its routine becomes 'G', its
    // model name comes from P.BALANCA, and the columns taken from PBI or B alone are null. The
    // text ends inside the WHERE clause, so further AND lines can be appended to it.
    static const QStringList linhas = {
        QStringLiteral("/*ROTINASBALANCA*/"),
        QStringLiteral("SELECT NVL(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER) ARMAZENA_BUFFER,"),
        QStringLiteral("       NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA,"),
        QStringLiteral("       NVL(B.ROTINA, 'G') ROTINA,"),
        QStringLiteral("       NVL(PBI.PORTA, P.PORTA) PORTA,"),
        QStringLiteral("       NVL(PBI.SLEEP, P.SLEEP) SLEEP,"),
        QStringLiteral("       NVL(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB) CARACTER_ESTAB,"),
        QStringLiteral("       NVL(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA) CARACTER_ZERADA,"),
        QStringLiteral("       NVL(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO) MASCARA_STRING_PESO,"),
        QStringLiteral("       NVL(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA) "
                       "UTILIZA_ESTABILIZACAO_BALANCA,"),
        QStringLiteral("       P.UTILIZA_ESTABILIZACAO_BALANCAO UTILIZA_ESTABILIZACAO_BALANCAO,"),
        QStringLiteral("       NVL(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER,"),
        QStringLiteral("       NVL(PBI.TAMANHO_STRING, P.TAMANHO_STRING) TAMANHO_STRING,"),
        QStringLiteral("       NVL(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS) NUMERO_DECIMAIS,"),
        QStringLiteral("       NVL(PBI.INICIO_STRING, P.INICIO_STRING) INICIO_STRING,"),
        QStringLiteral("       NVL(PBI.FIM_STRING, P.FIM_STRING) FIM_STRING,"),
        QStringLiteral("       NVL(PBI.POSICOES_PESO, P.POSICOES_PESO) POSICOES_PESO,"),
        QStringLiteral("       NVL(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB) POSICOES_ESTAB,"),
        QStringLiteral(
            "       NVL(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO) QUANTIDADE_VERIFICACAO_PESO,"),
        QStringLiteral(
            "       NVL(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO) VARIACAO_VERIFICACAO_PESO,"),
        QStringLiteral("       NVL(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS) BITS_SEGUNDOS,"),
        QStringLiteral("       NVL(PBI.BITS_DADOS, P.BITS_DADOS) BITS_DADOS,"),
        QStringLiteral("       NVL(PBI.BITS_PARADA, P.BITS_PARADA) BITS_PARADA,"),
        QStringLiteral("       NVL(PBI.PARIDADE, P.PARIDADE) PARIDADE,"),
        QStringLiteral("       NVL(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO) CONTROLE_FLUXO,"),
        QStringLiteral("       NVL(PBI.INTERVALO_PESO, P.INTERVALO_PESO) INTERVALO_PESO,"),
        QStringLiteral("       P.PORTA_LEITOR PORTA_LEITOR,"),
        QStringLiteral("       P.TIPO_LEITOR TIPO_LEITOR,"),
        QStringLiteral("       P.STRING_INICIO_LEITOR STRING_INICIO_LEITOR,"),
        QStringLiteral("       P.STRING_FIM_LEITOR STRING_FIM_LEITOR,"),
        QStringLiteral("       P.BITS_SEGUNDOS_LEITOR BITS_SEGUNDOS_LEITOR,"),
        QStringLiteral("       P.BITS_DADOS_LEITOR BITS_DADOS_LEITOR,"),
        QStringLiteral("       P.BITS_PARADA_LEITOR BITS_PARADA_LEITOR,"),
        QStringLiteral("       P.PARIDADE_LEITOR PARIDADE_LEITOR,"),
        QStringLiteral("       P.CONTROLE_FLUXO_LEITOR CONTROLE_FLUXO_LEITOR,"),
        QStringLiteral("       P.ENVIAR_FEEDBACK_LEITOR_SERIAL ENVIAR_FEEDBACK_LEITOR_SERIAL,"),
        QStringLiteral("       NVL(PBI.FORMA_ENVIO_PESO, B.FORMA_ENVIO_PESO) FORMA_ENVIO_PESO,"),
        QStringLiteral(
            "       NVL(PBI.POSICAO_INICIO_SEQ_PESAGEM, B.POSICAO_INICIO_SEQ_PESAGEM) POSICAO_INICIO_SEQ_PESAGEM,"),
        QStringLiteral("       NVL(PBI.TAMANHO_SEQ_PESAGEM, B.TAMANHO_SEQ_PESAGEM) TAMANHO_SEQ_PESAGEM,"),
        QStringLiteral("       P.ATIVA_LEITOR_2 ATIVA_LEITOR_2,"),
        QStringLiteral("       P.PORTA_LEITOR_2 PORTA_LEITOR_2,"),
        QStringLiteral("       P.TIPO_LEITOR_2 TIPO_LEITOR_2,"),
        QStringLiteral("       P.STRING_INICIO_LEITOR_2 STRING_INICIO_LEITOR_2,"),
        QStringLiteral("       P.STRING_FIM_LEITOR_2 STRING_FIM_LEITOR_2,"),
        QStringLiteral("       P.BITS_SEGUNDOS_LEITOR_2 BITS_SEGUNDOS_LEITOR_2,"),
        QStringLiteral("       P.BITS_DADOS_LEITOR_2 BITS_DADOS_LEITOR_2,"),
        QStringLiteral("       P.BITS_PARADA_LEITOR_2 BITS_PARADA_LEITOR_2,"),
        QStringLiteral("       P.PARIDADE_LEITOR_2 PARIDADE_LEITOR_2,"),
        QStringLiteral("       P.CONTROLE_FLUXO_LEITOR_2 CONTROLE_FLUXO_LEITOR_2,"),
        QStringLiteral("       P.ENV_FEEDBACK_LEITOR_SERIAL_2 ENV_FEEDBACK_LEITOR_SERIAL_2,"),
        QStringLiteral("       P.PORTA_LEITOR_PH PORTA_LEITOR_PH,"),
        QStringLiteral("       P.TIPO_LEITOR_PH TIPO_LEITOR_PH,"),
        QStringLiteral("       P.BITS_SEGUNDOS_LEITOR_PH BITS_SEGUNDOS_LEITOR_PH,"),
        QStringLiteral("       P.BITS_DADOS_LEITOR_PH BITS_DADOS_LEITOR_PH,"),
        QStringLiteral("       P.BITS_PARADA_LEITOR_PH BITS_PARADA_LEITOR_PH,"),
        QStringLiteral("       P.PARIDADE_LEITOR_PH PARIDADE_LEITOR_PH,"),
        QStringLiteral("       P.CONTROLE_FLUXO_LEITOR_PH CONTROLE_FLUXO_LEITOR_PH,"),
        QStringLiteral("       P.UTILIZA_LEITOR_PH UTILIZA_LEITOR_PH,"),
        QStringLiteral("       P.STRING_INICIO_LEITOR_PH STRING_INICIO_LEITOR_PH,"),
        QStringLiteral("       P.STRING_FIM_LEITOR_PH STRING_FIM_LEITOR_PH,"),
        QStringLiteral("       P.TAMANHO_MEDICAO_PH TAMANHO_MEDICAO_PH,"),
        QStringLiteral("       P.POSICAO_INICIO_MEDICAO_PH POSICAO_INICIO_MEDICAO_PH,"),
        QStringLiteral("       P.NUMERO_DECIMAIS_MEDICAO_PH NUMERO_DECIMAIS_MEDICAO_PH,"),
        QStringLiteral("       P.USA_SPOOL_IMPRESSAO_ETIQUETA USA_SPOOL_IMPRESSAO_ETIQUETA,"),
        QStringLiteral("       P.TERMINAL_SEM_PORTA_SERIAL TERMINAL_SEM_PORTA_SERIAL,"),
        QStringLiteral("       P.UTILIZA_RFID UTILIZA_RFID,"),
        QStringLiteral("       P.EQUIP_CLAS_CONFIRMACAO_AUTO EQUIP_CLAS_CONFIRMACAO_AUTO,"),
        QStringLiteral("       P.EQUIP_CLAS_CARC_INI_STR EQUIP_CLAS_CARC_INI_STR,"),
        QStringLiteral("       P.EQUIP_CLAS_CARC_FIM_STR EQUIP_CLAS_CARC_FIM_STR,"),
        QStringLiteral("       P.EQUIP_CLAS_PORTA EQUIP_CLAS_PORTA,"),
        QStringLiteral("       P.EQUIP_CLAS_BITS_SEGUNDOS EQUIP_CLAS_BITS_SEGUNDOS,"),
        QStringLiteral("       P.EQUIP_CLAS_BITS_DADOS EQUIP_CLAS_BITS_DADOS,"),
        QStringLiteral("       P.EQUIP_CLAS_BITS_PARADA EQUIP_CLAS_BITS_PARADA,"),
        QStringLiteral("       P.EQUIP_CLAS_PARIDADE EQUIP_CLAS_PARIDADE,"),
        QStringLiteral("       P.EQUIP_CLAS_CONTROLE_FLUXO EQUIP_CLAS_CONTROLE_FLUXO,"),
        QStringLiteral("       P.EQUIP_CLAS_INICIO_TOUCINHO EQUIP_CLAS_INICIO_TOUCINHO,"),
        QStringLiteral("       P.EQUIP_CLAS_TAMANHO_TOUCINHO EQUIP_CLAS_TAMANHO_TOUCINHO,"),
        QStringLiteral("       P.EQUIP_CLAS_INICIO_LOMBO EQUIP_CLAS_INICIO_LOMBO,"),
        QStringLiteral("       P.EQUIP_CLAS_TAMANHO_LOMBO EQUIP_CLAS_TAMANHO_LOMBO,"),
        QStringLiteral("       P.EQUIP_CLAS_INICIO_PCM EQUIP_CLAS_INICIO_PCM,"),
        QStringLiteral("       P.EQUIP_CLAS_TAMANHO_PCM EQUIP_CLAS_TAMANHO_PCM,"),
        QStringLiteral("       PBI.COMANDO_LEITURA_BALANCA COMANDO_LEITURA_BALANCA,"),
        QStringLiteral("       PBI.PROTOCOLO_CAPTURA_PESO PROTOCOLO_CAPTURA_PESO,"),
        QStringLiteral("       P.TROCAR_PROD_BALANCA_ZERADA TROCAR_PROD_BALANCA_ZERADA,"),
        QStringLiteral("       P.PORTA_IMPRESSORA_1 PORTA_IMPRESSORA_1,"),
        QStringLiteral("       P.PORTA_IMPRESSORA_2 PORTA_IMPRESSORA_2,"),
        QStringLiteral("       PBI.COMUNICACAO COMUNICACAO,"),
        QStringLiteral("       PBI.IP IP,"),
        QStringLiteral("       PBI.IP_PORTA IP_PORTA,"),
        QStringLiteral("       P.TERMINAL_DIF TERMINAL_DIF,"),
        QStringLiteral("       PBI.detectar_porta_serial detectar_porta_serial,"),
        QStringLiteral("       PBI.id_parametro_balanca_item id_parametro_balanca_item,"),
        QStringLiteral("       P.id_parametro_balanca id_parametro_balanca"),
        QStringLiteral("  FROM OKTRA_PCP.PARAMETRO_BALANCA P"),
        QStringLiteral("  LEFT OUTER JOIN OKTRA_PCP.PARAMETRO_BALANCA_ITEM PBI"),
        QStringLiteral("    ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA"),
        QStringLiteral("  LEFT OUTER JOIN OKTRA_PCP.BALANCA B"),
        QStringLiteral("    ON B.ID_BALANCA = PBI.ID_BALANCA"),
        QStringLiteral(" WHERE P.ESTACAO = :NOME_ESTACAO"),
        QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    };
    return linhas;
}

// Typed reading of the query's current row by column name. It stores no values: each call goes
// back to the query, so the query has to stay open and on the same row while the record is being
// filled.
class Linha
{
public:
    explicit Linha(db::Query &q) : m_q(q) {}
    QString texto(const char *coluna) const { return m_q.fieldByName(QLatin1String(coluna)).asString(); }
    // Used for the model name, the routine and the communication ports; reader types, string
    // markers and printer ports go through texto() and keep the case they were stored in.
    QString maiusculas(const char *coluna) const { return MaiusculasLocal(texto(coluna)); }
    // The base of the numeric readers: inteiro, pequeno and sim take the column as a double first
    // and convert afterwards, which suits a driver that delivers numbers as doubles.
    double real(const char *coluna) const { return m_q.fieldByName(QLatin1String(coluna)).asFloat(); }
    qint32 inteiro(const char *coluna) const { return InteiroDe(real(coluna)); }
    // For fields of 16 bits, whose range is -32768 to 32767; the narrowing is left to PequenoDe.
    qint16 pequeno(const char *coluna) const { return PequenoDe(real(coluna)); }
    // True for exactly 1: a flag column holding 0, 2 or -1 reads as false.
    bool sim(const char *coluna) const { return real(coluna) == 1.0; }
    TParidadePeriferico paridade(const char *coluna) const { return ParidadeDeTexto(texto(coluna)); }
    TControleFluxo fluxo(const char *coluna) const { return ControleFluxoDeTexto(texto(coluna)); }

private:
    db::Query &m_q;
};

} // namespace

// itemBalanca picks one scale item of the station; 0 asks for the default item. The caller has to
// look at Parametrizado before using the rest, since a station that is not found is reported
// through that field and not by an error. Nothing is caught here, so an exception raised by the
// query goes on to the caller and no half-filled record is returned.
TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(qint32 codigoEmpresa, const QString &nomeEstacao,
                                                          qint32 itemBalanca)
{
    TParametrizacaoPeriferico p;

    db::Query q(QStringLiteral("Data_Base"));
    // A copy of the shared list: appending to it detaches it, so the static lines stay unchanged
    // for the next call.
    QStringList sql = colunas();
    // The two forms treat a missing item differently. With itemBalanca 7 the condition on PBI also
    // drops the row the outer join makes for a station without items, so an id that is not one of
    // this station's items finds nothing. With 0, NVL(PBI.PADRAO,1) turns the missing item into 1
    // and the station row is kept; an item whose PADRAO is null counts as default in the same way,
    // while a station whose items all have PADRAO 0 yields no row.
    if (itemBalanca != 0) {
        sql << QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA");
    } else {
        // The default item, or the station row alone when it has no item. The
        // item parameter stays in the text so both forms bind the same names.
        sql << QStringLiteral("   AND NVL(PBI.PADRAO,1) = 1") << QStringLiteral("   AND :ITEM_BALANCA = :ITEM_BALANCA");
    }
    q.setSql(sql);
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(nomeEstacao);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(codigoEmpresa);
    // In the default form this binds 0 on both sides of ":ITEM_BALANCA = :ITEM_BALANCA", which is
    // true. It has to be a real value: bound as null, the comparison would not be true in SQL and
    // every row would be dropped.
    q.paramByName(QStringLiteral("ITEM_BALANCA")).setAsInteger(itemBalanca);
    q.open();
    // One row is read, with no loop and no ORDER BY in the text, so the result is determined only
    // while the conditions leave a single row: one station entry per company and, for itemBalanca
    // 0, one default item.
    if (q.eof())
        return p;

    const Linha c(q);
    // Set only once a row is there, which is what tells a station found with empty columns from
    // one that was not found.
    p.Parametrizado = true;
    p.ArmazenaBuffer = c.sim("ARMAZENA_BUFFER");
    // The name of the item's model comes before the name written on the station, the reverse of
    // the usual station fallback's role: P.BALANCA counts only when no model name was joined.
    p.Balanca = c.maiusculas("NOME_MODELO_BALANCA");
    p.TipoRotinaBalanca = c.maiusculas("ROTINA");
    p.PortaComunicacao = c.maiusculas("PORTA");
    p.TempoEspera = c.inteiro("SLEEP");
    // Only one character of the column is kept, through PrimeiroCaracter; the next field does the
    // same, and takes its value from CARACTER_ZERADA although its own name differs.
    p.CaracterEstab = PrimeiroCaracter(c.texto("CARACTER_ESTAB"));
    p.CaracterOsc = PrimeiroCaracter(c.texto("CARACTER_ZERADA"));
    p.MascaraStringPeso = c.texto("MASCARA_STRING_PESO");
    // Read as a number and not through sim(), so values other than 0 and 1 reach the field. The
    // next field comes from the station alone and does not change with the item chosen.
    p.UtilizaEstabilizacaoBalanca = c.inteiro("UTILIZA_ESTABILIZACAO_BALANCA");
    p.UtilizaEstabilizacaoBalancao = c.inteiro("UTILIZA_ESTABILIZACAO_BALANCAO");
    // The one scale setting that falls back to a constant: without a value on the item it is 0,
    // and the station row is not consulted.
    p.TamanhoBuffer = c.inteiro("TAMANHO_BUFFER");
    p.TamanhoString = c.inteiro("TAMANHO_STRING");
    p.NumeroDecimais = c.inteiro("NUMERO_DECIMAIS");
    // The scale's start and end columns are numbers, whereas the readers' STRING_INICIO and
    // STRING_FIM columns are taken as text further down.
    p.CaracterInicio = c.inteiro("INICIO_STRING");
    p.CaracterFim = c.inteiro("FIM_STRING");
    p.PosicoesInicioPeso = c.inteiro("POSICOES_PESO");
    p.PosicoesInicioEstab = c.inteiro("POSICOES_ESTAB");
    p.QuantidadeVerificacaoPeso = c.inteiro("QUANTIDADE_VERIFICACAO_PESO");
    // Converted with InteiroMaisProximoPar where the neighbouring fields use InteiroDe; the two
    // should not be exchanged without checking how each treats a fraction.
    p.VariacaoVerificacaoPeso = InteiroMaisProximoPar(c.real("VARIACAO_VERIFICACAO_PESO"));
    p.BitsSegundos = c.inteiro("BITS_SEGUNDOS");
    p.BitsDados = c.inteiro("BITS_DADOS");
    // Read as a real because serial lines also know 1.5 stop bits, which an integer could not
    // hold.
    p.BitsParada = c.real("BITS_PARADA");
    p.Paridade = c.paridade("PARIDADE");
    p.ControleFluxo = c.fluxo("CONTROLE_FLUXO");
    p.IntervaloPeso = c.inteiro("INTERVALO_PESO");
    // From here the reader columns come from the station row alone, so two items of one station
    // give the same reader settings.
    p.PortaComunicacaoLeitor = c.maiusculas("PORTA_LEITOR");
    p.TipoLeitor = c.texto("TIPO_LEITOR");
    p.StringInicioLeitor = c.texto("STRING_INICIO_LEITOR");
    p.StringFimLeitor = c.texto("STRING_FIM_LEITOR");
    p.BitsSegundosLeitor = c.inteiro("BITS_SEGUNDOS_LEITOR");
    p.BitsDadosLeitor = c.inteiro("BITS_DADOS_LEITOR");
    p.BitsParadaLeitor = c.real("BITS_PARADA_LEITOR");
    p.ParidadeLeitor = c.paridade("PARIDADE_LEITOR");
    p.ControleFluxoLeitor = c.fluxo("CONTROLE_FLUXO_LEITOR");
    p.EnviarFeedBackLeitorSerial = c.inteiro("ENVIAR_FEEDBACK_LEITOR_SERIAL");
    // This and the next two fields fall back from the item to the scale model, not to the station:
    // a station without an item gets nulls here whatever its own row holds.
    p.FormaEnvioPeso = c.inteiro("FORMA_ENVIO_PESO");
    p.PosicaoInicioIndicadorPesagem = c.inteiro("POSICAO_INICIO_SEQ_PESAGEM");
    p.TamanhoIndicadorPesagem = c.inteiro("TAMANHO_SEQ_PESAGEM");
    // The second reader's settings are copied whether or not this field switches it on, so filled
    // port fields do not show that the reader is in use.
    p.AtivaLeitor2 = c.inteiro("ATIVA_LEITOR_2");
    p.PortaComunicacaoLeitor2 = c.maiusculas("PORTA_LEITOR_2");
    p.TipoLeitor2 = c.texto("TIPO_LEITOR_2");
    p.StringInicioLeitor2 = c.texto("STRING_INICIO_LEITOR_2");
    p.StringFimLeitor2 = c.texto("STRING_FIM_LEITOR_2");
    p.BitsSegundosLeitor2 = c.inteiro("BITS_SEGUNDOS_LEITOR_2");
    p.BitsDadosLeitor2 = c.inteiro("BITS_DADOS_LEITOR_2");
    p.BitsParadaLeitor2 = c.real("BITS_PARADA_LEITOR_2");
    p.ParidadeLeitor2 = c.paridade("PARIDADE_LEITOR_2");
    p.ControleFluxoLeitor2 = c.fluxo("CONTROLE_FLUXO_LEITOR_2");
    p.EnviarFeedBackLeitorSerial2 = c.inteiro("ENV_FEEDBACK_LEITOR_SERIAL_2");
    p.PortaComunicacaoLeitorPH = c.maiusculas("PORTA_LEITOR_PH");
    p.TipoLeitorPH = c.texto("TIPO_LEITOR_PH");
    p.BitsSegundosLeitorPH = c.inteiro("BITS_SEGUNDOS_LEITOR_PH");
    p.BitsDadosLeitorPH = c.inteiro("BITS_DADOS_LEITOR_PH");
    p.BitsParadaLeitorPH = c.real("BITS_PARADA_LEITOR_PH");
    p.ParidadeLeitorPH = c.paridade("PARIDADE_LEITOR_PH");
    p.ControleFluxoLeitorPH = c.fluxo("CONTROLE_FLUXO_LEITOR_PH");
    // As with the second reader, this value does not decide what is loaded; the other pH fields
    // are filled regardless.
    p.TerminalPossuiLeitorPH = c.inteiro("UTILIZA_LEITOR_PH");
    p.StringInicioLeitorPH = c.texto("STRING_INICIO_LEITOR_PH");
    p.StringFimLeitorPH = c.texto("STRING_FIM_LEITOR_PH");
    p.TamanhoMedicaoPH = c.inteiro("TAMANHO_MEDICAO_PH");
    p.PosicaoInicioMedicaoPH = c.inteiro("POSICAO_INICIO_MEDICAO_PH");
    p.NumeroDecimaisMedicaoPH = c.inteiro("NUMERO_DECIMAIS_MEDICAO_PH");
    p.UsaSpoolImpressaoEtiqueta = c.sim("USA_SPOOL_IMPRESSAO_ETIQUETA");
    p.TerminalSemPortaSerial = c.inteiro("TERMINAL_SEM_PORTA_SERIAL");
    p.utilizaRFID = c.inteiro("UTILIZA_RFID");
    p.EquipClasConfirmacaoAuto = c.sim("EQUIP_CLAS_CONFIRMACAO_AUTO");
    p.EquipClasCarcIniStr = c.texto("EQUIP_CLAS_CARC_INI_STR");
    p.EquipClasCarcFimStr = c.texto("EQUIP_CLAS_CARC_FIM_STR");
    p.EquipClasPortaComunicacao = c.maiusculas("EQUIP_CLAS_PORTA");
    p.EquipClasBitsSegundos = c.inteiro("EQUIP_CLAS_BITS_SEGUNDOS");
    p.EquipClasBitsDados = c.inteiro("EQUIP_CLAS_BITS_DADOS");
    // Goes through InteiroMaisProximoPar, unlike the scale's and readers' stop bits, which are
    // passed on as reals.
    p.EquipClasBitsParada = InteiroMaisProximoPar(c.real("EQUIP_CLAS_BITS_PARADA"));
    p.EquipClasParidade = c.paridade("EQUIP_CLAS_PARIDADE");
    p.EquipClasControleFluxo = c.fluxo("EQUIP_CLAS_CONTROLE_FLUXO");
    p.PosicaoInicialToucinho = c.pequeno("EQUIP_CLAS_INICIO_TOUCINHO");
    p.TamanhoToucinho = c.pequeno("EQUIP_CLAS_TAMANHO_TOUCINHO");
    p.PosicaoInicialLombo = c.pequeno("EQUIP_CLAS_INICIO_LOMBO");
    p.TamanhoLombo = c.pequeno("EQUIP_CLAS_TAMANHO_LOMBO");
    p.PosicaoCarneMagra = c.pequeno("EQUIP_CLAS_INICIO_PCM");
    p.TamanhoCarneMagra = c.pequeno("EQUIP_CLAS_TAMANHO_PCM");
    // The command and the protocol exist on the item only, so for a station without an item both
    // columns are null.
    p.ComandoLeituraPrix = c.pequeno("COMANDO_LEITURA_BALANCA");
    p.protocoloBalancaPrix = c.pequeno("PROTOCOLO_CAPTURA_PESO");
    p.trocarProdBalancaZerada = c.pequeno("TROCAR_PROD_BALANCA_ZERADA");
    // The same column as protocoloBalancaPrix above: after loading, both fields come from
    // PROTOCOLO_CAPTURA_PESO, and a change to the source of one has to consider the other.
    p.protocoloCapturaPeso = c.pequeno("PROTOCOLO_CAPTURA_PESO");
    p.portaImpressora1 = c.texto("PORTA_IMPRESSORA_1");
    p.portaImpressora2 = c.texto("PORTA_IMPRESSORA_2");
    // The way of communicating, the address and its port belong to the item and have no fallback
    // on the station, unlike the PORTA column.
    p.balancaComunicacao = c.texto("COMUNICACAO");
    p.balancaIP = c.texto("IP");
    p.balancaIpPorta = c.pequeno("IP_PORTA");
    p.terminalDIF = c.pequeno("TERMINAL_DIF");
    // The alias is unquoted, so Oracle reports it in capitals while the name here is in small
    // letters; the lookup therefore depends on fieldByName ignoring case. The two ids below depend
    // on it too.
    p.detectar_porta_serial = c.pequeno("detectar_porta_serial");
    // The ids are read as doubles without narrowing, which keeps whole numbers exact up to 2^53,
    // beyond the qint32 range. This one comes from the outer-joined item and is null when the
    // station row stands alone; the next one is the station's own.
    p.id_parametro_balanca_item = c.real("id_parametro_balanca_item");
    p.id_parametro_balanca = c.real("id_parametro_balanca");
    return p;
}
