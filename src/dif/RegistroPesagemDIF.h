#pragma once

#include "EnvioRastreabilidadeDIF.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class DIFStatements;
class OperadorPesagemDIF;
class PesagemDIFView;
class QNetworkAccessManager;
struct TEtiqueta;

// Registration of the weighed half: its exit weight on the carcass's DIF row,
// its weight and classification on the carcass's weighing record, the half's
// flags and moments on the slaughter record, the occurrences noted for it;
// then the commit, the traceability sends, the refreshed day grid and the
// half's label.
//
// Everything up to the commit runs in the transaction opened when the half was
// accepted. The datasets keep what they applied as pending until the commit
// succeeds; a failure before it rolls the transaction back and puts every
// dataset back as the database has it (rows never stored are dropped, the
// carcass and the day's DIF rows are read again), so a retry of the same half
// writes everything again from scratch. A failure after the commit leaves the
// weighing as it was committed.
//
// Made by the session, which hands it every weight to register (its reading
// routine and "CONFIRMAR"), one at a time: while one runs the session is in a
// registering state and holds back whatever comes.
class RegistroPesagemDIF
{
public:
    // What the registration reads and changes of the weighing (the session).
    class Pesagem
    {
    public:
        virtual DIFStatements &statements() = 0;
        virtual PesagemDIFView &view() = 0;
        virtual OperadorPesagemDIF &operador() = 0;
        // The status line's text (red when erro).
        virtual void mostrarMensagem(bool erro, const QString &texto) = 0;
        virtual QDate diaAbate() const = 0;
        virtual const QDateTime &momentoAbate() const = 0;
        virtual int codigoEmpresa() const = 0;
        virtual const QString &bandaAceita() const = 0;
        virtual double taraAceita() const = 0;
        virtual int fatorAceito() const = 0;
        virtual double pesoMinimoAceito() const = 0;
        // This workstation registers DIF weighings (parametroPeriferico.terminalDIF).
        virtual bool estacaoDIF() const = 0;
        virtual QString mensagemNaoLocalizado(bool rastreabilidade) const = 0;
        // The carcass's weighing record of the last registration.
        virtual double idCarcacaPesagemAtual() const = 0;
        virtual void defineIdCarcacaPesagem(double id) = 0;
        virtual void pausaLeitura(bool pausa) = 0;
        // The accepted badge: whether there is one, what it is (to put back
        // after a failure), and its release once the half is registered (or
        // must be read again).
        virtual bool temEtiqueta() const = 0;
        struct Cracha {
            QString etiqueta;
            QString codBarra;
            bool pausaLeitura = true;
            double idCarcacaPesagem = 0;
        };
        virtual Cracha cracha() const = 0;
        virtual void restauraCracha(const Cracha &c) = 0;
        virtual void liberaCracha() = 0;

    protected:
        ~Pesagem() = default;
    };

    RegistroPesagemDIF(Pesagem &pesagem, EnvioRastreabilidadeDIF &envio);
    ~RegistroPesagemDIF();
    RegistroPesagemDIF(const RegistroPesagemDIF &) = delete;
    RegistroPesagemDIF &operator=(const RegistroPesagemDIF &) = delete;

    // Records the half with the weight w (kilograms; 0 for a destination
    // recorded without weighing). Success and failure show in the status line,
    // the sound, the message box and the refreshed day grid.
    void RegistraPesagemDIF(double w);

    // The pause after the writes, before the commit (300 ms at a station; a
    // scripted run or a benchmark sets 0).
    void setEsperaMs(int ms) { m_esperaMs = ms; }
    int esperaMs() const { return m_esperaMs; }

    // Fills a new weighing record.
    void Q_GravaPesagemAfterInsert();
    // True when the company prints the half's traceability label at the DIF.
    bool UsaEtiquetaRastreabilidade();
    // Hands the half's label request to a new label job, without waiting for it.
    void ImprimeEtiquetaBanda(const QString &banda, double idCarcacaPesagem);

    // How a label request is started: by default a new label job
    // (TGeraEtiquetaTesteira::CriarEtq with etqInterna false).
    using IniciaEtiqueta = std::function<void(const TEtiqueta &)>;
    void setIniciaEtiqueta(IniciaEtiqueta f) { m_iniciaEtiqueta = std::move(f); }
    // The network manager of the traceability sends (tests give a local one).
    void setNetworkAccessManager(QNetworkAccessManager *nam) { m_envio.setNetworkAccessManager(nam); }
    EnvioRastreabilidadeDIF &envio() { return m_envio; }

private:
    void registra(double w, Pesagem::Cracha &entrada, bool &confirmado);
    void gravaRegistroDIF(double w, const QString &banda);
    void gravaPesagem(double w, const QString &banda);
    void gravaRegistroAbate(const QString &banda);
    void gravaOcorrencias(const QString &banda);
    void confirmaDatasets();
    void descartaDatasets();

    Pesagem &m_s;
    EnvioRastreabilidadeDIF &m_envio;
    IniciaEtiqueta m_iniciaEtiqueta;
    int m_esperaMs = 300;
    bool m_pesagemNova = false;
    // The carcass's weighing record as the lot's lock found it (0: none).
    double m_pesagemLigada = 0;
};
