// Any bytes as the installation settings file: reading every key the module
// reads never crashes, never overflows (the sanitizers are on in this target),
// and gives the values the module relies on: time limits and sizes that are
// positive where they must be, a log folder.
#include "base/InstallSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void verifica(bool ok)
{
    if (!ok)
        std::abort();
}

QTemporaryDir *g_pasta = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char nome[] = "fuzz_InstallSettings";
    static char *argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir pasta;
    g_pasta = &pasta;
    // Only the file speaks: no key comes from the environment.
    const QStringList ambiente = QProcessEnvironment::systemEnvironment().keys();
    for (const QString &n : ambiente)
        if (n.startsWith(QLatin1String("PESAGEMDIF_")))
            qunsetenv(n.toLatin1().constData());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new file each time: Qt keeps the files it read, and a file of the same
    // size written within the same millisecond would be taken for the one read.
    static quint64 n = 0;
    const QString caminho = g_pasta->filePath(QStringLiteral("%1.ini").arg(++n));
    {
        QFile f(caminho);
        verifica(f.open(QIODevice::WriteOnly));
        verifica(f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    qputenv("PESAGEMDIF_CONFIG", caminho.toLocal8Bit());
    verifica(InstallSettings::filePath() == caminho);

    // The readings of the module's own (plain texts are Qt's reading alone).
    verifica(!InstallSettings::logFolder().isEmpty());
    const qint64 limite = InstallSettings::logMaxBytes(QStringLiteral("sql_trace_max_mb"));
    verifica(limite % (1024 * 1024) == 0);
    (void)InstallSettings::sqlTraceEnabled();
    verifica(InstallSettings::traceRequestDeadlineMs() > 0);
    verifica(InstallSettings::traceMaxAnswerBytes() > 0);
    verifica(InstallSettings::reversalLabelWaitMs() >= 0);
    QFile::remove(caminho);
    return 0;
}
