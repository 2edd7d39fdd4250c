/*
 * Writes a box's production records to the database and undoes them when a step fails.
 * GravaLoteEntrada stores the box lot and leaves its id in the label; the slaughter-lot step and
 * the undo find the box by that id, so it has to run first. The steps for the lot, its slaughter
 * lots and its shelf act only once validouEtq is set, and turn a failure into a CancelaLoteEntrada
 * call whose reason starts with a step number. What a later step needs is kept in the shared
 * context. Statements under one Bloco commit or roll back together.
 */
#include "TRegistrosCaixa.h"

#include "FormatoCaixa.h"
#include "labels/ParametrosLayout.h"
#include "labels/FimJobEtiqueta.h"

#include "base/AvisoOperador.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <cmath>
#include <exception>
#include <memory>

namespace {

// Statements that must act as one database block: one transaction on the job's
// connection, rolled back unless committed. Inside a transaction someone else
// opened, the block joins it and leaves the ending to its owner.
class Bloco
{
public:
    // Ownership is decided once, on entry. A nested block finds the transaction already open, so
    // its commit and its destructor touch nothing and the outer owner still decides about all the
    // statements.
    explicit Bloco(const QString &conexao) : m_conexao(conexao)
    {
        m_proprio = !db::Database::inTransaction(conexao);
        if (m_proprio)
            db::Database::startTransaction(conexao);
    }
    ~Bloco()
    {
        // Leaving without a commit, by an exception included, rolls the block's own transaction
        // back. Errors of the rollback stop here, because an exception leaving a destructor would
        // end the program.
        if (m_proprio && !m_fechado) {
            try {
                db::Database::rollback(m_conexao);
            } catch (...) {
            }
        }
    }
    void commit()
    {
        if (m_proprio)
            db::Database::commit(m_conexao);
        // Reached only when the commit went through; if it throws, the flag stays false and the
        // destructor still tries a rollback.
        m_fechado = true;
    }

private:
    QString m_conexao;
    bool m_proprio = false;
    bool m_fechado = false;
};

QString textoErro(const std::exception_ptr &erro)
{
    // The stored exception is thrown again only to sort it by type. PesagemError is tried before
    // std::exception so that its message() is used; the last branch covers thrown objects of other
    // types, so the caller gets a text for them too.
    try {
        std::rethrow_exception(erro);
    } catch (const PesagemError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

// Grams in their shortest form; the rounding keeps binary noise (12.345 * 1000)
// out of the text the line's controller reads.
QString textoGramas(double pesoKg)
{
    // Rounds at a millionth of a gram: 12.345 kg gives "12345" and 0.0125 kg gives "12,5", with
    // the decimal comma of TextoNumeroCaixa.
    return TextoNumeroCaixa(std::round(pesoKg * 1000.0 * 1e6) / 1e6);
}

const QString kMensagemTesteira = QStringLiteral("Problemas ao gerar Etiqueta Testeira! ");

} // namespace

TRegistrosCaixa::TRegistrosCaixa(TContextoCaixa &contexto) : m_ctx(contexto), m_e(contexto.etiqueta)
{
}

// ---------------------------------------------------------------------------
// Box lot

void TRegistrosCaixa::GravaLoteEntrada()
{
    if (!m_ctx.validouEtq)
        return;
    try {
        // The insert comes first because the inner-label links and the automatic-production row
        // carry the new lot's id. The parts share one failure path, so an error in the last one
        // also leads to the undo of what the earlier ones did.
        const double idLote = insereLoteEntrada();
        if (m_e.reprocessamento == 1)
            reprocessaLoteAnterior();
        vinculaEtiquetasInternas(idLote);
        if (m_e.geraProducaoAutomatica)
            gravaProducaoAutomatica(idLote);
    } catch (const FimJobEtiqueta &) {
        throw;
    } catch (...) {
        // The text is taken while the failed step's exception is still the current one, and serves
        // both the operator's message and the cancellation reason. The prefix 05 marks this step;
        // 06 marks the slaughter lots and 01 the shelf. Once the undo is through, FimJobEtiqueta
        // takes the place of the original error.
        const QString mensagem = kMensagemTesteira + QStringLiteral("\n") + textoErro(std::current_exception());
        m_ctx.mensagem(mensagem, 12, true);
        CancelaLoteEntrada(QStringLiteral("05-") + mensagem);
        throw FimJobEtiqueta();
    }
}

double TRegistrosCaixa::insereLoteEntrada()
{
    const double id = ProximoSequencial(QStringLiteral("oktra_pcp.sq_lote_entrada"), m_ctx.conexao);
    // Kept before the insert: an undo after a failed insert must find this box's
    // id, never the previous label's lot.
    m_e.idLoteEntradaGerado = id;

    db::Query q(m_ctx.conexao);
    // Columns and values pair up by position, parameters by name: a new column needs its place in
    // both lists and a bind below.
    q.setSql(QStringLiteral(
        "INSERT INTO oktra_pcp.lote_entrada\n"
        "  (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso, tipo_movimento,\n"
        "   especie_movimento, id_parametro_lote, data_validade, quantidade, tipo_embalagem, tara_total,\n"
        "   reimpressao, producao, reprocessamento, tara_embalagem, tara_caixa, id_tabela_pcp, id_idioma,\n"
        "   id_item_tabela_pcp, data_impressa, data_abate, id_lote_anterior, data_congelamento, sexo,\n"
        "   codigo_sif, id_local_producao, id_linha_producao, id_ordem_venda, sequencial_pedido, id_pallet,\n"
        "   nome_terminal, peso_padrao_real, ID_PROCESSO, AGRUPARPROCESSO, UTILIZA_PROCESSO_PRODUCAO,\n"
        "   QTDE_VARA, ID_RECIPIENTE_INDUSTRIAL, TARA_TOTAL_VARA, PESO_RECIPIENTE, ID_RECEPCAO_ORIGEM,\n"
        "   ID_RASTREIO_ORIGEM)\n"
        "VALUES\n"
        "  (:id_lote_entrada, :numero_caixa, :data_producao, :sequencial_produto, :peso, :tipo_movimento,\n"
        "   :especie_movimento, :id_parametro_lote, :data_validade, :quantidade, :tipo_embalagem, :tara_total,\n"
        "   :reimpressao, :producao, :reprocessamento, :tara_embalagem, :tara_caixa, :id_tabela_pcp, :id_idioma,\n"
        "   :id_item_tabela_pcp, :data_impressa, :data_abate, :id_lote_anterior, :data_congelamento, :sexo,\n"
        "   :codigo_sif, :id_local_producao, :id_linha_producao, :id_ordem_venda, :sequencial_pedido, :id_pallet,\n"
        "   :nome_terminal, :peso_padrao_real, :ID_PROCESSO, :AGRUPARPROCESSO, :UTILIZA_PROCESSO_PRODUCAO,\n"
        "   :QTDE_VARA, :ID_RECIPIENTE_INDUSTRIAL, :TARA_TOTAL_VARA, :PESO_RECIPIENTE, :ID_RECEPCAO_ORIGEM,\n"
        "   :ID_RASTREIO_ORIGEM)"));
    const auto p = [&](const char *nome) -> db::Param & { return q.paramByName(QString::fromLatin1(nome)); };
    const auto texto = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    p("id_lote_entrada").setAsFloat(id);
    BindTexto(p("numero_caixa"), texto(m_e.numeroCaixa));
    BindData(p("data_producao"), DiasEmDataHora(m_e.dataProducao));
    p("sequencial_produto").setAsFloat(m_e.sequencialProduto);
    p("peso").setAsFloat(m_e.pesoLiquido);
    p("tipo_movimento").setAsFloat(m_e.tipoMovimento);
    BindTexto(p("especie_movimento"), texto(m_e.especieMovimento));
    p("id_parametro_lote").setAsFloat(m_e.idParametroLote);
    BindData(p("data_validade"), DiasEmDataHora(m_e.dataValidade));
    p("quantidade").setAsFloat(m_e.qtdPC);
    BindNumero(p("tipo_embalagem"), m_e.tipoEmbalagem);
    p("tara_total").setAsFloat(m_e.tara);
    p("reimpressao").setAsFloat(m_e.reimpressao);
    p("producao").setAsFloat(m_e.producao);
    p("reprocessamento").setAsFloat(m_e.reprocessamento);
    p("tara_embalagem").setAsFloat(m_e.taraEmbalagem);
    p("tara_caixa").setAsFloat(m_e.taraCaixa);
    BindNumero(p("id_tabela_pcp"), m_e.idTabelaPcp);
    BindNumero(p("id_idioma"), m_e.idIdioma);
    BindNumero(p("id_item_tabela_pcp"), m_e.idItemTabelaPcp);
    BindData(p("data_impressa"), DiasEmDataHora(m_e.dataImpressa));
    BindData(p("data_abate"), DataDoPedido(m_e.dataAbate));
    BindNumero(p("id_lote_anterior"), m_e.idLoteAnteriorRep);
    BindData(p("data_congelamento"), DataDoPedido(m_e.dataCongelamento));
    BindTexto(p("sexo"), m_e.sexo);
    BindTexto(p("codigo_sif"), texto(m_e.codigoSif));
    BindNumero(p("id_local_producao"), m_e.idLocalProducao);
    p("id_linha_producao").setAsFloat(m_e.idLinhaProducao);
    BindNumero(p("id_ordem_venda"), m_e.idOrdemVenda);
    BindNumero(p("sequencial_pedido"), m_e.sequencialPedido);
    BindNumero(p("id_pallet"), m_e.idPallet);
    BindTexto(p("nome_terminal"), texto(m_e.nomeTerminal));
    // With zeroIsNull set, a 0 in this and the other fields bound the same way counts as not
    // given: an ID_PROCESSO of 0 is stored as null, whereas a tipo_embalagem of 0 stays 0.
    BindNumero(p("peso_padrao_real"), m_e.pesoPadraoReal, true);
    BindNumero(p("ID_PROCESSO"), m_e.idProcesso, true);
    BindTexto(p("AGRUPARPROCESSO"), texto(m_e.agruparProcesso));
    p("UTILIZA_PROCESSO_PRODUCAO").setAsFloat(m_e.utilizaProcessoProducao ? 1 : 0);
    p("QTDE_VARA").setAsFloat(m_e.qtdeVara);
    BindNumero(p("ID_RECIPIENTE_INDUSTRIAL"), m_e.idRecipienteIndustrial, true);
    p("TARA_TOTAL_VARA").setAsFloat(m_e.taraTotalVara);
    p("PESO_RECIPIENTE").setAsFloat(m_e.pesoRecipiente);
    BindNumero(p("ID_RECEPCAO_ORIGEM"), m_e.idRecepcaoOrigem, true);
    BindNumero(p("ID_RASTREIO_ORIGEM"), m_e.idRastreioOrigem, true);
    q.execSql();
    return id;
}

void TRegistrosCaixa::reprocessaLoteAnterior()
{
    db::Query q(m_ctx.conexao);
    // The warehouse is the lot's own and, where that is null, the one of the product's material.
    // The left joins keep the lot in the result even when its product or material is not found.
    q.setSql(
        QStringLiteral("SELECT LE.ID_LOTE_ENTRADA, LE.SEQUENCIAL_PRODUTO,\n"
                       "       NVL(LE.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO) CODIGO_ALMOXARIFADO,\n"
                       "       LE.NUMERO_CAIXA, LE.DATA_PRODUCAO, LE.PESO, LE.TIPO_MOVIMENTO, LE.ESPECIE_MOVIMENTO\n"
                       "  FROM OKTRA_PCP.LOTE_ENTRADA LE\n"
                       "  LEFT JOIN OKTRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO\n"
                       "  LEFT JOIN OKTRA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n"
                       " WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"));
    BindNumero(q.paramByName(QStringLiteral("ID_LOTE_ENTRADA")), m_e.idLoteAnteriorRep);
    q.open();
    // Without a previous lot nothing is changed and reprocessamentoAplicado is not set here, so an
    // undo has no reason to touch that lot.
    if (q.eof())
        return;

    db::Query u(m_ctx.conexao);
    u.setSql(QStringLiteral("UPDATE OKTRA_PCP.LOTE_ENTRADA SET REPROCESSAMENTO = 1, CANCELADO = 1\n"
                            " WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"));
    u.paramByName(QStringLiteral("ID_LOTE_ENTRADA")).setValue(q.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).value());
    u.paramByName(QStringLiteral("ID_LOTE_ENTRADA")).setType(db::FieldType::Float);
    u.execSql();
    // Set right after the update and before the procedure call: if that call fails,
    // CancelaLoteEntrada still knows that the previous lot has to be restored.
    m_ctx.estado.reprocessamentoAplicado = true;

    db::Query c(m_ctx.conexao);
    c.setSql(QStringLiteral("BEGIN oktra_pcp.pkg_conta_corrente_lote.incluir(:id_lote_entrada, NULL, NULL, NULL, NULL, "
                            "NULL, :sequencial_produto, :codigo_almoxarifado, :numero_caixa, :data_producao, :peso, "
                            ":id_documento, :tipo_movimento, :especie_movimento, NULL, 'S', 0); END;"));
    // The values come as they were read from the previous lot, so the new movement repeats that
    // lot's data, and each parameter is given its type explicitly.
    const auto copia = [&](const char *param, const char *campo, db::FieldType tipo) {
        db::Param &pp = c.paramByName(QString::fromLatin1(param));
        pp.setValue(q.fieldByName(QString::fromLatin1(campo)).value());
        pp.setType(tipo);
    };
    copia("id_lote_entrada", "ID_LOTE_ENTRADA", db::FieldType::Float);
    copia("sequencial_produto", "SEQUENCIAL_PRODUTO", db::FieldType::Float);
    copia("codigo_almoxarifado", "CODIGO_ALMOXARIFADO", db::FieldType::Float);
    copia("numero_caixa", "NUMERO_CAIXA", db::FieldType::String);
    copia("data_producao", "DATA_PRODUCAO", db::FieldType::DateTime);
    copia("peso", "PESO", db::FieldType::Float);
    copia("id_documento", "ID_LOTE_ENTRADA", db::FieldType::Float);
    copia("tipo_movimento", "TIPO_MOVIMENTO", db::FieldType::Float);
    copia("especie_movimento", "ESPECIE_MOVIMENTO", db::FieldType::String);
    c.execSql();
}

void TRegistrosCaixa::vinculaEtiquetasInternas(double idLote)
{
    db::Query *internas = m_e.Q_EtiquetaInterna;
    if (!internas || !internas->isOpen())
        return;
    // The dataset is the requester's: its rows are read here without moving its
    // cursor, and it is reopened on the user-interface thread, where its
    // connection lives.
    int coluna = -1;
    // Compared without regard to letter case, so "Id" is found as well. With duplicates the last
    // match wins, as the loop does not stop at the first.
    for (int i = 0; i < internas->fieldCount(); ++i)
        if (internas->fieldNames().at(i).compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            coluna = i;
    // A missing column is an error and not an empty result, so the box is undone instead of being
    // left without its links.
    if (coluna < 0)
        throw PesagemError(QStringLiteral("Campo \"ID\" não encontrado nas etiquetas internas."));
    for (int r = 0; r < internas->recordCount(); ++r) {
        db::Query u(m_ctx.conexao);
        u.setSql(QStringLiteral("UPDATE OKTRA_PCP.ETIQUETA_INTERNA SET ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA\n"
                                " WHERE ID_ETIQUETA_INTERNA = :ID_ETIQUETA_INTERNA"));
        u.paramByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(idLote);
        BindNumero(u.paramByName(QStringLiteral("ID_ETIQUETA_INTERNA")), internas->valueAt(r, coluna));
        u.execSql();
    }
    // Exceptions of the two types caught below do not leave the function run on the interface
    // thread: their text is carried back in erro and thrown again on this side, where
    // GravaLoteEntrada turns it into the undo.
    QString erro;
    ExecutaNaInterface([&] {
        try {
            internas->close();
            internas->open();
        } catch (const PesagemError &e) {
            erro = e.message();
        } catch (const std::exception &e) {
            erro = QString::fromLocal8Bit(e.what());
        }
    });
    if (!erro.isEmpty())
        throw PesagemError(erro);
}

void TRegistrosCaixa::gravaProducaoAutomatica(double idLote)
{
    const double id = ProximoSequencial(QStringLiteral("oktra_pcp.sq_producao_automatica"), m_ctx.conexao);
    db::Query q(m_ctx.conexao);
    q.setSql(QStringLiteral(
        "INSERT INTO oktra_pcp.producao_automatica\n"
        "  (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_producao,\n"
        "   data_criacao, usuario_criacao, string_plc, mensagem_erro, id_tabela_pcp, origem_automatica)\n"
        "VALUES\n"
        "  (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, :id_lote_entrada, :data_producao,\n"
        "   SYSDATE, :usuario_criacao, :string_plc, :mensagem_erro, :id_tabela_pcp, 0)"));
    q.paramByName(QStringLiteral("id_producao_automatica")).setAsFloat(id);
    q.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(m_e.idLinhaProducao);
    q.paramByName(QStringLiteral("id_pre_etiqueta")).setAsFloat(m_e.PreEtiquetaID);
    q.paramByName(QStringLiteral("id_lote_entrada")).setAsFloat(idLote);
    q.paramByName(QStringLiteral("data_producao")).setAsDateTime(DiasEmDataHora(m_e.dataProducao));
    q.paramByName(QStringLiteral("usuario_criacao")).setAsString(UsuarioBanco(m_ctx.conexao));
    // Readings, piece count and net weight are joined by percent signs, the weight in grams: for
    // readings "789" and 12.345 kg the text starts with "789%" and ends with "%12345g".
    q.paramByName(QStringLiteral("string_plc"))
        .setAsString(m_e.PreEtiquetasLeitura + QStringLiteral("%") +
                     FormataNumero(QStringLiteral("00"), m_e.PreEtiquetaQtdePecas) + QStringLiteral("%") +
                     textoGramas(m_e.pesoLiquido) + QStringLiteral("g"));
    q.paramByName(QStringLiteral("mensagem_erro"))
        .setAsString(QStringLiteral("Gerado Lote Entrada (Saída de Produção)"));
    BindNumero(q.paramByName(QStringLiteral("id_tabela_pcp")), m_e.idTabelaPcp);
    q.execSql();
}

// ---------------------------------------------------------------------------
// Slaughter lots of the box's pieces

void TRegistrosCaixa::GravaLoteAbate()
{
    // The list pointer doubles as the marker of pending work: null means that no slaughter lots
    // were given or that they have already been written.
    if (!m_ctx.validouEtq || !m_e.listaLoteAbate)
        return;
    try {
        TListaLoteAbate &lista = *m_e.listaLoteAbate;
        while (!lista.isEmpty()) {
            // Taken out of the list before it is used, so the job never frees an
            // item twice, whatever fails.
            std::unique_ptr<TLoteAbate> item(lista.takeFirst().second);
            // Drawn on each pass, even where the item is null or the update below makes a new row
            // unnecessary; the unused numbers leave gaps in the sequence.
            const double id = ProximoSequencial(QStringLiteral("OKTRA_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"), m_ctx.conexao);
            if (!item)
                continue;
            // There is one block per item. An exception ends this item's block before the catch
            // below runs, so the undo does not start inside it.
            Bloco bloco(m_ctx.conexao);
            db::Query u(m_ctx.conexao);
            // Adds to the row of this box and slaughter lot if there is one. When the same lot
            // appears twice in the list, with 3 and then 2 pieces, and is not stored yet, the
            // first pass inserts 3 and the second raises it to 5. NVL lets a null count start from
            // 0.
            u.setSql(QStringLiteral("UPDATE oktra_pcp.lote_entrada_lote_abate\n"
                                    "   SET quantidade_peca = NVL(quantidade_peca, 0) + :quantidade_peca\n"
                                    " WHERE id_lote_entrada = :id_lote_entrada\n"
                                    "   AND id_lote_abate = :id_lote_abate"));
            BindNumero(u.paramByName(QStringLiteral("quantidade_peca")), item->quantidadePeca);
            BindNumero(u.paramByName(QStringLiteral("id_lote_entrada")), m_e.idLoteEntradaGerado);
            BindNumero(u.paramByName(QStringLiteral("id_lote_abate")), item->idLoteAbate);
            // No row updated means the pair is not stored yet, so it is inserted with the id drawn
            // above.
            if (u.execSql() == 0) {
                db::Query i(m_ctx.conexao);
                i.setSql(
                    QStringLiteral("INSERT INTO oktra_pcp.lote_entrada_lote_abate\n"
                                   "  (id_lote_entrada_lote_abate, id_lote_entrada, id_lote_abate, quantidade_peca)\n"
                                   "VALUES (:id_lote_entrada_lote_abate, :id_lote_entrada, :id_lote_abate, "
                                   ":quantidade_peca)"));
                i.paramByName(QStringLiteral("id_lote_entrada_lote_abate")).setAsFloat(id);
                BindNumero(i.paramByName(QStringLiteral("id_lote_entrada")), m_e.idLoteEntradaGerado);
                BindNumero(i.paramByName(QStringLiteral("id_lote_abate")), item->idLoteAbate);
                BindNumero(i.paramByName(QStringLiteral("quantidade_peca")), item->quantidadePeca);
                i.execSql();
            }
            bloco.commit();
        }
        // Only the emptied container is left to free. The pointer is cleared with it, so a
        // repeated call stops at the first check instead of using freed memory.
        delete m_e.listaLoteAbate;
        m_e.listaLoteAbate = nullptr;
    } catch (...) {
        // Same path as in GravaLoteEntrada, under the prefix 06: message, undo, end of the job.
        // Items not yet reached are still in the list, which keeps its pointer.
        const QString mensagem = kMensagemTesteira + QStringLiteral("\n") + textoErro(std::current_exception());
        m_ctx.mensagem(mensagem, 12, true);
        CancelaLoteEntrada(QStringLiteral("06-") + mensagem);
        throw FimJobEtiqueta();
    }
}

// ---------------------------------------------------------------------------
// Shelf slot

double TRegistrosCaixa::EscolhePrateleira()
{
    // Type P takes shelves assigned to this product, type A shelves with no product; another type
    // gives 0, which the caller reads as no slot. The condition keeps %1 open for the table alias,
    // since the queries below use it for both P and P2.
    const QString tipo = m_e.tipoPrateleira.trimmed();
    QString candidatas;
    if (tipo == QLatin1String("P"))
        candidatas = QStringLiteral("%1.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO");
    else if (tipo == QLatin1String("A"))
        candidatas = QStringLiteral("%1.SEQUENCIAL_PRODUTO IS NULL");
    else
        return 0;
    const auto prepara = [&](db::Query &q) {
        if (q.params().find(QStringLiteral("SEQUENCIAL_PRODUTO")))
            q.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(m_e.sequencialProduto);
    };

    // A shelf number is full once its last slot (the highest id) holds a box.
    db::Query cheia(m_ctx.conexao);
    cheia.setSql(QStringLiteral("SELECT COUNT(*) CHEIAS\n"
                                "  FROM OKTRA_PCP.ITEM_PRATELEIRA IP\n"
                                " WHERE IP.ID_LOTE_ENTRADA IS NOT NULL\n"
                                "   AND IP.ID_ITEM_PRATELEIRA IN (SELECT MAX(I.ID_ITEM_PRATELEIRA)\n"
                                "                                   FROM OKTRA_PCP.ITEM_PRATELEIRA I\n"
                                "                                  INNER JOIN OKTRA_PCP.PRATELEIRA P\n"
                                "                                     ON P.ID_PRATELEIRA = I.ID_PRATELEIRA\n"
                                "                                  WHERE ") +
                 candidatas.arg(QStringLiteral("P")) +
                 QStringLiteral("\n                                  GROUP BY P.NUMERO_PRATELEIRA)"));
    prepara(cheia);
    cheia.open();
    // COUNT without GROUP BY returns one row even when nothing matches, so the field can be read
    // without testing eof.
    const bool algumaCheia = cheia.field(0).asFloat() > 0;

    db::Query livre(m_ctx.conexao);
    // While no shelf number is full, the search moves position by position across the candidate
    // shelves: with 4 the highest in use, free slots at position 5 are offered, and at 1 when none
    // is in use. Once a shelf number is full, it goes back to the gaps: a shelf number with 3 and
    // 6 free offers 3.
    if (algumaCheia) {
        // Back to the lowest free position of each shelf number.
        livre.setSql(QStringLiteral("SELECT I.ID_ITEM_PRATELEIRA\n"
                                    "  FROM OKTRA_PCP.ITEM_PRATELEIRA I\n"
                                    " INNER JOIN OKTRA_PCP.PRATELEIRA P ON P.ID_PRATELEIRA = I.ID_PRATELEIRA\n"
                                    " WHERE ") +
                     candidatas.arg(QStringLiteral("P")) +
                     QStringLiteral("\n   AND I.ID_LOTE_ENTRADA IS NULL\n"
                                    "   AND I.ORDEM = (SELECT MIN(I2.ORDEM)\n"
                                    "                    FROM OKTRA_PCP.ITEM_PRATELEIRA I2\n"
                                    "                   INNER JOIN OKTRA_PCP.PRATELEIRA P2 ON P2.ID_PRATELEIRA = "
                                    "I2.ID_PRATELEIRA\n"
                                    "                   WHERE ") +
                     candidatas.arg(QStringLiteral("P2")) +
                     QStringLiteral("\n                     AND P2.NUMERO_PRATELEIRA = P.NUMERO_PRATELEIRA\n"
                                    "                     AND I2.ID_LOTE_ENTRADA IS NULL)\n"
                                    " ORDER BY P.CORREDOR, P.NUMERO_PRATELEIRA, I.ID_ITEM_PRATELEIRA"));
    } else {
        // The position after the highest one in use, on every candidate shelf.
        livre.setSql(QStringLiteral("SELECT I.ID_ITEM_PRATELEIRA\n"
                                    "  FROM OKTRA_PCP.ITEM_PRATELEIRA I\n"
                                    " INNER JOIN OKTRA_PCP.PRATELEIRA P ON P.ID_PRATELEIRA = I.ID_PRATELEIRA\n"
                                    " WHERE ") +
                     candidatas.arg(QStringLiteral("P")) +
                     QStringLiteral("\n   AND I.ID_LOTE_ENTRADA IS NULL\n"
                                    "   AND I.ORDEM = NVL((SELECT MAX(I2.ORDEM)\n"
                                    "                        FROM OKTRA_PCP.ITEM_PRATELEIRA I2\n"
                                    "                       INNER JOIN OKTRA_PCP.PRATELEIRA P2 ON P2.ID_PRATELEIRA = "
                                    "I2.ID_PRATELEIRA\n"
                                    "                       WHERE ") +
                     candidatas.arg(QStringLiteral("P2")) +
                     QStringLiteral("\n                         AND I2.ID_LOTE_ENTRADA IS NOT NULL), 0) + 1\n"
                                    " ORDER BY P.CORREDOR, P.NUMERO_PRATELEIRA, I.ID_ITEM_PRATELEIRA"));
    }
    prepara(livre);
    livre.open();
    // Only the first row counts: lowest aisle, then shelf number, then slot id. No row gives 0.
    return livre.eof() ? 0.0 : livre.field(0).asFloat();
}

void TRegistrosCaixa::GravaPrateleira()
{
    if (!m_ctx.validouEtq)
        return;
    try {
        Bloco bloco(m_ctx.conexao);
        const double slot = EscolhePrateleira();
        if (slot != 0) {
            db::Query lote(m_ctx.conexao);
            // The lot is looked up by box number and not by the id kept in the label. More than
            // one hit is an error, because the slot holds a single lot id; no hit leaves the slot
            // as it is.
            lote.setSql(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM OKTRA_PCP.LOTE_ENTRADA "
                                       "WHERE NUMERO_CAIXA = :NUMERO_CAIXA"));
            lote.paramByName(QStringLiteral("NUMERO_CAIXA")).setAsString(m_e.numeroCaixa);
            lote.open();
            if (lote.recordCount() > 1)
                throw PesagemError(QStringLiteral("A caixa ") + m_e.numeroCaixa +
                                   QStringLiteral(" pertence a mais de um lote de entrada!"));
            if (!lote.eof()) {
                db::Query u(m_ctx.conexao);
                u.setSql(QStringLiteral("UPDATE OKTRA_PCP.ITEM_PRATELEIRA SET ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA\n"
                                        " WHERE ID_ITEM_PRATELEIRA = :ID_ITEM_PRATELEIRA"));
                u.paramByName(QStringLiteral("ID_LOTE_ENTRADA")).setAsFloat(lote.field(0).asFloat());
                u.paramByName(QStringLiteral("ID_ITEM_PRATELEIRA")).setAsFloat(slot);
                u.execSql();
            }
        }
        bloco.commit();
    } catch (const FimJobEtiqueta &) {
        throw;
    } catch (...) {
        // The undo runs under the prefix 01 and control then returns normally, with neither a
        // message nor FimJobEtiqueta. A transaction owned by the block has already been rolled
        // back at this point.
        CancelaLoteEntrada(QStringLiteral("01-") + textoErro(std::current_exception()));
    }
}

// ---------------------------------------------------------------------------
// Second copy

void TRegistrosCaixa::GravaSegundaVia()
{
    db::Query u(m_ctx.conexao);
    // The flag is set by box number, while the row inserted below uses the label's idLoteEntrada
    // and not idLoteEntradaGerado. Errors go to the caller: this step has no catch and starts no
    // undo of its own.
    u.setSql(QStringLiteral("UPDATE OKTRA_PCP.LOTE_ENTRADA SET segunda_via = 1 WHERE numero_caixa = :numero_caixa"));
    u.paramByName(QStringLiteral("numero_caixa")).setAsString(m_e.numeroCaixa);
    u.execSql();

    db::Query i(m_ctx.conexao);
    i.setSql(QStringLiteral("INSERT INTO OKTRA_PCP.SEGUNDA_VIA (ID_LOTE_ENTRADA, ID_MOTIVO_SEGUNDA_VIA, ESTACAO)\n"
                            "VALUES (:ID_LOTE_ENTRADA, :ID_MOTIVO_SEGUNDA_VIA, :ESTACAO)"));
    BindNumero(i.paramByName(QStringLiteral("ID_LOTE_ENTRADA")), m_e.idLoteEntrada);
    BindNumero(i.paramByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA")), m_e.idMotivoSegundaVia);
    BindTexto(i.paramByName(QStringLiteral("ESTACAO")),
              m_e.nomeTerminal.isEmpty() ? QVariant() : QVariant(m_e.nomeTerminal));
    i.execSql();
}

void TRegistrosCaixa::DesfazSegundaVia()
{
    db::Query u(m_ctx.conexao);
    // Takes back only the flag, by box number again; the row that GravaSegundaVia inserted into
    // SEGUNDA_VIA is not touched.
    u.setSql(QStringLiteral("UPDATE OKTRA_PCP.LOTE_ENTRADA SET segunda_via = 0 WHERE numero_caixa = :numero_caixa"));
    u.paramByName(QStringLiteral("numero_caixa")).setAsString(m_e.numeroCaixa);
    u.execSql();
}

// ---------------------------------------------------------------------------
// Slaughter registry mark

void TRegistrosCaixa::MarcaImpressaoRegistroAbate()
{
    // Shared by both updates. Badges match on their first four characters, so a CRACHA of "12345"
    // also marks "12340" of the same company and slaughter day.
    const QString filtro = QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
                                          "   AND DATA_ABATE = :DATA_ABATE\n"
                                          "   AND SUBSTR(CRACHA, 1, 4) = SUBSTR(:CRACHA, 1, 4)");
    const auto prepara = [&](db::Query &q) {
        BindNumero(q.paramByName(QStringLiteral("CODIGO_EMPRESA")), m_e.codigoEmpresa);
        BindData(q.paramByName(QStringLiteral("DATA_ABATE")), DataDoPedido(m_e.dataAbate));
        q.paramByName(QStringLiteral("CRACHA")).setAsString(m_e.cracha);
    };
    // A second copy is marked only on rows that were already printed, together with the database
    // user. When there is no such row, the count is 0 and control falls through to the ordinary
    // first-print mark.
    if (m_e.seta2ViaImpressa) {
        db::Query u(m_ctx.conexao);
        u.setSql(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET SEGUNDA_VIA = 1, "
                                "USUARIO_SEGUNDA_VIA = :USUARIO_SEGUNDA_VIA\n") +
                 filtro + QStringLiteral("\n   AND NVL(IMPRIMIU, 0) = 1"));
        prepara(u);
        u.paramByName(QStringLiteral("USUARIO_SEGUNDA_VIA")).setAsString(UsuarioBanco(m_ctx.conexao).trimmed());
        if (u.execSql() > 0)
            return;
    }
    db::Query u(m_ctx.conexao);
    u.setSql(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET IMPRIMIU = 1\n") + filtro);
    prepara(u);
    u.execSql();
}

// ---------------------------------------------------------------------------
// Undo

void TRegistrosCaixa::CancelaLoteEntrada(const QString &motivo)
{
    // Shelf and lot are undone according to the label's settings, reprocessing only when
    // reprocessaLoteAnterior got as far as changing the previous lot. With nothing to undo, no
    // transaction is opened.
    const bool prateleira = m_e.atualizaPrateleira;
    const bool lote = m_e.geraLoteEntrada;
    const bool reprocesso = m_e.reprocessamento == 1 && m_ctx.estado.reprocessamentoAplicado;
    if (!prateleira && !lote && !reprocesso)
        return;
    Bloco bloco(m_ctx.conexao);
    // The shelf slot is released before the lot it refers to is deleted. The parts share one
    // block, so when it owns the transaction a failure in one rolls back the others.
    if (prateleira)
        liberaPrateleira();
    if (lote)
        excluiLoteEntrada(motivo);
    if (reprocesso)
        desfazReprocessamento();
    bloco.commit();
}

void TRegistrosCaixa::liberaPrateleira()
{
    db::Query u(m_ctx.conexao);
    u.setSql(QStringLiteral("UPDATE oktra_pcp.item_prateleira SET id_lote_entrada = NULL\n"
                            " WHERE id_lote_entrada = :id_lote_entrada"));
    BindNumero(u.paramByName(QStringLiteral("id_lote_entrada")), m_e.idLoteEntradaGerado);
    u.execSql();
}

void TRegistrosCaixa::excluiLoteEntrada(const QString &motivo)
{
    {
        db::Query v(m_ctx.conexao);
        // These are package variables of the session, not table data: a rollback does not reset
        // them, which is why the flag needs its own cleanup below.
        v.setSql(QStringLiteral("BEGIN oktra_pcp.pkg_lote_entrada.v_cancelando_impressao := 1; "
                                "oktra_pcp.pkg_lote_entrada.v_motivo_nao_impressao := :motivo; END;"));
        v.paramByName(QStringLiteral("motivo")).setAsString(motivo);
        v.execSql();
    }
    // The host's code reads the flag while the lot is deleted; it must never stay
    // set for the session's later deletions, whatever happens here.
    struct Zera {
        QString conexao;
        ~Zera()
        {
            // Runs on leaving the function, after the delete and also when the delete throws.
            // Errors are swallowed because this may happen while another exception is under way.
            try {
                db::Query z(conexao);
                z.setSql(QStringLiteral("BEGIN oktra_pcp.pkg_lote_entrada.v_cancelando_impressao := 0; END;"));
                z.execSql();
            } catch (...) {
            }
        }
    } zera{m_ctx.conexao};

    db::Query d(m_ctx.conexao);
    // Deletes by the id kept before the insert; if that insert had failed, no row matches and
    // nothing is deleted.
    d.setSql(QStringLiteral("DELETE FROM oktra_pcp.lote_entrada WHERE id_lote_entrada = :id_lote_entrada"));
    BindNumero(d.paramByName(QStringLiteral("id_lote_entrada")), m_e.idLoteEntradaGerado);
    d.execSql();
}

void TRegistrosCaixa::desfazReprocessamento()
{
    db::Query u(m_ctx.conexao);
    u.setSql(QStringLiteral("UPDATE OKTRA_PCP.LOTE_ENTRADA SET REPROCESSAMENTO = 0, CANCELADO = 0\n"
                            " WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"));
    BindNumero(u.paramByName(QStringLiteral("ID_LOTE_ENTRADA")), m_e.idLoteAnteriorRep);
    u.execSql();

    // Today on the server, from its first second to 0.99999 of the day.
    const QDateTime inicio(DataServidor(m_ctx.conexao).date(), QTime(0, 0));
    // 0.99999 of 86,400,000 ms is about 86,399,136 ms, so the range ends just after 23:59:59 of
    // the same day.
    const QDateTime fim = inicio.addMSecs(qint64(0.99999 * 86400000.0));
    db::Query d(m_ctx.conexao);
    // Aims at the newest entry the previous lot received today by the server's date. When there is
    // none, MAX gives null, the comparison matches nothing and no row is deleted.
    d.setSql(QStringLiteral("DELETE FROM oktra_pcp.conta_corrente_lote\n"
                            " WHERE id_conta_corrente_lote =\n"
                            "       (SELECT MAX(c.id_conta_corrente_lote)\n"
                            "          FROM oktra_pcp.conta_corrente_lote c\n"
                            "         WHERE c.id_lote_entrada = :id_lote_entrada\n"
                            "           AND c.data_criacao BETWEEN :inicio AND :fim)"));
    BindNumero(d.paramByName(QStringLiteral("id_lote_entrada")), m_e.idLoteAnteriorRep);
    d.paramByName(QStringLiteral("inicio")).setAsDateTime(inicio);
    d.paramByName(QStringLiteral("fim")).setAsDateTime(fim);
    d.execSql();
    // Cleared so that a further cancellation in the same job does not delete another entry.
    m_ctx.estado.reprocessamentoAplicado = false;
}
