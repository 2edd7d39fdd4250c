#pragma once

#include <QString>
#include <cstdint>
#include <span>

// The DIF station's weighing as one state, and what moves it.
//
// A state says at once whether the weighing runs (the scale's port open),
// whether a half is accepted (its badge looked up and not refused), whether
// scale readings are processed (pausa_leitura, the ERP's name: not while no
// half is accepted), and whether a stable weight above the minimum registers
// (Nova_pesagem: armed). The registering states remember where the weighing
// goes when the registration ends.
//
//   Parada                     stopped, no half accepted
//   ParadaComBanda             stopped, a half accepted: its readings count once started
//   AguardandoCracha           running, no half: a neutral display; armed
//   AguardandoCrachaDesarmada  running, no half, the last one just registered: disarmed
//   Armada                     running, a half accepted, armed
//   Desarmada                  running, a half accepted: nothing registers until
//                              the scale shows less than the minimum
//   SemPeso                    the destination is recorded without weighing
//                              ("CONFIRMAR" shown, the scale stopped), no half
//   SemPesoComBanda            the same with a half accepted: F5 or "CONFIRMAR"
//                              registers it with weight 0
//   RegistrandoPesagem         a registration of the running weighing
//   RegistrandoParada          a registration with the weighing stopped ("CONFIRMAR")
//   RegistrandoSemPeso         a registration from the "CONFIRMAR" panel
enum class EstadoPesagemDIF : std::uint8_t {
    Parada,
    ParadaComBanda,
    AguardandoCracha,
    AguardandoCrachaDesarmada,
    Armada,
    Desarmada,
    SemPeso,
    SemPesoComBanda,
    RegistrandoPesagem,
    RegistrandoParada,
    RegistrandoSemPeso,
};

enum class EventoPesagemDIF : std::uint8_t {
    Inicia,               // start pressed
    Para,                 // stop pressed, a reversal confirmed
    CrachaAceito,         // the lookup accepted a half
    CrachaRecusado,       // the lookup refused the half or found no carcass: a running weighing stops
    CrachaLiberado,       // nothing accepted any more (a label that cannot be read, a failed
                          // grading, the badge field emptied): the weighing goes on waiting for a badge
    AbaixoDoMinimo,       // a reading below the species' minimum: armed again
    EstavelAcimaDoMinimo, // an armed stable net weight above the minimum: registration
    Confirma,             // F5 or "CONFIRMAR": registration with weight 0
    Registrada,           // the registration committed (or let the half go)
    NaoRegistrada,        // it failed: the half stays accepted, disarmed
    DestinoSemPeso,       // a destination recorded without weighing selected
    DestinoComPeso,       // another destination selected
    BalancaReconectando,  // the scale's port was lost or is back: disarmed
};

namespace estado_dif {

struct Transicao {
    EstadoPesagemDIF de;
    EventoPesagemDIF evento;
    EstadoPesagemDIF para;
};

// Every move of the weighing; a pair not listed leaves the state as it is.
std::span<const Transicao> tabela();
EstadoPesagemDIF proximo(EstadoPesagemDIF de, EventoPesagemDIF evento);

bool iniciada(EstadoPesagemDIF e);       // the scale's port is in use
bool temBanda(EstadoPesagemDIF e);       // a half is accepted
bool leituraPausada(EstadoPesagemDIF e); // pausa_leitura
bool armada(EstadoPesagemDIF e);         // Nova_pesagem
bool registrando(EstadoPesagemDIF e);
bool semPeso(EstadoPesagemDIF e); // the "CONFIRMAR" panel is shown

// Names for logs and test rows.
QString nome(EstadoPesagemDIF e);
QString nome(EventoPesagemDIF e);

} // namespace estado_dif
