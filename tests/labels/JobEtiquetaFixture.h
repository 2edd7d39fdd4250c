#pragma once

#include "HostDbFixture.h"
#include "labels/CanaisImpressora.h"
#include "labels/TFixCriticalSection.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include "framework/MessageService.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>

// What the label job's tests share for each test: a temporary folder (TMPDIR,
// where export labels have their working folder), a demo host database, the
// messages of the standard box recorded, and the label job's confirmations
// noted (their durations) instead of shown. At the end the job must be done,
// every confirmation 800 ms long and the printer's lock free.
class JobEtiquetaFixture
{
protected:
    // `aoConfirmar` runs on the job's thread at each confirmation, after its
    // duration was noted and with `m_mutexDuracoes` held.
    void preparaJob(std::function<void()> aoConfirmar = {})
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", m_tmp->path().toUtf8());
        m_fx = std::make_unique<HostDbFixture>();
        m_mensagens.clear();
        SelecionaImpressoraAtual(QString());
        MessageService::setPadraoResponder([this](const QString &t, int fonte, bool som) {
            m_mensagens.append({t, fonte, som});
        });
        // Runs on the job's thread: what it saw is checked on this one.
        TGeraEtiquetaTesteira::defineEspera([this, aoConfirmar](std::chrono::milliseconds ms) {
            QMutexLocker l(&m_mutexDuracoes);
            m_duracoes << qint64(ms.count());
            if (aoConfirmar)
                aoConfirmar();
        });
    }

    // The job done, each confirmation 800 ms, the printer's lock free.
    void verificaFimDoJob()
    {
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
        {
            QMutexLocker l(&m_mutexDuracoes);
            for (qint64 d : std::as_const(m_duracoes))
                QCOMPARE(d, qint64(800)); // the confirmation shows for 800 ms
            m_duracoes.clear();
        }
        QVERIFY(travaLivre());
    }

    void encerraJob()
    {
        TGeraEtiquetaTesteira::defineEspera({});
        MessageService::clearPadraoResponder();
        m_fx.reset();
        qunsetenv("TMPDIR");
        m_tmp.reset();
    }

    static bool travaLivre()
    {
        auto &t = TFixCriticalSection::travaImpressora();
        if (!t.try_lock())
            return false;
        t.unlock();
        return true;
    }

    std::unique_ptr<HostDbFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_tmp;
    QList<MessageService::PadraoRecord> m_mensagens;
    QMutex m_mutexDuracoes;
    QList<qint64> m_duracoes; // of the confirmations, as the job asked for them
};
