#pragma once

#include <QByteArray>
#include <QtGlobal>

// An environment variable set for the lifetime of this object: its earlier value
// (or its absence) comes back at the end, so that a folder a test points TMPDIR
// at and then deletes never outlives the test.
class VariavelAmbiente
{
public:
    VariavelAmbiente(const char *nome, const QByteArray &valor)
        : m_nome(nome), m_tinha(qEnvironmentVariableIsSet(nome)), m_antes(qgetenv(nome))
    {
        qputenv(m_nome, valor);
    }
    ~VariavelAmbiente()
    {
        if (m_tinha)
            qputenv(m_nome, m_antes);
        else
            qunsetenv(m_nome);
    }
    VariavelAmbiente(const VariavelAmbiente &) = delete;
    VariavelAmbiente &operator=(const VariavelAmbiente &) = delete;

private:
    const char *m_nome;
    bool m_tinha;
    QByteArray m_antes;
};
