/*
 * Holds the SQL datasets of the weighing screen and the calls that run them. The constructor gives
 * the datasets their texts; after that an open helper closes its dataset, binds the parameters and
 * opens it, and the caller reads the rows from the public member. Writes by key take another path:
 * a small method picks a statement and executa runs it on a query of its own. Both paths use the
 * same database name, so they share the transaction that iniciaTransacao opens. A registration or
 * reversal therefore begins the transaction, takes the lot's lock, reads the current rows, writes,
 * and then commits or rolls back. The weighing factor and the rounding of weights are also asked
 * of the database here.
 */
#include "DIFStatements.h"

#include "db/Database.h"
#include "base/PesagemError.h"

#include <algorithm>
#include <cmath>

const QString DIFStatements::kSqRegistroAbateDif = QStringLiteral("OKTRA_PEC.SQ_REGISTRO_ABATE_DIF");
const QString DIFStatements::kSqCarcacaPesagem = QStringLiteral("OKTRA_PEC.SQ_CARCACA_PESAGEM");
const QString DIFStatements::kSqRegistroAbateOcorrencia = QStringLiteral("OKTRA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA");
const QString DIFStatements::kFormatoPeso = QStringLiteral("##,###,##0.0");

namespace {

// For statements that get no parameter from this class. The close comes first so that the
// statement runs again and the rows are those of this call, not those of an earlier open.
void reabrir(db::Query &q)
{
    q.close();
    q.open();
}

} // namespace

// The datasets are built from the argument and not from m_database: members are initialised in the
// order of their declaration, and m_database is declared after the public datasets, so it does not
// exist yet when they are built. It is kept for the queries that executa and
// pesagemEstacaoInstalada create later.
DIFStatements::DIFStatements(const QString &database)
    : Q_SiglaTipificacao(database), Q_TipificacaoCarcaca(database), Q_QualidadeCarcaca(database), Q_MotivoDIF(database),
      Q_Ocorrencia(database), Q_Endereco(database), Q_ParametroCompraGado(database), Q_Parametro(database),
      qryTaraGrupoEspecie(database), Q_TestaMetodo(database), Q_RegistroAbate(database), Q_RegistroAbateDIF(database),
      Q_GravaPesagem(database), Q_RegistroAbateDIFCarcaca(database), Q_GridPrincipal(database), Q_UltimoPeso(database),
      Q_OcorrenciaGrid(database), Q_OcorrenciaEstorno(database), Q_ClassifPeso(database), Q_TotalCarcaca(database),
      Q_Transacao(database), Q_TravaLote(database), Q_TravaLoteRegistro(database), Q_ExistePesagem(database),
      Q_CarcacaAtual(database), Q_EnviaClassificacaoAbate(database), Q_EnviaPesoResgate(database), m_database(database),
      m_arredonda5(database), m_arredonda12(database), m_fatorPesagem(database)
{
    definirListas();
    definirParametros();
    definirRegistroAbate();
    definirRegistroAbateDIF();
    definirRegistroAbateDIFCarcaca();
    definirGravaPesagem();
    definirGridPrincipal();
    // The text set here has to be the one for porEstacao false, because m_ultimoPesoPorEstacao
    // starts as false and abreUltimoPeso replaces the text only when the answer differs from that
    // flag.
    definirUltimoPeso();
    definirOcorrenciaGrid();
    definirClassificacao();
    definirRastreabilidade();
    definirTravas();
    Q_Transacao.setSql(QStringLiteral("SELECT 1 FROM DUAL"));
    m_arredonda5.setSql(sqlArredondaPeso(5));
    // The 1 stands for division 2 as well: the text differs only for division 5, and the division
    // itself arrives as the parameter fator_intervalo.
    m_arredonda12.setSql(sqlArredondaPeso(1));
    m_fatorPesagem.setSql(QStringLiteral("SELECT Tipo_Fator, Fator, K, fator_macho, fator_femea\n"
                                         "  FROM OKTRA_PEC.PARAMETRO_PESAGEM"));
}

