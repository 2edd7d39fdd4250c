/*
 * Gives the weighing screen's queries one common database and runs the transactions around them.
 * The constructor hands a single database name to the queries and the helper members, and the
 * transaction methods pass that same name to db::Database, so a caller starts, commits or rolls
 * back on the database the queries were given. No transaction state is kept here. The check of the
 * rounding settings stands apart: it depends on its two arguments alone.
 */
#include "DifStatements.h"

#include "db/Database.h"
#include "db/PesagemError.h"

// The schema prefix is part of each name, so it does not depend on the default schema of the
// connected user.
const QString DifStatements::kSqRegistroAbateDif = QStringLiteral("OKTRA_PEC.SQ_REGISTRO_ABATE_DIF");
const QString DifStatements::kSqCarcacaPesagem = QStringLiteral("OKTRA_PEC.SQ_CARCACA_PESAGEM");
const QString DifStatements::kSqRegistroAbateOcorrencia = QStringLiteral("OKTRA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA");
const QString DifStatements::kFormatoPeso = QStringLiteral("##,###,##0.0");

// The members are built from the parameter rather than from m_database, so the order they are
// declared in does not matter.
DifStatements::DifStatements(const QString &database)
    : Q_SiglaTipificacao(database), Q_TipificacaoCarcaca(database), Q_QualidadeCarcaca(database),
      Q_MotivoDIF(database), Q_Ocorrencia(database), Q_Endereco(database), Q_ParametroCompraGado(database),
      Q_Parametro(database), qryTaraGrupoEspecie(database), Q_TestaMetodo(database), Q_RegistroAbate(database),
      Q_RegistroAbateDIF(database), Q_GravaPesagem(database), Q_GridPrincipal(database), Q_UltimoPeso(database),
      Q_OcorrenciaGrid(database), Q_ClassifPeso(database), Q_TotalCarcaca(database), Q_Transacao(database),
      Q_EnviaClassificacaoAbate(database), Q_EnviaPesoResgate(database), m_database(database),
      m_arredonda5(database), m_arredonda12(database), m_fatorPesagem(database)
{
}

DifStatements::~DifStatements() = default;

// First commit: the statements follow.
void DifStatements::abreListas() {}
void DifStatements::abreEndereco(double) {}
void DifStatements::abreParametroCompraGado(double) {}
void DifStatements::abreParametro(double) {}
bool DifStatements::abreTaraGrupoEspecie(int, int) { return false; }
bool DifStatements::abreTestaMetodo() { return false; }
void DifStatements::abreRegistroAbate(const QString &, double, const QDate &, const QString &, const QString &, double) {}
void DifStatements::abreRegistroAbateDIF(const QDate &) {}
void DifStatements::abreGravaPesagem(double) {}
void DifStatements::abreGridPrincipal(const QDate &, const QString &) {}
void DifStatements::abreUltimoPeso(const QDate &, const QString &) {}
void DifStatements::abreOcorrenciaGrid(double, const QString &) {}
void DifStatements::abreClassifPeso(double, double, double) {}
void DifStatements::abreTotalCarcaca(double) {}
void DifStatements::abreTransacao() {}
void DifStatements::abreEnviaClassificacaoAbate(int, bool, double, double) {}
void DifStatements::abreEnviaPesoResgate(double, double) {}
void DifStatements::iniciaTransacao() { db::Database::startTransaction(m_database); }
// Asked of db::Database at each call, so no local flag can fall out of step after a commit or a
// rollback.
bool DifStatements::emTransacao() const { return db::Database::inTransaction(m_database); }
void DifStatements::confirmaTransacao() { db::Database::commit(m_database); }
void DifStatements::desfazTransacao() { db::Database::rollback(m_database); }
FatorPesagem DifStatements::lerFatorPesagem() { throw PesagemError(QStringLiteral("PARAMETRO_PESAGEM")); }
bool DifStatements::arredondamentoAtivo(int decimais, int intervalo)
{
    // Intervals other than 1, 2 and 5, zero included, turn rounding off whatever the decimals.
    if (intervalo != 1 && intervalo != 2 && intervalo != 5)
        return false;
    // Interval 5 also needs 1 to 3 decimals; 1 and 2 take any number. So (0, 5) and (4, 5) give
    // false, (3, 5) and (0, 2) give true.
    return !(intervalo == 5 && (decimais < 1 || decimais > 3));
}
double DifStatements::arredondaPeso(int, int, double peso) { return peso; }
QString DifStatements::sqlArredondaPeso(int) { return {}; }
