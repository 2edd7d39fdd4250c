/*
 * Turns a scale frame into the weights the station displays: objBalanca parses it, the company's
 * discount and the rounding follow, and the tare comes off last. CarregaFatoresPesagem has to run
 * for the accepted carcass before its frames are read, because le works from the factor, minimum
 * and tare it leaves in the members. The parser's settings live inside objBalanca, so
 * SetConfiguracaoBalanca must come before the first frame; reinicia repeats it by itself. The
 * weight labels and the net's colour go straight to the view, while the caller gets the numbers
 * back in a Leitura.
 */
#include "LeituraBalancaDIF.h"

#include "DIFStatements.h"

#include <QThread>

#include <cmath>

namespace {

// A number with at least `inteiros` integer digits and one decimal, halves
// away from zero, as the ERP's display formats "0000.0" and "0.0" show it.
QString formata(double valor, int inteiros)
{
    // Infinity and NaN have no decimal point: the search below would give -1 and the padding would
    // put zeros before the text.
    if (!std::isfinite(valor))
        return QString::number(valor);
    // The sign is left out until the zeros are in place: -12.34 with four digits goes through 12.3
    // and 0012.3 to -0012.3.
    const double arredondado = std::round(std::fabs(valor) * 10.0) / 10.0;
    QString texto = QString::number(arredondado, 'f', 1);
    const int digitos = int(texto.indexOf(QLatin1Char('.')));
    if (digitos < inteiros)
        texto.prepend(QString(inteiros - digitos, QLatin1Char('0')));
    // A value that rounds to zero gets no sign: -0.04 shows as 0.0.
    if (valor < 0 && arredondado != 0.0)
        texto.prepend(QLatin1Char('-'));
    return texto;
}

// 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
double arredondaPar(double valor)
{
    return std::nearbyint(valor); // the default rounding mode: halves to even
}

} // namespace

LeituraBalancaDIF::LeituraBalancaDIF(DIFStatements &st, PesagemDIFView &view, const TParametrizacaoPeriferico &p)
    : m_st(st), m_view(view), m_p(p)
{
}

QString LeituraBalancaDIF::formataPeso(double valor)
{
    return formata(valor, 4);
}

QString LeituraBalancaDIF::formataTara(double valor)
{
    return formata(valor, 1);
}

void LeituraBalancaDIF::SetConfiguracaoBalanca()
{
    if (m_p.TipoRotinaBalanca != QLatin1String("G"))
        return;
    objBalanca.setPosicaoCaracterEstabilizacao(qint16(m_p.PosicoesInicioEstab));
    objBalanca.setCaracterPesoEstavel(m_p.CaracterEstab);
    objBalanca.setPosicaoInicioPeso(qint16(m_p.PosicoesInicioPeso));
    objBalanca.setTamanhoPeso(qint16(m_p.TamanhoString));
    objBalanca.setCasasDecimaisPeso(qint16(m_p.NumeroDecimais));
    objBalanca.setUtilizaEstabilizacaoBalanca(qint16(m_p.UtilizaEstabilizacaoBalanca));
    objBalanca.setQuantidadeVerificacoesPeso(qint16(m_p.QuantidadeVerificacaoPeso));
    objBalanca.setFormaEnvioPeso(qint16(m_p.FormaEnvioPeso));
    objBalanca.setPosicaoInicioIndicadorPesagem(qint16(m_p.PosicaoInicioIndicadorPesagem));
    objBalanca.setTamanhoIndicadorPesagem(qint16(m_p.TamanhoIndicadorPesagem));
}

void LeituraBalancaDIF::reinicia()
{
    // The new parser has lost its settings along with its readings, so they must be handed over
    // again before the next frame.
    objBalanca = TBalanca();
    SetConfiguracaoBalanca();
}

void LeituraBalancaDIF::CarregaFatoresPesagem(int codigoEmpresa)
{
    // An exception from any step ends here and the caller is not told; even a factor already read
    // is then dropped.
    try {
        const FatorPesagem f = m_st.lerFatorPesagem();
        tipo_fator = f.tipoFator;
        m_fator = f.fator;
        multiplicador_fator = f.multiplicador;
        fator_macho = f.fatorMacho;
        fator_femea = f.fatorFemea;

        db::Query &ra = m_st.Q_RegistroAbate;
        // The minimum is kept in whole kilograms, so 60.5 becomes 60.
        PesoMinimo = arredondaPar(ra.fieldByName(QStringLiteral("PESO_MINIMO")).asFloat());

        const int grupo = int(ra.fieldByName(QStringLiteral("ID_GRUPO_ESPECIE")).asFloat());
        // The tare of the species group at this company comes first; the general parameter serves
        // only when there is none.
        if (m_st.abreTaraGrupoEspecie(grupo, codigoEmpresa))
            vTara = m_st.qryTaraGrupoEspecie.fieldByName(QStringLiteral("TARA")).asFloat();
        else
            vTara = m_st.Q_Parametro.fieldByName(QStringLiteral("TARA_PESAGEM_CARCACA")).asFloat();
    } catch (...) {
        // No discount; the minimum weight and the tare keep what they were.
        const FatorPesagem semDesconto;
        tipo_fator = semDesconto.tipoFator;
        m_fator = semDesconto.fator;
        multiplicador_fator = semDesconto.multiplicador;
        fator_macho = semDesconto.fatorMacho;
        fator_femea = semDesconto.fatorFemea;
    }
}

