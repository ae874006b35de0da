// The notification icon where the desktop has no notification area (offscreen here): each balloon
// becomes a note, and notes queue so that a failure is not replaced by the next note at once.
#include "support/shell/ShellTestUtil.h"

#include "app/TrayNotifier.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

using vz::app::TTrayNotifier;

namespace {

// Text of the note on screen ("" when none is up), read from the note itself.
QString notaNaTela(const TTrayNotifier& tray)
{
    auto* nota = qobject_cast<QLabel*>(tray.FallbackNote());
    return nota && nota->isVisible() ? nota->text() : QString();
}

// Waits until the note on screen is no longer `texto`; the time it stayed up.
qint64 esperaTroca(const TTrayNotifier& tray, const QString& texto, QElapsedTimer& desde)
{
    while (notaNaTela(tray) == texto && desde.elapsed() < 10000) QTest::qWait(5);
    return desde.elapsed();
}

TEST(TrayNotifierTest, NotesQueueAndEachStaysUpForItsTime)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    TTrayNotifier tray(QIcon(), QStringLiteral("teste"));
    tray.BalloonTimeout = 400;
    tray.TempoMinimoNota = 250;
    tray.BalloonTitle = QStringLiteral("Vevezuzozuze ORVEK ZEL");

    QElapsedTimer relogio;
    relogio.start();
    const QStringList textos = {
        QStringLiteral("Erro na gravação do pedido:20001 Representante: 00001 Erro: x"),
        QStringLiteral("Pedido: 20002 do representante: 00001 já está importado."),
        QStringLiteral("Transferência de pedidos concluída")};
    for (const QString& t : textos) {
        tray.BalloonHint = t;
        tray.ShowBalloonHint();
    }
    EXPECT_EQ(tray.BalloonCount(), 3);
    EXPECT_EQ(tray.PendingNotes(), 2);

    // The failure stays on screen; 30 ms later it is still the one shown.
    ASSERT_TRUE(notaNaTela(tray).contains(textos[0].toHtmlEscaped()));
    QTest::qWait(30);
    EXPECT_TRUE(notaNaTela(tray).contains(textos[0].toHtmlEscaped()));
    EXPECT_EQ(tray.FallbackNoteText(), textos[0]);

    // Each note comes in turn: with others waiting, for the shorter time; the last for its own.
    QString naTela = notaNaTela(tray);
    qint64 t0 = 0;
    for (int i = 1; i < textos.size(); ++i) {
        const qint64 t = esperaTroca(tray, naTela, relogio);
        EXPECT_GE(t - t0, 200) << "note " << i - 1 << " went too early";
        naTela = notaNaTela(tray);
        EXPECT_TRUE(naTela.contains(textos[i].toHtmlEscaped())) << naTela.toStdString();
        t0 = t;
    }
    const qint64 fim = esperaTroca(tray, naTela, relogio);
    EXPECT_GE(fim - t0, 320) << "the last note stays for the balloon's own time";
    EXPECT_TRUE(notaNaTela(tray).isEmpty());
    EXPECT_EQ(tray.PendingNotes(), 0);

    // A later balloon shows at once again.
    tray.BalloonHint = QStringLiteral("Outra");
    tray.ShowBalloonHint();
    EXPECT_EQ(tray.FallbackNoteText(), QStringLiteral("Outra"));
}

} // namespace
