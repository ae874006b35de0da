/*
 * Draws a report template as one page of stacked bands and edits it with the mouse and keyboard.
 * Positions are kept in millimetres on the designer page and turned into widget pixels through
 * kOriginPx and FScale. FBandTops is rebuilt by TemplateChanged and gives each band body's top,
 * which every hit test and band rectangle depends on. The selection is a list of band/object index
 * pairs or one selected band, and the selecting methods keep the two apart. Each edit emits
 * aboutToChange before it touches the template and changed after; a mouse drag emits aboutToChange
 * only once, through beginChange on its first real step, and emits changed on release.
 */
#include "PrDesignerPage.h"

#include "platform/report/core/PrKinds.h"
#include "platform/report/core/PrRender.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vz::report {

namespace {

// sizeHint adds this gap twice, so the page also has the same margin after its right and bottom
// edges.
constexpr double kOriginPx = 16; // page's top-left corner in the widget
// Side length in pixels of each square resize handle; handleAt widens it by 1 px for hits, and
// selectionPixels pads by it plus 2 px.
constexpr double kHandlePx = 6;
// Pixel tolerance for hitting a band's bottom edge, and, converted to mm in objectAt, for hitting
// zero-height objects; at 4 px/mm it is 0.75 mm.
constexpr double kEdgePx = 3;

// The kind's caption, followed by ": " and the data set name when one is set.
QString bandCaption(const TprBand& b)
{
    QString s = QString::fromUtf8(KindOf(b.Type).Caption);
    if (!b.DataSetName.isEmpty()) s += QStringLiteral(": ") + b.DataSetName;
    return s;
}

// Smallest width and height of an object of this kind.
double smallestSize(const TprObj& o)
{
    // Kinds flagged MayBeFlat may shrink to zero; every other kind keeps at least kMinSizeMm, the
    // lower bound that nudging and resize drags use.
    return KindOf(o).MayBeFlat ? 0 : TprDesignerPage::kMinSizeMm;
}

} // namespace

TprDesignerPage::TprDesignerPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("prDesignerPage"));
    // StrongFocus lets the arrow, Delete and Enter keys reach keyPressEvent after a click or tab.
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, so the cursor can change over handles and band
    // edges.
    setMouseTracking(true);
    // paintEvent fills every exposed rectangle itself, starting with gray, so Qt need not clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TprDesignerPage::SetTemplate(TprTemplate* t)
{
    // Old indices would point into the other template, so both selections are dropped before the
    // layout is rebuilt.
    FTemplate = t;
    FSelection.clear();
    FSelectedBand = -1;
    TemplateChanged();
    emit selectionChanged();
}

void TprDesignerPage::TemplateChanged()
{
    FBandTops.clear();
    if (FTemplate) {
        // Each band body sits below a caption strip of kCaptionMm; with MarginTop 10 and bands 20
        // and 30 high, the tops are 15 and 40.
        double y = FTemplate->Page.MarginTop;
        for (const TprBand& b : FTemplate->Bands) {
            y += kCaptionMm;
            FBandTops.push_back(y);
            y += b.Height;
        }
    }
    const int before = FSelection.size();
    // Entries whose band or object index is now out of range are dropped.
    FSelection.removeIf([this](const ObjRef& r) { return !Object(r); });
    if (FTemplate && FSelectedBand >= int(FTemplate->Bands.size())) FSelectedBand = -1;
    // The widget's own size follows the page at the current scale; updateGeometry lets a layout
    // query sizeHint again.
    resize(sizeHint());
    updateGeometry();
    update();
    // selectionChanged only fires when entries were dropped.
    if (before != FSelection.size()) emit selectionChanged();
}

void TprDesignerPage::CancelDrag()
{
    // Because FDrag is None, the following release returns early and emits no changed; edits
    // already made stay.
    FDrag = Drag::None;
    FChangeStarted = false;
    FOrigRects.clear();
}

