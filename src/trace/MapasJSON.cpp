/*
 * Holds the tables that tie a dataset column to the JSON member it fills and to the member's type,
 * in that order within each entry. Each function builds its table on the first call and returns a
 * reference to the same constant list from then on, so callers may keep the reference but not
 * change the list. Column names belong to one dataset: SEQUENCIA fills nr_escala_abate in one
 * table and in_nr_sequencial in others.
 */
#include "trace/MapasJSON.h"

namespace MapasJSON {

namespace {
using T = TJSONTipoCampo;
// Members the service expects but the schedule query has no column for.
const QString kSemColuna = QStringLiteral(" ");
} // namespace

// Five entries share kSemColuna, so the first name is no unique key here, while the member names
// are. The property (faz_) and the producer (prod_) have separate address columns:
// PROPRIEDADE_CIDADE fills faz_cidade, CIDADE fills prod_cidade. Only qtde is an integer;
// nr_escala_abate is text here but tpInteger in MapaClassificacaoAbate, so types can't be copied
// between tables.
const TMapaJSON &MapaEscalaAbate()
{
    static const TMapaJSON mapa{
        {"NUMERO_ORDEM_PRODUCAO", "nr_op", T::tpString},
        {"DATA_ABATE", "dt_abate", T::tpDate},
        {"CNPJ_FRIGORIFICO", "cnpj_emp_destino", T::tpString},
        {"PROPRIEDADE_RURAL", "faz_nome", T::tpString},
        {"NUMERO_CAR", "faz_num_car", T::tpString},
        {"INCRA", "faz_num_incra", T::tpString},
        {kSemColuna, "faz_num_lar_lau", T::tpString},
        {kSemColuna, "faz_num_licenca_ambiental", T::tpString},
        {kSemColuna, "faz_num_licenca_operacao", T::tpString},
        {"NIRF", "faz_num_nirf", T::tpString},
        {kSemColuna, "faz_num_sisbov", T::tpString},
        {"PROPRIEDADE_ENDERECO", "faz_endereco", T::tpString},
        {"PROPRIEDADE_CIDADE", "faz_cidade", T::tpString},
        {"PROPRIEDADE_ESTADO", "faz_estado", T::tpString},
        {"PROPRIEDADE_CEP", "faz_cep", T::tpString},
        {"ID_LOTE_ECOTRACE", "nr_lote_abate", T::tpString},
        {"SEQUENCIA", "nr_escala_abate", T::tpString},
        {"SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", T::tpString},
        {"CURRAIS", "nr_currais", T::tpString},
        {"SIGLA", "mercado", T::tpString},
        {"QUANTIDADE", "qtde", T::tpInteger},
        {"ESPECIE", "tipo_animal", T::tpString},
        {"GTAS", "gtas", T::tpString},
        {"NOME_PRODUTOR", "prod_nome_razaosocial", T::tpString},
        {"CNPJ_PROPRIEDADE", "prod_cpf_cnpj", T::tpString},
        {"INSCRICAO_PRODUTOR", "prod_num_ie", T::tpString},
        {"NUMERO_RG", "prod_rg", T::tpString},
        {"RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", T::tpString},
        {"DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", T::tpDate},
        {"ENDERECO", "prod_endereco", T::tpString},
        {"CIDADE", "prod_cidade", T::tpString},
        {"UF", "prod_estado", T::tpString},
        {"CEP", "prod_cep", T::tpString},
        {"E_MAIL", "prod_email", T::tpString},
        {kSemColuna, "dt_alteracao_escala", T::tpDate},
        {"NUMERO_MONITORAMENTO_TAC", "id_monitoramento", T::tpString},
    };
    return mapa;
}

// numero is text as well: as a number it would lose any leading zeros.
const TMapaJSON &MapaNotasFiscais()
{
    static const TMapaJSON mapa{
        {"CHAVE_ACESSO", "chave", T::tpString},
        {"NUMERO_NOTA_FISCAL_PRODUTOR", "numero", T::tpString},
        {"SERIE", "serie", T::tpString},
    };
    return mapa;
}

// A member is its column with in_ in front, except in_flag_contusao, in_dt_abate,
// in_nr_escala_abate and in_dif, so the names can't be derived by rule. Types vary among the id
// columns too: id_empresa_abate is text and id_destino_mercado tpNumeric, the rest integers.
const TMapaJSON &MapaClassificacaoAbate()
{
    static const TMapaJSON mapa{
        {"id_acabamento", "in_id_acabamento", T::tpInteger},
        {"id_conformacao", "in_id_conformacao", T::tpInteger},
        {"id_contusao", "in_flag_contusao", T::tpInteger},
        {"data_abate", "in_dt_abate", T::tpDate},
        {"id_destino_abate", "in_id_destino_abate", T::tpInteger},
        {"id_destino_mercado", "in_id_destino_mercado", T::tpNumeric},
        {"st_genero_animal", "in_st_genero_animal", T::tpString},
        {"st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", T::tpString},
        {"id_escala_abate", "in_nr_escala_abate", T::tpInteger},
        {"id_empresa_abate", "in_id_empresa_abate", T::tpString},
        {"st_forn_ie", "in_st_forn_ie", T::tpString},
        {"id_status_integracao", "in_id_status_integracao", T::tpInteger},
        {"nr_banda", "in_nr_banda", T::tpInteger},
        {"id_maturidade", "in_id_maturidade", T::tpInteger},
        {"nr_lote_abate", "in_nr_lote_abate", T::tpString},
        {"id_raca", "in_id_raca", T::tpInteger},
        {"nr_sequencial", "in_nr_sequencial", T::tpInteger},
        {"nr_sequencial_final", "in_nr_sequencial_final", T::tpInteger},
        {"st_sisbov", "in_st_sisbov", T::tpString},
        {"st_chip", "in_st_chip", T::tpString},
        {"peso", "in_peso", T::tpNumeric},
        {"in_dif", "in_dif", T::tpString},
        {"cod_barra_ind", "in_cod_barra_ind", T::tpString},
    };
    return mapa;
}

// The order matters: MapaAtualizaPeso takes the first four entries by position.
const TMapaJSON &MapaPesoResgate()
{
    static const TMapaJSON mapa{
        {"DATA_ABATE", "in_dt_abate", T::tpDate},
        {"SEQUENCIA", "in_nr_sequencial", T::tpInteger},
        {"CARCACA", "in_nr_banda", T::tpInteger},
        {"PESO", "in_peso", T::tpNumeric},
        {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", T::tpString},
    };
    return mapa;
}

const TMapaJSON &MapaAtualizaPeso()
{
    // A copy of DATA_ABATE, SEQUENCIA, CARCACA and PESO, leaving out the lot. An entry inserted
    // before PESO in MapaPesoResgate would push PESO out of this table; one added after it changes
    // nothing here.
    static const TMapaJSON mapa = MapaPesoResgate().mid(0, 4);
    return mapa;
}

const TMapaJSON &MapaCancelaPeso()
{
    // The lot without the weight. PESO stands between CARCACA and the lot in MapaPesoResgate, so
    // no single slice gives this list, and a renamed column or member has to be changed in both.
    static const TMapaJSON mapa{
        {"DATA_ABATE", "in_dt_abate", T::tpDate},
        {"SEQUENCIA", "in_nr_sequencial", T::tpInteger},
        {"CARCACA", "in_nr_banda", T::tpInteger},
        {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", T::tpString},
    };
    return mapa;
}

const TMapaJSON &MapaCorrelacionamento()
{
    // Members start with v_ here, not in_, and the st_ of a column is dropped: st_forn_ie fills
    // v_forn_ie. forn_nfs fills v_forn_nfes, spelled differently.
    static const TMapaJSON mapa{
        {"data_abate", "v_dt_abate", T::tpDate},
        {"st_forn_cpf_cnpj", "v_forn_cpf_cnpj", T::tpString},
        {"st_forn_ie", "v_forn_ie", T::tpString},
        {"forn_nfs", "v_forn_nfes", T::tpString},
        {"nr_lote_abate", "v_nr_lote_abate", T::tpString},
        {"nr_sequencial", "v_nr_sequencial", T::tpInteger},
        {"nr_sequencial_final", "v_nr_sequencial_final", T::tpInteger},
        {"id_escala_abate", "v_nr_escala_abate", T::tpInteger},
    };
    return mapa;
}

const TMapaJSON &MapaCodigoBarras()
{
    // The date column is dt_abate, where the other tables that carry a date read data_abate or
    // DATA_ABATE; ignoring case does not bridge that difference.
    static const TMapaJSON mapa{
        {"dt_abate", "in_dt_abate", T::tpDate},
        {"nr_sequencial", "in_nr_sequencial", T::tpInteger},
        {"nr_lote_abate", "in_nr_lote_abate", T::tpString},
        {"nr_lado", "in_nr_lado", T::tpInteger},
    };
    return mapa;
}

} // namespace MapasJSON
