#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Turns the text frames a scale sends into a weight, a stability flag and a flag
// saying whether the frame gave a reading. Pure logic: no I/O, no clock, no
// database, so it can be driven by a test table, a fuzzer or a benchmark alike.
//
// Three frame conventions:
//  - generic: the weight at a fixed position and length with implied decimals;
//    stability by a status character or by repeated identical readings;
//  - sequence (FormaEnvioPeso = 1): the same frame carrying a weighing number,
//    the weight right after the number's closing blank;
//  - bracket (ProtocoloCapturaPeso = 2): "[12.345]", "[U12.345]" while moving,
//    accepted after three identical frames.
// A bad frame never yields a value of its own: it falls back to the last good one.
//
// Numbers are read in one fixed format, whatever the workstation's regional
// settings: "." is the decimal separator, there is no digit grouping and no
// exponent, blanks may lead and trail but not split the digits. The generic,
// sequence and bracket values all go through that one conversion.
class TBalanca
{
public:
    TBalanca() = default;

    // Parses one frame (start and end characters included, as the packet
    // splitter delivers it). Read StringProcessada() first: when it is true,
    // Peso() and PesoEstavel() are the reading of this frame.
    void processarString(const QString &stringBalanca);

    // Accumulates raw characters and returns the next frame of TamanhoBuffer
    // characters (25 when it is 0) found behind the start character, or an empty
    // text while none is complete. The buffer is kept to max(frame length, 200).
    QString geraStringLeitura(const QString &str);

    qint16 PosicaoCaracterEstabilizacao() const { return FPosicaoCaracterEstabilizacao; }
    void setPosicaoCaracterEstabilizacao(qint16 v) { FPosicaoCaracterEstabilizacao = v; }
    const QString &CaracterPesoEstavel() const { return FCaracterPesoEstavel; }
    void setCaracterPesoEstavel(const QString &v) { FCaracterPesoEstavel = v; }
    qint16 PosicaoInicioPeso() const { return FPosicaoInicioPeso; }
    void setPosicaoInicioPeso(qint16 v) { FPosicaoInicioPeso = v; }
    qint16 TamanhoPeso() const { return FTamanhoPeso; }
    void setTamanhoPeso(qint16 v) { FTamanhoPeso = v; }
    qint16 CasasDecimaisPeso() const { return FCasasDecimaisPeso; }
    void setCasasDecimaisPeso(qint16 v) { FCasasDecimaisPeso = v; }
    qint16 UtilizaEstabilizacaoBalanca() const { return FUtilizaEstabilizacaoBalanca; }
    void setUtilizaEstabilizacaoBalanca(qint16 v) { FUtilizaEstabilizacaoBalanca = v; }
    qint16 QuantidadeVerificacoesPeso() const { return FQuantidadeVerificacoesPeso; }
    void setQuantidadeVerificacoesPeso(qint16 v) { FQuantidadeVerificacoesPeso = v; }
    double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }
    bool StringProcessada() const { return FStringProcessada; }
    void setStringProcessada(bool v) { FStringProcessada = v; }
    bool UtilizaProtocoloPrt1() const { return FUtilizaProtocoloPrt1; }
    void setUtilizaProtocoloPrt1(bool v) { FUtilizaProtocoloPrt1 = v; }
    qint16 ProtocoloCapturaPeso() const { return FProtocoloCapturaPeso; }
    void setProtocoloCapturaPeso(qint16 v) { FProtocoloCapturaPeso = v; }
    qint32 CaracterInicioString() const { return FCaracterInicioString; }
    void setCaracterInicioString(qint32 v) { FCaracterInicioString = v; }
    const QDateTime &UltimaLeituraBalanca() const { return FUltimaLeituraBalanca; }
    void setUltimaLeituraBalanca(const QDateTime &v) { FUltimaLeituraBalanca = v; }
    qint16 TamanhoBuffer() const { return FTamanhoBuffer; }
    void setTamanhoBuffer(qint16 v) { FTamanhoBuffer = v; }
    qint16 FormaEnvioPeso() const { return FFormaEnvioPeso; }
    void setFormaEnvioPeso(qint16 v) { FFormaEnvioPeso = v; }
    qint16 PosicaoInicioIndicadorPesagem() const { return FPosicaoInicioIndicadorPesagem; }
    void setPosicaoInicioIndicadorPesagem(qint16 v) { FPosicaoInicioIndicadorPesagem = v; }
    qint16 TamanhoIndicadorPesagem() const { return FTamanhoIndicadorPesagem; }
    void setTamanhoIndicadorPesagem(qint16 v) { FTamanhoIndicadorPesagem = v; }

    // Characters geraStringLeitura holds while waiting for a complete frame.
    const QString &StringSerial() const { return FStringSerial; }

private:
    void restauraLeituraAnterior();
    double valorGenerico(QStringView semQuebras) const;
    double sequenciaPesagem(QStringView semQuebras);
    double valorColchetes(QStringView quadro);
    QString caracterEstabilizacao(QStringView quadro) const;
    static bool quadroColchetesValido(QStringView quadro);

    qint16 FPosicaoCaracterEstabilizacao = 0;
    QString FCaracterPesoEstavel;
    qint16 FPosicaoInicioPeso = 0;
    qint16 FTamanhoPeso = 0;
    qint16 FCasasDecimaisPeso = 0;
    qint16 FUtilizaEstabilizacaoBalanca = 0;
    qint16 FQuantidadeVerificacoesPeso = 0;
    double FPesoAnterior = 0;
    double FPesoAnteriorChecagem = 0;
    double FPeso = 0;
    bool FPesoEstavel = false;
    bool FStringProcessada = false;
    bool FPesoEstavelAnterior = false;
    bool FUtilizaProtocoloPrt1 = false;
    qint16 FProtocoloCapturaPeso = 0;
    QString FStringSerial;
    qint32 FCaracterInicioString = 0;
    QDateTime FUltimaLeituraBalanca;
    qint16 FTamanhoBuffer = 0;
    qint16 FFormaEnvioPeso = 0;
    qint16 FPosicaoInicioIndicadorPesagem = 0;
    qint16 FTamanhoIndicadorPesagem = 0;
    qint32 QuantidadeVezesPesoVerificado = 0;
    qint32 QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0;
};
