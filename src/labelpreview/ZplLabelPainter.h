#pragma once
// One label (the commands between ^XA and ^XZ) played into its picture: the
// label's size, its home, the defaults a command leaves for the fields after it
// (font, orientation, ^BY), each field drawn at its ^FS.

#include "ZplBarcodePainter.h"
#include "ZplCommand.h"
#include "ZplField.h"
#include "ZplRenderer.h"
#include "ZplTextPainter.h"

#include <QList>
#include <QStringList>

class QPainter;

namespace labelpreview {

class ZplLabelPainter
{
public:
    // ci: the character set in force, which ^CI changes for the labels after
    // this one too; unknown: the commands not drawn, listed once each.
    ZplLabelPainter(int dpmm, QList<ZplCommand>::const_iterator begin, QList<ZplCommand>::const_iterator end, int &ci,
                    QStringList &unknown);

    RenderedLabel paint();

private:
    void noteOnce(const QString &n);
    void sizeLabel();
    void run(const ZplCommand &c);
    void readFont(const QByteArray &key, const QByteArray &params);
    ZplField::Barcode linear(Symbology s, const QList<QByteArray> &p, int heightAt, int lineAt, int aboveAt);
    void setBarcode(const ZplField::Barcode &b);
    QString fieldText(const QByteArray &bytes) const;
    ZplField::Font currentFont();
    void flushField();
    void drawBox();

    int m_dpmm;
    QList<ZplCommand>::const_iterator m_begin, m_end;
    int &m_ci;
    QStringList &m_unknown;
    RenderedLabel m_label;
    QPainter *m_painter = nullptr;
    int m_homeX = 0, m_homeY = 0;
    ZplField::Font m_defaultFont;
    char m_defaultOrientation = 'N';
    ZplBarcodePainter::Defaults m_by;
    ZplField m_field;
    ZplTextPainter m_text;
    ZplBarcodePainter m_barcodes;
};

} // namespace labelpreview
