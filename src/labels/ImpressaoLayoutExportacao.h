#pragma once

#include "TContextoCaixa.h"

#include <QList>
#include <QString>
#include <QTemporaryFile>
#include <QVariant>

#include <memory>

class TEtapasCaixa;
namespace db {
class Query;
}

// The layout row as the job read it.
struct LayoutLido {
    double id = 0;
    QString descricao;
    QString sql;
    QVariant ativo;
    double novoLayout = 0;
};

// One field of an export layout, with the order and kind of its record.
struct CampoLayout {
    double ordemRegistro = 0;
    QString tipo;     // "V" column, "U" column in hexadecimal text, else constant
    QString formato;  // number or date picture for the database's TO_CHAR
    int tamanho = 0;  // width in characters (fixed records)
    QString conteudo; // column name or constant text
    bool eliminaEspacoVazio = false;
    bool fixo = false;
};

// How the layout query's column named by a field is typed.
enum class TipoColunaLayout { Numero, DataHora, Texto, Outro, Ausente };

// Export layouts: the label as records of fields, formatted by the database in a
// label query built around the layout query, written to a label file in the
// working folder (one line per record) and sent to the printer; or, with a field
// of type "U", sent at once as one text. It works on the label job's box context
// (request, connection, messages) and calls the job's box steps to take back what
// a label that did not come out recorded. One object prints one label.
class ImpressaoLayoutExportacao
{
public:
    ImpressaoLayoutExportacao(TContextoCaixa &ctx, TEtapasCaixa &etapas) : m_ctx(ctx), m_etapas(etapas) {}

    // True when the label was delivered.
    bool imprime(const LayoutLido &layout, double idLayout);

    // One column expression of the label query for a field, or empty. Sets
    // *modoHex when the field is of type "U".
    static QString MontaCampoLayout(const CampoLayout &campo, TipoColunaLayout tipoColuna, bool *modoHex);

    // The working folder for label files (ends with a separator): a private folder
    // of this process under the user's temporary folder ("OKTRA-" and six random
    // characters). The name of a label file inside it: whatever the box number
    // holds, the name stays inside the folder (characters that could leave it are
    // replaced); the file itself gets a unique ending when it is made.
    static QString pastaTrabalho();
    static QString nomeArquivo(const QString &pasta, const QString &numeroCaixa, const QString &sufixo = {});

private:
    // The name pattern of the label file in the working folder.
    QString reservaArquivo() const;
    // Reading the layout: refuses an inactive one, opens the layout query with the
    // request's values and reads the layout's fields.
    QList<CampoLayout> leLayout(const LayoutLido &layout, double idLayout, db::Query &qLayout);
    // Building the text: the label query around the layout query, one column per
    // field, opened with the layout query's parameters.
    void montaConsultaEtiqueta(const QList<CampoLayout> &campos, db::Query &qLayout, db::Query &qEtiqueta);
    // Rendering: the label as one text (fields of type "U" turned back from
    // hexadecimal), or as the label file's lines in the workstation's code page.
    static QString textoHex(db::Query &qEtiqueta);
    bool escreveArquivo(db::Query &qEtiqueta);
    // Delivering: the text at once to the port; the file, after the closing steps,
    // to the queue or the port, then removed.
    bool entregaTexto(const QString &texto);
    bool encerra(double idLayout, bool resultado);

    TContextoCaixa &m_ctx;
    TEtapasCaixa &m_etapas;
    QString m_sqlLayout;
    QString m_arquivo;
    std::unique_ptr<QTemporaryFile> m_temporario;
    bool m_arquivoEscrito = false;
    bool m_modoHex = false;
};
