/*
 * Synthesises sine tones, wraps them in a WAV header and stores each sound once in a temporary
 * folder shared by the whole process. erro() and ok() hand out the resulting file as a local URL.
 */
#include "SonsPadrao.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace {

constexpr int kTaxa = 22050;

// Writes the data only if the file is not there yet. Returns an empty URL when the folder or the
// file cannot be written.
QUrl arquivo(const QString &nome, const QByteArray &dados)
{
    static QTemporaryDir pasta;
    if (!pasta.isValid())
        return {};
    const QString caminho = pasta.filePath(nome);
    if (!QFile::exists(caminho)) {
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size())
            return {};
    }
    return QUrl::fromLocalFile(caminho);
}

} // namespace

namespace SonsPadrao {

QByteArray wav(int hz, int ms, int tons)
{
    // 180 ms gives 22050 * 180 / 1000 = 3969 samples.
    const int amostrasTom = kTaxa * ms / 1000;
    QByteArray pcm;
    QDataStream dados(&pcm, QIODevice::WriteOnly);
    dados.setByteOrder(QDataStream::LittleEndian);
    for (int t = 0; t < tons; ++t) {
        for (int i = 0; i < amostrasTom; ++i)
            dados << qint16(std::lround(9000.0 * std::sin(2.0 * std::numbers::pi * hz * i / kTaxa)));
        if (t + 1 < tons)
            for (int i = 0; i < amostrasTom; ++i)
                dados << qint16(0);
    }
    QByteArray wav;
    QDataStream s(&wav, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. The
    // error sound has 3 * 3969 samples of 2 bytes, 23814 bytes of data.
    s << quint32(36 + pcm.size());
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(kTaxa) << quint32(kTaxa * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(pcm.size());
    s.writeRawData(pcm.constData(), int(pcm.size()));
    return wav;
}

QUrl erro()
{
    return arquivo(QStringLiteral("erro.wav"), wav(330, 180, 2));
}

QUrl ok()
{
    return arquivo(QStringLiteral("ok.wav"), wav(1320, 90, 1));
}

} // namespace SonsPadrao
