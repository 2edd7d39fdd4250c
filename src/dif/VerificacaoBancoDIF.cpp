/*
 * Checks that the plant's database holds what the DIF weighing reaches and gives back one result
 * for each thing looked at. The table of objects is compared with Oracle's dictionary first; then,
 * where the tables they need were not reported missing, the company's row, its slaughter
 * parameters and the station's parameters are looked up. Query errors become results instead of
 * leaving the check, so one failing statement does not hide the findings of the others. On
 * opening, the failures alone are gathered into one message for the operator, while the caller
 * receives the whole list. The statements only read, and the object table is constant, so a check
 * can be repeated at will.
 */
#include "VerificacaoBancoDIF.h"

#include "OperadorPesagemDIF.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/Idioma.h"

#include <QLoggingCategory>
#include <QSet>

namespace {

Q_LOGGING_CATEGORY(lcVerificacao, "pesagem.dif.verificacao")

using Objeto = VerificacaoBancoDIF::Objeto;
using Tipo = VerificacaoBancoDIF::Objeto::Tipo;

// The group of each result made here. It stays in English in every session language; only the
// texts and the advice are translated.
const QString kGrupo = QStringLiteral("database");
// Shown to IT as advice when one of the module's own objects is missing; nothing here opens or
// runs the script.
const char *const kScriptEnvios = "docs/dif_envio_rastreabilidade.sql";

// What the DIF weighing reaches: the screen's statements, the registration,
// occurrences, reversal and sends, the station's parameters, the DIF label's
// job, the session's routines and the error window. The box checks and box
// records of production-line labels are not the DIF's and are left out.
const QList<Objeto> kObjetos = {
    {"OKTRA", "OKTRA_SESSION", Tipo::Tabela},
    {"OKTRA", "PKG_OKTRA", Tipo::Pacote, "SET_EMPRESA GET_EMPRESA GET_NO_INSERT GET_NO_UPDATE GET_NO_DELETE"},
    {"OKTRA", "PKG_ERRO", Tipo::Pacote, "MENSAGEM_ERRO"},
    {"OKTRA", "SET_NLS_PARAMETERS", Tipo::Rotina},
    {"OKTRA_FIS", "EMPRESA", Tipo::Tabela},
    {"OKTRA_FIS", "INCONSISTENCIA_CONTABILIZACAO", Tipo::Tabela},
    {"OKTRA_FIS", "PKG_INCONSISTENCIA_CONTABIL", Tipo::Pacote, "GRAVA_INCONSISTENCIA ZERA_INCONSISTENCIA"},
    {"OKTRA_MAT", "CAMARA", Tipo::Tabela},
    {"OKTRA_MAT", "ENDERECO_ALMOXARIFADO", Tipo::Tabela},
    {"OKTRA_MAT", "V_ALMOXARIFADO", Tipo::Tabela},
    {"OKTRA_MAT", "INTEGRACAO_API", Tipo::Tabela},
    {"OKTRA_MAT", "INTEGRACAO_RECURSO", Tipo::Tabela},
    {"OKTRA_MAT", "PKG_INTEGRACAO_LOG", Tipo::Pacote, "INSERIR_LOG_ECOTRACE"},
    {"OKTRA_PCP", "BALANCA", Tipo::Tabela},
    {"OKTRA_PCP", "PARAMETRO_BALANCA", Tipo::Tabela},
    {"OKTRA_PCP", "PARAMETRO_BALANCA_ITEM", Tipo::Tabela},
    {"OKTRA_PCP", "LINHA_PRODUCAO", Tipo::Tabela},
    {"OKTRA_PCP", "PARAMETRO_NUMERO_ETIQUETA", Tipo::Tabela},
    {"OKTRA_PCP", "SQ_NUMERO_CAIXA", Tipo::Sequencia},
    {"OKTRA_PEC", "CARCACA_PESAGEM", Tipo::Tabela},
    {"OKTRA_PEC", "CARCACA_PESAGEM_ECOTRACE", Tipo::Tabela},
    {"OKTRA_PEC", "CLASSIFICACAO_PESAGEM", Tipo::Tabela},
    {"OKTRA_PEC", "ESPECIE_GADO", Tipo::Tabela},
    {"OKTRA_PEC", "GRAU_MULTILACAO_CONTUSAO", Tipo::Tabela},
    {"OKTRA_PEC", "LOCAL_OCORRENCIA", Tipo::Tabela},
    {"OKTRA_PEC", "LOTE_ABATE", Tipo::Tabela},
    {"OKTRA_PEC", "LOTE_ABATE_CURRAL", Tipo::Tabela},
    {"OKTRA_PEC", "MOTIVO_ENTRADA_DIF", Tipo::Tabela},
    {"OKTRA_PEC", "OCORRENCIA_QUALIDADE", Tipo::Tabela},
    {"OKTRA_PEC", "ORDEM_COMPRA_GADO", Tipo::Tabela},
    {"OKTRA_PEC", "PARAMETROS", Tipo::Tabela},
    {"OKTRA_PEC", "PARAMETRO_PESAGEM", Tipo::Tabela},
    {"OKTRA_PEC", "PROPRIEDADE_RURAL", Tipo::Tabela},
    {"OKTRA_PEC", "QUALIDADE_CARCACA", Tipo::Tabela},
    {"OKTRA_PEC", "QUARTO_MULTILACAO_CONTUSAO", Tipo::Tabela},
    {"OKTRA_PEC", "REGISTRO_ABATE", Tipo::Tabela},
    {"OKTRA_PEC", "REGISTRO_ABATE_DIF", Tipo::Tabela},
    {"OKTRA_PEC", "REGISTRO_ABATE_OCORRENCIA", Tipo::Tabela},
    {"OKTRA_PEC", "TARA_GRUPO_ESPECIE", Tipo::Tabela},
    {"OKTRA_PEC", "TIPIFICACAO_CARCACA", Tipo::Tabela},
    {"OKTRA_PEC", "TIPIFICACAO_GADO", Tipo::Tabela},
    {"OKTRA_PEC", "TIPO_OCORRENCIA_QUALIDADE", Tipo::Tabela},
    {"OKTRA_PEC", "SQ_REGISTRO_ABATE_DIF", Tipo::Sequencia},
    {"OKTRA_PEC", "SQ_CARCACA_PESAGEM", Tipo::Sequencia},
    {"OKTRA_PEC", "SQ_REGISTRO_ABATE_OCORRENCIA", Tipo::Sequencia},
    // The module's own: the outbox of the traceability sends.
    {"OKTRA_PEC", "DIF_ENVIO_RASTREABILIDADE", Tipo::Tabela, "", kScriptEnvios},
    {"OKTRA_PEC", "SQ_DIF_ENVIO_RASTREABILIDADE", Tipo::Sequencia, "", kScriptEnvios},
    {"OKTRA_VEN", "ENTIDADE", Tipo::Tabela},
    {"OKTRA_VEN", "LAYOUT_EXP", Tipo::Tabela},
    {"OKTRA_VEN", "LAYOUT_EXP_CAMPO", Tipo::Tabela},
    {"OKTRA_VEN", "LAYOUT_EXP_REGISTRO", Tipo::Tabela},
    {"OKTRA_VEN", "PKG_LAYOUT_EXP", Tipo::Pacote, "SETAR_DATA_UTILIZACAO"},
};

// Gives "OWNER.NAME", as in "OKTRA_MAT.CAMARA". The dictionary's keys, the result names and the
// names asked of falta in verifica share this form, so a change here must be made in all of them.
QString nomeCompleto(const Objeto &o)
{
    return QLatin1String(o.dono) + QLatin1Char('.') + QLatin1String(o.nome);
}

QString tipoTexto(Tipo t)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a new type is added. Views and synonyms accepted as tables are called tables too.
    switch (t) {
    case Tipo::Tabela: return Traduz(QStringLiteral("tabela"), QStringLiteral("tabla"), QStringLiteral("table"));
    case Tipo::Sequencia:
        return Traduz(QStringLiteral("sequência"), QStringLiteral("secuencia"), QStringLiteral("sequence"));
    case Tipo::Pacote: return Traduz(QStringLiteral("pacote"), QStringLiteral("paquete"), QStringLiteral("package"));
    case Tipo::Rotina: return Traduz(QStringLiteral("rotina"), QStringLiteral("rutina"), QStringLiteral("routine"));
    }
    // Reached only by a value outside the enumerators; without it the function would end with no
    // return value.
    return {};
}

