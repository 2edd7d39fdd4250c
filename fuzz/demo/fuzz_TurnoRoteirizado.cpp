// Any bytes as a demo script: reading it never crashes and never reads outside
// a line (Qt's own bounds checks are on in this target); a script read is made
// of known steps, in the order of their lines, each argument as the step wants
// it (a weight a finite number, a count not negative); the steps written back
// one a line read back as the same steps; a script refused says which line.
#include "LinhaSimulada.h"
#include "TurnoRoteirizado.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void verifica(bool ok)
{
    if (!ok)
        std::abort();
}

TurnoRoteirizado *g_turno = nullptr;
TurnoRoteirizado *g_releitura = nullptr;

bool mesmosPassos(const QList<TurnoRoteirizado::Passo> &a, const QList<TurnoRoteirizado::Passo> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].comando != b[i].comando || a[i].argumento != b[i].argumento)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char nome[] = "fuzz_TurnoRoteirizado";
    static char *argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
    // The line is never started: reading a script does not touch it.
    static LinhaSimulada linha(QStringLiteral("fuzz"));
    static TurnoRoteirizado turno(QStringLiteral("fuzz"), linha, [](const QString &) {});
    static TurnoRoteirizado releitura(QStringLiteral("fuzz"), linha, [](const QString &) {});
    g_turno = &turno;
    g_releitura = &releitura;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString erro;
    if (!g_turno->carrega(texto, &erro)) {
        verifica(erro.startsWith(QLatin1String("script line ")));
        return 0;
    }
    const QList<TurnoRoteirizado::Passo> &passos = g_turno->passos();
    int linhaAnterior = 0;
    QString escrito;
    for (const TurnoRoteirizado::Passo &p : passos) {
        verifica(p.linha > linhaAnterior);
        linhaAnterior = p.linha;
        verifica(!p.comando.isEmpty() && !p.comando.contains(QLatin1Char(' ')));
        verifica(!p.argumento.contains(QLatin1Char('\n')));
        const QString arg = p.argumento.trimmed();
        if (p.comando == QLatin1String("hang")) {
            bool ok = false;
            verifica(std::isfinite(arg.toDouble(&ok)) && ok);
        }
        if (p.comando == QLatin1String("timeout") || p.comando == QLatin1String("wait") ||
            p.comando == QLatin1String("expect-labels")) {
            bool ok = false;
            verifica(arg.toInt(&ok) >= 0 && ok);
        }
        escrito += p.argumento.isEmpty() ? p.comando : p.comando + QLatin1Char(' ') + p.argumento;
        escrito += QLatin1String("\r\n");
    }
    verifica(g_releitura->carrega(escrito, &erro));
    verifica(mesmosPassos(g_releitura->passos(), passos));
    return 0;
}
