/*
 * Wraps a QSystemTrayIcon: a double click on the icon becomes the doubleClicked signal, and
 * balloons are shown by the icon when it is available and visible. Otherwise each balloon is
 * appended to the FFila queue and shown as a frameless label near the bottom-right corner of the
 * primary screen. A single-shot timer paces the queue: each timeout calls ProximaNota, which shows
 * the next note or hides the label once the queue is empty. The label and the timer are made on
 * first need.
 */
#include "TrayNotifier.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtGlobal>

namespace vz::app {

TTrayNotifier::TTrayNotifier(const QIcon& icon, const QString& hint, QObject* parent)
    : QObject(parent), FHint(hint)
{
    FTray = new QSystemTrayIcon(icon, this);
    FTray->setToolTip(hint);
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick) emit doubleClicked();
    });
}

TTrayNotifier::~TTrayNotifier()
{
    // The note label has no parent, so the notifier deletes it itself; the QPointer is null if the
    // label is already gone.
    delete FNote.data();
}

bool TTrayNotifier::Available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayNotifier::setVisible(bool visible)
{
    if (Available()) FTray->setVisible(visible);
}

void TTrayNotifier::setContextMenu(QMenu* menu)
{
    FTray->setContextMenu(menu);
}

void TTrayNotifier::ShowBalloon(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon)
{
    BalloonTitle = title;
    BalloonHint = text;
    BalloonFlags = icon;
    ShowBalloonHint();
}

void TTrayNotifier::ShowBalloonHint()
{
    // Counted before the branch, so BalloonCount includes notes still waiting in the queue.
    ++FBalloonCount;
    if (Available() && FTray->isVisible()) {
        FTray->showMessage(BalloonTitle, BalloonHint, BalloonFlags, BalloonTimeout);
        return;
    }
    // No notification area: a note in the bottom-right corner that closes itself, after the notes
    // before it.
    FFila.append({BalloonTitle, BalloonHint, BalloonTimeout > 0 ? BalloonTimeout : 10000});
    // The queue is started only when no note is counting down; otherwise the running timer's
    // timeout reaches this note in its turn.
    if (!FTimerNota || !FTimerNota->isActive()) ProximaNota();
}

void TTrayNotifier::ProximaNota()
{
    if (FFila.isEmpty()) {
        FTextoNota.clear();
        if (FNote) FNote->hide();
        return;
    }
    const TNota nota = FFila.takeFirst();
    if (!FNote) {
        FNote = new QLabel;
        FNote->setObjectName(QStringLiteral("TrayNote"));
        FNote->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        FNote->setAttribute(Qt::WA_ShowWithoutActivating);
        FNote->setWordWrap(true);
        FNote->setMargin(10);
        FNote->setStyleSheet(
            QStringLiteral("QLabel { background: #404040; color: white; border: 1px solid #ff6600; }"));
        FNote->setFixedWidth(320);
    }
    if (!FTimerNota) {
        FTimerNota = new QTimer(this);
        FTimerNota->setSingleShot(true);
        connect(FTimerNota, &QTimer::timeout, this, [this] { ProximaNota(); });
    }
    FTextoNota = nota.texto;
    FNote->setText(
        QStringLiteral("<b>%1</b><br>%2").arg(nota.titulo.toHtmlEscaped(), nota.texto.toHtmlEscaped()));
    FNote->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Placed 12 pixels from the right and bottom of the available area, which leaves out the
        // desktop's panels.
        FNote->move(area.right() - FNote->width() - 12, area.bottom() - FNote->height() - 12);
    }
    // Example: with TempoMinimoNota 4000 and two queued notes of 10000 ms, the first stays 4000
    // ms, and the second, now the last, stays its full 10000 ms.
    FNote->show();
    // With notes waiting, each stays long enough to be read, so the queue does not grow from
    // one monitor run to the next.
    FTimerNota->start(FFila.isEmpty() ? nota.tempo : qMin(nota.tempo, TempoMinimoNota));
}

QString TTrayNotifier::FallbackNoteText() const
{
    // Visibility is checked too, so text is reported only while the label is on screen.
    return FNote && FNote->isVisible() ? FTextoNota : QString();
}

QWidget* TTrayNotifier::FallbackNote() const
{
    return FNote.data();
}

} // namespace vz::app
