#include "AjusteJanela.h"

#include "platform/ui/Form.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vz {

namespace {

// A title bar and borders, as window managers draw them, until a real frame is known.
const QMargins kMolduraEstimada(4, 30, 4, 4);

// The frame of a shown window (none when it has no frame yet, or never gets one).
QMargins molduraReal(const QWidget* w)
{
    if (!w || !w->isWindow() || !w->isVisible()) return QMargins();
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

bool temMoldura(const QMargins& m)
{
    return !m.isNull();
}

// The windows the application-wide instance fits.
bool ajustavel(const QWidget* w)
{
    if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip ||
        w->windowType() == Qt::SplashScreen || w->windowType() == Qt::Desktop)
        return false;
    if (w == ui::TForm::MainForm()) return false;
    // Message boxes size themselves to their text (and keep long texts in their details).
    return !qobject_cast<const QMessageBox*>(w);
}

} // namespace

std::function<QRect(const QWidget*)> TAjusteJanela::AreaTela;

TAjusteJanela::TAjusteJanela(QObject* AOwner) : QObject(AOwner)
{
    if (qApp) qApp->installEventFilter(this);
}

TAjusteJanela::~TAjusteJanela()
{
    if (qApp) qApp->removeEventFilter(this);
}

TAjusteJanela* TAjusteJanela::Install(QObject* owner)
{
    auto* a = new TAjusteJanela(owner);
    a->setObjectName(QStringLiteral("AjusteJanela1"));
    return a;
}

QRect TAjusteJanela::Area(const QWidget* janela)
{
    if (AreaTela) return AreaTela(janela);
    const QScreen* s = janela ? janela->screen() : nullptr;
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QMargins TAjusteJanela::Moldura(const QWidget* janela)
{
    if (!janela) return QMargins();
    if (janela->windowFlags().testFlag(Qt::FramelessWindowHint)) return QMargins();
    if (const QMargins m = molduraReal(janela); temMoldura(m)) return m;
    // The window manager frames every window alike: the main form shows what it puts around one.
    if (const QMargins m = molduraReal(ui::TForm::MainForm()); temMoldura(m)) return m;
    return kMolduraEstimada;
}

QSize TAjusteJanela::TamanhoMaximo(const QWidget* janela)
{
    const QMargins m = Moldura(janela);
    return Area(janela).size().shrunkBy(m).expandedTo(QSize(0, 0));
}

void TAjusteJanela::Ajusta(QWidget* janela)
{
    if (!janela || !janela->isWindow()) return;
    const QRect area = Area(janela);
    if (area.isEmpty()) return;
    const QMargins m = Moldura(janela);
    const QSize tamanho = janela->size().boundedTo(TamanhoMaximo(janela)).expandedTo(janela->minimumSize());
    const bool colocada = janela->testAttribute(Qt::WA_Moved);
    // A window not yet placed is only made smaller until it shows.
    if (!janela->isVisible() && !colocada) {
        if (tamanho != janela->size()) janela->resize(tamanho);
        return;
    }
    // A window's position is its frame's (pos()).
    QRect moldura(janela->pos(), tamanho.grownBy(m));
    if (colocada) {
        // Made smaller, it stays centred where it was.
        moldura.moveCenter(QRect(janela->pos(), janela->size().grownBy(m)).center());
    } else {
        // Placement left to the window manager puts a dialog in a corner of the screen: it is
        // centred on the window it belongs to, else on the screen.
        const QWidget* dono = janela->parentWidget() ? janela->parentWidget()->window() : nullptr;
        moldura.moveCenter(dono && dono->isVisible() ? dono->frameGeometry().center() : area.center());
    }
    // The frame inside the area; its top left corner first, when the window is larger than the area.
    moldura.moveLeft(std::max(area.left(), std::min(moldura.left(), area.right() - moldura.width() + 1)));
    moldura.moveTop(std::max(area.top(), std::min(moldura.top(), area.bottom() - moldura.height() + 1)));
    if (tamanho != janela->size()) janela->resize(tamanho);
    if (!colocada || moldura.topLeft() != janela->pos()) MoveMoldura(janela, moldura.topLeft());
}

void TAjusteJanela::MoveMoldura(QWidget* janela, const QPoint& ponto)
{
    if (!janela || !janela->isWindow()) return;
    // A window made but not yet framed takes move() as its client area's place: its title bar
    // would stand above the point (off the screen at its top).
    const bool semMoldura =
        janela->testAttribute(Qt::WA_WState_Created) && janela->frameGeometry() == janela->geometry();
    const QMargins m = semMoldura ? Moldura(janela) : QMargins();
    janela->move(ponto + QPoint(m.left(), m.top()));
}

void TAjusteJanela::Centraliza(QWidget* janela)
{
    if (!janela || !janela->isWindow()) return;
    const QRect area = Area(janela);
    if (area.isEmpty()) return;
    const QMargins m = Moldura(janela);
    const QSize tamanho = janela->size().boundedTo(TamanhoMaximo(janela)).expandedTo(janela->minimumSize());
    QRect moldura(QPoint(), tamanho.grownBy(m));
    moldura.moveCenter(area.center());
    moldura.moveLeft(std::max(area.left(), moldura.left()));
    moldura.moveTop(std::max(area.top(), moldura.top()));
    janela->resize(tamanho);
    MoveMoldura(janela, moldura.topLeft());
}

bool TAjusteJanela::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && !event->spontaneous()) {
        auto* w = static_cast<QWidget*>(watched);
        if (ajustavel(w)) {
            Ajusta(w);
            // Once the window manager has framed it, its own frame counts.
            QTimer::singleShot(250, w, [janela = QPointer<QWidget>(w)] {
                if (janela && janela->isVisible()) Ajusta(janela);
            });
        }
    }
    return false;
}

} // namespace vz
