#include "ModuloPesagemDIF.h"

#include "dif/tela/TF_PesagemDIF.h"
#include "labels/caixa/TEtapasCaixaProducao.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "db/Database.h"
#include "db/SqlTrace.h"
#include "base/PesagemError.h"
#include "framework/MessageService.h"
#include "framework/PesquisasGlobais.h"
#include "framework/TF_Erro.h"
#include "framework/TF_PesquisaGlobal.h"
#include "framework/TF_PesquisaGlobal2.h"
#include "framework/TF_PesquisaGlobal5.h"
#include "framework/TF_PesquisaGlobal5Report.h"
#include "session/Idioma.h"
#include "session/RotinasSessao.h"
#include "session/TDataModule_Library.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>
#include <memory>
#include <QSqlDatabase>

namespace {
const QString kAguardaEtiquetas =
    QStringLiteral("Aguardando o término da impressão de %1 etiqueta(s) antes de encerrar o módulo...");
std::function<QDateTime()> g_relogio = [] { return QDateTime::currentDateTime(); };
bool g_inicializado = false;

template <typename T> void libera(QPointer<T> &global)
{
    T *objeto = global.data();
    global = nullptr;
    delete objeto;
}
} // namespace

void ModuloPesagemDIF::setRelogioLocal(std::function<QDateTime()> relogio)
{
    g_relogio = std::move(relogio);
}

bool ModuloPesagemDIF::inicializado()
{
    return g_inicializado;
}

bool ModuloPesagemDIF::relogioDentroDoLimite(double servidor, double local)
{
    return servidor - 0.125 <= local && local <= servidor + 0.125;
}

int ModuloPesagemDIF::idiomaDoParametro(const QString &valor)
{
    bool ok = false;
    const int n = valor.trimmed().toInt(&ok);
    return ok ? n : 1;
}

void ModuloPesagemDIF::inicializa()
{
    if (g_inicializado)
        return;
    // The search dialogs, the error window and the data module, in this order.
    PesquisasGlobais::cria();
    F_Erro = new TF_Erro();
    DataModule_Library = new TDataModule_Library(qApp);
    // Production-line label requests check and record their boxes.
    TEtapasCaixa::instala(std::make_shared<TEtapasCaixaProducao>());
    // Dates show as the plant reads them: dd/mm/yyyy.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    g_inicializado = true;
}

void ModuloPesagemDIF::DBSync(const PesagemDifSessaoHost *handle)
{
    if (!handle || !handle->conexao)
        throw PesagemError(QStringLiteral("DBSync: a conexão do sistema não foi informada."));
    const QString conexao = QString::fromUtf8(handle->conexao);
    F_Erro->instalaComoTratador();

    TDataModule_Library *dm = DataModule_Library;
    // Its open datasets hold rows of the session being left: they close with it.
    dm->fechaConexao();
    QSqlDatabase host = QSqlDatabase::database(conexao, false);
    if (handle->tamanho >= sizeof(PesagemDifSessaoHost) && handle->preparaConexao && host.isValid()) {
        auto prepara = handle->preparaConexao;
        db::Database::setPreparer(host.driverName(), [prepara](QSqlDatabase &d) { prepara(&d); });
    }
    dm->anexaHandle(conexao);
    const QString parametros = SincronizaSessaoBDE(TDataModule_Library::alias());

    dm->desanexaHandle();
    dm->setParams(parametros.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    dm->anexaHandle(conexao);

    DefineIdioma(idiomaDoParametro(dm->paramValue(QStringLiteral("LANGUAGE"))));
}

void ModuloPesagemDIF::Ex_F_PesagemDIF(bool modal)
{
    auto *tela = new TF_PesagemDIF();
    F_PesagemDIF = tela;
    if (!modal) {
        tela->show();
        return;
    }
    try {
        const double servidor = DataHoraEmDias(DataServidor());
        const double local = DataHoraEmDias(g_relogio());
        if (relogioDentroDoLimite(servidor, local))
            tela->exec();
        else
            MessageService::warning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    } catch (...) {
        delete tela;
        throw;
    }
    delete tela;
}

void ModuloPesagemDIF::aguardaEtiquetas()
{
    if (TGeraEtiquetaTesteira::aguardaTermino(200))
        return;
    std::unique_ptr<QProgressDialog> aviso;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        aviso = std::make_unique<QProgressDialog>();
        aviso->setObjectName(QStringLiteral("dlgAguardaEtiquetas"));
        aviso->setWindowTitle(QStringLiteral("Pesagem DIF"));
        aviso->setCancelButton(nullptr);
        aviso->setRange(0, 0);
        aviso->setMinimumDuration(0);
    }
    QString mostrado;
    for (int ativos = TGeraEtiquetaTesteira::jobsAtivos(); ativos > 0; ativos = TGeraEtiquetaTesteira::jobsAtivos()) {
        const QString texto = kAguardaEtiquetas.arg(ativos);
        if (texto != mostrado) {
            mostrado = texto;
            if (aviso) {
                aviso->setLabelText(texto);
                aviso->show();
            } else {
                qInfo("%s", qUtf8Printable(texto)); // a host without windows: its log
            }
        }
        if (TGeraEtiquetaTesteira::aguardaTermino(500))
            break;
    }
}

void ModuloPesagemDIF::LibExit()
{
    // Label jobs run code of this library on their own threads: the library is
    // never unloaded under one. They are waited for however long the printer
    // takes, and the operator is told what the station waits for.
    aguardaEtiquetas();
    libera(PesquisasGlobais::F_PesquisaGlobal);
    libera(PesquisasGlobais::F_PesquisaGlobal2);
    libera(PesquisasGlobais::F_PesquisaGlobal5);
    libera(F_Erro);
    libera(DataModule_Library);
    // The report search dialog belongs to the application object in the ERP, but
    // its code leaves with this library: it goes now, or the host would delete it
    // after the unload.
    libera(PesquisasGlobais::F_PesquisaGlobal5Report);
    // Screens still open (non-modal) are freed for the same reason.
    // A screen's own windows (its settings dialog) are top-level widgets too and
    // go with it, so the list is taken as guarded pointers before anything is freed.
    QList<QPointer<TF_PesagemDIF>> telas;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<TF_PesagemDIF *>(w))
            telas.append(t);
    for (const QPointer<TF_PesagemDIF> &t : telas)
        delete t.data();
    F_PesagemDIF = nullptr;
    g_inicializado = false;
    // The host leaves through here, also when it is told to stop: the
    // statements traced last reach the log now.
    db::SqlTrace::flush();
}
