/*
 * Turns a person's clicks into text commands for the functions handed over in Linha, and shows the
 * labels those devices produce. Device commands pass through envia, which calls the target
 * function, logs the outcome and returns whether the command was taken; the callers change their
 * own state only after a true. Labels flow the other way: a timer calls atualizaEtiquetas, which
 * brings the list in line with the capture folder, and a change of the current row calls
 * mostraEtiqueta to load that file into the text and picture panes. The commands run directly in
 * the click handlers, so a slow one holds the window until it returns.
 */
#include "JanelaSimulador.h"

#include "labelpreview/LabelPreviewView.h"

#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Auto-default is turned off so that Enter typed in the badge field cannot also press a button
// when the window sits inside a dialog.
QPushButton *botao(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// linha is moved into m_linha before the body runs, so the body must read m_linha; the parameter
// is already emptied. The widgets are owned through their Qt parents and need no destructor here.
JanelaSimulador::JanelaSimulador(Linha linha, QWidget *parent) : QWidget(parent), m_linha(std::move(linha))
{
    setObjectName(QStringLiteral("JanelaSimulador"));
    setWindowTitle(QStringLiteral("Demo line - simulated devices"));

    auto *leitor = new QGroupBox(QStringLiteral("Badge reader"), this);
    auto *gl = new QGridLayout(leitor);
    auto *proximo = botao(QStringLiteral("btLerProximo"), QStringLiteral("Read the next carcass half"), leitor);
    m_cracha = new QLineEdit(leitor);
    m_cracha->setObjectName(QStringLiteral("edCracha"));
    m_cracha->setPlaceholderText(QStringLiteral("any badge text"));
    auto *ler = botao(QStringLiteral("btLerCracha"), QStringLiteral("Read"), leitor);
    m_caboLeitor = botao(QStringLiteral("btCaboLeitor"), QStringLiteral("Pull the reader's plug"), leitor);
    // An empty std::function converts to false, so a line without a reader plug shows the button
    // greyed out.
    m_caboLeitor->setEnabled(bool(m_linha.caboLeitor));
    gl->addWidget(proximo, 0, 0, 1, 2);
    gl->addWidget(m_cracha, 1, 0);
    gl->addWidget(ler, 1, 1);
    gl->addWidget(m_caboLeitor, 2, 0, 1, 2);

    auto *balanca = new QGroupBox(QStringLiteral("Scale"), this);
    auto *gb = new QGridLayout(balanca);
    m_peso = new QDoubleSpinBox(balanca);
    m_peso->setObjectName(QStringLiteral("spPeso"));
    // The range has to come before setValue: the spin box's default maximum is 99.99, and 123.5
    // would be cut down to it.
    m_peso->setRange(0.5, 999.5);
    m_peso->setDecimals(1);
    m_peso->setSingleStep(0.5);
    m_peso->setSuffix(QStringLiteral(" kg"));
    m_peso->setValue(123.5);
    auto *pendura = botao(QStringLiteral("btPendurar"), QStringLiteral("Hang a half"), balanca);
    auto *esvazia = botao(QStringLiteral("btEsvaziar"), QStringLiteral("Empty the hook"), balanca);
    auto *lixo = botao(QStringLiteral("btLixo"), QStringLiteral("Send garbage"), balanca);
    m_caboBalanca = botao(QStringLiteral("btCaboBalanca"), QStringLiteral("Pull the scale's plug"), balanca);
    gb->addWidget(m_peso, 0, 0);
    gb->addWidget(pendura, 0, 1);
    gb->addWidget(esvazia, 1, 0);
    gb->addWidget(lixo, 1, 1);
    gb->addWidget(m_caboBalanca, 2, 0, 1, 2);

    auto *impressora = new QGroupBox(QStringLiteral("Label printer"), this);
    auto *vi = new QVBoxLayout(impressora);
    m_pasta = new QLabel(QDir::toNativeSeparators(m_linha.pastaEtiquetas), impressora);
    m_pasta->setObjectName(QStringLiteral("lbPastaEtiquetas"));
    m_pasta->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pasta->setWordWrap(true);
    m_etiquetas = new QListWidget(impressora);
    m_etiquetas->setObjectName(QStringLiteral("lsEtiquetas"));
    m_conteudo = new QPlainTextEdit(impressora);
    m_conteudo->setObjectName(QStringLiteral("mmEtiqueta"));
    m_conteudo->setReadOnly(true);
    const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_conteudo->setFont(fixa);
    vi->addWidget(m_pasta);
    auto *hl = new QHBoxLayout;
    // The stretch factors 1, 2 and 3 share the spare width between the list, the text and the
    // picture, the picture getting about half.
    hl->addWidget(m_etiquetas, 1);
    hl->addWidget(m_conteudo, 2);
    m_imagem = new labelpreview::LabelPreviewView(impressora);
    m_imagem->setObjectName(QStringLiteral("vwEtiqueta"));
    hl->addWidget(m_imagem, 3);
    vi->addLayout(hl);

    m_registro = new QPlainTextEdit(this);
    m_registro->setObjectName(QStringLiteral("mmRegistro"));
    m_registro->setReadOnly(true);
    m_registro->setMaximumBlockCount(500); // a long demo keeps only the recent lines
    m_registro->setFont(fixa);

    auto *v = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    topo->addWidget(leitor);
    topo->addWidget(balanca);
    v->addLayout(topo);
    v->addWidget(impressora, 1);
    v->addWidget(new QLabel(QStringLiteral("Sent to the devices"), this));
    v->addWidget(m_registro);

    connect(proximo, &QPushButton::clicked, this, &JanelaSimulador::lerProximo);
    connect(ler, &QPushButton::clicked, this, &JanelaSimulador::lerDigitado);
    connect(m_cracha, &QLineEdit::returnPressed, this, &JanelaSimulador::lerDigitado);
    connect(pendura, &QPushButton::clicked, this, &JanelaSimulador::pendurar);
    connect(esvazia, &QPushButton::clicked, this, &JanelaSimulador::esvaziar);
    connect(lixo, &QPushButton::clicked, this, &JanelaSimulador::lixo);
    connect(m_caboBalanca, &QPushButton::clicked, this, &JanelaSimulador::alternaCaboBalanca);
    connect(m_caboLeitor, &QPushButton::clicked, this, &JanelaSimulador::alternaCaboLeitor);
    // Connected before the first atualizaEtiquetas below, so the row selected there already fills
    // the text and the picture.
    connect(m_etiquetas, &QListWidget::currentItemChanged, this, &JanelaSimulador::mostraEtiqueta);

    // The printer capture writes a label as its bytes arrive: the folder is looked
    // at twice a second, and the label shown is read again while it grows.
    if (!m_linha.pastaEtiquetas.isEmpty()) {
        QDir().mkpath(m_linha.pastaEtiquetas);
        auto *vigia = new QTimer(this);
        connect(vigia, &QTimer::timeout, this, &JanelaSimulador::atualizaEtiquetas);
        vigia->start(500);
    }
    // Fills the list at once instead of leaving it empty until the first timer tick, half a second
    // later.
    atualizaEtiquetas();
    resize(900, 600);
}

// The guard matters because a QDir built from an empty path means the working directory, whose
// files would then be listed as labels.
QStringList JanelaSimulador::etiquetas() const
{
    if (m_linha.pastaEtiquetas.isEmpty())
        return {};
    // Capture file names start with their sequence number, so name order is arrival order.
    return QDir(m_linha.pastaEtiquetas).entryList(QDir::Files, QDir::Name);
}

// A missing proximoCracha function and an empty answer end the same way, with a log line. Nothing
// is remembered here about which half was read: the next click asks again, so the order stays with
// the function.
void JanelaSimulador::lerProximo()
{
    const QString cracha = m_linha.proximoCracha ? m_linha.proximoCracha() : QString();
    if (cracha.isEmpty()) {
        registra(QStringLiteral("no carcass half of the demo lot is left to weigh"));
        return;
    }
    envia(m_linha.leitor, cracha.toLatin1(), QStringLiteral("badge %1").arg(cracha));
}

// Reached both by the button and by Enter in the field. The text is cleared only when the reader
// took it, so a failed read can be sent again without typing. Characters outside Latin-1 do not
// survive the conversion.
void JanelaSimulador::lerDigitado()
{
    const QString texto = m_cracha->text();
    if (texto.isEmpty())
        return;
    if (envia(m_linha.leitor, texto.toLatin1(), QStringLiteral("badge %1").arg(texto)))
        m_cracha->clear();
}

void JanelaSimulador::pendurar()
{
    // QString::number writes a decimal point whatever the system locale, so 123.5 goes out as
    // "hang 123.5" even where the spin box shows a comma.
    const QString kg = QString::number(m_peso->value(), 'f', 1);
    envia(m_linha.balanca, "hang " + kg.toLatin1(), QStringLiteral("scale: a half of %1 kg hung on").arg(kg));
}

void JanelaSimulador::esvaziar()
{
    envia(m_linha.balanca, "remove", QStringLiteral("scale: hook emptied"));
}

void JanelaSimulador::lixo()
{
    envia(m_linha.balanca, "garbage 5", QStringLiteral("scale: 5 garbled frames"));
}

void JanelaSimulador::alternaCaboBalanca()
{
    // The wanted state is computed first and stored only after envia succeeds. From plugged in,
    // desliga is true and "unplug" is sent; if that fails, the flag and the button text still
    // describe the last state the simulator accepted.
    const bool desliga = !m_balancaDesligada;
    if (!envia(m_linha.balanca, desliga ? "unplug" : "plug",
               desliga ? QStringLiteral("scale: plug pulled") : QStringLiteral("scale: plug put back")))
        return;
    m_balancaDesligada = desliga;
    m_caboBalanca->setText(desliga ? QStringLiteral("Put the scale's plug back")
                                   : QStringLiteral("Pull the scale's plug"));
}

void JanelaSimulador::alternaCaboLeitor()
{
    // Follows the same order as the scale's plug, but through caboLeitor, a function separate from
    // the one that carries badges.
    const bool desliga = !m_leitorDesligado;
    if (!envia(m_linha.caboLeitor, desliga ? "unplug" : "plug",
               desliga ? QStringLiteral("reader: plug pulled") : QStringLiteral("reader: plug put back")))
        return;
    m_leitorDesligado = desliga;
    m_caboLeitor->setText(desliga ? QStringLiteral("Put the reader's plug back")
                                  : QStringLiteral("Pull the reader's plug"));
}

// Compares the number of files with the number of rows. Equal counts leave the list alone and at
// most reload the label shown; a higher count means a new label, and a lower one means files were
// removed, which rebuilds the list without a log line.
void JanelaSimulador::atualizaEtiquetas()
{
    const QStringList nomes = etiquetas();
    // The name is copied out now because clear() below deletes the item that holds it.
    const QString atual = m_etiquetas->currentItem() ? m_etiquetas->currentItem()->text() : QString();
    if (nomes.size() == m_etiquetas->count()) {
        // Nothing new: the label shown may still be arriving.
        if (!atual.isEmpty() && QFileInfo(QDir(m_linha.pastaEtiquetas).filePath(atual)).size() != m_tamanhoMostrado)
            mostraEtiqueta(m_etiquetas->currentItem());
        return;
    }
    const bool novas = nomes.size() > m_etiquetas->count();
    m_etiquetas->clear();
    m_etiquetas->addItems(nomes);
    if (nomes.isEmpty()) {
        m_conteudo->clear();
        return;
    }
    // A new label is shown at once; otherwise the selection stays.
    const qsizetype i = novas ? nomes.size() - 1 : nomes.indexOf(atual);
    // With two rows listed and three files found, novas is true and row 2, the newest, is
    // selected. After a removal the earlier name is looked up again, and if it has gone indexOf
    // gives -1 and the last row is taken. Setting the row triggers mostraEtiqueta.
    m_etiquetas->setCurrentRow(int(i < 0 ? nomes.size() - 1 : i));
    if (novas)
        registra(QStringLiteral("printer: %1").arg(QDir(m_linha.pastaEtiquetas).filePath(nomes.last())));
}

// Called by the list when its current row changes, with null when there is none, and by
// atualizaEtiquetas when the file shown has another size than the one recorded here.
void JanelaSimulador::mostraEtiqueta(QListWidgetItem *item)
{
    m_tamanhoMostrado = -1;
    if (!item) {
        m_conteudo->clear();
        m_imagem->clear();
        return;
    }
    QFile f(QDir(m_linha.pastaEtiquetas).filePath(item->text()));
    // The size is recorded before reading. Bytes that arrive in between make the next tick see a
    // different size and read again; recorded afterwards, they would pass as already shown.
    m_tamanhoMostrado = f.size();
    if (!f.open(QIODevice::ReadOnly)) {
        m_conteudo->setPlainText(f.errorString());
        return;
    }
    // The label port receives the label in UTF-8 (its ZPL says so with ^CI28).
    const QByteArray bytes = f.read(64 * 1024);
    // Both panes get the same bytes, at most the first 64 KiB. A character cut in half at the end
    // of an unfinished file shows as a replacement mark until the next reload.
    m_conteudo->setPlainText(QString::fromUtf8(bytes));
    m_imagem->showZpl(bytes);
}

bool JanelaSimulador::envia(const std::function<bool(const QByteArray &)> &destino, const QByteArray &comando,
                            const QString &descricao)
{
    // The test for an empty function comes first, since calling one throws std::bad_function_call.
    // An absent device and a refused command are reported alike.
    if (!destino || !destino(comando)) {
        registra(QStringLiteral("%1: the simulator is not running").arg(descricao));
        return false;
    }
    registra(descricao);
    return true;
}

void JanelaSimulador::registra(const QString &texto)
{
    m_registro->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + texto);
}
