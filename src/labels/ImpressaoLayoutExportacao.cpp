#include "ImpressaoLayoutExportacao.h"

#include "CanaisImpressora.h"
#include "CodePage.h"
#include "EtiquetaZPL.h"
#include "ParametrosLayout.h"
#include "TGeraEtiquetaTesteira.h"

#include "db/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString literal(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString identificador(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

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
    const qsizetype i = coluna.indexOf(QLatin1Char('_'));
    return i < 0 ? coluna : coluna.left(i);
}

// Thrown to leave the label steps for the error handling with a given text.
struct Abandono {
    QString texto;
};

} // namespace

QString ImpressaoLayoutExportacao::MontaCampoLayout(const CampoLayout &c, TipoColunaLayout tipo, bool *modoHex)
{
    const bool ehColuna = c.tipo == QLatin1String("V") || c.tipo == QLatin1String("U");
    const bool unicode = c.tipo == QLatin1String("U");
    if (unicode && modoHex)
        *modoHex = true;
    const QString t = QString::number(c.tamanho);
    const QString f = literal(c.formato);
    const QString n = QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.'''");
    const QString col = identificador(c.conteudo);
    const bool trim = c.eliminaEspacoVazio;

    QString expr;
    if (!ehColuna) {
        if (trim)
            expr = QStringLiteral("TRIM(%1)").arg(literal(c.conteudo));
        else if (c.fixo)
            expr = QStringLiteral("RPAD(%1, %2)").arg(literal(c.conteudo), t);
        else
            expr = literal(c.conteudo);
    } else {
        switch (tipo) {
        case TipoColunaLayout::Numero: {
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
    return expr + QStringLiteral(" X") + TextoId(c.ordemRegistro) + (unicode ? QStringLiteral("UNICODE") : QString());
}

QString ImpressaoLayoutExportacao::pastaTrabalho()
{
    QString temp = QDir::tempPath();
    QString pasta;
    if (temp.isEmpty())
        pasta = QStringLiteral("C:/WINDOWS/TEMP/OKTRA/");
    else
        pasta = QDir(temp).filePath(QStringLiteral("OKTRA")) + QLatin1Char('/');
    QDir().mkpath(pasta);
    return QDir::toNativeSeparators(pasta);
}

QString ImpressaoLayoutExportacao::nomeArquivo(const QString &pasta, const QString &numeroCaixa, const QString &sufixo)
{
    // The box number comes from the requester or the database; only characters
    // that cannot name another folder are kept.
    QString seguro;
    for (const QChar ch : numeroCaixa + sufixo) {
        const bool ok =
            ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('-') || ch == QLatin1Char(' ');
        seguro.append(ok ? ch : QLatin1Char('_'));
    }
    return pasta + QStringLiteral("etiqueta_") + seguro;
}

bool ImpressaoLayoutExportacao::imprime(const LayoutLido &layout, double idLayout)
{
    TEtiqueta &e = m_job.etiqueta;
    const QString &con = m_job.conexao();
    const QString id = TextoId(idLayout);
    bool resultado = false;
    bool arquivoEscrito = false;
    QString arquivo;

    try {
        try {
            const QString pasta = pastaTrabalho();
            arquivo = nomeArquivo(pasta, e.numeroCaixa);
            int renomeacoes = 0;
            while (QFileInfo::exists(arquivo)) {
                if (++renomeacoes > 11)
                    throw Abandono{QStringLiteral("Não foi possível criar o arquivo de impressão ") + arquivo +
                                   QStringLiteral(": já existe.")};
                arquivo = nomeArquivo(pasta, e.numeroCaixa,
                                      QDateTime::currentDateTime().toString(QStringLiteral("ddMMyy_hh_mm_ss")));
            }

            const double ativo = db::variantToDouble(layout.ativo);
            if (ativo == 0) {
                const QString msg = QStringLiteral("O Layout Informado(") + id +
                                    QStringLiteral(") encontra-se inativo! Por favor, verifique!");
                m_job.Mensagem(msg, 20, true);
                throw Abandono{msg};
            }

            const QString sqlLayout = e.sqlFixaImpressao.trimmed().isEmpty() ? layout.sql : e.sqlFixaImpressao;
            db::Query qLayout(con);
            qLayout.setSql(sqlLayout);
            QStringList nomes;
            for (const db::Param &p : qLayout.params())
                nomes << p.name();
            TParametrosEtiquetaList lista;
            MontaParametrosLayout(m_job, nomes, CaminhoLayout::Exportacao, lista);
            for (db::Param &p : qLayout.params()) {
                const PParametrosEtiqueta entrada = lista.GetParam(p.name());
                if (!entrada || !AtribuiParametroEtiqueta(p, *entrada))
                    p.clear();
            }
            qLayout.open();

            QStringList expressoes;
            {
                db::Query qCampos(con);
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
                    TipoColunaLayout tipo = TipoColunaLayout::Ausente;
                    if (c.tipo == QLatin1String("V") || c.tipo == QLatin1String("U"))
                        tipo = tipoColuna(qLayout.fieldByName(c.conteudo).type());
                    const QString expr = MontaCampoLayout(c, tipo, &m_job.Impressaodll);
                    if (!expr.isEmpty())
                        expressoes << expr;
                }
            }
            const QString sqlEtiqueta =
                expressoes.isEmpty() ? QStringLiteral("SELECT NULL LINHA FROM (") + sqlLayout + QStringLiteral(")")
                                     : QStringLiteral("SELECT ") + expressoes.join(QStringLiteral(", ")) +
                                           QStringLiteral(" FROM (") + sqlLayout + QStringLiteral(")");

            db::Query qEtiqueta(con);
            qEtiqueta.setSql(sqlEtiqueta);
            for (db::Param &p : qEtiqueta.params()) {
                if (const db::Param *origem = qLayout.params().find(p.name())) {
                    p.setType(origem->type());
                    p.setValue(origem->value());
                }
            }
            qEtiqueta.open();

            if (qEtiqueta.eof()) {
                QString msg = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (") + id +
                              QStringLiteral(") ! Parametros: ");
                for (const db::Param &p : qLayout.params())
                    msg += p.name() + QStringLiteral(" = ") + TextoValorEtiqueta(p.value()) + QLatin1Char('\r');
                msg += QStringLiteral("Total parametros: ") + QString::number(qLayout.params().count());
                m_job.etapas().CancelaLoteEntrada(m_job, QStringLiteral("02-") + msg);
                m_job.Mensagem(msg, 20, true);
                resultado = false;
            } else if (m_job.Impressaodll) {
                QString texto;
                for (; !qEtiqueta.eof(); qEtiqueta.next()) {
                    for (int c = 0; c < qEtiqueta.fieldCount(); ++c) {
                        const QString valor = qEtiqueta.field(c).asString();
                        texto += qEtiqueta.fieldNames().at(c).contains(QLatin1String("UNICODE"))
                                     ? HexParaTexto(valor.toLatin1())
                                     : valor;
                    }
                }
                try {
                    EnviaTextoImpressora(texto, e.portaImpressora);
                    resultado = true;
                } catch (const PesagemError &) {
                    resultado = false;
                }
            } else {
                QFile f(arquivo);
                if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    throw Abandono{QStringLiteral("Não foi possível criar o arquivo de impressão ") + arquivo +
                                   QStringLiteral(": ") + f.errorString()};
                arquivoEscrito = true;
                QByteArray conteudo;
                const auto escreveLinha = [&conteudo](const QString &linha) {
                    conteudo += CodePage::paraCodePage(linha.trimmed()) + QByteArrayLiteral("\r\n");
                };
                // Each row starts its own lines; the layout queries normally return one row.
                for (; !qEtiqueta.eof(); qEtiqueta.next()) {
                    QString linha;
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
                    escreveLinha(linha);
                }
                const bool escreveu = f.write(conteudo) == conteudo.size();
                f.close();
                resultado = escreveu && f.error() == QFileDevice::NoError;
            }
        } catch (const Abandono &a) {
            throw PesagemError(a.texto);
        }
    } catch (const FimJobEtiqueta &) {
        throw;
    } catch (const std::exception &ex) {
        const QString erro = dynamic_cast<const PesagemError *>(&ex) ? static_cast<const PesagemError &>(ex).message()
                                                                     : QString::fromLocal8Bit(ex.what());
        const QString msg = QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\n") +
                            TextoId(layout.id) + QStringLiteral(" - ") + layout.descricao + QStringLiteral("!\n\n") +
                            erro;
        m_job.Mensagem(msg, 9, true);
        m_job.etapas().CancelaLoteEntrada(m_job, QStringLiteral("03-") + msg);
        resultado = false;
    }

    // Closing steps, whatever happened above.
    if (idLayout != 0)
        SetaDataUtilizacaoLayout(con, idLayout);
    if (e.setaImpressaoClassificacaoFinalRastreabilidade && !e.cracha.trimmed().isEmpty())
        m_job.etapas().MarcaImpressaoRegistroAbate(m_job);
    if (!m_job.Impressaodll) {
        // The delivery is tried whatever happened before: with no file written the
        // channel fails and says so (the queue as well as the port).
        bool entregue = false;
        if (e.usaSpoolImpressora)
            entregue = ImprimeArquivoSpool(arquivo, QString()) == 0;
        else
            entregue = !ImprimeArquivoPorta(arquivo, e.portaImpressora);
        resultado = entregue && resultado;
        if (!entregue)
            m_job.etapas().CancelaLoteEntrada(m_job, QStringLiteral("04-Falha na impressão"));
        if (arquivoEscrito || (!arquivo.isEmpty() && QFileInfo::exists(arquivo)))
            QFile::remove(arquivo);
    }
    m_job.Impressaodll = false;
    return resultado;
}
