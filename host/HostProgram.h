#pragma once

#include <QString>
#include <QStringList>

// The stand-in for the ERP program: opens the host database (the SQLite stand-in,
// created with the demo plant when missing and asked to, or any Qt SQL driver), writes the
// session rows the module takes over, loads the module and calls its three
// entry points. Its demo modes hand the opened module to the demo station
// (demo/EstacaoDemo). With --demo-shift and no database named, a new demo plant
// database is made for the run (and kept).
struct HostOptions {
    QString dbPath;         // --db PATH (SQLite stand-in)
    bool create = false;    // --create: a missing host database is created (else an error)
    QString driver;         // --driver QOCI|QODBC|... (a real ERP database)
    QString dbName;         // --dbname
    QString dbHost;         // --host
    int dbPort = -1;        // --port
    QString dbUser;         // --user
    QString passwordEnv;    // --password-env VAR: the password is read from that variable
    QString modulePath;     // --module PATH
    int company = 1;        // --company N
    int language = 1;       // --language N
    bool modal = true;      // --non-modal
    bool demoShift = false; // --demo-shift: headless run that prints what happened
    bool demoLine = false;  // --demo-line: the screen with the simulated line and its window
    bool noDemo = false;    // --empty: with --create, the stand-in without the demo plant
    QString terminal;       // --terminal NAME (sets ClientName)
    QString script;         // --script FILE: the scripted shift played by --demo-shift
    QString scalesim;       // --scalesim PATH (default: the build's tools/scalesim)
    QString readersim;      // --readersim PATH (default: the build's tools/readersim)
    int scaleRate = 20;     // --scale-rate HZ: frames a second of the simulated scale
    int halves = 0;         // --halves N: the built-in shift's length in halves (default 44)
    QString linePath;       // --line-dir PATH: the simulated line's files (labels, certificate)
};

// What the command line asks: run with the options, show a text (--help,
// --version: exit 0) or refuse (a message, exit 2).
struct HostCommandLine {
    enum Acao { Executar, Mostrar, Recusar };
    Acao acao = Recusar;
    QString mensagem;
    HostOptions opcoes;
};

class HostProgram
{
public:
    // Reads the command line (the program's name first).
    static HostCommandLine parse(const QStringList &args);
    // Runs the host; returns the exit code. Messages go to standard output/error.
    static int run(const HostOptions &o);
};
