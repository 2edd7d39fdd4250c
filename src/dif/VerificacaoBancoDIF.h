#pragma once

#include "ResultadoVerificacao.h"
#include "session/RotinasSessao.h"

#include <QList>
#include <QString>

// What the DIF weighing needs of the plant's database, checked on an open
// connection: the tables, views and sequences its statements (and the label
// job's and the traceability sends') use, the ERP's packages and routines it
// calls, the company's parameters, this station's row and the label layout the
// company's parameters name. Everything is read, nothing is written: the
// sequences and routines are looked up in the database's dictionary
// (ALL_OBJECTS, ALL_PROCEDURES), never called.
//
// The DIF screen runs it once when it opens (avisaNaAbertura), so that a plant
// whose database misses something hears it once, with what to do, rather than
// at every half; IT runs the same checks with pesagem-check.
class VerificacaoBancoDIF
{
public:
    // An object of the database the module uses.
    struct Objeto {
        enum class Tipo { Tabela, Sequencia, Pacote, Rotina };
        const char *dono;
        const char *nome;
        Tipo tipo;
        // Members of a package the module calls ("SET_EMPRESA GET_EMPRESA").
        const char *membros = "";
        // The script that creates it, for the module's own objects.
        const char *script = "";
    };
    static const QList<Objeto> &objetos();

    explicit VerificacaoBancoDIF(const QString &conexao = kDataBase) : m_conexao(conexao) {}

    // Every check, one result each (the objects found in one line each).
    QList<ResultadoVerificacao> verifica(double empresa, const QString &terminal) const;

    // The screen opening: the checks for the session's company and this
    // terminal; their failures are told in one box of the weighing's operator
    // (OperadorPesagemDIF), the first with what to do. Returns the results. A
    // check that cannot run at all never keeps the screen from opening.
    static QList<ResultadoVerificacao> avisaNaAbertura(const QString &conexao = kDataBase);
    // The text of that box: each failure and what to do; empty without failures.
    static QString textoDasFalhas(const QList<ResultadoVerificacao> &resultados);

private:
    QList<ResultadoVerificacao> verificaObjetos() const;
    QList<ResultadoVerificacao> verificaEmpresa(double empresa) const;
    ResultadoVerificacao verificaEstacao(double empresa, const QString &terminal) const;

    QString m_conexao;
};