void TprDesignerPage::SetTool(Tool tool)
{
    FTool = tool;
    setCursor(tool == Tool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TprDesignerPage::SetInsertTool(TprObj::Kind kind)
{
    FInsertKind = kind;
    SetTool(Tool::Insert);
}

void TprDesignerPage::SetScale(double pxPerMm)
{
    // Scales outside 0.5 to 40 px/mm are ignored; an accepted one resizes the widget through
    // TemplateChanged.
    if (pxPerMm < 0.5 || pxPerMm > 40) return;
    FScale = pxPerMm;
    TemplateChanged();
}

void TprDesignerPage::SetGridMm(double mm)
{
    // A non-positive grid is ignored, but the page is still repainted.
    if (mm > 0) FGridMm = mm;
    update();
}

TprObj* TprDesignerPage::Object(const ObjRef& r) const
{
    // Any out-of-range pair, the default {-1, -1} included, gives nullptr, which callers use as
    // the validity test for a reference.
    if (!FTemplate || r.band < 0 || r.band >= int(FTemplate->Bands.size())) return nullptr;
    const auto& objs = FTemplate->Bands[size_t(r.band)].Objects;
    if (r.obj < 0 || r.obj >= int(objs.size())) return nullptr;
    return objs[size_t(r.obj)].get();
}

QList<TprObj*> TprDesignerPage::SelectedObjects() const
{
    QList<TprObj*> l;
    // References that no longer resolve are skipped.
    for (const ObjRef& r : FSelection)
        if (TprObj* o = Object(r)) l << o;
    return l;
}

void TprDesignerPage::SelectObject(const ObjRef& r, bool add)
{
    // Invalid references change nothing and emit nothing.
    if (!Object(r)) return;
    if (!add) FSelection.clear();
    // With add, a click toggles: a selected object is removed, any other is appended; without add,
    // r becomes the only selection.
    if (add && FSelection.contains(r)) FSelection.removeAll(r);
    else FSelection << r;
    FSelectedBand = -1;
    update();
    emit selectionChanged();
}

void TprDesignerPage::SelectBand(int band)
{
    FSelection.clear();
    // An out-of-range band leaves nothing selected at all; the signal fires either way.
    FSelectedBand = FTemplate && band >= 0 && band < int(FTemplate->Bands.size()) ? band : -1;
    update();
    emit selectionChanged();
}

void TprDesignerPage::ClearSelection()
{
    // Nothing to clear means no repaint and no signal.
    if (FSelection.isEmpty() && FSelectedBand < 0) return;
    FSelection.clear();
    FSelectedBand = -1;
    update();
    emit selectionChanged();
}

// ---- geometry ------------------------------------------------------------------------------

double TprDesignerPage::bandWidth() const
{
    if (!FTemplate) return 0;
    const TprPageSettings& p = FTemplate->Page;
    // Paper width minus the side margins, at least kMinSizeMm so the clamp ranges using it stay
    // valid; 210 mm paper with margins 20 and 10 gives 180.
    return std::max(kMinSizeMm, p.PaperWidth() - p.MarginLeft - p.MarginRight);
}

double TprDesignerPage::pageHeight() const
{
    if (!FTemplate) return 0;
    double h = FTemplate->Page.MarginTop + FTemplate->Page.MarginBottom;
    for (const TprBand& b : FTemplate->Bands) h += kCaptionMm + b.Height;
    // The page grows past the paper when margins, captions and bands need more; paper 297 with
    // margins 10 and 10 and three 100 mm bands gives 20 + 3 × 105 = 335.
    return std::max(h, FTemplate->Page.PaperHeight());
}

QRectF TprDesignerPage::BandRect(int band) const
{
    // The range check uses FBandTops, so results reflect the bands as of the last TemplateChanged;
    // out of range gives a null rectangle.
    if (!FTemplate || band < 0 || band >= int(FBandTops.size())) return {};
    return QRectF(FTemplate->Page.MarginLeft, FBandTops[size_t(band)], bandWidth(),
                  FTemplate->Bands[size_t(band)].Height);
}

QRectF TprDesignerPage::BandCaptionRect(int band) const
{
    const QRectF r = BandRect(band);
    // The caption strip lies directly above the body, as wide as it.
    return r.isNull() ? r : QRectF(r.left(), r.top() - kCaptionMm, r.width(), kCaptionMm);
}

QRectF TprDesignerPage::ObjectRect(const ObjRef& r) const
{
    const TprObj* o = Object(r);
    // Object rectangles are stored relative to their band body's top-left corner, so the band
    // origin is added here.
    return o ? o->Rect.translated(BandRect(r.band).topLeft()) : QRectF();
}

QPointF TprDesignerPage::ToPixels(const QPointF& mm) const
{
    return {kOriginPx + mm.x() * FScale, kOriginPx + mm.y() * FScale};
}

QRectF TprDesignerPage::ToPixels(const QRectF& mm) const
{
    return {ToPixels(mm.topLeft()), QSizeF(mm.width() * FScale, mm.height() * FScale)};
}

QPointF TprDesignerPage::ToMm(const QPointF& px) const
{
    // Inverse of ToPixels; at 4 px/mm, pixel (56, 16) is (10, 0) mm.
    return {(px.x() - kOriginPx) / FScale, (px.y() - kOriginPx) / FScale};
}

double TprDesignerPage::Snap(double mm) const
{
    if (!FSnap || FGridMm <= 0) return mm;
    // Rounds to the nearest grid multiple; with a 2 mm grid, 4.9 gives 4 and 5.1 gives 6.
    return std::round(mm / FGridMm) * FGridMm;
}

QSize TprDesignerPage::sizeHint() const
{
    if (!FTemplate) return {200, 200};
    // Width comes from the paper, height from pageHeight, which may exceed the paper.
    return QSize(int(std::ceil(2 * kOriginPx + FTemplate->Page.PaperWidth() * FScale)),
                 int(std::ceil(2 * kOriginPx + pageHeight() * FScale)));
}

int TprDesignerPage::bandAt(double yMm, bool bodyOnly) const
{
    for (int i = 0; i < int(FBandTops.size()); ++i) {
        // With bodyOnly false the caption strip above each body counts as part of that band.
        const double top = FBandTops[size_t(i)] - (bodyOnly ? 0 : kCaptionMm);
        // The range is half-open, so a body's bottom line belongs to the next band's caption; -1
        // means above the first band or below the last.
        if (yMm >= top && yMm < FBandTops[size_t(i)] + FTemplate->Bands[size_t(i)].Height) return i;
    }
    return -1;
}

TprDesignerPage::ObjRef TprDesignerPage::objectAt(const QPointF& mm) const
{
    const int b = bandAt(mm.y(), true);
    if (b < 0) return {};
    const QPointF rel = mm - BandRect(b).topLeft();
    // The tolerance is fixed in pixels, so the hit area stays the same on screen at every scale.
    const double tol = kEdgePx / FScale; // lines are thin
    const auto& objs = FTemplate->Bands[size_t(b)].Objects;
    // Searches from the last object back, so the one painted on top wins.
    for (int i = int(objs.size()) - 1; i >= 0; --i)
        if (objs[size_t(i)]->Rect.adjusted(-tol, -tol, tol, tol).contains(rel)) return {b, i};
    return {};
}

QList<QRectF> TprDesignerPage::handleRects(const QRectF& r) const
{
    // Order: left, top, right, bottom edges, then the four corners (matching handleAt's edges).
    const double h = kHandlePx / 2;
    // Each handle is a square centred on an edge midpoint or a corner of the pixel rectangle.
    const QPointF pts[] = {{r.left(), r.center().y()},  {r.center().x(), r.top()},
                           {r.right(), r.center().y()}, {r.center().x(), r.bottom()},
                           {r.left(), r.top()},         {r.right(), r.top()},
                           {r.right(), r.bottom()},     {r.left(), r.bottom()}};
    QList<QRectF> l;
    for (const QPointF& p : pts) l << QRectF(p.x() - h, p.y() - h, kHandlePx, kHandlePx);
    return l;
}

int TprDesignerPage::handleAt(const QPointF& px) const
{
    // Handles exist only for a single selected object; 0 means no handle.
    if (FSelection.size() != 1) return 0;
    static const int edges[] = {eLeft,        eTop,          eRight,           eBottom,
                                eLeft | eTop, eRight | eTop, eRight | eBottom, eLeft | eBottom};
    const QList<QRectF> hs = handleRects(ToPixels(ObjectRect(FSelection.front())));
    // Searching backwards tests the corners before the edge midpoints, so on a tiny object a
    // corner handle wins where they overlap.
    for (int i = int(hs.size()) - 1; i >= 0; --i)
        if (hs[i].adjusted(-1, -1, 1, 1).contains(px)) return edges[i];
    return 0;
}

int TprDesignerPage::bandEdgeAt(const QPointF& px) const
{
    for (int i = 0; i < int(FBandTops.size()); ++i) {
        const QRectF r = ToPixels(BandRect(i));
        // A hit is within kEdgePx of a body's bottom line and between its sides; the first such
        // band wins.
        if (px.x() >= r.left() && px.x() <= r.right() && std::abs(px.y() - r.bottom()) <= kEdgePx) return i;
    }
    return -1;
}

QRectF TprDesignerPage::selectionPixels() const
{
    QRectF u;
    for (const ObjRef& r : FSelection) u |= ToPixels(ObjectRect(r));
    // The union of the selection in pixels, padded to cover the handles, serves as a dirty region.
    return u.adjusted(-kHandlePx - 2, -kHandlePx - 2, kHandlePx + 2, kHandlePx + 2);
}

void TprDesignerPage::repaintAround(const QRectF& before)
{
    // Repainting the old area together with the new one erases handles and outlines left at the
    // old position.
    update((before | selectionPixels()).toAlignedRect());
}

void TprDesignerPage::beginChange()
{
    // Later steps of the same drag add nothing to undo; mousePressEvent resets the flag for each
    // drag.
    if (FChangeStarted) return;
    FChangeStarted = true;
    emit aboutToChange();
}

// ---- editing -------------------------------------------------------------------------------

void TprDesignerPage::NudgeSelection(double dx, double dy, bool resize)
{
    // Keys reach here even with nothing selected; that case does nothing.
    if (FSelection.isEmpty()) return;
    // The new rectangles first: a step that changes nothing (at a band's edge) is no change.
    std::vector<QRectF> rects;
    bool any = false;
    for (const ObjRef& r : FSelection) {
        const TprObj* o = Object(r);
        const double bh = FTemplate->Bands[size_t(r.band)].Height;
        QRectF R = o->Rect;
        const double minSize = smallestSize(*o);
        if (resize) {
            // Size is clamped between the minimum and the room left to the band's right or bottom
            // edge; band width 180, left 170, width 8 and dx 5 give clamp(13, 1, 10) = 10.
            R.setWidth(std::clamp(R.width() + dx, minSize, std::max(minSize, bandWidth() - R.left())));
            R.setHeight(std::clamp(R.height() + dy, minSize, std::max(minSize, bh - R.top())));
        } else {
            // A move keeps the whole object inside its band; the max(0, …) keeps the range valid
            // for objects larger than the band.
            R.moveLeft(std::clamp(R.left() + dx, 0.0, std::max(0.0, bandWidth() - R.width())));
            R.moveTop(std::clamp(R.top() + dy, 0.0, std::max(0.0, bh - R.height())));
        }
        any |= R != o->Rect;
        rects.push_back(R);
    }
    // A step that changes nothing emits no signals, so no empty undo step is recorded.
    if (!any) return;
    const QRectF before = selectionPixels();
    emit aboutToChange();
    // rects was filled in FSelection order, so index i matches.
    for (int i = 0; i < FSelection.size(); ++i) Object(FSelection[i])->Rect = rects[size_t(i)];
    repaintAround(before);
    emit changed();
}

void TprDesignerPage::DeleteSelection()
{
    if (!FTemplate) return;
    // A drag's saved rectangles would refer to objects about to be erased.
    CancelDrag();
    if (!FSelection.isEmpty()) {
        emit aboutToChange();
        QList<ObjRef> refs = FSelection;
        // Erasing the highest indices first means no erase shifts an index still to be erased; {0,
        // 3} goes before {0, 1}.
        std::sort(refs.begin(), refs.end(), [](const ObjRef& a, const ObjRef& b) {
            return a.band != b.band ? a.band > b.band : a.obj > b.obj;
        });
        for (const ObjRef& r : refs) {
            auto& objs = FTemplate->Bands[size_t(r.band)].Objects;
            objs.erase(objs.begin() + r.obj);
        }
        FSelection.clear();
    } else if (FSelectedBand >= 0) {
        emit aboutToChange();
        // Erasing a band also erases every object it holds.
        FTemplate->Bands.erase(FTemplate->Bands.begin() + FSelectedBand);
        FSelectedBand = -1;
    } else {
        return;
    }
    // Rebuilds the band tops and drops stale references before the signals go out.
    TemplateChanged();
    emit selectionChanged();
    emit changed();
}

void TprDesignerPage::insertObject(const QPointF& mm)
{
    const int b = bandAt(mm.y(), true);
    // Only a click inside a band body inserts; elsewhere nothing happens and the Insert tool
    // stays.
    if (b < 0) return;
    emit aboutToChange();
    TprBand& band = FTemplate->Bands[size_t(b)];
    const QPointF rel = mm - BandRect(b).topLeft();
    // The click point relative to the band is snapped before it becomes the new top-left corner.
    QPointF tl(Snap(rel.x()), Snap(rel.y()));
    const TprObjKind& kind = KindOf(FInsertKind);
    std::unique_ptr<TprObj> o = kind.Create();
    QSizeF size = kind.NewSize;
    const QString prefix = QString::fromUtf8(kind.NamePrefix);
    // The object fits its band (it is made smaller in a low band) and the page's width.
    size.setWidth(std::min(size.width(), bandWidth()));
    // For kinds that cannot be flat, a height taller than the band is cut to the band's height,
    // but not below kMinSizeMm; 10 mm in a 6 mm band becomes 6.
    if (!kind.MayBeFlat) size.setHeight(std::max(kMinSizeMm, std::min(size.height(), band.Height)));
    // Width was already limited to bandWidth, so the upper bound is never negative.
    tl.setX(std::clamp(tl.x(), 0.0, bandWidth() - size.width()));
    tl.setY(std::clamp(tl.y(), 0.0, std::max(0.0, band.Height - size.height())));
    o->Rect = QRectF(tl, size);
    // Finds the smallest n whose prefix+n no object in any band uses, ignoring case; with prefix+1
    // and prefix+2 taken, n is 3.
    int n = 1;
    for (bool taken = true; taken; ++n) {
        taken = false;
        for (const TprBand& bb : FTemplate->Bands)
            for (const auto& x : bb.Objects)
                if (x->Name.compare(prefix + QString::number(n), Qt::CaseInsensitive) == 0) taken = true;
        if (!taken) break;
    }
    o->Name = prefix + QString::number(n);
    band.Objects.push_back(std::move(o));
    // The tool returns to Select after one insert, and the new object, last in its band, is the
    // only selection.
    SetTool(Tool::Select);
    FSelection = {ObjRef{b, int(band.Objects.size()) - 1}};
    FSelectedBand = -1;
    update();
    emit selectionChanged();
    emit changed();
}

// Objects moved over another band belong to it from now on; every one ends inside its band.
void TprDesignerPage::dropIntoBands()
{
    struct Moved {
        // An object taken out of its band together with the band it goes into.
        std::unique_ptr<TprObj> obj;
        int band;
    };
    std::vector<std::pair<ObjRef, int>> targets;
    bool anyMoves = false;
    for (const ObjRef& r : FSelection) {
        const double top = ObjectRect(r).top();
        // The band is chosen by the object's top edge, with caption strips counting toward the
        // band below them.
        int t = bandAt(top, false);
        // Bands and captions form one continuous strip, so a miss is either above the first band
        // or below the last.
        if (t < 0) t = top < FBandTops.front() ? 0 : int(FBandTops.size()) - 1;
        targets.push_back({r, t});
        anyMoves |= t != r.band;
    }
    // Once any object changes band, every selected object is taken out and appended again, so all
    // end last in their bands and the selection gets their new indices.
    if (anyMoves) {
        // Take the selection out (highest index first) and put it into its bands, keeping order.
        std::vector<Moved> moved(targets.size());
        std::vector<size_t> order(targets.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Removal goes in descending index order, as in DeleteSelection, so the indices still to
        // be removed stay valid.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const ObjRef &ra = targets[a].first, &rb = targets[b].first;
            return ra.band != rb.band ? ra.band > rb.band : ra.obj > rb.obj;
        });
        for (size_t i : order) {
            const ObjRef r = targets[i].first;
            auto& objs = FTemplate->Bands[size_t(r.band)].Objects;
            std::unique_ptr<TprObj> o = std::move(objs[size_t(r.obj)]);
            // The page position is kept: the rectangle shifts by the difference of band tops; old
            // top 15, new top 40 and relative top 30 give 5.
            o->Rect.translate(0, BandRect(r.band).top() - BandRect(targets[i].second).top());
            objs.erase(objs.begin() + r.obj);
            moved[i] = {std::move(o), targets[i].second};
        }
        FSelection.clear();
        for (Moved& m : moved) {
            auto& objs = FTemplate->Bands[size_t(m.band)].Objects;
            objs.push_back(std::move(m.obj));
            FSelection << ObjRef{m.band, int(objs.size()) - 1};
        }
    }
    for (const ObjRef& r : FSelection) {
        TprObj* o = Object(r);
        const double bh = FTemplate->Bands[size_t(r.band)].Height;
        // During a move drag the vertical position was free; here each object is clamped into its
        // band, and one taller than its band sits at 0.
        o->Rect.moveTop(std::clamp(o->Rect.top(), 0.0, std::max(0.0, bh - o->Rect.height())));
    }
    update();
    // Indices changed only if objects were re-inserted.
    if (anyMoves) emit selectionChanged();
}

// ---- events --------------------------------------------------------------------------------

void TprDesignerPage::mousePressEvent(QMouseEvent* e)
{
    // Other buttons, or no template, go to QWidget's default handling.
    if (!FTemplate || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    const QPointF px = e->position();
    const QPointF mm = ToMm(px);
    FPressPx = px;
    FDrag = Drag::None;
    // The first real change of this drag emits aboutToChange again.
    FChangeStarted = false;
    if (FTool != Tool::Select) {
        // With the Insert tool a click only inserts; no drag follows.
        insertObject(mm);
        return;
    }
    // Hits are tried in order: resize handle, band bottom edge, object, band body or caption,
    // empty page.
    if (const int edges = handleAt(px)) {
        FDrag = Drag::Resize;
        FEdges = edges;
    } else if (const int b = bandEdgeAt(px); b >= 0) {
        FDrag = Drag::BandHeight;
        FDragBand = b;
        // Heights are computed from this starting value on every move, so steps do not accumulate.
        FOrigHeight = FTemplate->Bands[size_t(b)].Height;
        SelectBand(b);
        return;
    } else if (const ObjRef r = objectAt(mm); Object(r)) {
        // Shift or Ctrl toggles the object; a plain click on an already selected object keeps the
        // group so it can be dragged together.
        const bool add = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        if (add) SelectObject(r, true);
        else if (!FSelection.contains(r)) SelectObject(r);
        // An object just toggled off starts no drag.
        if (!FSelection.contains(r)) return;
        // The pressed object leads (its snapped corner decides the move of all).
        FSelection.removeAll(r);
        FSelection.prepend(r);
        FDrag = Drag::Move;
    } else if (const int b = bandAt(mm.y(), false); b >= 0) {
        SelectBand(b);
        return;
    } else {
        ClearSelection();
        return;
    }
    FOrigRects.clear();
    // Saved in selection order after the lead was moved to the front, so FOrigRects.front() is the
    // lead's rectangle.
    for (const ObjRef& r : FSelection) FOrigRects.push_back(Object(r)->Rect);
}

void TprDesignerPage::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF px = e->position();
    // Without a drag in progress only the cursor follows the handle or band edge under the mouse.
    if (FDrag == Drag::None || !(e->buttons() & Qt::LeftButton)) {
        if (FTool == Tool::Select && FTemplate) {
            const int h = handleAt(px);
            Qt::CursorShape c = Qt::ArrowCursor;
            if (h == (eLeft | eTop) || h == (eRight | eBottom)) c = Qt::SizeFDiagCursor;
            else if (h == (eRight | eTop) || h == (eLeft | eBottom)) c = Qt::SizeBDiagCursor;
            else if (h == eLeft || h == eRight) c = Qt::SizeHorCursor;
            else if (h == eTop || h == eBottom || bandEdgeAt(px) >= 0) c = Qt::SizeVerCursor;
            // The cursor is set only when its shape differs.
            if (cursor().shape() != c) setCursor(c);
        }
        return;
    }
    // The drag's objects or band may be gone (deleted or undone with the keyboard meanwhile).
    const bool valid = FDrag == Drag::BandHeight
                           ? FTemplate && FDragBand < int(FTemplate->Bands.size())
                           : !FSelection.isEmpty() && int(FOrigRects.size()) == FSelection.size() &&
                                 std::all_of(FSelection.begin(), FSelection.end(),
                                             [this](const ObjRef& r) { return Object(r) != nullptr; });
    // The saved rectangles are applied by position, so their count must match the selection.
    if (!valid) {
        CancelDrag();
        return;
    }
    // Offsets are measured from the press point in mm, not from the previous move.
    const double dx = (px.x() - FPressPx.x()) / FScale;
    const double dy = (px.y() - FPressPx.y()) / FScale;
    if (FDrag == Drag::BandHeight) {
        // Original 20 mm, a 2 mm grid and 9 px down at 4 px/mm give Snap(22.25) = 22.
        const double h = std::max(kMinSizeMm, Snap(FOrigHeight + dy));
        TprBand& b = FTemplate->Bands[size_t(FDragBand)];
        // An unchanged height emits nothing.
        if (h == b.Height) return;
        beginChange();
        b.Height = h;
        // Later bands move down or up with the new height.
        TemplateChanged();
        return;
    }
    const QRectF before = selectionPixels();
    if (FDrag == Drag::Move) {
        const QRectF& lead = FOrigRects.front();
        // Horizontally inside the page; vertically free until the drop picks the band.
        const double w = bandWidth();
        // The lead's snapped left edge decides the horizontal step; the others take the same
        // offset, each then clamped into the band width.
        double nx = std::clamp(Snap(lead.left() + dx), 0.0, std::max(0.0, w - lead.width()));
        double ny = Snap(lead.top() + dy);
        const double ddx = nx - lead.left(), ddy = ny - lead.top();
        // If the lead is already there, nothing is changed or repainted.
        if (Object(FSelection.front())->Rect.topLeft() == QPointF(nx, ny)) return;
        beginChange();
        for (int i = 0; i < FSelection.size(); ++i) {
            QRectF r = FOrigRects[size_t(i)].translated(ddx, ddy);
            r.moveLeft(std::clamp(r.left(), 0.0, std::max(0.0, w - r.width())));
            Object(FSelection[i])->Rect = r;
        }
    } else if (FDrag == Drag::Resize) {
        TprObj* o = Object(FSelection.front());
        const QRectF& o0 = FOrigRects.front();
        const double minSize = smallestSize(*o);
        const double bh = FTemplate->Bands[size_t(FSelection.front().band)].Height;
        // Edges are moved from the original rectangle, so the opposite edge stays at least minSize
        // away.
        double l = o0.left(), t = o0.top(), r = o0.right(), b = o0.bottom();
        // Left 10, right 30 and dx 25 with a 2 mm grid give Snap(35) = 36, clamped to 29.
        if (FEdges & eLeft) l = std::clamp(Snap(l + dx), 0.0, r - minSize);
        if (FEdges & eRight) r = std::clamp(Snap(r + dx), l + minSize, std::max(l + minSize, bandWidth()));
        if (FEdges & eTop) t = std::clamp(Snap(t + dy), 0.0, b - minSize);
        if (FEdges & eBottom) b = std::clamp(Snap(b + dy), t + minSize, std::max(t + minSize, bh));
        const QRectF nr(QPointF(l, t), QPointF(r, b));
        // An unchanged rectangle starts no change.
        if (nr == o->Rect) return;
        beginChange();
        o->Rect = nr;
    }
    repaintAround(before);
}

void TprDesignerPage::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || FDrag == Drag::None) return QWidget::mouseReleaseEvent(e);
    const Drag d = FDrag;
    FDrag = Drag::None;
    // A drag that never changed anything emits no changed.
    if (!FChangeStarted) return;
    FChangeStarted = false;
    // Only moves may leave a band vertically; resizing is already clamped to it.
    if (d == Drag::Move) dropIntoBands();
    emit changed();
}

