/*
 * Turns an error text into a modal window in the operator's wording and treats failed online
 * accounting postings apart. Once instalaComoTratador has run, ErrorGuard's handler passes errors
 * to Translate, which picks one of two paths by the message text. The ordinary path asks the
 * database for a wording and keeps both the raw and the displayed text in members, which the
 * clipboard report reads later. The accounting path records the inconsistencies, lists them in
 * another window and clears them, leaving those members as they were. The same instance serves
 * successive errors, so each ordinary message overwrites the pair before it.
 */
#include "TF_Erro.h"

#include "ErrorGuard.h"
#include "TF_ProcessarContabilizacaoInconsistencia.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace {

// The border's 2-pixel pen is centred on its rectangle, hence the 1-pixel inset: at 479 by 208 the
// rectangle starts at (1,1) and measures 477 by 206, which keeps the whole stroke inside the
// pixmap.
QPixmap fundo(const QSize &s)
{
    QPixmap p(s);
    p.fill(Qt::white);
    QPainter g(&p);
    QLinearGradient faixa(0, 0, 0, s.height());
    faixa.setColorAt(0, QColor(0x1f, 0x3a, 0x7a));
    faixa.setColorAt(1, QColor(0x4f, 0x7c, 0xc8));
    g.fillRect(QRect(0, 0, 120, s.height()), faixa);
    g.setPen(QPen(QColor(0x1f, 0x3a, 0x7a), 2));
    g.drawRect(QRect(QPoint(1, 1), s - QSize(2, 2)));
    return p;
}

} // namespace

TF_Erro::TF_Erro(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // Qt stacks later siblings on top, so the background label has to be created before the other
    // controls or it would cover them.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(fundo(size()));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(133, 12, 53, 57);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(160, 72, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, QColor(Qt::darkBlue));
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setGeometry(395, 172, 70, 26);
    SpeedButton1->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the dialog lets its shortcuts work while the popup menu is closed.
    // Return and Enter are both listed because Qt reports the main key and the keypad key as
    // different codes.
    addAction(Fechar1);

    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(Memo1->mapToGlobal(p)); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(Fechar1, &QAction::triggered, this, [this] { SpeedButton1Click(); });
    connect(Copiarinformaestcnicas1, &QAction::triggered, this, [this] { Copiarinformaestcnicas1Click(); });

    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TF_Erro::instalaComoTratador()
{
    // The handler can outlive the window, so it holds a QPointer, which turns null when the window
    // is destroyed, rather than a bare this.
    QPointer<TF_Erro> janela(this);
    ErrorGuard::setHandler([janela](QObject *sender, const QString &message) {
        if (!janela)
            throw PesagemError(message); // the net shows it in an error box
        janela->Translate(sender, message);
    });
}

QString TF_Erro::normalizaQuebras(const QString &texto)
{
    // The order matters: pairs are reduced to a line feed first, or the later steps would count
    // "\r\n" as two breaks. For example "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc". Text
    // already in the final form comes out unchanged.
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void TF_Erro::Translate(QObject *sender, const QString &message)
{
    Q_UNUSED(sender);
    // The test is case-sensitive and matches the marker anywhere in the message.
    if (!message.contains(QLatin1String("CTB_ONLINE")))
        mostraMensagem(message);
    else
        trataContabilizacao();
}

void TF_Erro::mostraMensagem(const QString &message)
{
    // Stored before the lookup, so the technical text is there for the clipboard even when the
    // database cannot answer.
    sMensagemTecnica = message;
    QString texto;
    try {
        db::Query q(kDataBase);
        q.setSql(QStringLiteral("select oktra.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.paramByName(QStringLiteral("1")).setAsString(message);
        q.open();
        texto = q.fieldByName(QStringLiteral("mensagem")).asString();
    } catch (...) {
        // The wording comes from the database; without it the operator still
        // gets the error, in its own words, in the same window. A translation
        // that answers with nothing is still the translation: the raw text stays
        // behind "Copiar informações técnicas".
        texto = message;
    }
    m_textoExibido = normalizaQuebras(texto);
    // The replacement runs on a temporary copy because QString::replace works in place; the member
    // keeps its carriage returns for the clipboard report.
    Memo1->setPlainText(QString(m_textoExibido).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    SpeedButton1->setFocus();
    exec();
}

void TF_Erro::trataContabilizacao()
{
    {
        // Recording happens outside the try below: if it throws, the error goes straight to the
        // caller, with no list and no clearing.
        db::Query grava(kDataBase);
        grava.setSql(QStringLiteral("BEGIN") +
                     QStringLiteral("  OKTRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                     QStringLiteral("END;"));
        grava.execSql();
    }
    // Shared by the normal and the failing exit, so the recorded rows are cleared whether or not
    // the list could be shown.
    auto zera = [] {
        db::Query q(kDataBase);
        q.setSql(QStringLiteral("BEGIN") +
                 QStringLiteral("  OKTRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
                 QStringLiteral("  DELETE OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
        q.execSql();
    };
    try {
        // The list takes this window's parent as its own, since this path does not show the error
        // window. With no rows to list, control goes on to the clearing.
        TF_ProcessarContabilizacaoInconsistencia lista(parentWidget());
        lista.Q_Inconsistencia->close();
        lista.Q_Inconsistencia->open();
        if (!lista.Q_Inconsistencia->isEmpty())
            lista.exec();
    } catch (...) {
        // Clears first, then passes the original error on; an error raised by the clearing itself
        // would take its place.
        zera();
        throw;
    }
    zera();
}

// Both texts come from the last ordinary message; before the first one the headings stand over
// empty bodies. The displayed text has uniform line breaks, while the technical text keeps those
// it arrived with.
QString TF_Erro::informacoesTecnicas() const
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("****** Mensagem Exibida ******") + crlf + m_textoExibido + crlf + crlf +
           QStringLiteral("****** Mensagem Técnica ******") + crlf + sMensagemTecnica + crlf;
}

void TF_Erro::SpeedButton1Click()
{
    // Ends the exec() in mostraMensagem and hides the window without destroying it, which lets the
    // next error reuse it.
    done(QDialog::Accepted);
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QApplication::clipboard()->setText(informacoesTecnicas());
}
