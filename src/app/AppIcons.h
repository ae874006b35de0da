#pragma once
// The program's pictures, drawn at run time: the icons of the main form's bars, the program icon
// and the background picture of the main form's client area.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace vz::app {

enum class TAppIcon { Menu, Fechar, EnvioCarga, Pedidos, Representante, Configuracoes, Relatorios };

// An icon `size` pixels square in `color` on a transparent background.
QPixmap DrawAppIcon(TAppIcon icon, int size, const QColor& color);
// The program's icon (window and tray).
QIcon ApplicationIcon();
// The background picture at the given size.
QImage BackgroundPicture(const QSize& size);

} // namespace vz::app
