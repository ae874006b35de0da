/*
 * Builds the wait panel: a fixed 518 by 72 frameless tool window that stays on top and appears
 * without taking the focus. It is partly transparent, holds one centred, word-wrapped white label
 * that fills it, and is placed at the centre of the primary screen once, at construction.
 */
#include "UntMensagem.h"

#include "platform/text/TColor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace vz::app {

QPointer<TFmMensagem> FmMensagem;

TFmMensagem::TFmMensagem(QWidget* parent) : TForm(parent)
{
    setName(QStringLiteral("FmMensagem"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(518, 72);
    // 215 of 255, so the panel is slightly see-through.
    setWindowOpacity(215.0 / 255.0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, text::toQColor(4210752));
    setPalette(pal);

    LMensagem = new QLabel(this);
    LMensagem->setObjectName(QStringLiteral("LMensagem"));
    LMensagem->setAlignment(Qt::AlignCenter);
    LMensagem->setWordWrap(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    LMensagem->setFont(f);
    QPalette lp = LMensagem->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    LMensagem->setPalette(lp);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LMensagem);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centred on the whole screen geometry, not the available area; the position is set only
        // here, so it is never set again after construction.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

} // namespace vz::app
