#include <QtTest>
class TstEtiquetaJob : public QObject
{
    Q_OBJECT
private slots:
    void vazio() { QVERIFY(true); }
};
QTEST_MAIN(TstEtiquetaJob)
#include "tst_etiqueta_job.moc"
