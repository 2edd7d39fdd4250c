#include "TBalanca.h"

#include "Rotinas.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>

namespace {

// Characters from 1-based position pos, at most count of them; a position
// before the start counts from the first character, one past the end gives an
// empty text. Never reads outside the text.
QStringView copia(QStringView s, qsizetype pos, qsizetype count)
{
    if (pos < 1)
        pos = 1;
    if (count <= 0 || pos > s.size())
        return {};
    const qsizetype disponivel = s.size() - (pos - 1);
    return s.mid(pos - 1, std::min(count, disponivel));
}

QString semQuebrasDeLinha(QStringView s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            r.append(c);
    }
    return r;
}

void removePrimeiro(QString &s, QChar c)
{
    const qsizetype i = s.indexOf(c);
    if (i >= 0)
        s.remove(i, 1);
}

// The one number format of the parser: optional sign, digits with at most one
// "." between or around them, blanks only before and after. Anything else, and
// any result that is not a finite number, fails.
bool converteNumero(QStringView texto, double &valor)
{
    qsizetype ini = 0;
    qsizetype fim = texto.size();
    while (ini < fim && texto[ini] == QLatin1Char(' '))
        ++ini;
    while (fim > ini && texto[fim - 1] == QLatin1Char(' '))
        --fim;
    if (ini == fim)
        return false;

    QByteArray ascii;
    ascii.reserve(fim - ini);
    qsizetype i = ini;
    if (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+'))
        ascii.append(char(texto[i++].unicode()));
    bool digito = false;
    bool ponto = false;
    for (; i < fim; ++i) {
        const QChar c = texto[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digito = true;
        } else if (c == QLatin1Char('.') && !ponto) {
            ponto = true;
        } else {
            return false;
        }
        ascii.append(char(c.unicode()));
    }
    if (!digito)
        return false;
    const double v = std::strtod(ascii.constData(), nullptr);
    if (!std::isfinite(v))
        return false;
    valor = v;
    return true;
}

// Steps shared by the weight field and the sequence number: one "," and one "."
// are dropped; the field is valid when, with one more "." and every blank gone,
// only digits are left. A sign, a letter or a second comma makes it invalid.
bool campoNumericoValido(QString &campo)
{
    removePrimeiro(campo, QLatin1Char(','));
    removePrimeiro(campo, QLatin1Char('.'));
    QString verificacao = campo;
    removePrimeiro(verificacao, QLatin1Char('.'));
    verificacao.remove(QLatin1Char(' '));
    return SomenteNumeros(campo) == verificacao;
}

bool ehDigito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

void conta(qint32 &contador, bool igual)
{
    if (!igual)
        contador = 0;
    else if (contador < std::numeric_limits<qint32>::max())
        ++contador;
}

} // namespace