// What IT does about a missing object: the module's own has its script; the
// ERP's comes with the ERP (or the module's user lacks the grant).
QString oQueFazerAusente(const Objeto &o)
{
    // Only the first character is looked at, so script must point to a string and never be null.
    // The two DIF_ENVIO_RASTREABILIDADE entries take this path; the rest get the ERP advice below.
    if (*o.script)
        return Traduz(QStringLiteral("TI: execute %1 no banco da planta."),
                      QStringLiteral("TI: ejecute %1 en la base de datos de la planta."),
                      QStringLiteral("IT: run %1 on the plant's database."))
            .arg(QLatin1String(o.script));
    return Traduz(QStringLiteral("TI: é um objeto do ERP; confira a versão do ERP instalada neste banco e os direitos "
                                 "do usuário do módulo sobre ele."),
                  QStringLiteral("TI: es un objeto del ERP; verifique la versión del ERP instalada en esta base y los "
                                 "permisos del usuario del módulo sobre él."),
                  QStringLiteral("IT: it is an ERP object; check the ERP version installed on this database and the "
                                 "module user's rights on it."));
}

// Turns a set of names into the inside of an IN list: EMPRESA and CAMARA become 'CAMARA',
// 'EMPRESA'. Quotes inside a name are not escaped, so it is for constant names only. An empty set
// would give IN (), which Oracle rejects; the object table therefore has to keep at least one
// package.
QString listaSql(const QSet<QString> &nomes)
{
    QStringList l(nomes.cbegin(), nomes.cend());
    // A QSet has no fixed order; sorting keeps the statement's text the same from one run to the
    // next.
    l.sort();
    for (QString &n : l)
        n = QLatin1Char('\'') + n + QLatin1Char('\'');
    return l.join(QStringLiteral(", "));
}

