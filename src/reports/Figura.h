#pragma once

#include "FileSicuro.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

// A poster or picture as the program holds it: the one reader of picture files, used by every window that
// shows a poster, by printing, by the guide and by the tool (LetturaFigura runs it off the GUI thread). One set
// of limits, one damage rule, one set of Italian reasons.
//
// A JPEG read from a file is kept as the file's bytes and decoded straight to the size asked for, which takes
// a fraction of a full decode; a save writes the bytes back unchanged, so a poster loses nothing however often
// its record is saved. Other pictures are held decoded. Copies share their data.
class Figura final {
public:
    // Largest picture read, in megabytes of file and of decoded pixels: a 6000 x 9000 poster fits whole, a
    // decompression bomb not. A JPEG larger than that is still shown, decoded straight to the size shown; only
    // its full-size decode is refused.
    static constexpr int kLimiteMegabyte = 256;
    // Most pixels a JPEG may declare (in millions): even decoded small, the decoder walks every block of it.
    static constexpr int kLimiteMegapixel = 256;
    // Most scans a progressive JPEG may have. Encoders write about ten (libjpeg's own script has ten for colour);
    // each scan is a pass over all the picture's coefficients, so a file of hundreds of repeated scans takes
    // minutes to decode whatever size it is shown at. A hundred leaves room for any real encoder's script.
    static constexpr int kMassimoScansioni = 100;

    Figura() = default;
    explicit Figura(const QImage &immagine);

    // Set by whoever gave up waiting: a decode that sees it stops reading its bytes and ends soon.
    using Interruzione = std::atomic<bool>;

    // Reads a JPEG, BMP or PNG file, its header checked (format, size, scans) before any pixel memory is
    // taken. Only a regular file is opened, without waiting (a named pipe or a device is refused at once), and
    // at most kLimiteMegabyte of it is read. A null Figura when the file is missing, unreadable, not such a
    // picture or too large, with the reason in *errore: an Italian sentence beginning with a capital letter.
    static Figura leggi(const QString &percorso, QString *errore = nullptr, const Interruzione *interruzione = nullptr);

    bool isNull() const { return m_dimensione.isEmpty(); }
    // As shown, after the rotation the file asks for.
    QSize dimensione() const { return m_dimensione; }
    // True when the picture is held as a JPEG file's bytes.
    bool daJpeg() const { return !m_jpeg.isEmpty(); }

    // The picture at full resolution; null when there is none or its pixels cannot be decoded.
    // A JPEG too large to hold whole gives a null picture and the reason.
    QImage intera(QString *errore = nullptr) const;
    // The picture no larger than that size (kept in proportion), decoded straight to it from a JPEG's bytes;
    // a picture held decoded is returned whole.
    QImage entro(QSize massima, QString *errore = nullptr, const Interruzione *interruzione = nullptr) const;
    // The picture at exactly that size (the caller keeps the proportions): decoded straight to it from a
    // JPEG's bytes, scaled smoothly from a picture held decoded.
    QImage aDimensione(QSize dimensione, QString *errore = nullptr, const Interruzione *interruzione = nullptr) const;

    // Writes the picture in the format of the name's extension through a temporary file and a rename: the
    // old file survives any failure. A JPEG's own bytes are written back when the name asks for JPEG. A record's
    // poster is written with FileSicuro::Bersaglio::Locandina; any other kind of the program's own files is
    // refused.
    bool salva(const QString &percorso, QString *errore = nullptr,
               FileSicuro::Bersaglio bersaglio = FileSicuro::Bersaglio::File) const;

    // The bytes a poster file holds: a JPEG's own, any other picture encoded as JPEG; empty, with the reason in
    // *errore, when there is none.
    QByteArray comeJpeg(QString *errore = nullptr) const;

    // The scans of a JPEG's bytes (SOS markers met walking its segments, the coded data skipped); 0 for bytes
    // that are not a JPEG.
    static int contaScansioni(const QByteArray &jpeg);

private:
    QByteArray codifica(const QByteArray &formato, QString *errore) const;

    QByteArray m_jpeg;
    QSize m_dimensione;
    QImage m_immagine; // held decoded: a picture given, or a file in another format than JPEG
};