void TBalanca::restauraLeituraAnterior()
{
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

QString TBalanca::caracterEstabilizacao(QStringView quadro) const
{
    return copia(quadro, FPosicaoCaracterEstabilizacao, 1).toString();
}

double TBalanca::valorGenerico(QStringView semQuebras) const
{
    // A field the frame cuts short is a piece of a frame (a lost character, a
    // packet split in the wrong place): reading its first digits would give a
    // weight the scale never showed, so it counts as unreadable.
    const qsizetype inicio = std::max<qsizetype>(FPosicaoInicioPeso, 1);
    if (FTamanhoPeso > 0 && semQuebras.size() < inicio + FTamanhoPeso - 1)
        return FPesoAnterior;

    QString campo = copia(semQuebras, FPosicaoInicioPeso, FTamanhoPeso).toString();
    if (!campoNumericoValido(campo))
        return FPesoAnterior;
    double valor = 0;
    if (!converteNumero(campo, valor))
        return FPesoAnterior;
    valor /= std::pow(10.0, double(FCasasDecimaisPeso));
    if (!std::isfinite(valor))
        return FPesoAnterior;
    return valor;
}

double TBalanca::sequenciaPesagem(QStringView semQuebras)
{
    const QStringView resto = copia(semQuebras, FPosicaoInicioIndicadorPesagem, semQuebras.size() + 1);
    const qsizetype branco = resto.indexOf(QLatin1Char(' '));
    FTamanhoIndicadorPesagem = qint16(branco < 0 ? 0 : branco + 1);
    FPosicaoInicioPeso = qint16(int(FPosicaoInicioIndicadorPesagem) + int(FTamanhoIndicadorPesagem));

    QString campo = copia(semQuebras, FPosicaoInicioIndicadorPesagem, FTamanhoIndicadorPesagem).toString();
    double numero = 0;
    if (!campoNumericoValido(campo) || !converteNumero(campo, numero))
        return vSeqPesagemAnterior;
    return numero;
}

bool TBalanca::quadroColchetesValido(QStringView quadro)
{
    QString copiaQuadro = quadro.toString();
    removePrimeiro(copiaQuadro, QLatin1Char('['));
    removePrimeiro(copiaQuadro, QLatin1Char(']'));
    if (copiaQuadro.contains(QLatin1Char('[')) || copiaQuadro.contains(QLatin1Char(']')))
        return false;
    removePrimeiro(copiaQuadro, QLatin1Char('.'));
    if (copiaQuadro.contains(QLatin1Char('.')))
        return false;
    if (copiaQuadro.indexOf(QLatin1Char('U'), 1) >= 0)
        return false;
    removePrimeiro(copiaQuadro, QLatin1Char('U'));
    return !copiaQuadro.contains(QLatin1Char('U'));
}

double TBalanca::valorColchetes(QStringView quadro)
{
    QString texto = semQuebrasDeLinha(quadro);
    removePrimeiro(texto, QLatin1Char('['));
    removePrimeiro(texto, QLatin1Char(']'));
    // The frame's "." is already the separator of the fixed number format.
    const QChar primeiro = texto.isEmpty() ? QChar() : texto.front();
    FPesoEstavel = primeiro == QLatin1Char('-') || ehDigito(primeiro);
    if (primeiro == QLatin1Char('U'))
        texto.remove(0, 1);

    double numero = 0;
    if (!converteNumero(texto, numero))
        return FPesoAnterior;

    conta(QuantidadeVezesPesoVerificado, numero == FPesoAnterior);
    if (FUtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado < FQuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0)
        FPesoEstavel = false;
    FPesoAnterior = FPeso;
    return numero;
}

void TBalanca::processarString(const QString &stringBalanca)
{
    FStringProcessada = false;
    QStringView quadro(stringBalanca);

    if (FTamanhoBuffer >= 1) {
        if (quadro.size() < FTamanhoBuffer) {
            restauraLeituraAnterior();
            return;
        }
        quadro = quadro.left(FTamanhoBuffer);
    }

    const QString semQuebras = semQuebrasDeLinha(quadro);

    if (FFormaEnvioPeso == 1) {
        const double sequencia = sequenciaPesagem(semQuebras);
        if (sequencia != vSeqPesagemAnterior) {
            // A new weighing: report an empty hook once so the caller re-arms.
            FPesoAnterior = FPeso;
            FPesoEstavel = true;
            FPeso = 0;
            QuantidadeVezesPesoVerificado = 0;
            FStringProcessada = true;
            vSeqPesagemAnterior = sequencia;
            return;
        }
    }

    const bool colchetes = FProtocoloCapturaPeso == 2;
    if (colchetes) {
        if (!quadroColchetesValido(quadro)) {
            restauraLeituraAnterior();
            return;
        }
        FStringProcessada = true;
    }

    try {
        if (colchetes) {
            FPeso = valorColchetes(quadro);
        } else {
            FPeso = valorGenerico(semQuebras);
            conta(QuantidadeVezesPesoVerificado, FPeso == FPesoAnterior);

            bool estavel;
            if (FFormaEnvioPeso == 1) {
                estavel = true;
            } else if (FUtilizaEstabilizacaoBalanca == 1) {
                // No character at the configured place never means "stable",
                // whatever the configured character is.
                const QString c = caracterEstabilizacao(quadro);
                estavel = !c.isEmpty() && c == FCaracterPesoEstavel;
            } else if (FUtilizaEstabilizacaoBalanca != 0) {
                estavel = false;
            } else {
                estavel = QuantidadeVezesPesoVerificado >= FQuantidadeVerificacoesPeso;
            }
            if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0)
                estavel = false;
            if (FUtilizaProtocoloPrt1)
                estavel = true;
            FPesoEstavel = estavel;
            FPesoAnterior = FPeso;
            FPesoEstavelAnterior = FPesoEstavel;
        }
    } catch (const std::exception &) {
        restauraLeituraAnterior();
        return;
    }

    if (colchetes) {
        conta(QuantidadeChecagemPeso, FPeso == FPesoAnteriorChecagem);
        FPesoAnteriorChecagem = FPeso;
        if (QuantidadeChecagemPeso >= 2) {
            FStringProcessada = true;
        } else {
            FPeso = FPesoAnterior;
            FPesoEstavelAnterior = FPesoEstavel;
            FStringProcessada = false;
        }
    } else {
        FStringProcessada = true;
    }
}

QString TBalanca::geraStringLeitura(const QString &str)
{
    try {
        FStringSerial += str;
        const qsizetype n = FTamanhoBuffer > 0 ? FTamanhoBuffer : 25;
        if (FStringSerial.size() < n)
            return {};

        QString resultado;
        qsizetype a = -1; // 0-based
        if (FCaracterInicioString >= 0 && FCaracterInicioString <= 0xFFFF)
            a = FStringSerial.indexOf(QChar(char16_t(FCaracterInicioString)));
        if (a >= 0) {
            if (FStringSerial.size() - (a + 1) < n) {
                FStringSerial.remove(0, a);
                return {};
            }
            resultado = FStringSerial.mid(a + 1, n);
            FStringSerial.remove(0, a + 1 + n);
        }
        if (FStringSerial.size() > 200)
            FStringSerial.remove(0, FStringSerial.size() - 200);
        return resultado;
    } catch (const std::exception &) {
        FStringSerial.clear();
        return {};
    }
}
