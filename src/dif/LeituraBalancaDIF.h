#pragma once

#include "PesagemDIFView.h"
#include "devices/TBalanca.h"
#include "devices/TParametrizacaoPeriferico.h"

#include <QString>

class DIFStatements;

// The scale's readings as the DIF weighs them: a frame through the parser, the
// company's discount and the scale's division (rounded by the database), the
// tare of the accepted carcass, the weight labels and the net's colour. It
// says what a frame weighs; whether that arms or registers is the session's.
class LeituraBalancaDIF
{
public:
    // What one frame gave.
    struct Leitura {
        bool lida = false;           // the parser yielded a weight
        bool estavel = false;        // ... and it counts as stable
        bool abaixoDoMinimo = false; // the weight shown is below the species' minimum
        double bruto = 0;            // stable: the weight discounted and rounded
        double liquido = 0;          // stable: that less the tare (0 when the weight is not above 0)
    };

    LeituraBalancaDIF(DIFStatements &st, PesagemDIFView &view, const TParametrizacaoPeriferico &parametros);

    // The station's scale settings handed to the parser (generic routine "G").
    void SetConfiguracaoBalanca();
    // The parser's earlier readings dropped (the scale was lost or is back).
    void reinicia();
    // Discount factor, minimum weight and tare of the carcass just accepted
    // (current row of Q_RegistroAbate). A failing step leaves no discount and
    // the minimum and tare of the carcass before.
    void CarregaFatoresPesagem(int codigoEmpresa);

    // Waits the station's time, parses, discounts and rounds the frame, shows
    // the weights and colours the net.
    Leitura le(const QString &quadro);
    // The display while no half is weighed: no weight, the tare, no net.
    void mostraNeutro();
    // The weight about to be registered shown (gross, tare, net).
    void mostraRegistro(double bruto, double liquido);

    double ArredondaPeso(int decimais, int intervalo, double peso);
    // Discount of the company's factor, then rounding to the scale's division.
    double descontaEArredonda(double peso);

    double tara() const { return vTara; }
    double pesoMinimo() const { return PesoMinimo; }
    const QString &tipoFator() const { return tipo_fator; }
    int fator() const { return m_fator; }
    double multiplicador() const { return multiplicador_fator; }

    static QString formataPeso(double valor); // "0000.0"
    static QString formataTara(double valor); // "0.0"

private:
    void cor(PesagemDIFView::CorPeso c);

    DIFStatements &m_st;
    PesagemDIFView &m_view;
    const TParametrizacaoPeriferico &m_p;
    TBalanca objBalanca;
    double vTara = 0;
    double PesoMinimo = 0;
    QString tipo_fator;
    int m_fator = 0;
    double multiplicador_fator = 0;
    double fator_macho = 0;
    double fator_femea = 0;
    PesagemDIFView::CorPeso m_cor = PesagemDIFView::CorPeso::Neutro;
};
