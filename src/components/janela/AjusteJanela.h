#pragma once
// Keeps windows on the screen: a window or dialog larger than the part of the screen it may use is
// made smaller (not below its minimum size) and moved so that its whole frame, title bar included,
// lies inside that part. The application-wide instance does it for every window as it is shown.
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace vz {

class TAjusteJanela : public QObject {
    Q_OBJECT
public:
    explicit TAjusteJanela(QObject* AOwner = nullptr);
    ~TAjusteJanela() override;

    // Creates the application-wide instance (owned by `owner`): every window and dialog shown from
    // then on is fitted, except message boxes and the main form, which keep their own rules.
    static TAjusteJanela* Install(QObject* owner);

    // The part of the screen a window may use: the available geometry of its screen. Set, it
    // stands for that (a test poses as a screen of another size).
    static std::function<QRect(const QWidget* janela)> AreaTela;
    static QRect Area(const QWidget* janela);
    // The frame the window manager puts around a window: the window's own once it has one, else
    // the main form's, else an estimate of a title bar and borders.
    static QMargins Moldura(const QWidget* janela);
    // The largest size of the window whose frame fits the area.
    static QSize TamanhoMaximo(const QWidget* janela);
    // Fits the window: smaller when it does not fit (kept centred where it was), then moved so
    // that its frame lies inside the area.
    static void Ajusta(QWidget* janela);
    // Fits the window and centres its frame on the area.
    static void Centraliza(QWidget* janela);
    // Puts the window's frame, title bar included, at `ponto`, also before the window manager has
    // framed it.
    static void MoveMoldura(QWidget* janela, const QPoint& ponto);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vz
