#include "BarraFerramentas.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>

void OrganizaBarraFerramentas(QWidget *barra)
{
    if (!barra)
        return;
    QList<QWidget *> controles;
    for (QObject *o : barra->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            controles << w;
    const int n = int(controles.size());
    QList<QWidget *> emOrdem; // the visible controls that take their place, in tag order
    for (int tag = 0; tag < n; ++tag) {
        auto it = std::find_if(controles.begin(), controles.end(), [tag](QWidget *w) {
            bool ok = false;
            return w->property("Tag").toInt(&ok) == tag && ok;
        });
        if (it != controles.end() && !(*it)->isHidden()) // the control's own Visible setting
            emOrdem << *it;
    }

    // A bar laid out by a box layout would put moved controls back where the layout
    // has them: there the order of the layout's items is the left-to-right order.
    // The controls taken take the first places; every other item (hidden ones, tags
    // out of range, controls without a tag, spacers) keeps its order after them.
    auto *caixa = qobject_cast<QBoxLayout *>(barra->layout());
    if (caixa && std::all_of(emOrdem.begin(), emOrdem.end(), [caixa](QWidget *w) { return caixa->indexOf(w) >= 0; })) {
        for (int pos = 0; pos < emOrdem.size(); ++pos) {
            QWidget *w = emOrdem[pos];
            const int atual = caixa->indexOf(w);
            if (atual == pos)
                continue;
            const int esticar = caixa->stretch(atual);
            const Qt::Alignment alinhamento = caixa->itemAt(atual)->alignment();
            delete caixa->takeAt(atual);
            caixa->insertWidget(pos, w, esticar, alinhamento);
        }
        caixa->activate();
        return;
    }

    int x = 0;
    for (QWidget *w : std::as_const(emOrdem)) {
        w->move(x, w->y());
        x += w->width();
    }
}
