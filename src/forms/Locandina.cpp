#include "Locandina.h"

#include "LetturaFigura.h"

#include <QMouseEvent>
#include <QPainter>

VistaLocandina::VistaLocandina(QWidget *padre, const QString &nome, const QRect &geometria)
    : QWidget(padre), m_carico(new LetturaFigura(this)), m_ridisegno(new LetturaFigura(this)) {
    setObjectName(nome);
    setGeometry(geometria);
    setMouseTracking(true);
    connect(m_carico, &LetturaFigura::pronta, this, [this](const Figura &figura, const QImage &disegno) {
        mostraDecodificata(figura, disegno);
        emit caricata();
    });
    connect(m_carico, &LetturaFigura::fallita, this, &VistaLocandina::nonCaricata);
    connect(m_ridisegno, &LetturaFigura::pronta, this, [this](const Figura &, const QImage &disegno) {
        m_disegno = QPixmap::fromImage(disegno);
        m_disegno.setDevicePixelRatio(devicePixelRatioF());
        update();
    });
    // A copy that cannot be made at the new size: the old one stays, stretched.
}

QRect VistaLocandina::adatta(QSize foto, QSize riquadro) {
    if (foto.isEmpty() || riquadro.isEmpty())
        return {};
    const double rapporto =
        std::max(double(foto.width()) / riquadro.width(), double(foto.height()) / riquadro.height());
    QSize disegno = foto;
    if (rapporto >= 1.0)
        disegno = QSize(std::max(1, int(std::lround(foto.width() / rapporto))),
                        std::max(1, int(std::lround(foto.height() / rapporto))));
    const QPoint angolo((riquadro.width() - disegno.width()) / 2, (riquadro.height() - disegno.height()) / 2);
    return {angolo, disegno};
}

void VistaLocandina::setFoto(const QImage &foto) {
    setFigura(Figura(foto));
}

void VistaLocandina::setFigura(const Figura &figura) {
    m_carico->abbandona();
    m_ridisegno->abbandona();
    m_chiesto = QSize();
    ++m_versione;
    m_figura = figura;
    m_intera = QImage();
    m_disegno = QPixmap();
    update();
}

void VistaLocandina::copiaDa(const VistaLocandina &altra) {
    setFigura(altra.m_figura);
    m_disegno = altra.m_disegno;
}

void VistaLocandina::mostraDecodificata(const Figura &figura, const QImage &disegno) {
    setFigura(figura);
    m_disegno = QPixmap::fromImage(disegno);
    m_disegno.setDevicePixelRatio(devicePixelRatioF());
}

void VistaLocandina::carica(const QString &percorso) {
    m_ridisegno->abbandona();
    const QSize riquadro = size();
    const qreal rapporto = devicePixelRatioF();
    m_carico->leggi(percorso, [riquadro, rapporto](QSize foto) {
        const QSize disegno = (QSizeF(adatta(foto, riquadro).size()) * rapporto).toSize();
        // A view not laid out yet: a small copy proves the picture decodable; painting makes the right one.
        return disegno.isEmpty() ? foto.scaled(64, 64, Qt::KeepAspectRatio).expandedTo({1, 1}) : disegno;
    });
}

bool VistaLocandina::inCaricamento() const {
    return m_carico->inCorso();
}

bool VistaLocandina::caricaFile(const QString &percorso, QString *errore) {
    const Figura letta = Figura::leggi(percorso, errore);
    if (letta.isNull())
        return false;
    QPixmap disegno;
    if (letta.daJpeg()) {
        // Decoding the drawn copy now also proves the file readable.
        QSize dimensione = fisica(adatta(letta.dimensione(), size()).size());
        if (dimensione.isEmpty())
            dimensione = letta.dimensione().scaled(64, 64, Qt::KeepAspectRatio).expandedTo({1, 1});
        const QImage copia = letta.aDimensione(dimensione, errore);
        if (copia.isNull())
            return false;
        disegno = QPixmap::fromImage(copia);
        disegno.setDevicePixelRatio(devicePixelRatioF());
    }
    setFigura(letta);
    m_disegno = disegno;
    return true;
}

QSize VistaLocandina::fisica(QSize logica) const {
    return (QSizeF(logica) * devicePixelRatioF()).toSize();
}

QImage VistaLocandina::foto() const {
    if (m_intera.isNull())
        m_intera = m_figura.intera();
    return m_intera;
}

void VistaLocandina::resizeEvent(QResizeEvent *) {
    // The copy drawn so far stands in, stretched, until one of the new size is made.
    m_chiesto = QSize();
}

void VistaLocandina::paintEvent(QPaintEvent *) {
    if (m_figura.isNull())
        return;
    const QRect r = rettangoloDisegno();
    // Scaling a large poster is slow: do it once per picture and size, not at every paint. On a screen of
    // several device pixels per point the poster is decoded to the device pixels, so it stays sharp.
    const QSize dimensione = fisica(r.size());
    if (m_disegno.isNull() || m_disegno.size() != dimensione) {
        if (!m_figura.daJpeg()) {
            // Pixels already in memory: only a scaling.
            m_disegno = QPixmap::fromImage(m_figura.aDimensione(dimensione));
            m_disegno.setDevicePixelRatio(devicePixelRatioF());
        } else if (m_chiesto != dimensione) {
            m_chiesto = dimensione;
            m_ridisegno->decodifica(m_figura, dimensione);
        }
    }
    if (m_disegno.isNull())
        return;
    QPainter p(this);
    if (m_disegno.size() == dimensione) {
        p.drawPixmap(r.topLeft(), m_disegno);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(r, m_disegno);
    }
}

void VistaLocandina::mouseMoveEvent(QMouseEvent *e) {
    QWidget::mouseMoveEvent(e);
    emit passaggio();
}

void VistaLocandina::mouseReleaseEvent(QMouseEvent *e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        emit clic();
}
