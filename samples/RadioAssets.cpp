/*
 * Registers a "radio" provider whose data passes through a chain: synthesised PCM is wrapped as
 * WAV, written to a temporary folder, encoded by the external lame program and read back. The
 * resulting MP3 bytes become one entry directly and a second one through decodeAdf. The game
 * argument is ignored, so both archives get the same clip.
 */
#include "samples/DemoAssets.h"

#include "audio/Adf.h"
#include "archive/AssetFile.h"
#include "archive/EntryImport.h"
#include "renderware/Require.h"

#include <QDataStream>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <numbers>

// A short radio jingle: a tone synthesised here, encoded to MP3 by lame, and the same clip
// as ADF, so the radio page has something to play in both demo archives.
namespace {

constexpr int SampleRate = 44100;

// Three rising notes with a soft attack and decay, 16-bit mono PCM.
QByteArray jinglePcm()
{
    const double notes[] = {440.0, 554.37, 659.25};
    // Multiplying before dividing keeps the integer result exact: 30870 samples a note, 185220
    // bytes for all three.
    const int noteSamples = SampleRate * 7 / 10;
    QByteArray pcm;
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (double frequency : notes) {
        for (int i = 0; i < noteSamples; ++i) {
            const double t = double(i) / SampleRate;
            // Time restarts with each note, so each rises from silence over 25 ms and has decayed
            // to about 17 % after 0.7 s.
            const double envelope = std::min(1.0, t * 40.0) * std::exp(-2.5 * t);
            const double wave = std::sin(2.0 * std::numbers::pi * frequency * t)
                + 0.3 * std::sin(4.0 * std::numbers::pi * frequency * t);
            // The two sines sum to at most 1.3, so samples stay within 11700 and fit a qint16.
            out << qint16(std::lround(wave * envelope * 9000.0));
        }
    }
    return pcm;
}

QByteArray wavFile(const QByteArray& pcm)
{
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Tags go out raw because streaming a QByteArray would put a length before it.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    out << quint32(36 + pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(SampleRate) << quint32(SampleRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(pcm.size());
    out.writeRawData(pcm.constData(), int(pcm.size()));
    return wav;
}

QByteArray encodeMp3(const QByteArray& wav)
{
    QTemporaryDir dir;
    require(dir.isValid(), QStringLiteral("Cannot create a temporary folder for the radio clip"));
    const QString wavPath = dir.filePath(QStringLiteral("jingle.wav"));
    const QString mp3Path = dir.filePath(QStringLiteral("jingle.mp3"));
    writeAssetFile(wavPath, wav);
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                        wavPath, mp3Path});
    const bool finished = lame.waitForStarted() && lame.waitForFinished(60000);
    require(finished && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0,
            QStringLiteral("lame could not encode the demo radio clip"));
    // The bytes are read before dir goes out of scope and deletes both files.
    return readAssetFile(mp3Path);
}

const bool registered = registerDemoAssets(QStringLiteral("radio"), [](DemoGame) {
    // Encoded on the first call and reused afterwards; if encoding throws, the next call tries
    // again.
    static const QByteArray mp3 = encodeMp3(wavFile(jinglePcm()));
    return QList<ImgEntry>{
        inMemoryEntry(QStringLiteral("radio.mp3"), mp3),
        inMemoryEntry(QStringLiteral("radio.adf"), decodeAdf(mp3)), // XOR both ways
    };
});

} // namespace