DIFStatements::~DIFStatements() = default;

// ---- open helpers ------------------------------------------------------------------------

void DIFStatements::abreListas()
{
    reabrir(Q_SiglaTipificacao);
    reabrir(Q_TipificacaoCarcaca);
    reabrir(Q_QualidadeCarcaca);
    reabrir(Q_MotivoDIF);
    reabrir(Q_Ocorrencia);
}

void DIFStatements::abreEndereco(double codigoEmpresa)
{
    Q_Endereco.close();
    // The company code arrives as a double but is bound as a whole number; the cast drops any
    // fraction. The other helpers that take the code as a double do the same.
    Q_Endereco.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(qint64(codigoEmpresa));
    Q_Endereco.open();
}

void DIFStatements::abreParametroCompraGado(double codigoEmpresa)
{
    Q_ParametroCompraGado.close();
    Q_ParametroCompraGado.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(qint64(codigoEmpresa));
    Q_ParametroCompraGado.open();
}

void DIFStatements::abreParametro(double codigoEmpresa)
{
    Q_Parametro.close();
    Q_Parametro.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(qint64(codigoEmpresa));
    Q_Parametro.open();
}

bool DIFStatements::abreTaraGrupoEspecie(int idGrupo, int codigoEmpresa)
{
    qryTaraGrupoEspecie.close();
    qryTaraGrupoEspecie.paramByName(QStringLiteral("id_grupo_especie")).setAsInteger(idGrupo);
    qryTaraGrupoEspecie.paramByName(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    qryTaraGrupoEspecie.open();
    return !qryTaraGrupoEspecie.isEmpty();
}

bool DIFStatements::abreTestaMetodo()
{
    reabrir(Q_TestaMetodo);
    return !Q_TestaMetodo.isEmpty();
}

// The badge and the record's key are both bound whatever tipoLeitura says, since the statement
// holds both parameters and chooses between them itself. The caller still has to pass some value
// for the one that does not count.
void DIFStatements::abreRegistroAbate(const QString &banda, double codigoEmpresa, const QDate &dataAbate,
                                      const QString &cracha, const QString &tipoLeitura, double idRegistroAbate)
{
    Q_RegistroAbate.close();
    Q_RegistroAbate.paramByName(QStringLiteral("BANDA")).setAsString(banda);
    Q_RegistroAbate.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(qint64(codigoEmpresa));
    Q_RegistroAbate.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(dataAbate);
    Q_RegistroAbate.paramByName(QStringLiteral("CRACHA")).setAsString(cracha);
    Q_RegistroAbate.paramByName(QStringLiteral("TIPO_LEITURA")).setAsString(tipoLeitura);
    Q_RegistroAbate.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(idRegistroAbate);
    Q_RegistroAbate.open();
}

void DIFStatements::abreRegistroAbateDIF(const QDate &dataAbate)
{
    Q_RegistroAbateDIF.close();
    Q_RegistroAbateDIF.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(dataAbate);
    Q_RegistroAbateDIF.open();
}

void DIFStatements::abreRegistroAbateDIFCarcaca(double idRegistroAbate)
{
    Q_RegistroAbateDIFCarcaca.close();
    Q_RegistroAbateDIFCarcaca.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(idRegistroAbate);
    Q_RegistroAbateDIFCarcaca.open();
}

// To decide on a write, call this after travaLote or travaLoteDoRegistro in the same transaction.
// Without the lock another station could change the carcass between this read and the write.
void DIFStatements::abreCarcacaAtual(double idRegistroAbate)
{
    Q_CarcacaAtual.close();
    Q_CarcacaAtual.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(idRegistroAbate);
    Q_CarcacaAtual.open();
}

void DIFStatements::abreGravaPesagem(double idCarcacaPesagem)
{
    Q_GravaPesagem.close();
    Q_GravaPesagem.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idCarcacaPesagem);
    Q_GravaPesagem.open();
}