double LeituraBalancaDIF::ArredondaPeso(int decimais, int intervalo, double peso)
{
    if (!DIFStatements::arredondamentoAtivo(decimais, intervalo))
        return peso;
    return m_st.arredondaPeso(decimais, intervalo, peso);
}

double LeituraBalancaDIF::descontaEArredonda(double w)
{
    // An empty or negative scale is passed through with neither discount nor rounding.
    if (w <= 0)
        return w;
    // A fixed number of kilograms, taken only from a weight above three times the factor: with
    // factor 2, 6 kg stays 6 and 7 kg becomes 5.
    if (tipo_fator == QLatin1String("K")) {
        if (3.0 * m_fator < w)
            w -= m_fator;
    } else if (tipo_fator == QLatin1String("P")) {
        // A percentage. The weight cancels out of the test, which holds for factors below a third
        // of 100 and leaves the multiplier out. Factor 2 with multiplier 1.5 takes 3 percent, so
        // 100 kg becomes 97.
        if ((m_fator / 100.0) * w * 3.0 < w)
            w -= (m_fator * multiplicador_fator / 100.0) * w;
    } else if (tipo_fator == QLatin1String("A")) {
        if ((m_fator / 100.0) * w * 3.0 < w) {
            db::Query &ra = m_st.Q_RegistroAbate;
            // Anything but "M" takes the female factor, including a slaughter record that is
            // closed or empty.
            const bool macho =
                ra.isOpen() && !ra.isEmpty() && ra.fieldByName(QStringLiteral("SEXO")).asString() == QLatin1String("M");
            const double x = macho ? fator_macho : fator_femea;
            // The discount is taken in whole hundredths of a kilogram.
            const double d = arredondaPar(x / 100.0 * w * 100.0);
            w -= d / 100.0;
        }
    }
    return ArredondaPeso(m_p.NumeroDecimais, m_p.IntervaloPeso, w);
}

void LeituraBalancaDIF::cor(PesagemDIFView::CorPeso c)
{
    m_cor = c;
    m_view.corLiquido(c);
}

void LeituraBalancaDIF::mostraNeutro()
{
    // Nothing hangs for this station: no net weight, in no colour of a reading.
    m_view.mostraPesos(formataPeso(0), QStringLiteral("-") + formataTara(vTara), formataPeso(0));
    if (m_cor != PesagemDIFView::CorPeso::Neutro)
        cor(PesagemDIFView::CorPeso::Neutro);
    m_view.processaEventosPendentes();
}

void LeituraBalancaDIF::mostraRegistro(double bruto, double liquido)
{
    m_view.mostraPesos(formataPeso(bruto), QStringLiteral("-") + formataTara(vTara), formataPeso(liquido));
}

LeituraBalancaDIF::Leitura LeituraBalancaDIF::le(const QString &quadro)
{
    Leitura l;
    if (m_p.TempoEspera > 0)
        QThread::msleep(ulong(m_p.TempoEspera));
    objBalanca.processarString(quadro);
    // Without a weight the labels and the colour stay as the previous frame left them.
    if (!objBalanca.StringProcessada())
        return l;
    l.lida = true;
    const double w = objBalanca.Peso();
    l.estavel = objBalanca.PesoEstavel();
    const double p = descontaEArredonda(w);
    const QString tara = QStringLiteral("-") + formataTara(vTara);
    // While the raw weight is below the tare, the net label repeats p: with a tare of 4.0 and 3.0
    // on the scale, undiscounted, it shows 3.0.
    m_view.mostraPesos(formataPeso(p), tara, w - vTara < 0 ? formataPeso(p) : formataPeso(p - vTara));
    m_view.processaEventosPendentes();

    l.abaixoDoMinimo = p < PesoMinimo;
    // Below the minimum is red even when the reading is stable; a weight equal to the minimum is
    // not below it.
    cor(l.abaixoDoMinimo ? PesagemDIFView::CorPeso::Vermelho
        : l.estavel      ? PesagemDIFView::CorPeso::Verde
                         : PesagemDIFView::CorPeso::Amarelo);
    // Computed from the raw w, not from p, or the discount would be taken twice. An unstable
    // reading leaves both weights at 0.
    if (l.estavel && w > 0) {
        l.bruto = descontaEArredonda(w);
        l.liquido = l.bruto - vTara;
    }
    return l;
}
