/*
 * Sends label text and print files to a printer, through the system spooler or straight to a port,
 * with the port's name choosing the way. The entry points differ in how they report failure:
 * EnviaTextoImpressora throws, ImprimeArquivoPorta shows a message for most failures and returns
 * true, ImprimeArquivoSpool returns a nonzero code, and ImprimeSpoolRaw stays silent. The spooler
 * calls share one selected printer for the whole process, guarded by a mutex, and fall back on the
 * system's default when none is selected.
 */
#include "CanaisImpressora.h"

#include "CodePage.h"
#include "PortaImpressora.h"
#include "SpoolImpressora.h"

#include "base/AvisoOperador.h"
#include "base/InstallSettings.h"
#include "base/PesagemError.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

QMutex g_impressoraMutex;
QString g_impressoraSelecionada; // empty: the default printer

const QByteArray kFimLinha = QByteArrayLiteral("\r\n");

// A port given as a device name or, on purpose, a file (PortaImpressora), with
// one deadline for the whole label: opening, writing and closing.
class SaidaPorta : public PortaImpressora::Saida
{
public:
    // The deadline starts running at construction, so build the object just before opening the
    // port.
    explicit SaidaPorta(const QString &porta)
        : PortaImpressora::Saida(porta, QDeadlineTimer(InstallSettings::labelPortTimeoutMs()))
    {
    }
};

void mensagem(const QString &texto, int fonte, bool som = true)
{
    MostraMensagemOperador(texto, fonte, som);
}

QString aspas(const QString &s)
{
    return QStringLiteral("\"") + s + QStringLiteral("\"");
}

} // namespace

// An empty name clears the selection and brings the default printer back.
void SelecionaImpressoraAtual(const QString &nome)
{
    QMutexLocker lock(&g_impressoraMutex);
    g_impressoraSelecionada = nome;
}

QString ImpressoraAtual()
{
    {
        // The inner block frees the mutex before the spooler is asked, so a slow answer does not
        // hold up other threads.
        QMutexLocker lock(&g_impressoraMutex);
        if (!g_impressoraSelecionada.isEmpty())
            return g_impressoraSelecionada;
    }
    return SpoolImpressora::sistema().impressoraPadrao();
}

// Prints on the first printer whose name contains the filter, ignoring case. The match also
// becomes the process's selected printer and stays so for later jobs; with no match the current
// printer is used.
void ImprimeSpoolRaw(const QString &filtroNome, const QString &texto)
{
    try {
        SpoolImpressora &spool = SpoolImpressora::sistema();
        const QString filtro = filtroNome.toUpper();
        for (const QString &nome : spool.impressoras()) {
            if (nome.toUpper().contains(filtro)) {
                SelecionaImpressoraAtual(nome);
                break;
            }
        }
        spool.imprimeRaw(ImpressoraAtual(), QStringLiteral("Spooler Document Name"), texto.toUtf8());
    } catch (...) {
        // A raw job never reports: the label simply does not come out.
    }
}

void EnviaTextoImpressora(const QString &texto, const QString &porta)
{
    if (texto.trimmed().isEmpty())
        return;
    // GENERIC is recognised in any case, TSPRN below only in capitals; other names are opened as a
    // port.
    if (porta.toUpper() == QLatin1String("GENERIC")) {
        ImprimeSpoolRaw(QStringLiteral("Generic"), texto);
        return;
    }
    const auto falha = [&porta] {
        return PesagemError(QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                            QStringLiteral(" da impressora !"));
    };
    // CR LF stands first in the pattern so that it counts as one break: "A\r\nB" gives two lines,
    // not three. Whatever the spooler throws reaches the caller as the same PesagemError as a port
    // failure.
    if (porta == QLatin1String("TSPRN")) {
        try {
            SpoolImpressora::sistema().imprimeTexto(ImpressoraAtual(),
                                                    texto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
        } catch (...) {
            throw falha();
        }
        return;
    }
    SaidaPorta saida(porta);
    if (!saida.abre())
        throw falha();
    // Both results are taken before either is tested, so the port is closed even when writing
    // failed.
    const bool escreveu = saida.escreve(texto.toUtf8() + kFimLinha);
    const bool fechou = saida.fecha();
    if (!escreveu || !fechou)
        throw falha();
}

// Returns true on failure, unlike most bool functions. A missing file or an empty name counts as
// failure but shows no message.
bool ImprimeArquivoPorta(const QString &arquivo, const QString &porta)
{
    if (arquivo.isEmpty() || !QFile::exists(arquivo))
        return true;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        mensagem(QStringLiteral("Problemas ao acessar o arquivo de impressão ") + aspas(arquivo) + QStringLiteral("!"),
                 20);
        return true;
    }
    return ImprimeArquivoPorta(f, porta);
}

