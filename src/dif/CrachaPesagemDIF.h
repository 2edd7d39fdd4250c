#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class DIFStatements;
class OperadorPesagemDIF;
class PesagemDIFView;
class QNetworkAccessManager;
namespace db {
class Query;
}

// The weighing's badge: the badge field's text (the field is in capitals, for
// what is typed and what the reader reads alike), whether it was typed since
// the last lookup, and the lookup of a text: the half, the carcass of the
// slaughter date, the refusals, and the quality the company's mode gives the
// half. Whether the weighing starts, stops or waits is the session's.
class CrachaPesagemDIF
{
public:
    // What the badge reads of the weighing (the session).
    class Pesagem
    {
    public:
        virtual OperadorPesagemDIF &operador() = 0;
        virtual int codigoEmpresa() const = 0;
        virtual const QDateTime &momentoAbate() const = 0;
        // UTILIZA_CLASS_AUTO_CARCACA: 0 the operator chooses, 1 from the
        // carcass record, 2 from the grading service.
        virtual int modoQualidade() = 0;
        virtual QNetworkAccessManager *gerenciadorRede() = 0;

    protected:
        ~Pesagem() = default;
    };

    enum class Resultado {
        Vazio,    // no text: nothing looked up
        Aceita,   // the half may be weighed (the carcass is Q_RegistroAbate's current row)
        Recusada, // refused, or no carcass: the field is empty again
        Liberada, // a text that is no label, or a failed grading: nothing stays accepted
    };

    CrachaPesagemDIF(DIFStatements &st, PesagemDIFView &view, Pesagem &pesagem);

    // --- the badge field ---
    const QString &texto() const { return m_texto; }
    bool temEtiqueta() const { return !m_texto.trimmed().isEmpty(); }
    // The field shows this text (a lookup, a registration or the session set
    // it: nothing typed is pending).
    void define(const QString &texto);
    // The operator typed: the whole text after the edit, in capitals.
    void digitado(const QString &texto);
    bool digitadoDesdeConsulta() const { return m_digitado; }
    void consultado() { m_digitado = false; }
    // A reader's packet as the field takes it: trimmed, in capitals. Empty
    // when nothing is left.
    static QString textoLido(const QString &pacote);

    // --- the lookup of the field's text ---
    Resultado consulta();
    // The text is no badge any more: the field emptied and focused.
    void limpa();

    // The half accepted ("A" or "B"), the text looked up last, the sequence
    // sent to the grading service.
    const QString &banda() const { return vBanda; }
    const QString &codigoBarras() const { return CodBarra; }
    void defineCodigoBarras(const QString &c) { CodBarra = c; }

    // The refusal of a half already classified, as the carcass's row ra reads
    // (half "A" or "B"); empty when the half may be weighed.
    static QString recusaBandaClassificada(db::Query &ra, const QString &banda);
    // The warning of a badge (or traceability label) whose carcass was not found.
    QString mensagemNaoLocalizado(bool rastreabilidade) const;

    void AplicaClassificacaoAutomatica(bool *continua);
    bool BuscaQualidadeAutomatica(const QString &sequencia, int banda, const QDate &dataAbate);

private:
    Resultado consultaEtiqueta(const QString &T);
    void mostraCarcacaAtual();

    DIFStatements &m_st;
    PesagemDIFView &m_view;
    Pesagem &m_s;
    QString m_texto;
    bool m_digitado = false;
    QString CodBarra;
    QString vBanda;
    QString vSequencia;
};
