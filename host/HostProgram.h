#pragma once

#include <QString>
#include <QStringList>

// The stand-in for the ERP program: opens the host database (the SQLite stand-in,
// created with the demo plant when missing, or any Qt SQL driver), writes the
// session rows the module takes over, loads the module and calls its three
// entry points.
struct HostOptions {
    QString dbPath;         // --db PATH (SQLite stand-in)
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
    bool noDemo = false;    // --empty: create the stand-in without the demo plant
    QString terminal;       // --terminal NAME (sets ClientName)
    QString script;         // --script FILE: the scripted shift played by --demo-shift
    QString scalesim;       // --scalesim PATH (default: the build's tools/scalesim)
    QString readersim;      // --readersim PATH (default: the build's tools/readersim)
};

class HostProgram
{
public:
    // Parses the command line; returns an error text, empty when fine.
    static QString parse(const QStringList &args, HostOptions *out);
    static QString usage();
    // Runs the host; returns the exit code. Messages go to standard output/error.
    static int run(const HostOptions &o);
};