void TprDesignerPage::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!FTemplate || e->button() != Qt::LeftButton) return;
    const QPointF mm = ToMm(e->position());
    // An object under the cursor wins over its band; a band's caption or body selects the band.
    if (const ObjRef r = objectAt(mm); Object(r)) {
        if (!FSelection.contains(r)) SelectObject(r);
        emit editRequested();
    } else if (const int b = bandAt(mm.y(), false); b >= 0) {
        SelectBand(b);
        emit editRequested();
    }
}

void TprDesignerPage::keyPressEvent(QKeyEvent* e)
{
    // Ctrl steps 0.1 mm; otherwise one grid step while snapping, else 1 mm.
    const double step = (e->modifiers() & Qt::ControlModifier) ? 0.1 : (FSnap ? FGridMm : 1.0);
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Left: NudgeSelection(-step, 0, resize); break;
    case Qt::Key_Right: NudgeSelection(step, 0, resize); break;
    case Qt::Key_Up: NudgeSelection(0, -step, resize); break;
    case Qt::Key_Down: NudgeSelection(0, step, resize); break;
    case Qt::Key_Delete: DeleteSelection(); break;
    case Qt::Key_Escape:
        // Escape also leaves Insert mode.
        SetTool(Tool::Select);
        ClearSelection();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter asks for editing only when something is selected.
        if (!FSelection.isEmpty() || FSelectedBand >= 0) emit editRequested();
        break;
    // Unhandled keys go to QWidget and are not accepted here.
    default: return QWidget::keyPressEvent(e);
    }
    e->accept();
}

