#pragma once

#include "dif/tela/TF_PesagemDIF.h"

#include <QtTest>
#include <functional>
#include <memory>

// The DIF screen shown and active, as the operator finds it at the station;
// `antes` runs on it before it shows (a hook a test puts in the session).
inline std::unique_ptr<TF_PesagemDIF> mostraTela(const std::function<void(TF_PesagemDIF &)> &antes = {})
{
    auto t = std::make_unique<TF_PesagemDIF>();
    if (antes)
        antes(*t);
    t->show();
    t->activateWindow();
    if (!QTest::qWaitForWindowActive(t.get(), 5000))
        qWarning("screen not active");
    return t;
}
