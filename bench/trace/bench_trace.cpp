// RegistroParaJSON per record, and one classification exchange (authentication
// plus request) against the local service simulator over HTTPS.
#include "HostDbFixture.h"
#include "TraceSimulatorThread.h"
#include "db/Query.h"
#include "trace/MapasJSON.h"
#include "trace/TFMXEcoTrace.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Points at a local of main, so it is valid only while main runs the benchmarks.
HostDbFixture *g_fx = nullptr;

// One row of constants, so the record is the same in each run and needs no table filled
// beforehand.
const char *kClassificacao =
    "SELECT 1 id_acabamento, 2 id_conformacao, 0 id_contusao, '2024-05-31 00:00:00' data_abate, 1 id_destino_abate, "
    "2 id_destino_mercado, 'M' st_genero_animal, '123.456.789-00' st_forn_cpf_cnpj, 77 id_escala_abate, "
    "'1' id_empresa_abate, 'ISENTO' st_forn_ie, 1 id_status_integracao, 1 nr_banda, 2 id_maturidade, "
    "'4512-3' nr_lote_abate, 3 id_raca, 123 nr_sequencial, 123 nr_sequencial_final, 'BR123' st_sisbov, "
    "'' st_chip, 245.3 peso, 'S' in_dif, '' cod_barra_ind FROM DUAL";

// The query is opened once, before the loop, so the figure covers the conversion of the current
// row and not the database work.
void BM_RegistroParaJSON(benchmark::State &state)
{
    db::Query q;
    q.setSql(QString::fromLatin1(kClassificacao));
    q.open();
    for (auto _ : state)
        benchmark::DoNotOptimize(TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaClassificacaoAbate()));
}

void BM_ClassificacaoHttps(benchmark::State &state)
{
    TraceSimulatorThread sim;
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    // The simulator's certificate goes to a file whose path is handed over in the environment
    // before the first client is built. Closing the file flushes its buffer, without which a
    // reader could find it empty or cut short. The folder is removed when the function returns, so
    // it outlasts the loop.
    QTemporaryDir dir;
    const QString ca = dir.filePath("ca.pem");
    QFile f(ca);
    f.open(QIODevice::WriteOnly);
    f.write(sim->certificatePem());
    f.close();
    qputenv("PESAGEMDIF_TRACE_CA_FILE", ca.toLocal8Bit());
    sim->setTraceCredentials("45987321000160", "integracao@riosclaro.demo", "demo-ecotrace");
    sim->setOperationPath(TraceSimulator::Operation::ClassificacaoAbate, "/Ecotrace/EnviaClassificacaoAbate");
    // There is no WHERE, so each row of the table gets the simulator's address.
    g_fx->exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = '%1'").arg(sim->httpsUrl()));
    db::Query q;
    q.setSql(QString::fromLatin1(kClassificacao));
    q.open();
    // One client per exchange, as the screen does.
    for (auto _ : state) {
        TFMXEcoTrace c("127.0.0.1", sim->httpsPort());
        c.setCodigoEmpresaAutenticacao(1);
        c.setDataBaseNameLog("Data_Base");
        c.setIdentificador("bench");
        // Puts the query back on its single row, wherever the previous exchange left the cursor.
        q.first();
        if (!c.EnviaClassificaoAbateEcotraceMETODO(&q))
            state.SkipWithError("exchange failed");
        // Emptied off the clock, so the journal neither grows with the iteration count nor adds to
        // the time.
        state.PauseTiming();
        sim->clearJournal();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_RegistroParaJSON);
BENCHMARK(BM_ClassificacaoHttps)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Built after the application object and so destroyed before it; g_fx must be set before the
    // benchmarks run.
    HostDbFixture fx;
    g_fx = &fx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
