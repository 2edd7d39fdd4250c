#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

// A label printer on a device file: a named pipe the label job opens, writes one
// label to and closes, as it does with a serial or parallel printer port. Each
// label (everything written between an open and a close) is kept as a file
// "etiqueta-NNNN.zpl" in the labels folder.
class CapturaEtiquetas
{
public:
    CapturaEtiquetas(const QString &porta, const QString &pastaEtiquetas);
    ~CapturaEtiquetas();
    CapturaEtiquetas(const CapturaEtiquetas &) = delete;
    CapturaEtiquetas &operator=(const CapturaEtiquetas &) = delete;

    // Creates the device and starts taking labels.
    bool liga(QString *erro);
    // Stops taking labels and removes the device (and its folder): a job that
    // opens the port now fails as with a printer that is not there.
    void desliga();
    bool ligada() const { return m_thread.joinable(); }

    QString porta() const { return m_porta; }
    QString pasta() const { return m_pastaEtiquetas; }
    QStringList etiquetas() const;

private:
    void recebe();
    void guarda(const QByteArray &dados);

    QString m_porta;
    QString m_pastaEtiquetas;
    std::thread m_thread;
    int m_despertar[2] = {-1, -1};
    mutable std::mutex m_mutex;
    QStringList m_arquivos;
    int m_contador = 0;
};
