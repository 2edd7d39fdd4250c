/*
 * Converts loosely typed parameter values into the types of their fields. InteiroDe and PequenoDe
 * share inteiroLimitado, which rounds first and then limits the result to the target type. The two
 * text conversions capitalise their input before comparing, so their literals must be in capitals.
 */
#include "ConversoesPeriferico.h"

#include <QLocale>

#include <cmath>
#include <limits>

QString MaiusculasLocal(const QString &texto)
{
    return QLocale::system().toUpper(texto);
}

QString PrimeiroCaracter(const QString &texto)
{
    return texto.left(1);
}

double InteiroMaisProximoPar(double valor)
{
    if (!std::isfinite(valor))
        return 0;
    const double inteiro = std::floor(valor);
    const double resto = valor - inteiro;
    if (resto > 0.5)
        return inteiro + 1;
    if (resto < 0.5)
        return inteiro;
    // Exactly halfway: 2.5 has the floor 2, which is even and stays; 3.5 has the floor 3, which is
    // odd and becomes 4.
    return std::fmod(inteiro, 2.0) == 0.0 ? inteiro : inteiro + 1;
}

namespace {
template <typename T> T inteiroLimitado(double valor)
{
    const double r = InteiroMaisProximoPar(valor);
    // The limits are tested before the cast, because casting an out-of-range double to an integer
    // is undefined. For qint16, 40000 gives 32767.
    if (r <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(r);
}
} // namespace

qint32 InteiroDe(double valor)
{
    return inteiroLimitado<qint32>(valor);
}

qint16 PequenoDe(double valor)
{
    return inteiroLimitado<qint16>(valor);
}

TParidadePeriferico ParidadeDeTexto(const QString &texto)
{
    const QString t = MaiusculasLocal(texto);
    if (t == QStringLiteral("NENHUM"))
        return ppNenhum;
    if (t == QStringLiteral("PAR"))
        return ppPar;
    if (t == QStringLiteral("ÍMPAR"))
        return ppImpar;
    if (t == QStringLiteral("MARCA"))
        return ppMarca;
    return ppEspaco;
}

TControleFluxo ControleFluxoDeTexto(const QString &texto)
{
    const QString t = MaiusculasLocal(texto);
    if (t == QStringLiteral("HARDWARE"))
        return cfHardware;
    if (t == QStringLiteral("SOFTWARE"))
        return cfSoftware;
    return cfNenhum;
}
