#pragma once
// The notification-area icon with its balloon. Where the desktop has no notification area
// (QSystemTrayIcon::isSystemTrayAvailable() false), a balloon becomes a small self-closing note in
// the corner of the screen, so no message is lost and nothing waits for the user.
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

class QLabel;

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
    void ShowBalloonHint();
    // The same in one call.
    void ShowBalloon(const QString& title, const QString& text,
                     QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information);

    // Balloons shown so far (in either form).
    int BalloonCount() const { return FBalloonCount; }
    // The note shown where there is no notification area (nullptr when none is up).
    QWidget* FallbackNote() const;

    QSystemTrayIcon* TrayIcon() const { return FTray; }

signals:
    void doubleClicked();

private:
    QSystemTrayIcon* FTray = nullptr;
    QString FHint;
    int FBalloonCount = 0;
    QPointer<QLabel> FNote;
};

} // namespace vz::app
