// A DIF label from CriarEtq to the last byte at the port (a FIFO read by this
// program, as a printer port would be), without the 800 ms confirmation wait.
#include "HostDbFixture.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include "framework/MessageService.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The library may call this function several times while it settles the iteration count, so the
// setup stands outside the timed loop and is made anew on each call.
static void BM_EtiquetaDifAtePorta(benchmark::State &state)
{
    qputenv("ClientName", "ESTACAO-DEMO");
    HostDbFixture fx;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("zebra"));
    mkfifo(QFile::encodeName(fifo).constData(), 0600);
    // The layout's SQL returns its row only when :ID_CARCACA_PESAGEM is 77, so this filter and
    // e.idCarcacaPesagem below must change together, as must the id 900 and e.idLayoutImpressao.
    fx.exec(QStringLiteral("INSERT INTO OKTRA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                           "LAYOUT_ETIQUETA) VALUES (900, 'B', 1, 1, 'SELECT :NUMERO_CAIXA CAIXA, :BANDA BANDA, "
                           ":MAQUINA MAQ, 12.5 PESO FROM DUAL WHERE :ID_CARCACA_PESAGEM = 77', "
                           "'^XA^FD<<CAIXA>> <<BANDA>> <<MAQ>> <<PESO>>^FS^XZ')"));
    MessageService::setPadraoResponder([](const QString &, int, bool) {});
    TGeraEtiquetaTesteira::defineEspera([](std::chrono::milliseconds) {});

    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.idCarcacaPesagem = 77.0;
    e.idLayoutImpressao = 900;
    e.portaImpressora = fifo;
    e.banda = 1;

    qint64 bytes = 0;
    for (auto _ : state) {
        TGeraEtiquetaTesteira::CriarEtq(e, false);
        // The job's UI steps need this thread's events while we wait at the port.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        // A read gives 0 while no writer has the port open and -1 while one has it open but has
        // sent nothing. Neither marks the end of the label, so both just run events and try again;
        // only the closing line end stops the loop. It is looked for in the collected bytes, so
        // one split over two reads is still found.
        QByteArray recebido;
        char buf[512];
        for (;;) {
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r > 0) {
                recebido.append(buf, r);
                if (recebido.endsWith("\r\n"))
                    break;
            } else {
                QCoreApplication::processEvents();
            }
        }
        ::close(fd);
        bytes += recebido.size();
        // The job may still be finishing after its last byte. Waiting here, off the clock, keeps
        // it from overlapping the next label.
        state.PauseTiming();
        TGeraEtiquetaTesteira::aguardaTermino(10000);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    // Both hooks are static and would outlive this run, so they are put back here.
    MessageService::clearPadraoResponder();
    TGeraEtiquetaTesteira::defineEspera({});
}
BENCHMARK(BM_EtiquetaDifAtePorta)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
