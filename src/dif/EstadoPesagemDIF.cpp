#include "EstadoPesagemDIF.h"

#include <array>

namespace estado_dif {

namespace {

using E = EstadoPesagemDIF;
using V = EventoPesagemDIF;

constexpr std::array kTabela{
    // Start: with a half accepted its readings count at once, armed; without
    // one the weighing waits for a badge. The "CONFIRMAR" panel does not start.
    Transicao{E::Parada, V::Inicia, E::AguardandoCracha},
    Transicao{E::ParadaComBanda, V::Inicia, E::Armada},
    // Stop, a reversal confirmed: the scale's port closes, the half stays accepted.
    Transicao{E::AguardandoCracha, V::Para, E::Parada},
    Transicao{E::AguardandoCrachaDesarmada, V::Para, E::Parada},
    Transicao{E::Armada, V::Para, E::ParadaComBanda},
    Transicao{E::Desarmada, V::Para, E::ParadaComBanda},
    // A half accepted: arming unchanged.
    Transicao{E::Parada, V::CrachaAceito, E::ParadaComBanda},
    Transicao{E::AguardandoCracha, V::CrachaAceito, E::Armada},
    Transicao{E::AguardandoCrachaDesarmada, V::CrachaAceito, E::Desarmada},
    Transicao{E::SemPeso, V::CrachaAceito, E::SemPesoComBanda},
    // A refusal (or no carcass): nothing accepted, a running weighing stops.
    Transicao{E::ParadaComBanda, V::CrachaRecusado, E::Parada},
    Transicao{E::AguardandoCracha, V::CrachaRecusado, E::Parada},
    Transicao{E::AguardandoCrachaDesarmada, V::CrachaRecusado, E::Parada},
    Transicao{E::Armada, V::CrachaRecusado, E::Parada},
    Transicao{E::Desarmada, V::CrachaRecusado, E::Parada},
    Transicao{E::SemPesoComBanda, V::CrachaRecusado, E::SemPeso},
    // Nothing accepted any more; a running weighing goes on waiting for a badge.
    Transicao{E::ParadaComBanda, V::CrachaLiberado, E::Parada},
    Transicao{E::Armada, V::CrachaLiberado, E::AguardandoCracha},
    Transicao{E::Desarmada, V::CrachaLiberado, E::AguardandoCrachaDesarmada},
    Transicao{E::SemPesoComBanda, V::CrachaLiberado, E::SemPeso},
    // The hook emptied: armed again.
    Transicao{E::Desarmada, V::AbaixoDoMinimo, E::Armada},
    // Registration: of an armed stable weight, or with weight 0.
    Transicao{E::Armada, V::EstavelAcimaDoMinimo, E::RegistrandoPesagem},
    Transicao{E::Armada, V::Confirma, E::RegistrandoPesagem},
    Transicao{E::Desarmada, V::Confirma, E::RegistrandoPesagem},
    Transicao{E::ParadaComBanda, V::Confirma, E::RegistrandoParada},
    Transicao{E::SemPesoComBanda, V::Confirma, E::RegistrandoSemPeso},
    // Its end: registered, the next badge is awaited (disarmed while running);
    // failed, the half stays accepted, disarmed.
    Transicao{E::RegistrandoPesagem, V::Registrada, E::AguardandoCrachaDesarmada},
    Transicao{E::RegistrandoParada, V::Registrada, E::Parada},
    Transicao{E::RegistrandoSemPeso, V::Registrada, E::SemPeso},
    Transicao{E::RegistrandoPesagem, V::NaoRegistrada, E::Desarmada},
    Transicao{E::RegistrandoParada, V::NaoRegistrada, E::ParadaComBanda},
    Transicao{E::RegistrandoSemPeso, V::NaoRegistrada, E::SemPesoComBanda},
    // A destination without weighing shows "CONFIRMAR" and stops the weighing.
    Transicao{E::Parada, V::DestinoSemPeso, E::SemPeso},
    Transicao{E::AguardandoCracha, V::DestinoSemPeso, E::SemPeso},
    Transicao{E::AguardandoCrachaDesarmada, V::DestinoSemPeso, E::SemPeso},
    Transicao{E::ParadaComBanda, V::DestinoSemPeso, E::SemPesoComBanda},
    Transicao{E::Armada, V::DestinoSemPeso, E::SemPesoComBanda},
    Transicao{E::Desarmada, V::DestinoSemPeso, E::SemPesoComBanda},
    Transicao{E::SemPeso, V::DestinoComPeso, E::Parada},
    Transicao{E::SemPesoComBanda, V::DestinoComPeso, E::ParadaComBanda},
    // The scale lost or back: nothing read before counts.
    Transicao{E::AguardandoCracha, V::BalancaReconectando, E::AguardandoCrachaDesarmada},
    Transicao{E::Armada, V::BalancaReconectando, E::Desarmada},
};

} // namespace

std::span<const Transicao> tabela()
{
    return kTabela;
}

EstadoPesagemDIF proximo(EstadoPesagemDIF de, EventoPesagemDIF evento)
{
    for (const Transicao &t : kTabela)
        if (t.de == de && t.evento == evento)
            return t.para;
    return de;
}

bool iniciada(EstadoPesagemDIF e)
{
    return e == E::AguardandoCracha || e == E::AguardandoCrachaDesarmada || e == E::Armada || e == E::Desarmada ||
           e == E::RegistrandoPesagem;
}

bool temBanda(EstadoPesagemDIF e)
{
    return e == E::ParadaComBanda || e == E::Armada || e == E::Desarmada || e == E::SemPesoComBanda || registrando(e);
}

bool leituraPausada(EstadoPesagemDIF e)
{
    return !(e == E::ParadaComBanda || e == E::Armada || e == E::Desarmada || e == E::SemPesoComBanda);
}

bool armada(EstadoPesagemDIF e)
{
    return e == E::AguardandoCracha || e == E::Armada;
}

bool registrando(EstadoPesagemDIF e)
{
    return e == E::RegistrandoPesagem || e == E::RegistrandoParada || e == E::RegistrandoSemPeso;
}

bool semPeso(EstadoPesagemDIF e)
{
    return e == E::SemPeso || e == E::SemPesoComBanda || e == E::RegistrandoSemPeso;
}

QString nome(EstadoPesagemDIF e)
{
    static const char *const nomes[] = {"Parada",
                                        "ParadaComBanda",
                                        "AguardandoCracha",
                                        "AguardandoCrachaDesarmada",
                                        "Armada",
                                        "Desarmada",
                                        "SemPeso",
                                        "SemPesoComBanda",
                                        "RegistrandoPesagem",
                                        "RegistrandoParada",
                                        "RegistrandoSemPeso"};
    return QString::fromLatin1(nomes[int(e)]);
}

QString nome(EventoPesagemDIF e)
{
    static const char *const nomes[] = {"Inicia",
                                        "Para",
                                        "CrachaAceito",
                                        "CrachaRecusado",
                                        "CrachaLiberado",
                                        "AbaixoDoMinimo",
                                        "EstavelAcimaDoMinimo",
                                        "Confirma",
                                        "Registrada",
                                        "NaoRegistrada",
                                        "DestinoSemPeso",
                                        "DestinoComPeso",
                                        "BalancaReconectando"};
    return QString::fromLatin1(nomes[int(e)]);
}

} // namespace estado_dif
