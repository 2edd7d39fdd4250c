/*
 * Turns a label request into the parameter list of a layout query, and writes numbers as digit
 * pictures. MontaParametrosLayout goes through a fixed series of names and gives the list an entry
 * only for those that declara finds among the query's own. The path and the internal-label flag
 * decide where a value comes from or whether it is offered. Values that need a statement are
 * worked out behind the same test, so a query that does not ask for them costs no look-up.
 * FormataNumero shares no state with this: it splits the picture into parts first and then fills
 * them from the right.
 */
#include "ParametrosLayout.h"

#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QDateTime>
#include <cmath>

namespace {

using T = TParametrosEtiqueta;

bool declara(const QStringList &nomes, const char *nome)
{
    for (const QString &n : nomes)
        if (n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A numeric zero is not empty here, so a company of 0 found for a line is kept and does not
// trigger the fallback to the request's company.
bool vazio(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

QString FormataNumero(const QString &formato, double valor)
{
    // The picture's parts: digit places ("0", "#") and literal text, which keeps
    // its place (a fixed prefix or suffix, a separator); quoted text is literal.
    struct Parte {
        QChar c;
        bool lugar;
    };
    QList<Parte> partes;
    int lugares = 0;
    int obrigatorios = 0;
    QChar aspa;
    // The character that opened a quoted stretch is held in aspa and only the same one closes it,
    // so an apostrophe inside double quotes is plain text. The quotes themselves are not stored,
    // and an unclosed one makes the rest of the picture literal.
    for (const QChar c : formato) {
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
            else
                partes.append({c, false});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            aspa = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            partes.append({c, true});
            ++lugares;
            if (c == QLatin1Char('0'))
                ++obrigatorios;
        } else {
            partes.append({c, false});
        }
    }
    // Halves round away from zero (2.5 gives 3). The sign is left out here and put back at the
    // end, so the digits can be placed without it.
    const double inteiro = std::round(std::fabs(valor));
    QString digitos = QString::number(inteiro, 'f', 0);
    // With optional places only, zero has no digit to show: "##" of 0 gives an empty text, while
    // "#0" gives "0".
    if (digitos == QLatin1String("0") && obrigatorios == 0)
        digitos.clear();

    // Digits fill the places from the right; a mandatory place without a digit
    // shows 0, an optional one nothing; digits beyond the places go before the first.
    QString saida;
    qsizetype resta = digitos.size();
    int lugaresVistos = 0;
    // resta counts the digits not yet placed, so the digit before it is the next one from the
    // right. "00-0" of 1234 places 4, then the dash, then 3, and the leftmost place takes the
    // remaining "12", giving "123-4".
    for (qsizetype i = partes.size() - 1; i >= 0; --i) {
        const Parte &p = partes[i];
        if (!p.lugar) {
            saida.prepend(p.c);
            continue;
        }
        ++lugaresVistos;
        if (lugaresVistos == lugares && resta > 0) { // the first place takes every digit left
            saida.prepend(digitos.left(resta));
            resta = 0;
        } else if (resta > 0) {
            saida.prepend(digitos.at(--resta));
        } else if (p.c == QLatin1Char('0')) {
            saida.prepend(QLatin1Char('0'));
        }
    }
    if (lugares == 0)
        saida += digitos; // a picture without digit places still shows the number
    // Testing the rounded value keeps -0.4 from showing as "-0". The sign goes before any literal
    // prefix: "CX-00" of -5 gives "-CX-05".
    return (valor < 0 && inteiro != 0 ? QStringLiteral("-") : QString()) + saida;
}

void MontaParametrosLayout(const TEtiqueta &e, const QString &con, int quantidadeEtiquetasInternas,
                           const QStringList &nomes, CaminhoLayout caminho, TParametrosEtiquetaList &lista)
{
    const bool exportacao = caminho == CaminhoLayout::Exportacao;
    const bool interna = e.etiquetaInterna;

    // The value is evaluated before the name is tested, so this suits only values at hand; those
    // that run a statement check declara themselves first.
    const auto add = [&](const char *nome, int tipo, const QVariant &valor) {
        if (declara(nomes, nome))
            lista.Add(QString::fromLatin1(nome), tipo, valor);
    };

    // The company of the production line, or the request's own.
    const auto empresa = [&]() -> QVariant {
        // A production line's company wins over the request's. When the line's look-up finds
        // nothing, the model path leaves the value empty and the export path takes the request's.
        // The look-up runs on each call, so a query declaring both company names runs it twice.
        QVariant v;
        if (e.idLinhaProducao != 0)
            v = BuscaDescricao(QStringLiteral("OKTRA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                               QStringLiteral("ID_LINHA_PRODUCAO"), double(e.idLinhaProducao), QString(), con);
        else if (!exportacao)
            v = e.codigoEmpresa;
        if (exportacao && vazio(v))
            v = e.codigoEmpresa;
        return v;
    };

    add("ID_LOTE_ENTRADA", T::ftFloat, e.idLoteEntrada);
    add("NUMERO_CAIXA", T::ftString, e.numeroCaixa);
    add("ID_IDIOMA", T::ftFloat, e.idIdioma);
    if (declara(nomes, "MAQUINA")) {
        // The station name is compared in upper case on both sides. When no row matches, the
        // parameter is still added, with an empty value, so the query's declared name has its
        // entry.
        const QVariant maquina =
            BuscaDescricao(QStringLiteral("OKTRA_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                           QStringLiteral("UPPER(ESTACAO)"), NomeTerminal().toUpper(), QString(), con);
        lista.Add(QStringLiteral("MAQUINA"), T::ftString,
                  maquina.isNull() ? QVariant() : QVariant(db::variantToText(maquina)));
    }
    add("DATA_IMPRESSA", T::ftDateTime, e.dataImpressa);
    add("DATA_PRODUCAO", T::ftDateTime, e.dataProducao);
    if (!exportacao)
        add("DATA", T::ftDateTime, e.dataProducao);
    add("PESO", T::ftFloat, double(e.pesoLiquido));
    add("NUMERO_LOTE", T::ftFloat, e.numeroLote);
    // The export path drops the fraction, which is the time of day: 45000.75 becomes 45000.
    add("DATA_VALIDADE", T::ftDateTime, exportacao ? std::floor(e.dataValidade) : e.dataValidade);
    add("QUANTIDADE", T::ftFloat, e.qtdPC);
    add("CODIGO_PRODUTO", T::ftString, e.codigoProduto);
    add("TARA_CAIXA", T::ftFloat, double(e.taraCaixa));
    add("TARA_EMBALAGEM", T::ftFloat, double(e.taraEmbalagem));
    add("PESO_BRUTO", T::ftFloat, double(e.pesoBruto));
    add("PESO_LIQUIDO", T::ftFloat, double(e.pesoLiquido));
    add("SEQUENCIAL_PRODUTO", T::ftFloat, e.sequencialProduto);
    if (declara(nomes, "CODIGO_EMPRESA"))
        lista.Add(QStringLiteral("CODIGO_EMPRESA"), T::ftFloat, empresa());
    // On the model path an internal label gets this name further down with another value, so it is
    // skipped here to avoid two entries for one name.
    if (declara(nomes, "EMPRESA") && (exportacao || !interna))
        lista.Add(QStringLiteral("EMPRESA"), T::ftFloat, empresa());
    add("CLIENTE", T::ftFloat, e.codigoCliente);
    add("CODIGO_FABRICA", T::ftString, e.codigoFabricaCodBar);
    add("PRODUTO_SIMILAR", T::ftString, e.codigoProdutoSimilar);
    add("SEQUENCIAL_PRODUTO_SIMILAR", T::ftFloat, e.sequencialProdutoSimilar);
    add("ID_CARCACA_PESAGEM", T::ftFloat, e.idCarcacaPesagem);
    add("CRACHA", T::ftString, e.cracha);
    add("DATA_ABATE", T::ftDateTime, e.dataAbate);
    if (declara(nomes, "EMPRESA_CONECTADA"))
        lista.Add(QStringLiteral("EMPRESA_CONECTADA"), T::ftFloat, EmpresaSessao(con));
    add("ID_PALLET", T::ftFloat, e.idPallet);
    add("ID_GANCHEIRA", T::ftFloat, e.idGancheira);
    add("BANDA", T::ftInteger, e.banda);
    if (exportacao)
        return;
    add("RASTREABILIDADE", T::ftString, e.rastreabilidade);
    add("ID_TABELA_PCP", T::ftFloat, e.idTabelaPcp);
    add("ID_ITEM_TABELA_PCP", T::ftFloat, e.idItemTabelaPcp);
    if (interna) {
        add("REPRESENTANTE", T::ftInteger, quantidadeEtiquetasInternas);
        add("QUANTIDADE_ETIQUETAS", T::ftInteger, quantidadeEtiquetasInternas);
        // The ERP passes the product code under this name on internal labels.
        if (declara(nomes, "EMPRESA"))
            lista.Add(QStringLiteral("EMPRESA"), T::ftString, e.codigoProduto);
        add("CODIGO_BARRA", T::ftString, e.codigoBarrasEtiquetaInterna);
    }
}
