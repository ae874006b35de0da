#pragma once
// Checks the sources under src/ and the targets of the build against the layer table written by
// cmake/VzLayers.cmake: a source includes only headers of its own layer and of the layers it
// uses, widget headers (Widgets and PrintSupport modules, however spelled) only in the layers
// that may use widgets; a target links no layer its layer does not use, and no widget module
// when its layer may not use widgets.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vztest::layers {

struct Layer {
    QString dir; // relative to src/, e.g. "platform/text"
    bool widgets = false;
    QStringList uses;
};

struct TargetLinks {
    QString name;
    bool test = false; // a target of tests/<layer> (else of src/<layer>)
    QString layer;
    QStringList linked; // layers and widget modules (Qt6::Widgets, ...) it links
};

struct LayerMap {
    QList<Layer> layers; // lowest first
    QList<TargetLinks> targets;

    const Layer* find(const QString& dir) const;
    // The layer a path relative to src/ belongs to (the longest layer folder holding it).
    const Layer* layerOf(const QString& relativePath) const;
    // The layers dir may reach: those it uses and, through them, theirs.
    QSet<QString> reach(const QString& dir) const;
};

// Reads the map file; false with a reason in error when it is missing or malformed.
bool readLayerMap(const QString& file, LayerMap& map, QString& error);
LayerMap parseLayerMap(const QString& text, QString& error);

// Names a widget include may have without a folder (QWidget, qwidget.h, QtWidgets, QPrinter, ...):
// the headers of the Widgets and PrintSupport modules under qtHeaders, except the forwarding
// headers that Core and Gui also have (qaction.h and the like).
QSet<QString> widgetHeaderNames(const QString& qtHeaders);
// True for an include that is not a project header and names a widget header.
bool isWidgetInclude(const QString& include, const QSet<QString>& widgetNames);

struct Include {
    int line = 0;
    QString name;
    bool angled = false;
};
// The #include lines (and __has_include tests) of a source text.
QList<Include> includesOf(const QString& text);

// One text per fault, "path:line: what" (path relative to srcRoot).
QStringList checkSources(const LayerMap& map, const QString& srcRoot, const QSet<QString>& widgetNames);
QStringList checkLinks(const LayerMap& map);

} // namespace vztest::layers
