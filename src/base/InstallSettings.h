#pragma once

#include <QString>
#include <QVariant>

// The module's installation settings: what a plant's IT sets once per workstation.
// They live in one INI file, looked for in this order:
//   1. the file named by the environment variable PESAGEMDIF_CONFIG;
//   2. "pesagemdif.ini" beside the host program's executable;
//   3. "pesagemdif/pesagemdif.ini" in the user's configuration folder.
// Any key may be overridden by an environment variable PESAGEMDIF_<GROUP>_<KEY>
// in capitals (for example PESAGEMDIF_DATABASE_ROLE_PASSWORD). Nothing secret is
// built into the module; a secret read here never reaches a log.
//
// Keys:
//   [database] driver, name, host, port, user, password, options,
//              role_password, default_company; on a PostgreSQL host:
//              lock_timeout_ms (a lock waited for longer is given up; 30000),
//              keepalive_idle_s, keepalive_interval_s, keepalive_count (how the
//              server finds a station's computer gone: 60, 10, 3)
//   [log]      folder (also PESAGEMDIF_LOG_DIR; default "pesagemdif/log" in the user's
//              data folder), sql_trace (true/false), sql_trace_max_mb (size at which
//              the trace moves to sql-trace.log.1; 20), station_log_max_mb (the same
//              for station.log; 20)
//   [trace]    ca_file (extra CA certificates for the traceability service),
//              request_deadline_ms (longest a request may take in all, answer included;
//              10000), max_answer_kb (largest answer body accepted; 1024); the outbox
//              of the sends: outbox_first_pause_ms, outbox_max_pause_ms (2000, 60000),
//              outbox_scan_ms (10000), outbox_claim_s (120), outbox_keep_days (30)
//   [labels]   reversal_wait_ms (how long a reversal lets the half's labels still
//              waiting for the printer come out before it cancels them, and then
//              how long it waits at most for the one printing; 15000),
//              port_timeout_ms (how long a printer port may take to open and take
//              a label before the label is given up; 10000)
//   [sounds]   folder (where "Erro.wav", "ok.wav" are looked for besides c:\work)
class InstallSettings
{
public:
    static QString filePath();
    static QVariant value(const QString &groupAndKey, const QVariant &defaultValue = {});
    static QString text(const QString &groupAndKey, const QString &defaultValue = {});

    static QString logFolder();
    // A log's size limit in bytes from its "[log] <key>" in megabytes (20 when unset).
    static qint64 logMaxBytes(const QString &key);
    static bool sqlTraceEnabled();
    static QString rolePassword();
    static QString caFile();
    static int traceRequestDeadlineMs();
    static qint64 traceMaxAnswerBytes();
    static QString soundsFolder();
    static int reversalLabelWaitMs();
    static int labelPortTimeoutMs();
    static int databaseLockTimeoutMs();
    static int databaseKeepaliveIdleS();
    static int databaseKeepaliveIntervalS();
    static int databaseKeepaliveCount();
};
