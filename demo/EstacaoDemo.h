#pragma once

#include "LinhaSimulada.h"
#include "TurnoRoteirizado.h"

#include <QString>

#include <functional>

// The demo station: the module, loaded and handed its session by the host,
// played with the simulated line. Two ways:
//  - turnoSemOperador: the headless shift (the built-in one or a script) on
//    the DIF screen, every message box answered, the summary printed;
//  - linhaComOperador: the DIF screen opened without blocking, the line's
//    window beside it, until a person closes the screen (or Ctrl+C).
// Both release the module (libera, the host's LibExit) before they stop the
// line: a label job still printing finds its printer there.
//
//   EstacaoDemo estacao("ERP", print, printError);
//   estacao.carregaRoteiro("turno.txt", &erro); // before anything is written
//   ... the host opens its database, loads the module, DBSync ...
//   return estacao.turnoSemOperador(opcoes, Ex_F_PesagemDIF, libera);
class EstacaoDemo
{
public:
    // The module's entry point that opens the DIF screen (modal or not).
    using AbreTela = void (*)(void *, unsigned char);

    struct Opcoes {
        QString scalesim;      // the scale simulator program
        QString readersim;     // the badge reader simulator program
        QString pastaLinha;    // the line's files (labels, certificate); empty: a temporary folder
        int taxaBalanca = 20;  // frames a second of the simulated scale
        int meias = 0;         // the built-in shift's length in halves (0: 44)
        QString bancoGuardado; // the SQLite plant database the shift ran on (told at the end)
        double cargaMs = 0;    // the module's load and DBSync, as the host measured them
    };

    // conexao: the host's database connection; saida and erro: where what
    // happens and what went wrong are printed.
    EstacaoDemo(const QString &conexao, std::function<void(const QString &)> saida,
                std::function<void(const QString &)> erro);

    // The script the headless shift plays instead of the built-in one. False
    // with the reason in erro (the file unreadable or a step wrong).
    bool carregaRoteiro(const QString &arquivo, QString *erro);

    // The exit codes: 0 done, 7 the line could not start, 8 a step failed (or
    // the DIF screen did not open), 130 interrupted.
    int turnoSemOperador(const Opcoes &o, AbreTela abre, const std::function<void()> &libera);
    int linhaComOperador(const Opcoes &o, AbreTela abre, const std::function<void()> &libera);

private:
    bool temPlantaDemo() const;
    int soAbreEFecha(AbreTela abre);
    bool carregaTurnoPadrao(int carcacas, QString *erro);
    bool iniciaLinhaComOperador(const Opcoes &o, QString *erro);

    QString m_conexao;
    std::function<void(const QString &)> m_saida;
    std::function<void(const QString &)> m_erro;
    LinhaSimulada m_linha;
    TurnoRoteirizado m_turno;
    bool m_roteiroProprio = false;
};
