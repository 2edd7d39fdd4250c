#pragma once

#include <QString>

// The station's log: "<log folder>/station.log" (InstallSettings::logFolder),
// one line per event a plant's IT wants to see and count, such as a device
// that went quiet, went away or came back:
//
//   2026-12-15 08:01:02.345 scale /dev/ttyUSB0: went away (...); port closed
//
// Lines are appended and flushed at once (ArquivoLog: a private folder, the file
// 0600, moved to "station.log.1" at "[log] station_log_max_mb", several processes
// writing at once); a log that cannot be written is skipped, since the station
// must go on weighing regardless.
class LogEstacao
{
public:
    static void registra(const QString &linha);
    static QString arquivo();
};