void DIFStatements::abreGridPrincipal(const QDate &dataAbate, const QString &nomeTerminal)
{
    Q_GridPrincipal.close();
    Q_GridPrincipal.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(dataAbate);
    Q_GridPrincipal.paramByName(QStringLiteral("NOME_TERMINAL")).setAsString(nomeTerminal);
    Q_GridPrincipal.open();
}

void DIFStatements::abreUltimoPeso(const QDate &dataAbate, const QString &nomeTerminal)
{
    Q_UltimoPeso.close();
    const bool porEstacao = pesagemEstacaoInstalada();
    // The text is exchanged before the parameters are bound, as they belong to the text. With the
    // table installed, the first call finds false against true and sets the new text; later calls
    // find both true and leave it alone.
    if (porEstacao != m_ultimoPesoPorEstacao) {
        Q_UltimoPeso.setSql(sqlUltimoPeso(porEstacao));
        m_ultimoPesoPorEstacao = porEstacao;
    }
    Q_UltimoPeso.paramByName(QStringLiteral("data_abate")).setAsDate(dataAbate);
    Q_UltimoPeso.paramByName(QStringLiteral("nome_terminal")).setAsString(nomeTerminal);
    Q_UltimoPeso.open();
}

namespace {

// Serves both occurrence datasets, which take the same two parameters; only the dataset passed in
// is closed and reopened, so the rows of the other one stay as they are.
void abreOcorrencias(db::Query &q, double idRegistroAbate, const QString &banda)
{
    q.close();
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(idRegistroAbate);
    q.paramByName(QStringLiteral("BANDA")).setAsString(banda);
    q.open();
}

} // namespace

void DIFStatements::abreOcorrenciaGrid(double idRegistroAbate, const QString &banda)
{
    abreOcorrencias(Q_OcorrenciaGrid, idRegistroAbate, banda);
}

void DIFStatements::abreOcorrenciaEstorno(double idRegistroAbate, const QString &banda)
{
    abreOcorrencias(Q_OcorrenciaEstorno, idRegistroAbate, banda);
}

void DIFStatements::abreClassifPeso(double pesoTotal, double idEspecie, double codigoEmpresa)
{
    Q_ClassifPeso.close();
    Q_ClassifPeso.paramByName(QStringLiteral("PESO_TOTAL")).setAsFloat(pesoTotal);
    Q_ClassifPeso.paramByName(QStringLiteral("ID_ESPECIE_GADO")).setAsFloat(idEspecie);
    Q_ClassifPeso.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(qint64(codigoEmpresa));
    Q_ClassifPeso.open();
}

void DIFStatements::abreTotalCarcaca(double idLote)
{
    Q_TotalCarcaca.close();
    Q_TotalCarcaca.paramByName(QStringLiteral("id_lote_abate")).setAsFloat(idLote);
    Q_TotalCarcaca.open();
}

// Needs abreTotalCarcaca first, and the lot's lock if the number is to be used for a new half, or
// two stations could read the same one. The count alone is not enough once numbers have gaps: with
// QTDE 7, MAIOR_NUMERO_A 9 and MAIOR_NUMERO_B 8 the result is 9, so the next half follows as 10,
// while counting on from 7 would give 8 a second time.
double DIFStatements::maiorNumeroDoLote()
{
    db::Query &t = Q_TotalCarcaca;
    return std::max({t.fieldByName(QStringLiteral("QTDE")).asFloat(),
                     t.fieldByName(QStringLiteral("MAIOR_NUMERO_A")).asFloat(),
                     t.fieldByName(QStringLiteral("MAIOR_NUMERO_B")).asFloat()});
}

void DIFStatements::abreTransacao()
{
    reabrir(Q_Transacao);
}

// Call iniciaTransacao before this: the lock lasts only as long as the transaction it was taken
// in.
void DIFStatements::travaLote(double idLoteAbate)
{
    Q_TravaLote.close();
    Q_TravaLote.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(idLoteAbate);
    Q_TravaLote.open();
    // The rows are of no interest, only the lock. It belongs to the transaction and not to the
    // dataset, so closing does not release it.
    Q_TravaLote.close();
}