// Expects a file already open for reading. Returns true if a step failed; a read error does not
// stop the run, so whatever was read is still sent and the result stays true.
bool ImprimeArquivoPorta(QFile &f, const QString &porta)
{
    const QString arquivo = f.fileName();
    bool falhou = false;
    QString juntado;
    {
        // The seek makes the whole file print, wherever the caller left the position.
        const QByteArray bytes = f.seek(0) ? f.readAll() : QByteArray();
        if (f.error() != QFileDevice::NoError || !f.isReadable()) {
            mensagem(QStringLiteral("Problemas ao ler o arquivo de impressão ") + aspas(arquivo) + QStringLiteral("!"),
                     20);
            falhou = true;
        }
        // Lines end in CR LF, LF or CR; they are joined without any separator.
        QString texto = CodePage::deCodePage(bytes);
        texto.replace(QStringLiteral("\r\n"), QString());
        texto.remove(QLatin1Char('\n'));
        texto.remove(QLatin1Char('\r'));
        juntado = texto;
    }
    // An empty file that was read without error counts as success, with nothing sent.
    if (juntado.isEmpty())
        return falhou;

    // The raw way reports nothing back, so the result here tells only whether the file was read.
    if (porta.toUpper() == QLatin1String("GENERIC")) {
        ImprimeSpoolRaw(porta, juntado);
        return falhou;
    }
    if (porta == QLatin1String("TSPRN") || porta == QLatin1String("PRN")) {
        try {
            // The joined text goes as a single line, since its breaks were removed above.
            SpoolImpressora::sistema().imprimeTexto(ImpressoraAtual(), {juntado});
        } catch (...) {
            mensagem(QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                         QStringLiteral(" da impressora !"),
                     20);
            falhou = true;
        }
        return falhou;
    }

    SaidaPorta saida(porta);
    if (!saida.abre()) {
        mensagem(QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"), 20);
        return true;
    }
    // The text goes back to the code page it was read from, whereas EnviaTextoImpressora sends
    // UTF-8 to a port. A failed write does not return here, so the port is still closed below.
    if (!saida.escreve(CodePage::paraCodePage(juntado) + kFimLinha)) {
        mensagem(QStringLiteral("Problemas ao enviar dados para a impressora !"), 20);
        falhou = true;
    }
    if (!saida.fecha()) {
        mensagem(QStringLiteral("Problemas ao fechar a conexão com a impressora !"), 20);
        falhou = true;
    }
    return falhou;
}

int ImprimeArquivoSpool(const QString &arquivo, const QString &impressora)
{
    // The file is handed on unopened and unchecked; what becomes of it is for the spooler to
    // report.
    QFile f(arquivo);
    return ImprimeArquivoSpool(f, impressora);
}

// Uses the named printer, or the current one when the name is empty. Returns 0 on success;
// otherwise it tells the operator which stage failed and returns the error code.
int ImprimeArquivoSpool(QFile &arquivo, const QString &impressora)
{
    const QString nome = impressora.isEmpty() ? ImpressoraAtual() : impressora;
    const SpoolImpressora::ResultadoArquivo r = SpoolImpressora::sistema().imprimeArquivo(nome, arquivo);
    const QString codigo = QStringLiteral("\n\nCódigo Técnico do Erro => ") + QString::number(r.codigoErro);
    switch (r.falha) {
    case SpoolImpressora::Etapa::Nenhuma: return 0;
    case SpoolImpressora::Etapa::AbrirImpressora:
        mensagem(QStringLiteral("Impressora Padrão não localizada !\nCaso não exista impressora Padrão Instale uma "
                                "ou use impressão diretamente para porta da Impressora selecionando por exemplo a "
                                "porta \"LPT1\"!"),
                 9);
        break;
    case SpoolImpressora::Etapa::AdicionarJob:
        mensagem(QStringLiteral("Problemas ao adicionar a impressão na fila de Impressão!") + codigo, 9);
        break;
    case SpoolImpressora::Etapa::TransferirDados:
        mensagem(QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!") + codigo, 9);
        break;
    case SpoolImpressora::Etapa::Escalonar:
        mensagem(QStringLiteral("Problemas ao escalonar impressão na fila de Impressão!") + codigo, 9);
        break;
    }
    // A failure that carries code 0 becomes -1, so that callers can't take it for success.
    return r.codigoErro != 0 ? r.codigoErro : -1;
}
