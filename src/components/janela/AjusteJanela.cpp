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
    QRect cliente = janela->geometry();
    const QSize tamanho = cliente.size().boundedTo(TamanhoMaximo(janela)).expandedTo(janela->minimumSize());
    // A window not yet placed is only made smaller: showing it places it (a dialog centred on its
    // parent or the screen), and the fit made as it is shown keeps it there.
    if (!janela->isVisible() && !janela->testAttribute(Qt::WA_Moved)) {
        if (tamanho != cliente.size()) janela->resize(tamanho);
        return;
    }
    if (tamanho != cliente.size()) {
        const QPoint centro = cliente.center();
        cliente.setSize(tamanho);
        cliente.moveCenter(centro);
    }
    // The frame inside the area; its top left corner first, when the window is larger than the area.
    QRect moldura = cliente.marginsAdded(m);
    moldura.moveLeft(std::max(area.left(), std::min(moldura.left(), area.right() - moldura.width() + 1)));
    moldura.moveTop(std::max(area.top(), std::min(moldura.top(), area.bottom() - moldura.height() + 1)));
    cliente = moldura.marginsRemoved(m);
    if (cliente != janela->geometry()) janela->setGeometry(cliente);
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
    janela->setGeometry(moldura.marginsRemoved(m));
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