void DIFStatements::travaLoteDoRegistro(double idRegistroAbate)
{
    Q_TravaLoteRegistro.close();
    Q_TravaLoteRegistro.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(idRegistroAbate);
    Q_TravaLoteRegistro.open();
    Q_TravaLoteRegistro.close();
}

// Neither opens nor commits a transaction: the write is part of the one the caller has open, and a
// DbError passes through so that the caller can roll back. The names in the list must match the
// parameters in the text of sqlEscrita.
void DIFStatements::executa(Escrita e, std::initializer_list<std::pair<const char *, QVariant>> parametros)
{
    db::Query q(m_database);
    q.setSql(sqlEscrita(e));
    for (const auto &[nome, valor] : parametros) {
        db::Param &p = q.paramByName(QString::fromUtf8(nome));
        // The type of the value decides the binding: a QString goes as text, anything else as a
        // number. A key passed as a QString would thus be bound as text, and a value that QVariant
        // cannot convert to a number would be bound as 0.
        if (valor.typeId() == QMetaType::QString)
            p.setAsString(valor.toString());
        else
            p.setAsFloat(valor.toDouble());
    }
    q.execSql();
}

void DIFStatements::excluiRegistroDIF(double idRegistroAbateDif)
{
    executa(Escrita::ExcluiRegistroDIF, {{"ID_REGISTRO_ABATE_DIF", idRegistroAbateDif}});
}

void DIFStatements::limpaSaidaBandaDIF(const QString &banda, double idRegistroAbateDif)
{
    // Only a capital "A" selects half 1 here and everything else half 2, while
    // limpaBandaRegistroAbate and zeraPesagemBanda test for "B" and send everything else to the
    // first half. Callers must pass exactly "A" or "B" for the three to act on the same half.
    executa(banda == QLatin1String("A") ? Escrita::LimpaSaidaBanda1 : Escrita::LimpaSaidaBanda2,
            {{"ID_REGISTRO_ABATE_DIF", idRegistroAbateDif}});
}

void DIFStatements::limpaBandaRegistroAbate(const QString &banda, double idCarcacaPesagem)
{
    executa(banda == QLatin1String("B") ? Escrita::LimpaBandaB : Escrita::LimpaBandaA,
            {{"ID_CARCACA_PESAGEM", idCarcacaPesagem}});
}

// The class has to be known before the call: it is looked up with abreClassifPeso from the weight
// that remains, and this method only stores it.
void DIFStatements::zeraPesagemBanda(const QString &banda, double idClassificacaoPesagem, double idCarcacaPesagem)
{
    executa(banda == QLatin1String("B") ? Escrita::ZeraPesagemBanda2 : Escrita::ZeraPesagemBanda1,
            {{"ID_CLASSIFICACAO_PESAGEM", idClassificacaoPesagem}, {"ID_CARCACA_PESAGEM", idCarcacaPesagem}});
}

void DIFStatements::excluiPesagem(double idCarcacaPesagem)
{
    executa(Escrita::ExcluiPesagem, {{"ID_CARCACA_PESAGEM", idCarcacaPesagem}});
}

void DIFStatements::completaOcorrencia(double idRegistroAbateOcorrencia, double idRegistroAbate, const QString &banda)
{
    executa(Escrita::CompletaOcorrencia, {{"ID_REGISTRO_ABATE", idRegistroAbate},
                                          {"BANDA", banda},
                                          {"ID_REGISTRO_ABATE_OCORRENCIA", idRegistroAbateOcorrencia}});
}

bool DIFStatements::pesagemEstacaoInstalada()
{
    // A plant that has not installed the table yet keeps working without it
    // (the reversal then goes by the weighing records the station made). A
    // failing statement leaves an open transaction usable: the statement
    // runner's savepoint on PostgreSQL, the statement alone elsewhere.
    if (!m_pesagemEstacao) {
        // Only whether the statement runs matters. WHERE 1 = 0 keeps it from counting rows, so the
        // size of the table makes no difference.
        try {
            db::Query q(m_database,
                        QStringLiteral("SELECT COUNT(*) QTDE FROM OKTRA_PEC.DIF_PESAGEM_ESTACAO WHERE 1 = 0"));
            q.open();
            m_pesagemEstacao = true;
        } catch (const DbError &) {
            // Any DbError counts as not installed, and the answer is kept as long as this object
            // lives: a table installed meanwhile is noticed only by a new DIFStatements.
            m_pesagemEstacao = false;
        }
    }
    // Both branches above have set the value by now; an exception of another type leaves it unset
    // and does not reach this line.
    return *m_pesagemEstacao;
}

