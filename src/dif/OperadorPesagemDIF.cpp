/*
 * Keeps the one implementation through which the weighing talks to its operator. instala() swaps
 * the shared pointer and atual() hands out a copy, both under the same mutex, so a caller keeps
 * its operator alive even when another is installed meanwhile. With none installed, atual() falls
 * back to a single logging operator, built on first need.
 */
#include "OperadorPesagemDIF.h"

#include "base/PesagemError.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

namespace {

Q_LOGGING_CATEGORY(lcOperador, "pesagem.dif.operador")

// Without a screen: the texts go to the log, questions are answered no.
class OperadorNoLog : public OperadorPesagemDIF
{
public:
    void erro(const QString &texto) override { qCWarning(lcOperador).noquote() << "error:" << texto; }
    void aviso(const QString &texto) override { qCWarning(lcOperador).noquote() << "warning:" << texto; }
    bool confirma(const QString &pergunta) override
    {
        qCWarning(lcOperador).noquote() << "question answered no:" << pergunta;
        return false;
    }
    QString mensagemDe(std::exception_ptr erro) const override
    {
        try {
            // Needs a non-null pointer. PesagemError is tried first, so its message() wins over
            // what().
            std::rethrow_exception(erro);
        } catch (const PesagemError &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("Erro desconhecido");
        }
    }
};

QMutex g_mutex;
std::shared_ptr<OperadorPesagemDIF> g_atual;

} // namespace

std::shared_ptr<OperadorPesagemDIF> OperadorPesagemDIF::instala(std::shared_ptr<OperadorPesagemDIF> operador)
{
    QMutexLocker lock(&g_mutex);
    return std::exchange(g_atual, std::move(operador));
}

std::shared_ptr<OperadorPesagemDIF> OperadorPesagemDIF::atual()
{
    QMutexLocker lock(&g_mutex);
    if (!g_atual) {
        // Never stored in g_atual, so instala() still returns null as the one replaced.
        static const auto noLog = std::make_shared<OperadorNoLog>();
        return noLog;
    }
    return g_atual;
}
