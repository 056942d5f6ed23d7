#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A poster or picture as the program holds it: the one reader of picture files, used by every window that
// shows a poster, by printing, by the guide and by the tool. One size limit, one damage rule, one set of
// Italian reasons.
//
// A JPEG read from a file is kept as the file's bytes and decoded straight to the size asked for, which takes
// a fraction of a full decode; a save writes the bytes back unchanged, so a poster loses nothing however often
// its record is saved. Other pictures are held decoded. Copies share their data.
class Figura final {
public:
    // Largest picture read, in megabytes of file and of decoded pixels: a 6000 x 9000 poster fits, a
    // decompression bomb not.
    static constexpr int kLimiteMegabyte = 256;

    Figura() = default;
    explicit Figura(const QImage &immagine);

    // Reads a JPEG, BMP or PNG file, its header checked (format and size) before any pixel memory is taken.
    // A null Figura when the file is missing, unreadable, not such a picture or too large, with the reason in
    // *errore: an Italian sentence beginning with a capital letter.
    static Figura leggi(const QString &percorso, QString *errore = nullptr);

    bool isNull() const { return m_dimensione.isEmpty(); }
    // As shown, after the rotation the file asks for.
    QSize dimensione() const { return m_dimensione; }
    // True when the picture is held as a JPEG file's bytes.
    bool daJpeg() const { return !m_jpeg.isEmpty(); }

    // The picture at full resolution; null when there is none or its pixels cannot be decoded.
    QImage intera(QString *errore = nullptr) const;
    // The picture no larger than that size (kept in proportion), decoded straight to it from a JPEG's bytes;
    // a picture held decoded is returned whole.
    QImage entro(QSize massima, QString *errore = nullptr) const;
    // The picture at exactly that size (the caller keeps the proportions): decoded straight to it from a
    // JPEG's bytes, scaled smoothly from a picture held decoded.
    QImage aDimensione(QSize dimensione, QString *errore = nullptr) const;

    // Writes the picture in the format of the name's extension through a temporary file and a rename: the
    // old file survives any failure. A JPEG's own bytes are written back when the name asks for JPEG.
    bool salva(const QString &percorso, QString *errore = nullptr) const;

private:
    QByteArray m_jpeg;
    QSize m_dimensione;
    QImage m_immagine; // held decoded: a picture given, or a file in another format than JPEG
};