// ---- painting ------------------------------------------------------------------------------

void TprDesignerPage::paintObject(QPainter& p, TprPrimitivePainter& printout, const TprObj& o,
                                  QPointF bandOrigin) const
{
    // The object as the printout draws it, then the designer's marks over it.
    const TprObjKind& kind = KindOf(o);
    std::vector<TprPrimitive> look;
    // The kind fills primitives that the same painter as the printout draws, at the band's pixel
    // origin.
    kind.Design(o, look);
    printout.Draw(look, bandOrigin);
    const QRectF r(bandOrigin + o.Rect.topLeft() * FScale, o.Rect.size() * FScale);
    if (kind.OutlineStyle != Qt::NoPen) {
        // Outline sides are drawn only where the first primitive's frame draws no line of its own.
        const TprFrame framed = look.empty() ? TprFrame() : look.front().frame;
        // Width 0 is Qt's cosmetic pen, one pixel at any scale.
        p.setPen(QPen(kind.OutlineColor, 0, kind.OutlineStyle));
        if (!framed.Left) p.drawLine(r.topLeft(), r.bottomLeft());
        if (!framed.Top) p.drawLine(r.topLeft(), r.topRight());
        if (!framed.Right) p.drawLine(r.topRight(), r.bottomRight());
        if (!framed.Bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    const QString caption = kind.DesignCaption(o);
    if (caption.isEmpty()) return;
    QFont f = font();
    // Caption text is 2.5 mm high, at least 6 px; at 4 px/mm that is 10 px.
    f.setPixelSize(std::max(6, int(2.5 * FScale)));
    p.setFont(f);
    p.setPen(kind.OutlineColor);
    // Saving and restoring keeps the clip from limiting later objects.
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWrapAnywhere, caption);
    p.restore();
}

void TprDesignerPage::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QRectF clip = e->rect();
    // The whole exposed area is filled, which the opaque paint attribute relies on.
    p.fillRect(clip, QColor(128, 128, 128));
    if (!FTemplate) return;
    // The page is as wide as the paper and as tall as pageHeight.
    const QRectF page = ToPixels(QRectF(0, 0, FTemplate->Page.PaperWidth(), pageHeight()));
    p.fillRect(page & clip, Qt::white);

    // Grid dots inside the exposed part of the bands, when they are far enough apart.
    const double g = FGridMm * FScale;
    for (int i = 0; i < int(FBandTops.size()); ++i) {
        const QRectF cap = ToPixels(BandCaptionRect(i));
        const QRectF body = ToPixels(BandRect(i));
        if (cap.intersects(clip)) {
            // The caption strip is tinted blue while its band is selected.
            p.fillRect(cap, i == FSelectedBand ? QColor(190, 210, 240) : QColor(230, 230, 230));
            p.setPen(Qt::black);
            QFont f = font();
            // Caption text takes 60% of the strip; 5 mm at 4 px/mm gives 12 px.
            f.setPixelSize(std::max(6, int(kCaptionMm * FScale * 0.6)));
            p.setFont(f);
            p.drawText(cap.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       bandCaption(FTemplate->Bands[size_t(i)]));
        }
        const QRectF vis = body & clip;
        if (vis.isEmpty()) continue;
        // Dots are drawn only when at least 6 px apart; a 2 mm grid at 2 px/mm gives 4 px and no
        // dots.
        if (g >= 6) {
            p.setPen(QColor(200, 200, 200));
            // The first dot is the next grid multiple from the body's corner, so dots line up with
            // the snap grid whatever part is exposed.
            const double x0 = body.left() + std::ceil((vis.left() - body.left()) / g) * g;
            const double y0 = body.top() + std::ceil((vis.top() - body.top()) / g) * g;
            for (double y = y0; y <= vis.bottom(); y += g)
                for (double x = x0; x <= vis.right(); x += g) p.drawPoint(QPointF(x, y));
        }
        p.setPen(QPen(QColor(150, 150, 150), 0, Qt::DashLine));
        p.drawRect(body);
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    TprPrimitivePainter printout(p, FScale);
    for (int b = 0; b < int(FTemplate->Bands.size()); ++b) {
        const QPointF origin = BandRect(b).topLeft();
        const auto& objs = FTemplate->Bands[size_t(b)].Objects;
        for (const auto& o : objs) {
            const QRectF r = ToPixels(o->Rect.translated(origin));
            // The 2 px margin keeps outlines on an object's edge repainted.
            if (!r.adjusted(-2, -2, 2, 2).intersects(clip)) continue;
            paintObject(p, printout, *o, ToPixels(origin));
        }
    }
    // Selection: handles around a single object, a frame around each of several.
    p.setPen(QColor(0, 0, 160));
    for (const ObjRef& s : FSelection) {
        const QRectF r = ToPixels(ObjectRect(s));
        // A single selection shows resize handles; several get only frames, since handleAt works
        // on one object.
        if (FSelection.size() == 1) {
            for (const QRectF& h : handleRects(r)) p.fillRect(h, QColor(0, 0, 160));
        } else {
            p.drawRect(r.adjusted(-1, -1, 1, 1));
        }
    }
}

} // namespace vz::report
