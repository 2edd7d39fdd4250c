#pragma once

#include <deque>
#include <functional>
#include <utility>

// The work that comes to the weighing while it is busy (a frame being read, a
// badge being looked up, a registration): events handled inside a step (its
// repaints, its message boxes, the traceability sends' waits) must not act on
// a half halfway handled. They wait here, in their order, and run once the
// step has ended. A scale frame is the scale's state and a badge replaces the
// one before it: of those only the newest waits.
class TrabalhoAdiadoDIF
{
public:
    enum class Tipo { Quadro, Cracha, Acao };

    void adia(Tipo tipo, std::function<void()> f)
    {
        if (tipo != Tipo::Acao)
            for (auto it = m_fila.begin(); it != m_fila.end(); ++it)
                if (it->first == tipo) {
                    m_fila.erase(it);
                    break;
                }
        m_fila.emplace_back(tipo, std::move(f));
    }

    // Drops what waits of a kind (the frames read before the scale was lost).
    void descarta(Tipo tipo)
    {
        std::erase_if(m_fila, [tipo](const auto &t) { return t.first == tipo; });
    }

    bool vazio() const { return m_fila.empty(); }

    std::function<void()> proximo()
    {
        auto f = std::move(m_fila.front().second);
        m_fila.pop_front();
        return f;
    }

private:
    std::deque<std::pair<Tipo, std::function<void()>>> m_fila;
};
