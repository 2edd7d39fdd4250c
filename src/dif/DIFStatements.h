#pragma once

#include "db/Query.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <utility>

namespace dif {
// A column or parameter name written in the source: UTF-8, as the accented
// names of the ERP ("Número Carcaça1") are.
inline QString col(const char *nome)
{
    return QString::fromUtf8(nome);
}
} // namespace dif

// The weighing discount factor of the company (first row of PARAMETRO_PESAGEM).
// The defaults are "no discount", what the screen falls back to when the row
// cannot be read.
struct FatorPesagem {
    QString tipoFator = QStringLiteral("K"); // "K" kg, "P" percentage, "A" percentage by sex
    int fator = 0;                           // rounded to a whole number, ties to even
    double multiplicador = 0.0;              // column K: the share of a percentage ("P") discount taken
    double fatorMacho = 0.0;
    double fatorFemea = 0.0;
};

// The named datasets of the DIF weighing screen with their statements,
// parameters and update statements. No widget here: the screen and the weighing
// session open these datasets through the typed helpers below and read their
// rows (the selected item of a selector is the list's current row).
//
// Datasets that hold changes (Q_RegistroAbate, Q_RegistroAbateDIF,
// Q_GravaPesagem, Q_OcorrenciaGrid) have cached updates on: edit/insert/post
// keep the rows in memory and applyUpdates() runs their statements, binding
// every parameter to the row's column of the same name (OLD_x: the value read).
// The hooks of db::Query (onNewRecord, beforePost, afterInsert, afterDelete) are
// free for the session to install.
//
// Every helper closes the dataset, binds its parameters with their declared
// types and opens it; database errors reach the caller as DbError.
class DIFStatements
{
public:
    explicit DIFStatements(const QString &database = QStringLiteral("Data_Base"));
    ~DIFStatements();
    DIFStatements(const DIFStatements &) = delete;
    DIFStatements &operator=(const DIFStatements &) = delete;

    const QString &database() const { return m_database; }

    // Sequences of the keys of new rows (for ProximoSequencial, named as the ERP names them).
    static const QString kSqRegistroAbateDif;        // "OKTRA_PEC.SQ_REGISTRO_ABATE_DIF"
    static const QString kSqCarcacaPesagem;          // "OKTRA_PEC.SQ_CARCACA_PESAGEM"
    static const QString kSqRegistroAbateOcorrencia; // "OKTRA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA"
    // Display format of the weights in the day grid.
    static const QString kFormatoPeso; // "##,###,##0.0"

    // ---- Lists of the selectors (read-only) ----------------------------------
    db::Query Q_SiglaTipificacao; // destinations: ID_TIPIFICACAO_GADO, DESCRICAO, PESAGEM_CARCACA_DIF, DESCONTO, SIGLA,
                                  // GRAXARIA
    db::Query Q_TipificacaoCarcaca; // ID_TIPIFICACAO_CARCACA, DESCRICAO
    db::Query Q_QualidadeCarcaca;   // ID_QUALIDADE_CARCACA, DESCRICAO, ID_CLASSIFICACAO
    db::Query Q_MotivoDIF;          // ID_MOTIVO_ENTRADA_DIF, DESCRICAO_MOTIVO_ENTRADA_DIF, CODIGO_MOTIVO_ENTRADA_DIF
    db::Query Q_Ocorrencia;         // ID_OCORRENCIA_QUALIDADE, CODIGO
    db::Query Q_Endereco;           // id_endereco_almoxarifado, CODIGO_ALMOXARIFADO, DESCRICAO, BUSCA

    // ---- Parameter sets ------------------------------------------------------
    db::Query Q_ParametroCompraGado; // PARAMETROS.* + DESC_API_CLASS_AUTO_CARCACA
    db::Query Q_Parametro;           // selected PARAMETROS columns + LAYOUT_ATIVO
    db::Query qryTaraGrupoEspecie;   // TARA
    db::Query Q_TestaMetodo;         // ID_INTEGRACAO_API of 'ECOTRACE'

    // ---- Carcass, DIF rows, weighing (hold changes) ---------------------------
    db::Query Q_RegistroAbate;
    db::Query Q_RegistroAbateDIF;
    db::Query Q_GravaPesagem;
    // The carcass's DIF row alone (the registration's own, read under the
    // lot's lock; same columns and statements as Q_RegistroAbateDIF).
    db::Query Q_RegistroAbateDIFCarcaca;