void DIFStatements::registraPesagemEstacao(double idRegistroAbate, const QString &banda, double idCarcacaPesagem,
                                           const QString &nomeTerminal)
{
    // An older row of the half (weighed again after the ERP undid it) stays
    // behind the new one: the last weighings read a half's newest row only.
    if (!pesagemEstacaoInstalada())
        return;
    executa(Escrita::GravaPesagemEstacao, {{"ID_REGISTRO_ABATE", idRegistroAbate},
                                           {"BANDA", banda},
                                           {"ID_CARCACA_PESAGEM", idCarcacaPesagem},
                                           {"NOME_TERMINAL", nomeTerminal}});
}

void DIFStatements::removePesagemEstacao(double idRegistroAbate, const QString &banda)
{
    if (pesagemEstacaoInstalada())
        executa(Escrita::RemovePesagemEstacao, {{"ID_REGISTRO_ABATE", idRegistroAbate}, {"BANDA", banda}});
}

bool DIFStatements::existePesagem(double idCarcacaPesagem)
{
    Q_ExistePesagem.close();
    Q_ExistePesagem.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsFloat(idCarcacaPesagem);
    Q_ExistePesagem.open();
    // The result is taken before the close, while the row can still be read, and the emptiness
    // test comes first so that the field is read only from an existing row.
    const bool existe = !Q_ExistePesagem.isEmpty() && Q_ExistePesagem.fieldByName(QStringLiteral("QTDE")).asFloat() > 0;
    Q_ExistePesagem.close();
    return existe;
}

void DIFStatements::abreEnviaClassificacaoAbate(int banda, bool dif, double idLoteAbate, double idRegistroAbate)
{
    db::Query &q = Q_EnviaClassificacaoAbate;
    q.close();
    q.paramByName(QStringLiteral("banda")).setAsInteger(banda);
    q.paramByName(QStringLiteral("dif")).setAsInteger(dif ? 1 : 0);
    // The statement names the lot twice under two parameters, and both must receive the same lot.
    q.paramByName(QStringLiteral("id_lote_abate_1")).setAsFloat(idLoteAbate);
    q.paramByName(QStringLiteral("id_lote_abate_2")).setAsFloat(idLoteAbate);
    q.paramByName(QStringLiteral("id_registro_abate")).setAsFloat(idRegistroAbate);
    q.open();
}

void DIFStatements::abreEnviaPesoResgate(double idLoteAbate, double idRegistroAbate)
{
    db::Query &q = Q_EnviaPesoResgate;
    q.close();
    q.paramByName(QStringLiteral("id_lote_abate")).setAsFloat(idLoteAbate);
    q.paramByName(QStringLiteral("id_registro_abate")).setAsFloat(idRegistroAbate);
    q.open();
}

// ---- transactions ----------------------------------------------------------------------------

void DIFStatements::iniciaTransacao()
{
    // The transaction is addressed by database name, so Q_Transacao need not be open. It covers
    // the other datasets and executa as well, because they were all built with that name.
    db::Database::startTransaction(Q_Transacao.databaseName());
}
bool DIFStatements::emTransacao() const
{
    return db::Database::inTransaction(Q_Transacao.databaseName());
}
void DIFStatements::confirmaTransacao()
{
    db::Database::commit(Q_Transacao.databaseName());
}
void DIFStatements::desfazTransacao()
{
    db::Database::rollback(Q_Transacao.databaseName());
}

// ---- weighing factor and rounding ----------------------------------------------------------------

