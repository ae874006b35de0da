#pragma once
// The notification-area icon with its balloon. Where the desktop has no notification area
// (QSystemTrayIcon::isSystemTrayAvailable() false), a balloon becomes a small self-closing note in
// the corner of the screen, so no message is lost and nothing waits for the user. Notes queue:
// each stays up for the balloon's time-out before the next takes its place.
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

class QLabel;
class QTimer;

namespace vz::app {

class TTrayNotifier : public QObject {
    Q_OBJECT
public:
    TTrayNotifier(const QIcon& icon, const QString& hint, QObject* parent = nullptr);
    ~TTrayNotifier() override;

    // True when the desktop has a notification area (the icon is shown there).
    bool Available() const;
    // Shows or hides the icon.
    void setVisible(bool visible);
    void setContextMenu(QMenu* menu);
    QString Hint() const { return FHint; }

    // Balloon title and text, then ShowBalloonHint (as the tray component does).
    QString BalloonTitle;
    QString BalloonHint;
    QSystemTrayIcon::MessageIcon BalloonFlags = QSystemTrayIcon::Information;
    int BalloonTimeout = 10000;
    // Time a note stays up when others wait behind it (at most its own time-out).
    int TempoMinimoNota = 4000;
    void ShowBalloonHint();
    // The same in one call.
    void ShowBalloon(const QString& title, const QString& text,
                     QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information);

    // Balloons shown so far (in either form).
    int BalloonCount() const { return FBalloonCount; }
    // The note shown where there is no notification area (nullptr when none was made).
    QWidget* FallbackNote() const;
    // Text of the note on screen ("" when none is up) and the notes waiting for their turn.
    QString FallbackNoteText() const;
    int PendingNotes() const { return int(FFila.size()); }

    QSystemTrayIcon* TrayIcon() const { return FTray; }

signals:
    void doubleClicked();

private:
    struct TNota {
        QString titulo;
        QString texto;
        int tempo = 0;
    };
    // Shows the next queued note, or hides the note when the queue is empty.
    void ProximaNota();

    QSystemTrayIcon* FTray = nullptr;
    QList<TNota> FFila;
    QString FTextoNota;
    QTimer* FTimerNota = nullptr;
    QString FHint;
    int FBalloonCount = 0;
    QPointer<QLabel> FNote;
};

} // namespace vz::app