QString textoErro(const std::exception &e)
{
    // The pointer form of dynamic_cast gives null for other exceptions instead of throwing, so
    // they fall through to what(), read as UTF-8.
    if (auto *p = dynamic_cast<const PesagemError *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Hands out the table itself, not a copy; the reference stays good for as long as the program's
// static data lives.
const QList<Objeto> &VerificacaoBancoDIF::objetos()
{
    return kObjetos;
}

// Runs the object check first because its failures decide which row checks still make sense. The
// results keep that order: objects, then company, then station.
QList<ResultadoVerificacao> VerificacaoBancoDIF::verifica(double empresa, const QString &terminal) const
{
    QList<ResultadoVerificacao> r = verificaObjetos();
    // A row is not looked for in a table already told missing.
    auto falta = [&r](const char *tabela) {
        // The whole name must match. Row results carry the company or station after the table's
        // name, as in "OKTRA_PEC.PARAMETROS 3", so they are never taken for a missing table.
        for (const ResultadoVerificacao &x : r)
            if (x.nome == QLatin1String(tabela) && x.estado == ResultadoVerificacao::Estado::Falha)
                return true;
        return false;
    };
    // The company check reads all three tables, the layouts through a join; if one is missing its
    // failure is already in the list, and querying again would only report the same cause twice.
    if (!falta("OKTRA_FIS.EMPRESA") && !falta("OKTRA_PEC.PARAMETROS") && !falta("OKTRA_VEN.LAYOUT_EXP"))
        r += verificaEmpresa(empresa);
    // Independent of the company check: a missing layout table does not keep the station's
    // parameters from being checked.
    if (!falta("OKTRA_PCP.PARAMETRO_BALANCA"))
        r << verificaEstacao(empresa, terminal);
    return r;
}

// Reads the dictionary in two statements, then judges each entry of the table in memory. If the
// dictionary cannot be read it falls back to trying the tables one by one, so the cost goes from
// two statements to one for each table.
QList<ResultadoVerificacao> VerificacaoBancoDIF::verificaObjetos() const
{
    // The names are constants of this file: they go into the statements as
    // literals, as Oracle's dictionary keeps them (in capitals).
    QSet<QString> donos, nomes, pacotes;
    // Sets, because owners repeat from entry to entry. The owner and name lists are matched
    // separately, so the dictionary may also return pairs nobody asked for, such as a CAMARA owned
    // by OKTRA_VEN. They do no harm: the lookups below go by the full "OWNER.NAME".
    for (const Objeto &o : kObjetos) {
        donos.insert(QLatin1String(o.dono));
        nomes.insert(QLatin1String(o.nome));
        if (o.tipo == Tipo::Pacote)
            pacotes.insert(QLatin1String(o.nome));
    }
    // A set of types, since one name can have several rows: Oracle lists a package and its body as
    // PACKAGE and PACKAGE BODY.
    QHash<QString, QSet<QString>> tiposAchados; // "OWNER.NAME" -> object types
    QSet<QString> membrosAchados;               // "OWNER.PACKAGE.MEMBER"
    QString erroDicionario;
    // Both readings share one try: if the second fails, what the first found is set aside as well,
    // since everything below goes by erroDicionario. Half a dictionary would make every package
    // look as if it lacked its members.
    try {
        db::Query q(m_conexao, QStringLiteral("SELECT OWNER, OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER IN "
                                              "(%1) AND OBJECT_NAME IN (%2)")
                                   .arg(listaSql(donos), listaSql(nomes)));
        for (q.open(); !q.eof(); q.next())
            tiposAchados[q.field(0).asString().toUpper() + QLatin1Char('.') + q.field(1).asString().toUpper()].insert(
                q.field(2).asString().toUpper());
        // ALL_OBJECTS tells only that a package exists; its procedures and functions are listed in
        // ALL_PROCEDURES, with the package as OBJECT_NAME and the member as PROCEDURE_NAME.
        db::Query m(m_conexao, QStringLiteral("SELECT OWNER, OBJECT_NAME, PROCEDURE_NAME FROM ALL_PROCEDURES WHERE "
                                              "OWNER IN (%1) AND OBJECT_NAME IN (%2)")
                                   .arg(listaSql(donos), listaSql(pacotes)));
        // Builds keys such as "OKTRA.PKG_ERRO.MENSAGEM_ERRO". Overloads of one member fall into a
        // single entry, which is enough to tell that the name is there.
        for (m.open(); !m.eof(); m.next())
            membrosAchados.insert(QStringList{m.field(0).asString(), m.field(1).asString(), m.field(2).asString()}
                                      .join(QLatin1Char('.'))
                                      .toUpper());
    } catch (const std::exception &e) {
        // Kept instead of thrown on: the text goes into the warning below and also switches the
        // loops that follow to their fallback.
        erroDicionario = textoErro(e);
    }

    QList<ResultadoVerificacao> r;
    // A warning, not a failure: textoDasFalhas leaves it out, so the operator is not stopped by a
    // missing right to read the dictionary.
    if (!erroDicionario.isEmpty()) {
        // Without the dictionary the tables are still tried, one statement each
        // that reads no row; the sequences and routines cannot be tried without
        // calling them.
        r << ResultadoVerificacao::aviso(
            kGrupo, QStringLiteral("ALL_OBJECTS"),
            Traduz(QStringLiteral("o dicionário do banco não pôde ser lido (%1): sequências e rotinas não verificadas"),
                   QStringLiteral("el diccionario de la base no se pudo leer (%1): secuencias y rutinas no "
                                  "verificadas"),
                   QStringLiteral("the database's dictionary could not be read (%1): sequences and routines not "
                                  "checked"))
                .arg(erroDicionario),
            Traduz(QStringLiteral("TI: conceda ao usuário do módulo a leitura de ALL_OBJECTS e ALL_PROCEDURES."),
                   QStringLiteral("TI: conceda al usuario del módulo la lectura de ALL_OBJECTS y ALL_PROCEDURES."),
                   QStringLiteral("IT: let the module's user read ALL_OBJECTS and ALL_PROCEDURES.")));
    }
    // A schema the module's user cannot see at all: its objects all fail below.
    QStringList esquemas;
    // Collected from the table rather than from donos, whose order is not fixed, so the schemas
    // are reported in the order in which the table first names them.
    for (const Objeto &o : kObjetos)
        if (!esquemas.contains(QLatin1String(o.dono)))
            esquemas << QLatin1String(o.dono);
    for (const QString &esquema : esquemas) {
        // With no dictionary nothing is known about the schemas, and each would be reported as
        // missing. The condition does not change inside the loop, so it leaves on the first turn
        // with no schema result.
        if (!erroDicionario.isEmpty())
            break;
        bool visto = false;
        // A schema counts as seen once one of the names looked for turns up in it. The dot
        // matters: without it "OKTRA" would also match "OKTRA_PEC.PARAMETROS" and pass on another
        // schema's objects.
        for (auto it = tiposAchados.cbegin(); it != tiposAchados.cend() && !visto; ++it)
            visto = it.key().startsWith(esquema + QLatin1Char('.'));
        if (visto)
            r << ResultadoVerificacao::ok(
                kGrupo, esquema,
                Traduz(QStringLiteral("esquema"), QStringLiteral("esquema"), QStringLiteral("schema")));
        else
            r << ResultadoVerificacao::falha(
                kGrupo, esquema,
                Traduz(QStringLiteral("esquema ausente ou invisível para o usuário do módulo"),
                       QStringLiteral("esquema ausente o invisible para el usuario del módulo"),
                       QStringLiteral("schema missing or not visible to the module's user")),
                Traduz(QStringLiteral("TI: confira o banco da planta e os direitos do usuário do módulo (papel "
                                      "OKTRA_USER)."),
                       QStringLiteral("TI: verifique la base de la planta y los permisos del usuario del módulo (rol "
                                      "OKTRA_USER)."),
                       QStringLiteral("IT: check the plant's database and the module user's rights (role "
                                      "OKTRA_USER).")));
    }
    // Each entry ends in at most one result: missing, a package lacking members, or ok.
    for (const Objeto &o : kObjetos) {
        const QString nome = nomeCompleto(o);
        bool existe = false;
        QString detalhe;
        if (!erroDicionario.isEmpty()) {
            // Leaves no result for the entry; the ALL_OBJECTS warning already says that sequences
            // and routines were not checked.
            if (o.tipo != Tipo::Tabela)
                continue;
            try {
                // The false condition returns no rows, yet Oracle still has to resolve the table
                // and the user's right to read it, so a missing table or grant raises an error
                // here.
                db::Query q(m_conexao, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(nome));
                q.open();
                existe = true;
            } catch (const std::exception &e) {
                // The database's own text is added to the failure in brackets, since in this
                // fallback it is the only clue to whether the table is absent or out of reach.
                detalhe = textoErro(e);
            }
        } else {
            // value() gives an empty set for a name the dictionary did not return, so every test
            // below comes out false and the object is reported missing.
            const QSet<QString> tipos = tiposAchados.value(nome);
            switch (o.tipo) {
            case Tipo::Tabela:
                // The weighing only needs something it can select from, so views and synonyms pass
                // as well; V_ALMOXARIFADO is listed as a table too.
                existe = tipos.contains(QStringLiteral("TABLE")) || tipos.contains(QStringLiteral("VIEW")) ||
                         tipos.contains(QStringLiteral("SYNONYM"));
                break;
            case Tipo::Sequencia:
                existe = tipos.contains(QStringLiteral("SEQUENCE")) || tipos.contains(QStringLiteral("SYNONYM"));
                break;
            // The match is on the exact type, so a PACKAGE BODY row alone does not count as the
            // package. Unlike tables and sequences, a synonym is not accepted here.
            case Tipo::Pacote: existe = tipos.contains(QStringLiteral("PACKAGE")); break;
            case Tipo::Rotina:
                // For standalone routines such as SET_NLS_PARAMETERS; members of packages are
                // checked by name further down.
                existe = tipos.contains(QStringLiteral("PROCEDURE")) || tipos.contains(QStringLiteral("FUNCTION"));
                break;
            }
        }
        if (!existe) {
            QString texto = Traduz(QStringLiteral("%1 ausente no banco"), QStringLiteral("%1 ausente en la base"),
                                   QStringLiteral("%1 missing from the database"))
                                .arg(tipoTexto(o.tipo));
            if (!detalhe.isEmpty())
                texto += QStringLiteral(" (%1)").arg(detalhe);
            r << ResultadoVerificacao::falha(kGrupo, nome, texto, oQueFazerAusente(o));
            // Skips the member check, which would otherwise list every member of an absent package
            // as a second failure.
            continue;
        }
        // An entry with no members gives an empty list and passes. In the fallback only tables get
        // this far and they name no members, so the empty membrosAchados cannot cause false
        // failures.
        QStringList faltam;
        for (const QString &membro : QString::fromLatin1(o.membros).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!membrosAchados.contains(nome + QLatin1Char('.') + membro))
                faltam << membro;
        // All absent members go into one failure: PKG_OKTRA lacking GET_NO_UPDATE and
        // GET_NO_DELETE reads "package without GET_NO_UPDATE, GET_NO_DELETE".
        if (!faltam.isEmpty()) {
            r << ResultadoVerificacao::falha(kGrupo, nome,
                                             Traduz(QStringLiteral("pacote sem %1"), QStringLiteral("paquete sin %1"),
                                                    QStringLiteral("package without %1"))
                                                 .arg(faltam.join(QStringLiteral(", "))),
                                             oQueFazerAusente(o));
            continue;
        }
        r << ResultadoVerificacao::ok(kGrupo, nome, tipoTexto(o.tipo));
    }
    return r;
}

// Checks the company's row, then its slaughter parameters, each in its own try, so an error in the
// first still lets the second run. The label's port and layout are looked at only if the company
// prints the label at the DIF.
QList<ResultadoVerificacao> VerificacaoBancoDIF::verificaEmpresa(double empresa) const
{
    QList<ResultadoVerificacao> r;
    // Fixed notation with no decimals, so 3.0 reads "3". The default format would turn a
    // seven-digit code such as 1234567 into "1.23457e+06".
    const QString codigo = QString::number(empresa, 'f', 0);
    const QString nomeEmpresa = QStringLiteral("OKTRA_FIS.EMPRESA %1").arg(codigo);
    try {
        // COUNT(*) returns exactly one row even when nothing matches, so the field can be read
        // without testing eof.
        db::Query q(m_conexao,
                    QStringLiteral("SELECT COUNT(*) N FROM OKTRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        q.open();
        if (q.field(0).asFloat() > 0)
            r << ResultadoVerificacao::ok(kGrupo, nomeEmpresa,
                                          Traduz(QStringLiteral("empresa da sessão"),
                                                 QStringLiteral("empresa de la sesión"),
                                                 QStringLiteral("the session's company")));
        else
            r << ResultadoVerificacao::falha(
                kGrupo, nomeEmpresa,
                Traduz(QStringLiteral("a empresa %1 da sessão não existe"),
                       QStringLiteral("la empresa %1 de la sesión no existe"),
                       QStringLiteral("the session's company %1 does not exist"))
                    .arg(codigo),
                Traduz(QStringLiteral("Abra o módulo pela empresa certa no ERP (ou --company na ferramenta)."),
                       QStringLiteral("Abra el módulo con la empresa correcta en el ERP (o --company en la "
                                      "herramienta)."),
                       QStringLiteral("Open the module from the right company in the ERP (or --company in the "
                                      "tool).")));
    } catch (const std::exception &e) {
        // Whatever the error was, it is reported as a failure with the database's text and the
        // advice given for an ERP object, since the Objeto built here names no script.
        r << ResultadoVerificacao::falha(kGrupo, nomeEmpresa, textoErro(e),
                                         oQueFazerAusente(Objeto{"OKTRA_FIS", "EMPRESA", Tipo::Tabela}));
    }

    const QString nomeParametros = QStringLiteral("OKTRA_PEC.PARAMETROS %1").arg(codigo);
    try {
        // The outer join keeps the parameters' row when the layout does not exist; an inner join
        // would drop it and report the company as having no parameters at all. NVL makes an unset
        // label place count as 0, that is, no label at the DIF.
        db::Query q(m_conexao, QStringLiteral("SELECT NVL(P.LOCAL_IMP_ETQ_RASTREABILIDADE, 0) LOCAL_ETIQUETA, "
                                              "P.PORTA_IMPRESSAO_ETQ_ABATE, P.ID_LAYOUT_ETQ_ABATE, LE.ID_LAYOUT_EXP "
                                              "FROM OKTRA_PEC.PARAMETROS P "
                                              "LEFT OUTER JOIN OKTRA_VEN.LAYOUT_EXP LE ON LE.ID_LAYOUT_EXP = "
                                              "P.ID_LAYOUT_ETQ_ABATE "
                                              "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        q.open();
        // Without a row there are no fields to read, so the port and layout checks are left out.
        if (q.eof()) {
            r << ResultadoVerificacao::falha(
                kGrupo, nomeParametros,
                Traduz(QStringLiteral("a empresa %1 não tem parâmetros do abate"),
                       QStringLiteral("la empresa %1 no tiene parámetros de faena"),
                       QStringLiteral("company %1 has no slaughter parameters"))
                    .arg(codigo),
                Traduz(QStringLiteral("Cadastre os parâmetros do abate da empresa na tela de parâmetros do ERP."),
                       QStringLiteral("Registre los parámetros de faena de la empresa en la pantalla de parámetros del "
                                      "ERP."),
                       QStringLiteral("Enter the company's slaughter parameters in the ERP's parameter screen.")));
            return r;
        }
        r << ResultadoVerificacao::ok(kGrupo, nomeParametros,
                                      Traduz(QStringLiteral("parâmetros do abate"),
                                             QStringLiteral("parámetros de faena"),
                                             QStringLiteral("slaughter parameters")));
        // Only the value 1 goes on. For any other value an empty port or a missing layout is no
        // fault, so neither gets a result.
        if (q.fieldByName(QStringLiteral("LOCAL_ETIQUETA")).asFloat() != 1)
            return r; // the company prints no DIF label
        // Trimmed so that a port made only of spaces counts as not filled in. The port is checked
        // as text only; nothing is opened or sent to the printer.
        const QString porta = q.fieldByName(QStringLiteral("PORTA_IMPRESSAO_ETQ_ABATE")).asString().trimmed();
        const QString nomePorta = QStringLiteral("PORTA_IMPRESSAO_ETQ_ABATE");
        if (porta.isEmpty())
            r << ResultadoVerificacao::falha(
                kGrupo, nomePorta,
                Traduz(QStringLiteral("a empresa imprime a etiqueta DIF mas não diz em que porta"),
                       QStringLiteral("la empresa imprime la etiqueta DIF pero no dice en qué puerto"),
                       QStringLiteral("the company prints the DIF label but names no port")),
                Traduz(QStringLiteral("Informe a porta da impressora em OKTRA_PEC.PARAMETROS.PORTA_IMPRESSAO_ETQ_ABATE "
                                      "(/dev/usb/lp0, GENERIC, FILE:...)."),
                       QStringLiteral("Indique el puerto de la impresora en "
                                      "OKTRA_PEC.PARAMETROS.PORTA_IMPRESSAO_ETQ_ABATE (/dev/usb/lp0, GENERIC, "
                                      "FILE:...)."),
                       QStringLiteral("Set the printer's port in OKTRA_PEC.PARAMETROS.PORTA_IMPRESSAO_ETQ_ABATE "
                                      "(/dev/usb/lp0, GENERIC, FILE:...).")));
        else
            r << ResultadoVerificacao::ok(kGrupo, nomePorta, porta);
        // Kept as a variant to tell an unset layout from a numbered one: the result is named
        // "OKTRA_VEN.LAYOUT_EXP 12" for layout 12 and ends in "-" when none is set.
        const QVariant idLayout = q.fieldByName(QStringLiteral("ID_LAYOUT_ETQ_ABATE")).value();
        const QString nomeLayout = QStringLiteral("OKTRA_VEN.LAYOUT_EXP %1")
                                       .arg(idLayout.isNull() ? QStringLiteral("-") : idLayout.toString());
        // This is the joined table's column, so it is null both when no layout was chosen and when
        // the chosen number has no row in LAYOUT_EXP. One test covers both.
        if (q.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).isNull())
            r << ResultadoVerificacao::falha(
                kGrupo, nomeLayout,
                Traduz(QStringLiteral("o layout da etiqueta DIF (ID_LAYOUT_ETQ_ABATE) não existe"),
                       QStringLiteral("el diseño de la etiqueta DIF (ID_LAYOUT_ETQ_ABATE) no existe"),
                       QStringLiteral("the DIF label's layout (ID_LAYOUT_ETQ_ABATE) does not exist")),
                Traduz(QStringLiteral("Escolha em OKTRA_PEC.PARAMETROS.ID_LAYOUT_ETQ_ABATE um layout de "
                                      "OKTRA_VEN.LAYOUT_EXP."),
                       QStringLiteral("Elija en OKTRA_PEC.PARAMETROS.ID_LAYOUT_ETQ_ABATE un diseño de "
                                      "OKTRA_VEN.LAYOUT_EXP."),
                       QStringLiteral("Pick in OKTRA_PEC.PARAMETROS.ID_LAYOUT_ETQ_ABATE a layout of "
                                      "OKTRA_VEN.LAYOUT_EXP.")));
        else
            r << ResultadoVerificacao::ok(kGrupo, nomeLayout,
                                          Traduz(QStringLiteral("layout da etiqueta DIF"),
                                                 QStringLiteral("diseño de la etiqueta DIF"),
                                                 QStringLiteral("the DIF label's layout")));
    } catch (const std::exception &e) {
        // Results added before the error stay in the list, so the parameters can appear as ok and,
        // after it, as a failure under the same name.
        r << ResultadoVerificacao::falha(kGrupo, nomeParametros, textoErro(e),
                                         oQueFazerAusente(Objeto{"OKTRA_PEC", "PARAMETROS", Tipo::Tabela}));
    }
    return r;
}

// Gives a single result, ok or failure, for the scale and reader parameters of this station in
// this company.
ResultadoVerificacao VerificacaoBancoDIF::verificaEstacao(double empresa, const QString &terminal) const
{
    const QString nome = QStringLiteral("OKTRA_PCP.PARAMETRO_BALANCA %1").arg(terminal);
    const QString codigo = QString::number(empresa, 'f', 0);
    try {
        // Both columns must match: a station registered only under another company counts as not
        // registered. The terminal's name is bound as it came, with no trimming or change of case.
        db::Query q(m_conexao, QStringLiteral("SELECT COUNT(*) N FROM OKTRA_PCP.PARAMETRO_BALANCA "
                                              "WHERE ESTACAO = :NOME_ESTACAO AND CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(terminal);
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        q.open();
        // One row is enough; several rows for the same station also pass.
        if (q.field(0).asFloat() > 0)
            return ResultadoVerificacao::ok(kGrupo, nome,
                                            Traduz(QStringLiteral("parâmetros da estação \"%1\""),
                                                   QStringLiteral("parámetros de la estación \"%1\""),
                                                   QStringLiteral("station \"%1\"'s parameters"))
                                                .arg(terminal));
        // Both values go into one arg() call, which fills the places in a single pass; chained
        // calls would also replace a "%2" that happened to be part of the station's name.
        return ResultadoVerificacao::falha(
            kGrupo, nome,
            Traduz(QStringLiteral("a estação \"%1\" não tem parâmetros de balança e leitor na empresa %2"),
                   QStringLiteral("la estación \"%1\" no tiene parámetros de balanza y lector en la empresa %2"),
                   QStringLiteral("station \"%1\" has no scale and reader parameters in company %2"))
                .arg(terminal, codigo),
            Traduz(QStringLiteral("Cadastre a estação \"%1\" (ESTACAO, CODIGO_EMPRESA %2, PORTA, TIPO_LEITOR...) em "
                                  "OKTRA_PCP.PARAMETRO_BALANCA."),
                   QStringLiteral("Registre la estación \"%1\" (ESTACAO, CODIGO_EMPRESA %2, PORTA, TIPO_LEITOR...) en "
                                  "OKTRA_PCP.PARAMETRO_BALANCA."),
                   QStringLiteral("Add station \"%1\" (ESTACAO, CODIGO_EMPRESA %2, PORTA, TIPO_LEITOR...) to "
                                  "OKTRA_PCP.PARAMETRO_BALANCA."))
                .arg(terminal, codigo));
    } catch (const std::exception &e) {
        return ResultadoVerificacao::falha(kGrupo, nome, textoErro(e),
                                           oQueFazerAusente(Objeto{"OKTRA_PCP", "PARAMETRO_BALANCA", Tipo::Tabela}));
    }
}

// Puts the failures into one text for the operator, each as its name and finding with the advice
// on the next line and a blank line between them. Warnings and ok results are left out.
QString VerificacaoBancoDIF::textoDasFalhas(const QList<ResultadoVerificacao> &resultados)
{
    QStringList linhas;
    // The three values are filled in together, so a percent sign inside a database error's text is
    // not taken for a place to fill.
    for (const ResultadoVerificacao &r : resultados)
        if (r.estado == ResultadoVerificacao::Estado::Falha)
            linhas << QStringLiteral("%1: %2.\n%3").arg(r.nome, r.texto, r.oQueFazer);
    // An empty text means no failure; avisaNaAbertura relies on it to decide whether to show a
    // message at all.
    if (linhas.isEmpty())
        return {};
    return Traduz(QStringLiteral("Falta no banco de dados algo de que a pesagem DIF precisa:"),
                  QStringLiteral("Falta en la base de datos algo que el pesaje DIF necesita:"),
                  QStringLiteral("The database lacks something the DIF weighing needs:")) +
           QStringLiteral("\n\n") + linhas.join(QStringLiteral("\n\n"));
}

// Runs the whole check for the session's company and this terminal, and shows the operator one
// message if something failed. It returns normally either way, so the caller decides what to do
// with the list.
QList<ResultadoVerificacao> VerificacaoBancoDIF::avisaNaAbertura(const QString &conexao)
{
    QList<ResultadoVerificacao> r;
    try {
        // The checks turn their own query errors into results; this try also covers finding the
        // company and the terminal, which happens before any of them runs.
        r = VerificacaoBancoDIF(conexao).verifica(EmpresaSessao(conexao).toDouble(), NomeTerminal());
    } catch (const std::exception &e) {
        // The screen opens all the same: what fails shows at its first use.
        qCWarning(lcVerificacao).noquote() << "station check not run:" << textoErro(e);
        // The assignment never took place, so the list is empty here. An empty list therefore
        // means that the check did not run, not that everything was found.
        return r;
    }
    const QString texto = textoDasFalhas(r);
    if (!texto.isEmpty())
        OperadorPesagemDIF::atual()->erro(texto);
    // The full list, with the ok results and the warnings that the operator's message leaves out.
    return r;
}