FatorPesagem DIFStatements::lerFatorPesagem()
{
    // The close also tidies up after a call that threw for want of a row, which leaves the dataset
    // open.
    m_fatorPesagem.close();
    m_fatorPesagem.open();
    if (m_fatorPesagem.isEmpty())
        throw PesagemError(QStringLiteral("PARAMETRO_PESAGEM sem registro"));
    FatorPesagem f;
    f.tipoFator = m_fatorPesagem.fieldByName(QStringLiteral("Tipo_Fator")).asString();
    // A bare cast to int would cut 2.9 down to 2. Rounding first gives 3, and in the default
    // rounding mode 2.5 gives 2 and 3.5 gives 4.
    f.fator = int(std::nearbyint(m_fatorPesagem.fieldByName(QStringLiteral("Fator")).asFloat()));
    f.multiplicador = m_fatorPesagem.fieldByName(QStringLiteral("K")).asFloat();
    f.fatorMacho = m_fatorPesagem.fieldByName(QStringLiteral("fator_macho")).asFloat();
    f.fatorFemea = m_fatorPesagem.fieldByName(QStringLiteral("fator_femea")).asFloat();
    m_fatorPesagem.close();
    return f;
}

// Division 5 has a limit on the decimals because its statement rounds to one place fewer and so
// needs a place to give up. For example, division 2 with 0 decimals is active, division 5 with 0
// decimals is not, and division 10 never is.
bool DIFStatements::arredondamentoAtivo(int decimais, int intervalo)
{
    if (intervalo != 1 && intervalo != 2 && intervalo != 5)
        return false;
    return !(intervalo == 5 && (decimais < 1 || decimais > 3));
}

// Both texts first round to the scale's decimals and keep that value when it is a multiple of the
// step; they differ only in what happens to the rest.
QString DIFStatements::sqlArredondaPeso(int intervalo)
{
    QString s = QStringLiteral("select ") +
                QStringLiteral("case when mod(round(:peso,:decimais),:fator_intervalo) = 0 ") +
                QStringLiteral("then round(:peso,:decimais) ");
    // Division 5 drops the last place: with 1 decimal and step 0.5, 102.5 stays and 102.8 becomes
    // 103. The other text adds the remainder, which for division 2 is one unit of the last place,
    // half a step: with step 0.2, 102.3 leaves 0.1 and becomes 102.4. For division 1 a rounded
    // value is already a multiple, so it is plain rounding.
    if (intervalo == 5)
        s += QStringLiteral("else decode( :decimais, 1, round(:peso) , round(:peso, (:decimais - 1) ))");
    else
        s += QStringLiteral("else round(:peso,:decimais) + mod(round(:peso,:decimais),:fator_intervalo)");
    s += QStringLiteral(" end peso from dual");
    return s;
}

double DIFStatements::arredondaPeso(int decimais, int intervalo, double peso)
{
    if (!arredondamentoAtivo(decimais, intervalo))
        return peso;
    // The guard above has let through only 1, 2 and 5, so whatever is not 5 belongs to the shared
    // statement.
    db::Query &q = intervalo == 5 ? m_arredonda5 : m_arredonda12;
    q.close();
    q.paramByName(QStringLiteral("peso")).setAsFloat(peso);
    q.paramByName(QStringLiteral("decimais")).setAsInteger(decimais);
    // The step in units of the weight: division 5 with 1 decimal gives 5 / 10 = 0.5, division 2
    // with 2 decimals gives 2 / 100 = 0.02.
    q.paramByName(QStringLiteral("fator_intervalo")).setAsFloat(intervalo / std::pow(10.0, decimais));
    q.open();
    const db::Field f = q.fieldByName(QStringLiteral("peso"));
    // A missing or null result is raised as an error with the statement's text, so that it cannot
    // pass for a weight. The dataset then stays open until the close at the start of the next
    // call.
    if (q.isEmpty() || f.isNull())
        throw DbError(QStringLiteral("Arredondamento do peso sem resultado"), q.sqlText());
    const double r = f.asFloat();
    q.close();
    return r;
}