    // ---- Day grid, last weighing, occurrences, class, lot count ---------------
    db::Query Q_GridPrincipal;
    db::Query Q_UltimoPeso;
    db::Query Q_OcorrenciaGrid; // holds changes (insert and delete only)
    // A weighed half's occurrences as the reversal deletes them: the same
    // statements as Q_OcorrenciaGrid, which meanwhile holds the occurrences
    // noted for the half accepted at that moment.
    db::Query Q_OcorrenciaEstorno;
    db::Query Q_ClassifPeso;
    db::Query Q_TotalCarcaca;

    // ---- Transaction handle, the lot's lock and traceability sets ---------------
    db::Query Q_Transacao; // "SELECT 1 FROM DUAL"
    // The lot's row, locked to the end of the transaction ("FOR UPDATE"):
    // registrations and reversals of one lot run one at a time, at every station.
    db::Query Q_TravaLote;
    db::Query Q_TravaLoteRegistro; // the same, named by one of the lot's carcasses
    db::Query Q_ExistePesagem;     // QTDE: 1 when the weighing record exists
    // The carcass's classification flags and weighing link, read under the lock.
    db::Query Q_CarcacaAtual;
    db::Query Q_EnviaClassificacaoAbate;
    db::Query Q_EnviaPesoResgate;

    // Opens Q_SiglaTipificacao, Q_TipificacaoCarcaca, Q_QualidadeCarcaca,
    // Q_MotivoDIF and Q_Ocorrencia.
    void abreListas();
    void abreEndereco(double codigoEmpresa);
    void abreParametroCompraGado(double codigoEmpresa);
    void abreParametro(double codigoEmpresa);
    // True when the species group has a tare for the company (row in qryTaraGrupoEspecie).
    bool abreTaraGrupoEspecie(int idGrupo, int codigoEmpresa);
    // True when the traceability integration is configured.
    bool abreTestaMetodo();

    // The carcass lookup. tipoLeitura "C": by the first four characters of the
    // badge (cracha); "R": by idRegistroAbate (traceability label).
    void abreRegistroAbate(const QString &banda, double codigoEmpresa, const QDate &dataAbate, const QString &cracha,
                           const QString &tipoLeitura, double idRegistroAbate);
    void abreRegistroAbateDIF(const QDate &dataAbate);
    void abreRegistroAbateDIFCarcaca(double idRegistroAbate);
    // The carcass's flags and weighing link as they are now (Q_CarcacaAtual).
    void abreCarcacaAtual(double idRegistroAbate);
    // The modify statements of Q_RegistroAbate, Q_RegistroAbateDIFCarcaca and
    // Q_GravaPesagem for one half ("A" or "B"): they write that half's columns
    // and the carcass's shared ones, never the other half's, which another
    // station may have weighed meanwhile.
    void defineBandaGravada(const QString &banda);
    void abreGravaPesagem(double idCarcacaPesagem);
    // Also sets the display format of "Total", "Peso" and PESO2.
    void abreGridPrincipal(const QDate &dataAbate, const QString &nomeTerminal);
    // The station's last weighings, newest first: BANDA, ID_CARCACA_PESAGEM,
    // PESO, PESO_TOTAL, ID_ESPECIE_GADO, ID_REGISTRO_ABATE, SEQUENCIA_ABATE,
    // NUMERO_LOTE, POSSUI_DUAS_BANDAS. The halves the station weighed itself
    // where the table of who weighed which half is installed; else those of
    // the weighing records the station made.
    void abreUltimoPeso(const QDate &dataAbate, const QString &nomeTerminal);
    static QString sqlUltimoPeso(bool porEstacao);

