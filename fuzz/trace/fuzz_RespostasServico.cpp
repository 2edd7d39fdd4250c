// Any bytes as a service's answer: the readers never crash and never read
// outside the text (Qt's own bounds checks are on in this target); an error text
// is a member of the answer or the whole answer; the integration log gives one
// of its two outcomes; a barcode answer read has its date in dd/mm/yyyy's places; a grade
// read is a grade or a reason. Every value of a JSON answer written back by our
// writer reads back as the same value, and writing that again gives the same text.
#include "base/PesagemError.h"
#include "trace/JsonTexto.h"
#include "trace/LeituraJSON.h"
#include "trace/RespostasServico.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {

void verifica(bool ok)
{
    if (!ok)
        std::abort();
}

// The same JSON value: numbers by their double value (the writer writes the
// integral ones in decimal), the rest as read.
bool iguais(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case QJsonValue::Double: return a.toDouble() == b.toDouble();
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!iguais(x.at(i), y.at(i)))
                return false;
        return true;
    }
    case QJsonValue::Object: {
        // Member by member in order (both sorted by name): Qt's lookup by name
        // misses a name read with a raw NUL in it.
        const QJsonObject x = a.toObject(), y = b.toObject();
        if (x.size() != y.size())
            return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i.key() != j.key() || !iguais(i.value(), j.value()))
                return false;
        return true;
    }
    default: return a == b;
    }
}

// The writer over a value read: its text reads back as the same value.
void releEscrita(const QJsonValue &v)
{
    const QString escrito = JsonTexto::deQJson(v).paraTexto();
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + escrito + "]").toUtf8(), &erro);
    verifica(erro.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1);
    const QJsonValue relido = doc.array().at(0);
    verifica(iguais(relido, v));
    verifica(JsonTexto::deQJson(relido).paraTexto() == escrito);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonObject obj;
    const bool ehObjeto = LeituraJSON::tentaObjeto(texto, obj);

    // Error texts, as every error answer of both channels is read.
    bool achou = false;
    const QString erro = RespostasServico::textoDoErro(texto, {"error", "message", "code"}, &achou);
    verifica(achou ? ehObjeto : erro == texto);

    // Tokens, and the grading service's error messages: a member of an object, or the reader's error.
    for (const char *membro : {"token", "message"}) {
        try {
            const QString v = LeituraJSON::membroTexto(LeituraJSON::objeto(texto), QLatin1String(membro));
            verifica(ehObjeto && obj.contains(QLatin1String(membro)));
            (void)v;
        } catch (const PesagemError &) {
            verifica(!ehObjeto || !obj.contains(QLatin1String(membro)));
        }
    }

    // The integration log's reading of an answer.
    try {
        const RespostasServico::RetornoLog r = RespostasServico::retornoLog(texto);
        verifica(r.situacao == QStringLiteral("Executada") || r.situacao == QStringLiteral("Falha na Execução"));
        verifica(r.jsonRetorno == (ehObjeto ? texto : QString()));
        if (!ehObjeto)
            verifica(r.mensagem == texto && r.situacao != QStringLiteral("Executada"));
    } catch (const PesagemError &) {
        verifica(ehObjeto);
    }

    // A barcode answer.
    try {
        const RespostasServico::CodigoBarras c = RespostasServico::codigoBarras(texto);
        verifica(ehObjeto);
        verifica(c.dataAbate.size() <= 10 && c.dataAbate.count(QLatin1Char('/')) >= 2);
    } catch (const PesagemError &) {
    }

    // A grading answer.
    const RespostasServico::Classificacao g = RespostasServico::classificacao(texto);
    if (g.lida)
        verifica(ehObjeto && g.erro.isEmpty());
    else
        verifica(g.gradingId.isNull() && g.gradingName.isEmpty());

    // Every value of the answer, as the log and the error texts write it back.
    if (ehObjeto) {
        releEscrita(obj);
        for (auto it = obj.begin(); it != obj.end(); ++it)
            (void)LeituraJSON::valorTexto(it.value());
    }
    return 0;
}
