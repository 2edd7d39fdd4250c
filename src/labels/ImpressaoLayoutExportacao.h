#pragma once

#include <QString>
#include <QVariant>

class TGeraEtiquetaTesteira;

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
// of type "U", sent at once as one text.
class ImpressaoLayoutExportacao
{
public:
    explicit ImpressaoLayoutExportacao(TGeraEtiquetaTesteira &job) : m_job(job) {}

    // True when the label was delivered.
    bool imprime(const LayoutLido &layout, double idLayout);

    // One column expression of the label query for a field, or empty. Sets
    // *modoHex when the field is of type "U".
    static QString MontaCampoLayout(const CampoLayout &campo, TipoColunaLayout tipoColuna, bool *modoHex);

    // The working folder for label files (ends with a separator) and the name of a
    // label file inside it. Whatever the box number holds, the name stays inside
    // the folder: characters that could leave it are replaced.
    static QString pastaTrabalho();
    static QString nomeArquivo(const QString &pasta, const QString &numeroCaixa, const QString &sufixo = {});

private:
    TGeraEtiquetaTesteira &m_job;
};
