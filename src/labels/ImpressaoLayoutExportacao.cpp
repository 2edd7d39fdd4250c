/*
 * Prints a label whose lines are described field by field in the database. imprime runs the
 * layout's query, wraps it in a second query whose expressions do the formatting, and turns the
 * result into a label file or, when a field is of type U, into text sent directly to the port. The
 * steps share m_sqlLayout, m_modoHex and the open temporary file, so they depend on the order
 * imprime gives them. Standard exceptions and Abandono end as an operator message and a false
 * result, after which encerra still does the delivery and the closing steps. FimJobEtiqueta alone
 * passes through and skips encerra.
 */
#include "ImpressaoLayoutExportacao.h"

#include "CanaisImpressora.h"
#include "CodePage.h"
#include "EtiquetaZPL.h"
#include "ParametrosLayout.h"
#include "FimJobEtiqueta.h"
#include "TEtapasCaixa.h"

#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {

// Field contents and formats become part of the SQL text, so a quote inside them is doubled to
// keep the literal whole: D'OESTE becomes 'D''OESTE'.
QString literal(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// A quoted name is matched by the database exactly as written, letter case included, so the
// field's content must be spelled as the layout query returns the column.
QString identificador(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A column type that ends as Outro makes MontaCampoLayout return an empty expression, and the
// field is left out of the label.
TipoColunaLayout tipoColuna(db::FieldType t)
{
    switch (t) {
    case db::FieldType::Integer:
    case db::FieldType::Float: return TipoColunaLayout::Numero;
    case db::FieldType::DateTime:
    case db::FieldType::Date: return TipoColunaLayout::DataHora;
    case db::FieldType::String:
    case db::FieldType::Memo: return TipoColunaLayout::Texto;
    default: return TipoColunaLayout::Outro;
    }
}

// The part of a column name that names its line: the alias before any "_n" the
// driver appended to tell repeated aliases apart.
QString nomeLinha(const QString &coluna)
{
    // X1_2 gives X1. The aliases made by MontaCampoLayout contain no underscore of their own, so
    // the first one found is where the suffix starts.
    const qsizetype i = coluna.indexOf(QLatin1Char('_'));
    return i < 0 ? coluna : coluna.left(i);
}

// Thrown to leave the label steps for the error handling with a given text.
struct Abandono {
    QString texto;
};

} // namespace

// Builds one item of the select list with its alias. Types V and U name a column of the layout
// query; any other type is fixed text. For example, a V field on the numeric column PESO with
// format 990D00, fixed size 10 and record order 2 gives RPAD(TRIM(TO_CHAR("PESO", '990D00', ...)),
// 10) X2.
QString ImpressaoLayoutExportacao::MontaCampoLayout(const CampoLayout &c, TipoColunaLayout tipo, bool *modoHex)
{
    const bool ehColuna = c.tipo == QLatin1String("V") || c.tipo == QLatin1String("U");
    const bool unicode = c.tipo == QLatin1String("U");
    // The flag is raised here and not lowered for other fields, so a single U field switches the
    // whole label to text mode.
    if (unicode && modoHex)
        *modoHex = true;
    const QString t = QString::number(c.tamanho);
    const QString f = literal(c.formato);
    // Fixes comma as decimal sign and point as group separator, whatever the database session
    // uses. The quotes are doubled because the setting is itself a literal holding a quoted value.
    const QString n = QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.'''");
    const QString col = identificador(c.conteudo);
    const bool trim = c.eliminaEspacoVazio;

    QString expr;
    if (!ehColuna) {
        // Trimming takes precedence over fixed width, here and in the column cases below.
        if (trim)
            expr = QStringLiteral("TRIM(%1)").arg(literal(c.conteudo));
        else if (c.fixo)
            expr = QStringLiteral("RPAD(%1, %2)").arg(literal(c.conteudo), t);
        else
            expr = literal(c.conteudo);
    } else {
        switch (tipo) {
        case TipoColunaLayout::Numero: {
            // TO_CHAR leaves room for the sign in front of a number, so the fixed-width form trims
            // before it pads: 12.5 with 990D00 and size 8 becomes "12,50" and three blanks. RPAD
            // also cuts a value longer than the size.
            const QString toChar = QStringLiteral("TO_CHAR(%1, %2%3)").arg(col, f, n);
            if (trim)
                expr = QStringLiteral("TRIM(%1)").arg(toChar);
            else if (c.fixo)
                expr = QStringLiteral("RPAD(TRIM(%1), %2)").arg(toChar, t);
            else
                expr = toChar;
            break;
        }
        case TipoColunaLayout::DataHora: {
            const QString toChar = QStringLiteral("TO_CHAR(%1, %2)").arg(col, f);
            if (trim)
                expr = QStringLiteral("TRIM(%1)").arg(toChar);
            else if (c.fixo)
                expr = QStringLiteral("RPAD(%1, %2)").arg(toChar, t);
            else
                expr = toChar;
            break;
        }
        case TipoColunaLayout::Texto:
            if (trim)
                expr = QStringLiteral("TRIM(%1)").arg(col);
            else if (c.fixo)
                expr = QStringLiteral("RPAD(%1, %2)").arg(col, t);
            else
                expr = col;
            break;
        default: return {};
        }
    }
    // All fields of one record get the same alias, which is how escreveArquivo knows that they
    // belong on one line. The UNICODE ending tells textoHex which columns to decode.
    return expr + QStringLiteral(" X") + TextoId(c.ordemRegistro) + (unicode ? QStringLiteral("UNICODE") : QString());
}

QString ImpressaoLayoutExportacao::pastaTrabalho()
{
    // A folder of this process's own under the user's temporary folder, made
    // with a name nobody can foresee and readable by its user only: two stations
    // on one computer, or another user, never see or replace a label file. It is
    // made again when the temporary folder changes or the folder went away.
    static QMutex mutex;
    // QTemporaryDir removes its folder when destroyed, so the object lives as long as the process
    // and replacing it deletes the former folder. The mutex guards it together with base.
    static std::unique_ptr<QTemporaryDir> pasta;
    static QString base;
    QMutexLocker lock(&mutex);
    QString temp = QDir::tempPath();
    if (temp.isEmpty())
        temp = QStringLiteral("C:/WINDOWS/TEMP");
    if (!pasta || base != temp || !QFileInfo(pasta->path()).isDir()) {
        QDir().mkpath(temp);
        auto nova = std::make_unique<QTemporaryDir>(QDir(temp).filePath(QStringLiteral("OKTRA-XXXXXX")));
        // The new folder takes the place of the old one only once it is known to be valid; a
        // failure leaves pasta and base unchanged.
        if (!nova->isValid())
            throw PesagemError(QStringLiteral("Não foi possível criar a pasta de trabalho das etiquetas em ") +
                               QDir::toNativeSeparators(temp) + QStringLiteral(": ") + nova->errorString());
        pasta = std::move(nova);
        base = temp;
    }
    // The closing separator is part of the result, because nomeArquivo simply appends the file
    // name.
    return QDir::toNativeSeparators(pasta->path() + QLatin1Char('/'));
}

QString ImpressaoLayoutExportacao::nomeArquivo(const QString &pasta, const QString &numeroCaixa, const QString &sufixo)
{
    // The box number comes from the requester or the database; only characters
    // that cannot name another folder are kept.
    QString seguro;
    // A number such as 12/7 gives etiqueta_12_7. Different numbers may end up alike; the random
    // ending added by QTemporaryFile keeps their files apart.
    for (const QChar ch : numeroCaixa + sufixo) {
        const bool ok =
            ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('-') || ch == QLatin1Char(' ');
        seguro.append(ok ? ch : QLatin1Char('_'));
    }
    return pasta + QStringLiteral("etiqueta_") + seguro;
}

bool ImpressaoLayoutExportacao::imprime(const LayoutLido &layout, double idLayout)
{
    // The object may print more than one label, so what the previous one left is cleared first.
    // m_modoHex matters most, since MontaCampoLayout only ever raises it.
    m_arquivo.clear();
    m_sqlLayout.clear();
    m_arquivoEscrito = false;
    m_modoHex = false;
    bool resultado = false;

    try {
        try {
            // Comes first so that a working folder that cannot be made ends the attempt before any
            // query runs.
            m_arquivo = reservaArquivo();
            // The rows of qLayout are not printed. It is opened for its column types and bound
            // parameters, which montaConsultaEtiqueta needs, so it has to stay alive until then.
            db::Query qLayout(m_ctx.conexao);
            const QList<CampoLayout> campos = leLayout(layout, idLayout, qLayout);
            db::Query qEtiqueta(m_ctx.conexao);
            montaConsultaEtiqueta(campos, qLayout, qEtiqueta);

            // With no row there is nothing to print, and the message lists each parameter with its
            // value so the operator can see what was searched for. encerra still runs afterwards.
            if (qEtiqueta.eof()) {
                QString msg = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (") +
                              TextoId(idLayout) + QStringLiteral(") ! Parametros: ");
                for (const db::Param &p : qLayout.params())
                    msg += p.name() + QStringLiteral(" = ") + TextoValorEtiqueta(p.value()) + QLatin1Char('\r');
                msg += QStringLiteral("Total parametros: ") + QString::number(qLayout.params().count());
                m_etapas.CancelaLoteEntrada(m_ctx, QStringLiteral("02-") + msg);
                m_ctx.mensagem(msg, 20, true);
                resultado = false;
            } else if (m_modoHex) {
                resultado = entregaTexto(textoHex(qEtiqueta));
            } else {
                resultado = escreveArquivo(qEtiqueta);
            }
        } catch (const Abandono &a) {
            // Abandono is not a std::exception; the inner try turns it into a PesagemError so that
            // the outer handler reports it like other errors.
            throw PesagemError(a.texto);
        }
    } catch (const FimJobEtiqueta &) {
        // The step that threw this has already shown its message, so no second one appears, and
        // leaving here means that encerra is not called.
        throw;
    } catch (const std::exception &ex) {
        // PesagemError carries its text as a QString, which is used directly; the what() of other
        // exceptions is read as local 8-bit text.
        const QString erro = dynamic_cast<const PesagemError *>(&ex) ? static_cast<const PesagemError &>(ex).message()
                                                                     : QString::fromLocal8Bit(ex.what());
        const QString msg = QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\n") +
                            TextoId(layout.id) + QStringLiteral(" - ") + layout.descricao + QStringLiteral("!\n\n") +
                            erro;
        m_ctx.mensagem(msg, 9, true);
        m_etapas.CancelaLoteEntrada(m_ctx, QStringLiteral("03-") + msg);
        resultado = false;
    }

    return encerra(idLayout, resultado);
}

QString ImpressaoLayoutExportacao::reservaArquivo() const
{
    // The file itself is made when the label is written, with a name of its own
    // (QTemporaryFile): a leftover of the same box never stands in the way.
    return nomeArquivo(pastaTrabalho(), m_ctx.etiqueta.numeroCaixa) + QStringLiteral("_XXXXXX");
}

// Returns the layout's fields in printing order and leaves qLayout open with its parameters bound,
// ready for the next step.
QList<CampoLayout> ImpressaoLayoutExportacao::leLayout(const LayoutLido &layout, double idLayout, db::Query &qLayout)
{
    const TEtiqueta &e = m_ctx.etiqueta;
    if (db::variantToDouble(layout.ativo) == 0) {
        const QString msg = QStringLiteral("O Layout Informado(") + TextoId(idLayout) +
                            QStringLiteral(") encontra-se inativo! Por favor, verifique!");
        m_ctx.mensagem(msg, 20, true);
        // The same text goes on to imprime, whose handler calls CancelaLoteEntrada before the
        // closing steps.
        throw Abandono{msg};
    }

    // A fixed SQL given with the label replaces the layout's own. The choice is kept in
    // m_sqlLayout because the label query must wrap the very text that gave the column types.
    m_sqlLayout = e.sqlFixaImpressao.trimmed().isEmpty() ? layout.sql : e.sqlFixaImpressao;
    qLayout.setSql(m_sqlLayout);
    QStringList nomes;
    for (const db::Param &p : qLayout.params())
        nomes << p.name();
    TParametrosEtiquetaList lista;
    MontaParametrosLayout(e, m_ctx.conexao, 0, nomes, CaminhoLayout::Exportacao, lista);
    for (db::Param &p : qLayout.params()) {
        const PParametrosEtiqueta entrada = lista.GetParam(p.name());
        // Unlike ImprimeEtiquetaZPL, which refuses such a parameter, a missing entry or an
        // unsuitable value only clears it, and the query still runs.
        if (!entrada || !AtribuiParametroEtiqueta(p, *entrada))
            p.clear();
    }
    qLayout.open();

    QList<CampoLayout> campos;
    db::Query qCampos(m_ctx.conexao);
    // The order is essential: fields of one record must arrive side by side, since escreveArquivo
    // begins a new line each time the alias changes.
    qCampos.setSql(QStringLiteral(
        "SELECT R.ORDEM ORDEM_REGISTRO, C.ID_LAYOUT_EXP_CAMPO, C.ID_LAYOUT_EXP_REGISTRO, C.ORDEM, C.TIPO, "
        "C.FORMATO, C.TAMANHO, C.CONTEUDO, C.NOME, C.ELIMINA_ESPACO_VAZIO, R.FIXO "
        "FROM oktra_ven.layout_exp_registro R "
        "INNER JOIN OKTRA_VEN.LAYOUT_EXP_CAMPO C ON C.ID_LAYOUT_EXP_REGISTRO = R.ID_LAYOUT_EXP_REGISTRO "
        "WHERE R.ID_LAYOUT_EXP = :id_layout_exp ORDER BY R.ORDEM, C.ORDEM"));
    qCampos.paramByName(QStringLiteral("id_layout_exp")).setAsFloat(idLayout);
    qCampos.open();
    for (; !qCampos.eof(); qCampos.next()) {
        CampoLayout c;
        c.ordemRegistro = qCampos.fieldByName(QStringLiteral("ORDEM_REGISTRO")).asFloat();
        c.tipo = qCampos.fieldByName(QStringLiteral("TIPO")).asString();
        c.formato = qCampos.fieldByName(QStringLiteral("FORMATO")).asString();
        c.tamanho = int(qCampos.fieldByName(QStringLiteral("TAMANHO")).asFloat());
        c.conteudo = qCampos.fieldByName(QStringLiteral("CONTEUDO")).asString();
        c.eliminaEspacoVazio = qCampos.fieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).asFloat() == 1;
        c.fixo = qCampos.fieldByName(QStringLiteral("FIXO")).asFloat() == 1;
        campos << c;
    }
    return campos;
}

// Joins the field expressions into one query around the layout's SQL. A fixed text "Peso: " and a
// text column PESO, both in record 1, give SELECT 'Peso: ' X1, "PESO" X1 FROM (layout SQL).
void ImpressaoLayoutExportacao::montaConsultaEtiqueta(const QList<CampoLayout> &campos, db::Query &qLayout,
                                                      db::Query &qEtiqueta)
{
    QStringList expressoes;
    for (const CampoLayout &c : campos) {
        TipoColunaLayout tipo = TipoColunaLayout::Ausente;
        // Only V and U fields are looked up in qLayout; the content of the other types is plain
        // text, not a column name.
        if (c.tipo == QLatin1String("V") || c.tipo == QLatin1String("U"))
            tipo = tipoColuna(qLayout.fieldByName(c.conteudo).type());
        const QString expr = MontaCampoLayout(c, tipo, &m_modoHex);
        if (!expr.isEmpty())
            expressoes << expr;
    }
    const QString &sqlLayout = m_sqlLayout;
    // With no usable field, a null column keeps the statement valid, and each row of the layout
    // query then gives one blank line.
    const QString sqlEtiqueta = expressoes.isEmpty()
                                    ? QStringLiteral("SELECT NULL LINHA FROM (") + sqlLayout + QStringLiteral(")")
                                    : QStringLiteral("SELECT ") + expressoes.join(QStringLiteral(", ")) +
                                          QStringLiteral(" FROM (") + sqlLayout + QStringLiteral(")");

    qEtiqueta.setSql(sqlEtiqueta);
    // The wrapped SQL contains the same parameters again, so their types and values are copied
    // from qLayout instead of being worked out a second time.
    for (db::Param &p : qEtiqueta.params()) {
        if (const db::Param *origem = qLayout.params().find(p.name())) {
            p.setType(origem->type());
            p.setValue(origem->value());
        }
    }
    qEtiqueta.open();
}

// Runs all cells of all rows together without separators or line breaks, so any break the printer
// needs must come from the fields themselves.
QString ImpressaoLayoutExportacao::textoHex(db::Query &qEtiqueta)
{
    QString texto;
    for (; !qEtiqueta.eof(); qEtiqueta.next()) {
        for (int c = 0; c < qEtiqueta.fieldCount(); ++c) {
            const QString valor = qEtiqueta.field(c).asString();
            texto += qEtiqueta.fieldNames().at(c).contains(QLatin1String("UNICODE")) ? HexParaTexto(valor.toLatin1())
                                                                                     : valor;
        }
    }
    return texto;
}

bool ImpressaoLayoutExportacao::entregaTexto(const QString &texto)
{
    try {
        EnviaTextoImpressora(texto, m_ctx.etiqueta.portaImpressora);
        return true;
    } catch (const PesagemError &) {
        // Only a PesagemError becomes a plain false here; another standard exception goes up to
        // imprime, which reports it.
        return false;
    }
}

bool ImpressaoLayoutExportacao::escreveArquivo(db::Query &qEtiqueta)
{
    // Created readable by its user only, and kept open until it is printed: the
    // bytes printed are the bytes written here, whatever happens to the name.
    m_temporario = std::make_unique<QTemporaryFile>(m_arquivo);
    if (!m_temporario->open())
        throw Abandono{QStringLiteral("Não foi possível criar o arquivo de impressão ") + m_arquivo +
                       QStringLiteral(": ") + m_temporario->errorString()};
    QFile &f = *m_temporario;
    m_arquivoEscrito = true;
    QByteArray conteudo;
    const auto escreveLinha = [&conteudo](const QString &linha) {
        // Trimming the whole line also drops the padding of a fixed-width field at its end;
        // padding between fields stays.
        conteudo += CodePage::paraCodePage(linha.trimmed()) + QByteArrayLiteral("\r\n");
    };
    // Each row starts its own lines; the layout queries normally return one row.
    for (; !qEtiqueta.eof(); qEtiqueta.next()) {
        QString linha;
        // Starting from the first column's own name keeps the first comparison equal, so no blank
        // line is written ahead of the row. Columns X1, X1_1 and X2 holding "Peso: ", "12,5" and
        // "kg" give the lines "Peso: 12,5" and "kg".
        QString anterior = nomeLinha(qEtiqueta.fieldNames().value(0));
        for (int c = 0; c < qEtiqueta.fieldCount(); ++c) {
            const QString nome = nomeLinha(qEtiqueta.fieldNames().at(c));
            const QString valor = qEtiqueta.field(c).asString();
            if (nome == anterior) {
                linha += valor;
            } else {
                escreveLinha(linha);
                linha = valor;
            }
            anterior = nome;
        }
        // No change of name follows the last line of a row, so it has to be written after the
        // loop.
        escreveLinha(linha);
    }
    // Everything is written at once after the last row was read, so a query that fails midway
    // leaves no partial label in the file. A short write counts as failure, and the flush hands
    // Qt's buffer to the system before the file is printed.
    const bool escreveu = f.write(conteudo) == conteudo.size();
    return f.flush() && escreveu && f.error() == QFileDevice::NoError;
}

bool ImpressaoLayoutExportacao::encerra(double idLayout, bool resultado)
{
    const TEtiqueta &e = m_ctx.etiqueta;
    // Closing steps, whatever happened before.
    if (idLayout != 0)
        SetaDataUtilizacaoLayout(m_ctx.conexao, idLayout);
    // Needs both the flag on the label and a cracha that is not blank.
    if (e.setaImpressaoClassificacaoFinalRastreabilidade && !e.cracha.trimmed().isEmpty())
        m_etapas.MarcaImpressaoRegistroAbate(m_ctx);
    // In text mode entregaTexto has already sent the label, so there is no file to deliver and its
    // result is returned as it is.
    if (!m_modoHex) {
        // The delivery is tried whatever happened before: with no file written the
        // channel fails and says so (the queue as well as the port).
        bool entregue = false;
        if (m_temporario && m_arquivoEscrito) {
            // The two channels report in opposite ways: the queue returns 0 for success, the port
            // returns true for failure. Hence the comparison in one branch and the negation in the
            // other. The empty printer name selects the module's current printer.
            entregue = e.usaSpoolImpressora ? ImprimeArquivoSpool(*m_temporario, QString()) == 0
                                            : !ImprimeArquivoPorta(*m_temporario, e.portaImpressora);
        } else {
            // No file: the channels are asked for one that does not exist.
            entregue = e.usaSpoolImpressora ? ImprimeArquivoSpool(QString(), QString()) == 0
                                            : !ImprimeArquivoPorta(QString(), e.portaImpressora);
        }
        // Delivery alone is not enough: if an earlier step failed, the result stays false even
        // when the channel accepted the file.
        resultado = entregue && resultado;
        if (!entregue)
            m_etapas.CancelaLoteEntrada(m_ctx, QStringLiteral("04-Falha na impressão"));
    }
    // The label file exists only while the label is printed.
    m_temporario.reset();
    m_modoHex = false;
    return resultado;
}