    // OKTRA_PEC.DIF_PESAGEM_ESTACAO (which station weighed which half, the
    // module's own table) is installed: asked once, then kept.
    bool pesagemEstacaoInstalada();
    // The half as weighed by this station (its newest row is the one that
    // counts), in the registration's transaction; nothing without the table.
    void registraPesagemEstacao(double idRegistroAbate, const QString &banda, double idCarcacaPesagem,
                                const QString &nomeTerminal);
    // The half's rows go with its reversal.
    void removePesagemEstacao(double idRegistroAbate, const QString &banda);
    void abreOcorrenciaGrid(double idRegistroAbate, const QString &banda);
    void abreOcorrenciaEstorno(double idRegistroAbate, const QString &banda);
    // ID_CLASSIFICACAO_PESAGEM of the first row is the class (pesoTotal 0 looks up 0.1).
    void abreClassifPeso(double pesoTotal, double idEspecie, double codigoEmpresa);
    // QTDE: halves weighed in the lot; MAIOR_NUMERO_A, MAIOR_NUMERO_B: the
    // highest number their halves A and B carry (0 when none).
    void abreTotalCarcaca(double idLote);
    // Of the open Q_TotalCarcaca: the greater of the count and the highest
    // number, which the lot's next half follows.
    double maiorNumeroDoLote();
    void abreTransacao();
    // Lock the lot's row (on SQLite: the write transaction begins) and hold it to
    // the commit or rollback of the open transaction. Waits for a station that
    // holds it; a lock time-out reaches the caller as DbError.
    void travaLote(double idLoteAbate);
    void travaLoteDoRegistro(double idRegistroAbate);
    bool existePesagem(double idCarcacaPesagem);
    // banda 1 or 2; dif true sends weight -1.
    void abreEnviaClassificacaoAbate(int banda, bool dif, double idLoteAbate, double idRegistroAbate);
    void abreEnviaPesoResgate(double idLoteAbate, double idRegistroAbate);

    // ---- Writes by key, outside the datasets ---------------------------------
    // The reversal of a half ("A" or "B"):
    void excluiRegistroDIF(double idRegistroAbateDif);
    void limpaSaidaBandaDIF(const QString &banda, double idRegistroAbateDif);
    // Its classification leaves the slaughter record.
    void limpaBandaRegistroAbate(const QString &banda, double idCarcacaPesagem);
    // Its weight leaves the weighing record, reclassified by the other half's weight.
    void zeraPesagemBanda(const QString &banda, double idClassificacaoPesagem, double idCarcacaPesagem);
    void excluiPesagem(double idCarcacaPesagem);
    // An occurrence stored without its carcass gets it (the occurrence list has
    // no modify statement).
    void completaOcorrencia(double idRegistroAbateOcorrencia, double idRegistroAbate, const QString &banda);

    // Transactions on Q_Transacao's connection (the module's connection).
    void iniciaTransacao(); // opens one unless one is already open
    bool emTransacao() const;
    void confirmaTransacao(); // commit
    void desfazTransacao();   // rollback; quiet when none is open

    // The first row of PARAMETRO_PESAGEM. Throws db::DbError when the statement
    // fails and PesagemError when there is no row: the caller falls back to
    // FatorPesagem{} (no discount).
    FatorPesagem lerFatorPesagem();

    // The weight rounded to the scale's division by the database's rounding
    // expression (decimais: decimal places of the scale; intervalo: the division
    // 1, 2 or 5 units of the last place). Other divisions, and division 5 with
    // decimais not 1, 2 or 3, return peso unchanged without a database call.
    double arredondaPeso(int decimais, int intervalo, double peso);
    // True when arredondaPeso would ask the database.
    static bool arredondamentoAtivo(int decimais, int intervalo);

    // The rounding statement's text for a division (exposed for the trace and tests).
    static QString sqlArredondaPeso(int intervalo);

private:
    enum class Escrita {
        ExcluiRegistroDIF,
        LimpaSaidaBanda1,
        LimpaSaidaBanda2,
        LimpaBandaA,
        LimpaBandaB,
        ZeraPesagemBanda1,
        ZeraPesagemBanda2,
        ExcluiPesagem,
        CompletaOcorrencia,
        RemovePesagemEstacao,
        GravaPesagemEstacao,
    };
    static QString sqlEscrita(Escrita e);
    // Runs one of the writes above on the module's connection; each parameter
    // is a number except BANDA.
    void executa(Escrita e, std::initializer_list<std::pair<const char *, QVariant>> parametros);

    void definirListas();
    void definirParametros();
    void definirRegistroAbate();
    void definirRegistroAbateDIF();
    void definirRegistroAbateDIFCarcaca();
    void definirGravaPesagem();
    void definirGridPrincipal();
    void definirUltimoPeso();
    void definirOcorrenciaGrid();
    void definirClassificacao();
    void definirRastreabilidade();
    void definirTravas();

    QString m_database;
    std::optional<bool> m_pesagemEstacao;
    bool m_ultimoPesoPorEstacao = false; // the text Q_UltimoPeso holds
    db::Query m_arredonda5;              // rounding statement of division 5, prepared once
    db::Query m_arredonda12;             // rounding statement of divisions 1 and 2
    db::Query m_fatorPesagem;
};
