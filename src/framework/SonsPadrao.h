#pragma once

#include <QByteArray>
#include <QUrl>

// The station's own sounds, played when the sound files of a screen are
// missing: the error is two low tones, the OK one short high tone, so the
// operator tells them apart without looking. Made once per process as WAV
// files in a temporary folder (a sound player plays files).
namespace SonsPadrao {

QUrl erro();
QUrl ok();

// A PCM WAV (16-bit mono, 22050 Hz) of `tons` tones of `hz` for `ms` each,
// with a pause as long as a tone between them.
QByteArray wav(int hz, int ms, int tons);

} // namespace SonsPadrao
