#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
namespace labelpreview {
class LabelPreviewView;
}

// The demo line beside the DIF screen: a small window of the host program (not
// of the module) with which a person plays the slaughter line while the
// station runs on simulated devices. It reads a badge (the next carcass half
// of the demo lot or a typed text), hangs a half of a chosen weight on the
// scale, empties the hook, sends garbage, pulls the scale's or the reader's
// plug and puts it back, and lists the labels the printer received, showing
// the bytes of the one selected and its picture as the printer prints it.
class JanelaSimulador : public QWidget
{
    Q_OBJECT
public:
    // What the window drives. Each call returns false when the device did not
    // take the command (the simulator has ended).
    struct Linha {
        std::function<bool(const QByteArray &)> balanca;    // a scale simulator command ("hang 123.4")
        std::function<bool(const QByteArray &)> leitor;     // a badge read by the reader
        std::function<bool(const QByteArray &)> caboLeitor; // "unplug"/"plug" to the reader; empty: no reader plug
        std::function<QString()> proximoCracha;             // next unweighed half of the demo lot; empty when none
        QString pastaEtiquetas;                             // where the printer capture keeps each label
    };

    explicit JanelaSimulador(Linha linha, QWidget *parent = nullptr);

    // The labels in the capture folder, oldest first (file names).
    QStringList etiquetas() const;

private:
    void lerProximo();
    void lerDigitado();
    void pendurar();
    void esvaziar();
    void lixo();
    void alternaCaboBalanca();
    void alternaCaboLeitor();
    void atualizaEtiquetas();
    void mostraEtiqueta(QListWidgetItem *item);
    bool envia(const std::function<bool(const QByteArray &)> &destino, const QByteArray &comando,
               const QString &descricao);
    void registra(const QString &texto);

    Linha m_linha;
    QLineEdit *m_cracha = nullptr;
    QDoubleSpinBox *m_peso = nullptr;
    QPushButton *m_caboBalanca = nullptr;
    QPushButton *m_caboLeitor = nullptr;
    QListWidget *m_etiquetas = nullptr;
    QPlainTextEdit *m_conteudo = nullptr;
    labelpreview::LabelPreviewView *m_imagem = nullptr;
    QPlainTextEdit *m_registro = nullptr;
    QLabel *m_pasta = nullptr;
    qint64 m_tamanhoMostrado = -1; // bytes of the label shown, to show it again as it grows
    bool m_balancaDesligada = false;
    bool m_leitorDesligado = false;
};
