#pragma once
// TprDesignerPage: the designer's drawing of a template (one page, the bands stacked under their
// captions, the objects drawn by the printout's renderer) and its mouse and keyboard editing: selecting, inserting, moving and resizing objects
// (snapped to a grid), changing a band's height, nudging with the arrow keys (Shift resizes).
#include "platform/report/core/PrObjects.h"

#include <QList>
#include <QWidget>

namespace vz::report {

class TprPrimitivePainter;

class TprDesignerPage : public QWidget {
    Q_OBJECT
public:
    explicit TprDesignerPage(QWidget* parent = nullptr);

    // The template edited (not owned); the selection is cleared.
    void SetTemplate(TprTemplate* t);
    TprTemplate* Template() const { return FTemplate; }
    // The template's bands or page changed: size and drawing follow, the selection is checked.
    void TemplateChanged();
    // Ends a mouse drag without changing anything more (the template was replaced under it).
    void CancelDrag();

    // Selecting, or inserting objects of InsertKind() with the next click.
    enum class Tool { Select, Insert };
    Tool CurrentTool() const { return FTool; }
    TprObj::Kind InsertKind() const { return FInsertKind; }
    void SetTool(Tool tool);
    void SetInsertTool(TprObj::Kind kind);

    // Pixels per millimetre.
    double Scale() const { return FScale; }
    void SetScale(double pxPerMm);
    double GridMm() const { return FGridMm; }
    void SetGridMm(double mm);
    bool SnapToGrid() const { return FSnap; }
    void SetSnapToGrid(bool on) { FSnap = on; }

    struct ObjRef {
        int band = -1;
        int obj = -1;
        bool operator==(const ObjRef&) const = default;
    };
    QList<ObjRef> Selection() const { return FSelection; }
    TprObj* Object(const ObjRef& r) const;
    QList<TprObj*> SelectedObjects() const;
    // -1 when no band is selected (a selected band has no selected objects).
    int SelectedBand() const { return FSelectedBand; }
    void SelectObject(const ObjRef& r, bool add = false);
    void SelectBand(int band);
    void ClearSelection();

    // ---- geometry (mm on the designer page, pixels of this widget) -------------------------
    static constexpr double kCaptionMm = 5;
    static constexpr double kMinSizeMm = 1;
    // The band's body (its objects' area) on the designer page.
    QRectF BandRect(int band) const;
    QRectF BandCaptionRect(int band) const;
    // An object's rectangle on the designer page.
    QRectF ObjectRect(const ObjRef& r) const;
    QPointF ToPixels(const QPointF& mm) const;
    QRectF ToPixels(const QRectF& mm) const;
    QPointF ToMm(const QPointF& px) const;
    double Snap(double mm) const;

    // Moves (or with `resize` grows) the selected objects by dx, dy mm; one undoable change.
    void NudgeSelection(double dxMm, double dyMm, bool resize);
    // Removes the selected objects, or the selected band; one undoable change.
    void DeleteSelection();

    QSize sizeHint() const override;

signals:
    // Before every change of the template (the window takes its undo copy here).
    void aboutToChange();
    void changed();
    void selectionChanged();
    // Double click on an object or a band caption.
    void editRequested();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum Edge { eLeft = 1, eTop = 2, eRight = 4, eBottom = 8 };
    enum class Drag { None, Move, Resize, BandHeight };
    double bandWidth() const;
    double pageHeight() const;
    int bandAt(double yMm, bool bodyOnly) const;
    ObjRef objectAt(const QPointF& mm) const;
    int handleAt(const QPointF& px) const;
    int bandEdgeAt(const QPointF& px) const;
    QList<QRectF> handleRects(const QRectF& pxRect) const;
    QRectF selectionPixels() const;
    void repaintAround(const QRectF& before);
    void beginChange();
    void insertObject(const QPointF& mm);
    void dropIntoBands();
    void paintObject(QPainter& p, TprPrimitivePainter& printout, const TprObj& o, QPointF bandOrigin) const;

    TprTemplate* FTemplate = nullptr;
    Tool FTool = Tool::Select;
    TprObj::Kind FInsertKind = TprObj::Kind::Memo;
    double FScale = 4;
    double FGridMm = 2;
    bool FSnap = true;
    QList<ObjRef> FSelection;
    int FSelectedBand = -1;
    std::vector<double> FBandTops; // body tops, mm

    Drag FDrag = Drag::None;
    QPointF FPressPx;
    int FEdges = 0;
    int FDragBand = -1;
    double FOrigHeight = 0;
    std::vector<QRectF> FOrigRects; // of the selection, relative to their bands
    bool FChangeStarted = false;
};

} // namespace vz::report
