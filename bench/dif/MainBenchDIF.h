#pragma once

#include "GravadorMensagens.h"
#include "dif/tela/OperadorCaixasDIF.h"
#include "framework/MessageService.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// A box would wait for an operator: a benchmark answers it (OK, and Yes to a
// question) and records it.
inline MessageService::Result respondeOkESim(MessageService::Kind, const QString &, const QString &,
                                             MessageService::Buttons b)
{
    return b == MessageService::Ok ? MessageService::ResultOk : MessageService::ResultYes;
}

// The main of a DIF benchmark: the station log in a folder of its own, an
// offscreen application, the weighing's boxes through the framework's message
// service, answered by `responde` and recorded.
inline int executaBenchmarksDIF(int argc, char **argv, MessageService::Responder responde = respondeOkESim)
{
    if (qEnvironmentVariableIsEmpty("PESAGEMDIF_LOG_DIR"))
        qputenv("PESAGEMDIF_LOG_DIR", "/tmp/pesagemdif-bench-log");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OperadorCaixasDIF::instala();
    MessageService::setResponder(std::move(responde));
    GravadorMensagens::limpa();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
